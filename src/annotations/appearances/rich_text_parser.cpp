// SPDX-License-Identifier: Apache-2.0
#include "annotations/appearances/rich_text_parser.h"

#include "annotations/appearances/text_cursor.h"
#include "base/error_context.h"
#include "base/scan.h"
#include "base/unicode.h"
#include "streams/memory_stream.h"
#include "xmp/xml/document.h"

namespace PDF {
namespace {

using TText = std::u16string_view;

constexpr TText kBlanks = u" \t\n\r";

void Warn(ZEB::IErrorContext* context, TText problem, TText subject) {
  ZEB::ReportError(context, PDF_W_RICHTEXT,
                   {{"msg", std::u16string(problem) + u": '" + std::u16string(subject) + u'\''}});
}

// Reads the declarations of one style string. Each Read function tells whether it understood the value.
class CStyleParser {
 public:
  // Writes straight into the style and text it is given: a declaration overrides what was
  // inherited, and one that is absent leaves it alone.
  CStyleParser(TText declarations, CRichTextStyle& style, CRichText& text)
      : m_cursor(declarations), m_style(style), m_text(text) {}

  void Parse(ZEB::IErrorContext* context) {
    while (m_cursor.TakeWhile(u" \t\n\r;"), !m_cursor.IsAtEnd()) {
      const CProperty* property = ReadName();
      const CTextCursor value = m_cursor;
      if (property && (this->*property->read)()) continue;
      // Back to the start of the value, so that the warning quotes it whole. TakeUntil in the call
      // below also skips the declaration, without which the loop would not end.
      m_cursor = value;
      m_text.hasStyleWarnings = true;
      const std::u16string name = property ? std::u16string(property->name) + u' ' : u"";
      Warn(context, u"Ignoring unknown or malformed " + name + u"style", m_cursor.TakeUntil(u";"));
    }
    // Left until all declarations are read, so that a font-size after vertical-align is scaled
    // too: 12 becomes 8.
    if (m_style.isScript) m_style.size *= 2.0 / 3;
  }

 private:
  struct CProperty {
    TText name;
    bool (CStyleParser::*read)();
  };

  const CProperty* ReadName() {
    // Names are matched as prefixes in this order, so "font" must stay behind the longer names: it
    // would also match the start of "font-size".
    static constexpr CProperty kProperties[] = {
        {u"color", &CStyleParser::ReadColor},
        {u"font-family", &CStyleParser::ReadFamily},
        {u"font-size", &CStyleParser::ReadSize},
        {u"font-stretch", &CStyleParser::ReadStretch},
        {u"font-style", &CStyleParser::ReadSlant},
        {u"font-weight", &CStyleParser::ReadWeight},
        {u"font", &CStyleParser::ReadFont},
        {u"line-height", &CStyleParser::ReadLineHeight},
        {u"text-align", &CStyleParser::ReadAlignment},
        {u"text-decoration", &CStyleParser::ReadDecorations},
        {u"vertical-align", &CStyleParser::ReadVerticalAlignment},
    };
    for (const CProperty& property : kProperties) {
      if (!m_cursor.Consume(property.name)) continue;
      m_cursor.TakeWhile(u" \t\n\r:");
      return &property;
    }
    // The cursor still stands at the unknown name, so the warning in Parse shows the name along
    // with its value.
    return nullptr;
  }

  // Puts red in the lowest byte, the order of CRichTextStyle::color: "#FF8000" and
  // "rgb(255,128,0)" both give 0x0080FF.
  bool ReadColor() {
    const bool isHexadecimal = m_cursor.Consume(u"#");
    if (!isHexadecimal && !m_cursor.Consume(u"rgb")) return false;
    // The components of rgb stand between two characters of any kind, normally parentheses.
    if (!isHexadecimal && m_cursor.Take(1).empty()) return false;
    m_style.color = 0;
    for (const int shift : {0, 8, 16}) {
      if (!isHexadecimal && shift != 0) m_cursor.TakeWhile(u" ,");
      const auto component = isHexadecimal ? m_cursor.TakeInteger(16, 2, 2) : m_cursor.TakeInteger(10, 1, 4);
      // A larger component would spill into the bits of the next one.
      if (!component || *component > UINT8_MAX) return false;
      m_style.color |= *component << shift;
    }
    return isHexadecimal || !m_cursor.Take(1).empty();
  }

  bool ReadFamily() {
    using enum CRichTextStyle::TFamily;
    if (m_cursor.ConsumeAny({u"helvetica", u"Helvetica", u"sans", u"arial", u"Arial"}))
      m_style.family = Helvetica;
    else if (m_cursor.ConsumeAny({u"times", u"Times"}))
      m_style.family = Times;
    else if (m_cursor.ConsumeAny({u"courier", u"Courier"}))
      m_style.family = Courier;
    else if (m_cursor.ConsumeAny({u"symbol", u"Symbol"}))
      m_style.family = Symbol;
    else if (m_cursor.Consume(u"ZapfDingbats"))
      m_style.family = ZapfDingbats;
    else
      return false;
    // Drops the rest of the name, as in "times,serif", but stops at a space, after which a font
    // declaration may go on with a size.
    m_cursor.TakeUntil(u" ;");
    return true;
  }

  // Digits with a fraction after one ".", or a fraction alone. The number counts even if its unit is not understood.
  bool ReadPoints(double& length) {
    // Works on a copy, so that m_cursor moves only past a complete length. `length` is set before
    // the unit is checked: "12px" stores 12 but returns false, and Parse warns.
    CTextCursor cursor = m_cursor;
    const TText whole = cursor.TakeWhile(u"0123456789");
    const TText fraction = cursor.Consume(u".") ? cursor.TakeWhile(u"0123456789") : TText();
    // Always has a point, so that one format reads all forms: "12" becomes "12." and ".5" stays as
    // it is.
    const std::u16string number = std::u16string(whole) + u'.' + std::u16string(fraction);
    if (whole.empty() && fraction.empty()) return false;
    if (ZEB::ScanW(number, u"%lf", &length) != 1) return false;
    cursor.TakeWhile(kBlanks);
    if (!cursor.Consume(u"pt")) return false;
    m_cursor = cursor;
    return true;
  }

  // Without a match the flag keeps its value and the cursor its place, so ReadFont can go on to
  // the next reader.
  bool ReadSwitch(bool& flag, std::initializer_list<TText> on, std::initializer_list<TText> off) {
    if (m_cursor.ConsumeAny(on))
      flag = true;
    else if (m_cursor.ConsumeAny(off))
      flag = false;
    else
      return false;
    return true;
  }

  bool ReadSize() { return ReadPoints(m_style.size); }
  bool ReadStretch() { return m_cursor.Consume(u"normal"); }
  bool ReadSlant() { return ReadSwitch(m_style.italic, {u"italic"}, {u"normal"}); }
  bool ReadWeight() {
    return ReadSwitch(m_style.bold, {u"bold", u"700", u"800", u"900"},
                      {u"normal", u"100", u"200", u"300", u"400", u"500", u"600"});
  }

  // Takes up to four parts in any order, such as "italic bold 10pt times", and stops at the first
  // it cannot read. Parse then tries what is left as the next declaration.
  bool ReadFont() {
    constexpr int kMaxParts = 4;
    int parts = 0;
    while (parts < kMaxParts &&
           (m_cursor.TakeWhile(kBlanks), ReadFamily() || ReadSlant() || ReadWeight() || ReadSize()))
      ++parts;
    return parts > 0;
  }

  // The fonts decide the height of a line.
  bool ReadLineHeight() {
    double ignored = 0;
    return ReadPoints(ignored);
  }

  // Alignment belongs to the whole text and not to a style, so the last one read wins, even if it
  // stands in a span.
  bool ReadAlignment() {
    using enum CRichText::TAlignment;
    if (m_cursor.Consume(u"left"))
      m_text.alignment = Left;
    else if (m_cursor.Consume(u"right"))
      m_text.alignment = Right;
    else if (m_cursor.Consume(u"center"))
      m_text.alignment = Center;
    else if (m_cursor.Consume(u"justify"))
      m_text.alignment = Justify;
    else
      return false;
    return true;
  }

  // "double word" has to be tried before "double", which is a prefix of it.
  bool ReadDecoration() {
    CRichTextStyle& style = m_style;
    if (m_cursor.Consume(u"underline"))
      style.underline = true;
    else if (m_cursor.Consume(u"double word"))
      style.underline = style.underlineWordsOnly = style.underlineDouble = true;
    else if (m_cursor.Consume(u"word"))
      style.underline = style.underlineWordsOnly = true;
    else if (m_cursor.Consume(u"double"))
      style.underline = style.underlineDouble = true;
    else if (m_cursor.Consume(u"line-through"))
      style.lineThrough = true;
    else
      return false;
    return true;
  }

  bool ReadDecorations() {
    // Replaces the inherited decorations instead of adding to them. Up to two are read, as in
    // "underline line-through", and the second is optional.
    m_style.underline = m_style.underlineWordsOnly = m_style.underlineDouble = m_style.lineThrough = false;
    if (!ReadDecoration()) return false;
    m_cursor.TakeWhile(u" ");
    ReadDecoration();
    return true;
  }

  // A shift makes a subscript or a superscript, also in a unit other than points; a keyword such as baseline does not.
  bool ReadVerticalAlignment() {
    m_cursor.Consume(u"-");
    if (m_cursor.TakeWhile(u"0123456789.").empty()) return false;
    m_style.isScript = true;
    m_cursor.TakeWhile(kBlanks);
    return m_cursor.Consume(u"pt");
  }

  CTextCursor m_cursor;
  CRichTextStyle& m_style;
  CRichText& m_text;
};

// The XML reader bounds the depth.
void ReadElement(const XML::CElement& element, CRichTextStyle style, CRichText& text, ZEB::IErrorContext* context) {
  // The style is a copy, so changes to it reach the children but not the siblings: "a<b>b</b>c"
  // inside a paragraph gives three elements, of which only the second gains bold.
  const std::u16string name = element.GetNodeName();
  if (name == u"body" || name == u"p" || name == u"span") {
    if (const XML::CAttr* declarations = element.GetAttributeNode(u"style"))
      CStyleParser(declarations->GetNodeValue(), style, text).Parse(context);
  } else if (name == u"br") {
    // The layout turns this into a word that ends its line.
    text.elements.push_back({style, u"\n"});
  } else if (name == u"i") {
    style.italic = true;
  } else if (name == u"b") {
    style.bold = true;
  } else {
    // Only the tag is ignored: its children are read below with the inherited style.
    Warn(context, u"Ignoring unknown element", name);
  }

  for (const XML::CNode* node = element.GetFirstChild(); node; node = node->GetNextSibling()) {
    if (const auto* child = dynamic_cast<const XML::CElement*>(node))
      ReadElement(*child, style, text, context);
    else if (node->GetNodeType() == XML::TNodeType::eText)
      text.elements.push_back({style, node->GetNodeValue()});
  }
}

}  // namespace

std::optional<CRichText> ParseRichText(std::u16string_view xhtml, std::u16string_view defaultStyle,
                                       ZEB::IErrorContext* context) {
  // The reader gets UTF-8 whatever the XML declaration says, hence ignoreDeclaredEncoding: a text
  // that declares UTF-16 would otherwise be misread.
  const auto utf8 = ZEB::MakeObject<ZEB::CMemoryStream>(std::string_view(ZEB::WideToAnsi(xhtml)));
  const auto document =
      ZEB::MakeObject<XML::CDocument>(utf8, XML::SParseOptions{.ignoreDeclaredEncoding = true}, nullptr, context);
  CRichText text;
  CRichTextStyle style;
  // Comes before the elements, which inherit the result and may override it. Its alignment and
  // warnings go into the same CRichText as theirs.
  CStyleParser(defaultStyle, style, text).Parse(context);

  const XML::CElement* root = document->IsValid() ? document->GetDocumentElement() : nullptr;
  if (!root) {
    ZEB::ReportError(context, PDF_E_RICHTEXT);
    return std::nullopt;
  }
  ReadElement(*root, style, text, context);
  return text;
}

}  // namespace PDF
