// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace PDF {
class CObjectPtr;
}

namespace DOC {

// The most components that a colour, and the inputs or outputs of a function, can have.
inline constexpr int kMaxComponents = 32;

// The components of a colour, without the space that they belong to. With none it stands for "no colour".
class CColor {
 public:
  // The packed RGB value that stands for "no colour".
  static constexpr uint32_t kNone = 0xFFFFFFFF;

  CColor() = default;
  // All three drop components beyond kMaxComponents.
  CColor(std::initializer_list<double> components) : CColor(std::span(components.begin(), components.size())) {}
  explicit CColor(std::span<const double> components);
  explicit CColor(const PDF::CObjectPtr& array) { FromArray(array); }

  // Anything but an array gives no colour; an element that is not a number gives 0.
  void FromArray(const PDF::CObjectPtr& array);
  PDF::CObjectPtr ToArray() const;

  bool IsSet() const { return m_count > 0; }
  int GetCount() const { return m_count; }
  // Keeps the values. The count is limited to 0..kMaxComponents.
  void SetCount(int count) { m_count = std::clamp(count, 0, kMaxComponents); }

  // Any index below kMaxComponents may be used, whatever the count.
  double& operator[](size_t index) { return m_components[index]; }
  double operator[](size_t index) const { return m_components[index]; }
  std::span<double> GetComponents() { return std::span(m_components).first(m_count); }
  std::span<const double> GetComponents() const { return std::span(m_components).first(m_count); }

  // `rgb` is 0x00BBGGRR or kNone.
  void SetRGB(uint32_t rgb);
  void SetGrayFromRGB(uint32_t rgb);
  // `cmyk` is 0xCCMMYYKK.
  void SetCMYK(uint32_t cmyk);
  // 0x00BBGGRR of a gray or RGB colour; 0 of any other.
  uint32_t GetRGB() const;

  bool operator==(const CColor& other) const { return std::ranges::equal(GetComponents(), other.GetComponents()); }

 private:
  std::array<double, kMaxComponents> m_components{};
  int m_count = 0;
};

}  // namespace DOC
