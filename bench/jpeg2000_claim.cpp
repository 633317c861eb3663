// SPDX-License-Identifier: Apache-2.0
// Converts a page of a few hundred bytes whose JPEG 2000 image claims SIDE x SIDE samples in a single tile, and gives
// the time and the peak memory that its decoding costs. At PDF/A-1 the image is decoded in full to be coded anew.
//
//   bench_jpeg2000_claim [--side=20000] [--compliance=5121]    COMPLIANCE as a decimal code: 5121 is PDF/A-1b
//                                                              (0x1401), 5889 PDF/A-2b (0x1701)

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

using namespace Bench;

// A code stream of 64 x 64 samples of the middle value, which code as nothing at all whatever the size, made by
// OpenJPEG; Side patches its image and tile size.
constexpr unsigned char kFlatCodeStream[] = {
    0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x29, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x07, 0x01, 0x01, 0xFF, 0x52, 0x00, 0x0C, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x05, 0x04, 0x04, 0x00, 0x01, 0xFF, 0x5C, 0x00, 0x13, 0x40, 0x40, 0x48, 0x48, 0x50,
    0x48, 0x48, 0x50, 0x48, 0x48, 0x50, 0x48, 0x48, 0x50, 0x48, 0x48, 0x50, 0xFF, 0x90, 0x00, 0x0A, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x01, 0xFF, 0x93, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF, 0xD9};
// Where the SIZ marker gives the image's width and height, and the tile's.
constexpr size_t kExtents[] = {8, 12, 24, 28};

std::string CodeStream(uint32_t side) {
  std::string data(std::begin(kFlatCodeStream), std::end(kFlatCodeStream));
  for (const size_t at : kExtents) {
    for (size_t i = 0; i < 4; ++i) data[at + i] = static_cast<char>(side >> (24 - 8 * i));
  }
  return data;
}

std::string MakeDocument(uint32_t side) {
  std::ostringstream out;
  CPdfWriter pdf(out);
  const std::string size = std::to_string(side);
  const int image = pdf.AddStream("/Type/XObject/Subtype/Image/Width " + size + "/Height " + size + "/Filter/JPXDecode",
                                  CodeStream(side));
  const int content = pdf.AddStream({}, "q 200 0 0 200 0 0 cm /Im0 Do Q");
  const int pages = pdf.Reserve();
  const int page = pdf.Add("<</Type/Page/Parent " + CPdfWriter::Reference(pages) +
                           "/MediaBox[0 0 200 200]/Resources<</XObject<</Im0 " + CPdfWriter::Reference(image) +
                           ">>>>/Contents " + CPdfWriter::Reference(content) + ">>");
  pdf.Write(pages, "<</Type/Pages/Kids[" + CPdfWriter::Reference(page) + "]/Count 1>>");
  pdf.Finish(pdf.Add("<</Type/Catalog/Pages " + CPdfWriter::Reference(pages) + ">>"));
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t side = 20000;
  uint32_t compliance = ePDFA1b;
  for (const std::string_view argument : std::vector<std::string_view>(argv + 1, argv + argc)) {
    if (!ReadNumberOption(argument, "--side=", side) && !ReadNumberOption(argument, "--compliance=", compliance)) {
      std::fputs("usage: bench_jpeg2000_claim [--side=20000] [--compliance=5121]\n", stderr);
      return 2;
    }
  }
  const std::string input = MakeDocument(side);
  std::printf("load average %s\n", LoadAverage().c_str());
  QuarnelInitialize();
  TQuarnelConverter* converter = QuarnelCreateObject();
  QuarnelSetCompliance(converter, compliance);
  const double began = WallSeconds();
  std::string error;
  const bool converted = ConvertInMemory(converter, input, &error);
  std::printf("%zu bytes claiming %u x %u samples: %s in %.1f s (%.1f s of processor time), peak memory %.0f MB\n",
              input.size(), side, side, converted ? "converted" : error.c_str(), WallSeconds() - began,
              ProcessSeconds(), static_cast<double>(PeakKilobytes()) / 1024);
  QuarnelDestroyObject(converter);
  QuarnelUnInitialize();
  return converted ? 0 : 1;
}
