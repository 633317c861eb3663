// SPDX-License-Identifier: Apache-2.0
#include "codecs/jbig2/arithmetic_coder.h"

#include <utility>

namespace JBIG2 {
namespace {

// Produces the bytes of an arithmetic coder and expands its probability states into a table at
// compile time. Renormalize doubles the interval and the code together, and WriteByte moves the
// top bits out whenever the bit counter runs down. WriteByte inspects the last byte before it adds
// one, so the vector must never be empty; Finish removes that first byte at the end.
struct CState {
  uint16_t qe;
  uint8_t nextMoreProbable;
  uint8_t nextLessProbable;
  bool switches = false;
};

// T.88, Table E.1.
constexpr CState kStates[] = {
    {0x5601, 1, 1, true}, {0x3401, 2, 6},       {0x1801, 3, 9},   {0x0AC1, 4, 12},  {0x0521, 5, 29},
    {0x0221, 38, 33},     {0x5601, 7, 6, true}, {0x5401, 8, 14},  {0x4801, 9, 14},  {0x3801, 10, 14},
    {0x3001, 11, 17},     {0x2401, 12, 18},     {0x1C01, 13, 20}, {0x1601, 29, 21}, {0x5601, 15, 14, true},
    {0x5401, 16, 14},     {0x5101, 17, 15},     {0x4801, 18, 16}, {0x3801, 19, 17}, {0x3401, 20, 18},
    {0x3001, 21, 19},     {0x2801, 22, 19},     {0x2401, 23, 20}, {0x2201, 24, 21}, {0x1C01, 25, 22},
    {0x1801, 26, 23},     {0x1601, 27, 24},     {0x1401, 28, 25}, {0x1201, 29, 26}, {0x1101, 30, 27},
    {0x0AC1, 31, 28},     {0x09C1, 32, 29},     {0x08A1, 33, 30}, {0x0521, 34, 31}, {0x0441, 35, 32},
    {0x02A1, 36, 33},     {0x0221, 37, 34},     {0x0141, 38, 35}, {0x0111, 39, 36}, {0x0085, 40, 37},
    {0x0049, 41, 38},     {0x0025, 42, 39},     {0x0015, 43, 40}, {0x0009, 44, 41}, {0x0005, 45, 42},
    {0x0001, 45, 43},     {0x5601, 46, 46},
};

constexpr auto ExpandStates() {
  std::array<CEstimate, 2 * std::size(kStates)> estimates{};
  for (size_t context = 0; context < estimates.size(); ++context) {
    const CState& state = kStates[context / 2];
    const size_t symbol = context % 2;
    // A context is twice the state plus the more probable symbol. Context 0 leads to 2 or, since
    // state 0 switches the symbol, to 3.
    estimates[context] = {state.qe, static_cast<TContext>(state.nextMoreProbable * 2 + symbol),
                          static_cast<TContext>(state.nextLessProbable * 2 + (symbol ^ state.switches))};
  }
  return estimates;
}

constexpr uint32_t kCarry = 1 << 27;
constexpr uint8_t kEndMarker = 0xAC;

}  // namespace

constinit const std::array<CEstimate, 94> kEstimates = ExpandStates();

void CArithmeticEncoder::Renormalize() {
  do {
    m_interval <<= 1;
    m_code <<= 1;
    if (--m_bitsLeft == 0) WriteByte();
  } while (!(m_interval & kHalf));
}

void CArithmeticEncoder::WriteByte() {
  // A carry goes into the last byte unless that is 0xFF, which would overflow; it then stays in
  // the code and becomes the top bit of the next byte.
  if (m_bytes.back() != 0xFF && m_code >= kCarry) {
    ++m_bytes.back();
    m_code -= kCarry;
  }
  // The byte after 0xFF holds seven bits, which leaves room for a carry.
  m_bitsLeft = m_bytes.back() == 0xFF ? 7 : 8;
  // With 8 bits the byte takes bits 19 to 26; with 7 it takes bits 20 to 27, the carry included.
  const int shift = 27 - m_bitsLeft;
  m_bytes.push_back(static_cast<uint8_t>(m_code >> shift));
  m_code &= (1u << shift) - 1;
}

std::vector<uint8_t> CArithmeticEncoder::Finish() && {
  const uint32_t limit = m_code + m_interval;
  // Sets the low bits to ones, and steps back by kHalf if that reaches the end of the interval.
  m_code |= 0xFFFF;
  if (m_code >= limit) m_code -= kHalf;
  for (int i = 0; i < 2; ++i) {
    m_code <<= m_bitsLeft;
    WriteByte();
  }
  // The end marker starts with 0xFF, so a last byte of that value serves as its first half.
  if (m_bytes.back() != 0xFF) m_bytes.push_back(0xFF);
  m_bytes.push_back(kEndMarker);
  m_bytes.erase(m_bytes.begin());
  return std::move(m_bytes);
}

}  // namespace JBIG2
