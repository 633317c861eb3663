// SPDX-License-Identifier: Apache-2.0
#include "converter/level_check.h"

#include <algorithm>
#include <array>
#include <memory>

#include "base/format.h"
#include "base/unicode.h"
#include "converter/converter.h"
#include "converter/fonts/code_text.h"
#include "fonts/installed/installed_font.h"
#include "fonts/installed/installed_font_collection.h"
#include "fonts/installed/library.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_store.h"

namespace PDF {
namespace {

using TSeverity = CLevelVerdict::TSeverity;

constexpr char16_t kFirstNoncharacter = 0xFFFE;

constexpr bool IsPrivateUse(char32_t c) {
  return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
}

// Symbol fonts commonly map each code to itself in the private use area, which says nothing.
bool MeansSomething(std::u16string_view text, uint16_t code) {
  if (text.size() != 1) return !text.empty();
  constexpr uint16_t kMaxStandInCode = 0xFFF;
  const char16_t unit = text[0];
  return unit != 0 && unit < kFirstNoncharacter && unit != ZEB::kByteOrderMark && !ZEB::IsSurrogate(unit) &&
         !(code <= kMaxStandInCode && IsPrivateUseStandIn(code, unit));
}

// A structure tree whose faults leave no content tied to it is tagging all the same, against the conventions.
CLevelVerdict JudgeTagging(TDocumentFlags flags) {
  constexpr char16_t kAgainstConventions[] = u"Input file does not conform to Tagged PDF conventions.";
  if (flags.Has(TDocumentFlag::StructureProblem)) return {TSeverity::Unreachable, kAgainstConventions};
  if (!flags.Has(TDocumentFlag::MarkedContentSeen)) {
    return {TSeverity::Unreachable, u"Input file contains no tagging information."};
  }
  if (flags.Has(TDocumentFlag::TaggingMissing)) return {TSeverity::Unreachable, kAgainstConventions};
  return {};
}

// Adds to the verdicts what the text of one font lacks.
class CFontUnicodeCheck {
 public:
  CFontUnicodeCheck(const CConverter& converter, CFont& font, CLevelVerdicts& verdicts)
      : m_converter(converter), m_font(font), m_verdicts(verdicts), m_symbolicTest(font) {}

  void Run() {
    // Text that the output does not keep, such as that of an appearance which the conversion empties, needs no
    // Unicode; nor does a font that shows nothing else.
    const std::span<const uint8_t> used = m_font.GetUsedFlags();
    const std::vector<bool>* kept = m_converter.GetCodesShownWhereKept(m_font);
    const auto isKept = [kept](size_t code) { return !kept || code >= kept->size() || (*kept)[code]; };
    const size_t count = std::min(used.size(), m_font.GetCodeCount());
    bool showsOnlyWhatGoes = true;
    for (size_t code = 0; code < count && m_verdicts.u.IsReachable(); ++code) {
      if (!used[code] || !isKept(code)) continue;
      showsOnlyWhatGoes = false;
      if (code != 0 || IsCodeZeroKept()) CheckCode(static_cast<uint16_t>(code));
    }
    if (showsOnlyWhatGoes && std::ranges::any_of(used.first(count), std::identity())) return;

    const IToUnicode* map = m_font.GetToUnicode();
    if (m_font.HasFontFlag(FontFlagNeedsToUnicode) && !Clips() && !(map && map->HasMappings()) && !m_namesGiveText) {
      const bool isMild = !IsType3() && m_symbolicTest.IsFontSymbolic();
      Note(m_verdicts.u, isMild ? TSeverity::Mild : TSeverity::Unreachable,
           u"Missing ToUnicode information for font %s.");
    }
  }

 private:
  void CheckCode(uint16_t code) {
    const IToUnicode* map = m_font.GetToUnicode();
    std::u16string text = GetCodeText(map, code);
    // An empty text in the map leaves the code's text to its neighbour's entry.
    if (text.empty() && map && map->GivesNoText(code)) return;
    // Readers take a simple font's glyph name for the text that Adobe's glyph naming gives it, ligatures and variants
    // too, and so does the map that the output gets.
    if (text.empty() && !m_font.IsComposite()) {
      text = GetGlyphNameText(m_font, code);
      m_namesGiveText = m_namesGiveText || MeansSomething(text, code);
    }
    if (!MeansSomething(text, code)) {
      Note(m_verdicts.u, GetSeverity(code), u"Incomplete ToUnicode information for font %s.");
    } else if (m_verdicts.a.IsReachable() && IsPrivateUseText(text) &&
               m_converter.IsShownOutsideActualText(m_font, code)) {
      Note(m_verdicts.a, GetSeverity(code), u"Missing ActualText entries for text using Unicode PUA of font %s.");
    }
  }

  // From PDF/A-2 on, a code 0 that shows no glyph of its own is removed from the text.
  bool IsCodeZeroKept() {
    if (m_converter.IsPDFA1() || (!m_font.IsComposite() && HasGlyphName(0))) return true;
    CFontProgram* program = m_font.GetFontProgramFromDescriptor();
    if (!program || !m_font.HasFontFlag(FontFlagVisibleText)) return false;
    const std::span<const uint16_t> glyphs = m_font.GetCodeToGIDMap();
    return program->HasGlyphOutline(!glyphs.empty() && glyphs[0] < program->GetNumGlyphs() ? glyphs[0] : 0);
  }

  // Mild where the glyph can be drawn as an outline instead, or is no glyph at all.
  TSeverity GetSeverity(uint16_t code) {
    if (IsType3()) return TSeverity::Unreachable;
    const bool isNotdef = m_font.IsComposite() ? code == 0 : !HasGlyph(code);
    return isNotdef || (!Clips() && m_symbolicTest.IsFontSymbolic()) ? TSeverity::Mild : TSeverity::Unreachable;
  }

  // An embedded symbolic TrueType program selects the glyph of a code through its cmap, whatever the code is named.
  bool HasGlyph(uint16_t code) {
    const CFontProgram* program = m_font.GetFontProgramFromDescriptor();
    if (!program || m_font.GetFontProgramFormat() != FontFormat::TrueType || !m_font.IsSymbolicCached()) {
      return HasGlyphName(code);
    }
    const std::span<const uint16_t> glyphs = m_font.GetCodeToGIDMap();
    return code < glyphs.size() && glyphs[code] != 0 && glyphs[code] < program->GetNumGlyphs();
  }

  bool HasGlyphName(uint16_t code) {
    const CEncoding* encoding = m_font.GetEncoding();
    const std::string_view name = encoding ? encoding->GetGlyphName(static_cast<uint8_t>(code)) : "";
    return !name.empty() && name != ".notdef";
  }

  bool IsType3() { return m_font.GetFontProgramFormat() == FontFormat::Type3; }
  bool Clips() const { return m_font.HasFontFlag(FontFlagClipText); }

  void Note(CLevelVerdict& verdict, TSeverity severity, std::u16string_view format) {
    if (severity > verdict.severity) verdict = {severity, ZEB::FormatW(format, m_font.GetNameW())};
  }

  const CConverter& m_converter;
  CFont& m_font;
  CLevelVerdicts& m_verdicts;
  CSymbolicFontTest m_symbolicTest;
  // Whether a shown code has its text from its glyph name alone, which the map of the font does not hold.
  bool m_namesGiveText = false;
};

bool IsNearestInstalledFontSymbolic(CFont& font) {
  const CInstalledFont* face = CLibrary::GetInstance().GetInstalledFontCollection().GetNearestFont(font).font;
  const ZEB::CStreamPtr stream = face ? face->OpenStream() : nullptr;
  if (!ZEB::IsUsable(stream)) return false;
  const std::unique_ptr<CFontProgram> program = CFontProgram::Create(*stream, face->GetName());
  return program && (program->GetFlags() & FontFlag::kSymbolic) != 0;
}

}  // namespace

CLevelVerdicts CheckTagging(CConverter& converter, TDocumentFlags documentFlags) {
  CLevelVerdicts verdicts{.a = JudgeTagging(documentFlags)};
  const CFontStore& fonts = converter.GetInput().GetFontStore();
  for (size_t i = 0; i < fonts.GetFontCount() && verdicts.u.IsReachable(); ++i) {
    CFont& font = *fonts.GetFontAt(i);
    if (!font.IsCIDFont()) CFontUnicodeCheck(converter, font, verdicts).Run();
  }
  return verdicts;
}

CCompliance Downgrade(const CCompliance& wanted, const CLevelVerdicts& verdicts) {
  ConformanceLevel level = wanted.level;
  if (level == ConformanceLevel::A && !verdicts.a.IsReachable()) {
    level = wanted.part == 1 ? ConformanceLevel::B : ConformanceLevel::U;
  }
  if (!verdicts.u.IsReachable()) level = ConformanceLevel::B;
  return CCompliance::FromPartLevel(wanted.part, level);
}

void CheckConformanceRequirements(const CCompliance& target, const CLevelVerdicts& verdicts) {
  const auto require = [](const CLevelVerdict& verdict) {
    if (!verdict.IsReachable()) throw ZEB::CError(PDF_E_DOWNGRADE, {{"msg", verdict.message}});
  };
  if (target.level >= ConformanceLevel::A) require(verdicts.a);
  if (target.level >= ConformanceLevel::U) require(verdicts.u);
}

bool IsPrivateUseText(std::u16string_view text) {
  for (size_t position = 0; position < text.size();) {
    if (IsPrivateUse(ZEB::DecodeUtf16(text, position))) return true;
  }
  return false;
}

bool CSymbolicFontTest::IsFontSymbolic() {
  if (!m_result) {
    m_result = (m_font.IsSymbolicCached() && m_font.GetFontProgramFormat() != FontFormat::Type3) ||
               (m_font.IsComposite() && IsNearestInstalledFontSymbolic(m_font));
  }
  return *m_result;
}

}  // namespace PDF
