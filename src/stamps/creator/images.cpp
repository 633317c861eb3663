// SPDX-License-Identifier: Apache-2.0
#include "base/trace.h"
#include "color/images/bitonal_filter.h"
#include "color/images/sample_filters.h"
#include "stamps/creator.h"
#include "streams/filters/invert.h"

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

CImage CCreator::CreateImage(const ZEB::CStreamPtr& imageFile) {
  CImage image(GetFile()->CreateIndirectObject());
  if (!image.CreateFromImageFile(imageFile)) return {};

  const CCompliance compliance = GetPDFAIdentification();
  if (compliance.isPdfA && image.Has("ColorSpace")) image.SetColorSpace(ConvertColorSpace(image["ColorSpace"]));
  if (compliance.part == 1) {
    if (image.GetBitsPerComponent() > 8 && !ReduceTo8Bits(image)) return {};
    if (image.Has("SMask") && !ReplaceSoftMaskByStencil(image)) return {};
  }
  return image;
}

}  // namespace PDF
