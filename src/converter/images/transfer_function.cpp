// SPDX-License-Identifier: Apache-2.0
#include "converter/images/transfer_function.h"

#include <algorithm>
#include <utility>

#include "base/checked_size.h"
#include "color/spaces/color_space.h"
#include "pdf/content/graphics_state.h"

namespace PDF {
namespace {

// A transfer function takes and gives intensities of light, of which an amount of ink is the complement.
constexpr DOC::CSampleRange kAdditive = {0, 1};
constexpr DOC::CSampleRange kSubtractive = {1, 0};

// The places of TR and TR2 among the device functions of a graphics state.
constexpr size_t kTransferIndex = 4;
constexpr size_t kTransfer2Index = 5;

uint8_t ToNearestSample(const DOC::CSampleRange& range, double value) {
  // The reversed range needs no case of its own: with kSubtractive a light of 0.25 gives (0.25 -
  // 1) / (0 - 1) = 0.75, then 191.25 + 0.5, and so sample 191.
  return ZEB::SaturatingCast<uint8_t>((value - range.minimum) / (range.maximum - range.minimum) * UINT8_MAX + 0.5);
}

}  // namespace

bool IsIdentityTransfer(const CObjectPtr& value) {
  const auto isIdentity = [](const CObjectPtr& function) { return function.EqualsAnyName({"Identity", "Default"}); };
  // An empty array counts as identity too, since all_of holds for no elements.
  return value.IsArray() ? std::ranges::all_of(value.Elements(), isIdentity) : isIdentity(value);
}

CObjectPtr FindTransferInForce(const CGraphicsState& state) {
  const CObjectPtr& transfer2 = state.deviceFunctions[kTransfer2Index];
  // TR2 hides TR by being present, whatever it says: with TR2 /Default and a function in TR, the
  // result is null.
  const CObjectPtr& transfer = transfer2 ? transfer2 : state.deviceFunctions[kTransferIndex];
  return transfer && !IsIdentityTransfer(transfer) ? transfer : CObjectPtr();
}

std::unique_ptr<CTransferFunction> CTransferFunction::Create(const CObjectPtr& value, const CColorSpace& space) {
  if (value.IsNull() || IsIdentityTransfer(value) || !IsDeviceFamily(space.GetFamily())) return nullptr;
  const int components = space.GetComponentCount();
  auto transfer = std::make_unique<CTransferFunction>();
  transfer->m_components = components;
  transfer->m_range = space.GetFamily() == DOC::TColorSpaceFamily::eDeviceCMYK ? kSubtractive : kAdditive;

  if (!value.IsArray() && components > 1) {
    transfer->m_function = CFunction::Create(value);
    const CFunction* function = transfer->m_function.get();
    if (!function || function->GetInputCount() != components || function->GetOutputCount() < components) return nullptr;
    return transfer;
  }

  // Each component depends on itself alone here, so its 256 results are worked out in advance and
  // Apply only looks them up, by the order in which the tables are appended.
  for (int i = 0; i < components; ++i) {
    const std::unique_ptr<CFunction> function = CFunction::Create(value.IsArray() ? value[i] : value);
    if (!function || function->GetInputCount() != 1) return nullptr;
    TTable& table = transfer->m_tables.emplace_back();
    // The counter is wider than a sample: a uint8_t would wrap from 255 to 0 and the loop would
    // not end.
    for (size_t sample = 0; sample < table.size(); ++sample) {
      const double input = transfer->m_range.ToValue(static_cast<uint8_t>(sample));
      table[sample] = ToNearestSample(transfer->m_range, function->Evaluate({input})[0]);
    }
  }
  return transfer;
}

void CTransferFunction::Apply(std::span<uint8_t> samples) const {
  DOC::CColor color;
  // Samples after the last whole pixel stay as they are. The loop ends only if m_components is
  // above 0.
  for (; samples.size() >= m_components; samples = samples.subspan(m_components)) {
    if (m_function) {
      // The whole pixel is gathered before the call, since each result may depend on all the
      // components.
      for (size_t i = 0; i < m_components; ++i) color[i] = m_range.ToValue(samples[i]);
      color = m_function->Evaluate(color);
      for (size_t i = 0; i < m_components; ++i) samples[i] = ToNearestSample(m_range, color[i]);
    } else {
      for (size_t i = 0; i < m_components; ++i) samples[i] = m_tables[i][samples[i]];
    }
  }
}

// The function must not be null, as DecodeRow uses it unchecked, while Create may return null.
CTransferFilter::CTransferFilter(ZEB::CStreamPtr source, const CImageInfo& info,
                                 std::unique_ptr<CTransferFunction> function)
    : CSampleRowFilter(std::move(source), info), m_function(std::move(function)) {
  if (info.bitsPerComponent == 8) SetOutputFormat(int64_t{8} * m_components);
}

bool CTransferFilter::DecodeRow(std::span<uint8_t> row) {
  const std::span<const uint8_t> samples = ReadPackedRow();
  if (samples.empty()) return false;
  // Apply works in place and the source samples are read-only, so they are copied to the output
  // row first.
  std::ranges::copy(samples, row.begin());
  m_function->Apply(row);
  return true;
}

}  // namespace PDF
