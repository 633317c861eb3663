// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/font_converter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/scoped_value.h"
#include "base/unicode.h"
#include "converter/converter.h"
#include "converter/error_observer.h"
#include "converter/fonts/cmap_repair.h"
#include "converter/fonts/code_text.h"
#include "converter/fonts/encoding_rebuild.h"
#include "converter/fonts/font_embedding.h"
#include "converter/fonts/font_facts.h"
#include "converter/fonts/glyph_repair.h"
#include "converter/fonts/program_finishing.h"
#include "converter/fonts/type3_fonts.h"
#include "converter/fonts/unicode_completion.h"
#include "converter/objects/roles.h"
#include "fonts/formats/encodings/cjk_tables.h"
#include "fonts/formats/encodings/cmap_checkers.h"
#include "fonts/formats/encodings/cmap_encoding.h"
#include "fonts/formats/encodings/cmap_syntax.h"
#include "fonts/formats/encodings/difference_encoding.h"
#include "fonts/formats/encodings/embedded_cmap_encoding.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/formats/encodings/intrinsic_encoding.h"
#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/pdf/cid_font.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_descriptor.h"
#include "fonts/pdf/font_file.h"
#include "fonts/pdf/font_store.h"
#include "fonts/pdf/type0_font.h"
#include "fonts/pdf/type3_font.h"
#include "fonts/programs/truetype_program.h"
#include "fonts/programs/type1_program.h"
#include "fonts/programs/type1c_program.h"
#include "streams/filters/flate.h"
#include "streams/filters/flate_error.h"
#include "validator/validator.h"

namespace PDF {
namespace {

constexpr uint32_t kProgramDefects = FontFlagDuplicateCMap | FontFlagProgramDefect | FontFlagProgramMismatch;

template <class Index, class Key>
auto Find(const Index& index, const Key& key) {
  using TValues = std::span<const typename Index::mapped_type::value_type>;
  const auto found = index.find(key);
  return found == index.end() ? TValues() : TValues(found->second);
}

bool WasRepaired(CFontProgram& program) {
  if (const auto* trueType = dynamic_cast<const CFontProgramTrueType*>(&program)) return trueType->WasRepaired();
  const auto* cff = dynamic_cast<const CFontProgramType1C*>(&program);
  return cff && cff->WasRepaired();
}

// Whether any of the font's text can be seen or extracted.
bool ShowsAnything(CFont& font, CFontProgram& program) {
  const std::span<const uint8_t> used = font.GetUsedFlags();
  const std::span<const uint16_t> glyphs = font.GetCodeToGIDMap();
  for (size_t code = 0; code < used.size(); ++code) {
    if (!used[code]) continue;
    const int glyph = code < glyphs.size() ? glyphs[code] : static_cast<int>(code);
    if (IsUsableUnicode(GetCodeText(font.GetToUnicode(), code), code)) return true;
    if (program.HasGlyphOutline(glyph == kNoGlyph ? 0 : glyph)) return true;
  }
  return false;
}

// Whether any used code has a text of some kind, which readers extract even where it is not a usable one. Where the
// map gives a code no text, readers take the code itself for its character: "A" for code 65.
bool HasAnyText(CFont& font) {
  const IToUnicode* map = font.GetToUnicode();
  const std::span<const uint8_t> used = font.GetUsedFlags();
  for (size_t code = 0; code < used.size(); ++code) {
    if (!used[code]) continue;
    const std::u16string text = GetCodeText(map, code);
    if (!IsMissingUnicode(text, code)) return true;
    const bool readsCode = text.empty() && !(map && map->GivesNoText(static_cast<uint16_t>(code)));
    if (readsCode && code > ' ') return true;
  }
  return false;
}

// A Type 3 font has no program to take its widths from: without Widths, or without the FirstChar that places them,
// only its procedures' d0 or d1 can state them, and the copy declares theirs.
bool LacksMetrics(CFont& font) {
  return IsType3(font) && LacksWidths(font) && !static_cast<CType3Font&>(font).StatesWidthsInProcedures();
}

// A font that the content selects but shows no text with is given no program, so nothing states the widths that it
// lacks (ISO 32000-1, table 111), and validators judge it by its Tf. Leaving it out loses nothing.
bool IsSelectedOnlyWithoutWidths(CFont& font) { return !font.HasFontFlag(FontFlagShownText) && LacksWidths(font); }

// Reads the data of the stream to their end, so that its filters report what damage they meet, and says whether its
// Flate data stop before their end mark, which fails nothing.
bool DecodesCutShort(const CObjectPtr& stream) {
  const ZEB::CStreamPtr decoded = stream.GetDecodedStream();
  if (!ZEB::IsUsable(decoded) || !decoded->Reset()) return false;
  std::array<uint8_t, ZEB::kDefaultBlockSize> buffer;
  while (decoded->OnRead(buffer) != 0) {
  }
  return ZEB::HasFlateDataCutShort(decoded.Get());
}

bool EndsTheMap(const std::vector<uint8_t>& program) {
  return std::string_view(reinterpret_cast<const char*>(program.data()), program.size()).find("endcmap") !=
         std::string_view::npos;
}

// The map read from the font's ToUnicode stream, where one could be read, maps at least one code.
bool GivesAnyText(CFont& font) {
  const auto* map = dynamic_cast<const CToUnicode*>(font.GetToUnicode());
  return map && map->HasMappings();
}

// Readers take the mappings from the blocks that a ToUnicode program holds, whatever stands around them. A program that
// holds such blocks but is not well-formed is damaged where it gives nothing.
bool HoldsDamagedMappingBlocks(std::span<const uint8_t> program) {
  const std::string_view text(reinterpret_cast<const char*>(program.data()), program.size());
  if (text.find("beginbfchar") == std::string_view::npos && text.find("beginbfrange") == std::string_view::npos) {
    return false;
  }
  CToUnicodeParser parser(program);
  return !parser.Parse() || !parser.GetDefinedResource();
}

// A predefined CMap is named for its writing mode, its name ending in -H or -V. The codes of such a CMap that the
// tables lack cannot be read: taken for those of Identity-H, they would show other characters, or none. Another name
// is read as Identity-H.
bool HasUnknownCMap(CFont& font) {
  const CObjectPtr encoding = font["Encoding"];
  if (!font.IsComposite() || !encoding.IsName()) return false;
  const std::string_view name = encoding.GetName();
  return (name.ends_with("-H") || name.ends_with("-V")) && !CCJKTables::FindPredefinedCMap(name);
}

// Adobe names the identity CMap of each of its character collections for it, by supplement: Adobe-Japan1-2, say, up
// to the last supplement that it published of the collection. Readers that hold those CMaps read such a name over a
// CIDFont of that collection as Identity-H, which is how it is read here. No reader holds one of a later supplement, or
// of the Identity ordering, which is no such collection.
bool IsIdentityCMapOfItsCollection(CFont& font, std::string_view name) {
  struct CCollection {
    std::string_view ordering;
    int lastSupplement;
  };
  static constexpr CCollection kCollections[] = {{"CNS1", 7}, {"GB1", 5}, {"Japan1", 7}, {"KR", 9}, {"Korea1", 2}};
  const CObjectPtr info = font["DescendantFonts"][0]["CIDSystemInfo"];
  const CString registry = info["Registry"].GetStringValue();
  const CString ordering = info["Ordering"].GetStringValue();
  const auto* collection = std::ranges::find(kCollections, std::string_view(ordering), &CCollection::ordering);
  if (std::string_view(registry) != "Adobe" || collection == std::end(kCollections)) return false;
  const std::string prefix = "Adobe-" + std::string(collection->ordering) + "-";
  if (!name.starts_with(prefix)) return false;
  // A supplement is written as a single digit.
  const std::string_view supplement = name.substr(prefix.size());
  return supplement.size() == 1 && supplement[0] >= '0' && supplement[0] - '0' <= collection->lastSupplement;
}

// A name that the tables do not know and that is read as Identity-H, though readers cannot read it.
bool IsUnreadableCMapName(CFont& font) {
  const std::string_view name = font["Encoding"].GetName();
  return !CCJKTables::FindPredefinedCMap(name) && !HasUnknownCMap(font) && !IsIdentityCMapOfItsCollection(font, name);
}

bool HasPredefinedCMap(CFont& font) {
  const auto* cmap = dynamic_cast<const CStandardCMapEncoding*>(font.GetEncoding());
  return cmap && !cmap->GetName().starts_with("Identity-");
}

// Whether the font shows a code that only the program's own encoding names, with a glyph that has another code too. A
// CFF program gives a glyph its second code in a supplement, of which some readers take no notice; a Differences
// array names such a code for every reader (ISO 32000-1, 9.6.6.1).
bool LeansOnSharedCFFCodes(CFont& font) {
  auto* program = font.IsComposite() ? nullptr : dynamic_cast<CFontProgramType1C*>(GetEmbeddedProgram(font));
  const CEncoding* encoding = font.GetEncoding();
  if (!program || program->IsCIDKeyed() || !encoding) return false;

  const GlyphNames builtIn = program->GetEncoding();
  std::unordered_map<std::string_view, int> codeCounts;
  for (const std::string_view name : builtIn) {
    if (!name.empty() && name != CGlyphList::kNotdef) ++codeCounts[name];
  }
  const bool isBuiltIn = dynamic_cast<const CIntrinsicEncoding*>(encoding) != nullptr;
  const std::span<const uint8_t> used = font.GetUsedFlags();
  for (size_t code = 0; code < std::min(used.size(), builtIn.size()); ++code) {
    if (!used[code] || codeCounts[builtIn[code]] < 2) continue;
    if (isBuiltIn || GetListedGlyphName(*encoding, static_cast<uint8_t>(code)).empty()) return true;
  }
  return false;
}

// A program is not needed for invisible text whose meaning is known without it.
bool CanDoWithoutProgram(CFont& font) {
  return !font.HasFontFlag(FontFlagVisibleText) && !dynamic_cast<const CIntrinsicEncoding*>(font.GetEncoding()) &&
         font.GetToUnicode()->HasMappings();
}

bool HasGlyphsAboveCodeZero(const CFontRef& record, const CFontProgram& program) {
  const std::span<const uint16_t> glyphs = record.font.GetCodeToGIDMap();
  for (size_t code = 1; code < record.codeCount; ++code) {
    const int glyph = code < glyphs.size() ? glyphs[code] : static_cast<int>(code);
    if (record.IsUsed(code) && (glyph == 0 || glyph >= program.GetNumGlyphs())) return false;
  }
  return true;
}

bool HasFaultyProgram(CFont& font) {
  const CFontRef* record = font.GetFontRef();
  if (!record || record->programDropped) return false;
  const CFontProgram* program = GetEmbeddedProgram(font);
  if (!program) return font.HasFontFlag(FontFlagProgramDefect);
  return font.HasFontFlag(kProgramDefects) ||
         (font.HasFontFlag(FontFlagGlyphMissing) && !HasGlyphsAboveCodeZero(*record, *program));
}

// ISO 32000-1, table 127. Writing the program anew supplies them.
bool LacksFontFileLengths(CFont& font) {
  const CFontProgram* program = font.IsComposite() ? nullptr : GetEmbeddedProgram(font);
  if (!program || program->GetFontFileType() == FontFileType::FontFile3) return false;
  const CFontFile& file = *font.GetFontFileFromDescriptor();
  const bool hasSections = program->GetFormat() == FontFormat::Type1;
  return !file.Has("Length1") || (hasSections && !(file.Has("Length2") && file.Has("Length3")));
}

// The program written anew has its charstrings encrypted as usual.
bool HasPlainCharStrings(CFont& font) {
  const auto* type1 = dynamic_cast<const CFontProgramType1*>(GetEmbeddedProgram(font));
  return type1 && type1->HasPlainCharStrings();
}

// The output keeps no copy of the program, so what its metadata said is lost with it.
void RemoveFontFiles(CConverter& converter, CFont& font) {
  const CObjectPtr holder = font.IsComposite() ? font["DescendantFonts"][0] : font.GetObject();
  const CObjectPtr descriptor = holder["FontDescriptor"];
  const CFontContextDescription where(converter.GetContextStack(), &font);
  auto* const type0 = dynamic_cast<CType0Font*>(&font);
  CFont* const descendant = type0 ? type0->GetDescendantFont() : nullptr;
  for (const std::string_view key : {"FontFile", "FontFile2", "FontFile3"}) {
    converter.DropMetadata(descriptor[key]["Metadata"]);
    descriptor.DeleteEntry(key);
  }
  if (descriptor.IsIndirect()) return;
  holder.SetDirty();
  if (!holder.IsIndirect()) font.SetDirty();
  // A direct dictionary is known by its content, which has just changed; the page that shows the font still has to
  // find the font that the analysis marked.
  font.GetStore().Reenter(font);
  if (descendant) font.GetStore().Reenter(*descendant);
}

void MakeComposite(CFontRef& record) {
  record.toCIDFont = true;
  record.EnableRemap(false);
  record.toUnicode.reset();
  record.encoding.reset();
  record.TakeCodesFromFont();
}

uint32_t GetUse(CFont& font) {
  const CFontRef* record = font.GetFontRef();
  if (record ? record->IsWrittenAsComposite() : font.IsComposite()) return FontUse::kByGlyphIndex;
  return IsTreatedAsSymbolic(font) ? FontUse::kSymbolic : FontUse::kNonSymbolic;
}

CFontDescRef* GetProgramRecord(const CFont& font) { return font.GetFontRef() ? font.GetFontRef()->descRef : nullptr; }

}  // namespace

CFontConverter::CFontConverter(CConverter& converter) : m_converter(converter) {}

CFontConverter::~CFontConverter() = default;

void CFontConverter::ConvertFonts() {
  const CConverterSettings& settings = m_converter.GetSettings();
  IndexFonts();
  if (!settings.subsetFonts) ReplaceByInstalledFonts(*this);
  DropUnreadableText();
  ReportFontsWithoutCMap();
  ReportFontsWithoutDescendant();
  ReportDamagedTextMaps();
  ReportFontsReadAsStreams();
  ReportType0FontsOfAnotherSubtype();
  ReportUncertainCIDsOfMetrics();
  ReportCodesBeyondCIDLimit();
  ReportType3FontsWithoutEncoding();
  ReportFontsNamingStandardEncoding();
  TreatAsSymbolicWhereNamesCannotFindGlyphs(*this);
  for (CFont* font : m_fonts) {
    std::vector<uint16_t> glyphs = RepairTrueTypeCMap(*font);
    if (glyphs.empty()) continue;
    if (CFontRef* record = font->GetFontRef()) {
      record->glyphsBeforeCMapRepair = std::move(glyphs);
    } else {
      m_glyphsBeforeCMapRepair.emplace(font, std::move(glyphs));
    }
  }
  ShareRewrittenPrograms();
  ShareUsedCodes();
  UniteFindings();
  if (!settings.embedAllFonts) DropInvisiblePrograms();
  for (CFont* font : m_fonts) {
    if (LacksFontFileLengths(*font) || HasPlainCharStrings(*font)) font->SetFontFlag(FontFlagProgramDefect);
  }
  if (NeedsUnicode(m_converter)) GuessUnicodeFromGlyphNames();
  EmbedFonts(*this);
  SettleSharedPrograms();
  for (CFont* font : m_fonts) {
    if (font->HasFontFlag(kFontDefects) && GetProgramRecord(*font)) FinishProgram(m_converter, *font->GetFontRef());
  }
  SettleDescriptors();
  if (NeedsUnicode(m_converter)) {
    for (CFont* font : m_fonts) CompleteUnicode(*this, *font);
  }
  for (const std::unique_ptr<CFontRef>& record : m_fontRecords) {
    if (record->GetProgram()) m_recordsByProgram[record->GetProgram()].push_back(record.get());
  }
}

// The embedding and the finishing of programs may key the name-keyed CFF program of a composite font by CID, which
// takes the names of its glyphs that tell the guesses of the font the text of its CIDs: they are made before, from the
// program as the input holds it.
void CFontConverter::GuessUnicodeFromGlyphNames() {
  for (CFont* font : m_fonts) {
    const CFontProgram* program = font->IsComposite() ? GetEmbeddedProgram(*font) : nullptr;
    if (program && program->GetFormat() == FontFormat::CFF && !program->IsCIDKeyed()) font->GetUnicodeMap();
  }
}

void CFontConverter::Reset() {
  for (const std::unique_ptr<CFontRef>& record : m_fontRecords) record->font.SetFontRef(nullptr);
  // A list is empty where memory ran out as its first font was added.
  for (const auto& [descriptor, fonts] : m_fontsByDescriptor) {
    if (!fonts.empty()) fonts.front()->GetFontDescriptor()->SetFontDescRef(nullptr);
  }
  m_copyState = {};
  m_fonts.clear();
  m_fontsByDescriptor.clear();
  m_fontsByDictionary.clear();
  m_recordsByProgram.clear();
  m_fontRecords.clear();
  m_glyphsBeforeCMapRepair.clear();
  m_programRecords.clear();
  m_detachedPrograms.clear();
}

std::span<CFont* const> CFontConverter::GetFontsOfDescriptor(CFont& font) const {
  return Find(m_fontsByDescriptor, font.GetFontDescriptor());
}

std::span<CFont* const> CFontConverter::GetFontsOfDictionary(const CObjectPtr& descriptor) const {
  return Find(m_fontsByDictionary, descriptor);
}

std::span<CFontRef* const> CFontConverter::GetRecordsOfProgram(const CFontProgram& program) const {
  return Find(m_recordsByProgram, &program);
}

CFontRef& CFontConverter::GetFontRef(CFont& font) {
  if (font.GetFontRef()) return *font.GetFontRef();
  CFontRef& record = *m_fontRecords.emplace_back(std::make_unique<CFontRef>(font));
  font.SetFontRef(&record);
  if (const auto glyphs = m_glyphsBeforeCMapRepair.find(&font); glyphs != m_glyphsBeforeCMapRepair.end()) {
    record.glyphsBeforeCMapRepair = std::move(glyphs->second);
    m_glyphsBeforeCMapRepair.erase(glyphs);
  }
  return record;
}

CFontDescRef& CFontConverter::AddProgramRecord() {
  return *m_programRecords.emplace_back(std::make_unique<CFontDescRef>());
}

void CFontConverter::DetachProgram(CFont& font, const CFontProgram& program) {
  CFontFile* file = font.GetFontFileFromDescriptor();
  if (file && file->GetProgram() == &program) m_detachedPrograms.push_back(file->DetachProgram());
}

void CFontConverter::IndexFonts() {
  const CFontStore& store = m_converter.GetInput().GetFontStore();
  for (size_t index = 0; index < store.GetFontCount(); ++index) {
    CFont* font = store.GetFontAt(index);
    if (font->IsCIDFont()) continue;
    if (!font->GetEncoding() || !font->GetToUnicode()) {
      StopAtCorruptFont("File contains corrupt fonts with missing encodings.");
    }
    m_fonts.push_back(font);
    if (const CFontDescriptor* descriptor = font->GetFontDescriptor()) {
      m_fontsByDescriptor[descriptor].push_back(font);
      m_fontsByDictionary[descriptor->GetObject()].push_back(font);
    }
  }
}

void CFontConverter::DropUnreadableText() {
  for (CFont* font : m_fonts) {
    bool drop = HasUnknownCMap(*font);
    if (font->IsComposite() && !drop) {
      // The output shows such a font's text with the program of another font, as it does a simple font's.
      if (font->HasFontFlag(FontFlagProgramDefect) && !GetEmbeddedProgram(*font)) {
        ReportFontEvent(m_converter, PDF_M_PDFA_EVNT_FPCORRUPT, *font);
      }
      continue;
    }
    drop = drop || LacksMetrics(*font) || IsSelectedOnlyWithoutWidths(*font);
    // Text of glyphs without outlines and without text loses nothing that a reader shows or extracts.
    bool losesNothing = false;
    if (!drop && font->HasFontFlag(FontFlagProgramDefect)) {
      CFontProgram* program = GetEmbeddedProgram(*font);
      if (!program) ReportFontEvent(m_converter, PDF_M_PDFA_EVNT_FPCORRUPT, *font);
      drop = program && !font->IsFullyEmbedded() && WasRepaired(*program) && !ShowsAnything(*font, *program);
      losesNothing = drop && !HasAnyText(*font);
    }
    if (!drop) continue;
    if (font->HasFontFlag(FontFlagVisibleText) && !losesNothing) {
      ReportFontEvent(m_converter, PDF_M_PDFA_EVNT_TJCODES, *font);
    }
    GetFontRef(*font).dropText = true;
    font->ClearFontFlag(font->GetFontFlags());
  }
}

// ISO 32000-1, table 121: a Type 0 font requires an Encoding, the name of a CMap or a CMap stream. Without one, with
// one of another type, or with a name that is neither a CMap of ISO 32000-1, table 118, nor one that readers hold,
// readers show its text as nothing, or as codes of one byte in a font of their choice. The output names Identity-H,
// which shows the glyphs that the program gives the codes read as two bytes: the input is damaged, and the output
// looks other than it does in readers. A name that ends as a predefined one does loses its text instead.
void CFontConverter::ReportFontsWithoutCMap() {
  for (CFont* font : m_fonts) {
    if (!font->IsComposite() || !font->HasFontFlag(FontFlagShownText)) continue;
    const CObjectPtr encoding = (*font)["Encoding"];
    if (encoding.IsStream() || (encoding.IsName() && !IsUnreadableCMapName(*font))) continue;
    const CFontContextDescription where(m_converter.GetContextStack(), font);
    if (encoding.IsName()) {
      m_converter.ReportError({TEventKind::Corrupt}, PDF_E_VALREQ,
                              {{"key", "Encoding"}, {"v1", encoding.GetName()}, {"v2", "a predefined CMap"}});
    } else if (encoding.IsNull()) {
      m_converter.ReportError({TEventKind::Corrupt}, PDF_E_KEYREQ, {{"key", "Encoding"}});
    } else {
      m_converter.ReportError({TEventKind::Corrupt}, PDF_E_VALTYPE, {{"key", "Encoding"}, {"type", "name or stream"}});
    }
  }
}

// ISO 32000-1, table 121: a Type 0 font requires DescendantFonts, an array of one CIDFont. Without that CIDFont its
// glyphs have no widths, and the output, which keeps each glyph where the input places it, draws them upon each other,
// where readers show the text as nothing, or as codes of one byte in a font of their choice: the input is damaged.
void CFontConverter::ReportFontsWithoutDescendant() {
  for (CFont* font : m_fonts) {
    auto* const type0 = dynamic_cast<CType0Font*>(font);
    if (!type0 || !font->HasFontFlag(FontFlagShownText) || type0->GetDescendantFont()) continue;
    const CFontContextDescription where(m_converter.GetContextStack(), font);
    if ((*font)["DescendantFonts"].IsNull()) {
      m_converter.ReportError({TEventKind::Corrupt}, PDF_E_KEYREQ, {{"key", "DescendantFonts"}});
    } else {
      m_converter.ReportError({TEventKind::Corrupt}, PDF_E_VALTYPE,
                              {{"key", "DescendantFonts"}, {"type", "array of a CIDFont"}});
    }
  }
}

// The copy writes a font, its CIDFont or a descriptor that is a stream as its dictionary
// (IsFontDictionaryReadAsStream): readers that take no stream there show the text otherwise, or none of it, and the
// input is damaged.
void CFontConverter::ReportFontsReadAsStreams() {
  for (CFont* font : m_fonts) {
    if (!font->HasFontFlag(FontFlagShownText)) continue;
    const CObjectPtr dictionary = font->GetObject();
    const CObjectPtr descendant = font->IsComposite() ? dictionary["DescendantFonts"][0] : CObjectPtr();
    const std::pair<std::string_view, CObjectPtr> parts[] = {{"Font", dictionary},
                                                             {"FontDescriptor", dictionary["FontDescriptor"]},
                                                             {"DescendantFonts", descendant},
                                                             {"FontDescriptor", descendant["FontDescriptor"]}};
    for (const auto& [key, part] : parts) {
      if (!IsFontDictionaryReadAsStream(part)) continue;
      const CFontContextDescription where(m_converter.GetContextStack(), font);
      m_converter.ReportError({TEventKind::Corrupt}, PDF_E_VALNTYPE, {{"key", std::string(key)}, {"type", "stream"}});
    }
  }
}

// ISO 32000-1, 9.10.3 and 9.7.4.2: the ToUnicode map gives the text of the codes of a font, and the CIDToGIDMap of a
// CIDFontType2 the glyphs of its CIDs. What such a stream decodes to before its filter fails, or before its Flate data
// stop, is all that the output holds of it, and a ToUnicode map whose mapping blocks cannot be read is written anew
// from the encoding: the text of the font, or its look, is then not what the input gives it, and the input is damaged.
void CFontConverter::ReportDamagedTextMaps() {
  for (CFont* font : m_fonts) {
    if (!font->HasFontFlag(FontFlagShownText)) continue;
    const CFontContextDescription where(m_converter.GetContextStack(), font);
    const CObjectPtr toUnicode = (*font)["ToUnicode"];
    const CObjectPtr descendant = font->IsComposite() ? (*font)["DescendantFonts"][0] : CObjectPtr();
    const CObjectPtr glyphMap =
        descendant["Subtype"].EqualsName("CIDFontType2") ? descendant["CIDToGIDMap"] : CObjectPtr();
    std::optional<std::vector<uint8_t>> program;
    {
      const CErrorObserver observer(m_converter);
      const ZEB::CScopedValue decoding(m_converter.GetCopyState().decodingContent, true);
      // A map is read up to its end, and what follows it loses nothing.
      if (toUnicode.IsStream()) program = ReadCMapProgram(toUnicode);
      const bool isCutShort = (program && !EndsTheMap(*program) && DecodesCutShort(toUnicode)) ||
                              (glyphMap.IsStream() && DecodesCutShort(glyphMap));
      if (isCutShort) {
        ZEB::ReportError(m_converter.GetErrorContext(), ZEB::CFlateError(ZEB::CFlateDecodeFilter::GetCutShortStatus()));
      }
    }
    // A character block that ends at an entry that cannot be read gives no text to the entries after it, which some
    // readers take.
    const auto* map = dynamic_cast<const CToUnicode*>(font->GetToUnicode());
    const bool endsABlockEarly = map && map->EndsABlockEarly();
    if (program && (endsABlockEarly || (!GivesAnyText(*font) && HoldsDamagedMappingBlocks(*program)))) {
      m_converter.ReportError(
          {TEventKind::Corrupt}, PDF_E_VALREQ,
          {{"key", "ToUnicode"}, {"v1", "invalid"}, {"v2", "compliant to the ToUnicode CMap format"}});
    }
  }
}

// ISO 32000-1, 9.7.6.1: a composite font names Type0 as its Subtype. One that names a simple font is read as a Type 0
// font by its DescendantFonts, which the output shows; readers take it as the simple font that it names and show its
// codes one byte at a time: the input is damaged. One that names no kind, or none, readers take by its DescendantFonts.
void CFontConverter::ReportType0FontsOfAnotherSubtype() {
  for (CFont* font : m_fonts) {
    auto* const type0 = dynamic_cast<CType0Font*>(font);
    if (!type0 || !font->HasFontFlag(FontFlagShownText) || !type0->GetDescendantFont()) continue;
    const CObjectPtr subtype = (*font)["Subtype"];
    if (!subtype.EqualsAnyName({"Type1", "MMType1", "TrueType", "Type3"})) continue;
    const CFontContextDescription where(m_converter.GetContextStack(), font);
    m_converter.ReportError({TEventKind::Corrupt}, PDF_E_VALREQ,
                            {{"key", "Subtype"}, {"v1", std::string(subtype.GetName())}, {"v2", "Type0"}});
  }
}

namespace {

// The lowest and highest CID that readers take for the number of a group's first or last CID, where they differ on
// it. The CIDs of a group are integers (ISO 32000-1, 9.7.4.3). The library reads a real one truncated, some readers
// round it, others leave the whole group out and give its CIDs the default. An integer beyond 32 bits is no CID for
// the library, as for readers that leave the group out, but others keep its low 32 bits and give those CIDs the
// metrics (ISO 19005-2, 6.1.13).
std::optional<std::pair<double, double>> ReadUncertainCID(const CObjectPtr& number) {
  const int64_t whole = number.GetInteger64Value();
  const bool isWide = whole < INT32_MIN || whole > INT32_MAX;
  if (!number.IsReal() && !isWide) return std::nullopt;
  const double value = number.GetRealValue();
  double low = std::floor(value);
  double high = std::ceil(value);
  if (isWide) {
    const auto kept = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(whole)));
    low = std::min(low, kept);
    high = std::max(high, kept);
  }
  return std::pair(low, high);
}

// The position (from 0) of the first CID of a W or W2 array on which readers differ (a real number, an integer beyond
// 32 bits), of a group that reaches a CID the font shows in one of these readings.
std::optional<int> FindShownUncertainCID(const CObjectPtr& array, int valuesPerRange, std::span<const uint8_t> used) {
  const auto isShown = [used](double low, double high) {
    const double first = std::max(low, 0.0);
    const double last = std::min({high, static_cast<double>(kLastCID), static_cast<double>(used.size()) - 1});
    for (double cid = first; cid <= last; ++cid) {
      if (used[static_cast<size_t>(cid)]) return true;
    }
    return false;
  };
  const int size = array.IsArray() ? array.GetSize() : 0;
  for (int i = 0; i + 1 < size;) {
    const CObjectPtr first = array[i];
    const CObjectPtr second = array[i + 1];
    const std::optional<std::pair<double, double>> firstReadings = ReadUncertainCID(first);
    if (second.IsArray()) {
      const double count = second.GetSize() / valuesPerRange;
      if (firstReadings && count > 0 && isShown(firstReadings->first, firstReadings->second + count - 1)) return i;
      i += 2;
      continue;
    }
    const std::optional<std::pair<double, double>> secondReadings = ReadUncertainCID(second);
    if ((firstReadings || secondReadings) && first.IsNumber() && second.IsNumber()) {
      const double low = firstReadings ? firstReadings->first : first.GetRealValue();
      const double high = secondReadings ? secondReadings->second : second.GetRealValue();
      if (isShown(low, high)) return firstReadings ? i : i + 1;
    }
    i += 2 + valuesPerRange;
  }
  return std::nullopt;
}

}  // namespace

// A W or W2 group whose CIDs are real numbers, or integers beyond 32 bits, gives other CIDs their metrics in each
// reader, so that the output, which keeps the reading of the library, places the text of those CIDs other than some
// readers do: the input is damaged.
// W2 places only text written vertically (ISO 32000-1, 9.7.4.3).
void CFontConverter::ReportUncertainCIDsOfMetrics() {
  constexpr std::pair<std::string_view, int> kMetrics[] = {{"W", 1}, {"W2", 3}};
  for (CFont* font : m_fonts) {
    auto* const type0 = dynamic_cast<CType0Font*>(font);
    if (!type0 || !font->HasFontFlag(FontFlagShownText) || !type0->GetDescendantFont()) continue;
    const bool isVertical = font->GetEncoding() && font->GetEncoding()->IsVertical();
    for (const auto& [key, valuesPerRange] : kMetrics) {
      if (key == "W2" && !isVertical) continue;
      const CObjectPtr array = (*type0->GetDescendantFont())[key];
      const std::optional<int> position = FindShownUncertainCID(array, valuesPerRange, font->GetUsedFlags());
      if (!position) continue;
      const CFontContextDescription where(m_converter.GetContextStack(), font);
      // Positions count from 1, as the analysis gives them.
      m_converter.ReportError({TEventKind::Corrupt}, PDF_E_VALTYPE,
                              {{"key", ZEB::FormatA("%s[%d]", key, *position + 1)}, {"type", "integer"}});
    }
  }
}

namespace {

// Whether the content shows a code to which the CMap gives a CID beyond the limit that readers take in 32 bits as one
// within it, where it reads as another CID. Codes of three and four bytes are not kept one by one: for them, and where
// the analysis keeps no codes, any code shown as CID 0 may be one.
bool ShowsWrappedCID(CFont& font, const CEmbeddedCMapEncoding& cmap, const std::vector<bool>* shownCodes) {
  constexpr size_t kOneByteCodeCount = CValidator::CFontProps::kOneByteCodeCount;
  if (!shownCodes || cmap.GivesLongCodesWrappedCIDs()) return font.GetUsedFlags()[0] != 0;
  for (size_t index = 0; index < shownCodes->size(); ++index) {
    if (!(*shownCodes)[index]) continue;
    const bool isOneByte = index < kOneByteCodeCount;
    const auto code = static_cast<uint16_t>(isOneByte ? index : index - kOneByteCodeCount);
    if (cmap.GivesWrappedCID(isOneByte ? 1 : 2, code)) return true;
  }
  return false;
}

}  // namespace

// A code that an embedded CMap gives a CID beyond 65535 reads as the .notdef glyph of CID 0, as the output writes it;
// but readers that keep the low 32 bits of an entry's CID and add the code's offset in 32 bits draw the glyph of the
// CID they come to where it is within the limit, as for a CID beyond 32 bits or a range that runs past them: the input
// is damaged where the content shows such a code.
void CFontConverter::ReportCodesBeyondCIDLimit() {
  for (CFont* font : m_fonts) {
    if (!font->IsComposite() || !font->HasFontFlag(FontFlagShownText)) continue;
    const auto* cmap = dynamic_cast<const CEmbeddedCMapEncoding*>(font->GetEncoding());
    if (!cmap || !ShowsWrappedCID(*font, *cmap, m_converter.GetCompositeCodesShown(*font))) continue;
    const CFontContextDescription where(m_converter.GetContextStack(), font);
    m_converter.ReportError({TEventKind::Corrupt}, PDF_E_CIDMAX);
  }
}

namespace {

// The first code that a Type 3 font draws whose glyph name its Encoding leaves to StandardEncoding, which leads to a
// procedure: neither its Differences nor a base encoding names it, or the entry is a name of no encoding. Some readers
// name such a code by StandardEncoding and draw that procedure, as the output does, others give it no name and draw
// nothing.
std::optional<uint8_t> FindCodeNamedByDefault(CFont& font) {
  const CObjectPtr encoding = font["Encoding"];
  const CObjectPtr base = encoding.IsName() ? encoding : encoding["BaseEncoding"];
  if (CEncoding::NamesSimpleFontEncoding(base) || base.EqualsName("StandardEncoding")) return std::nullopt;
  const auto* differences = dynamic_cast<const CDifferenceEncoding*>(font.GetEncoding());
  const std::span<const uint8_t> drawn = font.GetDrawnFlags();
  for (size_t code = 0; code < std::min(drawn.size(), kSimpleCodeCount); ++code) {
    const auto byte = static_cast<uint8_t>(code);
    if (!drawn[code] || (differences && differences->NamesCode(byte))) continue;
    const std::string_view name = font.GetEncoding()->GetGlyphName(byte);
    if (!name.empty() && font["CharProcs"][name].IsStream()) return byte;
  }
  return std::nullopt;
}

}  // namespace

// ISO 32000-1, table 112: a Type 3 font requires an encoding dictionary, whose Differences give the complete encoding.
// Without one, or with an entry of another type, readers differ on what its codes show: some name them by
// StandardEncoding, as the output writes them, others draw them in a font of their own, though they take the same text
// from them. Where the text is seen, the input is damaged. (A name, or a stream, whose dictionary readers read as the
// encoding's, is read as the font's encoding.) So is one whose encoding leaves the name of a code drawn to the default.
void CFontConverter::ReportType3FontsWithoutEncoding() {
  for (CFont* font : m_fonts) {
    if (!dynamic_cast<CType3Font*>(font) || !font->HasFontFlag(FontFlagVisibleText)) continue;
    const CObjectPtr encoding = (*font)["Encoding"];
    if (encoding.IsDictionary() || encoding.IsName()) {
      if (const std::optional<uint8_t> code = FindCodeNamedByDefault(*font)) {
        m_converter.ReportError({TEventKind::Corrupt}, PDF_E_NOENCODING, {{"code", *code}, {"font", font->GetNameW()}});
      }
      continue;
    }
    const CFontContextDescription where(m_converter.GetContextStack(), font);
    if (encoding.IsNull()) {
      m_converter.ReportError({TEventKind::Corrupt}, PDF_E_KEYREQ, {{"key", "Encoding"}});
    } else {
      m_converter.ReportError({TEventKind::Corrupt}, PDF_E_VALTYPE, {{"key", "Encoding"}, {"type", "dictionary"}});
    }
  }
}

// ISO 32000-1, tables 111 and 114: the Encoding of a simple font, or its BaseEncoding, names MacRomanEncoding,
// MacExpertEncoding or WinAnsiEncoding. A Type 1 font reads the name StandardEncoding there as none and takes the
// encoding of its program, as the output writes it; MuPDF names the codes by StandardEncoding, and poppler, for a CFF
// program, those that the program's encoding leaves without a name. Where a code that is drawn, and that no
// Differences name, has another glyph in these readings, the input is damaged. (TrueType fonts find their glyphs by
// names and codes in readings of their own.)
void CFontConverter::ReportFontsNamingStandardEncoding() {
  static const CStandardEncoding standard;
  for (CFont* font : m_fonts) {
    if (font->IsComposite() || dynamic_cast<CType3Font*>(font) || !font->HasFontFlag(FontFlagVisibleText)) continue;
    if (font->GetFontProgramFormat() == FontFormat::TrueType) continue;
    const CObjectPtr encoding = (*font)["Encoding"];
    const CObjectPtr base = encoding.IsName() ? encoding : encoding["BaseEncoding"];
    if (!base.EqualsName("StandardEncoding") || !font->GetEncoding()) continue;
    const auto* differences = dynamic_cast<const CDifferenceEncoding*>(font->GetEncoding());
    const std::span<const uint8_t> drawn = font->GetDrawnFlags();
    for (size_t code = 0; code < std::min(drawn.size(), kSimpleCodeCount); ++code) {
      const auto byte = static_cast<uint8_t>(code);
      if (!drawn[code] || (differences && differences->NamesCode(byte)) ||
          font->GetEncoding()->GetGlyphName(byte) == standard.GetGlyphName(byte)) {
        continue;
      }
      m_converter.ReportError({TEventKind::Corrupt}, PDF_E_NOENCODING, {{"code", byte}, {"font", font->GetNameW()}});
      break;
    }
  }
}

// Fonts of one encoding over one embedded program read it as one program in memory, so that a repair of its cmap for
// one of them is made for all: each of them writes the repaired program, where the others would keep it as stored.
void CFontConverter::ShareRewrittenPrograms() {
  std::unordered_set<const CFontProgram*> rewritten;
  for (CFont* font : m_fonts) {
    if (font->HasFontFlag(FontFlagDuplicateCMap)) rewritten.insert(GetEmbeddedProgram(*font));
  }
  for (CFont* font : m_fonts) {
    if (const CFontProgram* program = GetEmbeddedProgram(*font); program && rewritten.contains(program)) {
      font->SetFontFlag(FontFlagDuplicateCMap);
    }
  }
}

// Type 0 fonts over one descendant share its widths, which must cover the CIDs of all.
void CFontConverter::ShareUsedCodes() {
  TIndex<CObjectPtr, CFont*> fontsByDescendant;
  for (CFont* font : m_fonts) {
    if (font->IsComposite() && font->GetFontDescriptor())
      fontsByDescendant[(*font)["DescendantFonts"][0]].push_back(font);
  }
  for (const auto& [descendant, fonts] : fontsByDescendant) {
    if (fonts.size() < 2) continue;
    std::vector<uint8_t> used;
    std::vector<uint8_t> drawn;
    for (CFont* font : fonts) {
      const std::span<const uint8_t> own = font->GetUsedFlags();
      used.resize(std::max(used.size(), own.size()));
      drawn.resize(used.size());
      std::ranges::transform(own, used, used.begin(), std::bit_or());
      std::ranges::transform(font->GetDrawnFlags(), drawn, drawn.begin(), std::bit_or());
    }
    for (CFont* font : fonts) {
      std::ranges::copy_n(used.begin(), std::ssize(font->GetUsedFlags()), font->GetUsedFlags().begin());
      std::ranges::copy_n(drawn.begin(), std::ssize(font->GetDrawnFlags()), font->GetDrawnFlags().begin());
      if (CFontRef* record = font->GetFontRef()) {
        std::ranges::copy_n(used.begin(), std::min(used.size(), record->usedCodes.size()), record->usedCodes.begin());
      }
    }
  }
}

// What is wrong with one font of a descriptor is repaired in all.
void CFontConverter::UniteFindings() {
  for (CFont* font : m_fonts) {
    if (m_converter.GetSettings().forceEmbeddingOfCMaps && HasPredefinedCMap(*font)) {
      font->SetFontFlag(FontFlagEncodingDefect);
    }
    if (LeansOnSharedCFFCodes(*font)) font->SetFontFlag(FontFlagEncodingDefect);
  }
  for (const auto& [descriptor, fonts] : m_fontsByDescriptor) {
    uint32_t defects = 0;
    for (const CFont* font : fonts) defects |= font->GetFontFlags() & kFontDefects;
    const bool fullyEmbedded = std::ranges::any_of(fonts, &CFont::IsFullyEmbedded);
    for (CFont* font : fonts) {
      font->SetFontFlag(defects);
      font->SetFullyEmbedded(fullyEmbedded);
    }
  }
  for (CFont* font : m_fonts) {
    if (m_converter.IsPDFA2OrLater() && !ZEB::IsWellFormedUtf8(font->GetName())) font->SetSubsetName();
    if (!font->HasFontFlag(kFontDefects)) continue;
    CFontRef& record = GetFontRef(*font);
    if (IsType3(*font)) RepairType3Font(m_converter, record);
  }
}

// The font file is an entry of the descriptor's dictionary, so all fonts of that dictionary have a say.
void CFontConverter::DropInvisiblePrograms() {
  for (CFont* first : m_fonts) {
    const CFontDescriptor* descriptor = first->GetFontDescriptor();
    const std::span<CFont* const> fonts = GetFontsOfDictionary(descriptor ? descriptor->GetObject() : CObjectPtr());
    if (fonts.empty() || fonts.front() != first) continue;
    if (!std::ranges::all_of(fonts, [](CFont* font) { return !IsType3(*font) && CanDoWithoutProgram(*font); }))
      continue;
    if (std::ranges::none_of(fonts, [](CFont* font) { return HasFaultyProgram(*font); })) continue;
    // Its meaning is not known without it where the encoding could keep that text only with the program. Without it,
    // the font is written as nonsymbolic, and weighed as such.
    if (std::ranges::any_of(fonts, [this](CFont* font) {
          CFontRef& record = GetFontRef(*font);
          const ZEB::CScopedValue<bool> withoutProgram(record.symbolic, false);
          return LosesTextWithoutProgram(m_converter, record);
        }))
      continue;
    for (CFont* font : fonts) DropProgram(GetFontRef(*font));
    for (CFont* font : fonts) RemoveFontFiles(m_converter, *font);
  }
}

void CFontConverter::DropProgram(CFontRef& record) {
  CFont& font = record.font;
  record.programDropped = true;
  font.ClearFontFlag(kProgramDefects | FontFlagWidthMismatch | FontFlagNoGlyphMap);
  // A font without program is written as nonsymbolic, and a nonsymbolic TrueType font names its encoding (ISO 19005-1,
  // 6.3.7 and -2, 6.2.11.6), where the Encoding of a symbolic one goes.
  if (!font.IsComposite() && record.symbolic) {
    record.symbolic = false;
    font.SetFontFlag(FontFlagEncodingDefect);
  }
  // Differences stand only beside the (3,1) cmap of an embedded program (ISO 19005-2, 6.2.11.6).
  if (!font.IsComposite() && font.GetFontProgramFormat() == FontFormat::TrueType &&
      font["Encoding"]["Differences"].GetSize() > 0) {
    font.SetFontFlag(FontFlagEncodingDefect);
  }
  if (font.HasFontFlag(FontFlagGlyphMissing) && m_converter.IsPDFA2OrLater() && record.IsUsed(0)) {
    MoveCodeZeroWithoutProgram(record);
  }
  font.GetFontDescriptor()->SetFontDescRef(nullptr);
  record.descRef = nullptr;
  record.usedCodes.clear();
  record.codeToGlyph.clear();
  record.Grow(font.GetEncoding()->GetCodeCount());
}

// One output descriptor serves all fonts of a record, so that one composite font makes all of them composite.
void CFontConverter::SettleSharedPrograms() {
  for (CFont* font : m_fonts) {
    if (CFontDescRef* shared = GetProgramRecord(*font)) shared->fonts.push_back(font);
  }
  const auto isComposite = [](const CFont* font) { return font->GetFontRef()->IsWrittenAsComposite(); };
  for (const std::unique_ptr<CFontDescRef>& shared : m_programRecords) {
    if (std::ranges::none_of(shared->fonts, isComposite)) continue;
    for (const CFont* font : shared->fonts) {
      if (!isComposite(font)) MakeComposite(*font->GetFontRef());
    }
  }
}

void CFontConverter::SettleDescriptors() {
  std::unordered_map<CObjectPtr, uint32_t> usesOfFontFile;
  for (CFont* font : m_fonts) {
    const uint32_t use = GetUse(*font);
    if (use != FontUse::kByGlyphIndex && font->GetFontDescriptor()) {
      SettleDescriptorFlags(*font, use == FontUse::kSymbolic);
    }
    if (CFontDescRef* record = GetProgramRecord(*font)) record->uses |= use;
    if (const CFontFile* file = font->GetFontFileFromDescriptor()) usesOfFontFile[file->GetObject()] |= use;
  }
  // ISO 19005-1, 6.3.7: the program of a symbolic font has one cmap subtable. At PDF/A-1 a simple font takes no use of
  // the other kind from the fonts of its font file, which read the program in copies of their own.
  const uint32_t otherKind = m_converter.IsPDFA2OrLater() ? 0 : FontUse::kSymbolic | FontUse::kNonSymbolic;
  for (CFont* font : m_fonts) {
    CFontDescRef* record = GetProgramRecord(*font);
    const CFontFile* file = font->GetFontFileFromDescriptor();
    if (!record || !file) continue;
    const uint32_t use = GetUse(*font);
    const uint32_t shared = usesOfFontFile[file->GetObject()];
    record->uses |= use == FontUse::kByGlyphIndex ? shared : shared & ~(otherKind & ~use);
  }
}

void CFontConverter::SettleDescriptorFlags(CFont& font, bool symbolic) {
  CFontDescriptor& descriptor = *font.GetFontDescriptor();
  const uint32_t wanted = WithSymbolicState(descriptor.GetFlags(), symbolic);
  if (wanted == descriptor.GetFlags()) return;

  CFontDescRef* record = GetProgramRecord(font);
  if (!record) record = descriptor.GetFontDescRef();
  if (!record) {
    record = &AddProgramRecord();
    record->program = GetEmbeddedProgram(font);
    descriptor.SetFontDescRef(record);
  }
  record->newFlags = wanted;
}

}  // namespace PDF
