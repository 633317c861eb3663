// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/objects/object_ptr.h"

// What the font pass decides, for the copy of font dictionaries and of text to carry out.
namespace PDF {

class CEncoding;
class CFont;
class CFontProgram;
class CToUnicode;
class IToUnicode;

enum class TCIDToGIDState { NotDone, Normalized, Failed };

// What becomes of one font program. Several fonts may share the record.
class CFontDescRef {
 public:
  CFontDescRef();
  ~CFontDescRef();

  // Makes this the program that is written in place of the embedded one.
  void SetNewProgram(std::unique_ptr<CFontProgram> replacement);

  // The program whose glyphs the fonts use: the new one, or else the embedded one. May be null.
  CFontProgram* program = nullptr;
  std::unique_ptr<CFontProgram> newProgram;
  // The fonts of this record, in the order of the document's list.
  std::vector<CFont*> fonts;

  bool programChanged = false;
  // The program numbers its glyphs as the font's own program does.
  bool sameFont = true;
  bool standard14 = false;
  bool hadEmbeddedProgram = false;
  // The program was made to fit the encoding and widths of one font.
  bool tailored = false;
  // The program holds only some of the glyphs of the installed face that it was made from.
  bool isCutFromFace = false;
  bool simulateBold = false;
  TCIDToGIDState cidToGIDState = TCIDToGIDState::NotDone;
  // The glyphs that were added for CIDs, which all composite fonts of the record share.
  std::unordered_map<uint16_t, uint16_t> addedGlyphs;

  // FontUse bits.
  uint32_t uses = 0;
  // The Flags of the descriptor; 0 keeps them.
  uint32_t newFlags = 0;
  bool writeCIDSet = false;
  bool writeCharSet = false;

  // Made once for all fonts that are rebuilt.
  CObjectPtr outputDescriptor;
  // The copy of the input's descriptor has got the program.
  bool fontFileWritten = false;
};

// What becomes of one font and its codes. In a composite font, a code is a CID.
class CFontRef {
 public:
  // Besides a new code, a code may be remapped to this: it leaves the strings, and its advance stays ...
  static constexpr int32_t kRemoved = -1;
  // ... or to this: the glyph of `code` is drawn as an outline.
  static constexpr int32_t Marked(size_t code) { return -2 - static_cast<int32_t>(code); }
  static constexpr bool IsMarked(int32_t target) { return target < kRemoved; }
  static constexpr int32_t GetMarkedCode(int32_t target) { return -2 - target; }

  explicit CFontRef(CFont& owner);
  ~CFontRef();

  CFontProgram* GetProgram() const { return descRef ? descRef->program : nullptr; }
  // Whether the output font is a Type 0 font.
  bool IsWrittenAsComposite() const;

  bool IsUsed(size_t code) const { return usedCodes.empty() || (code < usedCodes.size() && usedCodes[code]); }
  // Goes back to the codes that the input shows.
  void TakeCodesFromFont();
  // Never shrinks.
  void Grow(size_t count);

  // The code itself without a map; kNoGlyph if it has none.
  uint16_t GetGlyph(size_t code) const;
  // Does nothing without a map.
  void SetGlyph(size_t code, uint16_t glyph);
  // An empty map stands for none. Any other is cut or filled up to the code count.
  void SetCodeToGlyph(std::span<const uint16_t> glyphs);
  // Where the names of the output encoding, or for a symbolic font the codes, lead in the program.
  std::vector<uint16_t> MapCodesByName(CFontProgram& program) const;

  bool IsRemapEnabled() const { return !codeRemap.empty(); }
  // The code itself where nothing is remapped.
  int32_t GetRemap(size_t code) const { return code < codeRemap.size() ? codeRemap[code] : static_cast<int32_t>(code); }
  void EnableRemap(bool enable);
  // A code that moves takes its Unicode text along.
  void RemapCode(size_t from, int32_t to);
  void RemoveCode(size_t code) { RemapCode(code, kRemoved); }
  void MarkCode(size_t code) { RemapCode(code, Marked(code)); }
  // The code stays in the font, but its glyph is drawn as an outline where no replacement text covers it.
  void MarkWhereUncovered(size_t code) {
    if (markedWhereUncovered.size() <= code) markedWhereUncovered.resize(code + 1);
    markedWhereUncovered[code] = 1;
  }
  bool IsMarkedWhereUncovered(size_t code) const {
    return code < markedWhereUncovered.size() && markedWhereUncovered[code] != 0;
  }

  // Replaces the encoding, with a ToUnicode map if the codes would otherwise change their meaning.
  void SetEncoding(std::unique_ptr<CEncoding> replacement);
  // Gives a code of the output font its text.
  void SetUnicode(size_t code, std::u16string_view text);

  CFont& font;
  CFontDescRef* descRef = nullptr;

  // Each table has at least this many entries, or is empty where there is none.
  size_t codeCount = 0;
  // By output code.
  std::vector<uint8_t> usedCodes;
  std::vector<uint16_t> codeToGlyph;
  // By input code. A correction is the width in the output less that in the input, in thousandths of text space.
  std::vector<int32_t> codeRemap;
  std::vector<int32_t> widthCorrections;
  // By input code: the glyphs that the codes found in the embedded program before the repair of its cmap changed the
  // subtable that they are looked up in; empty where the repair changed nothing.
  std::vector<uint16_t> glyphsBeforeCMapRepair;
  // By input code: the codes of MarkWhereUncovered.
  std::vector<uint8_t> markedWhereUncovered;
  // Input codes, by length and value, that show the glyph of a CID shared with codes of another text, and the CID of
  // their own that they take in the output so that each keeps its text.
  std::map<std::pair<uint8_t, uint32_t>, uint16_t> cidsOfSharedCodes;
  // Those CIDs begin here. The font's own program has no glyphs of theirs; the record has.
  size_t firstCIDOfSharedCodes = SIZE_MAX;

  // Replacements for those of the font. The map may refer to the encoding.
  std::unique_ptr<CEncoding> encoding;
  std::unique_ptr<CToUnicode> toUnicode;

  bool symbolic = false;
  // The simple font is written as a composite one whose CIDs are its codes.
  bool toCIDFont = false;
  // The font shows no visible text, and has lost its embedded program.
  bool programDropped = false;
  // None of its text is written.
  bool dropText = false;
  bool allCodesMarked = false;
};

// Those of the output font: what the font's record replaces them by, or else the font's own. Null for a CIDFont.
CEncoding* GetOutputEncoding(CFont& font);
IToUnicode* GetOutputUnicodeMap(CFont& font);
// The same map in a form that can be changed and written.
CToUnicode* GetOutputToUnicode(CFont& font);

// Null also once the font pass has dropped it.
CFontProgram* GetEmbeddedProgram(CFont& font);

}  // namespace PDF
