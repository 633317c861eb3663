// SPDX-License-Identifier: Apache-2.0
#include "render/pdf/path_to_image.h"

#include <cmath>
#include <vector>

#include "color/images/image.h"
#include "color/spaces/color_space.h"
#include "pdf/document/document.h"
#include "pdf/document/resources.h"
#include "render/pdf/image_renderer.h"
#include "render/ren/span_generator.h"
#include "render/ren/transparent_surface.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

// Paints collected paths into an RGB raster of its own and turns the result into an image with a
// soft mask. The constructor derives the pixel size from the area and resolution, then builds a
// private document and a renderer on it. Painting and state calls are passed on to that renderer,
// and GetImage finally copies the raster's pixels into a given file. If the area yields no usable
// pixel size there is no renderer: the calls then do nothing, and GetImage returns an empty
// pointer.
constexpr double kPointsPerInch = 72;
// A raster pixel holds alpha and shape before its colour.
constexpr size_t kLeadingBytes = 2;
// Flatness in device pixels, finer than any collected path needs.
constexpr double kFlatness = 1.0 / 256;

// The collected colour in RGB; no colour when the space cannot convert it.
DOC::CColor ToRGB(const CPaint& paint) {
  // CPaintState builds no generator for a colour without components, so such a paint draws
  // nothing.
  if (!paint.colorSpace) return {};
  return paint.colorSpace->ColorToRGB(paint.color).value_or(DOC::CColor());
}

CObjectPtr MakeImage(CFile& file, uint32_t width, uint32_t height, std::string_view colorSpace,
                     std::vector<uint8_t> samples) {
  // Samples are expected row after row without padding, which 8 bits per component never needs.
  CImage image(file.CreateIndirectObject());
  image.InitXObject();
  image.SetWidth(static_cast<int>(width));
  image.SetHeight(static_cast<int>(height));
  image.SetBitsPerComponent(8);
  image.AddEntry("ColorSpace", MakeName(colorSpace));
  image.SetSamples(ZEB::MakeObject<ZEB::CMemoryStream>(samples));
  return image;
}

}  // namespace

CPathOperator::CPathOperator(const CGraphicsState& state, std::unique_ptr<CPath> path, TFillRule fillRule, bool fill,
                             bool stroke)
    : m_state(state), m_path(std::move(path)), m_fillRule(fillRule), m_fill(fill), m_stroke(stroke) {}

CPathToImage::CPathToImage(const CRect& area, double resolution, bool antiAlias, const DOC::CColor& background)
    : m_params(std::make_unique<CImageRendererParams>()) {
  // The corners may come in any order; the translation below relies on x1 and y1 being the smaller
  // ones.
  CRect box = area;
  box.Normalize();
  const double dx = box.GetWidth();
  const double dy = box.GetHeight();
  // Rounded up, so that a partly covered pixel is kept: 100 points at 150 per inch give 208.33,
  // hence 209 pixels.
  const double width = std::ceil(resolution / kPointsPerInch * dx);
  const double height = std::ceil(resolution / kPointsPerInch * dy);
  // Written as a negation so that NaN is refused too. An area of no width or height also ends
  // here, before the divisions by dx and dy.
  if (!(width >= 1 && height >= 1 && width < INT32_MAX && height < INT32_MAX)) return;

  // The box moves to the origin, so that paths at negative page coordinates are kept.
  const double sx = width / dx;
  // Scaling by the rounded size makes the box fill the raster exactly: 209 pixels over 100 points
  // is 2.09, not 2.0833. The two axes can therefore differ slightly.
  const double sy = height / dy;
  const CTransformMatrix matrix(sx, 0, 0, sy, -box.x1 * sx, -box.y1 * sy);

  m_document = std::make_unique<CDocument>();
  m_document->Create(ZEB::MakeObject<ZEB::CMemoryStream>());
  m_rendererDocument = std::make_unique<CImageRendererDocument>(*m_params);
  m_rendererDocument->Attach(*m_document);
  // The colour space comes from the private document, and the renderer keeps only a plain pointer
  // to it.
  m_rasterColorSpace = m_document->GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceRGB);

  m_renderer = CreateImageRenderer(*m_rendererDocument, m_rasterColorSpace, box, matrix,
                                   {.nonIsolated = false, .nonKnockout = true, .opaque = true}, TPlacement::Clamp,
                                   static_cast<int32_t>(width), static_cast<int32_t>(height));
  m_renderer->SetRenderMode(antiAlias ? 1 : 0);
  m_renderer->SetOpaque(false);
  REN::CRasterColor clear;
  clear.FromDoubles(background.GetCount(), background.GetComponents().data());
  m_renderer->FillSurfaceColor(clear);
  // Matrices set later go to a level above the first entry, which keeps the base matrix unchanged.
  m_renderer->SaveGraphicsState();
}

CPathToImage::~CPathToImage() {
  // Users go before what they use: the renderer refers to the renderer document, which in turn was
  // built on the parameters and attached to the document.
  m_renderer.Release();
  m_rendererDocument.reset();
  m_document.reset();
  m_params.reset();
}

void CPathToImage::SaveState() {
  if (m_renderer) m_renderer->SaveGraphicsState();
}

void CPathToImage::RestoreState() {
  if (m_renderer) m_renderer->RestoreGraphicsState();
}

void CPathToImage::SetMatrix(const CGraphicsState& state) {
  // The matrix is concatenated with the current one, so repeated calls add up unless SaveState and
  // RestoreState enclose them.
  if (m_renderer) m_renderer->ConcatMatrix(state.ctm);
}

void CPathToImage::Paint(const CPathOperator& operation) {
  Paint(operation.GetState(), operation.GetPath(), operation.GetFillRule(), operation.IsFilled(),
        operation.IsStroked());
}

void CPathToImage::Paint(const CGraphicsState& state, const CPath& collected, TFillRule fillRule, bool fill,
                         bool stroke) {
  if (!m_renderer) return;
  CResources resources;
  ZEB::CPath path;
  collected.AppendTo(path);

  PDFDOC::CPaint fillPaint;
  PDFDOC::CPaint strokePaint;
  PDFDOC::CLineStyle lineStyle;
  if (fill) {
    // The colour is converted to RGB first, so it is paired with the raster's space and not with
    // its own.
    fillPaint.colorSpace = m_rasterColorSpace;
    fillPaint.color = ToRGB(state.fill);
  }
  if (stroke) {
    strokePaint.colorSpace = m_rasterColorSpace;
    strokePaint.color = ToRGB(state.stroke);
    lineStyle.width = state.lineWidth;
    lineStyle.cap = state.lineCap;
    lineStyle.join = state.lineJoin;
    lineStyle.miterLimit = state.miterLimit;
    const std::span<const double> dash = state.dash.GetLengths();
    lineStyle.dash.assign(dash.begin(), dash.end());
    lineStyle.dashPhase = state.dash.phase;
  }
  // Only the painting attributes are taken from the state; its matrix has to be set beforehand
  // through SetMatrix. The clip stays untouched.
  m_renderer->PaintPath(resources, path, fillPaint, fill ? fillRule : TFillRule::NonZero, strokePaint, lineStyle, false,
                        TFillRule::NonZero, kFlatness, PDFDOC::CCompositingState(), 0);
}

CObjectPtr CPathToImage::GetImage(CFile& file) {
  const REN::CTransparentSurface* raster = m_renderer ? m_renderer->GetRasterTarget() : nullptr;
  if (!raster || !raster->HasData()) return {};
  const uint32_t width = raster->GetWidth();
  const uint32_t height = raster->GetHeight();
  const uint32_t components = raster->GetComponents() == 3 ? 3 : 1;
  // The step between pixels is asked of the raster and not computed from the component count.
  const uint32_t pixelSize = raster->GetPixelSize();

  // The raster's rows go up the page, the image's down.
  std::vector<uint8_t> colors;
  std::vector<uint8_t> alphas;
  colors.reserve(size_t{width} * height * components);
  alphas.reserve(size_t{width} * height);
  // The test comes before the decrement, so the unsigned counter ends properly: a height of 3
  // visits rows 2, 1 and 0.
  for (uint32_t row = height; row-- > 0;) {
    const std::span<const uint8_t> pixels = raster->GetRow(row);
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* pixel = &pixels[size_t{x} * pixelSize];
      alphas.push_back(pixel[0]);
      // The shape byte is skipped: an RGB pixel of 255, 255, 10, 20, 30 adds 255 to the alphas and
      // 10, 20, 30 to the colours.
      colors.insert(colors.end(), pixel + kLeadingBytes, pixel + kLeadingBytes + components);
    }
  }
  // Alpha becomes a separate grey image of the same size, made first so that the colour image can
  // refer to it.
  const CObjectPtr mask = MakeImage(file, width, height, "DeviceGray", std::move(alphas));
  CObjectPtr image = MakeImage(file, width, height, components == 3 ? "DeviceRGB" : "DeviceGray", std::move(colors));
  image.AddEntry("SMask", mask);
  return image;
}

}  // namespace PDF
