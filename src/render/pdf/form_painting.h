// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

#include "render/ren/span_generator.h"
#include "render/ren/surface.h"

namespace PDF {

// The user mark of a form that is not drawn while the rendering parameters skip marked forms.
struct TSkippedForm {};

// The pixels of a group rendered aside, placed at (x0, y0) of the target: alpha and shape scaled by the span's
// coverage, the colour converted into the target's space.
class CXObjectSpanGenerator final : public REN::CSpanGenerator {
 public:
  CXObjectSpanGenerator(REN::ISurface& target, ZEB::CObjectPtr<REN::ISurface> group, uint32_t x0, uint32_t y0);

  std::span<const uint8_t> Generate(int32_t y, const REN::TSpan& span) override;

 private:
  ZEB::CObjectPtr<REN::ISurface> m_group;
  uint32_t m_x0;
  uint32_t m_y0;
  size_t m_targetPixelSize;
  std::vector<uint8_t> m_pixels;
};

}  // namespace PDF
