// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/font_records.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "converter/fonts/code_text.h"
#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/pdf/font.h"

namespace PDF {
namespace {

// Keeps, for each font with a record, how its codes map to glyphs, to new codes and to text, and
// answers what the output font will use. An empty table has a meaning of its own, such as every
// code being used or standing for itself, so the helpers and Grow take care not to fill one by
// accident. RemapCode moves use flags and text along with a code, and SetEncoding reads the remaps
// made before it. The functions at the end prefer the record's replacements to what the font
// itself has.
void ExtendByIdentity(std::vector<int32_t>& table, size_t count) {
  const size_t oldCount = table.size();
  if (count <= oldCount) return;
  table.resize(count);
  // Entries already there keep their remaps: a table of 3 that grows to 5 gets only 3 and 4 added.
  std::iota(table.begin() + oldCount, table.end(), static_cast<int32_t>(oldCount));
}

template <class T>
void ExtendIfPresent(std::vector<T>& table, size_t count, T filler) {
  // Filling an empty codeToGlyph would turn "the code is the glyph" into "no code has a glyph".
  if (!table.empty() && table.size() < count) table.resize(count, filler);
}

}  // namespace

CFontDescRef::CFontDescRef() = default;
CFontDescRef::~CFontDescRef() = default;

void CFontDescRef::SetNewProgram(std::unique_ptr<CFontProgram> replacement) {
  // This frees a program set earlier, so pointers to that one must no longer be in use.
  newProgram = std::move(replacement);
  program = newProgram.get();
}

CFontRef::CFontRef(CFont& owner) : font(owner), symbolic(owner.IsSymbolicCached()) { TakeCodesFromFont(); }

CFontRef::~CFontRef() = default;

bool CFontRef::IsWrittenAsComposite() const { return toCIDFont || font.IsComposite(); }

void CFontRef::TakeCodesFromFont() {
  // At least one code, since an empty usedCodes would make IsUsed call every code used.
  codeCount = std::max<size_t>(font.GetCodeCount(), 1);
  const std::span<const uint8_t> used = font.GetUsedFlags();
  usedCodes.assign(used.begin(), used.end());
  usedCodes.resize(codeCount);
}

void CFontRef::Grow(size_t count) {
  if (count <= codeCount) return;
  if (count > font.GetCodeCount()) font.SetCodeCount(font.GetCodeCount(), count);
  ExtendIfPresent(codeToGlyph, count, kNoGlyph);
  ExtendIfPresent(usedCodes, count, uint8_t{0});
  ExtendIfPresent(widthCorrections, count, 0);
  // Unlike ExtendIfPresent, ExtendByIdentity fills an empty table too, which would switch
  // remapping on here.
  if (IsRemapEnabled()) ExtendByIdentity(codeRemap, count);
  codeCount = count;
}

uint16_t CFontRef::GetGlyph(size_t code) const {
  if (codeToGlyph.empty()) return static_cast<uint16_t>(code);
  return code < codeToGlyph.size() ? codeToGlyph[code] : kNoGlyph;
}

void CFontRef::SetGlyph(size_t code, uint16_t glyph) {
  if (code < codeToGlyph.size()) codeToGlyph[code] = glyph;
}

void CFontRef::SetCodeToGlyph(std::span<const uint16_t> glyphs) {
  codeToGlyph.assign(glyphs.begin(), glyphs.end());
  if (!glyphs.empty()) codeToGlyph.resize(codeCount, kNoGlyph);
}

std::vector<uint16_t> CFontRef::MapCodesByName(CFontProgram& program) const {
  return program.GetCodeToGIDMapByNames(codeCount, symbolic ? CodeLookup::ByCode : font.GetLookupByName(),
                                        GetOutputEncoding(font)->GetGlyphNames());
}

void CFontRef::EnableRemap(bool enable) {
  if (enable) {
    ExtendByIdentity(codeRemap, codeCount);
  } else {
    codeRemap.clear();
  }
}

void CFontRef::RemapCode(size_t from, int32_t to) {
  // Mapping a code to itself only resets its entry in a table that exists; use flags and text stay
  // as they are.
  const bool stays = std::cmp_equal(from, to);
  if (!stays) EnableRemap(true);
  if (from < codeRemap.size()) codeRemap[from] = to;
  if (stays) return;

  if (from < usedCodes.size()) usedCodes[from] = 0;
  // Removed and marked codes, such as Marked(65), which is -67, have no output code to mark as
  // used or to give a text.
  if (to < 0) return;
  // The tables do not grow here, so a target beyond them needs a call of Grow first to be marked
  // as used.
  if (std::cmp_less(to, usedCodes.size())) usedCodes[to] = 1;
  const IToUnicode* map = GetOutputUnicodeMap(font);
  const std::u16string text = GetEnteredCodeText(map, from);
  // Text that the target already has is not set again, as SetUnicode flags the font's ToUnicode
  // map as defective.
  if (IsUsableUnicode(text, from) && text != GetEnteredCodeText(map, to)) SetUnicode(to, text);
}

void CFontRef::SetEncoding(std::unique_ptr<CEncoding> replacement) {
  // The old map may refer to the old encoding, so it goes first.
  toUnicode.reset();
  encoding = std::move(replacement);
  const IToUnicode* own = font.GetToUnicode();
  if (!dynamic_cast<const CToUnicode*>(own) && !IsRemapEnabled()) return;

  auto map = std::make_unique<CToUnicode>(encoding.get());
  bool differs = false;
  for (size_t code = 0; code < codeCount; ++code) {
    const int32_t target = GetRemap(code);
    // A code that moved counts although RemapCode cleared its use flag; one that stays counts only
    // if it is used.
    if (target < 0 || (std::cmp_equal(code, target) && !IsUsed(code))) continue;
    const std::u16string text = GetEnteredCodeText(own, code);
    // An entry that gives the code no text leaves it to its neighbour, whose text carries it: it goes along with a
    // map that is written anew, but is no reason to write one, as the map it stands in keeps it.
    const bool givesNoText = text.empty() && own && own->GivesNoText(static_cast<uint16_t>(code));
    if (givesNoText ? encoding->GivesNoText(static_cast<uint16_t>(target))
                    : text.empty() || text == GetCodeText(encoding.get(), target)) {
      continue;
    }
    // The text is looked up by input code but entered under the output code.
    map->SetUnicodeString(static_cast<uint16_t>(target), text);
    differs = differs || !givesNoText;
  }
  // With codes remapped, an existing ToUnicode map is replaced even if no text differs, since its
  // entries go by input code.
  if (differs || (IsRemapEnabled() && font.Has("ToUnicode"))) {
    toUnicode = std::move(map);
    font.SetFontFlag(FontFlagToUnicodeDefect);
  }
}

void CFontRef::SetUnicode(size_t code, std::u16string_view text) {
  GetOutputToUnicode(font)->SetUnicodeString(static_cast<uint16_t>(code), text);
  font.SetFontFlag(FontFlagToUnicodeDefect);
}

CEncoding* GetOutputEncoding(CFont& font) {
  const CFontRef* record = font.GetFontRef();
  return record && record->encoding ? record->encoding.get() : font.GetEncoding();
}

IToUnicode* GetOutputUnicodeMap(CFont& font) {
  const CFontRef* record = font.GetFontRef();
  if (record && record->toUnicode) return record->toUnicode.get();
  // SetEncoding makes no map where the new encoding alone gives the right text, so the encoding
  // answers before the font's own map.
  if (record && record->encoding) return record->encoding.get();
  return font.GetToUnicode();
}

CToUnicode* GetOutputToUnicode(CFont& font) {
  CFontRef* record = font.GetFontRef();
  if (!record || !(record->toUnicode || record->encoding)) return font.GetOrCreateToUnicode();
  // Changes start from the entries of the font's ToUnicode, over the new encoding; if that yields
  // no map, an empty one is used.
  if (!record->toUnicode) record->toUnicode = CToUnicode::Create(font["ToUnicode"], record->encoding.get());
  if (!record->toUnicode) record->toUnicode = std::make_unique<CToUnicode>(record->encoding.get());
  return record->toUnicode.get();
}

CFontProgram* GetEmbeddedProgram(CFont& font) {
  const CFontRef* record = font.GetFontRef();
  return record && record->programDropped ? nullptr : font.GetFontProgramFromDescriptor();
}

}  // namespace PDF
