// SPDX-License-Identifier: Apache-2.0
// What depends on all the text that a font shows: embedding, Unicode and widths (ISO 19005-1, 6.3.4 to 6.3.8;
// ISO 19005-2, 6.2.11.4 to 6.2.11.8).
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/format.h"
#include "base/scoped_value.h"
#include "base/unicode.h"
#include "fonts/formats/encodings/cmap_checkers.h"
#include "fonts/formats/encodings/cmap_syntax.h"
#include "fonts/formats/encodings/difference_encoding.h"
#include "fonts/formats/encodings/embedded_cmap_encoding.h"
#include "fonts/formats/encodings/intrinsic_encoding.h"
#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/formats/postscript/scanner.h"
#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_descriptor.h"
#include "fonts/pdf/font_store.h"
#include "fonts/programs/opentype_program.h"
#include "fonts/programs/type1c_program.h"
#include "pdf/content/parser/char_proc_parser.h"
#include "pdf/document/document.h"
#include "pdf/objects/syntax/generator.h"
#include "validator/organisation_profile.h"
#include "validator/validator.h"

namespace PDF {
namespace {

constexpr std::string_view kNotdef = ".notdef";
constexpr double kUnitsPerEm = 1000;
constexpr double kWidthTolerance = 1;  // In thousandths of an em, or in units of a Type 3 font's glyph space.

// The Widths of a Type 3 font and the width that d0 or d1 gives are both in glyph space (ISO 32000-1, 9.6.5), and
// ISO 19005-2, 6.2.11.5 asks them to agree: within the tolerance as they stand (veraPDF reports 6.2.11.5-1, 6.3.6-1
// in part 1), which a FontMatrix finer than a thousandth makes less than a thousandth of an em, and within it in an em.
bool AreType3WidthsConsistent(double difference, double scale) {
  return std::abs(difference) <= kWidthTolerance && std::abs(difference * scale) <= kWidthTolerance;
}

constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr char16_t kSwappedByteOrderMark = 0xFFFE;

// Whether the program holds a token that no PostScript reader takes, such as a lone '>'. The checker reads such a
// token as a name, but other readers give up on the whole map.
bool HoldsInvalidToken(std::span<const uint8_t> program) {
  PS::CScanner scanner(program);
  while (scanner.NextToken()) {
    if (scanner.GetKind() == PS::Token::Invalid) return true;
  }
  return false;
}

// In ascending order.
std::vector<uint16_t> GetUsedCodes(CFont& font) {
  const std::span<const uint8_t> used = font.GetUsedFlags();
  const size_t count = std::min({font.GetCodeCount(), used.size(), size_t{UINT16_MAX} + 1});
  std::vector<uint16_t> codes;
  for (size_t code = 0; code < count; ++code) {
    if (used[code]) codes.push_back(static_cast<uint16_t>(code));
  }
  return codes;
}

// The collections whose CIDs readers take to Unicode without a ToUnicode map. ISO 19005-1, 6.3.8 names four;
// ISO 19005-2, 6.2.11.7.2 leaves Adobe-Japan1 out.
bool HasAdobeCollection(const CFont& font, int part) {
  constexpr std::string_view kOrderings[] = {"Japan1", "Korea1", "CNS1", "GB1"};
  const CObjectPtr info = font["DescendantFonts"][0]["CIDSystemInfo"];
  const CString ordering = info["Ordering"].GetStringValue();
  if (part >= 2 && std::string_view(ordering) == "Japan1") return false;
  return info["Registry"].GetStringValue() == "Adobe" &&
         std::ranges::find(kOrderings, std::string_view(ordering)) != std::end(kOrderings);
}

// Whether a shown code leads to a CID other than itself.
bool LeadsShownCodesToOtherCIDs(const std::vector<bool>& shownCodes, const CEncoding& encoding) {
  constexpr size_t kOneByte = CValidator::CFontProps::kOneByteCodeCount;
  if (encoding.IsIdentity()) return false;
  for (size_t index = 0; index < shownCodes.size(); ++index) {
    if (!shownCodes[index]) continue;
    const bool isOneByte = index < kOneByte;
    const auto code = static_cast<uint16_t>(isOneByte ? index : index - kOneByte);
    const uint32_t cid = isOneByte ? encoding.GetCID1(static_cast<uint8_t>(code)) : encoding.GetCID2(code);
    if (IsMappedCID(cid) && cid != code) return true;
  }
  return false;
}

bool IsUnicodeText(std::u16string_view text) {
  if (text.size() != 1) return !text.empty();
  return text[0] != 0 && text[0] != kByteOrderMark && text[0] != kSwappedByteOrderMark;
}

// ISO 19005-2, 6.2.11.7.2 asks for the text of each code shown, and validators read a map by code. A CMap may lead
// several codes to one CID, and a map that gives the CID's text to one of them leaves the others without, where the
// map by CID holds that text for all: a map written anew gives each such code an entry of its own. A code that no page
// shows needs no text.
bool LeavesShownCodesWithoutText(const std::vector<bool>& shownCodes, const CEncoding& encoding,
                                 const IToUnicode& byCID, const CObjectPtr& stream) {
  constexpr size_t kOneByte = CValidator::CFontProps::kOneByteCodeCount;
  if (shownCodes.empty() || !dynamic_cast<const CCMapEncoding*>(&encoding) || encoding.IsIdentity()) return false;
  CStandardCMapEncoding identity;
  identity.SetOrdering({});
  const std::unique_ptr<CToUnicode> byCode = CToUnicode::Create(stream, &identity, TCodeLengths::Lenient);
  if (!byCode) return false;

  std::array<char16_t, IToUnicode::kMaxTextLength> buffer;
  for (size_t index = 0; index < shownCodes.size(); ++index) {
    if (!shownCodes[index]) continue;
    const auto code = static_cast<uint16_t>(index < kOneByte ? index : index - kOneByte);
    const uint32_t cid = index < kOneByte ? encoding.GetCID1(static_cast<uint8_t>(code)) : encoding.GetCID2(code);
    if (!IsMappedCID(cid) || cid > UINT16_MAX) continue;
    if (byCode->GetOwnUnicode(code, buffer) != 0 || byCode->GivesNoText(code)) continue;
    if (IsUnicodeText(std::u16string_view(buffer.data(), byCID.GetUnicode(static_cast<uint16_t>(cid), buffer)))) {
      return true;
    }
  }
  return false;
}

bool HasPrivateUseCharacter(std::u16string_view text) {
  const std::u32string characters = ZEB::Utf16ToUtf32(text).value_or(std::u32string(text.begin(), text.end()));
  return std::ranges::any_of(characters, [](char32_t c) {
    return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
  });
}

// Reads the codes of a ToUnicode map as the font does, but has no Unicode values of its own to fall back on.
std::unique_ptr<CEncoding> CreateCodeReader(CFont& font) {
  if (!font.IsComposite()) {
    static constexpr CCodeRange kAllBytes[] = {{0, UINT8_MAX, 0}};
    return std::make_unique<CEmbeddedCMapEncoding>(CCMapRanges{kAllBytes, {}, {}, {}}, "Unknown",
                                                   TWritingMode::Horizontal, kIdentityOrdering);
  }
  std::unique_ptr<CEncoding> cmap = CEncoding::Create(font["Encoding"], &font, TEncodingKind::CMap);
  if (cmap) cmap->SetOrdering({});
  return cmap;
}

// The codes of the program's own encoding that a reader may not be able to name. A CFF program gives a glyph its
// second code in a supplement, which some readers pass over; as which of the codes that is cannot be told here, all
// codes of a glyph with more than one count.
std::vector<bool> FindUnnamedBuiltInCodes(CFont& font, const CEncoding& encoding) {
  std::vector<bool> unnamed;
  auto* program = dynamic_cast<CFontProgramType1C*>(font.GetFontProgramFromDescriptor());
  if (!program || program->IsCIDKeyed() || !dynamic_cast<const CIntrinsicEncoding*>(&encoding)) return unnamed;

  const GlyphNames builtIn = program->GetEncoding();
  std::unordered_map<std::string_view, int> codeCounts;
  for (const std::string_view name : builtIn) {
    if (!name.empty() && name != kNotdef) ++codeCounts[name];
  }
  unnamed.resize(builtIn.size());
  for (size_t code = 0; code < builtIn.size(); ++code) unnamed[code] = codeCounts[builtIn[code]] > 1;
  return unnamed;
}

// The codes that a Differences array names.
std::vector<bool> FindDifferenceCodes(const CObjectPtr& differences) {
  std::vector<bool> named(UINT8_MAX + 1);
  int64_t code = 0;
  for (int i = 0; i < differences.GetSize(); ++i) {
    const CObjectPtr item = differences[i];
    if (item.IsInteger()) {
      code = item.GetIntegerValue();
    } else if (item.IsName() && code >= 0 && code <= UINT8_MAX) {
      named[static_cast<size_t>(code++)] = true;
    }
  }
  return named;
}

// ISO 32000-1, 9.6.6.1: the codes that an Encoding entry does not name, when it names no base encoding, name the
// glyphs of the program's built-in encoding. Only the program tells it, or for the standard 14, called by their own
// names, the metrics that readers have of them; so a font with neither leaves the text of those codes unknown. A
// descriptor describes a font of its own, which readers no longer take for the standard font of its name. ISO
// 19005-2, 6.2.11.7.2 takes those metrics for the text of the Latin fonts alone: the built-in encodings of Symbol and
// ZapfDingbats are no encoding it names, and the names of ZapfDingbats are in neither set of ISO 32000-1, Annex D.
bool TakesNamesFromAbsentProgram(CFont& font) {
  if (font.GetFontProgramFromDescriptor()) return false;
  const std::u16string& name = font.GetNameW();
  if (IsStandardFontName(name) && font["FontDescriptor"].IsNull() && !FindStandardFont(name)->HasSymbolicEncoding())
    return false;
  const CObjectPtr entry = font["Encoding"];
  if (entry.IsNull()) return true;
  if (!entry.IsDictionary() || !entry["BaseEncoding"].IsNull()) return false;
  const std::vector<bool> named = FindDifferenceCodes(entry["Differences"]);
  return std::ranges::any_of(GetUsedCodes(font), [&](uint16_t code) { return code >= named.size() || !named[code]; });
}

// ISO 32000-1, 9.10.2 gives text to the codes of a named encoding or of Differences, not of a program's built-in
// encoding. Validators take the glyph names of a built-in encoding all the same, except for code 0 of a Type 1
// program, which veraPDF leaves without text (6.2.11.7.2-1); so a shown code 0 that the font's Encoding leaves to
// such a program needs a ToUnicode map.
bool LeavesCodeZeroToTheProgram(CFont& font) {
  const std::span<const uint8_t> used = font.GetUsedFlags();
  if (font.GetFontProgramFormat() != FontFormat::Type1 || used.empty() || !used[0] || font.GetCodeCount() < 1) {
    return false;
  }
  const CObjectPtr entry = font["Encoding"];
  if (entry.IsNull()) return true;
  if (!entry.IsDictionary() || !entry["BaseEncoding"].IsNull()) return false;
  return !FindDifferenceCodes(entry["Differences"])[0];
}

}  // namespace

bool CValidator::NeedsToUnicode(CFont& font, int part, const std::vector<bool>& shownCodes) {
  const CEncoding* encoding = font.GetEncoding();
  if (!encoding) return true;
  // Validators take the text of a code of these collections from the collection only where the code is its CID, as
  // under Identity-H and Identity-V. Under a CMap that leads it to another CID, predefined (GB-EUC-H, KSCms-UHC-H,
  // UniKS-UCS2-H) or embedded, they reject a code that no ToUnicode map gives text.
  if (font.IsComposite()) return !HasAdobeCollection(font, part) || LeadsShownCodesToOtherCIDs(shownCodes, *encoding);
  const std::string_view name = encoding->GetName();
  if (name == "MacRomanEncoding" || name == "MacExpertEncoding" || name == "WinAnsiEncoding") return false;

  switch (font.GetFontProgramFormat()) {
    case FontFormat::Type1:
    case FontFormat::CFF: {
      if (TakesNamesFromAbsentProgram(font) || LeavesCodeZeroToTheProgram(font)) return true;
      const std::vector<bool> unnamed = FindUnnamedBuiltInCodes(font, *encoding);
      return std::ranges::any_of(GetUsedCodes(font), [&](uint16_t code) {
        const std::string_view glyph = encoding->GetGlyphName(static_cast<uint8_t>(code));
        return glyph.empty() || CFontProgram::GetStandardGlyphIndex(glyph) < 0 ||
               (code < unnamed.size() && unnamed[code]);
      });
    }
    case FontFormat::TrueType:
      if (const CFontDescriptor* descriptor = font.GetFontDescriptor()) {
        return descriptor->GetFlags() & FontFlag::kSymbolic;
      }
      return font.IsSymbolicCached();
    default:
      return true;
  }
}

void CValidator::CheckFontsAfterWalk() {
  CFontStore& store = GetDocument().GetFontStore();
  ZEB::CBasicMap<CFontDescriptor*, std::vector<CFont*>> fontsByDescriptor;
  for (size_t i = 0; i < store.GetFontCount(); ++i) {
    CFont& font = *store.GetFontAt(i);
    if (font.IsCIDFont()) continue;
    CheckFontUsage(font);
    if (CFontDescriptor* descriptor = font.GetFontDescriptor()) fontsByDescriptor[descriptor].push_back(&font);
  }
  for (const auto& [descriptor, fonts] : fontsByDescriptor) CheckSubsetLists(*descriptor, fonts);
}

void CValidator::CheckFontUsage(CFont& font) {
  const CFontContextDescription description(m_contexts, &font);
  const ZEB::CScopedValue created(m_checkingCreatedAppearance, font.GetObjNumber() >= m_firstCreatedObject);
  const bool isVisible = font.HasFontFlag(FontFlagVisibleText);
  const bool isType3 = font.GetFontProgramFormat() == FontFormat::Type3;
  CFontProgram* program = font.GetFontProgramFromDescriptor();
  if (isVisible && !isType3 && !program) font.SetFontFlag(FontFlagNoGlyphMap);

  const CEncoding* encoding = font.GetEncoding();
  if (!encoding) {
    Report(PDF_E_KEYREQ, TIssue::PdfReference, font.GetObjNumber(), {{"key", "Encoding"}});
    return;
  }
  if (m_compliance.isPdfA && font.HasFontFlag(FontFlagNoGlyphMap)) {
    Report(PDF_W_EMBED, TIssue::Fonts, font.GetObjNumber(), {{"font", font.GetNameW()}});
  }
  // What no page shows draws nothing (ISO 19005-2, 6.2.11.4.1: the fonts "used for rendering").
  if (!m_fontTable.contains(&font)) return;
  if (m_compliance.isPdfA && !font.IsComposite()) CheckWidthsCount(font);
  if (isType3) CheckType3Glyphs(font, *encoding);
  CheckToUnicode(font);
  if (font.IsComposite()) CheckGlyphSelection(font, *encoding);

  if (m_compliance.code < ePDF16 && dynamic_cast<CFontProgramOpenType*>(program)) {
    m_results.upgradeHint = true;
    font.SetFontFlag(FontFlagProgramMismatch);
    Report(PDF_W_OTFFONTPROG, TIssue::Fonts, {{"font", font.GetNameW()}});
  }
  if (m_profile && isVisible) CheckEmbeddingProfile(font);
  // Vertical writing advances by W2, but W still describes the glyphs (ISO 19005-2, 6.2.11.5).
  if (m_compliance.isPdfA && program && (isVisible || m_compliance.part >= 2)) CheckWidths(font, *program);
}

void CValidator::CheckType3Glyphs(CFont& font, const CEncoding& encoding) {
  const CObjectPtr procedures = font["CharProcs"];
  const double scale = font.GetUnitsScale() * kUnitsPerEm;
  for (const uint16_t code : GetUsedCodes(font)) {
    std::string_view name = GetListedGlyphName(encoding, static_cast<uint8_t>(code));
    if (name.empty() || procedures[name].IsNull() || (m_compliance.part >= 2 && name == kNotdef)) {
      font.SetFontFlag(FontFlagGlyphMissing);
      Report(name.empty() ? PDF_E_NOENCODING : PDF_E_GLYPHMISSING, TIssue::Fonts,
             {{name.empty() ? "code" : "cid", code}, {"font", font.GetNameW()}});
      name = kNotdef;
    }
    const CGlyphProcedureMetrics metrics = CheckType3Procedure(procedures[name]);
    // Metrics after other operators are no width to readers, which look for them first (ISO 32000-1, 9.6.5).
    const bool isMisplaced = metrics.found && !metrics.first;
    if (m_compliance.isPdfA && (isMisplaced || !AreType3WidthsConsistent(metrics.wx - font.GetWidth(code), scale))) {
      font.SetFontFlag(FontFlagWidthMismatch);
      Report(PDF_W_WIDTHMISSMATCH, TIssue::Fonts, {{"cid", code}, {"font", font.GetNameW()}});
    }
  }
}

// Returns what the procedure's d0 or d1 states.
CGlyphProcedureMetrics CValidator::CheckType3Procedure(const CObjectPtr& procedure) {
  if (procedure.IsNull()) return {};
  const CCharProcContextDescription description(m_contexts);
  OnGroup(procedure["Group"]);
  CCharProcParser parser(GetDocument(), procedure.GetDecodedStream());
  parser.FindMetrics();
  return parser.GetMetrics();
}

void CValidator::CheckToUnicode(CFont& font) {
  const CObjectPtr stream = font["ToUnicode"];
  const bool needsUnicode = m_compliance.level >= ConformanceLevel::U;
  if (stream.IsStream()) CheckToUnicodeSyntax(font, stream);
  const auto record = m_fontTable.find(&font);
  const std::vector<bool> noCodes;
  const std::vector<bool>& shownCodes = record != m_fontTable.end() ? record->second.shownCodes : noCodes;
  if (NeedsToUnicode(font, m_compliance.part, shownCodes)) font.SetFontFlag(FontFlagNeedsToUnicode);

  if (!stream.IsStream()) {
    if (needsUnicode && font.HasFontFlag(FontFlagNeedsToUnicode)) {
      Report(PDF_W_KEYREQ, TIssue::Unicode, font.GetObjNumber(), {{"key", "ToUnicode"}});
    }
  } else if (needsUnicode || m_switches.streamErrorTracking) {
    std::unique_ptr<CEncoding> codeReader = CreateCodeReader(font);
    if (!codeReader) {
      Report(PDF_E_KEYREQ, TIssue::Fonts, font.GetObjNumber(), {{"key", "Encoding"}});
      // The font reads its codes as Identity-H then, as readers do and as the conversion writes it; so are they
      // checked, so that widths and glyphs that disagree with the program under that map are still found.
      codeReader = std::make_unique<CStandardCMapEncoding>();
      codeReader->SetOrdering({});
    }
    const std::unique_ptr<CToUnicode> map = CToUnicode::Create(stream, codeReader.get(), TCodeLengths::Strict);
    CheckUnicodeCoverage(font, map.get());
    if (needsUnicode && map && !font.HasFontFlag(FontFlagToUnicodeDefect) &&
        LeavesShownCodesWithoutText(shownCodes, *codeReader, *map, stream)) {
      font.SetFontFlag(FontFlagToUnicodeDefect);
      Report(PDF_E_VALREQ, TIssue::Unicode,
             {{"key", "ToUnicode"}, {"v1", "invalid"}, {"v2", "compliant to the ToUnicode CMap format"}});
    }
  }
}

void CValidator::CheckToUnicodeSyntax(CFont& font, const CObjectPtr& stream) {
  const std::vector<uint8_t> text = ReadCMapProgram(stream).value_or(std::vector<uint8_t>());
  CToUnicodeParser parser(text);
  const bool needsUnicode = m_compliance.level >= ConformanceLevel::U;
  // Only ISO 19005-2, 6.2.11.7.2 rules on the values of a map as such; under PDF/A-1 a code that is shown without text
  // is found by the check of the shown codes alone.
  const bool limitsValues = needsUnicode && m_compliance.part >= 2;
  // A map that builds on another CMap by name leaves its mappings to a file that the document does not hold
  // (ISO 19005-2, 6.2.11.3.3). Below level U a code may have no text, and the map is kept as it stands.
  const bool isWellFormed = parser.Parse() && parser.GetDefinedResource() && parser.GetUseCMapName().empty() &&
                            !HoldsInvalidToken(text) && !LeadsBackToItself(stream);
  const bool breaksValueLimits = parser.HidesUnits() || (limitsValues && parser.GivesCodeNoText());
  if (isWellFormed && !breaksValueLimits) return;

  // Units that no reader shows are left out of the map written anew at every level.
  font.SetFontFlag(FontFlagToUnicodeDefect);
  const bool isFinding = needsUnicode && (!isWellFormed || limitsValues);
  if (isFinding || m_switches.converterMode) {
    Report(isFinding ? PDF_E_VALREQ : SVAL_E_VALREQ, TIssue::Unicode,
           {{"key", "ToUnicode"}, {"v1", "invalid"}, {"v2", "compliant to the ToUnicode CMap format"}});
  }
}

// The map is null if it could not be read.
void CValidator::CheckUnicodeCoverage(CFont& font, const IToUnicode* map) {
  const bool privateUseNeedsActualText = m_compliance.level == ConformanceLevel::A && m_compliance.part >= 2;
  const auto record = m_fontTable.find(&font);
  const auto isShownWithoutActualText = [&](uint16_t code) {
    if (record == m_fontTable.end()) return true;
    const std::vector<uint8_t>& shown = record->second.shownWithoutActualText;
    return shown.size() < font.GetCodeCount() || shown[code] != 0;
  };

  std::array<char16_t, IToUnicode::kMaxTextLength> buffer;
  for (const uint16_t code : GetUsedCodes(font)) {
    if (code == 0 && m_compliance.part != 1) continue;
    const std::u16string_view text(buffer.data(), map ? map->GetUnicode(code, buffer) : 0);
    // A shaping producer gives the whole text of a cluster to one glyph and an empty text to the others.
    if (text.empty() && map && map->GivesNoTextToEveryReader(code)) continue;
    if (!IsUnicodeText(text)) {
      font.SetFontFlag(FontFlagUnicodeMissing);
      if (m_compliance.level < ConformanceLevel::U) return;
      Report(PDF_W_NOUNICODE, TIssue::Unicode, font.GetObjNumber(), {{"cid", code}});
    } else if (privateUseNeedsActualText && HasPrivateUseCharacter(text) && isShownWithoutActualText(code)) {
      Report(PDF_W_ACTUALTEXT, TIssue::Unicode, font.GetObjNumber(), {{"cid", code}});
    }
  }
}

// How the CIDs of a composite font lead to glyphs.
void CValidator::CheckGlyphSelection(CFont& font, const CEncoding& encoding) {
  const bool isVisible = font.HasFontFlag(FontFlagVisibleText);
  const bool isEmbedded = font.GetFontProgramFromDescriptor() != nullptr;

  if (m_compliance.isPdfA && font.GetFontProgramFormat() == FontFormat::TrueType) {
    const CObjectPtr map = font["DescendantFonts"][0]["CIDToGIDMap"];
    if (map.IsNull()) {
      if (isEmbedded && (isVisible || m_compliance.part >= 2)) {
        Report(PDF_E_KEYREQ, TIssue::Fonts, {{"key", "CIDToGIDMap"}});
      }
    } else if (!map.IsStream() && !map.EqualsName("Identity")) {
      const std::string value = map.IsName() ? std::string(map.GetName()) : CGenerator::ObjectToText(map);
      Report(PDF_E_VALREQ, TIssue::Fonts, {{"key", "CIDToGIDMap"}, {"v1", value}, {"v2", "Identity"}});
    }
  }

  // Such codes are glyph indexes of a program that is not there.
  const CObjectPtr cmap = font["Encoding"];
  if (isVisible && !isEmbedded && cmap.EqualsAnyName({"Identity-H", "Identity-V"}) &&
      encoding.GetOrdering() == kIdentityOrdering) {
    Report(PDF_E_VALPROHIB, TIssue::Fonts, {{"key", "Encoding"}, {"val", cmap.GetName()}});
  }
}

void CValidator::CheckEmbeddingProfile(CFont& font) {
  const bool isEmbedded = font.GetFontProgramFromDescriptor() != nullptr;
  const TFontEmbedding broken = isEmbedded ? TFontEmbedding::Forbidden : TFontEmbedding::Required;
  const std::u16string_view name = font.GetUntaggedNameW();
  if (m_profile->fontEmbedding == broken && !MatchesNameList(m_profile->exemptFonts, name)) {
    ReportProfileFinding(CHK_E_FNTEMB, isEmbedded, {{"font", name}});
  }
}

// ISO 32000-1, 9.6.2.1 and 9.6.5: a simple font has one width for each code from FirstChar to LastChar, and ISO
// 19005-2, 6.2.11.2 holds fonts to it (veraPDF reports 6.2.11.2-6, and 6.3.2-6 in part 1).
void CValidator::CheckWidthsCount(CFont& font) {
  const CObjectPtr widths = font["Widths"];
  const CObjectPtr first = font["FirstChar"];
  const CObjectPtr last = font["LastChar"];
  // A standard font that is not embedded needs no widths at all (ISO 32000-1, Table 111; veraPDF exempts it too),
  // and without a program the conversion could not write them anew.
  if (!widths.IsArray() || IsUnembeddedStandardFont(font)) return;
  // Widths without the codes they begin and end at have no count that could be right; the schema reports the key.
  if (!first.IsNumber() || !last.IsNumber()) {
    font.SetFontFlag(FontFlagWidthMismatch);
    return;
  }
  const int64_t firstCode = first.GetInteger64Value();
  const int64_t lastCode = last.GetInteger64Value();
  // A code too large for 64 bits reads as the smallest 64-bit value; the count of any two codes fits 128 bits.
  const __int128 count = static_cast<__int128>(lastCode) - firstCode + 1;
  if (widths.GetSize() == count) return;
  font.SetFontFlag(FontFlagWidthMismatch);
  // The findings name the font dictionary, as those of its keys do.
  const ZEB::CScopedValue number(m_objectNumber, font.GetObjNumber());
  // No array has fewer than no elements: the codes end before they begin.
  if (count < 0) {
    Report(PDF_E_VALREQ, TIssue::PdfReference,
           {{"key", "LastChar"},
            {"v1", lastCode},
            {"v2", ZEB::FormatA("at least %lld", static_cast<long long>(firstCode - 1))}});
    return;
  }
  CheckArraySize(widths, "Widths", static_cast<int>(std::min<__int128>(count, std::numeric_limits<int>::max())));
}

void CValidator::CheckWidths(CFont& font, CFontProgram& program) {
  const std::vector<uint16_t> codes = GetUsedCodes(font);
  if (codes.empty()) return;
  // A reader takes a missing Widths array for the standard metrics of the font's name, not for the program's.
  if (!font.IsComposite() && !font["Widths"].IsArray()) font.SetFontFlag(FontFlagWidthMismatch);
  const std::span<const uint16_t> glyphs = font.GetCodeToGIDMap();
  for (const uint16_t code : codes) {
    const uint16_t glyph = code < glyphs.size() ? glyphs[code] : code;
    if (glyph == kNoGlyph) continue;
    const double width = program.GetGlyphWidth(glyph < program.GetNumGlyphs() ? glyph : 0);
    if (std::abs(width - font.GetWidth(code)) > kWidthTolerance) {
      font.SetFontFlag(FontFlagWidthMismatch);
      Report(PDF_W_WIDTHMISSMATCH, TIssue::Fonts, font.GetObjNumber(), {{"cid", code}, {"font", font.GetNameW()}});
    }
  }
}

}  // namespace PDF
