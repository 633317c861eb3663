// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/tiff/assembly.h"
#include "imaging/tiff/conversions.h"
#include "imaging/tiff/document.h"
#include "imaging/tiff/filters.h"
#include "imaging/tiff/pack_bits.h"
#include "streams/buffer_stream.h"
#include "streams/memory_stream.h"

namespace TIFF {
namespace {

using TBytes = std::vector<uint8_t>;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

ZEB::CStreamPtr StreamOf(TBytes bytes) { return ZEB::MakeObject<ZEB::CBufferStream>(std::move(bytes)); }

// All that a stream delivers to reads of `size` bytes.
TBytes ReadAll(ZEB::IByteStream& stream, size_t size = 4096) {
  TBytes all;
  // NOLINTNEXTLINE(bugprone-infinite-loop): the condition reads the next block each time
  for (TBytes block(size); const size_t count = stream.ReadBlock(block);) {
    all.insert(all.end(), block.begin(), block.begin() + count);
  }
  return all;
}

constexpr size_t kHeaderSize = 8;

// The rows of pixels that the streams of the image noted as made up.
std::vector<uint64_t> FilledRows(const CImage& image) {
  std::vector<uint64_t> rows;
  for (uint64_t row = 0; row < image.GetDescription().height; ++row) {
    if (image.IsFilledRow(row)) rows.push_back(row);
  }
  return rows;
}

// A page of a file of that byte order whose samples follow the header.
class CFileFixture {
 public:
  explicit CFileFixture(ZEB::TByteOrder order, const TBytes& data = {}) {
    TBytes file =
        order == ZEB::TByteOrder::BigEndian ? TBytes{'M', 'M', 0, 42, 0, 0, 0, 0} : TBytes{'I', 'I', 42, 0, 0, 0, 0, 0};
    file.insert(file.end(), data.begin(), data.end());
    m_document = ZEB::MakeObject<CDocument>(StreamOf(file), nullptr, CDocument::TMode::eRead);
    m_page = m_document->CreatePage();
  }

  CImagePtr Describe(uint32_t width, uint32_t height, uint32_t samples, uint32_t depth,
                     TPhotometric photometric = TPhotometric::eBlackIsZero) {
    CDescription& image = m_page->GetDescription();
    image.width = width;
    image.height = height;
    image.samplesPerPixel = samples;
    image.bitsPerSample = depth;
    image.photometric = photometric;
    image.compression = TCompression::eNone;
    return m_page;
  }

 private:
  ZEB::CObjectPtr<CDocument> m_document;
  ZEB::CObjectPtr<CPage> m_page;
};

TEST(PackBits, DecodesPacketsAndCompletesACutOneWithOnes) {
  const std::pair<TBytes, TBytes> cases[] = {
      {{128, 1, 'A', 'B'}, {'A', 'B'}},
      {{254, 7}, {7, 7, 7}},
      {{3, 'a', 'b'}, {'a', 'b', 255, 255}},
      {{255}, {255, 255}},
  };
  for (const auto& [packed, expected] : cases) {
    EXPECT_EQ(ReadAll(*ZEB::MakeObject<CPackBitsDecodeFilter>(StreamOf(packed)), 3), expected);
  }
}

TEST(PackBits, EncodesEachRowByItself) {
  const TBytes different = [] {
    TBytes bytes(128);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    return bytes;
  }();
  TBytes literal{127};
  literal.insert(literal.end(), different.begin(), different.end());
  const std::pair<TBytes, TBytes> cases[] = {
      {{'A', 'A', 'A', 'B', 'C', 'D', 'C', 'C'}, {254, 'A', 2, 'B', 'C', 'D', 255, 'C'}},
      {TBytes(130, 9), {129, 9, 255, 9}},
      {different, literal},
      {{5}, {0, 5}},
  };
  for (const auto& [row, expected] : cases) {
    const auto output = ZEB::MakeObject<ZEB::CMemoryStream>();
    {
      const auto encoder = ZEB::MakeObject<CPackBitsEncodeFilter>(output, row.size());
      TBytes twoRows = row;
      twoRows.insert(twoRows.end(), row.begin(), row.end());
      EXPECT_EQ(encoder->Write(std::span(twoRows).first(twoRows.size() - 1)), row.size());
      EXPECT_EQ(encoder->Write(std::span(row).first(row.size() - 1)), 0u);
      ASSERT_TRUE(encoder->Finish());
    }
    EXPECT_THAT(output->GetBytes(), ElementsAreArray(expected));
  }
}

TEST(Predictor, AddsTheSamplesBeforeInTheFileByteOrder) {
  CFileFixture little(ZEB::TByteOrder::LittleEndian);
  const CImagePtr bytes = little.Describe(3, 1, 1, 8);
  const auto decoder = ZEB::MakeObject<CPredictorDecodeFilter>(bytes, StreamOf({10, 5, 5}));
  TBytes row(2);
  EXPECT_EQ(decoder->ReadBlock(row), 0u);
  EXPECT_EQ(decoder->Tell(), 0);
  EXPECT_THAT(ReadAll(*decoder), ElementsAre(10, 15, 20));

  const auto output = ZEB::MakeObject<ZEB::CMemoryStream>();
  const TBytes rows = {10, 15, 20, 1, 2, 3, 4};
  EXPECT_EQ(ZEB::MakeObject<CPredictorEncodeFilter>(bytes, output)->Write(rows), 6u);
  EXPECT_THAT(output->GetBytes(), ElementsAre(10, 5, 5, 1, 1, 1));
  // The samples 1 3 2 and two bits after them, as they are read back.
  CFileFixture twoBits(ZEB::TByteOrder::LittleEndian);
  const auto packed = ZEB::MakeObject<ZEB::CMemoryStream>();
  EXPECT_EQ(ZEB::MakeObject<CPredictorEncodeFilter>(twoBits.Describe(3, 1, 1, 2), packed)->Write(TBytes{0x79}), 1u);
  EXPECT_THAT(packed->GetBytes(), ElementsAre(0x6D));

  CFileFixture big(ZEB::TByteOrder::BigEndian);
  const auto words =
      ZEB::MakeObject<CPredictorDecodeFilter>(big.Describe(2, 1, 1, 16), StreamOf({0x01, 0xFF, 0x00, 0x02}));
  EXPECT_THAT(ReadAll(*words), ElementsAre(0x01, 0xFF, 0x02, 0x01));

  // In a plane, the sample before is that of the pixel before (TIFF 6.0, section 14).
  CFileFixture planes(ZEB::TByteOrder::LittleEndian);
  const CImagePtr planar = planes.Describe(3, 1, 3, 8, TPhotometric::eRGB);
  planar->GetDescription().planarConfiguration = ePlanar;
  EXPECT_THAT(ReadAll(*ZEB::MakeObject<CPredictorDecodeFilter>(planar, StreamOf({10, 5, 5}))), ElementsAre(10, 15, 20));
}

TEST(StripedStream, KeepsEachStripAtItsRowsWhenOneBeforeTheLastRunsShort) {
  // Strips of two rows two wide: the second holds a row and a half, the third lies past the end of the file, the
  // last lacks its second row.
  CFileFixture file(ZEB::TByteOrder::LittleEndian, {1, 2, 3, 4, 5, 6, 7, 9, 10});
  const CImagePtr image = file.Describe(2, 8, 1, 8);
  image->GetDescription().strips = {{kHeaderSize, 4}, {kHeaderSize + 4, 3}, {1000, 4}, {kHeaderSize + 7, 2}};
  image->GetDescription().rowsPerStrip = 2;
  EXPECT_THAT(ReadAll(*ZEB::MakeObject<CStripedStream>(image, image->GetDescription().strips)),
              ElementsAre(1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 9, 10));
  // The rows made up are noted, and the row that the last strip lacks is no row of the stream at all.
  EXPECT_EQ(FilledRows(*image), (std::vector<uint64_t>{3, 4, 5}));

  // A row of data units of 2 by 2 pixels holds two rows of pixels, and both are made up.
  CFileFixture units(ZEB::TByteOrder::LittleEndian, {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6});
  const CImagePtr subsampled = units.Describe(2, 6, 3, 8, TPhotometric::eYCbCr);
  subsampled->GetDescription().strips = {{kHeaderSize, 6}, {kHeaderSize + 6, 3}, {kHeaderSize + 9, 6}};
  subsampled->GetDescription().rowsPerStrip = 2;
  EXPECT_THAT(ReadAll(*ZEB::MakeObject<CStripedStream>(subsampled, subsampled->GetDescription().strips)),
              ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 1, 2, 3, 4, 5, 6));
  EXPECT_EQ(FilledRows(*subsampled), (std::vector<uint64_t>{2, 3}));
}

TEST(StripedStream, TakesTheRowsOfTheFirstStripAsTheRowsOfEach) {
  // Three strips of three rows one wide, where RowsPerStrip 4 gives three strips as well: read one after the other.
  CFileFixture wrong(ZEB::TByteOrder::LittleEndian, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  const CImagePtr image = wrong.Describe(1, 9, 1, 8);
  image->GetDescription().strips = {{kHeaderSize, 3}, {kHeaderSize + 3, 3}, {kHeaderSize + 6, 3}};
  image->GetDescription().rowsPerStrip = 4;
  EXPECT_THAT(ReadAll(*ZEB::MakeObject<CStripedStream>(image, image->GetDescription().strips)),
              ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9));
  EXPECT_THAT(FilledRows(*image), IsEmpty());

  // A first strip that holds no whole row says nothing of RowsPerStrip: it is zero, and the next keeps its rows.
  CFileFixture lost(ZEB::TByteOrder::LittleEndian, {1, 2, 3, 4, 5});
  const CImagePtr cut = lost.Describe(1, 6, 1, 8);
  cut->GetDescription().strips = {{1000, 2}, {kHeaderSize, 2}, {kHeaderSize + 2, 2}};
  cut->GetDescription().rowsPerStrip = 2;
  EXPECT_THAT(ReadAll(*ZEB::MakeObject<CStripedStream>(cut, cut->GetDescription().strips)),
              ElementsAre(0, 0, 1, 2, 3, 4));
}

TEST(PlanarStream, InterleavesSamplesOfAnyWidth) {
  // Two planes of 4-bit samples, one strip each; three planes of 1-bit samples three wide.
  CFileFixture nibbles(ZEB::TByteOrder::LittleEndian, {0x12, 0x34, 0xAB, 0xCD});
  const CImagePtr twoPlanes = nibbles.Describe(4, 1, 2, 4);
  twoPlanes->GetDescription().planarConfiguration = ePlanar;
  twoPlanes->GetDescription().extraSamples = {eUnspecifiedSample};
  twoPlanes->GetDescription().strips = {{kHeaderSize, 2}, {kHeaderSize + 2, 2}};
  twoPlanes->GetDescription().rowsPerStrip = 1;
  const auto pixels = ZEB::MakeObject<CPlanarStream>(twoPlanes);
  ASSERT_TRUE(pixels->IsValid());
  EXPECT_THAT(ReadAll(*pixels), ElementsAre(0x1A, 0x2B, 0x3C, 0x4D));

  CFileFixture bits(ZEB::TByteOrder::LittleEndian, {0b10100000, 0b01100000, 0b11100000});
  const CImagePtr threePlanes = bits.Describe(3, 1, 3, 1, TPhotometric::eRGB);
  threePlanes->GetDescription().planarConfiguration = ePlanar;
  threePlanes->GetDescription().strips = {{kHeaderSize, 1}, {kHeaderSize + 1, 1}, {kHeaderSize + 2, 1}};
  threePlanes->GetDescription().rowsPerStrip = 1;
  EXPECT_THAT(ReadAll(*ZEB::MakeObject<CPlanarStream>(threePlanes)), ElementsAre(0b10101111, 0b10000000));

  threePlanes->GetDescription().strips.pop_back();
  EXPECT_FALSE(ZEB::MakeObject<CPlanarStream>(threePlanes)->IsValid());
}

TEST(TiledStream, KeepsTheImageAndNotThePaddingOfItsTiles) {
  // Two tiles of 2 by 2 across an image 3 wide.
  CFileFixture small(ZEB::TByteOrder::LittleEndian, {1, 2, 3, 4, 5, 6, 7, 8});
  const CImagePtr padded = small.Describe(3, 2, 1, 8);
  padded->GetDescription().tiles = {{kHeaderSize, 4}, {kHeaderSize + 4, 4}};
  padded->GetDescription().tileWidth = padded->GetDescription().tileLength = 2;
  EXPECT_THAT(ReadAll(*ZEB::MakeObject<CTiledStream>(padded)), ElementsAre(1, 2, 5, 3, 4, 7));
  EXPECT_THAT(FilledRows(*padded), IsEmpty());

  // A tile a mebibyte wide, of which a short first row is stored: a row of it is held, not a row of tiles (4 GiB).
  const TBytes stored = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
  CFileFixture wide(ZEB::TByteOrder::LittleEndian, stored);
  const CImagePtr narrow = wide.Describe(16, 4096, 1, 8);
  narrow->GetDescription().tiles = {{kHeaderSize, static_cast<uint32_t>(stored.size())}};
  narrow->GetDescription().tileWidth = 1 << 20;
  narrow->GetDescription().tileLength = 4096;
  const auto rows = ZEB::MakeObject<CTiledStream>(narrow);
  ASSERT_TRUE(rows->IsValid());
  TBytes expected(16 * 4096);
  std::ranges::copy(stored, expected.begin());
  EXPECT_EQ(ReadAll(*rows), expected);
}

TEST(TiledStream, LeavesZeroWhatATileLacksAndNotesItsRows) {
  // Two tiles of 2 by 2 across an image 4 wide, the second cut after its first row; then one row of a band by itself.
  CFileFixture file(ZEB::TByteOrder::LittleEndian, {1, 2, 3, 4, 5, 6});
  const CImagePtr cut = file.Describe(4, 2, 1, 8);
  cut->GetDescription().tiles = {{kHeaderSize, 4}, {kHeaderSize + 4, 2}};
  cut->GetDescription().tileWidth = cut->GetDescription().tileLength = 2;
  const auto rows = ZEB::MakeObject<CTiledStream>(cut);
  TBytes row(4);
  EXPECT_EQ(rows->ReadBlock(row), 4u);
  EXPECT_THAT(row, ElementsAre(1, 2, 5, 6));
  EXPECT_EQ(rows->ReadBlock(row), 4u);
  EXPECT_THAT(row, ElementsAre(3, 4, 0, 0));
  EXPECT_EQ(FilledRows(*cut), std::vector<uint64_t>{1});
}

TEST(YCbCrFilter, TurnsDataUnitsIntoRGB) {
  CFileFixture file(ZEB::TByteOrder::LittleEndian);
  const CImagePtr image = file.Describe(2, 2, 3, 8, TPhotometric::eYCbCr);
  // Units of 2 x 2 luma samples and their chroma: grey, and a red beyond the range.
  const std::pair<TBytes, TBytes> cases[] = {
      {{128, 128, 128, 128, 128, 128}, TBytes(12, 128)},
      {{200, 200, 200, 200, 128, 255}, {255, 109, 200, 255, 109, 200, 255, 109, 200, 255, 109, 200}},
  };
  for (const auto& [units, expected] : cases) {
    EXPECT_EQ(ReadAll(*ZEB::MakeObject<CYCbCrDecodeFilter>(StreamOf(units), image)), expected);
  }
}

TEST(SampleConversions, WidenAndExpandWholeSamplesOnly) {
  using enum TPhotometric;
  const struct {
    uint32_t width;
    uint32_t depth;
    TPhotometric photometric;
    TBytes samples;
    TBytes expected;
  } cases[] = {
      // Two 2-bit rows of three gray samples: each row starts at a byte.
      {3, 2, eBlackIsZero, {0b11010000, 0b01110000}, {255, 85, 0, 85, 255, 0}},
      {3, 2, ePalette, {0b11010000}, {3, 1, 0}},
      // A sample that the data cut short is not unpacked.
      {4, 3, eBlackIsZero, {0b11100100}, {255, 36}},
      {2, 12, eBlackIsZero, {0xFF, 0xF0, 0x01}, {0xFF, 0xFF, 0x00, 0x10}},
      {1, 24, eBlackIsZero, {0x56, 0x34, 0x12}, {0x12, 0x34}},
      // A 16-bit sample that misses a byte is white, a 12-bit one has its missing bits set.
      {2, 16, eBlackIsZero, {0x34, 0x12, 0x00}, {0x12, 0x34, 0xFF, 0xFF}},
      {2, 12, eBlackIsZero, {0x00, 0x00}, {0x00, 0x00, 0x0F, 0xF0}},
      // A 24-bit sample counts each missing byte as 255.
      {2, 24, eBlackIsZero, {0, 0, 0, 0x56, 0x34}, {0, 0, 0xFF, 0x34}},
      {2, 32, eBlackIsZero, {0, 0, 0, 0, 0x56, 0x34, 0x12}, {0, 0, 0xFF, 0xFF}},
  };
  for (const auto& [width, depth, photometric, samples, expected] : cases) {
    CFileFixture file(ZEB::TByteOrder::LittleEndian);
    const CImagePtr image = file.Describe(width, 2, 1, depth, photometric);
    const ZEB::CStreamPtr stream = depth < 8 ? ZEB::CStreamPtr(ZEB::MakeObject<CUnpackStream>(StreamOf(samples), image))
                                             : image->CreateIntegerSampleStream(StreamOf(samples));
    EXPECT_EQ(ReadAll(*stream), expected) << depth << " bits";
  }

  CFileFixture doubles(ZEB::TByteOrder::LittleEndian);
  TBytes values(16);
  for (const auto& [index, value] : {std::pair{0, 511.0}, {1, -1.0}}) {
    std::memcpy(&values[index * sizeof(double)], &value, sizeof(double));
  }
  EXPECT_THAT(ReadAll(*doubles.Describe(2, 1, 1, 64)->CreateIntegerSampleStream(StreamOf(values))),
              ElementsAre(0xFF, 0xFF, 0, 0));
}

TEST(SampleConversions, ExpandIndicesThroughTheColorMap) {
  for (const auto order : {ZEB::TByteOrder::LittleEndian, ZEB::TByteOrder::BigEndian}) {
    CFileFixture file(order);
    const CImagePtr bytes = file.Describe(2, 1, 1, 8, TPhotometric::ePalette);
    std::vector<uint32_t>& map = bytes->GetDescription().colorMap;
    map.assign(3 * 256, 0);
    map[1] = 0x1234, map[256 + 1] = 0x5678, map[512 + 1] = 0x9ABC;
    const auto colors = ZEB::MakeObject<CIndexDecodeFilter>(StreamOf({1, 0}), bytes);
    TBytes small(2);
    EXPECT_EQ(colors->ReadBlock(small), 0u);
    EXPECT_THAT(ReadAll(*colors), ElementsAre(0x12, 0x56, 0x9A, 0, 0, 0));

    const CImagePtr words = file.Describe(1, 1, 1, 16, TPhotometric::ePalette);
    words->GetDescription().colorMap.assign(3 * 65536, 0);
    words->GetDescription().colorMap[0x0102] = 0xA1A2;
    const TBytes index = order == ZEB::TByteOrder::BigEndian ? TBytes{1, 2} : TBytes{2, 1};
    EXPECT_THAT(ReadAll(*ZEB::MakeObject<CIndexDecodeFilter>(StreamOf(index), words)),
                ElementsAre(0xA1, 0xA2, 0, 0, 0, 0));
  }
}

}  // namespace
}  // namespace TIFF
