// SPDX-License-Identifier: Apache-2.0
// The parts from which the dictionaries of new fonts are made.

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/programs/font_program.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

inline constexpr std::string_view kWinAnsiEncoding = "WinAnsiEncoding";
inline constexpr std::string_view kIdentityH = "Identity-H";

int RoundWidth(double width);
// A glyph that the program lacks counts as glyph 0.
int GetRoundedWidth(CFontProgram& program, size_t glyph);

// All entries up to StemH.
CObjectPtr MakeFontDescriptor(CFontProgram& program, std::u16string_view fontName);

// Without Encoding and the widths.
CObjectPtr MakeSimpleFont(const CFontProgram& program, std::u16string_view fontName, const CObjectPtr& descriptor);
// Sets FirstChar, LastChar and Widths.
void SetWidths(const CObjectPtr& simpleFont, int firstCode, int lastCode, const std::function<int(int code)>& getWidth);

// Collects a Differences array from ascending codes.
class CDifferences {
 public:
  void Add(int code, std::string_view glyphName);
  const CObjectPtr& GetArray() const { return m_array; }
  // A direct encoding dictionary over WinAnsiEncoding.
  CObjectPtr MakeEncoding() const;

 private:
  CObjectPtr m_array = MakeArray();
  int m_nextCode = -1;
};

// The W array for the CIDs below `count`. It leaves out those without a width, and those of the default width.
CObjectPtr MakeCIDWidths(size_t count, int defaultWidth, const std::function<std::optional<int>(size_t cid)>& getWidth);

struct CCompositeFontParts {
  std::u16string_view fontName;
  std::string_view cmapName;
  std::string_view ordering;
  CObjectPtr descriptor;
  int defaultWidth;
  CObjectPtr widths;
  // Makes the ToUnicode stream after the descendant and before the Type 0 font, which names it last.
  std::function<CObjectPtr()> makeToUnicode = {};
};

// A Type 0 font and its descendant, as new objects of the file.
CObjectPtr CreateCompositeFont(CFile& file, const CFontProgram& program, const CCompositeFontParts& parts);

// Maps consecutive two-byte codes to consecutive values, within one block of 256 of either. 0 stands for no value.
CCodeRangeMap CollectUnicodeRanges(std::span<const char16_t> unicodes);
// A code whose text is a character beyond the Basic Multilingual Plane.
struct CSupplementaryText {
  uint16_t code;
  char32_t codePoint;
};

// A new stream with a ToUnicode CMap of these ranges, and of the codes that stand for characters beyond the Basic
// Multilingual Plane (written as surrogate pairs), over a code space of two-byte codes that holds the first
// `codeCount` codes.
CObjectPtr CreateToUnicodeCMap(CFile& file, CodeRanges ranges, std::u16string_view name, size_t codeCount,
                               std::span<const CSupplementaryText> supplementary = {});
// Writes the font's own Unicode map as its ToUnicode entry, or removes the entry if that fails.
void WriteOwnToUnicode(CFont& font, const CCMapWriteOptions& options = {});

}  // namespace PDF
