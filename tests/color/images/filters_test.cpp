// SPDX-License-Identifier: Apache-2.0
#include "color/color_fixture.h"
#include "color/images/bitonal_filter.h"
#include "color/images/channel_filter.h"
#include "color/images/image_size_filter.h"
#include "color/images/sample_filters.h"
#include "color/images/scaling_filters.h"

namespace PDF {
namespace {

using namespace Support;
using testing::ElementsAre;
using testing::IsEmpty;
using enum TDitheringAlgorithm;

// Feeds a few bytes through the image sample filters and compares the output with values worked
// out by hand. The helpers put the bytes in a stream, wrap a filter round it and hand it to Drain,
// which demands that the filter is valid and gives the same bytes in blocks and singly. Where a
// refusal is expected, the test builds the filter directly and asks IsValid, since Drain would
// fail on it.
class ImageFilters : public CColorFixture {
 protected:
  CColorSpace* Gray() { return m_store.CreateDevice("G"); }
  CColorSpace* RGB() { return m_store.CreateDevice("RGB"); }

  // Reads the filter twice: in blocks, and after a reset byte by byte.
  static TBytes Drain(const ZEB::CStreamPtr& filter) {
    EXPECT_TRUE(filter->IsValid());
    const TBytes whole = BytesOf(filter);
    EXPECT_TRUE(filter->Reset());
    TBytes single;
    // Reading one byte at a time makes the filter keep its place inside a pixel or row between
    // calls. The loop ends at the first read that gives nothing, so a filter that stops early
    // shows up as a shorter result.
    for (uint8_t byte; filter->OnRead({&byte, 1}) == 1;) single.push_back(byte);
    EXPECT_EQ(single, whole);
    return whole;
  }

  template <class TFilter, class... TArguments>
  static TBytes Run(const TBytes& samples, const CImageInfo& info, TArguments... arguments) {
    return Drain(ZEB::MakeObject<TFilter>(StreamOf(samples), info, arguments...));
  }

  TBytes Dither(const TBytes& gray, int width, TDitheringAlgorithm algorithm) {
    // The height is the number of bytes divided by the width, so the gray samples must fill whole
    // rows. A remainder would be cut from the height without notice.
    return Run<CConvertToBitonalFilter>(gray, {Gray(), 8, width, static_cast<int>(gray.size()) / width}, algorithm);
  }

  // Takes the scaled info by its own type. Through Run it would be sliced to its CImageInfo base
  // and lose the scale factors.
  template <class TFilter>
  static TBytes Scale(const TBytes& samples, const CScaledImageInfo& info) {
    return Drain(ZEB::MakeObject<TFilter>(StreamOf(samples), info));
  }
};

TEST_F(ImageFilters, ChangeDepthAndColour) {
  // Two rows of one 16-bit sample need four bytes. The first sample, 0x1234, keeps its high byte;
  // the second has one byte only and gives nothing.
  EXPECT_THAT(Run<CConvertTo8BPCFilter>({0x12, 0x34, 0x56}, {Gray(), 16, 1, 2}), ElementsAre(0x12));
  // The bits 00 01 10 11 spread over the full range, as value * 255 / 3.
  EXPECT_THAT(Run<CConvertTo8BPCFilter>({0b00011011}, {Gray(), 2, 4, 1}), ElementsAre(0, 85, 170, 255));
  // Each row is three bits padded to a byte. 0xBF starts with 101 and 0x5F with 010; the set bits
  // after them are padding and must not turn into samples.
  EXPECT_THAT(Run<CConvertTo8BPCFilter>({0xBF, 0x5F}, {RGB(), 1, 1, 2}), ElementsAre(255, 0, 255, 0, 255, 0));
  EXPECT_THAT(Run<CConvertToRGBFilter>({0x1F}, {Gray(), 4, 2, 1}), ElementsAre(17, 17, 17, 255, 255, 255));
  // Blocks are whole rows, as many as fit 8192 bytes and the height; a height of 0 does not make them empty.
  EXPECT_EQ(CConvertTo8BPCFilter(StreamOf({}), {Gray(), 8, 3, 2}).GetBlockSize(), 6u);
  EXPECT_EQ(CConvertTo8BPCFilter(StreamOf({}), {Gray(), 8, 3, 0}).GetBlockSize(), 8190u);

  CColorSpace* indexed = Space("[/Indexed/DeviceRGB 2<010203 FFFFFF 808080>]");
  // Only a space of one component has indices; the samples of any other have no place in a palette.
  EXPECT_FALSE(CConvertToBaseCSFilter(StreamOf({1, 2, 3}), {RGB(), 8, 1, 1}).IsValid());
  // Index 15 lies beyond the last entry, 2, and takes the colour of that entry.
  EXPECT_THAT(Run<CConvertToBaseCSFilter>({0x0F}, {indexed, 4, 2, 1}), ElementsAre(1, 2, 3, 128, 128, 128));
  EXPECT_THAT(Run<CConvertToBaseCSFilter>({0x40}, {indexed, 1, 2, 1}, CConvertToBaseCSFilter::TPalette::eGray),
              ElementsAre(1, 255));
  // At 8 bits a row that the source cuts short still gives its pixels; below 8 bits only whole rows count.
  EXPECT_THAT(Run<CConvertToBaseCSFilter>({2, 1, 0, 2}, {indexed, 8, 3, 2}),
              ElementsAre(128, 128, 128, 255, 255, 255, 1, 2, 3, 128, 128, 128));
  EXPECT_THAT(Run<CConvertToBaseCSFilter>({1, 0, 2, 1}, {indexed, 8, 3, 2}, CConvertToBaseCSFilter::TPalette::eGray),
              ElementsAre(255, 1, 128, 255));
  // A row of three 4-bit indices takes two bytes, the last half of which is padding. The single
  // byte 0x01 is no whole second row and is dropped.
  EXPECT_THAT(Run<CConvertToBaseCSFilter>({0x20, 0x10, 0x01}, {indexed, 4, 3, 2}),
              ElementsAre(128, 128, 128, 1, 2, 3, 255, 255, 255));
  EXPECT_THAT(Run<CConvertToGrayFilter>({0x12}, {indexed, 4, 2, 1}), SamplesNear({255, 128}, 1));
  // Drain still demands a valid filter here, so an unusable colour space shows in the read, which
  // gives no bytes.
  EXPECT_THAT(Run<CConvertToGrayFilter>({1, 2}, {Space("[/Separation/S]"), 8, 2, 1}), IsEmpty());
}

TEST_F(ImageFilters, RemoveAMatte) {
  // The colour is matte + (sample - matte) * 255 / alpha. With a matte of 0, 64 at alpha 128 gives
  // 127.5, cut to 127, and 200 at alpha 100 gives 510, held at 255. An alpha of 0 must not break
  // the division; 10 becomes 255 there.
  EXPECT_THAT(Run<CUnmatteFilter>({64, 10, 200, 7}, {Gray(), 8, 2, 2}, StreamOf({128, 0, 100, 255}), 8, DOC::CColor{0}),
              ElementsAre(127, 255, 255, 7));
  EXPECT_THAT(Run<CUnmatteFilter>({191, 0}, {Gray(), 8, 2, 1}, StreamOf({128, 9}), 8, DOC::CColor{1}),
              ElementsAre(128, 0));
  // A Matte beyond the range is taken as it stands, not brought into it.
  EXPECT_THAT(Run<CUnmatteFilter>({191, 250}, {Gray(), 8, 2, 1}, StreamOf({128, 255}), 8, DOC::CColor{2}),
              ElementsAre(0, 250));
  const CImageInfo info = {RGB(), 8, 1, 1};
  // The matte needs a value for each component of the image, and the alpha stream must exist.
  EXPECT_FALSE(CUnmatteFilter(StreamOf({1}), info, StreamOf({1}), 8, {0}).IsValid());
  EXPECT_FALSE(CUnmatteFilter(StreamOf({1}), info, nullptr, 8, {0, 0, 0}).IsValid());
}

TEST_F(ImageFilters, SelectChannelsOfASharedSource) {
  const ZEB::CStreamPtr source = StreamOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  const auto color = ZEB::MakeObject<CChannelFilter>(source, TBytes{1, 1, 1, 0});
  const auto alpha = ZEB::MakeObject<CChannelFilter>(source, TBytes{0, 0, 0, 1});
  EXPECT_EQ(alpha->GetLength(), 3);
  // Draining alpha runs the shared source to its end, yet color must still begin at the first
  // pixel. Neither filter may rely on where the other left the source.
  EXPECT_THAT(Drain(alpha), ElementsAre(4, 8, 12));
  EXPECT_THAT(Drain(color), ElementsAre(1, 2, 3, 5, 6, 7, 9, 10, 11));
  TBytes rest;
  // Offset 4 lies inside the second kept pixel. Three bytes further is offset 7 of 1 2 3 5 6 7 9
  // 10 11, so 10 and 11 remain.
  ASSERT_TRUE(color->Seek(4) && color->Skip(3) && color->ReadToEnd(rest));
  EXPECT_THAT(rest, ElementsAre(10, 11));
  // Positions count whole pixels: a step back of some bytes has none to land on.
  EXPECT_FALSE(color->Seek(-2));

  // A mask that keeps nothing has no pixels to count positions by.
  EXPECT_FALSE(CChannelFilter(StreamOf({1, 2}), TBytes{0, 0}).IsValid());
  // The source ends inside the third pixel, which gives none of its channels.
  EXPECT_THAT(Drain(ZEB::MakeObject<CChannelFilter>(StreamOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), TBytes{1, 1, 1, 0})),
              ElementsAre(1, 2, 3, 5, 6, 7));
}

TEST_F(ImageFilters, Dither) {
  // 128 is the first value that turns white. Nine pixels need two bytes, and the ninth sits in the
  // top bit of the second, with zeros behind it.
  EXPECT_THAT(Dither({127, 128, 255, 0, 0, 0, 0, 0, 200}, 9, eThreshold), ElementsAre(0x60, 0x80));
  // The first 128 turns white and is 127 too bright. 7/16 of that is taken from its neighbour,
  // which falls to about 72 and turns black.
  EXPECT_THAT(Dither({128, 128}, 2, eFloydSteinberg), ElementsAre(0x80));
  EXPECT_THAT(Dither({100, 100, 120, 150}, 2, eFloydSteinberg), ElementsAre(0x40, 0x80));
  // A value outside the enumeration is dithered as eFloydSteinberg.
  EXPECT_EQ(Dither({100, 100, 120, 150}, 2, static_cast<TDitheringAlgorithm>(7)),
            Dither({100, 100, 120, 150}, 2, eFloydSteinberg));
  // 120 hands 15 to its neighbours and to the pixel two rows below.
  EXPECT_THAT(Dither({120, 0, 112}, 1, eAtkinson), ElementsAre(0, 0, 0x80));
  // The first pixel passes on 120 / 8 = 15, which lifts 113 to 128 and so to white. The third gets
  // 15 from the first and loses 15 to the second, stays at 120 and is black.
  EXPECT_THAT(Dither({120, 113, 120}, 3, eAtkinson), ElementsAre(0x40));

  // An even gray sets value / 16 of the 16 pixels in the 4 by 4 cell: four for 64, two for 32 and
  // three for 48.
  EXPECT_THAT(Dither(TBytes(16, 64), 4, eBayer), ElementsAre(0xA0, 0x00, 0xA0, 0x00));
  EXPECT_THAT(Dither(TBytes(16, 32), 4, eBayer), ElementsAre(0x80, 0x00, 0x20, 0x00));
  EXPECT_THAT(Dither(TBytes(16, 48), 4, eBayer), ElementsAre(0xA0, 0x00, 0x20, 0x00));
  EXPECT_THAT(Dither(TBytes(20, 48), 4, eHalftone), ElementsAre(0x80, 0x00, 0xA0, 0x00, 0x80));
  // The first pixel is 0 and still turns white, so the choice rests on more than the pixel's own
  // gray.
  EXPECT_THAT(Dither({0, 0, 255, 255}, 4, eHalftone), ElementsAre(0xA0));
  EXPECT_THAT(Dither(TBytes(16, 128), 4, eThreeLevel), ElementsAre(0xC0, 0xE0, 0xE0, 0x00));
  EXPECT_THAT(Dither({63, 63, 191, 191, 63, 63, 191, 191}, 4, eThreeLevelAlternative), ElementsAre(0x30, 0x30));

  // Only the height ends the rows of the three-row diffusion; an image without one has a single row.
  EXPECT_THAT(Run<CConvertToBitonalFilter>({200, 200, 200, 200}, {Gray(), 8, 2, 0}, eAtkinson), ElementsAre(0xC0));
}

TEST_F(ImageFilters, CutOrFillToTheDeclaredSize) {
  const auto sized = [this](int64_t size, const CColorSpace* space) {
    return Drain(ZEB::MakeObject<CImageSizeFilter>(StreamOf({1, 2, 3}), &m_errors, size, space));
  };
  EXPECT_THAT(sized(2, RGB()), ElementsAre(1, 2));
  EXPECT_THAT(m_errors.Codes(), IsEmpty());
  EXPECT_THAT(sized(5, RGB()), ElementsAre(1, 2, 3, 255, 255));
  // The two bytes of filling are reported once. This must be an ASSERT, because the next check
  // takes the first error from the list.
  ASSERT_THAT(m_errors.Codes(), ElementsAre(PDF_E_IMAGEDATA));
  EXPECT_EQ(m_errors.Errors()[0]->GetMessage(),
            u"The image's sample stream's computed length 5 is different to the actual length 3.");
  EXPECT_EQ(sized(4, nullptr).back(), 0);
  // The filling depends on the space: 255 for RGB, 0 for four components or no space, and the
  // highest index for a palette.
  EXPECT_EQ(sized(4, Space("[/ICCBased " + m_pdf.AddStream("/N 4", "") + "]")).back(), 0);
  EXPECT_EQ(sized(4, Space("[/Indexed/DeviceRGB 15()]")).back(), 15);
}

TEST_F(ImageFilters, ReduceByAveraging) {
  TBytes ramp;
  for (int i = 0; i < 20; ++i) ramp.push_back(i % 10 * 10);
  // Ten columns at 0.35 make 3.5, rounded to 4, and a vertical scale above 1 is held at 1. Each
  // output pixel covers 2.5 columns, taken as spans of 2, 3, 2 and 3: 0 and 10 give 5, then 20, 30
  // and 40 give 30.
  const CScaledImageInfo info = {{Gray(), 8, 10, 2}, 0.35, 1.5};
  EXPECT_THAT(Scale<CResampleFilter>(ramp, info), ElementsAre(5, 30, 55, 80, 5, 30, 55, 80));
  const CScaledImageInfo output = CResampleFilter(StreamOf(ramp), info).GetOutputInfo();
  EXPECT_EQ(std::tuple(output.width, output.height, output.scaleX, output.scaleY), std::tuple(4, 2, 0.4, 1.0));

  // The source ends halfway through the second output row, and then inside its second source row, whose whole
  // samples count. The sums are divided by the full spans.
  EXPECT_THAT(Scale<CResampleFilter>({0xF1, 0x24, 0xF3, 0x46, 0x88, 0xCC}, {{Gray(), 4, 4, 4}, 0.5, 0.5}),
              ElementsAre(0x84, 0x46));
  EXPECT_THAT(Scale<CResampleFilter>({0xF1, 0x24, 0xF3, 0x46, 0x88, 0xCC, 0xFF}, {{Gray(), 4, 4, 4}, 0.5, 0.5}),
              ElementsAre(0x84, 0xB6));
  // Each of the 2 by 2 output samples sums 300 * 300 values of 65535, about 5.9 billion, which
  // does not fit 32 bits.
  EXPECT_THAT(Scale<CResampleFilter>(TBytes(2 * 600 * 600, 0xFF), {{Gray(), 16, 600, 600}, 0.003, 0.003}),
              testing::ElementsAreArray(TBytes(8, 0xFF)));
}

TEST_F(ImageFilters, Enlarge) {
  EXPECT_THAT(Scale<CUpsampleFilter>({10, 20, 30, 40}, {{Gray(), 8, 2, 2}, 2, 2}),
              ElementsAre(10, 10, 20, 20, 10, 10, 20, 20, 30, 30, 40, 40, 30, 30, 40, 40));
  // The values match a source position of i / 2 - 0.5, held at the edge: 0, 0, 0.5 and 1 give 10,
  // 10, 15 and 20. Rows follow the same rule, so the third is the mean of both source rows.
  EXPECT_THAT(Scale<CUpsampleFilter>({10, 20, 30, 40}, {{Gray(), 8, 2, 2}, 2, 2, true}),
              ElementsAre(10, 10, 15, 20, 10, 10, 15, 20, 20, 20, 25, 30, 30, 30, 35, 40));
  // A scale of 0.1 does not shrink: both rows remain. The second is the mean of the two, with 2.5
  // cut to 2.
  EXPECT_THAT(Scale<CUpsampleFilter>({1, 2, 3, 4, 5, 6}, {{RGB(), 8, 1, 2}, 2, 0.1, true}),
              ElementsAre(1, 2, 3, 1, 2, 3, 2, 3, 4, 2, 3, 4));
}

TEST_F(ImageFilters, AreInvalidForAbsurdFormats) {
  constexpr int kHuge = std::numeric_limits<int>::max();
  // Unset, zero and negative values stand beside sizes whose product overflows an int, and a space
  // that has no samples.
  const CImageInfo kFormats[] = {
      {},
      {nullptr, 8, 4, 4},
      {RGB(), 0, 4, 4},
      {RGB(), -8, 4, 4},
      {RGB(), 8, 0, 4},
      {RGB(), 8, -4, 4},
      {RGB(), 8, kHuge, 4},
      {RGB(), 8, 4, kHuge},
      {RGB(), kHuge, 4, 4},
      {m_store.CreateDevice("Pattern"), 8, 4, 4},
  };
  const ZEB::CStreamPtr source = StreamOf(TBytes(64));
  for (const CImageInfo& info : kFormats) {
    const ZEB::CStreamPtr filters[] = {
        ZEB::MakeObject<CConvertTo8BPCFilter>(source, info),
        ZEB::MakeObject<CConvertToBaseCSFilter>(source, info),
        ZEB::MakeObject<CConvertToRGBFilter>(source, info),
        ZEB::MakeObject<CConvertToBitonalFilter>(source, info, eAtkinson),
        ZEB::MakeObject<CResampleFilter>(source, CScaledImageInfo{info, 0.5, 0.5}),
        ZEB::MakeObject<CUpsampleFilter>(source, CScaledImageInfo{info, 2, 2}),
    };
    for (const ZEB::CStreamPtr& filter : filters) {
      TBytes buffer(64);
      EXPECT_FALSE(filter->IsValid());
      // An invalid filter must also be harmless to read: it gives 0 bytes, although the source has
      // 64.
      EXPECT_EQ(filter->OnRead(buffer), 0u);
    }
  }
  // Four columns at 0.2 make 0.8, less than one pixel. The next case leaves the range of an int,
  // and the one after gives the enlarging filter 4-bit samples.
  EXPECT_FALSE(CResampleFilter(source, {{Gray(), 8, 4, 4}, 0.2, 1}).IsValid());
  EXPECT_FALSE(CUpsampleFilter(source, {{Gray(), 8, 4, 4}, 1e300, 1}).IsValid());
  EXPECT_FALSE(CUpsampleFilter(source, {{Gray(), 4, 4, 4}, 2, 2}).IsValid());
  EXPECT_FALSE(CConvertToGrayFilter(source, {RGB(), 16, 4, 4}).IsValid());
}

}  // namespace
}  // namespace PDF
