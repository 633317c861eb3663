// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/difference_encoding.h"
#include "fonts/formats/encodings/embedded_cmap_encoding.h"
#include "fonts/formats/encodings/encoding.h"
#include "fonts/formats/encodings/intrinsic_encoding.h"
#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/font.h"

namespace PDF {
namespace {

bool HasIntrinsicEncoding(CFont& font) {
  if (font.GetFontProgramFormat() == FontFormat::TrueType) return font.IsSymbolicCached();
  CFontProgram* program = font.GetFontProgramFromDescriptor();
  return program && !program->GetEncoding().empty();
}

// Whether a font without an encoding of its own takes WinAnsiEncoding: a nonsymbolic TrueType font whose program is
// embedded. ISO 32000-1, 9.6.6.4 fills its table from StandardEncoding, but MuPDF shows and extracts its codes as
// WinAnsiEncoding, as poppler extracts them ("\351" as e acute, not O slash); without a program they differ. An
// OpenType program of CFF outlines finds its glyphs by name, and readers name its codes by StandardEncoding, as they
// do for the Type 1 font that it is.
bool TakesWinAnsiCodes(CFont& font) {
  if (font.GetFontProgramFormat() != FontFormat::TrueType || font.IsSymbolicCached()) return false;
  const CFontProgram* program = font.GetFontProgramFromDescriptor();
  return program && program->GetFormat() == FontFormat::TrueType;
}

}  // namespace

std::unique_ptr<CEncoding> CEncoding::Create(const CObjectPtr& entry, CFont* font, TEncodingKind kind) {
  if (entry.IsName()) {
    if (kind == TEncodingKind::Simple && !IsSimpleFontEncodingName(entry.GetName())) return nullptr;
    return CreateByName(entry.GetName(), kind);
  }
  if (!entry.IsDictionary()) return nullptr;
  if (kind == TEncodingKind::CMap) return std::make_unique<CEmbeddedCMapEncoding>(entry);
  return std::make_unique<CDifferenceEncoding>(entry, font);
}

bool CEncoding::IsSimpleFontEncodingName(std::string_view name) {
  return name == "WinAnsiEncoding" || name == "MacRomanEncoding" || name == "MacExpertEncoding";
}

bool CEncoding::NamesSimpleFontEncoding(const CObjectPtr& entry) {
  return entry.IsName() && IsSimpleFontEncodingName(entry.GetName());
}

bool CEncoding::IsReadAsNone(const CObjectPtr& entry) {
  if (entry.IsDictionary()) return !NamesSimpleFontEncoding(entry["BaseEncoding"]) && !entry["Differences"].IsArray();
  return !NamesSimpleFontEncoding(entry);
}

std::unique_ptr<CEncoding> CEncoding::CreateDefault(CFont* font) {
  if (font && HasIntrinsicEncoding(*font)) return std::make_unique<CIntrinsicEncoding>(*font);
  if (font && TakesWinAnsiCodes(*font)) return std::make_unique<CWinAnsiEncoding>();
  const CStandardFont* standard = font ? FindStandardFont(font->GetUntaggedNameW()) : nullptr;
  return standard ? CreateByName(standard->encoding) : std::make_unique<CStandardEncoding>();
}

}  // namespace PDF
