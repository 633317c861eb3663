// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/path.h"
#include "base/geometry/rect.h"
#include "base/geometry/transform_matrix.h"
#include "base/object.h"
#include "render/pdf/fit_path.h"
#include "render/pdf/paint_state.h"
#include "render/pdfdoc/graphics_operators.h"
#include "render/ren/path_stream.h"
#include "render/ren/vertex_source.h"
#include "streams/stream.h"

namespace DOC {
class CColorSpace;
}  // namespace DOC

namespace EREI {
class ITransparentSurface;
}  // namespace EREI

namespace REN {
class CSoftMask;
class CSurface;
class CTransparentSurface;
struct CRasterColor;
}  // namespace REN

namespace PDF {

struct CGlyphEntry;
class CImageRendererDocument;
class CImageRendererResources;
struct CTextRun;
struct CType3GlyphKey;

// How CreateImageRenderer places the box on its raster.
enum class TPlacement : uint8_t {
  // The device box starts at the pixel origin; what lies at negative device coordinates is cut off.
  Clamp = 0,
  // The matrix loses its translation, and the box starts at a whole pixel.
  DropTranslation = 1,
  // The device box is moved to the nearest whole pixel and keeps its size.
  Round = 2,
};

// What kind of raster a renderer paints into (ISO 32000-1, 11.4.5 and 11.4.6).
struct CRasterKind {
  bool nonIsolated = false;
  bool nonKnockout = true;
  // A page surface: fills ignore constant alpha, shape, blend modes and the backdrop.
  bool opaque = false;
};

// The raster of the enclosing group, for a non-isolated group, and where the new raster lies on it.
struct CBackdrop {
  REN::CTransparentSurface* surface = nullptr;
  int32_t x = 0;
  int32_t y = 0;
};

// One level of the renderer's own graphics state.
struct CRenderStateEntry {
  // From user space to device pixels.
  CTransformMatrix ctm;
  // The size of one device pixel in user units.
  double pixelSize = 1.0;
  // In device space, shared by the levels until one of them clips.
  std::shared_ptr<const ZEB::CPath> clip = std::make_shared<const ZEB::CPath>();
  REN::TFillRule clipRule = REN::TFillRule::NonZero;
};

// The raster back end of the page renderer: it receives the drawing events of a content stream and paints them into
// one raster surface, for a region of user space. It keeps its own stack of device transformation, pixel size and
// clip. The callbacks live in files of their own: paths in path_painting.cpp, text in text_painting.cpp, images in
// image_painting.cpp, forms and groups in form_painting.cpp, shadings in shading_painting.cpp.
class CImageRenderer : public PDFDOC::IGraphicsOperators, public ZEB::CObject {
 public:
  // The same limit as the interpreter's stack.
  static constexpr size_t kMaxStateDepth = 100;
  // Bit of GetErrorFlags: a save found the stack full.
  static constexpr uint32_t kStackOverflowed = 1u << 4;

  // The backdrop is that of a non-isolated group, already cut to this raster.
  CImageRenderer(CImageRendererDocument& rendererDocument, const DOC::CColorSpace* rasterColorSpace,
                 const CTransformMatrix& matrix, CRasterKind kind, int32_t width, int32_t height,
                 ZEB::CObjectPtr<REN::CTransparentSurface> backdrop);
  ~CImageRenderer() override;

  // Configuration by the owner.

  // 1 paints anti-aliased, anything else aliased.
  void SetRenderMode(uint32_t mode);
  void SetOpaque(bool opaque);
  void FillSurfaceColor(const REN::CRasterColor& color);
  // Installs the resources of the content stream being painted, with a fresh paint state whose pattern space is the
  // current device space.
  void SetResources(ZEB::CObjectPtr<CImageRendererResources> resources);

  // What the painting code reads.

  CImageRendererDocument& GetRendererDocument() const { return m_rendererDocument; }
  CImageRendererResources* GetResources() const { return m_resources.Get(); }
  CPaintState& GetPaintState() { return m_paintState; }
  // Null after DetachRaster.
  EREI::ITransparentSurface* GetSurface() const { return m_surface.Get(); }
  REN::CTransparentSurface* GetRasterTarget() const { return m_raster.Get(); }
  const DOC::CColorSpace* GetRasterColorSpace() const { return m_rasterColorSpace; }
  int32_t GetWidth() const { return m_width; }
  int32_t GetHeight() const { return m_height; }
  const CRenderStateEntry& GetState() const { return m_states.back(); }
  // The device matrix that the owner set up.
  const CTransformMatrix& GetBaseMatrix() const { return m_states.front().ctm; }
  uint32_t GetErrorFlags() const { return m_errorFlags; }
  // False after DetachRaster, and for a raster that has no pixels (beyond the byte budget, or of no size): every
  // painting callback then returns at once.
  bool CanPaint() const;
  // Takes the raster away from the renderer, which then paints nothing.
  ZEB::CObjectPtr<REN::CTransparentSurface> DetachRaster();

  // Text clipping: PaintText adds the outlines of clipping glyphs, in device space, and sets the flag; EndText applies
  // them.
  ZEB::CPath& GetTextClipPath() { return m_textClipPath; }
  void SetTextClipPending(bool pending) { m_textClipPending = pending; }

  // While an uncoloured Type 3 glyph is drawn into its mask: images are not shrunk beforehand nor fitted to pixels, and
  // image masks sample nothing outside the image.
  bool IsShapeOnly() const { return m_shapeOnly; }
  void SetShapeOnly(bool shapeOnly) { m_shapeOnly = shapeOnly; }

  // The steps that all painting shares, in device space.

  // Fits a device path to whole pixels as the parameters ask; nothing when they do not.
  void FitToPixels(CFitPath& path, TFitting fitting, REN::TFillRule rule) const;
  // Cuts the path down to the current clip. False when nothing is left.
  bool ClipToCurrent(REN::CPathStream& path, REN::TFillRule& rule);
  // Intersects the current clip with a path in user space; subpaths that are left open count as closed.
  void Clip(const ZEB::CPath& path, TFillRule rule, double flatness);
  // Replaces the current clip by a path in device space.
  void SetClip(std::shared_ptr<const ZEB::CPath> clip, REN::TFillRule rule);
  // Hands the compositing parameters of one painting operation to the surface. The soft mask is null for none.
  void PrepareSurface(const PDFDOC::CCompositingState& general, double alpha, REN::CSurface* softMask);
  // The soft-mask surface for the state's soft mask, or null (built by the soft-mask painting).
  REN::CSurface* GetSoftMask(CResources& resources, const PDFDOC::CCompositingState& general);
  // The transfer table of the state's transfer functions, or null (built by the soft-mask painting).
  const uint8_t* GetTransferTable(const PDFDOC::CCompositingState& general);

  // The graphics callbacks.

  // Makes the entry that the owner set up current again, with another CTM, above the base: for content that is drawn
  // more than once, as the cells of a tiling pattern.
  void ResetToBase(const CTransformMatrix& ctm);

  void SaveGraphicsState() override;
  void RestoreGraphicsState() override;
  void ConcatMatrix(const CTransformMatrix& matrix) override;
  void SetSoftMask(CResources& /*resources*/, const CObjectPtr& /*softMask*/,
                   const PDFDOC::CGraphicsState& /*state*/) override {}
  void PaintPath(CResources& resources, const ZEB::CPath& path, const PDFDOC::CPaint& fill, TFillRule fillRule,
                 const PDFDOC::CPaint& stroke, const PDFDOC::CLineStyle& lineStyle, bool clip, TFillRule clipRule,
                 double flatness, const PDFDOC::CCompositingState& general, double smoothness) override;
  void PaintImage(CResources& resources, CImage& image, bool fillOverprint, const PDFDOC::CCompositingState& general,
                  double fillAlpha, bool isInline) override;
  void PaintImageMask(CResources& resources, CImage& image, const PDFDOC::CPaint& paint,
                      const PDFDOC::CCompositingState& general, double smoothness, bool isInline) override;
  void PaintForm(CResources& resources, const CObjectPtr& form, const PDFDOC::CGraphicsState& state) override;
  void PaintGroup(CResources& resources, const CObjectPtr& form, const PDFDOC::CGraphicsState& state,
                  bool fillOverprint, const PDFDOC::CCompositingState& general, double fillAlpha) override;
  void PaintShading(CResources& resources, const CObjectPtr& shading, bool fillOverprint,
                    const PDFDOC::CCompositingState& general, double fillAlpha, double smoothness) override;
  void BeginText(bool textKnockout) override;
  void EndText() override;
  void PaintText(CResources& resources, const PDFDOC::CGraphicsState& glyphState, TOperands elements,
                 const CTransformMatrix& textMatrix, const PDFDOC::CTextState& textState, const PDFDOC::CPaint& fill,
                 const PDFDOC::CPaint& stroke, const PDFDOC::CLineStyle& lineStyle, bool addToClip, double flatness,
                 const PDFDOC::CCompositingState& general, double smoothness) override;
  void EndContent(const PDFDOC::CGraphicsState& /*state*/) override {}

 private:
  // Path painting.
  // The soft mask of one painting operation, made when it is first needed.
  struct CSoftMaskOnce {
    bool made = false;
    REN::CSurface* surface = nullptr;
  };
  enum class TWiden : bool { No, Yes };
  // A path's stroke is never thinner than a device pixel; the outline of a glyph is stroked with the width given.
  enum class TLineWidth : bool { AtLeastOnePixel, AsGiven };

  void Fill(CResources& resources, const ZEB::CPath& path, const PDFDOC::CPaint& paint, TFillRule rule, double flatness,
            const PDFDOC::CCompositingState& general, TWiden widen, CSoftMaskOnce& softMask);
  void Stroke(CResources& resources, const ZEB::CPath& path, const PDFDOC::CPaint& paint,
              const PDFDOC::CLineStyle& lineStyle, double flatness, const PDFDOC::CCompositingState& general,
              CSoftMaskOnce& softMask, TLineWidth widthRule = TLineWidth::AtLeastOnePixel);
  // Fits, clips and paints a device path with the paint selected for the side.
  void PaintDevicePath(CFitPath& path, REN::TFillRule rule, TFitting fitting, TPaintSide side, double alpha,
                       CResources& resources, const PDFDOC::CCompositingState& general, CSoftMaskOnce& softMask);

  // Text, in text_painting.cpp and type3_text.cpp.
  void LayOutGlyphs(CTextRun& run);
  void PaintGlyphs(CTextRun& run, CSoftMaskOnce& softMask);
  void PaintType3Text(CTextRun& run);
  void PaintType3String(CTextRun& run, CResources& resources, const CTransformMatrix& fontMatrix,
                        std::string_view string);
  bool CacheType3Glyph(CTextRun& run, CGlyphEntry*& entry, ZEB::CStreamPtr& procedure, std::string_view name,
                       CResources& resources, const CTransformMatrix& glyphToDevice, const CType3GlyphKey& key);
  void DrawType3Glyph(CTextRun& run, const CGlyphEntry* entry, ZEB::CStreamPtr& procedure, std::string_view name,
                      CResources& resources, const CTransformMatrix& glyphMatrix,
                      const CTransformMatrix& glyphToDevice);

  // Images, in image_painting.cpp: the unit square under the current matrix, fitted to pixels and clipped. False when
  // nothing is left.
  bool PrepareImageArea(CFitPath& area, REN::TFillRule& rule);

  // Soft masks, in soft_mask.cpp.
  ZEB::CObjectPtr<REN::CSoftMask> BuildSoftMask(CResources& resources, const PDFDOC::CCompositingState& general);

  // Forms and groups, in form_painting.cpp.
  // Whether the parameters skip the form.
  bool IsSkipped(const CObjectPtr& form) const;
  // Runs the form's content into this renderer, under the current clip cut to its BBox.
  void RunForm(CResources& resources, const CObjectPtr& form, const PDFDOC::CGraphicsState& state);

  ZEB::CObjectPtr<REN::CTransparentSurface> m_raster;
  ZEB::CObjectPtr<EREI::ITransparentSurface> m_surface;
  const DOC::CColorSpace* m_rasterColorSpace;
  int32_t m_width;
  int32_t m_height;
  // The first entry is the one that the owner set up.
  std::vector<CRenderStateEntry> m_states;
  ZEB::CPath m_textClipPath;
  bool m_textClipPending = false;
  CImageRendererDocument& m_rendererDocument;
  ZEB::CObjectPtr<CImageRendererResources> m_resources;
  uint32_t m_errorFlags = 0;
  CPaintState m_paintState;
  bool m_shapeOnly = false;
};

// The one way to make a renderer: for the box in user space under the matrix. A width or height of 0 has both
// computed from the box. A box thinner than 1e-15 gives a renderer without raster state, which paints nothing.
ZEB::CObjectPtr<CImageRenderer> CreateImageRenderer(CImageRendererDocument& rendererDocument,
                                                    const DOC::CColorSpace* rasterColorSpace, const CRect& box,
                                                    const CTransformMatrix& matrix, CRasterKind kind,
                                                    TPlacement placement, int32_t width, int32_t height,
                                                    CBackdrop backdrop = {});

}  // namespace PDF
