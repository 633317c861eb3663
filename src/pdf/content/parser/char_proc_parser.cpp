// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/parser/char_proc_parser.h"

#include <algorithm>

#include "base/scoped_value.h"

namespace PDF {
namespace {

using enum Token;
constexpr Token kLastTokens[] = {EndOfInput, Invalid, d0, d1, BI, BT, Do, TJ, Tj, c, h, l, m, n, v, y};

}  // namespace

bool CCharProcParser::ReadMetrics() {
  CParserContext context(nullptr, {});
  SetContext(&context);
  // Only the metrics are sought here, without the resources that the procedure's names need: what else it holds is
  // reported where the procedure is parsed in full.
  ZEB::IErrorContext* const reports = GetParentContext();
  SetParentContext(nullptr);
  const ZEB::CScopeExit leaveContext([this, reports] {
    SetContext(nullptr);
    SetParentContext(reports);
  });
  Restart(TPageTransform::Omit);
  bool first = true;
  while (std::ranges::find(kLastTokens, ParseOperators()) == std::end(kLastTokens)) first = false;
  m_metrics.first = m_metrics.found && first;
  return m_metrics.found;
}

void CCharProcParser::SetGlyphWidth(double wx, double wy) {
  m_metrics = {.found = true, .colored = true, .wx = wx, .wy = wy};
}

void CCharProcParser::SetGlyphWidthAndBBox(double wx, double wy, double llx, double lly, double urx, double ury) {
  m_metrics = {.found = true, .colored = false, .wx = wx, .wy = wy, .llx = llx, .lly = lly, .urx = urx, .ury = ury};
}

}  // namespace PDF
