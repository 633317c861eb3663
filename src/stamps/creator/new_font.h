// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/formats/encodings/cjk_tables.h"
#include "fonts/programs/font_program.h"
#include "stamps/creator.h"

namespace PDF {

// The program of a font that is being made, and the caller's wishes as far as that program can grant them.
struct CNewFont {
  // Nothing if the data is no font program.
  static std::optional<CNewFont> Plan(ZEB::IByteStream& data, std::u16string_view faceName, std::string_view encoding,
                                      CFontWishes wishes);

  // An embedded font gets an empty stream for its program.
  CObjectPtr CreateDescriptor(CFile& file) const;
  // The FontUse bit.
  uint32_t GetUse() const;

  std::unique_ptr<CFontProgram> program;
  std::u16string name;
  // Null for a simple font, which has the encoding instead.
  const CPredefinedCMap* cmap = nullptr;
  std::string_view encoding;
  bool subset = false;
  bool embed = false;
  bool isSymbolic = false;
  bool isCompound = false;
  // Of a composite font. A bare CID-keyed program has no Unicode, so they are taken before it becomes one.
  std::vector<char16_t> glyphUnicodes;
  CCodeRangeMap unicodeToGlyph;
  CCodeRangeMap glyphToUnicode;
  bool hasUnicodeRanges = false;
  // By glyph index; a CID-keyed program made of a program with a cmap keeps those as its CIDs.
  std::vector<CCodePointRange> supplementaryGlyphs;
};

bool IsIdentityCMap(const CPredefinedCMap& cmap);

// Completes the glyph usage of the font's program, gives its subset name to the program and the descriptor, and returns
// it.
std::u16string NameSubset(CFont& font, CFontProgram& program);

// Reduces the program to the glyphs that its font uses, with only the subroutines that those glyphs call: the
// subroutines of a CJK face are most of its bytes, and nothing is added to a font once it is completed.
void SubsetToUsedGlyphs(CFontProgram& program, uint32_t use);

}  // namespace PDF
