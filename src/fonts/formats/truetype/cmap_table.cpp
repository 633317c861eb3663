// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/truetype/cmap_table.h"

#include <tuple>
#include <utility>

#include "base/trace.h"
#include "base/unicode.h"
#include "fonts/formats/truetype/ttf.h"

namespace TTF {
namespace {

using PDF::CCodeRange;

constexpr size_t kHeaderLength = 4, kRecordLength = 8;
constexpr size_t kSubtableHeaderLength = 6, kSubHeaderLength = 8, kSegmentLength = 8, kGroupLength = 12;
constexpr size_t kHighByteHeaderLength = kSubtableHeaderLength + 2 * CCMapSubtable::kByteCodeCount;
constexpr size_t kSegmentHeaderLength = 16, kTrimmedHeaderLength = 10;
// Any number of records may point at the same large subtable; fonts have a handful.
constexpr size_t kMaxSubtableCount = 64;
// Up to this many codes cost no more in the glyph array than in a segment of their own.
constexpr size_t kShortRun = 4;
constexpr uint16_t kLastCode = kFinalSegment.startCode - 1;
constexpr uint32_t kFirstSupplementary = 0x10000, kLastCodePoint = ZEB::kMaxCodePoint;

size_t GetSegmentFormatLength(size_t segmentCount, size_t glyphCount) {
  return kSegmentHeaderLength + segmentCount * kSegmentLength + glyphCount * sizeof(uint16_t);
}

size_t GetWrittenLength(const CCMapSubtable& subtable) {
  const size_t glyphBytes = subtable.glyphIdArray.size() * sizeof(uint16_t);
  switch (subtable.format) {
    case CCMapSubtable::kFormatBytes:
      return kSubtableHeaderLength + CCMapSubtable::kByteCodeCount;
    case CCMapSubtable::kFormatHighByte:
      return kHighByteHeaderLength + subtable.subHeaders.size() * kSubHeaderLength + glyphBytes;
    case CCMapSubtable::kFormatSegments:
      return GetSegmentFormatLength(subtable.segments.size(), subtable.glyphIdArray.size());
    default:
      return kTrimmedHeaderLength + glyphBytes;
  }
}

// The ranges that make up one segment, and whether its glyphs have to be listed.
struct CSegmentPlan {
  std::span<const CCodeRange> ranges;
  bool listsGlyphs = false;
};

CSegmentPlan PlanFirstSegment(std::span<const CCodeRange> ranges) {
  bool listsGlyphs = false;
  size_t count = 1;
  for (; count < ranges.size(); ++count) {
    const CCodeRange &previous = ranges[count - 1], &next = ranges[count];
    if (next.first != previous.last + 1) break;
    if (listsGlyphs) {
      if (next.last - next.first + 1u > kShortRun) break;
    } else if (!previous.IsContinuedBy(next)) {
      if (previous.last - ranges[0].first + 1u > kShortRun) break;
      listsGlyphs = true;
    }
  }
  return {ranges.first(count), listsGlyphs};
}

std::vector<CSegmentPlan> PlanSegments(std::span<const CCodeRange> ranges) {
  std::vector<CSegmentPlan> plans;
  while (!ranges.empty() && ranges[0].first <= kLastCode) {
    plans.push_back(PlanFirstSegment(ranges));
    ranges = ranges.subspan(plans.back().ranges.size());
  }
  return plans;
}

}  // namespace

bool CCMapSubtable::Precedes(const CCMapSubtable& other) const {
  return std::tie(platformID, encodingID, language) < std::tie(other.platformID, other.encodingID, other.language);
}

void CCMapSubtable::Clear() {
  glyphIdArray.clear();
  subHeaderKeys.clear();
  subHeaders.clear();
  segments.clear();
  groups.Clear();
  supplementaryGroups.clear();
  firstCode = 0;
}

bool CCMapSubtable::SetSegments(std::span<const CCodeRange> ranges) {
  const std::vector<CSegmentPlan> plans = PlanSegments(ranges);
  CCMapSubtable result(GetID());
  result.format = kFormatSegments;
  for (const CSegmentPlan& plan : plans) {
    CCMapSegment segment{plan.ranges.front().first, std::min(plan.ranges.back().last, kLastCode)};
    if (plan.listsGlyphs) {
      const size_t offsetsLeft = plans.size() + 1 - result.segments.size();
      segment.idRangeOffset = static_cast<uint16_t>((offsetsLeft + result.glyphIdArray.size()) * sizeof(uint16_t));
      for (const CCodeRange& range : plan.ranges) {
        for (uint32_t code = range.first; code <= range.last; ++code)
          result.glyphIdArray.push_back(range.ValueAt(code));
      }
    } else {
      segment.idDelta = static_cast<uint16_t>(plan.ranges.front().value - segment.startCode);
    }
    result.segments.push_back(segment);
  }
  result.segments.push_back(kFinalSegment);
  if (GetWrittenLength(result) > UINT16_MAX) return false;
  *this = std::move(result);
  return true;
}

void CCMapSubtable::SetLeadingSegments(std::span<const CCodeRange> ranges) {
  while (!SetSegments(ranges)) ranges = ranges.first(ranges.size() * 15 / 16);
}

void CCMapSubtable::SetGlyphArray(std::initializer_list<uint16_t> starts, std::vector<uint16_t> glyphs) {
  *this = CCMapSubtable(GetID());
  format = kFormatSegments;
  glyphIdArray = std::move(glyphs);
  if (!glyphIdArray.empty()) {
    for (const uint16_t start : starts) {
      const size_t offsetsLeft = starts.size() + 1 - segments.size();
      segments.push_back({start, static_cast<uint16_t>(start + glyphIdArray.size() - 1), 0,
                          static_cast<uint16_t>(offsetsLeft * sizeof(uint16_t))});
    }
  }
  segments.push_back(kFinalSegment);
}

uint16_t CCMapSubtable::LookupInSegment(size_t index, uint16_t code) const {
  const CCMapSegment& segment = segments[index];
  if (segment.idRangeOffset == 0) return static_cast<uint16_t>(code + segment.idDelta);
  const auto entry =
      static_cast<uint16_t>(segment.idRangeOffset / 2 + code - segment.startCode - (segments.size() - index));
  if (entry >= glyphIdArray.size() || glyphIdArray[entry] == 0) return 0;
  return static_cast<uint16_t>(glyphIdArray[entry] + segment.idDelta);
}

std::optional<uint16_t> CCMapSubtable::Lookup(uint16_t code) const {
  if (format == kFormatSegments) {
    for (size_t i = 0; i < GetSegments().size(); ++i) {
      if (code < segments[i].startCode) break;
      if (code <= segments[i].endCode) return LookupInSegment(i, code);
    }
  } else if (IsUsable()) {
    const size_t first = format == kFormatTrimmed ? firstCode : 0;
    if (code >= first && code - first < glyphIdArray.size()) return glyphIdArray[code - first];
  }
  return std::nullopt;
}

std::optional<std::pair<uint16_t, uint16_t>> CCMapSubtable::GetCodeSpan() const {
  if (format == kFormatBytes) return std::pair<uint16_t, uint16_t>(0, UINT8_MAX);
  if (format == kFormatSegments && !GetSegments().empty()) {
    return std::pair(GetSegments().front().startCode, GetSegments().back().endCode);
  }
  if (format == kFormatTrimmed && !glyphIdArray.empty()) {
    return std::pair(firstCode,
                     static_cast<uint16_t>(std::min<size_t>(firstCode + glyphIdArray.size() - 1, UINT16_MAX)));
  }
  return std::nullopt;
}

std::vector<CCMapSubtable::CRun> CCMapSubtable::GetDisjointRuns() const {
  std::vector<CRun> runs;
  // The codes below this one are settled by an earlier segment: mapped by it, or left out since it starts above them.
  uint32_t firstOpen = 0;
  for (size_t i = 0; i < GetSegments().size(); ++i) {
    const CCMapSegment& segment = segments[i];
    const CRun run{i, std::max<uint32_t>(segment.startCode, firstOpen), segment.endCode};
    if (run.first <= run.last) runs.push_back(run);
    firstOpen = std::max<uint32_t>({firstOpen, segment.startCode, segment.endCode + 1u});
  }
  return runs;
}

bool CCMapSubtable::HasDisjointSegments() const {
  const std::span<const CCMapSegment> list = GetSegments();
  return std::ranges::adjacent_find(
             list, [](const CCMapSegment& a, const CCMapSegment& b) { return b.startCode <= a.endCode; }) == list.end();
}

const CCMapSubtable* CCMap::Find(CEncodingID id) const {
  const auto found = std::ranges::find(subtables, id, &CCMapSubtable::GetID);
  return found == subtables.end() ? nullptr : &*found;
}

CCMapSubtable* CCMap::Find(CEncodingID id) { return const_cast<CCMapSubtable*>(std::as_const(*this).Find(id)); }

void CCMap::ReplaceAllBy(CCMapSubtable subtable) {
  version = 0;
  subtables.clear();
  subtables.push_back(std::move(subtable));
  MarkForRewrite();
}

bool CCMap::Read(CTTF& font) {
  subtables.clear();
  lostRecords = false;
  if (!BeginRead()) return false;
  uint16_t count;
  GetFields(version, count);

  std::vector<uint32_t> offsets;
  for (size_t i = 0; i < count && subtables.size() < kMaxSubtableCount; ++i) {
    CEncodingID id;
    uint32_t offset;
    GetFields(id.platformID, id.encodingID, offset);
    if (GetRemaining() == 0) {
      ZEB::TraceError(kTraceComponent, "Invalid cmap table, no cmaps.");
      subtables.clear();
      return true;
    }
    if (uint64_t{offset} + sizeof(uint16_t) >= GetLength()) {
      ZEB::TraceError(kTraceComponent, "Encoding offset points outside of cmap table.");
      lostRecords = font.namesBytesBeyondTable = true;
      continue;
    }
    subtables.emplace_back(id);
    offsets.push_back(offset);
  }
  for (size_t i = 0; i < subtables.size(); ++i) {
    SetPosition(offsets[i]);
    ReadSubtable(subtables[i]);
  }
  return true;
}

void CCMap::ReadSubtable(CCMapSubtable& subtable) {
  subtable.format = GetUShort();
  if (subtable.HasGroupFormat()) return ReadGroupFormat(subtable);
  if (!subtable.IsWritable()) return;

  const uint16_t length = GetUShort();
  subtable.language = GetUShort();
  switch (subtable.format) {
    case CCMapSubtable::kFormatBytes:
      subtable.glyphIdArray.resize(CCMapSubtable::kByteCodeCount);
      for (uint16_t& glyph : subtable.glyphIdArray) glyph = GetByte();
      break;
    case CCMapSubtable::kFormatHighByte:
      ReadHighByteFormat(subtable, length);
      break;
    case CCMapSubtable::kFormatSegments:
      ReadSegmentFormat(subtable, length);
      break;
    default:
      subtable.firstCode = GetUShort();
      subtable.glyphIdArray = GetUShorts(GetUShort());
  }
}

void CCMap::ReadHighByteFormat(CCMapSubtable& subtable, uint32_t length) {
  subtable.subHeaderKeys = GetUShorts(CCMapSubtable::kByteCodeCount);
  const size_t count = std::ranges::max(subtable.subHeaderKeys) / kSubHeaderLength + 1;
  const size_t arrayStart = kHighByteHeaderLength + count * kSubHeaderLength;
  if (arrayStart > length) return;

  subtable.subHeaders.resize(count);
  int glyphCount = 0;
  for (size_t i = 0; i < count; ++i) {
    CCMapSubHeader& header = subtable.subHeaders[i];
    GetFields(header.firstCode, header.entryCount, header.idDelta, header.idRangeOffset);
    glyphCount = std::max(glyphCount, header.entryCount + subtable.GetFirstEntry(i));
  }
  if (arrayStart + glyphCount * sizeof(uint16_t) <= length) subtable.glyphIdArray = GetUShorts(glyphCount);
}

int CCMapSubtable::GetFirstEntry(size_t subHeader) const {
  // The offset counts from its own field, the last of the subheader.
  const size_t bytesToArray = (subHeaders.size() - 1 - subHeader) * kSubHeaderLength + sizeof(uint16_t);
  return (subHeaders[subHeader].idRangeOffset - static_cast<int>(bytesToArray)) / 2;
}

void CCMap::ReadSegmentFormat(CCMapSubtable& subtable, uint32_t length) {
  std::vector<CCMapSegment>& segments = subtable.segments;
  segments.resize(GetUShort() / 2);
  CSearchHints hints;
  GetFields(hints.searchRange, hints.entrySelector, hints.rangeShift);
  for (CCMapSegment& segment : segments) segment.endCode = GetUShort();
  GetUShort();  // reservedPad
  segments.resize(std::min(segments.size(), GetRemaining() / sizeof(uint16_t)));
  for (const auto field : {&CCMapSegment::startCode, &CCMapSegment::idDelta, &CCMapSegment::idRangeOffset}) {
    for (CCMapSegment& segment : segments) segment.*field = GetUShort();
  }

  const size_t arrayStart = GetSegmentFormatLength(segments.size(), 0);
  const size_t arrayBytes = length > arrayStart ? std::min<size_t>(length - arrayStart, GetRemaining()) : 0;
  subtable.glyphIdArray = GetUShorts(arrayBytes / sizeof(uint16_t));

  if (segments.empty() || segments.back().endCode == kFinalSegment.endCode) return;
  // One more segment moves the glyph array away from the offsets that point into it.
  for (CCMapSegment& segment : segments) {
    if (segment.idRangeOffset != 0) segment.idRangeOffset += sizeof(uint16_t);
  }
  segments.push_back(kFinalSegment);
}

void CCMap::ReadGroupFormat(CCMapSubtable& subtable) {
  uint16_t reserved;
  uint32_t length, language, count;
  GetFields(reserved, length, language, count);
  FillAhead(size_t{count} * kGroupLength);
  uint32_t firstFree = 0;
  for (uint32_t i = 0; i < count && GetRemaining() >= kGroupLength; ++i) {
    uint32_t first, last, glyph;
    GetFields(first, last, glyph);
    if (first > kLastCodePoint) break;
    if (first < firstFree || last < first || glyph > UINT16_MAX) continue;
    last = std::min(last, kLastCodePoint);
    firstFree = last + 1;
    if (subtable.format == CCMapSubtable::kFormatManyToOne) {
      // Every code of the group leads to the one glyph. Only the Basic Multilingual Plane is read, which bounds the
      // records that a group of a few bytes becomes.
      for (uint32_t code = first; glyph != 0 && code <= std::min<uint32_t>(last, kLastCode); ++code) {
        subtable.groups.AddRange(static_cast<uint16_t>(code), static_cast<uint16_t>(code),
                                 static_cast<uint16_t>(glyph));
      }
      continue;
    }
    if (first <= kLastCode) {
      subtable.groups.AddRange(static_cast<uint16_t>(first), static_cast<uint16_t>(std::min<uint32_t>(last, kLastCode)),
                               static_cast<uint16_t>(glyph));
    }
    if (last < kFirstSupplementary) continue;
    // The glyphs of a group run on through the codes that it has below the supplementary planes.
    const uint32_t skipped = first < kFirstSupplementary ? kFirstSupplementary - first : 0;
    if (glyph + skipped > UINT16_MAX) continue;
    const uint32_t lastKey = glyph + skipped + (last - first - skipped);
    if (lastKey > UINT16_MAX) last -= lastKey - UINT16_MAX;
    subtable.supplementaryGroups.push_back({first + skipped, last, static_cast<uint16_t>(glyph + skipped)});
  }
}

bool CCMap::Write(CTTF&) {
  std::vector<const CCMapSubtable*> written;
  size_t dataLength = 0;
  for (const CCMapSubtable& subtable : subtables) {
    if (subtable.IsWritable()) {
      written.push_back(&subtable);
      dataLength += GetWrittenLength(subtable);
    } else {
      ZEB::TraceInfo(kTraceComponent, "Unable to serialize format %d cmap.", subtable.format);
    }
  }
  // The format demands sorted records, and relabelling or appending a subtable upsets their order.
  std::ranges::stable_sort(written, [](auto* a, auto* b) { return a->Precedes(*b); });

  size_t offset = kHeaderLength + written.size() * kRecordLength;
  BeginWrite(offset + dataLength);
  PutFields(version, static_cast<uint16_t>(written.size()));
  for (const CCMapSubtable* subtable : written) {
    PutFields(subtable->platformID, subtable->encodingID, static_cast<uint32_t>(offset));
    offset += GetWrittenLength(*subtable);
  }
  for (const CCMapSubtable* subtable : written) WriteSubtable(*subtable);
  return true;
}

void CCMap::WriteSubtable(const CCMapSubtable& subtable) {
  PutFields(subtable.format, static_cast<uint16_t>(std::min<size_t>(GetWrittenLength(subtable), UINT16_MAX)),
            subtable.language);
  switch (subtable.format) {
    case CCMapSubtable::kFormatBytes:
      return WriteByteFormat(subtable);
    case CCMapSubtable::kFormatHighByte:
      for (size_t i = 0; i < CCMapSubtable::kByteCodeCount; ++i) {
        PutUShort(i < subtable.subHeaderKeys.size() ? subtable.subHeaderKeys[i] : 0);
      }
      for (const CCMapSubHeader& header : subtable.subHeaders) {
        PutFields(header.firstCode, header.entryCount, header.idDelta, header.idRangeOffset);
      }
      break;
    case CCMapSubtable::kFormatSegments:
      WriteSegments(subtable.segments);
      break;
    default:
      PutFields(subtable.firstCode, static_cast<uint16_t>(subtable.glyphIdArray.size()));
  }
  PutUShorts(subtable.glyphIdArray);
}

void CCMap::WriteByteFormat(const CCMapSubtable& subtable) {
  for (uint16_t code = 0; code < CCMapSubtable::kByteCodeCount; ++code) {
    const uint16_t glyph = subtable.Lookup(code).value_or(0);
    if (glyph > UINT8_MAX)
      ZEB::TraceError(kTraceComponent, "Byte overflow in format 0 cmap (CID %d, GID %d).", code, glyph);
    // A missing glyph is better than a wrong one.
    PutByte(glyph > UINT8_MAX ? 0 : static_cast<uint8_t>(glyph));
  }
}

void CCMap::WriteSegments(std::span<const CCMapSegment> segments) {
  const CSearchHints hints = CSearchHints::For(segments.size(), sizeof(uint16_t));
  PutFields(static_cast<uint16_t>(segments.size() * 2), hints.searchRange, hints.entrySelector, hints.rangeShift);
  for (const CCMapSegment& segment : segments) PutUShort(segment.endCode);
  PutUShort(0);  // reservedPad
  for (const auto field : {&CCMapSegment::startCode, &CCMapSegment::idDelta, &CCMapSegment::idRangeOffset}) {
    for (const CCMapSegment& segment : segments) PutUShort(segment.*field);
  }
}

}  // namespace TTF
