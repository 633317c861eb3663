// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "pdf/content/graphics_state.h"
#include "pdf/document/resources.h"

namespace PDF {

// The frame in which one content stream is parsed.
class CParserContext {
 public:
  CParserContext(CDocument* document, CObjectPtr resourceDictionary)
      : resources(std::move(resourceDictionary)), initialState(document) {}
  virtual ~CParserContext() = default;

  // The name under which the resources hold what the content names otherwise, by category; a name that was not given
  // another is its own.
  std::string_view ResourceName(std::string_view category, std::string_view name) const {
    const auto names = m_renamedResources.find(category);
    if (names == m_renamedResources.end()) return name;
    const auto renamed = names->second.find(name);
    return renamed == names->second.end() ? name : std::string_view(renamed->second);
  }
  void RenameResource(std::string_view category, std::string_view name, std::string resourceName) {
    m_renamedResources[std::string(category)][std::string(name)] = std::move(resourceName);
  }

  // What a form without resources of its own, drawn from this content, finds its names in: these resources, and
  // for a name that they lack, those of the content further out, up to the page's (ISO 32000-1, 7.8.3).
  CObjectPtr InheritedResources() const {
    CObjectPtr inherited = resources.GetObject();
    for (const CParserContext* outer = enclosing; outer; outer = outer->enclosing) {
      const CObjectPtr further = outer->resources.GetObject();
      if (!further.IsDictionary()) continue;
      inherited = inherited.IsDictionary() ? JoinResources(inherited, further) : further;
    }
    return inherited;
  }

  // The form whose content it is; empty for a page.
  CObjectPtr owner;
  CResources resources;
  // The content that draws this form, while it is being parsed, when its resources are not those of this content.
  const CParserContext* enclosing = nullptr;
  CGraphicsState initialState;

 private:
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> m_renamedResources;
};

}  // namespace PDF
