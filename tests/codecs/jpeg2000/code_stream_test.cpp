// SPDX-License-Identifier: Apache-2.0
#include "codecs/jpeg2000/code_stream.h"

#include <gmock/gmock.h>

#include <string>
#include <type_traits>
#include <vector>

#include "base/byte_writer.h"
#include "support/command.h"
#include "support/files.h"

namespace JPX {
namespace {

// Reading a row changes the state of the decoding, which copies would share, on other threads too.
static_assert(!std::is_copy_constructible_v<CDecodedImage> && std::is_nothrow_move_constructible_v<CDecodedImage>);

constexpr uint32_t kWidth = 300;
constexpr uint32_t kHeight = 200;
// Of the SIZ marker: after the markers, the length and the capabilities come the image's and the tiles' extent.
constexpr size_t kImageExtent = 8;
constexpr size_t kTileExtent = 24;

std::span<const uint8_t> Bytes(const std::string& data) {
  return {reinterpret_cast<const uint8_t*>(data.data()), data.size()};
}

// Every sample of every row, component after component.
std::vector<uint16_t> ReadAll(CDecodedImage& image, const CImageLayout& layout) {
  std::vector<uint16_t> all;
  std::vector<uint16_t> row(layout.width);
  for (uint32_t y = 0; y < layout.height; ++y) {
    for (uint32_t component = 0; component < layout.components.size(); ++component) {
      EXPECT_TRUE(image.GetRow(component, 0, y, row));
      all.insert(all.end(), row.begin(), row.end());
    }
  }
  return all;
}

class CodeStream : public testing::Test {
 protected:
  // A code stream of kWidth x kHeight samples of three components that vary from place to place; the chroma of YCbCr
  // may be subsampled.
  std::string Compress(const std::string& options, bool subsamplesChroma = false) {
    const size_t chroma = subsamplesChroma ? size_t{kWidth / 2} * (kHeight / 2) : size_t{kWidth} * kHeight;
    std::string planes(size_t{kWidth} * kHeight + 2 * chroma, '\0');
    for (size_t i = 0; i < planes.size(); ++i) planes[i] = static_cast<char>((i * 7 + i / kWidth * 13) % 251);
    const std::string format = subsamplesChroma ? "300,200,3,8,u@1x1:2x2:2x2 -mct 0" : "300,200,3,8,u";
    Support::OutputOf("opj_compress -i " + m_dir.Write("in.raw", planes) + " -o " + m_dir.Path("out.j2k") + " -F " +
                      format + ' ' + options);
    return m_dir.Read("out.j2k");
  }

  Support::CTempDir m_dir;
};

// Decoded as its rows are asked for, an image gives the samples that it gives decoded at once: tile by tile where its
// tiles are small, in bands otherwise. A band holds whole tile rows where they fit and parts of a tile otherwise, and
// OpenJPEG decodes a part of a tile as it decodes the whole tile; a subsampled component finds its rows in the band
// that holds them.
TEST_F(CodeStream, DecodesAsItsRowsAreAskedForTheSamplesThatItDecodesAtOnce) {
  constexpr CDecodingLimits kInBands{.mostWholeSamples = 0, .mostBandSamples = 0};
  constexpr CDecodingLimits kByTiles{.mostWholeSamples = 0, .mostBandSamples = UINT64_MAX};
  const struct {
    std::string options;
    bool subsamplesChroma;
    CDecodingLimits limits;
  } cases[] = {
      {"", false, kInBands},
      {"-I -r 20", false, kInBands},
      {"-t 100,70 -T 13,7 -d 21,9", false, kInBands},
      {"-t 300,150 -I", false, kInBands},
      {"-n 3 -c [32,32],[32,32] -p RPCL -b 16,16", false, kInBands},
      {"", true, kInBands},
      {"-t 100,70 -T 13,7 -d 21,9", false, kByTiles},
      {"-t 64,64 -I -r 10", true, kByTiles},
  };
  for (const auto& [options, subsamplesChroma, limits] : cases) {
    SCOPED_TRACE(options + (subsamplesChroma ? " 4:2:0" : ""));
    const std::string data = Compress(options, subsamplesChroma);
    const std::optional<CImageLayout> layout = ReadLayout(Bytes(data));
    ASSERT_TRUE(layout);
    std::optional<CDecodedImage> whole = CDecodedImage::Decode(Bytes(data), *layout);
    std::optional<CDecodedImage> inParts = CDecodedImage::Decode(Bytes(data), *layout, limits);
    ASSERT_TRUE(whole && inParts);
    const std::vector<uint16_t> all = ReadAll(*whole, *layout);
    EXPECT_EQ(ReadAll(*inParts, *layout), all);
    EXPECT_LT(inParts->GetMostHeldSamples(), whole->GetMostHeldSamples());
    // Read again from the top, as after a reset.
    EXPECT_EQ(ReadAll(*inParts, *layout), all);
  }
}

// A few hundred bytes whose header claims 20,000 x 20,000 samples cost a band, not the whole image: the rows asked for
// are decoded, and no more than two bands are held.
TEST_F(CodeStream, AHugeClaimCostsABandOfRows) {
  constexpr uint32_t kSide = 20000;
  // Samples of the middle value code as nothing at all, whatever the image's size.
  Support::OutputOf("printf 'P5\\n64 64\\n255\\n' > " + m_dir.Path("in.pgm") + " && head -c 4096 " +
                    "/dev/zero | tr '\\0' '\\200' >> " + m_dir.Path("in.pgm") + " && opj_compress -i " +
                    m_dir.Path("in.pgm") + " -o " + m_dir.Path("out.j2k"));
  ZEB::CByteWriter claim;
  claim.WriteBytes(Bytes(m_dir.Read("out.j2k")));
  for (const size_t at : {kImageExtent, kImageExtent + 4, kTileExtent, kTileExtent + 4}) claim.PatchUInt32(at, kSide);
  const std::vector<uint8_t> data = claim.TakeData();
  const std::optional<CImageLayout> layout = ReadLayout(data);
  ASSERT_TRUE(layout);
  ASSERT_EQ(layout->width, kSide);
  std::optional<CDecodedImage> image = CDecodedImage::Decode(data, *layout);
  ASSERT_TRUE(image);
  std::vector<uint16_t> row(kSide);
  for (const uint32_t y : {0u, 7000u, kSide - 1}) {
    ASSERT_TRUE(image->GetRow(0, 0, y, row));
    EXPECT_THAT(row, testing::Each(0x80)) << y;
  }
  EXPECT_LE(image->GetMostHeldSamples(), 2 * CDecodingLimits::kMostBandSamples);
}

}  // namespace
}  // namespace JPX
