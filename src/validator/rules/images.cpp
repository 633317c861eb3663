// SPDX-License-Identifier: Apache-2.0
// Image XObjects, thumbnails, masks and inline images (ISO 19005-1, 6.2.4; ISO 19005-2, 6.2.8).
#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "base/error_handler.h"
#include "color/images/image.h"
#include "color/spaces/color_space.h"
#include "pdf/content/parser/inline_image_reader.h"
#include "streams/filters/jpx.h"
#include "streams/stream.h"
#include "validator/content_validator.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

constexpr CKeyRule kImageKeys[] = {
    {"Type", Name, Is("XObject")},
    {"Subtype", Name | Required, Is("Image")},
    {"Width", Integer | Required},
    {"Height", Integer | Required},
    {"ColorSpace", Name | Array},
    {"BitsPerComponent", Integer},
    {"Intent", Name, Since(ePDF11)},
    {"ImageMask", Boolean},
    {"Mask", Integers | Stream, Since(ePDF13)},
    {"Decode", Numbers},
    {"Interpolate", Boolean},
    {"Alternates", Array, Since(ePDF13)},
    {"SMask", Stream, Since(ePDF14)},
    {"SMaskInData", Integer, Since(ePDF15)},
    {"Name", Name},
    {"StructParent", Integer, Since(ePDF13)},
    {"ID", String, Since(ePDF13)},
    {"OPI", Dictionary, Since(ePDF12)},
    {"Metadata", Stream, Since(ePDF14)},
    {"OC", Dictionary, Since(ePDF15)},
};

constexpr CKeyRule kThumbnailKeys[] = {
    {"Type", Name, Is("XObject")},
    {"Subtype", Name, Is("Image")},
    {"Width", Integer | Required},
    {"Height", Integer | Required},
    {"ColorSpace", Name | Array},
    {"BitsPerComponent", Integer},
    {"Decode", Numbers},
    {"Intent", Name | NotRecommended, Since(ePDF11)},
    {"ImageMask", Boolean | NotRecommended},
    {"Mask", Integers | Stream | NotRecommended, Since(ePDF13)},
    {"Interpolate", Boolean | NotRecommended},
    {"Alternates", Array | NotRecommended, Since(ePDF13)},
    {"SMask", Stream | NotRecommended, Since(ePDF14)},
    {"SMaskInData", Integer | NotRecommended, Since(ePDF15)},
    {"Name", Name | NotRecommended},
    {"StructParent", Integer | NotRecommended, Since(ePDF13)},
    {"ID", String | NotRecommended, Since(ePDF13)},
    {"OPI", Dictionary | NotRecommended, Since(ePDF12)},
    {"Metadata", Stream | NotRecommended, Since(ePDF14)},
    {"OC", Dictionary | NotRecommended, Since(ePDF15)},
};

constexpr CKeyRule kMaskImageKeys[] = {
    {"Mask", Integers | Stream | NotRecommended, Since(ePDF13)}, {"SMask", Stream | NotRecommended, Since(ePDF14)},
    {"SMaskInData", Integer | NotRecommended, Since(ePDF15)},    {"Name", Name | NotRecommended},
    {"StructParent", Integer | NotRecommended, Since(ePDF13)},   {"ID", String | NotRecommended, Since(ePDF13)},
    {"OPI", Dictionary | NotRecommended, Since(ePDF12)},         {"Metadata", Stream | NotRecommended, Since(ePDF14)},
    {"OC", Dictionary | NotRecommended, Since(ePDF15)},
};

constexpr std::string_view kAbbreviatedKeys[] = {"BPC", "CS", "D", "H", "IM", "I", "W"};

constexpr int64_t kSampleBlockSize = 64 * 1024;
constexpr int kPdf14Depths[] = {1, 2, 4, 8};
constexpr int kDepths[] = {1, 2, 4, 8, 16};

// ISO 32000-1, 8.9.5: without a colour space in the dictionary, that of the JPEG 2000 data holds. The device space that
// decoding then enters for an enumerated space whose colours are defined (sRGB, greyscale, sYCC) stands for colours
// that depend on no device, which need no output intent (ISO 19005-2, 6.2.4.1).
bool LeavesColorsToColorimetricData(const CObjectPtr& image) {
  // The data behind other filters would have to be decoded first; they are judged by the space that stands for theirs.
  const CObjectPtr filter = image["Filter"];
  const CObjectPtr only = filter.IsArray() && filter.GetSize() == 1 ? filter[0] : filter;
  if (!image["ColorSpace"].IsNull() || !only.EqualsName("JPXDecode")) return false;
  const auto decoder = ZEB::MakeObject<ZEB::CJPXDecodeFilter>(image.GetStream());
  return decoder->IsValid() && decoder->GetParameters().isColorimetric;
}

bool IsStencilMask(const CObjectPtr& image) {
  return image["ImageMask"].GetBooleanValue() || image["IM"].GetBooleanValue();
}

// The filters of an inline image, under the abbreviated key or the full one, end in JPEG 2000 data.
bool HoldsJPEG2000Data(const CObjectPtr& image) {
  const CObjectPtr filter = image["F"].IsNull() ? image["Filter"] : image["F"];
  const CObjectPtr last = filter.IsArray() && filter.GetSize() > 0 ? filter[filter.GetSize() - 1] : filter;
  return last.EqualsName("JPXDecode");
}

// Reads up to `limit` bytes, keeps none and tells how many there were.
int64_t CountBytes(const ZEB::CStreamPtr& data, int64_t limit) {
  if (!ZEB::IsUsable(data) || !data->Reset() || limit <= 0) return 0;
  std::vector<uint8_t> block(static_cast<size_t>(std::min(limit, kSampleBlockSize)));
  int64_t total = 0;
  while (total < limit) {
    const size_t count = data->ReadSome(std::span(block).first(std::min<size_t>(block.size(), limit - total)));
    if (count == 0 || count == ZEB::kReadFailed) break;
    total += static_cast<int64_t>(count);
  }
  return total;
}

void ReportInterpolation(CValidator& validator) {
  validator.Report(PDF_W_VALREQ, TIssue::RenderingHints, {{"key", "Interpolate"}, {"v1", "true"}, {"v2", "false"}});
}

}  // namespace

TKeyTable GetImageXObjectKeys() { return kImageKeys; }

bool CValidator::OnImage(const CObjectPtr& image) {
  return CheckOrRecall(MakeResourceKey(TCheck::Image, image), [&] { return CheckImage(image); });
}

bool CValidator::CheckImage(const CObjectPtr& image, TImageRole role) {
  const CImageContextDescription description(m_contexts, image, role);
  // The decoder of JPEG 2000 data completes the dictionary, which must not be unloaded in between.
  const CObjectLockGuard lock(image);
  CheckKeys(role == TImageRole::Thumbnail ? TKeyTable(kThumbnailKeys) : TKeyTable(kImageKeys), image);
  if (m_compliance.isPdfA) {
    CheckImageRestrictions(image);
    if (image["Interpolate"].GetBooleanValue()) ReportInterpolation(*this);
  }
  if (image["Intent"].IsName()) OnRenderingIntent(image["Intent"].GetName());
  CheckImageTransparency(image);
  // Read before the samples, whose decoding completes the dictionary.
  const TDeviceCheck deviceCheck =
      role == TImageRole::Thumbnail || (!IsStencilMask(image) && LeavesColorsToColorimetricData(image))
          ? TDeviceCheck::Off
          : TDeviceCheck::On;
  CheckImageSamples(image);

  const CObjectPtr mask = m_compliance.code >= ePDF13 ? image["Mask"] : nullptr;
  const CObjectPtr softMask = m_compliance.code >= ePDF14 ? image["SMask"] : nullptr;
  if (!IsStencilMask(image)) {
    CheckImageColorSpace(image, role, deviceCheck);
  } else if (image["BitsPerComponent"].GetIntegerValue(1) != 1 || !image["ColorSpace"].IsNull() || !mask.IsNull() ||
             !softMask.IsNull()) {
    Report(PDF_W_INCONSISTENCY, TIssue::PdfReference,
           {{"key1", "ImageMask"}, {"key2", "ColorSpace or Mask or SMask or BitsPerComponent"}});
  }
  for (const std::string_view key : kAbbreviatedKeys) {
    if (!image[key].IsNull()) Report(PDF_W_ABBREV, TIssue::None, {{"name", key}});
  }

  if (mask.IsStream() && !CheckMaskImage(mask, "Mask")) return false;
  if (m_compliance.part != 1 && softMask.IsStream() && !CheckMaskImage(softMask, "SMask")) return false;
  if (role == TImageRole::SoftMask && image.IsIndirect()) MarkObject(image.GetObjNumber(), TObjectMark::SoftMaskImage);
  if (const CObjectPtr key = image["StructParent"]; m_checkStructure && key.IsInteger()) {
    GetParentTreeEntry(key.GetIntegerValue(), image);
  }
  return true;
}

void CValidator::CheckImageRestrictions(const CObjectPtr& image) {
  ReportIfPresent(image, "Alternates", TIssue::Alternates);
  ReportIfPresent(image, "OPI", TIssue::ExternalContent);
  // ISO 32000-1, table 89, and ISO 19005-2, 6.2.8: samples of 1, 2, 4, 8 or 16 bits; ISO 19005-1, 6.2.4: PDF 1.4
  // knows no samples of 16 bits.
  const CObjectPtr depth = image["BitsPerComponent"] ? image["BitsPerComponent"] : image["BPC"];
  const std::span<const int> depths =
      m_compliance.part == 1 ? std::span<const int>(kPdf14Depths) : std::span<const int>(kDepths);
  if (depth.IsInteger() && std::ranges::find(depths, depth.GetIntegerValue()) == depths.end()) {
    Report(PDF_W_VALREQ, TIssue::PdfReference,
           {{"key", "BitsPerComponent"},
            {"v1", depth.GetIntegerValue()},
            {"v2", m_compliance.part == 1 ? "1, 2, 4 or 8" : "1, 2, 4, 8 or 16"}});
  }
}

void CValidator::CheckImageTransparency(const CObjectPtr& image) {
  if (const CObjectPtr mask = image["SMask"]; !mask.IsNull() && !mask.EqualsName("None")) {
    m_transparencyUsed |= mask.IsStream();
    if (m_compliance.part == 1) {
      Report(PDF_W_VALREQ, TIssue::Transparency,
             {{"key", "SMask"}, {"v1", mask.IsName() ? mask.GetName() : "an image"}, {"v2", "None"}});
    }
  }
  m_transparencyUsed |= image["SMaskInData"].GetIntegerValue() >= 1;
}

void CValidator::CheckImageSamples(const CObjectPtr& image) {
  const int number = image.GetObjNumber();
  if (TestObjectFlags(number, TObjectMark::ImageExamined)) return;
  MarkObject(number, TObjectMark::ImageExamined);

  const int64_t expected = CImage(image).GetDataSize();
  ZEB::CErrorHandler* handler = ZEB::GetErrorHandler(this);
  // Without a handler a decoding that reports something cannot be told from one that does not.
  const auto key = m_completeImages && handler ? CCompleteImages::KeyOf(image) : std::nullopt;
  if (handler) handler->ClearCodes();
  if (key && m_completeImages->Recall(*key).value_or(-1) >= expected) return;
  const int64_t actual = CountBytes(image.GetDecodedStream(), expected);
  const uint32_t decodingCodes = handler ? handler->GetAccumulatedMask() : 0;
  if (key && decodingCodes == 0 && actual == expected) m_completeImages->Remember(*key, image, actual);
  if (actual < expected) Report(PDF_E_IMAGEDATA, TIssue::FileFormat, {{"l1", expected}, {"l2", actual}});

  if (!m_switches.streamErrorTracking) return;
  if (actual < expected) MarkObject(number, TObjectMark::ImageDataShort);
  const uint32_t severities = m_compliance.isPdfA ? ZEB::kErrorBit | ZEB::kWarningBit : ZEB::kErrorBit;
  if (decodingCodes & severities) MarkObject(number, TObjectMark::StreamError);
}

void CValidator::CheckImageColorSpace(const CObjectPtr& image, TImageRole role, TDeviceCheck deviceCheck) {
  // JPEG 2000 data bring their own space, which asking for it enters in the dictionary.
  if (image["ColorSpace"].IsNull()) CImage(image).GetColorSpace();
  const CObjectPtr value = image["ColorSpace"];
  if (value.IsNull()) {
    Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", "ColorSpace"}});
  } else if (role != TImageRole::SoftMask) {
    CheckNotPatternSpace(value);
    CheckColorSpaceObject(value, deviceCheck);
  } else if (!value.EqualsName("DeviceGray")) {
    Report(PDF_E_VALREQ, TIssue::PdfReference,
           {{"key", "ColorSpace"}, {"v1", (value.IsArray() ? value[0] : value).GetName()}, {"v2", "DeviceGray"}});
  }
}

bool CValidator::CheckMaskImage(const CObjectPtr& mask, std::string_view key) {
  const CPathGuard onPath(*this, mask, key);
  if (!onPath) return true;
  const TImageRole role = key == "SMask" ? TImageRole::SoftMask : TImageRole::Image;
  const CObjectNumberGuard number(m_objectNumber, mask);
  CheckKeys(kMaskImageKeys, mask);
  if (role == TImageRole::Image && !mask["ImageMask"].GetBooleanValue()) {
    Report(PDF_W_INCONSISTENCY, TIssue::PdfReference, {{"key1", "ImageMask"}, {"key2", "Mask of referring image"}});
  }

  CCheckKey checkKey = MakeResourceKey(TCheck::Image, mask);
  checkKey.detail = static_cast<uint64_t>(role);
  return CheckOrRecall(checkKey, [&] { return CheckImage(mask, role); });
}

void CContentValidator::InlineImage(const CObjectPtr& image) {
  const CImageContextDescription description(m_validator.m_contexts, image);
  if (m_compliance.isPdfA) {
    if (image["I"].GetBooleanValue() || image["Interpolate"].GetBooleanValue()) ReportInterpolation(m_validator);
    m_validator.CheckImageRestrictions(image);
    CheckInlineImageEnd(image);
  }
  if (image["Intent"].IsName()) SetRenderingIntent(image["Intent"].GetName());
  CheckInlineImageColor(image);
  if (m_compliance.code >= ePDF20) CheckInlineImageLength(image);
}

void CContentValidator::CheckInlineImageColor(const CObjectPtr& image) {
  using TAbbreviations = CValidator::TAbbreviations;
  const CPaint& fill = GetState().fill;
  CObjectPtr value = image["CS"].IsNull() ? image["ColorSpace"] : image["CS"];
  TAbbreviations abbreviations = TAbbreviations::Allowed;
  if (IsStencilMask(image)) {
    value = fill.colorSpace ? fill.colorSpace->GetObject() : nullptr;
    abbreviations = TAbbreviations::Forbidden;
  } else if (value.IsName() && (m_validator.m_switches.converterMode ||
                                !value.EqualsAnyName({"DeviceGray", "G", "DeviceRGB", "RGB", "DeviceCMYK", "CMYK"}))) {
    // PDF/A validators take a device name for the device space, where readers, and the copy, take a resource of that
    // name: the conversion checks the space that it copies.
    if (CObjectPtr resource = FindResource("ColorSpace", value.GetName())) {
      value = std::move(resource);
      abbreviations = TAbbreviations::Forbidden;
    }
  }

  // ISO 32000-1, 8.9.7: an inline image takes the entries of an image XObject, and needs a colour space as one does.
  if (value.IsNull() && !IsStencilMask(image) && !HoldsJPEG2000Data(image)) {
    m_validator.Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", "ColorSpace"}});
  }
  if (value.IsNull() || GetState().uncolored) return;
  if (!IsStencilMask(image)) m_validator.CheckNotPatternSpace(value);
  m_validator.CheckColorSpaceObject(value, CValidator::TDeviceCheck::On, abbreviations);
  if (IsNonZeroOverprint(fill)) CheckOverprint(fill, CColorSpace::Create(GetDocument(), value));
}

// ISO 19005-1, 6.2.10, and ISO 19005-2, 6.2.2: content holds no operator that ISO 32000-1 does not define. Where the
// data hold what readers take for their end, those readers meet the rest of them, and the true EI, as such operators.
void CContentValidator::CheckInlineImageEnd(const CObjectPtr& image) {
  const ZEB::CStreamPtr data = image.GetStream();
  const std::optional<std::vector<uint8_t>> bytes = data ? ZEB::ReadAll(data) : std::nullopt;
  if (data) data->Reset();
  if (bytes && HoldsEarlierEndOfImage(*bytes)) m_validator.Report(PDF_E_OPERATOR, TIssue::PdfReference);
}

// ISO 32000-2, 8.9.7.
void CContentValidator::CheckInlineImageLength(const CObjectPtr& image) {
  const CObjectPtr declared = image["L"];
  const ZEB::CStreamPtr data = image.GetStream();
  const int64_t actual = data ? data->GetLength() : 0;
  if (declared.IsNull()) {
    m_validator.Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", "L"}});
  } else if (!declared.IsInteger()) {
    m_validator.Report(PDF_E_VALTYPE, TIssue::PdfReference, {{"key", "L"}, {"type", "integer"}});
  } else if (declared.GetIntegerValue() != actual) {
    m_validator.Report(PDF_E_VALREQ, TIssue::PdfReference,
                       {{"key", "L"}, {"v1", declared.GetIntegerValue()}, {"v2", actual}});
  }
}

}  // namespace PDF
