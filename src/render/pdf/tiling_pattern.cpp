// SPDX-License-Identifier: Apache-2.0
// Tiling patterns (ISO 32000-1, 8.7.3): a cell drawn once and repeated by the pattern accessor, or, when that cannot
// serve, every copy that meets the painted region drawn for each painting operation.

#include <cmath>
#include <optional>

#include "base/scoped_value.h"
#include "base/trace.h"
#include "color/spaces/color_space.h"
#include "pdf/document/document.h"
#include "pdf/objects/conversions.h"
#include "render/erei/col_gen.h"
#include "render/erei/surface.h"
#include "render/pdf/bbox_computer.h"
#include "render/pdf/image_renderer.h"
#include "render/pdf/renderer_document.h"
#include "render/pdf/renderer_resources.h"
#include "render/pdf/shading_setup.h"
#include "render/pdfdoc/content_stream_parser.h"
#include "render/ren/image_accessor.h"
#include "render/ren/transparent_surface.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

using TColGen = ZEB::CObjectPtr<EREI::CColGen>;

constexpr std::string_view kTraceComponent = "TilingPattern";
constexpr int kUncolored = 2;
// A cell of more square device pixels than this is not drawn in advance.
constexpr double kMaxCellArea = 300000.0;
// The most copies of a cell that one drawing makes, with those of the drawings around it: a page of cells of four
// points, and a few milliseconds of drawing per thousand small cells. A pattern that needs more paints gray.
constexpr double kMaxCopies = 100000;

CTransformMatrix Translation(double x, double y) { return {1, 0, 0, 1, x, y}; }

CTransformMatrix Inverse(CTransformMatrix matrix) {
  matrix.Invert();
  return matrix;
}

double AreaOf(const CRect& box, const CTransformMatrix& matrix) {
  const CRect device = matrix.TransformRect(box);
  return device.GetWidth() * device.GetHeight();
}

// ISO 32000-1, 11.6.3: only the Normal blend mode lets a cell be drawn once and copied.
bool UsesOnlyNormalBlending(const CObjectPtr& pattern) {
  for (const auto& [name, state] : pattern["Resources"]["ExtGState"].Entries()) {
    const CObjectPtr mode = state["BM"];
    if (!mode) continue;
    const CObjectPtr judged = mode.IsArray() && mode.GetSize() == 1 ? mode[0] : mode;
    if (!judged.EqualsName("Normal")) return false;
  }
  return true;
}

// The content of a cell, decoded once, with the interpreter that runs it again for every copy.
class CCellContent {
 public:
  // The content of an uncoloured pattern paints with `uncolored`, black when it is empty.
  CCellContent(CDocument& document, const CObjectPtr& pattern, PDFDOC::TColored colored,
               const PDFDOC::CPaint& uncolored = {})
      : m_stream(ZEB::MakeObject<ZEB::CMemoryStream>(std::span<const uint8_t>(Decoded(pattern)))),
        m_resources(pattern["Resources"]),
        m_parser(document, m_stream, m_resources, nullptr, colored, {}),
        m_box(ReadRect(pattern["BBox"])) {
    if (!uncolored.IsEmpty()) m_parser.SetUncoloredPaint(uncolored);
  }

  // Draws one copy, clipped to the cell's box, under `ctm`.
  void Draw(CImageRenderer& renderer, const CTransformMatrix& ctm) {
    renderer.ResetToBase(ctm);
    ZEB::CPath box;
    box.AddRect(m_box);
    const PDFDOC::CPaint none;
    renderer.PaintPath(m_resources, box, none, TFillRule::NonZero, none, {}, true, TFillRule::NonZero, 1, {}, 0);
    m_parser.Parse(renderer, PDFDOC::kDefaultTextState);
  }

  // Measures what the content paints, in pattern space.
  CRect Measure() {
    CBBoxComputer computer;
    m_parser.Parse(computer, PDFDOC::kDefaultTextState);
    return computer.GetBox();
  }

 private:
  static std::vector<uint8_t> Decoded(const CObjectPtr& pattern) {
    return pattern.IsStream() ? pattern.GetDecodedData().value_or(std::vector<uint8_t>()) : std::vector<uint8_t>();
  }

  ZEB::CStreamPtr m_stream;
  CResources m_resources;
  PDFDOC::CContentStreamParser m_parser;
  CRect m_box;
};

// A pattern of PatternType 1 for the renderer whose content uses it.
class CImageRendererTilingPattern final : public CImageRendererResource {
 public:
  CImageRendererTilingPattern(CImageRenderer& renderer, CImageRendererDocument& rendererDocument,
                              const CObjectPtr& pattern, const CTransformMatrix& patternMatrix);

  const CObjectPtr& GetPattern() const { return m_pattern; }
  TColGen GeneratorFor(const ZEB::CPath& region, const PDFDOC::CPaint& uncoloredPaint) override;

 private:
  struct CTileRaster {
    ZEB::CObjectPtr<REN::CTransparentSurface> raster;
    std::optional<REN::CImageAccessor> accessor;
  };

  bool IsUncolored() const { return m_paintType == kUncolored; }
  // Counts the copies of a drawing into those of the drawings in progress for its scope; none when that makes too
  // many.
  std::optional<ZEB::CScopedValue<double>> CountCopies(double copies);
  PDFDOC::TColored Colored() const { return IsUncolored() ? PDFDOC::TColored::No : PDFDOC::TColored::Yes; }
  // Whether a normal cell is small enough in device space to be drawn in advance, measuring its content when its box
  // is not; the box is then cut to the content.
  bool IsSmallCell(CRect& box);
  // Draws the cell with the neighbours that overlap it. False when that takes too many copies.
  bool DrawCell(CImageRenderer& child, const CRect& box);
  // Every copy that meets the region, on a raster of the region; none when there is nothing to paint. The copies of
  // an uncoloured pattern are painted in its colour, so that they blend as their content says.
  std::optional<CTileRaster> RenderTilingPattern(const ZEB::CPath& region, const PDFDOC::CPaint& uncoloredPaint);

  CImageRenderer& m_renderer;
  CImageRendererDocument& m_rendererDocument;
  int m_paintType;
  CObjectPtr m_pattern;
  CTransformMatrix m_patternMatrix;
  double m_xStep;
  double m_yStep;
  ZEB::CObjectPtr<REN::CTransparentSurface> m_cellRaster;
  // Set by the last per-use drawing that would have needed too many copies.
  bool m_tooManyCopies = false;
};

CImageRendererTilingPattern::CImageRendererTilingPattern(CImageRenderer& renderer,
                                                         CImageRendererDocument& rendererDocument,
                                                         const CObjectPtr& pattern, const CTransformMatrix& matrix)
    : m_renderer(renderer),
      m_rendererDocument(rendererDocument),
      m_paintType(pattern["PaintType"].GetIntegerValue()),
      m_pattern(pattern),
      m_patternMatrix(matrix),
      m_xStep(pattern["XStep"].GetRealValue()),
      m_yStep(pattern["YStep"].GetRealValue()) {
  CDocument* document = rendererDocument.GetDocument();
  EREI::ITransparentSurface* surface = renderer.GetSurface();
  if (!document || !surface) return;
  CRect box = ReadRect(pattern["BBox"]);
  const bool normal = UsesOnlyNormalBlending(pattern);
  if (m_xStep == 0 || m_yStep == 0 || !std::isfinite(m_xStep) || !std::isfinite(m_yStep)) {
    ZEB::TraceDebug(kTraceComponent, "Pattern replaced by solid gray color");
    colorGenerator = CreateGrayFallback(renderer);
    return;
  }
  if (pattern.Has("Matrix")) m_patternMatrix.Concat(ReadMatrix(pattern["Matrix"]));
  const DOC::CColorSpace* cellSpace = renderer.GetRasterColorSpace();
  if (IsUncolored()) cellSpace = document->GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceGray);

  const CRasterKind kind{.nonIsolated = false, .nonKnockout = true, .opaque = false};
  bool ready = false;
  ZEB::CObjectPtr<CImageRenderer> child;
  if (normal && IsSmallCell(box)) {
    child = CreateImageRenderer(rendererDocument, cellSpace, box, m_patternMatrix, kind, TPlacement::Round, 0, 0);
    if (child->CanPaint()) {
      ready = DrawCell(*child, box);
      if (!ready) {
        ZEB::TraceDebug(kTraceComponent, "Pattern replaced by solid gray color");
        colorGenerator = CreateGrayFallback(renderer);
        return;
      }
    }
  }
  if (!ready) {
    if (box.x1 == box.x2 || box.y1 == box.y2) box = {0, 0, 1, 1};
    child = CreateImageRenderer(rendererDocument, cellSpace, box, m_patternMatrix, kind, TPlacement::Round, 1, 1);
  }
  box.Normalize();
  // Device pixels are sampled at their centres.
  const REN::CPatternAccessor accessor(child->GetBaseMatrix(), m_patternMatrix * Translation(-0.5, -0.5), box, m_xStep,
                                       m_yStep);
  m_cellRaster = child->DetachRaster();
  const REN::TImageFlags flags = ready ? REN::TImageFlags(REN::TImageFlag::eQuery) : REN::TImageFlags();
  const EREI::CColGenFactory& factory = *surface->GetColGenFactory();
  colorGenerator = IsUncolored() ? factory.CreateUncoloredPattern(m_cellRaster, accessor, flags)
                                 : factory.CreatePattern(m_cellRaster, accessor, flags);
  givesCoverage = IsUncolored();
}

std::optional<ZEB::CScopedValue<double>> CImageRendererTilingPattern::CountCopies(double copies) {
  double& inProgress = m_rendererDocument.GetCellCopiesInProgress();
  const double total = inProgress * copies;
  if (!(total <= kMaxCopies)) return std::nullopt;
  return std::optional<ZEB::CScopedValue<double>>(std::in_place, inProgress, total);
}

bool CImageRendererTilingPattern::IsSmallCell(CRect& box) {
  if (AreaOf(box, m_patternMatrix) <= kMaxCellArea) return true;
  CCellContent content(*m_rendererDocument.GetDocument(), m_pattern, Colored());
  const CRect painted = content.Measure();
  // Content of which nothing could be measured keeps the whole box.
  if (painted.x1 > painted.x2 || painted.y1 > painted.y2) return false;
  const double x1 = std::max(box.x1, painted.x1);
  const double y1 = std::max(box.y1, painted.y1);
  const double x2 = std::min(box.x2, painted.x2);
  const double y2 = std::min(box.y2, painted.y2);
  if (x1 > x2 || y1 > y2) return false;
  box = {x1, y1, x2, y2};
  return AreaOf(box, m_patternMatrix) < kMaxCellArea;
}

bool CImageRendererTilingPattern::DrawCell(CImageRenderer& child, const CRect& box) {
  child.SetResources(ZEB::MakeObject<CImageRendererResources>(child, m_rendererDocument, m_pattern["Resources"]));
  CCellContent content(*m_rendererDocument.GetDocument(), m_pattern, Colored());
  const CTransformMatrix base = child.GetBaseMatrix();
  const double xStep = std::abs(m_xStep);
  const double yStep = std::abs(m_yStep);
  if (yStep >= box.GetHeight() && xStep >= box.GetWidth()) {
    content.Draw(child, base);
    return true;
  }
  // The neighbours that reach into the cell, on both sides.
  const double nx = std::floor(box.GetWidth() / xStep + 0.5);
  const double ny = std::floor(box.GetHeight() / yStep + 0.5);
  const std::optional<ZEB::CScopedValue<double>> copies = CountCopies((2 * nx + 1) * (2 * ny + 1));
  if (!copies) return false;
  for (double j = -ny; j <= ny; ++j) {
    for (double i = -nx; i <= nx; ++i) content.Draw(child, Translation(i * m_xStep, j * m_yStep) * base);
  }
  return true;
}

std::optional<CImageRendererTilingPattern::CTileRaster> CImageRendererTilingPattern::RenderTilingPattern(
    const ZEB::CPath& region, const PDFDOC::CPaint& uncoloredPaint) {
  CDocument* document = m_rendererDocument.GetDocument();
  REN::CTransparentSurface* backdrop = m_renderer.GetRasterTarget();
  // A cell that paints with its own pattern meets it here again.
  const CImageRendererDocument::TContentGuard guard = m_rendererDocument.EnterContent(m_pattern.Get());
  if (!document || !backdrop || !guard) return std::nullopt;
  const CTransformMatrix ctm = m_renderer.GetState().ctm;
  const CRect user = region.GetTransformedBoundingBox(Inverse(ctm));

  // The child lies on whole pixels as CreateImageRenderer rounds them, and its backdrop is the raster there.
  constexpr double kFar = 1 << 30;
  const CRect device = ctm.TransformRect(user);
  const CBackdrop under{backdrop, static_cast<int32_t>(std::clamp(std::floor(device.x1 + 0.5), -kFar, kFar)),
                        static_cast<int32_t>(std::clamp(std::floor(device.y1 + 0.5), -kFar, kFar))};
  const ZEB::CObjectPtr<CImageRenderer> child =
      CreateImageRenderer(m_rendererDocument, m_renderer.GetRasterColorSpace(), user, ctm,
                          {.nonIsolated = true, .nonKnockout = true, .opaque = false}, TPlacement::Round, 0, 0, under);
  if (!child->CanPaint()) return std::nullopt;

  const CTransformMatrix base = child->GetBaseMatrix();
  const CTransformMatrix toChild = m_patternMatrix * Inverse(ctm) * base;
  const CRect wanted = region.GetTransformedBoundingBox(Inverse(m_patternMatrix));
  const CRect box = ReadRect(m_pattern["BBox"]);
  const double xStep = std::abs(m_xStep);
  const double yStep = std::abs(m_yStep);
  const double firstX = std::floor((wanted.x1 - box.x1) / xStep) * xStep + box.x1;
  const double firstY = std::floor((wanted.y1 - box.y1) / yStep) * yStep + box.y1;
  const double columns = std::ceil((wanted.x2 - firstX) / xStep);
  const double rows = std::ceil((wanted.y2 - firstY) / yStep);
  const std::optional<ZEB::CScopedValue<double>> copies = CountCopies(columns * rows);
  if (!copies) {
    m_tooManyCopies = true;
    return std::nullopt;
  }

  child->SetResources(ZEB::MakeObject<CImageRendererResources>(*child, m_rendererDocument, m_pattern["Resources"]));
  CCellContent content(*document, m_pattern, Colored(), uncoloredPaint);
  for (double row = 0; row < rows; ++row) {
    for (double column = 0; column < columns; ++column) {
      const double x = firstX + column * xStep;
      const double y = firstY + row * yStep;
      content.Draw(*child, Translation(x - box.x1, y - box.y1) * toChild);
    }
  }
  child->GetSurface()->RemoveBackdrop();
  CTileRaster tile{child->DetachRaster(), REN::CImageAccessor(base, ctm)};
  tile.raster->ClearBackdrop();
  return tile;
}

TColGen CImageRendererTilingPattern::GeneratorFor(const ZEB::CPath& region, const PDFDOC::CPaint& uncoloredPaint) {
  EREI::ITransparentSurface* surface = m_renderer.GetSurface();
  if (!surface) return {};
  m_tooManyCopies = false;
  const std::optional<CTileRaster> tile = RenderTilingPattern(region, uncoloredPaint);
  if (m_tooManyCopies) {
    ZEB::TraceDebug(kTraceComponent, "Pattern replaced by solid gray color");
    return CreateGrayFallback(m_renderer);
  }
  if (!tile) return {};
  return surface->GetColGenFactory()->CreateImage(tile->raster, *tile->accessor, {});
}

}  // namespace

std::unique_ptr<CImageRendererResource> CreateTilingPattern(CImageRenderer& renderer,
                                                            CImageRendererDocument& rendererDocument,
                                                            const CObjectPtr& pattern,
                                                            const CTransformMatrix& patternMatrix) {
  return std::make_unique<CImageRendererTilingPattern>(renderer, rendererDocument, pattern, patternMatrix);
}

}  // namespace PDF
