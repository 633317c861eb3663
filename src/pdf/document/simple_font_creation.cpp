// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/simple_font_creation.h"

#include "base/ascii.h"
#include "base/unicode.h"
#include "fonts/formats/encodings/encoding_tables.h"
#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_builder.h"
#include "pdf/objects/conversions.h"

namespace PDF {
namespace {

// Makes Type1 fonts for a document, with the encoding, widths and descriptor they need.
// CreateSimpleFont first looks among the fonts already made, then builds a dictionary, gives it
// its Encoding and creates the font from it. From the PDF 2.0 compliance code upwards, a standard
// font also gets widths and a descriptor, both drawn from its metrics. Encoding dictionaries are
// kept apart from the fonts, so fonts with different names can share one.
constexpr int kLastCode = 255;

// Only codes that differ from WinAnsi get an entry, as the dictionary names that as its
// BaseEncoding. If the encoding has Adieresis at 128, where WinAnsi has Euro, 128 is added; an A
// at 65 is not. A code without a glyph name, or with .notdef, is left out too and so falls back to
// the WinAnsi glyph.
CObjectPtr MakeDifferencesFromWinAnsi(const CEncoding& encoding) {
  CDifferences differences;
  for (int code = 1; code <= kLastCode; ++code) {
    const auto byte = static_cast<uint8_t>(code);
    const std::string_view name = encoding.GetGlyphName(byte);
    if (name.empty() || name == ".notdef" || name == GetPredefinedGlyphName(TPredefinedEncoding::WinAnsi, byte))
      continue;
    differences.Add(code, name);
  }
  return differences.GetArray();
}

void AddWidths(CFont& font) {
  const CEncoding* encoding = font.GetEncoding();
  int first = 0;
  int last = 0;
  for (int code = 1; encoding && code <= kLastCode; ++code) {
    if (encoding->GetGlyphName(static_cast<uint8_t>(code)).empty()) continue;
    // Code 0 is never examined, so 0 can stand for "none found yet".
    if (first == 0) first = code;
    last = code;
  }
  // Both ends are included: names from 32 to 251 give 220 widths. Unnamed codes between them keep
  // their place, since a reader finds a width by code minus FirstChar.
  const CObjectPtr widths = MakeRealArray(font.GetWidths().subspan(first, last - first + 1));
  font.AddEntry("FirstChar", MakeInteger(first));
  font.AddEntry("LastChar", MakeInteger(last));
  font.AddEntry("Widths", widths);
}

}  // namespace

CObjectPtr MakeStandardFontDescriptor(const CObjectPtr& fontName, const CStandardFont& metrics, uint32_t flags,
                                      double missingWidth) {
  const auto& [left, bottom, right, top] = metrics.fontBBox;
  return MakeDictionary({
      {"Type", MakeName("FontDescriptor")},
      {"FontName", fontName},
      {"FontWeight", MakeInteger(metrics.weight)},
      {"Flags", MakeInteger(flags)},
      {"FontBBox", MakeRectArray({left, bottom, right, top})},
      {"ItalicAngle", MakeReal(metrics.italicAngle)},
      {"Ascent", MakeReal(metrics.ascent)},
      {"Descent", MakeReal(metrics.descent)},
      {"CapHeight", MakeReal(metrics.capHeight)},
      {"StemV", MakeReal(metrics.stemV)},
      {"MissingWidth", MakeReal(missingWidth)},
  });
}

// Lower case makes names that differ only in case share one font: "Helvetica" and "helvetica" give
// the same key.
std::u16string GetCreatedFontKey(std::u16string_view name, std::string_view encoding) {
  return ZEB::ToLower(std::u16string(name) + u'-' + ZEB::Latin1ToWide(encoding));
}

CObjectPtr GetEncodingEntry(CFile& file, CDocument::TObjectMap& dictionaries, std::string_view encoding) {
  if (encoding.empty()) return {};
  if (encoding == kWinAnsiEncoding || encoding == "MacRomanEncoding") return MakeName(encoding);
  if (const CObjectPtr known = CDocument::FindCachedFont(dictionaries, encoding)) return known;
  return dictionaries[std::string(encoding)] = file.CreateIndirectObject(MakeDictionary({
             {"Type", MakeName("Encoding")},
             {"Differences", MakeDifferencesFromWinAnsi(*CEncoding::CreateByName(encoding))},
             {"BaseEncoding", MakeName(kWinAnsiEncoding)},
         }));
}

CFont* CDocument::CreateSimpleFont(std::u16string_view name, std::string_view encoding) {
  const std::u16string key = GetCreatedFontKey(name, encoding);
  if (const auto known = m_createdFonts.find(key); known != m_createdFonts.end()) return known->second;

  const CObjectPtr dictionary = m_file->CreateIndirectObject(
      MakeDictionary({{"Type", MakeName("Font")}, {"Subtype", MakeName("Type1")}, {"BaseFont", MakeName(name)}}));
  // The entry must be in place before CFont::Create, which builds the font from this dictionary.
  if (const CObjectPtr entry = GetEncodingEntry(*m_file, m_encodingDictionaries, encoding))
    dictionary.AddEntry("Encoding", entry);
  CFont* font = CFont::Create(*this, dictionary);
  // A failure is not remembered, so the next call with the same name tries again.
  if (!font) return nullptr;

  // ISO 32000-2, 9.6.2.2: the standard fonts are no longer exempt from stating their metrics.
  if (const CStandardFont* metrics = FindStandardFont(name); metrics && GetComplianceCode() >= ePDF20) {
    // The widths are read from the created font, so this cannot move ahead of its creation.
    AddWidths(*font);
    dictionary.AddEntry("FontDescriptor", m_file->CreateIndirectObject(MakeStandardFontDescriptor(
                                              dictionary["BaseFont"], *metrics, metrics->flags, font->GetWidth(0))));
  }
  return m_createdFonts[key] = font;
}

CFont* CDocument::GetDefaultFont() {
  if (!m_defaultFont) m_defaultFont = CreateSimpleFont(u"Helvetica", kWinAnsiEncoding);
  return m_defaultFont;
}

}  // namespace PDF
