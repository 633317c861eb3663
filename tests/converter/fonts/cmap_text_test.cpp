// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/cmap_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "fonts/formats/encodings/cmap_checkers.h"
#include "fonts/formats/encodings/embedded_cmap_encoding.h"
#include "support/files.h"

namespace PDF {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

TEST(CMapText, MixedCodeLengthsAreWrittenInFull) {
  const CCMapInfo info = {"My CMap", 1, "Adobe", "Japan1", 6, "H", TWritingMode::Vertical};
  const CCodeRange oneByte[] = {{0x20, 0x40, 1}, {0x50, 0x7E, 50}, {0xA1, 0xDF, 300}};
  const CCodeRange twoByte[] = {{0x8140, 0x82FF, 1000}, {0xE040, 0xE041, 7}};
  const CCodeRange notdefs[] = {{0, 0x1F, 1}};
  EXPECT_EQ(MakeCMapText(info, {oneByte, twoByte, notdefs, {}}, 12), R"(%!PS-Adobe-3.0 Resource-CMap
%%DocumentNeededResources: ProcSet (CIDInit)
%%IncludeResource: ProcSet (CIDInit)
%%BeginResource: CMap (My CMap)
%%Title: (My CMap Adobe Japan1 6)
%%Version: 1.000000
%%EndComments
/CIDInit /ProcSet findresource begin
12 dict begin
begincmap
/CIDSystemInfo 3 dict dup begin
  /Registry (Adobe) def
  /Ordering (Japan1) def
  /Supplement 6 def
end def
/CMapName /My#20CMap def
/CMapVersion 1.000000 def
/H usecmap
/CMapType 1 def
/XUID [ 99 10 12] def
/WMode 1 def
4 begincodespacerange
  <20> <7E>
  <A1> <DF>
  <8100> <82FF>
  <E000> <E0FF>
endcodespacerange
3 begincidrange
  <20> <40> 1
  <50> <7E> 50
  <A1> <DF> 300
endcidrange
3 begincidrange
  <8140> <81FF> 1000
  <8200> <82FF> 1192
  <E040> <E041> 7
endcidrange
1 beginnotdefrange
  <00> <1F> 1
endnotdefrange
endcmap
CMapName currentdict /CMap defineresource pop
end
end
%%EndResource
%%EOF
)");
}

TEST(CMapText, SectionsHoldAHundredEntriesAndReadBack) {
  const CCodeRange ranges[] = {{0x0001, 0x0002, 9}, {0x0100, 0xFAFF, 20}};
  const std::string text = MakeCMapText({}, {{}, ranges, {}, {}}, 1);
  EXPECT_THAT(text, AllOf(HasSubstr("<0000> <FFFF>\nendcodespacerange\n1 begincidrange"),
                          HasSubstr("100 begincidrange\n  <0100> <01FF> 20\n"), HasSubstr("50 begincidrange")));
  const CEmbeddedCMapEncoding cmap(Support::Bytes(text), nullptr);
  EXPECT_THAT(std::vector(cmap.GetRanges().twoByteCIDs.begin(), cmap.GetRanges().twoByteCIDs.end()),
              testing::ElementsAreArray(ranges));
}

// A one-byte range that reaches past a first byte of two-byte codes ends its span; the span after it runs up to the
// next such byte.
TEST(CMapText, OneByteSpansEndAtTheFirstBytesOfTwoByteCodes) {
  const CCodeRange oneByte[] = {{0x20, 0x40, 1}, {0x70, 0x90, 40}, {0xA0, 0xA8, 80}};
  const CCodeRange twoByte[] = {{0x8140, 0x8150, 100}, {0xE040, 0xE041, 200}};
  EXPECT_THAT(MakeCMapText({}, {oneByte, twoByte, {}, {}}, 1),
              HasSubstr("4 begincodespacerange\n  <20> <40>\n  <70> <A8>\n  <8100> <81FF>\n  <E000> <E0FF>\n"));
}

// A CMap that maps no code still defines a code space, unless the CMap that it uses defines one, and a length of
// codes that only notdef ranges have is part of it.
TEST(CMapText, ACodeSpaceCoversTheNotdefCodesOfALengthWithoutCIDs) {
  const CCodeRange oneByteNotdefs[] = {{0, 0x1F, 1}};
  const CCodeRange twoByteNotdefs[] = {{0, 0x1F, 1}};
  const CCodeRange lowBytes[] = {{0, 0x7F, 1}};
  const CCodeRange highPairs[] = {{0x8000, 0xFFFF, 1}};
  const struct {
    const char* name;
    CCMapRanges ranges;
    std::string useCMap;
    const char* codeSpace;
  } cases[] = {
      {"no ranges", {}, "", "1 begincodespacerange\n  <0000> <FFFF>\nendcodespacerange\n"},
      {"one-byte notdefs", {{}, {}, oneByteNotdefs, {}}, "", "1 begincodespacerange\n  <00> <FF>\nendcodespacerange\n"},
      {"two-byte notdefs",
       {{}, {}, {}, twoByteNotdefs},
       "",
       "1 begincodespacerange\n  <0000> <FFFF>\nendcodespacerange\n"},
      {"a CMap used", {}, "GBK-EUC-H", nullptr},
      // Codes of either length keep it, also where only notdef ranges give one of them.
      {"notdefs of both lengths",
       {{}, {}, lowBytes, highPairs},
       "",
       "2 begincodespacerange\n  <00> <7F>\n  <8000> <FFFF>\nendcodespacerange\n"},
      {"one-byte CIDs beside two-byte notdefs",
       {lowBytes, {}, {}, highPairs},
       "",
       "2 begincodespacerange\n  <00> <7F>\n  <8000> <FFFF>\nendcodespacerange\n"},
      {"two-byte CIDs beside one-byte notdefs",
       {{}, highPairs, lowBytes, {}},
       "",
       "2 begincodespacerange\n  <00> <7F>\n  <8000> <FFFF>\nendcodespacerange\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    CCMapInfo info;
    info.useCMap = test.useCMap;
    const std::string text = MakeCMapText(info, test.ranges, 1);
    CCMapParser parser(Support::Bytes(text));
    ASSERT_TRUE(parser.Parse());
    if (test.codeSpace) {
      EXPECT_THAT(text, HasSubstr(test.codeSpace));
      EXPECT_FALSE(parser.GetCodeSpaces().oneByte.empty() && parser.GetCodeSpaces().twoByte.empty());
    } else {
      EXPECT_THAT(text, Not(HasSubstr("codespacerange")));
    }
  }
}

TEST(CMapText, HostileNamesStayData) {
  const std::string name = "a)\\(\n0 begincidrange";
  const std::string text = MakeIdentityCMapText(name, 256);
  CCMapParser parser(Support::Bytes(text));
  EXPECT_TRUE(parser.Parse());
  const CEmbeddedCMapEncoding cmap(Support::Bytes(text), nullptr);
  EXPECT_EQ(cmap.GetInfo().ordering, name);
  EXPECT_TRUE(cmap.IsIdentity());
}

}  // namespace
}  // namespace PDF
