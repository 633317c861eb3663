// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/difference_encoding.h"

#include "fonts/pdf/font.h"

namespace PDF {
namespace {

// Whether the font selects glyphs by names of its own invention. One such name then casts doubt on all the others.
bool DefinesItsOwnNames(CFont& font) {
  switch (font.GetFontProgramFormat()) {
    case FontFormat::Type3:
      return true;
    case FontFormat::TrueType:
      return font.IsSymbolicCached();
    default:
      return font.GetFontProgramFromDescriptor() != nullptr;
  }
}

// A name that the glyph list lacks is one of the font's own, unless Adobe's glyph naming reads text in it ("uni0108",
// "u20AC", "f_i", "a.sc"): readers take such a name for its text, as they take a listed one.
bool IsInventedName(std::string_view name) {
  return CGlyphList::Find(name) == CGlyphList::kNotFound && CGlyphList::GetTextOfName(name).empty();
}

}  // namespace

CDifferenceEncoding::CDifferenceEncoding(const CObjectPtr& dictionary, CFont* font)
    : m_base(CreateBase(dictionary["BaseEncoding"], font)) {
  m_isBaseImplied = !NamesSimpleFontEncoding(dictionary["BaseEncoding"]);
  for (size_t code = 0; code < kSimpleCodeCount; ++code) {
    SetName(code, m_base->GetGlyphName(code));
    SetUnicode(code, m_base->GetSingleUnicode(code));
  }
  ReadDifferences(dictionary["Differences"]);
  AssignUnicodes(font);
  BuildLookupTables(RankCodes());
}

CDifferenceEncoding::CDifferenceEncoding(std::string_view baseEncodingName)
    : m_base(baseEncodingName.empty() ? nullptr : CreateByName(baseEncodingName)) {}

void CDifferenceEncoding::SetGlyphName(uint8_t code, std::string_view glyphName) {
  SetName(code, glyphName);
  m_differs.set(code);
}

void CDifferenceEncoding::Complete() {
  for (size_t code = 0; code < kSimpleCodeCount; ++code) {
    if (m_base && !m_differs[code]) SetName(code, m_base->GetGlyphName(code));
    SetUnicode(code, CGlyphList::GetUnicode(GetGlyphName(code)));
  }
  BuildLookupTables(RankCodes());
}

// ISO 32000-1, table 114: the base encoding is a name. Readers take one of any other kind, a dictionary too, for none.
std::unique_ptr<CEncoding> CDifferenceEncoding::CreateBase(const CObjectPtr& entry, CFont* font) {
  if (NamesSimpleFontEncoding(entry)) return CreateByName(entry.GetName());
  return CreateDefault(font);
}

void CDifferenceEncoding::ReadDifferences(const CObjectPtr& differences) {
  int64_t code = 0;
  for (const CObjectPtr& element : differences.Elements()) {
    if (element.IsInteger()) {
      code = element.GetIntegerValue();
    } else if (element.IsName()) {
      if (code >= 0 && code <= UINT8_MAX) SetGlyphName(static_cast<uint8_t>(code), element.GetName());
      ++code;
    }
  }
}

void CDifferenceEncoding::AssignUnicodes(CFont* font) {
  bool hasUnlistedNames = false;
  for (size_t code = 0; code < kSimpleCodeCount; ++code) {
    const std::string_view name = GetGlyphName(code);
    if (!m_differs[code] || name.empty()) continue;
    // A code that the differences name .notdef shows no character, whatever the base gives it.
    if (name == CGlyphList::kNotdef) {
      SetUnicode(code, 0);
      continue;
    }
    SetUnicode(code, CGlyphList::GetUnicode(name));
    hasUnlistedNames = hasUnlistedNames || IsInventedName(name);
  }
  if (!hasUnlistedNames || !font || !DefinesItsOwnNames(*font)) return;
  for (size_t code = 0; code < kSimpleCodeCount; ++code) {
    if (m_differs[code]) SetUnicode(code, 0);
  }
}

// A name or value leads back to the code that differs rather than to that of the base, and otherwise to the same code
// as in the base.
CSimpleEncoding::CodeRanks CDifferenceEncoding::RankCodes() const {
  enum : uint8_t { kDiffering, kFirstChoiceOfBase, kOther };
  CodeRanks ranks;
  for (size_t code = 0; code < kSimpleCodeCount; ++code) {
    if (m_differs[code]) {
      ranks[code] = kDiffering;
    } else {
      ranks[code] = m_base && m_base->GetCodeByName(GetGlyphName(code)) == code ? kFirstChoiceOfBase : kOther;
    }
  }
  return ranks;
}

std::string_view GetListedGlyphName(const CEncoding& encoding, uint8_t code) {
  const auto* differences = dynamic_cast<const CDifferenceEncoding*>(&encoding);
  return differences && !differences->NamesCode(code) ? std::string_view() : encoding.GetGlyphName(code);
}

}  // namespace PDF
