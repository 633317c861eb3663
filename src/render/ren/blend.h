// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/ren/transparent_surface.h"

// The blend functions of ISO 32000-1, 11.3.5, on 8-bit components with 255 standing for 1.0. CMYK is blended on its
// stored complemented bytes, so the same functions serve every surface.
namespace REN::Blend {

// Computes the blend result B(Cb, Cs) of one pixel. Colour picks its path at compile time from the
// mode: it runs Separable on each component or, for the modes from eHue on, moves luminance and
// saturation of the first three components as a whole. Nothing here applies alpha. Div255 cuts off
// the fraction, so 128 * 128 gives 64.
constexpr int32_t Div255(int32_t v) { return (v + 1 + (v >> 8)) >> 8; }

template <TBlendMode kMode>
constexpr bool kIsSeparable = kMode < TBlendMode::eHue;

constexpr int32_t Screen(int32_t b, int32_t s) { return b + s - Div255(b * s); }
// The doubled source stays at or below 254 in the multiplying half and runs from 1 to 255 in the
// screening half.
constexpr int32_t HardLight(int32_t b, int32_t s) { return s < 128 ? Div255(b * 2 * s) : Screen(b, 2 * s - 255); }

inline int32_t SoftLight(int32_t b, int32_t s) {
  const double cb = b / 255.0;
  const double cs = s / 255.0;
  if (s < 128) return static_cast<int32_t>((cb - (1 - 2 * cs) * cb * (1 - cb)) * 255.0 + 0.5);
  constexpr int32_t kLastPolynomial = 63;  // 0.25 of 255.
  // The two curves meet at the switch: with s = 255, b = 63 gives 127 by the polynomial and b = 64
  // gives 128 by the root.
  const double d = b <= kLastPolynomial ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
  return static_cast<int32_t>((cb + (2 * cs - 1) * (d - cb)) * 255.0 + 0.5);
}

// B(Cb, Cs) of one component.
template <TBlendMode kMode>
inline int32_t Separable(int32_t b, int32_t s) {
  using enum TBlendMode;
  if constexpr (kMode == eNormal) return s;
  if constexpr (kMode == eMultiply) return Div255(b * s);
  if constexpr (kMode == eScreen) return Screen(b, s);
  if constexpr (kMode == eOverlay) return HardLight(s, b);
  if constexpr (kMode == eDarken) return std::min(b, s);
  if constexpr (kMode == eLighten) return std::max(b, s);
  // The tests also guard the division: at s = 255 the divisor would be 0, but no b is below 0. b =
  // 64 and s = 128 give 64 * 255 / 127 = 128.
  if constexpr (kMode == eColorDodge) return b == 0 ? 0 : b < 255 - s ? b * 255 / (255 - s) : 255;
  if constexpr (kMode == eColorBurn) return b == 255 ? 255 : 255 - b < s ? 255 - (255 - b) * 255 / s : 0;
  if constexpr (kMode == eHardLight) return HardLight(b, s);
  if constexpr (kMode == eSoftLight) return SoftLight(b, s);
  if constexpr (kMode == eDifference) return b > s ? b - s : s - b;
  if constexpr (kMode == eExclusion) return b + s - 2 * Div255(b * s);
  return s;
}

struct TRGB {
  int32_t c[3];
};

constexpr int32_t Lum(const TRGB& c) { return (76 * c.c[0] + 149 * c.c[1] + 29 * c.c[2]) / 255; }
constexpr int32_t Sat(const TRGB& c) { return std::max({c.c[0], c.c[1], c.c[2]}) - std::min({c.c[0], c.c[1], c.c[2]}); }

constexpr TRGB ClipColor(TRGB c) {
  const int32_t l = Lum(c);
  const int32_t n = std::min({c.c[0], c.c[1], c.c[2]});
  const int32_t x = std::max({c.c[0], c.c[1], c.c[2]});
  // l, n and x belong to the incoming colour, which the loop overwrites. (300, 100, 100) has l =
  // 159 and becomes (255, 119, 119), again of luminance 159.
  for (int32_t& v : c.c) {
    if (n < 0) v = l + (v - l) * l / (l - n);
    if (x > 255) v = l + (v - l) * (255 - l) / (x - l);
  }
  return c;
}

constexpr TRGB SetLum(TRGB c, int32_t l) {
  const int32_t d = l - Lum(c);
  for (int32_t& v : c.c) v += d;
  return ClipColor(c);
}

constexpr TRGB SetSat(TRGB c, int32_t s) {
  int32_t* lo = &c.c[0];
  int32_t* mid = &c.c[1];
  int32_t* hi = &c.c[2];
  if (*lo > *mid) std::swap(lo, mid);
  if (*mid > *hi) std::swap(mid, hi);
  if (*lo > *mid) std::swap(lo, mid);
  // The pointers only rank the channels, which stay in their places. The middle one is computed
  // first, from the old ends: (200, 50, 100) with s = 90 becomes (90, 0, 30). A grey has no spread
  // to divide by and becomes 0.
  if (*hi > *lo) {
    *mid = (*mid - *lo) * s / (*hi - *lo);
    *hi = s;
  } else {
    *mid = *hi = 0;
  }
  *lo = 0;
  return c;
}

// B(Cb, Cs) of a whole colour of `n` components into `out`.
template <TBlendMode kMode>
inline void Colour(const uint8_t* b, const uint8_t* s, uint32_t n, int32_t* out) {
  using enum TBlendMode;
  if constexpr (kIsSeparable<kMode>) {
    for (uint32_t k = 0; k < n; ++k) out[k] = Separable<kMode>(b[k], s[k]);
  } else {
    // Beyond the three colour components, Luminosity keeps the source and the others the backdrop.
    const uint8_t* rest = kMode == eLuminosity ? s : b;
    for (uint32_t k = 0; k < n; ++k) out[k] = rest[k];
    // Fewer than three components carry no hue, so the result is the plain copy made above.
    if (n < 3) return;
    const TRGB cb{b[0], b[1], b[2]};
    const TRGB cs{s[0], s[1], s[2]};
    TRGB r{};
    if constexpr (kMode == eHue) r = SetLum(SetSat(cs, Sat(cb)), Lum(cb));
    if constexpr (kMode == eSaturation) r = SetLum(SetSat(cb, Sat(cs)), Lum(cb));
    if constexpr (kMode == eColor) r = SetLum(cs, Lum(cb));
    if constexpr (kMode == eLuminosity) r = SetLum(cb, Lum(cs));
    for (int k = 0; k < 3; ++k) out[k] = std::clamp(r.c[k], 0, 255);
  }
}

}  // namespace REN::Blend
