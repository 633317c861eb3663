// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/pdf_doc_encoding.h"

#include <algorithm>
#include <string_view>

namespace PDF {
namespace {

using Table = std::array<char16_t, 256>;

constexpr char16_t kBullet = u'•';
constexpr uint8_t kWinAnsiBulletCode = 0x95;
constexpr char16_t kNoBreakSpace = 0xA0;
constexpr char16_t kSoftHyphen = 0xAD;
constexpr size_t kDelete = 0x7F;

// Latin-1 from the space on, with `special` from code 0x80 on.
constexpr Table Latin1With(std::u16string_view special) {
  // Codes below the space keep the 0 of the initialised table, which means no character.
  Table table{};
  for (size_t code = ' '; code < table.size(); ++code) table[code] = static_cast<char16_t>(code);
  std::ranges::copy(special, table.begin() + kDelete + 1);
  return table;
}

// Tries the code equal to the character first, which settles ASCII and most of Latin-1 without a
// search. Otherwise the lowest code with that character is returned, such as 0xA0 for the euro
// sign in PDFDocEncoding.
std::optional<uint8_t> GetCode(const Table& table, char32_t character) {
  // The tables mark empty codes with 0, so a search for 0 would return one of those as a match.
  if (character == 0) return std::nullopt;
  if (character < table.size() && table[character] == character) return static_cast<uint8_t>(character);
  const auto found = std::ranges::find(table, character);
  if (found == table.end()) return std::nullopt;
  return static_cast<uint8_t>(found - table.begin());
}

}  // namespace

constexpr Table kPDFDocToUnicode = [] {
  constexpr size_t kFirstAccent = 0x18;
  constexpr size_t kUnused = 0x9F;
  constexpr size_t kEuro = 0xA0;
  Table table = Latin1With(u"•†‡…—–ƒ⁄‹›−‰„“”‘’‚™ﬁﬂŁŒŠŸŽıłœšž");
  std::ranges::copy(std::u16string_view(u"˘ˇˆ˙˝˛˚˜"), table.begin() + kFirstAccent);
  table[kEuro] = u'€';
  // These codes have no character, so U+00AD finds no exact code here and FindPDFDocCode has to
  // replace it.
  table[kDelete] = table[kUnused] = table[kSoftHyphen] = 0;
  return table;
}();

constexpr Table kWinAnsiToUnicode = [] {
  Table table = Latin1With(u"€•‚ƒ„…†‡ˆ‰Š‹Œ•Ž••‘’“”•–—˜™š›œ•žŸ");
  table[kDelete] = kBullet;
  return table;
}();

std::optional<uint8_t> GetPDFDocCode(char32_t character) { return GetCode(kPDFDocToUnicode, character); }

std::optional<uint8_t> GetWinAnsiCode(char32_t character) {
  // The bullet also fills the unused codes, and a search would stop at the first of them, 0x7F.
  return character == kBullet ? kWinAnsiBulletCode : GetCode(kWinAnsiToUnicode, character);
}

std::optional<uint8_t> FindPDFDocCode(char32_t character) {
  // Code 0xA0 holds the euro sign in this encoding, which leaves none for the no-break space.
  if (character == kNoBreakSpace) return ' ';
  if (character == kSoftHyphen) return '-';
  return GetPDFDocCode(character);
}

}  // namespace PDF
