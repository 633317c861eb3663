// SPDX-License-Identifier: Apache-2.0
#include "annotations/appearance_resources.h"

#include "pdf/document/resources.h"

namespace PDF {

// Chooses the resources by the kind of annotation and by which of the two dictionaries exist, and
// joins them only when both are needed.
CObjectPtr CInheritedAppearanceResources::Find(const CObjectPtr& annotation, const CObjectPtr& pageResources,
                                               const CObjectPtr& formResources) {
  if (annotation["Subtype"].EqualsName("Widget") || !pageResources.IsDictionary()) return formResources;
  if (!formResources.IsDictionary()) return pageResources;
  // The joined dictionary is kept by the identity of both sources, not their contents, so either
  // one being another object causes a new join.
  if (!m_joined || m_pageResources.Get() != pageResources.Get() || m_formResources.Get() != formResources.Get()) {
    m_pageResources = pageResources;
    m_formResources = formResources;
    m_joined = JoinResources(pageResources, formResources);
  }
  return m_joined;
}

}  // namespace PDF
