// SPDX-License-Identifier: Apache-2.0
// The input is ICC profile data. It is read as a profile, described, written back, read again, and made to convert a
// few pixels into and out of the default profiles, as an ICCBased colour space and an output intent use it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "color/cms/cms.h"
#include "color/cms/lcms_profile.h"
#include "streams/memory_stream.h"

namespace {

using namespace DOC;

constexpr size_t kPixels = 4;
// A step prime to 256, so that the samples of the few pixels spread over the range of a byte.
constexpr size_t kSampleStep = 71;

void Convert(const CCMS& cms, const CColorProfile& source, const CColorProfile& destination, TColorFormat from,
             TColorFormat to) {
  const auto transform = cms.CreateTransform(&source, &destination, from, to);
  if (!transform || !transform->IsValid()) return;
  std::vector<uint8_t> input(kPixels * GetPixelSize(from));
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i * kSampleStep);
  std::vector<uint8_t> output(kPixels * GetPixelSize(to));
  transform->Transform(input, output, kPixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<CCMS> cms = CCMS::Create();
  const auto stream = ZEB::MakeObject<ZEB::CMemoryStream>(std::span(data, size));
  DescribeWholeProfile(stream);
  const std::unique_ptr<CColorProfile> profile = cms->CreateProfile(*stream);
  if (!profile || !profile->IsValid()) return 0;

  const auto* icc = dynamic_cast<const ClcmsProfile*>(profile.get());
  if (icc) {
    icc->GetDescription();
    icc->GetVersion();
    icc->GetDeviceClass();
  }
  profile->GetComponentCount();
  profile->GetFingerprint();
  profile->IsEqual(cms->GetDefaultRGBProfile());

  const TColorFormat format = profile->GetFormat();
  if (format != TColorFormat::eNone) {
    for (const TColorFormat to : {TColorFormat::eBGRA, TColorFormat::eRGB, TColorFormat::eCMYK}) {
      if (const CColorProfile* device = cms->GetDefaultProfile(to)) Convert(*cms, *profile, *device, format, to);
    }
    if (const CColorProfile* rgb = cms->GetDefaultRGBProfile())
      Convert(*cms, *rgb, *profile, TColorFormat::eRGB, format);
  }

  ZEB::CMemoryStream written;
  if (profile->WriteTo(written) && written.Reset()) {
    if (const auto reread = cms->CreateProfile(written)) reread->IsEqual(profile.get());
  }
  return 0;
}
