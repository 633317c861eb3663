// SPDX-License-Identifier: Apache-2.0
// Converts a document whose pages each embed their own copy of one TrueType program, as some writers make them, and
// prints the time per copy and the peak memory. Each copy is read, checked in the input and checked again in the
// output, so the time goes mostly to reading glyphs; the memory grows with the copies, which the conversion of fonts
// holds together.
//
//   bench_font_copies [--copies=200] [--repeat=3] [FONT]    FONT a TrueType file (default: DejaVu Sans)

#include <quarnel/quarnel.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/documents.h"
#include "support/measure.h"
#include "support/options.h"
#include "support/pdf_writer.h"

namespace {

using namespace Bench;

constexpr std::string_view kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string MakeDocument(std::string_view program, int copies) {
  std::ostringstream out;
  CPdfWriter pdf(out);
  const int pageTree = pdf.Reserve();
  const std::string deflated = Deflate(program);
  std::string widths;
  for (int code = 32; code <= 126; ++code) widths += "600 ";
  std::string kids;
  for (int copy = 0; copy < copies; ++copy) {
    const int file = pdf.AddStream("/Filter/FlateDecode/Length1 " + std::to_string(program.size()), deflated);
    const int descriptor = pdf.Add(
        "<</Type/FontDescriptor/FontName/DejaVuSans/Flags 32/FontBBox[-1021 -463 1793 1232]/ItalicAngle 0/Ascent 928"
        "/Descent -236/CapHeight 729/StemV 80/FontFile2 " +
        CPdfWriter::Reference(file) + ">>");
    const int font =
        pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/DejaVuSans/FirstChar 32/LastChar 126/Widths[" + widths +
                "]/Encoding/WinAnsiEncoding/FontDescriptor " + CPdfWriter::Reference(descriptor) + ">>");
    const int contents = pdf.AddStream({}, "BT /F1 12 Tf 72 700 Td (Page " + std::to_string(copy + 1) + ") Tj ET");
    const int page = pdf.Add("<</Type/Page/Parent " + CPdfWriter::Reference(pageTree) +
                             "/MediaBox[0 0 612 792]/Resources<</Font<</F1 " + CPdfWriter::Reference(font) +
                             ">>>>/Contents " + CPdfWriter::Reference(contents) + ">>");
    kids += CPdfWriter::Reference(page) + ' ';
  }
  pdf.Write(pageTree, "<</Type/Pages/Count " + std::to_string(copies) + "/Kids[" + kids + "]>>");
  pdf.Finish(pdf.Add("<</Type/Catalog/Pages " + CPdfWriter::Reference(pageTree) + ">>"));
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  int copies = 200;
  int repeat = 3;
  std::string fontPath(kDefaultFont);
  for (const std::string_view argument : std::vector<std::string_view>(argv + 1, argv + argc)) {
    if (ReadNumberOption(argument, "--copies=", copies) || ReadNumberOption(argument, "--repeat=", repeat)) continue;
    if (argument.starts_with("--")) {
      std::fprintf(stderr, "usage: bench_font_copies [--copies=200] [--repeat=3] [FONT]\n");
      return 2;
    }
    fontPath = argument;
  }
  std::ifstream file(fontPath, std::ios::binary);
  const std::string program((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (program.empty()) {
    std::fprintf(stderr, "cannot read %s\n", fontPath.c_str());
    return 1;
  }
  const std::string input = MakeDocument(program, copies);
  const long before = PeakKilobytes();

  QuarnelInitialize();
  TQuarnelConverter* converter = QuarnelCreateObject();
  std::printf("load average %s\n", LoadAverage().c_str());
  double best = 0;
  bool converted = true;
  for (int run = 0; run < repeat && converted; ++run) {
    const double start = ThreadSeconds();
    std::string error;
    converted = ConvertInMemory(converter, input, &error);
    const double seconds = ThreadSeconds() - start;
    if (!converted) std::fprintf(stderr, "conversion failed: %s\n", error.c_str());
    if (run == 0 || seconds < best) best = seconds;
  }
  QuarnelDestroyObject(converter);
  QuarnelUnInitialize();
  if (!converted) return 1;
  std::printf(
      "%d copies of a %zu-byte program: %.3f s, %.2f ms each; peak memory %ld KB beyond the %ld KB of the input\n",
      copies, program.size(), best, best * 1000 / copies, PeakKilobytes() - before, before);
  return 0;
}
