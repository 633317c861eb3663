// SPDX-License-Identifier: Apache-2.0
// How CContentGeneratorEx measures and shows text that is not encoded yet.

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "base/checked_size.h"
#include "base/unicode.h"
#include "fonts/formats/encodings/code_pages.h"
#include "fonts/installed/compound_font.h"
#include "fonts/pdf/font.h"
#include "pdf/content/generator/content_generator_ex.h"
#include "pdf/content/generator/glyph_selector.h"
#include "pdf/objects/limits.h"

namespace PDF {
namespace {

// Splits text into runs by code page, changing the current font between the siblings of a compound
// font, and lets a CGlyphSelector pick the code for each character of a run. Measuring fills in
// advances; showing collects the bytes and a record for each glyph, then writes plain strings or a
// TJ array that moves the pen as the caller wants. Both work from m_wanted, which showing flushes
// before its first string, and showing moves the tracked pen at the end. Advances are indexed by
// UTF-16 unit, so the low half of a surrogate pair has its own entry.
struct CCodePage {
  TCodePageBit bit;
  int number;
};

// Each in the order of preference.
constexpr CCodePage kSingleByteCodePages[] = {{eCodePage1252, 1252}, {eCodePage1250, 1250}, {eCodePage1251, 1251},
                                              {eCodePage1253, 1253}, {eCodePage1254, 1254}, {eCodePage1255, 1255},
                                              {eCodePage1256, 1256}, {eCodePage1257, 1257}, {eCodePage874, 874}};
constexpr CCodePage kEastAsianCodePages[] = {
    {eCodePage932, 932}, {eCodePage936, 936}, {eCodePage949, 949}, {eCodePage950, 950}};

// The order of the table decides: a mask with the bits of both 1250 and 1252 gives 1252.
int FindCodePage(std::span<const CCodePage> codePages, uint32_t mask) {
  const auto found = std::ranges::find_if(codePages, [&](const CCodePage& codePage) { return codePage.bit & mask; });
  return found == codePages.end() ? kNoCodePage : found->number;
}

int ChooseCodePage(char16_t character, int current, const CCompoundFont& family) {
  constexpr char16_t kFirstNonAscii = 0x80;
  // Spaces and ASCII stay in the run they follow, which saves font changes: the comma and the
  // space in Russian text under code page 1251 do not end its run.
  if ((character == ' ' && current != kNoCodePage) || (character < kFirstNonAscii && current > 0)) return current;

  const uint32_t mask = GetCodePageMask(character);
  if (const int codePage = FindCodePage(kSingleByteCodePages, mask); codePage != kNoCodePage) return codePage;
  if (mask & eCodePageSymbolSet) return kSymbolSetCodePage;
  if (family.MakesOnlyIdentityFonts()) return kNoCodePage;
  // East Asian pages come last, and only those that the family covers are considered.
  return FindCodePage(kEastAsianCodePages, mask & family.GetCodePageBits());
}

double GetGlyphWidth(const CGraphicsState& state, uint16_t code) {
  return state.verticalWriting ? state.font->GetVerticalAdvance(code) : state.font->GetWidth(code);
}

char32_t GetCharacter(std::u16string_view text, size_t position, size_t units) {
  // A surrogate without its partner has one unit and is passed on as it is.
  if (units == 1) return text[position];
  size_t next = position;
  // DecodeUtf16 moves the position it is given, so it gets a copy.
  return ZEB::DecodeUtf16(text, next);
}

// ISO 19005-2, 6.2.11.8.
bool ForbidsNotdef(const CCompliance& compliance) { return compliance.part >= 2; }

// The entries for a run; fewer if the caller gave too few.
template <class T>
std::span<T> SliceOf(std::span<T> values, size_t offset, size_t count) {
  // The offset is clamped first because subspan must not start beyond the end. Of 3 values, offset
  // 2 and count 4 give 1 value, and offset 5 gives none.
  offset = std::min(offset, values.size());
  return values.subspan(offset, std::min(count, values.size() - offset));
}

}  // namespace

size_t GetCharacterLength(std::u16string_view text, size_t position, TTextKind kind) {
  const bool isPair = kind == TTextKind::Unicode && position + 1 < text.size() &&
                      ZEB::IsHighSurrogate(text[position]) && ZEB::IsLowSurrogate(text[position + 1]);
  return isPair ? 2 : 1;
}

// What one code adds to a shown run. The glyphs' byteCounts add up to the length of the run's
// bytes, which is how both writers find where to cut. An entry without bytes can still carry a
// desired advance.
struct CContentGeneratorEx::CShownGlyph {
  size_t byteCount;
  bool isNotdef;
  double advance;
  double desiredAdvance;
};

// Calls `handle` with the offset and the length of each run, while that run's font is current.
template <class Handler>
bool CContentGeneratorEx::ForEachCodePageRun(std::u16string_view text, Handler handle) {
  CCompoundFont* family = m_wanted.font ? m_wanted.font->GetCompoundFont() : nullptr;
  bool complete = true;
  size_t start = 0;
  int current = family ? m_wanted.font->GetCodePage() : kNoCodePage;
  // Without a family the loop does not run, and the whole text is one run in the font that is set.
  for (size_t i = 0; family && i < text.size(); ++i) {
    const int codePage = ChooseCodePage(text[i], current, *family);
    if (codePage == current) continue;
    // The test avoids an empty run when the first character already changes the page. With 1252
    // current, "aбв" is handled as (0, 1), then as (1, 2) in the font for 1251.
    if (i > start) complete &= handle(start, i - start);
    SetFont(family->GetFontForCodePage(codePage));
    current = codePage;
    start = i;
  }
  // The last run is handled before `complete` is looked at, so an earlier loss does not suppress
  // it. Empty text gets here too, as one run of length 0. The font of the last run stays set.
  return handle(start, text.size() - start) && complete;
}

double CContentGeneratorEx::GetTextWidth(std::u16string_view text, TTextKind kind) {
  std::vector<double> advances(text.size());
  MeasureText(text, advances, kind);
  return std::accumulate(advances.begin(), advances.end(), 0.0);
}

bool CContentGeneratorEx::MeasureText(std::u16string_view text, std::span<double> advances, TTextKind kind) {
  return ForEachCodePageRun(text, [&](size_t offset, size_t count) {
    return MeasureTextRun(text.substr(offset, count), SliceOf(advances, offset, count), kind);
  });
}

bool CContentGeneratorEx::ShowTextUnicode(std::u16string_view text, std::span<const double> desiredAdvances,
                                          TTextKind kind) {
  return ForEachCodePageRun(text, [&](size_t offset, size_t count) {
    return ShowTextRun(text.substr(offset, count), SliceOf(desiredAdvances, offset, count), kind);
  });
}

bool CContentGeneratorEx::MeasureTextRun(std::u16string_view text, std::span<double> advances, TTextKind kind) {
  if (!m_wanted.font) {
    // Without a font nothing can be measured: the advances become 0, and only empty text counts as
    // complete.
    std::ranges::fill(SliceOf(advances, 0, text.size()), 0);
    return text.empty();
  }
  CGlyphSelector selector(*m_wanted.font, kind, CGlyphSelector::TPurpose::Measure, ForbidsNotdef(m_compliance));
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t units = GetCharacterLength(text, i, kind);
    const uint16_t code = selector.Select(GetCharacter(text, i, units));
    // Nothing is encoded while measuring, so in a composite font a space is known by its
    // character, and text of codes has none there.
    const bool isWordSpace = m_wanted.compositeFont ? kind == TTextKind::Unicode && text[i] == ' ' : code == ' ';
    if (i < advances.size()) advances[i] = m_wanted.GetAdvance(GetGlyphWidth(m_wanted, code), isWordSpace);
    // The second unit of a surrogate pair shows nothing of its own.
    if (units == 2 && ++i < advances.size()) advances[i] = 0;
  }
  return selector.IsComplete();
}

bool CContentGeneratorEx::ShowTextRun(std::u16string_view text, std::span<const double> desiredAdvances,
                                      TTextKind kind) {
  // The flush comes before the test for empty text, so even an empty run writes the pending state
  // and has a text object open. It must also precede the strings, which depend on the font and
  // position it writes.
  FlushState(TFlush::Text);
  if (text.empty() || !m_wanted.font) return text.empty();

  CGlyphSelector selector(*m_wanted.font, kind, CGlyphSelector::TPurpose::Show, ForbidsNotdef(m_compliance));
  std::string bytes;
  std::vector<CShownGlyph> glyphs;
  glyphs.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t units = GetCharacterLength(text, i, kind);
    const uint16_t selected = selector.Select(GetCharacter(text, i, units));
    const CCharCode code = selector.Encode(selected);
    // Two-byte codes go high byte first: 0x0123 becomes the bytes 01 23.
    if (code.length == 2) bytes += static_cast<char>(code.value >> 8);
    if (code.length != 0) bytes += static_cast<char>(code.value);
    // PDF applies word spacing to the single-byte code 32 only, so a two-byte code of value 32
    // gets none.
    const double advance = m_wanted.GetAdvance(GetGlyphWidth(m_wanted, selected), code == CCharCode{' ', 1});
    // The width belongs to the selected code, not to the bytes. Where the caller gave too few
    // advances, the glyph keeps its natural one.
    glyphs.push_back({code.length, selected == 0, code.length != 0 ? advance : 0,
                      i < desiredAdvances.size() ? desiredAdvances[i] : advance});
    // The second unit of a surrogate pair adds no glyph, only the advance that the caller wanted for it.
    if (units == 2 && ++i < desiredAdvances.size()) glyphs.push_back({0, false, 0, desiredAdvances[i]});
  }

  // Plain strings will do only if no advances are asked for and no glyph is .notdef, which may
  // have to be left out.
  if (desiredAdvances.empty() && std::ranges::none_of(glyphs, &CShownGlyph::isNotdef)) {
    WriteStrings(bytes, glyphs);
    MovePen(std::accumulate(glyphs.begin(), glyphs.end(), 0.0,
                            [](double sum, const CShownGlyph& glyph) { return sum + glyph.advance; }));
  } else {
    MovePen(WriteSpacedGlyphs(bytes, glyphs));
  }
  return selector.IsComplete();
}

// ISO 19005-2, 6.1.13 allows no string of more than 32767 bytes: a longer run is shown by several, each cut between
// two glyphs, here and in WriteSpacedGlyphs.
void CContentGeneratorEx::WriteStrings(std::string_view bytes, std::span<const CShownGlyph> glyphs) {
  size_t length = 0;
  for (const CShownGlyph& glyph : glyphs) {
    // The check precedes the addition, so no glyph is split: with two-byte codes the cut comes
    // after 32766 bytes, as the next glyph would make 32768.
    if (length + glyph.byteCount > Limits::kMaxStringLength) {
      CContentGenerator::ShowText(bytes.substr(0, length));
      bytes.remove_prefix(length);
      length = 0;
    }
    length += glyph.byteCount;
  }
  CContentGenerator::ShowText(bytes);
}

// Writes a TJ array that gives each glyph its desired advance, and returns their sum.
double CContentGeneratorEx::WriteSpacedGlyphs(std::string_view bytes, std::span<const CShownGlyph> glyphs) {
  // TJ subtracts its numbers from the pen position, hence the minus sign. If one unit is 0.01, an
  // actual advance of 6 and a desired one of 5 give the number 100, which moves the pen back by 1.
  const double unit = -m_wanted.GetAdjustmentAdvance(1);
  double actual = 0;
  double desired = 0;
  std::string pending;

  WriteText("[");
  for (const CShownGlyph& glyph : glyphs) {
    // A dropped glyph writes no bytes and adds nothing to `actual`, so its whole desired advance
    // goes into the adjustment.
    const bool isDropped = glyph.isNotdef && ForbidsNotdef(m_compliance);
    if (!isDropped) {
      if (pending.size() + glyph.byteCount > Limits::kMaxStringLength) {
        WriteString(pending);
        // The 0 stands between the two strings and moves nothing.
        WriteInteger(0);
        pending.clear();
      }
      pending += bytes.substr(0, glyph.byteCount);
      actual += glyph.advance;
    }
    bytes.remove_prefix(glyph.byteCount);
    desired += glyph.desiredAdvance;
    // After a .notdef that is kept, the correction waits for a later glyph; the sums carry the
    // difference on.
    if (glyph.isNotdef && !isDropped) continue;

    const int adjustment = unit == 0 ? 0 : ZEB::SaturatingCast<int>((actual - desired) / unit + 0.5);
    // A difference that rounds to 0 is not lost either: it stays in the sums and may grow into an
    // adjustment later.
    if (adjustment == 0 && !isDropped) continue;
    // With no string pending, the blank keeps this number apart from one written just before it.
    pending.empty() ? WriteText(" ") : WriteString(pending);
    WriteInteger(adjustment);
    pending.clear();
    // From here on the pen counts as being where the caller wants it.
    actual = desired;
  }
  if (!pending.empty()) WriteString(pending);
  WriteText("] TJ\n");
  return desired;
}

}  // namespace PDF
