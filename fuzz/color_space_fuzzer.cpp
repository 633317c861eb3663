// SPDX-License-Identifier: Apache-2.0
#include <cstdint>
#include <span>
#include <vector>

#include "color/images/image.h"
#include "color/images/sample_filters.h"
#include "color/spaces/color_space_store.h"
#include "pdf/objects/file.h"
#include "streams/memory_stream.h"

namespace {

// Parses the input as a PDF file and takes objects 1 to 16 in turn, each tried as an image first
// and as a colour space only if it is not one. Both kinds draw on one store, and each goes to its
// own overload of Exercise, which runs samples through the conversions and drops the results.
constexpr int kMaxObjects = 16;
// Enough for a row or two of the images that a seed holds, not for an image that claims to be huge.
constexpr size_t kMaxImageBytes = 1 << 16;

void Exercise(const PDF::CColorSpace& space) {
  const int components = space.GetComponentCount();
  // Four pixels with a byte per component, and at least one component, so that the buffer is never
  // empty. The values wrap at 256: 0, 67, 134, 201, 12.
  std::vector<uint8_t> pixels(4 * static_cast<size_t>(std::max(components, 1)));
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 67);
  // One buffer serves all four formats; first() cuts it to exactly four pixels of the format at
  // hand.
  std::vector<uint8_t> output(4 * (DOC::kMaxComponents + 2));
  for (const DOC::TColorFormat format :
       {DOC::TColorFormat::eGray, DOC::TColorFormat::eRGB, DOC::TColorFormat::eCMYK, DOC::TColorFormat::eLab}) {
    space.ConvertSamples(pixels, std::span(output).first(4 * DOC::GetPixelSize(format)), 4, format);
  }
  std::vector<uint8_t> base(4 * static_cast<size_t>(std::max(space.GetBaseComponentCount(), 1)));
  space.SamplesToBase(pixels, base, 4);
  // The first value lies far below any normal component range, the others within 0 to 1.
  for (const double value : {-1e300, 0.0, 0.5, 1.0}) {
    space.ColorToRGB(DOC::CColor(std::vector(DOC::kMaxComponents, value)));
  }
}

void Exercise(const PDF::CImage& image) {
  auto [samples, info] = image.GetMappedSamples();
  if (!samples || !info.colorSpace || info.bitsPerComponent != 8) return;
  const ZEB::CStreamPtr rgb = ZEB::MakeObject<PDF::CConvertToRGBFilter>(samples, info);
  std::vector<uint8_t> row(kMaxImageBytes);
  rgb->ReadFull(std::span(row));
}

}  // namespace

// The input is a PDF file whose first objects are colour spaces or images.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PDF::CFile file;
  if (!file.Parse(ZEB::MakeObject<ZEB::CMemoryStream>(std::span(data, size)))) return 0;
  PDF::CColorSpaceStore store(&file);
  for (int number = 1; number <= kMaxObjects; ++number) {
    const PDF::CObjectPtr object = file.GetObject(number);
    if (const PDF::CImage image(object, &store); image.IsImage()) {
      Exercise(image);
    } else if (const PDF::CColorSpace* space = store.Create(object)) {
      Exercise(*space);
    }
  }
  store.Clear();
  return 0;
}
