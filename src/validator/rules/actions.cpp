// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "base/scoped_value.h"
#include "validator/object_reading.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

constexpr CKeyRule kActionKeys[] = {{"Type", Name, Is("Action")}, {"S", Name | Required}, {"Next", Dictionary | Array}};

struct CPermittedAction {
  std::string_view type;
  int fromPart = 1;
};

// ISO 19005-1, 6.6.1 and ISO 19005-2, 6.5.1 forbid the types that run code, play media or change the document. A type
// that the part's base standard does not define (PDF 1.4 for part 1, ISO 32000-1 for parts 2 and 3) is just as
// unknown to an archive's reader, so only the navigation and submission types remain.
constexpr CPermittedAction kPermittedActions[] = {
    {"GoTo"}, {"GoToR"}, {"GoToE", 2}, {"Thread"}, {"URI"}, {"Named"}, {"SubmitForm"},
};

// ISO 32000-1, Tables 194 to 197: annotations, pages, form fields and the document.
constexpr std::string_view kTriggers[] = {"E", "X", "D", "U", "Fo", "Bl", "PO", "PC", "PV", "PI",
                                          "O", "C", "K", "F", "V",  "WC", "WS", "DS", "WP", "DP"};

struct CFitType {
  std::string_view name;
  int operandCount;
};

// ISO 32000-1, Table 151.
constexpr CFitType kFitTypes[] = {{"XYZ", 3},  {"Fit", 0},  {"FitH", 1},  {"FitV", 1},
                                  {"FitR", 4}, {"FitB", 0}, {"FitBH", 1}, {"FitBV", 1}};
constexpr int kFirstOperand = 2;

bool IsPermitted(std::string_view type, int part) {
  const auto* found = std::ranges::find(kPermittedActions, type, &CPermittedAction::type);
  return found != std::end(kPermittedActions) && part >= found->fromPart;
}

// An action whose successors are being checked.
struct COpenAction {
  int objectNumber = 0;
  std::vector<CObjectPtr> successors;
  size_t checkedCount = 0;
};

}  // namespace

// A chain of Next entries may be as long as the file, so it is followed without recursion. An action met again is not
// checked again: that ends a chain that loops, which ISO 32000-1, 12.6.2 expects readers to cope with, and keeps
// successors shared many times over from costing more than their number.
bool CValidator::OnAction(const CObjectPtr& action) {
  const ZEB::CScopedValue objectNumber(m_objectNumber);
  const CActionContextDescription context(m_contexts);
  std::vector<COpenAction> path;
  std::unordered_set<CObjectPtr> visited;

  const auto enter = [&](const CObjectPtr& next) {
    if (!visited.insert(next).second) return;
    if (next.IsIndirect()) m_objectNumber = next.GetObjNumber();
    CheckSingleAction(next);
    path.push_back({m_objectNumber, GetOneOrMany(next["Next"])});
  };

  for (enter(action); !path.empty();) {
    COpenAction& current = path.back();
    if (current.checkedCount < current.successors.size()) {
      m_objectNumber = current.objectNumber;
      enter(CObjectPtr(current.successors[current.checkedCount++]));
    } else {
      path.pop_back();
    }
  }
  return true;
}

void CValidator::CheckSingleAction(const CObjectPtr& action) {
  CheckKeys(kActionKeys, action);
  const std::string_view type = action["S"].GetName();
  if (type == "GoTo" || type == "GoToR" || (type == "GoToE" && m_compliance.code >= ePDF16)) {
    CheckGoToAction(action, type);
  } else if (!m_compliance.isPdfA) {
    return;
  } else if (action["S"].IsName() && !IsPermitted(type, m_compliance.part)) {
    Report(PDF_W_VALPROHIB, TIssue::Actions, {{"key", "S"}, {"val", type}});
  } else if (type == "Named" && !action["N"].EqualsAnyName({"FirstPage", "NextPage", "PrevPage", "LastPage"})) {
    Report(PDF_W_VALREQ, TIssue::Actions,
           {{"key", "N"}, {"v1", action["N"].GetName()}, {"v2", "FirstPage or NextPage or PrevPage or LastPage"}});
  }
}

void CValidator::CheckGoToAction(const CObjectPtr& action, std::string_view type) {
  const CObjectPtr destination = action["D"];
  if (type == "GoTo") {
    CheckDestination(destination);
    CheckIsStructElement(action, "SD");
  } else if (type == "GoToR") {
    CheckDestination(destination, TDestinationTarget::Remote);
    CheckFileSpecification(action["F"]);
  } else {
    CheckFileSpecification(action["F"]);
    CheckDestination(destination, TDestinationTarget::Remote);
  }
  if (!IsPresent(destination)) Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", "D"}});
}

void CValidator::CheckAdditionalActions(const CObjectPtr& actions) {
  if (!actions) return;
  const CObjectNumberGuard guard(m_objectNumber, actions);
  for (const std::string_view trigger : kTriggers) {
    if (const CObjectPtr action = actions[trigger]; IsPresent(action)) OnAction(action);
  }
}

void CValidator::CheckDestinationAndAction(const CObjectPtr& dictionary) {
  const CObjectPtr destination = dictionary["Dest"];
  const CObjectPtr action = dictionary["A"];
  if (IsPresent(destination) && IsPresent(action)) {
    Report(PDF_W_INCONSISTENCY, TIssue::PdfReference, {{"key1", "Dest"}, {"key2", "A"}});
  }
  CheckDestination(destination);
  if (IsPresent(action)) OnAction(action);
}

// A named destination is not looked up.
void CValidator::CheckDestination(const CObjectPtr& destination, TDestinationTarget target) {
  if (!destination.IsArray()) return;
  const CObjectNumberGuard guard(m_objectNumber, destination);
  const CObjectPtr page = destination[0];
  if (target == TDestinationTarget::Remote ? !page.IsInteger() : !IsPageOfDocument(page)) {
    Report(PDF_E_DESTPAGE, TIssue::PdfReference);
  }

  const CObjectPtr type = destination[1];
  const auto* fit = std::ranges::find(kFitTypes, type.GetName(), &CFitType::name);
  const bool isKnown = fit != std::end(kFitTypes);
  if (!isKnown) Report(PDF_E_DESTTYPE, TIssue::PdfReference);
  if (!type.IsName()) return;
  if (!isKnown || destination.GetSize() != kFirstOperand + fit->operandCount) {
    return Report(PDF_E_DESTOPNDS, TIssue::PdfReference);
  }

  const ZEB::CScopedValue noUpgrade(m_countNumericLimits, false);
  for (int i = kFirstOperand; i < destination.GetSize(); ++i) {
    const CObjectPtr operand = destination[i];
    if (operand.IsNumber()) {
      CheckNumberValue(operand);
    } else if (IsPresent(operand)) {
      return Report(PDF_E_DESTOPNDS, TIssue::PdfReference);
    }
  }
}

}  // namespace PDF
