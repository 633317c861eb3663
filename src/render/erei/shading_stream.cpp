// SPDX-License-Identifier: Apache-2.0
#include "render/erei/shading_stream.h"

#include <algorithm>

#include "color/spaces/basic_color_space.h"

namespace EREI {
namespace {

// Turns the packed bits of a mesh stream into points and colours. The constructor takes the field
// widths, the Decode ranges and an optional function from the shading dictionary; ReadPoint and
// ReadColor then scale raw integers into those ranges. Both go through ReadValue, so one failed
// field ends all later reading.
constexpr uint32_t kMaxFlagBits = 8;

// 2^bits - 1.
double MaximumOf(uint32_t bits) {
  // The shift is done in 64 bits because a width of 32 would overflow a 32-bit one.
  return bits == 0 || bits > CShadingStream::kMaxBits ? 0 : static_cast<double>((uint64_t{1} << bits) - 1);
}

// Negative entries become 0, which IsValid rejects.
uint32_t WidthOf(const PDF::CObjectPtr& entry) { return static_cast<uint32_t>(std::max(entry.GetIntegerValue(), 0)); }

bool IsReadableWidth(uint32_t bits, uint32_t limit) { return bits >= 1 && bits <= limit; }

}  // namespace

// The reader is built over `m_data`, so that member must stay declared before it. Moving the
// vector out leaves the optional engaged, so `m_hasData` is still right afterwards.
CShadingStream::CShadingStream(std::optional<std::vector<uint8_t>> data, const PDF::CObjectPtr& shading,
                               const DOC::CColorSpace* space, TEdgeFlags flags, ZEB::IErrorContext* context)
    : m_data(data ? std::move(*data) : std::vector<uint8_t>()),
      m_reader(m_data),
      m_hasData(data.has_value()),
      m_context(context) {
  m_bitsPerCoordinate = WidthOf(shading["BitsPerCoordinate"]);
  m_bitsPerComponent = WidthOf(shading["BitsPerComponent"]);
  // Without flags the width keeps its initial 8, which lets a lattice mesh pass IsValid.
  if (flags == TEdgeFlags::Yes) m_bitsPerFlag = WidthOf(shading["BitsPerFlag"]);
  m_components = space ? space->GetComponentCount() : 0;
  const PDF::CObjectPtr decode = shading["Decode"];
  for (int i = 0; i < 4; ++i) m_coordinates[i] = decode[i].GetRealValue();
  // The clamp keeps the index inside the arrays even for a count that IsValid will refuse.
  for (int i = 0; i < std::clamp(m_components, 0, DOC::kMaxComponents); ++i) {
    m_minima[i] = decode[4 + 2 * i].GetRealValue();
    m_maxima[i] = decode[5 + 2 * i].GetRealValue();
  }
  m_coordinateMaximum = MaximumOf(m_bitsPerCoordinate);
  m_componentMaximum = MaximumOf(m_bitsPerComponent);
  if (shading.Has("Function")) m_function = PDF::CFunction::Create(shading["Function"]);
}

bool CShadingStream::IsValid() const {
  return m_hasData && IsReadableWidth(m_bitsPerFlag, kMaxFlagBits) && IsReadableWidth(m_bitsPerCoordinate, kMaxBits) &&
         IsReadableWidth(m_bitsPerComponent, kMaxBits) && m_components >= 1 && m_components <= DOC::kMaxComponents;
}

std::optional<uint32_t> CShadingStream::ReadValue(uint32_t bits) {
  // A field is read whole or not at all: with 20 bits left, a request for 32 consumes nothing and
  // sets the end state.
  if (m_ended || bits == 0 || bits > kMaxBits || m_reader.GetRemainingBits() < bits) {
    m_ended = true;
    return std::nullopt;
  }
  return m_reader.ReadBits(bits);
}

bool CShadingStream::ReadPoint(PDF::CPoint& point) {
  const std::optional<uint32_t> x = ReadValue(m_bitsPerCoordinate);
  const std::optional<uint32_t> y = ReadValue(m_bitsPerCoordinate);
  if (!x || !y) return false;
  // With 8 bits and a range of 0 to 100, a raw 51 gives 100 * 51 / 255 = 20.
  point.x = m_coordinates[0] + (m_coordinates[1] - m_coordinates[0]) * *x / m_coordinateMaximum;
  point.y = m_coordinates[2] + (m_coordinates[3] - m_coordinates[2]) * *y / m_coordinateMaximum;
  return true;
}

bool CShadingStream::ReadColor(DOC::CColor& color) {
  color.SetCount(m_components);
  const auto decoded = [this](int index, uint32_t value) {
    return m_minima[index] + (m_maxima[index] - m_minima[index]) * value / m_componentMaximum;
  };
  if (m_function) {
    const std::optional<uint32_t> value = ReadValue(m_bitsPerComponent);
    if (!value) return false;
    // With a function the stream holds one parameter per colour, scaled by the first component's
    // range.
    const double t = decoded(0, *value);
    std::ranges::fill(color.GetComponents(), 0.0);
    m_function->Evaluate(std::span(&t, 1), color.GetComponents());
    return true;
  }
  for (int i = 0; i < color.GetCount(); ++i) {
    const std::optional<uint32_t> value = ReadValue(m_bitsPerComponent);
    if (!value) return false;
    color[i] = decoded(i, *value);
  }
  return true;
}

}  // namespace EREI
