// SPDX-License-Identifier: Apache-2.0
#include "converter/objects/dictionary_rules.h"

#include <array>

#include "converter/fonts/font_rules.h"
#include "converter/images/graphics_rules.h"
#include "converter/rules/role_rules.h"

namespace PDF {
namespace {

// Builds, at compile time, the table that leads from a role to the rules for its dictionaries, and
// hands out its entries by reference. A role that the table does not name gets one shared set
// whose calls are all null, so a caller tests the single calls but never the set. Where several
// roles share a set, its functions can tell them apart by the role in the copy they are given.
constexpr CDictionaryRules kNoRules;

constexpr auto kRulesByRole = [] {
  std::array<const CDictionaryRules*, kRoleCount> of;
  // Has to come before the assignments: the lookup dereferences its slot untested, and a role
  // without a line below would otherwise leave it a null pointer.
  of.fill(&kNoRules);

  of[RoleAnnot] = &kAnnotationRules;
  of[RoleField] = &kFieldRules;
  of[RoleAcroForm] = &kAcroFormRules;
  of[RoleAction] = &kActionRules;
  of[RoleFileSpec] = &kFileSpecRules;
  of[RoleOCProperties] = &kOCPropertiesRules;
  of[RoleOCConfig] = &kOCConfigRules;
  of[RoleOCG] = &kOCGRules;
  of[RoleStructTreeRoot] = &kStructTreeRootRules;
  of[RoleStructElem] = &kStructElemRules;
  of[RoleMarkInfo] = &kMarkInfoRules;
  of[RoleNameDictionary] = &kNameDictionaryRules;
  of[RoleNameTree] = of[RoleNumberTree] = of[RolePageLabels] = &kTreeRootRules;
  of[RoleNameTreeNode] = of[RoleNumberTreeNode] = &kTreeNodeRules;
  of[RoleIDTree] = &kIDTreeRules;
  of[RoleCollection] = &kCollectionRules;
  of[RolePerms] = &kPermsRules;
  of[RoleDocMDPReference] = &kDocMDPReferenceRules;
  of[RoleOutputIntent] = &kOutputIntentRules;
  of[RoleDocumentMetadata] = &kDocumentInfoRules;
  of[RoleColorantMap] = &kColorantMapRules;
  of[RoleDeviceNAttributes] = &kDeviceNAttributesRules;
  of[RoleSeparationInfo] = &kSeparationInfoRules;

  of[RoleExtGState] = &kExtGStateRules;
  of[RoleGroupAttributes] = &kGroupAttributesRules;
  of[RoleSoftMask] = &kSoftMaskRules;
  of[RoleXObject] = of[RoleImage] = of[RoleForm] = of[RoleSMask] = &kXObjectRules;
  of[RoleThumbnail] = &kThumbnailRules;
  of[RoleShading] = &kShadingRules;
  of[RoleTilingPattern] = &kTilingPatternRules;
  of[RoleShadingPattern] = &kShadingPatternRules;
  of[RoleFunction] = &kFunctionRules;

  of[RoleFont] = &kFontRules;
  of[RoleType3Font] = &kType3FontRules;
  of[RoleFontDescriptor] = &kFontDescriptorRules;
  of[RoleEncoding] = &kEncodingRules;
  of[RoleCIDSystemInfo] = &kCIDSystemInfoRules;
  return of;
}();

}  // namespace

// The role is the index and is not checked, so it has to be below kRoleCount.
const CDictionaryRules& GetDictionaryRules(TRole role) { return *kRulesByRole[role]; }

}  // namespace PDF
