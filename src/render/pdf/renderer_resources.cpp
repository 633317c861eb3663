// SPDX-License-Identifier: Apache-2.0
#include "render/pdf/renderer_resources.h"

#include <functional>

#include "render/erei/col_gen.h"
#include "render/pdf/image_renderer.h"
#include "render/pdf/renderer_document.h"

namespace PDF {
namespace {

// Builds the patterns of a resource dictionary on demand and keeps what was built. The constructor
// only fills a map with unbuilt entries; Lookup finds an entry by object identity, enters its
// content through the document's guard, chooses the builder by PatternType and stores the result.
// The matrix is copied from the renderer's state at construction, so later changes of that state
// do not move the patterns.
constexpr int kTilingPattern = 1;
constexpr int kShadingPattern = 2;

}  // namespace

CImageRendererResource::CImageRendererResource() = default;
CImageRendererResource::~CImageRendererResource() = default;

ZEB::CObjectPtr<EREI::CColGen> CImageRendererResource::GeneratorFor(const ZEB::CPath& /*region*/,
                                                                    const PDFDOC::CPaint& /*uncoloredPaint*/) {
  return colorGenerator;
}

size_t CImageRendererResources::CKeyHash::operator()(const CKey& key) const {
  return std::hash<const void*>()(key.direct) ^ std::hash<int>()(key.number);
}

// An indirect pattern numbered 12 gives {12, null}, a direct one gives {0, its address}, so the
// two kinds cannot collide.
CImageRendererResources::CKey CImageRendererResources::KeyOf(const CObjectPtr& pattern) {
  const int number = pattern.GetObjNumber();
  return {number, number == 0 ? pattern.Get() : nullptr};
}

CImageRendererResources::CImageRendererResources(CImageRenderer& renderer, CImageRendererDocument& rendererDocument,
                                                 const CObjectPtr& resources)
    : m_renderer(renderer), m_rendererDocument(rendererDocument), m_patternMatrix(renderer.GetState().ctm) {
  for (const auto& [name, pattern] : resources["Pattern"].Entries()) {
    // Two names for one object share a key; the second insertion changes nothing.
    m_patterns.try_emplace(KeyOf(pattern), CEntry{.pattern = pattern});
  }
}

CImageRendererResources::~CImageRendererResources() = default;

CImageRendererResource* CImageRendererResources::Lookup(const CObjectPtr& pattern) {
  const auto found = m_patterns.find(KeyOf(pattern));
  if (found == m_patterns.end()) return nullptr;
  // The reference stays valid through nested lookups during the build, since only the constructor
  // inserts.
  CEntry& entry = found->second;
  if (entry.built) return entry.resource.get();

  // A pattern that its own cell or soft mask uses again is refused while it is being built.
  const CImageRendererDocument::TContentGuard guard = m_rendererDocument.EnterContent(entry.pattern.Get());
  if (!guard) return nullptr;
  const int type = entry.pattern["PatternType"].GetIntegerValue();
  std::unique_ptr<CImageRendererResource> resource;
  if (type == kTilingPattern) {
    resource = CreateTilingPattern(m_renderer, m_rendererDocument, entry.pattern, m_patternMatrix);
  } else if (type == kShadingPattern) {
    resource = CreateShadingPattern(m_renderer, m_rendererDocument, entry.pattern, m_patternMatrix);
  }
  // Null results are remembered too and not tried again, whereas a refusal by the guard leaves the
  // entry unbuilt for a later lookup.
  entry.built = true;
  entry.resource = std::move(resource);
  return entry.resource.get();
}

}  // namespace PDF
