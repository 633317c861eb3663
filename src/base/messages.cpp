// SPDX-License-Identifier: Apache-2.0
#include "base/messages.h"

#include <algorithm>
#include <iterator>

namespace ZEB {
namespace {

struct TMessage {
  uint32_t code;
  const char16_t* text;
};

constexpr TMessage kMessages[] = {
#include "base/message_table.inc"
};
static_assert(std::ranges::is_sorted(kMessages, {}, &TMessage::code));

}  // namespace

std::optional<std::u16string_view> FindMessage(uint32_t code) {
  const TMessage* found = std::ranges::lower_bound(kMessages, code, {}, &TMessage::code);
  if (found == std::end(kMessages) || found->code != code) return std::nullopt;
  return found->text;
}

}  // namespace ZEB
