// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pdf/content/copier/content_copier.h"
#include "pdf/document/document_fixture.h"

namespace PDF {

using TCodes = std::vector<uint32_t>;

// Every glyph of this font is half an em wide.
inline std::string EvenFont(std::string_view entries = "/Encoding/WinAnsiEncoding") {
  std::string widths;
  for (int i = 0; i < 256; ++i) widths += "500 ";
  return "<</Type/Font/Subtype/Type1/BaseFont/Courier/FirstChar 0/LastChar 255/Widths[" + widths + "]" +
         std::string(entries) + ">>";
}

// Code 0001 is 250 wide, the others 1000. The encoding is the name of a CMap or a reference to a CMap stream.
inline std::string CompositeFont(std::string_view encoding) {
  return "<</Type/Font/Subtype/Type0/BaseFont/A/Encoding " + std::string(encoding) +
         "/DescendantFonts[<</Type/Font/Subtype/CIDFontType2/BaseFont/A/W[1[250]]"
         "/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 2>>>>]>>";
}

inline std::string AddForm(CPdfBuilder& pdf, std::string_view content, const std::string& entries = {}) {
  return pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 100]" + entries, content);
}

inline std::string AddImage(CPdfBuilder& pdf, const std::string& entries = {}) {
  return pdf.AddStream("/Subtype/Image/Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray" + entries, "ab");
}

// Returns the Properties entry of two groups, /on and /off, which are the document's first and second.
inline std::string AddOptionalContent(CPdfBuilder& pdf) {
  const std::string on = pdf.Add("<</Type/OCG/Name(on)>>");
  const std::string off = pdf.Add("<</Type/OCG/Name(off)>>");
  const std::string both = on + ' ' + off;
  pdf.AddToCatalog("/OCProperties<</OCGs[" + both + "]/D<</Order[" + both + "]/OFF[" + off + "]>>>>");
  return "/Properties<</on " + on + "/off " + off + "/none<</Type/OCMD/P/AllOff/OCGs[" + both + "]>>>>";
}

// A chain of forms in which each draws the next one twice. Returns the first.
inline std::string AddDoublingForms(CPdfBuilder& pdf, int levels, std::string_view innermost) {
  std::string form = AddForm(pdf, innermost);
  for (int i = 0; i < levels; ++i) form = AddForm(pdf, "/X Do /X Do", "/Resources<</XObject<</X " + form + ">>>>");
  return form;
}

// Copies a document, and passes the content of each page through the content copier.
class CPageRewriter : public CDocumentCopierT {
 public:
  static std::string Rewrite(std::string_view pdf) {
    CPageRewriter rewriter;
    const ZEB::CStreamPtr target = StreamOf({});
    return rewriter.OpenInput(StreamOf(pdf)) && rewriter.CopyDocument(target) ? TextOf(target) : std::string();
  }

 private:
  struct CCopier : CContentCopier {
    using CContentCopier::CContentCopier;

    void DoXObject(std::string_view name) override {
      GetTargetResources().SetResource("XObject", name, GetObjectCopier().Traverse(GetResources().GetXObject(name)));
      CContentCopier::DoXObject(name);
    }
  };

  bool CopyPage(int number) override {
    PrepareObjectMap();
    const CPage page(GetInput().GetPageTree()->GetPage(number));
    const CObjectPtr target = GetOutput().GetPageTree()->CreatePage(page);
    CopyPageEntries(page, target);

    CParserContext source(&GetInput(), page.GetResources());
    CGeneratorContext resources(MakeDictionary());
    const CObjectPtr contents = GetDestination()->CreateIndirectObject();
    CCopier copier(GetInput(), page.GetContents(), page.GetMediaBox(), 0, GetOutput(), *this);
    const bool copied = copier.Copy(&source, resources, contents.GetEncodeFilter());
    target.AddEntry("Contents", contents);
    target.AddEntry("Resources", resources.resources.GetObject());
    GetOutput().GetPageTree()->CopyPage(target);
    return copied;
  }
};

}  // namespace PDF
