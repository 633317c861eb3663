// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quarnel/compliance.h"

namespace PDF {

struct CVersion {
  // Reads the "1.7" at the start of a text.
  static std::optional<CVersion> Parse(std::string_view text);
  std::string ToText() const;

  uint32_t major = 0;
  uint32_t minor = 0;

  auto operator<=>(const CVersion&) const = default;
};

// Ordered by what they demand.
enum class ConformanceLevel { None, B, U, A };

// A compliance code taken apart: a plain PDF version, or a part and level of PDF/A.
struct CCompliance {
  CCompliance() = default;
  CCompliance(TPDFCompliance value) { SetCode(value); }

  // Both give ePDFUnk for what has no code.
  static CCompliance FromVersion(CVersion version);
  static CCompliance FromPartLevel(int part, ConformanceLevel level);

  void SetCode(TPDFCompliance value);

  // "PDF 1.7", "PDF/A-2b"; empty for an unknown code.
  std::string_view GetName() const;
  std::u16string_view GetNameW() const;
  // 0.0 for an unknown code.
  CVersion GetVersion() const;

  // Becomes the plain version if that is higher than its own.
  void RaiseToVersion(CVersion version);
  // Becomes what a document made of content of both kinds complies with.
  void Merge(const CCompliance& other);

  bool operator==(const CCompliance&) const = default;

  TPDFCompliance code = ePDFUnk;
  bool isPdfA = false;
  int part = 0;
  ConformanceLevel level = ConformanceLevel::None;
};

}  // namespace PDF
