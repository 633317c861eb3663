// SPDX-License-Identifier: Apache-2.0
#include "converter/objects/resource_comparison.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "streams/stream.h"
#include "validator/validator.h"

namespace PDF {
namespace {

// Deep enough to reach the objects of the font programs and profiles that resources name.
constexpr int kHashDepth = 4;
constexpr std::array<std::string_view, 3> kDefaultSpaces = {"DefaultGray", "DefaultRGB", "DefaultCMYK"};

size_t Combine(size_t seed, size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15 + (seed << 6) + (seed >> 2)); }

bool IsStreamObject(const CObjectPtr& object) { return object.IsIndirect() && object.IsStream(); }

bool EndsName(uint8_t byte) {
  constexpr std::string_view kEnds("\0\t\n\f\r ()<>[]{}/%", 16);
  return kEnds.find(static_cast<char>(byte)) != std::string_view::npos;
}

int HexValue(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return -1;
}

// A value that names things in the resources it is drawn with, having none of its own: a form or pattern, a Type 3
// font, or a state whose soft mask is such a form.
bool TakesNamesFromItsPlace(const CObjectPtr& value) {
  if (!value || value.Has("Resources")) return false;
  if (value.IsStream()) return !value["Subtype"].EqualsName("Image");
  if (value["Subtype"].EqualsName("Type3")) return true;
  const CObjectPtr group = value["SMask"]["G"];
  return group.IsStream() && !group.Has("Resources");
}

size_t Hash(const CObjectPtr& object, int depth) {
  if (IsStreamObject(object)) return Combine(1, static_cast<size_t>(object.GetObjNumber()));
  const CObjectPtr value = object.Resolve();
  if (!value || depth == 0) return static_cast<size_t>(value.GetValueType());
  if (value.IsNumber()) return std::hash<double>()(value.GetRealValue());
  if (value.IsBoolean()) return value.GetBooleanValue() ? 2 : 3;
  if (value.IsString()) return std::hash<std::string_view>()(value.GetStringValue());
  if (value.IsName()) return std::hash<std::string_view>()(value.GetName());
  size_t hash = static_cast<size_t>(value.GetValueType());
  if (value.IsArray()) {
    for (const CObjectPtr& element : value.Elements()) hash = Combine(hash, Hash(element, depth - 1));
  } else if (value.IsDictionary()) {
    // Entries may come in any order.
    for (const auto& [key, entry] : value.Entries()) {
      hash += Combine(std::hash<std::string_view>()(key), Hash(entry, depth - 1));
    }
  }
  return hash;
}

// The entries that CValidator::EqualObjects passes over, as they say how the data are stored.
bool IsEncodingKey(std::string_view key) { return key == "Filter" || key == "Length" || key == "DecodeParms"; }

// Streams are equal to an object that holds the same entries and data, and numbers to those within a tolerance of them,
// which never makes a number equal to one of the other sign or to 0.
size_t HashForEquality(const CObjectPtr& object, int depth) {
  const CObjectPtr value = object.Resolve();
  if (!value || depth == 0) return 0;
  if (value.IsNumber()) return value.GetRealValue() < 0 ? 5 : value.GetRealValue() > 0 ? 6 : 7;
  if (value.IsBoolean()) return value.GetBooleanValue() ? 2 : 3;
  if (value.IsString()) return Combine(8, std::hash<std::string_view>()(value.GetStringValue()));
  if (value.IsName()) return Combine(9, std::hash<std::string_view>()(value.GetName()));
  size_t hash = static_cast<size_t>(value.GetValueType());
  if (value.IsArray()) {
    for (const CObjectPtr& element : value.Elements()) hash = Combine(hash, HashForEquality(element, depth - 1));
  } else if (value.IsDictionary()) {
    for (const auto& [key, entry] : value.Entries()) {
      if (!IsEncodingKey(key)) hash += Combine(std::hash<std::string_view>()(key), HashForEquality(entry, depth - 1));
    }
  }
  return hash;
}

// Adds the names of `data`. Unless `isLast`, a name that may go on past the end is left for the next piece: the result
// is where it starts, or else the size of `data`.
size_t AddNames(std::span<const uint8_t> data, std::unordered_set<std::string>& names, bool isLast) {
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '/') continue;
    const size_t start = i;
    // A name is taken both as written and with its #xx escapes read, whichever the content means.
    std::string written, read;
    for (++i; i < data.size() && !EndsName(data[i]); ++i) {
      const uint8_t byte = data[i];
      if (byte == '#' && i + 2 >= data.size() && !isLast) return start;
      written += static_cast<char>(byte);
      const int high = byte == '#' && i + 2 < data.size() ? HexValue(data[i + 1]) : -1;
      const int low = high >= 0 ? HexValue(data[i + 2]) : -1;
      read += low >= 0 ? static_cast<char>(high << 4 | low) : static_cast<char>(byte);
      if (low >= 0) {
        written.append(reinterpret_cast<const char*>(data.data() + i + 1), 2);
        i += 2;
      }
    }
    if (i == data.size() && !isLast) return start;
    --i;
    names.insert(std::move(read));
    names.insert(std::move(written));
  }
  return data.size();
}

// Reads the names of the stream piece by piece, so that content of any length costs little memory.
bool AddNamesOfStream(const ZEB::CStreamPtr& stream, std::unordered_set<std::string>& names) {
  if (!stream || !(stream->Reset() || stream->Tell() == 0) || !stream->IsValid()) return false;
  std::vector<uint8_t> data;
  for (;;) {
    const size_t kept = data.size();
    data.resize(kept + ZEB::kDefaultBlockSize);
    const size_t count = stream->ReadFull(std::span(data).subspan(kept));
    if (count == ZEB::kReadFailed) return false;
    data.resize(kept + count);
    const bool isLast = count == 0;
    data.erase(data.begin(), data.begin() + static_cast<ptrdiff_t>(AddNames(data, names, isLast)));
    if (isLast) return true;
  }
}

// Calls `visit` (category, name, value) for each entry of the resources whose name the content may use. A category
// with more entries than there are names is searched for each name, so that a form drawn from the resources of a page
// with thousands of them costs what its own content holds.
template <typename Visit>
void ForEachNamedEntry(const CObjectPtr& resources, const std::unordered_set<std::string>& names, Visit visit) {
  for (const auto& [category, map] : resources.Resolve().Entries()) {
    const CObjectPtr resolved = map.Resolve();
    if (resolved.IsDictionary() && std::cmp_less(names.size(), resolved.GetSize())) {
      for (const std::string& name : names) {
        if (const CObjectPtr value = resolved[name]) visit(category, name, value);
      }
      continue;
    }
    for (const auto& [name, value] : resolved.Entries()) {
      if (names.contains(std::string(name))) visit(category, name, value);
    }
  }
}

}  // namespace

TContentNames ReadContentNames(const CObjectPtr& holder) {
  // The content of a Type 3 font is that of its glyph procedures.
  std::vector<CObjectPtr> streams;
  if (holder.IsStream()) {
    streams.push_back(holder);
  } else {
    for (const auto& [glyph, procedure] : holder["CharProcs"].Entries()) streams.push_back(procedure);
  }
  std::unordered_set<std::string> names;
  for (const std::string_view space : kDefaultSpaces) names.emplace(space);
  for (const CObjectPtr& stream : streams) {
    if (!stream.IsStream() || !AddNamesOfStream(stream.GetDecodedStream(), names)) return std::nullopt;
  }
  return names;
}

bool SameResources(const CObjectPtr& a, const CObjectPtr& b, const TContentNames& names) {
  if (!names) return CValidator::SameObjects(a, b);
  bool whole = false;
  bool same = true;
  for (const auto& resources : {std::pair(a, b), std::pair(b, a)}) {
    ForEachNamedEntry(resources.first, *names,
                      [&](std::string_view category, std::string_view name, const CObjectPtr& value) {
                        if (!same) return;
                        same = CValidator::SameObjects(value, resources.second.Resolve()[category].Resolve()[name]);
                        whole = whole || TakesNamesFromItsPlace(value);
                      });
    if (!same) return false;
  }
  return !whole || CValidator::SameObjects(a, b);
}

size_t HashResources(const CObjectPtr& resources, const TContentNames& names) {
  size_t hash = 0;
  const auto add = [&](std::string_view category, std::string_view name, const CObjectPtr& value) {
    hash += Combine(Combine(std::hash<std::string_view>()(category), std::hash<std::string_view>()(name)),
                    Hash(value, kHashDepth));
  };
  if (!names) {
    for (const auto& [category, map] : resources.Resolve().Entries()) {
      for (const auto& [name, value] : map.Resolve().Entries()) add(category, name, value);
    }
  } else {
    ForEachNamedEntry(resources, *names, add);
  }
  return hash;
}

size_t HashEqualObjects(const CObjectPtr& object) { return HashForEquality(object, kHashDepth); }

}  // namespace PDF
