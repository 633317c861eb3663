#include "codecs/jpeg2000/code_stream.h"

#include <openjpeg.h>

#include <algorithm>
#include <bit>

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

bool HasAllSamples(const opj_image_t& image, const CImageLayout& layout) {
  return image.numcomps == layout.components.size() &&
         std::ranges::all_of(std::span(image.comps, image.numcomps),
                             [](const opj_image_comp_t& plane) { return plane.data && plane.w > 0 && plane.h > 0; });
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

// The code stream with every tile-part whose length (Psot, T.800 A.4.2) claims more bytes than follow cut to those that
// do; nothing if none claims more. OpenJPEG allocates that length before it reads, and finds tile-parts after damage
// too, so every start of one counts. Bit stuffing keeps the marker out of coded data.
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

}  // namespace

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
    format.isSubsampled = size.ReadUInt16() != 0x0101;
  }
  if (size.HasFailed() || layout.components.empty() || !HasPlausibleTiles(layout, tileWidth, tileHeight))
    return std::nullopt;
  return layout;
}

std::optional<CDecodedImage> CDecodedImage::Decode(std::span<const uint8_t> codeStream, const CImageLayout& layout) {
  // A few damaged bytes must not ask OpenJPEG for gigabytes.
  const std::optional<std::vector<uint8_t>> bounded = BoundTileParts(codeStream);
  if (bounded) codeStream = *bounded;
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
  std::shared_ptr<opj_image_t> image(header, opj_image_destroy);
  if (!hasHeader || !opj_decode(codec.get(), stream.get(), header) || !HasAllSamples(*image, layout))
    return std::nullopt;
  return CDecodedImage(std::move(image));
}

void CDecodedImage::GetRow(uint32_t component, uint32_t x, uint32_t y, std::span<uint16_t> samples) const {
  const opj_image_comp_t& plane = m_image->comps[component];
  const int64_t offset = plane.sgnd ? int64_t{1} << (plane.prec - 1) : 0;
  const uint32_t shift = plane.prec - std::min(plane.prec, kMaxSampleDepth);
  const auto toSample = [=](int32_t value) { return static_cast<uint16_t>((value + offset) >> shift); };

  // A subsampled component has a sample at each multiple of its step on the reference grid, from the first one
  // within the image on (T.800, B.2). A place of the image takes the sample at or before it.
  const auto sampleAt = [](uint32_t imageOrigin, uint32_t place, uint32_t step, uint32_t planeOrigin, uint32_t count) {
    const int64_t index = static_cast<int64_t>((uint64_t{imageOrigin} + place) / step) - planeOrigin;
    return static_cast<size_t>(std::clamp<int64_t>(index, 0, int64_t{count} - 1));
  };
  const std::span row(plane.data + sampleAt(m_image->y0, y, plane.dy, plane.y0, plane.h) * plane.w, plane.w);
  if (plane.dx == 1 && x + samples.size() <= row.size()) {
    std::ranges::transform(row.subspan(x, samples.size()), samples.begin(), toSample);
  } else {
    for (uint16_t& sample : samples) sample = toSample(row[sampleAt(m_image->x0, x++, plane.dx, plane.x0, plane.w)]);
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
