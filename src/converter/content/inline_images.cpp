// SPDX-License-Identifier: Apache-2.0
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error_handler.h"
#include "base/scoped_value.h"
#include "base/walk_guards.h"
#include "color/images/sample_filters.h"
#include "color/spaces/color_space.h"
#include "converter/color/color_converter.h"
#include "converter/color/color_space_name.h"
#include "converter/color/device_families.h"
#include "converter/content/content_copier.h"
#include "converter/converter.h"
#include "converter/images/image_samples.h"
#include "pdf/content/graphics_state.h"
#include "pdf/objects/syntax/characters.h"
#include "streams/buffer_stream.h"
#include "streams/filter.h"
#include "streams/filters/ascii_hex.h"
#include "streams/memory_stream.h"
#include "streams/stream_error_handler.h"

namespace PDF {
namespace {

constexpr int kPdf14Depth = 8;

CObjectPtr GetEither(const CObjectPtr& dictionary, std::string_view key, std::string_view otherKey) {
  const CObjectPtr value = dictionary[key];
  return value ? value : dictionary[otherKey];
}

// What content cannot hold, as it has no way to refer to an object. Direct values cannot form a cycle.
bool ContainsIndirectReference(const CObjectPtr& value, int depth = 0) {
  if (value.IsIndirect() || depth > ZEB::kMaxWalkDepth) return true;
  for (const CObjectPtr& element : value.Elements()) {
    if (ContainsIndirectReference(element, depth + 1)) return true;
  }
  for (const CDictionaryEntry& entry : value.Entries()) {
    if (ContainsIndirectReference(entry.value, depth + 1)) return true;
  }
  return false;
}

// ISO 32000-1, 8.9.7, table 93: names that an inline image gives to a colour space family. Readers take a resource of
// such a name, and PDF/A validators the family.
bool IsInlineFamilyName(std::string_view name) { return FindDeviceFamily(name) || name == "I"; }

// Whether the data decode, without an error or a warning, to as many bytes as the image needs.
bool IsIntact(const CImage& image, ZEB::IErrorContext* context) {
  ZEB::CErrorHandler* handler = ZEB::GetErrorHandler(context);
  const uint32_t earlierCodes = handler ? handler->GetAccumulatedMask() : 0;
  if (handler) handler->ClearCodes();
  const CImage::CSamples samples = OpenSamples(image);
  const std::optional<int64_t> length = CountBytes(samples.stream);
  const uint32_t newCodes = handler ? handler->GetAccumulatedMask() : 0;
  if (handler) handler->SetAccumulatedMask(earlierCodes | newCodes);
  return length && *length >= GetSampleDataSize(samples.info) && (newCodes & (ZEB::kErrorBit | ZEB::kWarningBit)) == 0;
}

// Whether a reader that looks for the end of the data could find it inside them: EI followed by white space or a
// delimiter (ISO 32000-1, 8.9.7), whatever stands before it, since some readers look no further back. The data stand
// before "\nEI".
bool HoldsEndOfImage(std::span<const uint8_t> data) {
  const auto at = [&data](size_t i) { return i < data.size() ? int{data[i]} : int{'\n'}; };
  for (size_t i = 0; i + 1 < data.size(); ++i) {
    if (data[i] == 'E' && data[i + 1] == 'I' && (IsWhitespace(at(i + 2)) || IsDelimiter(at(i + 2)))) return true;
  }
  return false;
}

// Puts the filter before those of the dictionary, so that it is undone first; where the others have parameters, its
// own are null. Parameters are read as an array beside an array of filters and as a dictionary beside a single one
// (ISO 32000-1, 7.3.8.2); readers use no others, which beside the new array would become the parameters of a filter.
void PrependFilter(const CObjectPtr& dictionary, std::string_view filter) {
  const std::string_view filterKey = !dictionary.Has("F") && dictionary.Has("Filter") ? "Filter" : "F";
  const std::string_view parametersKey = !dictionary.Has("DP") && dictionary.Has("DecodeParms") ? "DecodeParms" : "DP";
  const CObjectPtr filters = dictionary[filterKey], parameters = dictionary[parametersKey];
  const auto prepended = [](const CObjectPtr& first, const CObjectPtr& rest) {
    const CObjectPtr array = MakeArray({first});
    if (rest.IsArray()) {
      for (const CObjectPtr& element : rest.Elements()) array.Add(element);
    } else {
      array.Add(rest);
    }
    return array;
  };
  const bool areRead = filters.IsArray() ? parameters.IsArray() : filters.IsName() && parameters.IsDictionary();
  if (areRead) {
    dictionary.AddEntry(parametersKey, prepended(CObjectPtr(), parameters));
  } else {
    dictionary.DeleteEntry(parametersKey);
  }
  dictionary.AddEntry(filterKey, filters ? prepended(MakeName(filter), filters) : MakeName(filter));
}

// Data that a reader could end early are written in hexadecimal digits, which never form EI.
ZEB::CStreamPtr SeparateFromEndOfImage(const CObjectPtr& dictionary, const ZEB::CStreamPtr& data) {
  const std::optional<std::vector<uint8_t>> bytes = data ? ZEB::ReadAll(data) : std::nullopt;
  if (data) data->Reset();
  if (!bytes || !HoldsEndOfImage(*bytes)) return data;
  const auto hex = ZEB::MakeObject<ZEB::CMemoryStream>();
  const auto encoder = ZEB::MakeObject<ZEB::CASCIIHexEncodeFilter>(hex);
  if (!encoder->WriteAll(std::span<const uint8_t>(*bytes)) || !ZEB::FinishEncoding(encoder)) return data;
  PrependFilter(dictionary, "AHx");
  return hex;
}

// Samples that have the components of the N of their profile stream, where the profile has others, stay in the device
// space of N, as readers show them and as image XObjects keep them.
const CDeviceFamily* FindDeclaredDevice(const CObjectPtr& dictionary, CColorSpaceStore& store) {
  const CImage image(dictionary, &store);
  const std::optional<int64_t> size = image.GetDeclaredDataSize();
  if (!size) return nullptr;
  const bool fits = CountBytes(OpenSamples(image).stream) == *size;
  if (const ZEB::CStreamPtr raw = dictionary.GetStream()) raw->Reset();
  return fits ? FindDeviceFamilyWith(image.GetDeclaredDeviceSpace()->GetComponentCount()) : nullptr;
}

// ISO 32000-1, 8.9.7 asks a colour space of every image that is no mask and has no JPEG 2000 data. Readers differ on
// one that has none, or whose name the resources lack (one shows nothing, another a mask in the fill colour), and PDF/A
// takes it for DeviceGray (ISO 19005-2, 6.2.4.3). So does one whose space is neither a name nor an array with a family.
bool LacksColorSpace(const CObjectPtr& image, const CObjectPtr& space) {
  if (image["IM"].GetBooleanValue() || image["ImageMask"].GetBooleanValue()) return false;
  if (HasFilter(GetEither(image, "F", "Filter"), "JPXDecode")) return false;
  return space.IsName() ? !FindDeviceFamily(space.GetName()) : !space.IsArray() || space.GetSize() == 0;
}

// ISO 19005-1, 6.1.12, and ISO 19005-2, 6.1.13: the numbers and names of an inline image's dictionary keep within the
// limits as those of any other dictionary do, though no operator's check reads them. Strings are left as they are: a
// lookup table is binary data, whatever its first bytes.
void LimitInlineEntries(CConverter& converter, const CObjectPtr& dictionary);

CObjectPtr LimitInlineValue(CConverter& converter, const CObjectPtr& value) {
  if (value.IsIndirect()) return value;
  if (value.IsInteger()) return converter.OnInteger(value);
  if (value.IsReal()) return converter.OnReal(value);
  if (value.IsName()) return converter.MakeValidName(value);
  if (value.IsArray()) {
    for (int index = 0; index < value.GetSize(); ++index) {
      const CObjectPtr element = value[index];
      if (CObjectPtr limited = LimitInlineValue(converter, element); limited != element) value.SetAt(index, limited);
    }
  } else if (value.IsDictionary()) {
    LimitInlineEntries(converter, value);
  }
  return value;
}

void LimitInlineEntries(CConverter& converter, const CObjectPtr& dictionary) {
  std::vector<std::pair<std::string, CObjectPtr>> changed;
  for (const auto& [key, entry] : dictionary.Entries()) {
    if (CObjectPtr limited = LimitInlineValue(converter, entry); limited != entry) changed.emplace_back(key, limited);
  }
  for (auto& [key, limited] : changed) dictionary.AddEntry(key, std::move(limited));
}

}  // namespace

void CConverterContentCopier::InlineImage(const CObjectPtr& image) {
  // As an image XObject, one that no reader shows stays unseen.
  if (IsSeeThrough(TPaintSide::Fill) && IsInvisible(TPaintSide::Fill)) return;
  // So does one without a usable size or depth, which no reader draws and which would leave the output malformed.
  if (const std::optional<ZEB::CError> fault = FindUndrawnImage(image)) {
    return m_converter.AddMessage({TEventKind::Corrupt}, ZEB::GetBoundedMessage(*fault));
  }
  CObjectPtr space = GetEither(image, "CS", "ColorSpace");
  CObjectPtr resource = space.IsName() ? GetResources().Lookup("ColorSpace", space.GetName()) : nullptr;
  // One that leads to no object is one that the resources lack (ISO 32000-1, 7.3.10).
  if (resource.IsNull()) resource = nullptr;
  std::string resourceName(resource ? space.GetName() : "");
  image.DeleteEntry("ColorSpace");
  if (!resource && LacksColorSpace(image, space)) {
    m_converter.ReportError({TEventKind::Corrupt}, PDF_E_INVCS);
    space = MakeName("DeviceGray");
  }
  if (space) image.AddEntry("CS", resource ? resource : space);
  if (const CDeviceFamily* device = FindDeclaredDevice(image, GetDocument().GetColorSpaceStore())) {
    image.AddEntry("CS", MakeName(device->name));
    resourceName.clear();
  } else {
    ReportOverruledComponentCount(m_converter, image["CS"]);
  }

  TakeStencilDepth(image);
  // A stencil mask is read and written at 1 bit, as an image XObject that is one is.
  if (const CObjectPtr depth = GetEither(image, "BitsPerComponent", "BPC");
      CImage(image).IsImageMask() && depth && depth.GetIntegerValue() != 1) {
    ReportStencilMaskOfAnotherDepth(m_converter, image);
    image.DeleteEntry("BitsPerComponent");
    image.AddEntry("BPC", MakeInteger(1));
  }
  // Before its samples are read, as those of an image XObject are.
  if (const std::optional<int> depth = ReportUnusableDepth(m_converter, CImage(image))) {
    image.DeleteEntry("BitsPerComponent");
    image.AddEntry("BPC", MakeInteger(*depth));
  }
  const ZEB::CStreamPtr data = GetInlineData(image);
  if (!data) return;
  if (image["IM"].GetBooleanValue() || image["ImageMask"].GetBooleanValue()) {
    image.DeleteEntry("CS");
    PrepareToPaint(TPaintSide::Fill);
  } else if (ReportSpaceReadersCannotMake(m_converter, CColorSpace::Create(m_converter.GetInput(), image["CS"]))) {
    return;  // Readers draw no image in a space that they cannot make.
  } else if (!ConvertInlineColorSpace(image, resourceName)) {
    return;
  }
  if (GetTargetDocument().GetPDFAIdentification().isPdfA) {
    if (image["I"].GetBooleanValue() || image["Interpolate"].GetBooleanValue()) {
      ReportInterpolationTurnedOff(m_converter);
    }
    image.DeleteEntry("I");
    image.DeleteEntry("Interpolate");
    if (!FindRenderingIntent(image["Intent"].GetName())) image.DeleteEntry("Intent");
  }
  {
    // The dictionary of an image, whose entries the analysis reads.
    const ZEB::CScopedValue known(m_converter.GetCopyState().inKnownDictionary, true);
    LimitInlineEntries(m_converter, image);
  }
  GetGenerator().WriteInlineImage(image, SeparateFromEndOfImage(image, data));
}

// The data as they stand if they may, and otherwise the plain samples, for which the dictionary loses its filters;
// none for samples that cannot be padded to their size, which the image is left out for.
ZEB::CStreamPtr CConverterContentCopier::GetInlineData(const CObjectPtr& dictionary) {
  const CImage image(dictionary, &GetDocument().GetColorSpaceStore());
  const CObjectPtr filters = GetEither(dictionary, "F", "Filter");
  // ISO 19005-1, 6.2.4: PDF 1.4 knows no samples of 16 bits.
  const bool isTooDeep = m_converter.IsPDFA1() && image.GetBitsPerComponent() > kPdf14Depth;
  const bool isBetweenDepths = HasDepthBetweenThoseAllowed(image);
  const bool isOfOtherDepth = isTooDeep || isBetweenDepths;
  const bool isForbidden =
      HasFilter(filters, "LZWDecode") || (m_converter.IsPDFA1() && HasFilter(filters, "JPXDecode")) || isOfOtherDepth;
  if (!isForbidden && IsIntact(image, this)) {
    const ZEB::CStreamPtr data = dictionary.GetStream();
    if (data) data->Reset();
    return data;
  }

  CImage::CSamples samples = OpenSamples(image);
  // Samples that fall short of a size too large to pad them to, as those of an image XObject, no reader draws; those
  // that fill it are kept as they are.
  if (!FitSamples(m_converter, samples)) {
    const std::optional<int64_t> length = CountBytes(samples.stream);
    samples.stream->Reset();
    if (!length || *length < GetSampleDataSize(samples.info)) {
      ReportUnpaddedSamples(m_converter, samples);
      return nullptr;
    }
  }
  for (const std::string_view key : {"F", "Filter", "DP", "DecodeParms"}) dictionary.DeleteEntry(key);
  if (isBetweenDepths) {
    for (const std::string_view key : {"D", "Decode"}) {
      if (dictionary.Has(key)) dictionary.AddEntry(key, WidenDecode(dictionary[key], samples.info));
    }
  }
  if (isOfOtherDepth) {
    samples.stream =
        isTooDeep ? ZEB::MakeObject<CConvertTo8BPCFilter>(samples.stream, samples.info) : WidenToEightBits(samples);
    dictionary.DeleteEntry("BitsPerComponent");
    dictionary.AddEntry("BPC", MakeInteger(kPdf14Depth));
  }
  return samples.stream;
}

bool CConverterContentCopier::ConvertInlineColorSpace(const CObjectPtr& image, std::string_view resourceName) {
  // A JPEG 2000 decoder may have supplied the space.
  const CObjectPtr space = GetEither(image, "CS", "ColorSpace");
  image.DeleteEntry("ColorSpace");
  // As for an image XObject, the Decode goes with the Lab space that stands for a profile of Lab values.
  if (BecomesLabSpace(m_converter, space)) {
    for (const std::string_view key : {"D", "Decode"}) {
      if (image.Has(key)) image.AddEntry(key, MapDecodeToLabSpace(space, image[key]));
    }
  }
  const CObjectPtr copy = CopyColorSpace(space);
  if (!copy) {
    image.DeleteEntry("CS");
    return true;
  }

  std::optional<std::string> name;
  const CDeviceFamily* device = space.IsName() ? FindDeviceFamily(space.GetName()) : nullptr;
  if (!resourceName.empty()) {
    // Readers take a resource named for a family, and validators the family: its copy goes under a name of its own.
    name =
        IsInlineFamilyName(resourceName) ? NameUntakenByInput("ColorSpace", resourceName) : std::string(resourceName);
  } else if (device && !copy.IsName()) {
    name = NameSubstituteFor(*device);
  } else if (ContainsIndirectReference(copy)) {
    // A space of which no key can be made is one that its own form leaves incomplete, such as a palette without its
    // table, in which readers draw nothing.
    name = MakeColorSpaceName(copy);
    if (!name) {
      m_converter.ReportError({TEventKind::Corrupt}, PDF_E_INVCS);
      return false;
    }
  }
  if (name) GetTargetResources().SetResource("ColorSpace", *name, copy);
  image.AddEntry("CS", name ? MakeName(*name) : copy);
  if (!GetState().uncolored) AddDefaultColorSpaces(copy);
  return true;
}

}  // namespace PDF
