// SPDX-License-Identifier: Apache-2.0
// The time of a conversion whose form is a chain of fields, each one the parent of the next, with a widget at the end
// or a widget on each level, and of one whose form is a single field with many widgets as its kids, or two fields that
// both list them. The inheritable entries of the chain change from level to level, so that each widget takes them from
// another ancestor. Prints the processor time for each, which grows with the fields, not with their square.
//
//   bench_field_trees [--deep=1000,10000,20000] [--wide=50000]    the levels of the chains, and the widgets of the wide

#include <quarnel/quarnel.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/measure.h"
#include "support/options.h"
#include "support/pdf_writer.h"

namespace {

using Bench::CPdfWriter;

constexpr int kWidgetsPerPage = 500;

// Pages of some hundred widgets each, and the catalog with the form.
std::string FinishDocument(CPdfWriter& pdf, const std::vector<int>& widgets, int pages, const std::string& fields) {
  const std::string font = CPdfWriter::Reference(pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"));
  std::string kids;
  for (size_t first = 0; first < widgets.size(); first += kWidgetsPerPage) {
    std::string annots;
    for (size_t index = first; index < widgets.size() && index < first + kWidgetsPerPage; ++index) {
      annots += CPdfWriter::Reference(widgets[index]) + ' ';
    }
    kids += CPdfWriter::Reference(pdf.Add("<</Type/Page/Parent " + CPdfWriter::Reference(pages) +
                                          "/MediaBox[0 0 612 792]/Resources<<>>/Annots[" + annots + "]>>")) +
            ' ';
  }
  pdf.Write(pages, "<</Type/Pages/Count " + std::to_string((widgets.size() + kWidgetsPerPage - 1) / kWidgetsPerPage) +
                       "/Kids[" + kids + "]>>");
  return "<</Type/Catalog/Pages " + CPdfWriter::Reference(pages) + "/AcroForm<</Fields[" + fields +
         "]/NeedAppearances true/DA(/Helv 0 Tf 0 g)/DR<</Font<</Helv " + font + ">>>>>>>>";
}

std::string Rect(int index) {
  const int cell = index % kWidgetsPerPage;
  const int x = 20 + cell % 20 * 28;
  const int y = 20 + cell / 20 * 28;
  return "/Rect[" + std::to_string(x) + ' ' + std::to_string(y) + ' ' + std::to_string(x + 24) + ' ' +
         std::to_string(y + 20) + "]";
}

std::string MakeChain(int levels, bool widgetOnEachLevel) {
  std::ostringstream out;
  CPdfWriter pdf(out);
  const int pages = pdf.Reserve();
  std::vector<int> fields(levels);
  for (int& field : fields) field = pdf.Reserve();
  std::vector<int> widgets;
  for (int level = 0; level < levels; ++level) {
    const bool hasWidget = widgetOnEachLevel || level + 1 == levels;
    if (hasWidget) {
      widgets.push_back(pdf.Add("<</Type/Annot/Subtype/Widget/F 4" + Rect(level) + "/Parent " +
                                CPdfWriter::Reference(fields[level]) + ">>"));
    }
    std::string body = "<</T(f" + std::to_string(level) + ")";
    if (level == 0) body += "/FT/Tx";
    if (level % 3 == 0) body += "/V(v" + std::to_string(level) + ")";
    if (level % 5 == 0) body += "/DA(/Helv " + std::to_string(6 + level % 7) + " Tf 0 g)";
    if (level % 7 == 0) body += "/Q " + std::to_string(level % 3);
    if (level > 0) body += "/Parent " + CPdfWriter::Reference(fields[level - 1]);
    body += "/Kids[";
    if (hasWidget) body += CPdfWriter::Reference(widgets.back()) + ' ';
    if (level + 1 < levels) body += CPdfWriter::Reference(fields[level + 1]);
    pdf.Write(fields[level], body + "]>>");
  }
  return pdf.Finish(pdf.Add(FinishDocument(pdf, widgets, pages, CPdfWriter::Reference(fields.front()))))
             ? out.str()
             : std::string();
}

// The widgets are the kids of each of the fields, and name the last of them as their Parent.
std::string MakeWide(int count, int fieldCount) {
  std::ostringstream out;
  CPdfWriter pdf(out);
  const int pages = pdf.Reserve();
  std::vector<int> fields(fieldCount);
  for (int& field : fields) field = pdf.Reserve();
  std::vector<int> widgets;
  std::string kids;
  for (int index = 0; index < count; ++index) {
    widgets.push_back(pdf.Add("<</Type/Annot/Subtype/Widget/F 4" + Rect(index) + "/Parent " +
                              CPdfWriter::Reference(fields.back()) + ">>"));
    kids += CPdfWriter::Reference(widgets.back()) + ' ';
  }
  std::string listed;
  for (const int field : fields) {
    pdf.Write(field, "<</T(wide" + std::to_string(field) + ")/FT/Tx/V(all the same)/Kids[" + kids + "]>>");
    listed += CPdfWriter::Reference(field) + ' ';
  }
  return pdf.Finish(pdf.Add(FinishDocument(pdf, widgets, pages, listed))) ? out.str() : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> deep = {1000, 10000, 20000};
  std::vector<int> wide = {50000};
  if (!Bench::ReadCountOptions(argc, argv, {{"--deep=", &deep}, {"--wide=", &wide}})) {
    std::fputs("usage: bench_field_trees [--deep=1000,10000,20000] [--wide=50000]\n", stderr);
    return 2;
  }
  QuarnelInitialize();
  std::printf("load average %s\n", Bench::LoadAverage().c_str());
  bool converted = true;
  for (const int levels : deep) {
    converted = Bench::MeasureConversion("levels, one widget    ", levels, MakeChain(levels, false)) && converted;
    converted = Bench::MeasureConversion("levels, widget on each", levels, MakeChain(levels, true)) && converted;
  }
  for (const int count : wide) {
    converted = Bench::MeasureConversion("widgets of one field    ", count, MakeWide(count, 1)) && converted;
    converted = Bench::MeasureConversion("widgets of two fields   ", count, MakeWide(count, 2)) && converted;
  }
  QuarnelUnInitialize();
  return converted ? 0 : 1;
}
