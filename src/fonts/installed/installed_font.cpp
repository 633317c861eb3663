// SPDX-License-Identifier: Apache-2.0
#include "fonts/installed/installed_font.h"

#include <utility>

#include "base/trace.h"
#include "fonts/formats/truetype/sfnt_directory.h"
#include "fonts/formats/truetype/ttf.h"
#include "fonts/programs/font_program.h"
#include "streams/buffer_stream.h"
#include "streams/file_stream.h"

namespace PDF {
namespace {

void TakeTables(CFontCharacteristics& face, const TTF::CTTF& font) {
  const TTF::COS_2& os2 = font.os2;
  const auto toThousandths = [&font](int fontUnits) { return fontUnits * 1000 / font.head.unitsPerEm; };
  face.codePages = {os2.ulCodePageRange1, os2.ulCodePageRange2};
  face.ascent = toThousandths(os2.sTypoAscender);
  face.descent = toThousandths(os2.sTypoDescender);
  face.xHeight = toThousandths(os2.sxHeight);
  face.capHeight = toThousandths(os2.sCapHeight);
  face.averageWidth = toThousandths(os2.xAvgCharWidth);
  face.weight = os2.usWeightClass;
  face.bold = face.weight >= CFontCharacteristics::kLightestBold;
  face.italic = (font.head.macStyle & TTF::CHead::kStyleItalic) || (os2.fsSelection & TTF::COS_2::kSelectionItalic);
  face.fixedPitch = font.post.isFixedPitch != 0;
  face.SetFamilyClass(static_cast<uint16_t>(os2.sFamilyClass));
}

// Only the outlines of a glyf or a CFF table are drawn and embedded. A face without either, of bitmaps alone or of
// variable CFF2 outlines, would be chosen for a font by its name or its characteristics and then fail every
// conversion that takes it, where another face could have stood in.
bool HasReadableOutlines(const TTF::CSfntDirectory& directory) {
  const TTF::CTableRecord* outlines = directory.Find(TTF::MakeTag("CFF "));
  return directory.Find(TTF::MakeTag("glyf")) || (outlines && outlines->length > 0);
}

}  // namespace

std::u16string_view DescribeFontStream(const CInstalledFont::Stream& stream) {
  return stream.GetFileName().empty() ? u"stream" : stream.GetFileName();
}

CInstalledFont::CInstalledFont(Stream& stream, uint64_t faceOffset) {
  const auto directory = TTF::CSfntDirectory::Read(stream, faceOffset);
  const bool isSfnt = directory.version == TTF::kSfntTrueType || directory.version == TTF::kSfntApple ||
                      directory.version == TTF::kSfntOpenType;
  isSfnt ? ReadSfnt(stream, directory) : ReadProgram(stream);
  if (!m_fontName.empty()) KeepSource(stream);
}

void CInstalledFont::ReadSfnt(Stream& stream, const TTF::CSfntDirectory& directory) {
  TTF::CTTF font;
  const auto load = [&](std::string_view tag, TTF::CTable& table) {
    return directory.LoadTable(stream, TTF::MakeTag(tag), table, font);
  };
  if (!load("head", font.head) || !load("name", font.name) || !load("OS/2", font.os2) || !load("post", font.post) ||
      !HasReadableOutlines(directory)) {
    return ZEB::TraceError(kFontCollectionTrace, "Font %S is missing required tables.", DescribeFontStream(stream));
  }
  if (font.head.unitsPerEm == 0) {
    return ZEB::TraceError(kFontCollectionTrace, "Font%S has invalid head table.", DescribeFontStream(stream));
  }
  TTF::CFontNames names = font.name.GetFontNames().value_or(TTF::CFontNames());
  m_familyName = std::move(names.family);
  m_styleName = std::move(names.style);
  m_fontName = TTF::WithoutBlanks(names.main);
  for (const std::u16string& name : names.others) m_otherNames.push_back(TTF::WithoutBlanks(name));
  TakeTables(*this, font);
}

void CInstalledFont::ReadProgram(Stream& stream) {
  if (const auto program = CFontProgram::Create(stream)) m_fontName = TTF::WithoutBlanks(program->GetFontName());
  if (m_fontName.empty()) {
    ZEB::TraceError(kFontCollectionTrace, "Unable to extract font name of font %S.", DescribeFontStream(stream));
  }
}

void CInstalledFont::KeepSource(Stream& stream) {
  if (stream.IsFile()) m_filePath = stream.GetFileName();
  if (m_filePath.empty() && !(stream.Reset() && stream.ReadToEnd(m_fontData))) m_fontData.clear();
}

ZEB::CStreamPtr CInstalledFont::OpenStream(ZEB::IErrorContext* errors) const {
  if (!m_fontData.empty()) return ZEB::MakeObject<ZEB::CBufferStream>(m_fontData);
  if (m_filePath.empty()) return {};
  // A collection may be far larger than the few tables and glyphs that are read of one face, so the file is read where
  // needed, and its large tables as far as they are used. It is not mapped: another program may cut or rewrite an
  // installed font while it is read, and a page of a mapping beyond the new end of the file faults the whole process,
  // where a read only comes out short.
  ZEB::CStreamPtr file = ZEB::MakeObject<ZEB::CFileStream>(m_filePath, ZEB::OpenMode::Read, errors);
  return file->IsValid() ? file : ZEB::CStreamPtr();
}

}  // namespace PDF
