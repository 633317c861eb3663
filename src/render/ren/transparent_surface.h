// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "render/ren/surface.h"

namespace REN {

struct CRasterColor;

// ISO 32000-1, 11.3.5: the blend modes, in the order of the standard.
enum class TBlendMode : uint32_t {
  eNormal,
  eMultiply,
  eScreen,
  eOverlay,
  eDarken,
  eLighten,
  eColorDodge,
  eColorBurn,
  eHardLight,
  eSoftLight,
  eDifference,
  eExclusion,
  eHue,
  eSaturation,
  eColor,
  eLuminosity,
};
inline constexpr uint32_t kBlendModeCount = 16;

// The raster of a page or a transparency group: its pixels carry alpha and shape, and a span written into it is
// composited by the transparency model of ISO 32000-1, 11.3 to 11.4: constant alpha and shape, a soft mask, the blend
// mode, knockout and the backdrop of a non-isolated group; transfer tables follow.
class CTransparentSurface final : public CSurface {
 public:
  enum class TGroup : uint8_t { eKnockout, eNonKnockout };

  // `startsOpaque` makes Fill start with alpha 255; `opaque` makes the surface an opaque page (see CSurface).
  CTransparentSurface(CColorTransformCache* cache, bool startsOpaque, TGroup group, TStart start,
                      const DOC::CColorSpace* space, uint32_t width, uint32_t height, uint32_t components);

  void WriteSpan(const TSpan& span, int32_t y, std::span<const uint8_t> pixels) override;

  // Codes of TBlendMode; others paint as Normal.
  void SetBlendMode(uint32_t mode);
  TBlendMode GetBlendMode() const { return m_blendMode; }
  // Rounded to a byte; the shape follows the alpha only when `alphaIsShape`.
  void SetConstantAlpha(double alpha, bool alphaIsShape);
  uint32_t GetConstantAlpha() const { return m_constantAlpha; }
  uint32_t GetConstantShape() const { return m_constantShape; }
  // The mask must have this surface's size; not owned.
  void SetSoftMask(const CSoftMask* mask, bool alphaIsShape) {
    m_softMask = mask;
    m_alphaIsShape = alphaIsShape;
  }
  bool IsKnockout() const { return m_group == TGroup::eKnockout; }
  bool StartsOpaque() const { return m_startsOpaque; }

  // Every pixel takes the colour's components, shape 255, and alpha 255 or 0 as the surface starts.
  void Fill(const CRasterColor& color);

  // The backdrop of a non-isolated group, which this surface owns from now on: its colour is copied in, with alpha and
  // shape 0. None releases the previous one.
  void SetBackdrop(ZEB::CObjectPtr<CTransparentSurface> backdrop);
  void ClearBackdrop() { m_backdrop.Release(); }
  const CTransparentSurface* GetBackdrop() const { return m_backdrop.Get(); }
  // ISO 32000-1, 11.4.8: removes the backdrop's contribution from the colour of a non-isolated group after painting.
  void RemoveBackdrop();

  // Copies the part of `source` from (x0, y0) on; a source with a backdrop has its alpha and shape united with it.
  void CopyFrom(const CSurface& source, uint32_t x0, uint32_t y0);
  // Composites every pixel over white and makes it opaque; nothing for an opaque surface.
  void FlattenOnWhite();

 private:
  struct TCompositing;

  void WriteOpaque(uint8_t* destination, const uint8_t* source, size_t count);

  ZEB::CObjectPtr<CTransparentSurface> m_backdrop;
  const CSoftMask* m_softMask = nullptr;
  TBlendMode m_blendMode = TBlendMode::eNormal;
  uint32_t m_constantAlpha = 255;
  uint32_t m_constantShape = 255;
  bool m_alphaIsShape = false;
  bool m_startsOpaque;
  TGroup m_group;
};

}  // namespace REN
