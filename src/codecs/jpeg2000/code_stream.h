// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "codecs/jpeg2000/jpeg2000.h"

// Code streams (T.800, Annex A), through OpenJPEG.
namespace JPX {

struct CSampleFormat {
  // The byte that holds a format in the SIZ marker and in several boxes.
  static CSampleFormat FromCode(uint8_t code) { return {(code & 0x7Fu) + 1, code >= 0x80}; }
  uint8_t ToCode() const { return static_cast<uint8_t>((depth - 1) | isSigned << 7); }

  uint32_t depth = 0;
  bool isSigned = false;
  // The spacing of a component's samples on the reference grid.
  uint32_t columnStep = 1;
  uint32_t rowStep = 1;
};

// What OpenJPEG's error handler has heard from one codec. OpenJPEG tells of an allocation that failed by its message
// alone; the caller of a failed call turns that into std::bad_alloc, as no exception may cross the library's callback.
struct CCodecErrors {
  static void Note(const char* message, void* errors) noexcept;
  // Throws std::bad_alloc where memory ran out.
  void ThrowIfOutOfMemory() const;

  bool outOfMemory = false;
  // Whether it has told of any error.
  bool hasFailed = false;
};

struct CImageLayout {
  // Whether the image could be held at the 32 bits for each sample with which OpenJPEG decodes a tile, and the code
  // blocks of a tile at what OpenJPEG keeps for each; a larger one is refused.
  bool FitsInMemory() const;

  // In samples of the finest components: where every component is subsampled alike, the image has their size, as
  // readers show it, not that of the reference grid.
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<CSampleFormat> components;
  // The spacing of those samples on the reference grid.
  uint32_t columnStep = 1;
  uint32_t rowStep = 1;
  // The most code blocks that one tile may hold by the coding styles of the main header and of the tile-part headers.
  uint64_t tileCodeBlocks = 0;
};

bool IsCodeStream(std::span<const uint8_t> data);
// From the SIZ marker; nothing when that is missing or makes no sense.
std::optional<CImageLayout> ReadLayout(std::span<const uint8_t> codeStream);
// The code stream with every tile-part whose length (Psot, T.800 A.4.2) claims more bytes than follow cut to those that
// do; nothing if none claims more, as in data that are whole.
std::optional<std::vector<uint8_t>> BoundTileParts(std::span<const uint8_t> codeStream);

// How large an image CDecodedImage decodes at once, and how large the bands are of one that it decodes in bands.
struct CDecodingLimits {
  // Samples of all components together. OpenJPEG takes about 4 bytes for each sample of a tile that it decodes whole
  // and about 18 for each of a band, so that only a much larger image is better decoded in bands.
  static constexpr uint64_t kMostWholeSamples = uint64_t{64} << 20;
  static constexpr uint64_t kMostBandSamples = uint64_t{8} << 20;

  uint64_t mostWholeSamples = kMostWholeSamples;
  uint64_t mostBandSamples = kMostBandSamples;
};

// An image of up to CDecodingLimits::kMostWholeSamples samples is decoded at once, tile by tile, and only the tiles
// that the code stream holds take memory; those that it lacks read as samples of 0, before signed ones are raised. A
// larger one is decoded as its rows are asked for: tile by tile, keeping the tiles of two tile rows, where it has
// several tiles of no more than CDecodingLimits::kMostBandSamples, and otherwise in bands of rows, each whole tile rows
// or, where a tile row alone is too large, a part of one, keeping two bands. Memory follows a tile row or a band, not
// the size that the header claims.
class CDecodedImage {
 public:
  // Nothing when the code stream is damaged or holds no tile, or, for an image decoded as its rows are asked for, when
  // its first tile row or band cannot be decoded. One that merely ends early gives the detail that it has. Its
  // tile-parts claim no more bytes than follow (BoundTileParts), so that a few damaged bytes do not ask OpenJPEG for
  // gigabytes. The code stream must outlive the image.
  static std::optional<CDecodedImage> Decode(std::span<const uint8_t> codeStream, const CImageLayout& layout,
                                             const CDecodingLimits& limits = {});

  // The image owns the state of its decoding, which reading a row changes, so it is moved and never shared.
  CDecodedImage(CDecodedImage&&) noexcept;
  CDecodedImage& operator=(CDecodedImage&&) noexcept;
  ~CDecodedImage();

  // False where the tile row or the band that holds the row cannot be decoded.
  bool GetRow(uint32_t component, uint32_t x, uint32_t y, std::span<uint16_t> samples);
  // The most decoded samples that the image has held at once.
  uint64_t GetMostHeldSamples() const;

 private:
  struct CTiles;
  struct CBands;

  explicit CDecodedImage(std::unique_ptr<CTiles> tiles);
  explicit CDecodedImage(std::unique_ptr<CBands> bands);

  void GetWholeRow(uint32_t component, uint32_t x, uint32_t y, std::span<uint16_t> samples) const;
  bool GetBandRow(uint32_t component, uint32_t x, uint32_t y, std::span<uint16_t> samples);

  std::unique_ptr<CTiles> m_tiles;
  std::unique_ptr<CBands> m_bands;
};

struct CCodingOptions {
  std::optional<uint32_t> quality;  // 0 to 99; without it nothing is lost.
  bool isReversible = true;
  bool decorrelatesColors = false;
};

std::optional<std::vector<uint8_t>> EncodeCodeStream(const CImageLayout& layout, const CCodingOptions& options,
                                                     const TSampleCallback& samples);

}  // namespace JPX
