// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <utility>
#include <vector>

#include "base/trace.h"
#include "fonts/formats/encodings/code_pages.h"
#include "fonts/formats/encodings/encoding_tables.h"
#include "fonts/formats/truetype/ttf.h"

namespace TTF {
namespace {

using PDF::CCodeRange;

// Brings a font into the form to embed: it settles on a cmap subtable for Windows, adapts the name
// records to it, and fills in or creates the OS/2 and post tables. Complete runs the steps in a
// fixed order, because the cmap step yields the encoding for the names, and the OS/2 step reads
// the finished subtables for its character range and code pages. The helpers edit the tables in
// place and mark them for rewriting; writing them out is left to the caller.
constexpr uint16_t kPrivateUseFirst = 0xE000, kPrivateUseLast = 0xF8FF;
// The last code a range may cover, so that it cannot run into the final segment that
// MakeDeltaSubtable appends.
constexpr uint16_t kLastCode = kFinalSegment.startCode - 1;

// cmap

CCMapSubtable* FindSubtable(CCMap& cmap, auto matches) {
  const auto found = std::ranges::find_if(cmap.subtables, [&](const CCMapSubtable& subtable) {
    return matches(subtable) && (subtable.IsWritable() || subtable.HasGroupFormat());
  });
  return found == cmap.subtables.end() ? nullptr : &*found;
}

CCMapSubtable MakeDeltaSubtable(CEncodingID id, std::span<const CCodeRange> ranges) {
  CCMapSubtable subtable(id);
  subtable.format = CCMapSubtable::kFormatSegments;
  for (const CCodeRange& range : ranges) {
    // The delta is added to a code modulo 65536. For codes 0x41 to 0x43 from glyph 5 it is 5 - 65
    // = -60, stored as 65476, and 65 + 65476 wraps around to 5. The ranges are taken over
    // unchanged, so they must already ascend without overlap.
    subtable.segments.push_back({range.first, range.last, static_cast<uint16_t>(range.value - range.first), 0});
  }
  subtable.segments.push_back(kFinalSegment);
  return subtable;
}

std::vector<uint16_t> GetByteGlyphs(const CCMapSubtable& subtable) {
  std::vector<uint16_t> glyphs(CCMapSubtable::kByteCodeCount);
  subtable.ForEachCode([&](uint16_t code, uint16_t glyph) {
    // Byte codes and symbol codes share a slot by their low byte. Glyph 0 is skipped, so that an
    // unmapped code of one kind cannot wipe out the glyph found for the other.
    if (IsByteOrSymbolCode(code) && glyph != 0) glyphs[static_cast<uint8_t>(code)] = glyph;
  });
  return glyphs;
}

bool ExceedsByteCodes(const CCMapSubtable& subtable) {
  return std::ranges::any_of(subtable.GetSegments(), [](const CCMapSegment& segment) {
    return std::max(segment.startCode, segment.endCode) > UINT8_MAX;
  });
}

void AdaptWindowsSubtable(CCMap& cmap, CCMapSubtable& chosen, bool symbolic) {
  // Groups are turned into segments first, so that the test for symbol codes below can see their
  // codes too.
  if (chosen.HasGroupFormat()) chosen.SetLeadingSegments(chosen.groups);
  if (chosen.format == CCMapSubtable::kFormatBytes) {
    chosen.SetGlyphArray({symbolic ? kSymbolBase : uint16_t{0}}, GetByteGlyphs(chosen));
    cmap.ReplaceAllBy(chosen);
  } else if (chosen.Is(kWindowsSymbol) && ExceedsByteCodes(chosen)) {
    // Both bases get the same glyphs, so 0x41 and kSymbolBase + 0x41 lead to the same one. Codes
    // outside these two blocks are dropped. The glyphs are gathered from the old contents before
    // the call replaces them.
    chosen.SetGlyphArray({0, kSymbolBase}, GetByteGlyphs(chosen));
    cmap.ReplaceAllBy(chosen);
  }
}

CCMapSubtable MakeSymbolSubtable(const CCMapSubtable& mac) {
  // Capped so that the subtraction below cannot wrap around. A trimmed subtable with firstCode 32
  // keeps at most 224 glyphs, and one that starts beyond the byte codes keeps none.
  const size_t first =
      std::min<size_t>(mac.format == CCMapSubtable::kFormatTrimmed ? mac.firstCode : 0, CCMapSubtable::kByteCodeCount);
  std::vector<uint16_t> glyphs = mac.glyphIdArray;
  glyphs.resize(std::min(glyphs.size(), CCMapSubtable::kByteCodeCount - first));
  CCMapSubtable subtable(kWindowsSymbol);
  subtable.SetGlyphArray({static_cast<uint16_t>(kSymbolBase + first)}, std::move(glyphs));
  return subtable;
}

// The glyph name of the code in MacRomanEncoding decides, and the Mac OS Roman table only steps in
// where that name gives no character. A result of 0 makes MakeUnicodeSubtable leave the code out.
char16_t GetMacUnicode(uint8_t code) {
  const char16_t unicode =
      PDF::CGlyphList::GetUnicode(PDF::GetPredefinedGlyphName(PDF::TPredefinedEncoding::MacRoman, code));
  return unicode != 0 ? unicode : GetMacOSRomanUnicode(code);
}

CCMapSubtable MakeUnicodeSubtable(const CCMapSubtable& mac) {
  // In descending order, so that of two codes for one character the lower comes last, and wins.
  std::vector<CCodeRange> singles;
  for (int code = UINT8_MAX; code >= 0; --code) {
    const uint16_t glyph = mac.Lookup(static_cast<uint16_t>(code)).value_or(0);
    const char16_t unicode = GetMacUnicode(static_cast<uint8_t>(code));
    if (glyph != 0 && unicode != 0) singles.push_back({unicode, unicode, glyph});
  }
  std::ranges::stable_sort(singles, {}, &CCodeRange::first);

  PDF::CCodeRangeMap ranges;
  for (size_t i = 0; i < singles.size(); ++i) {
    const CCodeRange& single = singles[i];
    // Only the last of several equal characters is kept. If 0x20 and 0xCA both stand for U+0020,
    // the loop above adds 0xCA first, the stable sort keeps that order, and the glyph of 0x20 is
    // used.
    if (i + 1 < singles.size() && singles[i + 1].first == single.first) {
      ZEB::TraceInfo(kTraceComponent, "Overlapping range 0x%04X - 0x%04X: %3d", single.first, single.last,
                     single.value);
    } else {
      ranges.AddRange(single.first, single.last, single.value);
    }
  }
  return MakeDeltaSubtable(kWindowsUnicode, ranges);
}

CCMapSubtable ConvertMacSubtable(CCMapSubtable mac, bool symbolic) {
  if (mac.format != CCMapSubtable::kFormatSegments)
    return symbolic ? MakeSymbolSubtable(mac) : MakeUnicodeSubtable(mac);
  mac.Relabel(kWindowsSymbol);
  // A Macintosh subtable may state a language here, but on other platforms the field has to be 0.
  mac.language = 0;
  return mac;
}

CCMapSubtable MakeIdentitySubtable(uint16_t glyphCount, bool composite) {
  if (glyphCount == 0) return MakeDeltaSubtable(kWindowsSymbol, {});
  // The private use area takes up to 6399 glyphs here. A composite font of 1000 glyphs gets the
  // codes 0xE000 to 0xE3E7, while one of 7000 starts at code 0, so that each code equals its glyph
  // number. Glyphs that would need a code above kLastCode get none.
  const bool fitsPrivateUse = glyphCount <= kPrivateUseLast - kPrivateUseFirst;
  const uint16_t base = !composite ? kSymbolBase : fitsPrivateUse ? kPrivateUseFirst : 0;
  const CCodeRange range{base, static_cast<uint16_t>(std::min<int>(base + glyphCount - 1, kLastCode)), 0};
  return MakeDeltaSubtable(kWindowsSymbol, {&range, 1});
}

// Gives the encoding that the Windows name records have to state.
uint16_t CompleteCMap(CTTF& font, CTargetFont target) {
  CCMap& cmap = font.cmap;
  // The table may be missing from the directory, and only listed tables are part of the font.
  font.SetTable(MakeTag("cmap"), cmap);
  cmap.version = 0;
  cmap.MarkForRewrite();

  // The first match wins, in this order: a Windows subtable with a Unicode or higher encoding, a
  // Windows symbol one, a usable Mac Roman one, one of the Unicode platform, and last a made-up
  // identity mapping. The first two keep the kind they have whatever the target asks for.
  if (CCMapSubtable* windowsUnicode = FindSubtable(cmap, [](const CCMapSubtable& subtable) {
        return subtable.platformID == kPlatformWindows && subtable.encodingID >= kEncodingWindowsUnicode;
      })) {
    windowsUnicode->Relabel(kWindowsUnicode);
    AdaptWindowsSubtable(cmap, *windowsUnicode, target.symbolic);
    return kEncodingWindowsUnicode;
  }
  if (CCMapSubtable* symbol = FindSubtable(cmap, [](const auto& subtable) { return subtable.Is(kWindowsSymbol); })) {
    AdaptWindowsSubtable(cmap, *symbol, target.symbolic);
    return kEncodingWindowsSymbol;
  }

  const CEncodingID wanted = target.symbolic ? kWindowsSymbol : kWindowsUnicode;
  if (const CCMapSubtable* mac =
          FindSubtable(cmap, [](const auto& subtable) { return subtable.Is(kMacRoman) && subtable.IsUsable(); })) {
    cmap.ReplaceAllBy(ConvertMacSubtable(*mac, target.symbolic));
    return wanted.encodingID;
  }
  if (CCMapSubtable* unicode =
          FindSubtable(cmap, [](const auto& subtable) { return subtable.platformID == kPlatformUnicode; })) {
    unicode->Relabel(wanted);
    if (unicode != &cmap.subtables.front()) cmap.ReplaceAllBy(*unicode);
    // Taken from the front again, because `unicode` points into the list that ReplaceAllBy may
    // just have changed. Either way the chosen subtable is now the first.
    AdaptWindowsSubtable(cmap, cmap.subtables.front(), target.symbolic);
  } else {
    cmap.ReplaceAllBy(MakeIdentitySubtable(font.maxp.numGlyphs, target.composite));
  }
  return kEncodingWindowsSymbol;
}

// name

void CompleteNames(CName& name, uint16_t windowsEncoding, bool symbolic) {
  // Collected in a pass of its own, since the loop below turns records into Windows ones and would
  // otherwise change the conditions for the records after them.
  bool hasSymbolNames = false, hasOtherWindowsNames = false;
  for (const CNameRecord& record : name.records) {
    if (record.platformID != kPlatformWindows) continue;
    (record.encodingID == kEncodingWindowsSymbol ? hasSymbolNames : hasOtherWindowsNames) = true;
  }

  for (CNameRecord& record : name.records) {
    const CEncodingID id{record.platformID, record.encodingID};
    if (id.platformID == kPlatformWindows && id.encodingID != windowsEncoding) {
      record.encodingID = windowsEncoding;
    } else if (id == kMacRoman && !hasSymbolNames && !hasOtherWindowsNames) {
      // The text is decoded while the record still has its Mac IDs, because the right side is
      // complete before the assignment.
      record = {kPlatformWindows, windowsEncoding, kLanguageWindowsEnglish, record.nameID, *record.Decode()};
    } else if (id.platformID == kPlatformUnicode && hasSymbolNames && !hasOtherWindowsNames) {
      record.platformID = kPlatformWindows;
      record.encodingID = symbolic ? kEncodingWindowsSymbol : kEncodingWindowsUnicode;
    } else {
      continue;
    }
    name.MarkForRewrite();
  }
}

// OS/2

void SetVersion2Defaults(COS_2& os2, const Chhea& hhea) {
  // Without measured heights, capitals are taken to reach the ascender and small letters two
  // thirds of it: an ascender of 1500 gives 1000.
  os2.sxHeight = static_cast<int16_t>(2 * hhea.ascender / 3);
  os2.sCapHeight = hhea.ascender;
  os2.usDefaultChar = 0;
  os2.usBreakChar = ' ';
  os2.usMaxContext = 0;
}

void TakeLineMetrics(COS_2& os2, const Chhea& hhea) {
  os2.sTypoAscender = hhea.ascender;
  os2.sTypoDescender = hhea.descender;
  os2.sTypoLineGap = hhea.lineGap;
}

void SetWindowsMetrics(COS_2& os2, int ascender, int descender) {
  os2.usWinAscent = ToUShort(ascender);
  // The sign is turned because usWinDescent counts downwards: a descender of -400 becomes 400.
  os2.usWinDescent = ToUShort(-descender);
}

void UpdateOS2(CTTF& font) {
  COS_2& os2 = font.os2;
  const Chhea& hhea = font.hhea;
  // The length of the table, not its version field, tells which fields it really held. Line
  // metrics that were present are only ever widened to take in those of hhea; missing ones are
  // taken from hhea, and the Windows ones also cover the font box.
  if (os2.GetLength() >= COS_2::kLengthVersion0) {
    os2.sTypoAscender = std::max(os2.sTypoAscender, hhea.ascender);
    os2.sTypoDescender = std::min(os2.sTypoDescender, hhea.descender);
    SetWindowsMetrics(os2, os2.sTypoAscender, os2.sTypoDescender);
  } else {
    TakeLineMetrics(os2, hhea);
    SetWindowsMetrics(os2, std::max(font.head.box.yMax, hhea.ascender), std::min(font.head.box.yMin, hhea.descender));
  }
  if (os2.GetLength() < COS_2::kLengthVersion1) os2.ulCodePageRange1 = os2.ulCodePageRange2 = 0;
  if (os2.GetLength() < COS_2::kLengthVersion2) SetVersion2Defaults(os2, hhea);
}

int16_t GetMeanAdvance(const CTTF& font) {
  uint64_t sum = 0, count = 0;
  for (size_t glyph = 0; glyph < font.maxp.numGlyphs; ++glyph) {
    const uint16_t advance = font.hmtx.GetMetric(glyph).advance;
    sum += advance;
    // Glyphs without advance do not lower the mean: 500, 0 and 700 give 600. If no glyph has an
    // advance, the result is 0.
    count += advance != 0;
  }
  // NOLINTNEXTLINE(bugprone-integer-division): the mean is in whole font units
  return count == 0 ? 0 : ToShort(static_cast<double>(sum / count));
}

void CreateOS2(CTTF& font) {
  constexpr uint16_t kNormalWeight = 400, kMediumWidth = 5;
  // The strike-out line of a font of 2048 units lies at 460.
  constexpr int kStrikeoutPosition = 460, kStrikeoutEm = 2048;

  COS_2& os2 = font.os2;
  const int em = font.head.unitsPerEm;
  os2 = {};
  font.SetTable(MakeTag("OS/2"), os2);
  os2.xAvgCharWidth = GetMeanAdvance(font);
  os2.usWeightClass = kNormalWeight;
  os2.usWidthClass = kMediumWidth;
  // NOLINTBEGIN(bugprone-integer-division): the metrics are whole font units
  os2.ySubscriptXSize = os2.ySubscriptYSize = os2.ySuperscriptXSize = os2.ySuperscriptYSize = ToShort(em / 2);
  os2.ySubscriptYOffset = ToShort(em / 4);
  os2.ySuperscriptYOffset = ToShort(em - em / 2);
  os2.yStrikeoutSize = ToShort(em / 20);
  // Scaled to the em, multiplying first to keep precision: 1000 units give 460000 / 2048, cut to
  // 224.
  os2.yStrikeoutPosition = ToShort(em * kStrikeoutPosition / kStrikeoutEm);
  // NOLINTEND(bugprone-integer-division)
  os2.achVendID = MakeTag("zorv");
  if (font.head.macStyle & CHead::kStyleItalic) os2.fsSelection |= COS_2::kSelectionItalic;
  if (font.head.macStyle & CHead::kStyleBold) os2.fsSelection |= COS_2::kSelectionBold;
  // Holds only until CompleteOS2 records the real range, and stays if no Windows subtable has any
  // codes.
  os2.usLastCharIndex = UINT16_MAX;
  TakeLineMetrics(os2, font.hhea);
  SetWindowsMetrics(os2, font.hhea.ascender, font.hhea.descender);
  SetVersion2Defaults(os2, font.hhea);
}

void DescribeSymbolFont(COS_2& os2) {
  constexpr int16_t kSymbolicClass = 0x0C00;
  constexpr size_t kPanoseFamily = 0, kPanoseWeight = 2, kPanoseAspect = 4;
  constexpr uint8_t kPictorial = 5, kNoFit = 1;

  os2.ulCodePageRange1 |= COS_2::kCodePageSymbol;
  os2.sFamilyClass = kSymbolicClass;
  os2.panose[kPanoseFamily] = kPictorial;
  os2.panose[kPanoseWeight] = os2.panose[kPanoseAspect] = kNoFit;
  os2.usBreakChar = ToSymbolCode(' ');
}

// Claims one more code page for each character that those claimed so far do not hold.
void ClaimCodePages(COS_2& os2, const CCMapSubtable& subtable) {
  subtable.ForEachCode([&os2](uint16_t code, uint16_t) {
    const uint32_t codePages = PDF::GetCodePageMask(code);
    if (codePages == 0 && code >= kPrivateUseFirst && code <= kPrivateUseLast) {
      os2.ulCodePageRange1 |= COS_2::kCodePageSymbol;
    } else if ((os2.ulCodePageRange1 & codePages) == 0) {
      // Keeps the lowest set bit: a mask of 12 (binary 1100) gives 4. A character outside the
      // private use area without any code page has mask 0 and adds nothing.
      const uint32_t lowestBit = codePages & (~codePages + 1);
      os2.ulCodePageRange1 |= lowestBit;
    }
  });
}

void CompleteOS2(CTTF& font) {
  constexpr uint16_t kVersion = 3;

  COS_2& os2 = font.os2;
  os2.GetLength() > 0 ? UpdateOS2(font) : CreateOS2(font);
  os2.version = kVersion;
  os2.MarkForRewrite();

  // The symbol bit is cleared first, so that it is set afterwards only if a symbol subtable or a
  // private use character calls for it.
  os2.ulCodePageRange1 &= ~COS_2::kCodePageSymbol;
  for (const CCMapSubtable& subtable : font.cmap.subtables) {
    if (subtable.platformID != kPlatformWindows) continue;
    // If there are several Windows subtables, the last one with codes determines the range.
    font.SetCharacterRange(subtable);
    if (subtable.Is(kWindowsSymbol)) DescribeSymbolFont(os2);
    if (!subtable.Is(kWindowsUnicode)) continue;
    if (subtable.format == CCMapSubtable::kFormatBytes) os2.ulCodePageRange1 |= COS_2::kCodePageLatin1;
    if (subtable.format == CCMapSubtable::kFormatSegments) ClaimCodePages(os2, subtable);
  }
}

void ResetPost(CTTF& font) {
  constexpr int16_t kUnderlinePosition = -100, kUnderlineThickness = 50;

  // Everything the old table held goes, glyph names included, since version 3 has no room for
  // them.
  font.post = {};
  font.post.version = CPost::kVersion3;
  font.post.underlinePosition = kUnderlinePosition;
  font.post.underlineThickness = kUnderlineThickness;
  font.post.MarkForRewrite();
  font.SetTable(MakeTag("post"), font.post);
}

}  // namespace

bool CTTF::Complete(CTargetFont target) {
  RemoveLayoutTables();
  const uint16_t windowsEncoding = CompleteCMap(*this, target);
  CompleteNames(name, windowsEncoding, target.symbolic);

  // The font box is stretched to the line metrics before CompleteOS2 runs, as UpdateOS2 may derive
  // the Windows metrics from it. A yMin of -200 with a descender of -300 becomes -300.
  head.box.yMin = std::min(head.box.yMin, hhea.descender);
  head.box.yMax = std::max(head.box.yMax, hhea.ascender);
  head.MarkForRewrite();

  CompleteOS2(*this);
  ResetPost(*this);
  return sfntVersion == kSfntOpenType || maxp.numGlyphs != 0;
}

}  // namespace TTF
