// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <utility>
#include <vector>

#include "base/trace.h"
#include "fonts/formats/truetype/glyph_checker.h"
#include "fonts/formats/truetype/ttf.h"

namespace TTF {
namespace {

bool Refuse(const char* message) {
  ZEB::TraceError(kTraceComponent, message);
  return false;
}

void Repair(CTTF& font, CTable& table) {
  table.MarkForRewrite();
  font.repaired = true;
}

bool CheckRequiredTables(const CTTF& font) {
  if (font.head.GetLength() < CHead::kLength) return Refuse("head table missing.");
  if (font.hhea.GetLength() < Chhea::kLength) return Refuse("hhea table missing.");
  if (font.maxp.GetLength() < Cmaxp::kLengthCFF) return Refuse("maxp table missing.");
  if (font.head.magicNumber != CHead::kMagicNumber) return Refuse("head magicNumber wrong.");
  // Outside this range a program has no scale that readers take: they refuse it, and widths drawn from it are absurd.
  if (font.head.unitsPerEm < CHead::kMinUnitsPerEm || font.head.unitsPerEm > CHead::kMaxUnitsPerEm) {
    return Refuse("head unitsPerEm out of range.");
  }
  return true;
}

bool HoldsLongMetrics(const Chhea& header, const Chmtx& metrics) {
  return metrics.GetLength() >= header.numberOfHMetrics * sizeof(uint32_t);
}

void FitMetricsLength(CTTF& font, const Chhea& header, Chmtx& metrics, const char* tooShortMessage) {
  const auto length = static_cast<uint32_t>((header.numberOfHMetrics + font.maxp.numGlyphs) * sizeof(uint16_t));
  if (metrics.GetLength() < length) {
    ZEB::TraceInfo(kTraceComponent, tooShortMessage);
    Repair(font, metrics);
  } else {
    metrics.SetLength(length);
  }
}

bool CheckHorizontalMetrics(CTTF& font) {
  if (font.hhea.numberOfHMetrics > font.maxp.numGlyphs) {
    font.namesBytesBeyondTable |= !HoldsLongMetrics(font.hhea, font.hmtx);
    font.hhea.numberOfHMetrics = font.maxp.numGlyphs;
    Repair(font, font.hhea);
  }
  if (!HoldsLongMetrics(font.hhea, font.hmtx)) return Refuse("hmtx table missing.");
  FitMetricsLength(font, font.hhea, font.hmtx, "hmtx table too short.");
  return true;
}

void CheckVerticalMetrics(CTTF& font) {
  if (!font.vhea.IsPresent()) return;
  if (font.vhea.numberOfHMetrics > font.maxp.numGlyphs) {
    font.vhea.numberOfHMetrics = font.maxp.numGlyphs;
    font.vhea.MarkForRewrite();
  }
  if (!HoldsLongMetrics(font.vhea, font.vmtx)) ZEB::TraceError(kTraceComponent, "vmtx table missing.");
  FitMetricsLength(font, font.vhea, font.vmtx, "vmtx table too short.");
}

bool IsInvalid(const CCMapSubtable& subtable) {
  if (subtable.format > CCMapSubtable::kLastFormat) {
    ZEB::TraceInfo(kTraceComponent, "invalid cmap format %d.", subtable.format);
    return true;
  }
  if (subtable.format != CCMapSubtable::kFormatSegments) return false;
  if (subtable.segments.empty()) {
    ZEB::TraceInfo(kTraceComponent, "empty format 4 cmap.");
    return true;
  }
  if (std::ranges::any_of(subtable.GetSegments(), [](const CCMapSegment& s) { return s.endCode < s.startCode; })) {
    ZEB::TraceInfo(kTraceComponent, "invalid startCount and endCount in format 4 cmap.");
    return true;
  }
  return false;
}

// Readers search overlapping or unordered segments each in their own way, so such a subtable is written anew as it
// is drawn, with segments that every reader takes alike. A code that leads to glyph 0 shows the same when left out.
void SeparateSegments(CTTF& font, CCMapSubtable& subtable) {
  if (subtable.format != CCMapSubtable::kFormatSegments || subtable.HasDisjointSegments()) return;
  PDF::CCodeRangeMap ranges;
  subtable.ForEachCode([&ranges](uint16_t code, uint16_t glyph) {
    if (glyph != 0) ranges.AddRange(code, code, glyph);
  });
  const uint16_t language = subtable.language;
  subtable.SetLeadingSegments(ranges.GetRanges());
  subtable.language = language;
  ZEB::TraceInfo(kTraceComponent, "overlapping segments in format 4 cmap.");
  Repair(font, font.cmap);
}

// An invalid subtable is judged too, and its format counts as it stands, until it is removed.
bool IsKnown(const CCMapSubtable& subtable, bool isInvalid) {
  if (subtable.platformID != kPlatformUnicode && subtable.platformID != kPlatformWindows && !subtable.Is(kMacRoman)) {
    ZEB::TraceInfo(kTraceComponent, "Unknown cmap platform %d / encoding %d.", subtable.platformID,
                   subtable.encodingID);
    return false;
  }
  if (!subtable.IsUsable() && !isInvalid)
    ZEB::TraceInfo(kTraceComponent, "Unimplemented cmap format %d", subtable.format);
  return subtable.IsUsable();
}

void CheckCMap(CTTF& font) {
  std::vector<CCMapSubtable>& subtables = font.cmap.subtables;
  const bool wasSorted = std::ranges::is_sorted(subtables, &CCMapSubtable::Precedes);
  std::vector<CCMapSubtable> valid;
  size_t knownCount = 0;
  for (CCMapSubtable& subtable : subtables) {
    const bool isInvalid = IsInvalid(subtable);
    knownCount += IsKnown(subtable, isInvalid);
    if (isInvalid) continue;
    SeparateSegments(font, subtable);
    valid.push_back(std::move(subtable));
  }
  if (knownCount == 0) ZEB::TraceInfo(kTraceComponent, "cmap doesn't contain a known format.");
  // A record that leads outside the table is as invalid as a subtable that is, and goes with the rewriting.
  const bool hadInvalid = valid.size() < subtables.size() || std::exchange(font.cmap.lostRecords, false);
  subtables = std::move(valid);
  if (wasSorted && !hadInvalid) return;

  std::ranges::stable_sort(subtables, &CCMapSubtable::Precedes);
  ZEB::TraceDebug(kTraceComponent, "cmap records not sorted.");
  Repair(font, font.cmap);
}

void CheckOptionalTable(CTTF& font, CTable& table, uint32_t minLength, const char* message) {
  if (table.GetLength() == 0 || table.GetLength() >= minLength) return;
  ZEB::TraceInfo(kTraceComponent, message);
  table.FreeData();
  font.repaired = true;
}

void LowerGlyphCount(CTTF& font, uint16_t count) {
  font.maxp.numGlyphs = count;
  Repair(font, font.maxp);
  font.hhea.numberOfHMetrics = std::min(font.hhea.numberOfHMetrics, count);
  font.vhea.numberOfHMetrics = std::min(font.vhea.numberOfHMetrics, count);
  if (font.post.glyphNameIndex.size() > count) {
    font.post.glyphNameIndex.resize(count);
    font.post.MarkForRewriteIfPresent();
  }
  for (CTable* table : std::initializer_list<CTable*>{&font.hhea, &font.hmtx, &font.vhea, &font.vmtx}) {
    table->MarkForRewriteIfPresent();
  }
}

// Whether the loca table, read in `format`, holds an offset for every glyph and its end, ascending within glyf.
bool LocaFitsFormat(const CTTF& font, int16_t format) {
  CHead probe;
  probe.indexToLocFormat = format;
  const uint32_t count = font.maxp.numGlyphs + 1u;
  if (font.loca.GetLength() / CTTF_loca::GetEntrySize(probe) < count) return false;
  uint32_t previous = 0;
  for (uint32_t glyph = 0; glyph < count; ++glyph) {
    const uint32_t offset = font.loca.GetEntry(probe, glyph);
    if (offset < previous || offset > font.glyf.GetLength()) return false;
    previous = offset;
  }
  return true;
}

// Whether the loca table is as long as `format` needs for every glyph and its end, give or take its padding to 4.
bool IsLocaSizedFor(const CTTF& font, int16_t format) {
  CHead probe;
  probe.indexToLocFormat = format;
  const uint64_t needed = (font.maxp.numGlyphs + uint64_t{1}) * CTTF_loca::GetEntrySize(probe);
  return font.loca.GetLength() >= needed && font.loca.GetLength() < needed + 4;
}

// Whether the loca reads as offsets only in `other`, or fits both formats while only `other` matches its length: the
// high halves of a small font's long entries are zeros, which read as short ones that ascend.
bool LocaFitsOnly(const CTTF& font, int16_t stated, int16_t other) {
  if (!LocaFitsFormat(font, other)) return false;
  return !LocaFitsFormat(font, stated) || (IsLocaSizedFor(font, other) && !IsLocaSizedFor(font, stated));
}

bool CheckLocaSize(CTTF& font) {
  if (font.head.indexToLocFormat != CHead::kShortLoca && font.head.indexToLocFormat != CHead::kLongLoca) {
    ZEB::TraceError(kTraceComponent, "Invalid loca table format %d.", font.head.indexToLocFormat);
    font.head.indexToLocFormat = CHead::kLongLoca;
    Repair(font, font.head);
  }
  // Not even the .notdef glyph: nothing that uses the font can be shown, and nothing of it can be kept.
  if (font.maxp.numGlyphs == 0) return Refuse("maxp numGlyphs is 0.");
  // A writer that flipped indexToLocFormat leaves a loca that reads as offsets only in the other format; read in the
  // stated one, every glyph would take the wrong outline or none.
  const int16_t otherFormat = font.head.indexToLocFormat == CHead::kLongLoca ? CHead::kShortLoca : CHead::kLongLoca;
  if (LocaFitsOnly(font, font.head.indexToLocFormat, otherFormat)) {
    ZEB::TraceError(kTraceComponent, "loca table does not fit indexToLocFormat %d.", font.head.indexToLocFormat);
    font.head.indexToLocFormat = otherFormat;
    Repair(font, font.head);
  }
  const uint32_t entryCount = font.loca.GetLength() / CTTF_loca::GetEntrySize(font.head);
  if (entryCount > font.maxp.numGlyphs) return true;
  ZEB::TraceError(kTraceComponent, "loca table too small.");
  if (entryCount < 2) return false;
  LowerGlyphCount(font, static_cast<uint16_t>(entryCount - 1));
  return true;
}

}  // namespace

bool CTTF::Check(GlyphCheck glyphCheck) {
  // The checks go by the lengths of the tables, which are out of date after an edit.
  for (const CRecord& record : m_directory) {
    if (record.table->IsMarkedForRewrite() && record.table != &glyf) record.table->Regenerate(*this);
  }
  if (!CheckRequiredTables(*this) || !CheckHorizontalMetrics(*this)) return false;
  CheckVerticalMetrics(*this);
  CheckCMap(*this);
  CheckOptionalTable(*this, os2, COS_2::kMinLength, "Invalid OS/2 table.");
  CheckOptionalTable(*this, post, CPost::kHeaderLength, "Invalid post table.");
  if (sfntVersion == kSfntOpenType) return true;
  return CheckLocaSize(*this) && CGlyphChecker(*this).Run(glyphCheck);
}

}  // namespace TTF
