#include "render/pdf/text_run.h"

#include "fonts/formats/encodings/encoding.h"

namespace PDF {

CCompositeCode ReadCompositeCode(const CEncoding& encoding, std::string_view bytes, size_t& position) {
  const auto first = static_cast<uint8_t>(bytes[position++]);
  uint32_t found = encoding.GetCID1(first);
  const bool isSpace = first == ' ' && IsMappedCID(found);
  if (!IsMappedCID(found)) {
    found = position < bytes.size()
                ? encoding.GetCID2(static_cast<uint16_t>(first << 8 | static_cast<uint8_t>(bytes[position++])))
                : 0;
  }
  return {static_cast<uint16_t>(IsMappedCID(found) ? found : 0), isSpace};
}

double SimpleAdvance(const PDFDOC::CTextState& text, double widthInGlyphUnits, double unitsScale, uint8_t code) {
  return (widthInGlyphUnits * unitsScale * text.fontSize + text.charSpacing + (code == ' ' ? text.wordSpacing : 0)) *
         text.horizontalScaling;
}

}  // namespace PDF
