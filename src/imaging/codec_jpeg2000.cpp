// SPDX-License-Identifier: Apache-2.0
#include "imaging/codec_jpeg2000.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/bit_reader.h"
#include "base/bytes.h"
#include "base/checked_size.h"
#include "base/error.h"
#include "base/trace.h"
#include "color/cms/cms.h"
#include "imaging/sample_rows.h"
#include "imaging/stream_callbacks.h"
#include "imaging/trial_decode.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

using namespace std::string_view_literals;
using JPX::TProperty;

// Reads and writes JPEG 2000 images through the JPX library. For reading, LoadPage starts a
// decompressor on the input, fills the description from its properties and has the whole image
// decoded, after which ReadRow fetches single rows as interleaved bytes. GetEncodedData hands out
// the file's own data instead, provided that a trial decode accepts them. For writing, BeginPage
// allocates a page buffer and sets up the compressor, and EndPage compresses the full buffer in
// one call. Running out of memory leaves these steps as an exception, other failures as false.
constexpr std::string_view kComponent = "JPX Codec";
// The suffix keeps the zero bytes: as a plain C string the literal would end before its first
// character. Its size is 12, the same as the box length 0x0C that it begins with.
constexpr std::string_view kSignatureBox = "\0\0\0\x0CjP  \r\n\x87\n"sv;
constexpr std::string_view kStartOfCodeStream = "\xFF\x4F";
constexpr uint32_t kPaletteSpace = JPX::eRGB + JPX::kWithPalette;
constexpr size_t kMaxPaletteSize = 256;
constexpr int kLosslessQuality = 100;

// Memory that the codec could not get says nothing of the file, as with the library's own allocations. Where the image
// is too large for the codec, it says so otherwise.
JPX::TStatus PassOnMemory(JPX::TStatus status) {
  // Every other status goes back unchanged, so that callers can still test it for being negative.
  if (status == JPX::kOutOfMemory) ZEB::GetOutOfMemoryError().Throw();
  return status;
}

uint32_t GetProperty(const JPX::CDecompressor& decompressor, TProperty property, uint32_t component = 0) {
  // The status is not looked at, so a property that the call leaves unset reads as 0.
  uint32_t value = 0;
  JPX_Decompress_Get_Property(decompressor, property, value, component);
  return value;
}

// Gray or RGB, as the embedded profile says.
JPX::TColorSpace GetProfileSpace(const JPX::CDecompressor& decompressor) {
  std::span<const uint8_t> data;
  if (JPX_Decompress_Get_ICC(decompressor, data) < 0) return JPX::eUnknown;
  const std::unique_ptr<DOC::CCMS> system = DOC::CCMS::Create();
  const auto profile = system->CreateProfile(*ZEB::MakeObject<ZEB::CMemoryStream>(data));
  if (!profile || !profile->IsValid()) {
    ZEB::TraceError(kComponent, "Invalid ICC profile embedded");
    return JPX::eUnknown;
  }
  if (profile->GetColorSpace() == DOC::TProfileColorSpace::eGray) return JPX::eGray;
  if (profile->GetColorSpace() == DOC::TProfileColorSpace::eRGB) return JPX::eRGB;
  ZEB::TraceError(kComponent, "Unexpected ICC profile color space %d", static_cast<int>(profile->GetColorSpace()));
  return JPX::eUnknown;
}

// Only the ICC code leads to the embedded profile; the others stand for themselves. The component
// count merely tells alpha from no alpha: gray with 3 components still comes out as eGray, and
// Describe then refuses it because the counts differ.
TColorType GetColorType(const JPX::CDecompressor& decompressor) {
  const uint32_t components = GetProperty(decompressor, TProperty::Components);
  const uint32_t code = GetProperty(decompressor, TProperty::ColorSpace);
  switch (code == JPX::eICC ? GetProfileSpace(decompressor) : code) {
    case JPX::eGray:
      return components == 2 ? TColorType::eGrayAlpha : TColorType::eGray;
    case JPX::eRGB:
    case JPX::eYCbCr:
      return components == 4 ? TColorType::eRGBAlpha : TColorType::eRGB;
    case kPaletteSpace:
      return TColorType::eIndexed;
    case JPX::eCMYK:
      return TColorType::eCMYK;
    case JPX::eLab:
      return TColorType::eLab;
    default:
      // GetProfileSpace traces the profiles that it turns down, so only a plain code is reported
      // here.
      if (code != JPX::eICC) ZEB::TraceError(kComponent, "Unexpected color space %d", code);
      return TColorType::eUnknown;
  }
}

// Alpha has no code of its own. It shows in the component count alone, which BeginPage passes to
// JPX_Compress_Start.
uint32_t ToColorSpaceCode(TColorType type) {
  switch (type) {
    case TColorType::eGray:
    case TColorType::eGrayAlpha:
      return JPX::eGray;
    case TColorType::eRGB:
    case TColorType::eRGBAlpha:
      return JPX::eRGB;
    case TColorType::eIndexed:
      return kPaletteSpace;
    case TColorType::eCMYK:
    case TColorType::eCMYKForWriting:
      return JPX::eCMYK;
    default:
      return JPX::eUnknown;
  }
}

uint8_t ScaleToByte(uint64_t sample, uint32_t depth) {
  const uint64_t max = GetMaxSample(depth);
  // Adding half the divisor rounds to the nearest value. For 12 bits, 2048 gives (2048 * 255 +
  // 2047) / 4095 = 128. The 64-bit type leaves room for the product.
  return static_cast<uint8_t>(depth == 8 ? sample : (sample * kMaxSample + max / 2) / max);
}

// Empty unless it is one of red, green and blue that a byte can index.
std::vector<uint8_t> ReadPalette(const JPX::CPalette* palette) {
  std::vector<uint8_t> colors;
  if (!palette || palette->channels.size() != CImageDescription::kPaletteEntrySize) return colors;
  if (palette->GetEntryCount() > kMaxPaletteSize) return colors;
  for (size_t entry = 0; entry < palette->GetEntryCount(); ++entry) {
    for (const auto& [depth, isSigned, values] : palette->channels) {
      // Adding half the range makes signed values start at 0: at depth 8, -128 becomes 0 and 127
      // becomes 255.
      colors.push_back(ScaleToByte(values[entry] + (isSigned ? int64_t{1} << (depth - 1) : 0), depth));
    }
  }
  return colors;
}

JPX::CPalette DescribePalette(const CImageDescription& page) {
  constexpr size_t kChannels = CImageDescription::kPaletteEntrySize;
  JPX::CPalette palette{std::vector(kChannels, JPX::CPalette::CChannel{.depth = 8, .isSigned = false})};
  for (size_t i = 0; i < page.GetPaletteSize() * kChannels; ++i) {
    // The description holds the entries one after another, while the library wants one list for
    // each channel. Byte 3 is thus the second value of channel 0.
    palette.channels[i % kChannels].values.push_back(page.palette[i]);
  }
  return palette;
}

// Works in place on the first three samples of each pixel and leaves a fourth, the alpha, as it
// is. The span must hold whole pixels, or the iterator would step over its end. For example, 76,
// 85, 255 becomes 254, 0, 0, where green comes out slightly negative and is clamped.
void ConvertYCbCrToRGB(std::span<uint8_t> samples, int components) {
  const auto toByte = [](double value) { return static_cast<uint8_t>(std::clamp(value, 0.0, 1.0) * kMaxSample); };
  for (auto pixel = samples.begin(); pixel != samples.end(); pixel += components) {
    const double y = pixel[0] / 255.0;
    const double cb = pixel[1] / 255.0 - 0.5;
    const double cr = pixel[2] / 255.0 - 0.5;
    pixel[0] = toByte(y + 1.402 * cr);
    pixel[1] = toByte(y - 0.3441362862010222 * cb - 0.7141362862010222 * cr);
    pixel[2] = toByte(y + 1.772 * cb);
  }
}

}  // namespace

bool CCodecJPEG2000::Probe(const ZEB::CStreamPtr& stream) {
  std::array<uint8_t, kSignatureBox.size()> start{};
  // Twelve bytes are needed for either kind of start, though a bare code stream is then told by
  // its first two.
  if (stream->ReadBlock(start) != start.size()) return false;
  return ZEB::AsText(start) == kSignatureBox || ZEB::AsText(start).starts_with(kStartOfCodeStream);
}

bool CCodecJPEG2000::OpenReader() {
  m_pageCount = 1;
  return true;
}

bool CCodecJPEG2000::LoadPage(int) {
  // Dropped first and set again only at the end, so that after a failed load ReadRow finds no
  // decompressor and returns false instead of giving rows of an earlier image.
  m_decompressor.reset();
  JPX::TDecompressorHandle decompressor;
  if (PassOnMemory(JPX_Decompress_Start(decompressor, ReadFrom(m_input))) < 0) return false;
  // An empty region has the whole image decoded.
  if (!Describe(*decompressor) || !SetRowLayout() || PassOnMemory(JPX_Decompress_Region(*decompressor, {}, {})) < 0) {
    return false;
  }
  m_isYCbCr = GetProperty(*decompressor, TProperty::ColorSpace) == JPX::eYCbCr;
  m_decompressor = std::move(decompressor);
  // The description says RGB, since ReadRow converts, but the encoded data still hold YCbCr. They
  // must therefore not be announced as JPX data that fit the description.
  if (m_isYCbCr) m_decodeOnly = true;
  if (!m_decodeOnly) m_description.compression = TImageCompression::eJPX;
  return true;
}

bool CCodecJPEG2000::Describe(const JPX::CDecompressor& decompressor) {
  const auto [vertical, horizontal] =
      JPX_Decompress_Get_Resolution(decompressor, JPX::TResolutionUnit::PerInch, JPX::TResolutionKind::Capture);
  // YCbCr is described as RGB here, as the rows are delivered that way.
  const TColorType type = GetColorType(decompressor);
  m_description = {
      .width = static_cast<int>(GetProperty(decompressor, TProperty::Width)),
      .height = static_cast<int>(GetProperty(decompressor, TProperty::Height)),
      .bitsPerComponent = 8,
      .components = static_cast<int>(GetProperty(decompressor, TProperty::Components)),
      .colorType = type,
      .resolutionX = horizontal == 0 ? kDefaultResolution : horizontal,
      .resolutionY = vertical == 0 ? kDefaultResolution : vertical,
  };
  if (type == TColorType::eIndexed) {
    m_description.palette = ReadPalette(JPX_Decompress_Get_Palette(decompressor));
    // Without colors the indices mean nothing, so a palette that ReadPalette cannot express makes
    // the load fail.
    if (m_description.palette.empty()) return false;
  }
  // An unknown color type passes with whatever number of components it has. For the known ones the
  // counts must agree, since ReadRow lays out its buffer by the component count.
  return type == TColorType::eUnknown || m_description.components == GetComponentCount(type);
}

bool CCodecJPEG2000::ReadRow(int row, std::span<uint8_t> buffer) {
  if (!m_decompressor) return false;
  const bool areIndices = m_description.colorType == TColorType::eIndexed;
  const auto components = static_cast<size_t>(m_description.components);
  // Called with the samples of one component, which it spreads over the interleaved row: with 3
  // components, sample 5 of component 1 goes to byte 5 * 3 + 1 = 16.
  const auto store = [&](std::span<const uint16_t> samples, uint32_t component, uint32_t) {
    const uint32_t depth = std::min(GetProperty(*m_decompressor, TProperty::Depth, component), JPX::kMaxSampleDepth);
    for (size_t x = 0; x < samples.size(); ++x) {
      // Indices must keep their value, which a depth of 8 ensures. Scaled from 4 bits, index 3
      // would become 51 and pick another color.
      buffer[x * components + component] = ScaleToByte(samples[x], areIndices ? 8 : depth);
    }
  };
  const auto y = static_cast<uint32_t>(row);
  // The end is exclusive: row 7 is the region from 7 to 8.
  const JPX::CRegion region{0, static_cast<uint32_t>(m_description.width), y, y + 1};
  if (PassOnMemory(JPX_Decompress_Region(*m_decompressor, region, store)) < 0) return false;
  // Has to wait until all components are stored, since each color is computed from all three.
  if (m_isYCbCr) ConvertYCbCrToRGB(buffer, m_description.components);
  return true;
}

ZEB::CStreamPtr CCodecJPEG2000::GetEncodedData() {
  const ZEB::CStreamPtr data = GetUnbufferedInput();
  // At the depth of the file's samples, not of the bytes that the rows here deliver.
  const uint32_t depth = m_decompressor ? GetProperty(*m_decompressor, TProperty::Depth) : 0;
  const std::optional<size_t> rowSize = ZEB::CheckedRowBytes(m_description.width, m_description.components, depth);
  // What the decoded image takes: 100 by 50 pixels with 3 components of 12 bits make 450 bytes a
  // row and 22500 in all. A row size that overflows counts as 0.
  const uint64_t size = uint64_t{rowSize.value_or(0)} * static_cast<uint64_t>(m_description.height);
  // The trial reads the stream, so it is rewound before, to test from the start, and again after,
  // for the caller to read it from there.
  const bool isClean = size != 0 && data->Reset() && CTrialDecode().RunJPX(data, size) && data->Reset();
  m_description.compression = isClean ? TImageCompression::eJPX : TImageCompression::eNone;
  return isClean ? data : nullptr;
}

bool CCodecJPEG2000::BeginPage() {
  // A file holds one image, so a second page is refused.
  return m_pageCount == 0 && AllocatePage() &&
         PassOnMemory(JPX_Compress_Start(m_compressor, m_description.components)) >= 0 && ConfigureCompressor();
}

bool CCodecJPEG2000::ConfigureCompressor() {
  const CImageDescription& page = m_description;
  std::vector<std::pair<TProperty, uint32_t>> properties = {
      {TProperty::Width, page.width},
      {TProperty::Height, page.height},
      {TProperty::ColorSpace, ToColorSpaceCode(page.colorType)},
      {TProperty::Depth, page.bitsPerComponent},
      {TProperty::FileFormat, m_writtenFormat},
  };
  // From 100 upwards neither property is set, and the library's defaults apply. A negative quality
  // is raised to 0, since as an unsigned value it would become huge.
  if (page.quality < kLosslessQuality) {
    properties.emplace_back(TProperty::Wavelet, JPX::eIrreversible);
    properties.emplace_back(TProperty::Quality, std::max(page.quality, 0));
  }
  for (const auto& [property, value] : properties) {
    if (JPX_Compress_Set_Property(*m_compressor, property, value) < 0) return false;
  }
  if (page.colorType == TColorType::eIndexed) JPX_Compress_Set_Palette(*m_compressor, DescribePalette(page));
  JPX_Compress_Set_Resolution(*m_compressor, {.vertical = ZEB::SaturatingCast<uint32_t>(page.resolutionY),
                                              .horizontal = ZEB::SaturatingCast<uint32_t>(page.resolutionX)});
  return true;
}

bool CCodecJPEG2000::EndPage() {
  // The compressor asks for one component of one row at a time, while the page buffer holds the
  // components interleaved and packed.
  const auto getSamples = [this](std::span<uint16_t> samples, uint32_t component, uint32_t row) {
    const uint64_t depth = m_description.bitsPerComponent;
    ZEB::CBitReader reader(GetPageRow(row));
    // For RGB at 8 bits, component 1 starts at bit 8 and each step goes on by 24 bits, to 32 and
    // 56. Peeking does not move the reader, so the skip covers the whole pixel.
    reader.SeekBit(component * depth);
    for (uint16_t& sample : samples) {
      sample = static_cast<uint16_t>(reader.PeekBits(m_description.bitsPerComponent));
      reader.SkipBits(m_description.components * depth);
    }
  };
  // Taken out of the member, so that the compressor is gone on every way out, also when memory
  // runs out and PassOnMemory throws.
  const JPX::TCompressorHandle compressor = std::move(m_compressor);
  return PassOnMemory(JPX_Compress(*compressor, getSamples, WriteTo(m_output))) >= 0;
}

bool CCodecJPEG2000::CloseFormat() {
  // Let go before the base class closes, as the decompressor was started on the input stream.
  m_decompressor.reset();
  return CPageBufferCodec::CloseFormat();
}

}  // namespace PDF
