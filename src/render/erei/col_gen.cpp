// SPDX-License-Identifier: Apache-2.0
#include "render/erei/col_gen.h"

#include "color/spaces/color.h"
#include "render/ren/surface.h"

namespace EREI {

using REN::CImageAccessor;
using REN::CPatternAccessor;
using TImageGenerator = REN::CImageSpanGenerator<CImageAccessor>;
using TPatternGenerator = REN::CImageSpanGenerator<CPatternAccessor>;

// Builds the span generator for each paint kind over the factory's target and passes it through
// Wrap, which puts it into a CColGen. Wrap refuses a null generator, which matters because
// CColGen::QueryFlag dereferences its generator unchecked. An empty result is the one sign of
// failure, and it carries through: a masked or shaped paint built from an empty part is empty too.
CColGenFactory::TColGen CColGenFactory::Wrap(ZEB::CObjectPtr<REN::ISpanGenerator> generator) const {
  if (!Draws() || !generator) return {};
  return ZEB::MakeObject<CColGen>(std::move(generator));
}

CColGenFactory::TColGen CColGenFactory::CreateSolid(const DOC::CColor& color, const DOC::CColorSpace* space) const {
  // Wrap would answer empty as well; testing first avoids building a span generator just to drop
  // it.
  if (!Draws()) return {};
  return Wrap(ZEB::MakeObject<REN::CSolidColorSpanGenerator>(m_target, space, color));
}

CColGenFactory::TColGen CColGenFactory::CreatePattern(ZEB::CObjectPtr<REN::ISurface> tile,
                                                      const CPatternAccessor& accessor, REN::TImageFlags flags) const {
  if (!Draws()) return {};
  return Wrap(ZEB::MakeObject<TPatternGenerator>(&m_target, std::move(tile), accessor, flags));
}

CColGenFactory::TColGen CColGenFactory::CreateImage(ZEB::CObjectPtr<REN::ISurface> image,
                                                    const CImageAccessor& accessor, REN::TImageFlags flags) const {
  if (!Draws()) return {};
  return Wrap(ZEB::MakeObject<TImageGenerator>(&m_target, std::move(image), accessor, flags));
}

CColGenFactory::TColGen CColGenFactory::CreateUncoloredPattern(ZEB::CObjectPtr<REN::ISurface> tile,
                                                               const CPatternAccessor& accessor,
                                                               REN::TImageFlags flags) const {
  if (!Draws()) return {};
  // The null target is what sets this apart from CreatePattern: without a surface to convert for,
  // the tile's bytes serve as coverage.
  return Wrap(ZEB::MakeObject<TPatternGenerator>(nullptr, std::move(tile), accessor, flags));
}

CColGenFactory::TColGen CColGenFactory::CreateUncoloredImage(ZEB::CObjectPtr<REN::ISurface> image,
                                                             const CImageAccessor& accessor,
                                                             REN::TImageFlags flags) const {
  if (!Draws()) return {};
  return Wrap(ZEB::MakeObject<TImageGenerator>(nullptr, std::move(image), accessor, flags));
}

CColGenFactory::TColGen CColGenFactory::CreateMasked(const TColGen& color, const TColGen& mask) const {
  // Both parts are tested before GetSpanGenerator is called through them below, so the empty
  // result of another operation may be passed in directly.
  if (!Draws() || !color || !mask) return {};
  return Wrap(
      ZEB::MakeObject<REN::CMaskedColorSpanGenerator>(m_target, color->GetSpanGenerator(), mask->GetSpanGenerator()));
}

CColGenFactory::TColGen CColGenFactory::CreateShaped(const TColGen& color, const TColGen& shape) const {
  if (!Draws() || !color || !shape) return {};
  return Wrap(
      ZEB::MakeObject<REN::CShapedColorSpanGenerator>(m_target, color->GetSpanGenerator(), shape->GetSpanGenerator()));
}

}  // namespace EREI
