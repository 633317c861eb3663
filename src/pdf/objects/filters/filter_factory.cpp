// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/filters/filter_factory.h"

#include <algorithm>

#include "base/trace.h"
#include "pdf/objects/crypt/crypt_filters.h"
#include "pdf/objects/crypt/security_handler.h"
#include "pdf/objects/file.h"
#include "pdf/objects/filters/image_filters.h"
#include "pdf/objects/trace_components.h"
#include "streams/filters/ascii85.h"
#include "streams/filters/ascii_hex.h"
#include "streams/filters/flate.h"
#include "streams/filters/lzw.h"
#include "streams/filters/prediction.h"
#include "streams/filters/run_length.h"

namespace PDF {
namespace {

using Maker = ZEB::CStreamPtr (*)(const CFilterRequest&);

// For filters that need nothing but the stream. DecodeParms given for them are not read.
template <class Filter>
ZEB::CStreamPtr MakePlain(const CFilterRequest& request) {
  return ZEB::MakeObject<Filter>(request.stream);
}

// The filter gets a bare pointer to the object that receives its reports; Create then makes it
// keep that object alive.
template <class Filter>
ZEB::CStreamPtr MakeReporting(const CFilterRequest& request) {
  return ZEB::MakeObject<Filter>(request.stream, request.object.Get());
}

// ISO 32000-1, Table 8, defines the predictors 1, 2 and 10 to 15. Readers decode any other value, or a Predictor that
// is no number, as no prediction; a prediction filter for it would deliver nothing, and lose the stream's data
// unreported.
bool IsDefinedPredictor(int predictor) { return predictor == 2 || (predictor >= 10 && predictor <= 15); }

// Puts a prediction filter behind the decoder only where one is needed. A missing Predictor or the
// value 1 returns the decoder unchanged, while 12 wraps it. Keys that are missing from the
// parameters keep the defaults of CPredictionParameters.
ZEB::CStreamPtr WithPredictor(ZEB::CStreamPtr decoder, const CObjectPtr& parameters) {
  const CObjectPtr predictor = parameters["Predictor"];
  if (!predictor.IsNumber() || !IsDefinedPredictor(predictor.GetIntegerValue())) return decoder;
  ZEB::CPredictionParameters prediction;
  prediction.predictor = predictor.GetIntegerValue();
  prediction.bitsPerComponent = parameters["BitsPerComponent"].GetIntegerValue(prediction.bitsPerComponent);
  prediction.colors = parameters["Colors"].GetIntegerValue(prediction.colors);
  prediction.columns = parameters["Columns"].GetIntegerValue(prediction.columns);
  return ZEB::MakeObject<ZEB::CPredictionDecodeFilter>(std::move(decoder), prediction);
}

ZEB::CStreamPtr CreateLZWDecoder(const CFilterRequest& request) {
  ZEB::CLZWParameters lzw;
  lzw.earlyChange = request.parameters["EarlyChange"].GetIntegerValue(lzw.earlyChange);
  // The prediction filter goes outside the LZW decoder, as prediction was applied before
  // compression and has to be undone after it.
  return WithPredictor(ZEB::MakeObject<ZEB::CLZWDecodeFilter>(request.stream, lzw, request.object.Get()),
                       request.parameters);
}

ZEB::CStreamPtr CreateFlateDecoder(const CFilterRequest& request) {
  return WithPredictor(MakeReporting<ZEB::CFlateDecodeFilter>(request), request.parameters);
}

// Identity cancels the file's own decryption (ISO 32000-1, 7.4.10). Any other crypt filter passes the data through
// where it is already in the clear, as poppler and MuPDF read a file without encryption whatever its streams name.
ZEB::CStreamPtr CreateCryptDecoder(const CFilterRequest& request) {
  // Without a Name the filter counts as Identity, which is the default that the standard gives.
  const std::string_view name = request.parameters["Name"].GetName("Identity");
  if (name != "Identity") {
    if (IsInTheClearUnderCryptFilter(request.object.GetFile(), name)) return request.stream;
    ZEB::TraceDebug(kFilterComponent, "Crypt filter not supported.");
    // The caller gets the same empty result as for a filter name that is not known.
    return {};
  }
  // The decryption can be taken off only while it is the stream handed in directly. If the stream
  // is of another type, there is nothing to cancel and it is returned as it is.
  const auto decryption = ZEB::DynamicCast<CDecryptFilter>(request.stream);
  return decryption ? decryption->GetEncryptedStream() : request.stream;
}

// One row of the table below. A null maker means that the filter does not work in that direction.
struct Filter {
  std::string_view name;
  std::string_view abbreviation;
  Maker decoder;
  Maker encoder;
};

// FindFilter goes through this table for both directions and for the long names, so a new filter
// needs only a row here. Crypt has no encoder, and asking for one gives an empty result.
constexpr Filter kFilters[] = {
    {"FlateDecode", "Fl", CreateFlateDecoder, MakeReporting<ZEB::CFlateEncodeFilter>},
    {"DCTDecode", "DCT", CreateDCTDecoder, CreateDCTEncoder},
    {"ASCIIHexDecode", "AHx", MakeReporting<ZEB::CASCIIHexDecodeFilter>, MakePlain<ZEB::CASCIIHexEncodeFilter>},
    {"ASCII85Decode", "A85", MakeReporting<ZEB::CASCII85DecodeFilter>, MakePlain<ZEB::CASCII85EncodeFilter>},
    {"RunLengthDecode", "RL", MakeReporting<ZEB::CRunLengthDecodeFilter>, MakePlain<ZEB::CRunLengthEncodeFilter>},
    {"LZWDecode", "LZW", CreateLZWDecoder, MakePlain<ZEB::CLZWEncodeFilter>},
    {"CCITTFaxDecode", "CCF", CreateCCITTFaxDecoder, CreateCCITTFaxEncoder},
    {"JBIG2Decode", "", CreateJBIG2Decoder, CreateJBIG2Encoder},
    {"JPXDecode", "", CreateJPXDecoder, CreateJPXEncoder},
    {"Crypt", "", CreateCryptDecoder, nullptr},
};

const Filter* FindFilter(std::string_view name) {
  const Filter* filter =
      std::ranges::find_if(kFilters, [name](const Filter& f) { return f.name == name || f.abbreviation == name; });
  // The test for an empty name is needed because filters without a short form have an empty
  // abbreviation, which such a name would match.
  return name.empty() || filter == std::end(kFilters) ? nullptr : filter;
}

// The role is a pointer to the member of Filter to call, so decoding and encoding share the same
// checks. An unknown name, a missing maker and an unusable stream all give an empty result.
ZEB::CStreamPtr Create(Maker Filter::*role, std::string_view name, const CFilterRequest& request) {
  const Filter* filter = FindFilter(name);
  if (!filter || !(filter->*role) || !ZEB::IsUsable(request.stream)) return {};
  ZEB::CStreamPtr result = (filter->*role)(request);
  // The filter reports to the object, and may outlive both its file and its caller's reference.
  if (const auto made = ZEB::DynamicCast<ZEB::CFilter>(result); made && filter->decoder != CreateCryptDecoder) {
    made->KeepAlive(request.object);
  }
  return result;
}

}  // namespace

ZEB::CStreamPtr CFilterFactory::CreateDecodeFilter(const ZEB::CStreamPtr& source, std::string_view name,
                                                   const CObjectPtr& object, const CObjectPtr& parameters) {
  return Create(&Filter::decoder, name, {source, object, parameters});
}

ZEB::CStreamPtr CFilterFactory::CreateEncodeFilter(const ZEB::CStreamPtr& target, std::string_view name,
                                                   const CObjectPtr& object, const CObjectPtr& parameters) {
  return Create(&Filter::encoder, name, {target, object, parameters});
}

// "Fl" becomes "FlateDecode" and so differs. A long name and an unknown one come back unchanged
// and give false.
bool CFilterFactory::IsAbbreviatedName(std::string_view name) { return GetFullName(name) != name; }

// An unknown name is returned as the caller's own view, so the result lives only as long as the
// caller's string does.
std::string_view CFilterFactory::GetFullName(std::string_view name) {
  const Filter* filter = FindFilter(name);
  return filter ? filter->name : name;
}

}  // namespace PDF
