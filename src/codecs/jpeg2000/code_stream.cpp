// SPDX-License-Identifier: Apache-2.0
#include "codecs/jpeg2000/code_stream.h"

#include <openjpeg.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace JPX {
namespace {

constexpr uint32_t kStartAndSizeMarkers = 0xFF4FFF51;
constexpr uint8_t kMarkerPrefix = 0xFF;
// The SOT marker with the length of its segment, which is always the same.
constexpr uint32_t kTilePartStart = 0xFF90000A;
constexpr size_t kTilePartStartSize = 12;
constexpr uint16_t kTilePartMarker = 0xFF90;
constexpr uint16_t kDataMarker = 0xFF93;
constexpr uint16_t kCodingStyleMarker = 0xFF52;
constexpr uint16_t kComponentCodingStyleMarker = 0xFF53;
// What OpenJPEG keeps for each code block of the tile that it decodes, its coded data aside: the block, its segments
// and its nodes in the precinct's tag trees.
constexpr uint64_t kCodeBlockBytes = 400;
constexpr size_t kStreamBufferSize = size_t{64} * 1024;
constexpr auto kTransferFailed = static_cast<OPJ_SIZE_T>(-1);

using TCodecPtr = std::unique_ptr<opj_codec_t, decltype(&opj_destroy_codec)>;
using TStreamPtr = std::unique_ptr<opj_stream_t, decltype(&opj_stream_destroy)>;
using TImagePtr = std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)>;

TStreamPtr OpenInput(ZEB::CByteReader& reader) {
  TStreamPtr stream(opj_stream_create(kStreamBufferSize, OPJ_STREAM_READ), opj_stream_destroy);
  if (!stream) return stream;
  opj_stream_set_user_data(stream.get(), &reader, nullptr);
  opj_stream_set_user_data_length(stream.get(), reader.GetSize());
  opj_stream_set_read_function(stream.get(), [](void* buffer, OPJ_SIZE_T size, void* user) {
    auto& input = *static_cast<ZEB::CByteReader*>(user);
    const std::span<const uint8_t> bytes = input.ReadBytes(std::min(size, input.GetRemaining()));
    std::ranges::copy(bytes, static_cast<uint8_t*>(buffer));
    return bytes.empty() ? kTransferFailed : bytes.size();
  });
  opj_stream_set_skip_function(stream.get(), [](OPJ_OFF_T count, void* user) -> OPJ_OFF_T {
    return static_cast<ZEB::CByteReader*>(user)->Skip(count) ? count : -1;
  });
  opj_stream_set_seek_function(stream.get(), [](OPJ_OFF_T position, void* user) -> OPJ_BOOL {
    return static_cast<ZEB::CByteReader*>(user)->Seek(position);
  });
  return stream;
}

// The beginnings of OpenJPEG's messages that tell of an allocation that failed. It tells so of a tile's samples by the
// text of a size too large, which it is not: a 64-bit size holds that of any tile, and the layout has to fit in memory
// before OpenJPEG sees it.
static_assert(sizeof(size_t) >= 8);
constexpr std::string_view kOutOfMemoryMessages[] = {
    "Not enough memory",
    "Cannot allocate memory",
    "Memory allocation failure",
    "Cannot decode tile, memory error",
    "Size of tile data exceeds system limits",
};

// A decoder that has read the main header of a code stream.
struct CSession {
  explicit CSession(std::span<const uint8_t> codeStream) : reader(codeStream) {}

  ZEB::CByteReader reader;
  TStreamPtr stream{nullptr, opj_stream_destroy};
  TCodecPtr codec{nullptr, opj_destroy_codec};
  TImagePtr image{nullptr, opj_image_destroy};
  CCodecErrors errors;
};

std::unique_ptr<CSession> OpenSession(std::span<const uint8_t> codeStream, size_t components) {
  auto session = std::make_unique<CSession>(codeStream);
  session->stream = OpenInput(session->reader);
  session->codec.reset(opj_create_decompress(OPJ_CODEC_J2K));
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!session->stream || !session->codec) throw std::bad_alloc();
  opj_set_error_handler(session->codec.get(), CCodecErrors::Note, &session->errors);
  if (!opj_setup_decoder(session->codec.get(), &parameters)) return nullptr;
  opj_codec_set_threads(session->codec.get(), 0);
  opj_decoder_set_strict_mode(session->codec.get(), OPJ_FALSE);

  opj_image_t* header = nullptr;
  const bool hasHeader = opj_read_header(session->stream.get(), session->codec.get(), &header);
  session->image.reset(header);
  // OpenJPEG tells of every fault that it finds in a main header; it fails without a word only where it gets no memory
  // for the image, the parameters of the tiles or their index. Where it gets none for the list of the components of
  // the image that it gives, it gives one without components, which no header that it reads describes.
  if (!hasHeader && !session->errors.hasFailed) throw std::bad_alloc();
  if (!hasHeader) session->errors.ThrowIfOutOfMemory();
  if (!hasHeader) return nullptr;
  if (session->image->numcomps == 0) throw std::bad_alloc();
  if (session->image->numcomps != components) return nullptr;
  return session;
}

// What an encoder writes, and whether the memory to hold it ran out.
struct COutput {
  std::vector<uint8_t> data;
  bool outOfMemory = false;
};

// A code stream without length markers is written front to back.
TStreamPtr OpenOutput(COutput& output) {
  TStreamPtr stream(opj_stream_create(kStreamBufferSize, OPJ_STREAM_WRITE), opj_stream_destroy);
  if (!stream) return stream;
  opj_stream_set_user_data(stream.get(), &output, nullptr);
  opj_stream_set_write_function(stream.get(), [](void* buffer, OPJ_SIZE_T size, void* user) noexcept {
    auto& output = *static_cast<COutput*>(user);
    const std::span bytes(static_cast<const uint8_t*>(buffer), size);
    try {
      output.data.insert(output.data.end(), bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
      output.outOfMemory = true;
      return kTransferFailed;
    }
    return size;
  });
  return stream;
}

// OpenJPEG allocates several kilobytes for each tile and component before it reads any of them.
bool HasPlausibleTiles(const CImageLayout& layout, uint64_t tileWidth, uint64_t tileHeight) {
  constexpr uint64_t kMaxTileComponents = 1 << 18;
  if (tileWidth == 0 || tileHeight == 0) return false;
  const auto count =
      ZEB::CheckedMultiply(layout.width / tileWidth + 1, layout.height / tileHeight + 1, layout.components.size());
  return count && *count <= kMaxTileComponents;
}

// How the code blocks of a component lie (T.800, A.6.1 and A.6.2), as exponents of 2.
struct CCodingStyle {
  static constexpr uint32_t kMaxLevels = 32;

  uint32_t levels = 0;
  uint32_t blockWidth = 0;
  uint32_t blockHeight = 0;
  // By resolution; 15 where the segment gives none.
  std::array<uint8_t, kMaxLevels + 1> precinctWidths{};
  std::array<uint8_t, kMaxLevels + 1> precinctHeights{};
};

// SPcod or SPcoc; nothing where it makes no sense, which is left to the decoder to refuse.
std::optional<CCodingStyle> ReadCodingStyle(ZEB::CByteReader& segment, bool hasPrecincts) {
  CCodingStyle style;
  style.levels = segment.ReadUInt8();
  style.blockWidth = segment.ReadUInt8() + 2u;
  style.blockHeight = segment.ReadUInt8() + 2u;
  segment.Skip(2);  // The style of the passes and the wavelet.
  if (segment.HasFailed() || style.levels > CCodingStyle::kMaxLevels) return std::nullopt;
  for (uint32_t resolution = 0; resolution <= style.levels; ++resolution) {
    const uint8_t size = hasPrecincts ? segment.ReadUInt8() : 0xFF;
    style.precinctWidths[resolution] = size & 0x0F;
    style.precinctHeights[resolution] = size >> 4;
  }
  if (segment.HasFailed()) return std::nullopt;
  return style;
}

// An upper bound of the code blocks of a tile-component of that size (T.800, B.5 to B.7): those of each subband, a
// block more along each side for where the grid of blocks does not start at the band's start. A block is no larger
// than the precinct of its resolution, or than half of it beyond the lowest.
uint64_t CountCodeBlocks(const CCodingStyle& style, uint64_t width, uint64_t height) {
  const auto blocks = [](uint64_t length, uint32_t exponent) -> uint64_t {
    return length == 0 ? 0 : ((length - 1) >> std::min(exponent, 32u)) + 2;
  };
  uint64_t count = 0;
  for (uint32_t resolution = 0; resolution <= style.levels; ++resolution) {
    const bool isLowest = resolution == 0;
    const uint32_t scale = style.levels - resolution + (isLowest ? 0 : 1);
    const uint64_t bandWidth = (width + (uint64_t{1} << scale) - 1) >> scale;
    const uint64_t bandHeight = (height + (uint64_t{1} << scale) - 1) >> scale;
    const auto exponent = [isLowest](uint32_t block, uint32_t precinct) {
      return std::min(block, isLowest ? precinct : std::max(precinct, 1u) - 1);
    };
    const std::optional<uint64_t> band = ZEB::CheckedMultiply(
        isLowest ? 1 : 3, blocks(bandWidth, exponent(style.blockWidth, style.precinctWidths[resolution])),
        blocks(bandHeight, exponent(style.blockHeight, style.precinctHeights[resolution])));
    if (!band || __builtin_add_overflow(count, *band, &count)) return UINT64_MAX;
  }
  return count;
}

// The most code blocks that a tile may hold, each component counted by the coding style that gives it the most of
// those that the main header and any tile-part header may apply to it. Every start of a tile-part counts, as OpenJPEG
// finds them after damage too.
uint64_t CountTileCodeBlocks(std::span<const uint8_t> codeStream, const std::vector<CSampleFormat>& components,
                             uint64_t tileWidth, uint64_t tileHeight) {
  std::vector<uint64_t> most(components.size());
  const auto apply = [&](const CCodingStyle& style, size_t component) {
    const CSampleFormat& format = components[component];
    const uint64_t width = (tileWidth + std::max(format.columnStep, 1u) - 1) / std::max(format.columnStep, 1u);
    const uint64_t height = (tileHeight + std::max(format.rowStep, 1u) - 1) / std::max(format.rowStep, 1u);
    most[component] = std::max(most[component], CountCodeBlocks(style, width, height));
  };
  // The marker segments from the reader's place up to a start of tile-part or of data.
  const auto readSegments = [&](ZEB::CByteReader& header) {
    for (;;) {
      const uint16_t marker = header.ReadUInt16();
      const uint16_t length = header.ReadUInt16();
      if (header.HasFailed() || marker == kTilePartMarker || marker == kDataMarker || length < 2) return;
      ZEB::CByteReader segment(header.ReadBytes(length - 2u));
      if (header.HasFailed()) return;
      if (marker == kCodingStyleMarker) {
        const bool hasPrecincts = segment.ReadUInt8() & 1;
        segment.Skip(4);  // The progression, the layers and the transform of the components.
        if (const std::optional<CCodingStyle> style = ReadCodingStyle(segment, hasPrecincts)) {
          for (size_t component = 0; component < components.size(); ++component) apply(*style, component);
        }
      } else if (marker == kComponentCodingStyleMarker) {
        const size_t component = components.size() < 257 ? segment.ReadUInt8() : segment.ReadUInt16();
        const bool hasPrecincts = segment.ReadUInt8() & 1;
        const std::optional<CCodingStyle> style = ReadCodingStyle(segment, hasPrecincts);
        if (style && component < components.size()) apply(*style, component);
      }
    }
  };
  ZEB::CByteReader mainHeader(codeStream);
  mainHeader.Skip(4);  // The start of the code stream and the SIZ marker.
  mainHeader.Skip(mainHeader.ReadUInt16() - uint64_t{2});
  readSegments(mainHeader);
  for (auto at = std::ranges::find(codeStream, kMarkerPrefix); at != codeStream.end();
       at = std::find(at + 1, codeStream.end(), kMarkerPrefix)) {
    ZEB::CByteReader tilePartHeader(codeStream.subspan(at - codeStream.begin()));
    if (tilePartHeader.ReadUInt32() != kTilePartStart || !tilePartHeader.Seek(kTilePartStartSize)) continue;
    readSegments(tilePartHeader);
  }
  uint64_t count = 0;
  for (const uint64_t blocks : most) {
    if (__builtin_add_overflow(count, blocks, &count)) return UINT64_MAX;
  }
  return count;
}

std::shared_ptr<opj_image_t> CreateImage(const CImageLayout& layout, const TSampleCallback& samples) {
  std::vector<opj_image_cmptparm_t> planes;
  for (const CSampleFormat& format : layout.components) {
    opj_image_cmptparm_t& plane = planes.emplace_back();
    plane.dx = plane.dy = 1;
    plane.w = layout.width;
    plane.h = layout.height;
    plane.prec = format.depth;
  }
  const auto count = static_cast<uint32_t>(planes.size());
  std::shared_ptr<opj_image_t> image(opj_image_create(count, planes.data(), OPJ_CLRSPC_UNSPECIFIED), opj_image_destroy);
  if (!image) return image;
  image->x1 = layout.width;
  image->y1 = layout.height;

  std::vector<uint16_t> row(layout.width);
  for (uint32_t y = 0; y < layout.height; ++y) {
    for (uint32_t component = 0; component < count; ++component) {
      samples(row, component, y);
      std::ranges::copy(row, image->comps[component].data + size_t{y} * layout.width);
    }
  }
  return image;
}

opj_cparameters_t ChooseParameters(const CImageLayout& layout, const CCodingOptions& options) {
  // Quality 80 keeps a signal-to-noise ratio of 44 dB, which the eye cannot tell from the original.
  constexpr float kLowestDecibels = 20;
  constexpr float kDecibelsPerQuality = 0.3f;

  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.numresolution =
      std::min<int>(parameters.numresolution, std::bit_width(std::min(layout.width, layout.height)));
  parameters.tcp_numlayers = 1;
  parameters.tcp_mct = static_cast<char>(options.decorrelatesColors);
  parameters.irreversible = !options.isReversible;
  if (options.quality) {
    parameters.cp_fixed_quality = 1;
    parameters.tcp_distoratio[0] = kLowestDecibels + kDecibelsPerQuality * static_cast<float>(*options.quality);
  } else {
    parameters.cp_disto_alloc = 1;
  }
  return parameters;
}

// Where the tiles lie on the reference grid (T.800, B.3).
struct CTileGrid {
  uint32_t x0, y0, width, height, columns, rows;
};

// OpenJPEG gives a codec that has read its header no information only where it gets no memory for it.
CTileGrid ReadTileGrid(opj_codec_t& codec) {
  opj_codestream_info_v2_t* info = opj_get_cstr_info(&codec);
  if (!info) throw std::bad_alloc();
  const CTileGrid grid{info->tx0, info->ty0, info->tdx, info->tdy, info->tw, info->th};
  opj_destroy_cstr_info(&info);
  return grid;
}

// Where the samples of one component lie along one axis, on the component's own grid (T.800, B.2 and B.3).
struct CAxis {
  // The sample at or before a place of the image: a subsampled component has one at each multiple of its step, from
  // the first one within the image on. The places of the image are those of its finest components.
  uint32_t SampleAt(uint64_t place) const {
    const int64_t index = static_cast<int64_t>((imageOrigin + place) * imageStep / step) - origin;
    return origin + static_cast<uint32_t>(std::clamp<int64_t>(index, 0, int64_t{count} - 1));
  }
  uint32_t TileAt(uint32_t sample) const {
    return static_cast<uint32_t>(std::ranges::upper_bound(tileEnds, sample) - tileEnds.begin());
  }
  uint32_t TileStart(uint32_t tile) const { return tile == 0 ? origin : tileEnds[tile - 1]; }
  // The first place of the image whose sample lies beyond a tile.
  uint64_t PlaceAfter(uint32_t tile) const {
    if (tile + 1 == tileEnds.size()) return UINT64_MAX;
    return (uint64_t{tileEnds[tile]} * step + imageStep - 1) / imageStep - imageOrigin;
  }

  uint32_t imageOrigin = 0;  // On the grid of the image's places.
  uint32_t imageStep = 1;    // Those places on the reference grid.
  uint32_t step = 1;
  uint32_t origin = 0;
  uint32_t count = 0;
  std::vector<uint32_t> tileEnds;
};

// imageOrigin, imageEnd and the tiles on the reference grid; origin and count on the component's grid.
std::optional<CAxis> MakeAxis(uint32_t imageOrigin, uint64_t imageEnd, uint32_t imageStep, uint64_t tileOrigin,
                              uint64_t tileSize, uint32_t tiles, uint32_t step, uint32_t origin, uint32_t count) {
  if (step == 0 || count == 0 || tiles == 0 || imageStep == 0) return std::nullopt;
  CAxis axis{.imageOrigin = static_cast<uint32_t>((uint64_t{imageOrigin} + imageStep - 1) / imageStep),
             .imageStep = imageStep,
             .step = step,
             .origin = origin,
             .count = count};
  for (uint64_t tile = 1; tile <= tiles; ++tile) {
    const uint64_t end = std::min(tileOrigin + tile * tileSize, imageEnd);
    axis.tileEnds.push_back(static_cast<uint32_t>((end + step - 1) / step));
  }
  if (axis.tileEnds.back() != uint64_t{origin} + count) return std::nullopt;
  return axis;
}

// One component: where its samples lie. Its part of a tile holds a byte for each sample of up to 8 bits, else two, as
// GetRow gives them.
struct CPlane {
  uint16_t ToSample(int64_t value) const {
    const int64_t offset = isSigned ? int64_t{1} << (depth - 1) : 0;
    return static_cast<uint16_t>((value + offset) >> (depth - std::min(depth, kMaxSampleDepth)));
  }
  size_t GetSampleSize() const { return depth <= 8 ? 1 : 2; }
  size_t CountTileSamples(uint32_t column, uint32_t row) const {
    return size_t{columns.tileEnds[column] - columns.TileStart(column)} * (rows.tileEnds[row] - rows.TileStart(row));
  }

  CAxis columns;
  CAxis rows;
  uint32_t depth = 0;
  bool isSigned = false;
};

std::optional<std::vector<CPlane>> DescribePlanes(const opj_image_t& image, const CTileGrid& grid,
                                                  const CImageLayout& layout) {
  std::vector<CPlane> planes;
  for (const opj_image_comp_t& component : std::span(image.comps, image.numcomps)) {
    auto columns = MakeAxis(image.x0, image.x1, layout.columnStep, grid.x0, grid.width, grid.columns, component.dx,
                            component.x0, component.w);
    auto rows = MakeAxis(image.y0, image.y1, layout.rowStep, grid.y0, grid.height, grid.rows, component.dy,
                         component.y0, component.h);
    if (!columns || !rows || component.prec == 0) return std::nullopt;
    planes.push_back({std::move(*columns), std::move(*rows), component.prec, component.sgnd != 0});
  }
  return planes;
}

// OpenJPEG gives a sample in 1, 2 or 4 bytes, by its precision, in the machine's order. None grows when it is
// converted, so the conversion can overwrite them.
template <typename TSource, typename TSample>
void ConvertInPlace(std::span<uint8_t> data, size_t count, const CPlane& plane) {
  for (size_t i = 0; i < count; ++i) {
    TSource value;
    std::memcpy(&value, data.data() + i * sizeof(TSource), sizeof(TSource));
    const auto sample = static_cast<TSample>(plane.ToSample(value));
    std::memcpy(data.data() + i * sizeof(TSample), &sample, sizeof(TSample));
  }
}

// The size of the part, or nothing if the data are shorter.
std::optional<size_t> ConvertTilePart(const CPlane& plane, uint32_t column, uint32_t row, std::span<uint8_t> data) {
  const size_t count = plane.CountTileSamples(column, row);
  const size_t sourceSize = plane.depth <= 8 ? 1 : plane.depth <= 16 ? 2 : 4;
  if (data.size() / sourceSize < count) return std::nullopt;
  if (plane.depth <= 8) {
    plane.isSigned ? ConvertInPlace<int8_t, uint8_t>(data, count, plane)
                   : ConvertInPlace<uint8_t, uint8_t>(data, count, plane);
  } else if (plane.depth <= 16) {
    plane.isSigned ? ConvertInPlace<int16_t, uint16_t>(data, count, plane)
                   : ConvertInPlace<uint16_t, uint16_t>(data, count, plane);
  } else {
    ConvertInPlace<int32_t, uint16_t>(data, count, plane);
  }
  return count * sourceSize;
}

// Samples of one row of a tile part, from a place of the image on.
void CopyRun(const CPlane& plane, std::span<const uint8_t> part, uint32_t column, size_t rowStart, uint64_t place,
             std::span<uint16_t> run) {
  const uint32_t x0 = plane.columns.TileStart(column);
  const bool isNarrow = plane.GetSampleSize() == 1;
  if (plane.columns.step == plane.columns.imageStep) {
    const size_t start = rowStart + plane.columns.SampleAt(place) - x0;
    if (isNarrow) {
      std::copy_n(part.begin() + static_cast<std::ptrdiff_t>(start), run.size(), run.begin());
    } else {
      std::memcpy(run.data(), part.data() + 2 * start, run.size_bytes());
    }
    return;
  }
  const auto sampleAt = [&](size_t index) {
    if (isNarrow) return uint16_t{part[index]};
    uint16_t sample;
    std::memcpy(&sample, part.data() + 2 * index, sizeof sample);
    return sample;
  };
  for (uint16_t& sample : run) sample = sampleAt(rowStart + plane.columns.SampleAt(place++) - x0);
}

}  // namespace

// OpenJPEG allocates a tile-part's length before it reads, and finds tile-parts after damage too, so every start of one
// counts. Bit stuffing keeps the marker out of coded data.
std::optional<std::vector<uint8_t>> BoundTileParts(std::span<const uint8_t> codeStream) {
  constexpr size_t kLengthOffset = 6;  // After the marker, its own length and the tile index.
  std::optional<ZEB::CByteWriter> repaired;
  for (auto at = std::ranges::find(codeStream, kMarkerPrefix); at != codeStream.end();
       at = std::find(at + 1, codeStream.end(), kMarkerPrefix)) {
    const size_t start = at - codeStream.begin();
    ZEB::CByteReader tilePart(codeStream.subspan(start));
    if (tilePart.ReadUInt32() != kTilePartStart || !tilePart.Skip(2)) continue;
    const uint32_t length = tilePart.ReadUInt32();
    if (tilePart.HasFailed() || length <= tilePart.GetSize()) continue;
    if (!repaired) repaired.emplace().WriteBytes(codeStream);
    repaired->PatchUInt32(start + kLengthOffset, static_cast<uint32_t>(tilePart.GetSize()));
  }
  return repaired ? std::optional(repaired->TakeData()) : std::nullopt;
}

namespace {

// The tiles of which the code stream holds tile-parts, found as BoundTileParts finds them.
std::vector<bool> FindTiles(std::span<const uint8_t> codeStream, uint64_t tileCount) {
  std::vector<bool> found(tileCount);
  for (auto at = std::ranges::find(codeStream, kMarkerPrefix); at != codeStream.end();
       at = std::find(at + 1, codeStream.end(), kMarkerPrefix)) {
    ZEB::CByteReader tilePart(codeStream.subspan(at - codeStream.begin()));
    if (tilePart.ReadUInt32() != kTilePartStart) continue;
    const uint16_t index = tilePart.ReadUInt16();
    if (!tilePart.HasFailed() && index < found.size()) found[index] = true;
  }
  return found;
}

}  // namespace

struct CDecodedImage::CTiles {
  // As OpenJPEG gives it, one component after the other, each converted.
  struct CTile {
    std::vector<uint8_t> data;
    std::vector<size_t> starts;  // Of the components' parts.
  };
  enum class TRead { Tile, End, Failed };

  CTiles(std::span<const uint8_t> data, std::unique_ptr<CSession> opened, const CTileGrid& grid,
         std::vector<CPlane> planes)
      : codeStream(data), session(std::move(opened)), grid(grid), planes(std::move(planes)) {}

  // Reads the tile that comes next in the code stream.
  TRead ReadTile();
  // For an image decoded as its rows are asked for: has the tiles of a tile row read, and drops those of the rows
  // more than one before it. False when a tile before them cannot be decoded.
  bool Reach(uint32_t tileRow);
  bool HasRead(uint32_t tileRow) const;

  std::span<const uint8_t> codeStream;
  std::unique_ptr<CSession> session;  // Until all tiles are read.
  CTileGrid grid;
  std::vector<CPlane> planes;
  std::unordered_map<uint32_t, CTile> decoded;  // By index.
  uint64_t readTiles = 0;
  bool isLazy = false;
  bool hasFailed = false;
  uint32_t firstKeptRow = 0;
  uint64_t heldSamples = 0;
  uint64_t mostHeldSamples = 0;
};

void CCodecErrors::Note(const char* message, void* errors) noexcept {
  const std::string_view text = message ? message : "";
  static_cast<CCodecErrors*>(errors)->hasFailed = true;
  for (const std::string_view start : kOutOfMemoryMessages) {
    if (text.starts_with(start)) static_cast<CCodecErrors*>(errors)->outOfMemory = true;
  }
}

void CCodecErrors::ThrowIfOutOfMemory() const {
  if (outOfMemory) throw std::bad_alloc();
}

// T.800, B.10: the tile-parts of a tile may come in any order, and tiles may be missing. Once as many tiles have been
// read as the grid has, what follows is not read, so that a tile-part repeated after them does no harm.
CDecodedImage::CTiles::TRead CDecodedImage::CTiles::ReadTile() {
  if (!session || readTiles == uint64_t{grid.columns} * grid.rows) return TRead::End;
  opj_codec_t* const codec = session->codec.get();
  opj_stream_t* const stream = session->stream.get();
  OPJ_UINT32 index = 0;
  OPJ_UINT32 size = 0;
  OPJ_UINT32 components = 0;
  OPJ_INT32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  OPJ_BOOL goesOn = OPJ_FALSE;
  if (!opj_read_tile_header(codec, stream, &index, &size, &x0, &y0, &x1, &y1, &components, &goesOn)) {
    session->errors.ThrowIfOutOfMemory();
    return TRead::Failed;
  }
  if (!goesOn) return TRead::End;
  CTile tile{std::vector<uint8_t>(size)};
  if (!opj_decode_tile_data(codec, index, tile.data.data(), size, stream)) {
    session->errors.ThrowIfOutOfMemory();
    return TRead::Failed;
  }
  const uint32_t column = index % grid.columns;
  const uint32_t row = index / grid.columns;
  if (row >= grid.rows) return TRead::Failed;
  ++readTiles;
  if (isLazy && row < firstKeptRow) return TRead::Tile;
  size_t start = 0;
  for (const CPlane& plane : planes) {
    const auto partSize = ConvertTilePart(plane, column, row, std::span(tile.data).subspan(start));
    if (!partSize) return TRead::Failed;
    tile.starts.push_back(start);
    start += *partSize;
  }
  if (!decoded.contains(index)) {
    for (const CPlane& plane : planes) heldSamples += plane.CountTileSamples(column, row);
  }
  mostHeldSamples = std::max(mostHeldSamples, heldSamples);
  decoded.insert_or_assign(index, std::move(tile));
  return TRead::Tile;
}

bool CDecodedImage::CTiles::HasRead(uint32_t tileRow) const {
  if (!session) return true;
  for (uint32_t column = 0; column < grid.columns; ++column) {
    if (!decoded.contains(tileRow * grid.columns + column)) return false;
  }
  return true;
}

bool CDecodedImage::CTiles::Reach(uint32_t tileRow) {
  if (tileRow < firstKeptRow) {
    // Rows asked for again, as after a reset: the code stream is read anew.
    session = OpenSession(codeStream, planes.size());
    decoded.clear();
    heldSamples = readTiles = 0;
    firstKeptRow = 0;
    hasFailed = !session;
  }
  const uint32_t keptRow = tileRow == 0 ? 0 : tileRow - 1;
  if (keptRow > firstKeptRow) {
    std::erase_if(decoded, [&](const auto& entry) {
      const uint32_t row = entry.first / grid.columns;
      if (row >= keptRow) return false;
      for (const CPlane& plane : planes) heldSamples -= plane.CountTileSamples(entry.first % grid.columns, row);
      return true;
    });
    firstKeptRow = keptRow;
  }
  while (!hasFailed && !HasRead(tileRow)) {
    const TRead read = ReadTile();
    if (read == TRead::Failed) hasFailed = true;
    if (read == TRead::End) session.reset();
  }
  return !hasFailed;
}

struct CDecodedImage::CBands {
  // The samples of one component in a band, converted, in rows of the whole width.
  struct CPart {
    uint32_t firstRow = 0;
    std::vector<uint16_t> samples;
  };
  struct CBand {
    size_t index = SIZE_MAX;
    std::vector<CPart> parts;
  };

  CBands(std::span<const uint8_t> data, std::unique_ptr<CSession> opened, const CTileGrid& grid,
         std::vector<CPlane> planes, uint64_t mostBandSamples)
      : codeStream(data),
        x0(opened->image->x0),
        x1(opened->image->x1),
        starts(ChooseBands(*opened->image, grid, planes.size(), mostBandSamples)),
        planes(std::move(planes)),
        grid(grid),
        hasTile(FindTiles(data, uint64_t{grid.columns} * grid.rows)),
        hasFailed(starts.size() - 1),
        keepsSession(grid.columns == 1 && grid.rows == 1) {
    if (keepsSession) session = std::move(opened);
  }

  // On the reference grid, the first row of each band and then the end of the last one.
  static std::vector<uint32_t> ChooseBands(const opj_image_t& image, const CTileGrid& grid, size_t components,
                                           uint64_t mostSamples);
  // The band that holds a row of a component.
  size_t FindBand(const CPlane& plane, uint32_t row) const;
  // Null when the band cannot be decoded.
  const CBand* Hold(size_t index);
  bool HoldsTiles(size_t index) const;
  bool DecodeBand(size_t index, CBand& band);
  void FillBand(size_t index, CBand& band) const;

  std::span<const uint8_t> codeStream;
  uint32_t x0, x1;
  std::vector<uint32_t> starts;
  std::vector<CPlane> planes;
  CTileGrid grid;
  std::vector<bool> hasTile;  // By index.
  std::vector<bool> hasFailed;
  std::array<CBand, 2> held;
  size_t older = 0;
  // OpenJPEG keeps the data of a single tile once it has read them, and decodes other rows of it without reading the
  // code stream again.
  bool keepsSession = false;
  std::unique_ptr<CSession> session;
  uint64_t mostHeldSamples = 0;
};

namespace {

uint64_t DivideUp(uint64_t value, uint32_t divisor) { return (value + divisor - 1) / divisor; }

}  // namespace

// Whole tile rows are decoded as OpenJPEG decodes a tile, and join the band before them while it has room. A tile row
// alone larger than a band is cut into bands of a multiple of the code-block height that OpenJPEG writes.
std::vector<uint32_t> CDecodedImage::CBands::ChooseBands(const opj_image_t& image, const CTileGrid& grid,
                                                         size_t components, uint64_t mostSamples) {
  constexpr uint64_t kRowMultiple = 64;
  const uint64_t rowSamples = uint64_t{image.x1 - image.x0} * components;
  const uint64_t bandRows = std::max(kRowMultiple, mostSamples / rowSamples / kRowMultiple * kRowMultiple);
  std::vector<uint32_t> bandStarts{image.y0};
  uint64_t tileRowStart = image.y0;
  for (uint64_t tileRow = 0; tileRow < grid.rows && tileRowStart < image.y1; ++tileRow) {
    const uint64_t tileRowEnd = std::min<uint64_t>(image.y1, grid.y0 + (tileRow + 1) * grid.height);
    if (tileRowEnd <= tileRowStart) continue;
    if (tileRowEnd - bandStarts.back() > bandRows) {
      if (tileRowStart > bandStarts.back()) bandStarts.push_back(static_cast<uint32_t>(tileRowStart));
      for (uint64_t cut = tileRowStart + bandRows; cut < tileRowEnd; cut += bandRows) {
        bandStarts.push_back(static_cast<uint32_t>(cut));
      }
    }
    tileRowStart = tileRowEnd;
  }
  bandStarts.push_back(image.y1);
  return bandStarts;
}

size_t CDecodedImage::CBands::FindBand(const CPlane& plane, uint32_t row) const {
  const uint32_t step = plane.rows.step;
  const auto after =
      std::upper_bound(starts.begin() + 1, starts.end() - 1, row,
                       [step](uint32_t sample, uint32_t start) { return sample < DivideUp(start, step); });
  return static_cast<size_t>(after - starts.begin()) - 1;
}

const CDecodedImage::CBands::CBand* CDecodedImage::CBands::Hold(size_t index) {
  for (const CBand& band : held) {
    if (band.index == index) return &band;
  }
  if (hasFailed[index]) return nullptr;
  CBand& band = held[older];
  band = {};
  if (!HoldsTiles(index)) {
    FillBand(index, band);
  } else if (!DecodeBand(index, band)) {
    hasFailed[index] = true;
    band = {};
    return nullptr;
  }
  band.index = index;
  older = 1 - older;
  uint64_t heldSamples = 0;
  for (const CBand& one : held) {
    for (const CPart& part : one.parts) heldSamples += part.samples.size();
  }
  mostHeldSamples = std::max(mostHeldSamples, heldSamples);
  return &band;
}

bool CDecodedImage::CBands::HoldsTiles(size_t index) const {
  const uint32_t first = (starts[index] - grid.y0) / grid.height;
  const uint32_t last = std::min((starts[index + 1] - 1 - grid.y0) / grid.height, grid.rows - 1);
  const auto from = hasTile.begin() + static_cast<std::ptrdiff_t>(uint64_t{first} * grid.columns);
  const auto to = hasTile.begin() + static_cast<std::ptrdiff_t>((uint64_t{last} + 1) * grid.columns);
  return std::find(from, to, true) != to;
}

// OpenJPEG fails to decode a region that holds no tile; its samples are those of missing tiles.
void CDecodedImage::CBands::FillBand(size_t index, CBand& band) const {
  for (const CPlane& plane : planes) {
    const auto firstRow = static_cast<uint32_t>(DivideUp(starts[index], plane.rows.step));
    const auto rows = static_cast<size_t>(DivideUp(starts[index + 1], plane.rows.step) - firstRow);
    band.parts.push_back({firstRow, std::vector<uint16_t>(rows * plane.columns.count, plane.ToSample(0))});
  }
}

bool CDecodedImage::CBands::DecodeBand(size_t index, CBand& band) {
  std::unique_ptr<CSession> decoder = session ? std::move(session) : OpenSession(codeStream, planes.size());
  if (!decoder) return false;
  opj_image_t& image = *decoder->image;
  const uint32_t y0 = starts[index];
  if (!opj_set_decode_area(decoder->codec.get(), &image, static_cast<OPJ_INT32>(x0), static_cast<OPJ_INT32>(y0),
                           static_cast<OPJ_INT32>(x1), static_cast<OPJ_INT32>(starts[index + 1])) ||
      !opj_decode(decoder->codec.get(), decoder->stream.get(), &image)) {
    decoder->errors.ThrowIfOutOfMemory();
    return false;
  }
  for (size_t i = 0; i < planes.size(); ++i) {
    const CPlane& plane = planes[i];
    const opj_image_comp_t& component = image.comps[i];
    if ((!component.data && component.h != 0) || component.w != plane.columns.count ||
        component.x0 != plane.columns.origin || component.y0 != DivideUp(y0, plane.rows.step)) {
      return false;
    }
    CPart& part = band.parts.emplace_back(CPart{component.y0});
    const size_t count = size_t{component.w} * component.h;
    part.samples.resize(count);
    for (size_t j = 0; j < count; ++j) part.samples[j] = plane.ToSample(component.data[j]);
  }
  if (keepsSession) session = std::move(decoder);
  return true;
}

bool CImageLayout::FitsInMemory() const {
  return ZEB::CheckedAllocationSize(width, height, components.size(), sizeof(int32_t)) &&
         ZEB::CheckedAllocationSize(tileCodeBlocks, kCodeBlockBytes);
}

bool IsCodeStream(std::span<const uint8_t> data) { return ZEB::CByteReader(data).ReadUInt32() == kStartAndSizeMarkers; }

std::optional<CImageLayout> ReadLayout(std::span<const uint8_t> codeStream) {
  if (!IsCodeStream(codeStream)) return std::nullopt;
  ZEB::CByteReader size(codeStream);
  size.Skip(8);  // The markers, the length and the capabilities.
  const uint32_t right = size.ReadUInt32();
  const uint32_t bottom = size.ReadUInt32();
  const uint32_t left = size.ReadUInt32();
  const uint32_t top = size.ReadUInt32();
  if (left >= right || top >= bottom) return std::nullopt;

  CImageLayout layout{right - left, bottom - top};
  const uint64_t tileWidth = size.ReadUInt32();
  const uint64_t tileHeight = size.ReadUInt32();
  size.Skip(8);  // Where the tiles begin.
  layout.components.resize(size.ReadUInt16());
  for (CSampleFormat& format : layout.components) {
    format = CSampleFormat::FromCode(size.ReadUInt8());
    format.columnStep = size.ReadUInt8();
    format.rowStep = size.ReadUInt8();
  }
  if (size.HasFailed() || layout.components.empty() || !HasPlausibleTiles(layout, tileWidth, tileHeight))
    return std::nullopt;

  // A step of 0 is left to the decoder to refuse.
  layout.columnStep = layout.rowStep = UINT8_MAX;
  for (const CSampleFormat& format : layout.components) {
    layout.columnStep = std::min(layout.columnStep, std::max(format.columnStep, 1u));
    layout.rowStep = std::min(layout.rowStep, std::max(format.rowStep, 1u));
  }
  const auto countSamples = [](uint64_t start, uint64_t end, uint32_t step) {
    return static_cast<uint32_t>((end + step - 1) / step - (start + step - 1) / step);
  };
  layout.width = countSamples(left, right, layout.columnStep);
  layout.height = countSamples(top, bottom, layout.rowStep);
  if (layout.width == 0 || layout.height == 0) return std::nullopt;
  layout.tileCodeBlocks =
      CountTileCodeBlocks(codeStream, layout.components, std::min<uint64_t>(tileWidth, right - left),
                          std::min<uint64_t>(tileHeight, bottom - top));
  return layout;
}

std::optional<CDecodedImage> CDecodedImage::Decode(std::span<const uint8_t> codeStream, const CImageLayout& layout,
                                                   const CDecodingLimits& limits) {
  std::unique_ptr<CSession> session = OpenSession(codeStream, layout.components.size());
  if (!session) return std::nullopt;
  const CTileGrid grid = ReadTileGrid(*session->codec);
  std::optional<std::vector<CPlane>> planes = DescribePlanes(*session->image, grid, layout);
  if (!planes) return std::nullopt;
  // A large image of small tiles is read tile by tile as its rows are asked for; one of a single tile or of large
  // tiles is decoded in bands.
  const opj_image_t& header = *session->image;
  const bool isLarge = uint64_t{layout.width} * layout.height * layout.components.size() > limits.mostWholeSamples;
  const uint64_t tileSamples = uint64_t{std::min(grid.width, header.x1 - header.x0)} *
                               std::min(grid.height, header.y1 - header.y0) * layout.components.size();
  const bool isSingleTile = grid.columns == 1 && grid.rows == 1;
  if (isLarge && (isSingleTile || tileSamples > limits.mostBandSamples)) {
    auto bands =
        std::make_unique<CBands>(codeStream, std::move(session), grid, std::move(*planes), limits.mostBandSamples);
    if (std::ranges::find(bands->hasTile, true) == bands->hasTile.end() || !bands->Hold(0)) return std::nullopt;
    return CDecodedImage(std::move(bands));
  }

  auto tiles = std::make_unique<CTiles>(codeStream, std::move(session), grid, std::move(*planes));
  tiles->isLazy = isLarge;
  if (tiles->isLazy) {
    const std::vector<bool> found = FindTiles(codeStream, uint64_t{grid.columns} * grid.rows);
    if (std::ranges::find(found, true) == found.end() || !tiles->Reach(0)) return std::nullopt;
  } else {
    for (;;) {
      const CTiles::TRead read = tiles->ReadTile();
      if (read == CTiles::TRead::Failed) return std::nullopt;
      if (read == CTiles::TRead::End) break;
    }
    if (tiles->decoded.empty()) return std::nullopt;
    tiles->session.reset();
  }
  return CDecodedImage(std::move(tiles));
}

CDecodedImage::CDecodedImage(std::unique_ptr<CTiles> tiles) : m_tiles(std::move(tiles)) {}
CDecodedImage::CDecodedImage(std::unique_ptr<CBands> bands) : m_bands(std::move(bands)) {}
CDecodedImage::CDecodedImage(CDecodedImage&&) noexcept = default;
CDecodedImage& CDecodedImage::operator=(CDecodedImage&&) noexcept = default;
CDecodedImage::~CDecodedImage() = default;

uint64_t CDecodedImage::GetMostHeldSamples() const {
  return m_bands ? m_bands->mostHeldSamples : m_tiles->mostHeldSamples;
}

bool CDecodedImage::GetRow(uint32_t component, uint32_t x, uint32_t y, std::span<uint16_t> samples) {
  if (m_bands) return GetBandRow(component, x, y, samples);
  if (m_tiles->isLazy) {
    const CPlane& plane = m_tiles->planes[component];
    if (!m_tiles->Reach(plane.rows.TileAt(plane.rows.SampleAt(y)))) return false;
  }
  GetWholeRow(component, x, y, samples);
  return true;
}

void CDecodedImage::GetWholeRow(uint32_t component, uint32_t x, uint32_t y, std::span<uint16_t> samples) const {
  const CPlane& plane = m_tiles->planes[component];
  const uint32_t row = plane.rows.SampleAt(y);
  const uint32_t tileRow = plane.rows.TileAt(row);
  const size_t rowStart = size_t{row - plane.rows.TileStart(tileRow)};
  for (size_t i = 0; i < samples.size();) {
    const uint64_t place = uint64_t{x} + i;
    const uint32_t column = plane.columns.TileAt(plane.columns.SampleAt(place));
    const size_t end = std::min<uint64_t>(samples.size(), plane.columns.PlaceAfter(column) - x);
    const std::span<uint16_t> run = samples.subspan(i, end - i);
    const auto tile = m_tiles->decoded.find(static_cast<uint32_t>(tileRow * plane.columns.tileEnds.size() + column));
    if (tile == m_tiles->decoded.end()) {
      std::ranges::fill(run, plane.ToSample(0));
    } else {
      const size_t width = plane.columns.tileEnds[column] - plane.columns.TileStart(column);
      const std::span<const uint8_t> part = std::span(tile->second.data).subspan(tile->second.starts[component]);
      CopyRun(plane, part, column, rowStart * width, place, run);
    }
    i = end;
  }
}

bool CDecodedImage::GetBandRow(uint32_t component, uint32_t x, uint32_t y, std::span<uint16_t> samples) {
  const CPlane& plane = m_bands->planes[component];
  const uint32_t row = plane.rows.SampleAt(y);
  const CBands::CBand* band = m_bands->Hold(m_bands->FindBand(plane, row));
  if (!band) return false;
  const CBands::CPart& part = band->parts[component];
  const CAxis& columns = plane.columns;
  const auto rowSamples = std::span(part.samples).subspan(size_t{row - part.firstRow} * columns.count, columns.count);
  if (columns.step == columns.imageStep) {
    std::copy_n(rowSamples.begin() + (columns.SampleAt(x) - columns.origin), samples.size(), samples.begin());
  } else {
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = rowSamples[columns.SampleAt(uint64_t{x} + i) - columns.origin];
  }
  return true;
}

std::optional<std::vector<uint8_t>> EncodeCodeStream(const CImageLayout& layout, const CCodingOptions& options,
                                                     const TSampleCallback& samples) {
  COutput output;
  // OpenJPEG gives no image, stream or codec only where it cannot allocate them.
  const std::shared_ptr<opj_image_t> image = CreateImage(layout, samples);
  const TStreamPtr stream = OpenOutput(output);
  const TCodecPtr codec(opj_create_compress(OPJ_CODEC_J2K), opj_destroy_codec);
  if (!image || !stream || !codec) throw std::bad_alloc();
  CCodecErrors errors;
  opj_set_error_handler(codec.get(), CCodecErrors::Note, &errors);
  opj_cparameters_t parameters = ChooseParameters(layout, options);
  if (!opj_setup_encoder(codec.get(), &parameters, image.get())) {
    errors.ThrowIfOutOfMemory();
    return std::nullopt;
  }
  opj_codec_set_threads(codec.get(), 0);

  if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
      !opj_end_compress(codec.get(), stream.get())) {
    errors.ThrowIfOutOfMemory();
    if (output.outOfMemory) throw std::bad_alloc();
    return std::nullopt;
  }
  return std::move(output.data);
}

}  // namespace JPX

void JPX_Load() { opj_version(); }
