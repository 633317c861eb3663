// SPDX-License-Identifier: Apache-2.0
#include "annotations/appearances/rich_text_layout.h"

#include <algorithm>

#include "annotations/appearances/text_cursor.h"
#include "base/error_context.h"
#include "fonts/installed/standard_fonts.h"
#include "pdf/document/document.h"

namespace PDF {
namespace {

// Breaks styled text into lines and writes it to a CAPGenerator. The constructor of
// CRichTextAPGenerator cuts the elements into measured words; Generate then takes them line by
// line from the front with FillLine and shows them with WriteLine. Meanwhile CDecorations collects
// underlines and line-throughs, drawn only after the text object ends, since PDF allows no path
// operators inside one. Words point into the CRichText they were built from, which must therefore
// outlive the layout. The y axis points up, so lines further down have a smaller y.
constexpr double kSideMargin = 2;
constexpr double kTopMargin = 1.4;
// As multiples of the font size.
constexpr double kLinePadding = 0.14;
// At size 20 a single underline lies 1.3 below the baseline and is 0.7 thick; the two lines of a
// double one are 0.4 thick and lie 1.3 and 2.6 below.
constexpr double kUnderlineOffset = 0.065;
constexpr double kSingleLineWidth = 0.035;
constexpr double kDoubleLineWidth = 0.02;

// Serves both measuring and writing, so that lines are broken by the widths of the font that is
// shown. The flags index the tables as 0 or 1, bold first: bold upright Times is kTimes[1][0].
const CStandardFont& ChooseFont(const CRichTextStyle& style) {
  constexpr TStandardFont kHelvetica[2][2] = {{eHelvetica, eHelveticaOblique}, {eHelveticaBold, eHelveticaBoldOblique}};
  constexpr TStandardFont kTimes[2][2] = {{eTimesRoman, eTimesItalic}, {eTimesBold, eTimesBoldItalic}};
  switch (style.family) {
    case CRichTextStyle::TFamily::Times:
      return GetStandardFont(kTimes[style.bold][style.italic]);
    case CRichTextStyle::TFamily::Courier:
      return GetStandardFont(eCourier);
    case CRichTextStyle::TFamily::Symbol:
      return GetStandardFont(eSymbol);
    case CRichTextStyle::TFamily::ZapfDingbats:
      return GetStandardFont(eZapfDingbats);
    default:
      return GetStandardFont(kHelvetica[style.bold][style.italic]);
  }
}

DOC::CColor ToColor(uint32_t rgb) {
  DOC::CColor color;
  color.SetRGB(rgb);
  return color;
}

// A word with the spaces around it, in one style.
struct CRichTextWord {
  // Leaves out the trailing spaces, so a word still fits when only the spaces behind it would
  // cross the right edge.
  double GetFittingWidth() const { return leadingWidth + wordWidth; }
  double GetAscent() const { return style->size * (ChooseFont(*style).ascent / 1000 + kLinePadding); }
  // Counts downwards as negative: the padding is subtracted, FillLine keeps the minimum, and
  // ascent minus descent is the height of a line.
  double GetDescent() const { return style->size * (ChooseFont(*style).descent / 1000 - kLinePadding); }

  const CRichTextStyle* style;
  // Lacks the line break that ended it, so it is empty for a blank line, whose style still gives
  // the line its height.
  std::u16string_view text;
  double leadingWidth;
  double wordWidth;
  double trailingWidth;
  bool endsLine;
};

struct CRichTextLine {
  std::span<const CRichTextWord> words;
  double ascent;
  double descent;
  double remainingWidth;
};

struct CRichTextDecoration {
  enum class TKind { Underline, DoubleUnderline, LineThrough };

  TKind kind;
  uint32_t color;
  double size;
  double xHeight;
  double start;
  double end;
  double baseline;
};

// Needs at least one word and takes the first whatever its width, so that Generate always gets on;
// remainingWidth is then negative if the word is too wide. Others join while they fit: with 60
// left, a gap of 3 and a word of 30 leave 27, which is too little for another gap of 3 and a word
// of 25.
CRichTextLine FillLine(std::span<const CRichTextWord> words, double width) {
  CRichTextLine line{{}, words[0].GetAscent(), words[0].GetDescent(), width - words[0].GetFittingWidth()};
  size_t count = 1;
  for (; count < words.size() && !words[count - 1].endsLine && line.remainingWidth > 0; ++count) {
    const double needed = words[count - 1].trailingWidth + words[count].GetFittingWidth();
    if (needed > line.remainingWidth) break;
    line.remainingWidth -= needed;
    line.ascent = std::max(line.ascent, words[count].GetAscent());
    line.descent = std::min(line.descent, words[count].GetDescent());
  }
  line.words = words.first(count);
  return line;
}

// Collects underlines and line-throughs word by word, and joins those that continue each other.
class CDecorations {
 public:
  using TKind = CRichTextDecoration::TKind;

  // Without this, the first underlined word of a line would stretch the last segment of the line
  // above.
  void BeginLine() {
    m_openUnderlines.clear();
    m_openLineThrough.reset();
  }

  void Add(const CRichTextWord& word, double x, double baseline) {
    const CRichTextStyle& style = *word.style;
    CRichTextDecoration segment{style.underlineDouble ? TKind::DoubleUnderline : TKind::Underline,
                                style.color,
                                style.size,
                                style.size * ChooseFont(style).xHeight / 1000,
                                x,
                                x + word.GetFittingWidth(),
                                baseline};
    if (style.underline && !style.underlineWordsOnly)
      ContinueUnderline(segment);
    else
      m_openUnderlines.clear();
    // Such underlines are not joined: each word has its own segment, which starts after the
    // leading spaces.
    if (style.underlineWordsOnly) m_segments.emplace_back(segment).start += word.leadingWidth;

    segment.kind = TKind::LineThrough;
    if (style.lineThrough)
      ContinueLineThrough(segment);
    else
      m_openLineThrough.reset();
  }

  void Draw(CAPGenerator& generator) const {
    constexpr int kSquareCap = 2, kBevelJoin = 2;
    if (m_segments.empty()) return;
    generator.SaveGraphicsState();
    generator.SetLineCap(kSquareCap);
    generator.SetLineJoin(kBevelJoin);
    for (const CRichTextDecoration& segment : m_segments) {
      const auto appendLine = [&](double offset) {
        generator.MoveTo(segment.start, segment.baseline + offset);
        generator.LineTo(segment.end, segment.baseline + offset);
        generator.ClosePath();
      };
      generator.SetStroke(ToColor(segment.color));
      generator.SetLineWidth(segment.size *
                             (segment.kind == TKind::DoubleUnderline ? kDoubleLineWidth : kSingleLineWidth));
      appendLine(segment.kind == TKind::LineThrough ? 0.6 * segment.xHeight : -kUnderlineOffset * segment.size);
      if (segment.kind == TKind::DoubleUnderline) appendLine(-2 * kUnderlineOffset * segment.size);
      generator.StrokePath();
    }
    generator.RestoreGraphicsState();
  }

 private:
  size_t Append(CRichTextDecoration segment) {
    m_segments.push_back(segment);
    return m_segments.size() - 1;
  }

  // A run may change its colour, but has the thickness of its largest text throughout.
  void ContinueUnderline(const CRichTextDecoration& next) {
    if (m_openUnderlines.empty()) return m_openUnderlines.push_back(Append(next));
    if (CRichTextDecoration& last = m_segments[m_openUnderlines.back()]; last.color != next.color) {
      // The old colour runs on through the spaces up to the new word. The new segment starts with
      // the size of the run so far, which may exceed that of its own text.
      last.end = next.start;
      m_openUnderlines.push_back(
          Append({last.kind, next.color, last.size, last.xHeight, next.start, next.end, last.baseline}));
    }
    // Looked up again, as Append may have moved the segments in memory.
    CRichTextDecoration& current = m_segments[m_openUnderlines.back()];
    current.end = next.end;
    if (next.size <= current.size) return;
    // Thickness and offset both follow from the size, so a run of size 10 that meets a word of
    // size 14 is drawn as 14 from its start.
    for (const size_t index : m_openUnderlines) m_segments[index].size = next.size;
  }

  void ContinueLineThrough(const CRichTextDecoration& next) {
    CRichTextDecoration* last = m_openLineThrough ? &m_segments[*m_openLineThrough] : nullptr;
    const bool continues =
        last && last->color == next.color && last->size == next.size && last->xHeight == next.xHeight;
    // A line-through starts anew when the size or x-height changes, as its height depends on them.
    // The old one is extended up to the new one first, because Append may invalidate `last`.
    if (last) last->end = continues ? next.end : next.start;
    if (!continues) m_openLineThrough = Append(next);
  }

  std::vector<CRichTextDecoration> m_segments;
  std::vector<size_t> m_openUnderlines;
  std::optional<size_t> m_openLineThrough;
};

class CRichTextAPGenerator {
 public:
  CRichTextAPGenerator(CAPGenerator& generator, const CRichText& text)
      : m_generator(generator), m_alignment(text.alignment) {
    for (const CRichTextElement& element : text.elements) BuildWords(element);
  }

  // False when a word lacks glyphs in its font.
  bool Generate(CPoint topLeft, double width) {
    m_generator.BeginText();
    for (std::span<const CRichTextWord> words = m_words; !words.empty();) {
      const CRichTextLine line = FillLine(words, width);
      WriteLine(line, {topLeft.x, topLeft.y - line.ascent});
      topLeft.y -= line.ascent - line.descent;
      words = words.subspan(line.words.size());
    }
    m_generator.EndText();
    m_decorations.Draw(m_generator);
    return m_isComplete;
  }

 private:
  void SelectFont(const CRichTextStyle& style, std::u16string_view text) {
    m_generator.SelectFontForText(ChooseFont(style), text);
    m_generator.SetFontSize(style.size);
  }

  // Tabs take no room.
  double Measure(std::u16string_view text) {
    // The current font and size of the generator apply, so SelectFont has to come first.
    double width = 0;
    for (CTextCursor cursor(text); !cursor.IsAtEnd(); cursor.TakeWhile(u"\t"))
      width += m_generator.GetTextWidth(cursor.TakeUntil(u"\t"), m_generator.GetTextKind());
    return width;
  }

  void BuildWords(const CRichTextElement& element) {
    if (element.text.empty()) return;
    SelectFont(element.style, element.text);
    // "well-known fact" followed by a line break gives "well-", "known " and "fact", the last with
    // endsLine set. Spaces lead a word only at the start of an element or after a line break, as
    // the word before takes them otherwise. Each round consumes at least one character.
    for (CTextCursor cursor(element.text); !cursor.IsAtEnd();) {
      const std::u16string_view start = cursor.GetRest();
      const double leading = Measure(cursor.TakeWhile(u" "));
      double word = Measure(cursor.TakeUntil(u" \r\n-"));
      if (cursor.Consume(u"-")) word += Measure(u"-");
      const double trailing = Measure(cursor.TakeWhile(u" "));
      const std::u16string_view text = start.substr(0, start.size() - cursor.GetRest().size());
      // The pair comes first in the list so that it counts as one break; taken singly, its second
      // half would add a blank line.
      m_words.push_back({&element.style, text, leading, word, trailing, cursor.ConsumeAny({u"\r\n", u"\r", u"\n"})});
    }
  }

  void WriteLine(const CRichTextLine& line, CPoint pen) {
    using enum CRichText::TAlignment;
    if (m_alignment == Right) pen.x += line.remainingWidth;
    if (m_alignment == Center) pen.x += line.remainingWidth / 2;
    // A line that ends at a line break keeps its natural spacing. Otherwise, with 12 left and four
    // words, each of the three gaps grows by 4. A line of several words has no negative remainder,
    // so words are not pulled together.
    const bool isSpread = m_alignment == Justify && line.words.size() > 1 && !line.words.back().endsLine;
    const double extra = isSpread ? line.remainingWidth / (line.words.size() - 1) : 0;

    m_decorations.BeginLine();
    m_generator.SetTextPosition(pen.x, pen.y);
    for (const CRichTextWord& word : line.words) {
      if (word.text.empty()) continue;
      WriteWord(word);
      m_decorations.Add(word, pen.x, pen.y);
      pen.x += word.GetFittingWidth() + word.trailingWidth + extra;
      if (isSpread) m_generator.SetTextPosition(pen.x, pen.y);
    }
  }

  void WriteWord(const CRichTextWord& word) {
    SelectFont(*word.style, word.text);
    m_generator.SetFill(ToColor(word.style->color));
    std::u16string shown(word.text);
    std::erase(shown, u'\t');
    if (m_generator.ShowTextUnicode(shown, {}, m_generator.GetTextKind())) return;
    // The rest of the text is still written; the flag only makes Generate return false.
    m_isComplete = false;
    const std::u16string message = u"Missing glyphs in font '" +
                                   std::u16string(ChooseFont(*word.style).postScriptName) + u"' for text: '" + shown +
                                   u'\'';
    ZEB::ReportError(m_generator.GetDocument()->GetErrorContext(), PDF_W_RICHTEXT, {{"msg", message}});
  }

  CAPGenerator& m_generator;
  CRichText::TAlignment m_alignment;
  std::vector<CRichTextWord> m_words;
  CDecorations m_decorations;
  bool m_isComplete = true;
};

}  // namespace

bool ShowRichText(CAPGenerator& generator, const CRichText& text, const CRect& rect) {
  const double width = rect.GetWidth() - 2 * kSideMargin;
  if (width <= 0) return false;
  return CRichTextAPGenerator(generator, text).Generate({rect.x1 + kSideMargin, rect.y2 - kTopMargin}, width);
}

}  // namespace PDF
