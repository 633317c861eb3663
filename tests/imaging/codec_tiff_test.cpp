// SPDX-License-Identifier: Apache-2.0
#include "imaging/codec_tiff.h"

#include <gmock/gmock.h>

#include <string>

#include "color/color_fixture.h"
#include "color/images/image.h"
#include "imaging/tiff/tiff_file.h"
#include "pdf/objects/file.h"
#include "streams/filters/flate.h"
#include "support/command.h"
#include "support/files.h"

namespace PDF {
namespace {

using namespace Support;
using namespace std::string_literals;
using testing::ElementsAre;
using TIFF::TFieldType;
using TIFF::TPhotometric;
using TIFF::TTag;
using TIFF::Testing::CField;
using TIFF::Testing::CTiffFile;

CField Long(TTag tag, uint32_t value) { return {tag, TFieldType::eLong, {value}}; }
CField Short(TTag tag, std::vector<uint32_t> values) { return {tag, TFieldType::eShort, std::move(values)}; }

// Two pixels in a row, uncompressed.
std::vector<CField> TwoPixels(TPhotometric photometric, uint32_t samples, uint32_t bits,
                              std::vector<uint32_t> extraSamples = {}) {
  // Tests replace the compression by its place in this list, as fields[3], so an entry put in
  // before it would make them overwrite another tag. BitsPerSample holds one value for each
  // sample: five samples of 8 bits give {8, 8, 8, 8, 8}.
  std::vector<CField> fields = {
      Long(TTag::eImageWidth, 2),
      Long(TTag::eImageLength, 1),
      Short(TTag::eBitsPerSample, std::vector<uint32_t>(samples, bits)),
      Short(TTag::eCompression, {1}),
      Short(TTag::ePhotometric, {static_cast<uint32_t>(photometric)}),
      Short(TTag::eSamplesPerPixel, {samples}),
  };
  // An empty list leaves the tag out altogether, so a page with more samples than its colours need
  // then says nothing about what the surplus is.
  if (!extraSamples.empty()) fields.push_back(Short(TTag::eExtraSamples, std::move(extraSamples)));
  return fields;
}

// Gives null when no codec takes the data, when opening fails or when the page cannot be selected,
// so tests of refused files need just one check. Pages count from 1.
std::unique_ptr<CCodec> Load(const std::string& file, int page = 1) {
  const ZEB::CStreamPtr stream = ZEB::MakeObject<ZEB::CMemoryStream>(file);
  std::unique_ptr<CCodec> codec = CCodec::Create(nullptr, stream);
  // The && chain is evaluated before the ?:, and it stops at the first failure, so Open is not
  // called on a null codec nor SelectPage on one that did not open. The move is needed because a
  // conditional expression is not moved from implicitly.
  return codec && codec->Open(stream) && codec->SelectPage(page) ? std::move(codec) : nullptr;
}

// No mask gives an empty array, so comparing with TBytes() checks that the codec found no alpha.
TBytes AlphaOf(CCodec& codec) { return codec.GetAlphaMask() ? BytesOf(codec.GetAlphaMask()) : TBytes(); }

// What libtiff makes of a file: the colours and the alpha of its RGBA rendering.
std::pair<TBytes, TBytes> Judge(const std::string& file) {
  const Support::CTempDir folder;
  folder.Write("f.tif", file);
  // This fits images of two pixels: the last 6 bytes of the PNM output are two RGB triples, which
  // leaves its header behind, and the last 2 bytes of the file "a" are their alpha. The pipeline
  // has ended before "a" is read, so that file is complete.
  const std::string colors = Support::OutputOf("sh", "set -e; cd " + folder.Path() +
                                                         "; tiff2rgba -c none f.tif r.tif; tifftopnm -alphaout=a r.tif "
                                                         "2>/dev/null | tail -c 6; tail -c 2 a");
  // The output is 8 bytes long, and the split is counted from its end: six of colour, then two of
  // alpha.
  return {TBytes(colors.begin(), colors.end() - 2), TBytes(colors.end() - 2, colors.end())};
}

TEST(CodecTIFF, TakesOneAlphaAndDropsTheOtherExtraSamples) {
  using enum TPhotometric;
  // libtiff takes the first unspecified extra sample for alpha, where the codec takes none.
  const std::string surplus =
      CTiffFile().AddPage(TwoPixels(eRGB, 5, 8, {0, 0}), "\x0A\x14\x1E\x01\x02\x28\x32\x3C\x03\x04").GetBytes();
  auto codec = Load(surplus);
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->GetDescription().colorType, TColorType::eRGB);
  // Bytes 4 and 5 of each five-byte pixel have to go, which leaves 2 * 3 colour bytes. The alpha
  // of the rendering is not compared, since the two readers differ there.
  EXPECT_EQ(BytesOf(codec->GetSamples()), Judge(surplus).first);
  EXPECT_EQ(AlphaOf(*codec), TBytes());

  // White is zero, but alpha is not turned over.
  const std::string whiteIsZero =
      CTiffFile().AddPage(TwoPixels(eWhiteIsZero, 2, 8, {2}), "\x0A\x64\xC8\x32").GetBytes();
  codec = Load(whiteIsZero);
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->GetDescription().colorType, TColorType::eGrayAlpha);
  const auto [colors, alpha] = Judge(whiteIsZero);
  // The rendering has three equal channels for a grey pixel, so bytes 0 and 3 are the greys of the
  // first and the second pixel.
  EXPECT_EQ(BytesOf(codec->GetSamples()), TBytes({colors[0], colors[3]}));
  EXPECT_EQ(AlphaOf(*codec), alpha);

  // Four bits of grey and four of alpha, which libtiff does not read.
  codec = Load(CTiffFile().AddPage(TwoPixels(eBlackIsZero, 2, 4, {2}), "\x3C\xF5").GetBytes());
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->GetDescription().bitsPerComponent, 8);
  // Each byte is one pixel, grey in the high four bits and alpha in the low four. Widening to 8
  // bits repeats the digit: 0x3C gives grey 0x33 and alpha 0xCC, 0xF5 gives 0xFF and 0x55.
  EXPECT_THAT(BytesOf(codec->GetSamples()), ElementsAre(0x33, 0xFF));
  EXPECT_THAT(AlphaOf(*codec), ElementsAre(0xCC, 0x55));
}

// A colour map in which entry i is i + 1 in red, i + 2 in green and i + 3 in blue, times 256.
CField ColorMap(uint32_t bits) {
  CField map{TTag::eColorMap, TFieldType::eShort, {}};
  // A TIFF colour map holds all reds, then all greens, then all blues, hence the colour in the
  // outer loop. The low byte of each value repeats the low byte of the index, so a test can tell
  // whether all 16 bits were kept: entry 1 is 0x0201, 0x0301, 0x0401.
  for (uint32_t color = 1; color <= 3; ++color) {
    for (uint32_t i = 0; i < 1u << bits; ++i) map.values.push_back(((i + color) & 0xFF) << 8 | (i & 0xFF));
  }
  return map;
}

TEST(CodecTIFF, ReadsPaletteIndicesAtTheirWidth) {
  using enum TPhotometric;
  std::vector<CField> fields = TwoPixels(ePalette, 1, 12);
  fields.push_back(ColorMap(12));
  // The s suffix matters: a plain literal that starts with a zero byte would make an empty string.
  // Twelve-bit indices lie across bytes, so 00 1F FF splits into 001 and FFF.
  auto codec = Load(CTiffFile().AddPage(fields, "\x00\x1F\xFF"s).GetBytes());  // Indices 1 and 0xFFF.
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->GetDescription().colorType, TColorType::eRGB);
  EXPECT_EQ(codec->GetDescription().bitsPerComponent, 16);
  // Both bytes of each map value come out, high byte first. Index 0xFFF has red (0xFFF + 1) & 0xFF
  // = 0 above the low byte 0xFF, then green 1 and blue 2 above the same low byte.
  EXPECT_THAT(BytesOf(codec->GetSamples()), ElementsAre(2, 1, 3, 1, 4, 1, 0, 0xFF, 1, 0xFF, 2, 0xFF));

  // With alpha: red, green, blue and alpha from index and alpha.
  fields = TwoPixels(ePalette, 2, 8, {2});
  fields.push_back(ColorMap(8));
  codec = Load(CTiffFile().AddPage(fields, "\x05\x80\x06\xFF").GetBytes());
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->GetDescription().colorType, TColorType::eRGBAlpha);
  // With 8-bit indices the colours come out in 8 bits, as the high bytes of the map: index 5 has
  // 0x0605, 0x0705 and 0x0805, which give 6, 7, 8. The alpha bytes between the indices must not be
  // looked up.
  EXPECT_THAT(BytesOf(codec->GetSamples()), ElementsAre(6, 7, 8, 7, 8, 9));
  EXPECT_THAT(AlphaOf(*codec), ElementsAre(0x80, 0xFF));

  // Four bits whose map is short still make 16 entries.
  fields = TwoPixels(ePalette, 1, 4);
  // Six values make two entries of three colours, where four bits call for 16 * 3 = 48.
  fields.push_back({TTag::eColorMap, TFieldType::eShort, std::vector<uint32_t>(6, 0xFF00)});
  codec = Load(CTiffFile().AddPage(fields, "\x01").GetBytes());
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->GetDescription().colorType, TColorType::eIndexed);
  EXPECT_EQ(codec->GetDescription().GetPaletteSize(), 16u);
}

// Two grey pixels of 3 and 13 in four bits each, differenced; a page whose predictor cannot be undone is not read.
TEST(CodecTIFF, ReadsThePixelsBeforeTheirPredictor) {
  std::vector<CField> fields = TwoPixels(TPhotometric::eBlackIsZero, 1, 4);
  // Takes the place of the uncompressed entry at index 3 instead of adding a second one.
  fields[3] = Short(TTag::eCompression, {static_cast<uint32_t>(TIFF::TCompression::eDeflate)});
  fields.push_back(Short(TTag::ePredictor, {TIFF::eHorizontalDifferences}));
  const std::string strip = TIFF::Testing::Encode<ZEB::CFlateEncodeFilter>("\x3A");
  const auto codec = Load(CTiffFile().AddPage(fields, strip).GetBytes());
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->GetDescription().bitsPerComponent, 4);
  // The first pixel is stored as it is, the second as its difference from the first: 0x3A holds 3
  // and 10, and 3 + 10 = 13 makes 0x3D. The sum has to be formed in four bits, not on whole bytes.
  EXPECT_THAT(BytesOf(codec->GetSamples()), ElementsAre(0x3D));

  // The predictor was added last, so back() changes that entry alone. The strip stays the same,
  // which leaves the predictor as the reason for the refusal.
  fields.back() = Short(TTag::ePredictor, {3});
  EXPECT_FALSE(Load(CTiffFile().AddPage(fields, strip).GetBytes()));
}

TEST(CodecTIFF, ReadsSeparatedImagesOfFourInksOnly) {
  using enum TPhotometric;
  const auto codec = Load(CTiffFile().AddPage(TwoPixels(eSeparated, 4, 8), "CMYKcmyk").GetBytes());
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->GetDescription().colorType, TColorType::eCMYK);
  // The ink values come through unchanged and in order, neither turned over nor converted to RGB.
  EXPECT_EQ(BytesOf(codec->GetSamples()), TBytes({'C', 'M', 'Y', 'K', 'c', 'm', 'y', 'k'}));
  EXPECT_FALSE(Load(CTiffFile().AddPage(TwoPixels(eSeparated, 3, 8), "CMYcmy").GetBytes()));
  // The fifth sample is not declared as an extra one, since TwoPixels was given no list for it.
  EXPECT_FALSE(Load(CTiffFile().AddPage(TwoPixels(eSeparated, 5, 8), "CMYKxcmykx").GetBytes()));
}

TEST(CodecTIFF, DescribesThePageItSelects) {
  using enum TPhotometric;
  CTiffFile file;
  // Each page has a resolution of its own, so a codec that described another page than the
  // selected one would show it. A rational takes two values, numerator and denominator.
  for (const uint32_t dotsPerInch : {5000, 10, 300}) {
    std::vector<CField> fields = TwoPixels(eWhiteIsZero, 1, 12);
    fields.push_back({TTag::eXResolution, TFieldType::eRational, {dotsPerInch, 1}});
    fields.push_back({TTag::eYResolution, TFieldType::eRational, {dotsPerInch, 1}});
    file.AddPage(fields, "\x00\x1F\xFF"s);
  }
  // 5000 and 10 dots per inch are not taken over and give 96 instead; 300 is kept.
  for (const auto& [page, resolution] : {std::pair{1, 96.0}, {2, 96.0}, {3, 300.0}}) {
    const auto codec = Load(file.GetBytes(), page);
    ASSERT_TRUE(codec);
    EXPECT_EQ(codec->GetPageCount(), 3);
    EXPECT_EQ(codec->GetDescription().resolutionX, resolution);
    EXPECT_EQ(codec->GetDescription().resolutionY, resolution);
    // Twelve bits of white for zero make 16 bits of black for zero.
    EXPECT_EQ(codec->GetDescription().bitsPerComponent, 16);
    // The samples 0x001 and 0xFFF are turned over in twelve bits to 0xFFE and 0x000, then scaled
    // to 16: 0xFFE * 65535 / 4095 = 0xFFEF.
    EXPECT_THAT(BytesOf(codec->GetSamples()), ElementsAre(0xFF, 0xEF, 0, 0));
  }
}

// libtiff's rendering of CMYK: each colour lessened by its ink and by black.
TBytes ToRGB(const TBytes& cmyk) {
  TBytes rgb;
  for (size_t i = 0; i + 4 <= cmyk.size(); i += 4) {
    // The product is formed in int, so it does not overflow a byte, and the division cuts off the
    // fraction: ink 55 under black 155 gives 200 * 100 / 255 = 78. A rest of fewer than four bytes
    // is left out by the loop above.
    for (size_t ink = 0; ink < 3; ++ink) rgb.push_back((255 - cmyk[i + ink]) * (255 - cmyk[i + 3]) / 255);
  }
  return rgb;
}

TEST(CodecTIFF, TakesWhatAPageSaysOfItselfForARadiograph) {
  using enum TPhotometric;
  const std::string color = "\x0A\x80\xF0\x00\x00\x00";
  EXPECT_FALSE(Load(CTiffFile().AddPage(TwoPixels(eRGB, 3, 8), color).GetBytes())->IsRadiograph());
  for (const CField& field : {TIFF::Testing::Ascii(TTag::eImageDescription, "X-RAY DENTAL,DUERR 3"),
                              TIFF::Testing::Ascii(TTag::eArtist, "Ajat Image")}) {
    // The fields are built anew in each round, so each of the two entries has to make the page a
    // radiograph without the other.
    std::vector<CField> fields = TwoPixels(eRGB, 3, 8);
    fields.push_back(field);
    EXPECT_TRUE(Load(CTiffFile().AddPage(fields, color).GetBytes())->IsRadiograph());
  }
  std::vector<CField> otherMaker = TwoPixels(eRGB, 3, 8);
  otherMaker.push_back(TIFF::Testing::Ascii(TTag::eImageDescription, "DENTAL"));
  // The word alone in the description does not suffice, though it is part of the text accepted
  // above.
  EXPECT_FALSE(Load(CTiffFile().AddPage(otherMaker, color).GetBytes())->IsRadiograph());
  // Any 16-bit gray page is one; an 8-bit one is one by its histogram: black is, mid grey is not.
  EXPECT_TRUE(
      Load(CTiffFile().AddPage(TwoPixels(eBlackIsZero, 1, 16), "\x80\x80\x80\x80"s).GetBytes())->IsRadiograph());
  EXPECT_TRUE(Load(CTiffFile().AddPage(TwoPixels(eBlackIsZero, 1, 8), "\x00\x00"s).GetBytes())->IsRadiograph());
  // The same bytes made a radiograph as one 16-bit sample per pixel; at 8 bits the levels decide.
  EXPECT_FALSE(Load(CTiffFile().AddPage(TwoPixels(eBlackIsZero, 1, 8), "\x80\x80"s).GetBytes())->IsRadiograph());
  // White is zero: the levels are turned over first.
  EXPECT_FALSE(Load(CTiffFile().AddPage(TwoPixels(eWhiteIsZero, 1, 8), "\x80\x80"s).GetBytes())->IsRadiograph());
  // 0xFF turned over is 0, which counts as black; 0x80 in the line before becomes 0x7F and stays
  // mid grey.
  EXPECT_TRUE(Load(CTiffFile().AddPage(TwoPixels(eWhiteIsZero, 1, 8), "\xFF\xFF"s).GetBytes())->IsRadiograph());
}

// A page of JPEG or JPEG 2000 data is no radiograph by its histogram, however dark its samples.
TEST(CodecTIFF, TakesNoJPEGPageForARadiographByItsHistogram) {
  const Support::CTempDir folder;
  folder.Write("g", "P5 8 8 255\n" + std::string(64, '\0'));
  folder.Write("g.raw", std::string(64, '\0'));
  // cjpeg writes to standard output, which OutputOf returns. The raw file written above holds the
  // same black pixels without a header, for the JPEG 2000 encoder, which is told the size in its
  // options.
  const std::string jpeg = OutputOf("sh", "set -e; cd " + folder.Path() + "; cjpeg -grayscale g");
  const std::string jp2 = OutputOf(
      "sh", "set -e; cd " + folder.Path() + "; opj_compress -n 1 -i g.raw -o g.jp2 -F 8,8,1,8,u >log; cat g.jp2");
  // The pairs hold references, so both strings have to outlive the array. The same JPEG data are
  // tried under two compression values.
  const std::pair<uint32_t, const std::string&> kPages[] = {{6, jpeg}, {7, jpeg}, {34712, jp2}};
  for (const auto& [compression, data] : kPages) {
    const std::vector<CField> fields = {Long(TTag::eImageWidth, 8), Long(TTag::eImageLength, 8),
                                        Short(TTag::eBitsPerSample, {8}), Short(TTag::eCompression, {compression}),
                                        Short(TTag::ePhotometric, {1})};
    const auto codec = Load(CTiffFile().AddPage(fields, data).GetBytes());
    ASSERT_TRUE(codec) << compression;
    std::vector<uint8_t> row(codec->GetRowBytes());
    ASSERT_TRUE(codec->GetRow(0, row)) << compression;
    // Makes sure that the page really decodes to near black, with room for lossy coding. An
    // uncompressed 8-bit page of zeros counts as a radiograph, so the refusal below then comes
    // from the compression.
    EXPECT_THAT(row, testing::Each(testing::Le(2))) << compression;
    EXPECT_FALSE(codec->IsRadiograph()) << compression;
  }
}

TEST(CodecTIFF, ReadsCMYKAsLibtiffDoes) {
  const CTempDir folder;
  std::string noise = "P6 37 21 255\n";
  // The multiplication comes first, then the remainder, which scatters values from 0 to 250 in a
  // repeatable way. At 37 by 21 pixels the image does not fill whole tiles of 16 by 16, so tiled
  // variants have padding to leave out.
  for (int i = 0; i < 37 * 21 * 3; ++i) noise += static_cast<char>(i * 7919 % 251);
  folder.Write("c", noise);
  for (const std::string options : {"-c none", "-c lzw:2", "-c zip:2 -t -w 16 -l 16", "-c packbits -p separate"}) {
    SCOPED_TRACE(options);
    const std::string shell = "set -e; cd " + folder.Path() + "; pnmtotiffcmyk c >s; tiffcp " + options + " s f; ";
    const std::string file = OutputOf("sh", shell + "cat f");
    // Output starts at byte 14 because the PNM header, "P6", "37 21" and "255" each with a line
    // end, takes 3 + 6 + 4 = 13 bytes.
    const std::string judged = OutputOf("sh", shell + "tiff2rgba -c none f r; tifftopnm r 2>/dev/null | tail -c +14");
    const auto codec = Load(file);
    ASSERT_TRUE(codec);
    EXPECT_EQ(codec->GetDescription().colorType, TColorType::eCMYK);
    // The codec delivers inks and the rendering RGB, so the inks are converted first. A difference
    // of 1 is allowed for rounding.
    EXPECT_THAT(ToRGB(BytesOf(codec->GetSamples())), SamplesNear(TBytes(judged.begin(), judged.end()), 1));
  }
}

TEST(CodecTIFF, ReadsSixteenBitsInEitherByteOrderAndLayout) {
  const CTempDir folder;
  std::string noise = "P6 37 21 65535\n";
  for (int i = 0; i < 37 * 21 * 6; ++i) noise += static_cast<char>(i * 7919 % 251);
  folder.Write("c", noise);
  for (const std::string options :
       {"-c lzw:2 -L -t -w 16 -l 16", "-c zip:2 -B -r 3", "-c packbits -B -t -w 32 -l 16"}) {
    SCOPED_TRACE(options);
    const auto codec = Load(OutputOf("sh", "set -e; cd " + folder.Path() +
                                               "; pamtotiff -truecolor c >s 2>/dev/null; "
                                               "tiffcp " +
                                               options + " s f; cat f"));
    ASSERT_TRUE(codec);
    EXPECT_EQ(codec->GetDescription().bitsPerComponent, 16);
    const TBytes samples = BytesOf(codec->GetSamples());
    // A PPM of this depth stores the high byte first, and the codec has to deliver that order from
    // little-endian and big-endian files alike. Taking as many bytes from the end of the PPM skips
    // its header.
    EXPECT_TRUE(std::string(samples.begin(), samples.end()) == noise.substr(noise.size() - samples.size()));
    // Needed beside the comparison above, which would also hold for no samples at all, as an empty
    // string equals an empty tail.
    EXPECT_EQ(samples.size(), 37u * 21 * 6);
  }
}

// A bare IOCA segment, which MO:DCA carries in the data of Image Picture Data fields.
std::string IOCAImage(std::string_view encoding, std::string_view data) {
  // The sizes of encoding and data are each written as a single byte, so neither argument may be
  // longer than 255 bytes. The s suffixes keep the zero bytes inside the literals.
  return "\x91\x01\xFF\x94\x09\x01\x03\xB1\x03\xB1\0\x08\0\x01\x95"s + static_cast<char>(encoding.size()) +
         std::string(encoding) + "\x96\x01\x01\xFE\x92\0"s + static_cast<char>(data.size()) + std::string(data) +
         "\x93\0"s;
}

std::string ImagePictureData(std::string_view segment) {
  // The length counts everything after the first byte: 2 bytes of length, 3 of identifier, 3 zeros
  // and the segment, hence the 8. It too must fit one byte, so a segment can have at most 247.
  return "\x5A\0"s + static_cast<char>(segment.size() + 8) + "\xD3\xEE\xFB\0\0\0"s + std::string(segment);
}

TEST(CodecTIFF, ReadsTheImagesOfMODCAFilesThatItCan) {
  const std::string segment =
      "\x70\0"s + IOCAImage("\x03\x01", "\xF0") + IOCAImage("\x0A\x01", "\x55") + IOCAImage("\x03\x01\x01", "\x01");
  // The cut falls at half the length, regardless of where an image ends, so the reader has to join
  // the data of both fields before it can parse them.
  const size_t half = segment.size() / 2;
  testing::internal::CaptureStderr();
  const auto codec = Load(ImagePictureData(segment.substr(0, half)) + ImagePictureData(segment.substr(half)));
  // Fetching the text also ends the capture, so it comes before the ASSERT lines, which could
  // leave the test with the capture still on. Of the three images the second is skipped, which
  // makes two pages.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), " * Compression type 10 not suppported - Page 2 skipped.\n");
  ASSERT_TRUE(codec);
  ASSERT_EQ(codec->GetPageCount(), 2);
  EXPECT_NEAR(codec->GetDescription().resolutionX, 240, 0.1);
  EXPECT_THAT(BytesOf(codec->GetSamples()), ElementsAre(0x0F));
  ASSERT_TRUE(codec->SelectPage(2));
  // The byte 0x01 read in reverse bit order is 0x80, and turned over it is 0x7F. The first image
  // is just turned over, 0xF0 to 0x0F.
  EXPECT_THAT(BytesOf(codec->GetSamples()), ElementsAre(0x7F));  // Least significant bit first.

  // No image at all.
  EXPECT_FALSE(Load(ImagePictureData("") + "\x5A\0\x08\xD3\xA8\xAF\0\0\0"s));

  // A broken field after the data of an image ends the file, but keeps the image.
  testing::internal::CaptureStderr();
  // The last field states a length of 3, less than the 8 that its own introducer takes.
  const auto cut = Load(ImagePictureData("\x70\0"s + IOCAImage("\x03\x01", "\xF0")) + "\x5A\0\x03\xD3\xEE\xFB\0\0\0"s);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), " * Invalid structured field introducer\n");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->GetPageCount(), 1);
}

// Every byte of small files with many kinds of entries, in one of four bits at a time, and every length.
TEST(CodecTIFF, SurvivesDamageAnywhere) {
  using enum TPhotometric;
  // The test checks no results: it passes if loading and decoding come back for each damaged
  // input, whether or not a codec is made.
  std::vector<CField> palette = TwoPixels(ePalette, 2, 8, {2});
  palette.push_back(ColorMap(8));
  std::vector<CField> tiled = TwoPixels(eRGB, 4, 16, {1});
  tiled.insert(tiled.end(), {Long(TTag::eTileWidth, 16), Long(TTag::eTileLength, 16), Short(TTag::ePredictor, {2}),
                             Short(TTag::eCompression, {8})});
  std::vector<CField> old = TwoPixels(eYCbCr, 3, 8);
  old.insert(old.end(), {Short(TTag::eCompression, {6}),
                         {TTag::eJPEGQTables, TFieldType::eLong, {8, 8, 8}},
                         {TTag::eJPEGDCTables, TFieldType::eLong, {8, 8, 8}},
                         {TTag::eJPEGACTables, TFieldType::eLong, {8, 8, 8}}});
  // Differences of data units and of samples of two bits.
  std::vector<CField> units = TwoPixels(eYCbCr, 3, 8);
  units[3] = Short(TTag::eCompression, {8});
  units.insert(units.end(), {Short(TTag::ePredictor, {2}), Short(TTag::eYCbCrSubSampling, {2, 2})});
  std::vector<CField> packed = TwoPixels(eBlackIsZero, 1, 2);
  packed[3] = Short(TTag::eCompression, {8});
  packed.push_back(Short(TTag::ePredictor, {2}));
  const std::string files[] = {
      CTiffFile().AddPage(palette, "\x05\x80\x06\xFF").AddPage(TwoPixels(eSeparated, 4, 8), "CMYKcmyk").GetBytes(),
      CTiffFile().AddPage(units, TIFF::Testing::Encode<ZEB::CFlateEncodeFilter>("\x10\x20\x30\x40\x80\x90")).GetBytes(),
      CTiffFile().AddPage(packed, TIFF::Testing::Encode<ZEB::CFlateEncodeFilter>("\x6D")).GetBytes(),
      CTiffFile(ZEB::TByteOrder::BigEndian).AddPage(tiled, std::string(64, 'x')).GetBytes(),
      CTiffFile().AddPage(old, std::string(80, '\x11')).GetBytes(),
  };
  for (const std::string& file : files) {
    for (size_t at = 0; at < file.size(); ++at) {
      for (const int bit : {0, 2, 5, 7}) {
        // A fresh copy for each bit keeps the damage to a single bit. The shortened input ends
        // just before the byte at hand, so the first one is empty.
        std::string damaged = file;
        damaged[at] ^= static_cast<char>(1 << bit);
        for (const std::string& input : {damaged, file.substr(0, at)}) {
          const auto codec = Load(input);
          // A damaged size entry may claim a huge image, so samples are decoded only if they come
          // to less than 1 MiB.
          if (codec && codec->GetRowBytes() * codec->GetDescription().height < 1 << 20) codec->GetSamples();
        }
      }
    }
  }
}

// Images made of TIFF files, in a file that is being written.
class CodecTIFFImport : public CColorFixture {
 protected:
  CodecTIFFImport() {
    EXPECT_TRUE(m_output.Open(ZEB::MakeObject<ZEB::CMemoryStream>()));
    std::string noise = "P5 37 21 255\n";
    for (int i = 0; i < 37 * 21; ++i) noise += static_cast<char>(i * 7919 % 251);
    m_folder.Write("g", noise);
  }
  // The store belongs to the base class and would outlive m_output, which is destroyed right after
  // this body. Clearing it here lets go of its contents while the output file still exists.
  ~CodecTIFFImport() override { m_store.Clear(); }

  std::string Shell(const std::string& line) const {
    return OutputOf("sh", "set -e; cd " + m_folder.Path() + "; " + line);
  }
  // Through the codec's hand-over of its data, which the import of image files leaves off.
  CImage Import(const std::string& file) {
    const ZEB::CStreamPtr stream = ZEB::MakeObject<ZEB::CMemoryStream>(file);
    const std::unique_ptr<CCodec> codec = CCodec::Create(&m_output, stream);
    CImage image(m_output.CreateIndirectObject(), &m_store);
    // The function returns a value, where ASSERT_TRUE does not compile, so the check is followed
    // by an explicit return of the image without data.
    EXPECT_TRUE(codec);
    if (!codec) return image;
    // Set before Open and before the image is created, so that the codec may offer its compressed
    // data instead of decoded samples.
    codec->SetDecodeOnly(false);
    EXPECT_TRUE(codec->Open(stream) && codec->SelectPage(1) && image.CreateFromCodec(*codec));
    codec->Close();
    return image;
  }

  CTempDir m_folder;
  CFile m_output{&m_errors};
};

TEST_F(CodecTIFFImport, OffersFaxAndJPEGDataThatAPDFFilterDecodes) {
  // Group 4 data, black where the bit is set, which PDF decodes to black where it is clear.
  const CImage fax = Import(Shell("pgmtopbm -threshold g >b; pamtotiff -g4 b"));
  EXPECT_EQ(fax["Filter"].GetName(), "CCITTFaxDecode");
  EXPECT_EQ(fax["DecodeParms"]["K"].GetIntegerValue(), -1);
  EXPECT_FALSE(fax.Has("Decode"));
  // The PBM header, "P4" and "37 21" each with a line end, is 9 bytes long. PBM sets a bit for
  // black, and the decoded data are expected to clear it, so the rows are turned over before they
  // are compared.
  TBytes rows = BytesOf(ZEB::MakeObject<ZEB::CMemoryStream>(Shell("tail -c +10 b")));
  for (uint8_t& byte : rows) byte = static_cast<uint8_t>(~byte);
  const TBytes decoded = fax.GetDecodedData().value();
  ASSERT_EQ(decoded.size(), rows.size());
  // A row of 37 pixels takes 5 bytes: four full ones and five bits of the last, which the mask
  // 0xF8 selects.
  for (size_t row = 0; row < rows.size(); row += 5) {
    EXPECT_EQ(decoded[row + 4] & 0xF8, rows[row + 4] & 0xF8);  // The bits after the last pixel are padding.
    EXPECT_TRUE(std::equal(&decoded[row], &decoded[row + 4], &rows[row]));
  }

  // JPEG data without tables of their own.
  CCodecTIFF writer(nullptr);
  const auto file = ZEB::MakeObject<ZEB::CMemoryStream>();
  const auto source = Load(Shell("cat g"));
  ASSERT_TRUE(source && writer.OpenForWriting(file));
  // The page to write takes its size and format from the source, and just its compression is
  // changed, so the source rows can be handed on as they are.
  CImageDescription page = source->GetDescription();
  page.compression = TImageCompression::eDCT;
  ASSERT_TRUE(writer.StartPage(page));
  TBytes row(source->GetRowBytes());
  for (int y = 0; y < page.height; ++y) ASSERT_TRUE(source->GetRow(y, row) && writer.PutRow(y, row));
  // The bytes of the file are read after both calls, when the page and the file are complete.
  ASSERT_TRUE(writer.FinishPage() && writer.Close());
  const std::string tiff(ZEB::AsText(file->GetBytes()));
  const CImage jpeg = Import(tiff);
  EXPECT_EQ(jpeg["Filter"].GetName(), "DCTDecode");
  const TBytes stream = BytesOf(jpeg.GetStream());
  const std::string djpeg = OutputOf("djpeg", std::string(stream.begin(), stream.end()));
  // djpeg decodes the embedded stream on its own, which shows that it is a whole JPEG file. Its
  // output ends in 37 * 21 = 777 samples, and counting from the end skips the header.
  EXPECT_TRUE(jpeg.GetDecodedData().value() == TBytes(djpeg.end() - 37 * 21, djpeg.end()));

  // libtiff's JPEG data keep their tables apart, so they are decoded.
  EXPECT_NE(Import(Shell("pamtotiff g >s; tiffcp -c jpeg s t; cat t"))["Filter"].GetName(), "DCTDecode");

  // Grey that is turned over is decoded and turned back, which JPEG data cannot say of themselves.
  const std::string grey = Shell("cjpeg -grayscale g");
  const std::vector<CField> whiteIsZero = {Long(TTag::eImageWidth, 37), Long(TTag::eImageLength, 21),
                                           Short(TTag::eBitsPerSample, {8}), Short(TTag::eCompression, {7}),
                                           Short(TTag::ePhotometric, {0})};
  const CImage turned = Import(CTiffFile().AddPage(whiteIsZero, grey).GetBytes());
  EXPECT_NE(turned["Filter"].GetName(), "DCTDecode");
  const std::string greyRows = OutputOf("djpeg", grey);
  TBytes negative(greyRows.end() - 37 * 21, greyRows.end());
  // The expected samples are djpeg's decoding of the same data turned over, so the comparison is
  // exact despite the lossy compression.
  for (uint8_t& sample : negative) sample = static_cast<uint8_t>(255 - sample);
  EXPECT_TRUE(turned.GetDecodedData().value() == negative);
}

// JPEG 2000 data deliver their samples at the next depth that a row can hold: 12 bits come as 16, scaled.
TEST(CodecTIFF, ReadsJPEG2000DataAtTheDepthItsDecoderDelivers) {
  const Support::CTempDir folder;
  std::string samples;
  // The largest sample is 7 * 500 = 3500, which fits 12 bits, and each is written high byte first.
  // The two rows of the image are the same.
  for (uint32_t x = 0; x < 8; ++x) samples += {static_cast<char>(x * 500 >> 8), static_cast<char>(x * 500 & 0xFF)};
  folder.Write("g.raw", samples + samples);
  const std::string jp2 = OutputOf(
      "sh", "set -e; cd " + folder.Path() + "; opj_compress -n 1 -i g.raw -o g.jp2 -F 8,2,1,12,u >log; cat g.jp2");
  const std::vector<CField> fields = {Long(TTag::eImageWidth, 8), Long(TTag::eImageLength, 2),
                                      Short(TTag::eBitsPerSample, {12}), Short(TTag::eCompression, {34712}),
                                      Short(TTag::ePhotometric, {1})};
  const auto codec = Load(CTiffFile().AddPage(fields, jp2).GetBytes());
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->GetDescription().bitsPerComponent, 16u);
  std::vector<uint8_t> row(codec->GetRowBytes());
  ASSERT_EQ(row.size(), 16u);
  // The second row is asked for without the first, so the codec has to give a row out of order.
  ASSERT_TRUE(codec->GetRow(1, row));
  // Scaling takes 4095 to 65535: the sample 500 becomes about 8001. The tolerance of 1 covers
  // rounding either way.
  for (uint32_t x = 0; x < 8; ++x) EXPECT_NEAR(row[2 * x] << 8 | row[2 * x + 1], x * 500 * 65535 / 4095, 1) << x;
}

}  // namespace
}  // namespace PDF
