// SPDX-License-Identifier: Apache-2.0
#include "imaging/tiff/document.h"

#include <gmock/gmock.h>

#include <string>

#include "base/bytes.h"
#include "imaging/tiff/tiff_file.h"
#include "streams/buffered_output_stream.h"
#include "streams/memory_stream.h"
#include "support/command.h"
#include "support/error_collector.h"
#include "support/files.h"

namespace TIFF {
namespace {

using namespace std::string_literals;
using Testing::CField;
using Testing::CTiffFile;
using testing::ElementsAre;

CField Long(TTag tag, uint32_t value) { return {tag, TFieldType::eLong, {value}}; }
CField Short(TTag tag, std::vector<uint32_t> values) { return {tag, TFieldType::eShort, std::move(values)}; }

// One row of 8-bit grey pixels.
std::vector<CField> GrayRow(uint32_t width) {
  // At one byte a pixel in a single row, the strip that goes with these fields has to hold as many
  // bytes as the width: "abc" for 3.
  return {Long(TTag::eImageWidth, width), Long(TTag::eImageLength, 1), Short(TTag::eBitsPerSample, {8}),
          Short(TTag::ePhotometric, {1})};
}

ZEB::CObjectPtr<CDocument> Read(const std::string& bytes, ZEB::IErrorContext* errors = nullptr) {
  return ZEB::MakeObject<CDocument>(ZEB::MakeObject<ZEB::CMemoryStream>(bytes), errors, CDocument::TMode::eRead);
}

// A page that cannot be had counts as width 0, so a comparison fails instead of dereferencing a
// null page.
uint32_t WidthOf(CDocument& document, int page) {
  const ZEB::CObjectPtr<CPage> found = document.GetPage(page);
  return found ? found->GetDescription().width : 0;
}

TEST(TiffDocument, HeadersThatLeadNowhereOpenNoPages) {
  // The s suffix keeps the zero bytes, at which a plain literal would end. The last two files name
  // offset 8, which lies inside their 12 bytes, so it is not an offset out of range that rules
  // them out.
  const std::string files[] = {
      "II*\0\0\0\0\0"s,            // No first directory.
      "II*\0\x40\0\0\0"s,          // One beyond the end.
      "II+\0\x08\0\0\0\0\0\0\0"s,  // Another version.
      "IM*\0\x08\0\0\0\0\0\0\0"s,
  };
  for (const std::string& file : files) {
    const auto document = Read(file);
    EXPECT_FALSE(document->IsValid());
    EXPECT_EQ(document->GetPageCount(), 0);
    EXPECT_FALSE(document->GetPage(1));
  }
}

TEST(TiffDocument, ReadsBothByteOrdersAlike) {
  for (const ZEB::TByteOrder order : {ZEB::TByteOrder::LittleEndian, ZEB::TByteOrder::BigEndian}) {
    std::vector<CField> second = GrayRow(5);
    // 600 / 2 is where the resolution of 300 below comes from.
    second.push_back({TTag::eXResolution, TFieldType::eRational, {600, 2}});
    second.push_back(Short(TTag::ePageNumber, {1, 2}));
    const auto document = Read(CTiffFile(order).AddPage(GrayRow(3), "abc").AddPage(second, "abcde").GetBytes());
    ASSERT_EQ(document->GetPageCount(), 2);
    EXPECT_EQ(WidthOf(*document, 1), 3u);
    const ZEB::CObjectPtr<CPage> page = document->GetPage(2);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetDescription().width, 5u);
    EXPECT_EQ(page->GetDescription().xResolution, 300);
    // The second argument is an upper limit: 1 cuts the pair short, and 8 for a tag of one value
    // gives that one value without padding.
    EXPECT_THAT(page->GetValues(TTag::ePageNumber, 2), ElementsAre(1, 2));
    EXPECT_THAT(page->GetValues(TTag::ePageNumber, 1), ElementsAre(1));
    EXPECT_THAT(page->GetValues(TTag::eImageWidth, 8), ElementsAre(5));
  }
}

TEST(TiffDocument, AChainEndsBeforeADirectoryItCannotReadOrHasMetBefore) {
  CTiffFile looping;
  for (uint32_t width = 1; width <= 3; ++width) looping.AddPage(GrayRow(width), std::string(width, 'x'));
  // The chain runs 1, 2, 3 and back to 1. Without a memory of the directories already met,
  // counting the pages would not end.
  const auto document = Read(looping.LinkLastPageTo(looping.GetDirectories().front()).GetBytes());
  EXPECT_EQ(document->GetPageCount(), 3);
  // The pages are asked for out of order, so that finding one cannot depend on which was read
  // before. Page numbers start at 1, hence no page 0 below.
  EXPECT_EQ(WidthOf(*document, 3), 3u);
  EXPECT_EQ(WidthOf(*document, 1), 1u);
  EXPECT_EQ(WidthOf(*document, 2), 2u);
  EXPECT_FALSE(document->GetPage(4));
  EXPECT_FALSE(document->GetPage(0));

  // The next directory has 501 entries, or lies beyond the end.
  std::vector<CField> crowded = GrayRow(2);
  // The four fields of GrayRow and 497 fillers, tags 40000 to 40496, make 501.
  for (uint16_t tag = 40000; crowded.size() < 501; ++tag) crowded.push_back(Short(TTag{tag}, {0}));
  EXPECT_EQ(Read(CTiffFile().AddPage(GrayRow(1), "x").AddPage(crowded, "xx").GetBytes())->GetPageCount(), 1);
  EXPECT_EQ(Read(CTiffFile().AddPage(GrayRow(1), "x").LinkLastPageTo(1000).GetBytes())->GetPageCount(), 1);

  // Nor does a page without a fresh document start over.
  const auto fresh = Read(looping.GetBytes());
  // Here no page count is asked for first, so GetPage has to follow the chain by itself. Asking
  // again must give page 2 once more, not one counted from where the last search stopped.
  EXPECT_EQ(WidthOf(*fresh, 2), 2u);
  EXPECT_EQ(WidthOf(*fresh, 2), 2u);
}

TEST(TiffDocument, SortsWhatItReadsAndReportsEntriesOfNoUsableType) {
  std::vector<CField> fields = {Short(TTag::eCompression, {1}),
                                Long(TTag::eImageWidth, 2),
                                Long(TTag::eImageLength, 1),
                                {TTag{33000}, TFieldType::eFloat, {0x3F800000}}};
  fields.push_back(Short(TTag::eBitsPerSample, {8}));
  fields.push_back({TTag{33001}, TFieldType{13}, {7, 9}});
  // Declared ahead of the document, and so destroyed after it, because the document is given its
  // address.
  Support::CErrorCollector errors;
  // Written as given, the tags are out of ascending order: Compression (259) comes before
  // ImageWidth (256), and BitsPerSample (258) after 33000.
  const auto document = Read(CTiffFile().AddPage(fields, "xy", CTiffFile::TOrder::eAsGiven).GetBytes(), &errors);
  const ZEB::CObjectPtr<CPage> page = document->GetPage(1);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetDescription().width, 2u);
  EXPECT_TRUE(page->GetDictionary().FindEntry(TTag::eImageWidth));
  // Two values of a type beyond the standard's, packed into their entry, are not taken apart.
  EXPECT_THAT(page->GetValues(TTag{33001}, 2), ElementsAre(0, 0));
  // A float comes back as its raw bits, 0x3F800000 for 1.0, and is not converted to an integer.
  EXPECT_THAT(page->GetValues(TTag{33000}, 2), ElementsAre(0x3F800000));
  // Exactly one report: the float entry is of a known type and adds none, nor does asking for the
  // values of the other entry repeat it.
  ASSERT_EQ(errors.Codes(), std::vector<uint32_t>{TIFF_E_ENTRYTYPE});
  EXPECT_EQ(errors.Errors()[0]->GetMessage(), u"Invalid entry type in TIFF dictionary.");
}

// The count of the first entry of the first directory.
void StateCount(std::string& file, size_t entry, uint32_t count) {
  ZEB::CByteWriter bytes(ZEB::TByteOrder::LittleEndian);
  bytes.WriteUInt32(count);
  const uint32_t directory =
      ZEB::CByteReader(ZEB::AsBytes(file).subspan(4), ZEB::TByteOrder::LittleEndian).ReadUInt32();
  // A directory starts with a count of entries in two bytes, then takes 12 bytes an entry: tag
  // (2), type (2), count (4), value or offset (4). For entry 4 the count is at directory + 2 + 48
  // + 4. Four bytes replace four, so no offset in the file moves.
  file.replace(directory + 2 + 12 * entry + 4, 4, ZEB::AsText(bytes.GetData()));
}

TEST(TiffDocument, TakesNoMoreValuesThanTheFileHoldsWhateverTheCount) {
  std::vector<CField> fields = GrayRow(4);
  fields.push_back({TTag::eStripOffsets, TFieldType::eLong, {8, 9}});
  fields.push_back({TTag::eStripByteCounts, TFieldType::eLong, {1, 3}});
  std::string file = CTiffFile().AddPage(fields, "abcd").GetBytes();
  // At four bytes a value, this count asks for 2^32 bytes, a product that wraps to 0 in 32 bits
  // and would then pass a check against the file's size.
  StateCount(file, 4, 0x40000000);  // StripOffsets, after the four tags below it.
  const auto document = Read(file);
  const ZEB::CObjectPtr<CPage> page = document->GetPage(1);
  ASSERT_TRUE(page);
  // SIZE_MAX sets no limit of the caller's, so the file's size has to be the limit: a long takes
  // four bytes.
  EXPECT_LE(page->GetValues(TTag::eStripOffsets, SIZE_MAX).size(), file.size() / 4);
  // There are still only two byte counts, and a strip needs one as well as an offset.
  EXPECT_EQ(page->GetDescription().strips.size(), 2u);
}

// A tile has an offset and a byte count: arrays of different lengths give as many tiles as the shorter holds.
TEST(TiffDocument, CountsTheTilesThatHaveBothAnOffsetAndASize) {
  for (const auto& [offsets, sizes] :
       {std::pair<std::vector<uint32_t>, std::vector<uint32_t>>{{8, 9}, {1}}, {{8}, {1, 1}}, {{8, 9, 10}, {1, 1, 1}}}) {
    std::vector<CField> fields = GrayRow(2);
    fields.push_back({TTag::eTileWidth, TFieldType::eLong, {16}});
    fields.push_back({TTag::eTileLength, TFieldType::eLong, {16}});
    fields.push_back({TTag::eTileOffsets, TFieldType::eLong, offsets});
    fields.push_back({TTag::eTileByteCounts, TFieldType::eLong, sizes});
    const auto document = Read(CTiffFile().AddPage(fields, "abcd").GetBytes());
    const ZEB::CObjectPtr<CPage> page = document->GetPage(1);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetDescription().tiles.size(), std::min(offsets.size(), sizes.size()));
    EXPECT_EQ(page->GetDescription().tiles[0].offset, 8u);
  }
}

std::string Written(int pages) {
  const auto file = ZEB::MakeObject<ZEB::CMemoryStream>();
  {
    // The inner block destroys the document before the stream is read, so that nothing it may hold
    // back until then is missing from the result.
    const auto document = ZEB::MakeObject<CDocument>(file, nullptr, CDocument::TMode::eWrite);
    EXPECT_TRUE(document->IsValid());
    for (int i = 0; i < pages; ++i) {
      const ZEB::CObjectPtr<CPage> page = document->CreatePage();
      page->GetDescription() = {2, 2, 1, 8, TPhotometric::eBlackIsZero, TCompression::eNone};
      // Two rows of two 8-bit pixels with one sample each: four bytes.
      page->AttachPageData(ZEB::MakeObject<ZEB::CMemoryStream>("abcd"), CImage::TData::eRows);
      EXPECT_TRUE(page->Write());
      // The second call must succeed without writing the page again: the test below finds two
      // directories for two pages, not four.
      EXPECT_TRUE(page->Write());  // Once is enough.
    }
  }
  return std::string(ZEB::AsText(file->GetBytes()));
}

TEST(TiffDocument, ChainsThePagesItWrites) {
  // Just the header, with 0 for the first directory, which the first test expects not to open for
  // reading.
  EXPECT_EQ(Written(0), "II*\0\0\0\0\0"s);

  const std::string file = Written(2);
  ZEB::CByteReader reader(ZEB::AsBytes(file), ZEB::TByteOrder::LittleEndian);
  std::vector<uint32_t> directories;
  // NOLINTNEXTLINE(bugprone-infinite-loop): the condition reads the next offset each time
  for (reader.Seek(4); const uint32_t next = reader.ReadUInt32(); reader.Skip(12 * reader.ReadUInt16())) {
    directories.push_back(next);
    // The reader has to stand on the directory's entry count here: the loop's step reads it and
    // skips 12 bytes an entry, which leads to the offset of the next directory. A 0 there ends the
    // loop.
    reader.Seek(next);
  }
  ASSERT_EQ(directories.size(), 2u);
  // TIFF wants directories to begin on a word boundary.
  EXPECT_EQ(directories[0] % 2, 0u);
  EXPECT_EQ(Read(file)->GetPageCount(), 2);

  Support::CTempDir folder;
  const Support::CommandResult judged = Support::RunCommand("tiffinfo -D " + folder.Write("f.tif", file));
  // libtiff's tools print warnings to standard error, so this rules out complaints that do not
  // make the command fail.
  EXPECT_EQ(judged.errors, "");
  EXPECT_THAT(judged.output, testing::HasSubstr("(" + std::to_string(directories[1]) + ")"));
}

TEST(TiffDictionary, WritesValuesWhereTheOutputStands) {
  const auto file = ZEB::MakeObject<ZEB::CMemoryStream>();
  {
    ZEB::CBufferedOutputStream output(file);
    CDictionary dictionary(nullptr);
    output.PutChar('x');
    // Three shorts take six bytes, more than the four of an entry's value field, so the entry
    // holds their offset instead.
    const std::vector<uint32_t> shorts = {1, 2, 3};
    dictionary.SetValues(TTag::eBitsPerSample, TFieldType::eShort, output, shorts);
    dictionary.SetRational(TTag::eXResolution, output, 300);
    dictionary.SetRational(TTag::eYResolution, output, -5);
    dictionary.SetRational(TTag::eXPosition, output, 0);
    // The shorts go to offset 1, right after the 'x', and end at 7. One byte of padding puts the
    // first fraction at 8, and each fraction takes eight bytes, so the directory starts at 32.
    EXPECT_EQ(dictionary.FindEntry(TTag::eBitsPerSample)->value, 1u);
    EXPECT_EQ(dictionary.FindEntry(TTag::eXResolution)->value, 8u);
    EXPECT_EQ(dictionary.FindEntry(TTag::eYResolution)->value, 16u);
    ASSERT_TRUE(dictionary.Write(output));
    EXPECT_EQ(dictionary.GetOffset(), 32);

    CDictionary empty(nullptr);
    ASSERT_TRUE(empty.Write(output));
  }
  const std::string bytes(ZEB::AsText(file->GetBytes()));
  // 300 is stored as 3,000,000 / 10,000. Both -5 and 0 become 0 / 1, since the fraction is
  // unsigned and its denominator must not be 0.
  EXPECT_EQ(bytes.substr(0, 32), "x\1\0\2\0\3\0\0\xC0\xC6\x2D\0\x10\x27\0\0\0\0\0\0\1\0\0\0\0\0\0\0\1\0\0\0"s);
  // The first directory takes a count of two bytes, four entries of 12 and a next offset of four,
  // up to 86. An empty one is a count of 0 and a next offset of 0.
  EXPECT_EQ(bytes.substr(32 + 2 + 4 * 12 + 4), "\0\0\0\0\0\0"s);  // The empty one.
}

// A fraction over 0 reads as 0, a tiny one keeps a denominator that fits, and a tag set twice is written once.
TEST(TiffDictionary, KeepsFractionsAndTagsSound) {
  std::vector<CField> fields = GrayRow(1);
  fields.push_back({TTag::eXResolution, TFieldType::eRational, {300, 0}});
  const auto document = Read(CTiffFile().AddPage(fields, "x").GetBytes());
  ASSERT_EQ(document->GetPageCount(), 1);
  EXPECT_EQ(document->GetPage(1)->GetDescription().xResolution, 0);
  // A fraction of count 0 has no value to read, rather than the bytes at the offset 0 that its entry holds.
  fields.back() = {TTag::eYResolution, TFieldType::eRational, {}};
  // Offset 0 holds the file's header, whose "II*\0" would read as a numerator of 2,771,273.
  EXPECT_EQ(Read(CTiffFile().AddPage(fields, "x").GetBytes())->GetPage(1)->GetDescription().yResolution, 0);

  const auto file = ZEB::MakeObject<ZEB::CMemoryStream>();
  {
    ZEB::CBufferedOutputStream output(file);
    CDictionary dictionary(nullptr);
    // Over the 10,000 that serves for 300, this would round to 0. A denominator of 1,000,000,000
    // keeps it and still fits 32 bits; ten times that would not.
    dictionary.SetRational(TTag::eXResolution, output, 1e-7);
    const std::vector<uint32_t> first = {1}, second = {2};
    dictionary.SetValues(TTag::eCompression, TFieldType::eShort, output, first);
    dictionary.SetValues(TTag::eCompression, TFieldType::eShort, output, second);
    // A single short sits in the entry itself, so this is the value and not an offset. Nothing
    // goes to the output for it, which is why the directory follows the one fraction at offset 8.
    EXPECT_EQ(dictionary.FindEntry(TTag::eCompression)->value, 2u);
    ASSERT_TRUE(dictionary.Write(output));
  }
  const std::string bytes(ZEB::AsText(file->GetBytes()));
  EXPECT_EQ(bytes.substr(0, 8), "\x64\0\0\0\0\xCA\x9A\x3B"s);  // 100 / 1,000,000,000.
  EXPECT_EQ(bytes.substr(8, 2), "\2\0"s);                      // Two entries.
}

}  // namespace
}  // namespace TIFF
