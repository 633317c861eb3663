// SPDX-License-Identifier: Apache-2.0
// Soft masks of the graphics state and transfer functions (ISO 32000-1, 11.6.5.2 and 10.5).

#include "render/pdf/soft_mask.h"

#include <algorithm>
#include <cmath>

#include "base/trace.h"
#include "color/functions/function.h"
#include "color/spaces/color.h"
#include "color/spaces/color_space.h"
#include "pdf/document/document.h"
#include "pdf/objects/conversions.h"
#include "render/erei/col_gen.h"
#include "render/erei/surface.h"
#include "render/pdf/image_renderer.h"
#include "render/pdf/renderer_document.h"
#include "render/pdf/renderer_resources.h"
#include "render/pdfdoc/content_stream_parser.h"
#include "render/ren/transparent_surface.h"

namespace PDF {
namespace {

constexpr std::string_view kComponent = "SoftMask";
constexpr size_t kLeadingBytes = 2;

uint32_t Div255(uint32_t x) { return ((x >> 8) + x + 1) >> 8; }

uint32_t Luminance(uint32_t r, uint32_t g, uint32_t b) { return (306 * r + 601 * g + 116 * b + 512) >> 10; }

CTransformMatrix Inverse(CTransformMatrix matrix) {
  matrix.Invert();
  return matrix;
}

// A transfer function, unless the entry is missing or the name Identity.
std::unique_ptr<CFunction> MakeTransfer(const CObjectPtr& entry) {
  if (!entry || entry.IsName()) return nullptr;
  return CFunction::Create(entry);
}

double Apply(const CFunction* function, double x) {
  if (!function) return x;
  double y = x;
  function->Evaluate(std::span(&x, 1), std::span(&y, 1));
  return std::isfinite(y) ? std::clamp(y, 0.0, 1.0) : 0;
}

// The luminosity of the backdrop colour, in the group's colour channels (CMYK as ink).
double BackdropLuminosity(const DOC::CColor& backdrop, uint32_t channels) {
  switch (channels) {
    case 1:
      return backdrop[0];
    case 3:
      return 0.299 * backdrop[0] + 0.587 * backdrop[1] + 0.114 * backdrop[2];
    case 4:
      return (0.299 * (1 - backdrop[0]) + 0.587 * (1 - backdrop[1]) + 0.114 * (1 - backdrop[2])) * (1 - backdrop[3]);
    default:
      return 0;
  }
}

// The backdrop of a luminosity mask: BC when it fits the group's space, else black (no ink for CMYK).
DOC::CColor MaskBackdrop(const CObjectPtr& entry, bool luminosity, const DOC::CColorSpace& space, uint32_t channels) {
  DOC::CColor backdrop;
  if (luminosity && entry.IsArray() && entry.GetSize() == space.GetComponentCount()) {
    backdrop.FromArray(entry);
    return backdrop;
  }
  backdrop.SetCount(static_cast<int>(channels));
  for (uint32_t c = 0; c < channels; ++c) backdrop[c] = channels == 4 ? 1 : 0;
  return backdrop;
}

// A colour as a raster holds it: CMYK complemented.
DOC::CColor StoredColor(const DOC::CColor& color, uint32_t channels) {
  DOC::CColor stored = color;
  if (channels != 4) return stored;
  for (int c = 0; c < stored.GetCount(); ++c) stored[static_cast<size_t>(c)] = 1 - color[static_cast<size_t>(c)];
  return stored;
}

REN::CRasterColor RasterColorOf(const DOC::CColor& color) {
  REN::CRasterColor raster;
  raster.FromDoubles(color.GetCount(), color.GetComponents().data());
  return raster;
}

}  // namespace

CRect IntersectedWithBox(const CRect& area, const CObjectPtr& form) {
  CRect box = ReadRect(form["BBox"]);
  box.Normalize();
  CRect result;
  result.x1 = std::max(area.x1, box.x1);
  result.y1 = std::max(area.y1, box.y1);
  result.x2 = std::min(area.x2, box.x2);
  result.y2 = std::min(area.y2, box.y2);
  if (!(result.x2 > result.x1) || !(result.y2 > result.y1)) return {};
  return result;
}

std::array<uint8_t, 256> SampleTransfer(const CFunction* function) {
  std::array<uint8_t, 256> table;
  for (size_t i = 0; i < table.size(); ++i) {
    table[i] = static_cast<uint8_t>(std::trunc(Apply(function, static_cast<double>(i) / 255) * 255));
  }
  return table;
}

CAlphaSpanGenerator::CAlphaSpanGenerator(ZEB::CObjectPtr<REN::ISurface> group, const CTransformMatrix& matrix,
                                         const CFunction* transfer)
    : m_pixelSize(group->GetPixelSize()), m_table(SampleTransfer(transfer)) {
  m_samples = ZEB::MakeObject<REN::CImageSpanGenerator<REN::CImageAccessor>>(
      nullptr, std::move(group), REN::CImageAccessor(CTransformMatrix(), matrix), REN::TImageFlag::eFilter,
      REN::TUntargeted::ePixels);
}

std::span<const uint8_t> CAlphaSpanGenerator::Generate(int32_t y, const REN::TSpan& span) {
  if (span.length <= 0) return {};
  const std::span<const uint8_t> pixels = m_samples->Generate(y, span);
  const std::span<uint8_t> out = Reserve(static_cast<size_t>(span.length)).first(static_cast<size_t>(span.length));
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = i * m_pixelSize < pixels.size() ? m_table[pixels[i * m_pixelSize]] : m_table[0];
  }
  return out;
}

CLuminositySpanGenerator::CLuminositySpanGenerator(ZEB::CObjectPtr<REN::ISurface> group, const CTransformMatrix& matrix,
                                                   const CFunction* transfer, const DOC::CColor& backdrop)
    : m_pixelSize(group->GetPixelSize()),
      m_channels(group->GetComponents()),
      m_table(SampleTransfer(transfer)),
      m_backdrop(m_channels) {
  for (uint32_t c = 0; c < m_channels; ++c) {
    const double value = static_cast<int>(c) < backdrop.GetCount() ? backdrop[c] : 0;
    m_backdrop[c] = static_cast<uint32_t>(std::trunc(std::clamp(value, 0.0, 1.0) * 255 + 0.5));
  }
  m_samples = ZEB::MakeObject<REN::CImageSpanGenerator<REN::CImageAccessor>>(
      nullptr, std::move(group), REN::CImageAccessor(CTransformMatrix(), matrix), REN::TImageFlag::eFilter,
      REN::TUntargeted::ePixels);
}

std::span<const uint8_t> CLuminositySpanGenerator::Generate(int32_t y, const REN::TSpan& span) {
  if (span.length <= 0) return {};
  const std::span<const uint8_t> pixels = m_samples->Generate(y, span);
  const std::span<uint8_t> out = Reserve(static_cast<size_t>(span.length)).first(static_cast<size_t>(span.length));
  const auto blend = [&](const uint8_t* pixel, uint32_t c) {
    const uint32_t a = pixel[0];
    return Div255(pixel[kLeadingBytes + c] * a + m_backdrop[c] * (255 - a));
  };
  static constexpr uint8_t kTransparent[2 + REN::CRasterColor::kMaxComponents] = {};
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t* pixel = (i + 1) * m_pixelSize <= pixels.size() ? &pixels[i * m_pixelSize] : kTransparent;
    uint32_t value = 0;
    switch (m_channels) {
      case 1:
        value = blend(pixel, 0);
        break;
      case 3:
        value = Luminance(blend(pixel, 0), blend(pixel, 1), blend(pixel, 2));
        break;
      case 4:
        value = Div255(Luminance(blend(pixel, 0), blend(pixel, 1), blend(pixel, 2)) * blend(pixel, 3));
        break;
      default:
        // Other spaces have no defined luminosity here; their alpha stands in.
        value = pixel[0];
        break;
    }
    out[i] = m_table[std::min<uint32_t>(value, 255)];
  }
  return out;
}

const uint8_t* CImageRenderer::GetTransferTable(const PDFDOC::CCompositingState& general) {
  std::array<CObjectPtr, 4>& cached = m_paintState.GetTransferFunctions();
  std::vector<uint8_t>& table = m_paintState.GetTransferTable();
  bool same = true;
  for (size_t k = 0; k < cached.size(); ++k) same = same && cached[k].Get() == general.transferFunctions[k].Get();
  if (same) return table.empty() ? nullptr : table.data();
  cached = general.transferFunctions;
  table.clear();
  if (!std::all_of(cached.begin(), cached.end(), [](const CObjectPtr& f) { return static_cast<bool>(f); })) {
    return nullptr;
  }
  table.resize(4 * 256);
  for (size_t k = 0; k < cached.size(); ++k) {
    const std::unique_ptr<CFunction> function = MakeTransfer(cached[k]);
    const std::array<uint8_t, 256> part = SampleTransfer(function.get());
    std::copy(part.begin(), part.end(), table.begin() + static_cast<ptrdiff_t>(k * 256));
  }
  return table.data();
}

REN::CSurface* CImageRenderer::GetSoftMask(CResources& resources, const PDFDOC::CCompositingState& general) {
  if (!m_surface) return nullptr;
  std::shared_ptr<CSoftMaskCache>& slot = m_paintState.GetSoftMaskCache();
  if (!slot) slot = std::make_shared<CSoftMaskCache>();
  CSoftMaskCache& cache = *slot;
  const CRenderStateEntry& state = GetState();
  const CRect clipArea = state.clip->GetBoundingBox();
  const bool insideBuilt = clipArea.x1 >= cache.builtArea.x1 && clipArea.y1 >= cache.builtArea.y1 &&
                           clipArea.x2 <= cache.builtArea.x2 && clipArea.y2 <= cache.builtArea.y2;
  if (cache.built && cache.softMask == general.softMask.Get() && cache.resources == resources.GetObject().Get() &&
      cache.softMaskMatrix == general.softMaskMatrix && cache.ctm == state.ctm && insideBuilt) {
    return cache.mask.Get();
  }
  cache = CSoftMaskCache{.softMask = general.softMask.Get(),
                         .resources = resources.GetObject().Get(),
                         .softMaskMatrix = general.softMaskMatrix,
                         .ctm = state.ctm,
                         .builtArea = clipArea,
                         .softMaskObject = general.softMask,
                         .resourcesObject = resources.GetObject(),
                         .built = true};
  cache.mask = BuildSoftMask(resources, general);
  return cache.mask.Get();
}

ZEB::CObjectPtr<REN::CSoftMask> CImageRenderer::BuildSoftMask(CResources& resources,
                                                              const PDFDOC::CCompositingState& general) {
  const CObjectPtr& softMask = general.softMask;
  CDocument* document = m_rendererDocument.GetDocument();
  if (!softMask.IsDictionary() || !document) return {};
  const CObjectPtr subtype = softMask["S"];
  const bool luminosity = subtype.EqualsName("Luminosity");
  if (!luminosity && !subtype.EqualsName("Alpha")) {
    ZEB::TraceDebug(kComponent, "Soft mask ignored due to missing Luminosity or Alpha entry");
    return {};
  }
  const CObjectPtr group = softMask["G"];
  if (!group.IsStream()) {
    ZEB::TraceDebug(kComponent, "Soft mask ignored due to missing group object");
    return {};
  }

  const CRenderStateEntry& state = GetState();
  CTransformMatrix matrix = group["Matrix"].IsArray() ? ReadMatrix(group["Matrix"]) : CTransformMatrix();
  matrix.Multiply(Inverse(general.softMaskMatrix));
  matrix.Multiply(state.ctm);

  const CRect area = IntersectedWithBox(Inverse(matrix).TransformRect(state.clip->GetBoundingBox()), group);
  const ZEB::CStreamPtr content = group.GetDecodedStream();
  const std::unique_ptr<CFunction> transfer = MakeTransfer(softMask["TR"]);
  CObjectPtr groupResources = group["Resources"];
  if (!groupResources) groupResources = resources.GetObject();

  const CObjectPtr colorSpaceEntry = group["Group"]["CS"];
  CColorSpace* space = colorSpaceEntry ? CColorSpace::Create(*document, colorSpaceEntry) : nullptr;
  if (!space) {
    if (luminosity) {
      ZEB::TraceDebug(kComponent, "Soft mask ignored due to missing color space");
      return {};
    }
    space = document->GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceGray);
  }
  const uint32_t channels = REN::CSurface::GetComponentCount(*space);
  const DOC::CColor backdrop = MaskBackdrop(softMask["BC"], luminosity, *space, channels);

  // Outside the group's area the mask holds the backdrop's value.
  auto mask = ZEB::MakeObject<REN::CSoftMask>(*m_raster);
  if (!mask->HasData()) return {};
  const double level = luminosity ? BackdropLuminosity(backdrop, channels) : 0;
  const auto outside = static_cast<uint8_t>(std::trunc(Apply(transfer.get(), level) * 255 + 0.5));
  std::fill(mask->GetData().begin(), mask->GetData().end(), outside);
  if (!ZEB::IsUsable(content) || content->GetLength() == 0 || !(area.GetWidth() > 0)) return mask;

  // A soft mask whose group sets the same soft mask again, or nests too deeply, is built once only.
  const auto entered = m_rendererDocument.EnterContent(group.Get());
  if (!entered) return {};
  const ZEB::CObjectPtr<CImageRenderer> child =
      CreateImageRenderer(m_rendererDocument, space, area, matrix,
                          {.nonIsolated = false, .nonKnockout = true, .opaque = false}, TPlacement::Clamp, 0, 0);
  REN::CTransparentSurface* childRaster = child->GetRasterTarget();
  if (!childRaster || !childRaster->HasData()) return {};
  child->SetResources(ZEB::MakeObject<CImageRendererResources>(*child, m_rendererDocument, groupResources));
  const DOC::CColor storedBackdrop = StoredColor(backdrop, channels);
  if (luminosity) child->FillSurfaceColor(RasterColorOf(storedBackdrop));
  child->SaveGraphicsState();
  PDFDOC::CGraphicsState fresh(*document);
  PDFDOC::CContentStreamParser parser(*document, content, CResources(groupResources), &fresh, PDFDOC::TColored::Yes,
                                      {});
  // The child's own levels stay: it is dropped when the mask is made.
  if (!parser.Parse(*child, 0)) {
    ZEB::TraceDebug(kComponent, "Soft mask ignored due to error in content stream");
    return {};
  }

  // From the child's raster pixels to the target's device pixels.
  CTransformMatrix rasterToDevice = Inverse(child->GetState().ctm);
  rasterToDevice.Multiply(matrix);
  const ZEB::CObjectPtr<EREI::ISurface> wrapper =
      EREI::CreateSurface(EREI::TSurfaceKind::eCpu, *mask, nullptr, m_surface->GetRenderMode());
  if (!wrapper) return mask;
  const ZEB::CObjectPtr<REN::CTransparentSurface> groupSurface = child->DetachRaster();
  EREI::CColGenFactory& factory = *wrapper->GetColGenFactory();
  ZEB::CObjectPtr<EREI::CColGen> generator =
      luminosity ? factory.CreateLuminosity(groupSurface, rasterToDevice, transfer.get(), storedBackdrop)
                 : factory.CreateAlpha(groupSurface, rasterToDevice, transfer.get());
  CFitPath device;
  device.AddTransformedRectangle(area, matrix);
  wrapper->FillPath(device, REN::TFillRule::EvenOdd, std::move(generator));
  return mask;
}

}  // namespace PDF

namespace EREI {

CColGenFactory::TColGen CColGenFactory::CreateLuminosity(ZEB::CObjectPtr<REN::ISurface> group,
                                                         const CTransformMatrix& matrix, const PDF::CFunction* transfer,
                                                         const DOC::CColor& backdrop) const {
  if (!Draws() || !group) return {};
  return Wrap(ZEB::MakeObject<PDF::CLuminositySpanGenerator>(std::move(group), matrix, transfer, backdrop));
}

CColGenFactory::TColGen CColGenFactory::CreateAlpha(ZEB::CObjectPtr<REN::ISurface> group,
                                                    const CTransformMatrix& matrix,
                                                    const PDF::CFunction* transfer) const {
  if (!Draws() || !group) return {};
  return Wrap(ZEB::MakeObject<PDF::CAlphaSpanGenerator>(std::move(group), matrix, transfer));
}

}  // namespace EREI
