// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/path.h"
#include "base/geometry/transform_matrix.h"
#include "base/object.h"
#include "pdf/objects/object_ptr.h"
#include "render/pdfdoc/render_state.h"

namespace EREI {
class CColGen;
class ITransparentSurface;
}  // namespace EREI

namespace PDF {

class CFont;
class CImageRendererDocument;
class CImageRendererFont;
class CImageRendererResource;
class CImageRendererResources;
class CSoftMaskCache;

// What a renderer paints with: the last fill and stroke paint with the colour generators built for them, the selected
// font, and the caches of the soft mask and the transfer table. A generator is rebuilt only when its paint changes;
// a paint with a pattern is rebuilt at every selection.
class CPaintState {
 public:
  // The painting surface must outlive the state.
  explicit CPaintState(EREI::ITransparentSurface* surface);
  // A fresh state for newly installed resources: the pattern space is the device space of `ctm`.
  CPaintState(EREI::ITransparentSurface* surface, const CTransformMatrix& ctm);
  CPaintState(CPaintState&&) noexcept;
  CPaintState& operator=(CPaintState&&) noexcept;
  ~CPaintState();

  // Make the paint current; false when it has no colour generator, and nothing is to be painted with it.
  bool SelectFill(CImageRendererResources* resources, const PDFDOC::CPaint& paint);
  bool SelectStroke(CImageRendererResources* resources, const PDFDOC::CPaint& paint);

  // The generator for one painting operation over a region in device space. A tiling pattern that must be completed
  // per operation renders its tile for the region.
  ZEB::CObjectPtr<EREI::CColGen> FillGenerator(const ZEB::CPath& region);
  ZEB::CObjectPtr<EREI::CColGen> StrokeGenerator(const ZEB::CPath& region);

  // Null when there is no font, or it cannot be loaded; the next selection tries again.
  CImageRendererFont* SelectFont(CImageRendererDocument& rendererDocument, CFont* font, double size);

  const CTransformMatrix& GetPatternMatrix() const { return m_patternMatrix; }

  // The transfer functions with their table of 4 x 256 bytes (empty for none), and the soft-mask cache: the
  // soft-mask painting fills them.
  std::array<CObjectPtr, 4>& GetTransferFunctions() { return m_transferFunctions; }
  std::vector<uint8_t>& GetTransferTable() { return m_transferTable; }
  std::shared_ptr<CSoftMaskCache>& GetSoftMaskCache() { return m_softMaskCache; }

 private:
  // One of fill and stroke.
  struct CSlot {
    PDFDOC::CPaint paint;
    ZEB::CObjectPtr<EREI::CColGen> generator;
    CImageRendererResource* pattern = nullptr;
    // Set when the pattern must be completed for each painting operation, with the colour of an uncoloured one.
    CImageRendererResource* perUsePattern = nullptr;
    ZEB::CObjectPtr<EREI::CColGen> uncoloredPaint;
    // The same colour, in the base of the Pattern space, for a pattern drawn per operation.
    PDFDOC::CPaint uncoloredColor;
    ZEB::CObjectPtr<EREI::CColGen> tileGenerator;
  };

  bool Select(CSlot& slot, CImageRendererResources* resources, const PDFDOC::CPaint& paint);
  void Rebuild(CSlot& slot, CImageRendererResources* resources, const PDFDOC::CPaint& paint);
  ZEB::CObjectPtr<EREI::CColGen> GeneratorFor(CSlot& slot, const ZEB::CPath& region);

  EREI::ITransparentSurface* m_surface;
  CTransformMatrix m_patternMatrix;
  double m_fontSize = 0;
  CFont* m_font = nullptr;
  CImageRendererFont* m_rendererFont = nullptr;
  std::array<CObjectPtr, 4> m_transferFunctions;
  std::vector<uint8_t> m_transferTable;
  CSlot m_fill;
  CSlot m_stroke;
  std::shared_ptr<CSoftMaskCache> m_softMaskCache;
};

}  // namespace PDF
