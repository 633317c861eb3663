// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/object.h"
#include "render/ren/rasterizer.h"

namespace DOC {
class CColorSpace;
}
namespace ZEB {
class IErrorContext;
}

namespace REN {

class CColorTransformCache;

// The largest raster, in bytes, that the renderer makes. The file chooses the sizes of images, groups, masks and
// pattern cells, so a larger one is not made: the surface comes out without data, and its maker reports
// ZEB_ERROR_MEMORY_ALLOCATE and skips what it would have painted.
inline constexpr uint64_t kMaxRasterBytes = uint64_t{1} << 28;

// A pixel store of the rasteriser. Pixels are 8-bit samples of a colour space, with an alpha and a shape byte in front
// for the surfaces that carry them; rows are padded to a multiple of 4 bytes. Image rasters are stored bottom-up.
class ISurface : public virtual ZEB::IObject {
 public:
  virtual ~ISurface() = default;

  virtual uint32_t GetWidth() const = 0;
  virtual uint32_t GetHeight() const = 0;
  virtual uint32_t GetComponents() const = 0;
  virtual uint32_t GetPixelSize() const = 0;
  // Bytes per row.
  virtual size_t GetStride() const = 0;
  // Empty while the surface has no data.
  virtual std::span<uint8_t> GetData() = 0;
  virtual std::span<const uint8_t> GetData() const = 0;
  // May be none.
  virtual const DOC::CColorSpace* GetColorSpace() const = 0;
  virtual CColorTransformCache* GetTransformCache() const = 0;
  // Writes the pixels of `span` into row `y`; the pixels are in this surface's format.
  virtual void WriteSpan(const TSpan& span, int32_t y, std::span<const uint8_t> pixels) = 0;
};

// A plain raster: spans are copied in.
class CSurface : public ISurface, public ZEB::CObject {
 public:
  enum class TAlpha : uint8_t { eNone, eAlphaAndShape };
  enum class TStart : uint8_t { eTransparent, eOpaque };

  // A surface with no data.
  CSurface() = default;
  // A component count of 0 is taken from the space's family. An opaque surface starts at 255 in every byte, another
  // at 0. Without width or height, or beyond kMaxRasterBytes, the surface has no data.
  CSurface(CColorTransformCache* cache, TAlpha alpha, TStart start, const DOC::CColorSpace* space, uint32_t width,
           uint32_t height, uint32_t components);
  // Opaque, without alpha.
  CSurface(CColorTransformCache* cache, const DOC::CColorSpace* space, uint32_t width, uint32_t height,
           uint32_t components)
      : CSurface(cache, TAlpha::eNone, TStart::eOpaque, space, width, height, components) {}

  bool IsValid() const override { return true; }
  uint32_t GetWidth() const override { return m_width; }
  uint32_t GetHeight() const override { return m_height; }
  uint32_t GetComponents() const override { return m_components; }
  uint32_t GetPixelSize() const override { return m_pixelSize; }
  size_t GetStride() const override { return m_stride; }
  std::span<uint8_t> GetData() override { return m_data; }
  std::span<const uint8_t> GetData() const override { return m_data; }
  const DOC::CColorSpace* GetColorSpace() const override { return m_space; }
  CColorTransformCache* GetTransformCache() const override { return m_cache; }
  void WriteSpan(const TSpan& span, int32_t y, std::span<const uint8_t> pixels) override;

  // Whether the data is there: false for an empty size and for one beyond kMaxRasterBytes.
  bool HasData() const { return !m_data.empty(); }
  // One row; the row must exist.
  std::span<uint8_t> GetRow(uint32_t y) { return std::span(m_data).subspan(y * m_stride, m_stride); }
  std::span<const uint8_t> GetRow(uint32_t y) const { return std::span(m_data).subspan(y * m_stride, m_stride); }
  bool HasAlpha() const { return m_alpha == TAlpha::eAlphaAndShape; }

  // An opaque surface is a page: fills on it ignore constant alpha, shape, blend mode, knockout and backdrop.
  void SetOpaque(bool opaque) { m_opaque = opaque; }
  bool IsOpaque() const { return m_opaque; }
  // Without anti-aliasing a covered pixel is copied rather than composited by its alpha.
  void SetAntiAlias(bool antiAlias) { m_antiAlias = antiAlias; }
  // Four tables of 256 bytes, or none; not owned.
  void SetTransferTables(const uint8_t* tables) { m_transfer = tables; }
  bool HasTransfer() const { return m_transfer != nullptr; }
  // Maps the colour bytes of one pixel through the transfer tables: the fourth for gray, the first three or four for
  // RGB and CMYK, none for other counts.
  void ApplyTransfer(uint8_t* pixel) const;

  // The component count that a surface of that space has; 0 for a space that a surface cannot hold.
  static uint32_t GetComponentCount(const DOC::CColorSpace& space);

 protected:
  // The part of a span that lies on row y of the surface: the first column, the pixel count, and the pixels' bytes.
  struct TClippedSpan {
    uint32_t x = 0;
    size_t count = 0;
    const uint8_t* pixels = nullptr;
  };
  TClippedSpan Clip(const TSpan& span, int32_t y, std::span<const uint8_t> pixels) const;

  CColorTransformCache* m_cache = nullptr;
  const DOC::CColorSpace* m_space = nullptr;
  const uint8_t* m_transfer = nullptr;
  std::vector<uint8_t> m_data;
  uint32_t m_pixelSize = 0;
  size_t m_stride = 0;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  uint32_t m_components = 0;
  bool m_opaque = true;
  bool m_antiAlias = true;
  TAlpha m_alpha = TAlpha::eNone;
};

// Whether the surface has its data. When it has not (its size is beyond kMaxRasterBytes), ZEB_ERROR_MEMORY_ALLOCATE
// is reported to the context, which may be none; the caller then skips what it would have painted.
bool CheckAllocated(const ISurface& surface, ZEB::IErrorContext* context);

// One coverage byte per pixel, applied to the fills of another surface (ISO 32000-1, 11.6.5.2).
class CSoftMask final : public CSurface {
 public:
  // The parent's size and transform cache, all 255.
  explicit CSoftMask(const ISurface& parent);

  uint8_t GetValue(uint32_t x, uint32_t y) const { return m_data[y * m_stride + x]; }
};

}  // namespace REN
