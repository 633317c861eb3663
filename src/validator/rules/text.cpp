// SPDX-License-Identifier: Apache-2.0
// The text operators: which codes are shown, and whether their font has glyphs for them.
#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/scoped_value.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/pdf/cid_font.h"
#include "fonts/pdf/font.h"
#include "fonts/programs/opentype_program.h"
#include "fonts/programs/type1c_program.h"
#include "pdf/content/parser/char_proc_parser.h"
#include "validator/content_validator.h"
#include "validator/validator.h"

namespace PDF {
namespace {

// ISO 32000-1, 9.3.6.
constexpr int kInvisibleText = 3;
constexpr bool Fills(int mode) { return mode == 0 || mode == 2 || mode == 4 || mode == 6; }
constexpr bool Strokes(int mode) { return mode == 1 || mode == 2 || mode == 5 || mode == 6; }
constexpr bool Clips(int mode) { return mode >= 4 && mode <= 7; }

bool IsType3(CFont& font) { return font.GetFontProgramFormat() == FontFormat::Type3; }

// ISO 32000-1, 9.7.4.2: a CIDFontType0 finds the glyph of a CID through the charset of its CFF program. A name-keyed
// program holds the string numbers of glyph names there, so that a CID has a glyph only where one of them is the CID;
// readers that take the CID for a glyph index show another glyph. Sorted; empty for any other program.
std::vector<uint16_t> GetNamesTakenForCIDs(CFont& font, CFontProgram* program) {
  if (!font.IsComposite() || !program || program->IsCIDKeyed()) return {};
  if (!font["DescendantFonts"][0]["Subtype"].EqualsName("CIDFontType0")) return {};
  auto* outlines = dynamic_cast<CFontProgramType1C*>(program);
  if (auto* openType = dynamic_cast<CFontProgramOpenType*>(program)) {
    outlines = openType->HasCFFOutlines() ? &openType->GetCFFProgram() : nullptr;
  }
  if (!outlines) return {};
  std::vector<uint16_t> names = outlines->GetCFF().GetFont().m_charset;
  std::ranges::sort(names);
  return names;
}

}  // namespace

// The tables of a font, fetched once for a string.
struct CContentValidator::CShownFont {
  CShownFont(CFont& font, const CEncoding& encoding, CValidator::CFontProps& props)
      : font(font),
        encoding(encoding),
        toUnicode(font.GetToUnicode()),
        program(font.GetFontProgramFromDescriptor()),
        withoutActualText(props.shownWithoutActualText),
        withActualText(props.shownWithActualText),
        shownWhereKept(props.shownWhereKept),
        shownCodes(props.shownCodes) {
    if (!props.hasReadStoredGlyphs) {
      props.storedGlyphs = ReadStoredGlyphs(font, program);
      props.hasReadStoredGlyphs = true;
    }
    hasMapStream = props.storedGlyphs.has_value();
    if (hasMapStream) storedGlyphs = *props.storedGlyphs;
    if (!props.namesTakenForCIDs) {
      props.namesTakenForCIDs = GetNamesTakenForCIDs(font, font.GetFontProgramFromDescriptor());
    }
    namesTakenForCIDs = *props.namesTakenForCIDs;
    FetchTables();
  }

  bool LacksNamedGlyph(uint16_t cid) const {
    return !namesTakenForCIDs.empty() && cid != 0 && !std::ranges::binary_search(namesTakenForCIDs, cid);
  }

  // The glyph index of the CID, as a CIDToGIDMap stream stores it. Readers draw a CID beyond the stream with the glyph
  // of its own number, but the stream gives it no glyph index (ISO 32000-1, 9.7.4.2), so that the font defines no
  // glyph for it (ISO 19005-1, 6.3.5; ISO 19005-2, 6.2.11.4.1).
  uint16_t GetGlyph(uint16_t cid) const {
    if (hasMapStream) return cid < storedGlyphs.size() ? storedGlyphs[cid] : kNoGlyph;
    return glyphs.empty() ? cid : cid < glyphs.size() ? glyphs[cid] : kNoGlyph;
  }

  void FetchTables() {
    codeCount = font.GetCodeCount();
    used = font.GetUsedFlags();
    drawn = font.GetDrawnFlags();
    if (program) glyphs = font.GetCodeToGIDMap();
    if (withoutActualText.size() < codeCount) withoutActualText.resize(codeCount);
    if (withActualText.size() < codeCount) withActualText.resize(codeCount);
    if (shownWhereKept.size() < used.size()) shownWhereKept.resize(used.size());
  }

  void GrowToInclude(uint16_t cid) {
    font.SetCodeCount(codeCount, size_t{cid} + 1);
    FetchTables();
  }

  CFont& font;
  const CEncoding& encoding;
  const IToUnicode* toUnicode;
  const CFontProgram* program;
  std::vector<uint8_t>& withoutActualText;
  std::vector<uint8_t>& withActualText;
  std::vector<bool>& shownWhereKept;
  std::vector<bool>& shownCodes;
  size_t codeCount = 0;
  std::span<uint8_t> used;
  std::span<uint8_t> drawn;
  std::span<const uint16_t> glyphs;
  bool hasMapStream = false;
  std::span<const uint16_t> storedGlyphs;
  std::span<const uint16_t> namesTakenForCIDs;
};

void CContentValidator::SetFont(std::string_view name, double size) {
  const CObjectPtr dictionary = UseResource("Font", name);
  CContentParser::SetFont(name, size);
  if (dictionary) {
    m_validator.CheckFont(dictionary, GetResources().GetFont(&GetDocument(), name));
    return;
  }
  m_validator.Report(PDF_E_UNKFONT, TIssue::PdfReference, {{"name", name}});
  if (CFont* fallback = GetState().font) m_validator.CheckFont(fallback->GetObject(), fallback);
}

void CContentValidator::ShowString(std::string_view bytes) {
  CFont* font = GetState().font;
  if (!font) return;
  // An ExtGState can select a font too.
  if (!font->HasFontFlag(FontFlagChecked)) m_validator.CheckFont(font->GetObject(), font);
  CheckTextPaint(font);

  const CEncoding* encoding = font->GetEncoding();
  if (!encoding) return;
  CShownFont shown(*font, *encoding, m_validator.m_fontTable[font]);
  if (font->IsComposite()) {
    CheckCompositeCodes(shown, bytes);
  } else if (IsType3(*font)) {
    CheckType3Codes(shown, bytes);
  } else {
    CheckSimpleCodes(shown, bytes);
  }
}

void CContentValidator::ShowTextArray(TOperands elements) {
  if (ShowsNoGlyph(elements)) ShowNoGlyph();
  CContentParser::ShowTextArray(elements);
}

// ISO 19005-1, 6.3.4 asks for the programs of "all fonts used" and ISO 19005-2, 6.2.11.4.1 for those "used for
// rendering", which only text rendering mode 3 exempts: a text operator uses its font even where it shows no glyph,
// and paints in the current colours as text shown without a font does.
void CContentValidator::ShowNoGlyph() {
  CFont* font = GetState().font;
  if (!font) return;
  if (!font->HasFontFlag(FontFlagChecked)) m_validator.CheckFont(font->GetObject(), font);
  CheckTextPaint(font);
  font->SetFontFlag(FontFlagShownText);
  if (GetState().textRenderingMode != kInvisibleText) font->SetFontFlag(FontFlagVisibleText);
}

// Text shown before any font is selected is judged as painted in the current colours.
void CContentValidator::ShowTextWithoutFont() { CheckTextPaint(nullptr); }

void CContentValidator::CheckTextPaint(CFont* font) {
  const auto check = [this](const CPaint& paint) {
    CheckPaintColorSpace(paint);
    CheckPaintPattern(paint);
    CheckOverprint(paint, paint.colorSpace);
  };
  const int mode = GetState().textRenderingMode;
  const bool hasOutlines = !font || !IsType3(*font);
  if (Fills(mode) || (Strokes(mode) && !hasOutlines)) check(GetState().fill);
  if (Strokes(mode) && hasOutlines) check(GetState().stroke);
  if (!font) return;

  font->SetFontFlag(FontFlagShownText);
  if (mode != kInvisibleText) font->SetFontFlag(FontFlagVisibleText);
  if (Clips(mode) && hasOutlines) font->SetFontFlag(FontFlagClipText);
}

void CContentValidator::NoteUsedIndex(CShownFont& shown, size_t index) {
  shown.used[index] = 1;
  if (m_validator.m_drawsShownText) shown.shownWhereKept[index] = true;
}

void CContentValidator::NoteShownCode(CShownFont& shown, uint16_t code) {
  const size_t index = code < shown.used.size() ? code : 0;
  NoteUsedIndex(shown, index);
  if (m_validator.m_drawsShownText && GetState().textRenderingMode != kInvisibleText) shown.drawn[index] = 1;
  if (code < shown.withoutActualText.size())
    (HasActualText() ? shown.withActualText : shown.withoutActualText)[code] = 1;
  if (!m_hasUnicodeText && shown.toUnicode) m_hasUnicodeText = shown.toUnicode->GetSingleUnicode(code) != 0;
}

void CContentValidator::CheckSimpleCodes(CShownFont& shown, std::string_view bytes) {
  CFont& font = shown.font;
  // From PDF/A-2 on, invisible text needs its glyphs as well, and .notdef does not count as one.
  const bool isStrict = m_compliance.part >= 2;
  const bool needsGlyphs = isStrict || GetState().textRenderingMode != kInvisibleText;
  const bool selectsByName = font.GetFontProgramFormat() != FontFormat::TrueType || !font.IsSymbolicCached();
  const auto lacksName = [&](uint8_t code) { return selectsByName && shown.encoding.GetGlyphName(code).empty(); };
  // Readers draw a code that a TrueType font naming no encoding leaves without a name by the code itself, which is
  // not how ISO 32000-1, 9.6.6.4 maps it: there it has no glyph (ISO 19005-2, 6.2.11.4.1; ISO 19005-1, 6.3.5).
  const bool mapsNamelessByCode = font.GetLookupByName() == CodeLookup::ByNameOrCode;
  // Glyph 0 of a TrueType program is the one shown for a character that the font lacks, whatever it draws or is
  // named, and glyph 0 of a Type 1 or CFF program is .notdef. Only from PDF/A-2 on may no code show it (ISO 19005-2,
  // 6.2.11.8), but validators find no glyph for a simple font's code that reaches it in PDF/A-1 too.
  constexpr uint16_t kNotdefGlyph = 0;

  for (const uint8_t code : bytes) {
    NoteShownCode(shown, code);
    if (!shown.program) {
      if (needsGlyphs && lacksName(code)) {
        ReportMissingGlyph(font, PDF_E_NOENCODING, code);
      } else if (isStrict && selectsByName && shown.encoding.GetGlyphName(code) == CGlyphList::kNotdef) {
        // A code that the encoding names .notdef shows that glyph whatever font a reader draws it with.
        ReportMissingGlyph(font, PDF_E_GLYPHMISSING, code);
      }
    } else if (shown.glyphs.empty()) {
      ReportMissingGlyph(font, PDF_E_FONTPROG, 0);
    } else if (needsGlyphs) {
      const uint16_t glyph = code < shown.glyphs.size() ? shown.glyphs[code] : kNoGlyph;
      if (glyph == kNoGlyph || glyph == kNotdefGlyph) {
        ReportMissingGlyph(font, lacksName(code) ? PDF_E_NOENCODING : PDF_E_GLYPHMISSING, code);
      } else if (mapsNamelessByCode && lacksName(code)) {
        ReportMissingGlyph(font, PDF_E_NOENCODING, code);
      }
    }
  }
}

void CContentValidator::CheckCompositeCodes(CShownFont& shown, std::string_view bytes) {
  const bool isStrict = m_compliance.part >= 2;
  const bool needsGlyphs = shown.program && (isStrict || GetState().textRenderingMode != kInvisibleText);
  const int glyphCount = shown.program ? shown.program->GetNumGlyphs() : 0;
  // A CFF program leads a CID that its charset lacks to glyph 0: the font has no glyph for it in any part
  // (ISO 19005-1, 6.3.5). A TrueType program may map a CID to glyph 0 on purpose.
  const bool keysGlyphsByCID = shown.program && shown.program->GetFormat() == FontFormat::CFF;

  if (shown.shownCodes.empty()) shown.shownCodes.resize(CValidator::CFontProps::kOneByteCodeCount + UINT16_MAX + 1);
  for (size_t position = 0; position < bytes.size();) {
    uint16_t code = static_cast<uint8_t>(bytes[position++]);
    size_t length = 1;
    uint32_t mapped = shown.encoding.GetCID1(static_cast<uint8_t>(code));
    const auto longer = IsMappedCID(mapped) || !shown.encoding.HasLongCodes()
                            ? std::nullopt
                            : shown.encoding.ReadLongCharacter(ZEB::AsBytes(bytes.substr(position - 1)));
    if (longer) {
      code = static_cast<uint16_t>(longer->code.value);
      mapped = longer->cid;
      length = longer->code.length;
      position += longer->code.length - 1;
    } else if (!IsMappedCID(mapped) && shown.encoding.BeginsLongerCodes(static_cast<uint8_t>(code))) {
      length = 2;
      code = static_cast<uint16_t>(code << 8);
      if (position < bytes.size()) {
        code |= static_cast<uint8_t>(bytes[position++]);
      } else {
        m_validator.Report(PDF_E_OPNDVALUE, TIssue::FileFormat, {{"value", "of the show text string"}});
      }
      mapped = shown.encoding.GetCID2(code);
    }
    if (!IsMappedCID(mapped)) {
      NoteUsedIndex(shown, 0);
      ReportMissingGlyph(shown.font, PDF_E_NOENCODING, code);
      continue;
    }

    if (length <= 2) shown.shownCodes[length == 1 ? code : CValidator::CFontProps::kOneByteCodeCount + code] = true;
    const auto cid = static_cast<uint16_t>(mapped);
    if (cid >= shown.codeCount) shown.GrowToInclude(cid);
    NoteShownCode(shown, cid);
    const uint16_t glyph = shown.GetGlyph(cid);
    // CID 0 is .notdef, whatever glyph a CIDToGIDMap gives it (ISO 19005-2, 6.2.11.8). In PDF/A-1 too, validators
    // find no TrueType glyph for a code other than 0 that the CMap leads there.
    const bool lacksGlyph = glyph >= glyphCount || (cid == 0 && (isStrict || (code != 0 && !keysGlyphsByCID))) ||
                            (glyph == 0 && (isStrict || (cid != 0 && keysGlyphsByCID)));
    if (needsGlyphs && (lacksGlyph || shown.LacksNamedGlyph(cid))) {
      ReportMissingGlyph(shown.font, PDF_E_GLYPHMISSING, cid);
    }
  }
}

void CContentValidator::ReportMissingGlyph(CFont& font, uint32_t finding, uint16_t code) {
  CCheckKey key(TCheck::MissingGlyph, font.GetObject());
  key.detail = uint64_t{finding} << 16 | code;
  m_validator.CheckOrRecall(key, [&] {
    ZEB::CError error = CValidator::CreateFinding(finding, TIssue::Fonts);
    if (finding != PDF_E_FONTPROG) error.AddProperty(finding == PDF_E_NOENCODING ? "code" : "cid", code);
    error.AddProperty("font", font.GetNameW());
    font.SetFontFlag(finding == PDF_E_FONTPROG ? FontFlagNoGlyphMap : FontFlagGlyphMissing);
    m_validator.ReportError(std::move(error));
    return true;
  });
}

void CContentValidator::CheckType3Codes(CShownFont& shown, std::string_view bytes) {
  const CObjectPtr procedures = shown.font["CharProcs"];
  for (const uint8_t code : bytes) {
    NoteShownCode(shown, code);
    const std::string_view name = shown.encoding.GetGlyphName(code);
    CObjectPtr procedure = name.empty() ? nullptr : procedures[name];
    if (!procedure) procedure = procedures[".notdef"];
    if (!procedure.IsIndirect()) continue;

    const int number = procedure.GetObjNumber();
    if (!m_validator.TestObjectFlags(number, TObjectMark::GlyphChecked)) {
      CheckGlyphProcedure(procedure, shown.font["Resources"]);
    }
    m_validator.m_transparencyUsed |= m_validator.TestObjectFlags(number, TObjectMark::GlyphTransparent);
  }
  // Every glyph procedure is a content stream of the file, whether or not a code selects it; only those shown
  // paint, so the others leave the transparency of the page as it is. One being checked further up, which shows other
  // glyphs of its font, is not shown by them, and is no loop.
  if (shown.font.HasFontFlag(FontFlagGlyphsChecked) || !procedures.IsDictionary()) return;
  shown.font.SetFontFlag(FontFlagGlyphsChecked);
  const auto isUnchecked = [&](const CObjectPtr& procedure) {
    return procedure.IsIndirect() && !m_validator.TestObjectFlags(procedure.GetObjNumber(), TObjectMark::GlyphChecked);
  };
  std::vector<CObjectPtr> unshown;
  for (const auto& [name, procedure] : procedures.Entries()) {
    if (isUnchecked(procedure) && !m_validator.m_path.Contains(procedure)) unshown.push_back(procedure);
  }
  // Nothing here draws them, and so what they show of the glyphs further up leads back to none of these.
  const ZEB::CScopedValue path(m_validator.m_path, {});
  const ZEB::CScopedValue nesting(m_validator.m_contentNesting.GetOpen(), {});
  for (const CObjectPtr& procedure : unshown) {
    if (isUnchecked(procedure)) CheckGlyphProcedure(procedure, shown.font["Resources"]);
  }
}

void CContentValidator::CheckGlyphProcedure(const CObjectPtr& procedure, const CObjectPtr& fontResources) {
  const CValidator::CPathGuard onPath(m_validator, procedure, "CharProcs");
  if (!onPath) return;
  const CObjectNumberGuard number(m_validator.m_objectNumber, procedure);
  const ZEB::CScopedValue transparency(m_validator.m_transparencyUsed, false);

  const bool hasOwnResources = !fontResources.IsNull();
  const CObjectPtr resources = hasOwnResources ? fontResources : InheritedResources();
  CContentValidatorContext context(&GetDocument(), GetGlyphProcedureResources(procedure, resources));
  context.hasOwnResources = hasOwnResources || procedure["Resources"].IsDictionary();
  context.initialState = GetState();

  m_validator.CheckNestedContent(procedure, context, [&] {
    CCharProcParser metrics(GetDocument(), procedure.GetDecodedStream());
    metrics.ReadMetrics();
    context.initialState.uncolored |= !metrics.GetMetrics().colored;

    const auto content = m_validator.CreateContentValidator(procedure.GetDecodedStream());
    m_validator.ParseContent(*content, context);
    // Names that are looked up in borrowed resources may mean something else at the next use.
    if (hasOwnResources || !content->UsesNamedResources()) {
      m_validator.MarkObject(procedure.GetObjNumber(), TObjectMark::GlyphChecked);
    }
    return true;
  });
  if (m_validator.m_transparencyUsed) m_validator.MarkObject(procedure.GetObjNumber(), TObjectMark::GlyphTransparent);
}

}  // namespace PDF
