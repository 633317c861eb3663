// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/type3_fonts.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/checked_size.h"
#include "converter/content/char_proc_copier.h"
#include "converter/converter.h"
#include "converter/embedded_files.h"
#include "converter/fonts/code_text.h"
#include "converter/fonts/font_facts.h"
#include "converter/fonts/font_records.h"
#include "converter/objects/content_streams.h"
#include "fonts/formats/encodings/difference_encoding.h"
#include "fonts/pdf/font.h"
#include "pdf/content/generator/generator_context.h"
#include "pdf/content/number_limits.h"
#include "pdf/content/parser/char_proc_parser.h"
#include "pdf/objects/file.h"
#include "pdf/objects/syntax/generator.h"
#include "streams/filter.h"
#include "validator/validator.h"

namespace PDF {
namespace {

// What d0 or d1 says.
CGlyphProcedureMetrics ReadMetrics(CDocument& document, const CObjectPtr& procedure) {
  const ZEB::CStreamPtr content = procedure.GetDecodedStream();
  if (!ZEB::IsUsable(content)) return {};
  CCharProcParser parser(document, content);
  parser.FindMetrics();
  return parser.GetMetrics();
}

// The widths that the font declares for the glyph names of its used codes, each from the first code that shows it.
using TDeclaredAdvances = std::map<std::string, double, std::less<>>;

TDeclaredAdvances GetDeclaredAdvances(CFont& font, const std::function<bool(size_t)>& isUsed) {
  TDeclaredAdvances advances;
  const CEncoding& encoding = *GetOutputEncoding(font);
  for (size_t code = 0; code < kSimpleCodeCount; ++code) {
    if (!isUsed(code)) continue;
    advances.emplace(encoding.GetGlyphName(static_cast<uint8_t>(code)), font.GetWidth(static_cast<uint16_t>(code)));
  }
  return advances;
}

// What the copy of the procedure of `name` states. Readers advance a glyph whose procedure has neither d0 nor d1 by
// the width that the font declares for its code (ISO 32000-1, 9.6.5 leaves them no other), which its copy then states.
CGlyphProcedureMetrics GetCopyMetrics(CDocument& document, const CObjectPtr& procedure,
                                      const TDeclaredAdvances& advances, std::string_view name) {
  CGlyphProcedureMetrics metrics = ReadMetrics(document, procedure);
  if (metrics.found || !procedure.IsStream()) return metrics;
  const auto declared = advances.find(name);
  metrics.wx = declared == advances.end() ? 0 : declared->second;
  return metrics;
}

// A glyph procedure that paints nothing and advances by `width`.
CObjectPtr MakeBlankProcedure(CFile& file, double width) {
  const CObjectPtr blank = file.CreateIndirectObject(MakeDictionary());
  const std::string content = CGenerator::RealToText(width) + " 0 d0\n";
  blank.Encode(ZEB::AsBytes(std::string_view(content)));
  return blank;
}

// The name of the procedure that paints nothing, for codes without a name beside one named .notdef.
constexpr std::string_view kBlankGlyph = "notdef.blank";

// ISO 32000-1, table 112: a Type 3 font has an encoding dictionary. Without one, with a name that the analysis
// refuses, with a stream, whose dictionary is read as the encoding's, or with an entry of another type, which is read
// as none, readers differ on what its codes show, and the output names each used code's glyph.
bool LacksEncodingDictionary(CFont& font) {
  const CObjectPtr encoding = font["Encoding"];
  if (encoding.IsStream()) return true;
  return !encoding.IsDictionary() && (!encoding.IsName() || font.HasFontFlag(FontFlagEncodingDefect));
}

// The output's encoding drops a BaseEncoding of StandardEncoding, which leaves other fonts their built-in encoding, and
// the analysis refuses one that names no encoding of ISO 32000-1, D.1, which is read as StandardEncoding. A Type 3 font
// has no encoding of its own, so the names that only such a base gave would be lost.
bool NamesThroughStandardEncoding(CFont& font) {
  const CObjectPtr encoding = font["Encoding"];
  if (!encoding.IsDictionary() || encoding["BaseEncoding"].IsNull()) return false;
  return !encoding["BaseEncoding"].EqualsAnyName({"WinAnsiEncoding", "MacRomanEncoding", "MacExpertEncoding"});
}

// Whether the output's encoding has to name each used code, as the input's does not.
bool NeedsEveryNameWritten(CFont& font) { return LacksEncodingDictionary(font) || NamesThroughStandardEncoding(font); }

// A name that no procedure of the font's own has and no code of its encoding gives, so that a copy written under it
// leads to no other glyph and shares no name with a code that shows another.
std::string GetUnusedName(CFont& font, std::string_view name) {
  const CObjectPtr procedures = font["CharProcs"];
  const CEncoding& encoding = *font.GetEncoding();
  const auto isTaken = [&](std::string_view candidate) {
    if (procedures[candidate].IsStream()) return true;
    for (size_t code = 0; code < kSimpleCodeCount; ++code) {
      if (encoding.GetGlyphName(static_cast<uint8_t>(code)) == candidate) return true;
    }
    return false;
  };
  std::string unused(name);
  for (int suffix = 1; isTaken(unused); ++suffix) unused = std::string(name) + "." + std::to_string(suffix);
  return unused;
}

// Whether a used code named .notdef is written under the name of the .notdef copy. Readers draw the .notdef procedure
// for it and nothing for a code without a name, and one procedure cannot show both: the codes without a name then take
// a name of their own, whose procedure paints nothing.
bool ShowsNotdefCopy(const CConverter& converter, const CFontRef& record) {
  if (!converter.IsPDFA2OrLater()) return false;
  const CEncoding& encoding = *record.font.GetEncoding();
  for (size_t code = 0; code < kSimpleCodeCount; ++code) {
    if (record.IsUsed(code) && encoding.GetGlyphName(static_cast<uint8_t>(code)) == CGlyphList::kNotdef) return true;
  }
  return false;
}

void NameAllCodes(const CConverter& converter, CFontRef& record) {
  const CEncoding& encoding = *record.font.GetEncoding();
  const std::string_view name = encoding.GetName();
  auto differences =
      std::make_unique<CDifferenceEncoding>(name == "MacRomanEncoding" || name == "WinAnsiEncoding" ? name : "");
  const std::string notdefName = GetUnusedName(record.font, kNotdefCopy);
  const std::string namelessName =
      ShowsNotdefCopy(converter, record) ? GetUnusedName(record.font, kBlankGlyph) : notdefName;
  // A name that only the font's base encoding gives is written out, for a Type 3 font has none (ISO 32000-1, 9.6.5).
  bool isRenamed = false;
  // Readers take the new name for the letter of its code ("b" for 0x62): a code that had no text gets an empty one.
  std::vector<size_t> textless;
  for (size_t code = 0; code < kSimpleCodeCount; ++code) {
    if (!record.IsUsed(code)) continue;
    const std::string_view glyphName = encoding.GetGlyphName(static_cast<uint8_t>(code));
    const bool isNameless = IsNameless(converter, glyphName);
    const std::string_view copyName = glyphName.empty() ? namelessName : notdefName;
    differences->SetGlyphName(static_cast<uint8_t>(code), isNameless ? copyName : glyphName);
    isRenamed = isRenamed || isNameless || GetListedGlyphName(encoding, static_cast<uint8_t>(code)) != glyphName;
    if (isNameless && !NeedsUnicode(converter) &&
        IsMissingUnicode(GetCodeText(GetOutputUnicodeMap(record.font), code), code)) {
      textless.push_back(code);
    }
  }
  if (!isRenamed && !NeedsEveryNameWritten(record.font)) return;
  differences->Complete();
  record.SetEncoding(std::move(differences));
  for (const size_t code : textless) record.SetUnicode(code, u"");
  record.font.SetFontFlag(FontFlagNeedsToUnicode | FontFlagEncodingDefect);
}

void CorrectWidths(CDocument& document, CFontRef& record) {
  constexpr double kThousandths = 1000;

  CFont& font = record.font;
  const CObjectPtr procedures = font["CharProcs"];
  const TDeclaredAdvances advances = GetDeclaredAdvances(font, [&](size_t code) { return record.IsUsed(code); });
  const auto readWidth = [&](std::string_view name) {
    return GetCopyMetrics(document, procedures[name], advances, name).wx;
  };
  const bool hasNotdef = procedures[CGlyphList::kNotdef].IsStream();
  const double scale = font.GetUnitsScale() * kThousandths;
  record.widthCorrections.assign(record.codeCount, 0);
  for (size_t code = 0; code < record.codeCount; ++code) {
    if (!record.IsUsed(code)) continue;
    const std::string_view name = GetOutputEncoding(font)->GetGlyphName(static_cast<uint8_t>(code));
    const bool showsNotdef =
        hasNotdef && font.GetEncoding()->GetGlyphName(static_cast<uint8_t>(code)) == CGlyphList::kNotdef;
    double width = 0;
    if (procedures[name].IsStream()) {
      width = readWidth(name);
    } else if (showsNotdef) {
      width = readWidth(CGlyphList::kNotdef);
    } else if (const auto declared = advances.find(name); declared != advances.end()) {
      width = declared->second;
    }
    record.widthCorrections[code] =
        ZEB::SaturatingCast<int32_t>((width - font.GetWidth(static_cast<uint16_t>(code))) * scale);
  }
}

// A resource category with a name in it; the name is empty for an entry that is no dictionary.
using TResourceKeys = std::set<std::pair<std::string, std::string>>;

class CType3GlyphCopier {
 public:
  CType3GlyphCopier(CConverter& converter, const CObjectPtr& source, CFont& font)
      : m_converter(converter),
        m_source(source),
        m_font(font),
        m_used(font.GetFontRef() ? font.GetFontRef()->usedCodes : font.GetUsedFlags()) {}

  void CopyInto(const CObjectPtr& target);

 private:
  struct CGlyph {
    CObjectPtr procedure;
    double width = 0;
  };

  bool IsUsed(int code) const { return code < std::ssize(m_used) && m_used[code]; }
  double FitWidth(double width, bool isShown);
  CGlyphProcedureMetrics GetFittedMetrics(const CObjectPtr& procedure, std::string_view name);
  bool IsShown(std::string_view name) const { return m_shownNames.contains(name); }
  std::set<std::string, std::less<>> GetShownNames() const;
  std::pair<int, int> GetCodeSpan() const;
  void ReportWidthsTakenFromProcedures() const;
  void CopyShownGlyphsFirst(int first, int last);
  CGlyph CopyNotdef();
  CGlyph GetGlyph(int code, std::string_view name);
  CGlyph GetMissingGlyph(int code, std::string_view name);
  void CopyProcedure(const CObjectPtr& procedure, const CGlyphProcedureMetrics& metrics,
                     const CObjectPtr& fallbackResources, const CObjectPtr& target, bool isShown = true);
  CObjectPtr GetProcedureResources(const CObjectPtr& procedure, const CObjectPtr& resources, CParserContext& context);
  const TResourceKeys& GetContestedNames(const CObjectPtr& resources);
  std::string TakeFreeName(const std::string& category, const std::string& name);

  CConverter& m_converter;
  const CObjectPtr& m_source;
  CFont& m_font;
  const std::span<const uint8_t> m_used;
  const std::set<std::string, std::less<>> m_shownNames = GetShownNames();
  const TDeclaredAdvances m_advances = GetDeclaredAdvances(m_font, [this](size_t code) { return IsUsed(code); });
  const CObjectPtr m_resources = MakeDictionary();
  std::map<std::string_view, CGlyph> m_glyphs;
  // Shared by every code that shows nothing and advances as far.
  std::map<double, CObjectPtr> m_blanks;
  std::optional<TResourceKeys> m_contested;
  // The names of every category that the font's resources, those of its procedures and their copies use.
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> m_takenNames;
};

void CType3GlyphCopier::CopyInto(const CObjectPtr& target) {
  CCopyState& state = m_converter.GetCopyState();
  const ZEB::CCycleGuard<const CFont*> open(state.openType3Fonts, &m_font);
  const ZEB::CVisitedSet<int> openOutside = state.openGlyphs;
  const ZEB::CScopedValue outside(state.glyphsOpenOutsideFont, &openOutside);
  const CObjectPtr procedures = MakeDictionary();
  const CObjectPtr widths = MakeArray();
  const auto [first, last] = GetCodeSpan();
  ReportWidthsTakenFromProcedures();
  CopyShownGlyphsFirst(first, last);
  procedures.AddEntry(CGlyphList::kNotdef, m_glyphs[CGlyphList::kNotdef].procedure);

  for (int code = first; code <= last; ++code) {
    const std::string_view name = GetOutputEncoding(m_font)->GetGlyphName(static_cast<uint8_t>(code));
    const CGlyph glyph = name.empty() ? CGlyph() : GetGlyph(code, name);
    if (glyph.procedure) procedures.AddEntry(m_converter.MakeValidName(name), glyph.procedure);
    widths.Add(MakeReal(glyph.width));
  }
  target.AddEntry("FirstChar", MakeInteger(first));
  target.AddEntry("LastChar", MakeInteger(last));
  target.AddEntry("Resources", m_resources);
  KeepMetadataOfRebuilt(m_converter, m_source["Resources"], m_resources);
  m_converter.GetEmbeddedFiles().ReportFilesOfUnusedResources(m_source["Resources"]);
  target.AddEntry("CharProcs", procedures);
  target.AddEntry("Widths", widths);
}

// ISO 32000-1, table 112: a Type 3 font requires Widths. Where it is no array, the font and the copy place the glyphs
// by the widths that their procedures state, where readers place them by the metrics of a standard font that they
// choose by the glyph names, by nothing where it lacks a name, or draw the text in that font in their place: the input
// is damaged, and the output looks other than it does in readers.
void CType3GlyphCopier::ReportWidthsTakenFromProcedures() const {
  const CObjectPtr declared = m_source["Widths"];
  if (declared.IsArray() || std::ranges::none_of(m_used, [](uint8_t used) { return used != 0; })) return;
  if (declared.IsNull()) return m_converter.ReportError({TEventKind::Corrupt}, PDF_E_KEYREQ, {{"key", "Widths"}});
  m_converter.ReportError({TEventKind::Corrupt}, PDF_E_VALTYPE, {{"key", "Widths"}, {"type", "array"}});
}

// The declared codes, widened to those that are used.
std::pair<int, int> CType3GlyphCopier::GetCodeSpan() const {
  int first = std::clamp(m_source["FirstChar"].GetIntegerValue(0), 0, UINT8_MAX);
  int last = std::clamp(m_source["LastChar"].GetIntegerValue(UINT8_MAX), 0, UINT8_MAX);
  for (int code = 0; code <= UINT8_MAX; ++code) {
    if (!IsUsed(code)) continue;
    first = std::min(first, code);
    last = std::max(last, code);
  }
  return {first, last};
}

// A resource that a shown glyph shares with one that no shown code selects is converted once, and so for the shown
// glyph, which reports what it loses.
void CType3GlyphCopier::CopyShownGlyphsFirst(int first, int last) {
  const bool showsNotdef = IsShown(CGlyphList::kNotdef);
  if (showsNotdef) m_glyphs[CGlyphList::kNotdef] = CopyNotdef();
  for (int code = first; code <= last; ++code) {
    const std::string_view name = GetOutputEncoding(m_font)->GetGlyphName(static_cast<uint8_t>(code));
    if (name != CGlyphList::kNotdef && IsShown(name) && m_source["CharProcs"][name].IsStream()) GetGlyph(code, name);
  }
  if (!showsNotdef) m_glyphs[CGlyphList::kNotdef] = CopyNotdef();
}

CType3GlyphCopier::CGlyph CType3GlyphCopier::CopyNotdef() {
  CFile& file = m_converter.GetOutputFile();
  const CObjectPtr procedure = m_source["CharProcs"][CGlyphList::kNotdef];
  if (!procedure.IsStream()) {
    // Codes named .notdef then show nothing, and advance as the font declares.
    const auto declared = m_advances.find(CGlyphList::kNotdef);
    const double width = FitWidth(declared == m_advances.end() ? 0 : declared->second, IsShown(CGlyphList::kNotdef));
    return {MakeBlankProcedure(file, width), width};
  }
  // A copy made before, for another font that shares the procedure, names resources that only that font's hold; and
  // its transparency may have been removed there without a report that this font has to give.
  const auto [mapped, isNew] = file.MapObject(&m_converter.GetInputFile(), procedure.GetObjNumber());
  const CObjectPtr copy = isNew ? mapped : file.CreateIndirectObject();
  const CGlyphProcedureMetrics metrics = GetFittedMetrics(procedure, CGlyphList::kNotdef);
  // Without resources of the font's or its own, its names are those of the content that shows the font, as for every
  // other procedure (ISO 32000-1, 9.6.5).
  const CObjectPtr own = procedure["Resources"];
  const CObjectPtr resources = own.IsDictionary() ? own : FindInheritedResources(m_converter);
  CopyProcedure(procedure, metrics, resources, copy, IsShown(CGlyphList::kNotdef));
  return {copy, metrics.wx};
}

CType3GlyphCopier::CGlyph CType3GlyphCopier::GetGlyph(int code, std::string_view name) {
  if (const auto known = m_glyphs.find(name); known != m_glyphs.end()) return known->second;
  const CObjectPtr procedure = m_source["CharProcs"][name];
  if (!procedure.IsStream()) return IsUsed(code) ? GetMissingGlyph(code, name) : CGlyph();

  const CObjectPtr copy = m_converter.GetOutputFile().CreateIndirectObject();
  const CGlyphProcedureMetrics metrics = GetFittedMetrics(procedure, name);
  CopyProcedure(procedure, metrics, FindInheritedResources(m_converter), copy, IsShown(name));
  return m_glyphs[name] = {copy, metrics.wx};
}

// The width that the output states for a glyph, in its procedure and in Widths alike, within the numbers of the target:
// PDF/A-1 holds reals to 32,767 (ISO 19005-1, 6.1.12), where a wider glyph advances by the nearest integer, as the
// numbers of content do. A shown glyph that then advances otherwise moves the text after it, which is reported.
double CType3GlyphCopier::FitWidth(double width, bool isShown) {
  const double fitted =
      FitOperandToLimits(width, m_converter.IsPDFA1() ? TNumberLimits::PdfA1 : TNumberLimits::General, nullptr);
  if (fitted != width && isShown) m_converter.ReportEvent(PDF_M_PDFA_EVNT_CLIP);
  return fitted;
}

CGlyphProcedureMetrics CType3GlyphCopier::GetFittedMetrics(const CObjectPtr& procedure, std::string_view name) {
  CGlyphProcedureMetrics metrics = GetCopyMetrics(m_converter.GetInput(), procedure, m_advances, name);
  metrics.wx = FitWidth(metrics.wx, IsShown(name));
  metrics.wy = FitWidth(metrics.wy, IsShown(name));
  return metrics;
}

// Readers draw the .notdef procedure for a code that the input names .notdef, and nothing for one that it leaves
// without a name or names a glyph that CharProcs lacks, which they advance by the width that the font declares for its
// code. Such a code gets a procedure that paints nothing and states that width, so that its text reads as before, with
// no gap beside it; the codes that advance as far share one.
CType3GlyphCopier::CGlyph CType3GlyphCopier::GetMissingGlyph(int code, std::string_view name) {
  const bool hasNotdef = m_source["CharProcs"][CGlyphList::kNotdef].IsStream();
  if (hasNotdef && m_font.GetEncoding()->GetGlyphName(static_cast<uint8_t>(code)) == CGlyphList::kNotdef) {
    return m_glyphs[name] = m_glyphs[CGlyphList::kNotdef];
  }
  const auto declared = m_advances.find(name);
  const double width = FitWidth(declared == m_advances.end() ? 0 : declared->second, IsUsed(code));
  CObjectPtr& blank = m_blanks[width];
  if (!blank) {
    // The .notdef procedure written for a font without one paints nothing too.
    const CGlyph& notdef = m_glyphs[CGlyphList::kNotdef];
    blank =
        !hasNotdef && width == notdef.width ? notdef.procedure : MakeBlankProcedure(m_converter.GetOutputFile(), width);
  }
  return m_glyphs[name] = {blank, width};
}

// The names of the procedures that used codes lead to, in the input or in the output.
std::set<std::string, std::less<>> CType3GlyphCopier::GetShownNames() const {
  std::set<std::string, std::less<>> names;
  for (int code = 0; code < std::ssize(m_used); ++code) {
    if (!m_used[code]) continue;
    const auto byte = static_cast<uint8_t>(code);
    names.emplace(GetOutputEncoding(m_font)->GetGlyphName(byte));
    names.emplace(m_font.GetEncoding()->GetGlyphName(byte));
  }
  return names;
}

// The transparency removed from a procedure that no shown code selects changes nothing that readers draw, so it is
// not reported as a loss.
void CType3GlyphCopier::CopyProcedure(const CObjectPtr& procedure, const CGlyphProcedureMetrics& metrics,
                                      const CObjectPtr& fallbackResources, const CObjectPtr& target, bool isShown) {
  const CObjectLockGuard lock(target, CObjectLockGuard::Then::Flush);
  target.SetValueObject(MakeDictionary());
  KeepMetadataOfRebuilt(m_converter, procedure, target);
  const ZEB::CStreamPtr output = target.GetEncodeFilter("FlateDecode");
  const CCharProcContextDescription where(m_converter.GetContextStack());
  if (isShown) m_converter.ReportExternalData(procedure);
  const ZEB::CStreamPtr content = DecodeContent(m_converter, procedure.GetDecodedStream());
  if (!ZEB::IsUsable(content)) return;

  CParserContext from(&m_converter.GetInput(), CObjectPtr());
  const CObjectPtr fontResources = m_source["Resources"].IsDictionary() ? m_source["Resources"] : fallbackResources;
  const CObjectPtr resources = GetProcedureResources(procedure, fontResources, from);
  from.resources = CResources(resources);
  CConverterCharProcCopier copier(m_converter, content, metrics);
  CGeneratorContext to(m_resources);

  CCopyState& state = m_converter.GetCopyState();
  const ZEB::CCycleGuard<int> open(state.openGlyphs, procedure.GetObjNumber());
  // What the procedure draws without resources of its own, a form or a Type 3 font, takes the names that the procedure
  // gives a meaning with their meanings, not those under which its copy holds them.
  const ZEB::CScopedValue sourceResources(state.sourceResources, GetGlyphProcedureResources(procedure, fontResources));
  const ZEB::CScopedValue targetResources(state.targetResources, m_resources);
  const ZEB::CScopedValue graphicsState(state.graphicsState, &copier.GetState());
  const ZEB::CScopedValue drawnByReaders(state.drawnByReaders, false);
  const ZEB::CScopedValue inheritsColours(state.inheritsColours, copier.InheritsColours());
  // Readers pass over the colours of an uncoloured glyph, and of the forms that it draws, wherever it is shown.
  const ZEB::CScopedValue reportsIgnoredColours(state.reportsIgnoredColours, false);
  const ZEB::CScopedValue quietTransparency(state.quietTransparency, state.quietTransparency || !isShown);
  const ZEB::CScopedValue drawnNowhere(state.drawnNowhere, state.drawnNowhere || !isShown);
  copier.Copy(from, to, output);
  ZEB::FinishEncoding(output);
}

// The copies of all procedures name their resources in one dictionary, the font's. A name that the Resources of one
// procedure give another meaning than those of another or than the font's has one meaning there, and so each procedure
// that gives it a meaning of its own has it under a name of its own, which the context gives its content. XObjects
// are the exception: their copy takes another name where its own already stands for something else.
CObjectPtr CType3GlyphCopier::GetProcedureResources(const CObjectPtr& procedure, const CObjectPtr& resources,
                                                    CParserContext& context) {
  const CObjectPtr own = procedure["Resources"];
  if (!own.IsDictionary() || own.Get() == resources.Get()) return resources;
  const TResourceKeys& contested = GetContestedNames(resources);
  const CObjectPtr kept = MakeDictionary();
  for (const auto& [category, names] : own.Entries()) {
    if (category == "XObject") {
      kept.AddEntry(category, names);
      continue;
    }
    if (!names.IsDictionary()) {
      if (!contested.contains({std::string(category), std::string()})) kept.AddEntry(category, names);
      continue;
    }
    const CObjectPtr some = MakeDictionary();
    for (const auto& [name, value] : names.Entries()) {
      if (!contested.contains({std::string(category), std::string(name)})) {
        some.AddEntry(name, value);
        continue;
      }
      std::string renamed = TakeFreeName(std::string(category), std::string(name));
      some.AddEntry(renamed, value);
      context.RenameResource(category, name, std::move(renamed));
    }
    kept.AddEntry(category, some);
  }
  return resources.IsDictionary() ? JoinResources(kept, resources) : kept;
}

// A name of the category that no resources of the font use, made from the given one.
std::string CType3GlyphCopier::TakeFreeName(const std::string& category, const std::string& name) {
  // Room for the number within the length that PDF/A-1 allows a name.
  constexpr size_t kMaxStem = 100;
  std::set<std::string, std::less<>>& taken = m_takenNames[category];
  const std::string stem = (name.size() > kMaxStem ? name.substr(0, kMaxStem) : name) + '_';
  for (int number = 1;; ++number) {
    std::string candidate = stem + std::to_string(number);
    if (taken.insert(candidate).second) return candidate;
  }
}

const TResourceKeys& CType3GlyphCopier::GetContestedNames(const CObjectPtr& resources) {
  if (m_contested) return *m_contested;
  m_contested.emplace();
  std::map<std::pair<std::string, std::string>, CObjectPtr> meanings;
  const auto note = [&](const CObjectPtr& dictionary) {
    for (const auto& [category, names] : dictionary.Entries()) {
      const auto noteOne = [&](std::string_view name, const CObjectPtr& value) {
        std::pair<std::string, std::string> key{std::string(category), std::string(name)};
        m_takenNames[key.first].insert(key.second);
        const auto [known, isNew] = meanings.try_emplace(key, value);
        if (!isNew && !CValidator::SameObjects(known->second, value)) m_contested->insert(std::move(key));
      };
      if (!names.IsDictionary()) {
        noteOne({}, names);
        continue;
      }
      for (const auto& [name, value] : names.Entries()) noteOne(name, value);
    }
  };
  note(resources);
  for (const auto& [glyph, procedure] : m_source["CharProcs"].Entries()) {
    if (procedure.IsStream() && procedure["Resources"].IsDictionary()) note(procedure["Resources"]);
  }
  return *m_contested;
}

}  // namespace

void RepairType3Font(CConverter& converter, CFontRef& record) {
  CFont& font = record.font;
  const bool isRenamed = font.HasFontFlag(FontFlagGlyphMissing) || NeedsEveryNameWritten(font);
  if (isRenamed) NameAllCodes(converter, record);
  if (font.HasFontFlag(FontFlagWidthMismatch)) return CorrectWidths(converter.GetInput(), record);
  // A code that had no name of the font's own may now lead to a procedure, whose width the output declares: the text
  // is adjusted to stay where the input's widths put it.
  if (!isRenamed) return;
  CorrectWidths(converter.GetInput(), record);
  if (std::ranges::all_of(record.widthCorrections, [](int32_t correction) { return correction == 0; })) {
    record.widthCorrections.clear();
  }
}

void CopyType3Glyphs(CConverter& converter, const CObjectPtr& source, CFont& font, const CObjectPtr& target) {
  CType3GlyphCopier(converter, source, font).CopyInto(target);
}

}  // namespace PDF
