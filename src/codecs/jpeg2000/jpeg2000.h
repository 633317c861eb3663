// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "codecs/callbacks.h"

// The JPEG 2000 codec (ITU-T T.800 and the boxes of T.801 that PDF allows). A negative status is a failure.
//
// Samples travel as rows of one component. They are unsigned (signed ones are raised by half their range), cover the
// whole width also where the component is subsampled, and have the component's depth; of more than 16 bits the highest
// 16 are given. Palette indices are not looked up.
namespace JPX {

using TStatus = int32_t;
inline constexpr TStatus kOk = 0;
inline constexpr TStatus kTooLarge = -1;
// The system had no memory to give, where the image is not too large.
inline constexpr TStatus kOutOfMemory = -2;
inline constexpr TStatus kWriteFailed = -3;
inline constexpr TStatus kInvalidProperty = -9;
inline constexpr TStatus kNoProfile = -14;
inline constexpr TStatus kInvalidBox = -50;
inline constexpr TStatus kInvalidMarker = -73;
inline constexpr TStatus kFatal = -100;

inline constexpr uint32_t kMaxSampleDepth = 16;

enum class TProperty {
  Width = 1,
  Height = 2,
  Components = 3,
  Depth = 4,
  RowsPerCall = 7,  // 0: there is no preference.
  FileFormat = 9,
  ComponentDepths = 10,  // 1 when the file gives each component a depth of its own.
  CutShort = 11,         // 1 when a tile-part claims more bytes than the code stream holds after it.
  HeaderDisagrees = 12,  // 1 when a file has no image header, or one that declares other components than it holds.
  ColorSpace = 20,
  Quality = 64,  // Setting it makes the coding lossy.
  Wavelet = 71,
};

// Values of TProperty::ColorSpace. A palette adds kWithPalette.
enum TColorSpace : uint32_t { eUnknown = 0, eGray = 10, eRGB = 20, eYCbCr = 30, eICC = 40, eCMYK = 50, eLab = 60 };
inline constexpr uint32_t kWithPalette = 1;

// Values of TProperty::FileFormat and TProperty::Wavelet.
enum TFileFormat : uint32_t { eCodeStream = 1, eFile = 2 };
enum TWavelet : uint32_t { eIrreversible = 0, eReversible = 1 };

enum class TResolutionUnit { PerInch, PerCentimetre, PerMetre };
enum class TResolutionKind { Capture, Display };
struct CResolution {
  uint32_t vertical = 0;
  uint32_t horizontal = 0;
};

struct CPalette {
  struct CChannel {
    uint32_t depth;
    bool isSigned;
    std::vector<int32_t> values;
  };
  size_t GetEntryCount() const { return channels.front().values.size(); }

  std::vector<CChannel> channels;
};

// Range and offset of L, a and b, and the illuminant.
using TLabParameters = std::array<uint32_t, 7>;

// One 'colr' box.
struct CColorSpecification {
  TColorSpace colorSpace = eUnknown;
  int32_t precedence = 0;
  uint32_t approximation = 0;
  uint32_t method = 0;
  uint32_t enumerated = 0;                      // With method 1.
  std::span<const uint8_t> profile;             // With method 2 or 3; a view into the data.
  std::optional<TLabParameters> labParameters;  // With CIELab, where the box gives them.
};

enum class TChannelType : uint16_t { Color = 0, Opacity = 1, PremultipliedOpacity = 2, Unspecified = 0xFFFF };
struct CChannelDefinition {
  TChannelType type = TChannelType::Color;
  uint32_t association = 0;  // The colour that it belongs to, from 1; 0 for the whole image.
};

// Columns and rows up to, but not including, x1 and y1.
struct CRegion {
  uint32_t x0, x1, y0, y1;
};

using ZEB::TReadCallback;
using ZEB::TWriteCallback;
// Rows are counted from the region's first.
using TRowCallback = std::function<void(std::span<const uint16_t> samples, uint32_t component, uint32_t row)>;
using TSampleCallback = std::function<void(std::span<uint16_t> samples, uint32_t component, uint32_t row)>;

struct CDecompressor;
struct CCompressor;

// Handles end themselves when they go out of scope.
struct CEnd {
  void operator()(CDecompressor* decompressor) const;
  void operator()(CCompressor* compressor) const;
};
using TDecompressorHandle = std::unique_ptr<CDecompressor, CEnd>;
using TCompressorHandle = std::unique_ptr<CCompressor, CEnd>;

}  // namespace JPX

// Reads the headers of a file or of a bare code stream.
JPX::TStatus JPX_Decompress_Start(JPX::TDecompressorHandle& decompressor, const JPX::TReadCallback& read);
JPX::TStatus JPX_Decompress_Get_Property(const JPX::CDecompressor& decompressor, JPX::TProperty property,
                                         uint32_t& value, uint32_t component = 0);
// Null without one.
const JPX::CPalette* JPX_Decompress_Get_Palette(const JPX::CDecompressor& decompressor);
// The column of the palette that holds opacity, which the palette leaves out, with its definition; null without one.
const JPX::CPalette::CChannel* JPX_Decompress_Get_Palette_Opacity(const JPX::CDecompressor& decompressor,
                                                                  JPX::CChannelDefinition& definition);
std::span<const JPX::CColorSpecification> JPX_Decompress_Get_Color_Specifications(
    const JPX::CDecompressor& decompressor);
// The `colr` box whose space the data are shown in; null where that space is taken from the colours of the data.
const JPX::CColorSpecification* JPX_Decompress_Get_Held_Color_Specification(const JPX::CDecompressor& decompressor);
// One for each component, in the order in which they are delivered.
std::span<const JPX::CChannelDefinition> JPX_Decompress_Get_Channel_Definitions(const JPX::CDecompressor& decompressor);
JPX::TStatus JPX_Decompress_Get_ICC(const JPX::CDecompressor& decompressor, std::span<const uint8_t>& profile);
// Those that the CIELab specification that holds gives; nothing where it takes the defaults.
std::optional<JPX::TLabParameters> JPX_Decompress_Get_Lab_Parameters(const JPX::CDecompressor& decompressor);
// Zeros when the file has none.
JPX::CResolution JPX_Decompress_Get_Resolution(const JPX::CDecompressor& decompressor, JPX::TResolutionUnit unit,
                                               JPX::TResolutionKind kind);
// The image is decoded once, however many regions are asked for; a large one in bands of rows as they are asked for,
// so that asking for the rows in order decodes each band once.
JPX::TStatus JPX_Decompress_Region(JPX::CDecompressor& decompressor, const JPX::CRegion& region,
                                   const JPX::TRowCallback& row);
JPX::TStatus JPX_Decompress(JPX::CDecompressor& decompressor, const JPX::TRowCallback& row);
void JPX_Decompress_End(JPX::TDecompressorHandle& decompressor);

// Has OpenJPEG loaded, where it is loaded at its first call: a caller that could not fail when the first call comes,
// as an encoder that compresses only once it is finished, calls this first, and takes the error of a missing library.
void JPX_Load();
JPX::TStatus JPX_Compress_Start(JPX::TCompressorHandle& compressor, uint32_t components);
JPX::TStatus JPX_Compress_Set_Property(JPX::CCompressor& compressor, JPX::TProperty property, uint32_t value);
void JPX_Compress_Set_Color_Params(JPX::CCompressor& compressor, const JPX::TLabParameters& parameters);
// Indices are always coded without loss.
void JPX_Compress_Set_Palette(JPX::CCompressor& compressor, JPX::CPalette palette);
// The capture resolution, in dots per inch.
void JPX_Compress_Set_Resolution(JPX::CCompressor& compressor, JPX::CResolution resolution);
JPX::TStatus JPX_Compress(const JPX::CCompressor& compressor, const JPX::TSampleCallback& samples,
                          const JPX::TWriteCallback& write);
void JPX_Compress_End(JPX::TCompressorHandle& compressor);
