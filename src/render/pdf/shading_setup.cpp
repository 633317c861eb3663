// SPDX-License-Identifier: Apache-2.0
// Shading set-up: from a shading dictionary to the colour generator of its type (ISO 32000-1, 8.7.4.5).

#include "render/pdf/shading_setup.h"

#include <array>
#include <memory>
#include <vector>

#include "base/trace.h"
#include "color/functions/function.h"
#include "color/spaces/color_space.h"
#include "pdf/document/document.h"
#include "pdf/objects/conversions.h"
#include "render/erei/col_gen.h"
#include "render/erei/shading_stream.h"
#include "render/erei/surface.h"
#include "render/pdf/image_renderer.h"
#include "render/pdf/renderer_document.h"
#include "render/pdf/shading_generators.h"
#include "render/ren/color_transform.h"
#include "render/ren/transparent_surface.h"

namespace PDF {
namespace {

using TColGen = ZEB::CObjectPtr<EREI::CColGen>;

constexpr std::string_view kTraceComponent = "Renderer";
constexpr uint32_t kMidGray = 0x808080;

enum TShadingType : int {
  kFunctionBased = 1,
  kAxial = 2,
  kRadial = 3,
  kFreeForm = 4,
  kLattice = 5,
  kCoons = 6,
  kTensor = 7,
};

// What every kind of shading reads.
struct CShading {
  CImageRenderer& renderer;
  const CObjectPtr& object;
  const DOC::CColorSpace* space;
  const EREI::CColGenFactory& factory;
  DOC::CColor background;
};

CTransformMatrix Inverse(CTransformMatrix matrix) {
  // A singular matrix stays as it is.
  matrix.Invert();
  return matrix;
}

template <size_t N>
std::array<double, N> ReadNumbers(const CObjectPtr& array) {
  std::array<double, N> numbers{};
  for (size_t i = 0; i < N; ++i) numbers[i] = array[static_cast<int>(i)].GetRealValue();
  return numbers;
}

TColGen CreateFunctionShading(const CShading& shading, const CTransformMatrix& matrix) {
  std::array<double, 4> domain = {0, 1, 0, 1};
  if (shading.object.Has("Domain")) domain = ReadNumbers<4>(shading.object["Domain"]);
  CTransformMatrix toDevice = matrix;
  if (shading.object.Has("Matrix")) toDevice.Concat(ReadMatrix(shading.object["Matrix"]));
  return shading.factory.CreateType1Shading(shading.space, Inverse(toDevice), shading.background, domain,
                                            CFunction::Create(shading.object["Function"]));
}

// The 256 target pixels of an axial or radial shading's function, from t0 to t1; empty without a usable function.
std::vector<uint8_t> SampleColorTable(const CShading& shading, size_t entrySize) {
  const std::unique_ptr<CFunction> function = CFunction::Create(shading.object["Function"]);
  REN::CSurface* target = shading.renderer.GetRasterTarget();
  REN::CColorTransform* transform = target->GetTransformCache()->GetTransform(
      shading.space, target->GetColorSpace(), std::max(shading.space->GetComponentCount(), 0), target->GetPixelSize());
  if (!function || !transform || target->GetPixelSize() > entrySize) return {};

  double t0 = 0;
  double t1 = 1;
  if (const CObjectPtr domain = shading.object["Domain"]; domain) {
    t0 = domain[0].GetRealValue();
    t1 = domain[1].GetRealValue();
  }
  const int components = std::clamp(shading.space->GetComponentCount(), 0, DOC::kMaxComponents);
  std::vector<uint8_t> table(kColorTableSize * entrySize);
  std::array<double, DOC::kMaxComponents> color{};
  double t = t0;
  const double step = (t1 - t0) / (kColorTableSize - 1);
  for (size_t i = 0; i < kColorTableSize; ++i, t += step) {
    color.fill(0);
    function->Evaluate(std::span(&t, 1), std::span(color).first(components));
    transform->ConvertColor(std::span(color).first(components), &table[i * entrySize]);
  }
  return table;
}

std::array<bool, 2> ReadExtend(const CObjectPtr& shading) {
  const CObjectPtr extend = shading["Extend"];
  return {extend[0].GetBooleanValue(), extend[1].GetBooleanValue()};
}

TColGen CreateAxialShading(const CShading& shading, const CRect& box, const CTransformMatrix& matrix) {
  const std::vector<uint8_t> table = SampleColorTable(shading, kAxialTableEntry);
  if (table.empty()) return {};
  return shading.factory.CreateType2Shading(shading.space, box, Inverse(matrix), shading.background,
                                            ReadNumbers<4>(shading.object["Coords"]), ReadExtend(shading.object),
                                            table);
}

TColGen CreateRadialShading(const CShading& shading, const CRect& box, const CTransformMatrix& matrix) {
  const std::vector<uint8_t> table = SampleColorTable(shading, kRadialTableEntry);
  if (table.empty()) return {};
  return shading.factory.CreateType3Shading(shading.space, box, Inverse(matrix), shading.background,
                                            ReadNumbers<6>(shading.object["Coords"]), ReadExtend(shading.object),
                                            table);
}

// The bounds of the raster in shading space: what a pattern's mesh may have to cover.
CRect RasterBoundsIn(const CImageRenderer& renderer, const CTransformMatrix& matrix) {
  return Inverse(matrix).TransformRect(
      {0, 0, static_cast<double>(renderer.GetWidth()), static_cast<double>(renderer.GetHeight())});
}

TColGen CreateMeshShading(const CShading& shading, int type, CRect box, const CTransformMatrix& matrix,
                          TBackground background) {
  CDocument& document = *shading.renderer.GetRendererDocument().GetDocument();
  auto mesh = ZEB::MakeObject<EREI::CShadingStream>(
      shading.object.IsStream() ? shading.object.GetDecodedData() : std::nullopt, shading.object, shading.space,
      type == kLattice ? EREI::TEdgeFlags::No : EREI::TEdgeFlags::Yes, document.GetErrorContext());
  if (!mesh->IsValid()) {
    ZEB::TraceDebug(kTraceComponent, "Invalid shading stream");
    return CreateGrayFallback(shading.renderer);
  }
  // A pattern's mesh is drawn once for every use, so it covers as much of the raster as it may be painted on.
  if (background == TBackground::Paint) {
    const CRect bounds = RasterBoundsIn(shading.renderer, matrix);
    if (box.x1 != box.x2 && box.y1 != box.y2) {
      box = {std::max(box.x1, bounds.x1), std::max(box.y1, bounds.y1), std::min(box.x2, bounds.x2),
             std::min(box.y2, bounds.y2)};
    } else {
      box = bounds;
    }
  }
  const EREI::CColGenFactory& factory = shading.factory;
  switch (type) {
    case kFreeForm:
      return factory.CreateType4Shading(shading.space, box, matrix, shading.background, mesh);
    case kLattice: {
      const int verticesPerRow = shading.object["VerticesPerRow"].GetIntegerValue();
      return factory.CreateType5Shading(shading.space, box, matrix, shading.background, mesh,
                                        static_cast<uint32_t>(std::max(verticesPerRow, 0)));
    }
    case kCoons:
      return factory.CreateType6Shading(shading.space, box, matrix, shading.background, mesh);
    default:
      return factory.CreateType7Shading(shading.space, box, matrix, shading.background, mesh);
  }
}

DOC::CColor ReadBackground(const CObjectPtr& shading, const DOC::CColorSpace& space) {
  DOC::CColor background;
  const CObjectPtr entry = shading["Background"];
  if (!entry) return background;
  background.SetCount(space.GetComponentCount());
  for (int i = 0; i < background.GetCount(); ++i) background[i] = entry[i].IsNumber() ? entry[i].GetRealValue() : 0;
  return background;
}

}  // namespace

TColGen CreateGrayFallback(CImageRenderer& renderer) {
  CDocument* document = renderer.GetRendererDocument().GetDocument();
  EREI::ITransparentSurface* surface = renderer.GetSurface();
  if (!document || !surface) return {};
  DOC::CColor gray;
  gray.SetGrayFromRGB(kMidGray);
  return surface->GetColGenFactory()->CreateSolid(gray,
                                                  document->GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceGray));
}

TColGen CreateShadingGenerator(CImageRenderer& renderer, const CObjectPtr& shading, CRect& box,
                               const CTransformMatrix& matrix, TBackground background) {
  CDocument* document = renderer.GetRendererDocument().GetDocument();
  EREI::ITransparentSurface* surface = renderer.GetSurface();
  if (!document || !surface || !renderer.GetRasterTarget()) return {};

  const int type = shading["ShadingType"].GetIntegerValue();
  const DOC::CColorSpace* space = renderer.GetRasterColorSpace();
  if (shading.Has("ColorSpace")) space = CColorSpace::Create(*document, shading["ColorSpace"]);
  if (!space) {
    ZEB::TraceDebug(kTraceComponent, "Shading without usable colour space");
    return CreateGrayFallback(renderer);
  }
  if (shading.Has("BBox")) box = ReadRect(shading["BBox"]);

  CShading setUp{renderer, shading, space, *surface->GetColGenFactory(), {}};
  if (background == TBackground::Paint) setUp.background = ReadBackground(shading, *space);
  switch (type) {
    case kFunctionBased:
      return CreateFunctionShading(setUp, matrix);
    case kAxial:
      return CreateAxialShading(setUp, box, matrix);
    case kRadial:
      return CreateRadialShading(setUp, box, matrix);
    case kFreeForm:
    case kLattice:
    case kCoons:
    case kTensor:
      return CreateMeshShading(setUp, type, box, matrix, background);
    default:
      ZEB::TraceDebug(kTraceComponent, "Unimplemented shading type %d", type);
      return CreateGrayFallback(renderer);
  }
}

}  // namespace PDF
