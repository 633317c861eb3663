// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/prediction.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "base/checked_size.h"
#include "base/trace.h"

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
  for (size_t i = 0; i < pixelSize; ++i) row[i] += predict(0, prior[i], 0);
  for (size_t i = pixelSize; i < row.size(); ++i) row[i] += predict(row[i - pixelSize], prior[i], prior[i - pixelSize]);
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

void AddLeftBitFields(std::span<uint8_t> row, size_t colors, size_t columns, size_t depth) {
  const unsigned mask = (1u << depth) - 1;
  const auto shiftOf = [depth](size_t sample) { return 8 - depth - sample * depth % 8; };
  const auto sampleAt = [&](size_t sample) { return row[sample * depth / 8] >> shiftOf(sample) & mask; };
  for (size_t sample = colors; sample < colors * columns; ++sample) {
    const unsigned sum = (sampleAt(sample) + sampleAt(sample - colors)) & mask;
    row[sample * depth / 8] ^= static_cast<uint8_t>((sampleAt(sample) ^ sum) << shiftOf(sample));
  }
}

void UndoTiffPredictor(std::span<uint8_t> row, const CPredictionParameters& parameters) {
  const auto colors = static_cast<size_t>(parameters.colors);
  const auto depth = static_cast<size_t>(parameters.bitsPerComponent);
  if (depth == 8) return AddLeftBytes(row, colors);
  if (depth == 16) return AddLeftWords(row, colors);
  AddLeftBitFields(row, colors, static_cast<size_t>(parameters.columns), depth);
}

}  // namespace

CPredictionDecodeFilter::CPredictionDecodeFilter(CStreamPtr source, const CPredictionParameters& parameters)
    : CRowDecodeFilter(std::move(source)), m_parameters(parameters) {
  m_isSupported = IsSupported(parameters);
  if (!m_isSupported) return;
  SetRowSize(CheckedRowBytes(parameters.bitsPerComponent, parameters.colors, parameters.columns).value_or(0));
  m_hasValidGeometry = GetRowSize() != 0;
}

bool CPredictionDecodeFilter::Reset() {
  m_priorRow.clear();
  return CRowDecodeFilter::Reset();
}

size_t CPredictionDecodeFilter::OnRead(std::span<uint8_t> buffer) {
  // Each read of data that cannot be decoded says why it yields nothing.
  if (!m_isSupported && !buffer.empty()) IsSupported(m_parameters);
  return CRowDecodeFilter::OnRead(buffer);
}

bool CPredictionDecodeFilter::DecodeRow(std::span<uint8_t> row) {
  const bool isPng = IsPngPredictor(m_parameters.predictor);
  const int tag = isPng ? m_input->GetChar() : 0;
  const size_t count = m_input->OnRead(row);
  if (count == 0) return false;
  std::ranges::fill(row.subspan(count), uint8_t{0});

  if (isPng) {
    m_priorRow.resize(row.size());
    UndoPngFilter(tag, row, m_priorRow, *CheckedRowBytes(m_parameters.bitsPerComponent, m_parameters.colors));
    std::ranges::copy(row, m_priorRow.begin());
  } else {
    UndoTiffPredictor(row, m_parameters);
  }
  return true;
}

}  // namespace ZEB
