// SPDX-License-Identifier: Apache-2.0
// The frame in which every dictionary is converted. What is special about a role is in its CDictionaryRules.

#include <utility>

#include "converter/converter.h"
#include "converter/embedded_files.h"
#include "converter/objects/dictionary_rules.h"
#include "converter/objects/language.h"
#include "converter/rules/role_rules.h"

namespace PDF {
namespace {

// ISO 32000-1, table 98 wants the Type of a group, which some writers leave out of those that the document lists, or
// give as a string or another name.
bool IsListedGroup(CConverter& converter, const CObjectPtr& object) {
  std::optional<std::unordered_set<int>>& numbers = converter.GetCopyProgress().listedOCGs;
  if (!numbers) {
    numbers.emplace();
    for (const CObjectPtr& group : converter.GetInput().GetCatalog()["OCProperties"]["OCGs"].Elements()) {
      if (group.IsIndirect()) numbers->insert(group.GetObjNumber());
    }
  }
  return object && numbers->contains(object.GetObjNumber());
}

TRole SettleRole(CConverter& converter, TRole role, const CObjectPtr& dictionary, const CObjectPtr& object) {
  if (role == RoleStructObject) role = ClassifyObject(dictionary);
  // A group reached from content, a membership or an OC entry is one all the same.
  if (role == RoleNone || role == RoleProperties) {
    const CObjectPtr type = dictionary["Type"];
    if (type.EqualsName("OCG") || (!type.EqualsName("OCMD") && IsListedGroup(converter, object))) return RoleOCG;
    // Where no rule expects one, as under a key of a writer's own or as the properties of marked content. Copied as it
    // stands, its files would break every part (ISO 19005-1, 6.1.11; ISO 19005-2 and -3, 6.8).
    if (CEmbeddedFileConverter::IsFileSpecification(dictionary)) return RoleFileSpec;
  }
  // ISO 32000-1, 8.7.3.3: a shading pattern is a dictionary, and may stand directly in the resources.
  if (role == RolePattern) role = RefinePattern(dictionary);
  // A field that is merged with its widget.
  return role == RoleField && dictionary["Subtype"].EqualsName("Widget") ? RoleAnnot : role;
}

std::unique_ptr<CContextDescription> DescribeDictionary(CContextStack& stack, TRole role) {
  const auto describeAs = [&](std::string_view text) {
    return std::make_unique<CStaticContextDescription>(stack, text);
  };
  switch (role) {
    case RoleFontDescriptor:
      return std::make_unique<CFontDescriptorContextDescription>(stack);
    case RoleFontFile:
      return std::make_unique<CFontFileContextDescription>(stack);
    case RoleSoftMask:
      return std::make_unique<CSMaskContextDescription>(stack);
    case RoleAction:
      return std::make_unique<CActionContextDescription>(stack);
    case RoleExtGState:
      return std::make_unique<CExtGStateContextDescription>(stack);
    case RoleCatalog:
      return describeAs("catalog");
    case RoleShadingPattern:
      return describeAs("shading pattern");
    case RoleShading:
      return describeAs("shading");
    case RoleFileSpec:
      return describeAs("file specification");
    case RoleAcroForm:
      return describeAs("form fields");
    case RoleOCProperties:
      return describeAs("optional content properties");
    case RoleCollection:
      return describeAs("collection");
    case RoleStructTreeRoot:
      return describeAs("structure tree root");
    case RoleStructElem:
      return describeAs("structure element");
    default:
      return nullptr;
  }
}

constexpr bool CanBeContentItem(TRole role) {
  return role == RoleXObject || role == RoleImage || role == RoleForm || role == RoleAnnot;
}

bool HoldsTreeValues(TRole role, std::string_view key) {
  if (role == RoleNameTree || role == RoleNameTreeNode) return key == "Names";
  return (role == RoleNumberTree || role == RoleNumberTreeNode || role == RolePageLabels) && key == "Nums";
}

TRole GetEncodingRole(const CObjectPtr& font) {
  const CObjectPtr subtype = font["Subtype"];
  if (subtype.EqualsAnyName({"Type1", "MMType1", "TrueType", "Type3"})) return RoleEncoding;
  return subtype.EqualsAnyName({"CIDFontType0", "CIDFontType2"}) ? RoleCMap : RoleFontEncoding;
}

// ISO 32000-1, 8.6.5.5: the Alternate of a profile is a colour space. A device space stays as it is written, which the
// output intent need not cover; any other is converted, as an ICC-based one has a profile of its own that the target
// may not admit. One that is the space of this very profile is a loop, which is dropped: a reader that cannot read
// the profile draws in the device space of its N then.
std::optional<TRole> GetProfileAlternateRole(const CDictionaryCopy& copy, const CObjectPtr& alternate) {
  const CObjectPtr space = alternate.Resolve();
  if (!space.IsArray()) return RoleNone;
  const CObjectPtr profile = copy.GetObjectOrSource();
  if (space[0].EqualsName("ICCBased") && profile.GetObjNumber() != 0 &&
      space[1].GetObjNumber() == profile.GetObjNumber()) {
    return std::nullopt;
  }
  return RoleColorSpace;
}

// Nothing if the entry is dropped.
std::optional<TRole> GetEntryRole(const CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  if (HoldsTreeValues(copy.role, key)) return RoleNone;
  // Any other dictionary that lists files under AF, such as a field or an optional content group, is treated alike:
  // copied without a role its file specifications would keep files that the target forbids, or lack their names.
  if (key == "AF" && (CanBeContentItem(copy.role) || copy.role == RoleStructElem ||
                      CEmbeddedFileConverter::ListsFileSpecifications(value))) {
    if (copy.converter.IsPDFA3()) return RoleFileSpec;
    copy.converter.GetEmbeddedFiles().ReportLostFiles(value);
    return std::nullopt;
  }
  if (copy.role == RoleICCProfile && key == "Alternate") return GetProfileAlternateRole(copy, value);
  const TRole role = GetChildRole(copy.role, key);
  // What stands where a text belongs, and is none, is copied as under a key of no role.
  if ((role == RoleInfoText || role == RoleShownText || role == RoleStructText) && !value.Resolve().IsString()) {
    return RoleNone;
  }
  // A group of another subtype than Transparency names its space alike, which would otherwise stay a device space that
  // the target forbids; readers that draw it as a transparency group blend in it.
  if (role == RoleGroup && value["S"].IsName()) return RoleGroupAttributes;
  if (role == RoleFontEncoding) return GetEncodingRole(copy.source);
  if (role == RoleDestination && copy.role == RoleAction && copy.source["S"].EqualsAnyName({"GoToR", "GoToE"})) {
    return RoleRemoteDestination;
  }
  return role;
}

// Returns the value for the output dictionary; empty if there is none, or a rule has written it.
CObjectPtr ConvertEntry(CDictionaryCopy& copy, const CDictionaryRules& rules, std::string_view key,
                        const CObjectPtr& value) {
  CConverter& converter = copy.converter;
  // ISO 19005-2, 6.1.7.1: the data of a stream is in the file.
  if ((key == "F" || key == "FFilter" || key == "FDecodeParms") && copy.object.IsStream()) {
    if (key == "F") converter.ReportEvent(PDF_M_PDFA_EVNT_EXTSTM);
    return {};
  }
  if (key == "Metadata") return converter.ConvertMetadata(value);
  if (DropsLanguage(converter, key, value)) return {};
  if (rules.keyRule && rules.keyRule(copy, key, value) == TEntryVerdict::Skip) return {};
  if (CanBeContentItem(copy.role) && key.starts_with("StructParent") && !KeepsStructParent(copy, key, value)) return {};

  const std::optional<TRole> role = GetEntryRole(copy, key, value);
  if (!role) return {};
  const bool isFileList = key == "AF" && *role == RoleFileSpec;
  CEntryCopy entry{.key = key, .value = isFileList ? CEmbeddedFileConverter::AsFileList(value) : value, .role = *role};
  if (rules.valueRule && rules.valueRule(copy, entry) == TEntryVerdict::Skip) return {};
  if (entry.replacement) return entry.replacement;

  // What a colour-space name becomes depends on the place, and the writer replaces a Length. Neither may be shared.
  const bool isUnshared = (entry.role == RoleColorSpace && entry.value.IsName()) ||
                          (key == "Length" && copy.object.IsStream() && entry.value.IsNumber());
  return converter.TraverseUnderKey(isUnshared ? entry.value.Resolve() : entry.value, entry.role);
}

}  // namespace

CObjectPtr CConverter::OnDictionary(const CObjectPtr& dictionary) {
  const ZEB::CScopedValue role(m_state.role, SettleRole(*this, m_state.role, dictionary, m_state.object));
  CDictionaryCopy copy{
      .converter = *this, .role = m_state.role, .source = dictionary, .object = std::exchange(m_state.object, {})};
  const CDictionaryRules& rules = GetDictionaryRules(copy.role);
  if (rules.earlyHandler) {
    if (std::optional<CObjectPtr> result = rules.earlyHandler(copy)) return std::move(*result);
  }

  const std::unique_ptr<CContextDescription> where = DescribeDictionary(m_contextStack, copy.role);
  const ZEB::CScopedValue known(m_state.inKnownDictionary, copy.role != RoleNone);
  copy.target = MakeDictionary();
  if (rules.preStep) rules.preStep(copy);
  for (const auto& [key, value] : dictionary.Entries()) {
    if (CObjectPtr converted = ConvertEntry(copy, rules, key, value)) {
      copy.target.AddEntry(MakeValidName(key), std::move(converted));
    }
  }
  if (rules.postStep) rules.postStep(copy);
  return std::move(copy.target);
}

}  // namespace PDF
