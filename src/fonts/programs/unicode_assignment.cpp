// SPDX-License-Identifier: Apache-2.0
#include "fonts/programs/unicode_assignment.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "fonts/formats/encodings/simple_encoding.h"
#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/pdf/font.h"

namespace PDF {
namespace {

// Gives codes of a font distinct Unicode values wherever they show different glyphs. An assigner
// first collects a record (code, glyph, value) for each code that has or needs a value, then sorts
// the records and moves the losers of each contested value elsewhere. Only if something changed
// does it rewrite the font's ToUnicode map; otherwise the values are read from that map as they
// are. The simple and composite variants differ in where values come from and in who keeps a
// contested one. Collecting must be complete before settling, since a free value is recognised by
// no record holding it.
constexpr char16_t kPrivateUseFirst = 0xE000, kPrivateUseLast = 0xF8FF;
// One less than the size of the area: 0xF8FF - 0xE000 = 6399. CIDs 1 to 6399 thus end at U+F8FE,
// and TakePrivateUse stops before U+F8FF as well.
constexpr size_t kPrivateUseCount = kPrivateUseLast - kPrivateUseFirst;
constexpr uint32_t kUnicodeCount = 0x10000;

constexpr std::pair<char16_t, char16_t> kControlCharacters[] = {{0x0001, 0x001F}, {0x007F, 0x009F}, {0x200E, 0x200F},
                                                                {0x2028, 0x202E}, {0xD800, 0xDFFF}, {0xFFF9, 0xFFFC}};

// For fonts that tell nothing about their CIDs. Where they outnumber the private use area, a CID is its own value
// unless that is a control character.
constexpr CCodeRange kFewCIDs[] = {{1, kPrivateUseCount, kPrivateUseFirst}};
// The private-use values run on from one gap to the next: CID 31 gets U+E01E, CID 127 U+E01F, CID
// 159 U+E03F and CID 8206 U+E040. In the other ranges value and CID are equal. The table ends at
// 55295 (0xD7FF), just before the surrogates, so higher CIDs and CID 0 get no value.
constexpr CCodeRange kManyCIDs[] = {{1, 31, 0xE000},      {32, 126, 0x0020},    {127, 159, 0xE01F},
                                    {160, 8205, 0x00A0},  {8206, 8207, 0xE040}, {8208, 8231, 0x2010},
                                    {8232, 8238, 0xE042}, {8239, 55295, 0x202F}};

// Where the value of a CID comes from; the better source keeps a contested value.
enum Priority { kNoSource = 6, kGuessed = 7, kFromEncoding = 8, kFromToUnicode = 10 };

// Zero means "no value" and needs its own test, because it does not count as a control character.
bool IsUsable(char16_t unicode) { return unicode != 0 && !IsUnicodeControlCharacter(unicode); }

// Whether the map is one range from code 0 that starts at the first private-use value.
bool NumbersThroughPrivateUse(const IToUnicode& map) {
  std::vector<char16_t> unicodes(kUnicodeCount);
  if (!map.GetUnicodes(unicodes) || unicodes.front() != kPrivateUseFirst) return false;
  // Finds the end of the unbroken run; everything after it must be unmapped. E000, E001, 0, 0
  // passes, while E000, E001, 0, E003 does not.
  size_t end = 1;
  while (end <= kPrivateUseCount && unicodes[end] == kPrivateUseFirst + end) ++end;
  return std::all_of(unicodes.begin() + static_cast<ptrdiff_t>(end), unicodes.end(), [](char16_t u) { return u == 0; });
}

// The codes that keep the ligature character that the map held for the letters it was given ("ffl"): a map written
// anew gives them those letters again.
std::vector<std::pair<uint16_t, std::u16string>> ListLigatureLetters(const CToUnicode& map,
                                                                     std::span<const char16_t> unicodes) {
  // Reads the old contents of the map, so it has to run before the map is cleared. A code whose
  // value has changed in the meantime is left out, as its letters would no longer fit.
  std::vector<std::pair<uint16_t, std::u16string>> ligatures;
  std::array<char16_t, IToUnicode::kMaxTextLength> text;
  for (size_t code = 0; code < unicodes.size() && code <= UINT16_MAX; ++code) {
    const auto key = static_cast<uint16_t>(code);
    if (unicodes[code] == 0 || map.GetSingleUnicode(key) != unicodes[code]) continue;
    // The reported length is capped at the buffer, so that the string never reads past it. A
    // single character needs no entry of its own, since the array of values carries it.
    const size_t length = std::min(map.GetEnteredUnicode(key, text), text.size());
    if (length > 1) ligatures.emplace_back(key, std::u16string(text.data(), length));
  }
  return ligatures;
}

std::vector<char16_t> ListUnicodes(const IToUnicode& map, size_t count) {
  // Entries that the map does not fill stay 0, which callers read as unmapped.
  std::vector<char16_t> unicodes(count);
  map.GetUnicodes(unicodes);
  return unicodes;
}

// What the assignments for simple and composite fonts have in common: settling contested values and storing the result.
class CUnicodeAssigner {
 public:
  virtual ~CUnicodeAssigner() = default;

  std::vector<char16_t> Run(size_t count) {
    // Records enter in ascending code order, and the stable sort relies on that for codes with
    // equal value and glyph.
    for (uint32_t code = 0; code < std::min(GetCodeLimit(), count); ++code) Collect(static_cast<uint16_t>(code));
    SettleConflicts();
    if (!m_changed) return ListUnicodes(m_toUnicode, count);

    std::vector<char16_t> unicodes(count);
    // Codes without a record stay 0. The result is built from the records alone, so clearing the
    // map below cannot affect it.
    for (const CUnicodeAssignment& record : m_records) unicodes[record.code] = record.unicode;
    if (CToUnicode* map = m_font.GetOrCreateToUnicode()) {
      const std::vector<std::pair<uint16_t, std::u16string>> ligatures = ListLigatureLetters(*map, unicodes);
      map->Clear();
      map->SetFromArray(unicodes);
      for (const auto& [code, letters] : ligatures) map->AddRange(code, code, letters);
    }
    return unicodes;
  }

 protected:
  CUnicodeAssigner(CFont& font, const IToUnicode& toUnicode)
      : m_font(font),
        m_toUnicode(toUnicode),
        m_guesses(*font.GetUnicodeMap()),
        m_program(font.GetFontProgramFromDescriptor()),
        m_glyphs(font.GetCodeToGIDMap()) {}

  virtual size_t GetCodeLimit() const { return kUnicodeCount; }
  virtual void Collect(uint16_t code) = 0;
  // Decides between two records that their glyphs do not tell apart.
  virtual bool FirstYields(const CUnicodeAssignment& first, const CUnicodeAssignment& second) const = 0;
  virtual char16_t GetLastResort(uint16_t code) = 0;

  uint16_t GetGlyph(uint16_t code) const {
    // Without a table the code is itself the glyph index; a code beyond the end of a table has no
    // glyph.
    return m_glyphs.empty() ? code : code < m_glyphs.size() ? m_glyphs[code] : kNoGlyph;
  }
  bool Draws(uint16_t glyph) const { return m_program && m_program->HasGlyphOutline(glyph); }
  bool IsFree(char16_t unicode) const { return unicode != 0 && !m_taken[unicode]; }

  void Add(const CUnicodeAssignment& record) {
    m_records.push_back(record);
    m_taken[record.unicode] = true;
  }

  // The next private-use value that `isAvailable` accepts; 0 when none is left. While the codes are collected, a
  // value that another record holds may be given: settling the conflicts moves one of them.
  char16_t TakePrivateUse(auto isAvailable) {
    // The position only moves forward and is shared by collecting and settling, so no value is
    // given twice and a rejected one is not tried again.
    while (m_nextPrivateUse < kPrivateUseLast) {
      const auto unicode = static_cast<char16_t>(m_nextPrivateUse++);
      if (isAvailable(unicode)) return unicode;
    }
    return 0;
  }

  CFont& m_font;
  const IToUnicode& m_toUnicode;
  const IToUnicode& m_guesses;
  CFontProgram* m_program;
  std::span<const uint16_t> m_glyphs;
  uint32_t m_nextPrivateUse = kPrivateUseFirst;
  bool m_changed = false;

 private:
  void SettleConflicts() {
    // Brings rivals for one value together, and within them the codes of one glyph. Later
    // reassignments break this order, but a free value belongs to no other record, so they create
    // no new contest.
    std::ranges::stable_sort(m_records, {},
                             [](const auto& record) { return std::tuple(record.unicode, record.glyph); });
    // The records that hold the present value; they all show the same glyph.
    std::vector<CUnicodeAssignment*> holders;
    for (CUnicodeAssignment& record : m_records) {
      if (!holders.empty() && holders.back()->unicode != record.unicode) holders.clear();
      // Codes that show the same glyph may share a value, because a cmap maps a value to one
      // glyph.
      if (holders.empty() || holders.back()->glyph == record.glyph) {
        holders.push_back(&record);
      } else if (Yields(*holders.back(), record)) {
        // The holders lose together, but each looks for a new value by itself. If codes 65 and 66
        // lose 'A', the first takes 'a' if that is free; the second then finds 'a' taken and tries
        // its WinAnsi value, 'B'.
        for (CUnicodeAssignment* holder : holders) Reassign(*holder);
        holders = {&record};
      } else {
        Reassign(record);
      }
    }
  }

  bool Yields(const CUnicodeAssignment& first, const CUnicodeAssignment& second) const {
    // A record without a glyph loses to any other, then one with glyph 0 loses. Both cannot have
    // the same worthless glyph here, since equal glyphs have already been joined as holders.
    for (const uint16_t worthless : {kNoGlyph, uint16_t{0}}) {
      if (first.glyph == worthless || second.glyph == worthless) return first.glyph == worthless;
    }
    // If just one of the glyphs has an outline, that one keeps the value. The space and lower
    // values are left out, as a blank glyph is right for them.
    if (first.unicode > ' ' && Draws(first.glyph) != Draws(second.glyph)) return Draws(second.glyph);
    return FirstYields(first, second);
  }

  void Reassign(CUnicodeAssignment& record) {
    const char16_t otherCase =
        ZEB::IsUpper(record.unicode) ? ZEB::ToLowerChar(record.unicode) : ZEB::ToUpperChar(record.unicode);
    const char16_t winAnsi =
        record.code < CFontProgram::kEncodingSize ? CWinAnsiEncoding::Shared().GetSingleUnicode(record.code) : 0;
    // The old value stays marked as taken, because the winner still holds it. Values of records
    // not yet visited are marked too, so none of them is given away here.
    record.unicode = IsFree(otherCase) ? otherCase
                     : IsFree(winAnsi) ? winAnsi
                                       : TakePrivateUse([this](char16_t unicode) { return IsFree(unicode); });
    if (record.unicode == 0) record.unicode = GetLastResort(record.code);
    m_taken[record.unicode] = true;
    m_changed = true;
  }

  std::vector<CUnicodeAssignment> m_records;
  std::vector<bool> m_taken = std::vector<bool>(kUnicodeCount);
};

class CSimpleAssigner final : public CUnicodeAssigner {
 public:
  CSimpleAssigner(CFont& font, const IToUnicode& toUnicode) : CUnicodeAssigner(font, toUnicode) {}

 private:
  void Collect(uint16_t code) override {
    const uint16_t glyph = GetGlyph(code);
    char16_t unicode = m_toUnicode.GetSingleUnicode(code);
    if (!IsUsable(unicode)) {
      // With a glyph table, any glyph other than 0 counts as showing something; without one, the
      // outline decides.
      const bool showsNothing = glyph == 0 || glyph == kNoGlyph || (m_glyphs.empty() && !Draws(glyph));
      // Such a code gets no record. Code 0 and codes mapped to control characters go on to a
      // replacement even if they show nothing.
      if (code > 0 && unicode == 0 && showsNothing) return;
      unicode = FindReplacement(code);
      m_changed = true;
    }
    if (unicode != 0) Add({code, glyph, unicode, 0});
  }

  char16_t FindReplacement(uint16_t code) {
    const char16_t guess = m_guesses.GetSingleUnicode(code);
    if (IsUsable(guess) && (guess < kPrivateUseFirst || guess > kPrivateUseLast)) return guess;
    // Starts no lower than U+E000 plus the code, so code 0x41 gets U+E041 if that is available and
    // the position has not already passed it.
    m_nextPrivateUse = std::max<uint32_t>(m_nextPrivateUse, kPrivateUseFirst + code);
    return TakePrivateUse([this](char16_t unicode) {
      const uint32_t owner = CEncoding::FindCode(m_toUnicode, unicode);
      // A value that the map gives to code 0 counts as available; if both then hold it, settling
      // decides.
      return owner == kNoCode || owner == 0;
    });
  }

  // The Unicode map differs from the font's own only where guesses were made, and then it decides, whether or not it
  // has mappings of its own.
  bool FirstYields(const CUnicodeAssignment& first, const CUnicodeAssignment& second) const override {
    if (&m_guesses != &m_toUnicode) return m_guesses.GetCode(first.unicode) == first.code;
    return second.unicode == second.code;
  }

  char16_t GetLastResort(uint16_t code) override { return CWinAnsiEncoding::Shared().GetSingleUnicode(code); }
};

class CCompositeAssigner final : public CUnicodeAssigner {
 public:
  CCompositeAssigner(CFont& font, const CToUnicode& toUnicode, const IToUnicode& map)
      : CUnicodeAssigner(font, toUnicode),
        m_ownRanges(toUnicode.GetSingleRanges()),
        m_map(map),
        m_mapIsStandIn(NumbersThroughPrivateUse(map)),
        m_glyphCount(m_program ? m_program->GetNumGlyphs() : CFontProgram::kMaxGlyphCount) {}

 private:
  // Without a glyph table CIDs are glyph indices, so there is nothing to collect beyond the last
  // glyph.
  size_t GetCodeLimit() const override { return m_glyphs.empty() ? m_glyphCount : kUnicodeCount; }

  void Collect(uint16_t cid) override {
    CUnicodeAssignment record = Look(cid);
    const bool showsGlyph =
        record.glyph != 0 && record.glyph < m_glyphCount && (!m_glyphs.empty() || Draws(record.glyph));
    if (!IsUsable(record.unicode) && (record.unicode != 0 || cid == 0 || showsGlyph)) {
      // The record keeps the priority of its original source. A CID that had no value thus stays
      // at kNoSource and gives way to a mapped one if glyphs do not decide.
      if (const char16_t standIn = TakePrivateUse([this](char16_t unicode) { return IsUnclaimed(unicode); })) {
        record.unicode = standIn;
        m_changed = true;
      }
    }
    if (record.unicode != 0) Add(record);
  }

  CUnicodeAssignment Look(uint16_t cid) {
    const uint16_t glyph = GetGlyph(cid);
    // Sources are tried from best to worst: the font's own single-character ranges, then the given
    // map, then the guesses.
    if (const CCodeRange* range = FindRange(m_ownRanges, cid)) return {cid, glyph, range->ValueAt(cid), kFromToUnicode};
    std::array<char16_t, IToUnicode::kMaxTextLength> text;
    // A CID mapped to several characters, such as "ffl", has no single value there, so the map has
    // to be rewritten.
    m_changed |= m_toUnicode.GetUnicode(cid, text) > 1;
    if (const char16_t unicode = m_mapIsStandIn ? 0 : m_map.GetSingleUnicode(cid))
      return {cid, glyph, unicode, kFromEncoding};
    const char16_t guess = m_guesses.GetSingleUnicode(cid);
    m_changed |= guess != 0;
    return {cid, glyph, guess, guess != 0 ? kGuessed : kNoSource};
  }

  // Whether no CID that shows something has this value.
  bool IsUnclaimed(char16_t unicode) const {
    const uint32_t owner = m_map.GetCode(unicode);
    if (!IsMappedCID(owner)) return true;
    const uint16_t glyph = GetGlyph(static_cast<uint16_t>(owner));
    return glyph >= m_glyphCount || ((m_glyphs.empty() || glyph == 0) && !Draws(glyph));
  }

  bool FirstYields(const CUnicodeAssignment& first, const CUnicodeAssignment& second) const override {
    // The larger priority wins: a guess (7) yields to a ToUnicode value (10). On a tie the second
    // record wins only if its value equals its CID.
    return first.priority != second.priority ? first.priority < second.priority : second.unicode == second.code;
  }

  char16_t GetLastResort(uint16_t) override {
    for (; m_nextAnyValue < UINT16_MAX; ++m_nextAnyValue) {
      // The position stays on the returned value; Reassign marks it as taken, so the next call
      // moves past it.
      if (IsFree(m_nextAnyValue) && IsUsable(m_nextAnyValue)) return m_nextAnyValue;
    }
    return 0;
  }

  CodeRanges m_ownRanges;
  const IToUnicode& m_map;
  // The map knows no characters, and only numbers the CIDs through the private use area.
  bool m_mapIsStandIn;
  size_t m_glyphCount;
  char16_t m_nextAnyValue = ' ';
};

}  // namespace

bool IsUnicodeControlCharacter(char16_t unicode) {
  return std::ranges::any_of(
      kControlCharacters, [unicode](const auto& range) { return range.first <= unicode && unicode <= range.second; });
}

const CUnicodeAssignment* FindAssignmentByUnicode(std::span<const CUnicodeAssignment> records, char16_t unicode) {
  // The binary search needs the sorted order. Among records that share the value it finds the
  // first, and the pointer lasts only as long as the caller's records.
  const auto found = std::ranges::lower_bound(records, unicode, {}, &CUnicodeAssignment::unicode);
  return found != records.end() && found->unicode == unicode ? &*found : nullptr;
}

std::vector<char16_t> CFont::AssignUnicodesSimple(size_t count) {
  const IToUnicode* toUnicode = GetToUnicode();
  // The assigner dereferences the Unicode map in its constructor, so a missing one must be caught
  // here. The answer is then all zeros, one for each code.
  if (IsComposite() || !toUnicode || !GetUnicodeMap()) return std::vector<char16_t>(count);
  return CSimpleAssigner(*this, *toUnicode).Run(count);
}

std::vector<char16_t> CFont::AssignUnicodesComposite(const IToUnicode& map, size_t count) {
  if (!IsComposite() || !GetUnicodeMap()) return std::vector<char16_t>(count);
  if (const auto* toUnicode = dynamic_cast<const CToUnicode*>(GetToUnicode())) {
    return CCompositeAssigner(*this, *toUnicode, map).Run(count);
  }
  // Reached when the font has no ToUnicode map of the editable type. A given map with mappings is
  // returned unchanged; only an empty one leads to a new map, filled by number.
  CToUnicode* created = map.HasMappings() ? nullptr : GetOrCreateToUnicode();
  if (!created) return ListUnicodes(map, count);
  // Up to 6399 codes fit into the private use area; from 6400 on the table for many CIDs is used.
  for (const CCodeRange& range : count > kPrivateUseCount ? CodeRanges(kManyCIDs) : CodeRanges(kFewCIDs)) {
    created->AddRange(range.first, range.last, std::u16string(1, range.value));
  }
  return ListUnicodes(*created, count);
}

}  // namespace PDF
