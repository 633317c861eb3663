// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

#include "pdf/document/document.h"
#include "render/pdf/renderer_document.h"
#include "support/judges.h"

// Renders whole pages with the renderer, and compares them with poppler's renderings.
namespace PDF {

// The page (counted from 1) at the resolution, as its crop box shows it after /Rotate, on white. Annotations are not
// drawn. The flags are those of CImageRendererParams.
Support::PageImage RenderPage(CDocument& document, int page, double dpi,
                              uint32_t flags = CImageRendererParams::kNoHinting);
// The same with all the rendering parameters.
Support::PageImage RenderPage(CDocument& document, int page, double dpi, const CImageRendererParams& params);

// The same page according to poppler, at 144 dots per inch.
Support::PageImage RenderWithPopplerAt144(std::string_view pdf, int page = 1);

// How far two renderings of one page lie apart, measured on the means of blocks of 8 x 8 pixels.
struct CBlockComparison {
  // The mean over the blocks of the largest difference of a channel's means.
  double meanDifference = 0;
  // The share of blocks whose difference is above 48.
  double shareAbove48 = 0;
  bool sizesMatch = false;

  bool IsClose() const { return sizesMatch && meanDifference < 3 && shareAbove48 < 0.01; }
};

CBlockComparison CompareBlocks(const Support::PageImage& a, const Support::PageImage& b);

// Writes a rendering as a PPM file, to look at.
void WritePpm(const Support::PageImage& image, const std::string& path);

}  // namespace PDF
