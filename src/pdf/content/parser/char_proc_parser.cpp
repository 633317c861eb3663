// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/parser/char_proc_parser.h"

#include <algorithm>
#include <span>

#include "base/scoped_value.h"
#include "pdf/document/resources.h"

namespace PDF {
namespace {

using enum Token;
constexpr Token kLastTokens[] = {EndOfInput, Invalid, d0, d1, BI, BT, Do, TJ, Tj, c, h, l, m, n, v, y};
constexpr Token kMetricsTokens[] = {EndOfInput, Invalid, d0, d1};

bool IsOneOf(std::span<const Token> tokens, Token token) { return std::ranges::find(tokens, token) != tokens.end(); }

}  // namespace

bool CCharProcParser::ReadMetrics() { return Scan(Reach::Drawing); }

bool CCharProcParser::FindMetrics() { return Scan(Reach::End); }

bool CCharProcParser::Scan(Reach reach) {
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
  Token last = ParseOperators();
  for (; !IsOneOf(kLastTokens, last); last = ParseOperators()) first = false;
  if (reach == Reach::End && !IsOneOf(kMetricsTokens, last)) {
    first = false;
    while (!IsOneOf(kMetricsTokens, ParseOperators())) {
    }
  }
  m_metrics.first = m_metrics.found && first;
  return m_metrics.found;
}

void CCharProcParser::SetGlyphWidth(double wx, double wy) {
  m_metrics = {.found = true, .colored = true, .wx = wx, .wy = wy};
}

void CCharProcParser::SetGlyphWidthAndBBox(double wx, double wy, double llx, double lly, double urx, double ury) {
  m_metrics = {.found = true, .colored = false, .wx = wx, .wy = wy, .llx = llx, .lly = lly, .urx = urx, .ury = ury};
}

CObjectPtr GetGlyphProcedureResources(const CObjectPtr& procedure, const CObjectPtr& resources) {
  const CObjectPtr own = procedure["Resources"];
  if (!own.IsDictionary()) return resources;
  return resources.IsDictionary() ? JoinResources(own, resources) : own;
}

}  // namespace PDF
