// SPDX-License-Identifier: Apache-2.0
#include "stamps/description/parser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <tuple>

#include "base/ascii.h"
#include "base/checked_size.h"
#include "base/scan.h"
#include "base/scoped_value.h"
#include "base/string.h"
#include "base/tls_error.h"
#include "base/tokenizer.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "streams/input_opener.h"
#include "streams/stream_error_handler.h"
#include "xmp/xml/document.h"

namespace PDF {
namespace {

using TAlignment = CSOpText::TAlignment;
using TText = std::u16string_view;

// The depth of a stamp element below the root, which is 1. The children of a stamp are thus
// visited at depth 3.
constexpr int kStampDepth = 2;
constexpr int kMaxTextDepth = 63;

bool Contains(TText text, TText word) { return text.find(word) != TText::npos; }

// Keeps an absent attribute apart from an empty one, which GetAttribute does not.
std::optional<std::u16string> FindAttribute(const XML::CElement& element, TText name) {
  const XML::CAttr* attribute = element.GetAttributeNode(name);
  return attribute ? std::optional(attribute->GetNodeValue()) : std::nullopt;
}

std::u16string GetAttribute(const XML::CElement& element, TText name) {
  return FindAttribute(element, name).value_or(u"");
}

// The readers leave their target as it is unless the text has enough numbers.

template <size_t Count>
std::optional<std::array<double, Count>> ReadNumbers(TText text) {
  // Six numbers are tried whatever Count is, and surplus ones are ignored: for Count 2, "10 20 30"
  // gives 10 and 20, while "10" gives nothing. The comparison is made in int, so a negative result
  // also counts as too few.
  std::array<double, 6> n{};
  if (ZEB::ScanW(text, u"%lf %lf %lf %lf %lf %lf", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]) < static_cast<int>(Count))
    return std::nullopt;
  std::array<double, Count> numbers;
  std::copy_n(n.begin(), Count, numbers.begin());
  return numbers;
}

void Read(TText text, double& number) {
  if (const auto n = ReadNumbers<1>(text)) number = n->front();
}

void Read(TText text, CPoint& pair) {
  if (const auto n = ReadNumbers<2>(text)) pair = {(*n)[0], (*n)[1]};
}

void Read(TText text, DOC::CColor& color) {
  if (const auto n = ReadNumbers<3>(text)) color = DOC::CColor(*n);
}

// The text gives a corner and a size, but the rectangle holds two corners: "10 20 100 50" becomes
// 10, 20, 110, 70.
void Read(TText text, CRect& rect) {
  if (const auto n = ReadNumbers<4>(text)) {
    const auto [x, y, width, height] = *n;
    rect.x1 = x, rect.y1 = y, rect.x2 = x + width, rect.y2 = y + height;
  }
}

// The value passed in is the default. It comes back unchanged if the attribute is absent or has
// too few numbers.
template <class Value>
Value ReadAttribute(const XML::CElement& element, TText name, Value value = {}) {
  Read(GetAttribute(element, name), value);
  return value;
}

CXOStamp::TScale ParseScale(TText text) {
  if (text.empty() || text == u"none") return CXOStamp::TScale::None;
  if (text == u"relToA4") return CXOStamp::TScale::RelativeToA4;
  if (text == u"shrinkRelToA4") return CXOStamp::TScale::ShrinkRelativeToA4;
  throw CStampError{u"Invalid stamp scale value '" + std::u16string(text) + u"'."};
}

// Combines the flags of a list with commas, so "Print, Locked" sets both bits. Spaces around an
// item and empty items are ignored; the first unknown item throws.
int ParseFlags(TText text) {
  int flags = 0;
  for (ZEB::CTokenizerW items(text, u','); items.HasToken(); items.NextToken()) {
    const TText item = ZEB::Trim(TText(items.GetToken()));
    if (item == u"NoView")
      flags |= CXOStamp::kNoView;
    else if (item == u"Print")
      flags |= CXOStamp::kPrint;
    else if (item == u"ReadOnly")
      flags |= CXOStamp::kReadOnly;
    else if (item == u"Locked")
      flags |= CXOStamp::kLocked;
    else if (!item.empty())
      throw QuotingError(u"Invalid flag: ", item);
  }
  return flags;
}

// The element is read to its end, and the last failure in it is the one that counts.
CXOStamp ParseStampAttributes(const XML::CElement& element) {
  std::optional<CStampError> failure;
  // Keeps the error instead of passing it on, so that the remaining attributes are still read. A
  // later failure replaces an earlier one: with a bad scale and a bad flag, the flag is reported.
  const auto attempt = [&failure](auto read) {
    try {
      read();
    } catch (CStampError& error) {
      failure = std::move(error);
    }
  };
  CXOStamp stamp;
  if (const std::u16string pages = GetAttribute(element, u"page"); !stamp.pages.Parse(pages))
    failure = QuotingError(u"Unable to parse page attribute: ", pages);
  stamp.name = GetAttribute(element, u"name");
  stamp.position = ReadAttribute<CPoint>(element, u"relativepos");
  const auto size = ReadAttribute<CPoint>(element, u"size");
  stamp.width = size.x;
  stamp.height = size.y;
  const std::u16string alignment = GetAttribute(element, u"align");
  // The words are searched within the text, so "center middle" sets both and an unknown word sets
  // neither.
  stamp.isCentered = Contains(alignment, u"center");
  stamp.isInMiddle = Contains(alignment, u"middle");
  attempt([&] { stamp.scale = ParseScale(GetAttribute(element, u"scale")); });
  stamp.autoOrientation = Contains(GetAttribute(element, u"autoorientation"), u"true");
  // Values beyond the range of int32_t end at its limits instead of overflowing in the cast.
  stamp.rotation = ZEB::SaturatingCast<int32_t>(ReadAttribute<double>(element, u"rotate"));
  stamp.opacity = ReadAttribute(element, u"alpha", 1.0);
  stamp.needsTransparency = stamp.opacity < 1;

  // Has to be read before the flags, which are checked against it. An unknown type leaves the
  // default of the stamp.
  const std::u16string type = GetAttribute(element, u"type");
  if (type == u"foreground" || type == u"content") stamp.type = CXOStamp::TType::Foreground;
  if (type == u"background") stamp.type = CXOStamp::TType::Background;
  if (const auto flags = FindAttribute(element, u"flags")) {
    if (stamp.type != CXOStamp::TType::Annotation)
      failure = CStampError{u"Attribute flags allowed for stamps of type annotation only."};
    else
      attempt([&] { stamp.annotationFlags = ParseFlags(*flags); });
  }
  // Thrown only here, once all attributes have been looked at.
  if (failure) throw *failure;
  return stamp;
}

// Looks for the words anywhere in the text: one that holds both "fill" and "stroke" gives
// FillAndStroke, and one with neither gives invisible text.
TStampTextMode ParseTextMode(TText text) {
  using enum TStampTextMode;
  if (Contains(text, u"fill")) return Contains(text, u"stroke") ? FillAndStroke : Fill;
  return Contains(text, u"stroke") ? Stroke : Invisible;
}

void ApplyFontEncoding(CStampTextStyle& style, TText value) {
  // Only the first seven characters count, which is the length of both names, so "WinAnsiEncoding"
  // is accepted too. An unknown encoding is logged and leaves the style as it was.
  const TText start = value.substr(0, TText(u"WinAnsi").size());
  if (ZEB::EqualsIgnoreCase(start, TText(u"WinAnsi")))
    style.isWinAnsi = true;
  else if (!ZEB::EqualsIgnoreCase(start, TText(u"Unicode")))
    ZEB::TraceError(kStamperComponent, "Font encoding not recognized: \"%S\"", value);
}

// The attributes that are named as `others` are the caller's business.
void ApplyStyle(CStampTextStyle& style, const XML::CElement& element, std::initializer_list<TText> others = {}) {
  // Changes just what the element names, so a span keeps the rest of the style around it.
  // Underlining can be added but not taken away by an inner element. For the size, "auto" is
  // tested before the text is read as a number.
  for (const XML::CAttr* attribute = element.GetFirstAttribute(); attribute;
       attribute = attribute->GetNextAttribute()) {
    const std::u16string name = attribute->GetNodeName();
    const std::u16string value = attribute->GetNodeValue();
    if (name == u"fontencoding")
      ApplyFontEncoding(style, value);
    else if (name == u"font")
      style.fontName = value;
    else if (name == u"size" && Contains(value, u"auto"))
      style.fontSize = CStampTextStyle::kAutomaticSize;
    else if (name == u"size")
      Read(value, style.fontSize);
    else if (name == u"mode")
      style.mode = ParseTextMode(value);
    else if (name == u"linewidth")
      Read(value, style.lineWidth);
    else if (name == u"color")
      Read(value, style.color);
    else if (name == u"decoration")
      style.isUnderlined |= Contains(value, u"underline");
    else if (name == u"format")
      style.isFormat = Contains(value, u"true");
    else if (std::ranges::find(others, name) == others.end())
      ZEB::TraceError(kStamperComponent, "Unknown attribute \"%S\" in \"%S\" element.", name, element.GetNodeName());
  }
}

// The word for the centre is tested first and wins if both occur; with neither, the text is
// aligned to the start.
TAlignment ParseAlignment(TText text, TText center, TText end) {
  return Contains(text, center) ? TAlignment::Center : Contains(text, end) ? TAlignment::End : TAlignment::Start;
}

// Gives nothing if the numbers of a translation or a matrix are incomplete. A rotation always
// succeeds, with 0 for a missing angle or origin.
std::optional<CTransformMatrix> ParseTransform(const XML::CElement& element, TText name) {
  CTransformMatrix matrix;
  if (name == u"translate") {
    const auto offset = ReadNumbers<2>(GetAttribute(element, u"offset"));
    if (!offset) return std::nullopt;
    matrix.Translate((*offset)[0], (*offset)[1]);
  } else if (name == u"rotate") {
    const auto origin = ReadAttribute<CPoint>(element, u"origin");
    // The two translations around the rotation keep the origin in its place. Without them the
    // content would turn about the point 0, 0.
    matrix.Translate(origin.x, origin.y);
    // Rounded to a whole number first, so 44.6 turns by 45.
    matrix.Rotate(ZEB::SaturatingCast<int>(std::round(ReadAttribute<double>(element, u"angle"))));
    matrix.Translate(-origin.x, -origin.y);
  } else {
    const auto numbers = ReadNumbers<6>(GetAttribute(element, u"matrix"));
    if (!numbers) return std::nullopt;
    matrix = std::make_from_tuple<CTransformMatrix>(*numbers);
  }
  return matrix;
}

CSOpRectangle ParseRectangle(const XML::CElement& element, bool isFilled) {
  return {isFilled, ReadAttribute(element, u"alpha", 1.0), ReadAttribute<CRect>(element, u"rect"),
          ReadAttribute(element, u"linewidth", 1.0), ReadAttribute(element, u"color", DOC::CColor{0, 0, 0})};
}

CSOpImage ParseImage(const XML::CElement& element) {
  // The older of the two names is asked only if src is absent; an empty src does not fall back to
  // filename and ends in the error below.
  const std::u16string location = FindAttribute(element, u"src").value_or(GetAttribute(element, u"filename"));
  if (location.empty()) throw CStampError{u"Required attribute src missing in element <image>."};

  // The stream outlives any handler that could be given to it.
  CSOpImage image{ZEB::OpenInputStream(location), ReadAttribute<CRect>(element, u"rect")};
  // Opening reports failure through the state of the stream, and the reason is fetched from the
  // error of this thread.
  if (!ZEB::IsUsable(image.source)) {
    const std::u16string reason = ZEB::CTLSError::Get().GetMessage();
    throw CStampError{u"Unable to read image " + location + (reason.empty() ? u"." : u": " + reason)};
  }
  // A missing or unknown value leaves the default compression of the operator.
  const std::u16string compression = GetAttribute(element, u"compression");
  if (compression == u"DCT") image.compression = CSOpImage::TCompression::DCT;
  if (compression == u"Flate") image.compression = CSOpImage::TCompression::Flate;
  if (compression == u"CCITTFax") image.compression = CSOpImage::TCompression::CCITTFax;
  return image;
}

// Turns the elements inside a stamp into its operators.
class CXOStampParser {
 public:
  // Keeps a reference, so the stamp must stay where it is until the visit is over.
  explicit CXOStampParser(CXOStamp& stamp) : m_stamp(stamp) {}

  void VisitChildren(const XML::CElement& parent) {
    // Goes back to the old depth when the visit ends, also if an exception ends it.
    const ZEB::CScopedValue depth(m_depth, m_depth + 1);
    // Character data counts only while a <text> element is open; elsewhere, such as the white
    // space between operators, it is skipped.
    for (const XML::CNode* node = parent.GetFirstChild(); node; node = node->GetNextSibling()) {
      if (const auto* element = dynamic_cast<const XML::CElement*>(node))
        VisitElement(*element);
      else if (m_text && node->GetNodeType() == XML::TNodeType::eText)
        AddText(node->GetNodeValue());
    }
  }

 private:
  // Where the text inside a text element goes.
  struct COpenText {
    // An index rather than a pointer, because operators added inside the text can make the vector
    // move its elements.
    size_t operatorIndex;
    size_t lineIndex;
  };

  void VisitElement(const XML::CElement& element) {
    const std::u16string name = element.GetNodeName();
    const bool isText = name == u"text" || name == u"filltext" || name == u"stroketext";
    // The limit holds for text elements and for whatever is inside an open <text>. The deepest
    // level that passes is 63.
    if ((m_text || isText) && m_depth > kMaxTextDepth) throw CStampError{u"Operator nesting level too deep."};

    // Both members are set to the value that they have, just to get it back at the end of the
    // element. What OpenText, OpenSpan or OpenLink change thus holds for the children but not for
    // the siblings.
    const ZEB::CScopedValue style(m_style, m_style);
    const ZEB::CScopedValue link(m_link, m_link);
    const bool isTransform = name == u"translate" || name == u"rotate" || name == u"transform";
    if (isTransform)
      OpenTransform(element, name);
    else if (isText)
      OpenText(element, name);
    else if (name == u"span")
      OpenSpan(element);
    else if (name == u"link")
      OpenLink(element);
    else if (name == u"image")
      Add(ParseImage(element));
    else if (name == u"fillrectangle" || name == u"strokerectangle")
      Add(ParseRectangle(element, name == u"fillrectangle"));
    else
      throw QuotingError(u"Invalid stamp operator ", name);

    // Comes after the operator of the element itself, so that a transform or image precedes what
    // is nested in it.
    VisitChildren(element);
    // Matches the CSOpSave from OpenTransform, which is added for every transform element, so that
    // the two stay balanced.
    if (isTransform) Add(CSOpRestore{});
    // From here on, characters are ignored again and <span> and <link> are refused.
    if (isText) m_text.reset();
  }

  // Built in place: a variant moved into the vector would be copied member by member for nothing.
  template <class TOperation>
  void Add(TOperation&& operation) {
    m_stamp.operators.emplace_back(std::forward<TOperation>(operation));
  }

  void OpenTransform(const XML::CElement& element, TText name) {
    Add(CSOpSave{});
    // With unreadable numbers the children are drawn untransformed, between the same save and
    // restore.
    if (const auto matrix = ParseTransform(element, name)) Add(CSOpTransform{*matrix});
  }

  void OpenText(const XML::CElement& element, TText name) {
    // Starts from a fresh style instead of the surrounding one. The mode follows the element name,
    // and a mode attribute can still replace it.
    m_style = {.mode = name == u"stroketext" ? TStampTextMode::Stroke : TStampTextMode::Fill};
    ApplyStyle(m_style, element, {u"text", u"position", u"align"});

    CSOpText text;
    Read(GetAttribute(element, u"position"), text.anchor);
    const std::u16string alignment = GetAttribute(element, u"align");
    text.horizontal = ParseAlignment(alignment, u"center", u"right");
    text.vertical = ParseAlignment(alignment, u"middle", u"bottom");
    const std::u16string lines = GetAttribute(element, u"text");
    // Splits the attribute at line feeds: "a\nb" gives two lines, "a\n" gives "a" and an empty
    // line, and an empty attribute gives none. In the last round `end` is npos, and substr takes
    // the rest.
    for (size_t start = 0, end = 0; !lines.empty() && end != TText::npos; start = end + 1) {
      end = lines.find(u'\n', start);
      text.lines.push_back({{{m_style, lines.substr(start, end - start)}}});
    }
    // The size before the operator is added is the index that it will get, so nothing may be added
    // in between. Character data starts on a new line after those of the attribute. The other two
    // text elements take no character data.
    if (name == u"text") m_text = {m_stamp.operators.size(), text.lines.size()};
    Add(std::move(text));
  }

  void OpenSpan(const XML::CElement& element) {
    if (!m_text) throw CStampError{u"Element <span> not allowed outside <ps:text>."};
    ApplyStyle(m_style, element);
  }

  void OpenLink(const XML::CElement& element) {
    if (!m_text) throw CStampError{u"Element <link> not allowed outside <ps:text>."};
    const auto uri = FindAttribute(element, u"uri");
    if (!uri) throw CStampError{u"Required attribute uri missing in element <ps:link>."};
    // The size before the insertion is the index of the new entry. Spans refer to it by that
    // number until the link element ends.
    m_link = m_stamp.links.size();
    m_stamp.links.push_back({ZEB::WideToAnsi(*uri)});
  }

  void AddText(TText characters) {
    std::vector<CSOpTextLine>& lines = std::get<CSOpText>(m_stamp.operators[m_text->operatorIndex]).lines;
    // The line number moves on only at a line break. After the last piece it stays, so the next
    // text node or span continues the same line.
    for (;; ++m_text->lineIndex) {
      const size_t end = characters.find_first_of(u"\r\n");
      // Adds the line when its first span arrives. Since no line lies beyond lineIndex, the last
      // one is the current one.
      lines.resize(m_text->lineIndex + 1);
      lines.back().spans.push_back({m_style, std::u16string(characters.substr(0, end)), m_link});
      if (end == TText::npos) return;
      // A carriage return with a line feed is one break: "ab\r\ncd" puts "ab" and "cd" on adjacent
      // lines, with no empty one between them.
      characters.remove_prefix(end + (characters.substr(end).starts_with(u"\r\n") ? 2 : 1));
    }
  }

  CXOStamp& m_stamp;
  int m_depth = kStampDepth;
  CStampTextStyle m_style;
  // Set only while a <text> element is open.
  std::optional<COpenText> m_text;
  size_t m_link = CSOpTextSpan::kNoLink;
};

}  // namespace

std::vector<CXOStamp> ParseStampDescription(const ZEB::CStreamPtr& xml) {
  ZEB::CAPIErrorHandler errors;
  const auto document = ZEB::MakeObject<XML::CDocument>(xml, XML::SParseOptions(), nullptr, &errors);
  const XML::CElement* root = document->IsValid() ? document->GetDocumentElement() : nullptr;
  // A document that is invalid or has no root throws, with the message of the parser if it left
  // one.
  if (!root) throw CStampError{std::u16string(ZEB::ViewOf(errors.GetLastCode() ? errors.GetErrorMessage() : nullptr))};

  std::vector<CXOStamp> stamps;
  for (const XML::CElement* element = root->GetFirstChildElement(); element;
       element = element->GetNextSiblingElement()) {
    // Other elements below the root are skipped without an error, unlike unknown elements inside a
    // stamp.
    if (!element->NameEquals(u"stamp")) continue;
    // The reference holds until the next stamp is added, which may move the vector. The parser
    // below is finished by then.
    CXOStamp& stamp = stamps.emplace_back(ParseStampAttributes(*element));
    if (stamp.name.empty())
      ZEB::TraceInfo(kStamperComponent, "Parsing stamp %d", stamps.size());
    else
      ZEB::TraceInfo(kStamperComponent, "Parsing stamp \"%S\"", stamp.name);
    // An error in any stamp leaves this function as an exception, so the caller gets either all
    // stamps or none.
    CXOStampParser(stamp).VisitChildren(*element);
  }
  return stamps;
}

}  // namespace PDF
