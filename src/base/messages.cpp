// SPDX-License-Identifier: Apache-2.0
#include "base/messages.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "base/string_table.h"
#include "base/table_column.h"

namespace ZEB {
namespace {

struct TMessage {
  uint32_t code;
  std::u16string_view text;
};

constexpr TMessage kMessageList[] = {
#include "base/message_table.inc"
};
static_assert(std::ranges::is_sorted(kMessageList, {}, &TMessage::code));

// The codes and the texts apart, in the order of the codes, so that neither holds a pointer.
constexpr auto kCodes = MakeColumn<kMessageList>(&TMessage::code);
constexpr auto kTexts = MakeStringTable<kMessageList, &TMessage::text>();

}  // namespace

std::optional<std::u16string_view> FindMessage(uint32_t code) {
  const auto found = std::ranges::lower_bound(kCodes, code);
  if (found == kCodes.end() || *found != code) return std::nullopt;
  return kTexts[found - kCodes.begin()];
}

}  // namespace ZEB
