// SPDX-License-Identifier: Apache-2.0
#include "converter/content/default_color_spaces.h"

#include "base/walk_guards.h"
#include "converter/color/color_converter.h"
#include "converter/color/device_families.h"
#include "converter/converter.h"

namespace PDF {
namespace {

// Walks a converted colour space down to the device names inside it and settles one Default entry
// in the target resources for each family it meets. Visit descends through base, underlying and
// alternate spaces and DeviceN colorants, and AddDefault takes over at a name. The depth and the
// set of visited arrays last for one walk.
class CDefaultSpaceWalk {
 public:
  CDefaultSpaceWalk(CConverter& converter, const CResources& source, CResources& target)
      : m_converter(converter), m_source(source), m_target(target) {}

  void Visit(const CObjectPtr& space);

 private:
  void AddDefault(const CDeviceFamily& device);

  CConverter& m_converter;
  const CResources& m_source;
  CResources& m_target;
  ZEB::CVisitedSet<CObjectPtr> m_visited;
  int m_depth = 0;
};

void CDefaultSpaceWalk::Visit(const CObjectPtr& space) {
  if (space.IsName()) {
    if (const CDeviceFamily* device = FindDeviceFamily(space.GetName())) AddDefault(*device);
    return;
  }
  // Names have returned above, so only arrays count here; one that is shared or contains itself is
  // walked once.
  const ZEB::CDepthGuard depth(m_depth, ZEB::kMaxWalkDepth);
  if (!depth || !space.IsArray() || !m_visited.Visit(space)) return;

  const CObjectPtr family = space[0];
  if (family.EqualsAnyName({"Indexed", "I", "Pattern"})) Visit(space[1]);
  if (family.EqualsAnyName({"Separation", "DeviceN"})) Visit(space[2]);
  if (family.EqualsName("DeviceN")) {
    for (const auto& [name, colorant] : space[4]["Colorants"].Entries()) Visit(colorant);
  }
}

void CDefaultSpaceWalk::AddDefault(const CDeviceFamily& device) {
  // The first entry stays, so later walks over the same target change nothing.
  if (m_target.Lookup("ColorSpace", device.defaultName)) return;
  CObjectPtr given = m_source.Lookup("ColorSpace", device.defaultName);
  if (given && IsUnreadableDefaultSpace(m_converter, given, device)) given = {};
  const CObjectPtr space = m_converter.TraverseUnderKey(given ? given : MakeName(device.name), RoleColorSpace);
  // Without a usable default from the source, a device name that converts to a name gets no entry,
  // while a given default is stored whatever it converts to.
  if (space && (given || !space.IsName())) m_target.SetResource("ColorSpace", device.defaultName, space);
}

}  // namespace

void AddDefaultColorSpaces(CConverter& converter, const CResources& source, CResources& target,
                           const CObjectPtr& convertedSpace) {
  CDefaultSpaceWalk(converter, source, target).Visit(convertedSpace);
}

}  // namespace PDF
