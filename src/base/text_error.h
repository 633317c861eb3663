// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace ZEB {

// An error under a code of the message list with a text of its own, which says more than the list's: what the error is
// about, and why.
class CTextError final : public CContextError {
 public:
  CTextError(uint32_t code, std::u16string text) : CContextError(code, {}), m_text(std::move(text)) {}

  std::u16string GetMessage() const override { return m_text; }
  std::unique_ptr<CContextError> Clone() const override { return std::make_unique<CTextError>(*this); }
  [[noreturn]] void Throw() const override { throw *this; }

 private:
  std::u16string m_text;
};

// The text of a code of the message list without its full stop, followed by what it is about: "The file couldn't be
// created: out.pdf: The path was not found."
inline std::u16string ExtendMessage(uint32_t code, std::u16string_view detail) {
  std::u16string text = GetMessageText(code);
  if (text.ends_with(u'.')) text.pop_back();
  return text + u": " + std::u16string(detail);
}

}  // namespace ZEB
