// The exports that read and write one plain setting each.

#include "api/c/handles.h"

using API::IsHandle;

// `field` is an expression on the converter.
#define QUARNEL_GETTER(Name, Type, field)                                     \
  Type QuarnelGet##Name(TQuarnelConverter* handle) {                          \
    return IsHandle(handle) ? static_cast<Type>(handle->converter.field) : 0; \
  }

#define QUARNEL_SETTING(Name, Type, field)                       \
  QUARNEL_GETTER(Name, Type, field)                              \
  void QuarnelSet##Name(TQuarnelConverter* handle, Type value) { \
    if (IsHandle(handle)) handle->converter.field = value;       \
  }

// The setters of these tell whether they had a converter.
#define QUARNEL_ANSWERING_SETTING(Name, Type, field)                \
  QUARNEL_GETTER(Name, Type, field)                                 \
  int32_t QuarnelSet##Name(TQuarnelConverter* handle, Type value) { \
    if (IsHandle(handle)) handle->converter.field = value;          \
    return IsHandle(handle);                                        \
  }

QUARNEL_SETTING(AllowDowngrade, int32_t, GetSettings().allowDowngrade)
QUARNEL_SETTING(AllowUpgrade, int32_t, GetSettings().allowUpgrade)
QUARNEL_SETTING(AnalyzeOnly, int32_t, GetSettings().analyzeOnly)
QUARNEL_SETTING(ConversionErrorMask, uint32_t, GetSettings().conversionErrorMask)
QUARNEL_SETTING(ConvertAlways, int32_t, GetSettings().convertAlways)
QUARNEL_SETTING(EmbedAllFonts, int32_t, GetSettings().embedAllFonts)
QUARNEL_SETTING(EmbedT1asCFF, int32_t, GetSettings().embedT1asCFF)
QUARNEL_SETTING(FlattenSignatures, int32_t, GetSettings().flattenSignatures)
QUARNEL_SETTING(ForceEmbeddingOfCMaps, int32_t, GetSettings().forceEmbeddingOfCMaps)
QUARNEL_SETTING(PostAnalyze, int32_t, GetSettings().postAnalyze)
QUARNEL_SETTING(ReportDetails, int32_t, GetSettings().reportDetails)
QUARNEL_SETTING(ReportSummary, int32_t, GetSettings().reportSummary)
QUARNEL_SETTING(SubsetFonts, int32_t, GetSettings().subsetFonts)
QUARNEL_SETTING(TryConvertEmbPDF, int32_t, GetSettings().tryConvertEmbPDF)

QUARNEL_SETTING(NoCache, int32_t, GetSignerSettings().noCache)
QUARNEL_SETTING(NoDSS, int32_t, GetSignerSettings().noDSS)

QUARNEL_SETTING(ImageQuality, uint32_t, GetOCRSettings().imageQuality)
QUARNEL_SETTING(OCRDeskewImage, int32_t, GetOCRSettings().deskewImage)
QUARNEL_SETTING(OCRReembedImages, int32_t, GetOCRSettings().reembedImages)
QUARNEL_ANSWERING_SETTING(OCRBitonalRecognition, int32_t, GetOCRSettings().bitonalRecognition)
QUARNEL_ANSWERING_SETTING(OCREmbedBarcodes, int32_t, GetOCRSettings().embedBarcodes)
QUARNEL_ANSWERING_SETTING(OCRResolutionDPI, float, GetOCRSettings().resolutionDPI)
QUARNEL_ANSWERING_SETTING(OCRRotatePage, int32_t, GetOCRSettings().rotatePage)
QUARNEL_ANSWERING_SETTING(OCRThresholdDPI, float, GetOCRSettings().thresholdDPI)

QUARNEL_GETTER(Compliance, uint32_t, GetCompliance().code)
QUARNEL_GETTER(ConversionErrors, uint32_t, GetConversionErrors())
QUARNEL_GETTER(Linearize, int32_t, GetLinearize())
QUARNEL_GETTER(RemoveSignatures, int32_t, GetSettings().GetRemoveSignatures())

void QuarnelSetCompliance(TQuarnelConverter* handle, uint32_t compliance) {
  if (IsHandle(handle)) handle->converter.GetSettings().compliance = static_cast<TPDFCompliance>(compliance);
}

void QuarnelSetLinearize(TQuarnelConverter* handle, int32_t on) {
  if (IsHandle(handle)) handle->converter.SetLinearize(on != 0);
}

void QuarnelSetRemoveSignatures(TQuarnelConverter* handle, int32_t on) {
  if (IsHandle(handle)) handle->converter.GetSettings().SetRemoveSignatures(on != 0);
}

uint32_t QuarnelGetOCRMode(TQuarnelConverter* handle) {
  return static_cast<uint32_t>(IsHandle(handle) ? handle->converter.GetOCRSettings().mode
                                                : PDF::TOCRMode::ImagesWithoutText);
}

void QuarnelSetOCRMode(TQuarnelConverter* handle, uint32_t mode) {
  if (IsHandle(handle)) handle->converter.GetOCRSettings().mode = static_cast<PDF::TOCRMode>(mode);
}
