// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/page_set.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "base/ascii.h"
#include "base/tokenizer.h"

namespace PDF {
namespace {

// Turns a comma-separated page selection into number ranges and keyword flags, then answers
// whether a page belongs to it. Each item goes either to m_ranges, when it starts with a number,
// or to the keyword search, which sets bits in m_flags. Repeated parsing adds to both. The
// membership test asks the flags for the first and last page before it looks at parity and ranges,
// so "not_first" also takes page 1 out of a range such as "1-3".
enum PageFlag : uint32_t { kFirst = 1, kLast = 2, kEven = 4, kOdd = 8, kNotFirst = 16, kNotLast = 32 };

// Consumes the digits at the start of the text; nothing once a digit follows a number above 214748364, so that the
// value stays below 2147483650.
std::optional<uint32_t> ReadNumber(std::u16string_view& text) {
  constexpr uint32_t kLargestPrefix = std::numeric_limits<int32_t>::max() / 10;
  uint32_t number = 0;
  for (; !text.empty() && ZEB::IsDigit(text.front()); text.remove_prefix(1)) {
    if (number > kLargestPrefix) return std::nullopt;
    number = number * 10 + (text.front() - u'0');
  }
  return number;
}

}  // namespace

bool CPageSet::Parse(std::u16string_view text) {
  for (ZEB::CTokenizerW items(text, u','); items.HasToken(); items.NextToken()) {
    if (!ParseItem(items.GetToken())) return false;
  }
  return true;
}

bool CPageSet::ParseItem(std::u16string_view item) {
  uint32_t first = 0;
  uint32_t last = 0;
  bool hasFirst = false;
  bool hasLast = false;
  bool isRange = false;
  while (!item.empty()) {
    if (ZEB::IsDigit(item.front())) {
      bool& isRead = isRange ? hasLast : hasFirst;
      const std::optional<uint32_t> number = ReadNumber(item);
      // A second number on the same side of the hyphen, as in "1 2", makes the item malformed.
      if (!number || isRead) return false;
      (isRange ? last : first) = *number;
      isRead = true;
      continue;
    }
    if (item.front() == u'-') {
      // A hyphen needs a first page above 0 before it, and only one may occur.
      if (first == 0 || isRange) return false;
      isRange = true;
    } else if (!ZEB::IsSpaceOrControl(item.front())) {
      break;
    }
    item.remove_prefix(1);
  }

  // An open range such as "5-" fails here too, as last is still 0.
  if (isRange && last < first) return false;
  if (first == 0) {
    ParseKeywords(item);
  } else {
    AddRange(first, isRange ? last : first);
  }
  return true;
}

void CPageSet::ParseKeywords(std::u16string_view item) {
  // Finds a keyword anywhere in the item, so one item may hold several, as in "odd not_first". A
  // word that matches none sets no flag and is no error.
  const auto take = [&](std::u16string_view keyword, uint32_t flags) {
    const bool found = item.find(keyword) != std::u16string_view::npos;
    if (found) m_flags |= flags;
    return found;
  };
  // "first" is also a part of "not_first", so the longer keyword has to be tried before it.
  if (!take(u"not_first", kNotFirst)) take(u"first", kFirst);
  if (!take(u"not_last", kNotLast)) take(u"last", kLast);
  take(u"even", kEven);
  take(u"odd", kOdd);
  take(u"all", kEven | kOdd);
}

bool CPageSet::Contains(uint32_t page, uint32_t pageCount) const {
  // Once either flag for page 1 is set, it decides alone. With "odd, not_first", page 1 is out
  // although it is odd, and page 3 is in. If both are set, kFirst wins.
  if (page == 1 && (m_flags & (kFirst | kNotFirst))) return m_flags & kFirst;
  if (page == pageCount && (m_flags & (kLast | kNotLast))) return m_flags & kLast;
  if (m_flags & (page % 2 ? kOdd : kEven)) return true;
  return std::ranges::any_of(m_ranges,
                             [page](const Range& range) { return range.first <= page && page <= range.last; });
}

}  // namespace PDF
