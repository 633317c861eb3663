// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <span>

#include "fonts/formats/cff/font_set.h"
#include "fonts/formats/type1/type1_font.h"

namespace CFF {

// A multiple-master font whose first two axes are weight and width, as the source of substitute fonts.
class CPFB_MM final : public PFB::CPFB {
 public:
  struct Design {
    double weight;
    double width;
    double italicAngle;
  };

  // Adds an instance to a new font set; false for a font without masters. With `glyphWidths`, one per glyph and 0 where
  // any will do, each glyph takes the place on the width axis that comes closest, and is centred in its width.
  bool CreateInstance(CCFF& target, const Design& design, std::span<const double> glyphWidths = {});

 private:
  void CopyValues(CDictionary& instance, const Design& design) const;
  void BlendValues(CDictionary& instance) const;
  void FitWeightVector(size_t glyph, double weight, double advance);
};

// Turns a font whose charstrings blend into a plain one that draws what it drew with its present weights. False, with
// the font unchanged, when a glyph becomes too large.
bool FlattenBlends(PFB::CPFB& font);

}  // namespace CFF
