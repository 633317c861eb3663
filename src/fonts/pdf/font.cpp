// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/font.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "base/format.h"
#include "base/unicode.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/formats/encodings/simple_encoding.h"
#include "fonts/installed/compound_font.h"
#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/font_descriptor.h"
#include "fonts/pdf/font_store.h"
#include "fonts/pdf/to_unicode_guesser.h"
#include "fonts/programs/truetype_program.h"
#include "platform/code_page.h"

namespace PDF {
namespace {

bool HasCMap(const CFontProgramTrueType& program, TTF::CEncodingID id) {
  return program.FindCMap(id.platformID, id.encodingID) != CFontProgramTrueType::kNoCMap;
}

// Readers take a subtable of the Unicode platform for the (3,1) one where the program has none, and read a (3,1) one of
// groups as any other.
bool HasUnicodeCMap(const CFontProgramTrueType& program) {
  const TTF::CCMapSubtable* unicode = program.GetTTF().cmap.Find(TTF::kWindowsUnicode);
  return HasCMap(program, TTF::kWindowsUnicode) || (unicode && !unicode->groups.empty()) ||
         program.FindUnicodePlatformCMap() != CFontProgramTrueType::kNoCMap;
}

// Readers of a WinAnsiEncoding font flagged symbolic look its codes up in a symbol cmap of groups before the Macintosh
// one, as they do in a symbol cmap of any other format.
bool HasSymbolCMapOfGroups(const CFontProgramTrueType* program) {
  const TTF::CCMapSubtable* symbol = program ? program->GetTTF().cmap.Find(TTF::kWindowsSymbol) : nullptr;
  return symbol && !symbol->groups.empty();
}

}  // namespace

CDocument* CFontBase::GetDocument() const { return m_store.GetDocument(); }

CFont::CFont(CFontStore& store, CObjectPtr dictionary) : CFontBase(store, std::move(dictionary)) {}

CFont::~CFont() {
  if (GetUserData<CFont>() == this) ClearUserData();
}

bool CFont::IsSymbolic() {
  const uint32_t flags = GetDeclaredFlags();
  const bool declaredSymbolic = (flags & FontFlag::kSymbolic) != 0;
  const CObjectPtr encoding = (*this)["Encoding"];

  // A Type1 font over a TrueType program is read as the TrueType font that it is.
  if (IsSubtype("TrueType") || (IsSubtype("Type1") && GetFontProgramFormat() == FontFormat::TrueType)) {
    if (CEncoding::IsReadAsNone(encoding) && SelectsGlyphsByCode()) return true;
    if ((flags & FontFlag::kNonsymbolic) || encoding.EqualsName("MacRomanEncoding")) return false;
    if (encoding.EqualsName("WinAnsiEncoding")) {
      return declaredSymbolic && LacksUnicodeCMap() &&
             (!TakesNamesThroughMacintoshCMap() || HasSymbolCMapOfGroups(GetTrueTypeProgram()) ||
              KeepsGlyphsBelowTheSpace());
    }
    if (declaredSymbolic) return !NamesCharacters(encoding) || !TakesNamesOfEncodingDictionary(encoding);
  } else if (flags != 0) {
    return declaredSymbolic;
  }
  const CStandardFont* standard = FindStandardFont(GetUntaggedNameW());
  return standard ? standard->HasSymbolicEncoding() : encoding.IsNull();
}

bool CFont::IsSymbolicCached() {
  if (!m_symbolic) m_symbolic = IsSymbolic();
  return *m_symbolic;
}

uint32_t CFont::GetDeclaredFlags() const {
  if (m_descriptor) return m_descriptor->GetFlags();
  CObjectPtr descriptor = (*this)["FontDescriptor"];
  if (descriptor.IsNull() && IsComposite()) descriptor = (*this)["DescendantFonts"][0]["FontDescriptor"];
  return static_cast<uint32_t>(descriptor["Flags"].GetIntegerValue());
}

// The TrueType program that the descriptor gives, or null.
const CFontProgramTrueType* CFont::GetTrueTypeProgram() {
  return dynamic_cast<const CFontProgramTrueType*>(GetFontProgramFromDescriptor());
}

bool CFont::LacksUnicodeCMap() {
  const CFontProgramTrueType* program = GetTrueTypeProgram();
  return program && !HasCMap(*program, TTF::kWindowsUnicode);
}

// ISO 32000-1, 9.6.6.4: a TrueType font without an Encoding entry selects its glyphs by code through a (3,0) or
// (1,0) cmap, whatever its flags say. Only a program with a Unicode cmap has its glyphs found by the names of the
// standard encoding, so a font with one keeps the rule of its flags.
bool CFont::SelectsGlyphsByCode() {
  const CFontProgramTrueType* program = GetTrueTypeProgram();
  return program && !HasCMap(*program, TTF::kWindowsUnicode) &&
         (HasCMap(*program, TTF::kWindowsSymbol) || HasCMap(*program, TTF::kMacRoman));
}

// An encoding dictionary whose Differences all name characters, so that a Unicode cmap can find their glyphs. A
// ligature or a variant that Adobe's glyph naming reads ("f_i", "a.sc") names its characters too: readers look it up
// by name as they do the others. A name that tells no character ("g3") is a code of the font's own, which only the
// symbolic lookup by code finds.
bool CFont::NamesCharacters(const CObjectPtr& encoding) {
  if (!encoding.IsDictionary()) return false;
  const CObjectPtr differences = encoding["Differences"];
  for (int64_t i = 0; i < differences.GetSize(); ++i) {
    const CObjectPtr element = differences[i];
    if (!element.IsName()) continue;
    const std::string_view name = element.GetName();
    if (name != CGlyphList::kNotdef && CGlyphList::GetUnicodeOrUniValue(name) == 0 &&
        CGlyphList::GetTextOfName(name).empty())
      return false;
  }
  return true;
}

// Readers find the glyphs of an encoding dictionary by its names, whatever the flags say, through a Unicode cmap where
// the program has no symbol cmap to look codes up in, and through the Macintosh cmap where that is the only one for
// single bytes and the dictionary's base is its encoding. Taken as symbolic, the font would show the letter that the
// cmap has at the code in place of a letter that Differences names.
bool CFont::TakesNamesOfEncodingDictionary(const CObjectPtr& encoding) {
  return (TakesNamesThroughUnicodeCMap() && FindsNamedGlyphsInUnicodeCMap(encoding)) ||
         (encoding["BaseEncoding"].EqualsName("MacRomanEncoding") && TakesNamesThroughMacintoshCMap());
}

// A Unicode cmap that holds none of the characters that the Differences name (nor the first of a ligature or a
// variant), in a program whose post table names none of its glyphs so, is keyed by the codes, as a symbol cmap is
// (0xF041 for code 0x41): by those names the font would show no glyph at all, by its codes it shows them all, as
// readers do that find no glyph of a name.
bool CFont::FindsNamedGlyphsInUnicodeCMap(const CObjectPtr& encoding) {
  const CFontProgramTrueType* program = GetTrueTypeProgram();
  const TTF::CCMapSubtable* unicode = program ? program->GetTTF().cmap.Find(TTF::kWindowsUnicode) : nullptr;
  // Lookup reads no subtable of groups: a font with one keeps the reading by names.
  if (!unicode || !unicode->IsUsable()) return true;
  const CObjectPtr differences = encoding["Differences"];
  std::unordered_set<std::string> names;
  for (int64_t i = 0; i < differences.GetSize(); ++i) {
    const CObjectPtr element = differences[i];
    if (!element.IsName() || element.GetName() == CGlyphList::kNotdef) continue;
    const std::string_view name = element.GetName();
    const std::optional<uint16_t> key =
        CFontProgramTrueType::FindCodeOfName(*unicode, name.substr(0, name.find_first_of("._")));
    if (const std::optional<uint16_t> glyph = key ? unicode->Lookup(*key) : std::nullopt; glyph && *glyph != 0)
      return true;
    names.emplace(name);
  }
  const TTF::CPost& post = program->GetTTF().post;
  if (names.empty() || !post.HasHeader() || post.version == TTF::CPost::kVersion3) return names.empty();
  for (int glyph = 1; glyph < program->GetNumGlyphs(); ++glyph) {
    if (names.contains(std::string(post.GetGlyphName(glyph)))) return true;
  }
  return false;
}

bool CFont::TakesNamesThroughUnicodeCMap() {
  const CFontProgramTrueType* program = GetTrueTypeProgram();
  return program && HasUnicodeCMap(*program) && !HasCMap(*program, TTF::kWindowsSymbol);
}

// A program whose only cmap for single bytes is the Macintosh one has the glyphs of a WinAnsiEncoding font found by
// the names of that encoding, as readers do also where the flags call the font symbolic: by code, the accented
// letters of the one encoding would look for those of the other.
bool CFont::TakesNamesThroughMacintoshCMap() {
  const CFontProgramTrueType* program = GetTrueTypeProgram();
  return program && HasCMap(*program, TTF::kMacRoman) && !HasCMap(*program, TTF::kWindowsSymbol);
}

// A subset that numbers its glyphs from 1 keeps them in its Macintosh subtable at codes below the space, which no
// simple encoding names. Readers find the glyphs of such a font flagged symbolic by code; by the names of its
// encoding they would find none of them. An empty glyph there, as a full font has at those codes, tells nothing.
bool CFont::KeepsGlyphsBelowTheSpace() {
  const CFontProgramTrueType* program = GetTrueTypeProgram();
  const int index = program ? program->FindCMap(TTF::kMacRoman) : CFontProgramTrueType::kNoCMap;
  if (index == CFontProgramTrueType::kNoCMap) return false;
  constexpr uint16_t kSpace = 0x20;
  const TTF::CTTF& font = program->GetTTF();
  bool keeps = false;
  font.cmap.subtables[index].ForEachCode([&](uint16_t code, uint16_t glyph) {
    keeps = keeps || (code < kSpace && glyph > 0 && glyph < program->GetNumGlyphs() &&
                      CFontProgramTrueType::GetGlyphLength(font.loca, font.head, glyph) > 0);
  });
  return keeps;
}

std::string CFont::GetName() {
  for (const std::string_view key : {"BaseFont", "Name"}) {
    if (std::string name((*this)[key].GetName()); !name.empty()) return name;
  }
  return "Unknown";
}

const std::u16string& CFont::GetNameW() {
  if (m_wideName.empty()) m_wideName = DecodeName();
  return m_wideName;
}

namespace {

std::optional<std::u16string> DecodeBytes(std::string_view bytes, const CEncoding& encoding) {
  std::u16string text;
  for (const uint8_t byte : bytes) {
    const char16_t unicode = encoding.GetSingleUnicode(byte);
    if (unicode == 0) return std::nullopt;
    text += unicode;
  }
  return text;
}

}  // namespace

std::u16string CFont::DecodeName() {
  const std::string name = GetName();
  if (ZEB::IsWellFormedUtf8(name)) return ZEB::AnsiToWide(name);
  // The system code page is UTF-8 as well, so the name is taken as single bytes.
  const CEncoding& bytes = (*this)["Encoding"].EqualsName("MacRomanEncoding")
                               ? static_cast<const CEncoding&>(CMacRomanEncoding::Shared())
                               : CWinAnsiEncoding::Shared();
  if (auto text = DecodeBytes(name, bytes)) return *text;
  if (auto text = DecodeBytes(name, CPDFDocEncoding::Shared())) return *text;
  return u"Unknown";
}

namespace {

// Control characters, and those that stand for a byte that the code page has no character for.
constexpr bool ShowsNothing(char16_t character) {
  return character < u' ' || (character >= u'\x7F' && character <= u'\x9F');
}

std::u16string Escape(uint32_t value) { return ZEB::AnsiToWide(ZEB::FormatA("#%02X", value)); }

std::u16string EscapeUnseen(std::u16string_view text) {
  std::u16string escaped;
  for (const char16_t character : text) {
    if (ShowsNothing(character)) {
      escaped += Escape(character);
    } else {
      escaped += character;
    }
  }
  return escaped;
}

}  // namespace

std::u16string CFont::GetReadableBaseFont() {
  const std::string_view bytes = (*this)["BaseFont"].GetName();
  if (ZEB::IsWellFormedUtf8(bytes)) return EscapeUnseen(ZEB::AnsiToWide(bytes));
  if (const std::optional<int> codePage = GetNameCodePage()) {
    if (auto text = Platform::DecodeCodePage(*codePage, bytes)) return EscapeUnseen(*text);
  }
  std::u16string text;
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    // The bytes of a composite font's name come in pairs of some code page, which single bytes would garble.
    const char16_t character = IsComposite() && value >= 0x80 ? u'\0' : ZEB::Windows1252ToWide(value);
    if (ShowsNothing(character)) {
      text += Escape(value);
    } else {
      text += character;
    }
  }
  return text;
}

std::string CFont::GetNameUTF8() {
  const std::string name = ZEB::Utf16ToUtf8(GetNameW()).value_or("");
  return std::string(WithoutSubsetTag<char>(name));
}

void CFont::SetSubsetName() {
  m_wideName.clear();
  m_averageWidth.reset();
  std::u16string_view untagged = GetNameW();
  while (WithoutSubsetTag(untagged) != untagged) untagged = WithoutSubsetTag(untagged);

  CFontProgram* program = GetFontProgramFromDescriptor();
  std::u16string name = program ? program->GetSubsetTag() : u"";
  if (!name.empty()) name += u'+';
  name += untagged;

  // ISO 32000-1, 9.7.6.1: above a CIDFontType0, the name of the Type 0 font ends in that of its CMap.
  const CObjectPtr descendant = IsComposite() ? (*this)["DescendantFonts"][0] : CObjectPtr();
  std::u16string suffix;
  if (descendant["Subtype"].EqualsName("CIDFontType0") && GetEncoding() && !GetEncoding()->GetName().empty()) {
    suffix = u'-' + ZEB::AnsiToWide(GetEncoding()->GetName());
    if (name.ends_with(suffix)) name.resize(name.size() - suffix.size());
  }

  if (program) program->SetFontName(name);
  if (CFontDescriptor* descriptor = GetFontDescriptor()) descriptor->AddEntry("FontName", MakeName(name));
  if (descendant.IsDictionary()) descendant.AddEntry("BaseFont", MakeName(name));
  m_wideName = name + suffix;
  AddEntry("BaseFont", MakeName(m_wideName));
}

double CFont::GetAverageWidthCached() {
  if (!m_averageWidth) m_averageWidth = GetAverageWidth();
  return *m_averageWidth;
}

double CFont::GuessTypicalWidth() {
  // The widths of a space in Courier and in Helvetica.
  constexpr double kFixedPitchWidth = 600;
  constexpr double kProportionalWidth = 278;
  return CFontDescriptor::GetFlags(GetFontDescriptor()) & FontFlag::kFixedPitch ? kFixedPitchWidth : kProportionalWidth;
}

IToUnicode* CFont::GetUnicodeMap() {
  if (!m_guesser) m_guesser = CToUnicodeGuesser::Create(*this);
  return *m_guesser ? m_guesser->get() : GetToUnicode();
}

CFontDescriptor* CFont::ReadFontDescriptor() {
  if (!m_descriptor) {
    const CObjectPtr dictionary = (*this)["FontDescriptor"];
    if (dictionary.IsDictionary()) m_descriptor = GetStore().GetDescriptor(this, dictionary);
  }
  return m_descriptor;
}

CFontFile* CFont::GetFontFileFromDescriptor() {
  CFontDescriptor* descriptor = GetFontDescriptor();
  return descriptor ? descriptor->GetFontFile(this) : nullptr;
}

CFontProgram* CFont::GetFontProgramFromDescriptor() {
  CFontDescriptor* descriptor = GetFontDescriptor();
  return descriptor ? descriptor->GetFontProgram(this) : nullptr;
}

size_t CFont::GetCodeCount() {
  if (!m_codeCount) m_codeCount = CountCodes();
  return *m_codeCount;
}

size_t CFont::CountCodes() {
  if (CFontProgram* program = IsComposite() ? GetFontProgramFromDescriptor() : nullptr) {
    return program->GetCodeCount(CodeSpace::Glyphs);
  }
  const CEncoding* encoding = GetEncoding();
  return encoding ? encoding->GetCodeCount() : 0;
}

std::span<const uint16_t> CFont::GetCodeToGIDMap() {
  if (!m_codeToGID) {
    CFontProgram* program = GetFontProgramFromDescriptor();
    if (!program) return {};
    m_codeToGID = MapCodesToGlyphs(*program, GetCodeCount());
  }
  return *m_codeToGID;
}

std::vector<uint16_t> CFont::MapCodesToGlyphs(CFontProgram& program, size_t count) {
  const CEncoding* encoding = GetEncoding();
  return program.GetCodeToGIDMapByNames(count, IsSymbolicCached() ? CodeLookup::ByCode : GetLookupByName(),
                                        encoding ? encoding->GetGlyphNames() : GlyphNames());
}

CodeLookup CFont::GetLookupByName() {
  const CObjectPtr entry = (*this)["Encoding"];
  const bool namesNone = !entry.IsDictionary() && !entry.EqualsAnyName({"WinAnsiEncoding", "MacRomanEncoding"});
  return !IsComposite() && namesNone && GetFontProgramFormat() == FontFormat::TrueType ? CodeLookup::ByNameOrCode
                                                                                       : CodeLookup::ByName;
}

std::span<uint8_t> CFont::GetUsedFlags() {
  if (m_usedFlags.empty()) m_usedFlags.resize(std::max<size_t>(GetCodeCount(), 1));
  return m_usedFlags;
}

std::span<uint8_t> CFont::GetDrawnFlags() {
  m_drawnFlags.resize(GetUsedFlags().size());
  return m_drawnFlags;
}

void CFont::SetCodeCount(size_t oldCount, size_t newCount) {
  if (newCount > oldCount) {
    if (!m_usedFlags.empty() && m_usedFlags.size() < newCount) m_usedFlags.resize(newCount);
    if (!m_drawnFlags.empty() && m_drawnFlags.size() < newCount) m_drawnFlags.resize(newCount);
    m_codeToGID.reset();
  }
  m_codeCount = newCount;
}

CCompoundFont* CFont::GetCompoundFont() const { return m_compoundFont.Get(); }

void CFont::SetCompoundFont(CCompoundFont& family, int codePage) {
  m_compoundFont = &family;
  m_codePage = codePage;
}

}  // namespace PDF
