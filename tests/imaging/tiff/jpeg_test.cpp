// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <random>
#include <string>

#include "base/bytes.h"
#include "imaging/tiff/document.h"
#include "imaging/tiff/jpeg_copier.h"
#include "imaging/tiff/jpeg_extractor.h"
#include "imaging/tiff/tiff_file.h"
#include "streams/buffer_stream.h"
#include "streams/memory_stream.h"
#include "support/command.h"

namespace TIFF {
namespace {

using namespace std::string_literals;
using Support::OutputOf;

// Noise, which no encoder makes small.
std::string Netpbm(const std::string& magic, int width, int height, int channels) {
  std::minstd_rand random;
  std::string file = magic + " " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
  for (int i = 0; i < width * height * channels; ++i) file += static_cast<char>(random() >> 8);
  return file;
}

// The header "P6 37 21 255\n" is followed by 37 * 21 * 3 = 2331 sample bytes. Neither side is a
// multiple of 8 or 16, so the JPEG streams made from it have partly filled blocks at the right and
// bottom edges.
const std::string kColor = Netpbm("P6", 37, 21, 3);

ZEB::CStreamPtr StreamOf(std::string_view bytes) { return ZEB::MakeObject<ZEB::CMemoryStream>(bytes); }

// The copier belongs to the caller, who can look at what it recorded once the copy is done. A
// failed copy is reported, but the output so far is still returned.
std::string Copied(CJPEGCopier& copier, const std::string& jpeg) {
  const auto output = ZEB::MakeObject<ZEB::CBufferStream>();
  EXPECT_TRUE(copier.Copy(*output, StreamOf(jpeg)));
  return std::string(ZEB::AsText(output->GetBuffer()));
}

// The search resumes one byte after a match, so overlapping matches count too. For restart markers
// this makes no difference, as two of them cannot overlap.
size_t Count(std::string_view text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(JpegCopier, LeavesOutApplicationSegmentsAndComments) {
  const std::string jpeg = OutputOf("cjpeg", kColor);
  const std::string decorated = OutputOf("wrjpgcom -comment 'a remark' | exiftool -Artist=someone -", jpeg);
  // Makes sure that the tools did add a segment; otherwise the comparison below would prove
  // nothing.
  ASSERT_NE(decorated.find("Exif"), std::string::npos);
  CJPEGCopier copier;
  const std::string copy = Copied(copier, decorated);
  ASSERT_EQ(jpeg.substr(2, 2), "\xFF\xE0");  // JFIF, 16 bytes after its marker.
  // The first 2 bytes are the start marker; the JFIF marker and its segment take 2 + 16 more, so
  // the rest begins at 20.
  EXPECT_EQ(copy, jpeg.substr(0, 2) + jpeg.substr(20));
  EXPECT_EQ(copier.strips.size(), 1u);
  EXPECT_EQ(copier.whole.offset, 0u);
  EXPECT_EQ(copier.whole.size, copy.size());
  EXPECT_EQ(copier.colorTransform, 1u);
  EXPECT_EQ(copier.width, 37u);
  EXPECT_EQ(copier.components.size(), 3u);

  // Adobe's marker says whether the colours are transformed.
  Copied(copier, OutputOf("cjpeg -rgb", kColor));
  EXPECT_EQ(copier.colorTransform, 0u);
}

TEST(JpegCopier, RecordsTheDataBetweenRestartMarkersAsStrips) {
  const std::string jpeg = OutputOf("cjpeg -restart 1", Netpbm("P5", 16, 88, 1));
  // 88 rows make 11 rows of blocks, with 10 markers between them. Their numbers run from 0 to 7
  // and start again, so number 0 occurs twice.
  ASSERT_EQ(Count(jpeg, "\xFF\xD0"), 2u);
  CJPEGCopier copier;
  const std::string copy = Copied(copier, jpeg);
  EXPECT_EQ(copier.strips.size(), 11u);
  // The interval counts blocks, and a row of 16 pixels has two.
  EXPECT_EQ(copier.restartInterval, 2u);
  // An extent starts after the restart marker; one that included it would begin with 0xFF.
  for (const CExtent strip : copier.strips) EXPECT_NE(copy.substr(strip.offset, strip.size).find('\xFF'), 0u);
}

TEST(JpegCopier, RefusesTableNumbersBeyondItsRoom) {
  const std::string jpeg = OutputOf("cjpeg -grayscale", kColor);
  const size_t frame = jpeg.find("\xFF\xC0"), scan = jpeg.find("\xFF\xDA");
  // In the frame header, marker, length, precision, height, width and component count take 10
  // bytes, then come the component's id and sampling, so its quantisation table number is at 12.
  // In the scan header the Huffman table numbers are at 2 + 2 + 1 + 1 = 6. JPEG allows table
  // numbers 0 to 3, so a 4 in either nibble is out of range.
  for (const size_t tableByte : {frame + 12, scan + 6}) {
    std::string damaged = jpeg;
    damaged[tableByte] = '\x44';
    CJPEGCopier copier;
    const auto output = ZEB::MakeObject<ZEB::CBufferStream>();
    EXPECT_FALSE(copier.Copy(*output, StreamOf(damaged)));
  }
}

// A marker keeps a length field that a decoder can read, and a segment cut off by the end of the data is left out
// rather than let its length swallow the closing EOI.
TEST(JpegCopier, WritesOnlySegmentsThatADecoderCanWalk) {
  CJPEGCopier copier;
  // The length of the first segment is 0 and becomes 2, as a length counts its own two bytes. The
  // second claims 0x43 = 67 bytes but has 6, so it is dropped. What remains is 2 + 4 + 2 = 8
  // bytes. The s suffix keeps the zero bytes in the literals.
  EXPECT_EQ(Copied(copier, "\xFF\xD8\xFF\xF7\0\0\xFF\xDB\0\x43\0abc"s), "\xFF\xD8\xFF\xF7\0\2\xFF\xD9"s);
  EXPECT_EQ(copier.whole.size, 8u);
}

// Hands a finished stream to the writer, which records the positions of its parts in entries of
// the page. Tests then clear some of these to make the extractor do without them.
std::string OldStyleTiff(const std::string& jpeg, uint32_t width, uint32_t height, uint32_t samples,
                         TPhotometric photometric) {
  const auto file = ZEB::MakeObject<ZEB::CMemoryStream>();
  {
    const auto document = ZEB::MakeObject<CDocument>(file, nullptr, CDocument::TMode::eWrite);
    const ZEB::CObjectPtr<CPage> page = document->CreatePage();
    page->GetDescription() = {width, height, samples, 8, photometric, TCompression::eOldJPEG};
    page->AttachPageData(StreamOf(jpeg), CImage::TData::eCompressed);
    EXPECT_TRUE(page->Write());
  }
  return std::string(ZEB::AsText(file->GetBytes()));
}

// Sets the value of an entry of one SHORT or LONG to 0.
void Clear(std::string& tiff, TTag tag, TFieldType type) {
  // The first eight bytes of a little-endian directory entry: two of tag, two of type and four of
  // count, here 1. The four bytes of the value follow and are the ones overwritten.
  const std::string entry = {static_cast<char>(static_cast<uint16_t>(tag) & 0xFF),
                             static_cast<char>(static_cast<uint16_t>(tag) >> 8),
                             static_cast<char>(type),
                             0,
                             1,
                             0,
                             0,
                             0};
  const size_t at = tiff.rfind(entry);
  // A failed assertion leaves this function but not the test that called it, which goes on with
  // the bytes unchanged.
  ASSERT_NE(at, std::string::npos);
  tiff.replace(at + entry.size(), 4, 4, '\0');
}

// A missing page and a stream that cannot be read both give an empty string. The extractor is a
// temporary that lives until ReadAll has finished with its stream.
std::string Extracted(const std::string& tiff) {
  const auto document = ZEB::MakeObject<CDocument>(StreamOf(tiff), nullptr, CDocument::TMode::eRead);
  const ZEB::CObjectPtr<CPage> page = document->GetPage(1);
  if (!page) return {};
  const std::optional<std::vector<uint8_t>> jpeg = ZEB::ReadAll(CJPEGExtractor(*page).GetJPEGStream());
  return jpeg ? std::string(ZEB::AsText(*jpeg)) : "";
}

TEST(JpegExtractor, RebuildsTheStreamFromScatteredTables) {
  // Three components that share one quantisation table.
  const std::string shared = OutputOf("cjpeg -qslots 0,0,0 -sample 1x1", kColor);
  std::string tiff = OldStyleTiff(shared, 37, 21, 3, TPhotometric::eRGB);
  // Without the position of the whole stream, the extractor has to put one together from the
  // tables and strips.
  Clear(tiff, TTag::eJPEGInterchangeFormat, TFieldType::eLong);
  std::string rebuilt = Extracted(tiff);
  const size_t quantization = rebuilt.find("\xFF\xDB");
  ASSERT_NE(quantization, std::string::npos);
  // 0x43 = 67 is 2 bytes of length, 1 of table number and 64 of values; repeating the shared table
  // for each component would take more.
  EXPECT_EQ(rebuilt.substr(quantization + 2, 2), "\0\x43"s);  // One table.
  // Ten bytes into the frame header the components begin, three bytes each: id, sampling 1 x 1 and
  // table 0. The ids count from 0.
  EXPECT_EQ(rebuilt.substr(rebuilt.find("\xFF\xC0") + 10, 9), "\0\x11\0\1\x11\0\2\x11\0"s);
  EXPECT_EQ(OutputOf("djpeg", rebuilt), OutputOf("djpeg", shared));

  // Four strips, with the interval stated or derived from them.
  const std::string gray = OutputOf("cjpeg -restart 1", Netpbm("P5", 16, 32, 1));
  for (const bool isStated : {true, false}) {
    tiff = OldStyleTiff(gray, 16, 32, 1, TPhotometric::eBlackIsZero);
    Clear(tiff, TTag::eJPEGInterchangeFormat, TFieldType::eLong);
    // With the interval at 0 it has to follow from the strip: 16 pixels across and 8 down are 2
    // blocks.
    if (!isStated) Clear(tiff, TTag::eJPEGRestartInterval, TFieldType::eShort);
    rebuilt = Extracted(tiff);
    // Four strips need three markers between them, numbered 0 to 2 in order, and none after the
    // last.
    EXPECT_EQ(Count(rebuilt, "\xFF\xD0") + Count(rebuilt, "\xFF\xD1") + Count(rebuilt, "\xFF\xD2"), 3u);
    EXPECT_LT(rebuilt.find("\xFF\xD0"), rebuilt.find("\xFF\xD2"));
    EXPECT_EQ(Count(rebuilt, "\xFF\xD3"), 0u);
    EXPECT_EQ(OutputOf("djpeg", rebuilt), OutputOf("djpeg", gray));
  }

  // Subsampled colour, whose interval counts blocks of 16 x 16 pixels.
  const std::string color = OutputOf("cjpeg -restart 1", kColor);
  // Blocks of 16 pixels give 3 across 37 pixels and 2 down 21, so a strip holds 3 of them.
  // Counting blocks of 8 pixels would give 5 across and put the restart markers in the wrong
  // places.
  tiff = OldStyleTiff(color, 37, 21, 3, TPhotometric::eYCbCr);
  Clear(tiff, TTag::eJPEGInterchangeFormat, TFieldType::eLong);
  Clear(tiff, TTag::eJPEGRestartInterval, TFieldType::eShort);
  EXPECT_EQ(OutputOf("djpeg", Extracted(tiff)), OutputOf("djpeg", color));
}

TEST(JpegExtractor, TakesAStripThatIsAWholeStreamAsItIs) {
  const std::string jpeg = OutputOf("cjpeg -grayscale", kColor);
  // The page has no entries for JPEG tables, so the strip is the one source of the stream. The
  // order of the fields matters, as the second half changes bits per sample and photometric by
  // index.
  std::vector<Testing::CField> fields = {
      {TTag::eImageWidth, TFieldType::eLong, {37}},    {TTag::eImageLength, TFieldType::eLong, {21}},
      {TTag::eBitsPerSample, TFieldType::eShort, {8}}, {TTag::eCompression, TFieldType::eShort, {6}},
      {TTag::ePhotometric, TFieldType::eShort, {1}},
  };
  EXPECT_EQ(Extracted(Testing::CTiffFile().AddPage(fields, jpeg).GetBytes()), jpeg);

  // A page of three samples whose tables are out of the copier's reach is read all the same, its colour transform
  // taken from the markers before them; the data are its decoder's concern.
  std::string damaged = OutputOf("cjpeg", kColor);
  // Gives the first component quantisation table number 0x44, which the copier refuses.
  damaged[damaged.find("\xFF\xC0") + 12] = '\x44';
  fields[2].values = {8, 8, 8};
  fields[4].values = {2};
  fields.push_back({TTag::eSamplesPerPixel, TFieldType::eShort, {3}});
  const std::string tiff = Testing::CTiffFile().AddPage(fields, damaged).GetBytes();
  EXPECT_EQ(Extracted(tiff), damaged);
  const auto document = ZEB::MakeObject<CDocument>(StreamOf(tiff), nullptr, CDocument::TMode::eRead);
  // The field says 2, RGB, but the JFIF marker of the stream implies transformed colours, and the
  // stream prevails.
  EXPECT_EQ(document->GetPage(1)->GetDescription().photometric, TPhotometric::eYCbCr);
}

}  // namespace
}  // namespace TIFF
