// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <random>
#include <string>

#include "base/bytes.h"
#include "color/color_fixture.h"
#include "imaging/tiff/document.h"
#include "streams/memory_stream.h"
#include "support/command.h"
#include "support/files.h"

namespace TIFF {
namespace {

using namespace std::string_literals;
using Support::SamplesNear;
using Support::TBytes;
using testing::ElementsAre;

// The generator is default-constructed, so it starts from the same seed at each call: equal sizes
// give equal bytes, and a shorter result is a prefix of a longer one. The shift drops the low
// eight bits of a number before the cast keeps the next eight.
std::string Noise(size_t size) {
  std::minstd_rand random;
  std::string bytes(size, 0);
  for (char& byte : bytes) byte = static_cast<char>(random() >> 8);
  return bytes;
}

std::string Bytes(const ZEB::CObjectPtr<ZEB::CMemoryStream>& file) {
  return std::string(ZEB::AsText(file->GetBytes()));
}

// A file of one page with these data.
std::string WritePage(const CDescription& description, const std::string& data,
                      CImage::TData kind = CImage::TData::eRows) {
  // The stream is created outside the inner scope and outlives it. The scope releases the page and
  // then the document before the bytes are taken, so that whatever they still write on release is
  // in the result.
  const auto file = ZEB::MakeObject<ZEB::CMemoryStream>();
  {
    const auto document = ZEB::MakeObject<CDocument>(file, nullptr, CDocument::TMode::eWrite);
    const ZEB::CObjectPtr<CPage> page = document->CreatePage();
    page->GetDescription() = description;
    // Empty data attach no stream at all, which is how a test asks for a page without strips.
    if (!data.empty()) page->AttachPageData(ZEB::MakeObject<ZEB::CMemoryStream>(data), kind);
    EXPECT_TRUE(page->Write());
  }
  return Bytes(file);
}

// Keeps the document alive for as long as the page is used. Members are destroyed in reverse
// order, so the page is released before its document.
struct CReadBack {
  ZEB::CObjectPtr<CDocument> document;
  ZEB::CObjectPtr<CPage> page;
};

// Page numbers start at 1. The page may come back null, so callers assert on it before they use
// it.
CReadBack ReadBack(const std::string& file) {
  CReadBack read{
      ZEB::MakeObject<CDocument>(ZEB::MakeObject<ZEB::CMemoryStream>(file), nullptr, CDocument::TMode::eRead)};
  read.page = read.document->GetPage(1);
  return read;
}

// Gives the samples after decoding, as one string without gaps between rows. A missing stream and
// a failed read both give an empty string, which cannot match the rows of a page that has data.
std::string RowsOf(CPage& page) {
  std::vector<uint8_t> rows;
  const ZEB::CStreamPtr samples = page.GetSampleStream();
  return samples && samples->ReadToEnd(rows) ? std::string(ZEB::AsText(rows)) : "";
}

// libtiff has nothing to say about any strip; the rows as it decodes them.
std::string Judge(const std::string& file) {
  const Support::CTempDir folder;
  const std::string path = folder.Write("f.tif", file);
  const Support::CommandResult checked = Support::RunCommand("tiffinfo -D " + path);
  // Complaints go to the error output, so a file that merely decodes with a warning fails here
  // too.
  EXPECT_EQ(checked.errors, "");
  const std::string pixels =
      Support::OutputOf("cd " + folder.Path() + "; tiffcp -c none f.tif u.tif; tifftopnm -byrow u.tif 2>/dev/null");
  size_t body = 0;
  // Skips the header lines: magic and size for P4, and a maximum value as well for the other
  // kinds. For "P5\n4 2\n255\nabcdefgh" three steps leave "abcdefgh". If a newline is missing,
  // npos + 1 wraps to 0, so empty output gives an empty string instead of an exception from
  // substr.
  for (int line = pixels.starts_with("P4") ? 2 : 3; line > 0; --line) body = pixels.find('\n', body) + 1;
  return pixels.substr(body);
}

// Bilevel rows of 37 pixels, the bits after them clear.
std::string Bilevel() {
  // A row takes 5 bytes: 32 pixels in the first four and 5 in the last, where 0xF8 keeps the top
  // five bits. Fax coding carries pixels but no padding, so padding bits that were set would not
  // come back and the comparison of rows would fail.
  std::string rows = Noise(5 * 21);
  for (size_t end = 4; end < rows.size(); end += 5) rows[end] = static_cast<char>(rows[end] & 0xF8);
  return rows;
}

// Works on its own copy, so a braced description can be wrapped in place in a table of cases.
CDescription Predicted(CDescription description) {
  description.predictor = eHorizontalDifferences;
  return description;
}

TEST(TiffWriting, WritesTheEntriesThatTheDescriptionAsks) {
  CDescription gray{4, 2, 1, 8, TPhotometric::eBlackIsZero, TCompression::eNone};
  gray.xResolution = gray.yResolution = 300;
  const std::string file = WritePage(gray, "abcdefgh");
  const CReadBack read = ReadBack(file);
  ASSERT_TRUE(read.page);
  // The description names no unit, so this is the default that goes with a resolution.
  EXPECT_EQ(read.page->GetValue(TTag::eResolutionUnit), static_cast<uint32_t>(eInch));
  const CEntry* resolution = read.page->GetDictionary().FindEntry(TTag::eXResolution);
  ASSERT_TRUE(resolution);
  // A fraction takes eight bytes and does not fit into the four of an entry, so the entry's value
  // is an offset into the file. There stand numerator and denominator: 3000000 / 10000 = 300.
  ZEB::CByteReader fraction(ZEB::AsBytes(file).subspan(resolution->value), ZEB::TByteOrder::LittleEndian);
  EXPECT_EQ(fraction.ReadUInt32(), 3000000u);
  EXPECT_EQ(fraction.ReadUInt32(), 10000u);
  EXPECT_FALSE(read.page->GetDictionary().FindEntry(TTag::ePageNumber));
  // Both rows of the image lie in a single strip.
  EXPECT_EQ(read.page->GetValue(TTag::eRowsPerStrip), 2u);
  EXPECT_EQ(Judge(file), "abcdefgh");

  // Without data there is no strip.
  const CReadBack empty = ReadBack(WritePage(gray, ""));
  ASSERT_TRUE(empty.page);
  EXPECT_FALSE(empty.page->IsValid());
  const CEntry* offsets = empty.page->GetDictionary().FindEntry(TTag::eStripOffsets);
  ASSERT_TRUE(offsets);
  // The entry is still written, with a count of zero, and the page then reads back as not valid.
  EXPECT_EQ(offsets->count, 0u);
  EXPECT_EQ(empty.page->GetValue(TTag::eRowsPerStrip), 2u);
}

// Each case is checked twice: libtiff must decode the file to the judged bytes, and the reader of
// this library must return the rows that were written. The two differ for 16-bit samples, where
// byte order matters.
TEST(TiffWriting, EncodesStripsThatLibtiffDecodes) {
  using enum TCompression;
  const std::string rgb = Noise(37 * 21 * 3);
  const std::string gray16 = Noise(37 * 21 * 2);
  std::string bigEndian = gray16;
  // Rows hold 16-bit samples with the low byte first, while the PNM output of the judge has the
  // high byte first, so the bytes of each pair change places.
  for (size_t i = 0; i < bigEndian.size(); i += 2) std::swap(bigEndian[i], bigEndian[i + 1]);
  const std::string bilevel = Bilevel();
  const struct {
    CDescription description;
    std::string rows;
    std::string judged;
  } cases[] = {
      {Predicted({37, 21, 3, 8, TPhotometric::eRGB, eLZW}), rgb, rgb},
      {Predicted({37, 21, 1, 16, TPhotometric::eBlackIsZero, eDeflate}), gray16, bigEndian},
      {{37, 21, 3, 8, TPhotometric::eRGB, ePackBits}, rgb, rgb},
      {{37, 21, 1, 1, TPhotometric::eWhiteIsZero, eCCITTT6}, bilevel, bilevel},
  };
  for (const auto& [description, rows, judged] : cases) {
    SCOPED_TRACE(static_cast<int>(description.compression));
    const std::string file = WritePage(description, rows);
    // Comparing inside EXPECT_TRUE keeps long runs of binary noise out of the failure message; the
    // trace above tells which compression failed.
    EXPECT_TRUE(Judge(file) == judged);
    const CReadBack read = ReadBack(file);
    ASSERT_TRUE(read.page);
    EXPECT_TRUE(RowsOf(*read.page) == rows);
  }
}

TEST(TiffWriting, StoresJPEGPagesAsYCbCr) {
  CDescription description{37, 21, 3, 8, TPhotometric::eRGB, TCompression::eJPEG};
  description.quality = 100;
  const std::string file = WritePage(description, Noise(37 * 21 * 3));
  const CReadBack read = ReadBack(file);
  ASSERT_TRUE(read.page);
  EXPECT_EQ(read.page->GetDescription().photometric, TPhotometric::eYCbCr);
  EXPECT_THAT(read.page->GetValues(TTag::eYCbCrSubSampling, 2), ElementsAre(2, 2));
  EXPECT_EQ(read.page->GetValue(TTag::eYCbCrPositioning), 2u);
  EXPECT_EQ(read.page->GetDescription().strips.size(), 1u);
  const std::string judged = Judge(file);
  const std::string rows = RowsOf(*read.page);
  // JPEG loses detail, so the rows are held against libtiff's decoding of the same file and not
  // against the noise that went in. The tolerance of 2 leaves room for decoders that round
  // differently.
  EXPECT_THAT(TBytes(rows.begin(), rows.end()), SamplesNear(TBytes(judged.begin(), judged.end()), 2));

  // Palette indices become their colours.
  CDescription palette{37, 21, 1, 8, TPhotometric::ePalette, TCompression::eJPEG};
  for (uint32_t color = 0; color < 3; ++color) {
    // The map holds 256 reds, then 256 greens, then 256 blues, as 16-bit values. Index 10 has red
    // 10 << 8 = 2560 and green and blue 245 << 8 = 62720. Lossy coding of the indices themselves
    // would turn them into unrelated colours, hence the three samples expected below.
    for (uint32_t i = 0; i < 256; ++i) palette.colorMap.push_back((color == 0 ? i : 255 - i) << 8);
  }
  const CReadBack indexed = ReadBack(WritePage(palette, Noise(37 * 21)));
  ASSERT_TRUE(indexed.page);
  EXPECT_EQ(indexed.page->GetDescription().photometric, TPhotometric::eYCbCr);
  EXPECT_EQ(indexed.page->GetDescription().samplesPerPixel, 3u);
  EXPECT_FALSE(indexed.page->GetDictionary().FindEntry(TTag::eColorMap));
}

// Data units of 2 x 2 luma samples and their two chroma samples, or pixels of all three.
TEST(TiffWriting, StoresYCbCrThatLibtiffConverts) {
  // With 2 x 2 subsampling the 4 x 2 image is two units of 4 + 1 + 1 bytes, 12 in total. The first
  // has neutral chroma (0x80, 0x80) and gives greys; the second is coloured. Without subsampling
  // the same image takes 4 * 2 * 3 = 24 bytes.
  const std::pair<CSubsampling, std::string> cases[] = {
      {{2, 2}, "\x10\x40\x80\xC0\x80\x80\x60\x70\x80\x90\x50\xC0"s},
      {kNoSubsampling, Noise(4 * 2 * 3)},
  };
  for (const auto& [subsampling, data] : cases) {
    CDescription ycbcr{4, 2, 3, 8, TPhotometric::eYCbCr, TCompression::eNone};
    ycbcr.subsampling = subsampling;
    const std::string file = WritePage(ycbcr, data);
    const CReadBack read = ReadBack(file);
    ASSERT_TRUE(read.page);
    EXPECT_EQ(read.page->GetDescription().subsampling, subsampling);
    const Support::CTempDir folder;
    // The file is fed to the command's standard input. The last 24 bytes are the 4 * 2 RGB pixels,
    // so the header needs no parsing.
    const std::string judged = Support::OutputOf("cd " + folder.Path() +
                                                     "; cat >f.tif; tiff2rgba -c none f.tif r.tif; "
                                                     "tifftopnm r.tif 2>/dev/null | tail -c 24",
                                                 file);
    const std::string rows = RowsOf(*read.page);
    EXPECT_THAT(TBytes(rows.begin(), rows.end()), SamplesNear(TBytes(judged.begin(), judged.end()), 2));
  }
}

TEST(TiffWriting, CopiesDataThatAreCompressedAlready) {
  const std::string bilevel = Bilevel();
  const CDescription fax{37, 21, 1, 1, TPhotometric::eWhiteIsZero, TCompression::eCCITTT6};
  const CReadBack encoded = ReadBack(WritePage(fax, bilevel));
  ASSERT_TRUE(encoded.page);
  const CExtent strip = encoded.page->GetDescription().strips.at(0);
  std::vector<uint8_t> g4;
  // Takes the strip as it is stored, without decoding, to have finished fax data for the second
  // page.
  ASSERT_TRUE(encoded.page->OpenExtent(strip)->ReadToEnd(g4));

  const std::string file = WritePage(fax, std::string(ZEB::AsText(g4)), CImage::TData::eCompressed);
  const CReadBack copied = ReadBack(file);
  ASSERT_TRUE(copied.page);
  const CExtent copy = copied.page->GetDescription().strips.at(0);
  // The stored strip must equal the input byte for byte; encoding it a second time would change
  // it.
  EXPECT_EQ(file.substr(copy.offset, copy.size), std::string(ZEB::AsText(g4)));
  EXPECT_EQ(copied.page->GetValue(TTag::eRowsPerStrip), 21u);
  EXPECT_TRUE(RowsOf(*copied.page) == bilevel);
}

// A finished JPEG stream is copied as it stands, whatever the colour model it was described with.
TEST(TiffWriting, CopiesAFinishedJPEGStreamUnchanged) {
  CDescription gray{37, 21, 1, 8, TPhotometric::eBlackIsZero, TCompression::eJPEG};
  const CReadBack encoded = ReadBack(WritePage(gray, Noise(37 * 21)));
  ASSERT_TRUE(encoded.page);
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(encoded.page->OpenExtent(encoded.page->GetDescription().strips.at(0))->ReadToEnd(jpeg));

  gray.photometric = TPhotometric::eWhiteIsZero;
  const std::string file = WritePage(gray, std::string(ZEB::AsText(jpeg)), CImage::TData::eCompressed);
  const CReadBack copied = ReadBack(file);
  ASSERT_TRUE(copied.page);
  const CExtent copy = copied.page->GetDescription().strips.at(0);
  EXPECT_EQ(file.substr(copy.offset, copy.size), std::string(ZEB::AsText(jpeg)));
  // The samples inside the stream still have black as zero. Had the page kept the description's
  // eWhiteIsZero, a reader would show the image inverted.
  EXPECT_EQ(copied.page->GetDescription().photometric, TPhotometric::eBlackIsZero);
  EXPECT_TRUE(RowsOf(*copied.page) == RowsOf(*encoded.page));
}

// Finished data keep the bit order they were given in, and the page says which; rows are written first bit first.
TEST(TiffWriting, SaysInWhichBitOrderFinishedDataStand) {
  CDescription bilevel{8, 2, 1, 1, TPhotometric::eWhiteIsZero, TCompression::eNone};
  bilevel.fillOrder = eLsbFirst;
  const std::string finished = WritePage(bilevel, "\x01\x80", CImage::TData::eCompressed);
  const CReadBack copied = ReadBack(finished);
  ASSERT_TRUE(copied.page);
  EXPECT_EQ(copied.page->GetValue(TTag::eFillOrder), static_cast<uint32_t>(eLsbFirst));
  // With the lowest bit first, 0x01 sets the first pixel of its row, which is 0x80 when the
  // highest bit comes first; 0x80 becomes 0x01 in the same way.
  EXPECT_EQ(RowsOf(*copied.page), "\x80\x01");
  EXPECT_EQ(Judge(finished), "\x80\x01");

  // Same description and bytes, but attached as rows: the description's fill order has no effect
  // on them, and no entry for it is written.
  const std::string file = WritePage(bilevel, "\x01\x80");
  const CReadBack encoded = ReadBack(file);
  ASSERT_TRUE(encoded.page);
  EXPECT_FALSE(encoded.page->GetDictionary().FindEntry(TTag::eFillOrder));
  EXPECT_EQ(RowsOf(*encoded.page), "\x01\x80");
  EXPECT_EQ(Judge(file), "\x01\x80");
}

}  // namespace
}  // namespace TIFF
