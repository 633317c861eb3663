// SPDX-License-Identifier: Apache-2.0
#include "streams/encoding.h"

#include <array>
#include <optional>

#include "base/bytes.h"
#include "base/unicode.h"
#include "streams/text_sample.h"

namespace ZEB {
namespace {

using namespace std::string_view_literals;

struct SMark {
  std::string_view bytes;
  SEncoding encoding;
};

// The mark of UTF-32 begins with that of UTF-16, so it is tried first.
constexpr SMark kMarks[] = {
    {"\xFF\xFE\0\0"sv, kUtf32LEEncoding}, {"\0\0\xFE\xFF"sv, kUtf32BEEncoding}, {"\xFF\xFE", kUtf16LEEncoding},
    {"\xFE\xFF", kUtf16BEEncoding},       {"\xEF\xBB\xBF", kUtf8Encoding},
};
// Must cover the longest entry of kMarks, because DetectEncoding compares the marks with a first
// sample of this size.
constexpr size_t kLongestMark = 4;

std::optional<SEncoding> GuessWideEncoding(const CTextSample& sample) {
  const std::array<size_t, 4> zeros = sample.CountZeros();
  // A sample of 1024 bytes gives limits of 64 and 128. ASCII text in UTF-32 LE has 256 zeros in
  // each of the last three places of its four-byte units and passes the first test; in UTF-16 LE
  // place 2 has none, so it falls through to the UTF-16 guess. Below 16 bytes the lower limit is 0
  // and neither UTF-32 test can hold.
  const size_t few = sample.GetBytes().size() / 16;
  const size_t many = sample.GetBytes().size() / 8;
  if (zeros[0] < few && zeros[2] > many && zeros[3] > many) return kUtf32LEEncoding;
  if (zeros[3] < few && zeros[0] > many && zeros[1] > many) return kUtf32BEEncoding;
  const std::optional<TByteOrder> order = sample.GuessUtf16Order();
  if (!order) return std::nullopt;
  return order == TByteOrder::LittleEndian ? kUtf16LEEncoding : kUtf16BEEncoding;
}

}  // namespace

std::string_view GetEncodingName(SEncoding encoding) {
  const auto byOrder = [encoding](std::string_view plain, std::string_view little, std::string_view big) {
    if (encoding.byteOrder == SEncoding::Order::LittleEndian) return little;
    return encoding.byteOrder == SEncoding::Order::BigEndian ? big : plain;
  };
  switch (encoding.kind) {
    case SEncoding::Kind::Utf8:
      return "UTF-8";
    case SEncoding::Kind::Utf16:
      return byOrder("UTF-16", "UTF-16 (LE)", "UTF-16 (BE)");
    case SEncoding::Kind::Utf32:
      return byOrder("UTF-32", "UTF-32 (LE)", "UTF-32 (BE)");
    case SEncoding::Kind::System:
      return "Current";
    case SEncoding::Kind::Console:
      return "Console";
    default:
      return byOrder("unkown", "unkown (LE)", "unkown (BE)");
  }
}

SEncoding DetectEncoding(const CStreamPtr& source, size_t sampleSize) {
  if (!IsUsable(source)) return kUnknownEncoding;
  source->Reset();
  CTextSample sample;
  sample.Extend(*source, kLongestMark);
  for (const SMark& mark : kMarks) {
    // A stream shorter than a mark simply does not match it.
    if (AsText(sample.GetBytes()).starts_with(mark.bytes)) return mark.encoding;
  }

  sample.Extend(*source, sampleSize);
  if (const std::optional<SEncoding> encoding = GuessWideEncoding(sample)) return *encoding;
  // Has to follow the guess above, which works by counting these zeros.
  sample.RemoveZeros("Charset filters");
  return IsUtf8(sample.GetBytes()) ? kUtf8Encoding : kUnknownEncoding;
}

bool IsUtf8(std::span<const uint8_t> sample) {
  constexpr size_t kLongestCutSequence = 3;
  bool hasLongSequence = false;
  // Decodes only where at least four bytes remain, so a sequence cut by the end of the sample is
  // not taken for an error. In 10 bytes the last place where decoding can start is 6. A sample of
  // three bytes or fewer is never decoded and gives false.
  for (size_t position = 0; position + kLongestCutSequence < sample.size();) {
    const size_t start = position;
    if (DecodeUtf8(AsText(sample), position) == kInvalidCodePoint) return false;
    // DecodeUtf8 has advanced the position, so a step of more than one byte is a sequence beyond
    // ASCII.
    hasLongSequence |= position - start > 1;
  }
  return hasLongSequence;
}

}  // namespace ZEB
