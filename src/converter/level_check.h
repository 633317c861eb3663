// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pdf/objects/compliance.h"
#include "validator/analysis_results.h"

// Levels a and u need what a converter cannot make up: tagging, and the Unicode values of the text.
namespace PDF {

class CConverter;
class CFont;

struct CLevelVerdict {
  enum class TSeverity { None, Mild, Unreachable };

  bool IsReachable() const { return severity != TSeverity::Unreachable; }

  TSeverity severity = TSeverity::None;
  // Of the first of the most severe findings.
  std::u16string message;
};

struct CLevelVerdicts {
  CLevelVerdict a;
  CLevelVerdict u;
};

// Examines the converter's input, after its analysis.
CLevelVerdicts CheckTagging(CConverter& converter, TDocumentFlags documentFlags);
// The highest level of the same part, up to the wanted one, that can be reached.
CCompliance Downgrade(const CCompliance& wanted, const CLevelVerdicts& verdicts);
// Throws PDF_E_DOWNGRADE if the level cannot be reached.
void CheckConformanceRequirements(const CCompliance& target, const CLevelVerdicts& verdicts);

bool IsPrivateUseText(std::u16string_view text);

// Whether the glyphs of a font are symbols, which need no Unicode values. Finding out may open an installed font, so
// the answer is kept.
class CSymbolicFontTest {
 public:
  explicit CSymbolicFontTest(CFont& font) : m_font(font) {}

  bool IsFontSymbolic();

 private:
  CFont& m_font;
  std::optional<bool> m_result;
};

}  // namespace PDF
