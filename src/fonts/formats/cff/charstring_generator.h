// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>

#include "base/byte_writer.h"
#include "fonts/formats/type1/font_values.h"

namespace CFF {

using PFB::Point;

// Encodes the operands and operators of a DICT or of a charstring of either type.
class CCharStringGenerator {
 public:
  enum class Mode { Dict, Type1, Type2 };

  static constexpr size_t kMaxSize = 65535;

  explicit CCharStringGenerator(Mode mode) : m_mode(mode) {}

  std::span<const uint8_t> GetBytes() const { return m_bytes.GetData(); }
  // Something could not be written: there were more than kMaxSize bytes, or a number that the mode has no form for.
  bool HasFailed() const { return m_failed; }

  void PutByte(uint8_t byte);
  void PutOpnd(int32_t value);
  void PutOpnd(double value);
  // Takes over the failure of the other generator too.
  void Append(const CCharStringGenerator& other);

  template <class Operator>
  requires std::is_enum_v<Operator>
  void Put(std::initializer_list<double> operands, Operator op) {
    for (const double operand : operands) PutOpnd(operand);
    PutOperator(static_cast<uint16_t>(op));
  }

  // These choose the shortest of the operators that both types of charstring have.
  void PutMove(Point delta);
  void PutLine(Point delta);
  void PutCurve(Point delta1, Point delta2, Point delta3);

 private:
  void PutOperator(uint16_t code);
  void PutNumber(uint8_t leadByte, int32_t value, int byteCount);
  void PutQuotient(double value);
  void PutReal(double value);
  void FailOperand();

  Mode m_mode;
  ZEB::CByteWriter m_bytes;
  bool m_failed = false;
};

}  // namespace CFF
