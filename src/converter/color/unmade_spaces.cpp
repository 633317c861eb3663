// SPDX-License-Identifier: Apache-2.0
#include "converter/color/unmade_spaces.h"

#include <algorithm>
#include <memory>

#include "base/error_codes.h"
#include "base/walk_guards.h"
#include "color/functions/function.h"
#include "color/spaces/color_space.h"
#include "color/spaces/device_n_color_space.h"
#include "color/spaces/family_interfaces.h"
#include "color/spaces/icc_based_color_space.h"
#include "color/spaces/indexed_color_space.h"
#include "color/spaces/tint_color_space.h"
#include "converter/color/color_converter.h"
#include "converter/color/device_families.h"
#include "converter/converter.h"

namespace PDF {
namespace {

constexpr int kMaxSpaceDepth = 3;
constexpr int kColorantsIndex = 1, kAlternateIndex = 2, kTintTransformIndex = 3;

// ISO 32000-1, 8.6.6.4 and 8.6.6.5: a colorant is a name; the copy names those written as strings. poppler makes no
// space of one that is neither, such as a number or an array, and MuPDF draws it as a colorant of its own or in black.
bool IsColorantOfNoName(const CObjectPtr& colorant) {
  const CObjectPtr name = colorant.Resolve();
  return !name.IsName() && !name.IsString();
}

bool NamesColorantOfNoName(const CObjectPtr& colorants) {
  const CObjectPtr names = colorants.Resolve();
  return names.IsArray() && std::ranges::any_of(names.Elements(), IsColorantOfNoName);
}

// What readers cannot make in the space: its own tint transform or profile, a palette's lookup, or its base that is a
// name of no space (ISO 32000-1, 8.6.6.3), or that of the space beneath it (the underlying space of a pattern space,
// the base of a palette, the alternate of colorants), to the depth of the deepest sound nesting, a pattern space on a
// palette on a Separation space. Neither poppler nor MuPDF makes a space that holds itself beneath it, where the colour
// layer takes the inner one as missing.
std::optional<uint32_t> FindUnmadePart(const CConverter& converter, const CObjectPtr& space, ZEB::CVisitedSet<>& path,
                                       int depth = 0) {
  if (CTintColorSpace::LacksTintTransform(space)) return PDF_E_INVFUNC;
  if (CICCBasedColorSpace::LacksProfile(space) || LacksReadableCount(converter, space)) return PDF_E_INVCS;
  if (IsPaletteOverNoSpace(space) || CIndexedColorSpace::LacksLookup(space)) return PDF_E_INVCS;
  const CObjectPtr array = space.Resolve();
  if (!array.IsArray()) return std::nullopt;
  // The copy writes a pattern space over a pattern space, as one over itself, without the space beneath it.
  if (array[0].EqualsName("Pattern")) {
    return depth == kMaxSpaceDepth ? std::nullopt : FindUnmadePart(converter, array[1], path, depth + 1);
  }
  const ZEB::CCycleGuard<const void*> onPath(path, array.Get());
  if (!onPath) return PDF_E_INVCS;
  if (depth == kMaxSpaceDepth) return std::nullopt;
  if (array[0].EqualsAnyName({"Indexed", "I"})) return FindUnmadePart(converter, array[1], path, depth + 1);
  if (array[0].EqualsName("DeviceN") && NamesColorantOfNoName(array[kColorantsIndex])) return PDF_E_INVCS;
  if (array[0].EqualsName("Separation") && IsColorantOfNoName(array[kColorantsIndex])) return PDF_E_INVCS;
  if (array[0].EqualsAnyName({"Separation", "DeviceN"})) {
    return FindUnmadePart(converter, array[kAlternateIndex], path, depth + 1);
  }
  return std::nullopt;
}

// Whether the tint transform of the array takes a value for each colorant and gives a component for each of the
// alternate space; a function that cannot be read is judged elsewhere.
bool FitsOwnTintTransform(const CConverter& converter, const CColorSpace& space, const CDeviceFamily* declared) {
  const CObjectPtr& array = space.GetObject();
  std::unique_ptr<CFunction> own = CFunction::CreateWithoutSamples(array[kTintTransformIndex]);
  if (!own) own = CFunction::Create(array[kTintTransformIndex]);
  const CColorSpace* alternate = CColorSpace::Create(converter.GetInput(), array[kAlternateIndex]);
  const int components = declared ? declared->components : alternate ? alternate->GetComponentCount() : 0;
  return !own || components == 0 ||
         (own->GetInputCount() == space.GetComponentCount() && own->GetOutputCount() == components);
}

// ISO 32000-1, 8.6.6.4: a tint transform takes a value for each colorant and gives the components of the alternate
// space, or those of the N of its profile stream, which the copy writes in its place. Readers do not agree on one of
// other counts (poppler goes on in the space selected before it, MuPDF paints with what it gives). The colour layer
// mixes the colorants of an NChannel space itself, and paints All and None by a ramp of its own, where readers and the
// analysis take the tint transform of the array.
bool FitsItsTintTransform(const CConverter& converter, const CColorSpace& space) {
  const auto* tint = dynamic_cast<const DOC::ITintColorSpace*>(&space);
  if (!tint) return true;
  const CObjectPtr& array = space.GetObject();
  const CDeviceFamily* declared = FindDeclaredDevice(converter, array[kAlternateIndex]);
  if (dynamic_cast<const CNChannelColorSpace*>(&space) || (space.GetFamily() == DOC::TColorSpaceFamily::eSeparation &&
                                                           array[kColorantsIndex].EqualsAnyName({"All", "None"}))) {
    return FitsOwnTintTransform(converter, space, declared);
  }
  if (tint->GetTintTransform()) return true;
  const std::unique_ptr<CFunction> built = CFunction::CreateWithoutSamples(array[kTintTransformIndex]);
  return built && declared && built->GetInputCount() == space.GetComponentCount() &&
         built->GetOutputCount() == declared->components;
}

// ISO 32000-1, 8.6.6.4: colorants are drawn in the alternate space that the array names, also where the colour layer
// makes one up from the outputs of the tint transform, or takes DeviceCMYK for All and None. Neither poppler nor MuPDF
// makes a space of colorants whose alternate is missing, null, or a name or array of no family. A stream stands for
// its profile.
bool NamesNoAlternate(const CConverter& converter, const CColorSpace& space) {
  const DOC::TColorSpaceFamily family = space.GetFamily();
  if (family != DOC::TColorSpaceFamily::eSeparation && family != DOC::TColorSpaceFamily::eDeviceN) return false;
  const CObjectPtr alternate = space.GetObject()[kAlternateIndex].Resolve();
  if (alternate.IsStream()) return false;
  return !(alternate.IsName() || alternate.IsArray()) || !CColorSpace::Create(converter.GetInput(), alternate);
}

// The same for the space or one beneath it: the error that tells what readers cannot make.
std::optional<uint32_t> FindUnmadeTintPart(const CConverter& converter, const CColorSpace* space) {
  for (int depth = 0; space && depth <= kMaxSpaceDepth; ++depth) {
    if (!FitsItsTintTransform(converter, *space)) return PDF_E_INVFUNC;
    if (NamesNoAlternate(converter, *space)) return PDF_E_INVCS;
    space = space->GetBaseColorSpace() ? space->GetBaseColorSpace() : space->GetAlternateColorSpace();
  }
  return std::nullopt;
}

}  // namespace

// ISO 32000-1, 8.6.5.5: N is 1, 3 or 4. A profile tells its own count only where it can be read; one that cannot,
// under an N of no device space, leaves readers no space to make, and no profile to put in its place.
bool LacksReadableCount(const CConverter& converter, const CObjectPtr& space) {
  const CObjectPtr array = space.Resolve();
  if (!array.IsArray() || !array[0].EqualsName("ICCBased")) return false;
  const CObjectPtr profile = array[1];
  return profile.IsStream() && converter.HasObjectMark(profile, TObjectMark::ProfileUnreadable) &&
         !FindDeviceFamilyWith(profile["N"].GetIntegerValue());
}

std::optional<uint32_t> FindPartReadersCannotMake(const CConverter& converter, const CColorSpace* space) {
  if (!space) return std::nullopt;
  ZEB::CVisitedSet<> path;
  if (const std::optional<uint32_t> unmade = FindUnmadePart(converter, space->GetObject(), path)) return unmade;
  return FindUnmadeTintPart(converter, space);
}

bool ReadersCannotMake(const CConverter& converter, const CObjectPtr& space) {
  const CColorSpace* made = CColorSpace::Create(converter.GetInput(), space);
  return !made || FindPartReadersCannotMake(converter, made);
}

}  // namespace PDF
