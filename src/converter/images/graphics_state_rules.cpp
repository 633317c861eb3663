// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <optional>
#include <string_view>

#include "color/spaces/color_space.h"
#include "converter/color/color_converter.h"
#include "converter/color/device_families.h"
#include "converter/color/unmade_spaces.h"
#include "converter/converter.h"
#include "converter/images/graphics_rules.h"
#include "converter/images/transfer_function.h"
#include "pdf/content/alpha_limits.h"
#include "pdf/content/graphics_state.h"
#include "pdf/objects/filters/image_facts.h"
#include "validator/key_rules.h"

namespace PDF {
namespace {

using enum TEntryVerdict;

// Device-dependent, or written as an operator by the copy of the content.
constexpr std::string_view kDroppedKeys[] = {"HT", "HTP", "BG", "BG2", "UCR", "UCR2", "Font"};

// Of an array, a reader takes the first mode that it knows (ISO 32000-1, 11.3.5): [/Screen /Normal] blends.
bool IsNormalBlendMode(const CObjectPtr& value) {
  CGraphicsState probe;
  probe.SetBlendMode(value);
  return probe.blendMode == TBlendMode::Normal;
}

bool IsOpaqueOrInvisible(const CObjectPtr& alpha) {
  return alpha.GetRealValue() < kInvisibleAlpha || alpha.GetRealValue() > kOpaqueAlpha;
}

// ISO 19005-1, 6.4.
struct CTransparencyKey {
  std::string_view key;
  uint32_t event;
  bool (*isHarmless)(const CObjectPtr& value);
};

constexpr CTransparencyKey kTransparencyKeys[] = {
    {"BM", PDF_M_PDFA_EVNT_TRANSPBM, IsNormalBlendMode},
    {"CA", PDF_M_PDFA_EVNT_TRANSPCA, IsOpaqueOrInvisible},
    {"ca", PDF_M_PDFA_EVNT_TRANSPCA, IsOpaqueOrInvisible},
    // ISO 19005-1, 6.4: the SMask of a graphics state is None, and the removal of any other value is said, also of
    // one that readers would not apply.
    {"SMask", PDF_M_PDFA_EVNT_TRANSPSMASK,
     [](const CObjectPtr& mask) { return mask.IsNull() || mask.EqualsName("None"); }},
};

TEntryVerdict KeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  CConverter& converter = copy.converter;
  // A null entry is an absent one (ISO 32000-1, 7.3.9), as is one that refers to no object: readers keep the
  // parameter as an earlier state set it, where an alpha of 1 or a mode of Normal would set it anew.
  if (value.Resolve().IsNull()) return Skip;
  // A soft mask of another type is removed with a report at PDF/A-1, as any other.
  const bool isPDFA1SoftMask = key == "SMask" && converter.IsPDFA1();
  if (!isPDFA1SoftMask && IsOfATypeReadersIgnore(GetExtGStateKeys(), key, value)) return Skip;
  // Readers pass over a blend mode that is neither a name nor an array, as they do in an annotation, and so over an
  // array whose first element is no name: they keep the mode they had.
  if (key == "BM" && value.IsArray() && value.GetSize() != 0 && !value[0].IsName()) return Skip;
  if (const auto* transparency = std::ranges::find(kTransparencyKeys, key, &CTransparencyKey::key);
      transparency != std::end(kTransparencyKeys) && converter.IsPDFA1()) {
    if (transparency->isHarmless(value)) return Skip;
    // A soft mask cuts out what it covers, where a constant alpha or a blend mode only shades it: its loss is said also
    // in the copy of an appearance that keeps the loss of the others quiet, as what it left clear is covered now.
    if (key == "SMask" && !converter.GetCopyState().drawnNowhere) {
      converter.ReportEvent(transparency->event);
    } else {
      converter.ReportTransparencyLoss(transparency->event);
    }
    return Skip;
  }
  if (key == "TR" || key == "TR2") {
    // ISO 32000-1, table 58: where both are present, TR2 takes precedence, and readers do not apply TR. A name other
    // than Identity or Default is no function, and readers apply none.
    const bool isOverridden = key == "TR" && !copy.source["TR2"].IsNull();
    if (!isOverridden && !value.IsName() && !IsIdentityTransfer(value)) {
      converter.ReportEvent(PDF_M_PDFA_EVNT_TRREMOVED);
    }
    return Skip;
  }
  if (key == "Type") return value.EqualsName("ExtGState") ? Copy : Skip;
  if (key == "RI") return FindRenderingIntent(value.GetName()) ? Copy : Skip;
  if (key == "FL" || key == "OPM") return converter.IsPDFA2OrLater() ? Skip : Copy;
  return std::ranges::count(kDroppedKeys, key) > 0 ? Skip : Copy;
}

// ISO 19005-2, 6.2.10: only the standard modes. Readers blend with the first mode of an array that they know, and they
// know every standard one, so what is left after the first is never used; validators take any array of more than one
// mode as transparency, which a page without an output intent then has to declare with a group.
CObjectPtr ConvertBlendMode(const CObjectPtr& value) {
  CGraphicsState probe;
  for (const CObjectPtr& mode : (value.IsArray() ? value : MakeArray({value})).Elements()) {
    if (mode.IsName() && probe.SetBlendModeName(mode.GetName())) return MakeName(GetBlendModeName(probe.blendMode));
  }
  return MakeName("Normal");
}

TEntryVerdict ValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  if (!copy.converter.IsPDFA2OrLater()) return Copy;
  if (entry.key == "BM") {
    entry.replacement = ConvertBlendMode(entry.value);
  } else if (entry.key == "CA" || entry.key == "ca") {
    const double alpha = entry.value.IsNull() ? 1 : entry.value.GetRealValue();
    if (alpha >= kOpaqueAlpha) entry.replacement = MakeInteger(1);
    if (alpha <= kInvisibleAlpha) entry.replacement = MakeInteger(0);
  }
  return Copy;
}

// ISO 32000-1, 11.3.4 and 11.6.6: a group blends in a device or calibrated space, or in one of a profile. A name or
// array of no colour space names none.
bool IsBlendingFamily(const CObjectPtr& space) {
  constexpr std::string_view kBlendingFamilies[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK",
                                                    "CalGray",    "CalRGB",    "ICCBased"};
  return std::ranges::count(kBlendingFamilies, CColorSpaceFacts::Of(space.Resolve()).family) != 0;
}

TEntryVerdict GroupAttributesKeyRule(CDictionaryCopy& /*copy*/, std::string_view key, const CObjectPtr& value) {
  return IsOfATypeReadersIgnore(GetGroupKeys(), key, value) ? Skip : Copy;
}

TEntryVerdict SoftMaskKeyRule(CDictionaryCopy& /*copy*/, std::string_view key, const CObjectPtr& value) {
  return IsOfATypeReadersIgnore(GetSoftMaskKeys(), key, value) ? Skip : Copy;
}

// The device space that stands for the space of a group in a luminosity mask where the group cannot blend in its own.
struct CStandIn {
  int components;
  // Whether readers can make the space that it stands for.
  bool isMade;
};

// None where the group blends in its own space. A space that no group may blend in, such as Lab or Indexed, needs one,
// and so does one that the copy writes as Lab. Where readers cannot make the space, an ICCBased one without a profile
// or without the count of its components, or where it is a pattern space, which has no colour of its own, they take
// the same luminosity as in a device space: the gray one stands for it. So it does for a DeviceN space that can be made
// and has a count of components that no device space has, whose colours come from its alternate, as their luminosity
// does.
std::optional<CStandIn> FindStandIn(CConverter& converter, const CObjectPtr& value) {
  const CObjectPtr space = value.Resolve();
  const CColorSpaceFacts facts = CColorSpaceFacts::Of(space);
  const CObjectPtr family = space.IsArray() ? space[0] : space;
  const bool unmade = (family.EqualsName("ICCBased") && facts.components == 0) || family.EqualsName("Pattern") ||
                      LacksReadableCount(converter, space);
  if (!unmade && IsBlendingFamily(value) && !BecomesLabSpace(converter, value)) return std::nullopt;
  constexpr int kGrayComponents = 1;
  const bool isDeviceNOfOtherCount = !unmade && family.EqualsName("DeviceN") &&
                                     !FindDeviceFamilyWith(facts.components) && !ReadersCannotMake(converter, space);
  return CStandIn{.components = unmade || isDeviceNOfOtherCount ? kGrayComponents : facts.components,
                  .isMade = !unmade};
}

// A group blends in the space of the N of its profile stream, as readers take it, where the profile has other
// components. A space that it cannot blend in is left out: the group then blends in the space of what it is drawn on.
// The group of a luminosity mask needs a space (ISO 32000-1, 11.6.5.2): it gets the device space of as many
// components, as the luminosity that readers take from its content is the same in either.
TEntryVerdict GroupAttributesValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  if (entry.key != "CS") return Copy;
  if (const std::optional<CStandIn> standIn = FindStandIn(copy.converter, entry.value)) {
    const CDeviceFamily* device =
        copy.converter.GetCopyState().inLuminosityMask ? FindDeviceFamilyWith(standIn->components) : nullptr;
    if (!device) return Skip;
    entry.value = MakeName(device->name);
    return Copy;
  }
  if (const CDeviceFamily* device = FindDeclaredDevice(copy.converter, entry.value)) {
    entry.value = MakeName(device->name);
  }
  return Copy;
}

// The backdrop colour of a luminosity mask is one of its group's space (ISO 32000-1, table 144), so where a device
// space stands for that one, the colour becomes the same colour in the device space. Of a space that readers cannot
// make it cannot be converted, and is left out: poppler then takes black, as it does for the source, where MuPDF takes
// the colour for one of the gray space.
TEntryVerdict SoftMaskValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  if (entry.key != "BC" || !copy.source["S"].EqualsName("Luminosity")) return Copy;
  const CObjectPtr space = copy.source["G"]["Group"]["CS"];
  const std::optional<CStandIn> standIn = space ? FindStandIn(copy.converter, space) : std::nullopt;
  const CDeviceFamily* device = standIn ? FindDeviceFamilyWith(standIn->components) : nullptr;
  if (!device) return Copy;
  if (!standIn->isMade) return Skip;
  const CColorSpace* own = CColorSpace::Create(copy.converter.GetInput(), space);
  const std::optional<DOC::CColor> color =
      own ? own->ConvertColor(DOC::CColor(entry.value), DOC::GetFormatOf(device->family)) : std::nullopt;
  if (!color) return Skip;
  entry.replacement = color->ToArray();
  return Copy;
}

}  // namespace

bool HasGroup(const CObjectPtr& mask) { return mask.IsDictionary() && !mask["G"].IsNull(); }

bool IsDrawnAsForm(const CObjectPtr& xobject) {
  constexpr int kBoxSize = 4;
  const CObjectPtr box = xobject["BBox"];
  if (!xobject.IsStream() || !box.IsArray() || box.GetSize() < kBoxSize) return false;
  for (int index = 0; index < kBoxSize; ++index) {
    if (!box[index].IsNumber()) return false;
  }
  return true;
}

bool IsOfATypeReadersIgnore(TKeyTable table, std::string_view key, const CObjectPtr& value) {
  const CKeyRule* rule = FindKeyRule(table, key);
  return rule && !rule->HasAny(Keys::Required) && !value.IsNull() &&
         (!AllowsValue(*rule, value) || (rule->HasAny(Keys::Indirect) && !value.IsIndirect()));
}

const CDictionaryRules kExtGStateRules = {.keyRule = KeyRule, .valueRule = ValueRule};
const CDictionaryRules kGroupAttributesRules = {.keyRule = GroupAttributesKeyRule,
                                                .valueRule = GroupAttributesValueRule};
const CDictionaryRules kSoftMaskRules = {.keyRule = SoftMaskKeyRule, .valueRule = SoftMaskValueRule};

}  // namespace PDF
