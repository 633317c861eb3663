// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/checked_size.h"
#include "color/images/bitonal_filter.h"
#include "color/images/sample_filters.h"
#include "color/images/scaling_filters.h"
#include "converter/color/device_families.h"
#include "converter/converter.h"
#include "converter/images/image_converter.h"
#include "converter/images/image_samples.h"
#include "converter/images/upsampling_dithering_filter.h"
#include "converter/trace.h"
#include "pdf/content/graphics_state.h"
#include "streams/filters/invert.h"

// ISO 19005-1, 6.4 allows no soft masks. They become stencil masks, dithered where they are partly transparent.
namespace PDF {
namespace {

using CSamples = CImage::CSamples;
using CResolution = CImage::CResolution;

constexpr CResolution kUnknownResolution = {0, 0};
// What a dithered mask aims at, and what is close enough to it.
constexpr double kDitherResolution = 600;
constexpr double kSufficientResolution = 560;
// A sheet of A2 at that resolution has half as many.
constexpr double kMaxEnlargedPixels = 1 << 28;

// The resolutions that a pattern brings near kDitherResolution.
struct CPatternRange {
  bool Contains(double resolution) const { return resolution >= from && resolution < below; }

  double from;
  double below;
  int patternSize;
};
constexpr CPatternRange kPatternRanges[] = {{140, 220, 4}, {70, 110, 8}};

bool IsTooLarge(const CImageInfo& info, double scaleX, double scaleY) {
  return info.width * scaleX * info.height * scaleY > kMaxEnlargedPixels;
}

bool HasOnlyExtremes(const ZEB::CStreamPtr& data) {
  const auto isExtreme = [](uint8_t byte) { return byte == 0 || byte == UINT8_MAX; };
  std::array<uint8_t, ZEB::kDefaultBlockSize> block;
  bool extremes = true;
  for (size_t count = 0; extremes && (count = data->ReadBlock(block)) > 0;) {
    extremes = std::ranges::all_of(std::span(block).first(count), isExtreme);
  }
  data->Reset();
  return extremes;
}

CSamples ToBitonal(const CSamples& gray, TDitheringAlgorithm algorithm) {
  return {ZEB::MakeObject<CConvertToBitonalFilter>(gray.stream, gray.info, algorithm), gray.info};
}

std::optional<CSamples> DitherByPattern(const CSamples& gray, const CResolution& dpi) {
  if (gray.info.width == 1 || gray.info.height == 1) return std::nullopt;
  for (const CPatternRange& range : kPatternRanges) {
    if (!range.Contains(dpi.x) || !range.Contains(dpi.y)) continue;
    if (IsTooLarge(gray.info, range.patternSize, range.patternSize)) break;
    const auto filter = ZEB::MakeObject<CUpsamplingDitheringFilter>(gray.stream, gray.info, range.patternSize);
    if (!filter->IsValid()) break;
    ZEB::TraceDebug(kConverterComponent, "Convert SMask (x: %.1f dpi, y: %.1f dpi) to Mask using %dx%d pattern.", dpi.x,
                    dpi.y, range.patternSize, range.patternSize);
    return CSamples{filter, filter->GetOutputInfo()};
  }
  return std::nullopt;
}

// Nothing if the mask is fine enough as it is, or would become too large.
std::optional<CSamples> Enlarge(const CSamples& gray, const CResolution& dpi, bool interpolate) {
  if (!(dpi.x < kSufficientResolution || dpi.y < kSufficientResolution)) return std::nullopt;
  const double scaleX = std::max(1.0, kDitherResolution / dpi.x), scaleY = std::max(1.0, kDitherResolution / dpi.y);
  if (IsTooLarge(gray.info, scaleX, scaleY)) return std::nullopt;

  const auto filter =
      ZEB::MakeObject<CUpsampleFilter>(gray.stream, CScaledImageInfo{gray.info, scaleX, scaleY, interpolate});
  if (!filter->IsValid()) return std::nullopt;
  const CScaledImageInfo& enlarged = filter->GetOutputInfo();
  ZEB::TraceDebug(
      kConverterComponent,
      "Convert SMask (x: %.1f dpi, y: %.1f dpi) to Mask using %.1fx%.1f upsampling and Floyd-Steinberg dithering.",
      dpi.x, dpi.y, enlarged.scaleX, enlarged.scaleY);
  return CSamples{filter, enlarged};
}

CSamples Dither(CConverter& converter, const CSamples& gray, const CResolution& dpi, bool interpolate) {
  if (const std::optional<CSamples> patterned = DitherByPattern(gray, dpi)) return *patterned;

  if (dpi.x == 0 || dpi.y == 0) {
    ZEB::TraceDebug(kConverterComponent, "Convert SMask to Mask using Floyd-Steinberg dithering.");
    converter.ReportEvent(PDF_M_PDFA_EVNT_IMGSMASKDITHER);
  } else if (const std::optional<CSamples> enlarged = Enlarge(gray, dpi, interpolate)) {
    return ToBitonal(*enlarged, TDitheringAlgorithm::eFloydSteinberg);
  } else {
    ZEB::TraceDebug(kConverterComponent,
                    "Convert SMask (x: %.1f dpi, y: %.1f dpi) to Mask using Floyd-Steinberg dithering.", dpi.x, dpi.y);
  }
  return ToBitonal(gray, TDitheringAlgorithm::eFloydSteinberg);
}

CSamples Threshold(const CSamples& gray) {
  ZEB::TraceDebug(kConverterComponent, "Convert bitonal SMask to Mask.");
  return ToBitonal(gray, TDitheringAlgorithm::eThreshold);
}

// A Decode array that maps the samples onto part of the opacities only, as [0 0.5] does for a mask that is at most
// half opaque. One that spans them all decides only which end is opaque.
bool IsPartialRange(std::span<const double> decode) {
  return decode.size() >= 2 && (std::min(decode[0], decode[1]) != 0 || std::max(decode[0], decode[1]) != 1);
}

int Round(double resolution) { return ZEB::SaturatingCast<int>(resolution + 0.5); }

// A mask drawn at less than the sufficient resolution, and at markedly less than where it was made, shows coarser than
// its soft mask.
constexpr double kCoarserBy = 0.9;

// The pixels of `mask` per inch where its soft mask `holder` is drawn at `dpi`.
CResolution ResolutionOf(const CObjectPtr& mask, const CImage& holder, const CResolution& dpi) {
  return {dpi.x * mask["Width"].GetRealValue() / std::max(holder.GetWidth(), 1),
          dpi.y * mask["Height"].GetRealValue() / std::max(holder.GetHeight(), 1)};
}

}  // namespace

CObjectPtr CImageConverter::ConvertSoftMask(const CObjectPtr& softMask) {
  CObjectPtr mask;
  if (softMask.IsStream()) {
    m_converter.ReportExternalData(softMask);
    // The stencil mask is an image of its own, so what the soft mask's metadata said about it is lost.
    m_converter.DropMetadata(softMask["Metadata"]);
    const CImage image(softMask);
    ReportStencilMaskOfAnotherDepth(m_converter, softMask);
    // The stencil mask made of it is drawn without interpolation.
    if (image.GetInterpolate()) ReportInterpolationTurnedOff(m_converter);
    const CObjectPtr decode = image.GetDecode();
    const bool ascends = !decode.IsArray() || decode[0].GetRealValue() < decode[1].GetRealValue();
    // A stencil mask given as the soft mask lets the image through where it would paint, as readers that take it for
    // one draw it; it has no opacities between its two.
    const bool isOpaqueAtZero = image.IsImageMask() ? ascends : !ascends;
    // Readers take a number that a Decode of a gray sample lacks for 0, so that [0] lets nothing through.
    const std::vector<double> range = image.IsImageMask() || !decode.IsArray()
                                          ? std::vector<double>()
                                          : std::vector<double>{decode[0].GetRealValue(), decode[1].GetRealValue()};
    // ISO 32000-1, 11.6.5.2: a soft mask is a gray image. Readers differ on one without a colour space, as on one
    // without a depth: some draw nothing of the image that it masks. The copy of such a soft mask reports it alike.
    if (!image.IsImageMask() && softMask["ColorSpace"].IsNull() && softMask["CS"].IsNull() &&
        !HasFilter(softMask["Filter"], "JPXDecode")) {
      m_converter.ReportError({TEventKind::Corrupt}, PDF_E_INVCS);
    }
    CImage::CSamples samples = OpenSoftMaskSamples(m_converter, image);
    if (const std::optional<int> depth = ReportUnusableDepth(m_converter, image))
      samples.info.bitsPerComponent = *depth;
    mask = ConvertAlpha(image, samples, isOpaqueAtZero, range);
  }
  if (!mask) m_converter.ReportEvent(PDF_M_PDFA_EVNT_IMGSMASKRM);
  return mask;
}

CObjectPtr CImageConverter::ConvertSoftMaskInData(const CObjectPtr& image) {
  CImage holder(image);
  CObjectPtr mask;
  if (const std::optional<CImage::CSplitSamples> split = holder.SplitSMaskInData()) {
    mask = ConvertAlpha(
        holder, {split->alpha, {nullptr, holder.GetBitsPerComponent(), holder.GetWidth(), holder.GetHeight()}}, false);
  }
  // PDF/A-1 allows no SMaskInData, and its removal is said wherever no stencil mask takes its place and the data may
  // hold opacity for it to give. Data without any, or of another kind than JPEG 2000, readers draw opaque with the
  // entry as without it (ISO 32000-1, table 89), so its removal changes nothing.
  if (!mask && CarriesOpacityInData(image)) m_converter.ReportEvent(PDF_M_PDFA_EVNT_IMGSMINDATA);
  return mask;
}

CObjectPtr CImageConverter::ConvertAlpha(const CImage& holder, CSamples alpha, bool isOpaqueAtZero,
                                         std::span<const double> range) {
  alpha.info.colorSpace = m_converter.GetInput().GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceGray);
  if (!ZEB::IsUsable(alpha.stream) || GetSampleDataSize(alpha.info) == 0 || !FitSamples(m_converter, alpha)) return {};
  // The stencil can only show the opacities themselves, so the samples become those.
  if (IsPartialRange(range)) {
    alpha.stream = ZEB::MakeObject<CApplyDecodeFilter>(alpha.stream, alpha.info, range);
    alpha.info.bitsPerComponent = 8;
    isOpaqueAtZero = false;
    if (!alpha.stream->IsValid()) return {};
  }

  const int depth = alpha.info.bitsPerComponent;
  const bool isTwoLevel = depth == 1 || HasOnlyExtremes(alpha.stream);
  // A glyph procedure is copied once for all the sizes at which its font shows it, so where it draws the image is not
  // known there, nor in the forms it draws.
  const CCopyState& copy = m_converter.GetCopyState();
  const CGraphicsState* state = copy.openGlyphs.GetCount() == 0 ? copy.graphicsState : nullptr;
  CTransformMatrix placement = state ? state->ctm : CTransformMatrix();
  if (copy.patternMatrix) placement.Multiply(*copy.patternMatrix);
  const CResolution dpi =
      state && !isTwoLevel ? holder.GetResolution(placement, CImage::TMasks::eConsider) : kUnknownResolution;
  const TMaskKey key = {holder.GetObjNumber(), Round(dpi.x), Round(dpi.y)};
  if (const auto known = m_masks.find(key); known != m_masks.end()) return known->second;

  // A stencil mask lets the image through where it is 0.
  if (!isOpaqueAtZero) alpha.stream = ZEB::MakeObject<ZEB::CInvertDecodeFilter>(alpha.stream);
  if (depth != 1 && depth != 8) {
    alpha.stream = ZEB::MakeObject<CConvertTo8BPCFilter>(alpha.stream, alpha.info);
    alpha.info.bitsPerComponent = 8;
  }
  const CSamples bits = depth == 1   ? alpha
                        : isTwoLevel ? Threshold(alpha)
                                     : Dither(m_converter, alpha, dpi, holder.GetInterpolate());
  if (!bits.stream->IsValid()) return {};

  const CObjectPtr mask = m_converter.GetOutputFile().CreateIndirectObject(MakeDictionary({
      {"Subtype", MakeName("Image")},
      {"Width", MakeInteger(bits.info.width)},
      {"Height", MakeInteger(bits.info.height)},
      {"ImageMask", MakeBoolean(true)},
  }));
  if (isTwoLevel) {
    mask.Encode(bits.stream, "CCITTFaxDecode", MakeGroup4Parameters(bits.info.width));
  } else {
    mask.Encode(bits.stream, "FlateDecode");
    if (dpi.x > 0 && dpi.y > 0) m_madeFor[mask.GetObjNumber()] = ResolutionOf(mask, holder, dpi);
  }
  return m_masks[key] = mask;
}

bool CImageConverter::IsCoarserThanMade(const CObjectPtr& mask, const CImage& holder,
                                        const CTransformMatrix& placement) const {
  const auto made = m_madeFor.find(mask.GetObjNumber());
  if (made == m_madeFor.end()) return false;
  const CResolution now = ResolutionOf(mask, holder, holder.GetResolution(placement, CImage::TMasks::eConsider));
  const auto coarser = [](double here, double there) {
    return std::isfinite(here) && here < kSufficientResolution && here < kCoarserBy * there;
  };
  return coarser(now.x, made->second.x) || coarser(now.y, made->second.y);
}

bool CImageConverter::ServesBothUses(const CObjectPtr& image) {
  if (CImage(image).IsImageMask()) return false;
  const CObjectPtr space = image.Has("ColorSpace") ? image["ColorSpace"] : image["CS"];
  if (space.IsNull()) return !HasFilter(image["Filter"], "JPXDecode");
  const CDeviceFamily* device = space.IsName() ? FindDeviceFamily(space.GetName()) : nullptr;
  return device && device->family == DOC::TColorSpaceFamily::eDeviceGray;
}

bool CImageConverter::IsSoftMaskCopy(const CObjectPtr& source, TRole role) const {
  if (role == RoleSMask) return true;
  return role == RoleImage && m_converter.HasObjectMark(source, TObjectMark::SoftMaskImage) && ServesBothUses(source);
}

}  // namespace PDF
