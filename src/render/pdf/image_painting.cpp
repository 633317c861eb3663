// SPDX-License-Identifier: Apache-2.0
// PaintImage and PaintImageMask: sampled images, with their masks, and stencil masks (ISO 32000-1, 8.9 and 11.6.5.3).

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "base/bit_reader.h"
#include "base/checked_size.h"
#include "base/trace.h"
#include "color/images/channel_filter.h"
#include "color/images/image.h"
#include "color/spaces/color_space.h"
#include "pdf/document/document.h"
#include "render/erei/col_gen.h"
#include "render/erei/surface.h"
#include "render/pdf/image_filters.h"
#include "render/pdf/image_renderer.h"
#include "render/pdf/renderer_document.h"
#include "render/ren/image_accessor.h"
#include "render/ren/surface.h"
#include "streams/filters/jpx.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

// Turns image samples into a fill of the unit square under the current matrix. Samples run through
// a row filter into a byte surface, as a rule no larger than the device area needs, and a colour
// generator reads that surface while the clipped area is filled. Masks take the same route and are
// joined to the colour as a second generator. The area is prepared before anything is unpacked, so
// a clipped-away image costs no decoding. PrepareSurface has to come before FillPath, because
// alpha, blend mode and soft mask are held by the shared surface and not passed with the fill.
constexpr size_t kMaxColorKeyPairs = 16;

using REN::TImageFlag;
using REN::TImageFlags;

// What the parameters and the image say about sampling.
struct CSampling {
  bool interpolate = false;
  bool filtering = true;
  bool box = false;

  // Filtering is requested for shape-only painting alone, so `filtering` has no effect on an
  // ordinary paint. The other two settings apply to both.
  TImageFlags Flags(bool shapeOnly) const {
    TImageFlags flags;
    if (shapeOnly && filtering) flags |= TImageFlag::eFilter;
    if (interpolate) flags |= TImageFlag::eInterpolate;
    if (box) flags |= TImageFlag::eBoxFilter;
    return flags;
  }
};

// Fills a surface from the rows of a filter, the first row at the top.
bool FillFromFilter(REN::CSurface& surface, CUnpackFilter& filter) {
  // Needs a surface whose rows hold at least GetRowLength bytes; Unpack ensures this by comparing
  // component counts and, when nothing shrinks, sizes before it calls.
  if (!surface.HasData() || !filter.IsUsable()) return false;
  const size_t length = filter.GetRowLength();
  // Surface row 0 is the bottom one, so the rows are filled downwards: with a height of 3 the
  // filter's first row goes to row 2, then 1, then 0. Testing before the decrement ends the loop
  // at 0 without wrapping the unsigned counter.
  for (uint32_t row = surface.GetHeight(); row-- > 0;) {
    std::span<uint8_t> target = surface.GetRow(row).first(length);
    filter.OnRead(target);
  }
  // True means that surface and filter were usable, not that the samples were complete: the byte
  // counts of the reads are not examined.
  return true;
}

// Unpacks samples of the format `info` at a target size into a surface of `components` bytes per pixel.
ZEB::CObjectPtr<REN::CSurface> Unpack(const CImageInfo& info, const ZEB::CStreamPtr& samples, CTargetSize size,
                                      const DOC::CColorSpace* space, TColorSpaceUse use, TInvert invert,
                                      REN::CColorTransformCache* cache, ZEB::IErrorContext* errors) {
  if (!ZEB::IsUsable(samples)) return {};
  // One byte per pixel for masks, which pass no space or ask to ignore it. The lower bound of 1
  // keeps a space that reports no components from giving a surface without any.
  const uint32_t components =
      space && use == TColorSpaceUse::Honour ? static_cast<uint32_t>(std::max(space->GetComponentCount(), 1)) : 1;
  // The surface first: the file chooses its size.
  auto surface = ZEB::MakeObject<REN::CSurface>(cache, space, size.width, size.height, components);
  if (!REN::CheckAllocated(*surface, errors)) return {};
  // The stream may have been read before, and the filter expects the first row first.
  samples->Reset();
  // Example: 1000 x 500 samples with a target of 200 x 100 take the averaging filter, while a
  // target of 1000 x 500 takes the plain one. Negative sizes count as 0 and so never ask for
  // shrinking.
  const bool shrinks = size.width < static_cast<uint32_t>(std::max(info.width, 0)) ||
                       size.height < static_cast<uint32_t>(std::max(info.height, 0));
  ZEB::CObjectPtr<CUnpackFilter> reader = shrinks ? ZEB::CObjectPtr<CUnpackFilter>(ZEB::MakeObject<CImageFilter>(
                                                        info, samples, size.width, size.height, use, invert))
                                                  : ZEB::MakeObject<CUnpackFilter>(info, samples, use, invert);
  // The filter works out its components from `info`, the surface from `space`; if they disagree,
  // rows would not fit the surface. The sizes are compared only without shrinking, because
  // GetWidth and GetHeight give the source size even for the averaging filter.
  if (!reader->IsUsable() || reader->GetOutputComponents() != components ||
      (!shrinks && (reader->GetWidth() != size.width || reader->GetHeight() != size.height)) ||
      !FillFromFilter(*surface, *reader)) {
    return {};
  }
  return surface;
}

// The samples with their Decode applied (ISO 32000-1, 8.9.5.2), at 8 bits when a mapping remains; as they are when
// the mapping cannot read them.
CImage::CSamples MappedSamples(const CImage& image) {
  CImage::CSamples mapped = image.GetMappedSamples();
  if (ZEB::IsUsable(mapped.stream)) return mapped;
  return {image.GetSampleStream(), image.GetInfo()};
}

// JPEG 2000 data bring their own depth, whatever BitsPerComponent says, and without SMaskInData their opacity channel
// is ignored (ISO 32000-1, 8.9.5), so that the samples hold the colour channels only.
CImage::CSamples InJpxLayout(CImage::CSamples samples) {
  // Applies only when the stream is itself the JPEG 2000 decoder. Samples that come from another
  // filter pass through with the description they already have.
  const auto* decoder = dynamic_cast<const ZEB::CJPXDecodeFilter*>(samples.stream.Get());
  if (!decoder) return samples;
  const ZEB::CJPXParameters& layout = decoder->GetParameters();
  samples.info.bitsPerComponent = static_cast<int>(layout.bitsPerComponent);
  // The opacity channel is dropped byte by byte, so a missing channel, an index past the last
  // component or a depth that is not a whole number of bytes leaves the stream alone. The depth
  // set above stays in force even then.
  if (layout.opacityChannel < 0 || std::cmp_greater_equal(layout.opacityChannel, layout.components) ||
      layout.bitsPerComponent % 8 != 0) {
    return samples;
  }
  const size_t bytes = layout.bitsPerComponent / 8;
  // One entry per byte of a pixel, 1 to keep it and 0 to drop it. Four components of 16 bits with
  // opacity in channel 3 give eight entries, of which the last two, at offsets 6 and 7, are
  // cleared.
  std::vector<uint8_t> keep(size_t{layout.components} * bytes, 1);
  std::fill_n(keep.begin() + static_cast<ptrdiff_t>(layout.opacityChannel * bytes), bytes, 0);
  samples.stream = ZEB::MakeObject<CChannelFilter>(samples.stream, std::move(keep));
  return samples;
}

// The colour-key ranges of a Mask array, one (minimum, maximum) pair per component.
std::vector<std::pair<int64_t, int64_t>> ColorKeyRanges(const CObjectPtr& array) {
  std::vector<std::pair<int64_t, int64_t>> ranges;
  // An entry without a partner at the end is ignored: seven numbers give three pairs. The cap
  // bounds the work for a long array.
  for (size_t i = 0; i + 1 < static_cast<size_t>(array.GetSize()) && ranges.size() < kMaxColorKeyPairs; i += 2) {
    ranges.emplace_back(array[i].GetIntegerValue(), array[i + 1].GetIntegerValue());
  }
  return ranges;
}

// ISO 32000-1, 8.9.6.4: the stencil of the pixels whose samples, before any Decode, all lie in the colour key's
// ranges; bit 1 masks the pixel. Rows are packed most significant bit first.
ZEB::CObjectPtr<ZEB::CMemoryStream> ColorKeyStencil(const CImage& image, const CObjectPtr& array) {
  const auto ranges = ColorKeyRanges(array);
  // The image's own space, not the base space that PaintImage goes on with: the ranges apply to
  // raw samples, which in an Indexed image are palette indices.
  const DOC::CColorSpace* space = image.GetColorSpace();
  const int bits = image.GetBitsPerComponent();
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  if (!space || ranges.empty() || bits < 1 || bits > CUnpackFilter::kMaxBitsPerComponent || width <= 0 || height <= 0) {
    return {};
  }
  const auto components = static_cast<size_t>(std::max(space->GetComponentCount(), 1));
  // Each component needs a range, otherwise there is no stencil and the image is painted without a
  // colour key. Surplus ranges are never looked at.
  if (ranges.size() < components) return {};
  // Width, height and depth come from the file, so the products are checked for overflow and the
  // stencil is held to the raster limit before memory is reserved.
  const std::optional<size_t> rowBytes = ZEB::CheckedRowBytes(width, components, bits);
  const std::optional<size_t> stencilRowBytes = ZEB::CheckedRowBytes(width, 1);
  const std::optional<uint64_t> stencilBytes =
      stencilRowBytes ? ZEB::CheckedMultiply(*stencilRowBytes, height) : std::nullopt;
  const ZEB::CStreamPtr samples = image.GetDecodedStream();
  if (!rowBytes || !stencilBytes || *stencilBytes > REN::kMaxRasterBytes || !ZEB::IsUsable(samples)) return {};
  samples->Reset();
  std::vector<uint8_t> row(*rowBytes);
  std::vector<uint8_t> stencil;
  stencil.reserve(*stencilBytes);
  for (int y = 0; y < height; ++y) {
    // If the samples end early, the rest of the row reads as zeros instead of repeating the row
    // before.
    std::fill(row.begin(), row.end(), 0);
    samples->ReadFull(row);
    // A new reader for each row starts at a byte boundary and so skips the padding bits at the end
    // of the previous row.
    ZEB::CBitReader reader(row);
    uint8_t byte = 0;
    for (int x = 0; x < width; ++x) {
      bool keyed = true;
      for (size_t c = 0; c < components; ++c) {
        // Read for each component even once `keyed` is false, or the reader would stand at the
        // wrong bit for the next pixel. With ranges of 0 to 10 for three components, the pixel 5,
        // 5, 200 is not keyed.
        const int64_t value = reader.ReadBits(static_cast<unsigned>(bits));
        keyed = keyed && value >= ranges[c].first && value <= ranges[c].second;
      }
      byte = static_cast<uint8_t>(byte << 1 | (keyed ? 1 : 0));
      if (x % 8 == 7) stencil.push_back(std::exchange(byte, 0));
    }
    // Moves the bits of an incomplete last byte to its high end. A width of 10 gives one full byte
    // after x = 7, then two bits shifted left by 6.
    if (width % 8 != 0) stencil.push_back(static_cast<uint8_t>(byte << (8 - width % 8)));
  }
  return ZEB::MakeObject<ZEB::CMemoryStream>(std::span<const uint8_t>(stencil));
}

// ISO 32000-1, 11.6.5.3: colours that were premultiplied with the matte colour are taken back out.
void RemoveMatte(REN::CSurface& color, const REN::CSurface& mask, const CObjectPtr& matte) {
  // Needs a mask with the same size as the colour surface and one byte per pixel, and a matte with
  // one number per component. PaintImage checks the sizes and the number of entries before it
  // calls.
  const uint32_t components = color.GetComponents();
  std::array<int32_t, 32> m{};
  for (uint32_t c = 0; c < components && c < m.size(); ++c) {
    m[c] = static_cast<int32_t>(matte[c].GetRealValue() * 255.0);
  }
  for (uint32_t y = 0; y < color.GetHeight(); ++y) {
    uint8_t* pixel = color.GetRow(y).data();
    const uint8_t* alpha = mask.GetRow(y).data();
    for (uint32_t x = 0; x < color.GetWidth(); ++x, pixel += components) {
      const int32_t a = alpha[x];
      for (uint32_t c = 0; c < components; ++c) {
        // Solves c' = m + a (c - m) for c. With a matte of 0.5, stored as 127, a pixel of 150 and
        // an alpha of 128, this is 23 * 255 / 128 = 45, plus 127 = 172. Zero alpha would divide by
        // zero and gets 255. The clamp catches results that rounding or inconsistent data push out
        // of a byte.
        pixel[c] = a == 0 ? 255 : static_cast<uint8_t>(std::clamp((pixel[c] - m[c]) * 255 / a + m[c], 0, 255));
      }
    }
  }
}

}  // namespace

// Builds the colour generator first, then wraps it with whichever mask the image brings: the alpha
// split from its own data, a soft mask, a stencil or a colour key. Colour that cannot be unpacked
// ends the paint; a mask that cannot be unpacked leaves the image unmasked.
void CImageRenderer::PaintImage(CResources& resources, CImage& image, bool /*fillOverprint*/,
                                const PDFDOC::CCompositingState& general, double fillAlpha, bool /*isInline*/) {
  if (!m_surface) return;
  std::optional<CImage::CSplitSamples> split = image.GetObject() ? image.SplitSMaskInData() : std::nullopt;
  if (!image.GetObject() || !ZEB::IsUsable(split ? split->color : image.GetSampleStream())) {
    ZEB::TraceDebug("PaintImage", "Missing sample stream");
    return;
  }
  if (fillAlpha == 0.0) return;

  CFitPath area;
  REN::TFillRule rule = REN::TFillRule::EvenOdd;
  if (!PrepareImageArea(area, rule)) return;

  const CImageRendererParams& params = m_rendererDocument.GetParams();
  const CSampling sampling{
      .interpolate = image.GetInterpolate() && !params.Has(CImageRendererParams::kIgnoreInterpolate),
      .filtering = !params.Has(CImageRendererParams::kNoImageFiltering),
      .box = params.Has(CImageRendererParams::kBoxFilter)};
  const CTransformMatrix& ctm = GetState().ctm;
  // Shape-only painting keeps all the samples; otherwise they are reduced to what the matrix
  // covers.
  const bool shrink = !m_shapeOnly;
  const CTargetSize size = ComputeImageTargetSize(static_cast<uint32_t>(std::max(image.GetWidth(), 0)),
                                                  static_cast<uint32_t>(std::max(image.GetHeight(), 0)), shrink, ctm);
  const DOC::CColorSpace* space = image.GetColorSpace();
  // Unpacking looks palette indices up, so the surface holds colours of the base space and has to
  // be described by it.
  if (space && space->GetFamily() == DOC::TColorSpaceFamily::eIndexed) space = space->GetBase();
  if (!space) return;

  REN::CColorTransformCache* cache = &m_rendererDocument.GetColorTransforms();
  CDocument* document = m_rendererDocument.GetDocument();
  ZEB::IErrorContext* errors = document ? document->GetErrorContext() : nullptr;
  const CImage::CSamples colorSamples =
      split ? CImage::CSamples{split->color, image.GetInfo()} : InJpxLayout(MappedSamples(image));
  const ZEB::CObjectPtr<REN::CSurface> color =
      Unpack(colorSamples.info, colorSamples.stream, size, space, TColorSpaceUse::Honour, TInvert::No, cache, errors);
  if (!color) return;

  EREI::CColGenFactory& factory = *m_surface->GetColGenFactory();
  const TImageFlags flags = sampling.Flags(m_shapeOnly);
  ZEB::CObjectPtr<EREI::CColGen> generator =
      factory.CreateImage(color, REN::CImageAccessor(color->GetWidth(), color->GetHeight(), ctm), flags);
  // Each accessor takes its surface's own size with the same matrix, so a mask of another
  // resolution still covers the same unit square as the image.
  const auto masked = [&](const ZEB::CObjectPtr<REN::CSurface>& mask, TImageFlags maskFlags) {
    generator = factory.CreateMasked(
        generator,
        factory.CreateUncoloredImage(mask, REN::CImageAccessor(mask->GetWidth(), mask->GetHeight(), ctm), maskFlags));
  };

  bool ownMask = false;
  if (split) {
    ZEB::CObjectPtr<REN::CSurface> alpha =
        Unpack(image.GetInfo(), split->alpha, size, nullptr, TColorSpaceUse::Ignore, TInvert::No, cache, errors);
    if (alpha) masked(alpha, flags);
  } else {
    // SMask takes precedence; Mask is consulted only when there is none. Which entry supplied the
    // value matters below, since an array is a colour key only under Mask.
    CObjectPtr maskValue = image["SMask"];
    const bool isSoftMask = static_cast<bool>(maskValue);
    if (!maskValue) maskValue = image.GetMask();
    // Set as soon as an entry exists, before it is known whether the mask can be read.
    if (maskValue) ownMask = true;
    const auto maskSize = [&](int width, int height) {
      return ComputeImageTargetSize(static_cast<uint32_t>(std::max(width, 0)),
                                    static_cast<uint32_t>(std::max(height, 0)), shrink, ctm);
    };
    ZEB::CObjectPtr<REN::CSurface> mask;
    CObjectPtr matte;
    bool maskInterpolates = false;
    if (maskValue.IsArray() && !isSoftMask) {
      // The colour key becomes a stencil mask of the image's size, without Interpolate.
      if (const ZEB::CStreamPtr stencil = ColorKeyStencil(image, maskValue)) {
        const CImageInfo info{.bitsPerComponent = 1, .width = image.GetWidth(), .height = image.GetHeight()};
        // The stencil has bit 1 where the pixel is masked out, and a generator's mask needs the
        // opposite, so the inversion turns those bits into 0 and the others into 255.
        mask = Unpack(info, stencil, maskSize(info.width, info.height), nullptr, TColorSpaceUse::Ignore, TInvert::Yes,
                      cache, errors);
      }
    } else if (maskValue.IsStream()) {
      const CImage maskImage(maskValue);
      const DOC::CColorSpace* maskSpace = maskImage.GetColorSpace();
      // A mask in another colour space is not unpacked, and the image is then painted without it.
      if (maskSpace && maskSpace->GetFamily() == DOC::TColorSpaceFamily::eDeviceGray) {
        // Only a one-bit Mask stream is a stencil. At other depths it is treated like a soft mask,
        // with its Decode applied and no inversion.
        const bool stencil = !isSoftMask && maskImage.GetBitsPerComponent() == 1;
        maskInterpolates = maskImage.GetInterpolate();
        // A stencil's Decode only chooses which value masks; a soft mask's maps its values.
        const CImage::CSamples samples = stencil ? CImage::CSamples{maskImage.GetSampleStream(), maskImage.GetInfo()}
                                                 : InJpxLayout(MappedSamples(maskImage));
        mask = Unpack(samples.info, samples.stream, maskSize(maskImage.GetWidth(), maskImage.GetHeight()), nullptr,
                      TColorSpaceUse::Ignore, stencil ? TInvert::Yes : TInvert::No, cache, errors);
        matte = maskImage["Matte"];
      }
    }
    if (mask && matte.IsArray() && static_cast<uint32_t>(matte.GetSize()) == color->GetComponents()) {
      // These are the sizes after shrinking, not those in the file: removing the matte pairs the
      // pixels of the two surfaces one to one.
      if (mask->GetWidth() == color->GetWidth() && mask->GetHeight() == color->GetHeight()) {
        RemoveMatte(*color, *mask, matte);
      } else {
        ZEB::TraceDebug("PaintInlineImage", "Width / Heigth mismatch with matte");
      }
    }
    if (mask) {
      // Interpolation follows the mask's own entry, not the image's, and is off for a colour key.
      // The other settings are shared.
      CSampling maskSampling = sampling;
      maskSampling.interpolate = maskInterpolates;
      masked(mask, maskSampling.Flags(m_shapeOnly));
    }
  }

  // An image with a mask of its own, usable or not, is not masked by the state's soft mask.
  REN::CSurface* softMask = ownMask ? nullptr : GetSoftMask(resources, general);
  PrepareSurface(general, fillAlpha, softMask);
  area.Rewind();
  m_surface->FillPath(area, rule, std::move(generator));
}

// Paints the current fill through the stencil. The samples supply only coverage, and the colour
// comes from the paint that SelectFill sets up, which therefore has to precede FillGenerator.
void CImageRenderer::PaintImageMask(CResources& resources, CImage& image, const PDFDOC::CPaint& paint,
                                    const PDFDOC::CCompositingState& general, double /*smoothness*/,
                                    bool /*isInline*/) {
  if (!m_surface) return;
  const ZEB::CStreamPtr samples = image.GetObject() ? image.GetSampleStream() : ZEB::CStreamPtr();
  if (!ZEB::IsUsable(samples)) {
    ZEB::TraceDebug("PaintImageMask", "Missing sample stream");
    return;
  }
  if (paint.alpha == 0.0) return;
  CFitPath area;
  REN::TFillRule rule = REN::TFillRule::EvenOdd;
  if (!PrepareImageArea(area, rule)) return;
  if (!m_paintState.SelectFill(m_resources.Get(), paint)) return;

  const CImageRendererParams& params = m_rendererDocument.GetParams();
  // Shape-only painting keeps filtering on whatever the parameters say, unlike in PaintImage.
  const CSampling sampling{
      .interpolate = image.GetInterpolate() && !params.Has(CImageRendererParams::kIgnoreInterpolate),
      .filtering = m_shapeOnly || !params.Has(CImageRendererParams::kNoImageFiltering),
      .box = params.Has(CImageRendererParams::kBoxFilter)};
  const CTransformMatrix& ctm = GetState().ctm;
  const CTargetSize size =
      ComputeImageTargetSize(static_cast<uint32_t>(std::max(image.GetWidth(), 0)),
                             static_cast<uint32_t>(std::max(image.GetHeight(), 0)), !m_shapeOnly, ctm);
  CDocument* document = m_rendererDocument.GetDocument();
  // A sample of 0 marks a painted pixel, so the inversion makes it full coverage, 255, and a
  // sample of 1 becomes 0.
  const ZEB::CObjectPtr<REN::CSurface> mask =
      Unpack(image.GetInfo(), samples, size, nullptr, TColorSpaceUse::Ignore, TInvert::Yes,
             &m_rendererDocument.GetColorTransforms(), document ? document->GetErrorContext() : nullptr);
  if (!mask) return;

  TImageFlags flags = sampling.Flags(m_shapeOnly);
  if (m_shapeOnly) flags |= TImageFlag::eNoClamp;
  EREI::CColGenFactory& factory = *m_surface->GetColGenFactory();
  const ZEB::CObjectPtr<EREI::CColGen> coverage =
      factory.CreateUncoloredImage(mask, REN::CImageAccessor(mask->GetWidth(), mask->GetHeight(), ctm), flags);
  const ZEB::CObjectPtr<EREI::CColGen> color = m_paintState.FillGenerator(area);
  // Patterns and shape-only painting treat the stencil as shape; a plain colour is masked by it.
  ZEB::CObjectPtr<EREI::CColGen> generator =
      paint.pattern || m_shapeOnly ? factory.CreateShaped(color, coverage) : factory.CreateMasked(color, coverage);
  PrepareSurface(general, paint.alpha, GetSoftMask(resources, general));
  // The path has already been walked while it was fitted and clipped, and FillPath has to read it
  // from the start.
  area.Rewind();
  m_surface->FillPath(area, rule, std::move(generator));
}

// The unit square under the current matrix, fitted to pixels and clipped.
bool CImageRenderer::PrepareImageArea(CFitPath& area, REN::TFillRule& rule) {
  // `rule` is an output as well: fitting and clipping may change it, and the fill must use the
  // value left here. False means that nothing remains inside the clip.
  area.AddTransformedRectangle({0, 0, 1, 1}, GetState().ctm);
  const TSnapPolygons snap =
      m_rendererDocument.GetParams().Has(CImageRendererParams::kSnapPolygons) ? TSnapPolygons::Yes : TSnapPolygons::No;
  // Fitted once before clipping, to put the image's edges on pixels, and again afterwards, because
  // the intersection can bring in clip edges that lie between pixels. Shape-only painting keeps
  // the exact outline.
  if (!m_shapeOnly) area.Fit(TFitting::Nearest, snap, rule);
  if (!ClipToCurrent(area, rule)) return false;
  if (!m_shapeOnly) area.Fit(TFitting::Nearest, snap, rule);
  return true;
}

}  // namespace PDF
