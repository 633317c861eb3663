// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/byte_reader.h"
#include "base/trace.h"
#include "pdf/objects/file/xref_table.h"
#include "streams/buffered_input_stream.h"

namespace PDF {
namespace {

constexpr std::string_view kComponent = "XRef Stream";
constexpr int kFieldCount = 3;
constexpr int64_t kMaxFieldWidth = 8;

using Widths = std::array<size_t, kFieldCount>;

struct Subsection {
  int first;
  int count;
};

std::optional<Widths> ReadWidths(const CObjectPtr& array) {
  Widths widths{};
  for (int i = 0; i < kFieldCount; ++i) {
    const int64_t width = array[i].GetInteger64Value();
    if (width < 0 || width > kMaxFieldWidth) return std::nullopt;
    widths[i] = width;
  }
  if (widths == Widths{}) return std::nullopt;
  return widths;
}

// Nothing if they name a number that is too high, or more entries than there are numbers.
std::optional<std::vector<Subsection>> ReadSubsections(const CObjectPtr& stream) {
  constexpr int64_t kMaxEntries = kMaxObjectNumber + 1;
  const CObjectPtr index = stream["Index"].IsArray() ? stream["Index"] : MakeArray({MakeInteger(0), stream["Size"]});
  std::vector<Subsection> subsections;
  int64_t total = 0;
  for (int i = 0; i + 1 < index.GetSize(); i += 2) {
    const int64_t first = index[i].GetInteger64Value();
    const int64_t count = index[i + 1].GetInteger64Value();
    if (first < 0 || count < 0 || count > kMaxEntries - std::max(first, total)) return std::nullopt;
    total += count;
    subsections.push_back({static_cast<int>(first), static_cast<int>(count)});
  }
  return subsections;
}

enum Type : uint64_t { kFree, kInUse, kCompressed };

// Keeps only the entries that place an object in an object stream.
struct CCompressedEntrySink {
  void AddFree(int, uint32_t, int64_t) {}
  void AddEntry(int, uint32_t, int64_t) {}
  void AddCompressed(int number, int streamNumber, uint32_t index) { entries.push_back({number, streamNumber, index}); }
  std::vector<CCompressedEntry>& entries;
};

// ISO 32000-1, table 18. An entry of another type is a reference to the null object (ISO 32000-2, 7.5.8.3).
template <class Sink>
void StoreEntry(Sink& table, int number, std::span<const uint8_t> bytes, const Widths& widths) {
  ZEB::CByteReader reader(bytes);
  const uint64_t type = widths[0] == 0 ? uint64_t{kInUse} : reader.ReadUInt(widths[0]);
  const uint64_t first = reader.ReadUInt(widths[1]);
  const auto second = static_cast<uint32_t>(reader.ReadUInt(widths[2]));
  if (type == kFree) {
    table.AddFree(number, second, static_cast<uint32_t>(first));
  } else if (type == kInUse) {
    table.AddEntry(number, second, static_cast<int64_t>(first));
  } else if (type == kCompressed) {
    if (first <= kMaxObjectNumber) table.AddCompressed(number, static_cast<int>(first), second);
  } else {
    ZEB::TraceError(kComponent, "Invalid object type %d", type);
  }
}

// A stream need not list itself (ISO 32000-1, 7.5.8.2), and data that end before its own entry, the last that its
// Index names, lose nothing.
bool IsOwnEntryLast(const CObjectPtr& stream, const Subsection& subsection, int index, bool isLastSubsection) {
  return isLastSubsection && index + 1 == subsection.count && subsection.first + index == stream.GetObjNumber();
}

// Whether the entries that the data lack, from the one at the index on, lose what the table knew: an object of such a
// number that an older section places, which would then load as that section has it and not as this one does, or an
// object stream of such a number that holds an object the table places in it. The stream's own entry loses nothing,
// since a stream need not list itself. What another sink holds is not known, and counts as lost.
bool LosesKnownObject(const CXRefTable& table, std::span<const Subsection> subsections, int index, int ownNumber) {
  std::vector<int64_t> objectStreams;  // the numbers of those that hold an object which the table places
  for (int number = 0; number < table.GetSize(); ++number) {
    const CXRefEntry& entry = table.FindEntry(number);
    if (entry.kind == CXRefEntry::Kind::Compressed && entry.first != ownNumber) objectStreams.push_back(entry.first);
  }
  std::ranges::sort(objectStreams);
  for (const Subsection& subsection : subsections) {
    const int64_t first = subsection.first + int64_t{std::exchange(index, 0)};
    const int64_t end = int64_t{subsection.first} + subsection.count;
    if (const auto found = std::ranges::lower_bound(objectStreams, first);
        found != objectStreams.end() && *found < end) {
      return true;
    }
    // Only numbers that the table holds can be placed.
    for (int64_t number = first; number < std::min<int64_t>(end, table.GetSize()); ++number) {
      if (number != ownNumber && table.FindEntry(static_cast<int>(number)).kind != CXRefEntry::Kind::Free) return true;
    }
  }
  return false;
}
bool LosesKnownObject(const CCompressedEntrySink&, std::span<const Subsection>, int, int) { return true; }

// ISO 32000-1, 7.5.8.2: the entries fill the data. Where the data end before the entries that Index or Size names, or
// go on after them, and an entry that they give has no known type, the widths are not those that the data were written
// with, and every entry is misread: objects would be placed at random positions and numbers that the section changed
// would fall back to older sections or be lost, so the section is taken as unread, and the objects are found as for a
// section that is lost.
bool IsMisread(std::span<const uint8_t> entries, const Widths& widths) {
  if (widths[0] == 0) return false;
  const size_t size = widths[0] + widths[1] + widths[2];
  for (size_t start = 0; start + size <= entries.size(); start += size) {
    if (ZEB::CByteReader(entries.subspan(start, widths[0])).ReadUInt(widths[0]) > kCompressed) return true;
  }
  return false;
}

template <class Sink>
XRefSectionRead ReadEntries(const CObjectPtr& stream, Sink& sink) {
  using enum XRefSectionRead;
  if (stream["Size"].GetIntegerValue() == 0) return Unread;
  const std::optional<Widths> widths = ReadWidths(stream["W"]);
  const std::optional<std::vector<Subsection>> subsections = ReadSubsections(stream);
  if (!widths || !subsections) return Unread;
  const ZEB::CStreamPtr decoded = stream.GetDecodedStream();
  if (!ZEB::IsUsable(decoded)) {
    ZEB::TraceError(kComponent, "Stream not readable");
    return Unread;
  }

  const auto input = ZEB::MakeObject<ZEB::CBufferedInputStream>(decoded);
  std::vector<uint8_t> entry((*widths)[0] + (*widths)[1] + (*widths)[2]);
  // The entries are stored once it is known that the data fit the widths.
  std::vector<uint8_t> entries;
  const auto storeAll = [&] {
    size_t start = 0;
    for (const Subsection& subsection : *subsections) {
      for (int i = 0; i < subsection.count && start < entries.size(); ++i, start += entry.size()) {
        StoreEntry(sink, subsection.first + i, std::span(entries).subspan(start, entry.size()), *widths);
      }
    }
  };
  bool hasProgress = false;
  for (auto subsection = subsections->begin(); subsection != subsections->end(); ++subsection) {
    for (int i = 0; i < subsection->count; ++i) {
      if (const size_t read = input->OnRead(entry); read != entry.size()) {
        ZEB::TraceError(kComponent, "Stream is too short.");
        const bool isOwnEntryLast = IsOwnEntryLast(stream, *subsection, i, subsection + 1 == subsections->end());
        // Data that end where the stream's own entry would begin fit the widths, whatever types the entries give.
        if ((!isOwnEntryLast || read != 0) && IsMisread(entries, *widths)) return Unread;
        storeAll();
        if (isOwnEntryLast) return Complete;
        if (!hasProgress) return Unread;
        const std::span rest(subsection, subsections->end());
        return LosesKnownObject(sink, rest, i, stream.GetObjNumber()) ? Damaged : Short;
      }
      entries.insert(entries.end(), entry.begin(), entry.end());
      hasProgress = true;
    }
    hasProgress = true;
  }
  // Data that go on past them are misread too where an entry that they name has no known type; otherwise they may be
  // those of a Size that is too small (below).
  if (input->PeekChar() != ZEB::CBufferedInputStream::kEndOfData && IsMisread(entries, *widths)) return Unread;
  storeAll();
  // A Size that is too small leaves out entries that the data go on to give. Without an Index they follow on, and
  // those that say where an object is are taken, since nothing else finds an object that is in an object stream. A
  // free one says nothing that a table without it would not, and an entry of no known type ends them.
  if (!stream["Index"].IsArray() && (*widths)[0] > 0) {
    for (int number = subsections->front().count; number <= kMaxObjectNumber && input->OnRead(entry) == entry.size();
         ++number) {
      const uint64_t type = ZEB::CByteReader(entry).ReadUInt((*widths)[0]);
      if (type > kCompressed) break;
      if (type != kFree) StoreEntry(sink, number, entry, *widths);
    }
  }
  return Complete;
}

}  // namespace

XRefSectionRead CXRefTable::ReadXRefStream(const CObjectPtr& stream) { return ReadEntries(stream, *this); }

XRefSectionRead ReadCompressedEntries(const CObjectPtr& stream, std::vector<CCompressedEntry>& entries) {
  CCompressedEntrySink sink{entries};
  return ReadEntries(stream, sink);
}

}  // namespace PDF
