// SPDX-License-Identifier: Apache-2.0
#include "validator/complete_images.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/bytes.h"
#include "pdf/objects/file.h"
#include "pdf/objects/filters/image_facts.h"
#include "pdf/objects/syntax/generator.h"
#include "streams/hash.h"

namespace PDF {
namespace {

// The entries that the decoders read besides the image facts; the filter entries also under their abbreviations.
constexpr std::string_view kDecodingKeys[] = {"Filter", "F", "DecodeParms", "DP", "SMaskInData"};
// A list of filters with a dictionary of parameters for each.
constexpr int kMaxPlainDepth = 2;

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
  if (!AppendEncodedData(image.GetStream(), key)) return std::nullopt;
  return key;
}

bool CCompleteImages::AppendEncodedData(const ZEB::CStreamPtr& stream, CKey& key) {
  if (!stream || !stream->Reset()) return false;
  // Small data stand for themselves; larger data for their digest.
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
  ZEB::CHashSHA256 digest;
  digest.Update(held);
  if (!digest.Update(stream)) return false;
  key.data.append("#").append(ZEB::AsText(digest.Final()));
  return true;
}

void CCompleteImages::Remember(const CKey& before, const CObjectPtr& image, int64_t sampleBytes) {
  if (before.heldBytes > kMostHeldData - m_heldBytes) return;
  m_heldBytes += before.heldBytes;
  // A decoder of JPEG 2000 data enters the image's own colour space in a dictionary that lacks one. Given that space,
  // it decodes the same samples and checks no more, unless the space is a palette: then it delivers the indices.
  const std::string after = FactsOf(image);
  const bool samplesStay = after == before.facts || CImageFacts::Of(image).space.family != "Indexed";
  // The DCT decoder reports more warnings when the structure is checked: what reports nothing then, never does.
  for (const bool checksStructure : {true, false}) {
    if (checksStructure && !before.checksStructure) continue;
    Remember(checksStructure, before.facts, before.data, sampleBytes);
    if (samplesStay) Remember(checksStructure, after, before.data, sampleBytes);
  }
}

void CCompleteImages::Remember(bool checksStructure, const std::string& facts, const std::string& data,
                               int64_t sampleBytes) {
  int64_t& known = m_sampleBytes[(checksStructure ? "1 " : "0 ") + facts + data];
  known = std::max(known, sampleBytes);
}

std::optional<int64_t> CCompleteImages::Recall(const CKey& key) const {
  const auto found = m_sampleBytes.find((key.checksStructure ? "1 " : "0 ") + key.facts + key.data);
  return found == m_sampleBytes.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace PDF
