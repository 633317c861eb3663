// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace PDF {

class CColorSpace;

// The format of the samples that flow into an image filter. Rows start at byte boundaries, and samples are packed with
// the most significant bit first. The colour space must outlive the filter.
struct CImageInfo {
  CColorSpace* colorSpace = nullptr;
  int bitsPerComponent = 0;
  int width = 0;
  int height = 0;
};

}  // namespace PDF
