// SPDX-License-Identifier: Apache-2.0
#include "imaging/ocr/font_choice.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/trace.h"
#include "fonts/formats/encodings/code_pages.h"
#include "fonts/formats/encodings/encoding.h"
#include "fonts/installed/installed_font_collection.h"
#include "fonts/installed/library.h"
#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_builder.h"
#include "imaging/ocr/recognized_image.h"
#include "stamps/creator.h"

namespace PDF {
namespace {

// Picks a font for the start of a text and tells how many characters it shows, so that the caller
// can go on with the rest. ChooseFont finds the code pages shared by a run of characters, then
// tries a family font, the font in use, a font keyed by Unicode, one for the code pages and at
// last a standard font. The code pages common to the installed family fonts, worked out once in
// the constructor, decide whether a family font is tried first.
constexpr std::string_view kComponent = "OCR Helper";
constexpr std::u16string_view kSerifFont = u"TimesNewRoman", kSansSerifFont = u"Arial", kMonospacedFont = u"CourierNew";
constexpr uint32_t kSymbolicCodePages = eCodePageSymbolFont | eCodePageZapfDingbats | eCodePageSymbolSet;

std::u16string_view GetFamilyFont(int32_t family) {
  return family == TIFF::eOcrSansSerif ? kSansSerifFont : family == TIFF::eOcrMonospaced ? kMonospacedFont : kSerifFont;
}

// The style follows a comma, without spaces: "Times New Roman" in bold and italic gives
// "TimesNewRoman,BoldItalic".
std::u16string GetStyledName(std::u16string_view base, uint32_t style) {
  std::u16string name(base);
  std::erase(name, u' ');
  if (style & (TIFF::eOcrBold | TIFF::eOcrItalic)) name += u',';
  if (style & TIFF::eOcrBold) name += u"Bold";
  if (style & TIFF::eOcrItalic) name += u"Italic";
  return name;
}

// Counts up to the first character without a code, so a gap at the third character gives 2 even if
// later ones could be shown. Code 0 counts as missing too, and a font without a map shows nothing.
size_t CountEncodable(CFont& font, std::u16string_view text) {
  const IToUnicode* map = font.GetToUnicode();
  if (!map) return 0;
  const auto isMissing = [map](char16_t character) {
    const uint32_t code = CEncoding::FindCode(*map, character);
    return code == 0 || code == kNoCode;
  };
  return std::ranges::find_if(text, isMissing) - text.begin();
}

}  // namespace

std::u16string_view GetFontName(const TIFF::COcrTextFragment& fragment) {
  // Without a terminator the search ends at the end of the array, which bounds the view. The view
  // points into the fragment and must not outlive it.
  return {std::begin(fragment.fontName), std::ranges::find(fragment.fontName, u'\0')};
}

COcrTextGeneratorHelper::COcrTextGeneratorHelper(CCreator& output)
    : m_output(output), m_installedFonts(CLibrary::GetInstance().GetInstalledFontCollection()) {
  std::optional<CCodePages> common;
  for (const std::u16string_view name : {kMonospacedFont, kSerifFont, kSansSerifFont}) {
    const CInstalledFont* face = m_installedFonts.FindFont(name);
    // A font that is not installed is passed over, since counting it as empty would clear the
    // whole intersection.
    if (!face) continue;
    const CCodePages soFar = common.value_or(face->codePages);
    common = {soFar.range1 & face->codePages.range1, soFar.range2 & face->codePages.range2};
  }
  // The symbol set is added whether or not the fonts declare it, so text that has only this code
  // page tries a family font too.
  if (common) m_familyCodePages = {common->range1 | eCodePageSymbolSet, common->range2};
}

// Intersects the masks of successive characters until nothing is left: masks 0x3, 0x1 and 0x4 stop
// at the third and give 0x1. The result is 0 only for an empty text or a first character without a
// code page.
uint32_t COcrTextGeneratorHelper::GetCodePageRun(std::u16string_view text) const {
  const auto isSimple = [this](uint32_t mask) { return (mask & (m_familyCodePages.range1 | kSymbolicCodePages)) != 0; };
  uint32_t run = 0;
  for (const char16_t character : text) {
    const uint32_t own = GetCodePageMask(character);
    const uint32_t common = run == 0 ? own : run & own;
    if (own == 0) {
      ZEB::TraceError(kComponent, "No code page found for Unicode U+%04X.", character);
      break;
    }
    if (common == 0) {
      ZEB::TraceInfo(kComponent, "Abort, text cannot be represented using single code page.");
      break;
    }
    // The run must not lose its last simple code page to one more character. If 0x1 is simple and
    // 0x4 is not, a run of 0x5 stops before a character of 0x4, and its start keeps the simple
    // font.
    if (run != 0 && isSimple(run) != isSimple(common)) {
      ZEB::TraceInfo(kComponent, "Abort, text cannot be represented using simple code page.");
      break;
    }
    run = common;
  }
  return run;
}

// The text must not be empty, as its first character is read when no code page is found. The
// length is counted in the chosen font and need not equal the code page run.
COcrTextGeneratorHelper::CRun COcrTextGeneratorHelper::SelectFont(const TIFF::COcrTextFragment& fragment,
                                                                  std::u16string_view text, CFont* inUse) {
  CFont* font = ChooseFont(fragment, text, inUse);
  return {font, font ? CountEncodable(*font, text) : 0};
}

CFont* COcrTextGeneratorHelper::ChooseFont(const TIFF::COcrTextFragment& fragment, std::u16string_view text,
                                           CFont* inUse) {
  const uint32_t codePages = GetCodePageRun(text);
  const bool suitsFamily = (codePages & m_familyCodePages.range1) != 0;
  // Outside the family code pages, the engine's own font name serves only for the search among the
  // standard fonts at the end.
  const std::u16string name =
      GetStyledName(suitsFamily ? GetFamilyFont(fragment.fontFamily) : GetFontName(fragment), fragment.fontStyle);
  if (suitsFamily) {
    if (CFont* font = CreateFontByName(name, codePages)) return font;
    ZEB::TraceError(kOCRComponent, "Unable to create font %S", name);
  }
  // Going on with a font that shows the next character avoids a needless change of font.
  if (inUse && !inUse->IsSymbolicCached() && CountEncodable(*inUse, text.substr(0, 1)) > 0) return inUse;
  if (codePages == 0) {
    if (CFont* font = CreateFontWithGlyph(fragment, text.front())) return font;
  }
  if (CFont* font = CreateFontForCodePages(codePages)) return font;
  // The font in use is returned even if it does not show the first character; the length is then
  // 0. The standard fonts are left for text of code page 1252 with no font in use.
  if (inUse || !(codePages & eCodePage1252)) return inUse;

  const CStandardFont* named = FindStandardFont(name);
  const CStandardFont& standard = named ? *named : GetStandardFont(eHelvetica);
  CFont* font = CreateFontByName(standard.windowsSubstitute, codePages);
  return font ? font : CreateFontByName(standard.postScriptName, codePages);
}

CFont* COcrTextGeneratorHelper::CreateFontByName(std::u16string_view name, uint32_t codePages) {
  return CreateInstalledFont(m_installedFonts.FindFont(name), codePages);
}

// A character that no code page holds, such as a precomposed Vietnamese letter, would be left out of the text,
// though the family font may have its glyph: keyed by Unicode, that font shows it.
CFont* COcrTextGeneratorHelper::CreateFontWithGlyph(const TIFF::COcrTextFragment& fragment, char16_t character) {
  const std::u16string name = GetStyledName(GetFamilyFont(fragment.fontFamily), fragment.fontStyle);
  // Code pages of 0 make CreateInstalledFont choose Identity-H, which is not bound to the
  // characters of WinAnsiEncoding.
  CFont* font = CreateFontByName(name, 0);
  return font && CountEncodable(*font, {&character, 1}) > 0 ? font : nullptr;
}

CFont* COcrTextGeneratorHelper::CreateFontForCodePages(uint32_t codePages) {
  const CCodePages needed{codePages & ~kSymbolicCodePages};
  // A failure is kept as well: the null entry stops a second search for the same code pages, and
  // only the error is traced again.
  const auto [known, isNew] = m_fontsByCodePages.try_emplace(codePages, nullptr);
  CFont*& font = known->second;
  if (isNew && (codePages & (eCodePageSymbolFont | eCodePageZapfDingbats))) {
    font = m_output.CreateSimpleFont(codePages & eCodePageZapfDingbats ? u"ZapfDingbats" : u"Symbol", {});
    // Their codes follow the fonts' built-in encodings, from which neither every reader nor PDF/A at level u
    // (ISO 19005-2, 6.2.11.7.2) takes the text: a ToUnicode map gives it.
    if (font) WriteOwnToUnicode(*font);
  }
  // Also reached when the symbol font could not be created.
  if (isNew && !font) font = CreateInstalledFont(m_installedFonts.GetFallbackFontName(needed), codePages);
  if (!font) {
    ZEB::TraceError(kOCRComponent, "Unable to find font with necessary code page ranges 0x%08X 0x%08X.", needed.range1,
                    needed.range2);
  }
  return font;
}

CFont* COcrTextGeneratorHelper::CreateInstalledFont(const CInstalledFont* face, uint32_t codePages) {
  if (!face) return nullptr;
  // One shared code page 1252 is enough for single-byte codes; other text takes two-byte codes.
  if (codePages & eCodePage1252) {
    return m_output.CreateInstalledFont(*face, "WinAnsiEncoding", {.subset = true, .embed = true});
  }
  return m_output.CreateInstalledFont(*face, "Identity-H", {.subset = true, .embed = true});
}

}  // namespace PDF
