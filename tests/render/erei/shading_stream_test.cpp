// SPDX-License-Identifier: Apache-2.0
#include "render/erei/shading_stream.h"

#include "color/color_fixture.h"
#include "render/shading_fixture.h"

namespace EREI {
namespace {

using PDF::PackedBits;

// Each test packs a few bit fields into bytes, describes them in a dictionary and reads them back
// through one stream. Reads only move forward, so the order of the packed fields must match the
// order of the calls: flag, then point, then colour.
class ShadingStreams : public Support::CColorFixture {
 protected:
  // Wraps the entries in << and >>, so callers pass only the inside of the dictionary.
  ZEB::CObjectPtr<CShadingStream> Stream(const std::string& entries, const std::string& data,
                                         const char* space = "/DeviceRGB", TEdgeFlags flags = TEdgeFlags::Yes) {
    return ZEB::MakeObject<CShadingStream>(std::vector<uint8_t>(data.begin(), data.end()), Parse("<<" + entries + ">>"),
                                           Space(space), flags, &m_errors);
  }
};

TEST_F(ShadingStreams, ReadFieldsOfEveryWidth) {
  // Decode holds a pair for x, one for y, then one per component. Twelve bits reach 4095, so x
  // keeps its raw value and y is scaled by 10. The fields take 38 bits, which leaves 2 padding
  // bits in the fifth byte, exactly the width of a flag; without AlignToByte they could be read as
  // one.
  const auto stream =
      Stream("/BitsPerCoordinate 12/BitsPerComponent 4/BitsPerFlag 2/Decode[0 4095 0 40950 0 1 0 1 0 15]",
             PackedBits({{2, 2}, {0xABC, 12}, {0x123, 12}, {15, 4}, {0, 4}, {5, 4}}));
  ASSERT_TRUE(stream->IsValid());
  EXPECT_EQ(stream->ReadFlag(), 2u);
  PDF::CPoint point;
  ASSERT_TRUE(stream->ReadPoint(point));
  EXPECT_DOUBLE_EQ(point.x, 0xABC);
  EXPECT_DOUBLE_EQ(point.y, 0x123 * 10);
  DOC::CColor color;
  ASSERT_TRUE(stream->ReadColor(color));
  // The raw value 15 maps to 1 in the range 0 to 1, while 5 stays 5 in the range 0 to 15.
  EXPECT_EQ(color, (DOC::CColor{1, 0, 5}));
  // After the padding of the last byte there is no other flag.
  stream->AlignToByte();
  EXPECT_FALSE(stream->ReadFlag());
  EXPECT_TRUE(stream->IsAtEnd());
}

TEST_F(ShadingStreams, TellAllOnesFromTheEndOfTheData) {
  const auto stream = Stream("/BitsPerCoordinate 32/BitsPerComponent 16/Decode[0 1 0 2 0 1 0 1 0 1]",
                             PackedBits({{0xFFFFFFFF, 32}, {0xFFFFFFFF, 32}, {0xFFFF, 16}}));
  PDF::CPoint point;
  ASSERT_TRUE(stream->ReadPoint(point));
  // All ones is the largest raw value, so it gives the upper ends of Decode and must not be taken
  // for a failed read.
  EXPECT_EQ(point, PDF::CPoint(1, 2));
  DOC::CColor color;
  // Two of the three components are missing.
  EXPECT_FALSE(stream->ReadColor(color));
  EXPECT_TRUE(stream->IsAtEnd());
}

TEST_F(ShadingStreams, MapOneParameterThroughTheFunction) {
  // With a Function, the data holds a single parameter per colour, so Decode has just one pair
  // after the coordinates.
  const auto stream = Stream(
      "/BitsPerCoordinate 8/BitsPerComponent 8/Decode[0 1 0 1 0 0.5]"
      "/Function<</FunctionType 2/Domain[0 1]/C0[0 0 0]/C1[1 0.5 0]/N 1>>",
      PackedBits({{0, 8}, {0, 8}, {255, 8}}));
  PDF::CPoint point;
  ASSERT_TRUE(stream->ReadPoint(point));
  DOC::CColor color;
  ASSERT_TRUE(stream->ReadColor(color));
  // Byte 255 decodes to 0.5, and the linear function goes half way from C0 to C1, giving 0.5, 0.25
  // and 0.
  EXPECT_EQ(color, (DOC::CColor{0.5, 0.25, 0}));
}

TEST_F(ShadingStreams, RefuseWidthsAndSpacesThatCannotBeRead) {
  const std::string widths = "/BitsPerComponent 8/BitsPerFlag 8/BitsPerCoordinate ";
  // Empty data is still valid, so these results depend on the dictionary alone.
  EXPECT_TRUE(Stream(widths + "1", "")->IsValid());
  EXPECT_TRUE(Stream(widths + "32", "")->IsValid());
  EXPECT_FALSE(Stream(widths + "0", "")->IsValid());
  EXPECT_FALSE(Stream(widths + "33", "")->IsValid());
  EXPECT_FALSE(Stream("/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 16", "")->IsValid());
  // A lattice has no flags, whatever the dictionary says.
  EXPECT_TRUE(
      Stream("/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 16", "", "/DeviceRGB", TEdgeFlags::No)->IsValid());
  EXPECT_FALSE(Stream("/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8", "", "/Pattern")->IsValid());
  // Here the data is absent rather than empty, and there is no error list to report to.
  const auto noStream = ZEB::MakeObject<CShadingStream>(std::nullopt, Parse("<</BitsPerCoordinate 8>>"),
                                                        Space("/DeviceGray"), TEdgeFlags::No, nullptr);
  EXPECT_FALSE(noStream->IsValid());
}

}  // namespace
}  // namespace EREI
