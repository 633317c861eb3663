// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "linearizer/parser.h"

namespace PDL {

// Where an object lies.
struct CLocation {
  enum class TKind : uint8_t { Unknown, Free, InFile, InObjectStream };

  bool Exists() const { return kind == TKind::InFile || kind == TKind::InObjectStream; }

  TKind kind = TKind::Unknown;
  uint32_t index = 0;  // Within the object stream.
  int64_t place = 0;   // The offset from the header, or the number of the object stream.
};

// The cross-reference sections of a file, tables and streams alike, merged so that the newest wins.
class CCrossReference {
 public:
  // Follows the chain from the section at `offset`, and returns that section's trailer. `version` is the
  // header's: below 1.0 every section has to be a table.
  std::optional<PDValue> ReadXRef(PDInput& input, int64_t headerPosition, int64_t offset, std::string_view version);

  CLocation Find(int64_t number) const { return number > 0 && number < GetSize() ? m_locations[number] : CLocation(); }
  // For a table that lists every object one number too high. False if it cannot be one, as the next entry is missing.
  bool ShiftDown(int64_t number);
  // One more than the highest object number.
  int32_t GetSize() const { return static_cast<int32_t>(m_locations.size()); }

 private:
  std::optional<PDValue> ReadSection(PDInput& input, int64_t headerPosition, int64_t offset, std::string_view version);
  std::optional<PDValue> ReadTableSection(PDInput& input, int64_t headerPosition);
  std::optional<PDValue> ReadTable(PDInput& input, std::vector<int64_t>& freed);
  std::optional<PDValue> ReadStream(std::optional<PDObj> object);
  bool ReadStreamEntries(const PDValue& dictionary, std::string_view data);
  bool Enter(int64_t number, CLocation location);

  std::vector<CLocation> m_locations;
};

}  // namespace PDL
