// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

// What programs that we did not write make of a PDF file. Each takes the bytes of the file.
namespace Support {

// Real documents from Debian packages.
std::string LibtasnManual();
std::string MimeInfoManual();

testing::AssertionResult PassesQpdfCheck(std::string_view pdf);

// All objects as qpdf writes them in its readable form, streams decoded.
std::string DumpObjects(std::string_view pdf);

// The text, according to poppler.
std::string ExtractText(std::string_view pdf);
// The text, according to MuPDF.
std::string ExtractTextWithMuPdf(std::string_view pdf);

struct Rgb {
  uint8_t red, green, blue;
  bool operator==(const Rgb&) const = default;
};

struct PageImage {
  int width = 0;
  int height = 0;
  std::string samples;  // RGB, top row first.

  Rgb At(int x, int y) const;
  bool operator==(const PageImage&) const = default;
};

// A binary PPM of 8-bit samples, as pdftoppm and mutool write it; throws for anything else.
PageImage ParsePpm(const std::string& ppm);

// The page (counted from 1), according to poppler and to MuPDF.
PageImage RenderWithPoppler(std::string_view pdf, int page = 1, int dpi = 72);
PageImage RenderWithMuPdf(std::string_view pdf, int page = 1, int dpi = 72);

// Whether two renderings differ by no more than colour management and anti-aliasing explain.
testing::AssertionResult LookAlike(const PageImage& a, const PageImage& b);

}  // namespace Support
