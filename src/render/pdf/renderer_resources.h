// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <unordered_map>

#include "base/geometry/path.h"
#include "base/geometry/transform_matrix.h"
#include "base/object.h"
#include "pdf/objects/object_ptr.h"
#include "render/pdfdoc/render_state.h"

namespace EREI {
class CColGen;
}  // namespace EREI

namespace PDF {

class CImageRenderer;
class CImageRendererDocument;

// A pattern of a content stream's resources, as the renderer paints with it.
class CImageRendererResource {
 public:
  CImageRendererResource();
  virtual ~CImageRendererResource();

  // For a pattern whose generator cannot paint by itself (QueryFlag is false): the generator for one painting
  // operation over a region in device space, which a tiling pattern renders its tile for. `uncoloredPaint` is the
  // colour of an uncoloured pattern in the base of its Pattern space, else empty. The generator itself by default.
  virtual ZEB::CObjectPtr<EREI::CColGen> GeneratorFor(const ZEB::CPath& region, const PDFDOC::CPaint& uncoloredPaint);

  // Empty when the pattern cannot be painted.
  ZEB::CObjectPtr<EREI::CColGen> colorGenerator;
  // Whether the generator gives only the coverage through which an uncoloured pattern's colour is painted, and not
  // colours, as the gray that stands for a pattern that cannot be drawn does.
  bool givesCoverage = false;
};

// Made by the tiling and shading pattern painting: the resource of a pattern of PatternType 1 or 2, for the renderer
// whose content uses it. The pattern matrix maps pattern space to the renderer's device space. Null when nothing can
// be painted with it.
std::unique_ptr<CImageRendererResource> CreateTilingPattern(CImageRenderer& renderer,
                                                            CImageRendererDocument& rendererDocument,
                                                            const CObjectPtr& pattern,
                                                            const CTransformMatrix& patternMatrix);
std::unique_ptr<CImageRendererResource> CreateShadingPattern(CImageRenderer& renderer,
                                                             CImageRendererDocument& rendererDocument,
                                                             const CObjectPtr& pattern,
                                                             const CTransformMatrix& patternMatrix);

// The patterns of one content stream's resource dictionary. A pattern is built at its first use, with the device
// matrix that was current when the resources were installed, so that a pattern which lists itself among its own
// resources is met while it is being built and refused, rather than built for ever.
class CImageRendererResources : public ZEB::CObject {
 public:
  // The renderer and the renderer document must outlive it.
  CImageRendererResources(CImageRenderer& renderer, CImageRendererDocument& rendererDocument,
                          const CObjectPtr& resources);
  ~CImageRendererResources() override;

  // The resource of a pattern that the dictionary lists, by the identity of its object; null for another pattern, one
  // whose PatternType is neither 1 nor 2, one that cannot be painted, and one met again while it is being built.
  CImageRendererResource* Lookup(const CObjectPtr& pattern);
  // How many patterns the dictionary lists, each object once.
  size_t GetPatternCount() const { return m_patterns.size(); }

 private:
  // An indirect pattern by its number, a direct one by its address.
  struct CKey {
    int number = 0;
    const CObject* direct = nullptr;
    bool operator==(const CKey&) const = default;
  };
  struct CKeyHash {
    size_t operator()(const CKey& key) const;
  };
  struct CEntry {
    CObjectPtr pattern;
    bool built = false;
    std::unique_ptr<CImageRendererResource> resource;
  };

  static CKey KeyOf(const CObjectPtr& pattern);

  CImageRenderer& m_renderer;
  CImageRendererDocument& m_rendererDocument;
  CTransformMatrix m_patternMatrix;
  std::unordered_map<CKey, CEntry, CKeyHash> m_patterns;
};

}  // namespace PDF
