// SPDX-License-Identifier: Apache-2.0
#include "render/pdf/text_run.h"

#include "fonts/formats/encodings/encoding.h"
#include "fonts/pdf/font.h"

namespace PDF {
namespace {

// Splits the strings of composite fonts into codes and computes how far each code or number moves
// the pen. Text layout reads a code first and then passes its CID and space flag to the advance.
constexpr double kThousandth = 0.001;

}  // namespace

CCompositeCode ReadCompositeCode(const CEncoding& encoding, std::string_view bytes, size_t& position) {
  const auto first = static_cast<uint8_t>(bytes[position++]);
  uint32_t found = encoding.GetCID1(first);
  // A byte 32 that only begins a two-byte code has no CID of its own and gets no word spacing.
  const bool isSpace = first == ' ' && IsMappedCID(found);
  if (!IsMappedCID(found) && encoding.BeginsLongerCodes(first)) {
    found = position < bytes.size()
                ? encoding.GetCID2(static_cast<uint16_t>(first << 8 | static_cast<uint8_t>(bytes[position++])))
                : 0;
  }
  return {static_cast<uint16_t>(IsMappedCID(found) ? found : 0), isSpace};
}

double SimpleAdvance(const PDFDOC::CTextState& text, double widthInGlyphUnits, double unitsScale, uint8_t code) {
  // Horizontal scaling covers the spacing too: a width of 500 at scale 0.001 and size 12 with
  // character spacing 1 gives 7, or 3.5 at a scaling of 0.5.
  return (widthInGlyphUnits * unitsScale * text.fontSize + text.charSpacing + (code == ' ' ? text.wordSpacing : 0)) *
         text.horizontalScaling;
}

CPoint CompositeAdvance(CFont& font, const PDFDOC::CTextState& text, uint16_t cid, bool isSpace, bool vertical) {
  const double spacing = text.charSpacing + (isSpace ? text.wordSpacing : 0);
  if (vertical) return {0, font.GetVerticalAdvance(cid) * kThousandth * text.fontSize + spacing};
  return {(font.GetWidth(cid) * kThousandth * text.fontSize + spacing) * text.horizontalScaling, 0};
}

CPoint NumberAdvance(const PDFDOC::CTextState& text, double number, bool vertical) {
  // At size 10, the number 120 moves the pen by -1.2.
  const double move = -number * kThousandth * text.fontSize;
  return vertical ? CPoint{0, move} : CPoint{move * text.horizontalScaling, 0};
}

}  // namespace PDF
