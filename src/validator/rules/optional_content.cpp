// SPDX-License-Identifier: Apache-2.0
#include <unordered_map>
#include <vector>

#include "base/walk_guards.h"
#include "validator/object_reading.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

constexpr CKeyRule kPropertiesKeys[] = {{"OCGs", Array | Required}, {"D", Dictionary | Required}, {"Configs", Array}};

// ISO 32000-1, Table 98: a group has a name to show in the reader's list of layers.
constexpr CKeyRule kGroupKeys[] = {
    {"Type", Name | Required, Is("OCG")},
    {"Name", String | Required},
    {"Intent", Name | Array},
    {"Usage", Dictionary},
};

constexpr CKeyRule kConfigurationKeys[] = {
    {"Name", String},
    {"Creator", String},
    {"BaseState", Name},
    {"ON", Array},
    {"OFF", Array},
    {"Intent", Name | Array},
    {"AS", Array},
    {"Order", Array},
    {"ListMode", Name},
    {"RBGroups", Array},
    {"Locked", Array, Since(ePDF16)},
};

}  // namespace

TKeyTable GetOptionalContentGroupKeys() { return kGroupKeys; }

void CValidator::CheckOCProperties(const CObjectPtr& properties) {
  const CObjectNumberGuard guard(m_objectNumber, properties);
  const CStaticContextDescription context(m_contexts, "optional content properties");
  CheckKeys(kPropertiesKeys, properties);

  const CObjectPtr groups = properties["OCGs"];
  for (const CObjectPtr& group : groups.Elements()) CheckObjectKeys(kGroupKeys, group);
  // The default configuration and the alternative ones are held to the same rules, each against
  // the full list of groups.
  CheckOCConfiguration(properties["D"], groups);
  for (const CObjectPtr& configuration : properties["Configs"].Elements()) CheckOCConfiguration(configuration, groups);
  CheckOCConfigurationNames(properties);
}

// ISO 19005-2, 6.9.
void CValidator::CheckOCConfiguration(const CObjectPtr& configuration, const CObjectPtr& groups) {
  const CObjectNumberGuard guard(m_objectNumber, configuration);
  CheckKeys(kConfigurationKeys, configuration);
  if (m_compliance.part < 2) return;

  // Groups are compared only when the configuration has an order; without one, none is reported as
  // unlisted.
  if (const CObjectPtr order = configuration["Order"]; IsPresent(order)) {
    ZEB::CVisitedSet<int> listed;
    CollectOrder(order, listed);
    for (const CObjectPtr& group : groups.Elements()) {
      // Null entries are passed over. A direct group has no object number to look up, so it is
      // reported even when the order holds an equal dictionary.
      if (!IsPresent(group) || (group.IsIndirect() && listed.Contains(group.GetObjNumber()))) continue;
      Report(PDF_W_OCORDER, TIssue::PdfReference,
             {{"conf", configuration["Name"].GetText()}, {"ocg", group["Name"].GetText()}});
    }
  }
  ReportIfPresent(configuration, "AS", TIssue::PdfReference);
}

// Gathers the object numbers of everything indirect that the order reaches, groups and nested
// arrays alike; the caller looks up only those of groups.
void CValidator::CollectOrder(const CObjectPtr& item, ZEB::CVisitedSet<int>& listed) {
  // Noted before the array test, because groups are dictionaries and would otherwise never get
  // into the set.
  const bool isNew = !item.IsIndirect() || listed.Visit(item.GetObjNumber());
  if (!item.IsArray()) return;
  const CPathGuard onPath(*this, item, "Order");
  // The path is tested apart from the set: an array may be shared by two branches without
  // containing itself. Either way its elements are not walked a second time.
  if (!onPath || !isNew) return;
  for (const CObjectPtr& element : item.Elements()) CollectOrder(element, listed);
}

void CValidator::CheckOCConfigurationNames(const CObjectPtr& properties) {
  const auto reportMissingName = [this] {
    Report(m_compliance.part >= 2 ? PDF_W_KEYREQ : PDF_I_KEYRECOMM, TIssue::PdfReference, {{"key", "Name"}});
  };
  const auto reportCollision = [this](const std::u16string& name) {
    Report(PDF_W_OCCNAMECOLL, TIssue::PdfReference, {{"name", name}});
  };

  std::vector<std::u16string> names;
  std::unordered_map<std::u16string, int> remainingUses;
  for (const CObjectPtr& configuration : properties["Configs"].Elements()) {
    // The list keeps the order and the repeats, while the map counts how often each name occurs,
    // the empty one included.
    ++remainingUses[names.emplace_back(configuration["Name"].GetText())];
  }

  // The default configuration is not in the list, so its name is compared here; the loop below
  // pairs the alternative ones with each other.
  if (const std::u16string defaultName = properties["D"]["Name"].GetText(); !defaultName.empty()) {
    for (const std::u16string& name : names) {
      if (name.empty()) reportMissingName();
      if (name == defaultName) reportCollision(name);
    }
  } else if (IsPresent(properties["D"]) && m_compliance.isPdfA) {
    reportMissingName();
  }

  // One finding for each pair of equal names.
  for (const std::u16string& name : names) {
    // The uses still to come are the partners of this one. For three equal names the values are 2,
    // 1 and 0, which makes 2 + 1 = 3 pairs, and the last use reports nothing.
    const int pairs = --remainingUses[name];
    if (name.empty() || pairs == 0) continue;
    TFindingTally collision;
    {
      const CValidatorErrorObserver::CCapture capture(m_observer, collision);
      reportCollision(name);
    }
    // The captured finding already stands for one pair, so the count holds just the repeats: 1 for
    // two pairs, 0 for one. A single replay then delivers them all, instead of one report call for
    // each pair.
    for (auto& [record, count] : collision) count = pairs - 1;
    m_observer.Replay(collision);
  }
}

// Takes a group or a membership dictionary. The latter is not marked itself: the marks go to the
// groups that it names, in OCGs or in its visibility expression.
void CValidator::MarkOptionalContent(const CObjectPtr& optionalContent) {
  const bool isMembership = optionalContent["Type"].EqualsName("OCMD");
  for (const CObjectPtr& group : GetOneOrMany(isMembership ? optionalContent["OCGs"] : optionalContent)) {
    MarkObject(group.GetObjNumber(), TObjectMark::OptionalContentUsed);
  }
  // ISO 32000-1, 8.11.2.2: the groups of a visibility expression decide what is shown as well.
  if (!isMembership) return;
  ZEB::CVisitedSet<int> visited;
  // Open expressions wait in a list instead of on the call stack, so deep nesting costs no
  // recursion. An indirect operand is followed once, which ends an expression that leads back to
  // itself.
  for (std::vector<CObjectPtr> pending = {optionalContent["VE"]}; !pending.empty();) {
    // Taken out before the pop, which destroys the entry; pushing operands below may also move the
    // list's storage.
    const CObjectPtr expression = std::move(pending.back());
    pending.pop_back();
    for (const CObjectPtr& operand : expression.Elements()) {
      if (operand.IsIndirect() && !visited.Visit(operand.GetObjNumber())) continue;
      // Arrays are nested expressions and dictionaries are groups. The operator that opens an
      // expression, a name such as And, is neither and falls through.
      if (operand.IsArray()) {
        pending.push_back(operand);
      } else if (operand.IsDictionary()) {
        MarkObject(operand.GetObjNumber(), TObjectMark::OptionalContentUsed);
      }
    }
  }
}

}  // namespace PDF
