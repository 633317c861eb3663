// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <utility>

#include "pdf/document/resources.h"

namespace PDF {

// The frame of content that is being written: the resources that receive what it names.
class CGeneratorContext {
 public:
  explicit CGeneratorContext(CObjectPtr resourceDictionary) : resources(std::move(resourceDictionary)) {}
  virtual ~CGeneratorContext() = default;

  CResources resources;
};

}  // namespace PDF
