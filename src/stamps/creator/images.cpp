// SPDX-License-Identifier: Apache-2.0
#include "base/trace.h"
#include "color/images/bitonal_filter.h"
#include "color/images/sample_filters.h"
#include "stamps/creator.h"
#include "streams/filters/invert.h"
#include "streams/stream_error_handler.h"

namespace PDF {
namespace {

using ZEB::MakeObject;

ZEB::CStreamPtr GetSamplesIn8Bits(const CImage::CSamples& samples) {
  if (samples.info.bitsPerComponent == 8) return samples.stream;
  return MakeObject<CConvertTo8BPCFilter>(samples.stream, samples.info);
}

bool ReduceTo8Bits(CImage& image) {
  const ZEB::CStreamPtr samples = GetSamplesIn8Bits(image.GetMappedSamples());
  // The bounds of a colour key are sample values.
  if (const CObjectPtr key = image.GetMask(); key.IsArray()) {
    for (int i = 0; i < key.GetSize(); ++i) key.SetAt(i, MakeInteger(key[i].GetIntegerValue() >> 8));
  }
  image.SetBitsPerComponent(8);
  return image.SetSamples(samples, "FlateDecode");
}

// ISO 32000-1, 11.6.5.3: colours premultiplied by their opacity are blended with the Matte colour of the soft mask,
// which readers undo. The stencil that takes the place of the mask undoes nothing, so the colours are recovered first.
bool RemoveMatte(CImage& image) {
  CImage mask = image.GetSMask();
  const CObjectPtr matte = mask["Matte"];
  if (!matte) return true;
  const CImage::CSamples colors = image.GetMappedSamples();
  const CImage::CSamples opacity = mask.GetMappedSamples();
  if (colors.info.width != opacity.info.width || colors.info.height != opacity.info.height) return true;
  const CImageInfo info{colors.info.colorSpace, 8, colors.info.width, colors.info.height};
  const auto unmatted =
      MakeObject<CUnmatteFilter>(GetSamplesIn8Bits(colors), info, GetSamplesIn8Bits(opacity), 8, DOC::CColor(matte));
  mask.DeleteEntry("Matte");
  image.SetBitsPerComponent(8);
  return image.SetSamples(unmatted, "FlateDecode");
}

bool ReplaceSoftMaskByStencil(CImage& image) {
  ZEB::TraceDebug(kCreatorComponent, "Convert SMask of signature image to Mask for PDF/A-1 compliance.");
  CImage mask = image.GetSMask();
  const CImage::CSamples opacity = mask.GetMappedSamples();
  const CImageInfo info{opacity.info.colorSpace, 8, opacity.info.width, opacity.info.height};
  const auto stencil = MakeObject<CConvertToBitonalFilter>(
      MakeObject<ZEB::CInvertDecodeFilter>(GetSamplesIn8Bits(opacity)), info, TDitheringAlgorithm::eFloydSteinberg);

  mask.SetImageMask(true);
  mask.SetBitsPerComponent(1);
  image.DeleteEntry("SMask");
  image.SetMask(mask.GetObject());
  return mask.SetSamples(stencil, "FlateDecode");
}

}  // namespace

CImage CCreator::CreateImage(const ZEB::CStreamPtr& imageFile, int* orientation) {
  CImage image(GetFile()->CreateIndirectObject());
  {
    // The damage that the import repairs, such as samples filled where the file ends short, reaches the log also
    // where a conversion's log takes only its messages, as while a signature is made after the copy: the image is the
    // caller's, and the output shows it otherwise than the file does. Within the copy the converter's observer takes
    // the error first and makes it an event.
    const ZEB::CErrorLogging logging(GetErrorContext());
    if (!image.CreateFromImageFile(imageFile, orientation)) return {};
  }

  const CCompliance compliance = GetPDFAIdentification();
  if (compliance.isPdfA && image.Has("ColorSpace")) image.SetColorSpace(ConvertColorSpace(image["ColorSpace"]));
  if (compliance.part == 1) {
    if (image.GetBitsPerComponent() > 8 && !ReduceTo8Bits(image)) return {};
    if (image.Has("SMask") && !(RemoveMatte(image) && ReplaceSoftMaskByStencil(image))) return {};
  }
  return image;
}

}  // namespace PDF
