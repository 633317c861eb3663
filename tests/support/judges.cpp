// SPDX-License-Identifier: Apache-2.0
#include "support/judges.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/command.h"
#include "support/files.h"

namespace Support {

PageImage ParsePpm(const std::string& ppm) {
  std::istringstream header(ppm);
  PageImage image;
  std::string magic;
  int maxValue = 0;
  if (!(header >> magic >> image.width >> image.height >> maxValue) || magic != "P6") {
    throw std::runtime_error("the page was not rendered");
  }
  // Exactly one whitespace byte parts the header from the samples, which may themselves begin with
  // a byte that looks like whitespace. For "P6 2 1 255" and a newline, tellg gives 10 and the
  // samples start at 11.
  image.samples = ppm.substr(static_cast<size_t>(header.tellg()) + 1);
  return image;
}

namespace {

int Distance(Rgb a, Rgb b) {
  // The largest difference in one channel counts, not the sum: white against (200, 250, 255) gives
  // 55.
  return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

}  // namespace

std::string LibtasnManual() { return ReadFile("/usr/share/doc/libtasn1-doc/libtasn1.pdf"); }

std::string MimeInfoManual() { return ReadFile("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"); }

testing::AssertionResult PassesQpdfCheck(std::string_view pdf) {
  const CTempDir dir;
  const CommandResult result = RunCommand("qpdf --check " + dir.Write("file.pdf", pdf));
  // qpdf exits with 3 for mere warnings, so a file that draws warnings fails here too.
  if (result.status == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << result.output << result.errors;
}

std::string DumpObjects(std::string_view pdf) {
  const CTempDir dir;
  // Warnings do not fail this command, so that a file with slight damage can still be dumped. The
  // folder lives until the return, after qpdf has read the file.
  return OutputOf("qpdf --warning-exit-0 --qdf --object-streams=disable " + dir.Write("file.pdf", pdf) + " -");
}

std::string ExtractText(std::string_view pdf) { return OutputOf("pdftotext - -", pdf); }

std::string ExtractTextWithMuPdf(std::string_view pdf) {
  const CTempDir dir;
  return OutputOf("mutool draw -q -F txt -o - " + dir.Write("file.pdf", pdf));
}

Rgb PageImage::At(int x, int y) const {
  // Rows follow each other without padding, three bytes a pixel: in an image 200 wide, (1, 2)
  // starts at (2 * 200 + 1) * 3 = 1203. Nothing checks the range, so x and y must lie inside the
  // image.
  const auto pixel = Bytes(samples).subspan((static_cast<size_t>(y) * width + x) * 3, 3);
  return {pixel[0], pixel[1], pixel[2]};
}

PageImage RenderWithPoppler(std::string_view pdf, int page, int dpi) {
  return ParsePpm(
      OutputOf("pdftoppm -singlefile -f " + std::to_string(page) + " -r " + std::to_string(dpi) + " -", pdf));
}

PageImage RenderWithMuPdf(std::string_view pdf, int page, int dpi) {
  const CTempDir dir;
  return ParsePpm(OutputOf("mutool draw -q -F ppm -o - -r " + std::to_string(dpi) + ' ' + dir.Write("file.pdf", pdf) +
                           ' ' + std::to_string(page)));
}

testing::AssertionResult LookAlike(const PageImage& a, const PageImage& b) {
  constexpr int kVisibleStep = 48;
  constexpr double kToleratedShareOfInk = 0.05;
  constexpr Rgb kPaper{255, 255, 255};

  if (a.width != b.width || a.height != b.height) return testing::AssertionFailure() << "the sizes differ";
  int inked = 0;
  int changed = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      // A pixel counts as inked when either image has ink there, so ink that one renderer leaves
      // out still enters the total.
      inked += std::max(Distance(a.At(x, y), kPaper), Distance(b.At(x, y), kPaper)) > kVisibleStep;
      changed += Distance(a.At(x, y), b.At(x, y)) > kVisibleStep;
    }
  }
  // The tolerance is relative to the ink, not the page area, so a sparse page is not excused by
  // its white: 1000 inked pixels allow 50 changed ones. Two blank pages pass with 0 of 0.
  if (changed <= inked * kToleratedShareOfInk) return testing::AssertionSuccess();
  return testing::AssertionFailure() << changed << " of " << inked << " inked pixels differ";
}

}  // namespace Support
