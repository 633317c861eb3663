// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/object.h"
#include "render/ren/rasterizer.h"

namespace DOC {
class CColor;
class CColorSpace;
}  // namespace DOC

namespace REN {

class CColorTransform;
class ISurface;

// The supplier of the pixels of one span of a scanline. The rasteriser finds the spans and the render loop asks the
// generator for their pixels: one per covered pixel, in the format of the target surface (alpha, shape, then the
// components of its colour space). The span generators of images, masks, groups, shadings, patterns and glyphs all
// derive from CSpanGenerator.
class ISpanGenerator : public virtual ZEB::IObject {
 public:
  virtual ~ISpanGenerator() = default;

  // The answer that the owning colour generator hands on; true unless a generator says otherwise.
  virtual bool QueryFlag() const { return true; }
  // The pixels of `span` on row `y`, or empty for nothing to write. Valid until the next call.
  virtual std::span<const uint8_t> Generate(int32_t y, const TSpan& span) = 0;
};

class CSpanGenerator : public ISpanGenerator, public ZEB::CObject {
 public:
  bool IsValid() const override { return true; }

 protected:
  // The transform from the generator's source to the target; owned by the target's cache, may be none.
  explicit CSpanGenerator(CColorTransform* transform = nullptr) : m_transform(transform) {}

  // The output buffer, grown to at least `size` bytes; what it held stays.
  std::span<uint8_t> Reserve(size_t size);
  std::span<uint8_t> CombineWithCoverage(int32_t y, const TSpan& span, size_t pixelSize, ISpanGenerator& color,
                                         ISpanGenerator& coverage, std::span<const uint8_t>& bytes);

  CColorTransform* m_transform;

 private:
  std::vector<uint8_t> m_buffer;
};

// Paints one colour: it is converted once into the target's pixel format, and each span gets the span's coverage as
// alpha and shape.
class CSolidColorSpanGenerator final : public CSpanGenerator {
 public:
  // The colour belongs to `space`. Without a space or a target space its components are taken as target bytes. Over a
  // target without pixels it generates nothing.
  CSolidColorSpanGenerator(ISurface& target, const DOC::CColorSpace* space, const DOC::CColor& color);

  // Paints another colour of the same space from now on.
  void SetColor(const DOC::CColor& color);
  std::span<const uint8_t> Generate(int32_t y, const TSpan& span) override;

 private:
  size_t m_pixelSize;
  // The pixels whose colour bytes are written; the first holds the converted colour.
  size_t m_filled = 1;
};

// The pixels of a colour generator, with alpha and shape taken from the one byte per pixel of a mask generator.
class CMaskedColorSpanGenerator final : public CSpanGenerator {
 public:
  CMaskedColorSpanGenerator(ISurface& target, ZEB::CObjectPtr<ISpanGenerator> color,
                            ZEB::CObjectPtr<ISpanGenerator> mask);

  std::span<const uint8_t> Generate(int32_t y, const TSpan& span) override;

 private:
  size_t m_pixelSize;
  ZEB::CObjectPtr<ISpanGenerator> m_color;
  ZEB::CObjectPtr<ISpanGenerator> m_mask;
};

// The pixels of a colour generator, with alpha and shape scaled by the one byte per pixel of a shape generator.
class CShapedColorSpanGenerator final : public CSpanGenerator {
 public:
  CShapedColorSpanGenerator(ISurface& target, ZEB::CObjectPtr<ISpanGenerator> color,
                            ZEB::CObjectPtr<ISpanGenerator> shape);

  bool QueryFlag() const override { return m_shape->QueryFlag(); }
  std::span<const uint8_t> Generate(int32_t y, const TSpan& span) override;

 private:
  size_t m_pixelSize;
  ZEB::CObjectPtr<ISpanGenerator> m_color;
  ZEB::CObjectPtr<ISpanGenerator> m_shape;
};

// A colour in the integer form of a target: up to kMaxComponents components of 0 to 255.
struct CRasterColor {
  static constexpr int kMaxComponents = 8;

  // No components.
  void Clear() { *this = {}; }
  // Counts beyond kMaxComponents are cut to it.
  void FromBytes(int newCount, const uint8_t* bytes);
  // Each component is rounded: 0.5 gives 128.
  void FromDoubles(int newCount, const double* values);

  int32_t count = 0;
  uint32_t components[kMaxComponents] = {};
};

// The render loop: walks the rasteriser's scanlines and writes the pixels that the span generator gives for each span
// into the surface. It owns none of the three.
class CRenderer {
 public:
  void SetSurface(ISurface* surface);
  void SetRasterizer(IRasterizer* rasterizer);
  void SetSpanGenerator(ISpanGenerator* generator) { m_generator = generator; }

  // False when one of the three is missing.
  bool Render();

 private:
  void SizeRasterizer();

  ISurface* m_surface = nullptr;
  IRasterizer* m_rasterizer = nullptr;
  ISpanGenerator* m_generator = nullptr;
};

}  // namespace REN
