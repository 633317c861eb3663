// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/simple_encoding.h"

#include <algorithm>
#include <numeric>

namespace PDF {
namespace {

// Keeps a glyph name and a Unicode value for each of the codes of a byte, and answers the way
// back, from name or value to code, through two sorted indexes. A constructor first fills the
// arrays from a predefined table and then gets the indexes, which are built for its first instance
// and shared by later ones. Where some codes repeat a glyph, they are written into the arrays
// last, so that the first code of the glyph keeps its name. Without indexes the reverse lookups
// answer kNoCode, and later changes to the arrays do not reach them.
constexpr char16_t kBullet = 0x2022;

// Sorts an index and keeps the first of the entries that share a key.
template <class Entry>
void SortAndCompact(std::vector<Entry>& index) {
  // The sort has to be stable: entries with equal keys stay in the order in which they were added,
  // and that order decides which one survives.
  std::ranges::stable_sort(index, {}, &Entry::key);
  const auto duplicates = std::ranges::unique(index, {}, &Entry::key);
  index.erase(duplicates.begin(), duplicates.end());
}

template <class Entry, class Key>
uint32_t FindInIndex(const std::vector<Entry>& index, Key key) {
  // The search gives the first key that is not less than the wanted one, so a missing key lands on
  // a neighbour or the end. Hence the test for equality.
  const auto found = std::ranges::lower_bound(index, key, {}, &Entry::key);
  return found != index.end() && found->key == key ? found->code : kNoCode;
}

}  // namespace

CSimpleEncoding::CSimpleEncoding() { m_names.fill(""); }

bool CSimpleEncoding::HasMappings() const {
  return std::ranges::any_of(m_unicodes, [](char16_t unicode) { return unicode != 0; });
}

size_t CSimpleEncoding::GetUnicode(uint16_t code, std::span<char16_t> text) const {
  // Only the low byte counts: 0x0141 reads the entry of 0x41.
  const char16_t unicode = m_unicodes[static_cast<uint8_t>(code)];
  if (unicode == 0) return 0;
  if (!text.empty()) text[0] = unicode;
  return 1;
}

bool CSimpleEncoding::GetUnicodes(std::span<char16_t> unicodes) const {
  std::ranges::fill(unicodes, 0);
  std::copy_n(m_unicodes.begin(), std::min(unicodes.size(), m_unicodes.size()), unicodes.begin());
  return true;
}

UnicodeRangeBits CSimpleEncoding::GetUnicodeRanges() const {
  UnicodeRangeBits bits{};
  for (const char16_t unicode : m_unicodes) SetUnicodeRangeBits(unicode, unicode, bits);
  return bits;
}

uint32_t CSimpleEncoding::GetCode(char16_t unicode) const {
  return m_lookup ? FindInIndex(m_lookup->unicodes, unicode) : kNoCode;
}

uint32_t CSimpleEncoding::GetCodeByName(std::string_view glyphName) const {
  return m_lookup ? FindInIndex(m_lookup->names, glyphName) : kNoCode;
}

void CSimpleEncoding::SetFromTable(TPredefinedEncoding table) {
  const EncodingTable indexes = GetEncodingTable(table);
  for (size_t code = 0; code < kSimpleCodeCount; ++code) {
    m_names[code] = CGlyphList::GetName(indexes[code]);
    m_unicodes[code] = CGlyphList::GetUnicode(indexes[code]);
  }
}

void CSimpleEncoding::SetName(uint8_t code, std::string_view glyphName) {
  const int index = CGlyphList::Find(glyphName);
  // The names are views, so an unlisted one needs storage of its own. A list never moves its
  // elements, and the earlier views stay valid as it grows.
  m_names[code] =
      index == CGlyphList::kNotFound ? m_unlistedNames.emplace_front(glyphName) : CGlyphList::GetName(index);
}

void CSimpleEncoding::BuildLookupTables(const CodeRanks& ranks) {
  std::array<uint8_t, kSimpleCodeCount> codes;
  std::iota(codes.begin(), codes.end(), 0);
  // With equal ranks the codes stay in ascending order. If 0x41 has rank 1 and 0x80 rank 0, a name
  // that both have leads to 0x80.
  std::ranges::stable_sort(codes, {}, [&](uint8_t code) { return ranks[code]; });

  auto lookup = std::make_shared<CLookupTables>();
  for (const uint8_t code : codes) {
    const std::string_view name = m_names[code];
    if (!name.empty()) lookup->names.push_back({name, name == CGlyphList::kNotdef ? uint8_t{0} : code});
    lookup->unicodes.push_back({m_unicodes[code], code});
  }
  SortAndCompact(lookup->names);
  SortAndCompact(lookup->unicodes);
  m_lookup = std::move(lookup);
}

// The second codes are blanked while the tables are built, as the lowest code would win otherwise:
// in WinAnsi "bullet" would lead to 0x7F instead of 0x95. Their values are then added behind the
// existing ones, so U+2022 still finds 0x95, while U+00A0, which is new, finds 0xA0.
void CSimpleEncoding::BuildLookupTablesWith(std::span<const SecondCode> secondCodes) {
  for (const SecondCode& second : secondCodes) {
    m_names[second.code] = CGlyphList::kNotdef;
    m_unicodes[second.code] = 0;
  }
  BuildLookupTables();
  SetSecondCodes(secondCodes);
  auto lookup = std::make_shared<CLookupTables>(*m_lookup);
  for (const SecondCode& second : secondCodes) lookup->unicodes.push_back({second.unicode, second.code});
  SortAndCompact(lookup->unicodes);
  m_lookup = std::move(lookup);
}

void CSimpleEncoding::SetSecondCodes(std::span<const SecondCode> secondCodes) {
  for (const SecondCode& second : secondCodes) {
    m_names[second.code] = second.glyphName;
    m_unicodes[second.code] = second.unicode;
  }
}

CStandardEncoding::CStandardEncoding() {
  SetFromTable(TPredefinedEncoding::Standard);
  // Each lambda has its own type and therefore its own static tables, so the constructors do not
  // share theirs with one another.
  BuildLookupTablesOnce([this] { BuildLookupTables(); });
}

const CMacRomanEncoding& CMacRomanEncoding::Shared() {
  static const CMacRomanEncoding encoding;
  return encoding;
}

CMacRomanEncoding::CMacRomanEncoding() {
  constexpr SecondCode kSecondCodes[] = {{0xCA, "space", kNoBreakSpace}};
  SetFromTable(TPredefinedEncoding::MacRoman);
  BuildLookupTablesOnce([&] { BuildLookupTablesWith(kSecondCodes); });
  // Needed even after the tables are built: a later instance skips the build, and its arrays still
  // hold what the predefined table gave.
  SetSecondCodes(kSecondCodes);
}

const CWinAnsiEncoding& CWinAnsiEncoding::Shared() {
  static const CWinAnsiEncoding encoding;
  return encoding;
}

CWinAnsiEncoding::CWinAnsiEncoding() {
  constexpr SecondCode kSecondCodes[] = {
      {0x7F, "bullet", kBullet},      {0x81, "bullet", kBullet},     {0x8D, "bullet", kBullet},
      {0x8F, "bullet", kBullet},      {0x90, "bullet", kBullet},     {0x9D, "bullet", kBullet},
      {0xA0, "space", kNoBreakSpace}, {0xAD, "hyphen", kSoftHyphen},
  };
  SetFromTable(TPredefinedEncoding::WinAnsi);
  BuildLookupTablesOnce([&] { BuildLookupTablesWith(kSecondCodes); });
  SetSecondCodes(kSecondCodes);
}

const CPDFDocEncoding& CPDFDocEncoding::Shared() {
  static const CPDFDocEncoding encoding;
  return encoding;
}

CPDFDocEncoding::CPDFDocEncoding() {
  SetFromTable(TPredefinedEncoding::PDFDoc);
  BuildLookupTablesOnce([this] { BuildLookupTables(); });
}

CMacExpertEncoding::CMacExpertEncoding() {
  SetFromTable(TPredefinedEncoding::MacExpert);
  BuildLookupTablesOnce([this] { BuildLookupTables(); });
}

CSymbolEncoding::CSymbolEncoding() {
  SetFromTable(TPredefinedEncoding::Symbol);
  BuildLookupTablesOnce([this] { BuildLookupTables(); });
}

CZapfDingbatsEncoding::CZapfDingbatsEncoding() {
  SetFromTable(TPredefinedEncoding::ZapfDingbats);
  BuildLookupTablesOnce([this] { BuildLookupTables(); });
}

}  // namespace PDF
