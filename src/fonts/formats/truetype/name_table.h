// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/formats/truetype/platform.h"
#include "fonts/formats/truetype/table.h"

namespace TTF {

enum TNameID : uint16_t {
  eNameCopyright,
  eNameFamily,
  eNameStyle,
  eNameUniqueID,
  eNameFull,
  eNameVersion,
  eNamePostScript,
};

struct CNameRecord {
  // The text as Unicode; nothing for the encodings that cannot be read.
  std::optional<std::u16string> Decode() const;
  bool IsEnglish() const;

  uint16_t platformID = 0;
  uint16_t encodingID = 0;
  uint16_t languageID = 0;
  uint16_t nameID = 0;
  // For the Macintosh platform, each unit holds one byte of the file.
  std::u16string text;
};

// The names under which a face is known.
struct CFontNames {
  // Whether `name` is the main name or one of the others, blanks aside.
  bool Matches(std::u16string_view name) const;

  std::u16string family;
  std::u16string style;
  // The PostScript name, or else the best of the rest.
  std::u16string main;
  std::vector<std::u16string> others;
};

std::u16string WithoutBlanks(std::u16string_view name);

// The naming table.
class CName : public CTable {
 public:
  bool Write(CTTF& font) override;
  bool Read(CTTF& font) override;

  // Appends an English record with encoding 0.
  void AddRecord(uint16_t platformID, uint16_t nameID, std::u16string_view text);
  // The first US English string of that kind, or null.
  const std::u16string* FindString(uint16_t nameID, uint16_t platformID) const;
  // Nothing when the table holds no usable name.
  std::optional<CFontNames> GetFontNames() const;

  std::vector<CNameRecord> records;

 private:
  std::u16string GetStyleName() const;
};

}  // namespace TTF
