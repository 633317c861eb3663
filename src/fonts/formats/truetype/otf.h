// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "fonts/formats/truetype/ttf.h"

namespace OTF {

// The outlines and the vertical origins, both held as bytes.
class COTF_CFF : public TTF::CTable {};
class COTF_VORG : public TTF::CTable {};

// An OpenType font with CFF outlines. Its tables are written once they are listed with SetTable.
class COTF : public TTF::CTTF {
 public:
  COTF() {
    sfntVersion = versionToWrite = TTF::kSfntOpenType;
    AddKnownTable(TTF::MakeTag("CFF "), cff);
  }

  COTF_CFF cff;
  COTF_VORG vorg;
};

}  // namespace OTF
