// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <string>

#include "base/bytes.h"
#include "base/unicode.h"
#include "fonts/formats/encodings/cmap_checkers.h"
#include "fonts/formats/encodings/cmap_syntax.h"
#include "fonts/formats/encodings/embedded_cmap_encoding.h"
#include "fonts/pdf/font_fixture.h"
#include "support/command.h"
#include "support/cut_row.h"
#include "support/error_collector.h"
#include "support/files.h"

namespace PDF {
namespace {

using Support::Bytes;
using Support::TextOf;
using testing::ElementsAre;

TEST(PredefinedCMap, DecodesWhatIconvEncodes) {
  const struct {
    const char* cmap;
    const char* charset;
    std::u16string text;
  } cases[] = {
      {"90ms-RKSJ-H", "CP932", u"PDF逢葛辻日本語のｶﾅ"}, {"GBK-EUC-H", "GBK", u"PDF简体中文镕"},
      {"ETenms-B5-H", "BIG5", u"PDF繁體中文"},          {"KSCms-UHC-H", "UHC", u"PDF한국어똠漢"},
      {"UniJIS-UCS2-H", "UCS-2BE", u"PDF漢字"},
  };
  for (const auto& [name, charset, text] : cases) {
    const CStandardCMapEncoding cmap(name);
    const std::string encoded = Support::OutputOf(std::string("iconv -f UTF-8 -t ") + charset, ZEB::WideToAnsi(text));
    std::u16string decoded;
    for (auto rest = Bytes(encoded); !rest.empty();) {
      const auto [code, cid] = cmap.ReadCharacter(rest);
      decoded += TextOf(cmap, cid);
      EXPECT_EQ(cmap.EncodeCode(cid), code) << name;
      rest = rest.subspan(code.length);
    }
    EXPECT_EQ(decoded, text) << name;
  }
}

TEST(PredefinedCMap, EachIsFoundAndBelongsToACollection) {
  EXPECT_EQ(CCJKTables::GetPredefinedCMaps().size(), 75u);
  for (const CPredefinedCMap& record : CCJKTables::GetPredefinedCMaps()) {
    const CStandardCMapEncoding cmap(record.name);
    EXPECT_EQ(cmap.GetName(), record.name);
    EXPECT_EQ(cmap.GetOrdering(), record.ordering);
    EXPECT_EQ(cmap.HasMappings(), !cmap.IsIdentity()) << record.name;
  }
}

// The codespace ranges tell the length of a code, mapped or not: a byte that begins none of two bytes is read alone,
// one that begins one is read with the next, as the user-defined F040 of Shift-JIS. A vertical CMap has the codespace
// of the horizontal one that it uses, and a CMap of codes of two bytes alone reads two.
TEST(PredefinedCMap, TheCodespaceTellsTheLengthOfACode) {
  struct Case {
    const char* cmap;
    std::string_view text;
    uint32_t code;
    uint8_t length;
  };
  const Case cases[] = {
      {"90ms-RKSJ-H", "\x80\x41", 0x80, 1},
      {"90ms-RKSJ-V", "\x80\x41", 0x80, 1},
      {"90ms-RKSJ-H", "\xFD\x41", 0xFD, 1},
      {"90ms-RKSJ-H", "\x82\xA0", 0x82A0, 2},
      {"90ms-RKSJ-H", "\xF0\x40", 0xF040, 2},
      {"90ms-RKSJ-V", "\xF0\x40", 0xF040, 2},
      {"90ms-RKSJ-H", "\x85\x41", 0x8541, 2},
      {"83pv-RKSJ-H", "\xF0\x40", 0xF040, 2},
      {"KSCms-UHC-H", "\xC9\xA1", 0xC9A1, 2},
      {"KSCms-UHC-V", "\xC9\xA1", 0xC9A1, 2},
      {"KSCms-UHC-H", "\x80\x41", 0x80, 1},
      {"B5pc-H", "\xC7\xA1", 0xC7A1, 2},
      {"B5pc-V", "\x90\x41", 0x90, 1},
      {"ETen-B5-H", "\xFA\x40", 0xFA40, 2},
      {"GBK-EUC-V", "\x80\x41", 0x80, 1},
      {"HKscs-B5-H", "\x84\x41", 0x84, 1},
      {"UniJIS-UCS2-H", std::string_view("\x00\x41", 2), 0x0041, 2},
  };
  for (const Case& test : cases) {
    const CEncoding::Character character = CStandardCMapEncoding(test.cmap).ReadCharacter(ZEB::AsBytes(test.text));
    EXPECT_EQ(character.code.value, test.code) << test.cmap;
    EXPECT_EQ(character.code.length, test.length) << test.cmap;
  }
}

TEST(PredefinedCMap, AVerticalOneFallsBackOnItsHorizontalTwin) {
  const CStandardCMapEncoding vertical("90ms-RKSJ-V");
  const CStandardCMapEncoding horizontal("90ms-RKSJ-H");
  EXPECT_TRUE(vertical.IsVertical());
  EXPECT_EQ(vertical.GetMaxCodeLength(), 0);
  EXPECT_EQ(vertical.GetCID2(0x8141), 7887u);
  EXPECT_EQ(horizontal.GetCID2(0x8141), 634u);
  EXPECT_EQ(vertical.GetCID2(0x889F), 1125u);
  EXPECT_EQ(vertical.GetCID1(0x1F), 231u);
  EXPECT_EQ(vertical.GetCID2(0x8100), kNoCode);
}

TEST(PredefinedCMap, AnUnknownNameGivesIdentity) {
  CStandardCMapEncoding cmap("Unheard-Of");
  EXPECT_EQ(cmap.GetName(), "Identity-H");
  EXPECT_TRUE(cmap.IsIdentity());
  EXPECT_EQ(cmap.EncodeCode(0x1234), (CCharCode{0x1234, 2}));
  EXPECT_EQ(cmap.GetCodeCount(), 65536u);
  EXPECT_EQ(TextOf(cmap, 1), u"");

  cmap.SetOrdering("Japan1");
  EXPECT_EQ(TextOf(cmap, 1), u" ");
  EXPECT_EQ(cmap.GetCode(u'逢'), 1133u);
  EXPECT_EQ(TextOf(cmap, 13706), u"\U00020BB7");
}

TEST(EmbeddedCMap, ReadsItsEntries) {
  Support::CErrorCollector errors;
  const CEmbeddedCMapEncoding cmap(Bytes(R"(
      /CIDSystemInfo << /Registry (Own) /Ordering (Set) /Supplement 3 >> def
      /CMapName /Mine def /CMapVersion 2.5 def /WMode 1 def
      4 begincidrange <0100> <0164> 10 <010A> <0114> 20 <000001> <000002> 5 <0300> <0200> 1 endcidrange
      2 begincidchar <41> 500 <0120> 7 endcidchar
      3 beginnotdefrange <00> <1F> 1 <20> <2F> 33 <10> <3F> 2 endnotdefrange
      CMapName currentdict /CMap defineresource pop)"),
                                   &errors);
  const CCMapInfo& info = cmap.GetInfo();
  EXPECT_EQ(std::tie(info.name, info.registry, info.ordering, info.supplement, info.version),
            std::tuple("Mine", "Own", "Set", 3, 2.5));
  EXPECT_TRUE(cmap.IsVertical());
  EXPECT_THAT(cmap.GetRanges().twoByteCIDs,
              ElementsAre(CCodeRange{0x100, 0x11F, 10}, CCodeRange{0x120, 0x120, 7}, CCodeRange{0x121, 0x164, 43}));
  EXPECT_EQ(cmap.GetCID1(0x41), 500u);
  EXPECT_EQ(cmap.GetCID1(0x1F), 1u);
  EXPECT_EQ(cmap.GetCID1(0x3F), 2u);
  EXPECT_EQ(cmap.GetCID1(0x40), kNoCode);
  EXPECT_EQ(cmap.EncodeCode(7), (CCharCode{0x120, 2}));
  EXPECT_EQ(cmap.GetCodeCount(), 501u);
  EXPECT_EQ(cmap.GetMaxCodeLength(), 0);
  EXPECT_THAT(errors.Codes(), ElementsAre());
}

// An entry whose high code lies below its low code maps nothing. Held, it would cut the ranges that it overlaps and
// count its CIDs backwards, beyond any CID that a font can have.
TEST(EmbeddedCMap, PassesOverAnEntryThatRunsBackwards) {
  Support::CErrorCollector errors;
  const CEmbeddedCMapEncoding cmap(
      Bytes("2 begincidrange <10> <3F> 100 <30> <20> 1 endcidrange 1 begincidchar <41> 5 endcidchar"), &errors);
  EXPECT_THAT(cmap.GetRanges().oneByteCIDs, ElementsAre(CCodeRange{0x10, 0x3F, 100}, CCodeRange{0x41, 0x41, 5}));
  EXPECT_EQ(cmap.GetCID1(0x25), 121u);
  EXPECT_EQ(cmap.GetCID1(0x41), 5u);
  EXPECT_EQ(cmap.GetCodeCount(), 148u);
  EXPECT_THAT(errors.Codes(), ElementsAre());
}

TEST(EmbeddedCMap, ReadsCodesOfThreeAndFourBytes) {
  const CEmbeddedCMapEncoding cmap(Bytes("1 begincidrange <00> <7F> 0 endcidrange 2 begincidchar <E38081> 200 "
                                         "<F0A8A780> 300 endcidchar 1 begincidrange <F0A8A781> <F0A8A78F> 301 "
                                         "endcidrange"),
                                   nullptr);
  using Character = CEncoding::Character;
  const auto read = [&](std::string_view text) {
    const Character character = cmap.ReadCharacter(ZEB::AsBytes(text));
    return std::tuple(character.code.value, character.code.length, character.cid);
  };
  EXPECT_TRUE(cmap.HasLongCodes());
  EXPECT_EQ(read("a\xE3"), std::tuple(0x61u, 1, 0x61u));
  EXPECT_EQ(read("\xE3\x80\x81"
                 "a"),
            std::tuple(0xE38081u, 3, 200u));
  EXPECT_EQ(read("\xF0\xA8\xA7\x80"), std::tuple(0xF0A8A780u, 4, 300u));
  EXPECT_EQ(read("\xF0\xA8\xA7\x85"), std::tuple(0xF0A8A785u, 4, 305u));
  // A code that no entry holds, or one cut short, is read as two bytes without a CID.
  EXPECT_EQ(read("\xE3\x80\x82"), std::tuple(0xE380u, 2, kNoCode));
  EXPECT_EQ(read("\xF0\xA8\xA7"), std::tuple(0xF0A8u, 2, kNoCode));
  EXPECT_EQ(cmap.GetCodeCount(), 316u);
  EXPECT_EQ(cmap.GetMaxCodeLength(), 0);
}

// Where entries overlap, the later one takes the codes that they share, whatever the length of the codes.
TEST(EmbeddedCMap, ALaterEntryTakesTheCodesThatItShares) {
  for (const auto& [prefix, bytes] :
       {std::pair("80", "\x80"), std::pair("E380", "\xE3\x80"), std::pair("F0A880", "\xF0\xA8\x80")}) {
    SCOPED_TRACE(prefix);
    const auto code = [&](const char* last) { return std::string("<") + prefix + last + '>'; };
    const CEmbeddedCMapEncoding cmap(
        Bytes("1 begincidrange " + code("80") + code("8F") + " 10 endcidrange 1 begincidchar " + code("81") +
              " 50 endcidchar 1 begincidrange " + code("8E") + code("92") + " 100 endcidrange 1 begincidchar " +
              code("A0") + " 7 endcidchar 1 begincidrange " + code("9F") + code("A1") + " 200 endcidrange"),
        nullptr);
    const auto read = [&](uint8_t last) {
      const std::string text = bytes + std::string(1, static_cast<char>(last));
      return cmap.ReadCharacter(ZEB::AsBytes(text)).cid;
    };
    EXPECT_EQ(read(0x80), 10u);
    EXPECT_EQ(read(0x81), 50u);
    EXPECT_EQ(read(0x82), 12u);
    EXPECT_EQ(read(0x8D), 23u);
    EXPECT_EQ(read(0x8E), 100u);
    EXPECT_EQ(read(0x92), 104u);
    EXPECT_EQ(read(0x9F), 200u);
    EXPECT_EQ(read(0xA0), 201u);
    EXPECT_EQ(read(0xA1), 202u);
  }
}

TEST(EmbeddedCMap, ReportsWhatItCannotHold) {
  Support::CErrorCollector errors;
  const CEmbeddedCMapEncoding cmap(
      Bytes("/Nonesuch usecmap 1 begincidrange <00> <FF> 65500 endcidrange 1 begincidchar <0100> 65536 endcidchar"),
      &errors);
  EXPECT_THAT(errors.Codes(), ElementsAre(PDF_E_VALREQ, PDF_E_CIDMAX, PDF_E_CIDMAX));
  EXPECT_EQ(cmap.GetCID1(0x23), 65535u);
  EXPECT_EQ(cmap.GetCID1(0x24), 0u);
  EXPECT_EQ(cmap.GetCID2(0x100), 0u);
  const auto [oneByte, twoBytes] = cmap.GetCodesBeyondCIDLimit();
  ASSERT_EQ(oneByte.size(), 1u);
  EXPECT_EQ(std::pair(oneByte[0].first, oneByte[0].last), (std::pair<uint16_t, uint16_t>{0x24, 0xFF}));
  ASSERT_EQ(twoBytes.size(), 1u);
  EXPECT_EQ(std::pair(twoBytes[0].first, twoBytes[0].last), (std::pair<uint16_t, uint16_t>{0x100, 0x100}));
}

// ISO 19005-2, 6.1.13: a CID beyond 65535 is reported, also one beyond 32 bits, which must not pass for its low bits.
TEST(EmbeddedCMap, ReportsCIDsBeyond32Bits) {
  const struct {
    const char* body;
    uint16_t code;
  } cases[] = {
      {"1 begincidchar <0041> 4294967296 endcidchar", 0x41},
      {"1 begincidchar <0041> 4294967361 endcidchar", 0x41},
      {"1 begincidchar <0041> -4294967231 endcidchar", 0x41},
      {"1 begincidrange <0041> <0042> 4294967296 endcidrange", 0x42},
      {"1 beginnotdefrange <0041> <0042> 4294967296 endnotdefrange", 0x41},
      {"1 begincidrange <00000041> <00000042> 4294967296 endcidrange", 0},
  };
  for (const auto& [body, code] : cases) {
    Support::CErrorCollector errors;
    const CEmbeddedCMapEncoding cmap(Bytes(body), &errors);
    EXPECT_THAT(errors.Codes(), ElementsAre(PDF_E_CIDMAX)) << body;
    if (code) {
      EXPECT_NE(cmap.GetCID2(code), 65u) << body;
    }
  }
}

// As readers draw it: the low 32 bits of the mode tell whether it is vertical.
TEST(EmbeddedCMap, TakesTheWritingModeByItsLow32Bits) {
  const struct {
    const char* mode;
    bool isVertical;
  } cases[] = {{"0", false}, {"1", true}, {"4294967296", false}, {"4294967297", true}};
  for (const auto& [mode, isVertical] : cases) {
    const std::string body = std::string("/WMode ") + mode + " def 1 begincidchar <0041> 1 endcidchar";
    EXPECT_EQ(CEmbeddedCMapEncoding(Bytes(body), nullptr).IsVertical(), isVertical) << mode;
  }
}

TEST(EmbeddedCMap, FallsBackOnTheCMapItUses) {
  const CEmbeddedCMapEncoding japanese(Bytes("/90ms-RKSJ-H usecmap 1 begincidchar <8141> 9 endcidchar"), nullptr);
  EXPECT_EQ(japanese.GetCID2(0x8141), 9u);
  EXPECT_EQ(japanese.GetCID2(0x889F), 1125u);
  EXPECT_EQ(japanese.EncodeCode(1125), (CCharCode{0x889F, 2}));
  EXPECT_FALSE(IsMappedCID(japanese.GetCID2(0x8100)));

  const CEmbeddedCMapEncoding identity(Bytes("/Identity-H usecmap"), nullptr);
  EXPECT_TRUE(identity.IsIdentity());
  EXPECT_EQ(identity.GetMaxCodeLength(), 2);
  EXPECT_EQ(CEmbeddedCMapEncoding(Bytes("/90ms-RKSJ-H usecmap"), nullptr).GetMaxCodeLength(), 0);
  EXPECT_EQ(
      CEmbeddedCMapEncoding(Bytes("/Identity-H usecmap 1 begincidchar <41> 9 endcidchar"), nullptr).GetMaxCodeLength(),
      0);
}

// As for a predefined CMap, the codespace ranges tell a byte of one code from the first of two, mapped or not; a
// program without ranges of two bytes leaves the length to the mappings, and one that only uses a predefined CMap has
// that one's.
TEST(EmbeddedCMap, TheCodespaceTellsTheLengthOfACode) {
  const std::string mixed =
      "2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange "
      "1 begincidrange <41> <43> 34 endcidrange 1 begincidchar <8140> 633 endcidchar ";
  const struct {
    std::string program;
    std::string_view text;
    uint32_t code;
    uint8_t length;
  } cases[] = {
      {mixed, "\x80\x41", 0x80, 1},
      {mixed, "\x90\x41", 0x9041, 2},
      {mixed, "\xA0\x41", 0xA0, 1},
      {"1 begincidrange <41> <43> 34 endcidrange 1 begincidchar <8140> 633 endcidchar", "\x90\x41", 0x9041, 2},
      {"/90ms-RKSJ-H usecmap 1 begincidchar <41> 9 endcidchar", "\x80\x41", 0x80, 1},
      {"/90ms-RKSJ-H usecmap 1 begincidchar <41> 9 endcidchar", "\xF0\x40", 0xF040, 2},
      // A range of empty codes has no lead byte to give: the codespace ends there, as at a range of codes of two
      // lengths, and the length is left to the mappings.
      {"2 begincodespacerange <> <> <00> <FF> endcodespacerange 1 begincidrange <00> <FF> 1 endcidrange",
       std::string_view("\x00\x41", 2), 0x00, 1},
      {"3 begincodespacerange <> <> <00> <80> <8140> <9FFC> endcodespacerange "
       "1 begincidrange <41> <43> 34 endcidrange 1 begincidchar <8140> 633 endcidchar",
       "\xA0\x41", 0xA041, 2},
  };
  for (const auto& test : cases) {
    const CEncoding::Character character =
        CEmbeddedCMapEncoding(Bytes(test.program), nullptr).ReadCharacter(ZEB::AsBytes(test.text));
    EXPECT_EQ(character.code.value, test.code) << test.program;
    EXPECT_EQ(character.code.length, test.length) << test.program;
  }
}

class EmbeddedCMapStream : public Support::CFontFixture {
 protected:
  std::string AddCMap(const std::string& entries, const std::string& body) {
    return pdf.AddStream("/Type/CMap" + entries, Program(body));
  }
  static std::string Program(const std::string& body) {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap " + body +
           " endcmap CMapName currentdict /CMap defineresource pop end end";
  }
};

// ISO 32000-1, 9.7.5.3: UseCMap may give the CMap that this one builds on as a stream. Its entries lie beneath this
// one's, and a predefined CMap that it uses in turn stays the parent.
TEST_F(EmbeddedCMapStream, TakesInTheEntriesOfTheCMapThatItUses) {
  const std::string parent =
      AddCMap("/CMapName/Base",
              "/90ms-RKSJ-H usecmap /CMapName /Base def 3 begincidrange <0001> <0003> 36 <0010> <0012> 60 "
              "<E38081> <E38082> 50 endcidrange");
  const std::string child = AddCMap(
      "/CMapName/Child/UseCMap " + parent,
      "/Base usecmap /CMapName /Child def 1 begincidchar <0002> 40 endcidchar 1 begincidchar <41> 5 endcidchar");
  const CEmbeddedCMapEncoding cmap(Object(child));
  EXPECT_EQ(cmap.GetCID2(0x0001), 36u);
  EXPECT_EQ(cmap.GetCID2(0x0002), 40u);
  EXPECT_EQ(cmap.GetCID2(0x0003), 38u);
  EXPECT_EQ(cmap.GetCID2(0x0011), 61u);
  EXPECT_EQ(cmap.GetCID1(0x41), 5u);
  EXPECT_EQ(cmap.GetLongCID(0xE38082, 3), 51u);
  EXPECT_EQ(cmap.GetCID2(0x889F), 1125u);
  EXPECT_EQ(cmap.GetInfo().useCMap, "90ms-RKSJ-H");
  EXPECT_EQ(cmap.GetRanges().twoByteCIDs.size(), 4u);
}

// Codes that the CMap that this one uses maps beyond the CID limit are known as such here too.
TEST_F(EmbeddedCMapStream, KnowsTheCodesBeyondTheCIDLimitOfTheCMapThatItUses) {
  const std::string parent =
      AddCMap("/CMapName/Base", "/CMapName /Base def 1 begincidrange <F000> <FFFF> 70000 endcidrange");
  const std::string child = AddCMap("/CMapName/Child/UseCMap " + parent,
                                    "/Base usecmap /CMapName /Child def 1 begincidchar <F001> 5 endcidchar");
  const CEmbeddedCMapEncoding cmap(Object(child));
  EXPECT_EQ(cmap.GetCID2(0xF000), 0u);
  EXPECT_EQ(cmap.GetCID2(0xF001), 5u);
  const auto [oneByte, twoBytes] = cmap.GetCodesBeyondCIDLimit();
  EXPECT_TRUE(oneByte.empty());
  ASSERT_EQ(twoBytes.size(), 1u);
  EXPECT_EQ(std::pair(twoBytes[0].first, twoBytes[0].last), (std::pair<uint16_t, uint16_t>{0xF000, 0xFFFF}));
}

// ISO 32000-1, 9.7.5.3: the UseCMap entry may name the predefined CMap that the program does not, or that the program
// names as one that nobody knows. A name that no predefined CMap has gives no parent.
TEST_F(EmbeddedCMapStream, TakesThePredefinedCMapThatItsDictionaryNames) {
  const std::string body = "/CMapName /Child def 1 begincidchar <8141> 9 endcidchar";
  const std::string named = AddCMap("/CMapName/Child/UseCMap/90ms-RKSJ-H", body);
  const std::string besideUnknown = AddCMap("/CMapName/Child/UseCMap/90ms-RKSJ-H", "/Nonesuch usecmap " + body);
  const std::string unknown = AddCMap("/CMapName/Child/UseCMap/Nonesuch", body);
  for (const std::string& reference : {named, besideUnknown}) {
    const CEmbeddedCMapEncoding cmap(Object(reference));
    EXPECT_EQ(cmap.GetCID2(0x8141), 9u);
    EXPECT_EQ(cmap.GetCID2(0x889F), 1125u);
    EXPECT_EQ(cmap.GetInfo().useCMap, "90ms-RKSJ-H");
  }
  const CEmbeddedCMapEncoding withoutParent(Object(unknown));
  EXPECT_EQ(withoutParent.GetCID2(0x8141), 9u);
  EXPECT_EQ(withoutParent.GetCID2(0x889F), kNoCode);
  EXPECT_TRUE(withoutParent.GetInfo().useCMap.empty());
}

TEST_F(EmbeddedCMapStream, ReadsALoopOfCMapsOnce) {
  const std::string first = pdf.Reserve();
  const std::string second = AddCMap("/UseCMap " + first, "1 begincidchar <0002> 9 endcidchar");
  pdf.Set(first,
          Support::CPdfBuilder::Stream("/Type/CMap/UseCMap " + second, Program("1 begincidchar <0001> 8 endcidchar")));
  const CEmbeddedCMapEncoding cmap(Object(first));
  EXPECT_EQ(cmap.GetCID2(0x0001), 8u);
  EXPECT_EQ(cmap.GetCID2(0x0002), 9u);
  EXPECT_TRUE(cmap.GetInfo().useCMap.empty());
}

// A program is read in pieces up to a margin past endcmap, also where a piece ends inside the token or right after it:
// a cut predictor row that claims 2 GB costs only that margin.
TEST_F(EmbeddedCMapStream, IsReadUpToAMarginPastEndcmap) {
  using namespace Support;
  static constexpr std::string_view kEnd = "\nendcmap";
  // A program whose endcmap begins at `endcmapAt`, after a comment that fills the space before it.
  const auto programOf = [](size_t endcmapAt) {
    std::string program =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincidchar <41> 7 endcidchar %";
    program.append(endcmapAt - 1 - program.size(), 'x');
    return program + std::string(kEnd) + " CMapName currentdict /CMap defineresource pop end end";
  };
  const size_t positions[] = {200, 65536 - 3, 65536 - 7, 65536, 100000};
  std::vector<std::string> references;
  for (const size_t endcmapAt : positions) {
    references.push_back(
        pdf.AddStream("/Type/CMap" + std::string(kHugeRowEntries), EncodedCutRowAfter(programOf(endcmapAt))));
  }
  const std::string program = Program("1 begincidchar <41> 7 endcidchar");
  const std::string plain = pdf.AddStream("/Type/CMap", program);
  for (size_t index = 0; index < std::size(positions); ++index) {
    SCOPED_TRACE(positions[index]);
    const std::optional<std::vector<uint8_t>> read = ReadCMapProgram(Object(references[index]));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), positions[index] + kEnd.size() - 1 + ZEB::kKeptPastDeclaredSize);
    const std::string expected = programOf(positions[index]);
    EXPECT_EQ(Text(*read).substr(0, expected.size()), expected);
    EXPECT_EQ(CEmbeddedCMapEncoding(Object(references[index])).GetCID1(0x41), 7u);
  }
  // A program that ends within the margin is read whole.
  EXPECT_EQ(ReadCMapProgram(Object(plain))->size(), program.size());
}

std::string CheckedProgram(const std::string& body) {
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /X def " + body +
         " endcmap CMapName currentdict /CMap defineresource pop end end";
}

// A checker run over a program of this body: whether it accepts the program, and what else it noted.
template <class Parser>
struct Checked {
  explicit Checked(const std::string& body) : program(CheckedProgram(body)), parser(Bytes(program)) {
    accepted = parser.Parse() && parser.GetDefinedResource()["CMapName"].EqualsName("X");
  }
  std::string program;
  Parser parser;
  bool accepted = false;
};

TEST(CMapCheckers, AcceptOnlyTheOperatorsOfTheirKind) {
  const struct {
    const char* body;
    bool isCMap;
    bool isToUnicode;
    bool givesNoText;
  } cases[] = {
      {"/H usecmap 1 begincodespacerange <000000> <FFFFFF> endcodespacerange", true, true, false},
      {"0 usefont 2 begincidrange <00> <01> 1 <02> <03> 5 endcidrange", true, false, false},
      {"1 beginnotdefchar <00> 1 endnotdefchar 1 beginnotdefrange <01> <02> 1 endnotdefrange", true, false, false},
      {"1 begincidrange <00> <01> 1 <02> <03> 5 endcidrange", false, false, false},
      {"1 begincidrange <00> <0001> 1 endcidrange", false, false, false},
      {"1 begincidchar <00> 70000 endcidchar", false, false, false},
      {"1 begincidchar <00> -1 endcidchar", false, false, false},
      // CIDs and counts beyond 32 bits are not taken for their low bits.
      {"1 begincidchar <00> 4294967296 endcidchar", false, false, false},
      {"1 begincidrange <00> <01> 4294967297 endcidrange", false, false, false},
      {"1 beginnotdefchar <00> -4294967295 endnotdefchar", false, false, false},
      {"1 beginnotdefrange <00> <01> 16#100000000 endnotdefrange", false, false, false},
      {"4294967297 begincidchar <00> 1 endcidchar", false, false, false},
      {"4294967297 beginbfchar <00> <0041> endbfchar", false, false, false},
      {"4294967297 begincodespacerange <00> <FF> endcodespacerange", false, false, false},
      // The last CID of a range is no more than 65535 either.
      {"1 begincidrange <0000> <00FF> 65280 endcidrange", true, false, false},
      {"1 begincidrange <0000> <0100> 65280 endcidrange", false, false, false},
      {"1 begincidrange <0000> <FFFF> 1 endcidrange", false, false, false},
      // A notdef range maps all its codes to the one CID.
      {"1 beginnotdefrange <00> <FF> 65281 endnotdefrange", true, false, false},
      {"1 beginnotdefrange <0000> <FFFF> 65535 endnotdefrange", true, false, false},
      {"1 beginnotdefrange <00> <FF> 65536 endnotdefrange", false, false, false},
      {"1 beginbfchar <00> <0041> endbfchar 1 beginbfrange <00> <01> [<41> <42>] endbfrange", false, true, false},
      {"1 beginbfrange <00> <01> <0041>", false, false, false},
      // A reader that trusts the count loses the entries behind it, or looks for one that is not there.
      {"1 beginbfchar <00> <0041> <01> <0042> endbfchar", false, false, false},
      {"2 beginbfrange <00> <01> <0041> endbfrange", false, false, false},
      {"2 begincodespacerange <00> <FF> endcodespacerange", false, false, false},
      {"1 beginbfchar <00> 65 endbfchar", false, false, false},
      {"1 beginbfrange <00> <0001> <0041> endbfrange", false, false, false},
      {"1 beginbfrange <00> <01> [<41> /B] endbfrange", false, false, false},
      {"1 beginbfchar <00> <004G> endbfchar", false, false, false},
      // The last byte of a range's text reaches 255 and no further, whatever the codes.
      {"1 beginbfrange <0044> <0045> <00FE> endbfrange", false, true, false},
      {"1 beginbfrange <0044> <0046> <00FE> endbfrange", false, false, false},
      {"1 beginbfrange <01> <FF> <0020> endbfrange", false, false, false},
      // The codes of a range differ only in their last byte.
      {"1 beginbfrange <00FF> <0100> <0041> endbfrange", false, false, false},
      {"1 beginbfrange <00FE> <0101> [<41> <42> <43> <44>] endbfrange", false, false, false},
      {"1 beginbfrange <0100> <01FF> <0100> endbfrange", false, true, false},
      {"1 beginbfrange <0044> <0046> <D83DDEFD> endbfrange", false, true, false},
      {"1 beginbfrange <0044> <0046> <D83DDEFE> endbfrange", false, false, false},
      {"1 beginbfrange <0044> <0046> <> endbfrange", false, true, false},
      // An array has a string for each code of its range: validators leave every code of a shorter one without text.
      {"1 beginbfrange <00> <02> [<0041> <0042>] endbfrange", false, false, false},
      {"1 beginbfrange <00> <02> [] endbfrange", false, false, false},
      {"1 beginbfrange <00> <01> [<0041> <0042> <0043>] endbfrange", false, true, false},
      {"1 beginbfrange <0100> <01FF> [<0041>] endbfrange", false, false, false},
      // Codes and texts are hexadecimal strings: some readers take an entry with a literal string for no mapping.
      {"1 begincodespacerange (\\000) <FF> endcodespacerange", false, false, false},
      {"1 begincidrange <00> (\\377) 1 endcidrange", false, false, false},
      {"1 begincidchar (A) 1 endcidchar", false, false, false},
      {"1 beginnotdefrange (\\000) <1F> 1 endnotdefrange", false, false, false},
      {"1 beginbfchar <00> (\\000A) endbfchar", false, false, false},
      {"1 beginbfchar (A) <0041> endbfchar", false, false, false},
      {"1 beginbfrange <00> (\\001) <0041> endbfrange", false, false, false},
      {"1 beginbfrange <00> <01> (\\000A) endbfrange", false, false, false},
      {"1 beginbfrange <00> <01> [<0041> (\\000B)] endbfrange", false, false, false},
      {"nonesuch", false, false, false},
      {"moveto", false, false, false},
      // 0, U+FEFF and U+FFFE are no text (ISO 19005-2, 6.2.11.7.2). Among other units no reader shows them; alone they
      // say that the code has none, which the levels that ask for text judge, also where a later entry gives the code a
      // text.
      {"1 beginbfchar <00> <0000> endbfchar", false, true, true},
      {"1 beginbfchar <00> <00> endbfchar", false, true, true},
      {"1 beginbfchar <00> <FEFF> endbfchar", false, true, true},
      {"1 beginbfchar <00> <41> endbfchar", false, true, false},
      {"2 beginbfchar <00> <0000> <00> <0041> endbfchar", false, true, true},
      {"1 beginbfrange <00> <01> <0000> endbfrange", false, true, true},
      {"1 beginbfrange <00> <01> [<0041> <00>] endbfrange", false, true, true},
      {"1 beginbfchar <00> <00410000> endbfchar", false, false, false},
      {"1 beginbfchar <00> <FEFF0041> endbfchar", false, false, false},
      {"1 beginbfrange <00> <01> <0041FFFE> endbfrange", false, false, false},
      {"1 beginbfrange <00> <01> [<0041> <00420000>] endbfrange", false, false, false},
      {"1 beginbfchar <00> <00410042> endbfchar", false, true, false},
      // A range raises the last unit of its text: a range may reach U+FEFF or U+FFFE from below.
      {"1 beginbfrange <00> <01> <0041FEFE> endbfrange", false, false, false},
      {"1 beginbfrange <00> <03> <0041FFFB> endbfrange", false, false, false},
      {"1 beginbfrange <00> <02> <0041FFFB> endbfrange", false, true, false},
      {"1 beginbfrange <00> <01> <0041FEFC> endbfrange", false, true, false},
      {"1 beginbfrange <00> <01> <FFFD> endbfrange", false, true, true},
      {"1 beginbfrange <00> <01> <FEFE> endbfrange", false, true, true},
      {"1 beginbfrange <00> <01> <FEFC> endbfrange", false, true, false},
      // A code without text hides no other fault.
      {"2 beginbfchar <00> <0000> endbfchar", false, false, true},
  };
  for (const auto& [body, isCMap, isToUnicode, givesNoText] : cases) {
    EXPECT_EQ(Checked<CCMapParser>(body).accepted, isCMap) << body;
    const Checked<CToUnicodeParser> toUnicode(body);
    EXPECT_EQ(toUnicode.accepted && !toUnicode.parser.HidesUnits(), isToUnicode) << body;
    EXPECT_EQ(toUnicode.parser.GivesCodeNoText(), givesNoText) << body;
  }
  // Units that no reader shows are a fault of the values, which each level judges, not of the program: it is read on.
  for (const std::string body :
       {"1 beginbfchar <00> <00410000> endbfchar", "1 beginbfchar <00> <FEFF0041> endbfchar",
        "1 beginbfrange <00> <01> [<0041> <00420000>] endbfrange", "1 beginbfrange <00> <01> <0041FEFE> endbfrange"}) {
    const Checked<CToUnicodeParser> toUnicode(body);
    EXPECT_TRUE(toUnicode.accepted && toUnicode.parser.HidesUnits()) << body;
  }
  EXPECT_FALSE(Checked<CToUnicodeParser>("1 beginbfchar <00> <00410042> endbfchar").parser.HidesUnits());
}

// Each use of userdict in a CMap program gives an empty dictionary: what it stored there is not its resource's.
TEST(CMapCheckers, KeepNothingInUserdict) {
  CCMapParser parser(Bytes("userdict /WMode 1 put userdict begin currentdict /CMap defineresource pop end"));
  ASSERT_TRUE(parser.Parse());
  ASSERT_TRUE(parser.GetDefinedResource().IsDictionary());
  EXPECT_FALSE(parser.GetDefinedResource()["WMode"]);
}

TEST(CMapCheckers, CollectTheRangesOfARealCMap) {
  const std::string program = Support::ReadFile("/usr/share/poppler/cMap/Adobe-Japan1/90ms-RKSJ-H");
  CCMapParser parser(Bytes(program));
  ASSERT_TRUE(parser.Parse());
  EXPECT_THAT(parser.GetCodeSpaces().oneByte, ElementsAre(CCodeRange{0x00, 0x80, 0x00}, CCodeRange{0xA0, 0xDF, 0xA0}));
  EXPECT_EQ(parser.GetMappings().twoByte.front(), (CCodeRange{0x8140, 0x817E, 633}));
  EXPECT_EQ(parser.GetDefinedResource()["CIDSystemInfo"]["Ordering"].GetStringValue(), "Japan1");
}

}  // namespace
}  // namespace PDF
