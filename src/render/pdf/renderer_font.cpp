// SPDX-License-Identifier: Apache-2.0
#include "render/pdf/renderer_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/trace.h"
#include "base/unicode.h"
#include "fonts/formats/encodings/encoding.h"
#include "fonts/formats/truetype/name_table.h"
#include "fonts/formats/truetype/truetype_collection.h"
#include "fonts/installed/installed_font.h"
#include "fonts/installed/installed_font_collection.h"
#include "fonts/installed/library.h"
#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_file.h"
#include "fonts/programs/type1_program.h"
#include "fonts/programs/type1c_program.h"
#include "render/erei/col_gen.h"
#include "render/pdf/renderer_document.h"
#include "streams/ini_file.h"
#include "streams/memory_stream.h"
#include "streams/stream.h"

namespace PDF {
namespace {

// Finds a FreeType face for a PDF font, builds the table from the font's codes to that face's
// glyphs, and turns glyph outlines into paths and glyph bitmaps into coverage spans.
// LoadRendererFont runs the steps in a fixed order: the embedded program, then an installed
// substitute, then the code table; once a face is open, the later opening steps do nothing. A face
// opened from memory belongs to its font together with the bytes, while a face from an installed
// file stays in the shared document's table and may serve several fonts.
constexpr size_t kMaxNameLength = 255;
constexpr size_t kSimpleCodes = 256;
// Microsoft symbol maps hold byte codes from here on: code 0x41 is character 0xF041.
constexpr uint32_t kSymbolCharacterBase = 0xF000;
constexpr FT_UShort kMicrosoftPlatform = 3;
constexpr FT_UShort kSymbolEncoding = 0;
constexpr double kType3KeyScale = 1e5;

// The seed takes part in the mixing, so the same entries in another order generally give another
// hash.
template <class T>
void HashInto(size_t& seed, const T& value) {
  seed ^= std::hash<T>()(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Selects character maps of a face for a while. The face's own selection comes back afterwards, since other fonts of
// the document may share the face and read it.
class CCharmapSelection {
 public:
  explicit CCharmapSelection(FT_Face face) : m_face(face), m_selected(face->charmap) {}
  CCharmapSelection(const CCharmapSelection&) = delete;
  CCharmapSelection& operator=(const CCharmapSelection&) = delete;
  ~CCharmapSelection() {
    if (m_selected) FT_Set_Charmap(m_face, m_selected);
  }

 private:
  FT_Face m_face;
  FT_CharMap m_selected;
};

void TraceFreeTypeError(FT_Error error) {
  if (error != 0) ZEB::TraceDebug("New_Face", "Error code %d", static_cast<int>(error));
}

// The base name for the installed-font lookups: without the subset tag and blanks.
std::u16string LookupName(CFont& font) {
  std::u16string name = TTF::WithoutBlanks(font.GetUntaggedNameW());
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  return name;
}

// A missing mapping file, section or entry gives the name back unchanged, so the result can always
// be tried.
std::u16string Mapped(const std::u16string& name, std::u16string_view sectionName) {
  const ZEB::CIniFile* mapping = CLibrary::GetInstance().GetFontMapping();
  const ZEB::CIniFile::CSection* section = mapping ? mapping->GetSection(sectionName) : nullptr;
  if (const auto value = section ? section->GetValue(name) : std::nullopt) return TTF::WithoutBlanks(*value);
  return name;
}

// The names to try for a font that is not embedded, in order.
std::vector<std::u16string> SubstituteNames(CFont& font) {
  const std::u16string name = LookupName(font);
  // With no entry in either section, "Serif,BoldItalic" is tried as it stands and then as "Serif".
  // A name may come up twice, which only repeats a failed lookup.
  std::vector<std::u16string> names{Mapped(name, u"Replace")};
  if (const CStandardFont* standard = FindStandardFont(name)) {
    names.push_back(TTF::WithoutBlanks(standard->windowsSubstitute));
  }
  names.push_back(Mapped(name, u"Fonts"));
  const IToUnicode* toUnicode = font.GetToUnicode();
  // Symbolic fonts, and composite fonts without Unicode mappings, are not tried under the bare
  // family name; if the other names fail, they go on to the nearest-font search.
  if (!font.IsSymbolic() && (!font.IsComposite() || (toUnicode && toUnicode->HasMappings()))) {
    for (const std::u16string_view style : {u",Bold", u",Italic"}) {
      if (const size_t at = name.find(style); at != std::u16string::npos) {
        names.push_back(name.substr(0, at));
        break;
      }
    }
  }
  return names;
}

// The program bytes that FreeType is to open.
std::optional<std::vector<uint8_t>> EmbeddedBytes(CFont& font, CFontProgram& program) {
  if (program.GetFormat() == FontFormat::Type1) {
    auto* type1 = dynamic_cast<CFontProgramType1*>(&program);
    std::unique_ptr<CFontProgramType1C> cff = type1 ? CFontProgramType1C::CreateFromType1(type1->GetType1()) : nullptr;
    if (!cff) return std::nullopt;
    const auto memory = ZEB::MakeObject<ZEB::CMemoryStream>();
    if (!cff->Write(*memory)) return std::nullopt;
    // The span only views the memory stream, which ends with this block, so the bytes are copied
    // out.
    const std::span<const uint8_t> bytes = memory->GetBytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  if (program.GetFormat() != FontFormat::TrueType && program.GetFormat() != FontFormat::CFF) return std::nullopt;
  const CFontFile* file = font.GetFontFileFromDescriptor();
  if (!file) return std::nullopt;
  return ZEB::ReadAll(file->GetObject().GetDecodedStream());
}

}  // namespace

CType3GlyphKey CType3GlyphKey::Of(std::string_view name, double a, double b, double c, double d) {
  // Beyond the range of the key's steps, the entries are held at its ends.
  static constexpr double kLimit = 9e12;
  // Rounding lets nearly equal matrices share one mask: 0.012 and 0.0120012 both become 1200. An
  // infinite or NaN entry becomes 0, since llround has no defined result for it.
  const auto step = [](double v) -> int64_t {
    return std::isfinite(v) ? std::llround(std::clamp(v * kType3KeyScale, -kLimit, kLimit)) : 0;
  };
  return {std::string(name), {step(a), step(b), step(c), step(d)}};
}

size_t CGlyphKeyHash::operator()(const CGlyphKey& key) const {
  size_t seed = key.glyph;
  HashInto(seed, key.pixelSize);
  for (const int32_t entry : key.transform) HashInto(seed, entry);
  HashInto(seed, key.flags);
  return seed;
}

size_t CGlyphKeyHash::operator()(const CType3GlyphKey& key) const {
  size_t seed = std::hash<std::string>()(key.name);
  for (const int64_t entry : key.matrix) HashInto(seed, entry);
  return seed;
}

// The font and the shared document are kept by reference, so both must outlive this object.
CImageRendererFont::CImageRendererFont(CFont& font, CImageRendererDocument& rendererDocument)
    : m_font(font), m_rendererDocument(rendererDocument), m_type3(font.GetFontProgramFormat() == FontFormat::Type3) {}

// A shared face is left to the document that holds it. The owned face is closed here in the body,
// while m_fontData, which it reads from, still exists.
CImageRendererFont::~CImageRendererFont() {
  if (m_ownsFace && m_face) FT_Done_Face(m_face);
}

CGlyphEntry* CImageRendererFont::FindType3Glyph(const CType3GlyphKey& key) {
  const auto found = m_type3Glyphs.find(key);
  return found == m_type3Glyphs.end() ? nullptr : found->second.get();
}

// An entry already under the key is destroyed, which invalidates pointers that FindType3Glyph
// returned for it.
CGlyphEntry& CImageRendererFont::AddType3Glyph(const CType3GlyphKey& key, CGlyphEntry entry) {
  auto& slot = m_type3Glyphs[key];
  slot = std::make_unique<CGlyphEntry>(std::move(entry));
  return *slot;
}

bool CImageRendererFont::OpenMemoryFace(std::vector<uint8_t> data) {
  FT_Library library = m_rendererDocument.GetFreeType();
  if (!library || data.empty()) return false;
  // FreeType does not copy the bytes of a memory face. They move into the member first, and must
  // stay there unchanged for as long as the face is open.
  m_fontData = std::move(data);
  FT_Face face = nullptr;
  const FT_Error error =
      FT_New_Memory_Face(library, m_fontData.data(), static_cast<FT_Long>(m_fontData.size()), 0, &face);
  TraceFreeTypeError(error);
  if (error != 0) {
    m_fontData.clear();
    return false;
  }
  m_face = face;
  m_ownsFace = true;
  return true;
}

void CImageRendererFont::OpenEmbedded(CFontProgram& program) {
  if (m_face || m_type3) return;
  std::optional<std::vector<uint8_t>> bytes = EmbeddedBytes(m_font, program);
  if (!bytes || !OpenMemoryFace(std::move(*bytes))) return;
  // The switches are set only once the face is open, so a program that FreeType refuses leaves
  // them untouched for the substitute.
  m_drawGlyph0 = true;
  m_useUnicode = false;
  // FreeType finds the glyphs of a bare CID-keyed CFF program by their CIDs itself.
  if (FT_IS_CID_KEYED(m_face) && !FT_IS_SFNT(m_face)) return;
  const std::span<const uint16_t> table = m_font.GetCodeToGIDMap();
  m_codeToGlyph.assign(table.begin(), table.end());
  // FaceGlyphOf takes one-byte codes, so a composite font keeps the font layer's table as it is.
  if (m_font.IsComposite()) return;
  // Codes that the font layer finds no glyph for, as in character maps that it does not read, are looked up by
  // FreeType (ISO 32000-1, 9.6.6.4).
  for (size_t code = 0; code < m_codeToGlyph.size() && code < kSimpleCodes; ++code) {
    // Only kNoGlyph counts as not found: in a table of 5, kNoGlyph, 0, just the middle entry is
    // looked up. If that lookup fails too, the entry becomes 0, the glyph that an embedded program
    // draws like any other.
    if (m_codeToGlyph[code] == kNoGlyph) m_codeToGlyph[code] = FaceGlyphOf(static_cast<uint8_t>(code));
  }
}

// The glyph name from the font's encoding is tried first, then each character map of the face in
// turn until one gives a glyph other than 0.
uint16_t CImageRendererFont::FaceGlyphOf(uint8_t code) const {
  const CEncoding* encoding = m_font.GetEncoding();
  const std::string name(encoding ? encoding->GetGlyphName(code) : std::string_view());
  FT_UInt glyph = FT_HAS_GLYPH_NAMES(m_face) && !name.empty() ? FT_Get_Name_Index(m_face, name.c_str()) : 0;
  // Trying the maps changes the selection of the face, and the guard undoes that on return.
  const CCharmapSelection selection(m_face);
  for (FT_Int i = 0; glyph == 0 && i < m_face->num_charmaps; ++i) {
    const FT_CharMap map = m_face->charmaps[i];
    // The character asked for depends on the map. For code 0x41 a Unicode map is asked for the
    // code's Unicode value, a Microsoft symbol map for 0xF041, and any other map for 0x41 itself.
    FT_ULong character = code;
    if (map->encoding == FT_ENCODING_UNICODE) {
      character = UnicodeOf(code);
    } else if (map->platform_id == kMicrosoftPlatform && map->encoding_id == kSymbolEncoding) {
      character = kSymbolCharacterBase + code;
    }
    // Character 0 stands for a code without a Unicode value, so that map is passed over, as is a
    // map that FreeType refuses to select.
    if (character != 0 && FT_Set_Charmap(m_face, map) == 0) glyph = FT_Get_Char_Index(m_face, character);
  }
  // The cap lies one below kNoGlyph, so a glyph that was found is never stored as the mark for
  // none.
  return static_cast<uint16_t>(std::min<FT_UInt>(glyph, kNoGlyph - 1));
}

// A program that the font layer cannot read may still be one that FreeType reads: better its own glyphs than a
// substitute's. Its glyphs are found by the names of the font's encoding.
void CImageRendererFont::OpenUnreadProgram() {
  if (m_face || m_type3) return;
  const CFontFile* file = m_font.GetFontFileFromDescriptor();
  std::optional<std::vector<uint8_t>> bytes = file ? ZEB::ReadAll(file->GetObject().GetDecodedStream()) : std::nullopt;
  if (!bytes || !OpenMemoryFace(std::move(*bytes))) return;
  m_drawGlyph0 = true;
  const CEncoding* encoding = m_font.GetEncoding();
  // The table stays empty here; for a simple font BuildCodeTable fills it later.
  if (m_font.IsComposite() || !encoding || !FT_HAS_GLYPH_NAMES(m_face)) return;
  m_codeToGlyph.assign(kSimpleCodes, 0);
  for (size_t code = 0; code < kSimpleCodes; ++code) {
    const std::string name(encoding->GetGlyphName(static_cast<uint8_t>(code)));
    const FT_UInt glyph = name.empty() ? 0 : FT_Get_Name_Index(m_face, name.c_str());
    // m_useUnicode is still false at this point, so for a code without a named glyph GlyphOfCode
    // hands the bare code to the map selected in the face.
    m_codeToGlyph[code] = static_cast<uint16_t>(glyph != 0 ? std::min<FT_UInt>(glyph, kNoGlyph)
                                                           : GlyphOfCode(static_cast<uint8_t>(code)));
  }
}

namespace {

// The index of the installed font's face within its file, found by its names; 0 when the file is no collection or
// holds no face of that name.
FT_Long FaceIndexOf(const CInstalledFont& installed) {
  const ZEB::CObjectPtr<CInstalledFont::Stream> stream = installed.OpenStream();
  if (!stream) return 0;
  const CTrueTypeCollection collection(*stream);
  const CTrueTypeCollection::CFace* face = collection.GetFace(installed.GetName(), "Renderer");
  return face ? static_cast<FT_Long>(face->index) : 0;
}

}  // namespace

// Faces of one installed file are shared by the fonts of the document.
bool CImageRendererFont::OpenInstalledFile(const CInstalledFont& installed) {
  const std::string path = ZEB::Utf16ToUtf8(installed.GetFilePath()).value_or("");
  // The name is part of the key because one collection file holds several faces, which must not be
  // taken for each other.
  const std::string key = path + '-' + ZEB::Utf16ToUtf8(installed.GetName()).value_or("");
  auto& faces = m_rendererDocument.GetFaces();
  if (const auto found = faces.find(key); found != faces.end()) {
    // m_ownsFace stays false for a face from the table, so the font's destructor does not close
    // what other fonts still use.
    m_face = found->second;
    return true;
  }
  FT_Library library = m_rendererDocument.GetFreeType();
  FT_Face face = nullptr;
  FT_Error error = library ? FT_New_Face(library, path.c_str(), 0, &face) : FT_Err_Invalid_Library_Handle;
  TraceFreeTypeError(error);
  if (error != 0) return false;
  // Face 0 is opened first, which also tells how many faces the file has. Only a collection is
  // searched for the right index, and the file is opened again only when that index is not 0.
  if (face->num_faces > 1) {
    if (const FT_Long index = FaceIndexOf(installed); index != 0) {
      FT_Done_Face(face);
      face = nullptr;
      error = FT_New_Face(library, path.c_str(), index, &face);
      TraceFreeTypeError(error);
      if (error != 0) return false;
    }
  }
  // FreeType selects a Unicode map by itself when it opens a face that has one. Otherwise a
  // Microsoft map, such as a symbol map, is selected here; if there are several, the last one that
  // FreeType accepts stays.
  if (!face->charmap) {
    for (FT_Int i = 0; i < face->num_charmaps; ++i) {
      if (face->charmaps[i]->platform_id == kMicrosoftPlatform) FT_Set_Charmap(face, face->charmaps[i]);
    }
  }
  // Only a face that opened completely enters the table, so after a failure the next font tries
  // the file again. From here on the table is responsible for closing the face.
  faces.emplace(key, face);
  m_face = face;
  return true;
}

// The first substitute name that is installed wins; only when none is does the nearest-font search
// choose. m_drawGlyph0 keeps its false value, which tells a substitute's glyph 0 from that of an
// embedded program.
void CImageRendererFont::OpenSubstitute() {
  if (m_face || m_type3) return;
  CInstalledFontCollection& collection = CLibrary::GetInstance().GetInstalledFontCollection();
  const CInstalledFont* installed = nullptr;
  for (const std::u16string& name : SubstituteNames(m_font)) {
    installed = collection.FindFont(name);
    if (installed) break;
  }
  if (installed) {
    const std::u16string_view base = m_font.GetUntaggedNameW();
    // Three states come out of this: true for ZapfDingbats, false for Symbol, and no value for
    // other fonts. BuildCodeTable tests for the value's presence, not for its truth.
    if (base == u"Symbol" || base == u"ZapfDingbats") m_symbolFont = base == u"ZapfDingbats";
    ZEB::TraceDebug("Renderer", "Font %S replaced by installed font %S.", m_font.GetNameW(), installed->GetName());
  } else {
    // A font that the search makes is kept by the shared document, so the pointer holds until
    // Clear.
    installed = collection.GetNearestFont(m_font, &m_rendererDocument.GetCreatedFonts()).font;
    if (!installed) return;
  }
  // The CIDs of a composite font without Unicode values have no other way to the substitute's glyphs than as their
  // indices: through Unicode each would find none, and the text would be lost.
  const IToUnicode* toUnicode = m_font.GetToUnicode();
  m_useUnicode = !m_font.IsComposite() || (toUnicode && toUnicode->HasMappings());

  // A font without a file path exists only as bytes and cannot share a face through the path's
  // key, so it gets a memory face of its own.
  if (!installed->GetFilePath().empty()) {
    OpenInstalledFile(*installed);
    return;
  }
  const std::vector<uint8_t>& data = installed->GetFontData();
  ZEB::CMemoryStream stream(std::span<const uint8_t>(data.data(), data.size()));
  m_ownedProgram = CFontProgram::Create(stream);
  // Here the font layer maps the codes by its own reading of the substitute. If that gives no
  // table, BuildCodeTable makes one from the face.
  if (m_ownedProgram && !m_font.IsComposite()) m_codeToGlyph = m_font.MapCodesToGlyphs(*m_ownedProgram, kSimpleCodes);
  // The argument is a copy, so the face does not depend on the installed font's buffer.
  OpenMemoryFace(data);
}

char16_t CImageRendererFont::UnicodeOf(uint16_t code) const {
  const CEncoding* encoding = m_font.GetEncoding();
  // An encoding with mappings decides alone: even when it has no value for the code, the ToUnicode
  // map is not asked.
  if (encoding && encoding->HasMappings()) return encoding->GetSingleUnicode(code);
  const IToUnicode* toUnicode = m_font.GetToUnicode();
  return toUnicode ? toUnicode->GetSingleUnicode(code) : 0;
}

uint32_t CImageRendererFont::GlyphOfCode(uint8_t code) const {
  if (!m_face) return 0;
  const CEncoding* encoding = m_font.GetEncoding();
  // A symbol map holds no ordinary Unicode values. Without an encoding to translate the code, it
  // is therefore looked up in the map's private range, 0x61 as 0xF061.
  if (m_useUnicode && !(encoding && encoding->HasMappings()) && m_face->charmap &&
      m_face->charmap->platform_id == kMicrosoftPlatform && m_face->charmap->encoding_id == kSymbolEncoding) {
    return FT_Get_Char_Index(m_face, kSymbolCharacterBase + code);
  }
  return FT_Get_Char_Index(m_face, m_useUnicode ? UnicodeOf(code) : code);
}

// Translates each code by its glyph name into the built-in encoding of Symbol or ZapfDingbats, and
// looks that code up in the installed program. If the PDF font puts "alpha" at code 1,
// SymbolEncoding has it at 0x61, so the program is asked for 0x61, or for 0xF061 in a Microsoft
// symbol map.
void CImageRendererFont::BuildSymbolTable(bool zapfDingbats) {
  const CEncoding* encoding = m_font.GetEncoding();
  const std::unique_ptr<CEncoding> builtIn =
      CEncoding::CreateByName(zapfDingbats ? "ZapfDingbatsEncoding" : "SymbolEncoding");
  // The installed program's own codes: its symbol or built-in character map, not a Unicode one.
  FT_CharMap programMap = nullptr;
  for (FT_Int i = 0; i < m_face->num_charmaps && !programMap; ++i) {
    const FT_CharMap map = m_face->charmaps[i];
    const bool symbol = map->platform_id == kMicrosoftPlatform && map->encoding_id == kSymbolEncoding;
    if (symbol || map->encoding == FT_ENCODING_ADOBE_CUSTOM || map->encoding == FT_ENCODING_ADOBE_STANDARD) {
      programMap = map;
    }
  }
  const bool symbolMap = programMap && programMap->platform_id == kMicrosoftPlatform;
  // Taken before the selection below, so the face gets its former map back when the table is done.
  const CCharmapSelection selection(m_face);
  if (programMap) FT_Set_Charmap(m_face, programMap);
  m_codeToGlyph.assign(kSimpleCodes, 0);
  for (size_t code = 0; code < kSimpleCodes; ++code) {
    const auto byte = static_cast<uint8_t>(code);
    uint32_t builtInCode = byte;
    const std::string name(encoding ? encoding->GetGlyphName(byte) : std::string_view());
    if (builtIn && !name.empty()) {
      const uint32_t found = builtIn->GetCodeByName(name);
      // A result of 256 or more is no byte code, so the font's own code is kept.
      if (found < kSimpleCodes) builtInCode = found;
    }
    FT_UInt glyph = programMap ? FT_Get_Char_Index(m_face, (symbolMap ? kSymbolCharacterBase : 0) + builtInCode) : 0;
    // The name is the second way to the glyph, and the only one when the program has none of the
    // maps sought above.
    if (glyph == 0 && FT_HAS_GLYPH_NAMES(m_face) && !name.empty()) glyph = FT_Get_Name_Index(m_face, name.c_str());
    // A code that leads to no glyph gets index 1, so this table never holds 0.
    m_codeToGlyph[code] = static_cast<uint16_t>(glyph == 0 ? 1 : std::min<FT_UInt>(glyph, kNoGlyph));
  }
}

void CImageRendererFont::BuildCodeTable() {
  // A table made while opening the face is kept. Composite fonts get none here, since their codes
  // do not fit into 256 entries.
  if (!m_face || m_font.IsComposite() || !m_codeToGlyph.empty()) return;
  if (m_symbolFont) {
    BuildSymbolTable(*m_symbolFont);
    return;
  }
  m_codeToGlyph.resize(kSimpleCodes);
  for (size_t code = 0; code < kSimpleCodes; ++code) {
    // Without the cap an index above 16 bits would wrap to some other glyph, as 65541 would to 5.
    m_codeToGlyph[code] = static_cast<uint16_t>(std::min<uint32_t>(GlyphOfCode(static_cast<uint8_t>(code)), kNoGlyph));
  }
}

// The order matters: the substitute is sought only if the font's own program gave no face, and the
// code table needs the face and the switches that the opening steps set.
std::shared_ptr<CImageRendererFont> LoadRendererFont(CImageRendererDocument& rendererDocument, CFont& font) {
  auto result = std::make_shared<CImageRendererFont>(font, rendererDocument);
  // A Type 3 font draws its glyphs from their procedures: it needs no face.
  if (result->IsType3()) return result;
  // A program that the font layer reads but FreeType refuses goes straight on to the substitute;
  // the raw bytes are tried only when there is no readable program.
  if (CFontProgram* program = font.GetFontProgramFromDescriptor()) {
    result->OpenEmbedded(*program);
  } else {
    result->OpenUnreadProgram();
  }
  result->OpenSubstitute();
  if (!result->GetFace()) {
    ZEB::TraceDebug("CreateFont", "Couldn't create font %S.", font.GetNameW());
    return nullptr;
  }
  result->BuildCodeTable();
  return result;
}

namespace {

// FreeType gives these coordinates in 64ths of a pixel: 96 is 1.5 pixels.
constexpr double kFromFixed = 1.0 / 64;

// The state that FreeType passes through its callbacks as an untyped pointer. The open flag tells
// whether a contour has begun that still has to be closed.
struct CDecomposition {
  ZEB::CPath& path;
  bool open = false;

  static CDecomposition& Of(void* user) { return *static_cast<CDecomposition*>(user); }
};

// FreeType announces the start of a contour but not its end, so each start closes the contour
// before it, and DecomposeOutline closes the last. Returning 0 lets the decomposition go on.
int MoveTo(const FT_Vector* to, void* user) {
  CDecomposition& self = CDecomposition::Of(user);
  if (self.open) self.path.Close();
  self.path.MoveTo(to->x * kFromFixed, to->y * kFromFixed);
  self.open = true;
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  CDecomposition::Of(user).path.LineTo(to->x * kFromFixed, to->y * kFromFixed);
  return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  CDecomposition::Of(user).path.Bezier2To(control->x * kFromFixed, control->y * kFromFixed, to->x * kFromFixed,
                                          to->y * kFromFixed);
  return 0;
}

int CubicTo(const FT_Vector* first, const FT_Vector* second, const FT_Vector* to, void* user) {
  CDecomposition::Of(user).path.Bezier3To(first->x * kFromFixed, first->y * kFromFixed, second->x * kFromFixed,
                                          second->y * kFromFixed, to->x * kFromFixed, to->y * kFromFixed);
  return 0;
}

}  // namespace

bool DecomposeOutline(const FT_Outline_& outline, ZEB::CPath& path) {
  // The two zeros are FreeType's shift and delta, which leave the coordinates unscaled, so the
  // division by 64 is the only conversion.
  static constexpr FT_Outline_Funcs kFunctions = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  CDecomposition decomposition{path};
  // FreeType's signature wants a mutable pointer, though the decomposition only reads the outline.
  const FT_Error error = FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &kFunctions, &decomposition);
  if (decomposition.open) path.Close();
  return error == 0;
}

namespace {

// floor(v + 0.5), also for negative values.
int32_t NearestPixel(double v) {
  constexpr double kBias = 1073741823.0;
  // trunc rounds towards zero, so the bias first lifts the value out of the negative range. For
  // -2.7, the sum is the bias less 2.2, which truncates to the bias less 3 and gives -3. The clamp
  // keeps the result within 32 bits.
  return static_cast<int32_t>(std::trunc(std::clamp(v, -kBias, kBias) + 0.5 + kBias) - kBias);
}

}  // namespace

CGlyphSpanGenerator::CGlyphSpanGenerator(ZEB::CObjectPtr<REN::ISurface> glyph, double x, double y)
    : m_glyph(std::move(glyph)), m_x(NearestPixel(x)), m_y(NearestPixel(y)) {}

// Gives one coverage value for each pixel of the span, with 0 wherever the bitmap does not reach;
// only an empty span gives an empty result.
std::span<const uint8_t> CGlyphSpanGenerator::Generate(int32_t y, const REN::TSpan& span) {
  if (span.length <= 0) return {};
  const std::span<uint8_t> out = Reserve(static_cast<size_t>(span.length)).first(static_cast<size_t>(span.length));
  std::fill(out.begin(), out.end(), 0);
  // Calculated in 64 bits, since the difference of two 32-bit coordinates can overflow.
  const int64_t row = int64_t{y} - m_y;
  if (row < 0 || row >= m_glyph->GetHeight()) return out;
  // Cuts the span to the columns of the bitmap. A span of 8 pixels from x 10 and a bitmap 3 wide
  // at x 13 meet in 13 to 15, so bytes 0 to 2 of the row go to positions 3 to 5 of the result.
  const int64_t first = std::max<int64_t>(span.x, m_x);
  const int64_t last = std::min<int64_t>(int64_t{span.x} + span.length, int64_t{m_x} + m_glyph->GetWidth());
  if (first >= last) return out;
  const std::span<const uint8_t> data =
      std::as_const(*m_glyph).GetData().subspan(static_cast<size_t>(row) * m_glyph->GetStride());
  std::memcpy(&out[static_cast<size_t>(first - span.x)], &data[static_cast<size_t>(first - m_x)],
              static_cast<size_t>(last - first));
  return out;
}

}  // namespace PDF

namespace EREI {

CColGenFactory::TColGen CColGenFactory::CreateGlyph(ZEB::CObjectPtr<REN::ISurface> glyph, double x, double y) const {
  // A glyph without pixels, such as a space, keeps no bitmap, so a null glyph is an ordinary case
  // and gives an empty generator.
  if (!Draws() || !glyph) return {};
  return Wrap(ZEB::MakeObject<PDF::CGlyphSpanGenerator>(std::move(glyph), x, y));
}

}  // namespace EREI
