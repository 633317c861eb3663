#include "imaging/codec_tiff.h"

#include <gmock/gmock.h>

#include <string>

#include "color/color_fixture.h"
#include "imaging/tiff/tiff_file.h"
#include "support/command.h"
#include "support/files.h"

namespace PDF {
namespace {

using namespace Support;
using namespace std::string_literals;
using testing::ElementsAre;
using testing::ElementsAreArray;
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
  std::vector<CField> fields = {
      Long(TTag::eImageWidth, 2),
      Long(TTag::eImageLength, 1),
      Short(TTag::eBitsPerSample, std::vector<uint32_t>(samples, bits)),
      Short(TTag::eCompression, {1}),
      Short(TTag::ePhotometric, {static_cast<uint32_t>(photometric)}),
      Short(TTag::eSamplesPerPixel, {samples}),
  };
  if (!extraSamples.empty()) fields.push_back(Short(TTag::eExtraSamples, std::move(extraSamples)));
  return fields;
}

std::unique_ptr<CCodec> Load(const std::string& file, int page = 1) {
  const ZEB::CStreamPtr stream = ZEB::MakeObject<ZEB::CMemoryStream>(file);
  std::unique_ptr<CCodec> codec = CCodec::Create(nullptr, stream);
  return codec && codec->Open(stream) && codec->SelectPage(page) ? std::move(codec) : nullptr;
}

TBytes AlphaOf(CCodec& codec) { return codec.GetAlphaMask() ? BytesOf(codec.GetAlphaMask()) : TBytes(); }

// What libtiff makes of a file: the colours and the alpha of its RGBA rendering.
std::pair<TBytes, TBytes> Judge(const std::string& file) {
  const Support::CTempDir folder;
  folder.Write("f.tif", file);
  const std::string colors = Support::OutputOf("sh", "set -e; cd " + folder.Path() +
                                                         "; tiff2rgba -c none f.tif r.tif; tifftopnm -alphaout=a r.tif "
                                                         "2>/dev/null | tail -c 6; tail -c 2 a");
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
  EXPECT_EQ(BytesOf(codec->GetSamples()), Judge(surplus).first);
  EXPECT_EQ(AlphaOf(*codec), TBytes());

  // White is zero, but alpha is not turned over.
  const std::string whiteIsZero =
      CTiffFile().AddPage(TwoPixels(eWhiteIsZero, 2, 8, {2}), "\x0A\x64\xC8\x32").GetBytes();
  codec = Load(whiteIsZero);
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->GetDescription().colorType, TColorType::eGrayAlpha);
  const auto [colors, alpha] = Judge(whiteIsZero);
  EXPECT_EQ(BytesOf(codec->GetSamples()), TBytes({colors[0], colors[3]}));
  EXPECT_EQ(AlphaOf(*codec), alpha);

  // Four bits of grey and four of alpha, which libtiff does not read.
  codec = Load(CTiffFile().AddPage(TwoPixels(eBlackIsZero, 2, 4, {2}), "\x3C\xF5").GetBytes());
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->GetDescription().bitsPerComponent, 8);
  EXPECT_THAT(BytesOf(codec->GetSamples()), ElementsAre(0x33, 0xFF));
  EXPECT_THAT(AlphaOf(*codec), ElementsAre(0xCC, 0x55));
}

// A colour map in which entry i is i + 1 in red, i + 2 in green and i + 3 in blue, times 256.
CField ColorMap(uint32_t bits) {
  CField map{TTag::eColorMap, TFieldType::eShort, {}};
  for (uint32_t color = 1; color <= 3; ++color) {
    for (uint32_t i = 0; i < 1u << bits; ++i) map.values.push_back(((i + color) & 0xFF) << 8 | (i & 0xFF));
  }
  return map;
}

TEST(CodecTIFF, ReadsPaletteIndicesAtTheirWidth) {
  using enum TPhotometric;
  std::vector<CField> fields = TwoPixels(ePalette, 1, 12);
  fields.push_back(ColorMap(12));
  auto codec = Load(CTiffFile().AddPage(fields, "\x00\x1F\xFF"s).GetBytes());  // Indices 1 and 0xFFF.
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->GetDescription().colorType, TColorType::eRGB);
  EXPECT_EQ(codec->GetDescription().bitsPerComponent, 16);
  EXPECT_THAT(BytesOf(codec->GetSamples()), ElementsAre(2, 1, 3, 1, 4, 1, 0, 0xFF, 1, 0xFF, 2, 0xFF));

  // With alpha: red, green, blue and alpha from index and alpha.
  fields = TwoPixels(ePalette, 2, 8, {2});
  fields.push_back(ColorMap(8));
  codec = Load(CTiffFile().AddPage(fields, "\x05\x80\x06\xFF").GetBytes());
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->GetDescription().colorType, TColorType::eRGBAlpha);
  EXPECT_THAT(BytesOf(codec->GetSamples()), ElementsAre(6, 7, 8, 7, 8, 9));
  EXPECT_THAT(AlphaOf(*codec), ElementsAre(0x80, 0xFF));

  // Four bits whose map is short still make 16 entries.
  fields = TwoPixels(ePalette, 1, 4);
  fields.push_back({TTag::eColorMap, TFieldType::eShort, std::vector<uint32_t>(6, 0xFF00)});
  codec = Load(CTiffFile().AddPage(fields, "\x01").GetBytes());
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->GetDescription().colorType, TColorType::eIndexed);
  EXPECT_EQ(codec->GetDescription().GetPaletteSize(), 16u);
}

TEST(CodecTIFF, ReadsSeparatedImagesOfFourInksOnly) {
  using enum TPhotometric;
  const auto codec = Load(CTiffFile().AddPage(TwoPixels(eSeparated, 4, 8), "CMYKcmyk").GetBytes());
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->GetDescription().colorType, TColorType::eCMYK);
  EXPECT_EQ(BytesOf(codec->GetSamples()), TBytes({'C', 'M', 'Y', 'K', 'c', 'm', 'y', 'k'}));
  EXPECT_FALSE(Load(CTiffFile().AddPage(TwoPixels(eSeparated, 3, 8), "CMYcmy").GetBytes()));
  EXPECT_FALSE(Load(CTiffFile().AddPage(TwoPixels(eSeparated, 5, 8), "CMYKxcmykx").GetBytes()));
}

TEST(CodecTIFF, DescribesThePageItSelects) {
  using enum TPhotometric;
  CTiffFile file;
  for (const uint32_t dotsPerInch : {5000, 10, 300}) {
    std::vector<CField> fields = TwoPixels(eWhiteIsZero, 1, 12);
    fields.push_back({TTag::eXResolution, TFieldType::eRational, {dotsPerInch, 1}});
    fields.push_back({TTag::eYResolution, TFieldType::eRational, {dotsPerInch, 1}});
    file.AddPage(fields, "\x00\x1F\xFF"s);
  }
  for (const auto& [page, resolution] : {std::pair{1, 96.0}, {2, 96.0}, {3, 300.0}}) {
    const auto codec = Load(file.GetBytes(), page);
    ASSERT_TRUE(codec);
    EXPECT_EQ(codec->GetPageCount(), 3);
    EXPECT_EQ(codec->GetDescription().resolutionX, resolution);
    EXPECT_EQ(codec->GetDescription().resolutionY, resolution);
    // Twelve bits of white for zero make 16 bits of black for zero.
    EXPECT_EQ(codec->GetDescription().bitsPerComponent, 16);
    EXPECT_THAT(BytesOf(codec->GetSamples()), ElementsAre(0xFF, 0xEF, 0, 0));
  }
}

}  // namespace
}  // namespace PDF
