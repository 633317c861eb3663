// SPDX-License-Identifier: Apache-2.0
#include "annotations/appearances/generator.h"

#include <algorithm>

#include "annotations/appearances/da_parser.h"
#include "base/trace.h"
#include "color/spaces/color_space.h"
#include "fonts/formats/encodings/code_pages.h"
#include "fonts/formats/encodings/simple_encoding.h"
#include "fonts/installed/installed_font_collection.h"
#include "fonts/installed/library.h"
#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_builder.h"
#include "stamps/creator.h"

namespace PDF {
namespace {

// Picks fonts, colour spaces and clips for an appearance stream, while the base class provides the
// drawing operators. ApplyDefaultAppearance parses the string first, then chooses the font, then
// sets size and colours. The font search tries an installed substitute and falls back to a
// standard font; both ask which code pages the characters share, to find a face for their script.
// Device colours pass through GetPaintingColorSpace, where a creator's output spaces replace them.
constexpr int kPrecision = 6;
// Those that the substitutes of the standard fonts cover.
constexpr uint32_t kAlphabetCodePages =
    eCodePage1252 | eCodePage1250 | eCodePage1251 | eCodePage1253 | eCodePage1254 | eCodePage1255;

// Those of Chinese, Japanese and Korean.
constexpr uint32_t kIdeographicCodePages = eCodePage932 | eCodePage936 | eCodePage949 | eCodePage950;

uint32_t GetCommonCodePages(std::u16string_view text) {
  // An empty text counts as code page 1252. Otherwise the mask starts with all bits set, so the
  // first character with a known mask leaves exactly its own pages.
  uint32_t common = text.empty() ? uint32_t{eCodePage1252} : UINT32_MAX;
  for (const char16_t character : text) {
    const uint32_t mask = GetCodePageMask(character);
    if (mask == 0) {
      ZEB::TraceInfo(kAnnotationComponent, "No code page found for Unicode U+%04X.", int{character});
      // Skipped characters do not narrow the result. A text made of nothing else returns
      // UINT32_MAX, which FindScriptFace takes as covered by the alphabet pages.
      continue;
    }
    common &= mask;
    if (common == 0) {
      ZEB::TraceInfo(kAnnotationComponent, "Abort, text cannot be represented using single code page.");
      break;
    }
  }
  return common;
}

// An installed face for a text of these code pages; none where a substitute of the standard fonts holds them.
const CInstalledFont* FindScriptFace(uint32_t codePages) {
  // One shared alphabet page is enough, even when ideographic pages are shared too. Null here
  // leaves the choice to the caller and is no error.
  if (codePages & kAlphabetCodePages) return nullptr;
  return CLibrary::GetInstance().GetInstalledFontCollection().GetFallbackFontName({codePages});
}

bool FitsPDFDocEncoding(std::u16string_view text) {
  return std::ranges::all_of(text, [](char16_t character) {
    // Characters up to the space pass without a lookup, so line breaks do not push a text out of
    // the encoding. An empty text fits.
    return character <= u' ' || CPDFDocEncoding::Shared().GetCode(character) != kNoCode;
  });
}

CFont* CreateUnicodeFont(CDocument& document, const CStandardFont& entry) {
  std::vector<std::u16string_view> names = GetStandardFontAliases(entry.index);
  // The Windows substitute goes before the aliases and the PostScript name after them; the first
  // name that yields a font wins.
  names.insert(names.begin(), entry.windowsSubstitute);
  names.push_back(entry.postScriptName);
  for (const std::u16string_view name : names) {
    if (CFont* font = document.CreateInstalledFont(name, kIdentityH)) return font;
  }
  // The last resort is a simple font, which is limited to the characters of WinAnsiEncoding.
  return document.CreateSimpleFont(entry.postScriptName, kWinAnsiEncoding);
}

CColorSpace* ForPainting(CDocument& document, CColorSpace* space) {
  return space && DOC::IsDeviceFamily(space->GetFamily()) ? GetPaintingColorSpace(document, space->GetFamily()) : space;
}

// The pattern of a default appearance is not carried into the appearance, and a pattern space without its pattern
// paints nothing, so such a paint becomes the black of the default "0 g".
CPaint PaintThatShows(CDocument& document, const CPaint& paint) {
  // A paint without a space also returns here unchanged, before its family could be read through a
  // null pointer.
  if (!paint.colorSpace || paint.colorSpace->GetFamily() != DOC::TColorSpaceFamily::ePattern) return paint;
  ZEB::TraceError(kAnnotationComponent, "Default appearance paints with a pattern; black is used instead.");
  CPaint black;
  black.colorSpace = document.GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceGray);
  return black;
}

}  // namespace

CColorSpace* GetPaintingColorSpace(CDocument& document, DOC::TColorSpaceFamily family) {
  auto* creator = DOC::IsDeviceFamily(family) ? dynamic_cast<CCreator*>(&document) : nullptr;
  return creator ? creator->GetOutputColorSpace(family) : document.GetDeviceColorSpace(family);
}

CColorSpace* GetPaintingColorSpace(CDocument& document, const DOC::CColor& color) {
  switch (color.GetCount()) {
    case 1:
      return GetPaintingColorSpace(document, DOC::TColorSpaceFamily::eDeviceGray);
    case 3:
      return GetPaintingColorSpace(document, DOC::TColorSpaceFamily::eDeviceRGB);
    case 4:
      return GetPaintingColorSpace(document, DOC::TColorSpaceFamily::eDeviceCMYK);
    default:
      return nullptr;
  }
}

CAPGenerator::CAPGenerator(CDocument& document, const CObjectPtr& resources, const ZEB::CStreamPtr& output,
                           TAppearanceFonts fonts)
    : CContentGeneratorEx(&document, resources, output), m_fonts(fonts) {
  SetPrecision(kPrecision);
}

void CAPGenerator::SetDeviceFillColorSpace(CColorSpace* space) {
  SetFillColorSpace(ForPainting(*GetDocument(), space));
}

void CAPGenerator::SetDeviceStrokeColorSpace(CColorSpace* space) {
  SetStrokeColorSpace(ForPainting(*GetDocument(), space));
}

bool CAPGenerator::SetFill(const DOC::CColor& color) {
  CColorSpace* space = GetPaintingColorSpace(*GetDocument(), color);
  if (!space) return false;
  // The space must come before the colour, because selecting a space resets the colour to that
  // space's initial value.
  SetFillColorSpace(space);
  SetFillColor(color);
  return true;
}

bool CAPGenerator::SetStroke(const DOC::CColor& color) {
  CColorSpace* space = GetPaintingColorSpace(*GetDocument(), color);
  if (!space) return false;
  SetStrokeColorSpace(space);
  SetStrokeColor(color);
  return true;
}

void CAPGenerator::ClipTo(const CRect& rect) {
  AppendRect(rect);
  // Clipping only marks the path; the clip takes effect when EndPath finishes it unpainted. It
  // then holds until the graphics state is restored.
  Clip();
  EndPath();
}

void CAPGenerator::Paint(bool fill, bool stroke) {
  // A painting operator consumes the path, so doing both takes the combined operator; a stroke
  // after a fill would find no path left.
  if (fill && stroke)
    FillStrokePath();
  else if (fill)
    FillPath();
  else if (stroke)
    StrokePath();
  else
    EndPath();
}

CFont* CAPGenerator::SelectFontForText(const CStandardFont& entry, std::u16string_view text) {
  CFont* font = CreateInstalledSubstitute(entry, text);
  if (!font) font = CreateStandardFont(entry, text);
  SetFont(font);
  return font;
}

CFont* CAPGenerator::CreateInstalledSubstitute(const CStandardFont& entry, std::u16string_view text) {
  auto* creator = dynamic_cast<CCreator*>(GetDocument());
  // Symbolic entries are left to CreateStandardFont, as are documents that are not creators and
  // generators told to use standard fonts.
  if (!creator || m_fonts == TAppearanceFonts::Standard || entry.HasSymbolicEncoding()) return nullptr;

  CInstalledFontCollection& collection = CLibrary::GetInstance().GetInstalledFontCollection();
  // The script of the text decides first; the fallback for this standard font is asked when no
  // script face is returned.
  const CInstalledFont* face = FindScriptFace(GetCommonCodePages(text));
  if (!face) face = collection.FindFallbackFont(entry.index);
  const bool isPdfA = creator->GetPDFAIdentification().isPdfA;
  // PDF/A demands embedded fonts, so embedding follows the creator's identification.
  return face ? creator->CreateInstalledFont(*face, isPdfA ? kIdentityH : kWinAnsiEncoding,
                                             {.subset = true, .embed = isPdfA})
              : nullptr;
}

CFont* CAPGenerator::CreateStandardFont(const CStandardFont& entry, std::u16string_view text) {
  CDocument& document = *GetDocument();
  // This must precede the tests of the text: a symbolic font has its own codes, which say nothing
  // about Unicode coverage.
  if (entry.HasSymbolicEncoding()) return document.CreateSimpleFont(entry.postScriptName, {});
  if (FitsPDFDocEncoding(text)) return document.CreateSimpleFont(entry.postScriptName, "PDFDocEncoding");
  // The faces that stand in for the standard fonts lack the ideographs and syllables of Chinese, Japanese and Korean,
  // which they would show as blanks or boxes; an installed face of that script shows them. Such a face holds tens of
  // thousands of glyphs, and nothing but this appearance shows text with it, so it is embedded as a subset.
  if (const uint32_t codePages = GetCommonCodePages(text); codePages & kIdeographicCodePages) {
    // Ideographic and alphabet pages can be shared at once. FindScriptFace then returns null, and
    // the text goes on to the Unicode font below.
    const CInstalledFont* face = FindScriptFace(codePages);
    if (CFont* font = face ? document.CreateInstalledFont(face->GetName(), kIdentityH) : nullptr) {
      font->SetShowsOnlyItsText();
      return font;
    }
  }
  // CreateUnicodeFont never sees the text, so one font per entry serves all later texts. The key
  // is the entry's address, so a copy of an entry would get a font of its own. A null result is
  // tried again next time.
  CFont*& font = m_unicodeFonts[&entry];
  if (!font) font = CreateUnicodeFont(document, entry);
  return font;
}

bool CAPGenerator::ApplyDefaultAppearance(std::string_view defaultAppearance, std::u16string_view text) {
  CDAParser parser(*GetDocument(), defaultAppearance);
  parser.ParseDefaultAppearance();
  // The font is settled before size and colours, so a failure returns with neither of them set.
  if (!SelectFontForText(parser.GetFontEntry(), text)) {
    ZEB::TraceError(kAnnotationComponent, "Failed to create font.");
    return false;
  }
  const CGraphicsState& state = parser.GetState();
  // A string without a size gives 0, which asks for the text to be fitted.
  SetFontSize(parser.GetFontSize().value_or(0));
  const CPaint stroke = PaintThatShows(*GetDocument(), state.stroke);
  SetDeviceStrokeColorSpace(stroke.colorSpace);
  SetStrokeColor(stroke.color);
  const CPaint fill = PaintThatShows(*GetDocument(), state.fill);
  SetDeviceFillColorSpace(fill.colorSpace);
  SetFillColor(fill.color);
  return true;
}

TTextKind CAPGenerator::GetTextKind() const {
  CFont* font = GetState().font;
  // All four conditions must hold for codes. A simple symbolic font gives Codes for a text stored
  // as bytes, but Unicode once SetTextStoredAsUnicode(true) was called; without a font the answer
  // is Unicode.
  const bool takesCodes = font && !font->IsComposite() && font->IsSymbolicCached() && !m_isTextStoredAsUnicode;
  return takesCodes ? TTextKind::Codes : TTextKind::Unicode;
}

}  // namespace PDF
