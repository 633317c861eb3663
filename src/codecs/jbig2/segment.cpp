// SPDX-License-Identifier: Apache-2.0
#include "codecs/jbig2/segment.h"

#include <algorithm>
#include <array>

namespace JBIG2 {
namespace {

// Turns JBIG2 data into a list of segments and such a list back into bytes. ReadSegments looks for
// the file signature and then takes one of two paths: sequential data, where each header is
// followed by its data, or random access data, where the headers come first. Both paths parse with
// ReadHeader and fill the list with AppendWithData, so one reader moves through the input and its
// failure state is tested after a group of reads. WriteSegments produces only the sequential form.
constexpr std::array<uint8_t, 8> kFileSignature = {0x97, 'J', 'B', '2', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kFileIsSequential = 0x01;
constexpr uint8_t kPageCountIsUnknown = 0x02;

constexpr uint8_t kTypeMask = 0x3F;
constexpr uint8_t kLongPageNumber = 0x40;
constexpr uint32_t kMaxShortReferredCount = 4;
constexpr uint32_t kLongReferredCount = 7;
constexpr int kReferredCountShift = 5;
constexpr uint32_t kUnknownLength = 0xFFFFFFFF;
// Number 4, flags 1, referred count 1, page 1 and length 4 bytes, for a segment that refers to no
// other.
constexpr size_t kMinHeaderSize = 11;
// The height follows the four bytes of the width.
constexpr size_t kRegionHeightOffset = 4;

// A segment refers only to lower numbers, so its own number bounds the size of its references:
// segment 256 can name at most 255, which fits in one byte. Reader and writer must agree on this.
size_t GetReferenceSize(uint32_t segmentNumber) { return segmentNumber <= 256 ? 1 : segmentNumber <= 65536 ? 2 : 4; }

// One bit for each referred segment and one for the segment itself, rounded up to bytes: 7
// references take one byte, 8 take two.
size_t GetRetentionFlagsSize(size_t referredCount) { return (referredCount + 8) / 8; }

// In the short form, the top three bits are the count and the other five are retention flags: 0x47
// means 2 references. A 7 there announces the long form, a count of 29 bits with the flags in
// bytes of their own, which are skipped here.
uint32_t ReadReferredCount(ZEB::CByteReader& reader) {
  const uint8_t first = reader.ReadUInt8();
  if (first >> kReferredCountShift != kLongReferredCount) return first >> kReferredCountShift;
  const uint32_t count = (first & ((1u << kReferredCountShift) - 1)) << 24 | reader.ReadUInt24();
  reader.Skip(GetRetentionFlagsSize(count));
  return count;
}

struct CHeader {
  CSegment segment;
  uint32_t length;
};

CHeader ReadHeader(ZEB::CByteReader& reader) {
  CSegment segment{.number = reader.ReadUInt32()};
  const uint8_t flags = reader.ReadUInt8();
  segment.type = static_cast<TSegmentType>(flags & kTypeMask);
  // The count may be as high as 2^29 - 1, so the loop also ends with the input; otherwise a
  // damaged count would go on filling the list.
  for (uint32_t count = ReadReferredCount(reader); count > 0 && !reader.HasFailed(); --count) {
    segment.referred.push_back(static_cast<uint32_t>(reader.ReadUInt(GetReferenceSize(segment.number))));
  }
  segment.page = flags & kLongPageNumber ? reader.ReadUInt32() : reader.ReadUInt8();
  const uint32_t length = reader.ReadUInt32();
  Require(!reader.HasFailed(), "A segment header is cut short");
  return {std::move(segment), length};
}

// T.88, 7.2.7: such a region ends with a marker and its true height, which replaces the announced one here.
std::vector<uint8_t> ReadRegionOfUnknownLength(ZEB::CByteReader& reader) {
  constexpr std::array<uint8_t, 2> kMmrEnd = {0x00, 0x00};
  constexpr std::array<uint8_t, 2> kArithmeticEnd = {0xFF, 0xAC};

  // A copy looks ahead for the end, while `reader` stays at the start of the region, from where
  // the bytes are taken below.
  ZEB::CByteReader ahead = reader;
  CRegionInformation::Read(ahead);
  const bool usesMmr = CFlagReader(ahead.ReadUInt8()).Next();
  const std::span<const uint8_t> rest = ahead.GetRest();
  const std::array<uint8_t, 2>& end = usesMmr ? kMmrEnd : kArithmeticEnd;
  // Not std::ranges::search, which clang 14 cannot compile over the ranges of libstdc++ 12.
  const auto marker = std::search(rest.begin(), rest.end(), end.begin(), end.end());
  Require(marker != rest.end(), "A region of unknown length has no end");

  ZEB::CByteWriter region;
  // Counted from the start of the region to behind the marker: with 17 bytes of region
  // information, one of flags and a marker 100 bytes further on, 120 bytes are copied.
  region.WriteBytes(reader.ReadBytes(marker + end.size() - reader.GetRest().begin()));
  // The row count behind the marker is consumed but not stored with the data; it only overwrites
  // the height.
  region.PatchUInt32(kRegionHeightOffset, reader.ReadUInt32());
  return region.TakeData();
}

void AppendWithData(CHeader header, ZEB::CByteReader& reader, std::vector<CSegment>& segments) {
  CSegment& segment = header.segment;
  if (header.length == kUnknownLength) {
    Require(segment.type == TSegmentType::ImmediateGeneric || segment.type == TSegmentType::LosslessGeneric,
            "Only a generic region may be of unknown length");
    segment.data = ReadRegionOfUnknownLength(reader);
  } else {
    // Limited to what is there, because first() must not be asked for more than the span holds.
    // The Skip below still gets the full length, so that missing data makes the reader fail.
    const auto present = reader.GetRest().first(std::min<size_t>(header.length, reader.GetRemaining()));
    segment.data.assign(present.begin(), present.end());
    reader.Skip(header.length);
  }
  // Appended ahead of the check, so that the caller keeps the part of a damaged segment that was
  // present.
  segments.push_back(std::move(segment));
  Require(!reader.HasFailed(), "A segment is cut short");
}

void ReadSequential(ZEB::CByteReader& reader, std::vector<CSegment>& segments) {
  // Less than a header is left over by writers that count the line end after a PDF stream as data.
  while (reader.GetRemaining() >= kMinHeaderSize) {
    CHeader header = ReadHeader(reader);
    // Shared segments that were cut from a file may bring its end along, with the page still to come.
    const bool isEnd = header.segment.type == TSegmentType::EndOfFile;
    // The end of the file never enters the list; WriteSegments adds its own.
    if (!isEnd) AppendWithData(std::move(header), reader, segments);
  }
}

// The data parts follow the last header in the order of the headers, without any marks between
// them. Without an end of file among the headers, ReadHeader throws at the end of the input and no
// segment is appended.
void ReadRandomAccess(ZEB::CByteReader& reader, std::vector<CSegment>& segments) {
  std::vector<CHeader> headers;
  for (CHeader header; (header = ReadHeader(reader)).segment.type != TSegmentType::EndOfFile;) {
    headers.push_back(std::move(header));
  }
  for (CHeader& header : headers) AppendWithData(std::move(header), reader, segments);
}

void WriteSegment(const CSegment& segment, ZEB::CByteWriter& writer) {
  const bool hasLongPageNumber = segment.page > 0xFF;
  writer.WriteUInt32(segment.number);
  writer.WriteUInt8(static_cast<uint8_t>(segment.type) | (hasLongPageNumber ? kLongPageNumber : 0));

  // All is marked as retained, which is always safe.
  const size_t count = segment.referred.size();
  if (count <= kMaxShortReferredCount) {
    // The count, then as many set bits as there are references and one more: 2 references give
    // 0x40 | 0x07 = 0x47.
    writer.WriteUInt(count << kReferredCountShift | ((2u << count) - 1), 1);
  } else {
    writer.WriteUInt(kLongReferredCount << (24 + kReferredCountShift) | count, 4);
    writer.WriteBytes(std::vector<uint8_t>(GetRetentionFlagsSize(count), 0xFF));
  }
  for (uint32_t number : segment.referred) writer.WriteUInt(number, GetReferenceSize(segment.number));

  writer.WriteUInt(segment.page, hasLongPageNumber ? 4 : 1);
  // The length is the actual one, also for a region that was read with an unknown length.
  writer.WriteUInt(segment.data.size(), 4);
  writer.WriteBytes(segment.data);
}

}  // namespace

bool CSegment::IsIntermediateRegion() const {
  using enum TSegmentType;
  return type == IntermediateText || type == IntermediateHalftone || type == IntermediateGeneric ||
         type == IntermediateRefinement;
}

// Only the region types of T.88, 7.3: a type that it leaves unassigned is skipped, so it neither draws nor earns work.
bool CSegment::IsRegion() const {
  using enum TSegmentType;
  switch (type) {
    case IntermediateText:
    case ImmediateText:
    case LosslessText:
    case IntermediateHalftone:
    case ImmediateHalftone:
    case LosslessHalftone:
    case IntermediateGeneric:
    case ImmediateGeneric:
    case LosslessGeneric:
    case IntermediateRefinement:
    case ImmediateRefinement:
    case LosslessRefinement:
      return true;
    default:
      return false;
  }
}

void ReadSegments(std::span<const uint8_t> data, std::vector<CSegment>& segments) {
  ZEB::CByteReader reader(data);
  if (!std::ranges::equal(reader.ReadBytes(kFileSignature.size()), kFileSignature)) {
    // Embedded data has no signature, so the bytes just read belong to the first header and are
    // read again.
    reader = ZEB::CByteReader(data);
    return ReadSequential(reader, segments);
  }
  const uint8_t flags = reader.ReadUInt8();
  // The page count is there only if it is known; it is read merely to reach the first header.
  if (!(flags & kPageCountIsUnknown)) reader.ReadUInt32();
  (flags & kFileIsSequential ? ReadSequential : ReadRandomAccess)(reader, segments);
}

std::vector<uint8_t> WriteSegments(std::span<const CSegment> segments, TOrganisation organisation) {
  ZEB::CByteWriter writer;
  if (organisation == TOrganisation::File) {
    writer.WriteBytes(kFileSignature);
    writer.WriteUInt8(kFileIsSequential);
    writer.WriteUInt(std::ranges::count(segments, TSegmentType::PageInformation, &CSegment::type), 4);
  }
  for (const CSegment& segment : segments) {
    // ISO 32000-1, 7.4.7.
    if (organisation == TOrganisation::File || segment.type != TSegmentType::EndOfPage) WriteSegment(segment, writer);
  }
  if (organisation == TOrganisation::File) {
    // Numbered one past the last segment, or 0 in an empty file; it has no page, references or
    // data.
    WriteSegment({segments.empty() ? 0 : segments.back().number + 1, TSegmentType::EndOfFile}, writer);
  }
  return writer.TakeData();
}

TCombination ToCombination(uint32_t code) {
  // Tested before the cast, since a field of three bits has room for codes that are no operator.
  Require(code <= static_cast<uint32_t>(TCombination::Replace), "A combination operator is unknown");
  return static_cast<TCombination>(code);
}

CRegionInformation CRegionInformation::Read(ZEB::CByteReader& reader) {
  // The braces make the reads happen from left to right, in the order of the data. The reader's
  // failure is not tested here.
  return {reader.ReadUInt32(), reader.ReadUInt32(), reader.ReadInt32(), reader.ReadInt32(),
          ToCombination(CFlagReader(reader.ReadUInt8()).Next(3))};
}

void CRegionInformation::Write(ZEB::CByteWriter& writer) const {
  for (uint32_t value : {width, height, static_cast<uint32_t>(x), static_cast<uint32_t>(y)}) writer.WriteUInt32(value);
  writer.WriteUInt8(static_cast<uint8_t>(combination));
}

CPageInformation CPageInformation::Read(ZEB::CByteReader& reader) {
  CPageInformation page{reader.ReadUInt32(), reader.ReadUInt32(), reader.ReadUInt32(), reader.ReadUInt32()};
  CFlagReader flags(reader.ReadUInt8());
  page.isLossless = flags.Next();
  flags.Next();  // Might contain refinements.
  page.startsBlack = flags.Next();
  Require(!reader.HasFailed(), "The page information is cut short");
  // The two bytes on striping that Write adds are left unread, so page information that ends
  // before them is accepted.
  return page;
}

void CPageInformation::Write(ZEB::CByteWriter& writer) const {
  for (uint32_t value : {width, height, xResolution, yResolution}) writer.WriteUInt32(value);
  // Bits 0 and 2, where Read looks for them: a lossless page that starts black gives 5.
  writer.WriteUInt8(isLossless | startsBlack << 2);
  writer.WriteUInt16(0);  // Not striped.
}

}  // namespace JBIG2
