// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/cjk_tables.h"

#include <algorithm>
#include <ranges>

#include "base/trace.h"
#include "fonts/formats/encodings/generated_tables.h"

namespace PDF {
namespace {

// Turns offset-and-count slices of the generated arrays into spans and string views, so that a
// lookup copies no table. Records are found by name; a CID's text is then found by its range,
// copied out of the pool and raised by the CID's distance from the start of that range.
constexpr CCharacterCollection kIdentityCollection = {"Identity", {}, {}, {}};

CodeRanges RangesOf(CTableSlice slice) { return Generated::kCodeRanges.subspan(slice.offset, slice.count); }

template <class Record>
const Record* FindByName(std::span<const Record> records, std::string_view name) {
  // The binary search needs records sorted by name, and each name must end with a 0 inside its
  // array.
  const auto found =
      std::ranges::lower_bound(records, name, {}, [](const Record& record) { return std::string_view(record.name); });
  return found != records.end() && found->name == name ? &*found : nullptr;
}

}  // namespace

CCMapRanges CPredefinedCMap::GetRanges() const {
  return {RangesOf(oneByteCIDs), RangesOf(twoByteCIDs), RangesOf(oneByteNotdefs), RangesOf(twoByteNotdefs)};
}

CodeRanges CPredefinedCMap::GetTwoByteLeads() const { return RangesOf(twoByteLeads); }

CodeRanges CCharacterCollection::GetSingles() const { return RangesOf(singles); }

CodeRanges CCharacterCollection::GetSequences() const { return RangesOf(sequences); }

std::u16string_view CCharacterCollection::GetPool() const {
  return {Generated::kSequencePool.data() + pool.offset, pool.count};
}

std::span<const CPredefinedCMap> CCJKTables::GetPredefinedCMaps() { return Generated::kPredefinedCMaps; }

const CPredefinedCMap* CCJKTables::FindPredefinedCMap(std::string_view name) {
  return FindByName(GetPredefinedCMaps(), name);
}

std::span<const CCharacterCollection> CCJKTables::GetOrderings() { return Generated::kCharacterCollections; }

const CCharacterCollection* CCJKTables::FindOrdering(std::string_view name) {
  return name == kIdentityCollection.name ? &kIdentityCollection : FindByName(GetOrderings(), name);
}

bool AdvanceText(std::span<char16_t> text, uint16_t offset) {
  uint32_t carry = offset;
  for (char16_t& unit : std::views::reverse(text)) {
    // Works from the last unit to the first: 0041 FFFF plus 1 gives 0042 0000. On a false return
    // the text has already wrapped around.
    carry += unit;
    unit = static_cast<char16_t>(carry);
    carry >>= 16;
  }
  return carry == 0;
}

size_t CopySequence(std::u16string_view sequence, uint16_t key, uint16_t offset, std::span<char16_t> text) {
  // The caller may pass the whole rest of the pool; the first 0 ends this text.
  sequence = sequence.substr(0, sequence.find(u'\0'));
  const size_t length = sequence.copy(text.data(), text.size());
  if (length < sequence.size()) {
    ZEB::TraceError("ToUnicode", "ToUnicode string overflow for CID %d.", key);
  } else {
    // Only a complete text is raised, since a truncated one lacks the last unit, to which the
    // offset belongs.
    AdvanceText(text.first(length), offset);
  }
  return length;
}

size_t LookupSequenceRange(CodeRanges sequences, std::u16string_view pool, uint16_t key, std::span<char16_t> text) {
  const CCodeRange* range = FindRange(sequences, key);
  // With a range from 100 and value 7, key 103 takes the text at pool position 7, raised by 3.
  return range ? CopySequence(pool.substr(range->value), key, key - range->first, text) : 0;
}

}  // namespace PDF
