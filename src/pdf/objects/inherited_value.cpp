// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/inherited_value.h"

#include "base/trace.h"
#include "base/walk_guards.h"

namespace PDF {

CObjectPtr GetInheritedFieldValue(const CObjectPtr& field, std::string_view key, const CObjectPtr& acroForm,
                                  TLoopTrace loopTrace) {
  // Real hierarchies end before this. A loop does not, and is noticed on a later round.
  constexpr int kUnguardedDepth = 16;

  ZEB::CVisitedSet<CObjectPtr> visited;
  int depth = 0;
  for (CObjectPtr node = field; node; node = node["Parent"]) {
    if (CObjectPtr value = node[key]) return value;
    if (++depth > kUnguardedDepth && !visited.Visit(node)) {
      if (loopTrace == TLoopTrace::Written) ZEB::TraceError("PDF Annotation", "Loop in form field hierarchy detected.");
      break;
    }
  }
  return acroForm[key];
}

}  // namespace PDF
