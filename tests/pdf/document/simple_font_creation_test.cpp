// SPDX-License-Identifier: Apache-2.0
#include "base/format.h"
#include "fonts/formats/encodings/cmap_syntax.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_builder.h"
#include "pdf/document/document_fixture.h"
#include "support/files.h"

namespace PDF {
namespace {

// Checks the fonts that a new document makes: simple fonts from a name and an encoding, and
// composite fonts from an installed font, with the CMap that maps their codes to text. The tests
// create a document for a compliance level, ask it for a font and look into its dictionary. The
// CMap tests search the decoded stream as text, so they depend on its exact layout.
struct CNewDocument : CDocument {
  explicit CNewDocument(TPDFCompliance compliance) {
    SetCompliance(compliance);
    Create(StreamOf({}));
  }
};

TEST(SimpleFontCreation, SharesFontsAndEncodings) {
  CNewDocument document(ePDFA2b);
  // Both names match without regard to case, and asking for the name and encoding of the default
  // font gives that same font, not a second one.
  EXPECT_EQ(document.GetDefaultFont(), document.CreateSimpleFont(u"HELVETICA", "WINANSIENCODING"));
  EXPECT_FALSE(document.GetDefaultFont()->Has("Widths"));
  EXPECT_FALSE(document.CreateSimpleFont(u"Symbol", {})->Has("Encoding"));

  CFont& courier = *document.CreateSimpleFont(u"Courier", "PDFDocEncoding");
  EXPECT_EQ(courier["Encoding"], (*document.CreateSimpleFont(u"Times-Roman", "PDFDocEncoding"))["Encoding"]);
  const CObjectPtr differences = courier["Encoding"]["Differences"];
  // The array starts with the code 24, and the names from that code on follow, so index 2 names
  // code 25.
  EXPECT_EQ(differences[0].GetIntegerValue(), 24);
  EXPECT_EQ(differences[2].GetName(), "caron");
  EXPECT_EQ(courier.GetEncoding()->GetCode(u'\u20AC'), 0xA0u);
}

TEST(SimpleFontCreation, StatesTheMetricsForPdf2) {
  CNewDocument document(ePDF20);
  const CFont& bold = *document.CreateSimpleFont(u"Arial,Bold", "WinAnsiEncoding");
  EXPECT_EQ(bold["FirstChar"].GetIntegerValue(), 32);
  // Codes 32 to 255 make 224 widths, and a width lies at the distance of its code from FirstChar:
  // 'A' is 65, hence index 33.
  EXPECT_EQ(bold["Widths"].GetSize(), 224);
  EXPECT_EQ(bold["Widths"]['A' - 32].GetRealValue(), 722);
  EXPECT_EQ(bold["FontDescriptor"]["FontName"].GetName(), "Arial,Bold");
  // An unknown name still gives a font, but one without a descriptor.
  EXPECT_FALSE(document.CreateSimpleFont(u"Other", "WinAnsiEncoding")->Has("FontDescriptor"));
}

// numGlyphs of the maxp table, read from the file's table directory.
unsigned CountGlyphs(const std::string& font) {
  const auto at = [&](size_t offset, size_t size) {
    unsigned value = 0;
    // Numbers are big-endian: the bytes 01 02 give 258. Past the end of the data, font.at throws.
    for (size_t i = 0; i < size; ++i) value = value << 8 | static_cast<uint8_t>(font.at(offset + i));
    return value;
  };
  // The records follow a header of 12 bytes and take 16 bytes each; their count is at offset 4. A
  // record holds the offset of its table at byte 8, and numGlyphs stands 4 bytes into maxp.
  for (size_t record = 12; record < 12 + 16 * at(4, 2); record += 16) {
    if (font.compare(record, 4, "maxp") == 0) return at(at(record + 8, 4) + 4, 2);
  }
  return 0;
}

TEST(InstalledFontCreation, MapsEveryGlyphToText) {
  CNewDocument document(ePDF17);
  const CFont* font = document.CreateInstalledFont(u"DejaVuSans", "Identity-H");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ((*font)["DescendantFonts"][0]["Subtype"].GetName(), "CIDFontType2");
  // The objects are made in the order descriptor, system info, descendant, ToUnicode, Type 0 font.
  const CObjectPtr descendant = (*font)["DescendantFonts"][0];
  const int first = descendant["FontDescriptor"].GetObjNumber();
  EXPECT_THAT((std::array{descendant["CIDSystemInfo"].GetObjNumber(), descendant.GetObjNumber(),
                          (*font)["ToUnicode"].GetObjNumber(), font->GetObjNumber()}),
              testing::ElementsAre(first + 1, first + 2, first + 3, first + 4));
  const unsigned glyphs = CountGlyphs(Support::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  // With 256 glyphs or fewer the code space would end at the last glyph, not at a code whose low
  // byte is FF, as the check below expects.
  ASSERT_GT(glyphs, 256u);
  EXPECT_THAT(TextOf((*font)["ToUnicode"].GetDecodedStream()),
              testing::AllOf(HasSubstr("/Registry (DejaVuSans) /Ordering (UCS)"),
                             HasSubstr(ZEB::FormatA("1 begincodespacerange\n<0000> <%04X>\nendcodespacerange\n",
                                                    (glyphs - 1) | 0xFF))));
  EXPECT_THAT(GetToUnicodeHeader(u"A(b)\\c"), HasSubstr("/Registry (A\\(b\\)\\\\c) /Ordering"));
}

// A block holds at most 100 ranges, all of one high byte of their first code.
TEST(InstalledFontCreation, WritesTheRangesInBlocks) {
  CNewDocument document(ePDF17);
  std::vector<CCodeRange> ranges;
  // This gives 250 ranges: the 128 codes from 0 to 254 have the high byte 0, the 122 from 256 to
  // 498 the high byte 1. Hence blocks of 100 and 28, then of 100 and 22.
  for (uint16_t code = 0; code < 500; code += 2) ranges.push_back({code, code, 'A'});
  const auto blockSizes = [&](CodeRanges written) {
    const std::string text = TextOf(CreateToUnicodeCMap(*document.GetFile(), written, u"F", 1000).GetDecodedStream());
    EXPECT_THAT(text, HasSubstr("<0000> <03FF>\nendcodespacerange"));
    std::vector<int> sizes;
    for (size_t at = text.find("beginbfrange"); at != std::string::npos; at = text.find("beginbfrange", at + 1)) {
      sizes.push_back(std::stoi(text.substr(text.rfind('\n', at) + 1)));
    }
    return sizes;
  };
  EXPECT_THAT(blockSizes(CodeRanges(ranges).first(128)), testing::ElementsAre(100, 28));
  EXPECT_THAT(blockSizes(ranges), testing::ElementsAre(100, 28, 100, 22));
}

// A code space bounds each byte of a code by itself, as CMaps define it: under <0000> <03E7> the code <0050> lies
// outside, and a reader that keeps to the code space finds no text for it. Up to 256 codes the space ends at the
// last code, as their first byte is 0 and the last code bounds their second.
TEST(InstalledFontCreation, TheCodeSpaceHoldsEveryCodeOfTheMap) {
  CNewDocument document(ePDF17);
  const auto bytesOf = [](std::string_view hex) {
    std::vector<int> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes.push_back(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
  };
  const std::pair<size_t, std::string_view> kCases[] = {{1, "0000"},      {0x64, "0063"},  {0x100, "00FF"},
                                                        {0x101, "01FF"},  {0x3E8, "03FF"}, {0xA3C, "0AFF"},
                                                        {0x10000, "FFFF"}};
  for (const auto& [codeCount, lastCode] : kCases) {
    SCOPED_TRACE(codeCount);
    std::vector<CCodeRange> ranges;
    for (size_t code = 0; code < codeCount; code += 0x31) {
      ranges.push_back({static_cast<uint16_t>(code), static_cast<uint16_t>(code), 'A'});
    }
    // The last code is added unless the steps of 49 have hit it: for 0x64 they give 0, 49 and 98,
    // and 99 follows here. For a single code, 0 is there already.
    if ((codeCount - 1) % 0x31 != 0) {
      ranges.push_back({static_cast<uint16_t>(codeCount - 1), static_cast<uint16_t>(codeCount - 1), 'B'});
    }
    const std::string text =
        TextOf(CreateToUnicodeCMap(*document.GetFile(), ranges, u"F", codeCount).GetDecodedStream());
    const size_t spaceAt = text.find("begincodespacerange\n<");
    ASSERT_NE(spaceAt, std::string::npos);
    // The opening bracket is 20 characters past spaceAt, so the low code starts at 21 and the high
    // one, after four digits and three characters between, at 28.
    const std::vector<int> low = bytesOf(text.substr(spaceAt + 21, 4));
    const std::vector<int> high = bytesOf(text.substr(spaceAt + 28, 4));
    ASSERT_EQ(text.substr(spaceAt + 32, 19), ">\nendcodespacerange");
    EXPECT_EQ(text.substr(spaceAt + 20, 13), ZEB::FormatA("<0000> <%s>", lastCode));
    size_t codes = 0;
    for (size_t at = text.find("endcodespacerange"); (at = text.find("\n<", at)) != std::string::npos; ++at) {
      for (const size_t offset : {2, 9}) {
        const std::vector<int> code = bytesOf(text.substr(at + offset, 4));
        ASSERT_EQ(code.size(), 2u);
        for (size_t i = 0; i < code.size(); ++i) {
          EXPECT_TRUE(low[i] <= code[i] && code[i] <= high[i]) << text.substr(at + 1, 20);
        }
        ++codes;
      }
    }
    // Both ends of each range must have been seen; had the loop found no line, its own checks
    // would have passed without testing a code.
    EXPECT_EQ(codes, 2 * ranges.size());
  }
}

}  // namespace
}  // namespace PDF
