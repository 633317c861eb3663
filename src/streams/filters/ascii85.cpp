// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/ascii85.h"

#include <array>
#include <limits>
#include <string_view>
#include <utility>

#include "base/error_codes.h"

namespace ZEB {
namespace {

// Converts between bytes and ASCII85 text, four bytes to five digits, with the first byte in the
// high bits of a 32-bit group. The decoder collects one group per call and hands it to Deliver;
// the end mark leads to EndData for a short last group. The encoder gathers bytes across writes
// and puts out the remainder and the end mark when it is finished.
constexpr uint32_t kBase = 85;
constexpr int kGroupBytes = 4;
constexpr int kGroupDigits = 5;
constexpr char kFirstDigit = '!';
constexpr char kLastDigit = 'u';
constexpr char kZeroGroup = 'z';
constexpr std::string_view kEndMark = "~>";
// The largest value that can take another digit.
constexpr uint32_t kMaxPartialGroup = std::numeric_limits<uint32_t>::max() / kBase;

}  // namespace

CASCII85DecodeFilter::CASCII85DecodeFilter(CStreamPtr source, IErrorContext* errorContext)
    : CTextDecodeFilter(std::move(source), errorContext) {}

bool CASCII85DecodeFilter::SkipToEnd() {
  // Once the data have ended there is nothing left to skip, and searching again would run into
  // whatever follows them.
  if (std::exchange(m_endOfData, true)) return true;
  if (!SkipPast(kEndMark.front())) {
    ReportError(ZEB_ERROR_ASCII85_EOS);
    return false;
  }
  m_input->GetChar();
  return true;
}

void CASCII85DecodeFilter::DecodeGroup() {
  uint32_t group = 0;
  for (int digitCount = 0; digitCount < kGroupDigits;) {
    const int c = GetVisibleChar();
    if (c >= kFirstDigit && c <= kLastDigit) {
      if (group > kMaxPartialGroup) {
        ReportError(ZEB_ERROR_ASCII85_OVERFLOW);
        group = kMaxPartialGroup;
      }
      group = group * kBase + static_cast<uint32_t>(c - kFirstDigit);
      ++digitCount;
    } else if (c == kZeroGroup && digitCount == 0) {
      // Leaves the group at 0, which is delivered as four zero bytes.
      break;
    } else if (c == kEndMark.front()) {
      return EndData(group, digitCount);
    } else if (c == CBufferedInputStream::kEndOfData) {
      m_endOfData = true;
      return ReportError(ZEB_ERROR_ASCII85_EOS);
    } else {
      ReportError(c == kZeroGroup ? ZEB_ERROR_ASCII85_Z : ZEB_ERROR_ASCII85_CHAR);
    }
  }
  Deliver(group, kGroupBytes);
}

// Turns n digits into n - 1 bytes. Filling up with the highest digit keeps the leading bytes
// right: "5l" becomes 0x41028C2F, which delivers 0x41, while filling with zeros would give 0x40.
void CASCII85DecodeFilter::EndData(uint32_t group, int digitCount) {
  m_input->GetChar();
  m_endOfData = true;
  if (digitCount == 1) ReportError(ZEB_ERROR_ASCII85_INCOMPLETE);
  if (digitCount <= 1) return;
  for (int i = digitCount; i < kGroupDigits; ++i) group = group * kBase + (kLastDigit - kFirstDigit);
  Deliver(group, digitCount - 1);
}

CASCII85EncodeFilter::CASCII85EncodeFilter(CStreamPtr target) : CBufferedEncodeFilter(std::move(target)) {}

// Finish has to run here, since in a base destructor OnFinish would no longer reach this class.
CASCII85EncodeFilter::~CASCII85EncodeFilter() { Finish(); }

size_t CASCII85EncodeFilter::Write(std::span<const uint8_t> data) {
  if (!CanWrite()) return 0;
  for (const uint8_t byte : data) {
    // A full group waits for the next byte, so the last one is written by OnFinish, as five digits
    // even when it is zero.
    if (m_groupSize == kGroupBytes) {
      if (m_group == 0) {
        m_output->PutChar(kZeroGroup);
      } else {
        WriteGroup();
      }
      m_group = 0;
      m_groupSize = 0;
    }
    m_group |= uint32_t{byte} << 8 * (kGroupBytes - ++m_groupSize);
  }
  return Consumed(data.size());
}

bool CASCII85EncodeFilter::OnFinish() {
  if (m_groupSize != 0) WriteGroup();
  return m_output->WriteString(kEndMark);
}

// Digits are found from the last to the first. A group of n bytes needs n + 1 of them: the single
// byte 0x41 gives "5l".
void CASCII85EncodeFilter::WriteGroup() {
  std::array<uint8_t, kGroupDigits> digits;
  uint32_t rest = m_group;
  for (size_t i = digits.size(); i-- > 0; rest /= kBase) digits[i] = static_cast<uint8_t>(kFirstDigit + rest % kBase);
  for (int i = 0; i <= m_groupSize; ++i) m_output->PutChar(digits[i]);
}

}  // namespace ZEB
