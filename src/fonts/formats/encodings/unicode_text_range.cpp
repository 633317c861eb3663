// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/unicode_text_range.h"

#include <algorithm>
#include <utility>

#include "base/trace.h"
#include "fonts/formats/encodings/cjk_tables.h"

namespace PDF {
namespace {

// Collects texts for single codes and joins neighbouring codes whose texts count up with them.
// Entries are appended in the order of the calls, so Normalize has to run before the list is
// sorted and free of repeated codes; it asks CanAbsorb about each join, which compares the next
// text with what TextAtCode computes for its code.
bool CanAbsorb(const CUnicodeTextRange& range, const CUnicodeTextRange& next) {
  if (range.text.empty() || next.text.empty()) return false;
  const bool codesShareHighByte = range.first >> 8 == next.last >> 8;
  const bool textStaysInLastByte = (range.text.back() & UINT8_MAX) + (next.last - range.first) <= UINT8_MAX;
  return next.first == range.last + 1 && codesShareHighByte && textStaysInLastByte &&
         range.TextAtCode(next.first) == next.text;
}

}  // namespace

std::u16string CUnicodeTextRange::TextAtCode(uint16_t code) const {
  std::u16string advanced = text;
  AdvanceText(advanced, code - first);
  return advanced;
}

void CUnicodeTextRangeList::AddTextRange(uint16_t code, std::u16string_view text) {
  if (!text.empty()) m_ranges.push_back({code, code, std::u16string(text.substr(0, kMaxTextLength))});
}

void CUnicodeTextRangeList::AddEmptyText(uint16_t code) { m_ranges.push_back({code, code, {}}); }

void CUnicodeTextRangeList::Normalize() {
  // Stable, so that of two entries for one code the one added first stays in front and wins.
  std::ranges::stable_sort(m_ranges, {}, &CUnicodeTextRange::first);
  std::vector<CUnicodeTextRange> kept;
  for (CUnicodeTextRange& range : m_ranges) {
    if (!kept.empty() && range.first <= kept.back().last) {
      // Entries come in as single codes, so this one lies wholly within the other.
      if (const std::u16string text = kept.back().TextAtCode(range.first); text != range.text) {
        ZEB::TraceDebug("Ranges", "Conflicting range 0x%04X - 0x%04X: '%S' vs. '%S'", range.first, range.last, text,
                        range.text);
      }
    } else if (!kept.empty() && CanAbsorb(kept.back(), range)) {
      // The text stays that of the first code: 0x41 "a" and 0x42 "b" become 0x41 to 0x42 with "a".
      kept.back().last = range.last;
    } else {
      kept.push_back(std::move(range));
    }
  }
  m_ranges = std::move(kept);
}

}  // namespace PDF
