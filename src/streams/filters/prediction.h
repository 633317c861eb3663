// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "streams/buffered_filter.h"

namespace ZEB {

struct CPredictionParameters {
  int32_t predictor = 1;
  int32_t colors = 1;
  int32_t columns = 1;
  int32_t bitsPerComponent = 8;
};

// Undoes the TIFF predictor 2 and the PNG predictors 10 to 15 (ISO 32000-1, 7.4.4.4). Any other predictor delivers
// nothing; a geometry without a sensible row size makes the filter invalid. A last row that is cut short is completed.
// Memory grows with the data that arrive, not with the row size the parameters claim: the completion of a cut row
// is produced as it is read.
class CPredictionDecodeFilter final : public CBufferedDecodeFilter {
 public:
  explicit CPredictionDecodeFilter(CStreamPtr source, const CPredictionParameters& parameters = {});

  bool IsValid() const override { return m_hasValidGeometry && CBufferedDecodeFilter::IsValid(); }
  bool Reset() override;
  // Whole rows while they fit the default block, that block for longer rows.
  size_t GetBlockSize() const override;
  size_t OnRead(std::span<uint8_t> buffer) override;

  // The most bytes the filter has held for its rows at once, for callers that watch its memory.
  size_t GetPeakRowMemory() const { return m_peakRowMemory; }

 private:
  // How the bytes of a cut row beyond m_row follow from those in it.
  struct CCompletion {
    size_t unitBits = 8;  // A unit is a byte, or a sample of fewer than 8 bits.
    size_t units = 0;     // Units in the row; the bits of the last byte after them are zero.
    size_t period = 0;    // 0: the completion is zeros; else each unit repeats the one `period` units before it,
    bool halves = false;  // halved at each step when set.
  };

  // Reads, undoes and holds the next row; false at the end of the data.
  bool DecodeNextRow();
  void UndoRow(int tag);
  void ReadRowData();
  // Fills `out` with the row's bytes from m_delivered on.
  void DeliverCompletion(std::span<uint8_t> out) const;
  // The same for the bytes from `position` on, unit by unit.
  void ProduceCompletion(std::span<uint8_t> out, size_t position) const;
  unsigned UnitAt(size_t unit) const;
  unsigned CompletedUnit(size_t unit) const;
  void NoteRowMemory();

  CPredictionParameters m_parameters;
  bool m_isSupported = false;
  bool m_hasValidGeometry = true;
  size_t m_rowSize = 0;
  size_t m_pixelSize = 0;
  bool m_hasRow = false;
  size_t m_delivered = 0;           // Bytes of the current row delivered so far.
  std::vector<uint8_t> m_row;       // The current row as far as its data arrived.
  std::vector<uint8_t> m_priorRow;  // The previous whole row; empty or shorter means zeros.
  bool m_priorIsRow = false;        // m_priorRow holds a whole earlier row.
  CCompletion m_completion;
  size_t m_peakRowMemory = 0;
};

}  // namespace ZEB
