// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "fonts/formats/cff/charstring_parser.h"
#include "fonts/formats/cff/dictionary.h"

namespace CFF {

// Reads Top DICTs, Font DICTs and Private DICTs into a dictionary.
class CDictParser final : public CCharStringParser {
 public:
  explicit CDictParser(CDictionary& font) : CCharStringParser(Syntax::Dict), m_font(font) {}

  // False when the data is no DICT. A flawed entry is cut or dropped, and does not stop the reading.
  bool Parse(const CData& dict) { return Start(dict); }
  bool FoundFlaws() const { return m_foundFlaws || FoundReservedOperand(); }

 private:
  void DoOperator(uint16_t code) override;

  std::span<const Operand> TakeTop(size_t count);
  // These leave the fields as they are when operands are missing.
  template <class... Fields>
  void Take(Fields&... fields);
  void TakeReals(std::span<double> values);
  std::span<const Operand> TakeArray(const char* key, size_t capacity);
  void TakeZones(const PFB::HintArray& array);
  void TakeStems(const PFB::HintArray& array);
  std::vector<int32_t> TakeIntegers(const char* key, size_t capacity);
  void SkipUnsupported(uint16_t code);

  CDictionary& m_font;
  bool m_foundFlaws = false;
};

}  // namespace CFF
