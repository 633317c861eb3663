// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "base/byte_reader.h"
#include "codecs/jbig2/huffman.h"
#include "codecs/jbig2/refinement_region.h"

namespace JBIG2 {

// What a symbol dictionary has learnt, and a later one may go on from.
struct CBitmapContexts {
  TContexts generic;
  TContexts refinement;
};

// What the segments that a segment refers to have yielded, in the order of the references.
struct CReferred {
  TBitmapList symbols;
  const CBitmapContexts* contexts = nullptr;
  const TBitmapList* patterns = nullptr;
  const CBitmap* region = nullptr;
  std::vector<const CHuffmanTable*> tables;
};

// All that the decoding of one segment draws on, with readers for the fields that several types of segment have.
class CSegmentInput {
 public:
  static constexpr int kCustomTable = 0;
  static constexpr int kNoTable = -1;

  CSegmentInput(std::span<const uint8_t> data, CReferred referred, CBudget& budget)
      : header(data), referred(std::move(referred)), budget(budget) {}

  // Both read the places of the template's adaptive pixels.
  CGenericTemplate ReadGenericTemplate(CGenericTemplate nominal);
  CRefinementTemplate ReadRefinementTemplate(uint32_t number);

  // `choices` holds, for each value of the selector, the number of a standard table or one of the constants above.
  const CHuffmanTable* SelectTable(uint32_t selector, std::initializer_list<int> choices);

  // What follows the header, which must have been complete.
  std::span<const uint8_t> GetCodedData() const;

  ZEB::CByteReader header;
  const CReferred referred;
  CBudget& budget;

 private:
  COffset ReadOffset() { return {header.ReadInt8(), header.ReadInt8()}; }

  size_t m_customTablesUsed = 0;
};

}  // namespace JBIG2
