// SPDX-License-Identifier: Apache-2.0
#include "fonts/installed/compound_font.h"

#include <algorithm>
#include <array>
#include <utility>

#include "fonts/formats/encodings/code_pages.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_builder.h"
#include "pdf/document/document.h"

namespace PDF {
namespace {

// Makes PDF fonts on demand that share one font program, and keeps them in a map by code page so
// that a repeated request gets the same font. A request goes from the map to a simple font if the
// code page has an encoding table, and otherwise to a composite font that the maker builds from
// the font source. New members pass through Enter, which ties them to the family. Finish belongs
// at the end, as it writes the simple members that are still locked.
constexpr int kFirstCode = 32;
constexpr int kLastCode = 255;

std::string_view GetUnicodeCMap(int codePage) {
  switch (codePage) {
    case 932:
      return "UniJIS-UCS2-H";
    case 936:
      return "UniGB-UCS2-H";
    case 949:
      return "UniKS-UCS2-H";
    case 950:
      return "UniCNS-UCS2-H";
    default:
      return {};
  }
}

}  // namespace

void CCompoundFont::Attach(CFont& baseFont, int codePage, CDocument& document, IMaker& maker,
                           ZEB::CStreamPtr fontSource, std::u16string_view name,
                           std::unique_ptr<CFontProgram> program) {
  // No pointer to the family is kept here; it lives on through the base font, which Enter ties to
  // it.
  ZEB::MakeObject<CCompoundFont>(baseFont, document, maker, std::move(fontSource), name, std::move(program))
      ->Enter(&baseFont, codePage);
}

// The program must not be null, and m_codePageBits must stay declared after m_program, from which
// it is initialized.
CCompoundFont::CCompoundFont(CFont& baseFont, CDocument& document, IMaker& maker, ZEB::CStreamPtr fontSource,
                             std::u16string_view name, std::unique_ptr<CFontProgram> program)
    : m_baseFont(baseFont),
      m_document(document),
      m_maker(maker),
      m_fontSource(std::move(fontSource)),
      m_name(name),
      m_program(std::move(program)),
      m_codePageBits(m_program->GetCodePageRanges()[0]) {}

CCompoundFont::~CCompoundFont() = default;

bool CCompoundFont::MakesOnlyIdentityFonts() const { return m_document.GetPDFAIdentification().part == 1; }

CFont* CCompoundFont::GetFontForCodePage(int codePage) {
  if (const auto known = m_members.find(codePage); known != m_members.end()) return known->second;
  if (const auto table = GetCodePageTable(codePage)) return Enter(CreateSimpleMember(*table), codePage);
  if (!m_fontSource) return nullptr;
  // Ends the recursion below, which asks for this code page.
  if (codePage == kNoCodePage) return Enter(m_maker.CreateCompositeMember(m_fontSource, m_name, kIdentityH), codePage);

  const std::string_view cmapName = GetUnicodeCMap(codePage);
  // The shared Identity-H font is entered under kNoCodePage only, so code pages that fall back to
  // it get one font, not one each.
  if (cmapName.empty() || MakesOnlyIdentityFonts()) return GetFontForCodePage(kNoCodePage);
  return Enter(m_maker.CreateCompositeMember(m_fontSource, m_name, cmapName), codePage);
}

void CCompoundFont::Finish() {
  for (const auto& [codePage, member] : m_members) {
    if (!member->IsLocked() || member->IsComposite() || !m_maker.CompleteSimpleFont(*member)) continue;
    member->Unlock();
    member->Flush();
  }
}

CFont* CCompoundFont::Enter(CFont* member, int codePage) {
  // A failure leaves no entry, so the map holds no null and the next request tries again.
  if (!member) return nullptr;
  member->SetCompoundFont(*this, codePage);
  return m_members[codePage] = member;
}

CFont* CCompoundFont::CreateSimpleMember(EncodingTable table) {
  std::array<std::string_view, kSimpleCodeCount> names;
  std::ranges::transform(table, names.begin(), CGlyphList::GetName);
  std::vector<uint16_t> glyphs = m_program->GetCodeToGIDMapByNames(names.size(), CodeLookup::ByName, names);
  // Codes that the lookup left out get glyph 0, so that the width function below can index by
  // code.
  glyphs.resize(names.size());

  CDifferences differences;
  for (int code = kFirstCode; code <= kLastCode; ++code) {
    const std::string_view name = names[code];
    // Only departures from WinAnsi are listed: a Cyrillic letter at 192, where WinAnsi has Agrave,
    // gets an entry, while A at 65 gets none.
    if (!name.empty() && name != CGlyphList::kNotdef &&
        name != GetPredefinedGlyphName(TPredefinedEncoding::WinAnsi, code))
      differences.Add(code, name);
  }

  // PDF/A-1 allows no Differences in a TrueType font.
  const bool isTrueType = m_document.GetPDFAIdentification().part != 1;
  const CObjectPtr dictionary = MakeDictionary({{"Type", MakeName("Font")},
                                                {"Subtype", MakeName(isTrueType ? "TrueType" : "Type1")},
                                                {"BaseFont", m_baseFont["BaseFont"]}});
  SetWidths(dictionary, kFirstCode, kLastCode, [&](int code) {
    return glyphs[code] == 0 || glyphs[code] == kNoGlyph ? 0 : GetRoundedWidth(*m_program, glyphs[code]);
  });
  dictionary.AddEntry("FontDescriptor", m_baseFont["FontDescriptor"]);
  dictionary.AddEntry("Encoding", differences.MakeEncoding());

  CFont* member = CFont::Create(m_document, m_document.GetFile()->CreateIndirectObject(dictionary));
  if (!member) return nullptr;
  if (isTrueType) WriteOwnToUnicode(*member);
  // While the base font is locked, the member is loaded instead of written, which leaves the
  // writing to Finish.
  if (m_baseFont.IsLocked())
    member->Load();
  else
    member->Flush();
  return member;
}

}  // namespace PDF
