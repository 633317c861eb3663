// SPDX-License-Identifier: Apache-2.0
#include "render/pdf/paint_state.h"

#include <cstring>

#include "color/spaces/color_space.h"
#include "render/erei/col_gen.h"
#include "render/erei/surface.h"
#include "render/pdf/renderer_document.h"
#include "render/pdf/renderer_resources.h"

namespace PDF {
namespace {

// Keeps one slot for fills and one for strokes, each with the last selected paint and the colour
// generator built for it, so that painting again in an unchanged plain colour reuses the
// generator. A selection compares the new paint with the slot, rebuilds the slot on a difference
// and reports whether there is a generator. The call that fetches the generator for a region reads
// the same slot, so the selection for that side has to come first. Font selection likewise
// remembers the last font and size in front of the document's font map.
constexpr int kUncoloredPaintType = 2;

// Alpha and overprint do not change the generator.
bool IsSamePaint(const PDFDOC::CPaint& cached, const PDFDOC::CPaint& paint) {
  const std::span<const double> a = cached.color.GetComponents();
  const std::span<const double> b = paint.color.GetComponents();
  // Sizes are compared before memcmp, which would otherwise read past the shorter colour. The
  // comparison is of bits, so 0.0 and -0.0 count as different and merely cost a rebuild.
  return cached.colorSpace == paint.colorSpace && a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size_bytes()) == 0 && cached.pattern == paint.pattern;
}

}  // namespace

CPaintState::CPaintState(EREI::ITransparentSurface* surface) : m_surface(surface) {}

CPaintState::CPaintState(EREI::ITransparentSurface* surface, const CTransformMatrix& ctm)
    : m_surface(surface), m_patternMatrix(ctm) {}

CPaintState::CPaintState(CPaintState&&) noexcept = default;
CPaintState& CPaintState::operator=(CPaintState&&) noexcept = default;
CPaintState::~CPaintState() = default;

bool CPaintState::SelectFill(CImageRendererResources* resources, const PDFDOC::CPaint& paint) {
  return Select(m_fill, resources, paint);
}

bool CPaintState::SelectStroke(CImageRendererResources* resources, const PDFDOC::CPaint& paint) {
  return Select(m_stroke, resources, paint);
}

bool CPaintState::Select(CSlot& slot, CImageRendererResources* resources, const PDFDOC::CPaint& paint) {
  if (!IsSamePaint(slot.paint, paint)) Rebuild(slot, resources, paint);
  return static_cast<bool>(slot.generator);
}

// The cached paint keeps no pattern, so that a paint with one is rebuilt at every selection.
void CPaintState::Rebuild(CSlot& slot, CImageRendererResources* resources, const PDFDOC::CPaint& paint) {
  // Clearing the whole slot first means that an early return leaves no generator or pattern
  // pointer of the previous paint behind.
  slot = CSlot();
  slot.paint.colorSpace = paint.colorSpace;
  slot.paint.color = paint.color;
  if (!m_surface || !paint.colorSpace) return;
  const EREI::CColGenFactory& factory = *m_surface->GetColGenFactory();

  if (paint.colorSpace->GetFamily() != DOC::TColorSpaceFamily::ePattern) {
    // A colour without components gets no generator, so the selection returns false and nothing is
    // painted.
    if (paint.color.GetCount() > 0) slot.generator = factory.CreateSolid(paint.color, paint.colorSpace);
    return;
  }

  CImageRendererResource* resource = resources && paint.pattern ? resources->Lookup(paint.pattern) : nullptr;
  if (!resource) return;
  slot.pattern = resource;
  slot.generator = resource->colorGenerator;
  PDF::CColorSpace* base = paint.colorSpace->GetBaseColorSpace();
  // An uncoloured pattern supplies only the shape; the components in the paint are a colour in the
  // base space.
  if (paint.pattern["PaintType"].GetIntegerValue() == kUncoloredPaintType && base && resource->givesCoverage) {
    slot.uncoloredColor.colorSpace = base;
    slot.uncoloredColor.color = paint.color;
    slot.uncoloredPaint = factory.CreateSolid(paint.color, base);
    slot.generator = factory.CreateShaped(slot.uncoloredPaint, resource->colorGenerator);
  }
  // The slot keeps its generator as well, because Select reports success by it.
  if (resource->colorGenerator && !resource->colorGenerator->QueryFlag()) slot.perUsePattern = resource;
}

ZEB::CObjectPtr<EREI::CColGen> CPaintState::FillGenerator(const ZEB::CPath& region) {
  return GeneratorFor(m_fill, region);
}

ZEB::CObjectPtr<EREI::CColGen> CPaintState::StrokeGenerator(const ZEB::CPath& region) {
  return GeneratorFor(m_stroke, region);
}

ZEB::CObjectPtr<EREI::CColGen> CPaintState::GeneratorFor(CSlot& slot, const ZEB::CPath& region) {
  if (!slot.perUsePattern) return slot.generator;
  slot.tileGenerator = slot.perUsePattern->GeneratorFor(region, slot.uncoloredColor);
  return slot.tileGenerator;
}

CImageRendererFont* CPaintState::SelectFont(CImageRendererDocument& rendererDocument, CFont* font, double size) {
  if (font == m_font && size == m_fontSize) return m_rendererFont;
  // Forgotten before loading, so that a failed load cannot match the shortcut above next time.
  m_font = nullptr;
  m_rendererFont = nullptr;
  if (!font) return nullptr;

  auto& fonts = rendererDocument.GetFonts();
  auto found = fonts.find(font);
  if (found == fonts.end()) {
    std::shared_ptr<CImageRendererFont> loaded = LoadRendererFont(rendererDocument, *font);
    // A font that fails is tried again at its next use.
    if (!loaded) return nullptr;
    found = fonts.emplace(font, std::move(loaded)).first;
  }
  m_font = font;
  m_fontSize = size;
  // A plain pointer: the font map owns the font, and its entry must stay while the font is
  // selected.
  m_rendererFont = found->second.get();
  return m_rendererFont;
}

}  // namespace PDF
