// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/prediction.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string_view>
#include <utility>

#include "base/checked_size.h"
#include "base/trace.h"
#include "streams/row_decode_filter.h"

namespace ZEB {
namespace {

constexpr std::string_view kComponent = "Prediction Filter";

constexpr int kNoPredictor = 1;
constexpr int kTiffPredictor = 2;
constexpr int kFirstPngPredictor = 10;
constexpr int kLastPngPredictor = 15;

enum class PngFilter { None, Sub, Up, Average, Paeth };

bool IsPngPredictor(int predictor) { return predictor >= kFirstPngPredictor && predictor <= kLastPngPredictor; }

bool IsSupported(const CPredictionParameters& parameters) {
  if (parameters.predictor == kTiffPredictor) {
    for (const int depth : {1, 2, 4, 8, 16}) {
      if (parameters.bitsPerComponent == depth) return true;
    }
    TraceError(kComponent, "PDF Predictor: Bits per component is %d.", parameters.bitsPerComponent);
  } else if (IsPngPredictor(parameters.predictor)) {
    return true;
  } else if (parameters.predictor != kNoPredictor) {
    TraceError(kComponent, "Unimplemented predictor function %d.", parameters.predictor);
  }
  return false;
}

int PredictPaeth(int left, int above, int aboveLeft) {
  const int toLeft = std::abs(above - aboveLeft);
  const int toAbove = std::abs(left - aboveLeft);
  const int toAboveLeft = std::abs(left + above - 2 * aboveLeft);
  if (toLeft <= toAbove && toLeft <= toAboveLeft) return left;
  return toAbove <= toAboveLeft ? above : aboveLeft;
}

// Adds predict(left, above, aboveLeft) to every byte; left of the row are zeros.
template <typename Predict>
void AddPrediction(std::span<uint8_t> row, std::span<const uint8_t> prior, size_t pixelSize, Predict predict) {
  const size_t first = std::min(pixelSize, row.size());
  for (size_t i = 0; i < first; ++i) row[i] += predict(0, prior[i], 0);
  for (size_t i = first; i < row.size(); ++i) row[i] += predict(row[i - pixelSize], prior[i], prior[i - pixelSize]);
}

void UndoPngFilter(int tag, std::span<uint8_t> row, std::span<const uint8_t> prior, size_t pixelSize) {
  switch (static_cast<PngFilter>(tag)) {
    case PngFilter::None:
      return;
    case PngFilter::Sub:
      return AddPrediction(row, prior, pixelSize, [](int left, int, int) { return left; });
    case PngFilter::Up:
      return AddPrediction(row, prior, pixelSize, [](int, int above, int) { return above; });
    case PngFilter::Average:
      return AddPrediction(row, prior, pixelSize, [](int left, int above, int) { return (left + above) / 2; });
    case PngFilter::Paeth:
      return AddPrediction(row, prior, pixelSize, [](int a, int b, int c) { return PredictPaeth(a, b, c); });
  }
  TraceError(kComponent, "PDF Predictor: Unknown PNG predictor %d.", tag);
}

void AddLeftBytes(std::span<uint8_t> row, size_t colors) {
  for (size_t i = colors; i < row.size(); ++i) row[i] += row[i - colors];
}

void AddLeftWords(std::span<uint8_t> row, size_t colors) {
  const auto wordAt = [row](size_t i) { return row[i] << 8 | row[i + 1]; };
  for (size_t i = 2 * colors; i < row.size(); i += 2) {
    const int sum = wordAt(i) + wordAt(i - 2 * colors);
    row[i] = static_cast<uint8_t>(sum >> 8);
    row[i + 1] = static_cast<uint8_t>(sum);
  }
}

// Undoes the samples below `samples`; the padding bits after the last pixel stay.
void AddLeftBitFields(std::span<uint8_t> row, size_t colors, size_t samples, size_t depth) {
  const unsigned mask = (1u << depth) - 1;
  const auto shiftOf = [depth](size_t sample) { return 8 - depth - sample * depth % 8; };
  const auto sampleAt = [&](size_t sample) { return row[sample * depth / 8] >> shiftOf(sample) & mask; };
  for (size_t sample = colors; sample < samples; ++sample) {
    const unsigned sum = (sampleAt(sample) + sampleAt(sample - colors)) & mask;
    row[sample * depth / 8] ^= static_cast<uint8_t>((sampleAt(sample) ^ sum) << shiftOf(sample));
  }
}

}  // namespace

CPredictionDecodeFilter::CPredictionDecodeFilter(CStreamPtr source, const CPredictionParameters& parameters)
    : CBufferedDecodeFilter(std::move(source)), m_parameters(parameters) {
  m_isSupported = IsSupported(parameters);
  if (!m_isSupported) return;
  m_rowSize = CheckedRowBytes(parameters.bitsPerComponent, parameters.colors, parameters.columns).value_or(0);
  m_hasValidGeometry = m_rowSize != 0;
  if (m_hasValidGeometry) m_pixelSize = *CheckedRowBytes(parameters.bitsPerComponent, parameters.colors);
}

bool CPredictionDecodeFilter::Reset() {
  m_hasRow = false;
  m_delivered = 0;
  m_row.clear();
  m_priorRow.clear();
  m_priorIsRow = false;
  return CBufferedDecodeFilter::Reset();
}

size_t CPredictionDecodeFilter::GetBlockSize() const {
  return m_rowSize <= kDefaultBlockSize ? GetRowBlockSize(m_rowSize) : kDefaultBlockSize;
}

size_t CPredictionDecodeFilter::OnRead(std::span<uint8_t> buffer) {
  // Each read of data that cannot be decoded says why it yields nothing.
  if (!m_isSupported && !buffer.empty()) IsSupported(m_parameters);
  size_t total = 0;
  while (total < buffer.size() && m_rowSize != 0) {
    if ((!m_hasRow || m_delivered == m_rowSize) && !DecodeNextRow()) break;
    const std::span<uint8_t> room = buffer.subspan(total, std::min(buffer.size() - total, m_rowSize - m_delivered));
    const size_t held = m_delivered < m_row.size() ? std::min(room.size(), m_row.size() - m_delivered) : 0;
    std::copy_n(m_row.begin() + static_cast<ptrdiff_t>(m_delivered), held, room.begin());
    m_delivered += held;
    DeliverCompletion(room.subspan(held));
    m_delivered += room.size() - held;
    total += room.size();
  }
  return AdvancePosition(total);
}

bool CPredictionDecodeFilter::DecodeNextRow() {
  if (m_endOfData) return false;
  const bool isPng = IsPngPredictor(m_parameters.predictor);
  if (isPng && m_hasRow && m_row.size() == m_rowSize) {
    std::swap(m_row, m_priorRow);
    m_priorIsRow = true;
  }
  const int tag = isPng ? m_input->GetChar() : 0;
  ReadRowData();
  m_hasRow = !m_row.empty();
  m_delivered = 0;
  if (!m_hasRow) {
    m_endOfData = true;
    return false;
  }
  UndoRow(tag);
  return true;
}

void CPredictionDecodeFilter::ReadRowData() {
  // The buffer grows with what arrives, so a row that the data cut short costs only the data.
  m_row.clear();
  size_t have = 0;
  while (have < m_rowSize) {
    const size_t chunk = std::min(m_rowSize - have, std::max({have, kDefaultBlockSize, m_row.capacity() - have}));
    m_row.resize(have + chunk);
    NoteRowMemory();
    const size_t count = m_input->OnRead(std::span(m_row).subspan(have, chunk));
    have += count;
    if (count < chunk) break;
  }
  m_row.resize(have);
}

void CPredictionDecodeFilter::UndoRow(int tag) {
  const bool isCut = m_row.size() < m_rowSize;
  m_completion = {.units = m_rowSize};
  if (IsPngPredictor(m_parameters.predictor)) {
    if (isCut && m_priorIsRow) {
      // A whole row arrived before, so completing this one in memory costs no more than the data did.
      m_row.resize(m_rowSize);
    } else if (m_priorRow.size() < m_row.size()) {
      m_priorRow.resize(m_row.size());
    }
    NoteRowMemory();
    UndoPngFilter(tag, m_row, std::span(m_priorRow).first(m_row.size()), m_pixelSize);
    // Over a prior row of zeros, Sub and Paeth repeat the byte one pixel back, Average halves it, the rest add zero.
    const auto filter = static_cast<PngFilter>(tag);
    if (filter == PngFilter::Sub || filter == PngFilter::Paeth || filter == PngFilter::Average) {
      m_completion.period = m_pixelSize;
      m_completion.halves = filter == PngFilter::Average;
    }
    return;
  }
  // The completion of a TIFF row repeats the same component of the pixel to its left.
  const auto colors = static_cast<size_t>(m_parameters.colors);
  const auto depth = static_cast<size_t>(m_parameters.bitsPerComponent);
  if (depth == 8) {
    AddLeftBytes(m_row, colors);
    m_completion.period = colors;
  } else if (depth == 16) {
    if (m_row.size() % 2 != 0) m_row.push_back(0);  // The sample cut in half takes a zero low byte.
    NoteRowMemory();
    AddLeftWords(m_row, colors);
    m_completion.period = 2 * colors;
  } else {
    const size_t samples = colors * static_cast<size_t>(m_parameters.columns);
    AddLeftBitFields(m_row, colors, std::min(samples, m_row.size() * 8 / depth), depth);
    m_completion = {.unitBits = depth, .units = samples, .period = colors};
  }
}

void CPredictionDecodeFilter::DeliverCompletion(std::span<uint8_t> out) const {
  if (m_completion.period == 0) {
    std::ranges::fill(out, uint8_t{0});
    return;
  }
  if (m_completion.halves) return ProduceCompletion(out, m_delivered);
  // Beyond the held units the completion repeats with the period, so once one period of it is in `out` the rest is
  // copied from there in doubling blocks. In bytes the period is the least whole number of bytes it fills.
  const size_t bits = m_completion.period * m_completion.unitBits;
  const size_t period = bits / std::gcd(bits, size_t{8});
  const size_t held = m_row.size() * 8 / m_completion.unitBits;
  const size_t limit = std::max(held, m_completion.period);
  const size_t repeating = (limit * m_completion.unitBits + 7) / 8;  // The first byte whose units all repeat.
  // The last byte may end with bits after the last unit, which stay zero.
  const size_t lastWhole = m_completion.units * m_completion.unitBits / 8;
  const size_t start = m_delivered;
  const size_t from = std::max(repeating, start) - start;
  const size_t end = std::min(out.size(), lastWhole > start ? lastWhole - start : 0);
  size_t i = std::min(out.size(), from + period);
  ProduceCompletion(out.first(i), start);
  while (i < end) {
    const size_t distance = (i - from) / period * period;
    const size_t count = std::min(end - i, distance);
    std::copy_n(out.begin() + static_cast<ptrdiff_t>(i - distance), count, out.begin() + static_cast<ptrdiff_t>(i));
    i += count;
  }
  if (i < out.size()) ProduceCompletion(out.subspan(i), start + i);
}

void CPredictionDecodeFilter::ProduceCompletion(std::span<uint8_t> out, size_t position) const {
  if (m_completion.unitBits != 8) {
    const size_t depth = m_completion.unitBits;
    const size_t perByte = 8 / depth;
    for (size_t i = 0; i < out.size(); ++i) {
      unsigned byte = 0;
      const size_t first = (position + i) * perByte;
      for (size_t k = 0; k < perByte && first + k < m_completion.units; ++k) {
        byte |= CompletedUnit(first + k) << (8 - depth - k * depth);
      }
      out[i] = static_cast<uint8_t>(byte);
    }
    return;
  }
  // Consecutive bytes come from consecutive bytes of one period, so they are produced in runs.
  const size_t held = m_row.size();
  const size_t period = m_completion.period;
  const size_t limit = std::max(held, period);
  constexpr size_t kBitsPerByte = 8;
  while (!out.empty()) {
    size_t run = 0;
    if (position < limit) {
      run = std::min(out.size(), limit - position);
      std::ranges::fill(out.first(run), uint8_t{0});
    } else {
      const size_t base = limit - period;
      const size_t source = base + (position - base) % period;
      const size_t steps = (position - source) / period;
      if (m_completion.halves && steps >= kBitsPerByte) {
        // Halved eight times, every byte from here on is zero.
        std::ranges::fill(out, uint8_t{0});
        return;
      }
      run = std::min(out.size(), limit - source);
      const size_t copied = source < held ? std::min(run, held - source) : 0;
      const auto from = m_row.begin() + static_cast<ptrdiff_t>(source);
      const unsigned shift = m_completion.halves ? static_cast<unsigned>(steps) : 0;
      std::transform(from, from + static_cast<ptrdiff_t>(copied), out.begin(),
                     [shift](uint8_t byte) { return static_cast<uint8_t>(byte >> shift); });
      std::ranges::fill(out.subspan(copied, run - copied), uint8_t{0});
    }
    out = out.subspan(run);
    position += run;
  }
}

unsigned CPredictionDecodeFilter::UnitAt(size_t unit) const {
  const size_t depth = m_completion.unitBits;
  return m_row[unit * depth / 8] >> (8 - depth - unit * depth % 8) & ((1u << depth) - 1);
}

// A unit of the completion repeats the unit `period` before it until that one is held, or has no left neighbour.
unsigned CPredictionDecodeFilter::CompletedUnit(size_t unit) const {
  const size_t held = m_row.size() * 8 / m_completion.unitBits;
  const size_t period = m_completion.period;
  const size_t limit = std::max(held, period);
  if (unit < limit) return unit < held ? UnitAt(unit) : 0;
  const size_t base = limit - period;
  const size_t source = base + (unit - base) % period;
  return source < held ? UnitAt(source) : 0;
}

void CPredictionDecodeFilter::NoteRowMemory() {
  m_peakRowMemory = std::max(m_peakRowMemory, m_row.capacity() + m_priorRow.capacity());
}

}  // namespace ZEB
