// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fonts/formats/encodings/encoding.h"
#include "pdf/content/content_operand.h"

namespace PDF {

class CFontRef;
struct CGraphicsState;

// Re-encodes the operands of a text-showing operator as the font pass has decided, and adjusts its numbers so that each
// glyph stays where it was. The results are valid until the next call, which reuses their storage.
class CTextRecoder {
 public:
  // A glyph that has left the text, to be drawn as a path.
  struct COutlinedGlyph {
    size_t code;
    // From the start of the operator, in text space.
    double distance;
  };

  // The font of the state is that of the record. The output font may be null.
  void Recode(TOperands elements, const CGraphicsState& state, const CFontRef& record, CFont* outputFont);
  // Whether a replacement text covers the text of the next calls.
  void SetUnderActualText(bool covered) { m_underActualText = covered; }

  // Empty if no glyph is left.
  TOperands GetOperands() const { return std::span(m_operands).first(m_hasGlyphs ? m_operandCount : 0); }
  std::span<const COutlinedGlyph> GetOutlinedGlyphs() const { return m_outlined; }
  // How far the input moves the pen.
  double GetAdvance() const { return m_advance; }
  // Whether a code was incomplete or had no CID.
  bool HasInvalidCodes() const { return m_hasInvalidCodes; }
  // Whether the numbers depend on the character and word spacing, as where a glyph is left out.
  bool UsesSpacing() const { return m_usesSpacing; }

 private:
  void Gather(TOperands elements);
  CEncoding::Character ReadCharacter(size_t position);
  int32_t Decide(uint32_t cid) const;
  CEncoding::Character EncodeNew(int32_t code) const;
  CCharCode GetOutputCode(const CEncoding::Character& character) const;
  void RecodeCharacter(const CEncoding::Character& character);
  double GetWidth(CFont& font, uint32_t cid) const;
  double GetSpacing(CCharCode code) const;
  // In text space, for a width in the units of the numbers of TJ.
  double GetPenAdvance(double width, CCharCode code) const;
  void Append(CCharCode code);
  void FlushAdjustment();
  CContentOperand& AddOperand();

  const CGraphicsState* m_state = nullptr;
  const CFontRef* m_record = nullptr;
  CFont* m_outputFont = nullptr;
  // Null for a simple font.
  const CEncoding* m_cmap = nullptr;
  // The encoding that the record gives a composite font in place of its own, or null.
  const CEncoding* m_outputCMap = nullptr;

  // All strings of the input as one, and the sum of the numbers before each byte and after the last.
  std::string m_bytes;
  std::vector<double> m_adjustments;
  // Where each string ends in m_bytes: readers decode each string on its own, so no code runs on into the next.
  std::vector<size_t> m_stringEnds;

  std::vector<CContentOperand> m_operands;
  size_t m_operandCount = 0;
  double m_pendingAdjustment = 0;
  std::vector<COutlinedGlyph> m_outlined;
  double m_advance = 0;
  bool m_hasGlyphs = false;
  bool m_hasInvalidCodes = false;
  bool m_usesSpacing = false;
  bool m_underActualText = false;
};

}  // namespace PDF
