// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/dct.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "streams/test_streams.h"
#include "support/command.h"
#include "support/error_collector.h"
#include "support/heap.h"

namespace ZEB {
namespace {

using namespace Support;
using namespace std::string_literals;

constexpr uint32_t kWidth = 203;
constexpr uint32_t kHeight = 150;
constexpr size_t kRowSize = 3 * kWidth;
constexpr CDCTParameters kRgb{.width = kWidth, .height = kHeight, .components = 3, .colorSpace = JpegColorSpace::RGB};
const std::string kPixels = MixedData(kRowSize * kHeight);

std::string Cjpeg(const std::string& options = "") {
  return OutputOf("cjpeg " + options, "P6 203 150 255\n" + kPixels);
}

std::string Djpeg(std::string_view jpeg) {
  const std::string image = OutputOf("djpeg -pnm", jpeg);
  return image.substr(image.find("255\n") + 4);
}

CObjectPtr<CDCTDecodeFilter> Decoder(std::string_view jpeg, const CDCTParameters& parameters = {},
                                     IErrorContext* errors = nullptr) {
  return MakeObject<CDCTDecodeFilter>(StreamOf(jpeg), parameters, errors);
}

TEST(DctDecoding, AgreesWithDjpeg) {
  for (const std::string options : {"", "-progressive", "-grayscale", "-rgb", "-arithmetic", "-restart 1"}) {
    SCOPED_TRACE(options);
    const std::string jpeg = Cjpeg(options);
    const std::string expected = Djpeg(jpeg);
    const std::string longComment = "\xFF\xFE\x50\x02" + std::string(0x5000, '\xFF');
    CErrorCollector errors;
    auto filter = Decoder("junk" + jpeg.substr(0, 2) + longComment + jpeg.substr(2), {}, &errors);
    EXPECT_EQ(filter->GetLength(), std::ssize(expected));
    EXPECT_EQ(filter->GetParameters().arithmeticCoding, options == "-arithmetic");
    EXPECT_TRUE(Drain(filter, filter->GetBlockSize()) == expected);
    EXPECT_TRUE(filter->Seek(1000));
    EXPECT_TRUE(Drain(filter, 1) == expected.substr(1000));
    EXPECT_TRUE(filter->Seek(1));
    filter.Release();
    EXPECT_TRUE(errors.Codes().empty());
  }
}

TEST(DctDecoding, TakesTablesFromAnotherStream) {
  const std::string jpeg = Cjpeg();
  const size_t frame = jpeg.find("\xFF\xC0");
  const auto filter = MakeObject<CDCTDecodeFilter>(StreamOf("\xFF\xD8" + jpeg.substr(frame)), CDCTParameters{}, nullptr,
                                                   StreamOf(jpeg.substr(0, frame) + "\xFF\xD9"));
  EXPECT_TRUE(Drain(filter) == Djpeg(jpeg));
  EXPECT_TRUE(Text(ReadAll(filter).value()) == Djpeg(jpeg));
}

TEST(DctDecoding, ColorTransformCountsOnlyWithoutAnAdobeMarker) {
  const std::string plain = Cjpeg();
  EXPECT_TRUE(Drain(Decoder(plain, {.colorTransform = 1})) == Djpeg(plain));
  const auto untransformed = Decoder(plain, {.colorTransform = 0});
  const std::string samples = Drain(untransformed);
  EXPECT_FALSE(samples == Djpeg(plain));
  EXPECT_TRUE(Text(ReadAll(untransformed).value()) == samples);

  const std::string marked = Cjpeg("-rgb");
  const auto filter = Decoder(marked, {.colorTransform = 1});
  EXPECT_EQ(filter->GetParameters().colorTransform, 0);
  EXPECT_TRUE(Drain(filter) == Djpeg(marked));
}

TEST(DctDecoding, FindsTheResolution) {
  std::string jfif = Cjpeg();
  jfif.replace(jfif.find("JFIF") + 7, 5, "\x02\0\x76\0\x64"s);
  EXPECT_DOUBLE_EQ(Decoder(jfif)->GetParameters().xResolution, 299.72);
  EXPECT_DOUBLE_EQ(Decoder(jfif)->GetParameters().yResolution, 254);

  const std::string bare = Encode<CDCTEncodeFilter>(kPixels, kRgb);
  EXPECT_EQ(Decoder(bare)->GetParameters().xResolution, 0);
  for (const std::string order : {"II", "MM"}) {
    const std::string tags =
        " -n -EXIF:XResolution=100 -EXIF:YResolution=50 -EXIF:ResolutionUnit=3 -EXIF:Orientation=6 -";
    const CDCTParameters found = Decoder(OutputOf("exiftool -ExifByteOrder=" + order + tags, bare))->GetParameters();
    EXPECT_DOUBLE_EQ(found.xResolution, 254);
    EXPECT_DOUBLE_EQ(found.yResolution, 127);
    EXPECT_EQ(found.orientation, 6u);
  }
}

TEST(DctDecoding, ReportsDamageButNotTruncation) {
  const std::string jpeg = Cjpeg();
  CErrorCollector errors;
  const std::string rows = Drain(Decoder(jpeg.substr(0, jpeg.size() / 2), {}, &errors));
  EXPECT_TRUE(!rows.empty() && rows.size() % kRowSize == 0 && Djpeg(jpeg).starts_with(rows));

  const std::string padded = std::string(jpeg).insert(jpeg.find("\xFF\xC0"), "xyz");
  Decoder(padded, {}, &errors);
  EXPECT_TRUE(errors.Codes().empty());
  Decoder(padded, {.reportAllWarnings = true}, &errors);

  const auto broken = Decoder("\xFF\x01 not a JPEG", {}, &errors);
  EXPECT_FALSE(broken->HasDecompressor() || broken->Reset());
  EXPECT_EQ(Drain(broken), "");
  ASSERT_EQ(errors.Codes(), (std::vector<uint32_t>{SVAL_W_JPEG_EXTRANEOUS_DATA, JPEG_E_JERR_NO_SOI}));
  EXPECT_EQ(errors.Errors()[1]->GetMessage(), u"Not a JPEG file: starts with 0xff 0x01");
}

// Where the data end, djpeg makes up the end of the image, warns and draws what has arrived, as readers do.
std::string DrawnByDjpeg(std::string_view jpeg) {
  const std::string image = RunCommand("djpeg -pnm", jpeg).output;
  return image.substr(image.find("255\n") + 4);
}

// Rows as many as the whole image has, those that djpeg draws, also after a seek, and no report.
void ExpectDrawnAsDjpegDrawsIt(const std::string& cut, size_t rowsSize) {
  CErrorCollector errors;
  auto filter = Decoder(cut, {}, &errors);
  const std::string rows = Drain(filter);
  ASSERT_EQ(rows.size(), rowsSize);
  EXPECT_TRUE(rows == DrawnByDjpeg(cut));
  EXPECT_TRUE(filter->Seek(1) && Drain(filter, 1) == rows.substr(1));
  filter.Release();
  EXPECT_TRUE(errors.Codes().empty());
}

TEST(DctDecoding, ShowsTheScansThatArrivedOfAProgressiveImageCutShort) {
  for (const std::string options : {"-progressive", "-progressive -restart 1", "-progressive -arithmetic"}) {
    SCOPED_TRACE(options);
    const std::string jpeg = Cjpeg(options);
    std::vector<size_t> scans;
    for (size_t at = jpeg.find("\xFF\xDA"); at != std::string::npos; at = jpeg.find("\xFF\xDA", at + 1)) {
      scans.push_back(at);
    }
    ASSERT_GT(scans.size(), 3u);
    const size_t inThirdScan = (scans[2] + scans[3]) / 2;
    for (const size_t length :
         {(scans[0] + scans[1]) / 2, scans[1], scans[2], inThirdScan, scans.back(), jpeg.size() - 2}) {
      SCOPED_TRACE(length);
      ExpectDrawnAsDjpegDrawsIt(jpeg.substr(0, length), Djpeg(jpeg).size());
    }
  }
}

// libjpeg's arithmetic decoder cannot wait for more data.
TEST(DctDecoding, ShowsWhatArrivedOfAnArithmeticCodedImageCutShort) {
  for (const std::string options : {"-arithmetic", "-arithmetic -restart 1"}) {
    SCOPED_TRACE(options);
    const std::string jpeg = Cjpeg(options);
    for (const size_t length : {jpeg.size() / 3, jpeg.size() - 2}) {
      SCOPED_TRACE(length);
      ExpectDrawnAsDjpegDrawsIt(jpeg.substr(0, length), Djpeg(jpeg).size());
    }
  }
}

// Sequential data that lack only their end marker, or have junk in its place, decode whole, as readers draw them.
// Data cut short in a scan, in a restart interval or where a restart marker is due end with the rows that arrived
// before the cut. Neither is reported.
TEST(DctDecoding, DrawsWholeASequentialImageThatLacksOnlyItsEndMarker) {
  const CDCTParameters ycck{.width = kWidth,
                            .height = kHeight,
                            .components = 4,
                            .colorSpace = JpegColorSpace::CMYK,
                            .colorTransform = CDCTParameters::kYCCKTransform};
  const std::string cmyk = Encode<CDCTEncodeFilter>(MixedData(4 * kWidth * kHeight), ycck);
  for (const std::string& jpeg : {Cjpeg(), Cjpeg("-grayscale"), Cjpeg("-restart 1"), cmyk}) {
    SCOPED_TRACE(jpeg.size());
    const std::string whole = Drain(Decoder(jpeg));
    const std::string bare = jpeg.substr(0, jpeg.size() - 2);
    if (jpeg != cmyk) {
      EXPECT_TRUE(DrawnByDjpeg(bare) == whole);
    }
    for (const std::string& ending : {bare, bare + "\x12\x34", bare + "\xFF"}) {
      CErrorCollector errors;
      auto filter = Decoder(ending, {.reportAllWarnings = true}, &errors);
      EXPECT_TRUE(Drain(filter) == whole);
      EXPECT_TRUE(filter->Seek(1) && Drain(filter, 1) == whole.substr(1));
      filter.Release();
      EXPECT_TRUE(errors.Codes().empty());
    }

    std::vector<size_t> cuts{(jpeg.find("\xFF\xDA") + jpeg.size()) / 2, jpeg.size() - 4};
    if (const size_t restart = jpeg.find("\xFF\xD3"); restart != std::string::npos) {
      cuts.insert(cuts.end(), {restart, (restart + jpeg.find("\xFF\xD4")) / 2});
    }
    for (const size_t cut : cuts) {
      SCOPED_TRACE(cut);
      CErrorCollector errors;
      const std::string rows = Drain(Decoder(jpeg.substr(0, cut), {.reportAllWarnings = true}, &errors));
      EXPECT_TRUE(rows.size() < whole.size() && whole.starts_with(rows));
      EXPECT_TRUE(errors.Codes().empty());
    }
  }
}

// A warning of data that arrived is reported once a read, also where the read goes again to a made-up end, and
// warnings of what the made-up end stands for are not reported.
TEST(DctDecoding, ReportsAWarningBeforeTheCutOnceARead) {
  for (const std::string options :
       {"-progressive -restart 1", "-arithmetic -restart 1", "-arithmetic -progressive -restart 1"}) {
    SCOPED_TRACE(options);
    std::string jpeg = Cjpeg(options);
    const size_t restart = jpeg.find("\xFF\xD2");
    jpeg[restart + 1] = '\xD5';
    for (const size_t length : {jpeg.size(), jpeg.size() * 2 / 3, restart + 20}) {
      SCOPED_TRACE(length);
      CErrorCollector errors;
      auto filter = Decoder(jpeg.substr(0, length), {}, &errors);
      const std::string rows = Drain(filter);
      EXPECT_EQ(rows.size(), kRowSize * kHeight);
      EXPECT_EQ(errors.Codes(), std::vector<uint32_t>{JPEG_E_JWRN_MUST_RESYNC});
      EXPECT_TRUE(filter->Seek(1) && Drain(filter, 1) == rows.substr(1));
      EXPECT_EQ(errors.Codes(), std::vector<uint32_t>(2, JPEG_E_JWRN_MUST_RESYNC));
    }
  }
}

// Where the data of a scan run out before its end marker, libjpeg gives the blocks that follow the centre value of
// every sample. The rows that only those blocks make are alike and are copied, not decoded one by one, wherever no
// restart marker or later scan can bring data again; every row is the one that djpeg draws.
TEST(DctDecoding, CopiesTheRowsOfDataThatRanOutInsteadOfDecodingThem) {
  constexpr uint32_t kTallHeight = 3000;
  const std::string tall = "P6 203 " + std::to_string(kTallHeight) + " 255\n" + MixedData(kRowSize * kTallHeight);
  const struct {
    std::string options;
    bool isCopied;
    std::string ending = "\xFF\xD9";
  } cases[] = {{"", true},
               {"-sample 1x1", true},
               {"-sample 2x1", true},
               {"-sample 1x2", true},
               {"-grayscale", true},
               {"-restart 1", false},
               {"-progressive", false},
               {"-arithmetic", false},
               // Markers before the end of the image are read when the image is closed.
               {"", false, "\xFF\xD0\xFF\xD9"}};
  for (const auto& [options, isCopied, ending] : cases) {
    SCOPED_TRACE(options + ending);
    const std::string jpeg = OutputOf("cjpeg " + options, tall);
    const std::string cut = jpeg.substr(0, jpeg.find("\xFF\xDA") + 2000) + ending;
    const std::string drawn = DrawnByDjpeg(cut);
    CErrorCollector errors;
    auto filter = Decoder(cut, {}, &errors);
    const std::string rows = Drain(filter, filter->GetBlockSize());
    ASSERT_EQ(rows.size(), drawn.size());
    EXPECT_TRUE(rows == drawn);
    EXPECT_EQ(filter->GetDecodedRowCount() < 200, isCopied);
    EXPECT_TRUE(filter->Seek(1) && Drain(filter, 1000) == rows.substr(1));
    filter.Release();
    // The warning of the data that ran out, once a read; the fill that is copied adds none.
    if (isCopied) {
      EXPECT_EQ(errors.Codes(), std::vector<uint32_t>(2, JPEG_E_JWRN_HIT_MARKER));
    }
  }
}

TEST(DctDecoding, RefusesAProgressiveImageThatWouldExhaustMemory) {
  std::string jpeg = Cjpeg("-progressive");
  jpeg.replace(jpeg.find("\xFF\xC2") + 5, 4, "\xFF\0\xFF\0"s);
  CErrorCollector errors;
  EXPECT_FALSE(Decoder(jpeg, {}, &errors)->HasDecompressor());
  EXPECT_EQ(errors.Codes().size(), 1u);
}

// An image within the decoder's limits (12000 by 12000 pixels, held whole as it is progressive: 864 MB) whose memory
// the system refuses ends the work as any allocation that fails does, rather than passing for damaged data; one beyond
// them is refused as damaged (RefusesAProgressiveImageThatWouldExhaustMemory). The system's limit is set in a child
// process, which leaves the decoder far less room than the image needs.
TEST(DctDecoding, ThrowsTheOutOfMemoryErrorWhereTheSystemRefusesMemory) {
  std::string jpeg = Cjpeg("-progressive");
  jpeg.replace(jpeg.find("\xFF\xC2") + 5, 4, "\x2E\xE0\x2E\xE0"s);
  const auto decodeUnderLimit = [&jpeg] {
    if (!LeaveLittleAddressSpace(rlim_t{32} << 20)) _exit(3);
    CErrorCollector errors;
    try {
      Decoder(jpeg, {}, &errors);
    } catch (const IError& error) {
      _exit(error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE && errors.Codes().empty() ? 0 : 1);
    }
    _exit(2);
  };
  const CRefusedAllocationsFail refusedAllocationsFail;
  EXPECT_EXIT(decodeUnderLimit(), testing::ExitedWithCode(0), "");
}

TEST(DctEncoding, AgreesWithCjpeg) {
  CDCTParameters parameters = kRgb;
  parameters.quality = 90;
  const std::string bare = Encode<CDCTEncodeFilter>(kPixels, parameters);
  EXPECT_TRUE(Djpeg(bare) == Djpeg(Cjpeg("-quality 90")));
  EXPECT_EQ(bare.find("JFIF"), std::string::npos);

  parameters.xResolution = 299.6;
  parameters.yResolution = 72;
  EXPECT_EQ(Decoder(Encode<CDCTEncodeFilter>(kPixels, parameters))->GetParameters().xResolution, 300);
}

TEST(DctEncoding, MarksOnlyTransformedCmyk) {
  for (const int transform : {CDCTParameters::kNoTransform, CDCTParameters::kYCCKTransform}) {
    const std::string pixels(8 * 8 * 4, '\x80');
    const std::string jpeg = Encode<CDCTEncodeFilter>(
        pixels,
        CDCTParameters{
            .width = 8, .height = 8, .components = 4, .colorSpace = JpegColorSpace::CMYK, .colorTransform = transform});
    EXPECT_EQ(jpeg.find("Adobe") != std::string::npos, transform != 0);
    EXPECT_EQ(Decoder(jpeg)->GetParameters().colorTransform, transform);
    EXPECT_EQ(Drain(Decoder(jpeg)), pixels);
  }
}

TEST(DctEncoding, ClosesAShortImageAndRefusesAnEmptyOne) {
  CErrorCollector errors;
  EXPECT_TRUE(Encode<CDCTEncodeFilter>(kPixels.substr(0, 20 * kRowSize), kRgb, &errors).ends_with("\xFF\xD9"));
  EXPECT_TRUE(errors.Codes().empty());
  EXPECT_EQ(Encode<CDCTEncodeFilter>("x", CDCTParameters{.components = 1}, &errors), "(refused)");
  EXPECT_EQ(errors.Codes(), std::vector<uint32_t>{JPEG_E_JERR_EMPTY_IMAGE});
}

}  // namespace
}  // namespace ZEB
