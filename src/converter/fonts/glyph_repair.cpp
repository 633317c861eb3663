// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/glyph_repair.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/checked_size.h"
#include "base/error_codes.h"
#include "converter/converter.h"
#include "converter/fonts/code_text.h"
#include "converter/fonts/encoding_rebuild.h"
#include "converter/fonts/font_facts.h"
#include "converter/fonts/font_records.h"
#include "fonts/formats/encodings/difference_encoding.h"
#include "fonts/formats/encodings/embedded_cmap_encoding.h"
#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/pdf/cid_font.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_builder.h"
#include "fonts/pdf/simple_font.h"
#include "fonts/programs/opentype_program.h"
#include "fonts/programs/truetype_program.h"
#include "fonts/programs/type1_program.h"
#include "fonts/programs/type1c_program.h"

namespace PDF {
namespace {

enum class TNewGlyph { NotdefCopy, Empty };

// Whether one code only of an embedded CMap selects each CID that the record uses, CID 0 among them. Where several
// do, the CID stands for the texts of all of them, which the text cannot keep once it goes by CID.
bool HasOneCodeOfEachUsedCID(const CEncoding& encoding, const CFontRef& record) {
  const auto* cmap = dynamic_cast<const CEmbeddedCMapEncoding*>(&encoding);
  if (!cmap || !cmap->GetInfo().useCMap.empty()) return false;
  const CCMapRanges ranges = cmap->GetRanges();
  std::vector<uint32_t> codes(size_t{UINT16_MAX} + 1);
  const auto count = [&](uint32_t cid, uint32_t added) {
    if (cid < codes.size() && record.IsUsed(cid)) codes[cid] += added;
  };
  for (const CodeRanges cids : {ranges.oneByteCIDs, ranges.twoByteCIDs}) {
    for (const CCodeRange& range : cids) {
      for (uint32_t cid = range.value; cid <= range.LastValue(); ++cid) count(cid, 1);
    }
  }
  for (const CodeRanges notdefs : {ranges.oneByteNotdefs, ranges.twoByteNotdefs}) {
    for (const CCodeRange& range : notdefs) count(range.value, range.GetCount());
  }
  return std::ranges::all_of(codes, [](uint32_t n) { return n <= 1; });
}

// The lowest code above 0 that is free, or else the first beyond the record's; nothing if the encoding ends before.
template <class Predicate>
std::optional<size_t> FindOrAppendCode(const CFontRef& record, const CEncoding& encoding, Predicate isFree) {
  const size_t lastCode = encoding.GetMaxCodeLength() == 2 ? UINT16_MAX - 1 : UINT8_MAX;
  for (size_t code = 1; code <= lastCode; ++code) {
    if (code >= record.codeCount || isFree(code)) return code;
  }
  return std::nullopt;
}

class CGlyphRepair {
 public:
  CGlyphRepair(CConverter& converter, CFontRef& record)
      : m_converter(converter), m_record(record), m_font(record.font), m_program(record.GetProgram()) {}

  void Run() {
    if (m_record.IsWrittenAsComposite() && (m_converter.IsPDFA2OrLater() || LacksCIDZeroInPart1())) MoveCIDZero();
    if (m_font.HasFontFlag(FontFlagGlyphMissing)) RepairMissingGlyphs();
    if (m_font.HasFontFlag(FontFlagWidthMismatch) && m_program && !m_font.GetEncoding()->IsVertical()) CorrectWidths();
  }

 private:
  void MoveCIDZero();
  void RepairMissingGlyphs();
  void AddMissingCIDs();
  void RemoveNamelessCodes();
  void RepairNamedGlyphs();
  size_t FindCodeForNamelessZero() const;
  void RepairSymbolicTrueType();
  void RepairNamelessTrueTypeCodes();
  void AddMissingTrueTypeGlyphs();
  void CorrectWidths();

  // As the map was entered: a code that moves keeps the letters of a ligature, which readers read, not its character.
  std::u16string GetText(size_t code) const { return GetEnteredCodeText(GetOutputUnicodeMap(m_font), code); }
  bool HasUsableText(size_t code) const { return IsUsableUnicode(GetText(code), code); }
  std::string_view GetName(size_t code) const {
    return GetOutputEncoding(m_font)->GetGlyphName(static_cast<uint8_t>(code));
  }
  bool IsUsedAndNameless(size_t code) const { return m_record.IsUsed(code) && IsNameless(m_converter, GetName(code)); }
  // Validators find no glyph for a code that a Type 1 or CFF program shows with .notdef, in PDF/A-1 as well.
  bool IsUsedWithoutOwnGlyph(size_t code) const {
    return IsUsedAndNameless(code) || (m_record.IsUsed(code) && GetName(code) == CGlyphList::kNotdef);
  }
  bool LacksGlyph(size_t code) const {
    const uint16_t glyph = m_record.GetGlyph(code);
    return glyph >= m_program->GetNumGlyphs() || (glyph == 0 && m_converter.IsPDFA2OrLater());
  }

  // Glyph 0 of a TrueType program stands for the characters that the font lacks. Only from PDF/A-2 on may no code show
  // it (ISO 19005-2, 6.2.11.8), but validators find no glyph for a simple font's code that reaches it in PDF/A-1 too,
  // so such a code gets a copy of it, which looks the same.
  bool LacksSimpleTrueTypeGlyph(size_t code) const { return LacksGlyph(code) || m_record.GetGlyph(code) == 0; }

  // A code of an embedded non-symbolic TrueType font that the encoding it names leaves without a glyph name refers to
  // no glyph (ISO 32000-1, 9.6.6.4): poppler draws nothing for it, and no code may show .notdef (ISO 19005-2,
  // 6.2.11.8; ISO 19005-1, 6.3.5). It leaves the text (RemoveCodeWithoutGlyph), rather than show .notdef as an
  // outline or a copy.
  bool FindsNoGlyphByName(size_t code) const {
    if (m_font.IsComposite() || m_record.symbolic || m_font.GetFontProgramFormat() != FontFormat::TrueType ||
        !GetEmbeddedProgram(m_font) || m_font.GetLookupByName() != CodeLookup::ByName || code > UINT8_MAX) {
      return false;
    }
    const uint16_t glyph = m_record.GetGlyph(code);
    return m_font.GetEncoding()->GetGlyphName(static_cast<uint8_t>(code)).empty() && (glyph == kNoGlyph || glyph == 0);
  }

  // Validators find no glyph for a code other than 0 that a CMap leads to CID 0 of a TrueType program in PDF/A-1 too.
  // Under an identity CMap only code 0 leads there, which keeps its glyph.
  bool LacksCIDZeroInPart1() const {
    return m_font.HasFontFlag(FontFlagGlyphMissing) && m_program && m_program->GetFormat() == FontFormat::TrueType &&
           m_record.IsUsed(0) && !IsIdentityEncoding(*GetOutputEncoding(m_font));
  }

  // In a CFF program, a CID other than 0 that leads to glyph 0 is one that the charset lacks, in every part.
  bool LacksCIDGlyph(size_t cid) const {
    return LacksGlyph(cid) || (m_record.GetGlyph(cid) == 0 && m_program->GetFormat() == FontFormat::CFF);
  }

  // The lowest unused code above 0 that has no glyph of its own: a byte subtable leads every code that it names no
  // glyph for to glyph 0, which an unused code does not show.
  std::optional<size_t> FindEmptyCode() const {
    for (size_t code = 1; code < m_record.codeCount; ++code) {
      const uint16_t glyph = m_record.GetGlyph(code);
      if (!m_record.IsUsed(code) && (glyph == kNoGlyph || glyph == 0)) return code;
    }
    return std::nullopt;
  }

  // A copy of .notdef, or a glyph without outline; 0 if the program takes none.
  uint16_t AddGlyph(size_t code, std::string_view name = {}, TNewGlyph kind = TNewGlyph::NotdefCopy);
  // Whether the program holds the CFF glyphs that the input embeds, as a bare program or in an OpenType one.
  bool HasEmbeddedCFFGlyphs() const;
  // The CIDs whose glyph index is beyond the TrueType program that the input embeds and the output keeps.
  std::vector<bool> FindCIDsBeyondEmbeddedProgram() const;
  void GiveNewGlyph(size_t code, std::string_view name = {}) { m_record.SetGlyph(code, AddGlyph(code, name)); }
  void MarkOrRemove(size_t code);
  void RemoveCodeWithoutGlyph(size_t code);
  // Whether the glyph that the program's cmap gives the code itself has an outline.
  bool DrawsGlyphOfCode(size_t code);
  void MoveCodeZero(size_t target) { PDF::MoveCodeZero(m_record, target); }
  void SetText(size_t code, const std::u16string& text, size_t formerCode);

  CConverter& m_converter;
  CFontRef& m_record;
  CFont& m_font;
  CFontProgram* m_program;
  // The glyphs of the codes of the embedded program by the names of the input's encoding, and by the code itself where
  // it gives none; made on first need.
  std::optional<std::vector<uint16_t>> m_glyphsOfCodes;
  bool m_reportedDrawnRemoval = false;
};

uint16_t CGlyphRepair::AddGlyph(size_t code, std::string_view name, TNewGlyph kind) {
  CFontDescRef& shared = *m_record.descRef;
  shared.programChanged = true;
  m_font.SetFontFlag(FontFlagWidthMismatch);
  auto* trueType = dynamic_cast<CFontProgramTrueType*>(m_program);
  const auto add = [&] {
    auto* const cff = dynamic_cast<CFontProgramType1C*>(m_program);
    int glyph = 0;
    if (kind == TNewGlyph::Empty && trueType) {
      glyph = trueType->AddEmptyGlyph(static_cast<int>(code));
    } else if (kind == TNewGlyph::Empty && cff && cff->IsCIDKeyed()) {
      glyph = cff->AddEmptyGlyph(static_cast<int>(code), 0);
    } else {
      glyph = m_program->AddNotdefGlyph(static_cast<int>(code), name);
    }
    return static_cast<uint16_t>(glyph);
  };
  if (!m_record.IsWrittenAsComposite()) return add();

  // In a name-keyed program the CID of the new glyph would be its index.
  if (auto* cff = dynamic_cast<CFontProgramType1C*>(m_program); cff && m_font.IsComposite()) cff->ConvertToCIDKeyed();
  const auto [entry, isNew] = shared.addedGlyphs.try_emplace(static_cast<uint16_t>(code));
  if (isNew) entry->second = add();
  return entry->second;
}

// What the embedded program draws for the code is kept as an outline.
void CGlyphRepair::MarkOrRemove(size_t code) {
  if (FindsNoGlyphByName(code)) return RemoveCodeWithoutGlyph(code);
  CFontProgram* embedded = GetEmbeddedProgram(m_font);
  const uint16_t glyph = m_record.GetGlyph(code);
  if (embedded && embedded->HasGlyphOutline(glyph < embedded->GetNumGlyphs() ? glyph : 0)) {
    m_record.MarkCode(code);
  } else {
    m_record.RemoveCode(code);
  }
}

// MuPDF draws such a code by its entry in the program's cmap, a glyph that the output no longer shows: that is said.
void CGlyphRepair::RemoveCodeWithoutGlyph(size_t code) {
  m_record.RemoveCode(code);
  const std::span<const uint8_t> drawn = m_font.GetDrawnFlags();
  if (m_reportedDrawnRemoval || code >= drawn.size() || !drawn[code] || !DrawsGlyphOfCode(code)) return;
  ReportFontEvent(m_converter, PDF_M_PDFA_EVNT_TJCODES, m_font);
  m_reportedDrawnRemoval = true;
}

bool CGlyphRepair::DrawsGlyphOfCode(size_t code) {
  CFontProgram* embedded = GetEmbeddedProgram(m_font);
  if (!m_glyphsOfCodes) {
    m_glyphsOfCodes = embedded->GetCodeToGIDMapByNames(size_t{UINT8_MAX} + 1, CodeLookup::ByNameOrCode,
                                                       m_font.GetEncoding()->GetGlyphNames());
  }
  const uint16_t glyph = code < m_glyphsOfCodes->size() ? (*m_glyphsOfCodes)[code] : kNoGlyph;
  return glyph != 0 && glyph < embedded->GetNumGlyphs() && embedded->HasGlyphOutline(glyph);
}

// Where every code needs a text, a glyph that has none counts as a space.
void CGlyphRepair::SetText(size_t code, const std::u16string& text, size_t formerCode) {
  if (NeedsUnicode(m_converter) && IsMissingUnicode(text, formerCode)) {
    m_record.SetUnicode(code, u" ");
  } else if (!text.empty()) {
    m_record.SetUnicode(code, text);
  }
}

void CGlyphRepair::MoveCIDZero() {
  // Moved already, to the CID that its glyph has in the program.
  if (m_record.GetRemap(0) > 0) return;
  const std::u16string text = GetText(0);
  if (!IsUsableUnicode(text, 0)) return MarkOrRemove(0);
  if (!m_program || !m_record.IsUsed(0)) return;
  // CID 0 is .notdef whatever glyph a CIDToGIDMap gives it (ISO 19005-2, 6.2.11.8). An embedded CMap may have no code
  // for the CID that takes its place: the text goes by CID.
  if (m_font.IsComposite() && !IsIdentityEncoding(*GetOutputEncoding(m_font))) {
    if (!HasOneCodeOfEachUsedCID(*GetOutputEncoding(m_font), m_record)) return;
    TakeIdentityCMap(m_record);
  }
  const CEncoding& encoding = *GetOutputEncoding(m_font);

  const auto findUnused = [&](uint16_t glyph) {
    return FindOrAppendCode(m_record, encoding, [this, glyph](size_t code) {
      return !m_record.IsUsed(code) && m_record.GetGlyph(code) == glyph && !HasUsableText(code);
    });
  };
  // A map that gives every CID an index leaves none without one; CID 0 is .notdef all the same (ISO 19005-2,
  // 6.2.11.8), and an unused CID on .notdef may take its place.
  std::optional<size_t> target = findUnused(kNoGlyph);
  if (!target) target = findUnused(0);
  if (!target) return;
  const uint16_t glyph = LacksGlyph(0) ? AddGlyph(*target) : m_record.GetGlyph(0);
  if (glyph == 0) return;

  m_record.Grow(*target + 1);
  MoveCodeZero(*target);
  m_record.SetGlyph(*target, glyph);
  m_record.descRef->programChanged = true;
  SetText(*target, text, *target);
}

void CGlyphRepair::RepairMissingGlyphs() {
  if (!m_program) {
    if (!m_record.IsWrittenAsComposite()) RemoveNamelessCodes();
  } else if (m_record.IsWrittenAsComposite()) {
    AddMissingCIDs();
  } else if (m_program->GetFormat() != FontFormat::TrueType) {
    RepairNamedGlyphs();
  } else if (m_record.symbolic) {
    RepairSymbolicTrueType();
  } else {
    RepairNamelessTrueTypeCodes();
    m_record.toCIDFont ? AddMissingCIDs() : AddMissingTrueTypeGlyphs();
  }
}

// Readers draw nothing for a CID whose glyph index is beyond a TrueType program, and .notdef for one without glyph;
// nothing either for a CID that an embedded CFF program lacks, which gets a glyph without outline.
void CGlyphRepair::AddMissingCIDs() {
  const std::vector<bool> beyond = FindCIDsBeyondEmbeddedProgram();
  const bool isEmbeddedCFF = HasEmbeddedCFFGlyphs();
  for (size_t cid = 1; cid < m_record.codeCount; ++cid) {
    if (!m_record.IsUsed(cid)) continue;
    if (cid < beyond.size() && beyond[cid]) {
      m_record.SetGlyph(cid, AddGlyph(cid, {}, TNewGlyph::Empty));
    } else if (FindsNoGlyphByName(cid) && !HasUsableText(cid)) {
      RemoveCodeWithoutGlyph(cid);
    } else if (LacksCIDGlyph(cid)) {
      isEmbeddedCFF ? m_record.SetGlyph(cid, AddGlyph(cid, {}, TNewGlyph::Empty)) : GiveNewGlyph(cid);
    }
  }
}

bool CGlyphRepair::HasEmbeddedCFFGlyphs() const {
  CFontProgram* embedded = GetEmbeddedProgram(m_font);
  if (m_program->GetFormat() != FontFormat::CFF || !embedded) return false;
  if (embedded == m_program) return true;
  const auto* openType = dynamic_cast<const CFontProgramOpenType*>(embedded);
  return openType && openType->HasCFFOutlines() && m_record.descRef->newProgram.get() == m_program;
}

std::vector<bool> CGlyphRepair::FindCIDsBeyondEmbeddedProgram() const {
  CFontProgram* embedded = GetEmbeddedProgram(m_font);
  if (!m_font.IsComposite() || embedded != m_program || !dynamic_cast<CFontProgramTrueType*>(embedded)) return {};
  // Without a map, CIDs are glyph indexes (ISO 32000-1, table 117); readers differ on a CID beyond the map.
  const std::optional<std::vector<uint16_t>> stored = ReadStoredGlyphs(m_font, embedded);
  const auto count = static_cast<size_t>(embedded->GetNumGlyphs());
  std::vector<bool> beyond(m_record.codeCount);
  for (size_t cid = 0; cid < beyond.size(); ++cid) {
    beyond[cid] = stored ? cid < stored->size() && (*stored)[cid] >= count : cid >= count;
  }
  return beyond;
}

void CGlyphRepair::RemoveNamelessCodes() {
  for (size_t code = 0; code < m_record.codeCount; ++code) {
    if (IsUsedAndNameless(code) && !HasUsableText(code)) m_record.RemoveCode(code);
  }
}

// 0 if all other codes are used.
size_t CGlyphRepair::FindCodeForNamelessZero() const {
  size_t firstUnused = 0;
  for (size_t code = 1; code < m_record.codeCount; ++code) {
    if (m_record.IsUsed(code)) continue;
    if (IsNameless(m_converter, GetName(code))) return code;
    if (firstUnused == 0) firstUnused = code;
  }
  return firstUnused;
}

// In a Type 1 or CFF program. All nameless codes get one name, and from PDF/A-2 on one new glyph of that name.
void CGlyphRepair::RepairNamedGlyphs() {
  struct CNamelessCode {
    size_t code;
    size_t target;
    std::u16string text;
  };
  std::vector<CNamelessCode> nameless;
  auto differences = std::make_unique<CDifferenceEncoding>(GetBaseEncodingName(*GetOutputEncoding(m_font)));
  for (size_t code = 0; code < m_record.codeCount; ++code) {
    if (IsUsedWithoutOwnGlyph(code)) {
      nameless.push_back({code, code, GetText(code)});
    } else if (m_record.IsUsed(code)) {
      differences->SetGlyphName(static_cast<uint8_t>(code), GetName(code));
      // A glyph of that name may have been added for an earlier code.
      if (m_record.GetGlyph(code) == kNoGlyph) m_record.SetCodeToGlyph(m_record.MapCodesByName(*m_program));
      if (m_record.GetGlyph(code) == kNoGlyph) GiveNewGlyph(code, GetName(code));
    }
  }
  if (nameless.empty()) return;

  // Readers take a code shown with .notdef for one without glyph (ISO 19005-1, 6.3.5), so PDF/A-1 gets the glyph too.
  const bool movesZero = m_converter.IsPDFA2OrLater();
  if (movesZero && nameless.front().code == 0) {
    nameless.front().target = FindCodeForNamelessZero();
    if (nameless.front().target != 0) MoveCodeZero(nameless.front().target);
  }
  for (const CNamelessCode& entry : nameless)
    differences->SetGlyphName(static_cast<uint8_t>(entry.target), kNotdefCopy);
  differences->Complete();
  m_record.SetEncoding(std::move(differences));
  m_font.SetFontFlag(FontFlagWidthMismatch);

  m_record.SetCodeToGlyph(m_record.MapCodesByName(*m_program));
  uint16_t glyph = m_record.GetGlyph(nameless.back().target);
  if (glyph == kNoGlyph) glyph = AddGlyph(nameless.back().target, kNotdefCopy);
  for (const CNamelessCode& entry : nameless) {
    m_record.SetGlyph(entry.target, glyph);
    // Readers take the new name for the letter of its code in the base encoding ("agrave" for 0xE0); a code that had
    // no text gets an empty one, which says so as its lack of a name did.
    if (!NeedsUnicode(m_converter) && IsMissingUnicode(entry.text, entry.code)) {
      m_record.SetUnicode(entry.target, u"");
    } else if (movesZero) {
      SetText(entry.target, entry.text, entry.code);
    }
  }
}

// Readers take a code that the subtable leads to a glyph index beyond the program for its letter, and draw .notdef or
// nothing for it: a copy of .notdef shows it as the former do and keeps its text.
void CGlyphRepair::RepairSymbolicTrueType() {
  auto* trueType = dynamic_cast<CFontProgramTrueType*>(m_program);
  const std::vector<bool> beyond = trueType && GetEmbeddedProgram(m_font) == m_program
                                       ? trueType->FindCodesBeyondGlyphs(m_record.codeCount)
                                       : std::vector<bool>();
  for (size_t code = 0; code < m_record.codeCount; ++code) {
    if (!m_record.IsUsed(code) || !LacksSimpleTrueTypeGlyph(code)) continue;
    if (code != 0 && code < beyond.size() && beyond[code] && m_record.GetGlyph(code) == kNoGlyph) {
      GiveNewGlyph(code);
    } else if (!HasUsableText(code)) {
      MarkOrRemove(code);
    } else if (code != 0) {
      GiveNewGlyph(code);
    } else if (const std::optional<size_t> target = FindEmptyCode()) {
      GiveNewGlyph(*target);
      MoveCodeZero(*target);
    } else {
      m_record.RemoveCode(0);
    }
  }
}

// A non-symbolic font selects by name, so that it has to become a CIDFont to keep the text of such a code.
void CGlyphRepair::RepairNamelessTrueTypeCodes() {
  size_t newCodeOfZero = 0;
  for (size_t code = 0; code < m_record.codeCount; ++code) {
    if (!IsUsedAndNameless(code) || (code != 0 && code == newCodeOfZero)) continue;
    if (!HasUsableText(code) || m_font.IsFullyEmbedded()) {
      MarkOrRemove(code);
      continue;
    }
    m_record.toCIDFont = true;
    if (m_converter.IsPDFA1()) {
      m_record.SetGlyph(code, 0);
      m_font.SetFontFlag(FontFlagWidthMismatch);
    } else if (code != 0) {
      GiveNewGlyph(code);
    } else {
      newCodeOfZero = FindEmptyCode().value_or(0);
      if (newCodeOfZero != 0) MoveCodeZero(newCodeOfZero);
      GiveNewGlyph(newCodeOfZero);
    }
  }
}

void CGlyphRepair::AddMissingTrueTypeGlyphs() {
  for (size_t code = 0; code < m_record.codeCount; ++code) {
    if (m_record.IsUsed(code) && LacksSimpleTrueTypeGlyph(code)) GiveNewGlyph(code, GetName(code));
  }
}

// The output declares the widths of the program; the text is adjusted to stay where the declared ones put it.
void CGlyphRepair::CorrectWidths() {
  if (m_record.codeToGlyph.empty()) StopAtCorruptFont();
  // The codes of the font. The record has as many, but one more for a font without codes.
  const size_t codeCount = std::min(m_font.GetCodeCount(), m_record.codeCount);
  // Standard metrics stand in only for a Widths that is not there; a Widths without FirstChar places its widths from
  // code 0, and a code that it does not reach has the MissingWidth that readers give it.
  const bool hasStandardMetrics = !IsType3(m_font) && !m_font["Widths"].IsArray() && LacksWidths(m_font);
  const CStandardFont* const standard = !m_font.IsComposite() && !IsType3(m_font) && !m_font["Widths"].IsArray()
                                            ? FindStandardFont(m_font.GetNameW())
                                            : nullptr;
  for (size_t code = 0; code < codeCount; ++code) {
    const int32_t target = m_record.GetRemap(code);
    if (target < 0 || !m_record.IsUsed(target)) continue;
    const double width = m_font.GetWidth(static_cast<uint16_t>(code));
    const int64_t declared = RoundWidth(width);
    const uint16_t glyph = m_record.GetGlyph(target);
    int64_t actual = GetRoundedWidth(*m_program, glyph);
    if (declared == actual) continue;
    // A glyph that had no advance of its own takes the declared one, rather than a correction of the text that
    // extractors would read as a space after it.
    if (auto* type1 = dynamic_cast<CFontProgramType1*>(m_program); type1 && type1->GiveAdvance(glyph, width)) {
      actual = GetRoundedWidth(*m_program, glyph);
      if (declared == actual) continue;
    }
    // Where standard metrics do not know the glyph of a font without Widths, the glyph advances by its own width, as
    // readers that take the widths of the program have it, rather than not at all.
    // A standard font without Widths gives a glyph that its metrics do not know the width of its first glyph, and the
    // face that stands in for it draws the glyph, as MuPDF does, at its own: "uni0416", Ж, held to the width of a
    // space, was drawn over the letter after it.
    const bool isUnknownToStandard =
        standard && glyph != 0 &&
        !FindStandardWidth(*standard, m_font.GetEncoding()->GetGlyphName(static_cast<uint8_t>(code)));
    if ((declared == 0 && hasStandardMetrics) || isUnknownToStandard) {
      m_font.GetWidths()[code] = static_cast<double>(actual);
      continue;
    }
    m_record.widthCorrections.resize(m_record.codeCount);
    m_record.widthCorrections[code] = ZEB::SaturatingCast<int32_t>(actual - declared);
  }
}

}  // namespace

void MoveCodeZero(CFontRef& record, size_t target) {
  record.RemapCode(0, static_cast<int32_t>(target));
  if (const std::span<double> widths = record.font.GetWidths(); target < widths.size()) widths[target] = widths[0];
  record.font.SetFontFlag(FontFlagWidthMismatch);
}

uint32_t FindCodeOfTextOfZero(const CFontRef& record) {
  CFont& font = record.font;
  const std::u16string text = GetCodeText(font.GetToUnicode(), 0);
  const uint32_t target = text.size() == 1 ? font.GetEncoding()->FindCode(text.front()) : kNoCode;
  if (target == kNoCode || target > UINT8_MAX || !record.IsUsed(target)) return target;
  return font.GetWidth(0) == font.GetWidth(static_cast<uint16_t>(target)) ? target : kNoCode;
}

void MoveCodeZeroWithoutProgram(CFontRef& record) {
  CFont& font = record.font;
  const CEncoding& encoding = *font.GetEncoding();
  const std::u16string text = GetCodeText(font.GetToUnicode(), 0);
  if (!IsUsableUnicode(text, 0)) return record.RemoveCode(0);

  if (!font.IsComposite()) {
    const uint32_t target = FindCodeOfTextOfZero(record);
    if (target == kNoCode) return;
    record.RemapCode(0, static_cast<int32_t>(target));
    // A ToUnicode map has to give every code shown its text (ISO 19005-2, 6.2.11.7.2), where readers would take that
    // of the new code from the encoding: the map that lacked it gets it.
    if (dynamic_cast<const CToUnicode*>(font.GetToUnicode())) record.SetUnicode(target, text);
  } else if (encoding.GetOrdering() == kIdentityOrdering) {
    const auto target = FindOrAppendCode(record, encoding, [&record](size_t code) { return !record.IsUsed(code); });
    if (!target) return record.RemoveCode(0);
    record.Grow(*target + 1);
    record.RemapCode(0, static_cast<int32_t>(*target));
  }
}

void RepairGlyphs(CConverter& converter, CFontRef& record) { CGlyphRepair(converter, record).Run(); }

}  // namespace PDF
