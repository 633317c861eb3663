// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "pdf/content/graphics_state.h"

namespace PDF {

// What the copy of a form can take over from the state of the place that draws it. A stand-in (a hatching, an outlined
// line, text emulated by a stroke) writes again the line style, stroking colour and text rendering mode that the
// content inherits, and hatches at the scale that it inherits. Text in the font that the content inherits is written
// for that font, whose codes and widths the output may have changed. A move to the next line is written as the distance
// of the leading that the content inherits. Glyphs drawn as outlines, and the numbers and positions that stand for
// glyphs left out, are placed by the spacings, scaling and rise that it inherits. A text rendering mode that the copy
// writes again, or that hides text in a colour too faint to show, follows from the mode that it inherits. The size of
// the font counts only where the copy writes a length from it: such placements, the stroke that emulates text, and text
// at size 0, which is written invisible.
enum class TInheritedStyle : uint8_t {
  None = 0,
  StandIn = 1 << 0,
  Font = 1 << 1,
  Leading = 1 << 2,
  TextPlacement = 1 << 3,
  RenderingMode = 1 << 4,
  FontSize = 1 << 5,
};

constexpr TInheritedStyle operator|(TInheritedStyle a, TInheritedStyle b) {
  return static_cast<TInheritedStyle>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool Includes(TInheritedStyle set, TInheritedStyle part) {
  return (static_cast<uint8_t>(set) & static_cast<uint8_t>(part)) != 0;
}

// Those parts of the state of a place: another place that differs in them needs another copy.
struct CInheritedStyle {
  static CInheritedStyle Of(const CGraphicsState& state, TInheritedStyle parts) {
    CInheritedStyle style{.parts = parts};
    if (Includes(parts, TInheritedStyle::StandIn)) {
      style.lineWidth = state.lineWidth;
      style.dash = state.dash;
      style.strokeSpace = state.stroke.colorSpace;
      style.strokeColor = state.stroke.color;
      style.strokePattern = state.stroke.pattern;
      style.textRenderingMode = state.textRenderingMode;
      style.scale = {state.ctm.a, state.ctm.b, state.ctm.c, state.ctm.d, 0, 0};
    }
    if (Includes(parts, TInheritedStyle::Font)) style.font = state.font;
    if (Includes(parts, TInheritedStyle::FontSize)) style.fontSize = state.fontSize;
    if (Includes(parts, TInheritedStyle::Leading)) style.leading = state.leading;
    if (Includes(parts, TInheritedStyle::RenderingMode)) style.textRenderingMode = state.textRenderingMode;
    if (Includes(parts, TInheritedStyle::TextPlacement)) {
      style.charSpacing = state.charSpacing;
      style.wordSpacing = state.wordSpacing;
      style.horizontalScaling = state.horizontalScaling;
      style.textRise = state.textRise;
      style.textRenderingMode = state.textRenderingMode;
    }
    return style;
  }
  bool operator==(const CInheritedStyle& other) const = default;

  TInheritedStyle parts = TInheritedStyle::None;
  double lineWidth = 1;
  CDashPattern dash;
  const CColorSpace* strokeSpace = nullptr;
  DOC::CColor strokeColor;
  CObjectPtr strokePattern;
  int textRenderingMode = 0;
  CTransformMatrix scale;
  const CFont* font = nullptr;
  double fontSize = 1;
  double leading = 0;
  double charSpacing = 0;
  double wordSpacing = 0;
  double horizontalScaling = 1;
  double textRise = 0;
};

}  // namespace PDF
