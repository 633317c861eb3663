// SPDX-License-Identifier: Apache-2.0
// The colour operators (ISO 32000-1, 8.6.8).

#include "color/spaces/color_space.h"
#include "pdf/document/document.h"
#include "pdf/objects/error.h"
#include "render/pdfdoc/content_stream_parser.h"

namespace PDFDOC {
namespace {

// Carries out the colour operators by writing to the fill or stroke paint of m_state; nothing is
// painted here. Each handler returns the number of operands it used, or the stop value from Fail,
// which ends the parse. The order of operators matters: SC, SCN, sc and scn read as many
// components as the space selected earlier calls for.
constexpr int kUncoloredPaintType = 2;

}  // namespace

size_t CContentStreamParser::ExecuteColorOperator(PDF::Token op) {
  using PDF::Token;
  using enum DOC::TColorSpaceFamily;
  switch (op) {
    case Token::G:
      return SetDeviceColor(TPaintSide::Stroke, eDeviceGray, 1);
    case Token::g:
      return SetDeviceColor(TPaintSide::Fill, eDeviceGray, 1);
    case Token::RG:
      return SetDeviceColor(TPaintSide::Stroke, eDeviceRGB, 3);
    case Token::rg:
      return SetDeviceColor(TPaintSide::Fill, eDeviceRGB, 3);
    case Token::K:
      return SetDeviceColor(TPaintSide::Stroke, eDeviceCMYK, 4);
    case Token::k:
      return SetDeviceColor(TPaintSide::Fill, eDeviceCMYK, 4);
    case Token::CS:
      return SetColorSpace(TPaintSide::Stroke);
    case Token::cs:
      return SetColorSpace(TPaintSide::Fill);
    case Token::SC:
      return SetColor(TPaintSide::Stroke);
    case Token::sc:
      return SetColor(TPaintSide::Fill);
    case Token::SCN:
      return SetPatternColor(TPaintSide::Stroke);
    // The operator scn has no case of its own and arrives here.
    default:
      return SetPatternColor(TPaintSide::Fill);
  }
}

// No Default space stands in for the device space.
size_t CContentStreamParser::SetDeviceColor(TPaintSide side, DOC::TColorSpaceFamily family, size_t count) {
  // The space goes first, so that the components fetched next belong to it and not to the previous
  // space.
  m_state.SetColorSpace(side, GetDocument().GetDeviceColorSpace(family));
  const std::span<double> components = m_state.SetColor(side);
  // Limited to the room that the colour offers; the operator still uses up all its operands.
  ReadNumbers(std::min(count, components.size()), components);
  return count;
}

size_t CContentStreamParser::SetColorSpace(TPaintSide side) {
  const PDF::CContentOperand& name = Operand(0);
  if (!name.IsName()) return Fail(PDF_E_OPNDNAME);
  PDF::CColorSpace* space = m_resources.GetColorSpace(&GetDocument(), name.text);
  if (!space) return Fail(PDF_E_UNKCOLORSPACE, {{"name", name.text}});
  m_state.SetColorSpace(side, space);
  return 1;
}

size_t CContentStreamParser::SetColor(TPaintSide side) {
  const PDF::CColorSpace* space = m_state.GetPaint(side).colorSpace;
  const size_t count = space ? static_cast<size_t>(space->GetComponentCount()) : 0;
  // The count is checked here because MinimumOperands reports 0 for these operators: it depends on
  // the current space. With DeviceCMYK selected, three numbers fail.
  if (!space || CountOperands(count) < count) return Fail(PDF_E_OPERANDS);
  ReadNumbers(count, m_state.SetColor(side));
  return count;
}

// scn takes the components of an uncoloured pattern only, and refuses an unknown one. SCN is lenient: the components
// of the stroke space always stand before the name, and an unknown pattern leaves the pattern empty.
size_t CContentStreamParser::SetPatternColor(TPaintSide side) {
  // With no name on top, the operands are plain components.
  if (Operands().empty() || !Operand(0).IsName()) return SetColor(side);
  const bool isStroke = side == TPaintSide::Stroke;
  const std::string_view name = Operand(0).text;
  const PDF::CObjectPtr pattern = m_resources.GetPattern(name);
  if (!pattern && !isStroke) return Fail(PDF_E_UNKPAT, {{"name", name}});
  const PDF::CColorSpace* space = m_state.GetPaint(side).colorSpace;
  if (!space) return Fail(PDF_E_OPERANDS);

  if (!isStroke && pattern["PaintType"].GetIntegerValue() != kUncoloredPaintType) {
    m_state.SetColor(side, pattern);
    // A pattern that is not uncoloured brings its own colours, so no components are kept beside
    // it.
    m_state.GetPaint(side).color.SetCount(0);
    return 1;
  }
  const auto count = static_cast<size_t>(space->GetComponentCount());
  if (CountOperands(count + 1) < count + 1) return Fail(PDF_E_OPERANDS);
  // Cuts the components out from under the name: for 1 0 0 /P scn over a three-component space,
  // last(4) is 1 0 0 /P and first(3) leaves 1 0 0.
  const PDF::TOperands components = Operands().last(count + 1).first(count);
  std::ranges::transform(components, m_state.SetColor(side, pattern).begin(), &PDF::CContentOperand::real);
  return count + 1;
}

}  // namespace PDFDOC
