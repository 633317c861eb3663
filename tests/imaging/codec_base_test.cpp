// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include "color/color_fixture.h"
#include "imaging/codec.h"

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
  int m_loads = 0;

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

}  // namespace
}  // namespace PDF
