// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/encoding_rebuild.h"

#include <algorithm>
#include <memory>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "converter/converter.h"
#include "converter/fonts/code_text.h"
#include "converter/fonts/font_facts.h"
#include "converter/fonts/font_records.h"
#include "fonts/formats/encodings/cmap_syntax.h"
#include "fonts/formats/encodings/difference_encoding.h"
#include "fonts/formats/encodings/embedded_cmap_encoding.h"
#include "fonts/formats/encodings/intrinsic_encoding.h"
#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/font.h"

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
  CSimpleEncodingRebuild(CConverter& converter, CFontRef& record)
      : m_converter(converter),
        m_record(record),
        m_font(record.font),
        m_encoding(*record.font.GetEncoding()),
        m_shared(*record.descRef) {}

  void Run() {
    const FontFormat format = m_shared.program ? m_shared.program->GetFormat() : m_font.GetFontProgramFormat();
    if (format != FontFormat::TrueType) {
      BuildDifferences(TNames::Any);
    } else if (m_record.symbolic) {
      MoveToBuiltInEncoding();
    } else if (m_converter.IsPDFA1()) {
      MoveToStandardEncoding();
    } else {
      BuildDifferences(TNames::Listed);
    }
    if (m_record.toCIDFont) KeepTextOfNames();
  }

 private:
  enum class TNames { Any, Listed };

  // Readers take the codes of a TrueType font that has neither an encoding nor a program as WinAnsiEncoding, and so
  // the codes that Differences without a BaseEncoding leave to such a font.
  std::string_view GetName(size_t code) const {
    const auto* differences = dynamic_cast<const CDifferenceEncoding*>(&m_encoding);
    const bool isLeftToTheFont = dynamic_cast<const CIntrinsicEncoding*>(&m_encoding) ||
                                 (differences && !differences->NamesCode(static_cast<uint8_t>(code)) &&
                                  dynamic_cast<const CIntrinsicEncoding*>(differences->GetBaseEncoding()));
    const bool isUnknown = !m_shared.hadEmbeddedProgram && !m_record.symbolic && isLeftToTheFont;
    return (isUnknown ? CWinAnsiEncoding::Shared() : m_encoding).GetGlyphName(static_cast<uint8_t>(code));
  }
  // A TrueType program selects by Unicode value, so that a code which would be removed for its name ("uni0041") may
  // go by the listed name of its text.
  std::string_view GetTrueTypeName(size_t code) const {
    const std::string_view name = GetName(code);
    if (CanBecomeCIDFont() || m_record.symbolic || IsBlankName(name) || IsListedName(name)) return name;
    const std::u16string text = GetSimpleCodeText(m_font, code);
    const std::string_view listed = text.size() == 1 ? CUnicodeToGlyphMap::GetName(text.front()) : "";
    return IsListedName(listed) ? listed : name;
  }
  // Otherwise the codes that do not fit are removed.
  bool CanBecomeCIDFont() const { return !m_font.IsFullyEmbedded() && m_shared.program; }
  // Whether the program may have a glyph for a code without a proper name.
  bool HasOwnGlyphs() const { return !m_shared.standard14 && m_shared.hadEmbeddedProgram; }

  // Whether the code stands for a character, which a CIDFont could show without a name.
  bool HasText(size_t code) const { return IsUsableUnicode(GetSimpleCodeText(m_font, code), code); }

  void MoveToBuiltInEncoding();
  void MoveToStandardEncoding();
  bool TryToMoveTo(std::string_view encodingName, bool keepsBlankNames);
  void BuildDifferences(TNames names);
  void NoteRemoval(size_t code);
  void KeepTextOfNames();

  CConverter& m_converter;
  CFontRef& m_record;
  CFont& m_font;
  const CEncoding& m_encoding;
  const CFontDescRef& m_shared;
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
  if (m_encoding.GetName() == kWinAnsi || m_encoding.GetName() == kMacRoman) return;
  m_record.toCIDFont = !TryToMoveTo(kWinAnsi, HasOwnGlyphs()) && !TryToMoveTo(kMacRoman, HasOwnGlyphs());
  if (!m_record.toCIDFont) m_font.ClearFontFlag(FontFlagNeedsToUnicode);
}

bool CSimpleEncodingRebuild::TryToMoveTo(std::string_view encodingName, bool keepsBlankNames) {
  std::unique_ptr<CEncoding> encoding = CEncoding::CreateByName(encodingName);
  std::vector<std::pair<size_t, int32_t>> moves;
  for (size_t code = 0; code < m_record.codeCount; ++code) {
    if (!m_record.IsUsed(code)) continue;
    const bool isBlank = IsBlankName(GetName(code));
    const uint32_t target = isBlank ? kNoCode : encoding->GetCodeByName(GetTrueTypeName(code));
    // Word spacing applies to code 32, whatever its glyph.
    const bool fits =
        target == kNoCode ? isBlank && !keepsBlankNames && !HasText(code) : (code == ' ') == (target == ' ');
    if (!fits && CanBecomeCIDFont()) return false;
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

// A CIDFont has no glyph names to tell the text of its codes. A code that the font's encoding leaves without a name
// has the text of the name that readers give it.
void CSimpleEncodingRebuild::KeepTextOfNames() {
  for (size_t code = 0; code < m_record.codeCount; ++code) {
    if (!m_record.IsUsed(code) || !GetCodeText(m_font.GetToUnicode(), code).empty()) continue;
    std::u16string text = GetSimpleCodeText(m_font, code);
    if (const char16_t named = CGlyphList::GetUnicodeOrUniValue(GetName(code)); text.empty() && named != 0) {
      text.assign(1, named);
    }
    if (!text.empty()) m_record.SetUnicode(code, text);
  }
}

// Control characters and spaces go without a word.
void CSimpleEncodingRebuild::NoteRemoval(size_t code) {
  const bool isCharacter = HasText(code) || !IsBlankName(GetName(code));
  if (m_font.HasFontFlag(FontFlagVisibleText) && isCharacter && GetSimpleCodeText(m_font, code) != u" ") {
    ReportFontEvent(m_converter, PDF_M_PDFA_EVNT_TJCODES, m_font);
  }
}

bool UsesAnyCID(const CFontRef& record, size_t first, size_t last) {
  for (size_t cid = first; cid <= last && cid < record.codeCount; ++cid) {
    if (record.IsUsed(cid)) return true;
  }
  return false;
}

// The ranges of a CMap take the place of those of the CMap that it uses.
CCodeRangeMap CollectUsedRanges(const CFontRef& record, const CStandardCMapEncoding& cmap,
                                CodeRanges CCMapRanges::*table) {
  const bool isNotdef = table == &CCMapRanges::oneByteNotdefs || table == &CCMapRanges::twoByteNotdefs;
  CCodeRangeMap used;
  for (const CPredefinedCMap* level : std::views::reverse(cmap.GetChain())) {
    const CCMapRanges ranges = level->GetRanges();
    for (const CCodeRange& range : ranges.*table) {
      if (!UsesAnyCID(record, range.value, range.LastValue())) continue;
      if (isNotdef) {
        used.Replace(range.first, range.last, range.value);
      } else {
        used.AddRange(range.first, range.last, range.value, CCodeRangeMap::TOverlaps::eResolve);
      }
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

}  // namespace

bool HasLongCodes(CFont& font) {
  const CEncoding* encoding = font.IsComposite() ? font.GetEncoding() : nullptr;
  return encoding && encoding->HasLongCodes();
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
  if (HasLongCodes(record.font)) {
    // An embedded CMap is written with codes of one and two bytes only.
    TakeIdentityCMap(record);
  } else if (record.font.IsComposite()) {
    EmbedPredefinedCMap(record);
  } else {
    CSimpleEncodingRebuild(converter, record).Run();
  }
}

}  // namespace PDF
