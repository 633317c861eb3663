// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/truetype/post_table.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "base/trace.h"
#include "fonts/formats/truetype/ttf.h"

namespace TTF {
namespace {

// Parses PostScript data into header fields, a per-glyph index and a pool of custom names, and
// builds the bytes again from them. Read dispatches on the version, since versions 2 and 2.5 carry
// an index in different forms. SetGlyphName changes fields only and marks the table, so the bytes
// stay old until Regenerate calls Write. A name is stored behind a one-byte length, which limits
// it to 255 bytes.
constexpr size_t kMaxNameLength = UINT8_MAX;

// Order and field widths are the file layout, shared by Read and Write: 4 + 4 + 2 + 2 + 5 * 4 = 32
// bytes, which is kHeaderLength.
void VisitHeader(CPost& t, auto visit) {
  visit(t.version, t.italicAngle, t.underlinePosition, t.underlineThickness, t.isFixedPitch, t.minMemType42,
        t.maxMemType42, t.minMemType1, t.maxMemType1);
}

}  // namespace

bool CPost::Read(CTTF& font) {
  glyphNameIndex.clear();
  names.clear();
  if (!BeginRead()) return false;
  VisitHeader(*this, Reader());
  // Readers refuse a program whose table ends inside its name index; without it the table names no glyph.
  if (HasNameIndex() && !HoldsNameIndex()) {
    ZEB::TraceInfo(kTraceComponent, "post table too short for its glyph names.");
    // Version 3 has no index, so HasNameIndex turns false and the next Write emits the header
    // alone.
    version = kVersion3;
    MarkForRewrite();
    font.repaired = font.namesBytesBeyondTable = true;
    return true;
  }
  if (version == kVersion2) ReadNames();
  if (version == kVersion2_5) ReadOffsets();
  return true;
}

bool CPost::HoldsNameIndex() {
  const uint32_t start = GetPosition();
  bool fits = GetRemaining() >= sizeof(uint16_t);
  if (fits) {
    const uint32_t count = GetUShort();
    fits = GetRemaining() >= uint64_t{count} * (version == kVersion2 ? sizeof(uint16_t) : 1);
  }
  // Peeking must not move the cursor, because ReadNames and ReadOffsets read the count again.
  SetPosition(start);
  return fits;
}

void CPost::ReadNames() {
  glyphNameIndex = GetUShorts(GetUShort());
  // Each name takes at least its length byte.
  names.reserve(std::min<size_t>(glyphNameIndex.size(), GetRemaining()));
  // A table that ends early leaves fewer names than glyphs; GetGlyphName answers with an empty
  // view for indices past them.
  while (names.size() < glyphNameIndex.size() && GetRemaining() > 0) {
    const std::span<const uint8_t> name = GetBytes(GetByte());
    // The name is cut at its first zero byte, while the cursor has already passed its full
    // declared length.
    names.emplace_back(name.begin(), std::ranges::find(name, 0));
  }
}

void CPost::ReadOffsets() {
  glyphNameIndex.resize(GetUShort());
  for (size_t glyph = 0; glyph < glyphNameIndex.size(); ++glyph) {
    // The byte is a signed distance from the glyph's own number: 0xFE at glyph 10 gives index 8.
    glyphNameIndex[glyph] = static_cast<uint16_t>(glyph + static_cast<int8_t>(GetByte()));
  }
}

bool CPost::FitsOffsets() const {
  for (size_t glyph = 0; glyph < glyphNameIndex.size(); ++glyph) {
    if (!std::in_range<int8_t>(static_cast<int16_t>(glyphNameIndex[glyph] - glyph))) return false;
  }
  return names.empty();
}

bool CPost::Write(CTTF&) {
  // One signed byte reaches from -128 to 127 and cannot refer to custom names; anything else needs
  // the full indices of version 2.
  if (version == kVersion2_5 && !FitsOffsets()) version = kVersion2;
  // Empty names at the end that no glyph refers to are left out. One that a glyph names, or one before others, keeps
  // its place, or the indices would point past the names or answer to the wrong one.
  size_t namesUsed = 0;
  for (const uint16_t index : glyphNameIndex) {
    // Index kStandardGlyphCount + 2 means the third custom name, so three names must stay.
    if (index >= kStandardGlyphCount) namesUsed = std::max<size_t>(namesUsed, index - kStandardGlyphCount + 1);
  }
  while (names.size() > namesUsed && names.back().empty()) names.pop_back();

  // The length has to be exact, as PutByte drops whatever goes past it.
  size_t length = kHeaderLength;
  if (HasNameIndex()) length += sizeof(uint16_t) + glyphNameIndex.size() * (version == kVersion2 ? 2 : 1);
  if (version == kVersion2) {
    for (const std::string& name : names) length += 1 + name.size();
  }
  BeginWrite(length);
  VisitHeader(*this, Writer());
  if (!HasNameIndex()) return true;

  PutUShort(static_cast<uint16_t>(glyphNameIndex.size()));
  if (version == kVersion2_5) {
    for (size_t glyph = 0; glyph < glyphNameIndex.size(); ++glyph) {
      PutByte(static_cast<uint8_t>(glyphNameIndex[glyph] - glyph));
    }
    return true;
  }
  PutUShorts(glyphNameIndex);
  for (const std::string& name : names) {
    PutByte(static_cast<uint8_t>(name.size()));
    for (const char c : name) PutFields(c);
  }
  return true;
}

// The view may point into `names`, so it must not be used after they change.
std::string_view CPost::GetGlyphName(size_t glyph) const {
  if (version == kVersion1) return GetStandardMacGlyphName(glyph);
  if (!HasNameIndex() || glyph >= glyphNameIndex.size()) return {};
  const size_t index = glyphNameIndex[glyph];
  if (index < kStandardGlyphCount) return GetStandardMacGlyphName(index);
  return index - kStandardGlyphCount < names.size() ? names[index - kStandardGlyphCount] : std::string_view();
}

void CPost::SetGlyphName(const CTTF& font, uint16_t glyph, std::string_view name) {
  if (version == kVersion1) {
    if (GetStandardMacGlyphName(glyph) == name) return;
    version = kVersion2;
    glyphNameIndex.resize(std::min(font.maxp.numGlyphs, kStandardGlyphCount));
    // Version 1 names glyphs by their position; the identity mapping keeps those names for the
    // glyphs that are not being renamed.
    std::iota(glyphNameIndex.begin(), glyphNameIndex.end(), uint16_t{0});
    names.clear();
  }
  if (!HasNameIndex()) return;
  // Glyphs skipped by the growth get index 0, the first standard name.
  if (glyph >= glyphNameIndex.size()) glyphNameIndex.resize(glyph + 1);
  glyphNameIndex[glyph] = InternName(name.substr(0, kMaxNameLength));
  MarkForRewrite();
}

uint16_t CPost::InternName(std::string_view name) {
  if (const auto standard = FindStandardMacGlyph(name)) return *standard;
  const size_t position = std::ranges::find(names, name) - names.begin();
  // Indices have 16 bits; once they run out, the glyph gets index 0 and the name is not stored.
  if (kStandardGlyphCount + position > UINT16_MAX) return 0;
  if (position == names.size()) names.emplace_back(name);
  return static_cast<uint16_t>(kStandardGlyphCount + position);
}

}  // namespace TTF
