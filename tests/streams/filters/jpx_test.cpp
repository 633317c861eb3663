// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/jpx.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <string>

#include "base/byte_reader.h"
#include "base/format.h"
#include "codecs/jpeg2000/code_stream.h"
#include "streams/memory_stream.h"
#include "support/command.h"
#include "support/error_collector.h"
#include "support/files.h"
#include "support/heap.h"

namespace ZEB {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using Support::WithColorSpecifications;

constexpr uint32_t kSide = 64;

std::string Ramp(size_t size) {
  std::string samples(size, '\0');
  for (size_t i = 0; i < size; ++i) samples[i] = static_cast<char>(i * 7 / 5);
  return samples;
}

class Jpx : public testing::Test {
 protected:
  std::string CompressWithOpenJpeg(const std::string& name, const std::string& image, const std::string& options = {},
                                   const std::string& output = "out.jp2") {
    Support::OutputOf("opj_compress -i " + m_dir.Write(name, image) + " -o " + m_dir.Path(output) + ' ' + options);
    return m_dir.Read(output);
  }

  // A PNG file of RGB samples with opacity.
  std::string PngWithOpacity(const std::string& samples) {
    const std::string header = "P7\nWIDTH 64\nHEIGHT 64\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    Support::OutputOf("pamtopng > " + m_dir.Path("alpha.png"), header + samples);
    return m_dir.Read("alpha.png");
  }

  // The samples at the end of the PNM file that OpenJPEG makes of the data.
  std::string DecompressWithOpenJpeg(const std::string& data, size_t size) {
    Support::OutputOf("opj_decompress -i " + m_dir.Write("in.jp2", data) + " -o " + m_dir.Path("out.pnm"));
    const std::string image = m_dir.Read("out.pnm");
    return image.substr(image.size() - size);
  }

  std::string Decode(std::string_view data) {
    const auto filter = MakeObject<CJPXDecodeFilter>(MakeObject<CMemoryStream>(data),
                                                     CJPXParameters{.checks = CJPXParameters::kAllChecks}, &m_errors);
    m_found = filter->GetParameters();
    return Support::Text(ReadAll(filter).value_or(std::vector<uint8_t>()));
  }

  // One row of indices into a palette of RGB entries.
  static CJPXParameters OneRowOfIndices(std::vector<uint8_t> palette, uint32_t width, uint32_t bitsPerComponent) {
    return {.palette = std::move(palette),
            .paletteChannels = 3,
            .width = width,
            .height = 1,
            .bitsPerComponent = bitsPerComponent,
            .components = 1,
            .colorSpace = TJPXColorSpace::RGB};
  }

  // A row of the indices 1 and 0 into a palette of two RGB entries, abc and xyz, with a column of opacity of the given
  // type (1, or 2 for premultiplied) that holds 1 and 2.
  static std::string PaletteWithOpacity(uint16_t type) {
    CJPXParameters image = OneRowOfIndices({'a', 'b', 'c', '1', 'x', 'y', 'z', '2'}, 2, 1);
    image.paletteChannels = 4;
    return Support::WithChannelDefinitions(Encode(image, "\x80"), {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, type, 0}});
  }

  static std::string Encode(const CJPXParameters& parameters, const std::string& samples) {
    const auto target = MakeObject<CMemoryStream>();
    const auto filter = MakeObject<CJPXEncodeFilter>(target, parameters);
    EXPECT_TRUE(filter->WriteAll(Support::Bytes(samples)) && filter->Finish());
    return Support::Text(target->GetBytes());
  }

  Support::CTempDir m_dir;
  Support::CErrorCollector m_errors;
  CJPXParameters m_found;
};

TEST_F(Jpx, InterleavesEveryDepth) {
  for (const uint32_t bytes : {1, 2}) {
    const std::string samples = Ramp(kSide * kSide * 3 * bytes);
    const std::string image = std::string("P6\n64 64\n") + (bytes == 1 ? "255\n" : "65535\n") + samples;
    for (const char* output : {"out.jp2", "out.j2k"}) {
      EXPECT_EQ(Decode(CompressWithOpenJpeg("in.ppm", image, {}, output)), samples);
      EXPECT_EQ(m_found.bitsPerComponent, 8 * bytes);
      EXPECT_EQ(m_found.colorSpace, TJPXColorSpace::RGB);
      // A bare code stream has no boxes to tell the colours.
      const bool isFile = std::string_view(output).ends_with("jp2");
      EXPECT_EQ(m_found.checks, CJPXParameters::kAllChecks.Without(isFile ? TJPXChecks() : TJPXCheck::FileFormat));
    }
  }
}

TEST_F(Jpx, WidensADepthThatPdfLacks) {
  const std::string data = CompressWithOpenJpeg("in.raw", std::string(kSide * kSide * 2, 0x08), "-F 64,64,1,12,u");
  EXPECT_EQ(Decode(data).substr(0, 2), "\x80\x88");  // 0x808 of 0xFFF.
  EXPECT_EQ(m_found.bitsPerComponent, 16u);
}

TEST_F(Jpx, FindsTheOpacityChannel) {
  const std::string samples = Ramp(kSide * kSide * 4);
  EXPECT_EQ(Decode(CompressWithOpenJpeg("in.png", PngWithOpacity(samples))), samples);
  EXPECT_EQ(m_found.opacityChannel, 3);
  EXPECT_EQ(m_found.colorChannels, 3u);
}

TEST_F(Jpx, UpsamplesAndConvertsYCbCr) {
  constexpr size_t kRowSize = kSide * 3;
  // Chroma of 4:2:0 and of 4:2:2.
  for (const auto& [steps, chroma] : {std::pair("2x2", kSide * kSide / 4), std::pair("2x1", kSide * kSide / 2)}) {
    const std::string planes = Ramp(kSide * kSide) + std::string(chroma, '\x60') + Ramp(chroma);
    // With an odd origin the chroma samples fall between the image's rows and columns. OpenJPEG then gives the first
    // row and column no chroma at all, so those are not compared.
    for (const std::string origin : {"", " -d 1,1"}) {
      SCOPED_TRACE(steps + origin);
      const std::string data = CompressWithOpenJpeg(
          "in.raw", planes, "-F 64,64,3,8,u@1x1:"s + steps + ':' + steps + " -mct 0" + origin, "out.j2k");
      const std::string ours = Decode(data);
      EXPECT_EQ(m_found.colorSpace, TJPXColorSpace::RGB);
      const std::string theirs = DecompressWithOpenJpeg(data, kSide * kSide * 3);
      ASSERT_EQ(ours.size(), theirs.size());
      const size_t first = origin.empty() ? 0 : 1;
      for (size_t i = 0; i < ours.size(); ++i) {
        if (i / kRowSize < first || i % kRowSize / 3 < first) continue;
        ASSERT_NEAR(uint8_t(ours[i]), uint8_t(theirs[i]), 1) << i;
      }
    }
  }
}

// Components all subsampled alike give the image their own size, as readers show it, also where the reference grid
// has an odd size or origin; a dictionary of that size then fits the samples.
TEST_F(Jpx, ComponentsSubsampledAlikeGiveTheImageTheirSize) {
  constexpr size_t kSize = 32 * 24 * 3;
  // Each grid and origin gives components of 32 by 24 samples.
  const std::pair<std::string, std::string> grids[] = {
      {"64,48", ""}, {"63,47", ""}, {"64,48", " -d 2,2"}, {"63,47", " -d 2,2"}, {"64,48", " -d 3,1"}};
  for (const auto& [grid, origin] : grids) {
    SCOPED_TRACE(grid + origin);
    // A bare code stream, as a file of such components is said to hold YCC.
    const std::string data =
        CompressWithOpenJpeg("in.raw", Ramp(kSize), "-F " + grid + ",3,8,u@2x2:2x2:2x2 -mct 0" + origin, "out.j2k");
    EXPECT_EQ(Decode(data), DecompressWithOpenJpeg(data, kSize));
    EXPECT_EQ(m_found.width, 32u);
    EXPECT_EQ(m_found.height, 24u);
    EXPECT_EQ(m_found.colorSpace, TJPXColorSpace::RGB);
  }
  EXPECT_TRUE(m_errors.Codes().empty());
}

// Components subsampled otherwise than the chroma of 4:2:0 or 4:2:2 against luma of the full grid are no YCbCr that
// readers know: OpenJPEG cannot convert them and shows the components as they are, and so does the image.
TEST_F(Jpx, ComponentsSubsampledOtherwiseKeepTheirColours) {
  const struct {
    const char* steps;
    uint32_t width, height;  // Of the first component, which the image takes.
    size_t blue, red;        // Samples of the later ones.
  } grids[] = {
      {"2x2:4x4:4x4", 32, 24, 16 * 12, 16 * 12}, {"1x1:1x2:1x2", 64, 48, 64 * 24, 64 * 24},
      {"1x1:4x4:4x4", 64, 48, 16 * 12, 16 * 12}, {"1x1:2x2:1x1", 64, 48, 32 * 24, 64 * 48},
      {"1x1:2x1:2x2", 64, 48, 32 * 48, 32 * 24},
  };
  for (const auto& [steps, width, height, blue, red] : grids) {
    SCOPED_TRACE(steps);
    const std::string luma = Ramp(width * height);
    const std::string planes = luma + std::string(blue, '\x60') + std::string(red, '\xA0');
    const std::string data = CompressWithOpenJpeg("in.raw", planes, "-F 64,48,3,8,u@"s + steps + " -mct 0", "out.j2k");
    std::string expected;
    for (const char sample : luma) expected += std::string{sample, '\x60', '\xA0'};
    EXPECT_EQ(Decode(data), expected);
    EXPECT_EQ(m_found.width, width);
    EXPECT_EQ(m_found.colorSpace, TJPXColorSpace::RGB);
  }
}

TEST_F(Jpx, EveryComponentKeepsItsPrecision) {
  const JPX::CImageLayout layout{2, 1, {{.depth = 4}, {.depth = 8}}};
  const auto samples = [](std::span<uint16_t> row, uint32_t component, uint32_t) {
    row[0] = component == 0 ? 0x0F : 0xAB;
    row[1] = component == 0 ? 0x01 : 0xCD;
  };
  EXPECT_EQ(Decode(Support::Text(JPX::EncodeCodeStream(layout, {}, samples).value())), "\xFF\xAB\x11\xCD");
  EXPECT_EQ(m_found.bitsPerComponent, 8u);
  EXPECT_FALSE(m_found.checks.Has(TJPXCheck::EqualColorDepths));
}

TEST_F(Jpx, OpenJpegReadsWhatIsEncoded) {
  for (const uint32_t bits : {8, 16}) {
    const std::string samples = Ramp(5 * 3 * 3 * bits / 8);
    const CJPXParameters image{.xResolution = 300,
                               .yResolution = 300,
                               .width = 5,
                               .height = 3,
                               .bitsPerComponent = bits,
                               .components = 3,
                               .colorSpace = TJPXColorSpace::RGB};
    EXPECT_EQ(DecompressWithOpenJpeg(Encode(image, samples), samples.size()), samples);
  }
}

TEST_F(Jpx, LowerQualityIsSmaller) {
  const std::string samples = Ramp(kSide * kSide);
  CJPXParameters image{.width = kSide, .height = kSide, .bitsPerComponent = 8, .components = 1};
  const size_t lossless = Encode(image, samples).size();
  image.quality = 20;
  EXPECT_LT(Encode(image, samples).size(), lossless);
}

TEST_F(Jpx, IndicesAndPaletteSurvive) {
  const CJPXParameters image{.palette = {'a', 'b', 'c', 'x', 'y', 'z'},
                             .paletteChannels = 3,
                             .width = 3,
                             .height = 1,
                             .bitsPerComponent = 1,
                             .components = 1,
                             .colorSpace = TJPXColorSpace::RGB,
                             .quality = 10};
  const std::string data = Encode(image, "\xA0");
  EXPECT_EQ(DecompressWithOpenJpeg(data, 9), "xyzabcxyz");
  EXPECT_EQ(Decode(data), "\xA0");
  EXPECT_EQ(m_found.palette, image.palette);
}

// An image whose own colour space is no indexed one is shown in the colours of the palette.
TEST_F(Jpx, AppliesThePaletteWhereAskedTo) {
  const std::string data = Encode(OneRowOfIndices({'a', 'b', 'c', 'x', 'y', 'z'}, 3, 1), "\xA0");
  const auto filter =
      MakeObject<CJPXDecodeFilter>(MakeObject<CMemoryStream>(data), CJPXParameters{.appliesPalette = true}, &m_errors);
  EXPECT_EQ(Support::Text(ReadAll(filter).value_or(std::vector<uint8_t>())), "xyzabcxyz");
  EXPECT_EQ(filter->GetParameters().components, 3u);
  EXPECT_EQ(filter->GetParameters().bitsPerComponent, 8u);
  EXPECT_EQ(filter->GetRowSize(), 9u);
}

// T.800, I.5.3.5: a palette applies through the component mapping box. Without one the data have no palette, and
// their components are the colours, as readers show them.
TEST_F(Jpx, APaletteWithoutAComponentMappingIsNotApplied) {
  const std::string data = Encode(OneRowOfIndices({'a', 'b', 'c', 'x', 'y', 'z'}, 3, 8), "\x01\x00\x01"s);
  const size_t mapping = data.find("cmap");
  ASSERT_NE(mapping, std::string::npos);
  const std::string unmapped = std::string(data).replace(mapping, 4, "free");
  for (const bool applies : {false, true}) {
    const auto filter = MakeObject<CJPXDecodeFilter>(MakeObject<CMemoryStream>(unmapped),
                                                     CJPXParameters{.appliesPalette = applies}, &m_errors);
    EXPECT_EQ(Support::Text(ReadAll(filter).value_or(std::vector<uint8_t>())), "\x01\x00\x01"s);
    EXPECT_EQ(filter->GetParameters().components, 1u);
    EXPECT_EQ(filter->GetParameters().paletteChannels, 0u);
    EXPECT_TRUE(filter->GetParameters().palette.empty());
  }
  EXPECT_EQ(Decode(data), "\x01\x00\x01"s);
  EXPECT_EQ(m_found.paletteChannels, 3u);
}

// ISO 32000-1, 8.6.6.3: an indexed space has at most 256 entries. The indices of a larger palette are its colours,
// unless the image's own indexed space gives them theirs.
TEST_F(Jpx, AppliesAPaletteLargerThanAnIndexedSpace) {
  constexpr size_t kEntries = 300;
  std::vector<uint8_t> palette;
  std::string indices;
  std::string colours;
  for (size_t entry = 0; entry < kEntries; ++entry) {
    for (size_t channel = 0; channel < 3; ++channel) palette.push_back(static_cast<uint8_t>(entry * (channel + 3)));
    indices += {static_cast<char>(entry >> 8), static_cast<char>(entry)};
    colours.append(palette.end() - 3, palette.end());
  }
  const std::string data = Encode(OneRowOfIndices(palette, kEntries, 16), indices);
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indices" : "colours");
    const auto filter = MakeObject<CJPXDecodeFilter>(MakeObject<CMemoryStream>(data),
                                                     CJPXParameters{.samplesAreIndices = indexed}, &m_errors);
    EXPECT_EQ(Support::Text(ReadAll(filter).value_or(std::vector<uint8_t>())), indexed ? indices : colours);
    EXPECT_EQ(filter->ExpandsPalette(), !indexed);
    EXPECT_EQ(filter->GetParameters().components, indexed ? 1u : 3u);
  }
}

// Readers put the palette's colours in the places that the channel definitions give them.
TEST_F(Jpx, ChannelDefinitionsOrderThePalettesColours) {
  // Column 0 holds the third colour and column 2 the first.
  const std::string data = Support::WithChannelDefinitions(
      Encode(OneRowOfIndices({'a', 'b', 'c', 'x', 'y', 'z'}, 3, 1), "\xA0"), {{0, 0, 3}, {1, 0, 2}, {2, 0, 1}});
  EXPECT_EQ(DecompressWithOpenJpeg(data, 9), "zyxcbazyx");

  EXPECT_EQ(Decode(data), "\xA0");
  EXPECT_EQ(m_found.palette, (std::vector<uint8_t>{'c', 'b', 'a', 'z', 'y', 'x'}));
  const auto filter =
      MakeObject<CJPXDecodeFilter>(MakeObject<CMemoryStream>(data), CJPXParameters{.appliesPalette = true}, &m_errors);
  EXPECT_EQ(Support::Text(ReadAll(filter).value_or(std::vector<uint8_t>())), "zyxcbazyx");
}

// The entries of a palette are colours of the image's space: a column of opacity is no part of them.
TEST_F(Jpx, APalettesOpacityIsNoColour) {
  for (const uint16_t type : {1, 2}) {
    const std::string data = PaletteWithOpacity(type);
    Decode(data);
    EXPECT_EQ(m_found.paletteChannels, 3u);
    EXPECT_EQ(m_found.palette, (std::vector<uint8_t>{'a', 'b', 'c', 'x', 'y', 'z'}));
    EXPECT_EQ(m_found.colorSpace, TJPXColorSpace::RGB);
  }
}

// An image that takes its opacity from the data gets that of the palette after the colours of each entry, as readers
// show it; an image whose own colour space is indexed keeps the indices.
TEST_F(Jpx, APalettesOpacityFollowsItsColoursWhereTheImageTakesIt) {
  for (const uint16_t type : {1, 2}) {
    const std::string data = PaletteWithOpacity(type);
    for (const bool indexed : {false, true}) {
      SCOPED_TRACE(ZEB::FormatA("type %d, %s", type, indexed ? "indices" : "colours"));
      const CJPXParameters asked{.samplesAreIndices = indexed, .keepsPaletteOpacity = !indexed};
      const auto filter = MakeObject<CJPXDecodeFilter>(MakeObject<CMemoryStream>(data), asked, &m_errors);
      EXPECT_EQ(Support::Text(ReadAll(filter).value_or(std::vector<uint8_t>())), indexed ? "\x80" : "xyz2abc1");
      EXPECT_EQ(filter->ExpandsPalette(), !indexed);
      const CJPXParameters& found = filter->GetParameters();
      EXPECT_EQ(found.components, indexed ? 1u : 4u);
      EXPECT_EQ(found.opacityChannel, indexed ? CJPXParameters::kNoOpacity : 3);
      EXPECT_EQ(found.isOpacityPremultiplied, !indexed && type == 2);
      EXPECT_EQ(found.palette, (std::vector<uint8_t>{'a', 'b', 'c', 'x', 'y', 'z'}));
    }
  }
  // A palette without opacity gives its indices.
  const std::string plain = Encode(OneRowOfIndices({'a', 'b', 'c', 'x', 'y', 'z'}, 2, 1), "\x80");
  const auto filter = MakeObject<CJPXDecodeFilter>(MakeObject<CMemoryStream>(plain),
                                                   CJPXParameters{.keepsPaletteOpacity = true}, &m_errors);
  EXPECT_EQ(Support::Text(ReadAll(filter).value_or(std::vector<uint8_t>())), "\x80");
  EXPECT_FALSE(filter->ExpandsPalette());
}

TEST_F(Jpx, PaletteValuesAreScaledToEightBits) {
  // The channels are made four bits deep, in the same bytes. A channel whose bytes hold more is taken at eight bits,
  // as viewers show it. A signed channel is raised by half its own range, so that its lowest value is 0.
  const struct {
    std::vector<uint8_t> stored;
    std::string depths;
    std::vector<uint8_t> found;
  } kCases[] = {
      {{15, 1, 0, 7, 8, 3}, "\x03\x03\x03", {255, 17, 0, 119, 136, 51}},
      {{0xBF, 1, 0, 7, 8, 3}, "\x03\x03\x03", {0xBF, 17, 0, 7, 136, 51}},
      {{15, 1, 0, 7, 8, 3}, "\x83\x03\x03", {119, 17, 0, 255, 136, 51}},
  };
  for (const auto& [stored, depths, found] : kCases) {
    std::string data = Encode(OneRowOfIndices(stored, 1, 1), "\x80");
    data.replace(data.find("pclr") + 7, 3, depths);
    Decode(data);
    EXPECT_EQ(m_found.palette, found);
  }
}

TEST_F(Jpx, AProfileWithoutDataIsWrittenAsTheDeviceSpace) {
  Decode(Encode({.width = 1, .height = 1, .bitsPerComponent = 8, .components = 3, .colorSpace = TJPXColorSpace::ICC},
                "abc"));
  EXPECT_EQ(m_found.colorSpace, TJPXColorSpace::RGB);
}

TEST_F(Jpx, ChecksTheColorSpecification) {
  const std::string data = Encode({.width = 1, .height = 1, .bitsPerComponent = 8, .components = 1}, "a");
  const size_t method = data.find("colr") + 4;
  Decode(std::string(data).replace(method, 1, "\x04"));
  EXPECT_FALSE(m_found.checks.Has(TJPXCheck::ValidMethod));
  Decode(std::string(data).replace(method + 6, 1, "\x13"));
  EXPECT_FALSE(m_found.checks.Has(TJPXCheck::NoCIEJab));
}

// Readers take the space of a colour box that they do not understand from the number of components.
TEST_F(Jpx, AnUnknownColorSpecificationGivesTheSpaceOfTheComponents) {
  const std::string rgb = Encode({.width = 1, .height = 1, .bitsPerComponent = 8, .components = 3}, "abc");
  const std::string cmyk = Encode(
      {.width = 1, .height = 1, .bitsPerComponent = 8, .components = 4, .colorSpace = TJPXColorSpace::CMYK}, "abcd");
  const std::string indices = Encode(OneRowOfIndices({'a', 'b', 'c'}, 1, 8), std::string(1, '\0'));
  const size_t method = rgb.find("colr") + 4;
  const struct {
    std::string data;
    size_t offset;
    std::string replacement;
    TJPXColorSpace colorSpace;
  } kCases[] = {
      {rgb, method, "\x04", TJPXColorSpace::RGB},                        // a vendor's method
      {rgb, method + 6, "\x0B", TJPXColorSpace::RGB},                    // CMY, which has no code here
      {cmyk, cmyk.find("colr") + 4 + 6, "\x0D", TJPXColorSpace::CMYK},   // YCCK
      {indices, indices.find("colr") + 4, "\x04", TJPXColorSpace::RGB},  // the palette's three columns
  };
  for (const auto& [data, offset, replacement, colorSpace] : kCases) {
    const std::string samples = Decode(std::string(data).replace(offset, 1, replacement));
    EXPECT_EQ(m_found.colorSpace, colorSpace);
    EXPECT_EQ(samples, data == rgb ? "abc" : data == cmyk ? "abcd" : std::string(1, '\0'));
  }

  // Opacity is no colour.
  const std::string opacity = CompressWithOpenJpeg("in.png", PngWithOpacity(Ramp(kSide * kSide * 4)));
  Decode(std::string(opacity).replace(opacity.find("colr") + 4, 1, "\x04"));
  EXPECT_EQ(m_found.colorSpace, TJPXColorSpace::RGB);
}

// Readers show data in a space of their colours where the enumerated space has more colours than they have, or where
// it is gray and they have three or more.
TEST_F(Jpx, AnEnumeratedSpaceThatDoesNotFitTheColoursGivesWayToThem) {
  const std::string rgb = Encode({.width = 1, .height = 1, .bitsPerComponent = 8, .components = 3}, "abc");
  const std::string gray = Encode({.width = 1, .height = 1, .bitsPerComponent = 8, .components = 1}, "a");
  const std::string indices = Encode(OneRowOfIndices({'a', 'b', 'c'}, 1, 8), std::string(1, '\0'));
  const struct {
    std::string data;
    char enumerated;
    TJPXColorSpace colorSpace;
  } kCases[] = {
      {rgb, 17, TJPXColorSpace::RGB},      // gray
      {rgb, 12, TJPXColorSpace::RGB},      // CMYK
      {indices, 17, TJPXColorSpace::RGB},  // gray for the palette's three columns
      {indices, 12, TJPXColorSpace::RGB},  // CMYK for them
      {gray, 16, TJPXColorSpace::Gray},    // sRGB
      {rgb, 16, TJPXColorSpace::RGB},      // sRGB, which fits
  };
  for (const auto& [data, enumerated, colorSpace] : kCases) {
    Decode(std::string(data).replace(data.find("colr") + 4 + 6, 1, 1, enumerated));
    EXPECT_EQ(m_found.colorSpace, colorSpace) << int{enumerated};
  }
}

// Of the spaces in which data are shown, only the enumerated sRGB, greyscale and sYCC define their colours.
TEST_F(Jpx, TellsWhetherTheColoursDependOnNoDevice) {
  const std::string rgb = Encode({.width = 1, .height = 1, .bitsPerComponent = 8, .components = 3}, "abc");
  const std::string cmyk = Encode(
      {.width = 1, .height = 1, .bitsPerComponent = 8, .components = 4, .colorSpace = TJPXColorSpace::CMYK}, "abcd");
  ASSERT_NE(cmyk.find("colr\1\0\0\0\0\0\x0C"s), std::string::npos);
  const auto enumerated = [](std::string data, char space) {
    return data.replace(data.find("colr") + 4 + 6, 1, 1, space);
  };
  const struct {
    std::string name;
    std::string data;
    bool isColorimetric;
  } kCases[] = {
      {"sRGB", enumerated(rgb, 16), true},
      {"sYCC", enumerated(rgb, 18), true},
      {"greyscale", Encode({.width = 1, .height = 1, .bitsPerComponent = 8, .components = 1}, "a"), true},
      {"greyscale for colours shown as RGB", enumerated(rgb, 17), false},
      {"CMYK", cmyk, false},
      {"vendor method", std::string(rgb).replace(rgb.find("colr") + 4, 1, "\x04"), false},
      {"a bare code stream", rgb.substr(rgb.find("jp2c") + 4), false},
  };
  for (const auto& [name, data, isColorimetric] : kCases) {
    Decode(data);
    EXPECT_EQ(m_found.isColorimetric, isColorimetric) << name;
  }
}

// Of several colour boxes a PDF/A reader uses the one marked accurate, where exactly one is; other readers, and PDF/A
// readers where none or more than one is, use the first of the highest precedence.
TEST_F(Jpx, HoldsTheColorSpecificationThatReadersUse) {
  const std::string rgb = Encode({.width = 1, .height = 1, .bitsPerComponent = 8, .components = 3}, "abc");
  const auto enumerated = [](char precedence, char approximation, char space) {
    return "\x01"s + precedence + approximation + "\0\0\0"s + space;
  };
  constexpr char kSRGB = 0x10;
  constexpr char kExtendedSRGB = 0x14;  // e-sRGB, which this library does not take for colours of no device
  const struct {
    std::string name;
    std::string data;
    bool isColorimetric;
  } kCases[] = {
      {"the second marked accurate",
       WithColorSpecifications(rgb, {enumerated(0, 0, kExtendedSRGB), enumerated(0, 1, kSRGB)}), true},
      {"the first marked accurate",
       WithColorSpecifications(rgb, {enumerated(0, 1, kSRGB), enumerated(0, 0, kExtendedSRGB)}), true},
      {"the second marked accurate over a higher precedence",
       WithColorSpecifications(rgb, {enumerated(5, 0, kSRGB), enumerated(0, 1, kExtendedSRGB)}), false},
      {"none marked", WithColorSpecifications(rgb, {enumerated(0, 0, kSRGB), enumerated(0, 0, kExtendedSRGB)}), true},
      {"none marked, the second first in precedence",
       WithColorSpecifications(rgb, {enumerated(0, 0, kSRGB), enumerated(1, 0, kExtendedSRGB)}), false},
      {"both marked", WithColorSpecifications(rgb, {enumerated(0, 1, kExtendedSRGB), enumerated(0, 1, kSRGB)}), false},
      {"one alone, marked poor", WithColorSpecifications(rgb, {enumerated(0, 4, kSRGB)}), true},
  };
  for (const auto& [name, data, isColorimetric] : kCases) {
    Decode(data);
    EXPECT_EQ(m_found.isColorimetric, isColorimetric) << name;
    EXPECT_EQ(m_found.colorSpace, TJPXColorSpace::RGB) << name;
  }
}

// The profile is that of the colour box that holds, also where an earlier box carries another.
TEST_F(Jpx, GivesTheProfileOfTheColorSpecificationThatHolds) {
  const std::string rgb = Encode({.width = 1, .height = 1, .bitsPerComponent = 8, .components = 3}, "abc");
  const std::string first = "\x02\0\0"s + "first profile";
  const std::string second = "\x02\0\x01"s + "second profile";
  const std::string data = WithColorSpecifications(rgb, {first, second});
  const auto filter = MakeObject<CJPXDecodeFilter>(MakeObject<CMemoryStream>(data),
                                                   CJPXParameters{.checks = CJPXParameters::kAllChecks}, &m_errors);
  EXPECT_EQ(Support::Text(filter->GetProfile()), "second profile");
  EXPECT_EQ(filter->GetParameters().colorSpace, TJPXColorSpace::ICC);
  EXPECT_TRUE(filter->GetParameters().checks.Has(TJPXCheck::OneBestColorSpecification));
}

TEST_F(Jpx, ChecksThatOneDepthServesAllComponents) {
  const std::string data = Encode({.width = 1, .height = 1, .bitsPerComponent = 8, .components = 1}, "a");
  Decode(data);
  EXPECT_TRUE(m_found.checks.Has(TJPXCheck::OneDepth));
  // The image header's depth byte says that a 'bpcc' box gives each component its own.
  Decode(std::string(data).replace(data.find("ihdr") + 14, 1, "\xFF"));
  EXPECT_FALSE(m_found.checks.Has(TJPXCheck::OneDepth));
  EXPECT_TRUE(m_found.checks.Has(TJPXCheck::EqualColorDepths));
  EXPECT_EQ(m_found.bitsPerComponent, 8u);
}

// A last tile-part that claims more bytes than there are gives the same samples once its length is cut to them, and
// the data count as damaged: readers that go by the claim show nothing of them.
TEST_F(Jpx, ALastTilePartLongerThanTheCodeStreamDecodes) {
  const std::string samples = Ramp(5 * 3 * 3);
  const std::string data = Encode(
      {.width = 5, .height = 3, .bitsPerComponent = 8, .components = 3, .colorSpace = TJPXColorSpace::RGB}, samples);
  EXPECT_EQ(Decode(data), samples);
  EXPECT_FALSE(m_found.checks.Has(TJPXCheck::DataError));
  const size_t tilePartLength = data.find("\xFF\x90", data.find("jp2c")) + 6;
  for (const std::string_view claim : {std::string_view("\xC4\0\0\0", 4), std::string_view("\xFF\xFF\xFF\xFF")}) {
    EXPECT_EQ(Decode(std::string(data).replace(tilePartLength, 4, claim)), samples);
    EXPECT_TRUE(m_found.checks.Has(TJPXCheck::DataError));
  }
}

// T.800, I.5.3.1: the image header gives the number of components of the code stream and their depth. Where a file
// has no header, or one that declares others, the samples are those of the code stream, as readers show them, and the
// data count as damaged: validators count the channels and judge their depth by the header. A header that gives
// another depth within their range, of the same sign, hides nothing from them.
TEST_F(Jpx, AFileWhoseImageHeaderIsMissingOrDisagreesCountsAsDamaged) {
  const std::string samples = Ramp(4 * 2 * 3);
  const std::string data = Encode(
      {.width = 4, .height = 2, .bitsPerComponent = 8, .components = 3, .colorSpace = TJPXColorSpace::RGB}, samples);
  const size_t header = data.find("ihdr");
  ASSERT_EQ(data.substr(header + 4 + 8, 3), "\0\x03\x07"s);
  const auto changed = [&](size_t offset, std::string_view bytes) {
    return std::string(data).replace(header + offset, bytes.size(), bytes);
  };
  const struct {
    const char* change;
    std::string data;
  } kCases[] = {
      {"one component", changed(4 + 9, "\x01")},
      {"two components", changed(4 + 9, "\x02")},
      {"four components", changed(4 + 9, "\x04")},
      {"five components", changed(4 + 9, "\x05")},
      {"a depth of 40", changed(4 + 10, "\x27")},
      {"signed samples", changed(4 + 10, "\x87")},
      {"no image header", changed(0, "free")},
      {"no header box", std::string(data).replace(data.find("jp2h"), 4, "free")},
  };
  for (const auto& [change, damaged] : kCases) {
    EXPECT_EQ(Decode(damaged), samples) << change;
    EXPECT_TRUE(m_found.checks.Has(TJPXCheck::DataError)) << change;
    EXPECT_EQ(m_found.components, 3u) << change;
  }
  // A depth byte of 0xFF leaves the depths to a box of their own.
  Decode(changed(4 + 10, "\xFF"));
  EXPECT_FALSE(m_found.checks.Has(TJPXCheck::DataError));
  EXPECT_FALSE(m_found.checks.Has(TJPXCheck::OneDepth));
  for (const std::string_view depth : {"\x03"sv, "\x0F"sv, "\x25"sv}) {
    EXPECT_EQ(Decode(changed(4 + 10, depth)), samples) << int(depth[0]);
    EXPECT_FALSE(m_found.checks.Has(TJPXCheck::DataError)) << int(depth[0]);
  }
  // One depth in the header over components of several: the header hides that they differ.
  const size_t lastComponentDepth = data.find("\xFF\x51") + 2 + 38 + 2 * 3;
  ASSERT_EQ(data[lastComponentDepth], '\x07');
  Decode(std::string(data).replace(lastComponentDepth, 1, "\x03"));
  EXPECT_TRUE(m_found.checks.Has(TJPXCheck::DataError));
}

// Tiles are decoded one by one. Those at the edges, cut by the offsets of the image and of the tiles, and tiles in
// several tile-parts give the samples that OpenJPEG gives for the whole image; so does a complete code stream after
// which a tile-part comes again.
TEST_F(Jpx, TilesCutByTheEdgesOrRepeatedGiveTheImage) {
  const struct {
    const char* format;
    const char* options;
    size_t size;
  } kCases[] = {
      {"67,53,1,8,u", "-t 16,12 -d 5,3 -T 2,1 -n 2", 67 * 53},
      {"64,48,3,8,u", "-t 24,20 -TP R -n 3", 64 * 48 * 3},
  };
  for (const auto& [format, options, size] : kCases) {
    SCOPED_TRACE(options);
    const std::string data =
        CompressWithOpenJpeg("in.raw", Ramp(size), std::string("-F ") + format + ' ' + options, "out.j2k");
    const std::string samples = DecompressWithOpenJpeg(data, size);
    EXPECT_EQ(Decode(data), samples);

    const size_t firstTilePart = data.find("\xFF\x90\0\x0A"s);
    ASSERT_NE(firstTilePart, std::string::npos);
    const uint32_t length = CByteReader(Support::Bytes(data).subspan(firstTilePart + 6)).ReadUInt32();
    std::string repeated = data;
    repeated.insert(repeated.rfind("\xFF\xD9"), data.substr(firstTilePart, length));
    EXPECT_EQ(Decode(repeated), samples);
  }
  EXPECT_TRUE(m_errors.Codes().empty());
}

TEST_F(Jpx, ReportsDamage) {
  const std::string data = Encode({.width = 1, .height = 1, .bitsPerComponent = 8, .components = 1}, "a");
  const size_t codeStream = data.find("jp2c") + 4;
  EXPECT_EQ(Decode(std::string(data).replace(codeStream, 1, "x")), "");
  EXPECT_EQ(Decode(data.substr(0, codeStream + 50)), "");
  EXPECT_EQ(Decode(std::string(data).replace(codeStream + 8, 1, "\x7F")), "");
  EXPECT_THAT(m_errors.Codes(), testing::ElementsAre(JPX_ERROR_3, JPX_ERROR_0, JPX_ERROR_3));
}

// Data that the system refuses the memory to read are no fault of the file: the out-of-memory error is thrown, where
// the image was reported as too large and left out. A code stream that declares more samples than the allocation cap
// admits (60000 by 60000 pixels of three components), or more code blocks in a tile (16384 by 16384 samples in blocks
// of 4 by 4), is still reported as damaged and thrown by no one, however little memory is left. The system's limit is
// set in a child process.
TEST(JpxDecoding, ThrowsTheOutOfMemoryErrorWhereTheSystemRefusesMemory) {
  constexpr uint32_t kBeyondTheCap = 60000;
  std::string siz = "\xFF\x4F\xFF\x51\x00\x2F\x00\x00"s;
  for (const uint32_t value : {kBeyondTheCap, kBeyondTheCap, 0u, 0u, kBeyondTheCap, kBeyondTheCap, 0u, 0u}) {
    for (const int shift : {24, 16, 8, 0}) siz += static_cast<char>(value >> shift);
  }
  siz += "\x00\x03\x07\x01\x01\x07\x01\x01\x07\x01\x01\xFF\xD9"s;
  const auto tooLarge = MakeObject<CMemoryStream>(siz);
  constexpr uint32_t kSmallBlocksSide = 16384;
  std::string smallBlocks = "\xFF\x4F\xFF\x51\x00\x29\x00\x00"s;
  for (const uint32_t value :
       {kSmallBlocksSide, kSmallBlocksSide, 0u, 0u, kSmallBlocksSide, kSmallBlocksSide, 0u, 0u}) {
    for (const int shift : {24, 16, 8, 0}) smallBlocks += static_cast<char>(value >> shift);
  }
  // One component; a coding style of 5 decomposition levels and blocks of 4 x 4; no quantization, one empty packet.
  smallBlocks += "\x00\x01\x07\x01\x01"s + "\xFF\x52\x00\x0C\x00\x00\x00\x01\x00\x05\x00\x00\x00\x01"s +
                 "\xFF\x5C\x00\x13\x40" + std::string(16, '\x40') + "\xFF\x90\x00\x0A"s + std::string(7, '\0') +
                 "\x01\xFF\x93" + std::string(16, '\0') + "\xFF\xD9";
  const auto tooManyBlocks = MakeObject<CMemoryStream>(smallBlocks);
  const auto plentiful = MakeObject<CMemoryStream>(std::string(size_t{64} << 20, '\0'));
  const auto decodeUnderLimit = [&](const CStreamPtr& data) {
    if (!Support::LeaveLittleAddressSpace(rlim_t{32} << 20)) _exit(3);
    Support::CErrorCollector errors;
    try {
      const auto filter = MakeObject<CJPXDecodeFilter>(data, CJPXParameters{}, &errors);
      uint8_t first = 0;
      filter->ReadSome(std::span(&first, 1));  // Which decodes the image.
      if (errors.Codes().empty()) _exit(2);
      _exit(errors.Codes() == std::vector<uint32_t>{JPX_ERROR_70} ? 4 : 5);
    } catch (const IError& error) {
      _exit(error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE && errors.Codes().empty() ? 0 : 1);
    }
  };
  const Support::CRefusedAllocationsFail refusedAllocationsFail;
  EXPECT_EXIT(decodeUnderLimit(plentiful), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(decodeUnderLimit(tooLarge), testing::ExitedWithCode(4), "");
  EXPECT_EXIT(decodeUnderLimit(tooManyBlocks), testing::ExitedWithCode(4), "");
}

// The encoder's own refusal is reported, and it fails the data; memory that the system refuses it is no fault of the
// data and reports nothing, and the filter tells its caller so, which passes on the out-of-memory error. The system's
// limit is set in a child process, once the samples are written.
TEST(JpxEncoding, ReportsItsOwnFailureAndTellsOfMemoryThatRanOut) {
  Support::CErrorCollector errors;
  const auto refused = MakeObject<CJPXEncodeFilter>(
      MakeObject<CMemoryStream>(), CJPXParameters{.width = 1, .height = 1, .bitsPerComponent = 8, .components = 20000},
      &errors);
  EXPECT_TRUE(refused->WriteAll(Support::Bytes(std::string(20000, 'x'))));
  EXPECT_FALSE(refused->Finish());
  EXPECT_FALSE(refused->HasRunOutOfMemory());
  EXPECT_THAT(errors.Codes(), testing::ElementsAre(JPX_ERROR_62));

  // OpenJPEG holds each sample in 32 bits: 36 MB for the component, beyond what the C library's heap serves from its
  // own area, after 9 MB of samples.
  constexpr uint32_t kSide = 3000;
  const auto encodeUnderLimit = [] {
    Support::CErrorCollector childErrors;
    const auto target = MakeObject<CMemoryStream>();
    const auto filter = MakeObject<CJPXEncodeFilter>(
        target, CJPXParameters{.width = kSide, .height = kSide, .bitsPerComponent = 8, .components = 1}, &childErrors);
    if (!filter->WriteAll(Support::Bytes(std::string(size_t{kSide} * kSide, 'x')))) _exit(5);
    if (!Support::LeaveLittleAddressSpace(rlim_t{16} << 20)) _exit(3);
    if (filter->Finish()) _exit(2);
    _exit(filter->HasRunOutOfMemory() && childErrors.Codes().empty() && target->GetLength() == 0 ? 0 : 1);
  };
  const Support::CRefusedAllocationsFail refusedAllocationsFail;
  // A child that starts afresh, whose heap holds no free area that earlier tests left large enough to serve OpenJPEG.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(encodeUnderLimit(), testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace ZEB
