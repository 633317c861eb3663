// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <utility>

#include "base/trace.h"
#include "fonts/formats/encodings/cmap_syntax.h"
#include "fonts/formats/encodings/embedded_cmap_encoding.h"
#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/formats/postscript/scanner.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {
namespace {

constexpr std::string_view kComponent = "ToUnicode CMap";

// A range costs a lookup for each of its codes unless the encoding is an identity. No sound map comes near this many.
constexpr size_t kMaxTranslatedCodes = size_t{64} << 16;
// Of a literal name, as much as usecmap looks at.
constexpr size_t kMaxRememberedName = 79;

// The "Japan1" of "Adobe-Japan1-UCS2".
std::optional<std::string_view> OrderingOf(std::string_view cmapName) {
  const size_t dash = cmapName.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  cmapName.remove_prefix(dash + 1);
  return cmapName.substr(0, cmapName.find('-'));
}

// Fills a map from the blocks of a ToUnicode CMap and passes over everything else. A token that does not fit ends its
// block.
class CToUnicodeReader {
 public:
  CToUnicodeReader(CToUnicode& map, std::span<const uint8_t> program, const CEncoding& encoding, TCodeLengths lengths)
      : m_map(map),
        m_scanner(program),
        m_encoding(encoding),
        m_strict(lengths == TCodeLengths::Strict),
        m_identity(encoding.IsIdentity()),
        m_codeLength(encoding.GetMaxCodeLength()),
        m_keyLimit(encoding.GetCodeCount() != 0 ? encoding.GetCodeCount() : kMaxCID + 1) {}

  // False if the map cannot be trusted at all.
  bool Read() {
    std::string lastLiteral;
    while (m_scanner.NextToken()) {
      if (std::exchange(m_endsBlockEarly, false)) m_map.SetEndsABlockEarly();
      if (m_scanner.GetKind() == PS::Token::LiteralName) {
        lastLiteral = m_scanner.GetName().substr(0, kMaxRememberedName);
      }
      if (m_scanner.GetKind() != PS::Token::ExecutableName) continue;

      const std::string_view name = m_scanner.GetName();
      if (name == "usecmap") {
        if (const auto ordering = OrderingOf(lastLiteral)) m_map.SetCollection(CCJKTables::FindOrdering(*ordering));
      } else if (name == "begincodespacerange") {
        if (!ReadNextCode(m_scanner) || !ReadNextCode(m_scanner)) break;
        m_scanner.NextToken();
      } else if (name == "beginbfchar" || name == "begincidchar") {
        ReadCharacters();
      } else if (name == "beginbfrange" || name == "begincidrange") {
        if (!ReadRanges()) return false;
      } else if (name == "endcmap") {
        break;
      }
    }
    return true;
  }

 private:
  static constexpr const char* kBlockEnds[] = {"endbfchar", "endcidchar", "endbfrange", "endcidrange"};

  // The first token that is no code, or no text where one stands, ends the block; one other than its end name, where
  // the program goes on, leaves the entries after it unread.
  void ReadCharacters() {
    while (const std::optional<CCodeToken> code = ReadNextCode(m_scanner)) {
      m_scanner.NextToken();
      if (!ReadText()) return NoteBlockEnd();
      AddCharacter(*code);
    }
    NoteBlockEnd();
  }

  // Where the program ends with the entry, as where it was cut short, no entry follows that it leaves unread.
  void NoteBlockEnd() {
    m_endsBlockEarly =
        std::ranges::none_of(kBlockEnds, [this](const char* end) { return IsAtKeyword(m_scanner, end); });
  }

  bool ReadRanges() {
    while (const std::optional<CCodeToken> low = ReadNextCode(m_scanner)) {
      const std::optional<CCodeToken> high = ReadNextCode(m_scanner);
      if (!high) break;
      // A high code written with another number of bytes than the low one ("<42> <0043>") still ends the range at its
      // value, as readers take it; refusing the whole map for it would lose the text of every other entry.

      m_scanner.NextToken();
      if (m_scanner.GetKind() == PS::Token::ArrayBegin) {
        ReadTextArray(*low, high->value);
      } else if (!ReadText()) {
        break;
      } else if (m_identity) {
        AddIdentityRange(*low, high->value);
      } else if (!AddTranslatedRange(*low, high->value)) {
        return false;
      }
    }
    NoteBlockEnd();
    return true;
  }

  // The first token that is no string closes the array, whatever it is, and the block goes on after it.
  void ReadTextArray(CCodeToken low, uint16_t high) {
    for (size_t code = low.value; m_scanner.NextToken() && m_scanner.GetKind() == PS::Token::String; ++code) {
      if (code <= high && ReadText()) AddCharacter(Advance(low, code - low.value));
    }
  }

  // Takes the current token as m_text: an integer, or a string in UTF-16BE whose odd last byte is a unit of its own.
  bool ReadText() {
    m_text.clear();
    if (m_scanner.GetKind() == PS::Token::Integer) {
      m_text.push_back(static_cast<char16_t>(m_scanner.GetInteger()));
      return true;
    }
    if (m_scanner.GetKind() != PS::Token::String) return false;

    constexpr size_t kMaxBytes = 2 * IToUnicode::kMaxTextLength;
    const std::string_view bytes = m_scanner.GetString();
    if (bytes.size() > kMaxBytes) ZEB::TraceError(kComponent, "Unicode string too long (%d).", bytes.size() / 2);
    for (size_t i = 0; i < std::min(bytes.size(), kMaxBytes); i += 2) {
      char16_t unit = 0;
      for (const uint8_t byte : bytes.substr(i, 2)) unit = static_cast<char16_t>(unit << 8 | byte);
      m_text.push_back(unit);
    }
    // Beside other units a unit 0 is nothing that a reader shows ("\0X" reads "X"), and the map's texts end at the
    // first one; alone it takes the code's text away.
    if (std::ranges::any_of(m_text, [](char16_t unit) { return unit != 0; })) std::erase(m_text, u'\0');
    return true;
  }

  void AddCharacter(CCodeToken code, bool isRange = false) {
    if (const std::optional<uint16_t> key = FindKey(code)) AddText(*key, *key, isRange);
  }

  void AddText(uint16_t first, uint16_t last, bool isRange) {
    if (isRange && m_text.empty()) {
      m_map.AddEmptyRange(first, last);
    } else {
      m_map.AddRange(first, last, m_text);
    }
  }

  void AddIdentityRange(CCodeToken low, uint16_t high) {
    if (FindKey(low)) AddText(low.value, static_cast<uint16_t>(std::min<size_t>(high, m_keyLimit - 1)), true);
  }

  bool AddTranslatedRange(CCodeToken low, uint16_t high) {
    for (size_t code = low.value; code <= high; ++code) {
      if (++m_translatedCodes > kMaxTranslatedCodes) return false;
      AddCharacter(Advance(low, code - low.value), true);
      if (!AdvanceText(m_text, 1) && code < high) ZEB::TraceError(kComponent, "Unicode overflow");
    }
    return true;
  }

  static CCodeToken Advance(CCodeToken code, size_t by) {
    return {static_cast<uint16_t>(code.value + by), code.length, static_cast<uint32_t>(code.whole + by)};
  }

  std::optional<uint16_t> FindKey(CCodeToken code) const {
    uint32_t key = code.value;
    if (m_identity) {
      if (m_strict && code.length != m_codeLength) return std::nullopt;
    } else if (code.IsLong() && m_encoding.HasLongCodes()) {
      key = m_encoding.GetLongCID(code.whole, code.length);
      if (!IsMappedCID(key)) return std::nullopt;
    } else {
      const bool isOneByte = code.length == 1;
      key = isOneByte ? FindAsOneByte(code.value) : m_encoding.GetCID2(code.value);
      if (!IsMappedCID(key) && !m_strict) key = isOneByte ? m_encoding.GetCID2(code.value) : FindAsOneByte(code.value);
      if (!IsMappedCID(key)) return std::nullopt;
    }
    if (key >= m_keyLimit) return std::nullopt;
    return static_cast<uint16_t>(key);
  }

  uint32_t FindAsOneByte(uint16_t code) const {
    return code <= UINT8_MAX ? m_encoding.GetCID1(static_cast<uint8_t>(code)) : kNoCode;
  }

  CToUnicode& m_map;
  PS::CScanner m_scanner;
  const CEncoding& m_encoding;
  const bool m_strict;
  const bool m_identity;
  const size_t m_codeLength;
  const size_t m_keyLimit;
  std::u16string m_text;
  // The last character or range block ended at an entry it could not read, and not at its end name.
  bool m_endsBlockEarly = false;
  size_t m_translatedCodes = 0;
};

void GiveCIDsTheirCodes(CToUnicode& map, const CCMapRanges& ranges) {
  for (const CodeRanges cids : {ranges.oneByteCIDs, ranges.twoByteCIDs}) {
    for (const CCodeRange& range : cids) {
      const char16_t code = range.first;
      map.AddRange(range.value, range.ValueAt(range.last), {&code, 1});
    }
  }
}

// The map that reads each code as its own Unicode value.
std::unique_ptr<CToUnicode> CreateIdentityMap(const CEncoding& encoding) {
  auto map = std::make_unique<CToUnicode>(&encoding);
  if (const auto* standard = dynamic_cast<const CStandardCMapEncoding*>(&encoding)) {
    for (const CPredefinedCMap* cmap : std::views::reverse(standard->GetChain())) {
      GiveCIDsTheirCodes(*map, cmap->GetRanges());
    }
  } else if (const auto* embedded = dynamic_cast<const CEmbeddedCMapEncoding*>(&encoding)) {
    GiveCIDsTheirCodes(*map, embedded->GetRanges());
  } else {
    ZEB::TraceError(kComponent, "Non standard Identity ToUnicode not implemented for encoding type.");
  }
  return map;
}

}  // namespace

std::unique_ptr<CToUnicode> CToUnicode::Create(const CObjectPtr& entry, const CEncoding* encoding,
                                               TCodeLengths lengths) {
  if (!encoding) return nullptr;
  if (entry.IsStream()) {
    const auto program = ReadCMapProgram(entry);
    return program ? Parse(*program, *encoding, lengths) : nullptr;
  }
  return entry.GetName().starts_with("Identity") ? CreateIdentityMap(*encoding) : nullptr;
}

std::unique_ptr<CToUnicode> CToUnicode::Parse(std::span<const uint8_t> program, const CEncoding& encoding,
                                              TCodeLengths lengths) {
  auto map = std::make_unique<CToUnicode>(&encoding);
  if (!CToUnicodeReader(*map, program, encoding, lengths).Read()) return nullptr;
  return map;
}

}  // namespace PDF
