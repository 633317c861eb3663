// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>

#include "pdf/objects/object_ptr.h"

// What the image filters need to know of an image. It is read from the dictionaries alone: building the colour space
// would mean decoding further streams, among which the image itself may be.
namespace PDF {

struct CColorSpaceFacts {
  static CColorSpaceFacts Of(const CObjectPtr& colorSpace);

  std::string_view family;  // In its long form; empty if the space is unknown.
  int familyCode = -1;
  int components = 0;
};

struct CImageFacts {
  // Also takes the abbreviated keys of inline images.
  static CImageFacts Of(const CObjectPtr& image);

  uint32_t width = 0;
  uint32_t height = 0;
  int bitsPerComponent = 0;
  bool hasBitsPerComponent = false;
  CObjectPtr colorSpace;
  CColorSpaceFacts space;
};

}  // namespace PDF
