// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/copied_fonts.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "converter/fonts/cid_keying.h"
#include "converter/fonts/cid_metrics_limits.h"
#include "converter/fonts/cmap_text.h"
#include "converter/fonts/font_converter.h"
#include "converter/fonts/font_entries.h"
#include "converter/fonts/font_facts.h"
#include "converter/fonts/type3_fonts.h"
#include "converter/objects/content_streams.h"
#include "converter/objects/resource_comparison.h"
#include "converter/trace.h"
#include "fonts/formats/encodings/cjk_tables.h"
#include "fonts/formats/encodings/difference_encoding.h"
#include "fonts/formats/encodings/encoding.h"
#include "fonts/formats/encodings/encoding_tables.h"
#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/cid_font.h"
#include "fonts/pdf/font_builder.h"
#include "fonts/pdf/font_descriptor.h"
#include "fonts/pdf/simple_font.h"
#include "fonts/pdf/type0_font.h"
#include "fonts/programs/opentype_program.h"
#include "fonts/programs/type1_program.h"
#include "fonts/programs/type1c_program.h"
#include "pdf/document/simple_font_creation.h"
#include "pdf/objects/file.h"
#include "validator/validator.h"

namespace PDF {
namespace {

CObjectPtr CopyEntries(CConverter& converter, const CObjectPtr& source, CFont& font) {
  CCopyState& state = converter.GetCopyState();
  const auto noFlush = converter.SuspendFlushing();
  const ZEB::CScopedValue active(state.cidConversionActive, true);
  const ZEB::CScopedValue object(state.object, font.IsIndirect() ? font.GetObject() : CObjectPtr());
  const ZEB::CScopedValue role(state.role, IsType3(font) ? RoleType3Font : RoleFont);
  const ZEB::CScopedValue current(converter.GetFonts().GetCopyState().font, &font);
  return converter.OnDictionary(source);
}

// For a font that has no name of its own to go by.
std::u16string_view GetSubstituteName(CFont& font) {
  const CStandardFont& nearest = GetStandardFontFromName(font);
  return (nearest.HasSymbolicEncoding() ? GetStandardFont(eHelvetica) : nearest).windowsSubstitute;
}

class CCopiedFont {
 public:
  CCopiedFont(CConverter& converter, CFont& font, const CObjectPtr& target)
      : m_converter(converter),
        m_font(font),
        m_record(font.GetFontRef()),
        m_shared(m_record ? m_record->descRef : nullptr),
        m_target(target),
        m_descendant(font.IsComposite() ? target["DescendantFonts"][0] : CObjectPtr()),
        m_descendantLock(m_descendant),
        m_descriptor((m_descendant ? m_descendant : target)["FontDescriptor"]),
        m_descriptorLock(m_descriptor) {}

  void Repair();

 private:
  CFontProgram* GetProgram() const { return m_shared ? m_shared->program : GetEmbeddedProgram(m_font); }
  // The descendant may be a direct value within an indirect array, and the descriptor one within the descendant.
  void SetInDescendant(std::string_view key, const CObjectPtr& value) const;
  void SetInDescriptor(std::string_view key, const CObjectPtr& value) const;
  void MarkDescendantChanged() const;

  void RemoveForeignEntries();
  void RepairCIDToGIDMap();
  bool IsShowingCIDsPastTheProgram() const;
  size_t CountCIDsOfSharedSet() const;
  void RepairGlyphIndexes(std::vector<uint16_t> glyphs, size_t cidCount);
  bool LacksSimpleSubtype() const;
  void RepairSubtype();
  void NameSimpleSubtype();
  void NameGlyphsOfSymbolicCodes();
  void RepairDescendantSubtype();
  void NameDescendantSubtype();
  void RewriteFontFile();
  void RepairEncoding();
  bool HoldsEncodingStream() const;
  bool LacksCMap() const;
  bool IsBuiltInEncodingOfSymbolicTrueType() const;
  bool IsSymbolicTrueTypeReadWithoutEncoding() const;
  void RepairSupplement();
  void RebuildWidths();
  void RebuildCIDWidths();
  std::vector<const CFontRef*> GetRecordsOverDescendant() const;
  void MoveWidths();
  void WriteWidths();
  void WriteWidths(std::span<const double, kSimpleCodeCount> read);
  void WriteZeroWidth();
  bool HasFontFile() const;
  void StateWidthsAsRead();
  std::array<double, kSimpleCodeCount> GetWidthsAsRead();
  std::array<double, kSimpleCodeCount> GetWidthsAsPlaced();
  void StateStandardMetrics();
  void DescribeDescendantWithoutProgram();
  CObjectPtr DescribeAsNearestStandardFont(const CObjectPtr& name, double missingWidth) const;
  void RewriteGlyphList();
  void RepairToUnicode();
  void DescribeAsNotEmbedded();
  void NameNamelessFont();
  void UntagFontWithoutProgram();
  bool IsType1Subtype() const;
  CObjectPtr WithoutTag(const CObjectPtr& name) const;
  void FitMetricsToLimits();
  void SeparateSharedProgram();

  CConverter& m_converter;
  CFont& m_font;
  CFontRef* m_record;
  CFontDescRef* m_shared;
  const CObjectPtr m_target;
  const CObjectPtr m_descendant;
  const CObjectLockGuard m_descendantLock;
  const CObjectPtr m_descriptor;
  const CObjectLockGuard m_descriptorLock;
};

void CCopiedFont::Repair() {
  RemoveForeignEntries();
  if (m_descendant) NameDescendantSubtype();
  if (m_descendant && m_font.GetFontProgramFormat() == FontFormat::TrueType) RepairCIDToGIDMap();
  if (m_shared && m_shared->program) {
    if (m_font.HasFontFlag(FontFlagProgramMismatch) || LacksSimpleSubtype()) {
      m_descendant ? RepairDescendantSubtype() : RepairSubtype();
    }
    RewriteFontFile();
  } else if (LacksSimpleSubtype() && GetProgram()) {
    // A program that is copied as it stands names the kind all the same.
    RepairSubtype();
  } else if (LacksSimpleSubtype()) {
    NameSimpleSubtype();
  }
  if (m_shared || (m_record && m_record->encoding) || HoldsEncodingStream() || (m_descendant && LacksCMap())) {
    RepairEncoding();
  }
  if (m_descendant) RepairSupplement();
  if (m_shared) {
    if (!m_font.HasFontFlag(FontFlagWidthMismatch)) {
      MoveWidths();
    } else if (m_shared->program) {
      m_font.IsComposite() ? RebuildCIDWidths() : RebuildWidths();
    }
    RewriteGlyphList();
  }
  RepairToUnicode();
  if (m_record && m_record->programDropped) DescribeAsNotEmbedded();
  NameNamelessFont();
  UntagFontWithoutProgram();
  StateWidthsAsRead();
  StateStandardMetrics();
  DescribeDescendantWithoutProgram();
  if (m_descendant && m_converter.IsPDFA1()) FitMetricsToLimits();
  if (!m_descendant) SeparateSharedProgram();
}

void CCopiedFont::SetInDescendant(std::string_view key, const CObjectPtr& value) const {
  value ? static_cast<void>(m_descendant.AddEntry(key, value)) : m_descendant.DeleteEntry(key);
  MarkDescendantChanged();
}

void CCopiedFont::SetInDescriptor(std::string_view key, const CObjectPtr& value) const {
  if (!m_descriptor.IsDictionary()) return;
  m_descriptor.AddEntry(key, value);
  if (!m_descriptor.IsIndirect()) MarkDescendantChanged();
}

void CCopiedFont::MarkDescendantChanged() const {
  (m_descendant.IsIndirect() ? m_descendant : m_target["DescendantFonts"]).SetDirty();
}

void CCopiedFont::RemoveForeignEntries() {
  // A font with a descendant is read as a composite font whatever its Subtype says, by readers as by this library,
  // and is written as one, where dropping its descendant left its text without a font.
  if (m_descendant && !m_target["Subtype"].EqualsName("Type0")) m_target.AddEntry("Subtype", MakeName("Type0"));
  if (!m_target["Subtype"].EqualsName("Type0")) return m_target.DeleteEntry("DescendantFonts");
  for (const std::string_view key : {"FirstChar", "LastChar", "Widths", "FontDescriptor"}) m_target.DeleteEntry(key);
}

// ISO 19005-2, 6.2.11.3.2. Whatever is not a stream has been read as Identity; so has a map that the input reaches
// through a reference to a reference, which is no stream for the font, as for readers, where the copy holds the stream
// at the chain's end.
void CCopiedFont::RepairCIDToGIDMap() {
  const size_t sharedCount = CountCIDsOfSharedSet();
  // CIDs that codes sharing a glyph took so that each keeps its text have their glyphs in the record only.
  if (m_record && !m_record->cidsOfSharedCodes.empty() && m_shared && m_shared->program) {
    return SetInDescendant("CIDToGIDMap",
                           CreateCIDToGIDMap(m_converter, *m_record, std::max(m_record->codeCount, sharedCount)));
  }
  const CObjectPtr map = m_descendant["CIDToGIDMap"];
  const CObjectPtr read = m_font.IsComposite() ? m_font["DescendantFonts"][0]["CIDToGIDMap"] : CObjectPtr();
  const bool isChained = read.IsIndirect() && !read.IsStream() && read.GetValueObject().IsIndirect();
  if (map.IsStream() && !isChained) return RepairGlyphIndexes(ReadGlyphIndexes(map), sharedCount);
  if (GetProgram() && sharedCount > m_font.GetCodeCount()) return RepairGlyphIndexes({}, sharedCount);
  if (IsShowingCIDsPastTheProgram()) return RepairGlyphIndexes({}, 0);
  if (map.EqualsName("Identity") || (map.IsNull() && !GetProgram())) return;
  SetInDescendant("CIDToGIDMap", MakeName("Identity"));
}

// Under Identity a CID past the glyphs of the program, as invisible text may show, names none of them, and readers draw
// glyph 0 for it (ISO 32000-1, 9.7.6.3). At PDF/A-1 the map says so, as the CIDSet and the widths describe the CIDs
// through it (ISO 19005-1, 6.3.5 and 6.3.6).
bool CCopiedFont::IsShowingCIDsPastTheProgram() const {
  const CFontProgram* program = GetProgram();
  return m_converter.IsPDFA1() && program && m_font.GetCodeCount() > static_cast<size_t>(program->GetNumGlyphs());
}

// The CIDSet that the fonts of an indirect descriptor share lists the CIDs of them all, and it holds for each of them
// (ISO 19005-1, 6.3.5) only where the map of each reaches as far. None where no such set is written.
size_t CCopiedFont::CountCIDsOfSharedSet() const {
  if (!m_converter.IsPDFA1() || !m_shared || !m_shared->program || !m_descriptor.IsIndirect()) return 0;
  return CountSharedCIDs(m_shared->fonts, TMapExtent::AllCIDs);
}

// A glyph index beyond the program names no glyph of it (ISO 19005-1, 6.3.5). The font was read with it as glyph 0,
// the .notdef that ISO 32000-1, 9.7.6.3, shows for a CID without a glyph; the map says what was read. A CID beyond a
// short stream has no glyph index; it was read, as readers draw it, with the glyph of its own number, and as glyph 0
// where the program lacks that; the map says so for every CID that the font has, and for the first `cidCount`.
void CCopiedFont::RepairGlyphIndexes(std::vector<uint16_t> glyphs, size_t cidCount) {
  const CFontProgram* program = GetProgram();
  if (!program) return;
  const size_t glyphCount = program->GetNumGlyphs();
  const auto isBeyond = [glyphCount](size_t glyph) { return glyph >= glyphCount; };
  cidCount = std::max({cidCount, glyphs.size(), m_font.GetCodeCount()});
  if (std::ranges::none_of(glyphs, isBeyond) && cidCount == glyphs.size()) return;
  for (uint16_t& glyph : glyphs) glyph = isBeyond(glyph) ? uint16_t{0} : glyph;
  for (size_t cid = glyphs.size(); cid < cidCount; ++cid)
    glyphs.push_back(isBeyond(cid) ? 0 : static_cast<uint16_t>(cid));
  SetInDescendant("CIDToGIDMap", CreateCIDToGIDMap(m_converter, glyphs));
}

// ISO 32000-1, table 111: a simple font names its kind. Readers draw one that does not by its program, and so it
// takes the kind of the program that it keeps; so does one that says Type3 and is read as a font of its program.
bool CCopiedFont::LacksSimpleSubtype() const {
  if (m_descendant) return false;
  const CObjectPtr subtype = m_target["Subtype"];
  if (subtype.EqualsName("Type3")) return m_font.GetFontProgramFormat() != FontFormat::Type3;
  return !subtype.EqualsAnyName({"Type1", "MMType1", "TrueType"});
}

void CCopiedFont::RepairSubtype() {
  CFontProgram& program = *GetProgram();
  if (dynamic_cast<const CFontProgramTrueType*>(&program)) m_target.AddEntry("Subtype", MakeName("TrueType"));
  // A Type 1 program is read as one whatever the font says, by readers as by this library; a font that says TrueType
  // over it has no program of its kind (ISO 19005-2, 6.2.11.4.1).
  if (dynamic_cast<const CFontProgramType1*>(&program) && !m_target["Subtype"].EqualsAnyName({"Type1", "MMType1"})) {
    m_target.AddEntry("Subtype", MakeName("Type1"));
  }
  const CFontProgramType1C* outlines = GetCFFOutlines(program);
  if (!outlines) return;

  const bool isBare = outlines == &program;
  const std::string_view kind = isBare ? "CFF" : "OTF";
  const CObjectPtr subtype = m_target["Subtype"];
  if (outlines->IsCIDKeyed()) {
    ZEB::TraceError(kConverterComponent, "%s font program in simple font has CIDFont operators.", kind);
  } else if (subtype.EqualsName("TrueType") && m_font.IsSymbolicCached()) {
    NameGlyphsOfSymbolicCodes();
  } else if (!isBare || !subtype.EqualsName("MMType1")) {
    m_target.AddEntry("Subtype", MakeName("Type1"));
  }
}

// A simple font without a program whose Subtype names no kind of font, or none, was read as a font of the kind of
// its class, a Type 1 font but for a TrueType one, as readers read it; the output says which (ISO 32000-1, table 111).
void CCopiedFont::NameSimpleSubtype() {
  if (m_font.IsComposite() || m_font.IsCIDFont()) return;
  const FontFormat format = m_font.GetFontProgramFormat();
  if (format == FontFormat::Type3) return;
  m_target.AddEntry("Subtype", MakeName(format == FontFormat::TrueType ? "TrueType" : "Type1"));
}

// ISO 19005-2, 6.2.11.4.1: the program is of the kind that the Subtype names. A symbolic TrueType font over CFF
// outlines finds its glyphs by the names that its codes take from the program, which a Type 1 font reads from
// Differences over the program's own encoding; such a font shows the same glyphs, where one left a TrueType font
// has no program of its kind.
void CCopiedFont::NameGlyphsOfSymbolicCodes() {
  const CEncoding* encoding = GetOutputEncoding(m_font);
  if (!encoding) return;
  CDifferenceEncoding names;
  for (int code = 0; code <= UINT8_MAX; ++code) {
    const std::string_view name = encoding->GetGlyphName(static_cast<uint8_t>(code));
    if (!name.empty() && name != CGlyphList::kNotdef) names.SetGlyphName(static_cast<uint8_t>(code), name);
  }
  names.Complete();
  m_target.AddEntry("Subtype", MakeName("Type1"));
  m_target.AddEntry("Encoding", CreateEncoding(m_converter, names, m_font));
}

void CCopiedFont::RepairDescendantSubtype() {
  CFontProgram& program = *m_shared->program;
  if (program.GetFormat() == FontFormat::TrueType) return SetInDescendant("Subtype", MakeName("CIDFontType2"));
  // The glyphs of a bare CFF program were found as a CIDFontType0 finds them (ISO 32000-1, 9.7.4.2): through the
  // charset of a CID-keyed one, by glyph number in a name-keyed one. So they are also where the font says
  // CIDFontType2, whose map to glyph indexes has no place beside such a program.
  const auto* bareCFF = dynamic_cast<const CFontProgramType1C*>(&program);
  if (bareCFF && !m_descendant["Subtype"].EqualsName("CIDFontType0")) {
    SetInDescendant("Subtype", MakeName("CIDFontType0"));
    SetInDescendant("CIDToGIDMap", {});
  }
}

// A descendant without a Subtype of a CIDFont was read as one of its program's kind; the output says which (ISO
// 32000-1, 9.7.4.1, table 117).
void CCopiedFont::NameDescendantSubtype() {
  if (m_descendant["Subtype"].EqualsAnyName({"CIDFontType0", "CIDFontType2"})) return;
  auto* type0 = dynamic_cast<CType0Font*>(&m_font);
  const CCIDFont* cidFont = type0 ? type0->GetDescendantFont() : nullptr;
  if (!cidFont) return;
  SetInDescendant("Subtype", MakeName(dynamic_cast<const CCIDType2Font*>(cidFont) ? "CIDFontType2" : "CIDFontType0"));
}

void CCopiedFont::RewriteFontFile() {
  constexpr uint32_t kReasons = FontFlagDuplicateCMap | FontFlagProgramDefect | FontFlagProgramMismatch;
  if (!m_font.HasFontFlag(kReasons) && !m_shared->newProgram) return;
  if (!m_descriptor.IsDictionary() || (m_descriptor.IsIndirect() && m_shared->fontFileWritten)) return;
  if (m_descriptor.IsIndirect() && !m_font.IsComposite() && GetProgram()->GetFormat() == FontFormat::TrueType) {
    // Simple fonts of one descriptor whose encodings read a TrueType program otherwise each repair a program of
    // their own: the first keeps the descriptor, and the others get one of their own as the copy of the program is
    // separated (SeparateSharedProgram), rather than write theirs over the first one's.
    auto& writers = m_converter.GetFonts().GetCopyState().writersOfDescriptors;
    const auto [writer, isFirst] = writers.try_emplace(m_descriptor.GetObjNumber(), m_shared);
    if (!isFirst && writer->second != m_shared) return;
  }

  // The copy of the old program is overwritten, unless it is in the file already for the sake of another font.
  CObjectPtr stream;
  for (const std::string_view key : {"FontFile", "FontFile2", "FontFile3"}) {
    if (!stream) stream = m_descriptor[key];
  }
  // The program written is that of the same font, so the converted metadata of the old one still describes it.
  const CObjectPtr metadata = stream["Metadata"];
  if (!stream.IsIndirect() || !stream.IsDirty()) stream = m_converter.GetOutputFile().CreateIndirectObject();
  stream.SetValueObject(MakeDictionary());
  EmbedProgram(m_descriptor, stream, *m_shared, m_font.IsComposite());
  if (metadata.IsStream()) stream.AddEntry("Metadata", metadata);
  m_shared->fontFileWritten = true;
  if (!m_descriptor.IsIndirect()) MarkDescendantChanged();
}

// A simple font's encoding is a name or a dictionary (ISO 32000-1, table 111): one kept as a stream, whose dictionary
// is read as the encoding's, is written as the dictionary of what was read, also for a font without a program.
bool CCopiedFont::HoldsEncodingStream() const { return !m_font.IsComposite() && m_target["Encoding"].IsStream(); }

bool CCopiedFont::LacksCMap() const { return PDF::LacksCMap(m_font, m_font["Encoding"]); }

void CCopiedFont::RepairEncoding() {
  const bool isFaulty = m_font.HasFontFlag(FontFlagEncodingDefect);
  const bool lacksCMap = LacksCMap();
  if (IsBuiltInEncodingOfSymbolicTrueType()) {
    m_target.DeleteEntry("Encoding");
  } else if ((m_record && m_record->encoding) || (isFaulty && m_font.IsComposite()) || lacksCMap ||
             HoldsEncodingStream()) {
    const CObjectPtr encoding = CreateEncoding(m_converter, *GetOutputEncoding(m_font), m_font);
    m_target.AddEntry("Encoding", encoding);
    if (m_descendant && encoding.Has("CIDSystemInfo")) SetInDescendant("CIDSystemInfo", encoding["CIDSystemInfo"]);
  } else if (isFaulty && !GetProgram() && IsSymbolicTrueTypeReadWithoutEncoding()) {
    m_target.DeleteEntry("Encoding");
  } else if (isFaulty && !GetProgram()) {
    m_target.AddEntry("Subtype", MakeName("Type1"));
  }
}

// A symbolic TrueType font without program is written without Encoding (ISO 19005-1, 6.3.7, and -2, 6.2.11.6), as
// one whose Encoding names no encoding of its kind, as StandardEncoding, is read already, by poppler and MuPDF as by
// this library; the text that the names of its Encoding gave goes into its ToUnicode map. Made a Type 1 font, it
// would read its codes through StandardEncoding: code 128 would show no glyph at all, and 233 "Oslash" where poppler
// extracts "é".
bool CCopiedFont::IsSymbolicTrueTypeReadWithoutEncoding() const {
  return !m_font.IsComposite() && m_target["Subtype"].EqualsName("TrueType") && IsTreatedAsSymbolic(m_font);
}

// ISO 19005-1, 6.3.7 and 19005-2, 6.2.11.6: a symbolic TrueType font has no Encoding. A standard font moved onto its
// own built-in encoding reads its codes through that encoding without the entry, as readers read the input.
bool CCopiedFont::IsBuiltInEncodingOfSymbolicTrueType() const {
  if (m_font.IsComposite() || !m_record || !m_record->encoding || !IsTreatedAsSymbolic(m_font)) return false;
  if (!m_target["Subtype"].EqualsName("TrueType")) return false;
  const CStandardFont* standard = FindStandardFontOf(m_font);
  return standard && m_record->encoding->GetName() == standard->encoding;
}

// ISO 19005-2, 6.2.11.3.1: the CIDFont names a supplement no later than that of its CMap. The program draws each CID
// as before, also one of a later supplement that the codes of a CMap which grew since it became predefined still reach,
// so lowering the supplement changes nothing shown. A real supplement is read as the analysis reads it, rounded.
// Identity has no collection to follow.
void CCopiedFont::RepairSupplement() {
  const CObjectPtr encoding = m_target["Encoding"];
  const CPredefinedCMap* cmap = encoding.IsName() ? CCJKTables::FindPredefinedCMap(encoding.GetName()) : nullptr;
  const CObjectPtr collection = m_descendant["CIDSystemInfo"];
  if (!cmap || std::string_view(cmap->ordering) == "Identity" || !collection["Supplement"].IsNumber() ||
      collection["Supplement"].GetIntegerValue() <= cmap->supplement) {
    return;
  }
  const std::string registry = CTextString(collection["Registry"].GetStringValue()).GetMultiByte();
  const std::string ordering = CTextString(collection["Ordering"].GetStringValue()).GetMultiByte();
  if (registry != kAdobeRegistry || ordering != cmap->ordering) return;
  SetInDescendant("CIDSystemInfo", MakeCIDSystemInfo(registry, ordering, cmap->supplement));
}

void CCopiedFont::RebuildWidths() {
  SetSimpleWidths(m_target, *m_record);
  SetInDescriptor("MissingWidth", MakeInteger(GetRoundedWidth(*m_shared->program, 0)));
}

void CCopiedFont::RebuildCIDWidths() {
  constexpr int32_t kStandardDefaultWidth = 1000;

  CFontProgram& program = *m_shared->program;
  int32_t defaultWidth = m_descendant["DW"].IsInteger() ? m_descendant["DW"].GetIntegerValue() : 0;
  if (defaultWidth == 0) {
    defaultWidth = GetRoundedWidth(program, 0);
    SetInDescendant("DW", defaultWidth != kStandardDefaultWidth ? MakeInteger(defaultWidth) : CObjectPtr());
  }
  // Without a map the CIDs are glyph numbers, and those beyond the program have no width of their own. At PDF/A-1 a CID
  // without a glyph is drawn as glyph 0, and the text after it is placed by the width of that glyph.
  const bool isPastDrawnAsNotdef = IsShowingCIDsPastTheProgram();
  const auto glyphCount = static_cast<size_t>(program.GetNumGlyphs());
  const size_t count = m_record->codeToGlyph.empty() && !isPastDrawnAsNotdef ? std::min(m_record->codeCount, glyphCount)
                                                                             : m_record->codeCount;
  const std::vector<const CFontRef*> sharers = GetRecordsOverDescendant();
  const auto isUsed = [&](size_t cid) {
    return std::ranges::any_of(sharers, [cid](const CFontRef* record) { return record->IsUsed(cid); });
  };
  const auto widthOf = [&](size_t cid) -> std::optional<int> {
    uint16_t glyph = m_record->GetGlyph(cid);
    const bool isWanted = cid == 0 || isUsed(cid) || m_font.IsFullyEmbedded();
    if (!isWanted) return std::nullopt;
    if (isPastDrawnAsNotdef && glyph >= glyphCount) glyph = 0;
    return glyph != kNoGlyph ? GetRoundedWidth(program, glyph) : defaultWidth;
  };
  const CObjectPtr widths =
      MakeCIDWidths(count, defaultWidth, [&](size_t cid) { return widthOf(cid).value_or(defaultWidth); });
  SetInDescendant("W", widths.GetSize() != 0 ? widths : CObjectPtr());
  // Vertical text takes the middle of a width for the horizontal place of a glyph that W2 does not list.
  if (GetOutputEncoding(m_font)->IsVertical()) {
    const CObjectPtr metrics = MakeVerticalMetrics(m_font, count, widthOf);
    SetInDescendant("W2", metrics.GetSize() != 0 ? metrics : CObjectPtr());
  }
}

// Type 0 fonts over one descendant write its widths in turn, and the last one stays: each writes those of the CIDs
// that any of them shows. At level u a font takes out of its used codes each CID that its map gives no text, also one
// that only another font of the descendant shows, with the text that that font's map gives it.
std::vector<const CFontRef*> CCopiedFont::GetRecordsOverDescendant() const {
  std::vector<const CFontRef*> records = {m_record};
  const CObjectPtr descendant = m_font["DescendantFonts"][0];
  for (CFont* other : m_shared->fonts) {
    if (other == &m_font || !other->IsComposite() || !other->GetFontRef()) continue;
    if ((*other)["DescendantFonts"][0] == descendant) records.push_back(other->GetFontRef());
  }
  return records;
}

// The widths follow their codes. One that has moved wins over that of the code whose place it takes.
void CCopiedFont::MoveWidths() {
  if (!m_record->IsRemapEnabled() || !m_target["Widths"].IsArray()) return;
  WriteWidths();
}

// The widths that the font was read with, at the codes that the output gives them.
void CCopiedFont::WriteWidths() { WriteWidths(GetWidthsAsRead()); }

void CCopiedFont::WriteWidths(std::span<const double, kSimpleCodeCount> read) {
  std::array<double, kSimpleCodeCount> widths{};
  for (int32_t code = 0; code < std::ssize(widths); ++code) {
    const int32_t target = m_record ? m_record->GetRemap(code) : code;
    if (target < 0 || target >= std::ssize(widths) || (target == code && widths[target] != 0)) continue;
    if (const double width = read[code]; width != 0) widths[target] = width;
  }

  std::span<const double> span = widths;
  while (!span.empty() && span.front() == 0) span = span.subspan(1);
  while (!span.empty() && span.back() == 0) span = span.first(span.size() - 1);
  if (span.empty()) {
    // Every code was read with the width 0. Widths of another count than their codes (ISO 32000-1, 9.6.2.1) give
    // way to those of one code, which say the same.
    if (m_target["Widths"].IsArray()) WriteZeroWidth();
    return;
  }
  m_target.AddEntry("FirstChar", MakeInteger(&span.front() - widths.data()));
  m_target.AddEntry("LastChar", MakeInteger(&span.back() - widths.data()));
  m_target.AddEntry("Widths", MakeRealArray(span));
}

void CCopiedFont::WriteZeroWidth() {
  const CObjectPtr first = m_target["FirstChar"];
  const int64_t code = first.IsInteger() && first.GetInteger64Value() >= 0 &&
                               first.GetInteger64Value() < static_cast<int64_t>(kSimpleCodeCount)
                           ? first.GetInteger64Value()
                           : 0;
  m_target.AddEntry("FirstChar", MakeInteger(code));
  m_target.AddEntry("LastChar", MakeInteger(code));
  m_target.AddEntry("Widths", MakeRealArray(std::array<double, 1>{}));
}

bool CCopiedFont::HasFontFile() const {
  const CObjectPtr descriptor = m_target["FontDescriptor"];
  return descriptor.IsDictionary() &&
         std::ranges::any_of(std::array<std::string_view, 3>{"FontFile", "FontFile2", "FontFile3"},
                             [&](std::string_view key) { return descriptor.Has(key); });
}

// ISO 32000-1, 9.6.2.1 and ISO 19005-1, 6.3.2: a simple font states its widths. One that had none, and to which no
// program gave them (its text is not drawn, or the program was not kept), states those that its text was placed by,
// as it was read. The standard 14 without a program of their own state their metrics below.
void CCopiedFont::StateWidthsAsRead() {
  if (m_descendant || IsType3(m_font)) return;
  if (const CObjectPtr widths = m_target["Widths"]; m_target["FirstChar"].IsNumber() && widths.IsArray()) {
    // Widths are numbers (ISO 32000-1, table 111). An entry that is none was read as 0, as readers read it, and the
    // output states that 0.
    for (int index = 0; index < widths.GetSize(); ++index) {
      if (!widths[index].IsNumber()) widths.SetAt(index, MakeInteger(0));
    }
    return;
  }
  if (!LacksWidths(m_font) && !(FindStandardFontOf(m_font) && HasFontFile())) return;
  const std::array<double, kSimpleCodeCount> widths = GetWidthsAsPlaced();
  // A code that it shows and was read without a width would put the glyphs after it upon it, where readers advance
  // them by metrics of their own: such a font is left to the analysis of the output, which reports it. A program that
  // the font keeps gives its glyphs their widths, as MuPDF places them and as the output states them where its
  // widths have to match the program's (ISO 19005-2, 6.2.11.5).
  const std::span<const uint8_t> used = m_font.GetUsedFlags();
  for (size_t code = 0; code < std::min(used.size(), kSimpleCodeCount); ++code) {
    if (!used[code] || widths[code] != 0) continue;
    if (HasFontFile() && m_shared && m_shared->program) RebuildWidths();
    return;
  }
  WriteWidths(widths);
  if (!m_target["Widths"].IsArray()) WriteZeroWidth();
}

std::array<double, kSimpleCodeCount> CCopiedFont::GetWidthsAsRead() {
  std::array<double, kSimpleCodeCount> widths{};
  const std::span<const double> read = m_font.GetWidths();
  std::copy_n(read.begin(), std::min(read.size(), widths.size()), widths.begin());
  return widths;
}

// The widths of a font without Widths as it was read, by the standard font that it looks most like and the names of
// its encoding. Where that names no glyph for a code, as that of a symbolic TrueType font names none, poppler takes
// the glyph that WinAnsiEncoding names, as it takes the codes of a TrueType font that has neither encoding nor program.
// A code that no name gives a width has the descriptor's MissingWidth, the width of the codes that Widths does not
// give (ISO 32000-1, table 122), by which poppler places it. Without one, poppler places a code that no name is given
// for without width, which would put the glyphs after it upon it, and MuPDF by the standard font's first glyph (its
// space): the output states that width.
std::array<double, kSimpleCodeCount> CCopiedFont::GetWidthsAsPlaced() {
  std::array<double, kSimpleCodeCount> widths = GetWidthsAsRead();
  if (HasFontFile() || FindStandardFontOf(m_font)) return widths;
  const CStandardFont& standard = GetStandardFontOfWidths(m_font);
  const CFontDescriptor* descriptor = m_font.GetFontDescriptor();
  const double missingWidth = descriptor ? descriptor->GetMissingWidth() : 0;
  const GlyphNames names = m_font.GetEncoding()->GetGlyphNames();
  for (size_t code = 0; code < std::min(names.size(), widths.size()); ++code) {
    if (widths[code] != 0) continue;
    const std::string_view name = names[code].empty()
                                      ? GetPredefinedGlyphName(TPredefinedEncoding::WinAnsi, static_cast<uint8_t>(code))
                                      : names[code];
    if (const std::optional<uint16_t> width = standard.FindWidth(name)) {
      widths[code] = *width;
    } else if (missingWidth != 0) {
      widths[code] = missingWidth;
    } else if (names[code].empty()) {
      widths[code] = standard.GetMetrics().front().width;
    }
  }
  return widths;
}

// ISO 32000-1, 9.6.2.1: only the standard 14, as Type 1 fonts under their own names, may leave out their widths and
// descriptor. A font that was read with the metrics of one under an alias such as "Arial,Bold", with a subset tag or
// as a TrueType font, and that has no program of its own, states those metrics, so that a reader need not guess them.
// Another font without a program that lacks only its descriptor gets that of the standard font nearest to its name,
// rather than being lost.
void CCopiedFont::StateStandardMetrics() {
  if (m_descendant || IsType3(m_font)) return;
  const CStandardFont* standard = FindStandardFontOf(m_font);
  const std::u16string name = ZEB::AnsiToWide(m_target["BaseFont"].GetName());
  if (m_target["Subtype"].EqualsName("Type1") && IsStandardFontName(name)) return;
  const CObjectPtr descriptor = m_target["FontDescriptor"];
  if (HasFontFile()) return;
  // Widths of another count than their codes (ISO 32000-1, 9.6.2.1) are written again as they were read.
  const CObjectPtr widths = m_target["Widths"];
  const bool hasWidths =
      m_target["FirstChar"].IsInteger() && m_target["LastChar"].IsInteger() && widths.IsArray() &&
      widths.GetSize() == m_target["LastChar"].GetInteger64Value() - m_target["FirstChar"].GetInteger64Value() + 1;
  if (!hasWidths && !standard && !widths.IsArray()) return;
  if (!hasWidths) WriteWidths();
  // ISO 19005-1, 6.3.5: the descriptor of a Type 1 font under a name with a subset tag would need the CharSet of a
  // program that is not there; the font is reported rather. A TrueType subset lists no glyphs.
  const bool wouldNeedCharSet = m_converter.IsPDFA1() && HasSubsetTag(name) && IsType1Subtype();
  if (descriptor.IsDictionary() || wouldNeedCharSet) return;
  m_target.AddEntry("FontDescriptor", DescribeAsNearestStandardFont(m_target["BaseFont"], m_font.GetWidth(0)));
}

// ISO 32000-1, table 117: a CIDFont has a descriptor. One without, which keeps no program, as that of invisible text
// does, gets that of the standard font nearest to its name, as a simple font does.
void CCopiedFont::DescribeDescendantWithoutProgram() {
  if (!m_descendant || m_descriptor.IsDictionary() || GetProgram()) return;
  SetInDescendant("FontDescriptor", DescribeAsNearestStandardFont(m_descendant["BaseFont"], 0));
}

// A new descriptor under this name with the metrics of the standard font that the font is, or looks most like.
CObjectPtr CCopiedFont::DescribeAsNearestStandardFont(const CObjectPtr& name, double missingWidth) const {
  const CStandardFont* standard = FindStandardFontOf(m_font);
  const CStandardFont& metrics = standard ? *standard : GetStandardFontOfWidths(m_font);
  const uint32_t flags = WithSymbolicState(metrics.flags, IsTreatedAsSymbolic(m_font));
  return m_converter.GetOutputFile().CreateIndirectObject(
      MakeStandardFontDescriptor(name, metrics, flags, missingWidth));
}

// Once for a descriptor that the fonts of the record share; a direct one is each font's own, and so is its CIDSet.
void CCopiedFont::RewriteGlyphList() {
  bool& isWanted = m_descendant ? m_shared->writeCIDSet : m_shared->writeCharSet;
  if (!isWanted) return;
  isWanted = !m_descriptor.IsIndirect();
  if (m_descendant) {
    CFont* const own[] = {&m_font};
    const std::span<CFont* const> fonts = isWanted ? std::span<CFont* const>(own) : m_shared->fonts;
    SetInDescriptor("CIDSet", CreateCIDSet(m_converter, *m_shared, fonts, TMapExtent::AllCIDs));
  } else if (const CObjectPtr charSet = CreateCharSet(*m_shared->program)) {
    SetInDescriptor("CharSet", charSet);
  }
}

void CCopiedFont::RepairToUnicode() {
  KeepTextOfLostNames(m_converter, m_font, GetProgram());
  if (!CanKeepToUnicode(m_converter, m_font)) m_target.DeleteEntry("ToUnicode");
  if (!m_target.Has("ToUnicode")) AddToUnicodeIfUseful(m_converter, m_target, m_font, GetProgram());
}

// Readers look such a font up by its name, which therefore has to be one that they can find.
void CCopiedFont::DescribeAsNotEmbedded() {
  const auto flags = static_cast<uint32_t>(m_descriptor["Flags"].GetIntegerValue());
  if (flags & FontFlag::kSymbolic) SetInDescriptor("Flags", MakeFlagsEntry(WithSymbolicState(flags, false)));

  const CEncoding& encoding = *m_font.GetEncoding();
  const bool isIdentity = m_font.IsComposite() && encoding.GetName().starts_with("Identity-");
  const bool keepsName = !isIdentity && !m_font.GetUntaggedNameW().empty();
  const bool isTrueType = !keepsName || m_font.GetFontProgramFormat() == FontFormat::TrueType;
  const CObjectPtr name =
      m_converter.MakeValidName(MakeName(keepsName ? m_font.GetUntaggedNameW() : GetSubstituteName(m_font)));
  SetInDescriptor("FontName", name);
  if (!m_descendant) {
    m_target.AddEntry("BaseFont", name);
    m_target.AddEntry("Subtype", MakeName(isTrueType ? "TrueType" : "Type1"));
    return;
  }

  const std::string suffix = '-' + std::string(encoding.GetOrdering()) + (encoding.IsVertical() ? "-V" : "-H");
  m_target.AddEntry("BaseFont", MakeName(m_converter.MakeValidName(std::string(name.GetName()) + suffix)));
  SetInDescendant("BaseFont", name);
  if (isIdentity) SetInDescendant("CIDSystemInfo", MakeCIDSystemInfo(kAdobeRegistry, encoding.GetOrdering(), 0));
  SetInDescendant("Subtype", MakeName(isTrueType ? "CIDFontType2" : "CIDFontType0"));
  SetInDescendant("CIDToGIDMap", {});
}

// ISO 32000-1, tables 111, 117 and 121 require a BaseFont, which some writers leave out; readers draw such a font all
// the same. Table 122 has it be the FontName of the descriptor; without that, it is the font's own name, "Unknown"
// when the font has none.
void CCopiedFont::NameNamelessFont() {
  if (IsType3(m_font)) return;
  const CObjectPtr described = m_descriptor["FontName"];
  const CObjectPtr ownName = m_converter.MakeValidName(MakeName(GetNameWithoutCMap(m_font)));
  if (!m_descendant) {
    if (!m_target["BaseFont"].IsName()) m_target.AddEntry("BaseFont", described.IsName() ? described : ownName);
    return;
  }
  if (!m_descendant["BaseFont"].IsName()) SetInDescendant("BaseFont", described.IsName() ? described : ownName);
  if (!m_target["BaseFont"].IsName()) {
    const std::string name = MakeType0FontName(m_descendant["BaseFont"].GetName(), m_target["Encoding"]);
    m_target.AddEntry("BaseFont", MakeName(m_converter.MakeValidName(name)));
  }
}

// ISO 19005-1, 6.3.5: a Type 1 font whose name has a subset tag is a subset, whose descriptor lists its glyphs in a
// CharSet, and a CIDFont so named lists its CIDs in a CIDSet. Without a program the tag claims a subset that is not
// there and whose glyphs nothing can list; readers look the font up by its name without the tag, and so it is named,
// as a font whose program is dropped is. Readers take a tagged Symbol or ZapfDingbats for a font of other letters
// than their own, which the name would change. A multiple master font is a Type 1 font in this, as the rule reads it.
void CCopiedFont::UntagFontWithoutProgram() {
  if (!m_converter.IsPDFA1() || (!m_descendant && !IsType1Subtype())) return;
  const CStandardFont* standard = m_descendant ? nullptr : FindStandardFontOf(m_font);
  if (standard && standard->encoding != "StandardEncoding") return;
  for (const std::string_view key : {"FontFile", "FontFile2", "FontFile3"}) {
    if (m_descriptor.IsDictionary() && m_descriptor.Has(key)) return;
  }
  // The tag of a Type 0 font names its CIDFont a subset too, whether or not the CIDFont's own name has one; and a
  // CIDFont that two Type 0 fonts share has lost its tag by the time the second comes.
  if (m_descendant) {
    if (const CObjectPtr type0 = WithoutTag(m_target["BaseFont"])) m_target.AddEntry("BaseFont", type0);
  }
  const CObjectPtr untagged = WithoutTag((m_descendant ? m_descendant : m_target)["BaseFont"]);
  if (!untagged) return;
  if (m_descendant) {
    SetInDescendant("BaseFont", untagged);
  } else {
    m_target.AddEntry("BaseFont", untagged);
  }
  SetInDescriptor("FontName", untagged);
}

// The name without its subset tag; none for a name without one.
CObjectPtr CCopiedFont::WithoutTag(const CObjectPtr& name) const {
  const std::u16string text = ZEB::AnsiToWide(name.GetName());
  if (!HasSubsetTag(text)) return {};
  return m_converter.MakeValidName(MakeName(WithoutSubsetTag<char16_t>(text)));
}

bool CCopiedFont::IsType1Subtype() const { return m_target["Subtype"].EqualsAnyName({"Type1", "MMType1"}); }

// The widths are those of the input, in as many arrays as PDF/A-1 needs.
void CCopiedFont::FitMetricsToLimits() {
  if (FitCIDMetricsToLimits(m_descendant)) MarkDescendantChanged();
}

// Simple fonts over one TrueType program find its glyphs each through its own encoding (ISO 32000-1, 9.6.6.4). A reader
// that reads a program once, through the encoding of the first font it meets over it, finds the codes of another
// font at the wrong glyphs, or at none, and with the wrong widths; so each encoding gets a copy of the program of its
// own, in a descriptor of its own where the fonts shared one.
void CCopiedFont::SeparateSharedProgram() {
  CFontProgram* const program = GetProgram();
  // An OpenType program of TrueType outlines is written as a TrueType one, and is read through the encodings alike.
  const CObjectPtr inputDescriptor = m_font["FontDescriptor"];
  const CObjectPtr source =
      inputDescriptor.Has("FontFile2") ? inputDescriptor["FontFile2"] : inputDescriptor["FontFile3"];
  const CObjectPtr fontFile = m_descriptor["FontFile2"];
  if (!program || program->GetFormat() != FontFormat::TrueType || !source.IsIndirect() || !fontFile.IsIndirect())
    return;
  std::vector<CProgramReading>& readings = m_converter.GetFonts().GetCopyState().programReadings[source.GetObjNumber()];
  // Encodings are equal when they give each code the same glyph, as a reader resolves them: a named base encoding
  // reads as the same Differences written out.
  const CObjectPtr entry = m_target["Encoding"];
  std::unique_ptr<CEncoding> resolved = CEncoding::Create(entry, &m_font, TEncodingKind::Simple);
  if (!resolved) resolved = CEncoding::CreateDefault(&m_font);
  const GlyphNames names = resolved->GetGlyphNames();
  std::vector<std::string> glyphNames(names.begin(), names.end());
  // A descriptor that holds the program for another reading is left to it.
  const bool isTaken = m_descriptor.IsIndirect() && std::ranges::any_of(readings, [&](const CProgramReading& other) {
                         return other.descriptor.GetObjNumber() == m_descriptor.GetObjNumber();
                       });
  const bool symbolic = IsTreatedAsSymbolic(m_font);
  // ISO 19005-1, 6.3.7: the program of a symbolic font has one cmap subtable, so at PDF/A-1 it serves no font that
  // reads the program as nonsymbolic.
  const auto servesAlike = [&](const CProgramReading& other) {
    return other.glyphNames == glyphNames && (m_converter.IsPDFA2OrLater() || other.symbolic == symbolic);
  };
  for (const CProgramReading& other : readings) {
    if (!servesAlike(other)) continue;
    if (isTaken && other.fontFile.GetObjNumber() != fontFile.GetObjNumber()) {
      m_target.AddEntry("FontDescriptor", other.descriptor);
    } else if (!isTaken) {
      m_descriptor.AddEntry("FontFile2", other.fontFile);
      if (!m_descriptor.IsIndirect()) m_target.SetDirty();
      readings.push_back({std::move(glyphNames), m_descriptor, other.fontFile, symbolic});
    }
    return;
  }
  if (readings.empty()) {
    readings.push_back({std::move(glyphNames), m_descriptor, fontFile, symbolic});
    return;
  }

  CObjectPtr descriptor = m_descriptor;
  if (isTaken) {
    descriptor = MakeDictionary();
    for (const auto& [key, value] : m_descriptor.Entries()) descriptor.AddEntry(key, value);
    // The font may read the program otherwise than the one that holds the shared descriptor: by name, where that one
    // reads it by code.
    const auto flags = static_cast<uint32_t>(descriptor["Flags"].GetIntegerValue());
    descriptor.AddEntry("Flags", MakeFlagsEntry(WithSymbolicState(flags, symbolic)));
    descriptor = m_converter.GetOutputFile().CreateIndirectObject(descriptor);
    m_target.AddEntry("FontDescriptor", descriptor);
  }
  const CObjectPtr stream = m_converter.GetOutputFile().CreateIndirectObject();
  stream.SetValueObject(MakeDictionary());
  m_shared ? EmbedProgram(descriptor, stream, *m_shared, false) : EmbedProgram(descriptor, stream, *program, false);
  if (!descriptor.IsIndirect()) m_target.SetDirty();
  readings.push_back({std::move(glyphNames), descriptor, stream, symbolic});
}

CObjectPtr CopyFont(CConverter& converter, const CObjectPtr& source, CFont& font) {
  const CObjectPtr target = CopyEntries(converter, source, font);
  if (!target) return {};
  if (IsType3(font)) CopyType3Glyphs(converter, source, font, target);
  CCopiedFont(converter, font, target).Repair();
  return target;
}

}  // namespace

CObjectPtr CopyAndRepairFont(CConverter& converter, const CObjectPtr& source, CFont& font) {
  if (!IsType3(font) || font.IsIndirect()) return CopyFont(converter, source, font);

  // The object map does not keep a direct font from being copied again for each glyph that shows text with it. A font
  // without resources of its own is copied again where its glyphs' names mean other things.
  CFontCopyState& state = converter.GetFonts().GetCopyState();
  const CObjectPtr resources = FindContentResources(converter, source);
  CDirectType3Copies& known = state.directType3Fonts[&font];
  // The first copy made for resources equal to these; the same object always finds the same one.
  if (const auto found = known.byObject.find(resources); found != known.byObject.end()) {
    return known.copies[found->second].second;
  }
  std::vector<size_t>& candidates = known.byResources[HashEqualObjects(resources)];
  for (const size_t index : candidates) {
    const auto& [used, target] = known.copies[index];
    if (!CValidator::EqualObjects(used, resources)) continue;
    known.byObject.emplace(resources, index);
    return target;
  }
  const ZEB::CCycleGuard onPath(state.type3Path, &font);
  if (!onPath) {
    ReportFontEvent(converter, PDF_M_PDFA_EVNT_TJCODES, font);
    return {};
  }
  const CObjectPtr target = CopyFont(converter, source, font);
  candidates.push_back(known.copies.size());
  known.byObject.emplace(resources, known.copies.size());
  known.copies.emplace_back(resources, target);
  return target;
}

}  // namespace PDF
