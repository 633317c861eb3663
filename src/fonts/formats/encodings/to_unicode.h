// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/formats/encodings/cjk_tables.h"
#include "fonts/formats/encodings/encoding.h"
#include "fonts/formats/encodings/interval_map.h"
#include "streams/stream.h"

namespace PDF {

class CFontProgram;

// What becomes of an entry whose code does not have the length that the encoding expects.
enum class TCodeLengths { Lenient, Strict };

struct CCMapWriteOptions {
  // One byte for each key, 0 if it is to be left out. If empty, all keys are written.
  std::span<const uint8_t> usedKeys;
  // 0 stands for the code count of the encoding.
  size_t keyCount = 0;
  // Leaves out the keys whose only value is their stand-in from the private use area.
  bool skipPrivateUse = false;
  // Leaves out the keys whose only value is 0, U+FEFF or U+FFFE, which says that they have no text.
  bool skipTextless = false;
  // Writes an empty text for the keys that the map gives one, where otherwise they are left out.
  bool keepEmptyTexts = false;
};

// The letters of one of the five Latin ligature characters (U+FB01 gives "fi"); any other text as it stands.
std::u16string_view DecomposeLigature(std::u16string_view text);

// The Unicode text of a font's keys: CIDs in a composite font, codes in a simple one. Where the map has no answer it
// asks the map that it wraps, normally the font's encoding. A new entry replaces whatever its keys had before.
class CToUnicode : public IToUnicode {
 public:
  // The map that a font's ToUnicode entry describes; null if it describes none, or without an encoding.
  static std::unique_ptr<CToUnicode> Create(const CObjectPtr& entry, const CEncoding* encoding,
                                            TCodeLengths lengths = TCodeLengths::Lenient);
  // Reads a ToUnicode CMap (ISO 32000-1, 9.10.3). Null if the codes of a range differ in length.
  static std::unique_ptr<CToUnicode> Parse(std::span<const uint8_t> program, const CEncoding& encoding,
                                           TCodeLengths lengths = TCodeLengths::Lenient);

  // The inner map may be null; otherwise it has to outlive this one.
  explicit CToUnicode(const IToUnicode* inner = nullptr) : m_inner(inner) {}

  bool HasMappings() const override;
  size_t GetUnicode(uint16_t key, std::span<char16_t> text) const override;
  bool GetUnicodes(std::span<char16_t> unicodes) const override;
  UnicodeRangeBits GetUnicodeRanges() const override;
  uint32_t GetCode(char16_t unicode) const override;
  uint32_t GetCodeOfCodePoint(char32_t codePoint) const override;
  bool GivesNoText(uint16_t key) const override;
  bool GivesNoTextToEveryReader(uint16_t key) const override;
  // The text that the map itself gives the key, without falling back on its inner map; its length, 0 for none.
  size_t GetOwnUnicode(uint16_t key, std::span<char16_t> text) const;
  // The text as it was entered: a ligature that the map holds as one character has the letters that it was given
  // ("ffl" rather than U+FB04). Otherwise the same as GetUnicode. What a rewritten map must say.
  size_t GetEnteredUnicode(uint16_t key, std::span<char16_t> text) const;
  // The text with the letters of a ligature as its one character, as a single key holds them: a range that starts
  // with them advances from that character (U+FB01 "fi", then U+FB02). Otherwise the same as GetUnicode.
  size_t GetComposedUnicode(uint16_t key, std::span<char16_t> text) const;
  // The text, with letters that are those of a ligature as its one character, whether a single key or a range gives
  // them: a range that starts with "fi" gives its first key U+FB01, and its second key "fj". Otherwise the same as
  // GetUnicode.
  size_t GetLigatureUnicode(uint16_t key, std::span<char16_t> text) const;

  // The first key gets the text, and each further key the text before it plus one. The five Latin ligatures become
  // single characters for a single key. A single key given U+0000 loses the text that earlier entries gave it. False if
  // the range is reversed, or if it changed the single value of a key. A single key keeps the letters of its ligature
  // as the text that it was entered with.
  bool AddRange(uint16_t first, uint16_t last, std::u16string_view text);
  // The keys get the empty text of a "bfrange".
  void AddEmptyRange(uint16_t first, uint16_t last);
  void SetUnicode(uint16_t key, char16_t unicode);
  void SetUnicodeString(uint16_t key, std::u16string_view text);
  // Replaces all entries; 0 stands for no value.
  void SetFromArray(std::span<const char16_t> unicodes);
  // Takes the character map of the program, which may be null, with glyph indexes as keys.
  void SetFromFontProgram(CFontProgram* program);
  // Replaces the single values. The ranges may overlap; then the longer one wins.
  void SetFromRanges(CCodeRangeMap keysByUnicode, CCodeRangeMap unicodesByKey);
  // The keys of characters beyond the Basic Multilingual Plane, as a font program maps them: a key without an entry
  // of its own has the character as its text. Replaces the earlier ones.
  void SetSupplementaryKeys(std::vector<CCodePointRange> keysByCodePoint);
  // Keys without an entry are looked up as CIDs of this collection, which may be null.
  void SetCollection(const CCharacterCollection* collection) { m_collection = collection; }
  // Whether the program held a character or range block that ended at an entry it could not read, before its end, so
  // that the entries after that one give no text.
  bool EndsABlockEarly() const { return m_endsABlockEarly; }
  void SetEndsABlockEarly() { m_endsABlockEarly = true; }
  void Clear();
  // Sorts the single values and settles their conflicts. Costs nothing if there is nothing to do, and the operations
  // above leave nothing.
  void Normalize();

  CodeRanges GetSingleRanges() const { return m_singles; }
  bool HasSequences() const { return !m_sequences.IsEmpty(); }

  // Writes the map, with what it takes from its encoding, as a ToUnicode CMap named after `registry`. False if the
  // inner map is no encoding or the output fails. Without an output it only tells whether it could.
  bool WriteCMap(const ZEB::CStreamPtr& output, std::u16string_view registry,
                 const CCMapWriteOptions& options = {}) const;

 private:
  // A text that is not one unit long. It belongs to the key `origin`, which an overwritten run may no longer hold.
  struct Sequence {
    uint16_t origin;
    std::u16string text;
    // An empty text that a range gives.
    bool isRanged = false;

    bool operator==(const Sequence&) const = default;
  };

  bool SetSingles(uint16_t first, uint16_t last, char16_t unicode);
  void RemoveSingles(uint16_t first, uint16_t last);
  void EraseLetters(uint16_t first, uint16_t last);

  const IToUnicode* m_inner;
  const CCharacterCollection* m_collection = nullptr;
  bool m_endsABlockEarly = false;
  CCodeRangeMap m_singles;
  CIntervalMap<Sequence> m_sequences;
  // The letters of the single keys whose ligature became one character; they hold while the key has that character.
  std::map<uint16_t, std::u16string> m_ligatureLetters;
  CCodeRangeMap m_programKeys;  // By Unicode value, from a font program.
  CReverseRangeIndex m_singleKeys;
  std::vector<CCodePointRange> m_supplementaryKeys;   // By character.
  std::vector<CCodePointRange> m_supplementaryByKey;  // The same ranges, by key.
};

}  // namespace PDF
