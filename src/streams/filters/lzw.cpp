// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/lzw.h"

#include <algorithm>
#include <utility>

#include "base/error_codes.h"

namespace ZEB {
namespace {

// Turns bytes into LZW codes of growing width and back, with a CLZWCodeSpace on each side deciding
// when the width changes. Decoding unwinds a code's chain of prefixes into the back of a buffer,
// then hands that string out over as many reads as it takes. Encoding lengthens the current prefix
// while a hash table knows the longer string, and writes the prefix's code once it does not.
// Finishing writes the last prefix and the end code.
constexpr int kMinCodeSize = 2;
constexpr int kMaxCodeSize = 8;

bool HasValidCodeSize(const CLZWParameters& parameters) {
  return parameters.codeSize >= kMinCodeSize && parameters.codeSize <= kMaxCodeSize;
}

// Data begin with a clear code, whose one set bit shows the bit order.
CLZWParameters DetectBitOrder(CLZWParameters parameters, CBufferedInputStream& input) {
  const int first = input.GetChar();
  const int second = input.GetChar();
  input.Reset();
  // The clear code 256 in nine bits starts with byte 0x80 when the high bit comes first, but with
  // 0x00 and an odd byte when the low bit does. The caller's own setting is overwritten.
  parameters.lowBitFirst = parameters.codeSize == kMaxCodeSize && first == 0 && second % 2 != 0;
  if (parameters.lowBitFirst) parameters.earlyChange = 0;
  return parameters;
}

}  // namespace

CLZWCodeSpace::CLZWCodeSpace(const CLZWParameters& parameters)
    : m_codeSize(std::clamp(parameters.codeSize, kMinCodeSize, kMaxCodeSize)), m_earlyChange(parameters.earlyChange) {
  Clear();
}

void CLZWCodeSpace::Clear() {
  m_width = m_codeSize + 1;
  m_nextCode = GetEndCode() + 1;
}

void CLZWCodeSpace::Widen() {
  // With an early change of 1, codes grow from 9 to 10 bits once the next free code is 511; with
  // 0, once it is 512.
  if (m_width < kMaxWidth && m_earlyChange >= (1 << m_width) - m_nextCode) ++m_width;
}

// m_parameters is declared before m_codes, so the code space gets earlyChange as the detection
// left it.
CLZWDecodeFilter::CLZWDecodeFilter(CStreamPtr source, const CLZWParameters& parameters, IErrorContext* errorContext)
    : CBufferedDecodeFilter(std::move(source), errorContext),
      m_parameters(DetectBitOrder(parameters, *m_input)),
      m_codes(m_parameters) {}

bool CLZWDecodeFilter::IsValid() const { return HasValidCodeSize(m_parameters) && CBufferedDecodeFilter::IsValid(); }

bool CLZWDecodeFilter::Reset() {
  // The table entries may stay, because codes from the next free one upwards are refused until
  // they are defined again.
  m_codes.Clear();
  m_previous = kNoCode;
  m_bits = 0;
  m_bitCount = 0;
  m_undelivered = 0;
  return CBufferedDecodeFilter::Reset();
}

size_t CLZWDecodeFilter::OnRead(std::span<uint8_t> buffer) {
  if (!IsValid()) return 0;
  size_t total = 0;
  if (!m_tables && !m_endOfData) m_tables = std::make_unique_for_overwrite<STables>();
  while (total < buffer.size() && !m_endOfData) {
    if (m_undelivered == 0) DecodeCode();
    const size_t count = std::min(m_undelivered, buffer.size() - total);
    std::copy_n(m_tables->string.end() - m_undelivered, count, buffer.data() + total);
    m_undelivered -= count;
    total += count;
  }
  if (m_endOfData) m_tables.reset();
  return AdvancePosition(total);
}

int CLZWDecodeFilter::ReadCode() {
  const int width = m_codes.GetWidth();
  for (; m_bitCount < width; m_bitCount += 8) {
    const int byte = m_input->GetChar();
    if (byte == CBufferedInputStream::kEndOfData) return kNoCode;
    const auto bits = static_cast<uint32_t>(byte);
    m_bits = m_parameters.lowBitFirst ? m_bits | bits << m_bitCount : m_bits << 8 | bits;
  }
  m_bitCount -= width;
  // High bit first, codes already read remain above the current one, and the mask below removes
  // them.
  const uint32_t code = m_parameters.lowBitFirst ? std::exchange(m_bits, m_bits >> width) : m_bits >> m_bitCount;
  return static_cast<int>(code & ((1u << width) - 1));
}

void CLZWDecodeFilter::DecodeCode() {
  const int code = ReadCode();
  const bool addsEntry = m_previous != kNoCode && !m_codes.IsFull();
  // A code may run one ahead of the table, but only if this step adds that entry. Right after a
  // clear code, only literals and the two control codes pass.
  const int lastValidCode = m_codes.GetNextCode() - (addsEntry ? 0 : 1);
  if (code == kNoCode || code == m_codes.GetEndCode() || code > lastValidCode) {
    m_endOfData = true;
    if (code != m_codes.GetEndCode()) ReportError(code == kNoCode ? ZEB_ERROR_LZW_EOS : ZEB_ERROR_LZW_CODE);
    return;
  }
  if (code == m_codes.GetClearCode()) {
    m_codes.Clear();
    m_previous = kNoCode;
    return;
  }

  // Expansion comes first: it compares the code with the next free one, and the new entry's suffix
  // is the first byte it produces.
  Expand(code);
  if (addsEntry) {
    m_tables->entries[m_codes.TakeCode()] = {static_cast<uint16_t>(m_previous),
                                             *(m_tables->string.end() - m_undelivered)};
    m_codes.Widen();
  }
  m_previous = code;
}

// The code that the table is about to get stands for the previous string and that string's first byte.
void CLZWDecodeFilter::Expand(int code) {
  const std::array<SEntry, CLZWCodeSpace::kCodeCount>& entries = m_tables->entries;
  std::array<uint8_t, CLZWCodeSpace::kCodeCount>& string = m_tables->string;
  const bool isNew = code == m_codes.GetNextCode();
  size_t start = string.size() - (isNew ? 1 : 0);
  if (isNew) code = m_previous;
  // Each prefix is a lower code than its entry, so the walk ends at a literal. After literal 65,
  // the new code 258 gives 65 65.
  for (const int endCode = m_codes.GetEndCode(); code > endCode; code = entries[code].prefix) {
    string[--start] = entries[code].suffix;
  }
  string[--start] = static_cast<uint8_t>(code);
  if (isNew) string.back() = string[start];
  m_undelivered = string.size() - start;
}

CLZWEncodeFilter::CLZWEncodeFilter(CStreamPtr target, const CLZWParameters& parameters)
    : CBufferedEncodeFilter(std::move(target)), m_parameters(parameters), m_codes(parameters) {}

CLZWEncodeFilter::~CLZWEncodeFilter() { Finish(); }

bool CLZWEncodeFilter::IsValid() const { return HasValidCodeSize(m_parameters) && CBufferedEncodeFilter::IsValid(); }

size_t CLZWEncodeFilter::Write(std::span<const uint8_t> data) {
  if (!CanWrite()) return 0;
  for (const uint8_t byte : data) Add(byte);
  return Consumed(data.size());
}

bool CLZWEncodeFilter::OnFinish() {
  if (m_prefix != kNoCode) {
    WriteCode(m_prefix);
    // The decoder adds an entry after this last code and may widen, so the end code must follow
    // suit.
    m_codes.Widen();
  }
  WriteCode(m_codes.GetEndCode());
  return m_bitCount == 0 || m_output->PutChar(static_cast<uint8_t>(m_bits << (8 - m_bitCount)));
}

void CLZWEncodeFilter::Add(uint8_t byte) {
  if (m_prefix == kNoCode) {
    StartTable();
    m_prefix = byte;
    return;
  }

  const int key = byte << CLZWCodeSpace::kMaxWidth | m_prefix;
  // Prefix 65 and byte 66 start at slot 1121. The table restarts before the slots run out, so the
  // probing finds the key or a free slot.
  int index = byte << (CLZWCodeSpace::kMaxWidth - kMaxCodeSize) ^ m_prefix;
  const int step = std::max(index, 1);
  while (m_slots[index].code != kNoCode && m_slots[index].key != key) index = (index + step) % kSlotCount;
  if (m_slots[index].code != kNoCode) {
    m_prefix = m_slots[index].code;
    return;
  }

  WriteCode(std::exchange(m_prefix, byte));
  if (m_codes.IsFull()) return StartTable();
  // The decoder's table is one entry behind, so the width is tested before the new code is taken.
  m_codes.Widen();
  m_slots[index] = {key, m_codes.TakeCode()};
}

void CLZWEncodeFilter::StartTable() {
  // The clear code goes out at the old width, which the decoder still uses when it reads it.
  WriteCode(m_codes.GetClearCode());
  m_codes.Clear();
  m_slots.fill({});
}

void CLZWEncodeFilter::WriteCode(int code) {
  m_bits = m_bits << m_codes.GetWidth() | static_cast<uint32_t>(code);
  for (m_bitCount += m_codes.GetWidth(); m_bitCount >= 8; m_bitCount -= 8) {
    // Fewer than 8 bits stay pending, so a 12-bit code fits easily; the cast drops bits already
    // written.
    m_output->PutChar(static_cast<uint8_t>(m_bits >> (m_bitCount - 8)));
  }
}

}  // namespace ZEB
