// SPDX-License-Identifier: Apache-2.0
#include "base/trace_capture.h"
#include "base/unicode.h"
#include "document_fixture.h"
#include "pdf/document/fdf/fdf_file.h"
#include "streams/file_stream.h"

namespace PDF {
namespace {

// Checks how an FDF file is merged into a PDF, how the PDF it names is found on disk, and how FDF
// is written and parsed again. Fdf() assembles the form text that goes to LoadParts(): object 1 is
// the root, so further objects are numbered from 2, and no xref table is written.
// DescribeAnnotations() then turns a merged page's annotations into one string to compare.
std::string Fdf(const std::string& entries, const std::string& objects = {}) {
  return "%FDF-1.2\n1 0 obj\n<</FDF<<" + entries + ">>>>\nendobj\n" + objects + "trailer\n<</Root 1 0 R>>\n%%EOF\n";
}

// A star marks an annotation whose P entry is this very page: merged ones read "new-a* ",
// untouched ones without P read "kept ". Page only picks the target within the FDF and must not
// reach the PDF.
std::string DescribeAnnotations(const CPage& page) {
  std::string text;
  for (const CObjectPtr& annotation : page["Annots"].Elements()) {
    text += annotation["Contents"].GetStringValue() + (annotation["P"] == page ? "* " : " ");
    EXPECT_FALSE(annotation.Has("Page"));
  }
  return text;
}

TEST(Fdf, AddsAndReplacesAnnotations) {
  CPdfBuilder pdf;
  pdf.Add("<</Subtype/Popup/Contents(popup-a)>>");
  pdf.Add("<</Subtype/Popup/Contents(popup-b)>>");
  pdf.AddPage({}, {},
              "/Rotate 450/Annots[3 0 R<</NM(a)/Popup 3 0 R>>4 0 R<</NM(b)/Popup 4 0 R>><</NM(c)/Contents(kept)>>]");
  pdf.AddPage();
  // Here 3 0 R is the FDF's own popup, not object 3 of the PDF. Page counts from 0 and may be
  // absent, as with new-a, which lands on the first page. The bare 5 and the annotation for page 7
  // are dropped.
  const std::string fdf =
      Fdf("/Annots[<</NM(a)/Contents(new-a)>>2 0 R 5 3 0 R<</NM(n)/Contents(x)/Page 1>><</NM(n)/Contents(y)/Page "
          "1>><</Page 7>>]",
          "2 0 obj\n<</NM(b)/Contents(new-b)/Page 0/Popup 3 0 R>>\nendobj\n"
          "3 0 obj\n<</Subtype/Popup/Contents(new-popup)/Page 0/Parent 2 0 R>>\nendobj\n");
  COpenDocument document;
  ASSERT_TRUE(document.LoadParts(StreamOf(pdf.Build()), StreamOf(fdf), {}));
  EXPECT_TRUE(document.IsModified());
  // The old popups go together with the annotations they belonged to. On the second page x and y
  // both stay, although they share the name n.
  EXPECT_EQ(DescribeAnnotations(document.GetPage(1)), "new-a* new-popup* new-b* kept ");
  EXPECT_EQ(DescribeAnnotations(document.GetPage(2)), "x* y* ");
  EXPECT_EQ(document.GetPage(1).GetRotate(), 450);
}

// The annotations that a page shares with another stay as they are there.
TEST(Fdf, MergesIntoTheAnnotationsOfOnePageOnly) {
  CPdfBuilder pdf;
  // Both pages refer to this one array, so appending to it in place would show "new" on page 2 as
  // well.
  pdf.Add("[<</Subtype/Text/Contents(shared)>>]");
  pdf.AddPage({}, {}, "/Annots 3 0 R");
  pdf.AddPage({}, {}, "/Annots 3 0 R");
  COpenDocument document;
  ASSERT_TRUE(document.LoadParts(StreamOf(pdf.Build()), StreamOf(Fdf("/Annots[<</Subtype/Text/Contents(new)>>]")), {}));
  EXPECT_EQ(DescribeAnnotations(document.GetPage(1)), "shared new* ");
  EXPECT_EQ(DescribeAnnotations(document.GetPage(2)), "shared ");
}

TEST(Fdf, OpensItsSourceOnlyInAndBelowItsFolder) {
  const Support::CTempDir root;
  // A plain prefix comparison of paths would take forms2 for forms, and link.pdf lies inside the
  // folder but leads out of it.
  Support::OutputOf("cd " + root.Path() + " && mkdir -p forms/sub forms2 && ln -s ../secret.pdf forms/link.pdf");
  for (const char* name : {"secret.pdf", "forms2/secret.pdf", "forms/a.pdf", "forms/sub/b.pdf"}) {
    root.Write(name, OnePage().Build());
  }
  const auto open = [&](const std::string& name) -> std::string {
    const std::string path = root.Write("forms/form.fdf", Fdf("/F(" + name + ")"));
    CDocument document;
    try {
      EXPECT_TRUE(document.LoadParts(ZEB::MakeObject<ZEB::CFileStream>(std::string_view(path), ZEB::OpenMode::Read)));
    } catch (const ZEB::IError& error) {
      return error.GetCode() == PDF_E_FILEOPEN ? "refused" : "failed";
    }
    const std::string opened = ZEB::WideToAnsi(document.GetFile()->GetFileName());
    return opened.substr(opened.find("forms"));
  };
  EXPECT_EQ(open("sub/b.pdf"), "forms/sub/b.pdf");
  // A PDF string reads a doubled backslash as one. Of a foreign path or URL the last part is
  // enough to find the file beside the FDF.
  for (const char* name : {"a.pdf", "/C/Users/a.pdf", R"(C:\\Users\\a.pdf)", "https://example.org/a.pdf"}) {
    EXPECT_EQ(open(name), "forms/a.pdf") << name;
  }
  for (const std::string name : {"../secret.pdf", "../forms2/secret.pdf", "link.pdf", "form.fdf", "sub", ""}) {
    EXPECT_EQ(open(name), "refused") << name;
  }
  EXPECT_EQ(open(root.Path("secret.pdf")), "refused");
  const Support::CTraceCapture trace;
  EXPECT_EQ(open("/D/gone.pdf"), "refused");
  EXPECT_THAT(trace.Read(), HasSubstr(R"(Unable to open source file ""D:\gone.pdf"" referenced from FDF file.)"));
  EXPECT_THROW(CDocument().LoadParts(StreamOf(Fdf("/F(" + root.Path("secret.pdf") + ")"))), ZEB::IError);
}

TEST(Fdf, IsWrittenAndReadBack) {
  Support::CErrorCollector errors;
  FDF::CFile file(&errors);
  const ZEB::CStreamPtr target = StreamOf({});
  ASSERT_TRUE(file.Create(target));
  file.SetRoot(file.CreateIndirectObject(MakeDictionary({{"FDF", MakeDictionary({{"F", MakeString("a.pdf")}})}})));
  ASSERT_TRUE(file.Close());
  EXPECT_THAT(TextOf(target),
              testing::AllOf(testing::StartsWith("%FDF-1.2\n%\xE2\xE3\xCF\xD3\n"), Not(HasSubstr("xref"))));
  ASSERT_TRUE(file.Parse(target));
  EXPECT_EQ(file.GetFDF()["F"].GetText(), u"a.pdf");
  // The trailer has no Root, so Parse() must return false and also leave the file closed.
  EXPECT_FALSE(file.Parse(StreamOf("%FDF-1.2\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n")) || file.IsOpen());
  EXPECT_THAT(errors.Codes(), Contains(PDF_E_ROOT));
}

}  // namespace
}  // namespace PDF
