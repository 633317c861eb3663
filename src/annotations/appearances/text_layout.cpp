// SPDX-License-Identifier: Apache-2.0
// How CAPGenerator breaks a text into lines, sizes it and sets it in a rectangle.

#include <algorithm>
#include <cmath>
#include <numeric>

#include "annotations/appearances/generator.h"
#include "fonts/installed/standard_fonts.h"

namespace PDF {
namespace {

constexpr double kPreferredSize = 12;
constexpr double kMinSize = 4;
// As multiples of the font size.
constexpr double kLineHeight = 1.15;
constexpr double kAscent = 0.75;

// Room around a text, which grows with the font.
struct CMargin {
  constexpr double At(double size) const { return perPoint * size + fixed; }

  double perPoint;
  double fixed;
};

constexpr CMargin kSide{0.025, 1.7};
constexpr CMargin GetTop(TTextLines lines) {
  return lines == TTextLines::Single ? CMargin{0.32, 0.0005} : CMargin{0.4, 2};
}
constexpr CMargin GetBottom(TTextLines lines) {
  return lines == TTextLines::Single ? CMargin{-0.05, 0.0005} : CMargin{0.8, 6};
}

double GetRequiredHeight(double textHeight, double size, TTextLines lines) {
  return textHeight + GetTop(lines).At(size) + GetBottom(lines).At(size);
}

// The largest size at which `lineCount` lines, with the margins of a single-line field, fit the height of `rect`.
double GetSingleLineHeightLimit(const CRect& rect, size_t lineCount = 1) {
  constexpr CMargin kTop = GetTop(TTextLines::Single);
  constexpr CMargin kBottom = GetBottom(TTextLines::Single);
  return (rect.GetHeight() - kTop.fixed - kBottom.fixed) / (lineCount * kLineHeight + kTop.perPoint + kBottom.perPoint);
}

struct CBreak {
  size_t end;
  size_t next;
};

// Where the line that starts at `start` ends, and where the one after it starts.
CBreak FindBreak(std::u16string_view text, std::span<const double> widths, size_t start, double maxWidth) {
  const auto afterSpace = [&](size_t position) { return position + text.substr(position).starts_with(u' '); };
  size_t lastSpace = text.npos;
  double width = 0;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') return {i, i + (text.substr(i).starts_with(u"\r\n") ? 2 : 1)};
    width += widths[i];
    if (width > maxWidth) {
      // The character that does not fit is not yet part of the line, even when it is a space.
      if (lastSpace != text.npos) return {lastSpace, afterSpace(lastSpace + 1)};
      const size_t end = std::max(i, start + 1);
      return {end, afterSpace(end)};
    }
    if (text[i] == u' ') lastSpace = i;
  }
  return {text.size(), text.size()};
}

double GetFirstBaseline(const CRect& rect, double size, double textHeight, TTextLines lines) {
  const double height = rect.GetHeight();
  const double ascent = kAscent * size;
  const double top = GetTop(lines).At(size);
  const double spare = height - GetRequiredHeight(textHeight, size, lines);
  if (lines == TTextLines::Single && spare >= 0) return rect.y2 - ascent - top - spare / 2;
  if (height > 2 * top + ascent) return rect.y2 - ascent - top;
  if (height > ascent) return rect.y2 - ascent - (height - ascent) / 2;
  return rect.y1 + 0.2898 * size + 0.25;
}

double GetLineStart(const CRect& rect, double lineWidth, double margin, TTextLines lines, TQuadding quadding) {
  const double left = rect.x1 + margin;
  double x = left;
  if (quadding == TQuadding::Centered) x = rect.x1 + (rect.GetWidth() - lineWidth) / 2;
  if (quadding == TQuadding::Right) x = rect.x2 - lineWidth - margin;
  // Of a single line that is too long, the start is what shows.
  return lines == TTextLines::Single ? std::max(x, left) : x;
}

}  // namespace

bool CAPGenerator::FitText(const CRect& rect, std::u16string_view text, TTextLines lines, TQuadding quadding) {
  if (!GetState().font) return false;
  const CLayout layout = GetState().fontSize != 0      ? LayoutText(rect, text, lines, true)
                         : lines == TTextLines::Single ? FitSingleLine(rect, text)
                                                       : FitMultipleLines(rect, text);
  return ShowTextLines(rect, layout, lines, quadding);
}

CAPGenerator::CLayout CAPGenerator::LayoutText(const CRect& rect, std::u16string_view text, TTextLines lines,
                                               bool shrinkSpacing) {
  const double size = GetState().fontSize;
  std::vector<double> widths(text.size());
  MeasureText(text, widths, GetTextKind());

  CLayout layout{.lineHeight = kLineHeight * size};
  const double maxWidth = lines == TTextLines::Single ? HUGE_VAL : rect.GetWidth() - 2 * kSide.At(size);
  for (size_t start = 0; start < text.size();) {
    const auto [end, next] = FindBreak(text, widths, start, maxWidth);
    const double width = std::accumulate(widths.begin() + start, widths.begin() + end, 0.0);
    layout.lines.push_back({text.substr(start, end - start), width});
    layout.maxLineWidth = std::max(layout.maxLineWidth, width);
    start = next;
  }

  if (shrinkSpacing && layout.lines.size() > 1) {
    const double fitting = (rect.GetHeight() - GetTop(lines).At(size) - size) / (layout.lines.size() - 1);
    if (fitting < layout.lineHeight) layout.lineHeight = std::max(size, fitting);
  }
  return layout;
}

// Width and height are both linear in the size.
CAPGenerator::CLayout CAPGenerator::FitSingleLine(const CRect& rect, std::u16string_view text) {
  SetFontSize(kPreferredSize);
  const CLayout trial = LayoutText(rect, text, TTextLines::Single, false);
  const double byWidth =
      (rect.GetWidth() - 2 * kSide.fixed) / (trial.maxLineWidth / kPreferredSize + 2 * kSide.perPoint);
  const double byHeight = GetSingleLineHeightLimit(rect, trial.lines.size());
  SetFontSize(std::max(kMinSize, std::min(byWidth, byHeight)));
  return LayoutText(rect, text, TTextLines::Single, false);
}

CAPGenerator::CLayout CAPGenerator::FitMultipleLines(const CRect& rect, std::u16string_view text) {
  SetFontSize(kPreferredSize);
  return SearchSize(rect, text, LayoutText(rect, text, TTextLines::Multiple, false), [&](const CLayout& layout) {
    const double size = GetState().fontSize;
    return layout.maxLineWidth + 2 * kSide.At(size) <= rect.GetWidth() &&
           GetRequiredHeight(layout.lines.size() * layout.lineHeight, size, TTextLines::Multiple) <= rect.GetHeight();
  });
}

// The lines depend on the size, so it is searched for in ever finer steps, starting from the current size.
template <class TFits>
CAPGenerator::CLayout CAPGenerator::SearchSize(const CRect& rect, std::u16string_view text, CLayout layout,
                                               const TFits& fits) {
  constexpr int kMaxSteps = 9;
  double size = GetState().fontSize;
  if (fits(layout)) return layout;
  for (int step = 1; step <= kMaxSteps && size != kMinSize; ++step) {
    size = std::max(kMinSize, size * (1 + std::ldexp(fits(layout) ? 1 : -1, -step)));
    SetFontSize(size);
    layout = LayoutText(rect, text, TTextLines::Multiple, true);
  }
  return layout;
}

bool CAPGenerator::FitTextWithin(const CRect& rect, std::u16string_view text, TQuadding quadding) {
  if (!GetState().font) return false;
  if (GetState().fontSize == 0) return FitText(rect, text, TTextLines::Multiple, quadding);
  const auto fits = [&](const CLayout& layout) { return IsShownWhole(rect, layout); };
  const double given = GetState().fontSize;
  CLayout layout = SearchSize(rect, text, LayoutText(rect, text, TTextLines::Multiple, true), fits);
  if (!fits(layout) || GetState().fontSize < given) {
    // The search may end just above a size that fits, or never come down from a huge one. Where it ends on one that
    // fits, it has come down to half the size at first and climbs back at most to four fifths of it, so the largest
    // size that fits is sought between that one and the size of DA.
    constexpr int kMaxSteps = 20;
    double low = fits(layout) ? GetState().fontSize : kMinSize, high = given;
    for (int step = 0; step < kMaxSteps && high - low > 0.01; ++step) {
      const double middle = (low + high) / 2;
      SetFontSize(middle);
      (fits(LayoutText(rect, text, TTextLines::Multiple, true)) ? low : high) = middle;
    }
    SetFontSize(low);
    layout = LayoutText(rect, text, TTextLines::Multiple, true);
  }
  const bool isWhole = fits(layout);
  return ShowTextLines(rect, layout, TTextLines::Multiple, quadding) && isWhole;
}

// Every line has its baseline inside the rectangle.
bool CAPGenerator::IsShownWhole(const CRect& rect, const CLayout& layout) const {
  if (layout.lines.empty()) return true;
  const double size = GetState().fontSize;
  const double first = GetFirstBaseline(rect, size, layout.lines.size() * layout.lineHeight, TTextLines::Multiple);
  const double last = first - kLineHeight * size * (layout.lines.size() - 1);
  return last >= rect.y1;
}

bool CAPGenerator::ShowTextLines(const CRect& rect, const CLayout& layout, TTextLines lines, TQuadding quadding) {
  const double size = GetState().fontSize;
  double y = GetFirstBaseline(rect, size, layout.lines.size() * layout.lineHeight, lines);
  bool complete = true;
  BeginText();
  for (auto [text, width] : layout.lines) {
    while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
    if (!text.empty()) {
      SetTextPosition(GetLineStart(rect, width, kSide.At(size), lines, quadding), y);
      complete &= ShowTextUnicode(text, {}, GetTextKind());
    }
    y -= kLineHeight * size;
  }
  EndText();
  return complete;
}

bool CAPGenerator::ShowCombText(const CRect& rect, std::u16string_view text, int cellCount, bool isStoredAsUnicode) {
  const double cellWidth = rect.GetWidth() / cellCount;
  // The size follows the cells, but not beyond the largest that a single line of the field's height takes: wide cells
  // would give a size whose letters stand out of the box (ISO 32000-1, 12.7.3.3, sizes by the height).
  if (GetState().fontSize == 0)
    SetFontSize(std::max(std::min(0.7 * cellWidth, GetSingleLineHeightLimit(rect)), kMinSize));
  if (text.empty()) return true;

  const TTextKind kind = isStoredAsUnicode ? TTextKind::Unicode : GetTextKind();
  std::vector<double> widths(text.size());
  MeasureText(text, widths, kind);
  const double baseline = rect.y2 - (rect.GetHeight() + kAscent * GetState().fontSize) / 2;
  bool complete = true;
  BeginText();
  // A surrogate pair takes one cell; its first unit has the width of the whole character.
  for (size_t start = 0, cell = 0; start < text.size(); ++cell) {
    const size_t length = GetCharacterLength(text, start, kind);
    SetTextPosition(rect.x1 + (cell + 0.5) * cellWidth - widths[start] / 2, baseline);
    complete &= ShowTextUnicode(text.substr(start, length), {}, kind);
    start += length;
  }
  EndText();
  return complete;
}

void CAPGenerator::ShowSymbol(const CRect& rect, char16_t code) {
  // Of a typical dingbat, as multiples of the font size.
  constexpr double kWidth = 0.83;
  constexpr double kHeight = 0.65;
  SelectFontForText(GetStandardFont(eZapfDingbats));
  if (GetState().fontSize == 0) SetFontSize(std::min(rect.GetWidth() * 0.8 / kWidth, rect.GetHeight() * 0.9));

  const double size = GetState().fontSize;
  BeginText();
  SetTextPosition(rect.x1 + (rect.GetWidth() - kWidth * size) / 2, rect.y1 + (rect.GetHeight() - kHeight * size) / 2);
  ShowTextUnicode({&code, 1}, {}, TTextKind::Codes);
  EndText();
}

}  // namespace PDF
