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

}  // namespace
}  // namespace PDF
