// SPDX-License-Identifier: Apache-2.0
#include "imaging/codec_jpeg.h"

#include <gmock/gmock.h>

#include <random>
#include <string>

#include "color/color_fixture.h"
#include "streams/buffered_input_stream.h"
#include "support/command.h"

namespace PDF {
namespace {

using namespace Support;
using namespace std::string_literals;

// Builds a binary PPM with three bytes for each pixel. The default-constructed generator starts
// from a fixed seed, so two calls with the same size return the same file and a failure can be
// repeated.
std::string Noise(int width, int height) {
  std::minstd_rand random;
  std::string file = "P6 " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
  for (int i = 0; i < width * height * 3; ++i) file += static_cast<char>(random() >> 8);
  return file;
}

const std::string kNoise = Noise(300, 200);

// Returns null when no codec takes the stream, when it does not open, or when page 1 cannot be
// selected, so callers assert the result before using it. By default the codec only decodes and
// GetSamples gives pixels; with keepsEncodedData it may hand over the file's own compressed data.
std::unique_ptr<CCodec> Open(const std::string& file, bool keepsEncodedData = false) {
  const ZEB::CStreamPtr stream = ZEB::MakeObject<ZEB::CBufferedInputStream>(ZEB::MakeObject<ZEB::CMemoryStream>(file));
  std::unique_ptr<CCodec> codec = CCodec::Create(nullptr, stream);
  if (!codec) return nullptr;
  codec->SetDecodeOnly(!keepsEncodedData);
  // Without the move, the conditional would have to copy the unique_ptr, which does not compile.
  return codec->Open(stream) && codec->SelectPage(1) ? std::move(codec) : nullptr;
}

std::string Text(const ZEB::CStreamPtr& stream) {
  const TBytes bytes = BytesOf(stream);
  return {bytes.begin(), bytes.end()};
}

// djpeg's samples, without the header of their PPM file.
std::string Judge(const std::string& jpeg) {
  const std::string pixels = OutputOf("djpeg", jpeg);
  // The samples start after the header's maximum value, 255, and its newline. The first match is
  // taken, so a picture whose height ends in 255 would be cut too early; the 200 rows of kNoise
  // are not.
  return pixels.substr(pixels.find("255\n") + 4);
}

TEST(CodecJPEG, HandsOverTheDataOfASingleScanAndDecodesTheRest) {
  const std::string baseline = OutputOf("cjpeg", kNoise);
  auto codec = Open(baseline, true);
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->GetFormatName(), "JPEG");
  ASSERT_EQ(baseline.substr(2, 2), "\xFF\xE0");  // JFIF, 16 bytes after its marker.
  // The 2 bytes of the start marker stay, and the JFIF segment goes: 2 bytes of marker and 16 of
  // content end at offset 20, where the rest begins.
  EXPECT_EQ(Text(codec->GetSamples()), baseline.substr(0, 2) + baseline.substr(20));
  EXPECT_EQ(codec->GetDescription().compression, TImageCompression::eDCT);

  // An arithmetic-coded file is decoded too, although it is not progressive, so the compression
  // reported is eNone.
  for (const std::string options : {"-progressive", "-arithmetic"}) {
    SCOPED_TRACE(options);
    const std::string jpeg = OutputOf("cjpeg " + options, kNoise);
    codec = Open(jpeg, true);
    ASSERT_TRUE(codec);
    EXPECT_TRUE(Text(codec->GetSamples()) == Judge(jpeg));
    EXPECT_EQ(codec->GetDescription().compression, TImageCompression::eNone);
    EXPECT_FALSE(codec->HasReadError());
  }
}

// A file that lacks only its end-of-image marker is read whole, as djpeg reads it, and its data are handed over with
// the marker.
TEST(CodecJPEG, ReadsWholeAFileThatLacksOnlyItsEndMarker) {
  const std::string jpeg = OutputOf("cjpeg", kNoise);
  // The end-of-image marker is the last two bytes.
  const std::string bare = jpeg.substr(0, jpeg.size() - 2);
  auto codec = Open(bare);
  ASSERT_TRUE(codec);
  EXPECT_TRUE(Text(codec->GetSamples()) == Judge(jpeg));
  EXPECT_FALSE(codec->HasReadError());

  codec = Open(bare, true);
  ASSERT_TRUE(codec);
  // The expected bytes come from the full file, not from the shortened one, so they end with the
  // marker.
  EXPECT_EQ(Text(codec->GetSamples()), jpeg.substr(0, 2) + jpeg.substr(20));
  EXPECT_EQ(codec->GetDescription().compression, TImageCompression::eDCT);
}

TEST(CodecJPEG, ReadsRowsFromTheTopAgain) {
  const std::string jpeg = OutputOf("cjpeg", kNoise);
  const auto codec = Open(jpeg);
  ASSERT_TRUE(codec);
  TBytes first(codec->GetRowBytes()), row(codec->GetRowBytes());
  ASSERT_TRUE(codec->GetRow(0, first));
  for (int y = 1; y < 5; ++y) ASSERT_TRUE(codec->GetRow(y, row));
  // Row 0 lies behind the four rows just read, so the decoder has to go back to the top to deliver
  // it.
  ASSERT_TRUE(codec->GetRow(0, row));
  EXPECT_EQ(row, first);
  EXPECT_EQ(std::string(first.begin(), first.end()), Judge(jpeg).substr(0, first.size()));
}

TEST(CodecJPEG, TakesOnlyAPlausibleResolution) {
  const std::string jpeg = OutputOf("cjpeg", kNoise);
  // A density of 10 falls back to 96 in both directions, while 300 is taken as it stands.
  for (const auto& [density, expected] : {std::pair{"", 96.0}, {"10", 96.0}, {"300", 300.0}}) {
    const std::string file =
        *density == 0 ? jpeg
                      : OutputOf("exiftool -JFIF:ResolutionUnit=inches -JFIF:XResolution=" + std::string(density) +
                                     " -JFIF:YResolution=" + density + " -",
                                 jpeg);
    const auto codec = Open(file);
    ASSERT_TRUE(codec);
    EXPECT_EQ(codec->GetDescription().resolutionX, expected);
    EXPECT_EQ(codec->GetDescription().resolutionY, expected);
  }
  // Both streams fail on the two-byte start marker: the first has another second byte before
  // otherwise intact data, the second ends after one byte.
  EXPECT_FALSE(CCodecJPEG(nullptr).Probe(ZEB::MakeObject<ZEB::CMemoryStream>("\xFF\xD9"s + jpeg.substr(2))));
  EXPECT_FALSE(CCodecJPEG(nullptr).Probe(ZEB::MakeObject<ZEB::CMemoryStream>("\xFF"s)));
}

// As Adobe's programs store them.
TEST(CodecJPEG, DeliversCMYKDataTheOtherWayRound) {
  const auto file = ZEB::MakeObject<ZEB::CMemoryStream>();
  const ZEB::CDCTParameters parameters{
      .width = 16, .height = 8, .components = 4, .colorSpace = ZEB::JpegColorSpace::CMYK, .quality = 100};
  const auto encoder = ZEB::MakeObject<ZEB::CDCTEncodeFilter>(file, parameters, nullptr);
  // Finish completes the JPEG, so it must run before the bytes are taken from the memory stream.
  ASSERT_TRUE(encoder->WriteAll(TBytes(16 * 8 * 4, 0x20)) && encoder->Finish());
  const auto codec = Open(std::string(ZEB::AsText(file->GetBytes())));
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->GetDescription().colorType, TColorType::eCMYK);
  // Each sample comes back as its complement: 255 - 0x20 is 0xDF, and one level either way is
  // allowed because the compression is lossy.
  EXPECT_THAT(BytesOf(codec->GetSamples()), testing::Each(testing::AllOf(testing::Ge(0xDE), testing::Le(0xE0))));
}

// The decoded data must fill the image at the depth of the file's samples, packed as the JPXDecode filter packs them.
TEST(CodecJPEG2000, HandsOverDataThatDecodeToTheWholeImageAtItsOwnDepth) {
  const CTempDir folder;
  std::string bits;
  for (int i = 0; i < 16 * 8; ++i) bits += static_cast<char>(i * 7 % 3 == 0);
  folder.Write("a.raw", bits);
  for (const std::string_view depth : {"1", "16"}) {
    SCOPED_TRACE(depth);
    // Width, height, components, bits and signedness: 16 by 8 one-bit samples take the 128 bytes
    // of the raw file, one byte each.
    const std::string format = depth == "1" ? "16,8,1,1,u" : "8,8,1,16,u";
    if (depth == "16") folder.Write("a.raw", bits + bits);
    // A failed compression stops the script before cat, and the log keeps the tool's messages out
    // of the captured image. Two resolutions suit a side of 8 pixels, which is too short for the
    // tool's default number.
    const std::string file =
        OutputOf("sh", "set -e; cd " + folder.Path() + "; opj_compress -n 2 -i a.raw -o a.jp2 -F " + format +
                           " >log; cat a.jp2");
    const auto codec = Open(file, true);
    ASSERT_TRUE(codec);
    // Unlike the JPEG data above, the file is handed over whole, with nothing cut out.
    EXPECT_EQ(Text(codec->GetSamples()), file);
    EXPECT_EQ(codec->GetDescription().compression, TImageCompression::eJPX);
  }
}

}  // namespace
}  // namespace PDF
