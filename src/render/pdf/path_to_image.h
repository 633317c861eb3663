// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "base/geometry/rect.h"
#include "base/object.h"
#include "color/spaces/color.h"
#include "pdf/content/geometry/content_path.h"
#include "pdf/content/graphics_state.h"
#include "pdf/objects/object_ptr.h"
#include "render/pdf/renderer_document.h"

namespace PDF {

class CColorSpace;
class CFile;
class CImageRenderer;

// One collected path-painting operation: the path, the graphics state in force, and whether it was filled, stroked or
// both. The path's fill rule travels with it, since the collected path does not hold one.
class CPathOperator {
 public:
  CPathOperator(const CGraphicsState& state, std::unique_ptr<CPath> path, TFillRule fillRule, bool fill, bool stroke);
  virtual ~CPathOperator() = default;

  const CGraphicsState& GetState() const { return m_state; }
  const CPath& GetPath() const { return *m_path; }
  TFillRule GetFillRule() const { return m_fillRule; }
  bool IsFilled() const { return m_fill; }
  bool IsStroked() const { return m_stroke; }

 private:
  CGraphicsState m_state;
  std::unique_ptr<CPath> m_path;
  TFillRule m_fillRule;
  bool m_fill;
  bool m_stroke;
};

// Turns collected path-painting operations into one image XObject with a soft mask: the paths are replayed onto a
// raster of the box at the resolution, and the raster is read back into a colour image and its alpha. A box that
// comes to no pixels gives no image, and every call does nothing.
class CPathToImage {
 public:
  // The box in page space, the resolution in dots per inch; a background colour of RGB components.
  CPathToImage(const CRect& box, double resolution, bool antiAlias, const DOC::CColor& background);
  CPathToImage(const CPathToImage&) = delete;
  CPathToImage& operator=(const CPathToImage&) = delete;
  virtual ~CPathToImage();

  void SaveState();
  void RestoreState();
  // Concatenates the state's matrix.
  void SetMatrix(const CGraphicsState& state);
  void Paint(const CGraphicsState& state, const CPath& path, TFillRule fillRule, bool fill, bool stroke);
  void Paint(const CPathOperator& operation);

  // The colour image, written into the file with its soft mask; empty without a renderer.
  CObjectPtr GetImage(CFile& file);

  // Null when the box has no pixels.
  CImageRenderer* GetRenderer() const { return m_renderer.Get(); }

 private:
  ZEB::CObjectPtr<CImageRenderer> m_renderer;
  std::unique_ptr<CImageRendererParams> m_params;
  std::unique_ptr<CDocument> m_document;
  std::unique_ptr<CImageRendererDocument> m_rendererDocument;
  // The document's DeviceRGB, in which the raster holds its colours.
  CColorSpace* m_rasterColorSpace = nullptr;
};

}  // namespace PDF
