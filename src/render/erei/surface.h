// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "base/object.h"
#include "render/ren/rasterizer.h"
#include "render/ren/span_generator.h"
#include "render/ren/vertex_source.h"

namespace REN {
class CSurface;
class CTransparentSurface;
}  // namespace REN

// The painting back end of the PDF-side renderer. A surface binds one raster of the rasteriser to a rasteriser, a
// render loop and a colour-generator factory, and offers one painting operation: fill a path with a colour generator.
// The compositing arithmetic belongs to the raster; a transparent surface only hands it its parameters before each
// fill. Only the CPU kind draws; the OpenGL kind accepts every call and draws nothing.
namespace EREI {

class CColGen;
class CColGenFactory;

enum class TSurfaceKind : uint32_t { eCpu = 0, eOpenGL = 2 };

enum class TRenderMode : uint32_t { eAliased = 0, eAntiAliased = 1 };

class ISurface : public virtual ZEB::IObject {
 public:
  virtual ~ISurface() = default;

  virtual REN::CSurface* GetRasterTarget() const = 0;
  virtual uint32_t GetRenderMode() const = 0;
  // 1 is anti-aliased; every other mode is aliased.
  virtual void SetRenderMode(uint32_t mode) = 0;
  virtual const uint8_t* GetTransferTable() const = 0;
  // Four tables of 256 bytes, or none; not owned.
  virtual void SetTransferTable(const uint8_t* table) = 0;
  // Adds no reference.
  virtual CColGenFactory* GetColGenFactory() const = 0;
  // Paints the path with the generator; false when nothing could be painted.
  virtual bool FillPath(REN::IVertexSource& path, REN::TFillRule rule, ZEB::CObjectPtr<CColGen> generator) = 0;
};

// The compositing parameters of a transparency group, for the fills of the surface (ISO 32000-1, 11.6).
class ITransparentSurface : public virtual ISurface {
 public:
  // Not owned; only a REN::CSoftMask acts as one.
  virtual REN::CSurface* GetSoftMask() const = 0;
  virtual void SetSoftMask(REN::CSurface* mask) = 0;
  virtual uint32_t GetBlendMode() const = 0;
  virtual void SetBlendMode(uint32_t mode) = 0;
  virtual double GetAlpha() const = 0;
  virtual void SetAlpha(double alpha) = 0;
  virtual bool GetAlphaIsShape() const = 0;
  virtual void SetAlphaIsShape(bool alphaIsShape) = 0;
  // Fixed when the surface is made.
  virtual bool GetNonIsolated() const = 0;
  virtual bool GetNonKnockout() const = 0;
  virtual void Clear(const REN::CRasterColor& color) = 0;
  virtual void SetOpaque(bool opaque) = 0;
  virtual void FlattenOnWhite() = 0;
  virtual void RemoveBackdrop() = 0;
};

// Empty for an unknown kind. The raster and the transfer table must outlive the surface.
ZEB::CObjectPtr<ISurface> CreateSurface(TSurfaceKind kind, REN::CSurface& raster, const uint8_t* transferTable,
                                        uint32_t renderMode);

// The transparency parameters of CreateTransparentSurface.
struct TTransparency {
  bool opaque = false;
  REN::CSurface* softMask = nullptr;
  uint32_t blendMode = 0;
  double alpha = 1.0;
  bool alphaIsShape = true;
  bool nonIsolated = false;
  bool nonKnockout = true;
  // Handed to the raster, which owns it from then on.
  ZEB::CObjectPtr<REN::CTransparentSurface> backdrop;
};

// Empty for an unknown kind.
ZEB::CObjectPtr<ITransparentSurface> CreateTransparentSurface(TSurfaceKind kind, REN::CTransparentSurface& raster,
                                                              const uint8_t* transferTable, uint32_t renderMode,
                                                              TTransparency transparency);

}  // namespace EREI
