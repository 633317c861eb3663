// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace PDF {

class ISignatureVerifier;

enum class TFontEmbedding { NoRule, Required, Forbidden };

// Rules that an organisation adds to those of the standard.
struct COrganisationProfile {
  TFontEmbedding fontEmbedding = TFontEmbedding::NoRule;
  // Name lists; see MatchesNameList.
  std::vector<std::u16string> exemptFonts;
  std::vector<std::u16string> forbiddenFilters;

  bool validateSignatures = false;
  ISignatureVerifier* signatureVerifier = nullptr;
};

// An entry that ends in "*" matches the names that begin like it, one that begins with "*" those that end like it. An
// empty name matches nothing.
bool MatchesNameList(const std::vector<std::u16string>& list, std::u16string_view name);

struct CPageSize {
  double width = 0;
  double height = 0;
};

// 1 if either side of `a` exceeds that of `b` by more than the tolerance, else -1 if one falls short by more, else 0. A
// tolerance between 0 and 1 is relative to `b`.
int CompareSizes(CPageSize a, CPageSize b, double tolerance);

}  // namespace PDF
