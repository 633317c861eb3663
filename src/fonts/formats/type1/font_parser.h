// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "fonts/formats/postscript/parser.h"

namespace PFB {

// Runs the PostScript of a Type 1 font, whose eexec section has been decrypted.
class CParser final : public PS::CParser {
 public:
  using PS::CParser::CParser;

  // The dictionary that was last given to `definefont`, or null.
  const PDF::CObjectPtr& GetDefinedFont() const { return m_definedFont; }

  // The font that readers of font programs find by its keys where it is not the one that the PostScript defines, or
  // null. Where the PostScript defines no font with glyphs, that is the dictionary that the clear text hands to the
  // encrypted part, with the first Private dictionary, Subrs array and CharStrings dictionary that the program makes;
  // where the program makes a second Subrs array, it is the defined font with the first.
  PDF::CObjectPtr GetFontFoundByKeys() const;

  // Whether the program defines one glyph twice. The first definition is kept, which readers draw.
  bool HasRepeatedGlyph() const { return m_hasRepeatedGlyph; }

 private:
  void Reset() override;
  // One for the whole program, as in PostScript: a font keeps the answer of its resolution test there.
  PDF::CObjectPtr UserDict() override;
  bool ExecuteOperator(PS::Token kind, std::string_view name) override;
  bool ExecuteArithmetic(PS::Token kind);
  bool ExecuteName(std::string_view name);
  bool ReadBinaryString();
  void MadeAfterName(std::string_view name, const PDF::CObjectPtr& composite) override;
  // Whether the last CharStrings dictionary made is not the first and holds glyphs.
  bool HasLaterCharStrings() const;

  PDF::CObjectPtr m_fontDirectory;
  PDF::CObjectPtr m_definedFont;
  PDF::CObjectPtr m_userDict;
  PDF::CObjectPtr m_fontAtEexec;
  // The first of each that the program makes.
  struct {
    PDF::CObjectPtr privateDict, subrs, charStrings;
  } m_first;
  PDF::CObjectPtr m_lastCharStrings;
  // A CharStrings dictionary besides the first and the last held glyphs.
  bool m_hasOtherCharStrings = false;
  bool m_hasRunDefineFont = false;
  bool m_hasDefinedNoName = false;
  bool m_hasRepeatedGlyph = false;
};

}  // namespace PFB
