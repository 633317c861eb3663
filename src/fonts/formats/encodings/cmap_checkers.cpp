// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/cmap_checkers.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/trace.h"
#include "fonts/formats/encodings/cmap_syntax.h"

namespace PDF {
namespace {

// The codes of a CMap's entries and the texts of a ToUnicode map's are strings in hexadecimal. Validators and some
// viewers take an entry written with a literal string for unmapped, where others read its bytes, so that only a map
// written anew means the same to all of them.
bool IsHexString(const PS::CScanner& scanner) {
  return scanner.GetKind() == PS::Token::String && scanner.IsHexString();
}

std::optional<CCodeToken> ReadHexCode(const PS::CScanner& scanner) {
  return IsHexString(scanner) ? ReadCodeToken(scanner) : std::nullopt;
}

std::optional<CCodeToken> ReadNextHexCode(PS::CScanner& scanner) {
  scanner.NextToken();
  return ReadHexCode(scanner);
}

}  // namespace

bool CCMapProgramParser::ExecuteOperator(PS::Token kind, std::string_view name) {
  if (kind == PS::Operator("findresource")) {
    PopOperand();
    PopOperand();
  } else if (kind == PS::Operator("defineresource")) {
    PopOperand();
    m_resource = PopOperand();
    PopOperand();
  } else if (name == "usecmap") {
    m_useCMap = PopOperand().GetName();
  } else if (name == "CMapName") {
    PushOperand(MakeName("CMapName"));
  } else if (name != "begincmap" && name != "endcmap") {
    return false;
  }
  return true;
}

// The entries between "begin<name>" and "end<name>".
struct CCMapParser::Block {
  std::string_view name;
  bool isRange;
  bool hasCID;
  bool countsOn;                        // A range's codes take successive CIDs, not all the one CID.
  RangesByLength CCMapParser::*target;  // Null if the entries are only checked.
};

bool CCMapParser::ExecuteOperator(PS::Token kind, std::string_view name) {
  static constexpr Block kBlocks[] = {
      {.name = "codespacerange",
       .isRange = true,
       .hasCID = false,
       .countsOn = false,
       .target = &CCMapParser::m_codeSpaces},
      {.name = "cidchar", .isRange = false, .hasCID = true, .countsOn = false, .target = &CCMapParser::m_mappings},
      {.name = "cidrange", .isRange = true, .hasCID = true, .countsOn = true, .target = &CCMapParser::m_mappings},
      {.name = "notdefchar", .isRange = false, .hasCID = true, .countsOn = false, .target = nullptr},
      // ISO 32000-1, 9.7.6.3: every code of a notdef range maps to its one CID.
      {.name = "notdefrange", .isRange = true, .hasCID = true, .countsOn = false, .target = nullptr},
  };
  constexpr std::string_view kBegin = "begin";
  for (const Block& block : kBlocks) {
    if (name.starts_with(kBegin) && name.substr(kBegin.size()) == block.name) return ReadBlock(block);
  }
  if (name == "usefont" || name == "beginusematrix" || name == "endusematrix") {
    PopOperand();
    return true;
  }
  return CCMapProgramParser::ExecuteOperator(kind, name);
}

bool CCMapParser::ReadBlock(const Block& block) {
  const int64_t expectedCount = PopOperand().GetInteger64Value();
  const std::string endName = "end" + std::string(block.name);
  for (int64_t count = 0; m_scanner.NextToken(); ++count) {
    if (IsAtKeyword(m_scanner, endName)) return count == expectedCount;
    if (!ReadEntry(block)) return false;
  }
  return false;
}

bool CCMapParser::ReadEntry(const Block& block) {
  const std::optional<CCodeToken> low = ReadHexCode(m_scanner);
  if (!low) return false;
  const std::optional<CCodeToken> high = block.isRange ? ReadNextHexCode(m_scanner) : low;
  if (!high || high->length != low->length) return false;
  const std::optional<uint32_t> value = block.hasCID ? ReadNextCID(m_scanner) : low->value;
  if (!value || *value > kMaxCID) return false;
  // ISO 19005-2, 6.1.13: the last CID of a range is within the limit too.
  if (block.countsOn && high->whole >= low->whole && high->whole - low->whole > kMaxCID - *value) return false;

  if (!block.target) return true;
  if (low->IsSupported()) {
    RangesByLength& ranges = this->*block.target;
    (low->length == 1 ? ranges.oneByte : ranges.twoByte)
        .push_back({low->value, high->value, static_cast<uint16_t>(*value)});
  } else {
    ZEB::TraceInfo("CMap validator", "Unsupported code length %d of %s.", low->length, block.name);
  }
  return true;
}

bool CToUnicodeParser::ExecuteOperator(PS::Token kind, std::string_view name) {
  if (name == "begincodespacerange") return ReadBlock("endcodespacerange", &CToUnicodeParser::ReadCodeSpace);
  if (name == "beginbfchar") return ReadBlock("endbfchar", &CToUnicodeParser::ReadCharacter);
  if (name == "beginbfrange") return ReadBlock("endbfrange", &CToUnicodeParser::ReadRange);
  return CCMapProgramParser::ExecuteOperator(kind, name);
}

bool CToUnicodeParser::ReadBlock(std::string_view endName, EntryReader readEntry) {
  const int64_t expectedCount = PopOperand().GetInteger64Value();
  for (int64_t count = 0; m_scanner.NextToken(); ++count) {
    if (IsAtKeyword(m_scanner, endName)) return count == expectedCount;
    if (!(this->*readEntry)()) return false;
  }
  return false;
}

bool CToUnicodeParser::ReadCodeSpace() {
  const std::optional<CCodeToken> low = ReadHexCode(m_scanner);
  const std::optional<CCodeToken> high = low ? ReadNextHexCode(m_scanner) : std::nullopt;
  return high && high->length == low->length;
}

namespace {

constexpr char16_t kUnitsWithoutText[] = {0, 0xFEFF, 0xFFFE};

// ISO 19005-2, 6.2.11.7.2: no Unicode value of a map is 0, U+FEFF or U+FFFE, also one that another entry for the
// same code overrides. Readers differ on which of two entries counts, and the analysis takes a lone U+0000 for no
// entry at all, so that only a map written anew leaves such a value out. A range raises the last unit of its text by
// up to `rise`, so that one starting below U+FEFF may reach it. An odd last byte is a unit of its own.
bool HoldsUnitWithoutText(std::string_view text, uint64_t rise = 0) {
  for (size_t i = 0; i < text.size(); i += 2) {
    const uint64_t high = static_cast<uint8_t>(text[i]);
    const uint64_t unit = i + 1 < text.size() ? high << 8 | static_cast<uint8_t>(text[i + 1]) : high;
    const uint64_t top = i + 2 >= text.size() ? unit + rise : unit;
    if (std::ranges::any_of(kUnitsWithoutText, [&](char16_t bad) { return unit <= bad && bad <= top; })) return true;
  }
  return false;
}

}  // namespace

// Among other units 0, U+FEFF and U+FFFE are units that no reader shows. A single one says that the code has no
// text, which only the levels that ask for the text of every code forbid.
bool CToUnicodeParser::AcceptsText(std::string_view text, uint64_t rise) {
  if (!HoldsUnitWithoutText(text, rise)) return true;
  (text.size() > sizeof(char16_t) ? m_hidesUnits : m_givesCodeNoText) = true;
  return true;
}

bool CToUnicodeParser::ReadCharacter() {
  return ReadHexCode(m_scanner) && m_scanner.NextToken() && IsHexString(m_scanner) &&
         AcceptsText(m_scanner.GetString());
}

// The Unicode text of a range is a string, or an array with a string for each code. ISO 32000-1, 9.10.3: the last
// byte of a string is raised by one for each code of the range and shall not pass 255, which would leave the mapping
// undefined, and readers then differ on the text of the codes beyond. The codes of a range differ only in their last
// byte, as in every CMap: validators take the codes of one that runs on into the next first byte for unmapped, where
// viewers read them on, so that only a map written anew means the same to both. An array with fewer strings than the
// range has codes is no mapping to validators, which leave every code of the range without text, while viewers give
// the first codes the strings there are: a map written anew keeps those texts for both.
bool CToUnicodeParser::ReadRange() {
  const std::optional<CCodeToken> low = ReadHexCode(m_scanner);
  const std::optional<CCodeToken> high = low ? ReadNextHexCode(m_scanner) : std::nullopt;
  if (!high || high->length != low->length || !m_scanner.NextToken()) return false;
  if ((low->whole ^ high->whole) > UINT8_MAX) return false;
  if (m_scanner.GetKind() == PS::Token::String) {
    if (!m_scanner.IsHexString()) return false;
    const std::string_view text = m_scanner.GetString();
    if (!AcceptsText(text, high->whole < low->whole ? 0 : high->whole - low->whole)) return false;
    return text.empty() || high->whole < low->whole ||
           static_cast<uint8_t>(text.back()) + uint64_t{high->whole - low->whole} <= UINT8_MAX;
  }
  if (m_scanner.GetKind() != PS::Token::ArrayBegin) return false;
  uint64_t texts = 0;
  for (; m_scanner.NextToken() && m_scanner.GetKind() == PS::Token::String; ++texts) {
    if (!m_scanner.IsHexString() || !AcceptsText(m_scanner.GetString())) return false;
  }
  return m_scanner.GetKind() == PS::Token::ArrayEnd && (high->whole < low->whole || texts > high->whole - low->whole);
}

}  // namespace PDF
