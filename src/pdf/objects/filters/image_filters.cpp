// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/filters/image_filters.h"

#include <algorithm>
#include <cmath>

#include "base/byte_reader.h"
#include "base/trace.h"
#include "pdf/objects/file.h"
#include "pdf/objects/filters/image_facts.h"
#include "pdf/objects/trace_components.h"
#include "streams/buffer_stream.h"
#include "streams/cached_input_stream.h"
#include "streams/filters/ccitt_fax.h"
#include "streams/filters/dct.h"
#include "streams/filters/jbig2.h"
#include "streams/filters/jpeg_segments.h"
#include "streams/filters/jpx.h"

namespace PDF {
namespace {

using ZEB::TJPXCheck;
using ZEB::TJPXColorSpace;

// An object without a file gets a default CCompliance, so callers need no null check of their own.
CCompliance GetCompliance(const CObjectPtr& object) {
  return object.GetFile() ? object.GetFile()->GetCompliance() : CCompliance();
}

// A key that is missing keeps the default of CCCITTFaxParameters. Rows may still be 0 afterwards,
// and the decoder and the encoder each have their own rule for taking the image height instead.
ZEB::CCCITTFaxParameters ReadFaxParameters(const CObjectPtr& parameters) {
  ZEB::CCCITTFaxParameters fax;
  fax.k = parameters["K"].GetIntegerValue(fax.k);
  fax.columns = parameters["Columns"].GetIntegerValue(fax.columns);
  fax.rows = parameters["Rows"].GetIntegerValue(fax.rows);
  fax.damagedRowsBeforeError = parameters["DamagedRowsBeforeError"].GetIntegerValue(fax.damagedRowsBeforeError);
  fax.blackIs1 = parameters["BlackIs1"].GetBooleanValue(fax.blackIs1);
  fax.encodedByteAlign = parameters["EncodedByteAlign"].GetBooleanValue(fax.encodedByteAlign);
  fax.endOfLine = parameters["EndOfLine"].GetBooleanValue(fax.endOfLine);
  fax.endOfBlock = parameters["EndOfBlock"].GetBooleanValue(fax.endOfBlock);
  return fax;
}

void ReportJpegSegments(const CObjectPtr& image, ZEB::TJpegSegments found, bool reportsDamage) {
  using enum ZEB::TJpegSegment;
  constexpr ZEB::TJpegSegment kRequired[] = {StartOfImage,      EndOfImage,   HuffmanFrame,
                                             QuantizationTable, HuffmanTable, StartOfScan};
  // However many of the required segments are missing, the image gets this warning once.
  if (!std::ranges::all_of(kRequired, [found](auto segment) { return found.Has(segment); }))
    image.ReportError(PDF_W_DCTSEG);
  if (found.Has(ArithmeticFrame)) image.ReportError(PDF_E_INVDCT);
  if (found.Has(Damaged) && reportsDamage) image.ReportError(SVAL_W_INVDCT);
}

bool HasImageFilter(const CObjectPtr& stream) {
  // F counts only without a Filter entry, since it is the short form that inline images use.
  const CObjectPtr filter = stream.Has("Filter") ? stream["Filter"] : stream["F"];
  // A single name is wrapped in an array so that one loop serves both forms.
  for (const CObjectPtr& name : (filter.IsArray() ? filter : MakeArray({filter})).Elements()) {
    if (name.EqualsAnyName({"JBIG2Decode", "JPXDecode", "DCTDecode", "DCT"})) return true;
  }
  return false;
}

// An empty result means that the image is decoded without globals. That happens where the
// parameters name no stream, where the stream uses an image filter and where its data cannot be
// decoded.
ZEB::CStreamPtr ReadJBIG2Globals(const CFilterRequest& request) {
  const CObjectPtr globals = request.parameters["JBIG2Globals"];
  if (!globals.IsStream()) return {};
  // Checked before the data are decoded, because decoding such a stream would start a second image
  // decoder from within this one.
  if (HasImageFilter(globals)) {
    if (ZEB::IsReported(request.object.Get(), PDF_E_VALPROHIB)) {
      request.object.ReportError(PDF_E_VALPROHIB,
                                 {{"key", "Filter"}, {"val", "/JBIG2Decode, /JPXDecode, or /DCTDecode"}});
    }
    return {};
  }
  std::optional<std::vector<uint8_t>> data = globals.GetDecodedData();
  return data ? ZEB::MakeObject<ZEB::CBufferStream>(std::move(*data)) : nullptr;
}

// ISO 19005-2, 6.2.8.3.
void CheckJPX(const CObjectPtr& image, const CImageFacts& facts, const ZEB::CJPXParameters& found) {
  const auto require = [&](TJPXCheck check, uint32_t code) {
    if (!found.checks.Has(check)) image.ReportError(code);
  };
  const bool usesOpacity = image["SMaskInData"].GetIntegerValue() != 0;
  if (GetCompliance(image).part >= 2) {
    // With a palette the channels that count are those it yields: one component that indexes three
    // palette columns is judged as 3.
    const uint32_t channels = found.palette.empty() ? found.components : found.paletteChannels;
    if (channels != 1 && channels != 3 && channels != 4) image.ReportError(PDF_W_JPXNUMCHAN, {{"n", channels}});
    require(TJPXCheck::OneBestColorSpecification, PDF_W_JPXCOLRAPPROX);
    require(TJPXCheck::ValidMethod, PDF_W_JPXCOLRMETH);
    require(TJPXCheck::FileFormat, PDF_W_JPXINVALID);
    // Read strictly, all channels are to share one depth; readers refuse data that gives each its own.
    if (found.checks.Has(TJPXCheck::EqualColorDepths)) require(TJPXCheck::OneDepth, PDF_W_JPXCLRBD);
    // This check and the one above report the same code. The stricter one is made only where this
    // one passes, so the image is reported once at most.
    require(TJPXCheck::EqualColorDepths, PDF_W_JPXCLRBD);
    require(TJPXCheck::DepthsInRange, PDF_W_JPXBITDEPTH);
    // A colour space in the image dictionary takes the place of the one in the data, so the latter
    // matters only where the image has none.
    if (!facts.colorSpace) require(TJPXCheck::NoCIEJab, PDF_W_JPXCIEJAB);
    if (usesOpacity) require(TJPXCheck::ValidOpacity, PDF_E_JPXOPACITY);
  } else if ((usesOpacity && !found.checks.Has(TJPXCheck::ValidOpacity)) ||
             !found.checks.Has(TJPXCheck::EqualColorDepths) || !found.checks.Has(TJPXCheck::DepthsInRange)) {
    image.ReportError(PDF_E_JPXINVALID);
  }
  // These two flags work the other way round: the checks above are reported when their flag is
  // missing, these when it is set.
  if (found.checks.Has(TJPXCheck::DataError)) image.ReportError(PDF_E_JPXINVALID);
  if (found.checks.Has(TJPXCheck::DataWarning)) image.ReportError(PDF_W_JPXINVALID);
}

// ISO 32000-1, 8.6.5.5. The stream is new to the file, as the data hold the profile.
CObjectPtr MakeICCBased(const CObjectPtr& image, std::span<const uint8_t> profile, uint32_t colors) {
  CFile* file = image.GetFile();
  if (!file || profile.empty() || colors == 0) return {};
  // The profile needs an indirect object because a PDF stream cannot be a direct one; the array
  // then refers to it.
  const CObjectPtr stream = file->CreateIndirectObject(MakeDictionary({{"N", MakeInteger(colors)}}));
  stream.Encode(profile);
  return MakeArray({MakeName("ICCBased"), stream});
}

// ISO 32000-1, 8.6.5.4. The data give the L* of a Lab space from 0 to 100, or their encoding has no such space.
CObjectPtr MakeLab(const ZEB::CJPXDecodeFilter::CLabEncoding& encoding) {
  constexpr double kTolerance = 1e-6;
  constexpr double kMaxLightness = 100;
  const auto& [lightness, a, b] = encoding.ranges;
  // The limits may have gone through a calculation, so they are compared with a tolerance. An
  // empty result leaves the image without a ColorSpace, as CompleteJPXImage then tries no other
  // space.
  if (std::abs(lightness.low) > kTolerance || std::abs(lightness.high - kMaxLightness) > kTolerance) return {};
  const auto& [x, y, z] = encoding.whitePoint;
  // Range holds only the limits of a and b, since a PDF Lab space has no entry for those of L*.
  return MakeArray(
      {MakeName("Lab"),
       MakeDictionary({{"WhitePoint", MakeArray({MakeReal(x), MakeReal(y), MakeReal(z)})},
                       {"Range", MakeArray({MakeReal(a.low), MakeReal(a.high), MakeReal(b.low), MakeReal(b.high)})}})});
}

// ICC.1, 7.2.6: the colour space signature of a profile header, of those that an ICCBased space may have.
uint32_t CountProfileComponents(std::span<const uint8_t> profile) {
  constexpr size_t kColorSpaceOffset = 16;
  struct CSpace {
    std::string_view signature;
    uint32_t components;
  };
  constexpr CSpace kSpaces[] = {{"GRAY", 1}, {"RGB ", 3}, {"CMYK", 4}, {"Lab ", 3}};
  // Signatures are four characters long and padded with a space, so "RGB " has to be compared with
  // its blank.
  const std::string_view signature = ZEB::CByteReader(profile).Slice(kColorSpaceOffset, 4).ReadText(4);
  const auto* space = std::ranges::find(kSpaces, signature, &CSpace::signature);
  // The 0 for any other signature can equal only a count of no colours, and MakeICCBased refuses
  // that.
  return space != std::end(kSpaces) ? space->components : 0;
}

// The colour space that the data's colour specification gives their colours, those of their palette where they have
// one. A profile of other components than those colours cannot describe them: readers show them in the device space
// of their count.
CObjectPtr MakeJPXColorSpace(const CObjectPtr& image, const ZEB::CJPXDecodeFilter& decoder) {
  constexpr std::string_view kDeviceSpaces[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};
  const ZEB::CJPXParameters& found = decoder.GetParameters();
  const uint32_t colors = found.palette.empty() ? found.colorChannels : found.paletteChannels;
  // The cast relies on the enumerators for gray, RGB and CMYK having the values 0, 1 and 2, in the
  // order of kDeviceSpaces. A change to that order would give images the wrong space; values past
  // the array give none.
  size_t kind = static_cast<size_t>(found.colorSpace);
  if (found.colorSpace == TJPXColorSpace::ICC) {
    const std::span<const uint8_t> profile = decoder.GetProfile();
    if (CountProfileComponents(profile) == colors) return MakeICCBased(image, profile, colors);
    // A CMYK profile on data with three colours, for example, ends up as DeviceRGB. A count of 2
    // has no device space, and the index past the end gives an empty result.
    kind = colors == 1 ? 0 : colors == 3 ? 1 : colors == 4 ? 2 : std::size(kDeviceSpaces);
  }
  return kind < std::size(kDeviceSpaces) ? MakeName(kDeviceSpaces[kind]) : CObjectPtr();
}

// ISO 32000-1, 8.6.6.3: an entry of the lookup table has a value for each component of the base space. Columns of the
// palette beyond them, which no channel definition names, are left out.
std::vector<uint8_t> MakeLookupTable(const ZEB::CJPXParameters& found, const CObjectPtr& base) {
  const size_t columns = found.paletteChannels;
  const size_t kept = static_cast<size_t>(CColorSpaceFacts::Of(base).components);
  // The palette is used whole where the base space is unknown or takes at least as many components
  // as there are columns.
  if (kept == 0 || kept >= columns) return found.palette;
  std::vector<uint8_t> table;
  for (size_t entry = 0; entry < found.GetPaletteEntries(); ++entry) {
    // With four columns and an RGB base, entry 2 starts at byte 8; bytes 8 to 10 are copied and
    // byte 11 is dropped.
    const auto first = found.palette.begin() + static_cast<ptrdiff_t>(entry * columns);
    table.insert(table.end(), first, first + static_cast<ptrdiff_t>(kept));
  }
  return table;
}

// Writes into the image dictionary what only the JPEG 2000 data tell, so that later readers of the
// dictionary find it. Entries that are present are not replaced: the facts were read before the
// decoder was made and show what the image itself states.
void CompleteJPXImage(const CObjectPtr& image, const CImageFacts& facts, const ZEB::CJPXDecodeFilter& decoder) {
  const ZEB::CJPXParameters& found = decoder.GetParameters();
  // ISO 32000-1, table 89: a stencil mask names no colour space, and its samples are of one bit. Only a depth that
  // differs is entered, which makes the mask inconsistent as its data are.
  if (image["ImageMask"].GetBooleanValue() || image["IM"].GetBooleanValue()) {
    if (!facts.hasBitsPerComponent && found.bitsPerComponent > 1) {
      image.AddEntry("BitsPerComponent", MakeInteger(found.bitsPerComponent));
    }
    return;
  }
  // Without a colour space the samples would be taken for one gray component. The samples of palette data index the
  // palette's colours, unless the image takes the palette's opacity, which readers show only with the palette applied.
  const auto lab = facts.colorSpace ? std::nullopt : decoder.GetLabEncoding();
  // The Lab encoding is asked first, and the other spaces are tried only where there is none.
  if (CObjectPtr space = facts.colorSpace ? CObjectPtr() : lab ? MakeLab(*lab) : MakeJPXColorSpace(image, decoder)) {
    // If the decoder expands the palette, it delivers colours and not indices, so the base space
    // is entered by itself. Otherwise the highest index is one less than the number of entries:
    // 256 entries give 255.
    if (const int64_t entries = found.GetPaletteEntries(); entries > 0 && !decoder.ExpandsPalette()) {
      space =
          MakeArray({MakeName("Indexed"), space, MakeInteger(entries - 1), MakeString(MakeLookupTable(found, space))});
    }
    image.AddEntry("ColorSpace", space);
  }
  if (!facts.hasBitsPerComponent && found.bitsPerComponent != 0) {
    image.AddEntry("BitsPerComponent", MakeInteger(found.bitsPerComponent));
  }
}

std::vector<uint8_t> ReadLookupTable(const CObjectPtr& table) {
  // The lookup table of an Indexed space may be a stream or a string. A stream that cannot be
  // decoded gives an empty table.
  if (table.IsStream()) return table.GetDecodedData().value_or(std::vector<uint8_t>());
  const CString bytes = table.GetStringValue();
  return {bytes.begin(), bytes.end()};
}

// Sets the colour space for the encoder. One component leaves the default in place, and a count
// that fits none of the cases is traced but does not stop the encoding.
void SetJPXColorSpace(ZEB::CJPXParameters& jpx, const CObjectPtr& colorSpace) {
  const CColorSpaceFacts space = CColorSpaceFacts::Of(colorSpace);
  // Lab has to be tested before the count, since it has three components too and would be written
  // as RGB.
  if (space.family == "Lab") {
    const CObjectPtr range = colorSpace[1]["Range"];
    jpx.colorSpace = TJPXColorSpace::Lab;
    jpx.aRange = {range[0].GetIntegerValue(jpx.aRange.min), range[1].GetIntegerValue(jpx.aRange.max)};
    jpx.bRange = {range[2].GetIntegerValue(jpx.bRange.min), range[3].GetIntegerValue(jpx.bRange.max)};
  } else if (space.components == 3) {
    // This takes in every other space of three components, such as CalRGB or an ICCBased one with
    // an N of 3.
    jpx.colorSpace = TJPXColorSpace::RGB;
  } else if (space.components == 4) {
    jpx.colorSpace = TJPXColorSpace::CMYK;
  } else if (space.components != 1) {
    ZEB::TraceError(kFilterComponent, "Unsupported color space for JXP filter: Type=%d, nComponents=%d.",
                    space.familyCode, space.components);
  }
}

}  // namespace

ZEB::CStreamPtr CreateCCITTFaxDecoder(const CFilterRequest& request) {
  ZEB::CCCITTFaxParameters fax = ReadFaxParameters(request.parameters);
  // The image height steps in only where the data are not said to end with an end-of-block code,
  // as nothing else then tells the decoder where to stop.
  if (fax.rows == 0 && !fax.endOfBlock) fax.rows = static_cast<int32_t>(CImageFacts::Of(request.object).height);
  return ZEB::MakeObject<ZEB::CCCITTFaxDecodeFilter>(request.stream, fax, request.object.Get());
}

ZEB::CStreamPtr CreateCCITTFaxEncoder(const CFilterRequest& request) {
  ZEB::CCCITTFaxParameters fax = ReadFaxParameters(request.parameters);
  // Unlike the decoder, the encoder takes the height whatever EndOfBlock says.
  if (fax.rows == 0) fax.rows = static_cast<int32_t>(CImageFacts::Of(request.object).height);
  return ZEB::MakeObject<ZEB::CCCITTFaxEncodeFilter>(request.stream, fax, request.object.Get());
}

ZEB::CStreamPtr CreateDCTDecoder(const CFilterRequest& request) {
  const CImageFacts image = CImageFacts::Of(request.object);
  const CFile* file = request.object.GetFile();
  ZEB::CDCTParameters dct;
  dct.width = image.width;
  dct.height = image.height;
  dct.reportAllWarnings = file && file->ValidatesStructure();
  // Parameters that are present but lack ColorTransform keep the default of CDCTParameters; the
  // image's colours decide only where there are no parameters at all.
  if (request.parameters) {
    dct.colorTransform = request.parameters["ColorTransform"].GetIntegerValue(dct.colorTransform);
  } else {
    // Three components, or a space that is not known, are taken as YCbCr. Gray and CMYK images are
    // left untransformed.
    const bool isTransformed = image.space.components == 3 || image.space.family.empty();
    dct.colorTransform = isTransformed ? dct.kYCbCrTransform : dct.kNoTransform;
  }

  ZEB::CStreamPtr source = request.stream;
  if (GetCompliance(request.object).isPdfA) {
    // The scan reads the data before the decoder does, so a source that cannot go back is put
    // behind a cache first.
    if (!source->IsSeekable()) source = ZEB::MakeObject<ZEB::CCachedInputStream>(source);
    ReportJpegSegments(request.object, ZEB::ScanSegments(source).segments, dct.reportAllWarnings);
    // Without this the decoder would start where the scan stopped.
    source->Reset();
  }
  return ZEB::MakeObject<ZEB::CDCTDecodeFilter>(source, dct, request.object.Get());
}

ZEB::CStreamPtr CreateDCTEncoder(const CFilterRequest& request) {
  const CImageFacts image = CImageFacts::Of(request.object);
  // An image that states no depth is refused here too, since CImageFacts gives it a depth of 1.
  if (image.bitsPerComponent != 8) {
    ZEB::TraceError(kFilterComponent, "DCT filter does not support %d bits per component.", image.bitsPerComponent);
    return {};
  }
  ZEB::CDCTParameters dct;
  dct.width = image.width;
  dct.height = image.height;
  dct.components = image.space.components;
  dct.quality = request.parameters["Quality"].GetIntegerValue(dct.quality);
  if (dct.components == 1) {
    dct.colorSpace = ZEB::JpegColorSpace::Gray;
  } else if (dct.components == 3) {
    dct.colorSpace = ZEB::JpegColorSpace::RGB;
    // RGB samples are converted to YCbCr for storage. CreateDCTDecoder assumes the same for three
    // components when no parameters say otherwise.
    dct.colorTransform = dct.kYCbCrTransform;
  } else if (dct.components == 4) {
    dct.colorSpace = ZEB::JpegColorSpace::CMYK;
  } else {
    // An unknown colour space also ends here, with 0 components.
    ZEB::TraceError(kFilterComponent, "DCT filter does not support %d components.", dct.components);
    return {};
  }
  return ZEB::MakeObject<ZEB::CDCTEncodeFilter>(request.stream, dct, request.object.Get());
}

ZEB::CStreamPtr CreateJBIG2Decoder(const CFilterRequest& request) {
  const ZEB::CJBIG2Parameters jbig2 = {.globals = ReadJBIG2Globals(request)};
  return ZEB::MakeObject<ZEB::CJBIG2DecodeFilter>(request.stream, jbig2, request.object.Get());
}

ZEB::CStreamPtr CreateJBIG2Encoder(const CFilterRequest& request) {
  const CImageFacts image = CImageFacts::Of(request.object);
  const ZEB::CJBIG2Parameters jbig2 = {.width = image.width, .height = image.height};
  return ZEB::MakeObject<ZEB::CJBIG2EncodeFilter>(request.stream, jbig2, request.object.Get());
}

ZEB::CStreamPtr CreateJPXDecoder(const CFilterRequest& request) {
  const CImageFacts image = CImageFacts::Of(request.object);
  ZEB::CJPXParameters jpx;
  // The palette is treated in three ways. An Indexed image brings its own lookup table, so the
  // samples stay indices. Any other colour space describes final colours, so the palette is
  // applied. Without a colour space neither flag is set, and CompleteJPXImage may build an Indexed
  // space from the palette.
  jpx.samplesAreIndices = image.space.family == "Indexed";
  jpx.appliesPalette = image.colorSpace && !jpx.samplesAreIndices;
  jpx.keepsPaletteOpacity = request.object["SMaskInData"].GetIntegerValue() > 0 && !jpx.samplesAreIndices;
  // All checks are asked for here; CheckJPX reads the outcome from the parameters that the filter
  // gives back, not from this object, which is moved into the filter.
  jpx.checks = jpx.kAllChecks;
  const auto filter = ZEB::MakeObject<ZEB::CJPXDecodeFilter>(request.stream, std::move(jpx), request.object.Get());
  // A filter that is not valid is still returned, but the image is then neither checked nor
  // completed from it.
  if (filter->IsValid()) {
    CheckJPX(request.object, image, filter->GetParameters());
    CompleteJPXImage(request.object, image, *filter);
  }
  return filter;
}

ZEB::CStreamPtr CreateJPXEncoder(const CFilterRequest& request) {
  const CImageFacts image = CImageFacts::Of(request.object);
  ZEB::CJPXParameters jpx;
  jpx.width = image.width;
  jpx.height = image.height;
  jpx.bitsPerComponent = std::max(image.bitsPerComponent, 0);
  // An unknown colour space has 0 components and is encoded as one.
  jpx.components = std::max(image.space.components, 1);
  jpx.quality = request.parameters["Quality"].GetIntegerValue(jpx.quality);
  if (image.space.family == "Indexed") {
    // For an Indexed image the palette holds colours of the base space, which is element 1 of the
    // array, while the samples remain single indices. The channels and the colour space are
    // therefore taken from the base and not from the image's own space.
    jpx.paletteChannels = std::max(CColorSpaceFacts::Of(image.colorSpace[1]).components, 1);
    jpx.palette = ReadLookupTable(image.colorSpace[3]);
    // Brings the table to a whole number of entries, each with one byte for every palette channel.
    jpx.palette.resize(jpx.GetPaletteEntries() * jpx.paletteChannels);
    SetJPXColorSpace(jpx, image.colorSpace[1]);
  } else {
    SetJPXColorSpace(jpx, image.colorSpace);
  }
  return ZEB::MakeObject<ZEB::CJPXEncodeFilter>(request.stream, std::move(jpx), request.object.Get());
}

}  // namespace PDF
