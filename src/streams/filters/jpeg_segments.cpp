// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/jpeg_segments.h"

#include <algorithm>
#include <cstring>

#include "streams/buffered_input_stream.h"

namespace ZEB {
namespace {

// Walks the marker segments of JPEG data and collects, as flags, which kinds occur and whether a
// table or scan header is empty. ScanSegments checks the leading SOI and then repeats one step:
// FindPrefix searches for the next 0xFF, HasLength tells whether a length field follows the
// marker, and Classify picks the flag. Segment contents are skipped by their length, while
// entropy-coded data carry none and are searched for the next prefix.
enum Marker {
  kStuffing = 0x00,
  kTEM = 0x01,
  kSOF0 = 0xC0,
  kDHT = 0xC4,
  kJPG = 0xC8,
  kDAC = 0xCC,
  kSOF15 = 0xCF,
  kRST0 = 0xD0,
  kSOI = 0xD8,
  kEOI = 0xD9,
  kSOS = 0xDA,
  kDQT = 0xDB,
  kDRI = 0xDD,
  kPrefix = 0xFF,
};

constexpr int kLengthSize = 2;

// Stuffed zeros, TEM and the range from RST0 to EOI stand alone; reading a length after one of
// them would swallow entropy-coded data.
bool HasLength(int marker) { return marker != kStuffing && marker != kTEM && (marker < kRST0 || marker > kEOI); }

TJpegSegments Classify(int marker, bool hasContent) {
  const auto unlessEmpty = [hasContent](TJpegSegment segment) { return hasContent ? segment : TJpegSegment::Damaged; };
  switch (marker) {
    case kDHT:
      return unlessEmpty(TJpegSegment::HuffmanTable);
    case kSOS:
      return unlessEmpty(TJpegSegment::StartOfScan);
    case kDQT:
      return unlessEmpty(TJpegSegment::QuantizationTable);
    case kDRI:
      return unlessEmpty(TJpegSegment::RestartInterval);
    default:
      // DHT (0xC4) also lies in this range, but its own case has taken it already.
      if (marker >= kSOF0 && marker < kJPG && hasContent) return TJpegSegment::HuffmanFrame;
      if (marker > kJPG && marker <= kSOF15 && marker != kDAC) return TJpegSegment::ArithmeticFrame;
      return {};
  }
}

// Moves behind the next 0xFF, unless the data end or `limit` bytes pass first.
bool FindPrefix(CBufferedInputStream& input, int64_t limit) {
  for (std::span<const uint8_t> block; limit > 0 && !(block = input.Peek()).empty(); limit -= std::ssize(block)) {
    block = block.first(std::min<uint64_t>(block.size(), limit));
    const auto* found = static_cast<const uint8_t*>(std::memchr(block.data(), kPrefix, block.size()));
    input.Advance(found ? found + 1 - block.data() : block.size());
    if (found) return true;
  }
  return false;
}

}  // namespace

CJpegScan ScanSegments(const CStreamPtr& stream, int64_t offset, int64_t length) {
  const auto input = MakeObject<CBufferedInputStream>(stream);
  if (length < 2 || !input->Seek(offset) || input->GetChar() != kPrefix || input->GetChar() != kSOI) return {};

  TJpegSegments segments = TJpegSegment::StartOfImage;
  while (FindPrefix(*input, length - (input->Tell() - offset))) {
    // Starts as the prefix so that the loop reads at least once; further 0xFF bytes are fill
    // before the marker code.
    int marker = kPrefix;
    while (marker == kPrefix) marker = input->GetChar();
    if (marker == kEOI || marker == CBufferedInputStream::kEndOfData) {
      segments.Set(marker == kEOI ? TJpegSegment::EndOfImage : TJpegSegment::Damaged);
      break;
    }
    if (!HasLength(marker)) continue;
    const auto high = static_cast<uint8_t>(input->GetChar());
    const int size = high << 8 | static_cast<uint8_t>(input->GetChar());
    segments.Set(Classify(marker, size > kLengthSize));
    // The length counts its own two bytes: 0x0043 is 67, which leaves 65 to skip.
    if (size > kLengthSize && !input->Skip(size - kLengthSize)) break;
  }
  return {segments, input->Tell() - offset};
}

}  // namespace ZEB
