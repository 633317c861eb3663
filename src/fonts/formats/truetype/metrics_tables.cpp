// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/truetype/metrics_tables.h"

#include "base/trace.h"
#include "fonts/formats/truetype/ttf.h"

namespace TTF {
namespace {

// The fields of each table in file order, for reading and writing alike.

void VisitHead(CHead& t, auto visit) {
  visit(t.version, t.fontRevision, t.checkSumAdjustment, t.magicNumber, t.flags, t.unitsPerEm, t.created, t.modified,
        t.box.xMin, t.box.yMin, t.box.xMax, t.box.yMax, t.macStyle, t.lowestRecPPEM, t.fontDirectionHint,
        t.indexToLocFormat, t.glyphDataFormat);
}

void VisitHhea(Chhea& t, auto visit) {
  visit(t.version, t.ascender, t.descender, t.lineGap, t.advanceWidthMax, t.minLeftSideBearing, t.minRightSideBearing,
        t.xMaxExtent, t.caretSlopeRise, t.caretSlopeRun, t.caretOffset);
  for (int16_t& field : t.reserved) visit(field);
  visit(t.metricDataFormat, t.numberOfHMetrics);
}

// Version and glyph count are handled by the callers, since both versions of the table have them.
// These 13 fields of two bytes make up the difference between 6 and 32 bytes.
void VisitMaxpLimits(Cmaxp& t, auto visit) {
  visit(t.maxPoints, t.maxContours, t.maxCompositePoints, t.maxCompositeContours, t.maxZones, t.maxTwilightPoints,
        t.maxStorage, t.maxFunctionDefs, t.maxInstructionDefs, t.maxStackElements, t.maxSizeOfInstructions,
        t.maxComponentElements, t.maxComponentDepth);
}

// The length, not the version field, decides which groups are visited, and a group takes part only
// if it fits whole. At 90 bytes the code page ranges are read, but sxHeight and the fields after
// it keep their values.
void VisitOS2(COS_2& t, uint32_t length, auto visit) {
  visit(t.version, t.xAvgCharWidth, t.usWeightClass, t.usWidthClass, t.fsType, t.ySubscriptXSize, t.ySubscriptYSize,
        t.ySubscriptXOffset, t.ySubscriptYOffset, t.ySuperscriptXSize, t.ySuperscriptYSize, t.ySuperscriptXOffset,
        t.ySuperscriptYOffset, t.yStrikeoutSize, t.yStrikeoutPosition, t.sFamilyClass);
  for (uint8_t& field : t.panose) visit(field);
  for (uint32_t& field : t.ulUnicodeRange) visit(field);
  visit(t.achVendID, t.fsSelection, t.usFirstCharIndex, t.usLastCharIndex);
  if (length < COS_2::kLengthVersion0) return;
  visit(t.sTypoAscender, t.sTypoDescender, t.sTypoLineGap, t.usWinAscent, t.usWinDescent);
  if (length < COS_2::kLengthVersion1) return;
  visit(t.ulCodePageRange1, t.ulCodePageRange2);
  if (length < COS_2::kLengthVersion2) return;
  visit(t.sxHeight, t.sCapHeight, t.usDefaultChar, t.usBreakChar, t.usMaxContext);
}

}  // namespace

bool CHead::Read(CTTF&) {
  // Cleared before anything can fail, so a missing table leaves 0, which lies outside the
  // permitted range, and no value from an earlier read.
  unitsPerEm = 0;
  if (!BeginRead()) return false;
  VisitHead(*this, Reader());
  return true;
}

bool CHead::Write(CTTF&) {
  BeginWrite(kLength);
  VisitHead(*this, Writer());
  return true;
}

bool Chhea::Read(CTTF&) {
  // After a failed read the count of 0 makes Chmtx::ReadMetrics leave all metrics at zero.
  numberOfHMetrics = 0;
  if (!BeginRead()) return false;
  VisitHhea(*this, Reader());
  return true;
}

bool Chhea::Write(CTTF&) {
  BeginWrite(kLength);
  VisitHhea(*this, Writer());
  return true;
}

void Chhea::IncludeMetric(CMetric metric) {
  advanceWidthMax = std::max(advanceWidthMax, metric.advance);
  minLeftSideBearing = std::min(minLeftSideBearing, metric.sideBearing);
}

// Computed in int and saturated only at the end. With advance 600, bearing 50 and a box from 50 to
// 500, the extent is 500 and the right side bearing 100.
void Chhea::IncludeExtent(CMetric metric, const CBox& box) {
  const int extent = metric.sideBearing + box.xMax - box.xMin;
  minRightSideBearing = std::min(minRightSideBearing, ToShort(metric.advance - extent));
  xMaxExtent = std::max(xMaxExtent, ToShort(extent));
}

void Chhea::Include(const Chhea& other) {
  // The two extremes may stem from different glyphs; that does no harm, as IncludeMetric treats
  // each value on its own.
  IncludeMetric({other.advanceWidthMax, other.minLeftSideBearing});
  minRightSideBearing = std::min(minRightSideBearing, other.minRightSideBearing);
  xMaxExtent = std::max(xMaxExtent, other.xMaxExtent);
}

// A count of 0 means that there are no vertical metrics, so the table is dropped and false tells
// the caller that nothing was written.
bool Cvhea::Write(CTTF& font) {
  if (numberOfHMetrics != 0) return Chhea::Write(font);
  FreeData();
  return false;
}

bool Cmaxp::Read(CTTF& font) {
  numGlyphs = 0;
  if (!BeginRead()) return false;
  GetFields(version, numGlyphs);
  if (version != kVersionCFF && version != kVersionTrueType) {
    ZEB::TraceError(kTraceComponent, "Invalid maxp version 0x%08X.", version);
    // Enough room for the limits, or a number above the TrueType version, decides for TrueType.
    // Version 0 in a table of 6 bytes becomes CFF, and in one of 32 bytes TrueType.
    version = GetLength() >= kLengthTrueType || version > kVersionTrueType ? kVersionTrueType : kVersionCFF;
    MarkForRewrite();
    font.repaired = true;
  }
  if (version == kVersionTrueType) VisitMaxpLimits(*this, Reader());
  return true;
}

bool Cmaxp::Write(CTTF&) {
  BeginWrite(version == kVersionTrueType ? kLengthTrueType : kLengthCFF);
  PutFields(version, numGlyphs);
  if (version == kVersionTrueType) VisitMaxpLimits(*this, Writer());
  return true;
}

// Needs maxp and hhea to have been read before, as both counts come from them.
bool Chmtx::Read(CTTF& font) {
  if (!BeginRead()) return false;
  ReadMetrics(font.maxp.numGlyphs, font.hhea.numberOfHMetrics);
  return true;
}

bool Chmtx::Write(CTTF& font) {
  WriteMetrics(font.maxp.numGlyphs, font.hhea.numberOfHMetrics);
  return true;
}

// Glyphs past the long records repeat the last advance, and once the data runs out also the last
// bearing. With one long record (600, 10), one further bearing 20 and three glyphs, the result is
// (600, 10), (600, 20), (600, 20).
void Chmtx::ReadMetrics(size_t glyphCount, size_t longCount) {
  metrics.assign(glyphCount, {});
  // The count in the header may exceed what the table holds: 5 long records in 12 bytes are cut to
  // 3.
  longCount = std::min({longCount, glyphCount, GetLength() / sizeof(uint32_t)});
  if (longCount == 0) return;

  FillAhead(longCount * sizeof(uint32_t) + (glyphCount - longCount) * sizeof(int16_t));
  CMetric last;
  for (size_t glyph = 0; glyph < glyphCount; ++glyph) {
    if (glyph < longCount) last.advance = GetUShort();
    if (GetRemaining() >= sizeof(int16_t)) last.sideBearing = GetShort();
    metrics[glyph] = last;
  }
}

// Advances from longCount on are not stored, so the header's count must be such that those glyphs
// share the advance of the last long record. Three glyphs with one long record take 8 bytes.
void Chmtx::WriteMetrics(size_t glyphCount, size_t longCount) {
  longCount = std::min(longCount, glyphCount);
  BeginWrite((longCount + glyphCount) * sizeof(uint16_t));
  for (size_t glyph = 0; glyph < glyphCount; ++glyph) {
    const CMetric metric = GetMetric(glyph);
    if (glyph < longCount) PutFields(metric.advance);
    PutFields(metric.sideBearing);
  }
}

bool Cvmtx::Read(CTTF& font) {
  if (!BeginRead()) return false;
  // ReadMetrics would cap the count by itself, but the header must be corrected too, so that it
  // agrees with the metrics when both are written.
  if (font.vhea.numberOfHMetrics > font.maxp.numGlyphs) {
    font.vhea.numberOfHMetrics = font.maxp.numGlyphs;
    font.vhea.MarkForRewrite();
  }
  ReadMetrics(font.maxp.numGlyphs, font.vhea.numberOfHMetrics);
  return true;
}

bool Cvmtx::Write(CTTF& font) {
  WriteMetrics(font.maxp.numGlyphs, font.vhea.numberOfHMetrics);
  return true;
}

bool COS_2::Read(CTTF&) {
  if (!BeginRead()) return false;
  VisitOS2(*this, GetLength(), Reader());
  return true;
}

bool COS_2::Write(CTTF&) {
  // Later versions promise fields that are not kept.
  constexpr uint16_t kLastVersion = 4;
  // The version selects the length, and the length selects the fields: version 1 gives 86 bytes
  // and ends after the code page ranges, while versions 2 to 4 share 96 bytes.
  version = std::min(version, kLastVersion);
  BeginWrite(version == 0 ? kLengthVersion0 : version == 1 ? kLengthVersion1 : kLengthVersion2);
  VisitOS2(*this, GetLength(), Writer());
  return true;
}

}  // namespace TTF
