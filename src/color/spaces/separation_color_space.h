// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "color/spaces/tint_color_space.h"

namespace PDF {

// [/Separation name alternate tintTransform]. Whatever the array says, All paints with black ink and None with none.
class CSeparationColorSpace final : public CTintColorSpace, public DOC::ISeparationColorSpace {
 public:
  CSeparationColorSpace(CColorSpaceStore& store, const CObjectPtr& array);

  DOC::TColorSpaceFamily GetFamily() const override { return DOC::TColorSpaceFamily::eSeparation; }
  bool IsGray() const override { return m_tintTransform && CTintColorSpace::IsGray(); }
  bool IsColor() const override { return m_tintTransform && CTintColorSpace::IsColor(); }
};

}  // namespace PDF
