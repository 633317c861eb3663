// SPDX-License-Identifier: Apache-2.0
#include "color/spaces/color.h"

#include "base/checked_size.h"
#include "pdf/objects/object_ptr.h"

namespace DOC {
namespace {

// Converts colours to and from PDF arrays and packed 32-bit values, scaling between components of
// 0 to 1 and bytes of 0 to 255. Byte 0 is the lowest one, which is red in packed RGB and black in
// packed CMYK.
double ByteAt(uint32_t packed, int index) { return (packed >> 8 * index) & 0xFF; }

uint32_t ToByte(double component) { return ZEB::SaturatingCast<int32_t>(component * 255) & 0xFF; }

}  // namespace

CColor::CColor(std::span<const double> components)
    : m_count(static_cast<int>(std::min<size_t>(components.size(), kMaxComponents))) {
  std::copy_n(components.begin(), m_count, m_components.begin());
}

void CColor::FromArray(const PDF::CObjectPtr& array) {
  // SetCount limits the count to kMaxComponents, which also bounds the loop for longer arrays.
  SetCount(array.IsArray() ? array.GetSize() : 0);
  for (int i = 0; i < m_count; ++i) m_components[i] = array[i].GetRealValue();
}

PDF::CObjectPtr CColor::ToArray() const { return PDF::MakeRealArray(GetComponents()); }

void CColor::SetRGB(uint32_t rgb) {
  *this = rgb == kNone ? CColor() : CColor{ByteAt(rgb, 0) / 255, ByteAt(rgb, 1) / 255, ByteAt(rgb, 2) / 255};
}

void CColor::SetGrayFromRGB(uint32_t rgb) {
  // The weights add up to 1, so white stays 1; pure red, 0x000000FF, gives 0.299.
  const double gray = ByteAt(rgb, 1) * 0.587 + ByteAt(rgb, 0) * 0.299 + ByteAt(rgb, 2) * 0.114;
  *this = rgb == kNone ? CColor() : CColor{gray / 255};
}

// No value means "no colour" here: 0xFFFFFFFF is full ink in all four components.
void CColor::SetCMYK(uint32_t cmyk) {
  *this = {ByteAt(cmyk, 3) / 255, ByteAt(cmyk, 2) / 255, ByteAt(cmyk, 1) / 255, ByteAt(cmyk, 0) / 255};
}

uint32_t CColor::GetRGB() const {
  if (m_count != 1 && m_count != 3) return 0;
  // A gray repeats its one component in all three channels, so 1 gives 0x00FFFFFF.
  const auto channel = [this](int index) { return ToByte(m_components[m_count == 1 ? 0 : index]) << 8 * index; };
  return channel(0) | channel(1) | channel(2);
}

}  // namespace DOC
