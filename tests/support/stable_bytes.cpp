// SPDX-License-Identifier: Apache-2.0
#include "support/stable_bytes.h"

#include <regex>

#include "support/judges.h"

namespace Support {

// Replaces each match of one regular expression with a # and copies the bytes between the matches
// unchanged, so that two conversions can be compared as strings. MaskVolatileObjects sends the
// dump of the objects through the same step.
std::string MaskVolatileParts(std::string_view pdf) {
  static const std::regex kVolatile(
      R"(D:\d{14}(Z|[+-]\d\d'\d\d'?)?)"                              // PDF dates
      R"(|\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d))"  // XMP dates
      R"(|uuid:[0-9a-fA-F-]{36})"                                    // XMP IDs
      R"(|/ID\s*\[\s*(<[0-9A-Fa-f]*>|\(([^\\)]|\\[\s\S])*\))\s*(<[0-9A-Fa-f]*>|\(([^\\)]|\\[\s\S])*\))\s*\])"  // file
                                                                                                               // ID
      R"(|startxref\s+\d+)"
      R"(|[\s\S]{12}(?=acsp))");  // the creation date of an ICC profile, before its signature
  std::string masked;
  const char* rest = pdf.data();
  for (auto it = std::cregex_iterator(pdf.data(), pdf.data() + pdf.size(), kVolatile); it != std::cregex_iterator();
       ++it) {
    // "startxref 1234" and "startxref 98765" both become "#". After the last match `rest` points
    // at the tail, or at the whole input where nothing matched.
    masked.append(rest, (*it)[0].first).append("#");
    rest = (*it)[0].second;
  }
  return masked.append(rest, pdf.data() + pdf.size());
}

std::string MaskVolatileObjects(std::string_view pdf) { return MaskVolatileParts(DumpObjects(pdf)); }

}  // namespace Support
