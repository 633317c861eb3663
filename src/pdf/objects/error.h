// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/error.h"

namespace PDF {

// The properties that say where a finding lies.
inline constexpr std::string_view kFileProperty = "File";
inline constexpr std::string_view kPageNumberProperty = "Page No.";
inline constexpr std::string_view kObjectNumberProperty = "Object No.";
inline constexpr std::string_view kContextDescriptionProperty = "ContextDesc";

// A finding about a PDF file, which may name the object that it concerns.
class CError : public ZEB::CError {
 public:
  explicit CError(uint32_t code, int objectNumber = 0, ZEB::TErrorProperties properties = {});
  CError(uint32_t code, ZEB::TErrorProperties properties) : ZEB::CError(code, properties) {}

  std::unique_ptr<ZEB::CContextError> Clone() const override;
  [[noreturn]] void Throw() const override;
};

}  // namespace PDF
