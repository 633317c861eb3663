// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/walk_guards.h"
#include "fonts/installed/installed_font_collection.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace PDF {
class CDocument;
}  // namespace PDF

namespace REN {
class CColorTransformCache;
}  // namespace REN

namespace PDF {

class CFont;
class CImageRendererFont;

// The switches of a rendering.
class CImageRendererParams {
 public:
  // Bits of `flags`.
  static constexpr uint32_t kNoAntiAliasing = 1u << 0;
  // Images are sampled as if their Interpolate entries were false.
  static constexpr uint32_t kIgnoreInterpolate = 1u << 1;
  // Images are sampled without filtering.
  static constexpr uint32_t kNoImageFiltering = 1u << 2;
  static constexpr uint32_t kNoHinting = 1u << 3;
  // Attach leaves the document's optional-content configuration as it is.
  static constexpr uint32_t kKeepOptionalContent = 1u << 4;
  // Rectangular device paths (paths, clips, shading and glyph regions) are fitted to whole pixels.
  static constexpr uint32_t kFitRectangles = 1u << 6;
  // Images are sampled with the box filter instead of the Gaussian one.
  static constexpr uint32_t kBoxFilter = 1u << 7;
  // Polygon vertices are snapped to whole pixels too.
  static constexpr uint32_t kSnapPolygons = 1u << 9;

  virtual ~CImageRendererParams() = default;

  bool Has(uint32_t flag) const { return (flags & flag) != 0; }
  bool FitsToPixels() const { return Has(kFitRectangles) || Has(kSnapPolygons); }

  uint32_t flags = 0;
  // When above 0 and hinting is allowed, glyphs of fewer pixels per em are loaded without hinting.
  int32_t hintingThreshold = 0;
  // Text paints nothing; its outlines still join a text clip.
  bool suppressText = false;
  // A text fill or stroke of alpha 1.0 under the Normal blend mode is not painted.
  bool suppressOpaqueText = false;
  // Forms that carry the user mark TSkippedForm are not painted.
  bool skipMarkedForms = false;
};

// What all renderers of one document share: the document, the FreeType library, the fonts and faces, and the colour
// transforms. One serves the top-level renderer and every renderer that it creates for forms, groups, patterns, soft
// masks and glyphs. It also keeps the content that is being drawn, so that content drawing itself stops.
class CImageRendererDocument {
 public:
  // Content nested deeper than this (forms in forms, patterns, soft masks, glyph procedures) is not drawn.
  static constexpr size_t kMaxNesting = 32;

  using TContentGuard = ZEB::CCycleGuard<const void*>;

  // The parameters must outlive it.
  explicit CImageRendererDocument(const CImageRendererParams& params);
  CImageRendererDocument(const CImageRendererDocument&) = delete;
  CImageRendererDocument& operator=(const CImageRendererDocument&) = delete;
  virtual ~CImageRendererDocument();

  // False, with the error reported to the document's context, for a dynamic XFA form or a portable collection; the
  // document is then not attached.
  bool Attach(CDocument& document);
  // Drops the fonts and detaches the document. The faces stay.
  // (The document's optional-content configuration is read when it is opened, so attaching has nothing to load.)
  void Clear();

  // Null until attached.
  CDocument* GetDocument() const { return m_document; }
  const CImageRendererParams& GetParams() const { return m_params; }
  FT_LibraryRec_* GetFreeType() const { return m_freeType; }
  REN::CColorTransformCache& GetColorTransforms() { return *m_colorTransforms; }

  // Whether Attach accepts a portable collection.
  bool AllowsCollections() const { return m_allowCollections; }
  void SetAllowCollections(bool allow) { m_allowCollections = allow; }

  // False while the same content is being drawn already, or when it is nested too deeply: the caller then draws
  // nothing. The key is the identity of the content's object.
  TContentGuard EnterContent(const void* content) { return TContentGuard(m_inProgress, content, kMaxNesting); }
  // How many copies of tiling cells the drawings in progress make together: a cell drawn in copies within a cell drawn
  // in copies multiplies them, so nested patterns share one limit.
  double& GetCellCopiesInProgress() { return m_cellCopies; }

  // The renderer fonts, by the address of the PDF font object. Each is owned here alone.
  std::unordered_map<const void*, std::shared_ptr<CImageRendererFont>>& GetFonts() { return m_fonts; }
  // The faces opened from installed font files, by a key of the file.
  std::unordered_map<std::string, FT_FaceRec_*>& GetFaces() { return m_faces; }
  // The installed fonts that the nearest-font search makes for this document; they live until Clear.
  GeneratedFonts& GetCreatedFonts() { return m_createdFonts; }

 private:
  CDocument* m_document = nullptr;
  GeneratedFonts m_createdFonts;
  std::unordered_map<const void*, std::shared_ptr<CImageRendererFont>> m_fonts;
  std::unordered_map<std::string, FT_FaceRec_*> m_faces;
  FT_LibraryRec_* m_freeType = nullptr;
  const CImageRendererParams& m_params;
  std::unique_ptr<REN::CColorTransformCache> m_colorTransforms;
  bool m_allowCollections = false;
  ZEB::CVisitedSet<const void*> m_inProgress;
  double m_cellCopies = 1;
};

// The renderer font of a PDF font, built by the font code; null when the font cannot be loaded, which it traces.
std::shared_ptr<CImageRendererFont> LoadRendererFont(CImageRendererDocument& rendererDocument, CFont& font);

}  // namespace PDF
