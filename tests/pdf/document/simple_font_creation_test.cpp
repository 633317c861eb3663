#include "fonts/formats/encodings/cmap_syntax.h"
#include "fonts/pdf/font.h"
#include "pdf/document/document_fixture.h"

namespace PDF {
namespace {

struct CNewDocument : CDocument {
  explicit CNewDocument(TPDFCompliance compliance) {
    SetCompliance(compliance);
    Create(StreamOf({}));
  }
};

TEST(SimpleFontCreation, SharesFontsAndEncodings) {
  CNewDocument document(ePDFA2b);
  EXPECT_EQ(document.GetDefaultFont(), document.CreateSimpleFont(u"HELVETICA", "WINANSIENCODING"));
  EXPECT_FALSE(document.GetDefaultFont()->Has("Widths"));
  EXPECT_FALSE(document.CreateSimpleFont(u"Symbol", {})->Has("Encoding"));

  CFont& courier = *document.CreateSimpleFont(u"Courier", "PDFDocEncoding");
  EXPECT_EQ(courier["Encoding"], (*document.CreateSimpleFont(u"Times-Roman", "PDFDocEncoding"))["Encoding"]);
  const CObjectPtr differences = courier["Encoding"]["Differences"];
  EXPECT_EQ(differences[0].GetIntegerValue(), 24);
  EXPECT_EQ(differences[2].GetName(), "caron");
  EXPECT_EQ(courier.GetEncoding()->GetCode(u'\u20AC'), 0xA0u);
}

TEST(SimpleFontCreation, StatesTheMetricsForPdf2) {
  CNewDocument document(ePDF20);
  const CFont& bold = *document.CreateSimpleFont(u"Arial,Bold", "WinAnsiEncoding");
  EXPECT_EQ(bold["FirstChar"].GetIntegerValue(), 32);
  EXPECT_EQ(bold["Widths"].GetSize(), 224);
  EXPECT_EQ(bold["Widths"]['A' - 32].GetRealValue(), 722);
  EXPECT_EQ(bold["FontDescriptor"]["FontName"].GetName(), "Arial,Bold");
  EXPECT_FALSE(document.CreateSimpleFont(u"Other", "WinAnsiEncoding")->Has("FontDescriptor"));
}

TEST(InstalledFontCreation, MapsEveryTwoByteCodeToText) {
  CNewDocument document(ePDF17);
  const CFont* font = document.CreateInstalledFont(u"DejaVuSans", "Identity-H");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ((*font)["DescendantFonts"][0]["Subtype"].GetName(), "CIDFontType2");
  EXPECT_THAT(TextOf((*font)["ToUnicode"].GetDecodedStream()),
              testing::AllOf(HasSubstr("/Registry (DejaVuSans) /Ordering (UCS)"),
                             HasSubstr("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n")));
  EXPECT_THAT(GetToUnicodeHeader(u"A(b)\\c"), HasSubstr("/Registry (A\\(b\\)\\\\c) /Ordering"));
}

}  // namespace
}  // namespace PDF
