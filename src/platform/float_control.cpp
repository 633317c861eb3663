// SPDX-License-Identifier: Apache-2.0
#include "platform/float_control.h"

#include <cfenv>
#include <utility>

#ifdef __SSE__
#include <xmmintrin.h>
#endif

namespace Platform::FloatControl {
namespace {

// Translates the calling thread's floating-point environment into the bit layout of the header.
// The word starts with every exception masked; those that trap lose their bit, then rounding and
// denormal bits are added. With upward rounding and a trap on division by zero, 0x8001F becomes
// 0x80017, then 0x80217.
constexpr std::pair<int, uint32_t> kExceptions[] = {{FE_INEXACT, kInexact},
                                                    {FE_UNDERFLOW, kUnderflow},
                                                    {FE_OVERFLOW, kOverflow},
                                                    {FE_DIVBYZERO, kZeroDivide},
                                                    {FE_INVALID, kInvalid}};
// Rounding to nearest has no entry, so it leaves both rounding bits 0.
constexpr std::pair<int, uint32_t> kRoundings[] = {
    {FE_DOWNWARD, kRoundDown}, {FE_UPWARD, kRoundUp}, {FE_TOWARDZERO, kRoundChop}};

}  // namespace

uint32_t GetWord() {
  uint32_t word = kExceptionMask;
  for (const auto& [exception, bit] : kExceptions) {
    // fegetexcept names the exceptions that trap, the opposite sense of a mask bit.
    if (fegetexcept() & exception) word &= ~bit;
  }
  for (const auto& [rounding, bits] : kRoundings) {
    if (std::fegetround() == rounding) word |= bits;
  }
#ifdef __SSE__
  if (!(_mm_getcsr() & _MM_MASK_DENORM)) word &= ~kDenormal;
  if (_mm_getcsr() & _MM_FLUSH_ZERO_ON) word |= kFlushDenormals;
#endif
  return word;
}

}  // namespace Platform::FloatControl
