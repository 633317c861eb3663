// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/type3_font.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pdf/document/document.h"
#include "streams/memory_stream.h"
#include "support/files.h"
#include "support/pdf_builder.h"

namespace PDF {
namespace {

// Checks Type 3 fonts read from small PDFs built in memory: the box that their glyphs paint, their
// widths, their glyph procedures, and fonts that show themselves or one another. A test adds font
// dictionaries to the builder as text and gets references back, which Font turns into fonts. The
// first call of Font builds and loads the PDF, so a test adds its objects before that call.
class Type3Font : public testing::Test {
 protected:
  // The boxes stated by d1 and FontBBox differ from the painted boxes that the tests expect, so
  // neither can pass for a measured one.
  std::string FontWith(const std::string& procedure, const std::string& resources) {
    return "<</Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 0]/FirstChar 97/Widths[1000]"
           "/Encoding<</Differences[97/a]>>/CharProcs<</a " +
           pdf.AddStream("", "1000 0 0 0 9 9 d1 " + procedure) + ">>/Resources<<" + resources + ">>>>";
  }

  CFont* Font(const std::string& reference) {
    if (!m_opened) {
      pdf.AddPage();
      m_opened = m_document.LoadParts(ZEB::MakeObject<ZEB::CMemoryStream>(pdf.Build()));
    }
    // The reference starts with the object number; stoi reads that and ignores the rest.
    return CFont::Create(m_document, m_document.GetFile()->GetObject(std::stoi(reference)));
  }

  Support::CPdfBuilder pdf;

 private:
  CDocument m_document;
  bool m_opened = false;
};

TEST_F(Type3Font, IsAsLargeAsWhatItsGlyphsPaint) {
  // The form's fill is clipped to its BBox, which Matrix doubles to -20 0 20 40; the cm before Do
  // then lifts the top to 45.
  const std::string resources =
      "/Font<</C<</Subtype/Type1/BaseFont/Courier>>>>/XObject<</X " +
      pdf.AddStream("/Subtype/Form/BBox[-10 0 10 20]/Matrix[2 0 0 2 0 0]", "0 0 999 999 re f") + ">>";
  const auto add = [&](const std::string& procedure) { return pdf.Add(FontWith(procedure, resources)); };
  // The boxes take in the origin: a square from 100 to 200 gives 0 to 200. A path ended by n and a
  // filled line without area paint nothing, hence no box. Three Courier characters of 600 units at
  // size 100 span 180.
  const std::pair<std::string, std::optional<CRect>> cases[] = {
      {add("100 100 100 100 re f"), CRect(0, 0, 200, 200)},
      {add("10 w 0 0 m 100 0 l S"), CRect(-5, -5, 105, 5)},
      {add("0 0 900 900 re n 0 0 m 100 0 l f"), std::nullopt},
      {add("1 0 0 1 0 5 cm /X Do"), CRect(-20, 0, 20, 45)},
      {add("30 0 0 -40 0 0 cm BI /W 8 /H 1 /IM true ID x EI"), CRect(0, -40, 30, 0)},
      {add("BT /C 100 Tf (ab) Tj (c) Tj ET"), CRect(0, -25, 180, 100)},
  };
  for (const auto& [font, box] : cases) EXPECT_EQ(Font(font)->GetFontBBox(), box) << font;
}

// Without Widths, a code advances by the width that its procedure's d0 or d1 states, also where drawing comes first;
// one whose procedure states none, or that has none, by nothing. Widths, where there are some, prevail.
TEST_F(Type3Font, WithoutWidthsTakesTheWidthsThatItsProceduresState) {
  const std::string procedures = "/CharProcs<</a " + pdf.AddStream("", "600 0 d0 0 0 5 5 re f") + "/b " +
                                 pdf.AddStream("", "0 0 5 5 re f 450 0 0 0 5 5 d1") + "/c " +
                                 pdf.AddStream("", "0 0 5 5 re f") + ">>";
  const std::string font =
      "<</Subtype/Type3/FontBBox[0 0 9 9]/FontMatrix[0.001 0 0 0.001 0 0]"
      "/Encoding<</Differences[97/a/b/c/d]>>" +
      procedures;
  const std::string bareFont = pdf.Add(font + ">>");
  const std::string declaredFont = pdf.Add(font + "/FirstChar 97/Widths[100 200]>>");
  CFont* bare = Font(bareFont);
  CFont* declared = Font(declaredFont);
  ASSERT_TRUE(bare && declared);
  EXPECT_EQ(bare->GetWidth('a'), 600);
  EXPECT_EQ(bare->GetWidth('b'), 450);
  EXPECT_EQ(bare->GetWidth('c'), 0);
  EXPECT_EQ(bare->GetWidth('d'), 0);
  EXPECT_EQ(declared->GetWidth('a'), 100);
  EXPECT_EQ(declared->GetWidth('b'), 200);
}

TEST_F(Type3Font, GivesOutItsGlyphProcedures) {
  CFont* font = Font(pdf.Add(FontWith("n", "")));
  EXPECT_EQ(Support::Text(ZEB::ReadAll(font->GetCharProc("a")).value()), "1000 0 0 0 9 9 d1 n");
  EXPECT_FALSE(font->GetCharProc("b"));
}

TEST_F(Type3Font, MayShowItselfOrAnEndlessChainOfOthers) {
  const std::string procedure = "BT /F 1 Tf (a) Tj ET";
  const std::string loop = pdf.Reserve();
  pdf.Set(loop, FontWith(procedure, "/Font<</F " + loop + ">>"));
  std::string chain = loop;
  for (int i = 0; i < 10000; ++i) chain = pdf.Add(FontWith(procedure, "/Font<</F " + chain + ">>"));

  // At size 1, the FontBBox of 1000 units scaled by 0.001 gives 1 by 1.
  EXPECT_EQ(Font(loop)->GetFontBBox(), CRect(0, 0, 1, 1));
  EXPECT_TRUE(Font(chain)->GetFontBBox());
}

}  // namespace
}  // namespace PDF
