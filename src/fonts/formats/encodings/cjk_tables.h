// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fonts/formats/encodings/code_range_map.h"

namespace PDF {

// The four maps of a CMap, from codes to CIDs.
struct CCMapRanges {
  CodeRanges oneByteCIDs;
  CodeRanges twoByteCIDs;
  CodeRanges oneByteNotdefs;
  CodeRanges twoByteNotdefs;
};

// A run of entries in one of the generated arrays. Offsets, unlike pointers, cost nothing when the library is loaded.
struct CTableSlice {
  uint32_t offset;
  uint32_t count;
};

// One of the CMaps that PDF knows by name, without its codes of three and four bytes.
struct CPredefinedCMap {
  char name[20];
  char ordering[12];
  // The latest supplement that a CIDFont under the CMap may name: the resource's, or for a CMap that grew with later
  // supplements, the one it named when it became predefined.
  int supplement;
  char parent[20];  // The CMap that this one uses; may be empty.
  bool vertical;
  CTableSlice oneByteCIDs, twoByteCIDs, oneByteNotdefs, twoByteNotdefs;
  // The first bytes of its codespace ranges of two bytes; empty where it uses its parent's.
  CTableSlice twoByteLeads;

  CCMapRanges GetRanges() const;
  CodeRanges GetTwoByteLeads() const;
};

// The Unicode text of the CIDs of one ordering.
struct CCharacterCollection {
  char name[12];
  CTableSlice singles, sequences, pool;

  // From CIDs to single Unicode values.
  CodeRanges GetSingles() const;
  // From CIDs to the position of a text in the pool, in which each text ends with a 0.
  CodeRanges GetSequences() const;
  std::u16string_view GetPool() const;
};

// The built-in tables of the predefined CMaps and of the Adobe character collections.
class CCJKTables {
 public:
  // Sorted by name.
  static std::span<const CPredefinedCMap> GetPredefinedCMaps();
  static const CPredefinedCMap* FindPredefinedCMap(std::string_view name);

  // CNS1, GB1, Japan1 and Korea1.
  static std::span<const CCharacterCollection> GetOrderings();
  // Also knows "Identity", which maps nothing.
  static const CCharacterCollection* FindOrdering(std::string_view name);
};

// Adds `offset` to a text as to one big-endian number. False if the sum did not fit.
bool AdvanceText(std::span<char16_t> text, uint16_t offset);

// Writes the text of `key`, which lies `offset` after the key that `sequence` belongs to, and returns its length.
size_t CopySequence(std::u16string_view sequence, uint16_t key, uint16_t offset, std::span<char16_t> text);

// The same for the record of a sequence map that holds the key; 0 if there is none.
size_t LookupSequenceRange(CodeRanges sequences, std::u16string_view pool, uint16_t key, std::span<char16_t> text);

}  // namespace PDF
