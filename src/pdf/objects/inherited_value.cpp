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

bool CInheritedFieldValues::Find(const CObjectPtr& node, std::string_view key, CObjectPtr& value) const {
  const auto values = m_byKey.find(std::string(key));
  if (values == m_byKey.end()) return false;
  const auto found = values->second.find(node);
  if (found == values->second.end()) return false;
  value = found->second;
  return true;
}

void CInheritedFieldValues::Keep(const CObjectPtr& node, std::string_view key, const CObjectPtr& value) {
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
  CObjectPtr value;
  int depth = 0;
  for (CObjectPtr node = field; node; node = node["Parent"]) {
    const bool isFar = depth >= kUnguardedDepth;
    if (isFar && known && known->Holds(node) && known->Find(node, key, value)) break;
    if ((value = node[key])) break;
    if (++depth > kUnguardedDepth && !visited.Visit(node)) {
      if (loopTrace == TLoopTrace::Written) ZEB::TraceError("PDF Annotation", "Loop in form field hierarchy detected.");
      break;
    }
    if (isFar && known && known->Holds(node)) climbed.push_back(node);
  }
  for (const CObjectPtr& node : climbed) known->Keep(node, key, value);
  return value ? value : acroForm[key];
}

}  // namespace PDF
