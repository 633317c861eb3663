// SPDX-License-Identifier: Apache-2.0
#include "annotations/appearances/da_parser.h"

#include <algorithm>
#include <span>

#include "base/unicode.h"
#include "color/spaces/color_space.h"
#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/simple_font.h"
#include "pdf/document/document.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

// Runs a default appearance string through the content parser to learn its font, size and colours.
// SetFont notes the name and size during the parse, and ParseDefaultAppearance then maps the name
// to a standard font. A font found in the form's default resources decides; otherwise the name is
// compared with the short names, then looked up as a font name, and ends at Helvetica.
const CStandardFont& FindByResourceName(std::string_view name) {
  for (size_t index = 0; index < kStandardFontCount; ++index) {
    const CStandardFont& font = GetStandardFont(static_cast<TStandardFont>(index));
    if (font.shortName == name) return font;
  }
  const CStandardFont* font = FindStandardFont(ZEB::AnsiToWide(name));
  return font ? *font : GetStandardFont(eHelvetica);
}

}  // namespace

CDAParser::CDAParser(CDocument& document, std::string_view defaultAppearance)
    : CContentParser(document, ZEB::MakeObject<ZEB::CMemoryStream>(defaultAppearance)),
      m_fontEntry(&GetStandardFont(eHelvetica)) {}

bool CDAParser::ParseDefaultAppearance() {
  CDocument& document = GetDocument();
  CParserContext context(&document, document.GetAcroForm()["DR"]);
  if (!Parse(&context)) return false;
  if (m_fontName.empty()) return true;

  CFont* font = context.resources.GetFont(&document, m_fontName);
  m_fontEntry = font ? &GetStandardFontFromName(*font) : &FindByResourceName(m_fontName);
  return true;
}

// Readers leave out a colour whose numbers are more than its space has components, where content takes the last ones:
// "0 0 1 sc" in the initial DeviceGray would make the text white, which readers show black.
size_t CDAParser::ExecuteOperator(Token op) {
  const bool strokes = op == Token::SC || op == Token::SCN;
  if (strokes || op == Token::sc || op == Token::scn) {
    const CColorSpace* space = GetState().GetPaint(strokes ? TPaintSide::Stroke : TPaintSide::Fill).colorSpace;
    const std::span<CContentOperand> operands = GetOperands();
    const bool allNumbers =
        std::ranges::all_of(operands, [](const CContentOperand& operand) { return operand.IsNumber(); });
    // In DeviceGray, "0 0 1 sc" has 3 operands for 1 component and is passed over, while "0.5 sc"
    // goes to the base class. The clamp to 0 keeps a negative count from turning into a huge
    // unsigned number, which no operand count would exceed.
    if (space && allNumbers && operands.size() > static_cast<size_t>(std::max(space->GetComponentCount(), 0))) {
      return operands.size();
    }
  }
  return CContentParser::ExecuteOperator(op);
}

// Runs for each font selection in the string, so the last one decides.
void CDAParser::SetFont(std::string_view name, double size) {
  CContentParser::SetFont(name, size);
  m_fontName = name;
  m_fontSize = size;
}

}  // namespace PDF
