// SPDX-License-Identifier: Apache-2.0
// The memory of a conversion whose form asks for a Japanese font that the document does not embed. A font of a form's
// default resources is embedded with all its glyphs, as a field filled in later may show any character, so the whole
// substitute face is read: in a font collection of 20 MB and more. Prints the processor time of the conversion, in
// which the reads of that face weigh, the process's peak resident memory before and after it, and the sizes in and
// out.
//
//   bench_substitute_font [COMPLIANCE]    COMPLIANCE as a code, such as 0x1701 (the default)

#include <quarnel/quarnel.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "support/measure.h"
#include "support/pdf_writer.h"

namespace {

using Bench::CPdfWriter;
using Bench::PeakKilobytes;

constexpr char kFontName[] = "KozMinPr6N-Regular";

std::string MakeFormDocument() {
  std::ostringstream out;
  CPdfWriter pdf(out);
  const std::string name = kFontName;
  const int descriptor = pdf.Add("<</Type/FontDescriptor/FontName/" + name +
                                 "/Flags 6/FontBBox[-437 -340 1147 1317]/ItalicAngle 0/Ascent 1317/Descent -349"
                                 "/CapHeight 742/StemV 80>>");
  const int cidFont = pdf.Add("<</Type/Font/Subtype/CIDFontType0/BaseFont/" + name +
                              "/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 6>>/FontDescriptor " +
                              CPdfWriter::Reference(descriptor) + "/DW 1000>>");
  const std::string font = CPdfWriter::Reference(pdf.Add("<</Type/Font/Subtype/Type0/BaseFont/" + name +
                                                         "/Encoding/UniJIS-UTF16-H/DescendantFonts[" +
                                                         CPdfWriter::Reference(cidFont) + "]>>"));
  const std::string appearance = "/Tx BMC q BT /F1 12 Tf 2 6 Td <65E5672C> Tj ET Q EMC";
  const int form =
      pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 200 24]/Resources<</Font<</F1 " + font + ">>>>", appearance);
  const int pages = pdf.Reserve();
  const int page = pdf.Reserve();
  const int field =
      pdf.Add("<</Type/Annot/Subtype/Widget/FT/Tx/T(Name)/V<FEFF65E5672C>/F 4/Rect[50 700 250 724]/P " +
              CPdfWriter::Reference(page) + "/DA(/F1 12 Tf 0 g)/AP<</N " + CPdfWriter::Reference(form) + ">>>>");
  pdf.Write(page, "<</Type/Page/Parent " + CPdfWriter::Reference(pages) + "/MediaBox[0 0 300 800]/Annots[" +
                      CPdfWriter::Reference(field) + "]>>");
  pdf.Write(pages, "<</Type/Pages/Count 1/Kids[" + CPdfWriter::Reference(page) + "]>>");
  const int catalog = pdf.Add("<</Type/Catalog/Pages " + CPdfWriter::Reference(pages) + "/AcroForm<</Fields[" +
                              CPdfWriter::Reference(field) + "]/DR<</Font<</F1 " + font + ">>>>/DA(/F1 12 Tf 0 g)>>>>");
  return pdf.Finish(catalog) ? out.str() : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string document = MakeFormDocument();
  if (document.empty()) return 1;
  QuarnelInitialize();
  TQuarnelConverter* converter = QuarnelCreateObject();
  if (argc > 1) QuarnelSetCompliance(converter, static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 0)));
  const long before = PeakKilobytes();
  std::string error;
  size_t outputSize = 0;
  const double started = Bench::ProcessSeconds();
  const bool converted = Bench::ConvertInMemory(converter, document, &error, &outputSize);
  const double seconds = Bench::ProcessSeconds() - started;
  std::printf("load average %s\n", Bench::LoadAverage().c_str());
  std::printf("processor time of the conversion: %.1f ms\n", seconds * 1000);
  std::printf("peak resident memory: %ld KB before the conversion, %ld KB after; %zu bytes in, %zu bytes out%s%s\n",
              before, PeakKilobytes(), document.size(), outputSize, converted ? "" : ", failed: ", error.c_str());
  QuarnelDestroyObject(converter);
  QuarnelUnInitialize();
  return converted ? 0 : 1;
}
