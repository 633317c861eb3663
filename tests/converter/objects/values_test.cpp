// SPDX-License-Identifier: Apache-2.0
#include "converter/conversion_fixture.h"
#include "converter/objects/name_text.h"

namespace PDF {
namespace {

struct CCase {
  TPDFCompliance target;
  TRole role;
  std::string input;
  std::string output;
};

// Direct values need no open documents.
void ExpectCopies(std::initializer_list<CCase> cases) {
  for (const auto& [target, role, input, output] : cases) {
    CDocument source;
    ASSERT_TRUE(source.LoadParts(StreamOf(OnePage({}, "/Input " + input + "/Output " + output).Build())));
    ZEB::CErrorHandler handler;
    CFileConverter converter(&handler);
    converter.GetSettings().compliance = target;
    EXPECT_EQ(SyntaxOf(converter.TraverseUnderKey(source.GetCatalog()["Input"], role)),
              SyntaxOf(source.GetCatalog()["Output"]))
        << input.substr(0, 80);
  }
}

TEST(Values, NumbersStayWithinTheLimits) {
  ExpectCopies({
      // PDF/A-1 holds only reals to 32767; an integer keeps within 32 bits.
      {ePDFA1b, RoleNumberArray, "[40000 -40000 32767 1.5 40000.75 3000000000 (x) [40000]]",
       "[40000 -40000 32767 1.5 40000 2147483647 (x) [40000]]"},
      // From PDF/A-2 on a number beyond them keeps its value as a real (ISO 19005-2, 6.1.13); one beyond the reals is
      // held to the integers.
      {ePDFA2b, RoleNumberArray, "[40000 3000000000 -3000000000.5 1000000000000000000000000000000000000000.0]",
       "[40000 3000000000. -3000000000.5 2147483647]"},
      {ePDFA1b, RoleNone, "[40000.75 -1000000000000.5 40000]", "[40000 -2147483648 40000]"},
      // From PDF/A-2 on an integer beyond 32 bits in the data of an application keeps its value as a real; no integer
      // can hold it.
      {ePDFA2b, RoleNone, "<</Private<</N 1609459200123/M -3000000000/K 7>>>>",
       "<</Private<</N 1609459200123./M -3000000000./K 7>>>>"},
      {ePDFA1b, RoleNone, "<</Private<</N 4294967296/M -3000000000/K 7>>>>",
       "<</Private<</N 2147483647/M -2147483648/K 7>>>>"},
      // Where a number must be, as in an array of numbers, PDF/A-1 holds it to the integers.
      {ePDFA2b, RoleNumber, "3000000000", "3000000000."},
      {ePDFA1b, RoleNumber, "3000000000", "2147483647"},
      {ePDFA1b, RoleNumberArrayList, "[[40000 -50000.5]]", "[[40000 -50000]]"},
      {ePDFA1b, RoleCIDWidths, "[40000 [40000] 1 3000000000 5]", "[40000 [40000] 1 2147483647 5]"},
  });
  CFileConverter converter(nullptr);
  // A real beyond the 32-bit integers is written with its point, as a real, and keeps its value within the range of
  // reals (ISO 19005-2, 6.1.13); beyond that range it becomes 3.4e38.
  EXPECT_EQ(SyntaxOf(converter.Copy(MakeReal(-1e39))), "-340000000000000000000000000000000000000.");
  EXPECT_EQ(SyntaxOf(converter.Copy(MakeReal(3.404e38))), "340000000000000000000000000000000000000.");
  EXPECT_EQ(SyntaxOf(converter.Copy(MakeReal(3.403e38))), "340300000000000000000000000000000000000.");
  EXPECT_EQ(SyntaxOf(converter.Copy(MakeReal(3.402e38))), "340200000000000000000000000000000000000.");
  EXPECT_EQ(SyntaxOf(converter.Copy(MakeReal(3e9))), "3000000000.");
  EXPECT_EQ(SyntaxOf(converter.Copy(MakeReal(123456789012.5))), "123456789013.");
  EXPECT_EQ(converter.Copy(MakeReal(2e9)).GetRealValue(), 2e9);
}

// A key of no number role may take only integers, which the analysis holds to 32 bits: there an integer beyond them is
// held to them, and only in the data of an application does it keep its value.
TEST(Values, IntegersBeyondThirtyTwoBitsKeepTheirValueOnlyWhereNoRuleReadsThem) {
  Support::CPdfBuilder pdf;
  pdf.AddPage({}, {}, "/Dur 4294967296/Rotate 4294967386/PieceInfo<</App<</Private<</Big 4294967296>>>>>>");
  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded());
  EXPECT_EQ(SyntaxOf(conversion.Page()["Dur"]), "2147483647");
  EXPECT_EQ(SyntaxOf(conversion.Page()["Rotate"]), "2147483647");
  EXPECT_EQ(SyntaxOf(conversion.Page()["PieceInfo"]["App"]["Private"]["Big"]), "4294967296.");
}

TEST(Values, StringsAndNamesAreRepaired) {
  const auto text = [](size_t length) { return '(' + std::string(length, 'a') + ')'; };
  const auto repeat = [](size_t count, const std::string& hex) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += hex;
    return text;
  };
  const auto utf16 = [&](size_t length, const std::string& more) {
    return "<FEFF" + repeat(length, "0416") + more + ">";
  };
  ExpectCopies({
      {ePDFA1b, RoleFieldValue, text(70000), text(65535)},
      {ePDFA2b, RoleTitle, text(70000), text(32767)},
      {ePDFA2b, RoleNone, text(70000), text(70000)},
      // UTF-16 is cut between characters: 32766 bytes, less the first half of a pair.
      {ePDFA2b, RoleFieldValue, utf16(20000, ""), utf16(16382, "")},
      {ePDFA2b, RoleTitle, utf16(16381, "D83DDE00"), utf16(16381, "")},
      // UTF-8 is cut as it is written anew: in PDFDocEncoding, and in UTF-16, which is longer.
      {ePDFA2b, RoleFieldValue, "<EFBBBFC3A4" + repeat(40000, "61") + ">", "<E4" + repeat(32766, "61") + ">"},
      {ePDFA2b, RoleTitle, "<EFBBBF" + repeat(20000, "61") + "E29883>", "<FEFF" + repeat(16382, "0061") + ">"},
      {ePDFA2b, RoleNone, "[<EFBBBF41C3A9> <EFBBBFE282AC31> <EFBBBFE4B8AD>]", "[<41E9> <A031> <FEFF4E2D>]"},
      // A broken sequence is read as the Info entry's is, and the text around it stays.
      {ePDFA2b, RoleNone, "<EFBBBFFF00>", "<FEFFFFFD>"},
      {ePDFA2b, RoleTitle, "<EFBBBF41FFFE2042C3>", "<FEFF0041FFFDFFFD00200042FFFD>"},
      {ePDFA2b, RoleNone, "<</#E9/#80>>", "<</#C3#A9/#E2#82#AC>>"},
      {ePDFA1b, RoleNone, "<</#E9/#80>>", "<</#E9/#80>>"},
  });
}

TEST(Values, LongNamesAreCutBetweenCharacters) {
  const std::string ascii(126, 'a');
  EXPECT_EQ(FixNameText(ascii + 'b'), std::nullopt);
  EXPECT_EQ(FixNameText(ascii + "bcd"), ascii + 'b');
  EXPECT_EQ(FixNameText(ascii + "\xC3\xA9 more"), ascii);
  EXPECT_EQ(FixNameText(ascii + "b\xFF"), ascii + 'b');
  EXPECT_EQ(FixNameText('\xE9' + ascii), "\xC3\xA9" + ascii.substr(1));
}

TEST(Values, RolesRejectWhatDoesNotFit) {
  ExpectCopies({
      {ePDFA2b, RoleAction, "5", "null"},
      {ePDFA2b, RoleSoftMask, "<</S/Luminosity/G<<>>>>", "null"},
      {ePDFA2b, RoleSoftMask, "/None", "/None"},
      {ePDFA2b, RolePageBox, "[20000 842 0 0]", "[0 0 14399.9 842]"},
      {ePDFA2b, RolePageBox, "[1 1 2 14401]", "[1 1 4 14400.9]"},
      {ePDFA2b, RolePageBox, "[0 0 0 842]", "null"},
      {ePDFA2b, RolePageBox, "[50 50 400]", "null"},
      {ePDFA2b, RolePageBox, "[50 50 400 500 1]", "null"},
      {ePDFA2b, RolePageBox, "[50 50 400 null]", "null"},
      // A box keeps the limits of numbers: at PDF/A-1 reals to 32767 and every corner within the integers, which a
      // box cut or widened keeps too. Later a corner beyond the integers keeps its value as a real.
      {ePDFA1b, RolePageBox, "[35600.1 35600.1 50000 50000]", "[35600 35600 50000 50000]"},
      {ePDFA1b, RolePageBox, "[0.5 0 612.25 792]", "[0.5 0 612.25 792]"},
      {ePDFA1b, RolePageBox, "[-3000000000 0 612 792]", "[-2147483648 0 -2147469248 792]"},
      {ePDFA1b, RolePageBox, "[3000000000 0 4000000000 792]", "null"},
      {ePDFA1b, RolePageBox, "[2147483646 0 2147483647 792]", "[2147483644 0 2147483647 792]"},
      {ePDFA1b, RolePageBox, "[0 2147483645.5 612 3000000000]", "[0 2147483644 612 2147483647]"},
      {ePDFA2b, RolePageBox, "[-3000000000 0 612 792]", "[-3000000000. 0 -2999985600.1 792]"},
      {ePDFA2b, RolePageBox, "[3000000000 0 4000000000 792]", "[3000000000. 0 3000014399.9 792]"},
      {ePDFA2b, RolePageBox, "[2147483646 0 2147483647 792]", "[2147483646 0 2147483649. 792]"},
      {ePDFA2b, RolePageBox, "[0 2147483645.5 612 3000000000]", "[0 2147483645.5 612 2147498045.4]"},
      {ePDFA2b, RoleRemoteDestination, "[2/XYZ 100 700]", "[2/XYZ 100 700 null]"},
      {ePDFA2b, RoleRemoteDestination, "[(x)/FitR 1 2 (x) 4 5]", "[0/FitR 1 2 null 4]"},
      {ePDFA2b, RoleRemoteDestination, "[1.5/FitQ 1]", "[1/Fit]"},
      {ePDFA2b, RoleRemoteDestination, "[-1/Fit]", "null"},
      {ePDFA2b, RoleRemoteDestination, "[]", "null"},
      {ePDFA2b, RoleImage, "<</Subtype/Image/ImageMask true/AF[]>>",
       "<</Subtype/Image/ImageMask true/BitsPerComponent 1>>"},
  });
}

TEST(Roles, ComeFromTypeBeforeSubtype) {
  const auto classify = [](const CObjectPtr& type, std::string_view subtype) {
    return ClassifyObject(MakeDictionary({{"Type", type}, {"Subtype", MakeName(subtype)}}));
  };
  EXPECT_EQ(classify(MakeName("Font"), "CIDFontType2"), RoleFont);
  EXPECT_EQ(classify({}, "CIDFontType2"), RoleNone);
  EXPECT_EQ(classify(MakeName("XObject"), "Image"), RoleImage);
  EXPECT_EQ(classify(MakeString("Font"), "3D"), RoleAnnot);
  EXPECT_EQ(classify({}, "3DX"), RoleNone);
}

}  // namespace
}  // namespace PDF
