// SPDX-License-Identifier: Apache-2.0
#include "render/pdfdoc/char_proc_type_parser.h"

#include "pdf/content/parser/inline_image_reader.h"
#include "pdf/content/parser/operator_table.h"
#include "pdf/document/resources.h"
#include "pdf/objects/error.h"

namespace PDFDOC {

using PDF::Token;

CCharProcTypeParser::CCharProcTypeParser(PDF::CDocument& document, const ZEB::CStreamPtr& glyphProcedure)
    : CContentParserBase(document, glyphProcedure) {
  CContentParserBase::Start();
}

bool CCharProcTypeParser::Parse(bool& colored, double& width, PDF::CRect& glyphBox, uint32_t flags) {
  m_metricsSeen = m_colorUsed = false;
  m_givenBox = m_glyphBox = glyphBox;

  Start();
  for (Token result = ParseOperators(); result != Token::EndOfInput; result = ParseOperators()) {
    if (result == Token::Invalid) return false;
  }
  if (!m_metricsSeen) return false;

  colored = m_colored && ((flags & kColoredOnlyIfColorUsed) == 0 || m_colorUsed);
  width = m_width;
  if (!colored) glyphBox = m_glyphBox;
  return true;
}

size_t CCharProcTypeParser::ExecuteOperator(Token op) {
  using enum PDF::TOperatorCategory;
  const PDF::TOperatorCategory category = PDF::kOperators[static_cast<size_t>(op)].category;
  // Inline images do not count: ISO 32000-1, 9.6.5 allows image masks in uncoloured glyphs.
  if (category == Color || category == Shading || category == XObject) m_colorUsed = true;

  // The samples of an inline image are no operators: they are passed over whole. Only the size of an image mask, as a
  // glyph has them, is known without the font's resources; for others the reader looks for EI.
  if (op == Token::BI) PDF::CInlineImageReader(*this, PDF::CResources()).Read();
  if (op != Token::d0 && op != Token::d1) return CountOperands();

  const size_t needed = op == Token::d0 ? 2 : 6;
  const std::span<PDF::CContentOperand> operands = GetOperands();
  if (CountOperands(needed) < needed) {
    ReportError(PDF::CError(PDF_E_OPERANDS));
    return kStop;
  }
  const std::span<PDF::CContentOperand> metrics = operands.last(needed);
  m_metricsSeen = true;
  m_colored = op == Token::d0;
  m_width = metrics[0].real;
  // Only the last d0 or d1 counts: after a d0 the glyph box is again the one given.
  m_glyphBox =
      op == Token::d1 ? PDF::CRect(metrics[2].real, metrics[3].real, metrics[4].real, metrics[5].real) : m_givenBox;
  return needed;
}

}  // namespace PDFDOC
