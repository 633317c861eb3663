// SPDX-License-Identifier: Apache-2.0
#include "annotations/appearance_resources.h"

namespace PDF {
namespace {

// A new dictionary with the entries of both, those of `first` where both have one; categories that both hold are
// joined in the same way.
CObjectPtr JoinResources(const CObjectPtr& first, const CObjectPtr& second) {
  const CObjectPtr joined = MakeDictionary();
  for (const auto& [key, value] : second.Entries()) joined.AddEntry(key, value);
  for (const auto& [key, value] : first.Entries()) {
    const CObjectPtr other = second[key];
    if (!value.IsDictionary() || !other.IsDictionary()) {
      joined.AddEntry(key, value);
      continue;
    }
    const CObjectPtr category = MakeDictionary();
    for (const auto& [name, resource] : other.Entries()) category.AddEntry(name, resource);
    for (const auto& [name, resource] : value.Entries()) category.AddEntry(name, resource);
    joined.AddEntry(key, category);
  }
  return joined;
}

}  // namespace

CObjectPtr CInheritedAppearanceResources::Find(const CObjectPtr& annotation, const CObjectPtr& pageResources,
                                               const CObjectPtr& formResources) {
  if (annotation["Subtype"].EqualsName("Widget") || !pageResources.IsDictionary()) return formResources;
  if (!formResources.IsDictionary()) return pageResources;
  if (!m_joined || m_pageResources.Get() != pageResources.Get() || m_formResources.Get() != formResources.Get()) {
    m_pageResources = pageResources;
    m_formResources = formResources;
    m_joined = JoinResources(pageResources, formResources);
  }
  return m_joined;
}

}  // namespace PDF
