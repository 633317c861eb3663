// SPDX-License-Identifier: Apache-2.0
#include <new>

#include "codecs/jpeg2000/boxes.h"

namespace JPX {

// Gathers the settings of one image behind a handle and turns them into a JPEG 2000 code stream,
// bare or wrapped in boxes. JPX_Compress_Start has to come first, since the setters and
// JPX_Compress take a reference to the state that it makes. JPX_Compress only reads that state,
// pulling samples through one callback and pushing bytes through another. The header starts with
// one colour specification, which the setters and JPX_Compress rely on when they take the front
// one.
struct CCompressor {
  CImageLayout layout;
  CFileHeader header{.colorSpecifications = {{}}};
  CCodingOptions coding;
  bool writesBoxes = true;
};

// Defined where CCompressor is complete, since the public header only declares it and deletion
// needs the whole type.
void CEnd::operator()(CCompressor* compressor) const { std::default_delete<CCompressor>()(compressor); }

}  // namespace JPX

using namespace JPX;

TStatus JPX_Compress_Start(TCompressorHandle& compressor, uint32_t components) {
  constexpr uint32_t kMaxComponents = 16384;
  // The old state goes before the count is checked, so a refused count leaves the handle empty.
  compressor.reset();
  if (components == 0 || components > kMaxComponents) return kInvalidProperty;
  // make_unique yields a pointer with the default deleter, so ownership is released into the
  // handle, whose deleter is CEnd.
  compressor.reset(std::make_unique<CCompressor>().release());
  compressor->layout.components.resize(components, {.depth = 8});
  return kOk;
}

TStatus JPX_Compress_Set_Property(CCompressor& compressor, TProperty property, uint32_t value) {
  switch (property) {
    case TProperty::Width:
      compressor.layout.width = value;
      return kOk;
    case TProperty::Height:
      compressor.layout.height = value;
      return kOk;
    case TProperty::Depth:
      if (value == 0 || value > kMaxSampleDepth) return kInvalidProperty;
      for (CSampleFormat& format : compressor.layout.components) format.depth = value;
      return kOk;
    case TProperty::FileFormat:
      compressor.writesBoxes = value == eFile;
      return kOk;
    case TProperty::ColorSpace:
      // The palette bit is masked out: 21, RGB with a palette, is kept as 20. The palette itself
      // comes only from JPX_Compress_Set_Palette.
      compressor.header.colorSpecifications.front().colorSpace = static_cast<TColorSpace>(value & ~kWithPalette);
      return kOk;
    case TProperty::Quality:
      compressor.coding.quality = value;
      return kOk;
    case TProperty::Wavelet:
      compressor.coding.isReversible = value == eReversible;
      return kOk;
    default:
      return kInvalidProperty;
  }
}

void JPX_Compress_Set_Color_Params(CCompressor& compressor, const TLabParameters& parameters) {
  compressor.header.colorSpecifications.front().labParameters = parameters;
}

void JPX_Compress_Set_Palette(CCompressor& compressor, CPalette palette) {
  // An empty palette is ignored and leaves an earlier one in place.
  if (!palette.channels.empty()) compressor.header.palette = std::move(palette);
}

void JPX_Compress_Set_Resolution(CCompressor& compressor, CResolution resolution) {
  // 300 dots per inch become about 11811 per metre.
  compressor.header.captureResolution = {resolution.vertical * kInchesPerMetre,
                                         resolution.horizontal * kInchesPerMetre};
}

TStatus JPX_Compress(const CCompressor& compressor, const TSampleCallback& samples, const TWriteCallback& write) {
  const auto& [layout, header, wantedCoding, writesBoxes] = compressor;
  if (layout.width == 0 || layout.height == 0) return kInvalidProperty;
  if (!layout.FitsInMemory()) return kTooLarge;

  // With a palette the samples are indices, and a slightly changed index would name another
  // colour, so the wanted quality and wavelet are dropped.
  CCodingOptions coding = header.palette ? CCodingOptions() : wantedCoding;
  // This needs three components as well as RGB: a single component of indices into an RGB palette
  // gets false.
  coding.decorrelatesColors = header.colorSpecifications.front().colorSpace == eRGB && layout.components.size() >= 3;
  std::optional<std::vector<uint8_t>> codeStream;
  try {
    // Encoding finishes before the first write, so a failure here leaves the output untouched.
    codeStream = EncodeCodeStream(layout, coding, samples);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  if (!codeStream) return kFatal;

  const std::vector<uint8_t> boxes = writesBoxes ? WriteBoxes(header, layout) : std::vector<uint8_t>();
  // The code stream follows the boxes directly, at an offset equal to their size. A short first
  // write stops the second, and a bare code stream starts with a write of no bytes, which must
  // return 0.
  const bool written = write(boxes, 0) == boxes.size() && write(*codeStream, boxes.size()) == codeStream->size();
  return written ? kOk : kWriteFailed;
}

void JPX_Compress_End(TCompressorHandle& compressor) { compressor.reset(); }
