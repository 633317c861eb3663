// SPDX-License-Identifier: Apache-2.0
#include "fonts/installed/compound_font.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fonts/formats/encodings/code_pages.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_builder.h"
#include "fonts/programs/font_program.h"
#include "pdf/document/document.h"
#include "streams/file_stream.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

using testing::ElementsAre;

// Builds a font family over one installed face and checks which font it returns for a given code
// page. The fixture creates a document in memory, attaches the family to a WinAnsi base font and
// hands it a maker that logs the CMap name of every composite font requested. The tests then ask
// for code pages and compare the returned pointers, the entries of the font dictionaries and the
// log. The log is in request order, so it shows both what was created and what was reused.
constexpr std::string_view kFace = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Records what the family asks of the document, and makes plain composite fonts for it.
struct CRecordingMaker : CCompoundFont::IMaker {
  explicit CRecordingMaker(CDocument& document) : document(document) {}

  // Logs the name first, then builds a bare Type0 font that ignores the stream and the face name.
  // The descendant has the Identity ordering whatever the CMap, so only the log tells the
  // composite fonts' requests apart.
  CFont* CreateCompositeMember(const ZEB::CStreamPtr&, std::u16string_view, std::string_view cmapName) override {
    cmaps.emplace_back(cmapName);
    const CObjectPtr descendant =
        MakeDictionary({{"Type", MakeName("Font")},
                        {"Subtype", MakeName("CIDFontType2")},
                        {"BaseFont", MakeName("F")},
                        {"CIDSystemInfo", MakeDictionary({{"Registry", MakeString("Adobe")},
                                                          {"Ordering", MakeString("Identity")},
                                                          {"Supplement", MakeInteger(0)}})}});
    return CFont::Create(document, document.GetFile()->CreateIndirectObject(
                                       MakeDictionary({{"Type", MakeName("Font")},
                                                       {"Subtype", MakeName("Type0")},
                                                       {"BaseFont", MakeName("F")},
                                                       {"Encoding", MakeName(cmapName)},
                                                       {"DescendantFonts", MakeArray({descendant})}})));
  }
  // Reports success without touching the font, so the Widths, ToUnicode and Differences that the
  // tests read are not the maker's work.
  bool CompleteSimpleFont(CFont&) override { return true; }

  CDocument& document;
  std::vector<std::string> cmaps;
};

class CompoundFont : public testing::Test {
 protected:
  // A family over Liberation Sans whose base font serves Windows-1252.
  CFont& MakeFamily(TPDFCompliance compliance, bool withSource = true) {
    m_document.SetCompliance(compliance);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // method that returns a reference.
    EXPECT_TRUE(m_document.Create(ZEB::MakeObject<ZEB::CMemoryStream>()));
    const auto face = ZEB::MakeObject<ZEB::CFileStream>(kFace, ZEB::OpenMode::Read);
    std::unique_ptr<CFontProgram> program = CFontProgram::Create(*face);
    EXPECT_TRUE(program);
    CFont* base = CFont::Create(m_document, m_document.GetFile()->CreateIndirectObject(MakeDictionary(
                                                {{"Type", MakeName("Font")},
                                                 {"Subtype", MakeName("TrueType")},
                                                 {"BaseFont", MakeName("LiberationSans")},
                                                 {"Encoding", MakeName("WinAnsiEncoding")},
                                                 {"FontDescriptor", MakeDictionary({{"Flags", MakeInteger(32)}})}})));
    EXPECT_TRUE(base);
    // The program is passed even without a source, so a family lacking the stream can still be
    // asked for simple fonts. 1252 matches the WinAnsiEncoding of the base font.
    CCompoundFont::Attach(*base, 1252, m_document, m_maker, withSource ? face : ZEB::CStreamPtr(), u"LiberationSans",
                          std::move(program));
    return *base;
  }

  // Declared before the maker, which keeps a reference to it: members are constructed in this
  // order and destroyed in reverse.
  CDocument m_document;
  CRecordingMaker m_maker{m_document};
};

// Keeps the numbers of a mixed array and skips the names: [140 /Sacute /Tcaron] gives {140}.
std::vector<int> Integers(const CObjectPtr& array) {
  std::vector<int> values;
  for (int i = 0; i < array.GetSize(); ++i) {
    if (array[i].IsNumber()) values.push_back(array[i].GetIntegerValue());
  }
  return values;
}

TEST_F(CompoundFont, MakesOneSimpleFontPerSingleByteCodePage) {
  CFont& base = MakeFamily(ePDFA2b);
  CCompoundFont& family = *base.GetCompoundFont();
  EXPECT_EQ(family.GetFontForCodePage(1252), &base);

  CFont* cyrillic = family.GetFontForCodePage(1251);
  ASSERT_TRUE(cyrillic);
  // A second request must return the same font, not an equal new one.
  EXPECT_EQ(family.GetFontForCodePage(1251), cyrillic);
  EXPECT_EQ(cyrillic->GetCodePage(), 1251);
  EXPECT_EQ(cyrillic->GetCompoundFont(), &family);
  EXPECT_EQ((*cyrillic)["Subtype"].GetName(), "TrueType");
  EXPECT_EQ((*cyrillic)["BaseFont"].GetName(), "LiberationSans");
  EXPECT_TRUE((*cyrillic)["ToUnicode"].IsStream());
  const CObjectPtr widths = (*cyrillic)["Widths"];
  // One width for each code from 32 to 255, so code 0xC0 is at index 192 - 32 = 160.
  ASSERT_EQ(widths.GetSize(), 224);
  // Cyrillic A at 0xC0 is as wide as Latin A; 0x98 has no character in Windows-1251.
  EXPECT_EQ(widths[0xC0 - 32].GetIntegerValue(), 667);
  EXPECT_EQ(widths[0x98 - 32].GetIntegerValue(), 0);

  // Windows-1250 shares Scaron at 0x8A with WinAnsiEncoding and first differs at 0x8C; consecutive codes share one
  // leading number.
  const CObjectPtr differences = (*family.GetFontForCodePage(1250))["Encoding"]["Differences"];
  EXPECT_EQ(differences[0].GetIntegerValue(), 0x8C);
  EXPECT_EQ(differences[1].GetName(), "Sacute");
  EXPECT_EQ(differences[2].GetName(), "Tcaron");
  const std::vector<int> starts = Integers(differences);
  // A start just one above the previous would split a run: after 0x8C, code 0x8D follows as a
  // second name without its own number.
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_GT(starts[i], starts[i - 1] + 1);
  EXPECT_TRUE(m_maker.cmaps.empty());
}

TEST_F(CompoundFont, GivesEastAsianAndOtherTextCompositeFonts) {
  CCompoundFont& family = *MakeFamily(ePDFA2b).GetCompoundFont();
  CFont* japanese = family.GetFontForCodePage(932);
  ASSERT_TRUE(japanese);
  EXPECT_EQ(japanese->GetCodePage(), 932);
  // This request also puts the second entry in the log checked below.
  EXPECT_NE(family.GetFontForCodePage(936), japanese);
  CFont* identity = family.GetFontForCodePage(1258);
  EXPECT_EQ(identity, family.GetFontForCodePage(kNoCodePage));
  EXPECT_EQ(identity->GetCodePage(), kNoCodePage);
  // Four code pages were requested but only three fonts made, as 1258 and kNoCodePage share the
  // Identity-H one.
  EXPECT_THAT(m_maker.cmaps, ElementsAre("UniJIS-UCS2-H", "UniGB-UCS2-H", "Identity-H"));
}

TEST_F(CompoundFont, GivesPdfA1OnlyIdentityAndType1Fonts) {
  CCompoundFont& family = *MakeFamily(ePDFA1b).GetCompoundFont();
  CFont* japanese = family.GetFontForCodePage(932);
  ASSERT_TRUE(japanese);
  // At this level both East Asian code pages fall back to one Identity-H font, which therefore
  // reports no code page.
  EXPECT_EQ(family.GetFontForCodePage(936), japanese);
  EXPECT_EQ(japanese->GetCodePage(), kNoCodePage);
  EXPECT_THAT(m_maker.cmaps, ElementsAre("Identity-H"));
  const CFont* greek = family.GetFontForCodePage(1253);
  EXPECT_EQ((*greek)["Subtype"].GetName(), "Type1");
  // Unlike the TrueType member for 1251 under PDF/A-2b, this simple font carries no ToUnicode.
  EXPECT_FALSE((*greek)["ToUnicode"]);
}

TEST_F(CompoundFont, MakesNoCompositeFontWithoutASource) {
  CCompoundFont& family = *MakeFamily(ePDFA2b, false).GetCompoundFont();
  EXPECT_FALSE(family.GetFontForCodePage(932));
  EXPECT_FALSE(family.GetFontForCodePage(kNoCodePage));
  EXPECT_TRUE(family.GetFontForCodePage(kSymbolSetCodePage));
  // The maker logs before it builds, so an empty log proves that the family refused without
  // calling it.
  EXPECT_TRUE(m_maker.cmaps.empty());
}

}  // namespace
}  // namespace PDF
