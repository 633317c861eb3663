// SPDX-License-Identifier: Apache-2.0
// Fonts that describe an installed face without embedding it.

#include <algorithm>

#include "base/checked_size.h"
#include "fonts/formats/encodings/encoding_tables.h"
#include "fonts/installed/installed_font_collection.h"
#include "fonts/installed/library.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_builder.h"
#include "pdf/document/simple_font_creation.h"

namespace PDF {
namespace {

// Builds PDF fonts from a face installed on the system, with a descriptor, widths and encoding but
// no font file. CreateInstalledFont looks in m_createdFonts first, then opens the face, makes the
// descriptor and hands it to one of two builders: a composite font for Identity-H, a simple font
// for any other encoding. Both take their widths from the font program. The default width is the
// maximum width for a fixed-pitch face and otherwise that of glyph 0.
int GetDefaultWidth(CFontProgram& program) {
  return program.GetFlags() & FontFlag::kFixedPitch ? ZEB::SaturatingCast<int>(program.GetMaxWidth())
                                                    : GetRoundedWidth(program, 0);
}

CObjectPtr CreateDescriptor(CFile& file, CFontProgram& program) {
  const CObjectPtr descriptor = MakeFontDescriptor(program, program.GetFontName());
  descriptor.AddEntry("MaxWidth", MakeInteger(RoundWidth(program.GetMaxWidth())));
  descriptor.AddEntry("MissingWidth", MakeInteger(GetDefaultWidth(program)));
  return file.CreateIndirectObject(descriptor);
}

CObjectPtr CreateIdentityFont(CFile& file, CFontProgram& program, const CObjectPtr& descriptor) {
  const std::u16string name = program.GetFontName();
  const int defaultWidth = GetDefaultWidth(program);
  // The widths are indexed by glyph, because with Identity-H and the identity ordering a character
  // code is the glyph index itself.
  const CObjectPtr widths = MakeCIDWidths(program.GetNumGlyphs(), defaultWidth,
                                          [&](size_t glyph) { return GetRoundedWidth(program, glyph); });
  // The lambda refers to locals of this function, so it must not be kept beyond this call.
  const auto makeToUnicode = [&] {
    return CreateToUnicodeCMap(file, CollectUnicodeRanges(program.GetUnicodes()).GetRanges(), name,
                               program.GetNumGlyphs());
  };
  return CreateCompositeFont(file, program,
                             {name, kIdentityH, kIdentityOrdering, descriptor, defaultWidth, widths, makeToUnicode});
}

CObjectPtr CreateSingleByteFont(CFile& file, CFontProgram& program, const CObjectPtr& descriptor,
                                std::string_view encodingName, CDocument::TObjectMap& encodingDictionaries) {
  constexpr int kFirstCode = 32;
  const CObjectPtr font = MakeSimpleFont(program, program.GetFontName(), descriptor);
  std::unique_ptr<CEncoding> encoding;
  // A face that is not flagged nonsymbolic gets no Encoding entry, and its glyphs are then looked
  // up without glyph names.
  if (program.GetFlags() & FontFlag::kNonsymbolic) {
    encoding = CEncoding::CreateByName(encodingName);
    if (const CObjectPtr entry = GetEncodingEntry(file, encodingDictionaries, encodingName))
      font.AddEntry("Encoding", entry);
  }
  const CodeLookup lookup = program.GetFlags() & FontFlag::kSymbolic ? CodeLookup::ByCode : CodeLookup::ByName;
  std::vector<uint16_t> glyphs =
      program.GetCodeToGIDMapByNames(kSimpleCodeCount, lookup, encoding ? encoding->GetGlyphNames() : GlyphNames());
  // Pads a shorter map with glyph 0, so that the lookup by code below stays in range and codes
  // without a glyph get the width of glyph 0.
  glyphs.resize(kSimpleCodeCount);
  // The callback receives the character code, not an offset from the first one: the first width is
  // that of glyphs[32].
  SetWidths(font, kFirstCode, kSimpleCodeCount - 1, [&](int code) { return GetRoundedWidth(program, glyphs[code]); });
  return file.CreateIndirectObject(font);
}

}  // namespace

CFont* CDocument::CreateInstalledFont(std::u16string_view name, std::string_view encoding) {
  // The key is made from the encoding as requested, before a Type 1 face replaces it below, so
  // repeating the same request finds the same font.
  const std::u16string key = GetCreatedFontKey(name, encoding);
  if (const auto known = m_createdFonts.find(key); known != m_createdFonts.end()) return known->second;

  const CInstalledFont* face = CLibrary::GetInstance().GetInstalledFontCollection().FindFont(name);
  const ZEB::CStreamPtr data = face ? face->OpenStream(m_file) : nullptr;
  const std::unique_ptr<CFontProgram> program =
      ZEB::IsUsable(data) ? CFontProgram::Create(*data, face->GetName()) : nullptr;
  // A failure is not remembered, so a later call with the same name searches again.
  if (!program) return nullptr;

  // This must come before the choice of builder: a Type 1 face requested with Identity-H becomes a
  // simple WinAnsi font.
  if (program->GetFormat() == FontFormat::Type1) encoding = kWinAnsiEncoding;
  const CObjectPtr descriptor = CreateDescriptor(*m_file, *program);
  CFont* font = CFont::Create(*this, encoding == kIdentityH ? CreateIdentityFont(*m_file, *program, descriptor)
                                                            : CreateSingleByteFont(*m_file, *program, descriptor,
                                                                                   encoding, m_encodingDictionaries));
  if (font) m_createdFonts[key] = font;
  return font;
}

}  // namespace PDF
