// SPDX-License-Identifier: Apache-2.0
#include "validator/organisation_profile.h"

#include <algorithm>

namespace PDF {

// Matches names against lists with wildcards and compares page sizes within a tolerance; an entry
// of "*" alone matches any name that is not empty.
bool MatchesNameList(const std::vector<std::u16string>& list, std::u16string_view name) {
  return !name.empty() && std::ranges::any_of(list, [name](std::u16string_view entry) {
    return entry == name || (entry.ends_with(u'*') && name.starts_with(entry.substr(0, entry.size() - 1))) ||
           (entry.starts_with(u'*') && name.ends_with(entry.substr(1)));
  });
}

int CompareSizes(CPageSize a, CPageSize b, double tolerance) {
  // Against a width of 200, a tolerance of 0.1 allows about 180 to 220, one of 5 allows 195 to
  // 205.
  const bool isRelative = tolerance > 0 && tolerance < 1;
  const double dx = (a.width - b.width) / (isRelative ? b.width : 1);
  const double dy = (a.height - b.height) / (isRelative ? b.height : 1);
  if (dx > tolerance || dy > tolerance) return 1;
  return dx < -tolerance || dy < -tolerance ? -1 : 0;
}

}  // namespace PDF
