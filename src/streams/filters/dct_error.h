// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/unicode.h"

namespace ZEB {

// An error or warning of libjpeg, with the text that it gave.
class CDCTError final : public CError {
 public:
  CDCTError(uint32_t code, std::string text) : CError(code), m_text(std::move(text)) {}

  std::u16string GetMessage() const override { return AnsiToWide(m_text); }
  std::unique_ptr<CContextError> Clone() const override { return std::make_unique<CDCTError>(*this); }
  [[noreturn]] void Throw() const override { throw *this; }

 private:
  std::string m_text;
};

}  // namespace ZEB
