// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/inherited_value.h"

#include <vector>

#include "base/trace.h"
#include "base/walk_guards.h"

namespace PDF {
namespace {

thread_local CInheritedFieldValues* s_current = nullptr;

}  // namespace

CInheritedFieldValues::CInheritedFieldValues(const CFile* file) : m_file(file), m_outer(s_current) { s_current = this; }

CInheritedFieldValues::~CInheritedFieldValues() { s_current = m_outer; }

CInheritedFieldValues* CInheritedFieldValues::GetCurrent() { return s_current; }

const CInheritedFieldValues::CValue* CInheritedFieldValues::Find(const CObjectPtr& node, std::string_view key) const {
  const auto values = m_byKey.find(std::string(key));
  if (values == m_byKey.end()) return nullptr;
  const auto found = values->second.find(node);
  return found == values->second.end() ? nullptr : &found->second;
}

void CInheritedFieldValues::Keep(const CObjectPtr& node, std::string_view key, const CValue& value) {
  m_byKey[std::string(key)].insert_or_assign(node, value);
}

CObjectPtr GetInheritedFieldValue(const CObjectPtr& field, std::string_view key, const CObjectPtr& acroForm,
                                  TLoopTrace loopTrace) {
  // Real hierarchies end before this. A loop does not, and is noticed on a later round. Above it, the fields met are
  // kept with what they inherit where a walk keeps them: each field's value does not depend on where the climb began.
  constexpr int kUnguardedDepth = 16;

  CInheritedFieldValues* const known = CInheritedFieldValues::GetCurrent();
  std::vector<CObjectPtr> climbed;
  ZEB::CVisitedSet<CObjectPtr> visited;
  CInheritedFieldValues::CValue found;
  int depth = 0;
  for (CObjectPtr node = field; node; node = node["Parent"]) {
    const bool isKept = depth >= kUnguardedDepth && known && known->Holds(node);
    if (const CInheritedFieldValues::CValue* kept = isKept ? known->Find(node, key) : nullptr) {
      found = *kept;
      break;
    }
    if ((found.value = node[key])) break;
    if (++depth > kUnguardedDepth && !visited.Visit(node)) {
      found.endsInLoop = true;
      break;
    }
    if (isKept) climbed.push_back(node);
  }
  for (const CObjectPtr& node : climbed) known->Keep(node, key, found);
  // Each climb that ends in a loop says so, also where it ends at a field whose value was kept.
  if (found.endsInLoop && loopTrace == TLoopTrace::Written) {
    ZEB::TraceError("PDF Annotation", "Loop in form field hierarchy detected.");
  }
  return found.value ? found.value : acroForm[key];
}

}  // namespace PDF
