// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/formats/encodings/encoding.h"

namespace PDF {

// A "bfrange" entry of a ToUnicode CMap: the first code has the text, and each further one the text before it plus one.
struct CUnicodeTextRange {
  uint16_t first;
  uint16_t last;
  std::u16string text;

  std::u16string TextAtCode(uint16_t code) const;
};

// The entries for the codes of one length.
class CUnicodeTextRangeList {
 public:
  static constexpr size_t kMaxTextLength = IToUnicode::kMaxTextLength;

  // An empty text is ignored, and one longer than any map gives is cut.
  void AddTextRange(uint16_t code, std::u16string_view text);
  // An entry that gives the code an empty text; it joins no other.
  void AddEmptyText(uint16_t code);
  // Sorts the entries and joins those that continue each other, as far as a "bfrange" allows: only the last byte of
  // the code and of the text may change within it (ISO 32000-1, 9.10.3). A code keeps the first text it was given.
  void Normalize();

  std::span<const CUnicodeTextRange> GetRanges() const { return m_ranges; }

 private:
  std::vector<CUnicodeTextRange> m_ranges;
};

}  // namespace PDF
