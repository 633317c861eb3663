// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/checked_size.h"
#include "base/format.h"
#include "color/functions/calculator_program.h"
#include "color/images/sample_filters.h"
#include "color/spaces/color_space.h"
#include "color/spaces/color_space_store.h"
#include "converter/color/color_converter.h"
#include "converter/color/device_families.h"
#include "converter/converter.h"
#include "converter/images/image_converter.h"
#include "converter/images/image_samples.h"
#include "converter/images/transfer_function.h"
#include "pdf/content/graphics_state.h"
#include "pdf/objects/crypt/security_handler.h"
#include "pdf/objects/filters/filter_factory.h"
#include "pdf/objects/limits.h"
#include "streams/filters/dct.h"
#include "streams/memory_stream.h"
#include "streams/stream.h"

namespace PDF {
namespace {

using DOC::TColorSpaceFamily;

constexpr int kPdf14Depth = 8;

bool HasPairs(std::span<const double> decode, const CImageInfo& format) {
  return format.colorSpace && std::ssize(decode) >= 2 * format.colorSpace->GetComponentCount();
}

// Samples of 8 bits for the colours that the samples stand for, the Decode array applied when it has a pair for each
// component.
ZEB::CStreamPtr MapToEightBits(const CImage::CSamples& samples, std::span<const double> decode) {
  if (HasPairs(decode, samples.info)) return ZEB::MakeObject<CApplyDecodeFilter>(samples.stream, samples.info, decode);
  if (samples.info.bitsPerComponent != kPdf14Depth) {
    return ZEB::MakeObject<CConvertTo8BPCFilter>(samples.stream, samples.info);
  }
  return samples.stream;
}

// ISO 32000-1, table 89.
constexpr int64_t kPremultipliedOpacity = 2;

// An empty name means none.
struct CFilterChoice {
  std::string_view name = "FlateDecode";
  CObjectPtr parameters;
};

CObjectPtr GetLast(const CObjectPtr& value) { return value.IsArray() ? value[value.GetSize() - 1] : value; }

bool SuitsJPX(const CImageInfo& info) {
  return info.colorSpace && !IsIndexed(info) && FindDeviceFamilyWith(info.colorSpace->GetComponentCount());
}

// An image wider or taller than JPEG data can be would lose its encoding, and be reported as corrupt.
bool SuitsDCT(const CImageInfo& info) {
  return SuitsJPX(info) && info.bitsPerComponent == 8 && info.width <= ZEB::CDCTParameters::kMaxDimension &&
         info.height <= ZEB::CDCTParameters::kMaxDimension;
}

bool IsBitonal(const CImageInfo& info) {
  return info.colorSpace && info.colorSpace->GetComponentCount() == 1 && info.bitsPerComponent == 1;
}

// ISO 19005-2, 6.1.13, and ISO 19005-1, 6.1.12: the limits on numbers hold for a calculator program too. An integer
// beyond 32 bits is written as the program reads it, wrapped, which is how readers and the analysis compute with it;
// a real beyond them as the nearest integer that fits 32 bits, as the copy writes such a number elsewhere. A number
// that runs on, such as "0.5.5", which readers take for another value or none, is written as the program reads it,
// 0.55. Nothing when every number is within them and none runs on; `runsOn` tells whether one did.
std::optional<std::string> FitCalculatorNumbers(std::span<const uint8_t> program, Limits::TRealLimits limits,
                                                bool& runsOn) {
  const std::string_view text = ZEB::AsText(program);
  std::string fitted;
  size_t copied = 0;
  runsOn = false;
  for (const Calculator::CNumberWord& number : Calculator::FindNumbers(program)) {
    const bool isBeyond = Limits::IsNumberBeyondLimits(number.value, number.kind, limits);
    if (!isBeyond && !number.runsOn) continue;
    runsOn = runsOn || number.runsOn;
    fitted.append(text.substr(copied, number.offset - copied));
    const bool isInteger = number.kind == Limits::TNumberKind::Integer;
    if (isInteger || isBeyond) {
      fitted.append(std::to_string(isInteger ? number.integer : ZEB::SaturatingCast<int32_t>(number.value)));
    } else {
      fitted.append(ZEB::FormatDouble(number.value));
    }
    copied = number.offset + number.size;
  }
  if (copied == 0) return std::nullopt;
  fitted.append(text.substr(copied));
  return fitted;
}

// One stream on its way into the output. An image is decoded only when a step needs its samples.
class CStreamRecoder {
 public:
  CStreamRecoder(CConverter& converter, const CObjectPtr& source, const CObjectPtr& target)
      : m_converter(converter), m_source(source), m_target(target), m_filters(source["Filter"]) {}

  void RecodeData();
  void RecodeImage(TRole role);

 private:
  bool RecodeCalculatorProgram();
  bool HasMark(TObjectMark mark) const { return m_converter.HasObjectMark(m_source, mark); }
  bool IsShort() const {
    return HasMark(TObjectMark::ImageDataShort) ||
           m_converter.GetImages().IsShortOfTakenDepth(m_source.GetObject().GetObjNumber());
  }
  // ISO 32000-1, table 145: its space is DeviceGray, whatever the source says.
  bool IsSoftMask() const { return m_converter.GetImages().IsSoftMaskCopy(m_source, m_role); }
  // Whether the target is the copy that the source is mapped to, rather than a copy apart for one use or state.
  bool IsMappedCopy() const {
    const CObjectPtr mapped = m_converter.GetOutputFile().FindMappedObject(m_source.GetObject().GetFile(),
                                                                           m_source.GetObject().GetObjNumber());
    return mapped && mapped.GetObjNumber() == m_target.GetObjNumber();
  }
  bool HasMismatchedProfile() const;
  bool HasForbiddenJPX() const { return m_converter.IsPDFA1() && HasFilter(m_filters, "JPXDecode"); }
  bool MustRecode() const;
  CFilterChoice ChooseFilter(const CImageInfo& format) const;
  CObjectPtr CopyParameters() const;
  // Those of the source, without the one key; none when the source has none.
  CObjectPtr KeepParameters(std::string_view droppedKey = {}) const;
  CFilterChoice WithQuality(std::string_view filter, const CObjectPtr& parameters) const;
  void UnwrapJPX();
  void WriteMaskThatPaintsNothing(const CImageInfo& format);

  CImage::CSamples& GetSamples();
  bool TakeSamples(const ZEB::CStreamPtr& eightBitSamples);
  void RecoverDimensions(CImageInfo& format);
  void RecoverComponentCount(CImageInfo& format);
  struct CBlending {
    CImage::CSamples alpha;
    DOC::CColor matte;
  };
  std::optional<CBlending> FindBlending();
  void RemoveMatte();
  void ReduceToEightBits();
  void WidenToEightBits();
  void MoveColorKey(const std::function<int64_t(double)>& bound);
  void MoveOpacityToSoftMask();
  void ApplyTransferFunction(const CObjectPtr& value);
  void TransferSamples(std::unique_ptr<CTransferFunction> transfer);
  void SetPalette(const CObjectPtr& base, const CObjectPtr& highestIndex, std::vector<uint8_t> colors,
                  const CTransferFunction& transfer);

  CConverter& m_converter;
  const CImage m_source;
  const CObjectPtr& m_target;
  const CObjectPtr m_filters;
  std::optional<CImage::CSamples> m_samples;
  bool m_hasExactSize = false;
  bool m_samplesChanged = false;
  bool m_decodeApplied = false;  // The samples stand for the colours themselves.
  TRole m_role = RoleNone;
};

// ISO 19005-1, 6.1.10 forbids LZW, and PDF 1.4 knows no JPEG 2000.
bool CStreamRecoder::MustRecode() const {
  return HasForbiddenJPX() || HasFilter(m_filters, "LZWDecode") || IsShort() || HasMark(TObjectMark::StreamError);
}

// The last filter of the source, where it is allowed and can encode samples of this format.
CFilterChoice CStreamRecoder::ChooseFilter(const CImageInfo& format) const {
  if (HasFilter(m_filters, "LZWDecode")) return {};
  if (HasForbiddenJPX()) return SuitsDCT(format) ? WithQuality("DCTDecode", {}) : CFilterChoice();

  const CObjectPtr last = GetLast(m_filters);
  if (!last.IsName()) return {.name = {}, .parameters = KeepParameters()};
  const std::string_view filter = CFilterFactory::GetFullName(last.GetName());
  if (filter == "ASCIIHexDecode" || filter == "ASCII85Decode" || filter == "RunLengthDecode") {
    return {filter, KeepParameters()};
  }
  // A stencil mask has no colour space to code, and lossy coding would move the edges of what it paints.
  const bool hasColors = !m_source.IsImageMask();
  if (hasColors && ((filter == "DCTDecode" && SuitsDCT(format)) || (filter == "JPXDecode" && SuitsJPX(format)))) {
    return WithQuality(filter, last.EqualsName(filter) ? CopyParameters() : nullptr);
  }
  // The globals are in the data that is encoded.
  if (filter == "JBIG2Decode" && IsBitonal(format)) return {filter, KeepParameters("JBIG2Globals")};
  // The encoder applies no predictor, and parameters that asked for one would spoil what it writes.
  if (filter == "FlateDecode" && GetLast(m_source["DecodeParms"])["Predictor"].GetIntegerValue(1) == 1) {
    return {filter, KeepParameters()};
  }
  if (filter == "CCITTFaxDecode" && IsBitonal(format)) {
    const CObjectPtr parameters = CopyParameters();
    parameters.AddEntry("Columns", MakeInteger(format.width));
    parameters.DeleteEntry("Rows");
    return {filter, parameters};
  }
  // The filters that cannot encode the samples, or are not known to, give way to Flate.
  return {};
}

CObjectPtr CStreamRecoder::KeepParameters(std::string_view droppedKey) const {
  const CObjectPtr parameters = GetLast(m_source["DecodeParms"]).Resolve();
  if (!parameters.IsDictionary()) return {};
  const CObjectPtr kept = MakeDictionary();
  for (const auto& [key, value] : parameters.Entries()) {
    if (key != droppedKey) kept.AddEntry(key, value);
  }
  return m_converter.TraverseUnderKey(kept, RoleNone);
}

// A direct dictionary, which no other stream shares.
CObjectPtr CStreamRecoder::CopyParameters() const {
  const CObjectPtr parameters = GetLast(m_source["DecodeParms"]);
  return parameters.IsDictionary() ? m_converter.TraverseUnderKey(parameters.Resolve(), RoleNone) : MakeDictionary();
}

CFilterChoice CStreamRecoder::WithQuality(std::string_view filter, const CObjectPtr& parameters) const {
  const CFilterChoice choice = {filter, parameters ? parameters : MakeDictionary()};
  // The encoder chooses its own colour transform, and says so in the data.
  choice.parameters.DeleteEntry("ColorTransform");
  if (!choice.parameters["Quality"].IsInteger()) {
    choice.parameters.AddEntry("Quality", MakeInteger(m_converter.GetOCRSettings().imageQuality));
  }
  return choice;
}

void CStreamRecoder::RecodeData() {
  if (RecodeCalculatorProgram() || !MustRecode()) return;
  const CFilterChoice filter = ChooseFilter({});
  const ZEB::CStreamPtr data = m_source.GetDecodedStream();
  m_target.Encode(ZEB::IsUsable(data) ? data : ZEB::MakeObject<ZEB::CMemoryStream>(), filter.name, filter.parameters);
}

bool CStreamRecoder::RecodeCalculatorProgram() {
  if (!HasMark(TObjectMark::NumbersBeyondLimits)) return false;
  const std::optional<std::vector<uint8_t>> program = ZEB::ReadAll(m_source.GetDecodedStream());
  if (!program) return false;
  bool runsOn = false;
  const std::optional<std::string> fitted = FitCalculatorNumbers(
      *program, m_converter.IsPDFA1() ? Limits::TRealLimits::OfPart1 : Limits::TRealLimits::OfLaterParts, runsOn);
  if (!fitted) return false;
  // Readers drew the function otherwise, each in its own way.
  if (runsOn) m_converter.ReportError({TEventKind::Corrupt}, PDF_E_TOKEN);
  const CFilterChoice filter = ChooseFilter({});
  m_target.Encode(ZEB::MakeObject<ZEB::CMemoryStream>(std::string_view(*fitted)), filter.name, filter.parameters);
  return true;
}

// The copy of the profile takes the count of its components, which the samples may not have.
bool CStreamRecoder::HasMismatchedProfile() const {
  const CColorSpace* space = m_source.GetColorSpace();
  return space && space->GetFamily() == TColorSpaceFamily::eICCBased &&
         m_converter.HasObjectMark(space->GetObject()[1], TObjectMark::ProfileComponentMismatch);
}

void CStreamRecoder::RecodeImage(TRole role) {
  m_role = role;
  const bool mustRecode = MustRecode();
  if (mustRecode || HasMismatchedProfile()) GetSamples();
  if (HasDepthBetweenThoseAllowed(m_source)) WidenToEightBits();
  if (m_converter.IsPDFA1()) {
    RemoveMatte();
    if ((m_samples ? m_samples->info : m_source.GetInfo()).bitsPerComponent > kPdf14Depth) ReduceToEightBits();
  }
  // The one copy that is also a soft mask takes no transfer function, which readers do not apply to a soft mask; the
  // places of such an image under one have copies apart.
  if (const CGraphicsState* state = m_converter.GetCopyState().graphicsState;
      state && role == RoleImage && (!IsSoftMask() || !IsMappedCopy())) {
    ApplyTransferFunction(FindTransferInForce(*state));
  }
  if (!mustRecode && !m_samplesChanged) {
    UnwrapJPX();
    return;
  }

  if (!m_converter.IsPDFA1()) MoveOpacityToSoftMask();
  const auto& [data, format] = GetSamples();
  if (m_source.IsImageMask() && format.bitsPerComponent != 1 && HasFilter(m_filters, "JPXDecode")) {
    return WriteMaskThatPaintsNothing(format);
  }
  // The image codecs need all their rows. So does a colour key need the very same samples.
  const bool needsPlainFilter = !m_hasExactSize || (m_target["Mask"].IsArray() && !IsBitonal(format));
  const CFilterChoice filter = ChooseFilter(needsPlainFilter ? CImageInfo() : format);
  // ISO 32000-1, table 89, has readers ignore the depth that the dictionary gives JPEG 2000 data, yet readers take
  // the samples of a soft mask at that depth: at any other than 8 they read them as packed and draw a grid of dots.
  if (filter.name == "JPXDecode" && IsSoftMask() && format.bitsPerComponent != kPdf14Depth) {
    TakeSamples(ZEB::MakeObject<CConvertTo8BPCFilter>(data, format));
  }
  // JPEG 2000 data tell their own depth, whatever the dictionary says; the samples are written at that depth. (Their
  // colour space was entered into the dictionary when the analysis read it, so the copy has it.)
  if (!m_source.IsImageMask()) m_target.AddEntry("BitsPerComponent", MakeInteger(format.bitsPerComponent));
  if (!IsSoftMask()) ReportChannelsBeyondColorSpace(m_converter, m_source);
  m_target.Encode(data, filter.name, filter.parameters);
}

// ISO 32000-1, table 89: the samples of a stencil mask are of one bit. Its JPEG 2000 data may hold samples of more,
// which no reader paints as a stencil; written as they are, they would be read as bits of other pixels. The mask is
// written to paint nothing, as readers paint it, and its data are reported as corrupt.
void CStreamRecoder::WriteMaskThatPaintsNothing(const CImageInfo& format) {
  m_converter.ReportError({TEventKind::Corrupt}, PDF_E_VALREQ,
                          {{"key", "BitsPerComponent"}, {"v1", format.bitsPerComponent}, {"v2", 1}});
  constexpr uint8_t kUnpainted = 0xFF;  // Under the Decode array [0 1], which the copy is given.
  const std::optional<size_t> rowBytes = ZEB::CheckedRowBytes(std::max(format.width, 0));
  const std::optional<size_t> size =
      rowBytes ? ZEB::CheckedAllocationSize(*rowBytes, std::max(format.height, 0)) : std::nullopt;
  m_target.DeleteEntry("Decode");
  m_target.AddEntry("BitsPerComponent", MakeInteger(1));
  const std::vector<uint8_t> samples(size.value_or(0), kUnpainted);
  m_target.Encode(ZEB::MakeObject<ZEB::CMemoryStream>(std::span<const uint8_t>(samples)), "FlateDecode", {});
}

// Validators read JPEG 2000 data only in a stream whose only filter is JPXDecode; the filters in front of it are
// undone, and the data kept byte for byte. The parameters of JPXDecode are those it was read with: the last of an
// array, and none where a lone dictionary stands for the whole chain.
void CStreamRecoder::UnwrapJPX() {
  if (!m_filters.IsArray() || m_filters.GetSize() < 2 || !GetLast(m_filters).EqualsName("JPXDecode")) return;
  const CObjectPtr parameters = m_source["DecodeParms"];
  ZEB::CStreamPtr data = m_source.GetStream();
  if (!ZEB::IsUsable(data)) return;
  data->Reset();
  for (int i = 0; i + 1 < m_filters.GetSize(); ++i) {
    data = CFilterFactory::CreateDecodeFilter(data, m_filters[i].GetName(), m_source, parameters[i]);
    if (!ZEB::IsUsable(data)) return;
  }
  const CObjectPtr kept = parameters.IsArray() ? KeepParameters() : nullptr;
  m_target.Encode(data);
  m_target.AddEntry("Filter", MakeName("JPXDecode"));
  if (kept) m_target.AddEntry("DecodeParms", kept);
}

CImage::CSamples& CStreamRecoder::GetSamples() {
  if (m_samples) return *m_samples;
  CImage::CSamples& samples =
      m_samples.emplace(IsSoftMask() ? OpenSoftMaskSamples(m_converter, m_source) : OpenSamples(m_source));
  const bool isShort = IsShort();
  if (isShort || HasMismatchedProfile()) RecoverComponentCount(samples.info);
  if (isShort) RecoverDimensions(samples.info);
  m_hasExactSize = FitSamples(m_converter, samples);
  if (isShort && !m_hasExactSize) ReportUnpaddedSamples(m_converter, samples);
  return samples;
}

// Goes on with the output of a filter over the samples, if that is valid.
bool CStreamRecoder::TakeSamples(const ZEB::CStreamPtr& eightBitSamples) {
  if (!eightBitSamples->IsValid()) return false;
  m_samples->stream = eightBitSamples;
  m_samples->info.bitsPerComponent = 8;
  return m_samplesChanged = true;
}

void CStreamRecoder::RecoverDimensions(CImageInfo& format) {
  const std::optional<CImageDimensions> coded = GetImageFilterDimensions(m_source);
  if (!coded) return;
  const CImageInfo recovered = {format.colorSpace, format.bitsPerComponent, coded->width, coded->height};
  if (GetSampleDataSize(recovered) >= GetSampleDataSize(format)) return;
  format = recovered;
  m_target.AddEntry("Width", MakeInteger(format.width));
  m_target.AddEntry("Height", MakeInteger(format.height));
  m_converter.ReportEvent(PDF_M_PDFA_EVNT_RECOVERIS);
}

// A profile overrules the N of its stream, unless the samples prove N right. The profile is of no use to those.
void CStreamRecoder::RecoverComponentCount(CImageInfo& format) {
  if (!format.colorSpace || format.colorSpace->GetFamily() != TColorSpaceFamily::eICCBased) return;
  const int declared = format.colorSpace->GetObject()[1]["N"].GetIntegerValue();
  const CDeviceFamily* device = FindDeviceFamilyWith(declared);
  if (!device && m_role != RoleThumbnail && !IsSoftMask()) {
    return ReportOverruledComponentCount(m_converter, format.colorSpace->GetObject());
  }
  if (!device || declared == format.colorSpace->GetComponentCount()) return;

  CImageInfo recovered = format;
  recovered.colorSpace = m_converter.GetInput().GetColorSpaceStore().GetDeviceColorSpaceWith(declared);
  const ZEB::CStreamPtr& data = m_samples->stream;
  const bool fits = CountBytes(data) == GetSampleDataSize(recovered);
  if (data) data->Reset();
  // A thumbnail is in the device space of N whatever its samples, as readers show it, and they are cut or padded to it.
  if (!fits && m_role != RoleThumbnail) {
    return ReportOverruledComponentCount(m_converter, format.colorSpace->GetObject());
  }
  m_samplesChanged = m_samplesChanged || !fits;
  format = recovered;
  if (IsSoftMask()) return;
  // A thumbnail has its device space by name, as the rules for thumbnails give it.
  const CObjectPtr space = MakeName(device->name);
  m_target.AddEntry("ColorSpace",
                    m_role == RoleThumbnail ? space : m_converter.TraverseUnderKey(space, RoleColorSpace));
  // A colour key has a range for each component that the samples have. (A mask made of a soft mask overrules it.)
  if (const CObjectPtr key = m_source["Mask"]; key.IsArray() && !m_target["Mask"].IsStream()) {
    if (const CObjectPtr fitted = FitColorKey(key, format)) {
      m_target.AddEntry("Mask", fitted);
    } else {
      m_target.DeleteEntry("Mask");
    }
  }
}

// The samples are written without the opacity channel of JPEG 2000 data, so it becomes a soft mask. Colours that are
// premultiplied by it are blended with black (ISO 32000-1, 11.6.5.3).
void CStreamRecoder::MoveOpacityToSoftMask() {
  const int64_t inData = m_source["SMaskInData"].GetIntegerValue();
  if (inData <= 0) return;
  m_target.DeleteEntry("SMaskInData");
  if (m_target["SMask"].IsStream()) return;  // It overrules the opacity in the data.

  CImage holder(m_source);
  const std::optional<CImage::CSplitSamples> split = holder.SplitSMaskInData();
  if (!split) {
    if (CarriesOpacityInData(m_source)) m_converter.ReportEvent(PDF_M_PDFA_EVNT_IMGSMINDATA);
    return;
  }
  const CObjectPtr mask = m_converter.GetOutputFile().CreateIndirectObject(MakeDictionary({
      {"Type", MakeName("XObject")},
      {"Subtype", MakeName("Image")},
      {"Width", MakeInteger(holder.GetWidth())},
      {"Height", MakeInteger(holder.GetHeight())},
      {"ColorSpace", MakeName("DeviceGray")},
      {"BitsPerComponent", MakeInteger(kPdf14Depth)},
  }));
  if (inData == kPremultipliedOpacity) {
    const CObjectPtr matte = MakeArray();
    const CColorSpace* space = m_source.GetColorSpace();
    for (int i = 0; i < (space ? space->GetComponentCount() : 0); ++i) matte.Add(MakeInteger(0));
    mask.AddEntry("Matte", matte);
  }
  // Readers blend in 8 bits, and some take no deeper mask with a Matte.
  CColorSpace* gray = m_converter.GetInput().GetDeviceColorSpace(TColorSpaceFamily::eDeviceGray);
  mask.Encode(
      MapToEightBits({split->alpha, {gray, holder.GetBitsPerComponent(), holder.GetWidth(), holder.GetHeight()}}, {}),
      "FlateDecode");
  m_target.AddEntry("SMask", mask);
}

// ISO 19005-1, 6.2.4: PDF 1.4 has no deeper samples. A colour key moves with them: the reduction keeps the high bits
// of each sample, and so of each bound, so that every sample that the key masked stays masked.
void CStreamRecoder::ReduceToEightBits() {
  const auto& [samples, format] = GetSamples();
  const double step = std::exp2(format.bitsPerComponent - kPdf14Depth);
  if (!TakeSamples(ZEB::MakeObject<CConvertTo8BPCFilter>(samples, format))) return;
  MoveColorKey([step](double value) { return static_cast<int64_t>(std::floor(value / step)); });
}

// A colour key moves with the samples, each bound as its sample does, so that it masks the same samples. Indices keep
// their values, and so does the key of a palette image.
void CStreamRecoder::WidenToEightBits() {
  const CImageInfo format = GetSamples().info;
  if (!TakeSamples(PDF::WidenToEightBits(GetSamples()))) return;
  if (const CObjectPtr decode = m_target["Decode"]) m_target.AddEntry("Decode", WidenDecode(decode, format));
  if (IsIndexed(format)) return;
  const int64_t maximum = (int64_t{1} << format.bitsPerComponent) - 1;
  MoveColorKey([maximum](double value) {
    return std::clamp(static_cast<int64_t>(value), int64_t{0}, maximum) * UINT8_MAX / maximum;
  });
}

// A colour key, if the image has one, with each bound as the samples now have it.
void CStreamRecoder::MoveColorKey(const std::function<int64_t(double)>& bound) {
  const CObjectPtr key = m_target["Mask"];
  if (!key.IsArray()) return;
  const CObjectPtr moved = MakeArray();
  for (const double value : key.GetRealValues()) moved.Add(MakeInteger(bound(value)));
  m_target.AddEntry("Mask", moved);
}

// The opacity that the colours were blended by, in 8-bit samples of the colour that they stand for, and the colour
// that they were blended with.
std::optional<CStreamRecoder::CBlending> CStreamRecoder::FindBlending() {
  const CImage softMask = m_source.GetSMask();
  if (softMask.IsStream()) {
    const CObjectPtr matte = softMask["Matte"];
    if (!matte) return std::nullopt;
    CImage::CSamples alpha = OpenSamples(softMask);
    if (!alpha.stream) return std::nullopt;
    // At the depth at which the stencil mask made of it reads it, where the missing depth is reported.
    TakeMissingSoftMaskDepth(softMask, alpha);
    FitSamples(m_converter, alpha);
    alpha.stream = MapToEightBits(alpha, softMask.GetDecode().GetRealValues());
    alpha.info.bitsPerComponent = kPdf14Depth;
    return CBlending{std::move(alpha), DOC::CColor(matte)};
  }
  // ISO 32000-1, table 89: colours premultiplied by the opacity in JPEG 2000 data are blended with black, as if by a
  // soft mask whose Matte is 0 in every component.
  if (m_source["SMaskInData"].GetIntegerValue() != kPremultipliedOpacity) return std::nullopt;
  CImage holder(m_source);
  const std::optional<CImage::CSplitSamples> split = holder.SplitSMaskInData();
  const CColorSpace* space = m_source.GetColorSpace();
  if (!split || !space) return std::nullopt;
  CColorSpace* gray = m_converter.GetInput().GetDeviceColorSpace(TColorSpaceFamily::eDeviceGray);
  CImage::CSamples alpha = {split->alpha, {gray, holder.GetBitsPerComponent(), holder.GetWidth(), holder.GetHeight()}};
  FitSamples(m_converter, alpha);
  alpha.stream = MapToEightBits(alpha, {});
  alpha.info.bitsPerComponent = kPdf14Depth;
  return CBlending{std::move(alpha), DOC::CColor(std::vector<double>(space->GetComponentCount(), 0.0))};
}

// The Matte colour would show once the soft mask is gone. It is taken out of samples of 8 bits, which the image has
// in PDF 1.4 anyway, so an image or a soft mask of another depth is brought to 8 bits first.
void CStreamRecoder::RemoveMatte() {
  if (IsIndexed(m_source.GetInfo())) return;
  const std::optional<CBlending> blending = FindBlending();
  if (!blending) return;
  const CImageInfo& size = GetSamples().info;
  if (blending->alpha.info.width != size.width || blending->alpha.info.height != size.height) return;
  // The image was blended in the colours that its samples stand for.
  const std::vector<double> decode = m_source.GetDecode().GetRealValues();
  if (HasPairs(decode, GetSamples().info)) {
    if (TakeSamples(MapToEightBits(GetSamples(), decode))) {
      m_target.DeleteEntry("Decode");
      m_decodeApplied = true;
    }
  } else if (GetSamples().info.bitsPerComponent > kPdf14Depth) {
    ReduceToEightBits();
  } else {
    TakeSamples(MapToEightBits(GetSamples(), {}));
  }
  const auto& [blended, format] = GetSamples();
  TakeSamples(ZEB::MakeObject<CUnmatteFilter>(blended, format, blending->alpha.stream, kPdf14Depth, blending->matte));
}

// PDF/A has no transfer functions, so the image takes on their effect.
void CStreamRecoder::ApplyTransferFunction(const CObjectPtr& value) {
  if (!value || m_source.IsImageMask()) return;
  const CImageInfo format = m_source.GetInfo();
  const CColorSpace* space = IsIndexed(format) ? format.colorSpace->GetBaseColorSpace() : format.colorSpace;
  std::unique_ptr<CTransferFunction> transfer = space ? CTransferFunction::Create(value, *space) : nullptr;
  if (!transfer) return;

  const CObjectPtr converted = m_target["ColorSpace"];
  if (IsIndexed(format)) {
    const std::span<const uint8_t> lookup = format.colorSpace->GetLookup();
    SetPalette(converted[1], converted[2], {lookup.begin(), lookup.end()}, *transfer);
  } else if (converted && IsBitonal(format) && !m_samplesChanged && m_source.GetRemainingDecode().empty()) {
    SetPalette(converted, MakeInteger(1), {0, UINT8_MAX}, *transfer);
  } else if (!m_target["Mask"].IsArray()) {  // A colour key would no longer match.
    TransferSamples(std::move(transfer));
  }
}

void CStreamRecoder::TransferSamples(std::unique_ptr<CTransferFunction> transfer) {
  const CImageInfo& format = GetSamples().info;
  const ZEB::CStreamPtr mapped =
      MapToEightBits(GetSamples(), m_decodeApplied ? std::vector<double>() : m_source.GetDecode().GetRealValues());
  const CImageInfo widened = {format.colorSpace, 8, format.width, format.height};
  if (TakeSamples(ZEB::MakeObject<CTransferFilter>(mapped, widened, std::move(transfer)))) {
    m_target.DeleteEntry("Decode");
  }
}

// The space is a new one, because other images may share the old.
void CStreamRecoder::SetPalette(const CObjectPtr& base, const CObjectPtr& highestIndex, std::vector<uint8_t> colors,
                                const CTransferFunction& transfer) {
  transfer.Apply(colors);
  const CObjectPtr lookup = m_converter.GetOutputFile().CreateIndirectObject();
  lookup.Encode(colors, "FlateDecode");
  m_target.AddEntry("ColorSpace", MakeArray({MakeName("Indexed"), base, highestIndex, lookup}));
}

// ISO 32000-1, 7.3.8.2, table 5: the parameters of several filters are an array with a dictionary or null for each
// filter; a lone filter may have its dictionary alone.
bool HasEntryForEachFilter(const CObjectPtr& filters, const CObjectPtr& parameters) {
  if (!parameters.IsArray()) return !parameters || filters.GetSize() == 1;
  return parameters.GetSize() == filters.GetSize() &&
         std::ranges::all_of(parameters.Elements(),
                             [](const CObjectPtr& entry) { return !entry || entry.IsDictionary(); });
}

// A filter of an array is read with its entry of the parameters where that is a dictionary, and without parameters
// otherwise, which the copy says with a null; entries beyond the filters are read by nothing. Validators cannot read
// the data of a stream whose parameters are of another shape.
void MatchParametersToFilters(const CObjectPtr& copy) {
  const CObjectPtr filters = copy["Filter"];
  const CObjectPtr parameters = copy["DecodeParms"];
  if (!filters.IsArray() || HasEntryForEachFilter(filters, parameters)) return;
  const CObjectPtr matched = MakeArray();
  matched.SetSize(filters.GetSize());
  const int kept = parameters.IsArray() ? std::min(filters.GetSize(), parameters.GetSize()) : 0;
  for (int index = 0; index < kept; ++index) {
    if (parameters[index].IsDictionary()) matched.SetAt(index, parameters[index]);
  }
  copy.AddEntry("DecodeParms", matched);
}

// ISO 19005-2, 6.1.7.2: a stream names only the filters of ISO 32000-1, 7.4, table 6. Their abbreviations are those of
// inline images, which readers take in a stream too; written out, they decode the same data.
void WriteOutFilterNames(const CObjectPtr& copy) {
  const CObjectPtr filters = copy["Filter"];
  const auto fullName = [](const CObjectPtr& filter) {
    return filter.IsName() && CFilterFactory::IsAbbreviatedName(filter.GetName())
               ? MakeName(CFilterFactory::GetFullName(filter.GetName()))
               : CObjectPtr();
  };
  if (const CObjectPtr name = fullName(filters)) copy.AddEntry("Filter", name);
  if (!filters.IsArray()) return;
  for (int index = 0; index < filters.GetSize(); ++index) {
    if (const CObjectPtr name = fullName(filters[index])) filters.SetAt(index, name);
  }
}

}  // namespace

void CImageConverter::RecodeStream(const CObjectPtr& source, const CObjectPtr& target, TRole role) {
  DropCryptFilterOfCopy(source, target);
  WriteOutFilterNames(target);
  MatchParametersToFilters(target);
  CStreamRecoder recoder(m_converter, source, target);
  if (role == RoleImage || role == RoleThumbnail || role == RoleSMask) {
    recoder.RecodeImage(role);
  } else {
    recoder.RecodeData();
  }
}

}  // namespace PDF
