// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/formats/encodings/code_range_map.h"
#include "fonts/formats/postscript/parser.h"

namespace PDF {

// Runs a CMap program to see whether it is well-formed: it refuses every operator that such a program may not use.
// The program is sound if Parse succeeds and it has defined a resource.
class CCMapProgramParser : public PS::CParser {
 public:
  // The input must outlive the parser.
  explicit CCMapProgramParser(std::span<const uint8_t> input) : CParser(input) {}

  // The dictionary that the program handed to `defineresource`; empty if it never got there.
  const CObjectPtr& GetDefinedResource() const { return m_resource; }
  const std::string& GetUseCMapName() const { return m_useCMap; }

 protected:
  bool ExecuteOperator(PS::Token kind, std::string_view name) override;

 private:
  CObjectPtr m_resource;
  std::string m_useCMap;
};

// Checks the CMap of a composite font and collects its ranges as they are written, reversed and overlapping ones too.
class CCMapParser final : public CCMapProgramParser {
 public:
  struct RangesByLength {
    std::vector<CCodeRange> oneByte;
    std::vector<CCodeRange> twoByte;
  };

  using CCMapProgramParser::CCMapProgramParser;

  // The value of each range is its first code.
  const RangesByLength& GetCodeSpaces() const { return m_codeSpaces; }
  const RangesByLength& GetMappings() const { return m_mappings; }

 protected:
  bool ExecuteOperator(PS::Token kind, std::string_view name) override;

 private:
  struct Block;

  bool ReadBlock(const Block& block);
  bool ReadEntry(const Block& block);

  RangesByLength m_codeSpaces;
  RangesByLength m_mappings;
};

// Checks a ToUnicode CMap: each block holds as many entries as its count says, each made of code strings and
// Unicode strings. A reader that trusts the counts, as readers may, would otherwise lose mappings.
class CToUnicodeParser final : public CCMapProgramParser {
 public:
  using CCMapProgramParser::CCMapProgramParser;

  // Whether an entry gives a code the single unit 0, U+FEFF or U+FFFE, which says that the code has no text: the map
  // is sound, but not where PDF/A asks for the text of every code (ISO 19005-2, 6.2.11.7.2).
  bool GivesCodeNoText() const { return m_givesCodeNoText; }
  // Whether the text of an entry holds one of those units beside others, which no reader shows: ISO 19005-2,
  // 6.2.11.7.2 forbids it, and a map written anew leaves it out.
  bool HidesUnits() const { return m_hidesUnits; }

 protected:
  bool ExecuteOperator(PS::Token kind, std::string_view name) override;

 private:
  using EntryReader = bool (CToUnicodeParser::*)();

  bool ReadBlock(std::string_view endName, EntryReader readEntry);
  bool ReadCodeSpace();
  bool ReadCharacter();
  bool ReadRange();
  bool AcceptsText(std::string_view text, uint64_t rise = 0);

  bool m_givesCodeNoText = false;
  bool m_hidesUnits = false;
};

}  // namespace PDF
