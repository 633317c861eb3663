// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/semantic_object.h"

namespace PDF {

// Ties a wrapper to its object on load; the base Save ignores its document and returns an empty
// pointer.
bool CSemanticObject::Load(const CObjectPtr& object) {
  m_object = object;
  m_modified = true;
  return true;
}

CObjectPtr CSemanticObject::Save(CDocument*) {
  m_modified = false;
  return {};
}

}  // namespace PDF
