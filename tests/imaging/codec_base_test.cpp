// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>
#include <new>

#include "base/error.h"
#include "color/color_fixture.h"
#include "imaging/codec.h"
#include "support/heap.h"

namespace PDF {
namespace {

using Support::BytesOf;
using Support::TBytes;
using testing::ElementsAre;

// Pages of one description, whose rows are given.
class CGivenCodec final : public CCodec {
 public:
  CGivenCodec(CImageDescription page, std::vector<TBytes> rows)
      : CCodec(nullptr), m_page(std::move(page)), m_rows(std::move(rows)) {}

  std::string_view GetFormatName() const override { return "given"; }
  bool Probe(const ZEB::CStreamPtr&) override { return true; }
  bool IsRadiograph() override { return MatchesRadiographHistogram(); }
  int m_loads = 0;
  int m_rowsRead = 0;

 private:
  bool OpenReader() override {
    m_pageCount = 2;
    return true;
  }
  bool LoadPage(int) override {
    ++m_loads;
    m_description = m_page;
    return SetRowLayout();
  }
  bool ReadRow(int row, std::span<uint8_t> buffer) override {
    ++m_rowsRead;
    if (m_rows.at(row).empty()) return false;
    std::ranges::copy(m_rows.at(row), buffer.begin());
    return true;
  }
  bool BeginPage() override { return false; }
  bool WriteRow(int, std::span<const uint8_t>) override { return false; }
  bool EndPage() override { return false; }
  bool CloseFormat() override { return true; }

  CImageDescription m_page;
  std::vector<TBytes> m_rows;
};

const ZEB::CStreamPtr kFile = ZEB::MakeObject<ZEB::CMemoryStream>(std::string_view("x"));

TEST(Codec, SelectsOnlyPagesThatTheFileHas) {
  CGivenCodec codec({.width = 1, .height = 1, .bitsPerComponent = 8, .components = 1}, {{7}});
  EXPECT_FALSE(codec.Close());
  EXPECT_FALSE(codec.SelectPage(1));
  ASSERT_TRUE(codec.Open(kFile));
  EXPECT_FALSE(codec.SelectPage(0));
  EXPECT_FALSE(codec.SelectPage(3));
  EXPECT_EQ(codec.m_loads, 0);
  EXPECT_TRUE(codec.SelectPage(2));
  // A row outside the page, or a buffer shorter than a row, never reaches the codec.
  std::vector<uint8_t> row(1);
  EXPECT_TRUE(codec.GetRow(0, row));
  EXPECT_FALSE(codec.GetRow(-1, row));
  EXPECT_FALSE(codec.GetRow(1, row));
  EXPECT_FALSE(codec.GetRow(0, std::span(row).first(0)));
  EXPECT_THAT(BytesOf(codec.GetSamples()), ElementsAre(7));
  EXPECT_TRUE(codec.Close());
  EXPECT_FALSE(codec.Close());
  EXPECT_EQ(codec.GetPageCount(), 0);
  EXPECT_FALSE(codec.GetSamples());
}

TEST(Codec, KeepsAlphaOnlyWhereSomePixelShowsThrough) {
  const CImageDescription rgba{
      .width = 2, .height = 2, .bitsPerComponent = 8, .components = 4, .colorType = TColorType::eRGBAlpha};
  CGivenCodec opaque(rgba, {{1, 2, 3, 255, 4, 5, 6, 255}, {7, 8, 9, 255, 10, 11, 12, 255}});
  ASSERT_TRUE(opaque.Open(kFile) && opaque.SelectPage(1));
  EXPECT_THAT(BytesOf(opaque.GetSamples()), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12));
  EXPECT_FALSE(opaque.GetAlphaMask());

  // A row that cannot be read keeps what the row before it left in the buffer, and is reported.
  CGivenCodec translucent(rgba, {{1, 2, 3, 255, 4, 5, 6, 254}, {}});
  ASSERT_TRUE(translucent.Open(kFile) && translucent.SelectPage(1));
  EXPECT_THAT(BytesOf(translucent.GetAlphaMask()), ElementsAre(255, 254, 255, 254));
  EXPECT_THAT(BytesOf(translucent.GetSamples()), ElementsAre(1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6));
  EXPECT_TRUE(translucent.HasReadError());

  CGivenCodec gray({.width = 2, .height = 3, .bitsPerComponent = 8, .components = 1}, {{}, {1, 2}, {}});
  ASSERT_TRUE(gray.Open(kFile) && gray.SelectPage(1));
  EXPECT_THAT(BytesOf(gray.GetSamples()), ElementsAre(0, 0, 1, 2, 1, 2));
  EXPECT_TRUE(gray.HasReadError());
}

TEST(Codec, MasksThePixelsOfTheColorKey) {
  CImageDescription indexed{.width = 9,
                            .height = 2,
                            .bitsPerComponent = 8,
                            .components = 1,
                            .colorType = TColorType::eIndexed,
                            .palette = TBytes(18, 0)};
  indexed.colorKey = 5;
  CGivenCodec codec(indexed, {{5, 0, 5, 1, 2, 3, 4, 6, 5}, {0, 0, 0, 0, 0, 0, 0, 0, 0}});
  ASSERT_TRUE(codec.Open(kFile) && codec.SelectPage(1));
  EXPECT_THAT(BytesOf(codec.GetColorKeyMask()), ElementsAre(0b10100000, 0b10000000, 0, 0));
  EXPECT_EQ(BytesOf(codec.GetSamples()).size(), 18u);
}

TEST(Codec, RefusesPagesWithoutPixelsOrBeyondMemory) {
  for (const auto& [width, height] : {std::pair{0, 1}, {1, -1}, {1 << 20, 1 << 20}}) {
    CGivenCodec codec({.width = width, .height = height, .bitsPerComponent = 8, .components = 1}, {});
    ASSERT_TRUE(codec.Open(kFile));
    EXPECT_FALSE(codec.SelectPage(1));
  }
}

// A file whose close runs out of memory once, and that closes itself as it goes, as the GIF and JBIG2 codecs do.
class CFailingCloseCodec final : public CCodec {
 public:
  explicit CFailingCloseCodec(int& closes) : CCodec(nullptr), m_closes(closes) {}
  ~CFailingCloseCodec() override { CloseOnDestruction(); }

  std::string_view GetFormatName() const override { return "failing close"; }
  bool Probe(const ZEB::CStreamPtr&) override { return true; }

 private:
  bool OpenReader() override {
    m_pageCount = 1;
    return true;
  }
  bool LoadPage(int) override { return false; }
  bool ReadRow(int, std::span<uint8_t>) override { return false; }
  bool BeginPage() override { return false; }
  bool WriteRow(int, std::span<const uint8_t>) override { return false; }
  bool EndPage() override { return false; }
  bool CloseFormat() override {
    if (++m_closes == 1) throw std::bad_alloc();
    return true;
  }

  int& m_closes;
};

TEST(Codec, ClosesOnceWhereTheCloseRunsOutOfMemory) {
  int closes = 0;
  {
    CFailingCloseCodec codec(closes);
    ASSERT_TRUE(codec.Open(kFile));
    try {
      codec.Close();
      ADD_FAILURE() << "the close ended without an error";
    } catch (const ZEB::IError& error) {
      EXPECT_EQ(error.GetCode(), ZEB_ERROR_MEMORY_ALLOCATE);
    }
    EXPECT_EQ(codec.GetPageCount(), 0);
    EXPECT_FALSE(codec.Close());
  }
  EXPECT_EQ(closes, 1);
}

// Samples that the system refuses the memory for, within the allocation cap, say nothing of the file: the codec ends
// with the memory error, not with the false answer of an image it could not read. The limit is set in a child
// process, with the page selected.
TEST(Codec, EndsWithTheMemoryErrorWhereTheSystemRefusesTheSamplesMemory) {
  const auto readUnderLimit = [] {
    CGivenCodec codec({.width = 1 << 14, .height = 1 << 14, .bitsPerComponent = 8, .components = 1},
                      std::vector<TBytes>(1 << 14));
    if (!codec.Open(kFile) || !codec.SelectPage(1)) _exit(3);
    if (!Support::LeaveLittleAddressSpace(rlim_t{64} << 20)) _exit(3);
    try {
      _exit(codec.GetSamples() ? 2 : 4);
    } catch (const ZEB::IError& error) {
      _exit(error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE ? 0 : 1);
    }
  };
  const Support::CRefusedAllocationsFail refusedAllocationsFail;
  EXPECT_EXIT(readUnderLimit(), testing::ExitedWithCode(0), "");
}

// A gray row whose histogram is near the reference one: one pixel at each level from 10 to 254, one at black, one at
// white, and the rest, nearly half of the row, at the given level.
TBytes RadiographRow(uint8_t rest) {
  TBytes row = {0, 255};
  for (int level = 10; level <= 254; ++level) row.push_back(static_cast<uint8_t>(level));
  row.insert(row.end(), 210, rest);
  return row;
}

TBytes ToRGB(const TBytes& gray, int green = 0, int blue = 0) {
  TBytes rgb;
  for (const uint8_t level : gray) {
    rgb.insert(rgb.end(), {level, static_cast<uint8_t>(std::clamp(level + green, 0, 255)),
                           static_cast<uint8_t>(std::clamp(level + blue, 0, 255))});
  }
  return rgb;
}

bool IsRadiograph(CImageDescription page, std::vector<TBytes> rows) {
  page.width = static_cast<int>(rows.at(0).size()) / std::max(page.components, 1) * 8 / page.bitsPerComponent;
  page.height = static_cast<int>(rows.size());
  CGivenCodec codec(page, std::move(rows));
  return codec.Open(kFile) && codec.SelectPage(1) && codec.IsRadiograph();
}

const CImageDescription kGray = {.bitsPerComponent = 8, .components = 1, .colorType = TColorType::eGray};
const CImageDescription kRGB = {.bitsPerComponent = 8, .components = 3, .colorType = TColorType::eRGB};

TEST(Codec, FindsRadiographsByTheHistogramOfTheirGrayLevels) {
  // Level 1 does not count, levels 2 to 9 count against, mid grey strays from the reference.
  EXPECT_TRUE(IsRadiograph(kGray, {RadiographRow(1), RadiographRow(1), RadiographRow(1)}));
  EXPECT_FALSE(IsRadiograph(kGray, {RadiographRow(1), RadiographRow(5), RadiographRow(1)}));
  EXPECT_FALSE(IsRadiograph(kGray, {RadiographRow(128)}));
  // Flat over the reference range, but at twice its counts.
  TBytes flat;
  for (int level = 10; level <= 254; ++level) flat.insert(flat.end(), 2, static_cast<uint8_t>(level));
  flat.insert(flat.end(), {0, 255});
  EXPECT_FALSE(IsRadiograph(kGray, {flat}));
  // Black counts for a radiograph, white a little less.
  EXPECT_TRUE(IsRadiograph(kGray, {TBytes(7, 0)}));
  EXPECT_TRUE(IsRadiograph(kGray, {{0, 0, 0, 255, 255, 255}}));
  EXPECT_FALSE(IsRadiograph(kGray, {TBytes(7, 128)}));

  // Three levels apart, the levels are stretched to black and white; two apart, they stay.
  EXPECT_TRUE(IsRadiograph(kGray, {{50, 53}, {53, 50}}));
  EXPECT_FALSE(IsRadiograph(kGray, {{50, 52}, {52, 50}}));
  // Stretched, a page of mid grey with one darker and one lighter pixel stays mostly mid grey.
  TBytes midGray(100, 150);
  midGray.front() = 100;
  midGray.back() = 200;
  EXPECT_FALSE(IsRadiograph(kGray, {midGray}));
}

TEST(Codec, FindsRadiographsOnlyAmongGrayPagesOfEightBits) {
  // RGB counts its first component, and only while the others lie within 3 of it.
  EXPECT_TRUE(IsRadiograph(kRGB, {ToRGB(RadiographRow(1), 2, -1)}));
  EXPECT_FALSE(IsRadiograph(kRGB, {ToRGB(RadiographRow(1), 3, -1)}));
  EXPECT_TRUE(IsRadiograph(kRGB, {ToRGB(RadiographRow(1), 3, 3)}));
  EXPECT_FALSE(IsRadiograph(kRGB, {ToRGB(RadiographRow(1), 4, 0)}));
  EXPECT_FALSE(IsRadiograph(kRGB, {ToRGB(RadiographRow(1)), ToRGB(RadiographRow(1), 0, -4)}));
  EXPECT_FALSE(IsRadiograph(kRGB, {ToRGB(RadiographRow(5), -3, -3)}));

  const TBytes black(8, 0);
  EXPECT_TRUE(IsRadiograph(kGray, {black}));
  for (const CImageDescription& page : {
           CImageDescription{.bitsPerComponent = 1, .components = 1, .colorType = TColorType::eGray},
           CImageDescription{.bitsPerComponent = 16, .components = 1, .colorType = TColorType::eGray},
           CImageDescription{.bitsPerComponent = 8, .components = 2, .colorType = TColorType::eGrayAlpha},
           CImageDescription{
               .bitsPerComponent = 8, .components = 1, .colorType = TColorType::eIndexed, .palette = TBytes(768, 0)},
           CImageDescription{.bitsPerComponent = 8, .components = 4, .colorType = TColorType::eCMYK},
       }) {
    EXPECT_FALSE(IsRadiograph(page, {black})) << static_cast<int>(page.colorType) << " " << page.bitsPerComponent;
  }
  // Nor is a page whose rows cannot all be read, nor one not selected.
  EXPECT_FALSE(IsRadiograph(kGray, {black, {}}));
  CGivenCodec closed(kGray, {black});
  EXPECT_FALSE(closed.IsRadiograph());
}

TEST(Codec, ReadsAPageOnceToFindARadiograph) {
  CGivenCodec codec({.width = 8, .height = 2, .bitsPerComponent = 8, .components = 1}, {TBytes(8, 0), TBytes(8, 0)});
  ASSERT_TRUE(codec.Open(kFile) && codec.SelectPage(1));
  EXPECT_TRUE(codec.IsRadiograph());
  EXPECT_TRUE(codec.IsRadiograph());
  EXPECT_EQ(codec.m_rowsRead, 2);
  ASSERT_TRUE(codec.SelectPage(2));
  EXPECT_TRUE(codec.IsRadiograph());
  EXPECT_EQ(codec.m_rowsRead, 4);
}

}  // namespace
}  // namespace PDF
