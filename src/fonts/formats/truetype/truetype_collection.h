// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "fonts/formats/truetype/name_table.h"

namespace PDF {

// The faces of a TrueType or OpenType collection file.
class CTrueTypeCollection {
 public:
  struct CFace {
    uint64_t offset;  // Of the table directory.
    uint64_t index;
    TTF::CFontNames names;
  };

  // A stream that is no collection has no faces. The position is undefined afterwards.
  explicit CTrueTypeCollection(TTF::Stream& input);

  const std::vector<CFace>& GetFaces() const { return m_faces; }
  // The first face for an empty name. A miss is traced under `traceComponent` and gives null.
  const CFace* GetFace(std::u16string_view name, const char* traceComponent = "TTCF") const;

 private:
  std::vector<CFace> m_faces;
};

}  // namespace PDF
