// SPDX-License-Identifier: Apache-2.0
#include "codecs/jbig2/segment_input.h"

namespace JBIG2 {

// Reads the header fields that several types of segment share, and yields the coded data once the
// header has proved complete.
CGenericTemplate CSegmentInput::ReadGenericTemplate(CGenericTemplate nominal) {
  for (COffset& pixel : nominal.adaptivePixels) pixel = ReadOffset();
  return nominal;
}

CRefinementTemplate CSegmentInput::ReadRefinementTemplate(uint32_t number) {
  if (number != 0) return {number};
  return {number, ReadOffset(), ReadOffset()};
}

// `selector` must be an index into `choices`. Custom tables are handed out in the order of the
// references, one for each call that asks, so callers must select in the order of the selector
// fields.
const CHuffmanTable* CSegmentInput::SelectTable(uint32_t selector, std::initializer_list<int> choices) {
  const int choice = std::span(choices)[selector];
  Require(choice != kNoTable, "A Huffman table selector is invalid");
  if (choice != kCustomTable) return &CHuffmanTable::GetStandard(choice);
  Require(m_customTablesUsed < referred.tables.size(), "A code table is missing");
  return referred.tables[m_customTablesUsed++];
}

std::span<const uint8_t> CSegmentInput::GetCodedData() const {
  Require(!header.HasFailed(), "A segment is shorter than its header");
  return header.GetRest();
}

}  // namespace JBIG2
