// SPDX-License-Identifier: Apache-2.0
#include "codecs/jpeg2000/code_stream.h"

#include <openjpeg.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace JPX {
namespace {

constexpr uint32_t kStartAndSizeMarkers = 0xFF4FFF51;
constexpr uint8_t kMarkerPrefix = 0xFF;
// The SOT marker with the length of its segment, which is always the same.
constexpr uint32_t kTilePartStart = 0xFF90000A;
constexpr size_t kStreamBufferSize = size_t{64} * 1024;
constexpr auto kTransferFailed = static_cast<OPJ_SIZE_T>(-1);

using TCodecPtr = std::unique_ptr<opj_codec_t, decltype(&opj_destroy_codec)>;
using TStreamPtr = std::unique_ptr<opj_stream_t, decltype(&opj_stream_destroy)>;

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

// A code stream without length markers is written front to back.
TStreamPtr OpenOutput(std::vector<uint8_t>& data) {
  TStreamPtr stream(opj_stream_create(kStreamBufferSize, OPJ_STREAM_WRITE), opj_stream_destroy);
  if (!stream) return stream;
  opj_stream_set_user_data(stream.get(), &data, nullptr);
  opj_stream_set_write_function(stream.get(), [](void* buffer, OPJ_SIZE_T size, void* user) noexcept {
    auto& output = *static_cast<std::vector<uint8_t>*>(user);
    const std::span bytes(static_cast<const uint8_t*>(buffer), size);
    try {
      output.insert(output.end(), bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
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

std::optional<CTileGrid> ReadTileGrid(opj_codec_t& codec) {
  opj_codestream_info_v2_t* info = opj_get_cstr_info(&codec);
  if (!info) return std::nullopt;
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

struct CDecodedImage::CTiles {
  // As OpenJPEG gives it, one component after the other, each converted.
  struct CTile {
    std::vector<uint8_t> data;
    std::vector<size_t> starts;  // Of the components' parts.
  };

  std::vector<CPlane> planes;
  std::unordered_map<uint32_t, CTile> decoded;  // By index.
};

bool CImageLayout::FitsInMemory() const {
  return ZEB::CheckedAllocationSize(width, height, components.size(), sizeof(int32_t)).has_value();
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
  return layout;
}

std::optional<CDecodedImage> CDecodedImage::Decode(std::span<const uint8_t> codeStream, const CImageLayout& layout) {
  ZEB::CByteReader reader(codeStream);
  const TStreamPtr stream = OpenInput(reader);
  const TCodecPtr codec(opj_create_decompress(OPJ_CODEC_J2K), opj_destroy_codec);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!stream || !codec || !opj_setup_decoder(codec.get(), &parameters)) return std::nullopt;
  opj_codec_set_threads(codec.get(), 0);
  opj_decoder_set_strict_mode(codec.get(), OPJ_FALSE);

  opj_image_t* header = nullptr;
  const bool hasHeader = opj_read_header(stream.get(), codec.get(), &header);
  const std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)> image(header, opj_image_destroy);
  if (!hasHeader || image->numcomps != layout.components.size()) return std::nullopt;
  const std::optional<CTileGrid> grid = ReadTileGrid(*codec);
  std::optional<std::vector<CPlane>> planes = grid ? DescribePlanes(*image, *grid, layout) : std::nullopt;
  if (!planes) return std::nullopt;

  // T.800, B.10: the tile-parts of a tile may come in any order, and tiles may be missing. Once as many tiles have been
  // decoded as the grid has, what follows is not read, so that a tile-part repeated after them does no harm.
  auto tiles = std::make_shared<CTiles>(std::move(*planes));
  const uint64_t tileCount = uint64_t{grid->columns} * grid->rows;
  for (uint64_t decoded = 0; decoded < tileCount; ++decoded) {
    OPJ_UINT32 index = 0;
    OPJ_UINT32 size = 0;
    OPJ_UINT32 components = 0;
    OPJ_INT32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    OPJ_BOOL goesOn = OPJ_FALSE;
    if (!opj_read_tile_header(codec.get(), stream.get(), &index, &size, &x0, &y0, &x1, &y1, &components, &goesOn))
      return std::nullopt;
    if (!goesOn) break;
    CTiles::CTile tile{std::vector<uint8_t>(size)};
    if (!opj_decode_tile_data(codec.get(), index, tile.data.data(), size, stream.get())) return std::nullopt;
    const uint32_t column = index % grid->columns;
    const uint32_t row = index / grid->columns;
    if (row >= grid->rows) return std::nullopt;
    size_t start = 0;
    for (const CPlane& plane : tiles->planes) {
      const auto partSize = ConvertTilePart(plane, column, row, std::span(tile.data).subspan(start));
      if (!partSize) return std::nullopt;
      tile.starts.push_back(start);
      start += *partSize;
    }
    tiles->decoded.insert_or_assign(index, std::move(tile));
  }
  if (tiles->decoded.empty()) return std::nullopt;
  return CDecodedImage(std::move(tiles));
}

void CDecodedImage::GetRow(uint32_t component, uint32_t x, uint32_t y, std::span<uint16_t> samples) const {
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

std::optional<std::vector<uint8_t>> EncodeCodeStream(const CImageLayout& layout, const CCodingOptions& options,
                                                     const TSampleCallback& samples) {
  std::vector<uint8_t> data;
  const std::shared_ptr<opj_image_t> image = CreateImage(layout, samples);
  const TStreamPtr stream = OpenOutput(data);
  const TCodecPtr codec(opj_create_compress(OPJ_CODEC_J2K), opj_destroy_codec);
  opj_cparameters_t parameters = ChooseParameters(layout, options);
  if (!image || !stream || !codec || !opj_setup_encoder(codec.get(), &parameters, image.get())) return std::nullopt;
  opj_codec_set_threads(codec.get(), 0);

  if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
      !opj_end_compress(codec.get(), stream.get())) {
    return std::nullopt;
  }
  return data;
}

}  // namespace JPX

void JPX_Load() { opj_version(); }
