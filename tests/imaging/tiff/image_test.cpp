// SPDX-License-Identifier: Apache-2.0
#include "imaging/tiff/image.h"

#include <gmock/gmock.h>

#include <string>

#include "base/trace_capture.h"
#include "imaging/tiff/document.h"
#include "imaging/tiff/tiff_file.h"
#include "streams/filters/flate.h"
#include "streams/filters/lzw.h"
#include "streams/filters/prediction.h"
#include "streams/memory_stream.h"
#include "support/command.h"
#include "support/files.h"

namespace TIFF {
namespace {

using Testing::CField;
using Testing::CTiffFile;
using testing::ElementsAre;
using Testing::Encode;
using testing::HasSubstr;

CField Long(TTag tag, uint32_t value) { return {tag, TFieldType::eLong, {value}}; }
CField Short(TTag tag, std::vector<uint32_t> values) { return {tag, TFieldType::eShort, std::move(values)}; }

// A pixel of so many samples and bits, in one strip.
std::vector<CField> Pixel(TPhotometric photometric, uint32_t samples, uint32_t bits) {
  return {Long(TTag::eImageWidth, 1), Long(TTag::eImageLength, 1), Short(TTag::eBitsPerSample, {bits}),
          Short(TTag::ePhotometric, {static_cast<uint32_t>(photometric)}), Short(TTag::eSamplesPerPixel, {samples})};
}

std::vector<CField> With(std::vector<CField> fields, const std::vector<CField>& more) {
  fields.insert(fields.end(), more.begin(), more.end());
  return fields;
}

struct CReading {
  ZEB::CObjectPtr<CDocument> document;
  ZEB::CObjectPtr<CPage> page;
  std::string trace;
};

CReading ReadPage(const std::vector<CField>& fields, std::string_view strip = "abcdefgh",
                  ZEB::TByteOrder order = ZEB::TByteOrder::LittleEndian) {
  const Support::CTraceCapture trace;
  CReading reading;
  reading.document = ZEB::MakeObject<CDocument>(
      ZEB::MakeObject<ZEB::CMemoryStream>(CTiffFile(order).AddPage(fields, strip).GetBytes()), nullptr,
      CDocument::TMode::eRead);
  reading.page = reading.document->GetPage(1);
  reading.trace = trace.Read();
  return reading;
}

TEST(TiffImage, RepairsTheColourModelItsTagsGetWrong) {
  using enum TPhotometric;
  const uint32_t kOld = static_cast<uint32_t>(TCompression::eOldJPEG);
  const uint32_t kJPEG = static_cast<uint32_t>(TCompression::eJPEG);
  const struct {
    std::vector<CField> fields;
    TPhotometric photometric;
    uint32_t samples;
    std::vector<uint32_t> extras;
    bool isValid;
    std::string trace;
  } cases[] = {
      {Pixel(eBlackIsZero, 3, 8), eRGB, 3, {}, true, "Wrong photometric tag. Should be RGB."},
      {Pixel(eRGB, 4, 8), eRGB, 4, {eUnspecifiedSample}, true, ""},
      {Pixel(eRGB, 5, 8), eRGB, 5, {eUnspecifiedSample, eUnspecifiedSample}, true, ""},
      // A count of samples that leaves out the colours; fewer samples than colours otherwise.
      {With(Pixel(eRGB, 1, 8), {Short(TTag::eExtraSamples, {eUnassociatedAlpha})}), eRGB, 4, {2}, true, ""},
      {Pixel(eRGB, 2, 8), eRGB, 2, {}, false, ""},
      {With(Pixel(eRGB, 2, 8), {Short(TTag::eExtraSamples, {eUnassociatedAlpha})}), eRGB, 2, {2}, false, ""},
      // Grey JPEG data of the old kind are JFIF data, where black is zero; those of the new kind keep their tag.
      {With(Pixel(eWhiteIsZero, 1, 8), {Short(TTag::eCompression, {kOld})}),
       eBlackIsZero,
       1,
       {},
       true,
       "Wrong photometric tag. Should be black_is_zero."},
      {With(Pixel(eWhiteIsZero, 1, 8), {Short(TTag::eCompression, {kJPEG})}), eWhiteIsZero, 1, {}, true, ""},
      {With(Pixel(eWhiteIsZero, 1, 1), {Short(TTag::eCompression, {kJPEG})}), eWhiteIsZero, 1, {}, false, ""},
      {With(Pixel(eWhiteIsZero, 1, 8), {Short(TTag::eCompression, {4})}), eWhiteIsZero, 1, {}, false, ""},
      {Pixel(eBlackIsZero, 1, 8), eBlackIsZero, 1, {}, true, "Missing compression tag"},
      {Pixel(eTransparencyMask, 2, 8), eTransparencyMask, 1, {}, true, ""},
      // Old-style JPEG data that cannot be rebuilt.
      {With(Pixel(eRGB, 3, 8), {Short(TTag::eCompression, {kOld})}), eRGB, 3, {}, false, ""},
  };
  for (const auto& [fields, photometric, samples, extras, isValid, trace] : cases) {
    SCOPED_TRACE(testing::PrintToString(fields.size()) + " fields, photometric " +
                 std::to_string(static_cast<int>(photometric)));
    const CReading reading = ReadPage(fields);
    if (!reading.page) {
      EXPECT_FALSE(isValid);
      continue;
    }
    const CDescription& image = reading.page->GetDescription();
    EXPECT_EQ(image.photometric, photometric);
    EXPECT_EQ(image.samplesPerPixel, samples);
    EXPECT_EQ(image.extraSamples, extras);
    EXPECT_EQ(reading.page->IsValid(), isValid);
    if (!isValid) {
      EXPECT_FALSE(reading.page->GetSampleStream());
    }
    if (!trace.empty()) {
      EXPECT_THAT(reading.trace, HasSubstr(trace));
    }
  }
  EXPECT_EQ(ReadPage(Pixel(eBlackIsZero, 3, 8)).page->GetValue(TTag::ePhotometric), 2u);
}

TEST(TiffImage, GivesAPaletteWithoutColourMapARamp) {
  const CReading reading = ReadPage(Pixel(TPhotometric::ePalette, 1, 2));
  ASSERT_TRUE(reading.page);
  EXPECT_THAT(reading.page->GetDescription().colorMap, ElementsAre(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3));
  EXPECT_THAT(reading.trace, HasSubstr("Missing color map tag"));

  // A map of 3 x 2^24 entries is more than an index needs.
  EXPECT_FALSE(ReadPage(Pixel(TPhotometric::ePalette, 1, 24)).page);
  const std::vector<CField> longMap = {{TTag::eColorMap, TFieldType::eShort, std::vector<uint32_t>(40, 0x1234)}};
  EXPECT_EQ(ReadPage(With(Pixel(TPhotometric::ePalette, 1, 2), longMap)).page->GetDescription().colorMap.size(), 12u);
}

TEST(TiffImage, TakesItsLayoutFromTheTags) {
  const std::vector<CField> perCentimetre = {{TTag::eXResolution, TFieldType::eRational, {11811, 100}},
                                             {TTag::eYResolution, TFieldType::eRational, {600, 1}},
                                             Short(TTag::eResolutionUnit, {eCentimetre})};
  const CDescription measured =
      ReadPage(With(Pixel(TPhotometric::eBlackIsZero, 1, 8), perCentimetre)).page->GetDescription();
  EXPECT_NEAR(measured.xResolution, 300, 0.01);
  EXPECT_NEAR(measured.yResolution, 1524, 0.01);

  // Tiles under the tags of strips.
  const std::vector<CField> tiles = {Long(TTag::eTileWidth, 16), Long(TTag::eTileLength, 16)};
  const CDescription tiled = ReadPage(With(Pixel(TPhotometric::eBlackIsZero, 1, 8), tiles)).page->GetDescription();
  EXPECT_EQ(tiled.tiles.size(), 1u);
  EXPECT_TRUE(tiled.strips.empty());

  // Strips of more rows than the image has.
  std::vector<CField> strips = Pixel(TPhotometric::eBlackIsZero, 1, 8);
  strips[1] = Long(TTag::eImageLength, 2);
  strips.push_back(Long(TTag::eRowsPerStrip, 1000));
  strips.push_back({TTag::eStripOffsets, TFieldType::eLong, {8, 9}});
  strips.push_back({TTag::eStripByteCounts, TFieldType::eLong, {1, 1}});
  const CReading reading = ReadPage(strips, "ab");
  EXPECT_EQ(reading.page->GetDescription().rowsPerStrip, 2u);
  std::vector<uint8_t> rows;
  ASSERT_TRUE(reading.page->GetSampleStream()->ReadToEnd(rows));
  EXPECT_EQ(ZEB::AsText(rows), "ab");

  // Without RowsPerStrip, the strips of each plane share the image's rows between them.
  std::vector<CField> planes = Pixel(TPhotometric::eRGB, 3, 8);
  planes[1] = Long(TTag::eImageLength, 4);
  planes.push_back(Short(TTag::ePlanarConfiguration, {ePlanar}));
  planes.push_back({TTag::eStripOffsets, TFieldType::eLong, {8, 10, 12, 14, 16, 18}});
  planes.push_back({TTag::eStripByteCounts, TFieldType::eLong, {2, 2, 2, 2, 2, 2}});
  const CReading planar = ReadPage(planes, "abcdefghijkl");
  EXPECT_EQ(planar.page->GetDescription().rowsPerStrip, 2u);
  ASSERT_TRUE(planar.page->GetSampleStream()->ReadToEnd(rows));
  EXPECT_EQ(ZEB::AsText(rows), "aeibfjcgkdhl");

  // A strip of no bytes holds no rows, not the rest of the file.
  std::vector<CField> empty = Pixel(TPhotometric::eBlackIsZero, 1, 8);
  empty.push_back(Long(TTag::eStripOffsets, 8));
  empty.push_back(Long(TTag::eStripByteCounts, 0));
  const CReading nothing = ReadPage(empty, "abcdefgh");
  ASSERT_TRUE(nothing.page->GetSampleStream()->ReadToEnd(rows));
  EXPECT_TRUE(rows.empty());
}

std::string BytesOf(const ZEB::CStreamPtr& stream) {
  std::vector<uint8_t> bytes;
  return stream && stream->ReadToEnd(bytes) ? std::string(ZEB::AsText(bytes)) : "";
}

std::string ReverseBits(std::string bytes) {
  for (char& byte : bytes) {
    uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit) reversed |= ((static_cast<uint8_t>(byte) >> bit) & 1) << (7 - bit);
    byte = static_cast<char>(reversed);
  }
  return bytes;
}

// Rows of so many pixels, compressed with LZW or Deflate after horizontal differencing.
std::vector<CField> Predicted(uint32_t width, uint32_t height, uint32_t samples, uint32_t bits,
                              TCompression compression, uint32_t predictor = eHorizontalDifferences) {
  const TPhotometric photometric = samples == 3 ? TPhotometric::eRGB : TPhotometric::eBlackIsZero;
  return {Long(TTag::eImageWidth, width),
          Long(TTag::eImageLength, height),
          Short(TTag::eBitsPerSample, std::vector<uint32_t>(samples, bits)),
          Short(TTag::eCompression, {static_cast<uint32_t>(compression)}),
          Short(TTag::ePhotometric, {static_cast<uint32_t>(photometric)}),
          Short(TTag::eSamplesPerPixel, {samples}),
          Short(TTag::ePredictor, {predictor})};
}

// Each sample is the difference to the same sample of the pixel before, modulo 2^BitsPerSample: packed from the most
// significant bit, or in the file's byte order. The bits after the last pixel of a row are no sample.
TEST(TiffImage, UndoesThePredictorOfSamplesThatKeepToTheirBytes) {
  using namespace std::string_literals;
  using enum ZEB::TByteOrder;
  const struct {
    uint32_t bits;
    uint32_t samples;
    uint32_t width;
    ZEB::TByteOrder order;
    std::string differences;
    std::string pixels;
  } cases[] = {
      // Rows 1 0 1 1 0 and 0 1 1 1 1, followed by 101 and 000.
      {1, 1, 5, LittleEndian, "\xED\x40", "\xB5\x78"},
      // 101 110 011, followed by 0101010.
      {1, 3, 3, LittleEndian, "\xAE\xAA", "\xB9\xAA"},
      // 1 3 2, followed by 01.
      {2, 1, 3, BigEndian, "\x6D", "\x79"},
      // 2 0 1 3 3 2 0, followed by 11; 3 3 3 3 3 3 3, followed by 00.
      {2, 1, 7, LittleEndian, "\xA6\x3B\xC0\x00"s, "\x87\xE3\xFF\xFC"},
      // 1 2 3, 4 0 F, 0 F 1, followed by A.
      {4, 3, 3, LittleEndian, "\x12\x33\xEC\xCF\x2A", "\x12\x34\x0F\x0F\x1A"},
      // 0102 FFFF 0001.
      {16, 1, 3, LittleEndian, "\x02\x01\xFD\xFE\x02\x00"s, "\x02\x01\xFF\xFF\x01\x00"s},
      {16, 1, 3, BigEndian, "\x01\x02\xFE\xFD\x00\x02"s, "\x01\x02\xFF\xFF\x00\x01"s},
      // 0001 8000 FFFF, 0003 7FFF 0000.
      {16, 3, 2, LittleEndian, "\x01\x00\x00\x80\xFF\xFF\x02\x00\xFF\xFF\x01\x00"s,
       "\x01\x00\x00\x80\xFF\xFF\x03\x00\xFF\x7F\x00\x00"s},
      // 563412 12CE8A.
      {24, 1, 2, LittleEndian, "\x12\x34\x56\x78\x9A\xBC", "\x12\x34\x56\x8A\xCE\x12"},
      // 000000FF 00000100 FFFFFFFF: the carry goes to the next byte.
      {32, 1, 3, LittleEndian, "\xFF\x00\x00\x00\x01\x00\x00\x00\xFF\xFE\xFF\xFF"s,
       "\xFF\x00\x00\x00\x00\x01\x00\x00\xFF\xFF\xFF\xFF"s},
      {32, 1, 3, BigEndian, "\x00\x00\x00\xFF\x00\x00\x00\x01\xFF\xFF\xFE\xFF"s,
       "\x00\x00\x00\xFF\x00\x00\x01\x00\xFF\xFF\xFF\xFF"s},
      // FFFFFFFFFFFFFFFF 0000000000000001.
      {64, 1, 2, BigEndian, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x00\x00\x00\x02"s,
       "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x00\x00\x00\x01"s},
  };
  for (const auto& [bits, samples, width, order, differences, pixels] : cases) {
    const auto height = static_cast<uint32_t>(differences.size() / ((width * samples * bits + 7) / 8));
    for (const TCompression compression : {TCompression::eDeflate, TCompression::eLZW}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << samples << " samples, compression "
                                      << static_cast<int>(compression));
      const std::string strip = compression == TCompression::eLZW ? Encode<ZEB::CLZWEncodeFilter>(differences)
                                                                  : Encode<ZEB::CFlateEncodeFilter>(differences);
      const CReading reading = ReadPage(Predicted(width, height, samples, bits, compression), strip, order);
      ASSERT_TRUE(reading.page && reading.page->IsValid());
      EXPECT_EQ(BytesOf(reading.page->GetSampleStream()), pixels);
    }
  }
}

// Rows whose predictor cannot be undone are no rows; those that have no predictor to undo come as they are.
TEST(TiffImage, ReadsNoRowsWhosePredictorItCannotUndo) {
  using namespace std::string_literals;
  const std::string rows = "\x12\x34\x56\x78\x9A\xBC"s;
  const struct {
    std::vector<CField> fields;
    std::string rows;
    std::string trace;
  } cases[] = {
      {Predicted(4, 1, 1, 12, TCompression::eDeflate), "", "Predictor 2 on 12 bits per sample cannot be undone."},
      {Predicted(3, 1, 1, 16, TCompression::eDeflate, 3), "", "Predictor 3 on 16 bits per sample cannot be undone."},
      {Predicted(2, 1, 3, 8, TCompression::eDeflate, 34892), "",
       "Predictor 34892 on 8 bits per sample cannot be undone."},
      {Predicted(6, 1, 1, 8, TCompression::eDeflate, eNoPrediction), rows, ""},
      {Predicted(6, 1, 1, 8, TCompression::eDeflate, 0), rows, ""},
  };
  for (const auto& [fields, expected, message] : cases) {
    const CReading reading = ReadPage(fields, Encode<ZEB::CFlateEncodeFilter>(rows));
    ASSERT_TRUE(reading.page && reading.page->IsValid());
    const Support::CTraceCapture trace;
    const ZEB::CStreamPtr samples = reading.page->GetSampleStream();
    EXPECT_EQ(BytesOf(samples), expected) << message;
    EXPECT_EQ(!samples, !message.empty()) << message;
    if (!message.empty()) {
      EXPECT_THAT(trace.Read(), HasSubstr(message));
    }
  }

  // Nor does the predictor stand for anything without LZW or Deflate.
  const CReading plain = ReadPage(Predicted(3, 1, 1, 16, TCompression::eNone, 3), rows);
  EXPECT_EQ(BytesOf(plain.page->GetSampleStream()), rows);
}

// The rows of a strip are the differences that the PDF filter of the same parameters undoes, whatever the depth. The
// PDF filter holds to what qpdf makes of them; its samples of 16 bits are big-endian.
TEST(TiffImage, UndoesThePredictorAsThePdfFilterDoes) {
  for (const uint32_t bits : {1, 2, 4, 8, 16}) {
    for (const uint32_t samples : {1, 3}) {
      for (const uint32_t width : {5, 13}) {
        SCOPED_TRACE(testing::Message() << bits << " bits, " << samples << " samples, " << width << " pixels");
        constexpr uint32_t kHeight = 3;
        std::string differences((width * samples * bits + 7) / 8 * kHeight, '\0');
        for (size_t i = 0; i < differences.size(); ++i) differences[i] = static_cast<char>(i * 7919 % 251);
        const ZEB::CPredictionParameters parameters{.predictor = eHorizontalDifferences,
                                                    .colors = static_cast<int32_t>(samples),
                                                    .columns = static_cast<int32_t>(width),
                                                    .bitsPerComponent = static_cast<int32_t>(bits)};
        const std::string expected = BytesOf(ZEB::MakeObject<ZEB::CPredictionDecodeFilter>(
            ZEB::MakeObject<ZEB::CMemoryStream>(differences), parameters));
        ASSERT_EQ(expected.size(), differences.size());
        const CReading reading = ReadPage(Predicted(width, kHeight, samples, bits, TCompression::eLZW),
                                          Encode<ZEB::CLZWEncodeFilter>(differences), ZEB::TByteOrder::BigEndian);
        EXPECT_EQ(BytesOf(reading.page->GetSampleStream()), expected);
      }
    }
  }
}

// Floating-point and complex samples would come out as other pixels if they were read as integers.
TEST(TiffImage, ReadsNoSamplesThatAreNotIntegers) {
  using namespace std::string_literals;
  const std::string rows = "\x00\x00\x80\x3F\x00\x00\x00\x3F"s;
  for (const uint32_t format : {0, 1, 2, 4, 3, 5, 6}) {
    std::vector<CField> fields = Predicted(2, 1, 1, 32, TCompression::eNone, 0);
    if (format != 0) fields.push_back(Short(TTag::eSampleFormat, {format}));
    const CReading reading = ReadPage(fields, rows);
    ASSERT_TRUE(reading.page && reading.page->IsValid());
    const Support::CTraceCapture trace;
    const bool isInteger = format != 3 && format != 5 && format != 6;
    EXPECT_EQ(BytesOf(reading.page->GetSampleStream()), isInteger ? rows : "") << format;
    EXPECT_EQ(trace.Read().find("Samples of format " + std::to_string(format) +
                                " are not integers and cannot be read.") != std::string::npos,
              !isInteger)
        << format;
  }
}

// A folder that holds a grey map "g" of 37 by 21 pixels, in which the tools of the shell make the files.
class CScans {
 public:
  CScans() {
    std::string noise = "P5 37 21 255\n";
    for (int i = 0; i < 37 * 21; ++i) noise += static_cast<char>(i * 7919 % 251);
    m_folder.Write("g", noise);
  }

  std::string Shell(const std::string& line) const {
    return Support::OutputOf("sh", "set -e; cd " + m_folder.Path() + "; " + line);
  }

 private:
  Support::CTempDir m_folder;
};

// The first page of a file, through one of its streams.
std::string ReadThrough(const std::string& file, ZEB::CStreamPtr (CPage::*stream)()) {
  const auto document =
      ZEB::MakeObject<CDocument>(ZEB::MakeObject<ZEB::CMemoryStream>(file), nullptr, CDocument::TMode::eRead);
  const ZEB::CObjectPtr<CPage> page = document->GetPage(1);
  return page ? BytesOf(((*page).*stream)()) : "no page";
}

// The bytes of the first strip of the first page.
std::string FirstStripOf(const std::string& file) {
  const auto document =
      ZEB::MakeObject<CDocument>(ZEB::MakeObject<ZEB::CMemoryStream>(file), nullptr, CDocument::TMode::eRead);
  const CExtent strip = document->GetPage(1)->GetDescription().strips.at(0);
  return file.substr(strip.offset, strip.size);
}

// Samples of 32 and 64 bits that libtiff has differenced and compressed, in either byte order, read as the same
// samples stored as they are.
TEST(TiffImage, UndoesThePredictorOfWideSamplesAsLibtiffWritesIt) {
  const Support::CTempDir folder;
  for (const uint32_t bits : {32, 64}) {
    std::string samples(5 * 3 * bits / 8, '\0');
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(i * 7919 % 251);
    folder.Write("s", CTiffFile().AddPage(Predicted(5, 3, 1, bits, TCompression::eNone, 0), samples).GetBytes());
    for (const std::string order : {"-L", "-B"}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << order);
      const auto read = [&](const std::string& compression) {
        const std::string command = "tiffcp " + order + " " + compression + " s t; cat t";
        return ReadThrough(Support::OutputOf("sh", "set -e; cd " + folder.Path() + "; " + command),
                           &CPage::GetSampleStream);
      };
      const std::string stored = read("-c none");
      ASSERT_EQ(stored.size(), samples.size());
      EXPECT_EQ(read("-c lzw:2"), stored);
      EXPECT_EQ(read("-c zip:2 -r 2"), stored);
    }
  }
}

// A strip of YCbCr data units, two by two pixels each, differenced by the bytes of each row of pixels, half a row of
// data units, as libtiff reads them (its RGB of the strip is that of the same strip stored as it is); a tile is
// differenced by its rows of data units.
TEST(TiffImage, UndoesThePredictorOfDataUnitsByTheBytesOfARowOfPixels) {
  constexpr uint32_t kWidth = 8;
  constexpr uint32_t kHeight = 4;
  constexpr size_t kUnitRowSize = kWidth / 2 * 6;
  std::string units(kUnitRowSize * kHeight / 2, '\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char>(i * 7919 % 251);
  const auto difference = [&](size_t rowSize) {
    std::string differences = units;
    for (size_t row = 0; row < units.size(); row += rowSize) {
      for (size_t i = row + 3; i < row + rowSize; ++i) differences[i] = static_cast<char>(units[i] - units[i - 3]);
    }
    return differences;
  };
  const auto page = [&](TCompression compression, uint32_t predictor, std::vector<CField> layout) {
    std::vector<CField> fields = Predicted(kWidth, kHeight, 3, 8, compression, predictor);
    fields[4] = Short(TTag::ePhotometric, {static_cast<uint32_t>(TPhotometric::eYCbCr)});
    fields.push_back(Short(TTag::eYCbCrSubSampling, {2, 2}));
    fields.insert(fields.end(), layout.begin(), layout.end());
    return fields;
  };
  const auto file = [&](const std::vector<CField>& fields, std::string_view strip) {
    return CTiffFile().AddPage(fields, strip).GetBytes();
  };
  const std::string stored = file(page(TCompression::eNone, 0, {}), units);
  const std::string predicted = file(page(TCompression::eDeflate, eHorizontalDifferences, {}),
                                     Encode<ZEB::CFlateEncodeFilter>(difference(kUnitRowSize / 2)));

  const Support::CTempDir folder;
  const auto libtiff = [&](const std::string& tiff) {
    folder.Write("y", tiff);
    return Support::OutputOf("sh", "set -e; cd " + folder.Path() + "; tiff2rgba -c none y r; cat r");
  };
  ASSERT_TRUE(libtiff(predicted) == libtiff(stored));

  const std::string rgb = ReadThrough(stored, &CPage::GetSampleStream);
  ASSERT_EQ(rgb.size(), size_t{kWidth} * kHeight * 3);
  EXPECT_EQ(ReadThrough(predicted, &CPage::GetSampleStream), rgb);
  const std::string tile = file(page(TCompression::eDeflate, eHorizontalDifferences,
                                     {Long(TTag::eTileWidth, kWidth), Long(TTag::eTileLength, kHeight)}),
                                Encode<ZEB::CFlateEncodeFilter>(difference(kUnitRowSize)));
  EXPECT_EQ(ReadThrough(tile, &CPage::GetSampleStream), rgb);

  // Data units of no rows give no rows.
  std::vector<CField> flat = page(TCompression::eDeflate, eHorizontalDifferences, {});
  flat[7] = Short(TTag::eYCbCrSubSampling, {2, 0});
  EXPECT_EQ(ReadThrough(file(flat, Encode<ZEB::CFlateEncodeFilter>(units)), &CPage::GetSampleStream), "");
}

TEST(TiffImage, HandsOverCompressedDataThatDecodeWhole) {
  const CScans scans;
  const auto shell = [&](const std::string& line) { return scans.Shell(line); };
  const auto compressed = [](const std::string& file) { return ReadThrough(file, &CPage::GetCompressedStream); };

  const std::string g4 = shell("pgmtopbm -threshold g >b; pamtotiff -g4 b >t; tiffcp -c g4 -r 21 t u; cat u");
  const std::string data = FirstStripOf(g4);
  EXPECT_EQ(compressed(g4), data);
  // Stored least significant bit first, handed over the other way round.
  const std::string reversed = shell("tiffcp -f lsb2msb -c g4 -r 21 t v; cat v");
  ASSERT_EQ(FirstStripOf(reversed), ReverseBits(data));
  EXPECT_EQ(compressed(reversed), data);

  const std::vector<CField> fax = {Long(TTag::eImageWidth, 37), Long(TTag::eImageLength, 21),
                                   Short(TTag::eCompression, {4}), Short(TTag::ePhotometric, {0})};
  EXPECT_EQ(compressed(CTiffFile().AddPage(fax, data).GetBytes()), data);
  EXPECT_EQ(compressed(CTiffFile().AddPage(fax, data.substr(0, data.size() / 2)).GetBytes()), "");

  // Data that no decoder can even start on are not handed over as they stand.
  const std::vector<CField> broken = {Long(TTag::eImageWidth, 37),      Long(TTag::eImageLength, 21),
                                      Short(TTag::eBitsPerSample, {8}), Short(TTag::eSamplesPerPixel, {1}),
                                      Short(TTag::eCompression, {7}),   Short(TTag::ePhotometric, {1})};
  EXPECT_EQ(compressed(CTiffFile().AddPage(broken, "no JPEG stream at all").GetBytes()), "");

  // A tile that reaches beyond the image.
  const std::string tile = "pamtotiff -g4 >s; tiffcp -c g4 -t -w 16 -l 16 s w; cat w";
  EXPECT_NE(compressed(shell("pamcut -height 16 -width 16 b | " + tile)), "");
  EXPECT_EQ(compressed(shell("pamcut -height 10 -width 16 b | " + tile)), "");

  // JPEG data whose tables stand apart decode, but cannot be handed over.
  const std::string tables = shell("pamtotiff g >s; tiffcp -c jpeg s j; cat j");
  EXPECT_EQ(compressed(tables), "");
  const auto jpeg =
      ZEB::MakeObject<CDocument>(ZEB::MakeObject<ZEB::CMemoryStream>(tables), nullptr, CDocument::TMode::eRead);
  EXPECT_EQ(BytesOf(jpeg->GetPage(1)->GetSampleStream()).size(), 37u * 21);

  // An old-style page whose strip is a whole JPEG stream, without its JFIF segment.
  const std::string whole = shell("cjpeg -grayscale g");
  const std::vector<CField> old = {Long(TTag::eImageWidth, 37), Long(TTag::eImageLength, 21),
                                   Short(TTag::eBitsPerSample, {8}), Short(TTag::eCompression, {6}),
                                   Short(TTag::ePhotometric, {1})};
  ASSERT_EQ(whole.substr(2, 2), "\xFF\xE0");
  EXPECT_EQ(compressed(CTiffFile().AddPage(old, whole).GetBytes()), whole.substr(0, 2) + whole.substr(20));
}

// A JPEGTables entry of no bytes holds no tables: the strips, which carry their own, decode.
TEST(TiffImage, TakesATagOfNoValuesForNoData) {
  const CScans scans;
  const std::string jpeg = scans.Shell("cjpeg -grayscale g");
  const std::vector<CField> fields = {Long(TTag::eImageWidth, 37),
                                      Long(TTag::eImageLength, 21),
                                      Short(TTag::eBitsPerSample, {8}),
                                      Short(TTag::eSamplesPerPixel, {1}),
                                      Short(TTag::eCompression, {7}),
                                      Short(TTag::ePhotometric, {1}),
                                      {TTag::eJPEGTables, TFieldType::eUndefined, {}}};
  const CReading reading = ReadPage(fields, jpeg);
  ASSERT_TRUE(reading.page);
  EXPECT_EQ(BytesOf(reading.page->GetSampleStream()).size(), 37u * 21);
  EXPECT_FALSE(reading.page->GetTagStream(TTag::eJPEGTables));
}

// Two-dimensional fax data of a palette page, and a single tile wider than its image, decode to the image's rows.
TEST(TiffImage, DecodesBitmapsWhateverTheirColourModelOrTiling) {
  const CScans scans;
  const auto shell = [&](const std::string& line) { return scans.Shell(line); };
  const auto samples = [](const std::string& file) { return ReadThrough(file, &CPage::GetSampleStream); };

  const std::string twoDimensional = shell("pgmtopbm -threshold g >b; pamtotiff -g3 -2d b");
  std::vector<uint32_t> ramp;
  for (uint32_t i = 0; i < 6; ++i) ramp.push_back(i % 2 * 65535);
  const std::vector<CField> palette = {Long(TTag::eImageWidth, 37),    Long(TTag::eImageLength, 21),
                                       Short(TTag::eCompression, {3}), Short(TTag::ePhotometric, {3}),
                                       Long(TTag::eT4Options, 1),      Short(TTag::eColorMap, ramp)};
  const std::string bitmap = shell("cat b");
  EXPECT_EQ(samples(CTiffFile().AddPage(palette, FirstStripOf(twoDimensional)).GetBytes()),
            bitmap.substr(bitmap.size() - 21 * 5));

  // Bits of a row beyond the image's width do not count.
  const std::string cut = shell("pamcut -width 10 -height 10 b");
  std::string tiled =
      samples(shell("pamcut -width 10 -height 10 b | pamtotiff -g4 >s; tiffcp -c g4 -t -w 16 -l 16 s w; cat w"));
  ASSERT_EQ(tiled.size(), 10u * 2);
  for (size_t i = 1; i < tiled.size(); i += 2) tiled[i] = static_cast<char>(tiled[i] & 0xC0);
  EXPECT_EQ(tiled, cut.substr(cut.size() - 10 * 2));
}

}  // namespace
}  // namespace TIFF
