// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZEB {
class IErrorContext;
}

namespace PDF {

struct CRichTextStyle {
  enum class TFamily { Helvetica, Times, Courier, Symbol, ZapfDingbats };

  TFamily family = TFamily::Helvetica;
  double size = 12;
  bool bold = false;
  bool italic = false;
  uint32_t color = 0;  // 0x00BBGGRR
  bool underline = false;
  bool underlineWordsOnly = false;
  bool underlineDouble = false;
  bool lineThrough = false;
  // A subscript or a superscript, which is set smaller.
  bool isScript = false;
};

struct CRichTextElement {
  CRichTextStyle style;
  std::u16string text;
};

struct CRichText {
  enum class TAlignment { Left, Right, Center, Justify };

  std::vector<CRichTextElement> elements;
  TAlignment alignment = TAlignment::Left;
  // Some declaration was not understood.
  bool hasStyleWarnings = false;
};

// Reads a rich text string and its default style (ISO 32000-1, 12.7.3.4), and warns of what it has to skip. Nothing if
// the text is not well-formed XML.
std::optional<CRichText> ParseRichText(std::u16string_view xhtml, std::u16string_view defaultStyle,
                                       ZEB::IErrorContext* context);

}  // namespace PDF
