// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/geometry/rect.h"
#include "base/geometry/transform_matrix.h"
#include "pdf/content/content_operand.h"
#include "render/pdfdoc/render_state.h"

namespace REN {
class CSurface;
}  // namespace REN

namespace PDF {

class CEncoding;
class CFont;
class CImageRendererFont;

// One code of a composite font's string (ISO 32000-1, 9.7.6.2).
struct CCompositeCode {
  uint16_t cid = 0;
  // A one-byte code 32: word spacing applies to it.
  bool isSpace = false;
};

// Reads the code at `position` and moves past it. A byte that maps to no CID starts a two-byte code; one that begins
// at the last byte shows CID 0.
CCompositeCode ReadCompositeCode(const CEncoding& encoding, std::string_view bytes, size_t& position);

// How far a code of a simple font moves the pen, in text space: its width in glyph units and the text state's
// spacing.
double SimpleAdvance(const PDFDOC::CTextState& text, double widthInGlyphUnits, double unitsScale, uint8_t code);
// How far a code of a composite font moves the pen, in text space: the CID's advance in the writing direction and the
// text state's spacing, word spacing for a one-byte space only.
CPoint CompositeAdvance(CFont& font, const PDFDOC::CTextState& text, uint16_t cid, bool isSpace, bool vertical);
// How far a number of a TJ array moves the pen, in text space: back along the writing direction by thousandths of the
// font size, scaled horizontally in horizontal writing only.
CPoint NumberAdvance(const PDFDOC::CTextState& text, double number, bool vertical);

class CResources;

// One text-showing operation, as text painting lays it out and Type 3 text draws it.
struct CTextRun {
  CResources& resources;
  const PDFDOC::CGraphicsState& glyphState;
  TOperands elements;
  // Moves as Type 3 glyphs advance.
  CTransformMatrix textMatrix;
  const PDFDOC::CTextState& text;
  const PDFDOC::CPaint& fill;
  const PDFDOC::CPaint& stroke;
  const PDFDOC::CLineStyle& lineStyle;
  bool addToClip = false;
  double flatness = 1;
  const PDFDOC::CCompositingState& general;
  CImageRendererFont& font;

  bool fills = false;
  bool strokes = false;
  bool paintNeeded = false;
  REN::CSurface* softMask = nullptr;
  const uint8_t* transferTable = nullptr;
  // The advance so far, in text space.
  double dx = 0;
  double dy = 0;

  // The glyphs laid out, where paint is needed.
  struct CGlyph {
    double x = 0;
    double y = 0;
    uint16_t index = 0;
    bool rotated = false;
  };
  std::vector<CGlyph> glyphs;
};

}  // namespace PDF
