// SPDX-License-Identifier: Apache-2.0
#include "render/erei/surface.h"

#include "render/erei/col_gen.h"
#include "render/ren/transparent_surface.h"

namespace EREI {

namespace {

// Binds a raster to a fill operation and to a factory for colour generators. CSurfaceBase holds
// the state common to both surface kinds, and CTransparentBase adds the compositing parameters on
// top of it. A CPU fill on a transparent surface first copies those parameters to the raster, then
// runs CCpuPainter, which rasterises the path and renders it with the generator's spans. The
// OpenGL classes keep the same state, but their FillPath returns false.
constexpr uint32_t kAntiAliased = static_cast<uint32_t>(TRenderMode::eAntiAliased);

// What both surface kinds hold: the raster, the render mode, the transfer table and the factory.
template <class TInterface>
class CSurfaceBase : public TInterface, public ZEB::CObject {
 public:
  bool IsValid() const override { return true; }
  REN::CSurface* GetRasterTarget() const override { return &m_raster; }
  uint32_t GetRenderMode() const override { return m_renderMode; }
  void SetRenderMode(uint32_t mode) override {
    // The number is kept as given, so a mode of 2 reads back as 2 although it paints aliased like
    // 0.
    m_renderMode = mode;
    m_raster.SetAntiAlias(mode == kAntiAliased);
  }
  const uint8_t* GetTransferTable() const override { return m_transfer; }
  void SetTransferTable(const uint8_t* table) override { m_transfer = table; }
  CColGenFactory* GetColGenFactory() const override { return m_factory.Get(); }

 protected:
  CSurfaceBase(REN::CSurface& raster, const uint8_t* transfer, uint32_t renderMode,
               ZEB::CObjectPtr<CColGenFactory> factory)
      : m_raster(raster), m_renderMode(renderMode), m_transfer(transfer), m_factory(std::move(factory)) {
    // Brings the raster into line at once, because it may have been left in another mode by an
    // earlier user.
    m_raster.SetAntiAlias(renderMode == kAntiAliased);
  }

  // Borrowed, like the transfer table; the factory is the only member held by a counted pointer.
  REN::CSurface& m_raster;
  uint32_t m_renderMode;
  const uint8_t* m_transfer;
  ZEB::CObjectPtr<CColGenFactory> m_factory;
};

// The compositing parameters that a transparent surface keeps and hands to its raster before each fill.
template <class TBase>
class CTransparentBase : public TBase {
 public:
  REN::CSurface* GetSoftMask() const override { return m_softMask; }
  void SetSoftMask(REN::CSurface* mask) override { m_softMask = mask; }
  uint32_t GetBlendMode() const override { return m_blendMode; }
  void SetBlendMode(uint32_t mode) override { m_blendMode = mode; }
  double GetAlpha() const override { return m_alpha; }
  void SetAlpha(double alpha) override { m_alpha = alpha; }
  bool GetAlphaIsShape() const override { return m_alphaIsShape; }
  void SetAlphaIsShape(bool alphaIsShape) override { m_alphaIsShape = alphaIsShape; }
  bool GetNonIsolated() const override { return m_nonIsolated; }
  bool GetNonKnockout() const override { return m_nonKnockout; }
  void SetOpaque(bool opaque) override {
    // Passed on at once, unlike the other parameters, which wait in the members until a fill;
    // FillPath does not send this one again.
    m_opaque = opaque;
    TBase::m_raster.SetOpaque(opaque);
  }

 protected:
  // Reads the plain fields only and leaves `backdrop` untouched, so a derived constructor can
  // still move it out after this one has run.
  template <class... TArgs>
  CTransparentBase(const TTransparency& transparency, TArgs&&... args)
      : TBase(std::forward<TArgs>(args)...),
        m_opaque(transparency.opaque),
        m_softMask(transparency.softMask),
        m_blendMode(transparency.blendMode),
        m_alpha(transparency.alpha),
        m_alphaIsShape(transparency.alphaIsShape),
        m_nonIsolated(transparency.nonIsolated),
        m_nonKnockout(transparency.nonKnockout) {
    TBase::m_raster.SetOpaque(m_opaque);
  }

  bool m_opaque;
  REN::CSurface* m_softMask;
  uint32_t m_blendMode;
  double m_alpha;
  bool m_alphaIsShape;
  bool m_nonIsolated;
  bool m_nonKnockout;
};

// Fills with the scanline rasteriser and the render loop.
class CCpuPainter {
 public:
  // The renderer keeps the address of `m_rasterizer`, so a copied or moved painter would go on
  // pointing into the old object.
  explicit CCpuPainter(REN::CSurface& raster) {
    m_renderer.SetRasterizer(&m_rasterizer);
    m_renderer.SetSurface(&raster);
  }

  // `raster` must be the one given to the constructor: the renderer stays bound to that one, while
  // size and transfer tables are set on this one.
  bool Fill(REN::CSurface& raster, uint32_t renderMode, const uint8_t* transfer, REN::IVertexSource& path,
            REN::TFillRule rule, const CColGen& generator) {
    // Size, mode and fill rule are set again for each fill, as the rasteriser outlives the call
    // and the render mode may have changed since. They come before AddPath so that the path is
    // added under the current settings.
    m_rasterizer.SetSize(raster.GetWidth(), raster.GetHeight());
    m_rasterizer.SetAntiAlias(renderMode == kAntiAliased);
    m_rasterizer.SetEvenOdd(rule == REN::TFillRule::EvenOdd);
    m_rasterizer.AddPath(path);
    raster.SetTransferTables(transfer);
    // The local pointer holds the spans for the whole of Render, because the renderer receives
    // only a raw pointer.
    const ZEB::CObjectPtr<REN::ISpanGenerator> spans = generator.GetSpanGenerator();
    m_renderer.SetSpanGenerator(spans.Get());
    const bool painted = m_renderer.Render();
    // Detached before `spans` goes out of scope, so that the renderer, which lives on, is not left
    // with a dangling pointer. This is why the result is kept in a variable instead of being
    // returned directly.
    m_renderer.SetSpanGenerator(nullptr);
    return painted;
  }

 private:
  REN::CRasterizer m_rasterizer;
  REN::CRenderer m_renderer;
};

class CSurfaceCpu final : public CSurfaceBase<ISurface> {
 public:
  CSurfaceCpu(REN::CSurface& raster, const uint8_t* transfer, uint32_t renderMode)
      : CSurfaceBase(raster, transfer, renderMode, ZEB::MakeObject<CColGenCpuFactory>(raster)), m_painter(raster) {}

  bool FillPath(REN::IVertexSource& path, REN::TFillRule rule, ZEB::CObjectPtr<CColGen> generator) override {
    // The painter takes a reference, so an empty generator must be turned away here. Such a
    // generator can come from the factory, whose shading methods return an empty result when there
    // is nothing to draw.
    if (!generator) return false;
    return m_painter.Fill(m_raster, m_renderMode, m_transfer, path, rule, *generator);
  }

 private:
  CCpuPainter m_painter;
};

class CSurfaceOpenGL final : public CSurfaceBase<ISurface> {
 public:
  CSurfaceOpenGL(REN::CSurface& raster, const uint8_t* transfer, uint32_t renderMode)
      : CSurfaceBase(raster, transfer, renderMode, ZEB::MakeObject<CColGenOpenGLFactory>(raster)) {}

  bool FillPath(REN::IVertexSource&, REN::TFillRule, ZEB::CObjectPtr<CColGen>) override { return false; }
};

class CTransparentSurfaceCpu final : public CTransparentBase<CSurfaceBase<ITransparentSurface>> {
 public:
  CTransparentSurfaceCpu(REN::CTransparentSurface& raster, const uint8_t* transfer, uint32_t renderMode,
                         TTransparency transparency)
      : CTransparentBase(transparency, raster, transfer, renderMode, ZEB::MakeObject<CColGenCpuFactory>(raster)),
        m_target(raster),
        m_painter(raster) {
    // Runs after the base has read the other fields. The parameter is taken by value so that the
    // backdrop can be moved on to the raster.
    m_target.SetBackdrop(std::move(transparency.backdrop));
  }

  void Clear(const REN::CRasterColor& color) override { m_target.Fill(color); }
  void FlattenOnWhite() override { m_target.FlattenOnWhite(); }
  void RemoveBackdrop() override { m_target.RemoveBackdrop(); }

  bool FillPath(REN::IVertexSource& path, REN::TFillRule rule, ZEB::CObjectPtr<CColGen> generator) override {
    if (!generator) return false;
    // Sent before every fill, since the setters change only the members. A blend mode set between
    // two fills therefore affects the second and not the first.
    m_target.SetConstantAlpha(m_alpha, m_alphaIsShape);
    m_target.SetBlendMode(m_blendMode);
    // The cast yields null for a surface that is not a soft mask, as it does when none is set, so
    // both cases look the same to the raster.
    m_target.SetSoftMask(dynamic_cast<const REN::CSoftMask*>(m_softMask), m_alphaIsShape);
    return m_painter.Fill(m_raster, m_renderMode, m_transfer, path, rule, *generator);
  }

 private:
  // The same object as `m_raster`, kept under its own type because clearing, flattening and the
  // compositing setters are called through that type.
  REN::CTransparentSurface& m_target;
  CCpuPainter m_painter;
};

class CTransparentSurfaceOpenGL final : public CTransparentBase<CSurfaceBase<ITransparentSurface>> {
 public:
  CTransparentSurfaceOpenGL(REN::CTransparentSurface& raster, const uint8_t* transfer, uint32_t renderMode,
                            const TTransparency& transparency)
      : CTransparentBase(transparency, raster, transfer, renderMode, ZEB::MakeObject<CColGenCpuFactory>(raster)),
        m_target(raster) {}

  // Still writes to the raster, although fills on this kind paint nothing.
  void Clear(const REN::CRasterColor& color) override { m_target.Fill(color); }
  void FlattenOnWhite() override {}
  void RemoveBackdrop() override {}
  bool FillPath(REN::IVertexSource&, REN::TFillRule, ZEB::CObjectPtr<CColGen>) override { return false; }

 private:
  REN::CTransparentSurface& m_target;
};

}  // namespace

ZEB::CObjectPtr<ISurface> CreateSurface(TSurfaceKind kind, REN::CSurface& raster, const uint8_t* transferTable,
                                        uint32_t renderMode) {
  switch (kind) {
    case TSurfaceKind::eCpu:
      return ZEB::MakeObject<CSurfaceCpu>(raster, transferTable, renderMode);
    case TSurfaceKind::eOpenGL:
      return ZEB::MakeObject<CSurfaceOpenGL>(raster, transferTable, renderMode);
  }
  // Reached by a value outside the two enumerators, such as 1 cast to the enumeration; callers
  // must be ready for an empty pointer.
  return {};
}

ZEB::CObjectPtr<ITransparentSurface> CreateTransparentSurface(TSurfaceKind kind, REN::CTransparentSurface& raster,
                                                              const uint8_t* transferTable, uint32_t renderMode,
                                                              TTransparency transparency) {
  switch (kind) {
    case TSurfaceKind::eCpu:
      // Moved because the parameters carry the backdrop, which this constructor passes to the
      // raster.
      return ZEB::MakeObject<CTransparentSurfaceCpu>(raster, transferTable, renderMode, std::move(transparency));
    case TSurfaceKind::eOpenGL:
      return ZEB::MakeObject<CTransparentSurfaceOpenGL>(raster, transferTable, renderMode, transparency);
  }
  return {};
}

}  // namespace EREI
