// SPDX-License-Identifier: Apache-2.0
#include "codecs/fax/bit_io.h"

#include <array>
#include <utility>

namespace FAX {
namespace {

// Moves bits between bytes and code words, with each byte passing through InOrder, so that the
// rest of the code works from the high bit in either bit order.
constexpr auto kReversed = [] {
  std::array<uint8_t, 256> table{};
  for (size_t byte = 0; byte < table.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) table[byte] |= static_cast<uint8_t>((byte >> bit & 1) << (7 - bit));
  }
  return table;
}();

uint8_t InOrder(uint8_t byte, BitOrder order) { return order == BitOrder::HighFirst ? byte : kReversed[byte]; }

}  // namespace

CBitReader::CBitReader(Supplier supplier, BitOrder order) : m_supplier(std::move(supplier)), m_order(order) {}

bool CBitReader::ReadBit() {
  const bool bit = Peek(1) != 0;
  Drop(1);
  return bit;
}

int CBitReader::Refill() {
  // Whole bytes are loaded while eight bits are free, so at least 57 are buffered afterwards
  // unless the data end.
  while (m_count <= kCapacity - 8) {
    if (m_piece.empty() && m_supplier) m_piece = m_supplier();
    if (m_piece.empty()) {
      // Makes the end final: later refills do not call the supplier again.
      m_supplier = nullptr;
      break;
    }
    m_count += 8;
    m_bits |= uint64_t{InOrder(m_piece.front(), m_order)} << (kCapacity - m_count);
    m_piece = m_piece.subspan(1);
    ++m_loadedSize;
  }
  return m_count;
}

void CBitWriter::Write(SCode code) {
  m_bits = m_bits << code.length | code.bits;
  for (m_count += code.length; m_count >= 8; m_count -= 8) {
    m_bytes.push_back(InOrder(static_cast<uint8_t>(m_bits >> (m_count - 8)), m_order));
  }
}

// With 3 bits pending and offset 0, (0 + 8 - 3) % 8 gives 5 zeros; on a boundary it gives none.
void CBitWriter::PadTo(int offset) { Write({0, static_cast<uint8_t>((offset + 8 - m_count) % 8)}); }

}  // namespace FAX
