// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "fonts/formats/cff/dictionary.h"
#include "fonts/formats/cff/index.h"
#include "fonts/formats/type1/type1_font.h"

namespace CFF {

using PFB::CharStringCheck;

// A set of CFF fonts in memory (Technical Note 5176), with the strings and global subroutines that they share.
class CCFF {
 public:
  using Stream = ZEB::IBasicStream<uint8_t>;

  static constexpr size_t kMaxFonts = 16;

  struct Header {
    uint8_t major = 1;
    uint8_t minor = 0;
    uint8_t offsetSize = 1;
  };

  CCFF() = default;
  CCFF(const CCFF&) = delete;
  CCFF& operator=(const CCFF&) = delete;

  void Clear();
  // Becomes an independent copy. That is cheap, because the bytes of charstrings and subroutines are shared.
  void CopyFrom(const CCFF& other);

  // The check runs the charstrings of the first font. A failure leaves the set empty.
  bool Read(Stream& input, CharStringCheck check);
  bool Read(const CData& file, CharStringCheck check);
  // Sets the offsets of the fonts.
  bool Write(Stream& output);

  // Adds the font to a new set. False for a CID-keyed or multiple-master font.
  bool CreateFromType1(const PFB::CPFB& font);
  // Makes every name-keyed font a CID-keyed one whose CIDs are its glyph indices.
  void ConvertToCIDKeyed();

  size_t GetFontCount() const { return m_fonts.size(); }
  // A font that the set lacks reads as one without glyphs.
  CDictionary& GetFont(size_t index = 0) { return index < m_fonts.size() ? m_fonts[index] : m_absentFont; }
  const CDictionary& GetFont(size_t index = 0) const { return index < m_fonts.size() ? m_fonts[index] : m_absentFont; }
  CDictionary& AddFont(std::string_view name);
  // The entry of the Name INDEX; empty for a dictionary that is no font of this set.
  std::string_view GetName(const CDictionary& font) const;
  void SetName(size_t index, std::string_view name);

  // Empty for SID 0 and for one that is not defined. Valid until the set is cleared.
  std::string_view GetString(SID sid) const;
  // Adds the string if it is new. 0 for the empty string, and when no SID is left.
  SID GetSID(std::string_view text);
  std::optional<SID> FindSID(std::string_view text) const;

  const CIndex& GetGlobalSubrs() const { return m_globalSubrs; }
  // Empties the subroutines that no glyph calls; the others keep their numbers. Does nothing if a glyph is faulty.
  void DropUnusedSubrs();
  // Whether reading had to cut or drop a DICT entry.
  bool HasDictErrors() const { return m_hasDictErrors; }
  // Whether the check had to empty glyphs whose charstrings fail, or rewrite how glyphs begin so that each width
  // stands at the first operator that clears the stack.
  bool HasBrokenGlyphs() const { return m_hasBrokenGlyphs; }
  // Whether the file that the set is read from as it is used came out shorter than it was when the set was read, so
  // that some of its bytes are zeros rather than its own.
  bool HasLostBytesOfItsFile() const;

 private:
  class CReader;
  class CWriter;

  void IndexStrings();

  Header m_header;
  CIndex m_names;
  std::deque<CDictionary> m_fonts;
  CDictionary m_absentFont{*this};
  CIndex m_strings;
  std::unordered_map<std::string_view, SID> m_sidsByText;
  CIndex m_globalSubrs;
  bool m_hasDictErrors = false;
  bool m_hasBrokenGlyphs = false;
  // The bytes that are read as they are used, where they are.
  std::shared_ptr<const ZEB::CLazyFileBytes> m_lazySource;
};

}  // namespace CFF
