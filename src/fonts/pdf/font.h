// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry/rect.h"
#include "base/geometry/transform_matrix.h"
#include "fonts/formats/encodings/encoding.h"
#include "fonts/pdf/font_base.h"
#include "fonts/pdf/font_flags.h"
#include "fonts/programs/font_program.h"

namespace PDF {

class CCompoundFont;
class CFontDescriptor;
class CFontFile;
class CFontProgramTrueType;
class CFontRef;
class CToUnicode;

// The name without the "ABCDEF+" that marks a subset (ISO 32000-1, 9.6.4).
template <class Char>
constexpr std::basic_string_view<Char> WithoutSubsetTag(std::basic_string_view<Char> name) {
  constexpr size_t kTagLength = 6;
  return name.size() > kTagLength + 1 && name[kTagLength] == '+' ? name.substr(kTagLength + 1) : name;
}

// How a glyph is set in vertical writing (ISO 32000-1, 9.7.4.3), in thousandths of text space.
struct CVerticalMetrics {
  double w1y;
  double vx;
  double vy;

  bool operator==(const CVerticalMetrics&) const = default;
};

// A font dictionary. What is derived from it is worked out on first use and kept, whatever happens to the dictionary
// afterwards. Where an operation takes a code, a composite font takes a CID.
class CFont : public CFontBase {
 public:
  // The document's font object for the dictionary; null if it is no usable font.
  static CFont* Create(CDocument& document, const CObjectPtr& dictionary);

  ~CFont() override;

  // True for a Type 0 font and for its descendant.
  virtual bool IsComposite() const { return false; }
  // True for the descendant only.
  virtual bool IsCIDFont() const { return false; }
  virtual FontFormat GetFontProgramFormat() { return FontFormat::Type1; }
  bool IsSymbolic();
  bool IsSymbolicCached();
  // Overrules the answer of IsSymbolicCached; without a value it is worked out anew.
  void SetSymbolicState(std::optional<bool> symbolic) { m_symbolic = symbolic; }

  // Names. The first two include a subset tag.

  virtual std::string GetName();
  const std::u16string& GetNameW();
  std::u16string_view GetUntaggedNameW() { return WithoutSubsetTag<char16_t>(GetNameW()); }
  std::string GetNameUTF8();
  // The BaseFont of this dictionary as messages show it: UTF-8 as it is; other bytes of a composite font in the code
  // page that its CMap's ordering names, those of a simple font as Windows-1252. A byte that would show nothing, a
  // control character or one that no code page gives, is written #xx, as a PDF name escapes it.
  std::u16string GetReadableBaseFont();
  // Renames font, descriptor and program after the program's subset tag.
  void SetSubsetName();

  // Metrics, in glyph units.

  // From glyph units to text space.
  virtual double GetUnitsScale() { return kStandardUnitsScale; }
  virtual double GetWidth(uint16_t /*code*/) { return 0; }
  // One width for each code. GetWidth sees what is written into it.
  virtual std::span<double> GetWidths() { return {}; }
  // The width of a space, or a fair guess.
  virtual double GetDefaultWidth() { return 0; }
  virtual double GetAverageWidth() = 0;
  double GetAverageWidthCached();
  virtual double GetVerticalAdvance(uint16_t /*cid*/) { return 0; }
  virtual std::optional<CVerticalMetrics> GetVerticalMetrics(uint16_t /*cid*/) { return std::nullopt; }

  // Type 3 fonts.

  virtual CTransformMatrix GetFontMatrix() { return {}; }
  // The bounds of what the glyphs paint and of the origin; nothing if they have no area.
  virtual std::optional<CRect> GetFontBBox() { return std::nullopt; }
  // The decoded glyph procedure, or null. The stream is shared: rewind it.
  virtual ZEB::CStreamPtr GetCharProc(std::string_view /*glyphName*/) { return {}; }

  // Encoding and Unicode. A CIDFont has none of these; the Type 0 font above it has.

  virtual CEncoding* GetEncoding() { return nullptr; }
  // The font's ToUnicode map, or else its encoding.
  virtual IToUnicode* GetToUnicode() = 0;
  virtual CToUnicode* GetOrCreateToUnicode() = 0;
  // GetToUnicode, with its holes filled by guesses and from the private use area.
  IToUnicode* GetUnicodeMap();
  // A value for each of `count` codes that no code with another glyph shares and that is no control character; 0 where
  // there is none. The ToUnicode map is changed to match. `map` tells what the CIDs mean otherwise.
  std::vector<char16_t> AssignUnicodesSimple(size_t count);
  std::vector<char16_t> AssignUnicodesComposite(const IToUnicode& map, size_t count);

  // The program. All of these may be null.

  virtual CFontDescriptor* GetFontDescriptor() { return nullptr; }
  CFontFile* GetFontFileFromDescriptor();
  CFontProgram* GetFontProgramFromDescriptor();

  // Tables by code. They stay valid until SetCodeCount, and the glyph map until DropCodeToGIDMap.

  virtual size_t GetCodeCount();
  // kNoGlyph where a code has no glyph. Empty without a program, and in a composite font whose CIDs are glyph indexes.
  virtual std::span<const uint16_t> GetCodeToGIDMap();
  // The same for `count` codes and any program.
  std::vector<uint16_t> MapCodesToGlyphs(CFontProgram& program, size_t count);
  // How a non-symbolic simple font finds the glyphs of its codes: readers draw a code that the encoding leaves without
  // a name by its glyph in the cmap of a TrueType program while the font names neither WinAnsiEncoding nor
  // MacRomanEncoding nor Differences.
  CodeLookup GetLookupByName();
  // After a change of the program's cmap, the glyphs are looked up again.
  void DropCodeToGIDMap() { m_codeToGID.reset(); }
  // Zeroed on first use, and at least one byte long. Whoever shows text marks its codes here.
  std::span<uint8_t> GetUsedFlags();
  // As long as the used flags. The codes of text that the output draws: not those shown only in rendering mode 3, nor
  // only in appearances that the conversion empties.
  std::span<uint8_t> GetDrawnFlags();
  virtual void SetCodeCount(size_t oldCount, size_t newCount);

  // What validation and conversion note on the font.

  uint32_t GetFontFlags() const { return m_fontFlags; }
  // Whether any of these TFontFlag bits is set.
  bool HasFontFlag(uint32_t flags) const { return (m_fontFlags & flags) != 0; }
  void SetFontFlag(uint32_t flags) { m_fontFlags |= flags; }
  void ClearFontFlag(uint32_t flags) { m_fontFlags &= ~flags; }
  // Such a font keeps all its codes and glyphs, because a form may show any text with it.
  bool IsFullyEmbedded() const { return m_fullyEmbedded; }
  void SetFullyEmbedded(bool fullyEmbedded = true) { m_fullyEmbedded = fullyEmbedded; }
  // A face that an appearance took for the script of its text, which no form names, so that no other text is shown with
  // it: it keeps only the glyphs shown, also where it draws a field.
  bool ShowsOnlyItsText() const { return m_showsOnlyItsText; }
  void SetShowsOnlyItsText() { m_showsOnlyItsText = true; }
  // The converter's record of the font, which the converter owns.
  CFontRef* GetFontRef() const { return m_fontRef; }
  void SetFontRef(CFontRef* record) { m_fontRef = record; }

  // A font that was made for new text: its family, and the code page that it serves there.

  CCompoundFont* GetCompoundFont() const;
  int GetCodePage() const { return m_codePage; }
  void SetCompoundFont(CCompoundFont& family, int codePage);

 protected:
  static constexpr double kStandardUnitsScale = 0.001;

  CFont(CFontStore& store, CObjectPtr dictionary);

  virtual std::u16string DecodeName();
  // The code page of names that are not UTF-8, where the font says which.
  virtual std::optional<int> GetNameCodePage() { return std::nullopt; }
  // The code count that the program or the encoding suggests.
  size_t CountCodes();
  // What a typical glyph of such a font measures, in thousandths of an em.
  double GuessTypicalWidth();
  CFontDescriptor* ReadFontDescriptor();

  std::optional<size_t> m_codeCount;

 private:
  uint32_t GetDeclaredFlags() const;
  const CFontProgramTrueType* GetTrueTypeProgram();
  bool LacksUnicodeCMap();
  bool SelectsGlyphsByCode();
  static bool NamesCharacters(const CObjectPtr& encoding);
  bool TakesNamesOfEncodingDictionary(const CObjectPtr& encoding);
  bool TakesNamesThroughUnicodeCMap();
  bool FindsNamedGlyphsInUnicodeCMap(const CObjectPtr& encoding);
  bool TakesNamesThroughMacintoshCMap();
  bool KeepsGlyphsBelowTheSpace();

  CFontDescriptor* m_descriptor = nullptr;
  std::optional<std::vector<uint16_t>> m_codeToGID;
  std::vector<uint8_t> m_usedFlags;
  std::vector<uint8_t> m_drawnFlags;
  std::u16string m_wideName;
  std::optional<bool> m_symbolic;
  std::optional<double> m_averageWidth;
  std::optional<std::unique_ptr<CToUnicode>> m_guesser;

  uint32_t m_fontFlags = 0;
  bool m_fullyEmbedded = false;
  bool m_showsOnlyItsText = false;
  CFontRef* m_fontRef = nullptr;

  ZEB::CObjectPtr<CCompoundFont> m_compoundFont;
  int m_codePage = 0;
};

}  // namespace PDF
