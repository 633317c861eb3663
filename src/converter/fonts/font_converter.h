// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/walk_guards.h"
#include "converter/fonts/font_records.h"

namespace PDF {

class CConverter;

// The copies of a Type 3 font that is no indirect object, each with the resources that its glyphs were copied with,
// in the order in which they were made; their positions by a hash of those resources, and the one that each resources
// object met so far was given.
struct CDirectType3Copies {
  std::vector<std::pair<CObjectPtr, CObjectPtr>> copies;
  std::unordered_map<size_t, std::vector<size_t>> byResources;
  std::unordered_map<CObjectPtr, size_t> byObject;
};

// An encoding through which simple fonts read a program, as the glyph names of its codes, with the copy of the program
// that they read, its descriptor, and whether they read it as symbolic fonts.
struct CProgramReading {
  std::vector<std::string> glyphNames;
  CObjectPtr descriptor;
  CObjectPtr fontFile;
  bool symbolic = false;
};

// What the copy of one font leaves for that of another.
struct CFontCopyState {
  // The font whose dictionary is being copied.
  CFont* font = nullptr;
  // Whether subsetting has dropped anything, for each program that it was tried on.
  std::unordered_map<const CFontProgram*, bool> subsetPrograms;
  // The Type 3 fonts whose glyphs are being copied, and the copies of those that are no indirect objects.
  ZEB::CVisitedSet<const CFont*> type3Path;
  std::unordered_map<const CFont*, CDirectType3Copies> directType3Fonts;
  // For each TrueType font file of the input, by its object number, the encodings through which simple fonts read it.
  std::unordered_map<int, std::vector<CProgramReading>> programReadings;
  // For each descriptor of the output, by its object number, the record whose program was written into it.
  std::unordered_map<int, const CFontDescRef*> writersOfDescriptors;
};

// Decides, before the copy, what becomes of each font, and keeps the records of that for the copy.
class CFontConverter {
 public:
  explicit CFontConverter(CConverter& converter);
  ~CFontConverter();

  // The font pass. Throws if a font cannot be made to conform.
  void ConvertFonts();
  // After the output is closed and before the input is. May be repeated.
  void Reset();

  CConverter& GetConverter() const { return m_converter; }
  // The simple and Type 0 fonts of the input, in the order in which the analysis met them.
  std::span<CFont* const> GetTextFonts() const { return m_fonts; }
  // Those with the same descriptor as this font; none if it has no descriptor.
  std::span<CFont* const> GetFontsOfDescriptor(CFont& font) const;
  // Those whose descriptor is this dictionary of the input, whatever their encoding.
  std::span<CFont* const> GetFontsOfDictionary(const CObjectPtr& descriptor) const;
  // The records of all fonts that end up with this program.
  std::span<CFontRef* const> GetRecordsOfProgram(const CFontProgram& program) const;

  // Makes the record if the font has none.
  CFontRef& GetFontRef(CFont& font);
  CFontDescRef& AddProgramRecord();
  // Takes an embedded program away from the input before it is cut down. The input will read it anew if asked.
  void DetachProgram(CFont& font, const CFontProgram& program);

  CFontCopyState& GetCopyState() { return m_copyState; }

 private:
  template <class Key, class Value>
  using TIndex = std::unordered_map<Key, std::vector<Value>>;

  void IndexFonts();
  void DropUnreadableText();
  void ReportFontsWithoutCMap();
  void ReportFontsWithoutDescendant();
  void ReportDamagedTextMaps();
  void ReportFontsReadAsStreams();
  void ReportType0FontsOfAnotherSubtype();
  void ReportUncertainCIDsOfMetrics();
  void ReportCodesBeyondCIDLimit();
  void ReportType3FontsWithoutEncoding();
  void ReportFontsNamingStandardEncoding();
  void UniteFindings();
  void ShareRewrittenPrograms();
  void ShareUsedCodes();
  void DropInvisiblePrograms();
  void DropProgram(CFontRef& record);
  void GuessUnicodeFromGlyphNames();
  void SettleSharedPrograms();
  void SettleDescriptors();
  void SettleDescriptorFlags(CFont& font, bool symbolic);

  CConverter& m_converter;

  std::vector<CFont*> m_fonts;
  TIndex<const void*, CFont*> m_fontsByDescriptor;
  TIndex<CObjectPtr, CFont*> m_fontsByDictionary;
  TIndex<const CFontProgram*, CFontRef*> m_recordsByProgram;

  std::vector<std::unique_ptr<CFontRef>> m_fontRecords;
  // What the repair of a cmap left for the record of a font that has none yet.
  std::unordered_map<const CFont*, std::vector<uint16_t>> m_glyphsBeforeCMapRepair;
  std::vector<std::unique_ptr<CFontDescRef>> m_programRecords;
  std::vector<std::unique_ptr<CFontProgram>> m_detachedPrograms;
  CFontCopyState m_copyState;
};

}  // namespace PDF
