// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/inherited_value.h"

#include <vector>

#include "base/trace.h"
#include "base/walk_guards.h"

namespace PDF {

CObjectPtr GetInheritedFieldValue(const CObjectPtr& field, std::string_view key, const CObjectPtr& acroForm,
                                  TLoopTrace loopTrace) {
  // Real hierarchies end before this. A loop does not, and is noticed on a later round. Above it, the fields met are
  // kept with what they inherit where a walk keeps them: each field's value does not depend on where the climb began.
  constexpr int kUnguardedDepth = 16;

  CInheritedFieldValues* const known = CInheritedFieldValues::GetCurrent();
  std::vector<CObjectPtr> climbed;
  ZEB::CVisitedSet<CObjectPtr> visited;
  CInheritedFieldValue found;
  int depth = 0;
  for (CObjectPtr node = field; node; node = node["Parent"]) {
    const bool isKept = depth >= kUnguardedDepth && known && known->Holds(node);
    if (const CInheritedFieldValue* kept = isKept ? known->Find(node, key) : nullptr) {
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
