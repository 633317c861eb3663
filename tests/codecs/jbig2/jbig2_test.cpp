// SPDX-License-Identifier: Apache-2.0
#include "codecs/jbig2/jbig2.h"

#include <gmock/gmock.h>
#include <malloc.h>

#include <random>
#include <ranges>
#include <string>
#include <vector>

#include "support/command.h"
#include "support/files.h"

namespace JBIG2 {
namespace {

// T.88, H.1: a page in Huffman and MMR coding, the same page coded arithmetically, and one with refined and aggregate
// symbols. The first two hold a text, a halftone and a generic region each.
constexpr std::string_view kStandardExample = R"(
974A42320D0A1A0A0100000003
0000000000010000000018 00010000000100000001E9CBF40026AF04BFF0782FE00040
0000000130000100000013 00000040000000380000000000000000010000
000000020001010000001C 00010000000200000002E5CDF80079E0841081F08210861079F00080
000000030742000201 00000031 0000002500000008000000040000000100 0C09001000000005
  0110000000000000000000000000000000 0C4007087041D0
000000041001010000002D 0104040000000F
  20D184611845F2F97C8F11C39E45F2F97D42850AAA84622FEEEC446222352A0A83B9DCEE7780
000000051720040100000057 0000002000000024000000100000000F00 01000000080000000900000000000000000400 0000
  AAAAAAAA8008008036D5556B5AD40040042EE952D2D2D28AA54A0020 0223E09524B4928A4A925492D24A292A4940040040
000000062700010000002C 000000360000002C000000040000000B00 01
  26A071CEA7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF8F0
0000000731000100000000
0000000830000200000013 00000040000000380000000000000000010000
000000090001020000001B 080002FF0000000200000002 4FE78C200E1DC7CF0111C4B26FFFAC
0000000A0740000902 0000001F 0000002500000008000000040000000100 0C0800000005 8D6E5A124085FFAC
0000000B2700020000 0023 000000360000002C000000040000000B00 0803FFFDFF02FEFEFE 04EEED87FBCB2BFFAC
0000000C1001020000001C 0604040000000F 90716B6D99A7AA497DF2E5481FDC68BC6E40BBFFAC
0000000D17200C020000003E 0000002000000024000000100000000F00 02000000080000000900000000000000000400 0000
  87CB821E66A414EB3C4A15FACCD6F3B16F4CEDBFA7BFFFAC
0000000E31000200000000
0000000F30000300000013 00000025000000080000000000000000410000
0000001000010000000016 080002FF0000000100000001 4FE78D681B142F3FFFAC
00000011002110030000 0020 080202FFFFFFFFFF0000000300000002 4FE9D7D590C3B526A7FB6D14983FFFAC
000000120720110300000025 0000002500000008000000000000000000 8C1200000004 A95C8BF4C37D966A28E5768FFFAC
0000001331000300000000
0000001433000000000000
)";

// The bytes that hexadecimal digits spell, spaces and line ends aside.
std::string FromHex(std::string_view hex) { return Support::OutputOf("tr -d ' \\n' | basenc --base16 -d", hex); }

std::string StandardExample() { return FromHex(kStandardExample); }

// A page that claims many rows holds one small text region, whose instances are refined into symbols far larger than
// the region. (The fuzzed page claimed 9437440 rows and 67108863 instances, and ran for minutes; here it claims 65536
// rows and 1024 instances.)
std::string RefinementFarBeyondItsRegion() {
  constexpr std::string_view kFuzzedPage = R"(
    00000000300001000000130000018F00900100000000000000000001000000000001000101000000F3000003FFFDFF02FEFEFE0000000700
    00000727835E301CD0903049EE92193D3400C6D0CB5192F3F8368DA3C3E9400E6F019F2EE83D09221B981E886FD8DC67CB76BDD7F44093C8
    EB0C36AD891B4E62EDB59BA478628232711EFD32C9BBF8477B36F67D91AE51A2F3FD1043C3E5FE928ED12963AF7772ACB9747442C8067636
    D3BD467637C95709572FF6769C3F262EF4D1BB2D870EB6C733292A049127C58B20259105F0FB2842FD1105EADA903898CBFC4546B91C4AAD
    C99E54F50D83018AACFE99A8743CC560D81C6615304B86DBFB1505877F91DAAFB0B08E3A8D47B5A7202B01800B5A22D9591501BB9EF4E336
    F29FFFAC00000002002101010000009B000203FFFDFF02FEFEFEFFFFFFFF0000000B000000041D6CCF52BA90794DAD847099302D8035B11B
    ACD70C18D27117D49D752541404D55F538562D274D09C37116C24200BCD6E4BA89086EE9AFB8FABE320536F91660F0CF1703C8573FE7B6ED
    9BD4B7CF2047826C9894BBF2AA261309EEF78AB71663FB95FE37199F07A735ABDF7BAE709BED2363D182B0C3981D533EE4D3D975F497DAAB
    7FFFAC0000000306200201000000640000018F000001900000000000000000000D16FFFFFF2E03FFFFFFFF00000004732A7A05D94B14A892
    CCCC3FE931F2E9B6C7BC1D0DFF7FFF7E9B5605FFE63FFF6AD45D49348E8EF35462B6A48808A7D814DA2A6462A2D8C0FF18FBCE713AF17551
    C77411
)";
  constexpr size_t kPageHeightOffset = 15;
  constexpr size_t kInstanceCountOffset = 486;
  std::string data = FromHex(kFuzzedPage);
  data.replace(kPageHeightOffset, 4, std::string("\0\1\0\0", 4));
  data.replace(kInstanceCountOffset, 4, std::string("\0\0\4\0", 4));
  return data;
}

class Jbig2 : public testing::Test {
 protected:
  TDocumentHandle Open(const std::string& data) {
    const auto read = [&](std::span<uint8_t> buffer, uint64_t offset) {
      return data.copy(reinterpret_cast<char*>(buffer.data()), buffer.size(), offset);
    };
    TDocumentHandle document;
    JBIG2_Document_Start(document, read,
                         [this](std::string_view text, TMessageLevel) { m_messages.emplace_back(text); });
    return document;
  }

  static uint32_t Get(const CDocument& document, TProperty property) {
    uint32_t value = 0;
    EXPECT_EQ(JBIG2_Document_Get_Property(document, property, value), kOk);
    return value;
  }

  std::string Rows(CDocument& document, CRegion region = {}) {
    std::string rows;
    m_status =
        JBIG2_Document_Decompress_Page(document, region, [&](auto row, uint32_t) { rows += Support::Text(row); });
    return rows;
  }

  static std::string Pbm(uint32_t width, uint32_t height, const std::string& rows) {
    return "P4\n" + std::to_string(width) + ' ' + std::to_string(height) + '\n' + rows;
  }

  static std::string DecodeWithJbig2dec(const std::string& data, const std::string& options = {}) {
    const Support::CTempDir dir;
    return Support::OutputOf("jbig2dec -q -t pbm -o - " + options + ' ' + dir.Write("data", data));
  }

  static TDocumentHandle Compress(uint32_t width, uint32_t height, const std::string& rows) {
    TCompressorHandle compressor;
    JBIG2_Compress_Start(compressor, nullptr);
    JBIG2_Compress_Set_Property(*compressor, TProperty::Width, width);
    JBIG2_Compress_Set_Property(*compressor, TProperty::Height, height);
    const size_t rowSize = rows.size() / height;
    for (uint32_t y = 0; y < height; ++y) {
      EXPECT_EQ(JBIG2_Compress_Line(*compressor, Support::Bytes(rows).subspan(y * rowSize, rowSize)), kOk);
    }
    EXPECT_LT(JBIG2_Compress_Set_Property(*compressor, TProperty::Width, 1), 0);
    TDocumentHandle document;
    EXPECT_EQ(JBIG2_Compress_End(compressor, &document), kOk);
    return document;
  }

  static std::string Export(const CDocument& document, TExportFormat format) {
    std::string data;
    const auto write = [&](std::span<const uint8_t> bytes, uint64_t offset) {
      data.replace(offset, bytes.size(), Support::Text(bytes));
      return bytes.size();
    };
    EXPECT_EQ(JBIG2_Document_Export_Document(document, write, format), kOk);
    return data;
  }

  std::vector<std::string> m_messages;
  TStatus m_status = kOk;
};

TEST_F(Jbig2, DecodesTheExampleOfTheStandard) {
  const TDocumentHandle document = Open(StandardExample());
  ASSERT_EQ(Get(*document, TProperty::PageCount), 3u);
  std::vector<std::string> pages;
  for (uint32_t index = 0; index < 3; ++index) {
    ASSERT_EQ(JBIG2_Document_Set_Page(*document, index), kOk);
    pages.push_back(Pbm(Get(*document, TProperty::Width), Get(*document, TProperty::Height), Rows(*document)));
  }
  EXPECT_THAT(m_messages, testing::IsEmpty());
  EXPECT_EQ(pages[0], pages[1]);
  EXPECT_EQ(pages[0] + pages[1] + pages[2], DecodeWithJbig2dec(StandardExample()));
}

TEST_F(Jbig2, AnotherDecoderReadsWhatIsEncoded) {
  std::mt19937 random(1);
  for (const uint32_t width : {1, 8, 13, 700}) {
    constexpr uint32_t kHeight = 300;
    std::string rows;
    std::string row((width + 7) / 8, '\0');
    for (uint32_t y = 0; y < kHeight; ++y, rows += row) {
      if (y % 5 < 2) continue;  // Repeated rows are predicted.
      // NOLINTNEXTLINE(misc-redundant-expression): two draws leave one bit in four set
      for (char& pixels : row) pixels = static_cast<char>(random() & random());
      row.back() &= static_cast<char>(0xFF << (7 - (width - 1) % 8));
    }
    const std::string data = Export(*Compress(width, kHeight, rows), TExportFormat::PdfStream);
    EXPECT_EQ(DecodeWithJbig2dec(data, "-e"), Pbm(width, kHeight, rows)) << width;
    EXPECT_EQ(Rows(*Open(data)), rows) << width;
  }
}

TEST_F(Jbig2, InsertedPagesBringTheirSharedSegments) {
  const TDocumentHandle example = Open(StandardExample());
  const TDocumentHandle document = Compress(8, 2, "AB");
  ASSERT_EQ(JBIG2_Document_Insert_Page(*document, 0, *example, 1), kOk);
  ASSERT_EQ(JBIG2_Document_Insert_Page(*document, 9, *Compress(8, 1, "C"), 0), kOk);
  EXPECT_EQ(DecodeWithJbig2dec(Export(*document, TExportFormat::File)),
            Pbm(64, 56, Rows(*example)) + Pbm(8, 2, "AB") + Pbm(8, 1, "C"));
  EXPECT_LT(JBIG2_Document_Export_Document(
                *document, [](auto, auto) { return size_t{0}; }, TExportFormat::File),
            0);
}

TEST_F(Jbig2, DeliversAnyRegion) {
  const TDocumentHandle document = Compress(16, 3, "\x12\x34\x56\x78\x9A\xBC");
  EXPECT_EQ(Rows(*document, {0, 16, 2, 3}), "\x9A\xBC");
  EXPECT_EQ(Rows(*document, {4, 12, 0, 2}), "\x23\x67");
  EXPECT_EQ(Rows(*document, {0, 16, 0, 4}), "");
  EXPECT_EQ(m_status, kInvalidArgument);
}

TEST_F(Jbig2, TruncatedDataIsReported) {
  const std::string data = Export(*Compress(8, 8, "abcdefgh"), TExportFormat::PdfStream);
  EXPECT_TRUE(Open(data.substr(0, data.size() - 4)));
  EXPECT_THAT(m_messages, testing::ElementsAre("A segment is cut short"));
  EXPECT_FALSE(Open(data.substr(0, 20)));
}

TEST_F(Jbig2, ARegionOfUnknownLengthEndsAtItsMarker) {
  constexpr size_t kRegionLengthOffset = 37;
  std::string data = Export(*Compress(8, 3, "abc"), TExportFormat::PdfStream);
  data.replace(kRegionLengthOffset, 4, "\xFF\xFF\xFF\xFF");
  data += std::string("\0\0\0\2", 4);  // The rows that the region turned out to have.
  EXPECT_EQ(Rows(*Open(data)), std::string("ab\0", 3));
  EXPECT_THAT(m_messages, testing::IsEmpty());
}

TEST_F(Jbig2, AHugeRegionOnASmallPageIsRefused) {
  constexpr size_t kRegionSizeOffset = 41;
  std::string data = Export(*Compress(8, 1, "a"), TExportFormat::PdfStream);
  data.replace(kRegionSizeOffset, 8, std::string("\0\0\xFF\xFF\0\0\xFF\xFF", 8));
  EXPECT_EQ(Rows(*Open(data)), std::string(1, '\0'));
  EXPECT_EQ(m_status, kBadData);
}

// The work allowed follows the region, so the page is refused though the rows it claims would pay for the refinements.
TEST_F(Jbig2, RefinementFarBeyondItsRegionIsRefused) {
  const TDocumentHandle document = Open(RefinementFarBeyondItsRegion());
  ASSERT_TRUE(document);
  EXPECT_EQ(Get(*document, TProperty::Height), 1U << 16);
  EXPECT_EQ(Rows(*document, {0, 399, 0, 1}).size(), 50U);
  EXPECT_EQ(m_status, kBadData);
  EXPECT_THAT(m_messages, testing::Contains("The data asks for far more work than its page can need"));
}

// A segment of a type that T.88 leaves unassigned is skipped, though its first bytes read as a region as large as the
// page: it earns no work for the regions that are decoded. (The fuzzed stream ran on into the bytes after it, which
// read as a segment of type 32.)
TEST_F(Jbig2, ASegmentOfUnknownTypeEarnsNoWork) {
  constexpr std::string_view kUnknownSegment = "00000004 20 00 01 00000011 0000018F 00010000 00000000 00000000 00";
  const TDocumentHandle document = Open(RefinementFarBeyondItsRegion() + FromHex(kUnknownSegment));
  ASSERT_TRUE(document);
  EXPECT_EQ(Rows(*document, {0, 399, 0, 1}).size(), 50U);
  EXPECT_EQ(m_status, kBadData);
  EXPECT_THAT(m_messages, testing::Contains("The data asks for far more work than its page can need"));
}

// A page that claims 16 million rows and declares no region gets no more work than the fixed base: a dictionary of
// 3001 patterns of 255 by 255 pixels is refused before it is decoded.
TEST_F(Jbig2, APageIsAllowedTheWorkOfItsRegionsNotOfItsClaimedSize) {
  constexpr std::string_view kPage = R"(
00000000 30 00 01 00000013 00000008 01000000 00000000 00000000 00 0000
00000001 10 00 01 00000009 01 FF FF 00000BB8 0000
)";
  const TDocumentHandle document = Open(FromHex(kPage));
  ASSERT_TRUE(document);
  EXPECT_EQ(Rows(*document, {0, 8, 0, 1}), std::string(1, '\0'));
  EXPECT_EQ(m_status, kBadData);
  EXPECT_THAT(m_messages, testing::ElementsAre("The data asks for far more work than its page can need"));
}

// A dictionary of 100000 blank patterns of 16 by 16 pixels comes before the page's only region, a blank one of 4096 by
// 1024 pixels in MMR coding. The dictionary takes more work than the fixed base allows; the work that the region brings
// pays for it, as the work of the page did before the regions decided it.
TEST_F(Jbig2, ADictionaryAheadOfTheRegionsMaySpendTheirWork) {
  constexpr size_t kRowCount = 1024;
  const std::string kPage = R"(
00000000 30 00 01 00000013 00001000 00000400 00000000 00000000 00 0000
00000001 10 00 01 00000009 01 10 10 0001869F FFFF
00000002 26 00 01 00000092 00001000 00000400 00000000 00000000 00 01
)" + std::string(kRowCount / 4, 'F');  // Each blank row is one bit of vertical mode.
  const TDocumentHandle document = Open(FromHex(kPage));
  ASSERT_TRUE(document);
  EXPECT_EQ(Rows(*document), std::string(4096 / 8 * kRowCount, '\0'));
  EXPECT_EQ(m_status, kOk);
  EXPECT_THAT(m_messages, testing::IsEmpty());
}

// A page information segment claims 9,437,440 rows in a few bytes, and the page's only region draws its first 8. The
// rows below keep the default pixel of the page without being held: memory follows the regions, not the claim.
TEST_F(Jbig2, HoldsOnlyTheRowsThatThePageDraws) {
  constexpr uint32_t kWidth = 399;
  constexpr uint32_t kHeight = 9'437'440;
  constexpr size_t kHeldAtMost = size_t{1} << 24;
  for (const bool startsBlack : {false, true}) {
    SCOPED_TRACE(startsBlack ? "black" : "white");
    const std::string page = std::string(R"(
00000000 30 00 01 00000013 0000018F 00900100 00000000 00000000 )") +
                             (startsBlack ? "04" : "00") + R"( 0000
00000001 26 00 01 00000013 0000018F 00000008 00000000 00000000 00 01 FF
)";
    const size_t mappedBefore = mallinfo2().hblkhd;
    const TDocumentHandle document = Open(FromHex(page));
    ASSERT_TRUE(document);
    EXPECT_EQ(Get(*document, TProperty::Height), kHeight);
    const std::string row = startsBlack ? std::string(49, '\xFF') + '\xFE' : std::string(50, '\0');
    EXPECT_EQ(Rows(*document, {0, kWidth, 0, 1}), row);
    EXPECT_EQ(Rows(*document, {0, kWidth, kHeight - 2, kHeight}), row + row);
    EXPECT_EQ(Rows(*document, {8, 16, kHeight - 1, kHeight}), row.substr(1, 1));
    EXPECT_EQ(m_status, kOk);
    EXPECT_THAT(m_messages, testing::IsEmpty());
    EXPECT_LT(mallinfo2().hblkhd, mappedBefore + kHeldAtMost);
  }
}

// Types that T.88 leaves unassigned, among them some between the region types; each segment of them begins as a region
// would, over far more of the page than is drawn.
constexpr uint8_t kUnassignedTypes[] = {1, 5, 21, 24, 32, 37, 41, 44, 63};

std::string UnassignedSegment(uint8_t type, uint8_t page) {
  return FromHex("000000FF") + static_cast<char>(type) + '\0' + static_cast<char>(page) +
         FromHex("00000011 00000100 00010000 00000000 00000000 00");
}

// Such a segment, shared by all pages, ahead of every segment of the example, which holds every kind that a page
// draws from: each page comes out as it was.
TEST_F(Jbig2, SegmentsOfUnassignedTypesLeaveThePagesAsTheyWere) {
  const TDocumentHandle example = Open(StandardExample());
  std::vector<std::string> pages;
  for (uint32_t index = 0; index < 3; ++index) {
    ASSERT_EQ(JBIG2_Document_Set_Page(*example, index), kOk);
    pages.push_back(Rows(*example));
  }
  for (const uint8_t type : kUnassignedTypes) {
    SCOPED_TRACE(int{type});
    std::string data;
    for (const auto part : std::views::split(kStandardExample, '\n')) {
      const std::string_view line(part.begin(), part.end());
      if (line.starts_with("000000")) data += UnassignedSegment(type, 0);
      data += FromHex(line);
    }
    m_messages.clear();
    const TDocumentHandle document = Open(data);
    ASSERT_TRUE(document);
    for (uint32_t index = 0; index < 3; ++index) {
      ASSERT_EQ(JBIG2_Document_Set_Page(*document, index), kOk);
      EXPECT_EQ(Rows(*document), pages[index]) << index;
      EXPECT_EQ(m_status, kOk);
    }
    EXPECT_THAT(m_messages, testing::Contains("A segment of an unknown type is skipped"));
  }
}

// A page of open height ends its only stripe at row 8, after an intermediate generic region and its refinement. A
// segment of an unassigned type below them adds no rows to the page.
TEST_F(Jbig2, ASegmentOfUnassignedTypeAddsNoRowsToAPageOfOpenHeight) {
  const std::string page = FromHex(R"(
00000000 30 00 01 00000013 00000010 FFFFFFFF 00000000 00000000 00 8008
00000001 24 00 01 00000024 00000010 00000008 00000000 00000000 00 00 03FFFDFF02FEFEFE 5A3C9681E2D47B11 FFAC
00000002 2A 20 01 01 0000001C 00000010 00000008 00000000 00000000 00 00 FFFFFFFF 7E0193C5 FFAC
00000003 32 00 01 00000004 00000007
)");
  const std::string end = FromHex("00000005 31 00 01 00000000");
  const TDocumentHandle plain = Open(page + end);
  ASSERT_TRUE(plain);
  ASSERT_EQ(Get(*plain, TProperty::Height), 8U);
  const std::string rows = Rows(*plain);
  EXPECT_NE(rows, std::string(16, '\0'));
  for (const uint8_t type : kUnassignedTypes) {
    SCOPED_TRACE(int{type});
    const TDocumentHandle document = Open(page + UnassignedSegment(type, 1) + end);
    ASSERT_TRUE(document);
    EXPECT_EQ(Get(*document, TProperty::Height), 8U);
    EXPECT_EQ(Rows(*document), rows);
    EXPECT_EQ(m_status, kOk);
  }
}

}  // namespace
}  // namespace JBIG2
