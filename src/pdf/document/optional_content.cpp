// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/optional_content.h"

#include <algorithm>
#include <set>

#include "base/trace.h"
#include "base/walk_guards.h"

namespace PDF {
namespace {

using TEntries = std::vector<std::unique_ptr<COCG>>;

// ISO 32000-1, table 99. The first group in the deciding state settles the question.
struct CVisibilityPolicy {
  std::string_view name;
  bool decidingState;
  bool visibleIfDecided;
};

constexpr CVisibilityPolicy kPolicies[] = {
    {"AllOn", false, false},
    {"AnyOn", true, true},
    {"AnyOff", false, true},
    {"AllOff", true, false},
};

// Brings the groups that an Order array names to the front, with its labels among them.
class COrderArranger {
 public:
  explicit COrderArranger(TEntries groups) : m_groups(std::move(groups)) {
    for (size_t index = 0; index < m_groups.size(); ++index) PositionsOf(index).insert(index);
  }

  TEntries Arrange(const CObjectPtr& order) {
    Visit(order);
    std::move(m_groups.begin() + m_next, m_groups.end(), std::back_inserter(m_arranged));
    return std::move(m_arranged);
  }

 private:
  void Visit(const CObjectPtr& array) {
    const int level = m_depth;
    const ZEB::CDepthGuard depth(m_depth, ZEB::kMaxWalkDepth);
    if (!depth || !m_visited.Visit(array)) return;
    for (const CObjectPtr& element : array.Elements()) {
      if (element.IsArray()) {
        Visit(element);
      } else if (element.IsString()) {
        Place(std::make_unique<COCG>(element), level);
      } else if (element.IsDictionary()) {
        PlaceGroup(element, level);
      } else {
        ZEB::TraceError("PDF OCG", "Invalid object of type %d in OCG order.", static_cast<int>(element.GetType()));
      }
    }
  }

  // The group changes places with the first one that is still waiting.
  void PlaceGroup(const CObjectPtr& object, int level) {
    std::set<size_t>& positions = m_waiting[object.Get()];
    if (positions.empty()) return;
    const size_t index = positions.extract(positions.begin()).value();
    if (index != m_next) {
      PositionsOf(m_next).erase(m_next);
      std::swap(m_groups[index], m_groups[m_next]);
      PositionsOf(index).insert(index);
    }
    Place(std::move(m_groups[m_next++]), level);
  }

  void Place(std::unique_ptr<COCG> entry, int level) {
    entry->SetLevel(level);
    m_arranged.push_back(std::move(entry));
  }

  std::set<size_t>& PositionsOf(size_t index) { return m_waiting[m_groups[index]->GetObject().Get()]; }

  TEntries m_groups;
  size_t m_next = 0;
  std::unordered_map<const CObject*, std::set<size_t>> m_waiting;
  TEntries m_arranged;
  ZEB::CVisitedSet<CObjectPtr> m_visited;
  int m_depth = 0;
};

void ApplyStateName(COCG& entry, std::string_view state) {
  if (state == "ON" || state == "OFF") entry.SetState(state == "ON");
}

}  // namespace

COCG::COCG(CObjectPtr object)
    : m_object(std::move(object)),
      m_name((IsMissing() ? m_object : m_object["Name"]).GetStringValue()),
      m_on(IsMissing()) {}

std::span<COCG* const> COCG::GetRadioGroup() const { return m_radioGroup ? *m_radioGroup : std::span<COCG* const>(); }

void COptionalContent::Load(const CObjectPtr& properties) {
  Clear();
  // ISO 32000-1, table 100: the default configuration is required. Readers take no groups from properties without one
  // and show all content, also where a membership dictionary would have hidden it with groups in their default state.
  if (!properties["D"].IsDictionary()) return;
  m_configuration = properties["D"];
  for (const CObjectPtr& group : properties["OCGs"].Elements()) {
    if (!group.IsNull()) m_entries.push_back(std::make_unique<COCG>(group));
  }
  LoadOCGOrder(m_configuration["Order"]);
  for (const auto& entry : m_entries) m_entriesByObject[entry->GetObject().Get()].push_back(entry.get());
  LoadStates();
  LoadRadioGroups();
}

void COptionalContent::Clear() { *this = {}; }

void COptionalContent::LoadOCGOrder(const CObjectPtr& order) {
  if (order.IsArray()) m_entries = COrderArranger(std::move(m_entries)).Arrange(order);
}

void COptionalContent::LoadStates() {
  const std::string_view baseState = m_configuration["BaseState"].GetName("ON");
  for (const auto& entry : m_entries) {
    if (!entry->IsMissing()) ApplyStateName(*entry, baseState);
  }
  for (const std::string_view state : {"ON", "OFF"}) {
    for (const CObjectPtr& group : m_configuration[state].Elements()) {
      for (COCG* entry : FindAll(group)) ApplyStateName(*entry, state);
    }
  }
  for (const CObjectPtr& group : m_configuration["Locked"].Elements()) {
    for (COCG* entry : FindAll(group)) entry->m_locked = true;
  }
}

void COptionalContent::LoadRadioGroups() {
  for (const CObjectPtr& groups : m_configuration["RBGroups"].Elements()) {
    const auto members = std::make_shared<std::vector<COCG*>>();
    for (const CObjectPtr& group : groups.Elements()) {
      if (COCG* entry = Find(group)) members->push_back(entry);
    }
    if (members->size() < 2) continue;
    for (COCG* member : *members) member->m_radioGroup = members;
  }
}

std::span<COCG* const> COptionalContent::FindAll(const CObjectPtr& object) const {
  const auto found = m_entriesByObject.find(object.Get());
  return found == m_entriesByObject.end() ? std::span<COCG* const>() : found->second;
}

COCG* COptionalContent::Find(const CObjectPtr& object) const {
  const std::span<COCG* const> entries = FindAll(object);
  return entries.empty() ? nullptr : entries.front();
}

void COptionalContent::ApplyUsage(TUsageEvent event) {
  const std::string_view name = event == TUsageEvent::View ? "View" : "Print";
  const std::string stateKey = std::string(name) + "State";
  for (const CObjectPtr& application : m_configuration["AS"].Elements()) {
    if (!application["Event"].EqualsName(name) || !ArrayContainsName(application["Category"], name)) continue;
    for (const CObjectPtr& group : application["OCGs"].Elements()) {
      for (COCG* entry : FindAll(group)) ApplyStateName(*entry, group["Usage"][name][stateKey].GetName());
    }
  }
}

// An expression may share its operations by reference, and even hold itself: each shared operation is evaluated once,
// so that operations that share their operands in every level cannot make the evaluation take exponential time.
struct COptionalContent::CExpressionWalk {
  TStates states;
  int depth = 0;
  ZEB::CVisitedSet<int> path;
  std::unordered_map<int, bool> decided;
};

bool COptionalContent::IsVisible(const CObjectPtr& object) const {
  return IsVisibleIn(object, TStates::Current) || (m_keepsShownContent && IsVisibleIn(object, TStates::Kept));
}

void COptionalContent::KeepShownContentVisible() {
  for (const auto& entry : m_entries) entry->m_keptOn = entry->m_on;
  m_keepsShownContent = true;
}

// A group that the document does not list hides nothing.
bool COptionalContent::IsOnIn(const CObjectPtr& group, TStates states) const {
  const COCG* entry = Find(group);
  return !entry || (states == TStates::Current ? entry->m_on : entry->m_keptOn);
}

bool COptionalContent::IsVisibleIn(const CObjectPtr& object, TStates states) const {
  if (m_entries.empty()) return true;
  if (!object["Type"].EqualsName("OCMD")) return IsOnIn(object, states);
  // ISO 32000-1, table 105: an expression, where there is one, decides in place of OCGs and P.
  if (const CObjectPtr expression = object["VE"]; expression.IsArray()) {
    CExpressionWalk walk{.states = states};
    return IsExpressionVisible(expression, walk);
  }
  const CObjectPtr groups = object["OCGs"];
  const auto policy = std::ranges::find(kPolicies, object["P"].GetName("AnyOn"), &CVisibilityPolicy::name);
  if (!groups || policy == std::end(kPolicies)) return true;
  for (const CObjectPtr& group : (groups.IsArray() ? groups : MakeArray({groups})).Elements()) {
    if (!Find(group)) return true;
    if (IsOnIn(group, states) == policy->decidingState) return policy->visibleIfDecided;
  }
  return !policy->visibleIfDecided;
}

// ISO 32000-1, 8.11.2.2: a group, or an array of And, Or or Not and the expressions it joins. What cannot be read
// hides nothing, as a group that the document does not list hides nothing, and so does an operation that holds itself.
bool COptionalContent::IsExpressionVisible(const CObjectPtr& expression, CExpressionWalk& walk) const {
  if (!expression.IsArray()) return IsOnIn(expression, walk.states);
  if (!expression.IsIndirect()) return IsOperationVisible(expression, walk);
  const int number = expression.GetObjNumber();
  if (const auto decided = walk.decided.find(number); decided != walk.decided.end()) return decided->second;
  const ZEB::CCycleGuard onPath(walk.path, number);
  if (!onPath) return true;
  const bool visible = IsOperationVisible(expression, walk);
  walk.decided.emplace(number, visible);
  return visible;
}

bool COptionalContent::IsOperationVisible(const CObjectPtr& operation, CExpressionWalk& walk) const {
  const ZEB::CDepthGuard guard(walk.depth, ZEB::kMaxWalkDepth);
  if (!guard) return true;
  const std::string_view op = operation[0].GetName();
  const int count = operation.GetSize() - 1;
  if (op == "Not") return count != 1 || !IsExpressionVisible(operation[1], walk);
  if (op != "And" && op != "Or") return true;
  const bool isAnd = op == "And";
  for (int i = 1; i <= count; ++i) {
    if (IsExpressionVisible(operation[i], walk) != isAnd) return !isAnd;
  }
  return isAnd;
}

bool ArrayContainsName(const CObjectPtr& array, std::string_view name) {
  for (const CObjectPtr& element : array.Elements()) {
    if (element.EqualsName(name)) return true;
  }
  return false;
}

}  // namespace PDF
