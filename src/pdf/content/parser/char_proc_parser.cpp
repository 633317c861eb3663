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
  const ZEB::CScopeExit leaveContext([this] { SetContext(nullptr); });
  Restart(TPageTransform::Omit);
  while (std::ranges::find(kLastTokens, ParseOperators()) == std::end(kLastTokens)) {
  }
  return m_metrics.found;
}

void CCharProcParser::SetGlyphWidth(double wx, double wy) {
  m_metrics = {.found = true, .colored = true, .wx = wx, .wy = wy};
}

void CCharProcParser::SetGlyphWidthAndBBox(double wx, double wy, double llx, double lly, double urx, double ury) {
  m_metrics = {.found = true, .colored = false, .wx = wx, .wy = wy, .llx = llx, .lly = lly, .urx = urx, .ury = ury};
}

}  // namespace PDF
