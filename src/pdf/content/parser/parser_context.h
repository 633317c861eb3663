// SPDX-License-Identifier: Apache-2.0
#pragma once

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

  // The form whose content it is; empty for a page.
  CObjectPtr owner;
  CResources resources;
  CGraphicsState initialState;
};

}  // namespace PDF
