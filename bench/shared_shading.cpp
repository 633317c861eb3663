// SPDX-License-Identifier: Apache-2.0
// The time of a conversion whose pages, each of its own content, all paint one shading of a sampled function with a
// large table. The analyses of the input and of the output judge the shading on every page that paints it; its table is
// read once for each analysis, not once for each page. Prints the processor time for each page count, which grows with
// the pages, not with the pages times the table.
//
//   bench_shared_shading [PAGES...]    the page counts (default 1 10 100)

#include <quarnel/quarnel.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/documents.h"
#include "support/measure.h"
#include "support/pdf_writer.h"

namespace {

using Bench::CPdfWriter;

// One input and three outputs of a byte each: 3 MB of samples, which deflate to some kilobytes.
constexpr int kTableSize = 1 << 20;

std::string MakeDocument(int pageCount) {
  std::ostringstream out;
  CPdfWriter pdf(out);
  std::string table(3 * kTableSize, '\0');
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char>(i * 7);
  const int function = pdf.AddStream("/FunctionType 0/Domain[0 1]/Range[0 1 0 1 0 1]/Size[" +
                                         std::to_string(kTableSize) + "]/BitsPerSample 8/Filter/FlateDecode",
                                     Bench::Deflate(table));
  const int shading = pdf.Add("<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 200 0]/Extend[true true]/Function " +
                              CPdfWriter::Reference(function) + ">>");
  const int pages = pdf.Reserve();
  std::string kids;
  for (int i = 0; i < pageCount; ++i) {
    kids += CPdfWriter::Reference(pdf.Add(
                "<</Type/Page/Parent " + CPdfWriter::Reference(pages) +
                "/MediaBox[0 0 200 200]/Resources<</Shading<</S " + CPdfWriter::Reference(shading) + ">>>>/Contents " +
                CPdfWriter::Reference(pdf.AddStream("", "q 0 0 200 200 re W n /S sh Q")) + ">>")) +
            " ";
  }
  pdf.Write(pages, "<</Type/Pages/Count " + std::to_string(pageCount) + "/Kids[" + kids + "]>>");
  return pdf.Finish(pdf.Add("<</Type/Catalog/Pages " + CPdfWriter::Reference(pages) + ">>")) ? out.str()
                                                                                             : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1, 10, 100};
  QuarnelInitialize();
  std::printf("load average %s\n", Bench::LoadAverage().c_str());
  int status = 0;
  for (const int count : counts) {
    const std::string document = MakeDocument(count);
    TQuarnelConverter* converter = QuarnelCreateObject();
    std::string error;
    size_t outputSize = 0;
    const double start = Bench::ThreadSeconds();
    const bool converted = !document.empty() && Bench::ConvertInMemory(converter, document, &error, &outputSize);
    std::printf("%6d pages: %.3f s, %zu bytes in, %zu out%s%s\n", count, Bench::ThreadSeconds() - start,
                document.size(), outputSize, converted ? "" : ", failed: ", error.c_str());
    QuarnelDestroyObject(converter);
    if (!converted) status = 1;
  }
  QuarnelUnInitialize();
  return status;
}
