// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/base64.h"

#include <array>
#include <string_view>
#include <utility>

#include "base/trace.h"

namespace ZEB {
namespace {

// Converts between bytes and Base64 text, three bytes to four digits. The decoder packs digits
// from the top of a 32-bit group and ends at padding or at the end of its source. The encoder
// gathers bytes across writes, breaks lines between groups and pads the last group when it is
// finished.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPadding = '=';
constexpr int kDigitBits = 6;
constexpr int kGroupBytes = 3;
constexpr int kGroupDigits = 4;
// Counted in digits: 16 groups, or 48 bytes, to a line.
constexpr int kLineLength = 64;

constexpr int8_t kNoDigit = -1;
// Covers all 256 byte values, so that a character can index it without a range check.
constexpr auto kDigitValues = [] {
  std::array<int8_t, 256> values;
  values.fill(kNoDigit);
  for (size_t i = 0; i < kAlphabet.size(); ++i) values[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return values;
}();

}  // namespace

CBase64DecodeFilter::CBase64DecodeFilter(CStreamPtr source, IErrorContext* errorContext)
    : CTextDecodeFilter(std::move(source), errorContext) {}

// Succeeds without padding too, since Base64 data need not have any.
bool CBase64DecodeFilter::SkipToEnd() {
  if (!std::exchange(m_endOfData, true) && SkipPast(kPadding)) {
    while (m_input->GetChar() == kPadding) {
    }
  }
  return true;
}

void CBase64DecodeFilter::DecodeGroup() {
  uint32_t group = 0;
  int digitCount = 0;
  while (digitCount < kGroupDigits && !m_endOfData) {
    const int c = GetVisibleChar();
    m_endOfData = c == kPadding || c == CBufferedInputStream::kEndOfData;
    // Has to come before the lookup, whose index must be a byte value.
    if (c == CBufferedInputStream::kEndOfData) return;
    if (const int8_t digit = kDigitValues[static_cast<size_t>(c)]; digit != kNoDigit) {
      group |= static_cast<uint32_t>(digit) << (32 - kDigitBits * ++digitCount);
    } else if (c != kPadding) {
      TraceError("base64decode", "Error decoding Base64: Invalid character");
    }
  }
  // Only whole bytes count: 2, 3 or 4 digits give 1, 2 or 3. "QQ==" packs to 0x41000000 and
  // delivers 0x41.
  Deliver(group, digitCount * kDigitBits / 8);
}

CBase64EncodeFilter::CBase64EncodeFilter(CStreamPtr target) : CBufferedEncodeFilter(std::move(target)) {}

CBase64EncodeFilter::~CBase64EncodeFilter() { Finish(); }

size_t CBase64EncodeFilter::Write(std::span<const uint8_t> data) {
  if (!CanWrite()) return 0;
  for (const uint8_t byte : data) {
    // A full group is written when another byte follows, so a line break never ends the text: 48
    // bytes give one line without a break.
    if (m_groupSize == kGroupBytes) {
      WriteGroup();
      m_lineLength = (m_lineLength + kGroupDigits) % kLineLength;
      if (m_lineLength == 0) m_output->PutChar('\n');
    }
    m_group |= uint32_t{byte} << 8 * (kGroupBytes - ++m_groupSize);
  }
  return Consumed(data.size());
}

bool CBase64EncodeFilter::OnFinish() {
  if (m_groupSize != 0) WriteGroup();
  return true;
}

// A group of n bytes gives n + 1 digits and padding for the rest: 0x41 alone is held as 0x410000
// and becomes "QQ==".
void CBase64EncodeFilter::WriteGroup() {
  for (int i = 0; i < kGroupDigits; ++i) {
    const size_t digit = (m_group >> kDigitBits * (kGroupDigits - 1 - i)) % kAlphabet.size();
    m_output->PutChar(i <= m_groupSize ? kAlphabet[digit] : kPadding);
  }
  m_group = 0;
  m_groupSize = 0;
}

}  // namespace ZEB
