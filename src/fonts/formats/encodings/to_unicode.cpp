// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/to_unicode.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/trace.h"
#include "base/unicode.h"
#include "fonts/formats/encodings/cmap_encoding.h"
#include "fonts/programs/font_program.h"

namespace PDF {
namespace {

// Finds the text of a key by asking several stores in turn: single values, longer sequences,
// supplementary characters, a CID collection and at last the inner map. An added entry takes its
// keys out of the other store, so that a key does not have both a single value and a sequence from
// it. Ranges that come in bulk are sorted and settled by Normalize before they are searched. The
// way back from character to key uses an index over the single values, which has to be invalidated
// whenever they change.
struct Ligature {
  std::u16string_view letters;
  std::u16string_view character;
};

constexpr Ligature kLigatures[] = {
    {u"ff", u"\uFB00"}, {u"fi", u"\uFB01"}, {u"fl", u"\uFB02"}, {u"ffi", u"\uFB03"}, {u"ffl", u"\uFB04"},
};

// Text that is no ligature comes back as the same view, so callers compare the result with what
// they passed, and the argument must outlive it.
std::u16string_view ComposeLigature(std::u16string_view text) {
  const Ligature* ligature = std::ranges::find(kLigatures, text, &Ligature::letters);
  return ligature == std::end(kLigatures) ? text : ligature->character;
}

// The rest of a range from `key` on, which must lie within it: 0x10 - 0x20 with the value 0x41,
// cut at 0x12, starts with 0x43.
CCodeRange From(const CCodeRange& range, uint16_t key) { return {key, range.last, range.ValueAt(key)}; }

const CCodePointRange* FindByKey(std::span<const CCodePointRange> byKey, uint16_t key) {
  const auto next = std::ranges::upper_bound(byKey, key, {}, &CCodePointRange::key);
  if (next == byKey.begin()) return nullptr;
  const CCodePointRange& range = *std::prev(next);
  // The ranges are sorted and do not overlap, so only the last one that starts at or before the
  // key can hold it. A range of four characters from key 0x100 on has 0x103, but not 0x105.
  return uint32_t{key} - range.key <= range.last - range.first ? &range : nullptr;
}

// The surrogate pair of the character that a supplementary range gives the key.
size_t GetSupplementaryUnicode(std::span<const CCodePointRange> byKey, uint16_t key, std::span<char16_t> text) {
  const CCodePointRange* range = FindByKey(byKey, key);
  if (!range) return 0;
  std::u16string pair;
  ZEB::EncodeUtf16(pair, range->first + (key - range->key));
  std::copy_n(pair.begin(), std::min(pair.size(), text.size()), text.begin());
  // The full length, even if `text` had room for less.
  return pair.size();
}

// Adds a range to a sorted list whose last range it does not start before. Where they conflict, the longer one wins.
void AppendSettled(std::vector<CCodeRange>& settled, CCodeRange range) {
  if (settled.empty() || range.first > settled.back().last) return settled.push_back(range);

  CCodeRange& previous = settled.back();
  if (range.first < previous.first) {
    // `previous` has lost its start to a longer range, and this one loses the same keys.
    if (range.last < previous.first) return;
    // After 0x10 - 0x30 has cut 0x20 - 0x35 down to 0x31 - 0x35, a range 0x22 - 0x40 starts too
    // early and goes on as 0x31 - 0x40.
    range = From(range, previous.first);
  }
  // Both give the shared keys the same values, so they are one run: 0x20 - 0x25 from 0x41 and 0x23
  // - 0x28 from 0x44 become 0x20 - 0x28.
  if (previous.ValueAt(range.first) == range.value) {
    previous.last = std::max(previous.last, range.last);
    return;
  }

  ZEB::TraceDebug("ToUnicode CMap", "Conflicting range 0x%04X - 0x%04X: 0x%04X vs. 0x%04X", range.first,
                  std::min(previous.last, range.last), previous.ValueAt(range.first), range.value);
  // On a tie the earlier range wins. The loser keeps the keys behind the winner: of 0x18 - 0x22
  // after 0x10 - 0x1F, 0x20 - 0x22 remain.
  if (previous.GetCount() >= range.GetCount()) {
    if (range.last > previous.last) settled.push_back(From(range, previous.last + 1));
  } else if (previous.first == range.first) {
    previous = range;
  } else {
    // The new range starts later and is longer, so it also ends later, and nothing of the previous
    // one is left behind it.
    previous.last = range.first - 1;
    settled.push_back(range);
  }
}

}  // namespace

std::u16string_view DecomposeLigature(std::u16string_view text) {
  const Ligature* ligature = std::ranges::find(kLigatures, text, &Ligature::character);
  return ligature == std::end(kLigatures) ? text : ligature->letters;
}

bool CToUnicode::HasMappings() const {
  if (!m_singles.empty() || HasSequences()) return true;
  if (m_collection && m_collection->GetSingles().size() > 1) return true;
  return m_inner && m_inner->HasMappings();
}

size_t CToUnicode::GetUnicode(uint16_t key, std::span<char16_t> text) const {
  const size_t length = GetOwnUnicode(key, text);
  // An empty text of the map's own has length 0 as well, so such a key is still read through the
  // inner map. GivesNoText tells the two cases apart.
  return length == 0 && m_inner ? m_inner->GetUnicode(key, text) : length;
}

size_t CToUnicode::GetEnteredUnicode(uint16_t key, std::span<char16_t> text) const {
  const auto letters = m_ligatureLetters.find(key);
  const CCodeRange* range = letters != m_ligatureLetters.end() ? FindRange(m_singles, key) : nullptr;
  const char16_t held = range ? range->ValueAt(key) : 0;
  // The stored letters count only while they still compose to the character that the key holds.
  if (!range || ComposeLigature(letters->second) != std::u16string_view(&held, 1)) return GetUnicode(key, text);
  std::copy_n(letters->second.begin(), std::min(letters->second.size(), text.size()), text.begin());
  return letters->second.size();
}

size_t CToUnicode::GetComposedUnicode(uint16_t key, std::span<char16_t> text) const {
  const Sequence* sequence = FindRange(m_singles, key) ? nullptr : m_sequences.Find(key);
  const std::u16string_view ligature = sequence ? ComposeLigature(sequence->text) : std::u16string_view();
  if (!sequence || ligature == sequence->text) return GetUnicode(key, text);
  // The key's distance from the origin is applied to the ligature character, not to its letters.
  return CopySequence(ligature, key, key - sequence->origin, text);
}

size_t CToUnicode::GetLigatureUnicode(uint16_t key, std::span<char16_t> text) const {
  const size_t length = GetUnicode(key, text);
  // A text longer than the buffer is there only in part and cannot be compared, so its length is
  // returned as it is.
  if (length < 2 || length > text.size()) return length;
  const std::u16string_view ligature = ComposeLigature({text.data(), length});
  if (ligature.size() != 1) return length;
  text[0] = ligature[0];
  return 1;
}

size_t CToUnicode::GetOwnUnicode(uint16_t key, std::span<char16_t> text) const {
  if (const CCodeRange* range = FindRange(m_singles, key)) {
    if (!text.empty()) text[0] = range->ValueAt(key);
    return 1;
  }
  size_t length = 0;
  if (const Sequence* sequence = m_sequences.Find(key)) {
    length = CopySequence(sequence->text, key, key - sequence->origin, text);
  }
  // A sequence with an empty text counts as no answer here, and the search goes on.
  if (length == 0) length = GetSupplementaryUnicode(m_supplementaryByKey, key, text);
  if (length == 0 && m_collection) length = CCMapEncoding::GetCIDUnicode(*m_collection, key, text);
  return length;
}

bool CToUnicode::GivesNoText(uint16_t key) const {
  if (FindRange(m_singles, key)) return false;
  const Sequence* sequence = m_sequences.Find(key);
  return sequence ? sequence->text.empty() : m_inner && m_inner->GivesNoText(key);
}

bool CToUnicode::GivesNoTextToEveryReader(uint16_t key) const {
  if (FindRange(m_singles, key)) return false;
  const Sequence* sequence = m_sequences.Find(key);
  // An empty text from AddEmptyRange does not count here, while one from AddRange does.
  return sequence ? sequence->text.empty() && !sequence->isRanged : m_inner && m_inner->GivesNoTextToEveryReader(key);
}

bool CToUnicode::GetUnicodes(std::span<char16_t> unicodes) const {
  std::ranges::fill(unicodes, 0);
  const bool innerKnows = m_inner && m_inner->GetUnicodes(unicodes);
  // Comes after the inner map, so that the map's own values overwrite the inner ones. Sequences do
  // not fit into one unit for each key and are left out.
  ExpandRanges(m_singles, unicodes);
  return innerKnows || !m_singles.empty();
}

UnicodeRangeBits CToUnicode::GetUnicodeRanges() const {
  UnicodeRangeBits bits = m_inner ? m_inner->GetUnicodeRanges() : UnicodeRangeBits{};
  AddUnicodeRangeBits(m_singles, bits);
  return bits;
}

uint32_t CToUnicode::GetCode(char16_t unicode) const {
  // Once a font program has supplied its keys, they alone decide: a character missing there is not
  // sought in the single values or the inner map.
  if (!m_programKeys.empty()) return m_programKeys.Lookup(unicode);
  const uint32_t key = m_singleKeys.FindKey(m_singles, unicode);
  return key == kNoCode && m_inner ? m_inner->GetCode(unicode) : key;
}

uint32_t CToUnicode::GetCodeOfCodePoint(char32_t codePoint) const {
  if (codePoint <= UINT16_MAX) return GetCode(static_cast<char16_t>(codePoint));
  // This search relies on SetSupplementaryKeys having been given ranges in ascending order of
  // character, as it does not sort them itself.
  const auto next = std::ranges::upper_bound(m_supplementaryKeys, codePoint, {}, &CCodePointRange::first);
  if (next == m_supplementaryKeys.begin() || codePoint > std::prev(next)->last) return kNoCode;
  const uint32_t key = std::prev(next)->key + (codePoint - std::prev(next)->first);
  // A key whose own entry gives another text cannot show this character as well.
  std::array<char16_t, 2> text{};
  // This also rejects a key that two characters share, if its text is the other one.
  const size_t length = GetUnicode(static_cast<uint16_t>(key), text);
  size_t position = 0;
  return length == 2 && ZEB::DecodeUtf16({text.data(), 2}, position) == codePoint ? key : kNoCode;
}

bool CToUnicode::AddRange(uint16_t first, uint16_t last, std::u16string_view text) {
  if (first > last) return false;
  // The text of a range advances from key to key ("ff", "fg"), which that of one ligature character would not.
  if (const std::u16string_view ligature = ComposeLigature(text); ligature != text && first == last) {
    const bool changed = SetSingles(first, last, ligature[0]);
    // Has to follow SetSingles, which erases the letters of the key.
    m_ligatureLetters.insert_or_assign(first, std::u16string(text));
    return changed;
  }
  if (text.size() == 1 && first == last && text[0] == 0) {
    // Readers take the later of two entries, so U+0000 takes back the text that an earlier one gave: the key is read
    // through the inner map, if at all.
    RemoveSingles(first, last);
    m_sequences.Erase(first, last);
    return true;
  }
  // A range that starts at U+0000 is stored as well, because its further keys have values: three
  // keys get 0, 1 and 2.
  if (text.size() == 1) return SetSingles(first, last, text[0]);
  RemoveSingles(first, last);
  // The origin stays with the run even if its first key is overwritten. With "ab" from 0x10 on,
  // 0x12 still counts two steps and gives "ad".
  m_sequences.Assign(first, last, {first, std::u16string(text)});
  return true;
}

void CToUnicode::AddEmptyRange(uint16_t first, uint16_t last) {
  if (first > last) return;
  RemoveSingles(first, last);
  // The single values had to go first, since a lookup prefers them to a sequence.
  m_sequences.Assign(first, last, {first, {}, true});
}

void CToUnicode::SetUnicode(uint16_t key, char16_t unicode) { SetSingles(key, key, unicode); }

void CToUnicode::SetUnicodeString(uint16_t key, std::u16string_view text) {
  RemoveSingles(key, key);
  m_sequences.Erase(key, key);
  AddRange(key, key, text);
}

void CToUnicode::SetFromArray(std::span<const char16_t> unicodes) {
  Clear();
  for (size_t key = 0; key < unicodes.size() && key <= UINT16_MAX; ++key) {
    // Keys with 0 get no entry, so they are still read through the inner map.
    if (unicodes[key] != 0) m_singles.AddRange(key, key, unicodes[key]);
  }
}

void CToUnicode::SetFromFontProgram(CFontProgram* program) {
  CCodeRangeMap glyphsByUnicode;
  CCodeRangeMap unicodesByGlyph;
  // Without a program, or if it has no ranges to give, the earlier entries stay.
  if (program && program->GetUnicodeRanges(glyphsByUnicode, unicodesByGlyph)) {
    SetFromRanges(std::move(glyphsByUnicode), std::move(unicodesByGlyph));
  }
}

void CToUnicode::SetFromRanges(CCodeRangeMap keysByUnicode, CCodeRangeMap unicodesByKey) {
  m_programKeys = std::move(keysByUnicode);
  m_programKeys.Sort();
  m_programKeys.Normalize();
  m_singles = std::move(unicodesByKey);
  m_ligatureLetters.clear();
  // Normalize returns early if the new ranges are already searchable, and would then leave the
  // index of the old ones in use.
  m_singleKeys.Invalidate();
  Normalize();
}

void CToUnicode::SetSupplementaryKeys(std::vector<CCodePointRange> keysByCodePoint) {
  m_supplementaryKeys = std::move(keysByCodePoint);
  std::vector<CCodePointRange> byKey = m_supplementaryKeys;
  std::ranges::sort(byKey, {}, [](const CCodePointRange& range) { return std::pair(range.key, range.first); });
  // A key that two characters share keeps the first of them, so that every key has one text.
  m_supplementaryByKey.clear();
  // The first key that no range has taken yet, in 32 bits because it can reach 0x10000. If keys
  // 0x10 - 0x13 are taken, a range from 0x12 on loses its first two characters and starts at 0x14;
  // one that lies wholly within them is dropped.
  uint32_t firstFree = 0;
  for (CCodePointRange range : byKey) {
    const uint32_t taken = firstFree > range.key ? firstFree - range.key : 0;
    if (taken > range.last - range.first) continue;
    range.first += taken;
    range.key = static_cast<uint16_t>(range.key + taken);
    firstFree = range.key + (range.last - range.first) + 1;
    m_supplementaryByKey.push_back(range);
  }
}

// The inner map, the collection and the mark of a block that ended early stay as they are.
void CToUnicode::Clear() {
  m_ligatureLetters.clear();
  m_supplementaryKeys.clear();
  m_supplementaryByKey.clear();
  m_singles.Clear();
  m_sequences.Clear();
  m_programKeys.Clear();
  m_singleKeys.Invalidate();
}

void CToUnicode::Normalize() {
  if (m_singles.IsSearchable()) return;
  m_singles.Sort();
  std::vector<CCodeRange> settled;
  // AppendSettled compares a range only with the last settled one, which is why the sort comes
  // first.
  for (const CCodeRange& range : m_singles) AppendSettled(settled, range);
  m_singles = CCodeRangeMap(std::move(settled));
  m_singles.Normalize();
  m_singleKeys.Invalidate();
}

bool CToUnicode::SetSingles(uint16_t first, uint16_t last, char16_t unicode) {
  EraseLetters(first, last);
  m_sequences.Erase(first, last);
  m_singleKeys.Invalidate();
  return m_singles.AddRange(first, last, unicode, CCodeRangeMap::TOverlaps::eResolve);
}

// Leaves the sequences alone: callers assign or erase them themselves.
void CToUnicode::RemoveSingles(uint16_t first, uint16_t last) {
  EraseLetters(first, last);
  m_singles.Remove(first, last);
  m_singleKeys.Invalidate();
}

void CToUnicode::EraseLetters(uint16_t first, uint16_t last) {
  // Both ends are included. `first` must not be greater than `last`, or the two iterators would be
  // in the wrong order.
  m_ligatureLetters.erase(m_ligatureLetters.lower_bound(first), m_ligatureLetters.upper_bound(last));
}

}  // namespace PDF
