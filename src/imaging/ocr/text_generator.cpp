// SPDX-License-Identifier: Apache-2.0
#include "imaging/ocr/text_generator.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "base/string.h"
#include "pdf/content/generator/content_generator_ex.h"
#include "streams/text_output_stream.h"

namespace PDF {
namespace {

constexpr double kBarcodeFontSize = 11;

// Without what would end a cell or a row.
std::u16string ToCell(std::u16string_view text) {
  std::u16string cell(text);
  std::ranges::replace_if(
      cell, [](char16_t c) { return c == u'\t' || c == u'\r' || c == u'\n'; }, u' ');
  return cell;
}

}  // namespace

void COcrTextGenerator::VisitTextFragment(TIFF::COcrTextFragment& fragment) {
  if (!fragment.text || fragment.textLength == 0) return;
  const std::u16string_view text(fragment.text.get(), fragment.textLength);
  const CRect box = TIFF::ToUnitSquare(fragment, m_image.width, m_image.height);
  ShowFragment(fragment, text, box);
  if (m_export) ExportRow(fragment, text, box);
}

void COcrTextGenerator::VisitBarcode(TIFF::COcrBarcode& barcode) {
  TIFF::COcrTextFragment fragment;
  static_cast<TIFF::COcrBlock&>(fragment) = barcode;
  fragment.fontSize = kBarcodeFontSize;
  fragment.SetFontName(barcode.isHexEncoded ? u"BarcodeHex" : u"Barcode");
  fragment.fontFamily = TIFF::eOcrMonospaced;
  fragment.fontStyle = TIFF::eOcrBarcodeStyle;
  fragment.baseline = barcode.bottom;
  fragment.SetText(ZEB::ViewOf(barcode.value.get()));
  VisitTextFragment(fragment);
}

// The runs are laid out in a unit square that is turned so that the text is upright. A turned fragment scales its
// text space by the points of the sides that its text runs along and across, so that its glyphs keep their shape.
void COcrTextGenerator::ShowFragment(const TIFF::COcrTextFragment& fragment, std::u16string_view text,
                                     const CRect& box) {
  const CUprightFrame frame = GetUprightFrame(fragment);
  const bool isTurned = !frame.toUpright.IsIdentity();
  const bool isSideways = frame.toUpright.a == 0;
  const double pointsAlong = isSideways ? m_image.heightInPoints : m_image.widthInPoints;
  const double pointsDown = isSideways ? m_image.widthInPoints : m_image.heightInPoints;

  const CTransformMatrix kept = m_generator.GetState().textMatrix;
  if (isTurned)
    m_generator.SetTextMatrix(CTransformMatrix(1 / pointsAlong, 0, 0, 1 / pointsDown, 0, 0) * frame.fromUpright);
  const CRect uprightBox = frame.toUpright.TransformRect(box);
  const double characterWidth = uprightBox.GetWidth() / static_cast<double>(text.size());
  double x = uprightBox.x1;

  // The content's own font is not on offer: it may be cut down to the glyphs that the input uses.
  CFont* inUse = nullptr;
  while (!text.empty()) {
    const auto [font, length] = m_helper.SelectFont(fragment, text, inUse);
    inUse = length > 0 ? font : nullptr;
    const std::u16string_view run = text.substr(0, std::max<size_t>(length, 1));
    text.remove_prefix(run.size());
    if (!inUse) continue;

    m_generator.SetFont(font);
    m_generator.SetFontSize(fragment.fontSize);
    m_generator.SetHorizontalScaling(1);
    const double natural = Measure(run) / pointsAlong;
    const double target = characterWidth * static_cast<double>(run.size());
    if (natural != 0 && target != 0) m_generator.SetHorizontalScaling(target / natural);
    const CPoint start = frame.fromUpright.Map({x, frame.baseline});
    m_generator.SetTextPosition(start.x, start.y);
    m_generator.ShowTextRun(run);
    x += target;
  }
  if (isTurned) m_generator.SetTextMatrix(kept);
}

// The baseline is measured along the side of the image that the text runs across.
COcrTextGenerator::CUprightFrame COcrTextGenerator::GetUprightFrame(const TIFF::COcrTextFragment& fragment) const {
  CUprightFrame frame{.toUpright = CTransformMatrix(fragment.rotation, {0, 0, 1, 1})};
  frame.fromUpright = frame.toUpright;
  frame.fromUpright.Invert();
  const double pixelsDown = frame.toUpright.a == 0 ? m_image.width : m_image.height;
  frame.baseline = (pixelsDown - fragment.baseline) / pixelsDown;
  return frame;
}

double COcrTextGenerator::Measure(std::u16string_view run) {
  std::vector<double> advances(run.size());
  m_generator.MeasureTextRun(run, advances);
  return std::accumulate(advances.begin(), advances.end(), 0.0);
}

void COcrTextGenerator::ExportRow(const TIFF::COcrTextFragment& fragment, std::u16string_view text,
                                  const CRect& box) const {
  const CTransformMatrix& toPage = m_image.toPage;
  const CRect onPage = toPage.TransformRect(box);
  // The page y where the first run begins: the text may be turned on the page, by the page or by the image.
  const CUprightFrame frame = GetUprightFrame(fragment);
  const CPoint start = frame.fromUpright.Map({frame.toUpright.TransformRect(box).x1, frame.baseline});
  const double baseline = toPage.Map(start).y;
  m_export->Printf("%d\t%d\t%f\t%S\t%d\t%d\t%f\t%f\t%f\t%f\t%f\t%S\n", m_image.pageNumber, m_image.objectNumber,
                   fragment.fontSize, ToCell(GetFontName(fragment)), fragment.fontFamily, fragment.fontStyle, baseline,
                   onPage.x1, onPage.y2, onPage.x2, onPage.y1, ToCell(text));
}

}  // namespace PDF
