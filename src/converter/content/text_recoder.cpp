// SPDX-License-Identifier: Apache-2.0
#include "converter/content/text_recoder.h"

#include <algorithm>
#include <cmath>

#include "base/bytes.h"
#include "converter/content/text_rendering_mode.h"
#include "converter/fonts/code_text.h"
#include "converter/fonts/font_records.h"
#include "fonts/pdf/font.h"
#include "pdf/content/graphics_state.h"

namespace PDF {
namespace {

constexpr double kUnitsPerEm = 1000;
constexpr double kNegligibleAdjustment = 0.5;
constexpr uint32_t kNotdef = 0;
// ISO 32000-1, 9.3.3: the one code that word spacing applies to.
constexpr CCharCode kWordSpace = {' ', 1};

}  // namespace

void CTextRecoder::Recode(TOperands elements, const CGraphicsState& state, const CFontRef& record, CFont* outputFont) {
  m_state = &state;
  m_record = &record;
  m_outputFont = outputFont ? outputFont : state.font;
  m_cmap = state.compositeFont ? state.font->GetEncoding() : nullptr;
  m_outputCMap = m_cmap ? record.encoding.get() : nullptr;
  m_operandCount = 0;
  m_pendingAdjustment = m_advance = 0;
  m_outlined.clear();
  m_hasGlyphs = m_hasInvalidCodes = m_usesSpacing = false;
  Gather(elements);

  const auto adjust = [this](double adjustment) {
    m_pendingAdjustment += adjustment;
    m_advance += m_state->GetAdjustmentAdvance(adjustment);
  };
  adjust(m_adjustments[0]);
  for (size_t position = 0; position < m_bytes.size();) {
    const CEncoding::Character character = ReadCharacter(position);
    RecodeCharacter(character);
    for (int i = 0; i < character.code.length; ++i) adjust(m_adjustments[++position]);
  }
  FlushAdjustment();
}

void CTextRecoder::Gather(TOperands elements) {
  m_bytes.clear();
  m_adjustments.assign(1, 0);
  m_stringEnds.clear();
  for (const CContentOperand& element : elements) {
    if (element.IsString()) {
      m_bytes += element.text;
      m_adjustments.resize(m_bytes.size() + 1);
      m_stringEnds.push_back(m_bytes.size());
    } else {
      m_adjustments.back() += element.real;
    }
  }
}

CEncoding::Character CTextRecoder::ReadCharacter(size_t position) {
  const auto first = static_cast<uint8_t>(m_bytes[position]);
  const uint32_t cid = m_cmap ? m_cmap->GetCID1(first) : first;
  if (IsMappedCID(cid) || !m_cmap->BeginsLongerCodes(first)) return {{first, 1}, cid};
  const size_t end = *std::ranges::upper_bound(m_stringEnds, position);
  if (m_cmap->HasLongCodes()) {
    const std::string_view rest = std::string_view(m_bytes).substr(position, end - position);
    if (const auto longer = m_cmap->ReadLongCharacter(ZEB::AsBytes(rest))) return *longer;
  }

  // A code cut short by the end of its string is completed with a zero byte. Readers show it as .notdef (ISO 32000-1,
  // 9.7.6.3), never as the CID that the completed code would have, which is a glyph the input does not show.
  const bool isCutShort = position + 1 == end;
  if (isCutShort) {
    m_hasInvalidCodes = true;
    m_bytes.insert(end, 1, '\0');
    m_adjustments.insert(m_adjustments.begin() + static_cast<std::ptrdiff_t>(end) + 1, 0);
    for (size_t& later : m_stringEnds) later += later >= end ? 1 : 0;
  }
  const auto code = static_cast<uint16_t>(first << 8 | static_cast<uint8_t>(m_bytes[position + 1]));
  const CEncoding::Character character = {{code, 2}, isCutShort ? kNoCode : m_cmap->GetCID2(code)};
  if (!IsMappedCID(character.cid)) m_hasInvalidCodes = true;
  return character;
}

// A new code, or one of the special targets of CFontRef.
int32_t CTextRecoder::Decide(uint32_t cid) const {
  const int mode = m_state->textRenderingMode;
  int32_t target = static_cast<int32_t>(cid);
  if (cid == kNotdef || cid < m_record->codeCount) {
    target = m_record->GetRemap(cid);
    if (target >= 0 && !m_underActualText && m_record->IsMarkedWhereUncovered(cid)) {
      target = CFontRef::Marked(static_cast<size_t>(target));
    }
  } else if (mode != TextMode::kInvisible && !IsUsableUnicode(GetCodeText(m_state->font->GetToUnicode(), cid), cid)) {
    target = CFontRef::Marked(kNotdef);
  }
  // Outlines cannot join the clipping path of a text object.
  return CFontRef::IsMarked(target) && TextMode::Clips(mode) ? CFontRef::GetMarkedCode(target) : target;
}

// The code has length 0 if the font cannot express it. It is one of the encoding that the output font has.
CEncoding::Character CTextRecoder::EncodeNew(int32_t code) const {
  const auto value = static_cast<uint16_t>(code);
  if (!m_cmap) return {{value, 1}, value};
  const CEncoding* cmap = m_outputCMap ? m_outputCMap : m_cmap;
  if (value <= UINT8_MAX) {
    if (const uint32_t cid = cmap->GetCID1(static_cast<uint8_t>(value)); IsMappedCID(cid)) return {{value, 1}, cid};
  }
  const uint32_t cid = cmap->GetCID2(value);
  return IsMappedCID(cid) ? CEncoding::Character{{value, 2}, cid} : CEncoding::Character();
}

// The code itself, unless the output font's encoding reads it as another CID: then the code that it has for the CID.
CCharCode CTextRecoder::GetOutputCode(const CEncoding::Character& character) const {
  if (!m_outputCMap) return character.code;
  std::string bytes;
  for (int shift = 8 * (character.code.length - 1); shift >= 0; shift -= 8)
    bytes += static_cast<char>(character.code.value >> shift);
  const CEncoding::Character read = m_outputCMap->ReadCharacter(ZEB::AsBytes(bytes));
  if (read.code == character.code && read.cid == character.cid) return character.code;
  const CCharCode code = m_outputCMap->EncodeCode(static_cast<uint16_t>(character.cid));
  return code.length != 0 ? code : character.code;
}

void CTextRecoder::RecodeCharacter(const CEncoding::Character& character) {
  const bool isMapped = IsMappedCID(character.cid);
  const uint32_t cid = isMapped ? character.cid : kNotdef;
  const double width = GetWidth(*m_state->font, cid);
  const double advance = width + GetSpacing(character.code);
  const auto own = isMapped ? m_record->cidsOfSharedCodes.find({character.code.length, character.code.value})
                            : m_record->cidsOfSharedCodes.end();
  const int32_t target = Decide(own != m_record->cidsOfSharedCodes.end() ? own->second : cid);

  if (isMapped && target == static_cast<int32_t>(cid)) {
    const CCharCode written = GetOutputCode(character);
    Append(written);
    m_pendingAdjustment += GetSpacing(written) - GetSpacing(character.code);
    m_usesSpacing |= (written == kWordSpace) != (character.code == kWordSpace);
    if (cid < m_record->widthCorrections.size()) m_pendingAdjustment += m_record->widthCorrections[cid];
  } else if (const CEncoding::Character replacement = target >= 0 ? EncodeNew(target) : CEncoding::Character();
             replacement.code.length > 0) {
    Append(replacement.code);
    m_pendingAdjustment += GetWidth(*m_outputFont, replacement.cid) + GetSpacing(replacement.code) - advance;
    m_usesSpacing |= (replacement.code == kWordSpace) != (character.code == kWordSpace);
  } else {
    m_pendingAdjustment -= advance;
    m_usesSpacing = true;
    if (CFontRef::IsMarked(target))
      m_outlined.push_back({static_cast<size_t>(CFontRef::GetMarkedCode(target)), m_advance});
  }
  m_advance += GetPenAdvance(width, character.code);
}

// This and the next are in the units of the numbers of TJ.
double CTextRecoder::GetWidth(CFont& font, uint32_t cid) const {
  const auto key = static_cast<uint16_t>(cid);
  if (m_state->verticalWriting) return font.GetVerticalAdvance(key);
  return font.IsComposite() ? font.GetWidth(key) : font.GetWidth(key) * (m_state->glyphScale * kUnitsPerEm);
}

double CTextRecoder::GetSpacing(CCharCode code) const {
  // At size 0 the numbers of TJ move nothing, so no number makes up for the spacing.
  if (m_state->fontSize == 0) return 0;
  return (m_state->charSpacing + (code == kWordSpace ? m_state->wordSpacing : 0)) * kUnitsPerEm / m_state->fontSize;
}

// ISO 32000-1, 9.4.4: the spacing moves the pen at every size, also at 0, where the width and the numbers do not.
double CTextRecoder::GetPenAdvance(double width, CCharCode code) const {
  const double advance =
      width / kUnitsPerEm * m_state->fontSize + m_state->charSpacing + (code == kWordSpace ? m_state->wordSpacing : 0);
  return m_state->verticalWriting ? advance : advance * m_state->horizontalScaling;
}

void CTextRecoder::Append(CCharCode code) {
  FlushAdjustment();
  if (m_operandCount == 0 || !m_operands[m_operandCount - 1].IsString()) {
    CContentOperand& string = AddOperand();
    string.type = Token::String;
    string.text.clear();
  }
  std::string& bytes = m_operands[m_operandCount - 1].text;
  for (int shift = 8 * (code.length - 1); shift >= 0; shift -= 8) bytes += static_cast<char>(code.value >> shift);
  m_hasGlyphs = true;
}

void CTextRecoder::FlushAdjustment() {
  if (std::abs(m_pendingAdjustment) > kNegligibleAdjustment)
    AddOperand() = CContentOperand::FromReal(m_pendingAdjustment);
  m_pendingAdjustment = 0;
}

CContentOperand& CTextRecoder::AddOperand() {
  if (m_operandCount == m_operands.size()) m_operands.emplace_back();
  return m_operands[m_operandCount++];
}

}  // namespace PDF
