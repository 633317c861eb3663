// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/content/graphics_state.h"

namespace PDF {

// What the copy of a form takes from the state of the place that draws it, once a stand-in (a hatching, an outlined
// line, text emulated by a stroke) has made it write again the line style, stroking colour and text rendering mode that
// its content inherits, and the scale at which it hatches. Another place in another such state needs another copy.
struct CInheritedStyle {
  static CInheritedStyle Of(const CGraphicsState& state) {
    const CTransformMatrix& ctm = state.ctm;
    return {state.lineWidth,
            state.dash,
            state.stroke.colorSpace,
            state.stroke.color,
            state.stroke.pattern,
            state.textRenderingMode,
            ctm.a,
            ctm.b,
            ctm.c,
            ctm.d};
  }
  bool operator==(const CInheritedStyle& other) const = default;

  double lineWidth = 1;
  CDashPattern dash;
  const CColorSpace* strokeSpace = nullptr;
  DOC::CColor strokeColor;
  CObjectPtr strokePattern;
  int textRenderingMode = 0;
  // The matrix without its offset.
  double a = 1, b = 0, c = 0, d = 1;
};

}  // namespace PDF
