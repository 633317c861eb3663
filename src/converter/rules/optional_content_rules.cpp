// SPDX-License-Identifier: Apache-2.0
// ISO 19005-2, 6.9: each configuration has a name of its own, lists every group, and does not depend on the viewer.

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/unicode.h"
#include "converter/converter.h"
#include "converter/rules/open_object.h"
#include "converter/rules/role_rules.h"
#include "validator/key_rules.h"

namespace PDF {
namespace {

using TObjectNumbers = std::unordered_set<int>;

// The indirect objects in an array and in those nested in it.
TObjectNumbers CollectMembers(const CObjectPtr& array) {
  TObjectNumbers numbers;
  for (std::vector<CObjectPtr> pending = {array}; !pending.empty();) {
    const CObjectPtr current = std::move(pending.back());
    pending.pop_back();
    for (const CObjectPtr& element : current.Elements()) {
      const bool isNew = !element.IsIndirect() || numbers.insert(element.GetObjNumber()).second;
      if (isNew && element.IsArray()) pending.push_back(element);
    }
  }
  return numbers;
}

// An array of groups in an output configuration. It is changed in a direct copy, since another configuration may share
// it.
class CGroupList {
 public:
  CGroupList(CObjectPtr configuration, std::string_view key)
      : m_configuration(std::move(configuration)), m_key(key), m_members(CollectMembers(m_configuration[key])) {}

  // Whether the group was missing.
  bool Add(const CObjectPtr& group) {
    if (!m_members.insert(group.GetObjNumber()).second) return false;
    GetOwnArray().Add(group);
    return true;
  }

  void Remove(const CObjectPtr& group) {
    if (m_members.erase(group.GetObjNumber()) == 0) return;
    const CObjectPtr array = GetOwnArray();
    for (int i = array.GetSize(); i-- > 0;) {
      if (array[i].GetObjNumber() == group.GetObjNumber()) array.Delete(i);
    }
  }

 private:
  const CObjectPtr& GetOwnArray() {
    if (m_array) return m_array;
    m_array = MakeArray();
    for (const CObjectPtr& element : m_configuration[m_key].Elements()) m_array.Add(element);
    m_configuration.AddEntry(m_key, m_array);
    return m_array;
  }

  CObjectPtr m_configuration;
  std::string_view m_key;
  TObjectNumbers m_members;
  CObjectPtr m_array;
};

CObjectPtr ConvertDefaultConfiguration(CConverter& converter, const CObjectPtr& source) {
  const auto noFlush = converter.SuspendFlushing();
  CObjectPtr configuration =
      source.IsDictionary() ? converter.TraverseUnderKey(source, RoleOCConfig) : MakeDictionary();
  // ISO 19005-2, 6.9 wants the Name, and ISO 32000-1, table 101 a text string in it. An empty one names nothing.
  if (configuration["Name"].GetText().empty()) configuration.AddEntry("Name", MakeString("Default"));
  return configuration;
}

void RebuildProperties(CDictionaryCopy& copy) {
  CConverter& converter = copy.converter;
  if (!converter.IsPDFA2OrLater()) return;
  const CObjectPtr groups = converter.TraverseUnderKey(copy.source["OCGs"], RoleOCG);
  converter.GetCopyProgress().outputOCGs = groups;
  copy.target.AddEntry("OCGs", groups ? groups : MakeArray());
  const CObjectPtr defaultConfiguration = ConvertDefaultConfiguration(converter, copy.source["D"]);
  if (defaultConfiguration) copy.target.AddEntry("D", defaultConfiguration);

  std::unordered_set<std::u16string> names = {u"", defaultConfiguration["Name"].GetText()};
  const CObjectPtr configurations = MakeArray();
  for (const CObjectPtr& configuration : copy.source["Configs"].Elements()) {
    if (names.insert(configuration["Name"].GetText()).second)
      configurations.Add(converter.TraverseUnderKey(configuration, RoleOCConfig));
  }
  if (configurations.GetSize() > 0) copy.target.AddEntry("Configs", configurations);
}

TEntryVerdict PropertiesKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr&) {
  const bool isRebuilt = key == "OCGs" || key == "D" || key == "Configs";
  return isRebuilt && copy.converter.IsPDFA2OrLater() ? TEntryVerdict::Skip : TEntryVerdict::Copy;
}

// ISO 32000-1, table 101: the types of the entries of a configuration.
constexpr std::string_view kStringEntries[] = {"Name", "Creator"};
constexpr std::string_view kNameEntries[] = {"BaseState", "ListMode"};
constexpr std::string_view kArrayEntries[] = {"ON", "OFF", "AS", "Order", "RBGroups", "Locked"};

// Readers pass over an entry of another type, a group given where an array of them belongs among them, and so does
// the copy.
bool IsOfItsType(std::string_view key, const CObjectPtr& value) {
  if (std::ranges::count(kStringEntries, key)) return value.IsString();
  if (std::ranges::count(kNameEntries, key)) return value.IsName();
  if (std::ranges::count(kArrayEntries, key)) return value.IsArray();
  return key != "Intent" || value.IsName() || value.IsArray();
}

TEntryVerdict ConfigurationValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  if (!copy.converter.IsPDFA2OrLater()) return TEntryVerdict::Copy;
  if (!IsOfItsType(entry.key, entry.value)) return TEntryVerdict::Skip;
  if (entry.key == "AS") {
    if (entry.value.GetSize() > 0) copy.converter.ReportEvent(PDF_M_PDFA_EVNT_ASREMOVED);
    return TEntryVerdict::Skip;
  }
  if (entry.key != "Order") return TEntryVerdict::Copy;
  entry.replacement = copy.converter.CopyOrderArray(entry.value);
  return entry.replacement.GetSize() > 0 ? TEntryVerdict::Copy : TEntryVerdict::Skip;
}

// A group that the user could not see before is listed now, but still cannot be switched.
void CompleteOrder(const CObjectPtr& configuration, const CObjectPtr& groups) {
  if (!configuration.Has("Order")) return;
  CGroupList order(configuration, "Order");
  CGroupList locked(configuration, "Locked");
  for (const CObjectPtr& group : groups.Elements()) {
    if (group.IsIndirect() && order.Add(group)) locked.Add(group);
  }
}

// A configuration's ON and OFF arrays, which turn groups on and off over its base state.
struct CViewStates {
  explicit CViewStates(const CObjectPtr& configuration)
      : baseState(configuration["BaseState"].GetName("ON")), on(configuration, "ON"), off(configuration, "OFF") {}

  std::string baseState;
  CGroupList on;
  CGroupList off;
};

// The configuration shows or hides the group. It leaves the other array, so that the two never disagree about it.
void SetOCGViewState(CViewStates& states, const CObjectPtr& group, bool isVisible) {
  (isVisible ? states.off : states.on).Remove(group);
  if (states.baseState != (isVisible ? "ON" : "OFF")) (isVisible ? states.on : states.off).Add(group);
}

// What the removed AS entry did on screen is made the fixed state.
void FreezeViewStates(const CDictionaryCopy& copy) {
  CViewStates states(copy.target);
  for (const CObjectPtr& usage : copy.source["AS"].Elements()) {
    if (!usage["Event"].EqualsName("View")) continue;
    for (const CObjectPtr& group : usage["OCGs"].Elements()) {
      const CObjectPtr state = group["Usage"]["View"]["ViewState"];
      const CObjectPtr output = FindInOutput(copy.converter, group);
      if (output && state.EqualsAnyName({"ON", "OFF"})) SetOCGViewState(states, output, state.EqualsName("ON"));
    }
  }
}

// A name object says what it holds, if it holds UTF-8.
std::optional<std::u16string> ReadGroupName(const CObjectPtr& name) {
  if (name.IsString()) return name.GetText();
  return name.IsName() ? ZEB::Utf8ToUtf16(name.GetName()) : std::nullopt;
}

// The names that the document's groups have, or are given as they are copied.
std::unordered_set<std::u16string>& GetGroupNames(CConverter& converter) {
  std::optional<std::unordered_set<std::u16string>>& names = converter.GetCopyProgress().ocgNames;
  if (!names) {
    names.emplace();
    for (const CObjectPtr& group : converter.GetInput().GetCatalog()["OCProperties"]["OCGs"].Elements()) {
      if (const std::optional<std::u16string> name = ReadGroupName(group["Name"])) names->insert(*name);
    }
  }
  return *names;
}

// ISO 32000-1, table 98: a group has a name, for the reader's list of layers. A group without a usable one is called
// what it is, in words that no other group of the document uses.
void NameGroup(CDictionaryCopy& copy) {
  if (!copy.converter.IsPDFA2OrLater() || copy.target["Name"].IsString()) return;
  std::unordered_set<std::u16string>& names = GetGroupNames(copy.converter);
  std::optional<std::u16string> name = ReadGroupName(copy.target["Name"]);
  if (!name || name->empty()) {
    for (int number = 1; !name || names.contains(*name); ++number) {
      name = u"Unnamed layer ";
      for (const char digit : std::to_string(number)) name->push_back(digit);
    }
  }
  names.insert(*name);
  copy.target.AddEntry("Name", MakeTextString(*name));
}

// The name is made a text string where it is not one. Readers pass over another entry of another type, and so does
// the copy.
TEntryVerdict GroupValueRule(CDictionaryCopy&, CEntryCopy& entry) {
  const bool fits = entry.key == "Name" || HasTypeOfItsKey(GetOptionalContentGroupKeys(), entry.key, entry.value);
  return fits ? TEntryVerdict::Copy : TEntryVerdict::Skip;
}

// A group says what it is, also where the document only lists it among its groups or calls it otherwise.
void CompleteGroup(CDictionaryCopy& copy) {
  copy.target.AddEntry("Type", MakeName("OCG"));
  NameGroup(copy);
}

void CompleteConfiguration(CDictionaryCopy& copy) {
  if (!copy.converter.IsPDFA2OrLater()) return;
  CompleteOrder(copy.target, copy.converter.GetCopyProgress().outputOCGs);
  FreezeViewStates(copy);
}

}  // namespace

const CDictionaryRules kOCPropertiesRules = {.preStep = RebuildProperties, .keyRule = PropertiesKeyRule};
const CDictionaryRules kOCConfigRules = {.valueRule = ConfigurationValueRule, .postStep = CompleteConfiguration};
const CDictionaryRules kOCGRules = {.valueRule = GroupValueRule, .postStep = CompleteGroup};

}  // namespace PDF
