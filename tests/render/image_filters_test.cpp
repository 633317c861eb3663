// SPDX-License-Identifier: Apache-2.0
#include "render/pdf/image_filters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "base/geometry/transform_matrix.h"
#include "color/images/image.h"
#include "pdf/content/content_fixture.h"

namespace PDF {
namespace {

using TBytes = std::vector<uint8_t>;
using testing::ElementsAreArray;

std::string Bytes(const TBytes& values) { return std::string(values.begin(), values.end()); }

// Each image is the XObject of a one-page document; the rows are read the way image painting reads them.
class ImageFilters : public testing::Test {
 protected:
  TBytes Unpack(std::string_view entries, const TBytes& samples, TInvert invert = TInvert::No,
                CTargetSize target = {}) {
    CPdfBuilder pdf;
    const std::string image = pdf.AddStream("/Type/XObject/Subtype/Image" + std::string(entries), Bytes(samples));
    pdf.AddPage("", "/XObject<</I " + image + ">>");
    COpenDocument document(pdf.Build());
    const CImage object(document.GetPage(1).GetResources()["XObject"]["I"]);
    ZEB::CObjectPtr<CUnpackFilter> filter =
        target.width > 1 || target.height > 1
            ? ZEB::CObjectPtr<CUnpackFilter>(ZEB::MakeObject<CImageFilter>(
                  object, object.GetSampleStream(), target.width, target.height, TColorSpaceUse::Honour, invert))
            : ZEB::MakeObject<CUnpackFilter>(object, object.GetSampleStream(), TColorSpaceUse::Honour, invert);
    TBytes rows;
    TBytes row(filter->GetRowLength());
    while (filter->OnRead(row) == row.size() && rows.size() < static_cast<size_t>(filter->GetLength())) {
      rows.insert(rows.end(), row.begin(), row.end());
    }
    return rows;
  }
};

// Samples that the data lacks read as 0, not as what the row before left in the buffer.
TEST_F(ImageFilters, ReadMissingSamplesAsZero) {
  TBytes expected(8, 255);
  expected.resize(16, 0);
  EXPECT_THAT(Unpack("/Width 8/Height 2/BitsPerComponent 1/ColorSpace/DeviceGray", {0xFF}), ElementsAreArray(expected));
}

TEST_F(ImageFilters, UnpackEveryDepth) {
  // A 1-bit stencil complemented: sample 1 is 0, sample 0 is 255.
  EXPECT_THAT(Unpack("/Width 4/Height 1/BitsPerComponent 1/ColorSpace/DeviceGray", {0xA0}, TInvert::Yes),
              ElementsAreArray({0, 255, 0, 255}));
  // 8 bits are never complemented.
  EXPECT_THAT(Unpack("/Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray", {10, 20}, TInvert::Yes),
              ElementsAreArray({10, 20}));
  EXPECT_THAT(Unpack("/Width 4/Height 1/BitsPerComponent 2/ColorSpace/DeviceGray", {0x1B}),
              ElementsAreArray({0, 85, 170, 255}));
  EXPECT_THAT(Unpack("/Width 2/Height 1/BitsPerComponent 16/ColorSpace/DeviceGray", {0xFF, 0xFF, 0x80, 0x00}),
              ElementsAreArray({255, 127}));
  // The bits that pad a row do not run into the next one.
  EXPECT_THAT(Unpack("/Width 3/Height 2/BitsPerComponent 4/ColorSpace/DeviceGray", {0x0F, 0xFF, 0xF0, 0x0F}),
              ElementsAreArray({0, 255, 255, 255, 0, 0}));
  // An Indexed space over RGB gives three bytes a pixel; indices beyond the palette repeat its last entry.
  EXPECT_THAT(
      Unpack("/Width 3/Height 1/BitsPerComponent 4/ColorSpace[/Indexed/DeviceRGB 1<102030 405060>]", {0x01, 0xF0}),
      ElementsAreArray({0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x40, 0x50, 0x60}));
  EXPECT_THAT(Unpack("/Width 2/Height 1/BitsPerComponent 8/ColorSpace[/Indexed/DeviceGray 1<33CC>]", {1, 200}),
              ElementsAreArray({0xCC, 0xCC}));
}

TEST_F(ImageFilters, ShrinkByAveraging) {
  // Five columns into two average two and three pixels.
  EXPECT_THAT(
      Unpack("/Width 5/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray", {0, 100, 30, 60, 90}, TInvert::No, {2, 1}),
      ElementsAreArray({50, 60}));
  // Rows too, and the sums of large images stay exact.
  EXPECT_THAT(Unpack("/Width 2/Height 4/BitsPerComponent 8/ColorSpace/DeviceGray", {255, 255, 255, 255, 0, 0, 0, 255},
                     TInvert::No, {1, 2}),
              ElementsAreArray({255, 63}));
}

TEST(ImageTargetSize, FollowsTheDeviceFootprint) {
  const auto size = [](uint32_t w, uint32_t h, bool shrink, const CTransformMatrix& m) {
    const CTargetSize target = ComputeImageTargetSize(w, h, shrink, m);
    return std::pair(target.width, target.height);
  };
  EXPECT_EQ(size(10, 10, true, {0.4, 0, 0, 0.4, 0, 0}), std::pair(1u, 1u));
  EXPECT_EQ(size(10, 10, true, {100, 0, 0, 100, 0, 0}), std::pair(10u, 10u));
  EXPECT_EQ(size(100, 80, true, {0, 20.5, -30, 0, 0, 0}), std::pair(21u, 30u));
  EXPECT_EQ(size(100, 80, false, {1, 0, 0, 1, 0, 0}), std::pair(100u, 80u));
}

}  // namespace
}  // namespace PDF
