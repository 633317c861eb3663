// SPDX-License-Identifier: Apache-2.0
#include "validator/complete_images.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "pdf/objects/file.h"
#include "pdf/objects/filters/image_facts.h"
#include "pdf/objects/stream_objects.h"
#include "pdf/objects/syntax/generator.h"
#include "streams/embedded_stream.h"
#include "streams/hash.h"

namespace PDF {
namespace {

// The entries that the decoders read besides the image facts; the filter entries also under their abbreviations.
constexpr std::string_view kDecodingKeys[] = {"Filter", "F", "DecodeParms", "DP", "SMaskInData"};
// A list of filters with a dictionary of parameters for each.
constexpr int kMaxPlainDepth = 2;
constexpr size_t kComparedPieceSize = 64 * 1024;

// Names, numbers and booleans, also in arrays and dictionaries: values whose text is all that they mean.
bool IsPlain(const CObjectPtr& value, int depth = 0) {
  if (value.IsIndirect() || value.IsStream()) return false;
  if (!value.IsArray() && !value.IsDictionary()) return true;
  if (depth == kMaxPlainDepth) return false;
  for (const CObjectPtr& element : value.Elements()) {
    if (!IsPlain(element, depth + 1)) return false;
  }
  for (const auto& [key, entry] : value.Entries()) {
    if (!IsPlain(entry, depth + 1)) return false;
  }
  return true;
}

// A hash of all the data, which tells whether the bytes under a window are still those that were decoded: a file can
// change after it was read. With `compared`, only when that reads to the same bytes. Data that cannot be read have
// none.
std::optional<size_t> FingerprintOf(const ZEB::CStreamPtr& data, const ZEB::CStreamPtr& compared = nullptr) {
  if (!ZEB::IsUsable(data) || !data->Reset()) return std::nullopt;
  if (compared && (!ZEB::IsUsable(compared) || !compared->Reset())) return std::nullopt;
  std::vector<uint8_t> piece(kComparedPieceSize);
  std::vector<uint8_t> comparedPiece(compared ? kComparedPieceSize : 0);
  size_t fingerprint = 0;
  for (;;) {
    const size_t count = data->ReadFull(piece);
    if (count == ZEB::kReadFailed) return std::nullopt;
    const std::span<const uint8_t> read = std::span(piece).first(count);
    if (compared && (compared->ReadFull(comparedPiece) != count ||
                     !std::ranges::equal(read, std::span(comparedPiece).first(count)))) {
      return std::nullopt;
    }
    fingerprint = fingerprint * 0x100000001b3 ^ std::hash<std::string_view>()(ZEB::AsText(read));
    if (count < kComparedPieceSize) return fingerprint;
  }
}

std::optional<ZEB::CHashSHA256::Digest> DigestOf(const ZEB::CStreamPtr& data) {
  if (!ZEB::IsUsable(data) || !data->Reset()) return std::nullopt;
  ZEB::CHashSHA256 digest;
  if (!digest.Update(data)) return std::nullopt;
  return digest.Final();
}

bool UsesFilter(const CObjectPtr& image, std::string_view name) {
  const CObjectPtr filter = image["Filter"].Resolve();
  if (filter.IsName()) return filter.EqualsName(name);
  return std::ranges::any_of(filter.Elements(), [name](const CObjectPtr& each) { return each.EqualsName(name); });
}

}  // namespace

std::string CCompleteImages::FactsOf(const CObjectPtr& image) {
  const CImageFacts found = CImageFacts::Of(image);
  std::string facts;
  for (const int64_t number :
       {int64_t{image.GetFile()->GetCompliance().code}, int64_t{found.width}, int64_t{found.height},
        int64_t{found.hasBitsPerComponent}, int64_t{found.colorSpace.IsNull()}, int64_t{found.space.components},
        int64_t{found.space.family.empty()}, int64_t{found.space.family == "Indexed"}}) {
    facts += std::to_string(number) + ' ';
  }
  return facts;
}

std::optional<CCompleteImages::CKey> CCompleteImages::KeyOf(const CObjectPtr& image) {
  if (!image.GetFile() || !image.IsStream()) return std::nullopt;
  // The JPEG 2000 decoder enters a depth and a colour space into a dictionary that lacks them, and a stencil mask that
  // then has them is inconsistent: only decoding it again finds that.
  if (image["ImageMask"].GetBooleanValue() && UsesFilter(image, "JPXDecode")) return std::nullopt;
  CKey key{.checksStructure = image.GetFile()->ValidatesStructure(), .facts = FactsOf(image)};
  for (const std::string_view name : kDecodingKeys) {
    const CObjectPtr value = image[name].Resolve();
    if (!IsPlain(value)) return std::nullopt;
    key.data.append(name) += '=' + CGenerator::ObjectToText(value) + ' ';
  }
  if (!AppendEncodedData(image, key)) return std::nullopt;
  return key;
}

bool CCompleteImages::AppendEncodedData(const CObjectPtr& image, CKey& key) {
  const CObjectPtr source = image.GetStreamObject();
  const ZEB::CStreamPtr stream = source.GetStream();
  if (!stream || !stream->Reset()) return false;
  // Small data stand for themselves; larger data for their first bytes and the range that holds them all.
  std::string held;
  std::array<uint8_t, kPieceSize> piece;
  while (held.size() <= kLargestHeldData) {
    const size_t count = stream->ReadFull(piece);
    if (count == ZEB::kReadFailed) return false;
    held.append(ZEB::AsText(std::span(piece).first(count)));
    if (count < piece.size() && held.size() <= kLargestHeldData) {
      key.data.append("=").append(held);
      key.heldBytes = held.size();
      return true;
    }
    if (count < piece.size()) break;
  }
  key.data.append("~").append(std::to_string(std::hash<std::string_view>()(held)));
  key.source = source;
  return true;
}

std::string CCompleteImages::Lookup(bool checksStructure, const std::string& facts, const std::string& data) {
  return (checksStructure ? "1 " : "0 ") + facts + data;
}

CCompleteImages::CEntry CCompleteImages::MakeEntry(const CKey& before, int64_t sampleBytes) {
  CEntry entry{.sampleBytes = sampleBytes};
  if (!before.source) return entry;
  ZEB::CStreamPtr data = before.source.GetStream();
  // A plain range of a file reads the same after the file is closed. Data in memory could keep a document alive,
  // and decrypted ones need the file.
  if (dynamic_cast<const CEmbeddedStreamObject*>(before.source.Get()) &&
      dynamic_cast<const ZEB::CEmbeddedStream*>(data.Get())) {
    const std::optional<size_t> fingerprint = FingerprintOf(data);
    if (!fingerprint) return {};
    entry.window = std::move(data);
    entry.fingerprint = *fingerprint;
  } else if (std::optional<CDigest> digest = DigestOf(data)) {
    entry.digest = *digest;
  } else {
    return {};
  }
  return entry;
}

void CCompleteImages::Remember(const CKey& before, const CObjectPtr& image, int64_t sampleBytes) {
  if (before.heldBytes > kMostHeldData - m_heldBytes) return;
  const CEntry entry = MakeEntry(before, sampleBytes);
  const bool isHeld = !before.source;
  if (!isHeld && !entry.window && !entry.digest) return;
  m_heldBytes += before.heldBytes;
  // A decoder of JPEG 2000 data enters the image's own colour space in a dictionary that lacks one. Given that space,
  // it decodes the same samples and checks no more, unless the space is a palette: then it delivers the indices.
  const std::string after = FactsOf(image);
  const bool samplesStay = after == before.facts || CImageFacts::Of(image).space.family != "Indexed";
  // The DCT decoder reports more warnings when the structure is checked: what reports nothing then, never does.
  for (const bool checksStructure : {true, false}) {
    if (checksStructure && !before.checksStructure) continue;
    Remember(checksStructure, before.facts, before.data, entry, isHeld);
    if (samplesStay && after != before.facts) Remember(checksStructure, after, before.data, entry, isHeld);
  }
}

void CCompleteImages::Remember(bool checksStructure, const std::string& facts, const std::string& data,
                               const CEntry& entry, bool isHeld) {
  std::vector<CEntry>& entries = m_entries[Lookup(checksStructure, facts, data)];
  if (isHeld) {
    if (entries.empty()) entries.emplace_back();
    entries.front().sampleBytes = std::max(entries.front().sampleBytes, entry.sampleBytes);
  } else if (entries.size() < kMostComparedImages) {
    entries.push_back(entry);
  }
}

bool CCompleteImages::CEntry::HoldsDataOf(const CKey& key, std::optional<CDigest>& keyDigest) const {
  if (!key.source) return true;
  if (window) return FingerprintOf(window, key.source.GetStream()) == fingerprint;
  if (!keyDigest) keyDigest = DigestOf(key.source.GetStream());
  return digest && keyDigest && *digest == *keyDigest;
}

std::optional<int64_t> CCompleteImages::Recall(const CKey& key) const {
  const auto found = m_entries.find(Lookup(key.checksStructure, key.facts, key.data));
  if (found == m_entries.end()) return std::nullopt;
  std::optional<CDigest> keyDigest;
  for (const CEntry& entry : found->second) {
    if (entry.HoldsDataOf(key, keyDigest)) return entry.sampleBytes;
  }
  return std::nullopt;
}

}  // namespace PDF
