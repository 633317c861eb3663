// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/encoding_rebuild.h"

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/bytes.h"
#include "converter/converter.h"
#include "converter/fonts/cid_keying.h"
#include "converter/fonts/code_text.h"
#include "converter/fonts/font_facts.h"
#include "converter/fonts/font_records.h"
#include "converter/fonts/glyph_repair.h"
#include "converter/fonts/program_finishing.h"
#include "fonts/formats/encodings/cmap_syntax.h"
#include "fonts/formats/encodings/difference_encoding.h"
#include "fonts/formats/encodings/embedded_cmap_encoding.h"
#include "fonts/formats/encodings/intrinsic_encoding.h"
#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/cid_font.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/type0_font.h"
#include "fonts/programs/font_program.h"
#include "fonts/programs/truetype_program.h"
#include "fonts/programs/type1c_program.h"

namespace PDF {
namespace {

constexpr std::string_view kWinAnsi = "WinAnsiEncoding";
constexpr std::string_view kMacRoman = "MacRomanEncoding";

// The names of ZapfDingbats, which the Adobe Glyph List lacks.
bool IsDingbatName(std::string_view name) {
  return name.size() > 1 && name.front() == 'a' &&
         std::ranges::all_of(name.substr(1), [](char digit) { return ZEB::IsDigit(digit); });
}

bool IsBlankName(std::string_view name) { return name.empty() || name == CGlyphList::kNotdef; }

bool IsListedName(std::string_view name) {
  return !IsBlankName(name) && !IsDingbatName(name) && CGlyphList::Find(name) != CGlyphList::kNotFound;
}

class CSimpleEncodingRebuild {
 public:
  CSimpleEncodingRebuild(CConverter& converter, CFontRef& record, const CFontDescRef& shared)
      : m_converter(converter),
        m_record(record),
        m_font(record.font),
        m_encoding(*record.font.GetEncoding()),
        m_shared(shared),
        m_readersEncoding(CreateReadersEncoding(record.font)) {}

  void Run() {
    const FontFormat format = m_shared.program ? m_shared.program->GetFormat() : m_font.GetFontProgramFormat();
    if (format != FontFormat::TrueType) {
      RemoveUnknownNames();
      BuildDifferences(TNames::Any);
    } else if (m_record.symbolic) {
      MoveToBuiltInEncoding();
    } else if (m_converter.IsPDFA1() || !m_shared.program) {
      // ISO 19005-2, 6.2.11.6 lets Differences stand only beside the (3,1) cmap of an embedded program.
      MoveToStandardEncoding();
    } else {
      BuildDifferences(TNames::Listed);
    }
    if (m_record.toCIDFont) {
      RemoveUnknownNames();
      KeepTextOfNames();
    }
  }

  // Whether a non-symbolic TrueType font without a program would lose codes that carry text on its move to
  // WinAnsiEncoding, which takes every code away that it cannot name.
  bool LosesTextOnMove() const {
    if (m_record.symbolic || m_font.GetFontProgramFormat() != FontFormat::TrueType) return false;
    if (m_encoding.GetName() == kWinAnsi || m_encoding.GetName() == kMacRoman) return false;
    const std::unique_ptr<CEncoding> encoding = CEncoding::CreateByName(kWinAnsi);
    for (size_t code = 0; code < m_record.codeCount; ++code) {
      if (m_record.IsUsed(code) && GetTarget(*encoding, code) == kNoCode && HasText(code)) return true;
    }
    return false;
  }

  // Whether each used code that has a name finds it in WinAnsiEncoding, and at code 32 exactly where it is code 32, and
  // no two codes of unlike texts or widths would share one code there.
  bool FitsWinAnsiEncoding() const {
    const std::unique_ptr<CEncoding> encoding = CEncoding::CreateByName(kWinAnsi);
    for (size_t code = 0; code < m_record.codeCount; ++code) {
      if (!m_record.IsUsed(code) || IsBlankName(GetName(code))) continue;
      const uint32_t target = GetTarget(*encoding, code);
      if (target == kNoCode || (code == ' ') != (target == ' ')) return false;
    }
    return !MovesUnlikeCodesOntoOne(*encoding, TWeighs::TextsAndWidths);
  }

  // Whether a Type 1 or CFF font without a program would lose codes that carry text because they have no glyph name,
  // or are named .notdef: from PDF/A-2 on no text may show them, not even invisible text (ISO 19005-2, 6.2.11.8), and
  // a program gives them a glyph of their own. A TrueType font would lose them on its move onto WinAnsiEncoding, which
  // LosesTextOnMove weighs. Code 0 of a font whose program goes moves to the code that the encoding gives its text,
  // where there is one; that of a font without program stays where it is.
  bool LosesTextOfNamelessCodes() const {
    if (!m_converter.IsPDFA2OrLater() || m_font.GetFontProgramFormat() == FontFormat::TrueType) return false;
    const bool movesZero = GetEmbeddedProgram(m_font) && FindCodeOfTextOfZero(m_record) != kNoCode;
    for (size_t code = movesZero ? 1 : 0; code < m_record.codeCount; ++code) {
      if (m_record.IsUsed(code) && IsNameless(m_converter, GetName(code)) && HasText(code)) return true;
    }
    return false;
  }

  // Whether code 0, without glyph, would lose its text where the program goes: from PDF/A-2 on no text may show it, and
  // no code of the encoding takes it where none has its text or the one that has it is shown at another width.
  bool LosesTextOfCodeZero() const {
    if (!m_converter.IsPDFA2OrLater() || !m_font.HasFontFlag(FontFlagGlyphMissing) || !m_record.IsUsed(0)) return false;
    return IsUsableUnicode(GetCodeText(m_font.GetToUnicode(), 0), 0) && FindCodeOfTextOfZero(m_record) == kNoCode;
  }

 private:
  enum class TNames { Any, Listed };
  enum class TWeighs { Texts, TextsAndWidths };

  // Codes that find one name share its code, which has one text and one width. Whether two used codes would share one
  // code of the encoding that a ToUnicode map in the input gives two texts, or, where widths are weighed, whose widths
  // differ: the text would read otherwise, or stand elsewhere where no program's widths correct its place.
  bool MovesUnlikeCodesOntoOne(const CEncoding& encoding, TWeighs weighs) const {
    std::map<uint32_t, size_t> firstOfTarget;
    for (size_t code = 0; code < m_record.codeCount; ++code) {
      if (!m_record.IsUsed(code)) continue;
      const uint32_t target = GetTarget(encoding, code);
      if (target == kNoCode) continue;
      const auto [first, isFirst] = firstOfTarget.try_emplace(target, code);
      if (isFirst) continue;
      if (GetTextAt(encoding, first->second, target) != GetTextAt(encoding, code, target)) return true;
      if (weighs == TWeighs::TextsAndWidths &&
          m_font.GetWidth(static_cast<uint16_t>(first->second)) != m_font.GetWidth(static_cast<uint16_t>(code))) {
        return true;
      }
    }
    return false;
  }

  // Readers take the codes of a TrueType font that has neither an encoding nor a program as WinAnsiEncoding, and so
  // the codes that Differences without a BaseEncoding leave to such a font, unless the font is called by a standard
  // name: they take it as that standard font, with its own encoding (StandardEncoding for Arial, also where the font
  // is called symbolic).
  static std::unique_ptr<CEncoding> CreateReadersEncoding(CFont& font) {
    const CStandardFont* standard = FindStandardFontOf(font);
    return CEncoding::CreateByName(standard ? standard->encoding : kWinAnsi);
  }
  // The name of a code as readers take it. A program of Type 1 or CFF outlines that takes the place of a font without
  // encoding and program, and lacks the glyph of such a name, as one of symbols does, selects it by the name that its
  // own encoding gives the code, as readers do. A symbolic font that stays without a program has no cmap to select
  // by, and readers take its codes by those names also there.
  std::string_view GetName(size_t code) const {
    const auto* differences = dynamic_cast<const CDifferenceEncoding*>(&m_encoding);
    const bool isLeftToTheFont = dynamic_cast<const CIntrinsicEncoding*>(&m_encoding) ||
                                 (differences && !differences->NamesCode(static_cast<uint8_t>(code)) &&
                                  dynamic_cast<const CIntrinsicEncoding*>(differences->GetBaseEncoding()));
    const std::string_view name = m_encoding.GetGlyphName(static_cast<uint8_t>(code));
    if (m_shared.hadEmbeddedProgram || !isLeftToTheFont) return name;
    const std::string_view readersName = m_readersEncoding->GetGlyphName(static_cast<uint8_t>(code));
    CFontProgram* other = m_shared.newProgram.get();
    if (!other && !m_shared.program) return readersName;
    if (!other || other->GetFormat() == FontFormat::TrueType) return m_record.symbolic ? name : readersName;
    const GlyphNames own = other->GetEncoding();
    if (code >= own.size() || IsBlankName(own[code])) return readersName;
    const GlyphNames glyphs = other->GetGlyphNames();
    return std::ranges::find(glyphs, readersName) != glyphs.end() ? readersName : own[code];
  }
  // A TrueType program selects by Unicode value, so that a code which would be removed for its name ("uni0041") may
  // go by the listed name of its text, or of the character that Adobe's glyph naming reads in a variant ("a.sc").
  std::string_view GetTrueTypeName(size_t code) const {
    const std::string_view name = GetName(code);
    if (CanBecomeCIDFont() || m_record.symbolic || IsBlankName(name) || IsListedName(name)) return name;
    std::u16string text = GetSimpleCodeText(m_font, code);
    if (text.empty()) text = GetGlyphNameText(m_font, code);
    const std::string_view listed = text.size() == 1 ? CUnicodeToGlyphMap::GetName(text.front()) : "";
    return IsListedName(listed) ? listed : name;
  }
  // The text of a code that moves to the target: that of a ToUnicode map in the input, else the target's own.
  std::u16string GetTextAt(const CEncoding& encoding, size_t code, uint32_t target) const {
    std::u16string text = m_font.Has("ToUnicode") ? GetEnteredCodeText(m_font.GetToUnicode(), code) : u"";
    return text.empty() ? GetCodeText(&encoding, target) : text;
  }
  // Otherwise the codes that do not fit are removed.
  bool CanBecomeCIDFont() const { return !m_font.IsFullyEmbedded() && m_shared.program; }
  // Whether the program may have a glyph for a code without a proper name.
  bool HasOwnGlyphs() const { return !m_shared.standard14 && m_shared.hadEmbeddedProgram; }

  // Whether readers draw the glyphs of the font somewhere, rather than only extract the text of invisible ones.
  bool IsShown() const { return m_font.HasFontFlag(FontFlagVisibleText); }
  // Whether the text that Adobe's glyph naming reads in a name can stay with the code. The name of a ligature ("f_i")
  // or of a character beyond the Basic Multilingual Plane reads as several units, where the program that takes the
  // font's place would show the glyph of the first unit, or none: only invisible text, whose glyphs do not show, keeps
  // such a text.
  bool KeepsNamedText(std::u16string_view named) const { return named.size() == 1 || (!named.empty() && !IsShown()); }
  // Whether the code stands for a character, which a CIDFont could show without a name: by its text, or by what
  // Adobe's glyph naming reads in its name ("a.sc", "uni0041.alt").
  bool HasText(size_t code) const {
    if (IsUsableUnicode(GetSimpleCodeText(m_font, code), code)) return true;
    const std::u16string named = GetGlyphNameText(m_font, code);
    return KeepsNamedText(named) && IsUsableUnicode(named, code);
  }

  // Whether a used code that the encoding leaves without a name shows a glyph of the program.
  bool ShowsGlyphsOfNamelessCodes() const {
    const std::span<const uint16_t> glyphs = m_font.GetCodeToGIDMap();
    for (size_t code = 0; code < std::min(m_record.codeCount, glyphs.size()); ++code) {
      if (m_record.IsUsed(code) && IsBlankName(GetName(code)) && glyphs[code] != 0 && glyphs[code] != kNoGlyph)
        return true;
    }
    return false;
  }

  void MoveToBuiltInEncoding();
  void MoveToStandardEncoding();
  bool TryToMoveTo(std::string_view encodingName, bool keepsBlankNames);
  uint32_t GetTarget(const CEncoding& encoding, size_t code) const;
  void BuildDifferences(TNames names);
  bool HasEncodingEntry() const;
  void NoteRemoval(size_t code);
  void RemoveUnknownNames();
  void KeepTextOfNames();
  std::u16string GetTextOfGlyph(size_t code) const;
  std::u16string GetTextOfCode(size_t code) const;

  CConverter& m_converter;
  CFontRef& m_record;
  CFont& m_font;
  const CEncoding& m_encoding;
  const CFontDescRef& m_shared;
  const std::unique_ptr<CEncoding> m_readersEncoding;
};

// An embedded symbolic program selects glyphs by the codes as they are.
void CSimpleEncodingRebuild::MoveToBuiltInEncoding() {
  const CStandardFont* standard = FindStandardFont(m_font.GetUntaggedNameW());
  if (!standard || (m_shared.program && !m_shared.newProgram)) return;
  m_record.toCIDFont = !TryToMoveTo(standard->encoding, true);
  if (!m_record.toCIDFont && m_font.Has("ToUnicode")) m_font.SetFontFlag(FontFlagToUnicodeDefect);
}

// ISO 19005-1, 6.3.7: a non-symbolic TrueType font has one of these two, without Differences.
void CSimpleEncodingRebuild::MoveToStandardEncoding() {
  if (m_encoding.GetName() == kWinAnsi || m_encoding.GetName() == kMacRoman) {
    // The font may take its encoding without naming it, and the output names it. Readers draw a code that the
    // encoding leaves without a name by its glyph in the cmap only while the font names no encoding: such a font
    // becomes a CIDFont.
    if (!m_font["Encoding"].EqualsName(m_encoding.GetName())) {
      m_record.toCIDFont = m_shared.program && ShowsGlyphsOfNamelessCodes();
      if (!m_record.toCIDFont) m_record.SetEncoding(CEncoding::CreateByName(m_encoding.GetName()));
    }
    return;
  }
  m_record.toCIDFont = !TryToMoveTo(kWinAnsi, HasOwnGlyphs()) && !TryToMoveTo(kMacRoman, HasOwnGlyphs());
  if (!m_record.toCIDFont) m_font.ClearFontFlag(FontFlagNeedsToUnicode);
}

bool CSimpleEncodingRebuild::TryToMoveTo(std::string_view encodingName, bool keepsBlankNames) {
  std::unique_ptr<CEncoding> encoding = CEncoding::CreateByName(encodingName);
  // Two codes of two texts would read as one, and, where no program's widths correct the places of the text, two of
  // two widths would advance as one. A font that no encoding takes so becomes a CIDFont, which keeps its codes apart.
  if (MovesUnlikeCodesOntoOne(*encoding, m_shared.program ? TWeighs::Texts : TWeighs::TextsAndWidths)) return false;
  std::vector<std::pair<size_t, int32_t>> moves;
  for (size_t code = 0; code < m_record.codeCount; ++code) {
    if (!m_record.IsUsed(code)) continue;
    const uint32_t target = GetTarget(*encoding, code);
    // Word spacing applies to code 32, whatever its glyph.
    const bool fits = target == kNoCode ? IsBlankName(GetName(code)) && !keepsBlankNames && !HasText(code)
                                        : (code == ' ') == (target == ' ');
    // A font whose program is embedded whole becomes a CIDFont too, rather than lose a glyph that the encoding lacks.
    if (!fits && m_shared.program) return false;
    moves.emplace_back(code, target == kNoCode ? CFontRef::kRemoved : static_cast<int32_t>(target));
  }

  m_record.EnableRemap(true);
  std::vector<uint8_t> used(kSimpleCodeCount);
  for (const auto& [code, target] : moves) {
    m_record.codeRemap[code] = target;
    if (target < 0) {
      NoteRemoval(code);
    } else {
      used[target] = 1;
    }
  }
  m_record.SetEncoding(std::move(encoding));
  m_record.usedCodes = std::move(used);
  if (m_shared.program) m_font.SetFontFlag(FontFlagWidthMismatch);
  return true;
}

// The code that a used code takes in the encoding, or kNoCode.
uint32_t CSimpleEncodingRebuild::GetTarget(const CEncoding& encoding, size_t code) const {
  return IsBlankName(GetName(code)) ? kNoCode : encoding.GetCodeByName(GetTrueTypeName(code));
}

// ISO 19005-2, 6.2.11.6: the Differences of a TrueType font hold only names of the Adobe Glyph List.
void CSimpleEncodingRebuild::BuildDifferences(TNames names) {
  auto differences = std::make_unique<CDifferenceEncoding>(GetBaseEncodingName(m_encoding));
  std::vector<size_t> misfits;
  for (size_t code = 0; code < m_record.codeCount; ++code) {
    const std::string_view name = names == TNames::Listed ? GetTrueTypeName(code) : GetName(code);
    const bool isListed = IsListedName(name);
    const bool fits = isListed || names == TNames::Any;
    if (fits && (m_record.IsUsed(code) || (isListed && m_font.IsFullyEmbedded()))) {
      differences->SetGlyphName(static_cast<uint8_t>(code), name);
    } else if (m_record.IsUsed(code)) {
      m_record.toCIDFont = CanBecomeCIDFont() && (IsDingbatName(name) || HasOwnGlyphs() || HasText(code));
      if (m_record.toCIDFont) return;
      misfits.push_back(code);
    }
  }

  for (const size_t code : misfits) {
    NoteRemoval(code);
    m_record.RemoveCode(code);
  }
  m_font.ClearFontFlag(FontFlagNeedsToUnicode);
  if (m_shared.program) m_font.SetFontFlag(FontFlagWidthMismatch);
  differences->Complete();
  m_record.SetEncoding(std::move(differences));
}

// A program that takes the place of a font that had none finds a glyph by a name of its own or by the character that
// Adobe's glyph naming gives a name. A name that neither knows, or whose text is several units where it shows (see
// KeepsNamedText), readers draw each in their own way, with no glyph or with the glyph of the code at a width not its
// own, and the program would show .notdef or another glyph. Such a code goes, and the log says so.
void CSimpleEncodingRebuild::RemoveUnknownNames() {
  if (!m_shared.program || m_shared.hadEmbeddedProgram || m_record.symbolic) return;
  const GlyphNames own = m_shared.program->GetGlyphNames();
  for (size_t code = 0; code < m_record.codeCount; ++code) {
    const std::string_view name = GetName(code);
    const bool isKnown = IsListedName(name) || IsDingbatName(name) || KeepsNamedText(CGlyphList::GetTextOfName(name)) ||
                         std::ranges::find(own, name) != own.end();
    if (!m_record.IsUsed(code) || IsBlankName(name) || isKnown || HasText(code)) continue;
    NoteRemoval(code);
    m_record.RemoveCode(code);
  }
}

// A CIDFont has no glyph names to tell the text of its codes. A code that the font's encoding leaves without text
// has the text that readers give its name by Adobe's glyph naming: also a variant ("a.sc") or a ligature ("f_f_i").
void CSimpleEncodingRebuild::KeepTextOfNames() {
  for (size_t code = 0; code < m_record.codeCount; ++code) {
    if (!m_record.IsUsed(code) || !GetCodeText(m_font.GetToUnicode(), code).empty()) continue;
    std::u16string text = GetSimpleCodeText(m_font, code);
    if (text.empty()) text = CGlyphList::GetTextOfName(GetName(code));
    if (text.empty()) text = GetTextOfGlyph(code);
    if (text.empty()) text = GetTextOfCode(code);
    if (!text.empty()) m_record.SetUnicode(code, text);
  }
}

// A code of a non-symbolic font without map whose name tells no text shows the glyph that the program's cmap gives
// the code, and readers take the character of that glyph. A map that leaves the code out says that it has none.
std::u16string CSimpleEncodingRebuild::GetTextOfGlyph(size_t code) const {
  const bool readsGlyph = !m_record.symbolic && !m_font.Has("ToUnicode");
  CFontProgram* program = readsGlyph ? m_font.GetFontProgramFromDescriptor() : nullptr;
  // The glyph that the code found before the repair of the cmap, if that changed the subtable, is the one shown.
  const std::span<const uint16_t> glyphs = !program                                   ? std::span<const uint16_t>()
                                           : !m_record.glyphsBeforeCMapRepair.empty() ? m_record.glyphsBeforeCMapRepair
                                                                                      : m_font.GetCodeToGIDMap();
  if (code >= glyphs.size() || glyphs[code] == 0) return {};
  const std::span<const char16_t> unicodes = program->GetUnicodes();
  const std::u16string text(1, glyphs[code] < unicodes.size() ? unicodes[glyphs[code]] : u'\0');
  return IsUsableUnicode(text, code) ? text : std::u16string();
}

// Readers take a code of a symbolic font that no name and no map gives a text for its letter: "A" for code 65, also
// where a map leaves the code out. As the code of a CIDFont it tells no letter, so the text goes with it. An entry of
// the map that gives the code an empty text leaves it without; where the level asks for Unicode values, the letter of
// a code is no Unicode value.
std::u16string CSimpleEncodingRebuild::GetTextOfCode(size_t code) const {
  const IToUnicode* map = m_font.GetToUnicode();
  if (!m_record.symbolic || NeedsUnicode(m_converter) || !IsBlankName(GetName(code)) || code > UINT8_MAX) return {};
  if (map && map->GivesNoText(static_cast<uint16_t>(code))) return {};
  const std::u16string text(1, static_cast<char16_t>(code));
  return IsUsableUnicode(text, code) ? text : std::u16string();
}

// An Encoding that the font reads as none ("/Foo", 5, StandardEncoding in a TrueType font, a dictionary that changes
// nothing) counts for none, as readers take it.
bool CSimpleEncodingRebuild::HasEncodingEntry() const { return !CEncoding::IsReadAsNone(m_font["Encoding"]); }

// A removed code costs a drawn glyph, or in invisible text only its text, which readers extract all the same. Control
// characters and spaces go without a word. A TrueType font without program whose encoding leaves the code to the cmap
// of the program that it lacks has no name for it, unless readers take the font for the standard font of its name,
// which has none either: it is not called so with a subset tag. Readers draw and extract such a code each in their
// own way, as the character of the code in an encoding of their choice ("\xE4" as "ä") or as nothing, and so it
// counts as a character. A Type 1 font leaves its codes to the encoding of its program, which readers take to be
// StandardEncoding.
void CSimpleEncodingRebuild::NoteRemoval(size_t code) {
  // A record whose program went holds no used codes and so takes every code as used: only those that the text shows
  // lose anything.
  const std::span<const uint8_t> shown = m_font.GetUsedFlags();
  if (m_record.usedCodes.empty() && (code >= shown.size() || !shown[code])) return;
  const auto* differences = dynamic_cast<const CDifferenceEncoding*>(&m_encoding);
  const bool isLeftToTheCMap =
      m_font.IsSubtype("TrueType") && !m_shared.hadEmbeddedProgram &&
      (!HasEncodingEntry() || (differences && !differences->NamesCode(static_cast<uint8_t>(code))));
  const bool isCalledStandard = FindStandardFontOf(m_font) && !HasSubsetTag(m_font.GetNameW());
  const bool isGuessed = isLeftToTheCMap && !isCalledStandard && code > ' ' && code != 0x7F;
  const bool isCharacter = HasText(code) || isGuessed || (IsShown() && !IsBlankName(GetName(code)));
  if (isCharacter && GetSimpleCodeText(m_font, code) != u" ") {
    ReportFontEvent(m_converter, PDF_M_PDFA_EVNT_TJCODES, m_font);
  }
}

bool UsesAnyCID(const CFontRef& record, size_t first, size_t last) {
  for (size_t cid = first; cid <= last && cid < record.codeCount; ++cid) {
    if (record.IsUsed(cid)) return true;
  }
  return false;
}

bool IsNotdefTable(CodeRanges CCMapRanges::*table) {
  return table == &CCMapRanges::oneByteNotdefs || table == &CCMapRanges::twoByteNotdefs;
}

// A range laid over those before it takes the place of theirs.
void LayRange(CCodeRangeMap& ranges, const CCodeRange& range, bool isNotdef) {
  if (isNotdef) {
    ranges.Replace(range.first, range.last, range.value);
  } else {
    ranges.AddRange(range.first, range.last, range.value, CCodeRangeMap::TOverlaps::eResolve);
  }
}

// The ranges of a CMap take the place of those of the CMap that it uses.
CCodeRangeMap CollectUsedRanges(const CFontRef& record, const CStandardCMapEncoding& cmap,
                                CodeRanges CCMapRanges::*table) {
  CCodeRangeMap used;
  for (const CPredefinedCMap* level : std::views::reverse(cmap.GetChain())) {
    const CCMapRanges ranges = level->GetRanges();
    for (const CCodeRange& range : ranges.*table) {
      if (UsesAnyCID(record, range.value, range.LastValue())) LayRange(used, range, IsNotdefTable(table));
    }
  }
  return used;
}

std::string MakeCMapName(const CFontRef& record) {
  const std::string name = ToCMapName(record.font.GetNameW());
  CFontProgram* program = record.GetProgram();
  if (name.find('?') == name.npos || !program || program->GetFontName().empty()) return name;
  const std::u16string tag = program->GetSubsetTag();
  const std::string other = ToCMapName((tag.empty() ? tag : tag + u'+') + program->GetFontName());
  return other.find('?') == other.npos ? other : name;
}

void EmbedPredefinedCMap(CFontRef& record) {
  const auto* cmap = dynamic_cast<const CStandardCMapEncoding*>(record.font.GetEncoding());
  if (!cmap) return;
  const auto collect = [&](CodeRanges CCMapRanges::*table) { return CollectUsedRanges(record, *cmap, table); };
  record.SetEncoding(std::make_unique<CEmbeddedCMapEncoding>(
      CCMapRanges{collect(&CCMapRanges::oneByteCIDs), collect(&CCMapRanges::twoByteCIDs),
                  collect(&CCMapRanges::oneByteNotdefs), collect(&CCMapRanges::twoByteNotdefs)},
      MakeCMapName(record), cmap->IsVertical() ? TWritingMode::Vertical : TWritingMode::Horizontal,
      cmap->GetOrdering()));
}

// ISO 19005-1, 6.3.3.3: PDF/A-1 embeds the predefined CMap that an embedded one uses, unless it is an identity. The
// used entries of that CMap are written beneath those of the embedded one, which then uses no other.
void EmbedUsedPredefinedCMap(CFontRef& record) {
  const auto* cmap = dynamic_cast<const CEmbeddedCMapEncoding*>(record.font.GetEncoding());
  const CStandardCMapEncoding* parent = cmap ? cmap->GetPredefinedParent() : nullptr;
  if (!parent || parent->IsIdentity()) return;
  const CCMapRanges own = cmap->GetRanges();
  const auto collect = [&](CodeRanges CCMapRanges::*table) {
    CCodeRangeMap ranges = CollectUsedRanges(record, *parent, table);
    for (const CCodeRange& range : own.*table) LayRange(ranges, range, IsNotdefTable(table));
    return ranges;
  };
  record.SetEncoding(std::make_unique<CEmbeddedCMapEncoding>(
      CCMapRanges{collect(&CCMapRanges::oneByteCIDs), collect(&CCMapRanges::twoByteCIDs),
                  collect(&CCMapRanges::oneByteNotdefs), collect(&CCMapRanges::twoByteNotdefs)},
      cmap->GetName(), cmap->IsVertical() ? TWritingMode::Vertical : TWritingMode::Horizontal,
      cmap->GetInfo().ordering));
}

// Under Identity a code is its CID, and a CID has one text. Where codes of one CID have texts of their own, as codes of
// three and four bytes for the characters of a glyph often do, each other text gets a CID of its own with the same
// glyph, so that no text is lost when the codes become CIDs. Codes that the CMap maps beyond the CID limit read as
// .notdef, which PDF/A-2 forbids, where readers draw nothing for them: each of their texts, and their lack of one, gets
// a CID of its own with a glyph that has no outline. A TrueType substitute, which draws each CID by its text, draws
// theirs so too.
class CSharedCodeSplit {
 public:
  explicit CSharedCodeSplit(CFontRef& record) : m_record(record), m_font(record.font) {}

  // Decides, while the font has its own CMap.
  void Prepare() {
    const auto* cmap = dynamic_cast<const CEmbeddedCMapEncoding*>(m_font.GetEncoding());
    // A CIDToGIDMap, written anew from the record, gives two CIDs one glyph; a CID-keyed CFF program gets a copy of
    // the glyph for the new CID. A name-keyed program that replaces the font's own is not read by CIDs that are its
    // glyph indexes.
    const CFontProgramType1C* cff = GetCFF();
    if (!cmap || !(IsTrueType() || (cff && (cff->IsCIDKeyed() || !m_record.descRef->newProgram)))) return;
    const CObjectPtr toUnicode = m_font["ToUnicode"];
    const std::optional<std::vector<uint8_t>> unicodeProgram =
        toUnicode.IsStream() ? ReadCMapProgram(toUnicode) : std::nullopt;
    std::vector<Code> codes = unicodeProgram ? CollectSharedCodes(*cmap) : std::vector<Code>();
    AddCodesBeyondCIDLimit(*cmap, codes);
    if (codes.empty()) return;

    // The map read once more, with each of the codes as a key of its own.
    const CEmbeddedCMapEncoding keys(ZEB::AsBytes(MakeKeyProgram(codes)), nullptr);
    const std::unique_ptr<CToUnicode> texts = unicodeProgram ? CToUnicode::Parse(*unicodeProgram, keys) : nullptr;
    CNewCIDs newCIDs(m_record, IsSubstitute() ? TUnusedCIDs::Taken : TUnusedCIDs::Left);
    for (auto group = codes.begin(); group != codes.end();) {
      const Code first = *group;
      const auto end = std::find_if(group, codes.end(), [&](const Code& code) {
        return code.cid != first.cid || code.isBeyondLimit != first.isBeyondLimit;
      });
      const std::u16string kept = GetEnteredCodeText(GetOutputUnicodeMap(m_font), first.cid);
      std::map<std::u16string, uint16_t> cidsOfTexts;
      for (; group != end; ++group) {
        const size_t key = static_cast<size_t>(group - codes.begin()) + 1;
        std::u16string text = texts ? GetEnteredCodeText(texts.get(), key) : std::u16string();
        if (!IsUsableUnicode(text, first.cid)) text.clear();
        if (!first.isBeyondLimit && (text.empty() || text == kept)) continue;
        const auto [entry, isNew] = cidsOfTexts.try_emplace(text, 0);
        if (isNew) {
          const std::optional<uint16_t> cid = newCIDs.Take();
          if (!cid) return;
          entry->second = *cid;
          m_cidCount = std::max<size_t>(m_cidCount, *cid + size_t{1});
        }
        m_moves.push_back({*group, entry->second, std::move(text)});
      }
    }
  }

  // Carries out what Prepare decided, once the font has its new encoding.
  void Apply() {
    if (m_moves.empty()) return;
    if (m_record.codeToGlyph.empty()) {
      m_record.SetCodeToGlyph(m_record.descRef->newProgram ? GetGlyphsOfNewProgram() : GetGlyphsOfFont());
    }
    m_record.firstCIDOfSharedCodes = m_moves.front().newCID;
    m_record.Grow(m_cidCount);
    const std::span<double> widths = m_font.GetWidths();
    CFontProgramType1C* cff = IsTrueType() ? nullptr : GetCFF();
    if (cff && !cff->IsCIDKeyed()) {
      // Keyed by CIDs that are its glyph indexes, as the font reads it, so that it can give a copy a CID.
      cff->ConvertToCIDKeyed();
      m_record.GetProgram()->DropCaches();
      m_record.descRef->programChanged = true;
    }
    for (const Move& move : m_moves) {
      if (!GiveGlyph(move, cff)) continue;
      if (!m_record.usedCodes.empty()) m_record.usedCodes[move.newCID] = 1;
      if (move.newCID < widths.size() && move.code.cid < widths.size()) widths[move.newCID] = widths[move.code.cid];
      CopyVerticalMetrics(move);
      if (!move.text.empty()) m_record.SetUnicode(move.newCID, move.text);
      m_record.cidsOfSharedCodes[{move.code.length, move.code.value}] = move.newCID;
    }
    m_font.SetFontFlag(FontFlagWidthMismatch);
  }

 private:
  struct Code {
    uint8_t length;
    uint32_t value;
    uint32_t cid;  // 0 for a code beyond the limit.
    bool isBeyondLimit = false;
  };
  struct Move {
    Code code;
    uint16_t newCID;
    std::u16string text;
  };

  // Beyond this the walk over the codes of a CMap gives up; no sound CMap comes near it.
  static constexpr size_t kMaxCodesLookedAt = size_t{1} << 24;
  static constexpr size_t kMaxNewCID = UINT16_MAX - 1;

  // Whether CIDs that no shown code selects may be taken once those after the program's have run out.
  enum class TUnusedCIDs : bool { Left, Taken };

  // The new CIDs follow those of the program. A substitute has no glyphs of its own CIDs and spans them all, as the
  // font's CIDs may be any; it takes those that no shown code selects.
  class CNewCIDs {
   public:
    CNewCIDs(const CFontRef& record, TUnusedCIDs unused)
        : m_record(record), m_next(record.codeCount), m_unused(unused) {}

    std::optional<uint16_t> Take() {
      if (m_next <= kMaxNewCID) return static_cast<uint16_t>(m_next++);
      if (m_unused == TUnusedCIDs::Left || m_record.usedCodes.empty()) return std::nullopt;
      while (m_nextUnused <= kMaxNewCID && m_record.IsUsed(m_nextUnused)) ++m_nextUnused;
      if (m_nextUnused > kMaxNewCID) return std::nullopt;
      return static_cast<uint16_t>(m_nextUnused++);
    }

   private:
    const CFontRef& m_record;
    size_t m_next;
    // CID 0 is .notdef.
    size_t m_nextUnused = 1;
    TUnusedCIDs m_unused;
  };

  // False if the program takes no glyph for the new CID.
  bool GiveGlyph(const Move& move, CFontProgramType1C* cff) {
    if (move.code.isBeyondLimit && DrawsCIDsByText()) {
      if (const std::optional<uint16_t> glyph = FindGlyphOfText(move.text)) {
        m_record.SetGlyph(move.newCID, *glyph);
        return true;
      }
    }
    const uint16_t glyph = m_record.GetGlyph(move.code.cid);
    if (!cff && !move.code.isBeyondLimit) {
      m_record.SetGlyph(move.newCID, glyph);
      return true;
    }
    const auto [copy, isNew] = m_copies.try_emplace(move.newCID, 0);
    if (isNew) copy->second = AddGlyph(move, glyph, cff);
    if (copy->second == 0) return false;
    // A wrapping program counts the glyphs of its outlines anew.
    if (isNew) m_record.GetProgram()->DropCaches();
    m_record.SetGlyph(move.newCID, static_cast<uint16_t>(copy->second));
    m_record.descRef->programChanged = true;
    return true;
  }

  // The glyph of a code beyond the limit has the advance of .notdef, which the code had, and no outline.
  int AddGlyph(const Move& move, uint16_t glyph, CFontProgramType1C* cff) {
    if (!move.code.isBeyondLimit) return cff->AddCopyOfGlyph(move.newCID, glyph);
    if (cff) return cff->AddEmptyGlyph(move.newCID, glyph);
    auto* trueType = dynamic_cast<CFontProgramTrueType*>(m_record.GetProgram());
    return trueType ? trueType->AddEmptyGlyph(move.newCID) : 0;
  }

  // Those that the CIDToGIDMap, or the charset of a CFF program, gives each CID; the CID itself without either.
  std::vector<uint16_t> GetGlyphsOfFont() const {
    const std::span<const uint16_t> map = m_font.GetCodeToGIDMap();
    if (!map.empty()) return {map.begin(), map.end()};
    std::vector<uint16_t> glyphs(m_record.codeCount);
    std::iota(glyphs.begin(), glyphs.end(), uint16_t{0});
    return glyphs;
  }

  // Those that a program that replaces the font's own gives each CID, as the finishing of the program finds them.
  std::vector<uint16_t> GetGlyphsOfNewProgram() const {
    const CFontDescRef& shared = *m_record.descRef;
    std::vector<uint16_t> glyphs = MapCIDsToNewProgram(m_font, m_record.codeCount, *m_record.GetProgram(),
                                                       shared.sameFont, shared.hadEmbeddedProgram);
    return glyphs.empty() ? GetGlyphsOfFont() : glyphs;
  }

  // An installed face for a font that the input does not embed.
  bool IsSubstitute() const {
    const CFontDescRef& shared = *m_record.descRef;
    return shared.newProgram && !shared.hadEmbeddedProgram;
  }
  // A TrueType one finds the glyph of each CID by its text; a CFF one keeps the CIDs of the font's ordering.
  bool DrawsCIDsByText() const { return IsSubstitute() && IsTrueType(); }

  // That of a text of one character in the substitute's own map of characters.
  std::optional<uint16_t> FindGlyphOfText(const std::u16string& text) {
    if (text.size() != 1) return std::nullopt;
    if (m_glyphsOfCharacters.empty()) {
      std::vector<char16_t> characters(size_t{UINT16_MAX} + 1);
      std::iota(characters.begin(), characters.end(), char16_t{0});
      m_glyphsOfCharacters = m_record.GetProgram()->GetCodeToGIDMap(characters.size(), characters);
      if (m_glyphsOfCharacters.empty()) m_glyphsOfCharacters.assign(characters.size(), kNoGlyph);
    }
    const uint16_t glyph = m_glyphsOfCharacters[text.front()];
    if (glyph == 0 || glyph == kNoGlyph) return std::nullopt;
    return glyph;
  }

  bool IsTrueType() const {
    const CFontProgram* program = m_record.GetProgram();
    return program && program->GetFormat() == FontFormat::TrueType;
  }
  // Bare, or inside an OpenType program, which is then written as the bare program that it holds. A name-keyed one
  // serves where only CIDFontType0 fonts use it, as the CIDs of those are its glyph indexes.
  CFontProgramType1C* GetCFF() const {
    CFontProgram* program = m_record.GetProgram();
    CFontProgramType1C* cff = program ? GetCFFOutlines(*program) : nullptr;
    if (!cff || cff->IsCIDKeyed()) return cff;
    const auto isCIDFontType0 = [](CFont* font) {
      return font->IsComposite() && (*font)["DescendantFonts"][0]["Subtype"].EqualsName("CIDFontType0");
    };
    return std::ranges::all_of(m_record.descRef->fonts, isCIDFontType0) ? cff : nullptr;
  }

  // W2 lists the new CID as it does the one whose glyph it shows.
  void CopyVerticalMetrics(const Move& move) {
    auto* type0 = dynamic_cast<CType0Font*>(&m_font);
    CCIDFont* descendant = type0 && m_font.GetEncoding()->IsVertical() ? type0->GetDescendantFont() : nullptr;
    if (!descendant) return;
    if (const std::optional<CVerticalMetrics> metrics = descendant->GetVerticalMetrics(move.code.cid)) {
      descendant->SetVerticalMetrics(move.newCID, *metrics);
    }
  }

  // The codes of the used CIDs that more than one code selects, by CID; none if there are too many to look at.
  std::vector<Code> CollectSharedCodes(const CEmbeddedCMapEncoding& cmap) const {
    std::vector<Code> codes;
    size_t lookedAt = 0;
    const auto add = [&](uint8_t length, uint64_t value, uint64_t cid) {
      // CID 0 is .notdef, which no other CID may show (ISO 19005-2, 6.2.11.8).
      if (cid != 0 && cid <= kMaxCID && m_record.IsUsed(cid)) {
        codes.push_back({length, static_cast<uint32_t>(value), static_cast<uint32_t>(cid)});
      }
      return ++lookedAt <= kMaxCodesLookedAt;
    };
    const CCMapRanges ranges = cmap.GetRanges();
    for (const auto& [length, table] :
         {std::pair(uint8_t{1}, ranges.oneByteCIDs), std::pair(uint8_t{2}, ranges.twoByteCIDs)}) {
      for (const CCodeRange& range : table) {
        for (uint64_t code = range.first; code <= range.last; ++code) {
          if (!add(length, code, range.value + (code - range.first))) return {};
        }
      }
    }
    for (const CEmbeddedCMapEncoding::LongRange& range : cmap.GetLongRanges()) {
      for (uint64_t code = range.first; code <= range.last; ++code) {
        if (!add(static_cast<uint8_t>(range.length), code, range.cid + (code - range.first))) return {};
      }
    }
    std::ranges::stable_sort(codes, {}, &Code::cid);
    std::vector<Code> shared;
    for (auto group = codes.begin(); group != codes.end();) {
      const auto end = std::find_if(group, codes.end(), [&](const Code& code) { return code.cid != group->cid; });
      if (end - group > 1) shared.insert(shared.end(), group, end);
      group = end;
    }
    // The keys of the map that reads the texts are CIDs.
    if (shared.size() > kMaxNewCID) shared.resize(kMaxNewCID);
    return shared;
  }

  // Those beyond the limit that still read as .notdef. Without a CMap that the output can write they would show it.
  void AddCodesBeyondCIDLimit(const CEmbeddedCMapEncoding& cmap, std::vector<Code>& codes) const {
    const auto [oneByte, twoBytes] = cmap.GetCodesBeyondCIDLimit();
    for (const auto& [length, table] : {std::pair(uint8_t{1}, oneByte), std::pair(uint8_t{2}, twoBytes)}) {
      for (const CCodeRange& range : table) {
        for (uint32_t code = range.first; code <= range.last && codes.size() < kMaxNewCID; ++code) {
          const uint32_t cid =
              length == 1 ? cmap.GetCID1(static_cast<uint8_t>(code)) : cmap.GetCID2(static_cast<uint16_t>(code));
          if (cid == 0) codes.push_back({length, code, 0, true});
        }
      }
    }
  }

  // A CMap that gives the n-th code the key n + 1.
  static std::string MakeKeyProgram(std::span<const Code> codes) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = std::to_string(codes.size()) + " begincidchar\n";
    for (size_t index = 0; index < codes.size(); ++index) {
      text += '<';
      for (int shift = 8 * codes[index].length - 4; shift >= 0; shift -= 4)
        text += kDigits[codes[index].value >> shift & 0xF];
      text += "> " + std::to_string(index + 1) + '\n';
    }
    return text + "endcidchar\n";
  }

  CFontRef& m_record;
  CFont& m_font;
  std::vector<Move> m_moves;
  // The glyphs added to a CFF program, by new CID.
  std::map<uint16_t, int> m_copies;
  // Of a substitute, by character; made when first needed.
  std::vector<uint16_t> m_glyphsOfCharacters;
  // Of the record, with the new CIDs.
  size_t m_cidCount = 0;
};

}  // namespace

bool NeedsIdentityCMap(CFont& font) {
  const CEncoding* encoding = font.IsComposite() ? font.GetEncoding() : nullptr;
  if (!encoding) return false;
  const auto* cmap = dynamic_cast<const CEmbeddedCMapEncoding*>(encoding);
  const auto hasCodesBeyondLimit = [cmap] {
    const auto [oneByte, twoBytes] = cmap->GetCodesBeyondCIDLimit();
    return !oneByte.empty() || !twoBytes.empty();
  };
  return encoding->HasLongCodes() || (cmap && hasCodesBeyondLimit());
}

std::string_view GetBaseEncodingName(const CEncoding& encoding) {
  const auto* differences = dynamic_cast<const CDifferenceEncoding*>(&encoding);
  const CEncoding* base = differences ? differences->GetBaseEncoding() : &encoding;
  return base && base->GetName() == kMacRoman ? kMacRoman : kWinAnsi;
}

void TakeIdentityCMap(CFontRef& record) {
  const bool isVertical = record.font.GetEncoding()->IsVertical();
  record.SetEncoding(std::make_unique<CStandardCMapEncoding>(isVertical ? "Identity-V" : "Identity-H"));
}

void RebuildEncoding(CConverter& converter, CFontRef& record) {
  if (NeedsIdentityCMap(record.font)) {
    // An embedded CMap is written with codes of one and two bytes, and CIDs within the limit, only.
    CSharedCodeSplit split(record);
    split.Prepare();
    TakeIdentityCMap(record);
    split.Apply();
  } else if (record.font.IsComposite()) {
    EmbedPredefinedCMap(record);
    if (converter.IsPDFA1()) EmbedUsedPredefinedCMap(record);
  } else {
    CSimpleEncodingRebuild(converter, record, *record.descRef).Run();
  }
}

bool FitsWinAnsiEncodingWithoutProgram(CConverter& converter, CFontRef& record) {
  if (record.font.IsComposite()) return false;
  const ZEB::CScopedValue<bool> nonsymbolic(record.symbolic, false);
  const CFontDescRef none;
  return CSimpleEncodingRebuild(converter, record, none).FitsWinAnsiEncoding();
}

bool LosesTextWithoutProgram(CConverter& converter, CFontRef& record) {
  if (record.font.IsComposite()) return false;
  const CFontDescRef none;
  const CSimpleEncodingRebuild rebuild(converter, record, none);
  return rebuild.LosesTextOnMove() || rebuild.LosesTextOfNamelessCodes() || rebuild.LosesTextOfCodeZero();
}

}  // namespace PDF
