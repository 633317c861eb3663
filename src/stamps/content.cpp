// SPDX-License-Identifier: Apache-2.0
#include "stamps/content.h"

#include <algorithm>

#include "base/geometry/quadrilateral.h"
#include "base/trace.h"
#include "color/images/dithering_algorithm.h"
#include "color/spaces/color_space.h"
#include "pdf/content/generator/content_generator_ex.h"
#include "stamps/creator.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

// The share of a line's height that lies above its baseline.
constexpr double kAscent = 0.75;
// Shorter content would grow in a filter.
constexpr int64_t kMinCompressedSize = 33;

// Returns whether the colour space has changed.
bool Recompress(CImage& image, CSOpImage::TCompression compression) {
  // Stays false where just the filter changes. True tells the caller that the colour space set
  // when the image was created is gone and has to be chosen again.
  bool converted = false;
  switch (compression) {
    case CSOpImage::TCompression::AsCreated:
      break;
    case CSOpImage::TCompression::Flate:
      image.Recompress("FlateDecode");
      break;
    case CSOpImage::TCompression::CCITTFax:
      // An image that is bitonal already keeps its colour space. If the dithering fails, the image
      // is still not bitonal, and the next line leaves its compression as it was.
      converted = !image.IsBitonal() && image.ConvertToBitonal(TDitheringAlgorithm::eFloydSteinberg);
      if (image.IsBitonal()) image.Recompress("CCITTFaxDecode", MakeGroup4Parameters(image.GetWidth()));
      break;
    case CSOpImage::TCompression::DCT:
      // DCT is lossy, and neighbouring palette indices can stand for unrelated colours, so an
      // indexed image is turned into gray samples first.
      converted = image.GetColorSpace()->GetFamily() == DOC::TColorSpaceFamily::eIndexed && image.ConvertTo8BitGray();
      // An image with another depth, such as 1 or 16 bits, keeps the compression it was created
      // with.
      if (image.GetBitsPerComponent() == 8) image.Recompress("DCTDecode");
      break;
  }
  return converted;
}

// The visitor that turns a stamp's operators into content, called once per operator in list order,
// since saves, restores and transforms act on what follows them. It also writes to the stamp: the
// transparency flag, and the box of each text span, which ComputeLinkAreas reads afterwards.
class CStampContentGenerator {
 public:
  CStampContentGenerator(CXOStamp& stamp, CCreator& creator, CContentGeneratorEx& writer)
      : m_stamp(stamp), m_creator(creator), m_writer(writer) {}

  void operator()(const CSOpSave&) { m_writer.SaveGraphicsState(); }
  void operator()(const CSOpRestore&) { m_writer.RestoreGraphicsState(); }
  void operator()(const CSOpTransform& transform) { m_writer.ConcatMatrix(transform.matrix); }

  void operator()(const CSOpRectangle& rectangle) {
    CRect rect = rectangle.rect;
    // A default rectangle stands for the whole stamp. The box is in stamp coordinates, while the
    // operands go through the current matrix, so it is mapped back first: under a scale of 2, a
    // box of 200 by 100 is written as 100 by 50 and drawn at 200 by 100. If the matrix has no
    // inverse, the box is used as it is.
    if (rect == CRect()) {
      CTransformMatrix inverse = m_writer.GetCurrentMatrix();
      rect = inverse.Invert() ? inverse.TransformRect(m_stamp.GetBox()) : m_stamp.GetBox();
    }
    TraceIfOutside(rect, "Rectangle");
    if (rectangle.isFilled)
      SetFill(rectangle.color);
    else
      SetStroke(rectangle.color, rectangle.lineWidth);

    // The alpha is part of the graphics state, so it is set between a save and a restore;
    // otherwise it would also apply to the operators that follow. An opacity of 1 or more sets no
    // alpha.
    const bool isTranslucent = rectangle.opacity < 1;
    if (isTranslucent) {
      m_stamp.needsTransparency = true;
      m_writer.SaveGraphicsState();
      if (rectangle.isFilled)
        m_writer.SetFillAlpha(rectangle.opacity);
      else
        m_writer.SetStrokeAlpha(rectangle.opacity);
    }
    m_writer.Rectangle(rect.x1, rect.y1, rect.GetWidth(), rect.GetHeight());
    if (rectangle.isFilled)
      m_writer.FillPath();
    else
      m_writer.StrokePath();
    if (isTranslucent) m_writer.RestoreGraphicsState();
  }

  void operator()(const CSOpImage& operation) {
    int orientation = 1;
    CImage image = m_creator.CreateImage(operation.source, &orientation);
    if (!image.IsImage()) throw CStampError{u"Unable to generate stamp content: Unable to create image."};
    // The conversion leaves the image in a new colour space that may not suit the document's
    // conformance, so its device spaces are replaced by output spaces.
    if (Recompress(image, operation.compression)) image.SetColorSpace(m_creator.ConvertColorSpace(image["ColorSpace"]));
    // Accumulates over the operators: an image without a soft mask must not clear what an earlier
    // operator has set.
    m_stamp.needsTransparency |= image.Has("SMask");
    image.Compress();

    const CRect& rect = operation.rect;
    TraceIfOutside(rect, "Image");
    m_writer.DrawXObject(image.GetObject(), rect.x1, rect.y1, rect.GetWidth(), rect.GetHeight(), orientation);
  }

  // Works in two passes. PDF allows no path construction within a text object, so the underlines
  // are drawn after EndText, from the span boxes that ShowLine has filled in by then.
  void operator()(CSOpText& text) {
    m_writer.BeginText();
    double top = text.box.y2;
    for (CSOpTextLine& line : text.lines) {
      // What the line leaves free. In a box 200 wide, a line of 150 has room 50 and is indented by
      // 0, 25 or 50. For a line wider than the box the room is negative, so a centred line sticks
      // out equally on both sides.
      const double room = text.box.GetWidth() - line.width;
      const double indent = text.horizontal == CSOpText::TAlignment::Start    ? 0
                            : text.horizontal == CSOpText::TAlignment::Center ? room / 2
                                                                              : room;
      // The y axis points up, so lines go down from the top of the box: with the top at 100 and a
      // height of 20, the baseline is at 85 and the next line starts at 80.
      ShowLine(line, {text.box.x1 + indent, top - kAscent * line.height});
      top -= line.height;
    }
    m_writer.EndText();

    for (const CSOpTextLine& line : text.lines) {
      for (const CSOpTextSpan& span : line.spans) {
        if (span.style.isUnderlined) Underline(span);
      }
    }
  }

 private:
  void SetFill(const DOC::CColor& color) {
    // The space has to come before the colour, because selecting a colour space in PDF resets the
    // current colour. In a PDF/A document it may be a calibrated RGB space; the three components
    // serve for either.
    m_writer.SetFillColorSpace(m_creator.GetOutputColorSpace(DOC::TColorSpaceFamily::eDeviceRGB));
    m_writer.SetFillColor(color);
  }

  void SetStroke(const DOC::CColor& color, double lineWidth) {
    m_writer.SetStrokeColorSpace(m_creator.GetOutputColorSpace(DOC::TColorSpaceFamily::eDeviceRGB));
    m_writer.SetStrokeColor(color);
    // A negative width is drawn as the w operator reads it, 0, and not as an operand that no content may hold.
    m_writer.SetLineWidth(std::max(lineWidth, 0.0));
  }

  void ShowLine(CSOpTextLine& line, CPoint pen) {
    // Set once per line: showing a span moves the text position on, so the next span follows it.
    // The local pen keeps pace by the widths from the layout, to place the boxes.
    m_writer.SetTextPosition(pen.x, pen.y);
    for (CSOpTextSpan& span : line.spans) {
      // The creator leaves out of the file a font from which no glyph is shown, so selecting one would name a resource
      // that the output lacks.
      if (!span.text.empty()) ShowSpan(span);
      const double height = span.box.GetHeight();
      // Until here just the size of the box counts; now it gets its place around the baseline.
      // With the pen at (10, 85), a span of 40 by 20 gets the box 10, 80, 50, 100. Spans of
      // different heights in a line thus share the baseline.
      span.box = {pen.x, pen.y - (1 - kAscent) * height, pen.x + span.box.GetWidth(), pen.y + kAscent * height};
      pen.x = span.box.x2;
    }
  }

  void ShowSpan(const CSOpTextSpan& span) {
    using enum TStampTextMode;
    const CStampTextStyle& style = span.style;
    m_writer.SetFont(span.font);
    m_writer.SetFontSize(style.fontSize);
    // The enumerators are written as operands, so their values have to be the numbers that PDF
    // gives the rendering modes.
    m_writer.SetTextRenderingMode(static_cast<int>(style.mode));
    if (style.mode == Fill || style.mode == FillAndStroke) SetFill(style.color);
    if (style.mode == Stroke || style.mode == FillAndStroke) SetStroke(style.color, style.lineWidth);
    m_writer.ShowTextUnicode(span.text);
  }

  // Needs the box that ShowLine has placed. For a height of 20 the line is 1 thick and 2.5 above
  // the bottom of the box, which is 2.5 below the baseline.
  void Underline(const CSOpTextSpan& span) {
    const double height = span.box.GetHeight();
    SetStroke(span.style.color, height / 20);
    m_writer.MoveTo(span.box.x1, span.box.y1 + height / 8);
    m_writer.LineTo(span.box.x2, span.box.y1 + height / 8);
    m_writer.StrokePath();
  }

  // Tests the centre alone, mapped by the current matrix into stamp coordinates; a centre right on
  // the edge counts as inside. The caller draws in either case.
  void TraceIfOutside(const CRect& rect, std::string_view what) const {
    const CPoint center = m_writer.GetCurrentMatrix().Map({(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2});
    if (center.x < 0 || center.x > m_stamp.width || center.y < 0 || center.y > m_stamp.height)
      ZEB::TraceError(kStamperComponent, "%s is outside of stamp's bounding box and will therefore not be visible.",
                      what);
  }

  CXOStamp& m_stamp;
  CCreator& m_creator;
  CContentGeneratorEx& m_writer;
};

void ComputeLinkAreas(CXOStamp& stamp) {
  stamp.ForEachSpan([&](const CSOpTextSpan& span, const CSOpText& text) {
    // kNoLink is no index into the links, so it has to be sorted out before the lookup below.
    if (span.link == CSOpTextSpan::kNoLink) return;
    CQuadrilateral quadrilateral(span.box);
    quadrilateral.Transform(text.matrix);
    quadrilateral.SnapToPixels();
    std::vector<CPoint>& points = stamp.links[span.link].quadPoints;
    // Each span adds four points, so a link that runs over two spans ends up with eight.
    points.insert(points.end(), quadrilateral.points.begin(), quadrilateral.points.end());
  });
  for (CStampLink& link : stamp.links) {
    std::vector<CPoint>& points = link.quadPoints;
    // A link that no span refers to keeps the area it has.
    if (points.empty()) continue;
    link.area = CRect::BoundsOf(points);
    // A single upright rectangle says no more than the area does, so its points are dropped.
    // Rotated text, or a link of several spans, keeps them.
    if (points.size() == 4 && CQuadrilateral(points[0], points[1], points[2], points[3]).IsAxisAlignedRectangle())
      points.clear();
  }
}

}  // namespace

void GenerateStampContent(CXOStamp& stamp, CCreator& creator) {
  const auto content = ZEB::MakeObject<ZEB::CMemoryStream>();
  CContentGeneratorEx writer(&creator, stamp.form["Resources"], content);
  writer.SetPrecision(kStampPrecision);
  CStampContentGenerator generator(stamp, creator, writer);
  for (CStampOperator& operation : stamp.operators) std::visit(generator, operation);

  // Finish has to come first, since the bytes are read from the stream that the writer fills.
  // Content of 32 bytes is stored plain, content of 33 is deflated.
  if (!writer.Finish() ||
      !stamp.form.Encode(content->GetBytes(), content->GetLength() < kMinCompressedSize ? "" : "FlateDecode"))
    throw CStampError{u"Unable to generate stamp content."};
  ComputeLinkAreas(stamp);
}

}  // namespace PDF
