// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <stdexcept>

namespace JBIG2 {

// Thrown inside the codec for data that cannot be decoded. It never leaves the functions of jbig2.h.
class CBadData : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline void Require(bool condition, const char* complaint) {
  if (!condition) throw CBadData(complaint);
}

// Bounds the time and memory that one page may take, counted in decoded pixels. Counts in JBIG2 cannot be checked
// against the length of the data: an arithmetic decoder yields values for ever from a few bytes. Beyond a fixed base,
// the work allowed grows with the pixels of the regions that the page declares, not with the size that it claims: a
// small region on a page that claims millions of rows gets no more than the region needs.
class CBudget {
 public:
  CBudget() = default;

  void GrantRegion(uint64_t pixels) { m_left += kPixelsPerRegionPixel * pixels; }

  void SpendPixels(uint64_t pixels) {
    Require(pixels <= m_left, "The data asks for far more work than its page can need");
    m_left -= pixels;
  }

  // For symbols, instances, rows and the like, whose cost does not depend on their size.
  void SpendItems(uint64_t items) { SpendPixels(items * kPixelsPerItem); }

  // A refined pixel is predicted from a dozen neighbours that are read one by one, and costs several decoded ones.
  void SpendRefinedPixels(uint64_t pixels) { SpendPixels(pixels * kPixelsPerRefinedPixel); }

 private:
  static constexpr uint64_t kBasePixels = uint64_t{1} << 26;
  static constexpr uint64_t kPixelsPerRegionPixel = 16;
  static constexpr uint64_t kPixelsPerItem = 32;
  static constexpr uint64_t kPixelsPerRefinedPixel = 4;

  uint64_t m_left = kBasePixels;
};

}  // namespace JBIG2
