// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "annotations/annotation_types.h"
#include "pdf/content/generator/content_generator_ex.h"

namespace PDF {

struct CStandardFont;

enum class TTextLines : bool { Single, Multiple };
// Q of a field or a free text.
enum class TQuadding { Left, Centered, Right };

// A content writer that also chooses fonts and lays a text out in a rectangle. A font size of 0 means to fit the text.
class CAPGenerator : public CContentGeneratorEx {
 public:
  CAPGenerator(CDocument& document, const CObjectPtr& resources, const ZEB::CStreamPtr& output, TAppearanceFonts fonts);

  // A creator paints device colours in its output spaces.
  void SetDeviceFillColorSpace(CColorSpace* space);
  void SetDeviceStrokeColorSpace(CColorSpace* space);
  // Both set the space along with the colour. False, with nothing set, unless it has 1, 3 or 4 components.
  bool SetFill(const DOC::CColor& color);
  bool SetStroke(const DOC::CColor& color);

  void AppendRect(const CRect& rect) { Rectangle(rect.x1, rect.y1, rect.GetWidth(), rect.GetHeight()); }
  void ClipTo(const CRect& rect);
  // With neither, the path just ends.
  void Paint(bool fill, bool stroke);

  // Makes a font current that looks like the standard font and can show the text. Null if there is none.
  CFont* SelectFontForText(const CStandardFont& entry, std::u16string_view text = {});
  // Takes font, size and colours from a DA string.
  bool ApplyDefaultAppearance(std::string_view defaultAppearance, std::u16string_view text = {});
  // A text stored as Unicode reaches even a symbolic font through its Unicode mapping, while one stored as bytes gives
  // such a font its own codes. It holds for the text that is laid out and shown until it is set again.
  void SetTextStoredAsUnicode(bool isStoredAsUnicode) { m_isTextStoredAsUnicode = isStoredAsUnicode; }
  // Codes for a symbolic simple font and a text not stored as Unicode, else Unicode.
  TTextKind GetTextKind() const;

  // False without a font, or if it lacks a character.
  bool FitText(const CRect& rect, std::u16string_view text, TTextLines lines, TQuadding quadding);
  // Lines at the current size, made smaller where a line would fall below the rectangle: nothing scrolls a free text.
  // False if some text stays outside even at the smallest size, or a character is missing.
  bool FitTextWithin(const CRect& rect, std::u16string_view text, TQuadding quadding);
  // One character in each of `cellCount` cells; false if the font lacks one.
  // A text that was stored as Unicode is mapped to codes through Unicode whatever the font.
  bool ShowCombText(const CRect& rect, std::u16string_view text, int cellCount, bool isStoredAsUnicode);
  // A code of ZapfDingbats, centred.
  void ShowSymbol(const CRect& rect, char16_t code);

 private:
  struct CLine {
    std::u16string_view text;
    double width;
  };

  struct CLayout {
    std::vector<CLine> lines;
    double maxLineWidth = 0;
    double lineHeight = 0;
  };

  CFont* CreateInstalledSubstitute(const CStandardFont& entry, std::u16string_view text);
  CFont* CreateStandardFont(const CStandardFont& entry, std::u16string_view text);
  CLayout LayoutText(const CRect& rect, std::u16string_view text, TTextLines lines, bool shrinkSpacing);
  CLayout FitSingleLine(const CRect& rect, std::u16string_view text);
  CLayout FitMultipleLines(const CRect& rect, std::u16string_view text);
  template <class TFits>
  CLayout SearchSize(const CRect& rect, std::u16string_view text, CLayout layout, const TFits& fits);
  bool IsShownWhole(const CRect& rect, const CLayout& layout) const;
  bool ShowTextLines(const CRect& rect, const CLayout& layout, TTextLines lines, TQuadding quadding);

  TAppearanceFonts m_fonts;
  bool m_isTextStoredAsUnicode = false;
  // For text beyond PDFDocEncoding.
  std::map<const CStandardFont*, CFont*> m_unicodeFonts;
};

// The space in which a document paints colours of a family.
CColorSpace* GetPaintingColorSpace(CDocument& document, DOC::TColorSpaceFamily family);
// Null unless the colour has 1, 3 or 4 components.
CColorSpace* GetPaintingColorSpace(CDocument& document, const DOC::CColor& color);

}  // namespace PDF
