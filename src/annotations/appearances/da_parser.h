// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pdf/content/parser/content_parser.h"

namespace PDF {

struct CStandardFont;

// Reads a default appearance string (ISO 32000-1, 12.7.3.3). It leaves the colours in GetState.
class CDAParser final : public CContentParser {
 public:
  CDAParser(CDocument& document, std::string_view defaultAppearance);

  // Parses with the default resources of the document's form.
  bool ParseDefaultAppearance();

  // The standard font that stands in for the one that the string names; Helvetica if nothing matches.
  const CStandardFont& GetFontEntry() const { return *m_fontEntry; }
  const std::string& GetFontName() const { return m_fontName; }
  // Nothing if the string selects no font; 0 means to fit the text.
  std::optional<double> GetFontSize() const { return m_fontSize; }

  void SetFont(std::string_view name, double size) override;

 protected:
  size_t ExecuteOperator(Token op) override;

 private:
  const CStandardFont* m_fontEntry;
  std::string m_fontName;
  std::optional<double> m_fontSize;
};

}  // namespace PDF
