// SPDX-License-Identifier: Apache-2.0
#include "stamps/creator/simple_font.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>

#include "fonts/formats/encodings/encoding_tables.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_builder.h"
#include "fonts/pdf/font_descriptor.h"
#include "fonts/pdf/font_file.h"
#include "platform/process.h"

namespace PDF {
namespace {

using TGlyphNameTable = std::array<std::string_view, kSimpleCodeCount>;

// Codes below this one are never written to the Differences.
constexpr int kFirstPrintableCode = 32;
constexpr int kLastCode = 255;

std::string_view GetWinAnsiName(int code) { return GetPredefinedGlyphName(TPredefinedEncoding::WinAnsi, code); }

// Lines such as "0x80 0x0402" give the Unicode value of a code.
void ApplyCodePage(std::istream& file, CFontProgram& program, TGlyphNameTable& names) {
  // Maps the Unicode values of the program to its own glyph names, which are preferred below
  // because they surely lead to a glyph of this program.
  const CUnicodeToGlyphNameMap namesOfProgram(program.GetUnicodes(), program.GetGlyphNames());
  for (std::string line; std::getline(file, line);) {
    unsigned code = 0;
    unsigned unicode = 0;
    // Takes at most two and four hexadecimal digits: "0x80 0x0402" gives code 128 and the value
    // 1026. Lines without both numbers, such as empty ones, are skipped.
    if (std::sscanf(line.c_str(), "0x%2X 0x%4X", &code, &unicode) != 2 || code > kLastCode) continue;
    std::string_view name = namesOfProgram.GetName(unicode);
    if (name.empty()) name = CUnicodeToGlyphMap::GetName(unicode);
    // Without a name the code shows no character. A code whose present name already has the wanted
    // value keeps that name, and so stays out of the Differences.
    if (name.empty())
      names[code] = CGlyphList::kNotdef;
    else if (CGlyphList::GetUnicode(names[code]) != unicode)
      names[code] = name;
  }
}

// Fills the table with the names of the encoding that it returns.
CObjectPtr MakeEncoding(const CNewFont& plan, TGlyphNameTable& names) {
  // Filled before any return, because the caller finds the glyphs by these names even if the
  // encoding is a plain name.
  for (int code = 0; code <= kLastCode; ++code) names[code] = GetWinAnsiName(code);
  if (plan.encoding == kWinAnsiEncoding) return MakeName(kWinAnsiEncoding);

  const std::string codePage(plan.encoding);
  std::ifstream file(codePage + ".txt");
  // The table still holds the WinAnsi names here, so it agrees with the encoding that is returned.
  if (!file) {
    Platform::WriteToStandardError("Cannot open codepage file " + codePage + ".\n");
    return MakeName(kWinAnsiEncoding);
  }
  ApplyCodePage(file, *plan.program, names);
  CDifferences differences;
  for (int code = kFirstPrintableCode; code <= kLastCode; ++code) {
    if (names[code] != GetWinAnsiName(code)) differences.Add(code, names[code]);
  }
  return differences.MakeEncoding();
}

// Marks the glyphs as used and reduces the program at once. Indices beyond the usage table are
// ignored, and if the usage cannot be completed the program stays whole.
void KeepOnly(CFontProgram& program, std::span<const uint16_t> glyphs, uint32_t use) {
  const std::span<uint8_t> usage = program.GetGlyphUsage();
  for (const uint16_t glyph : glyphs) {
    if (glyph < usage.size()) usage[glyph] = 1;
  }
  if (program.CompleteGlyphUsage()) SubsetToUsedGlyphs(program, use);
}

void ReduceDifferences(CFont& font, std::span<const uint8_t> used) {
  const CObjectPtr encoding = font["Encoding"];
  if (!encoding["Differences"].IsArray()) return;

  CDifferences kept;
  int code = 0;
  for (const CObjectPtr& element : encoding["Differences"].Elements()) {
    // A number sets the code of the next name, and each name moves on by one, also if it is
    // dropped: in [128 /A /B 200 /C] the names belong to 128, 129 and 200.
    if (element.IsInteger()) code = element.GetIntegerValue();
    if (!element.IsName()) continue;
    if (code > 0 && code < std::ssize(used) && used[code]) kept.Add(code, element.GetName());
    ++code;
  }
  // With nothing left to change, the encoding dictionary gives way to its base encoding.
  if (kept.GetArray().GetSize() == 0)
    font.AddEntry("Encoding", encoding["BaseEncoding"]);
  else
    encoding.AddEntry("Differences", kept.GetArray());
}

// Joins the names with a slash before each, as in "/A/B". Called after the reduction, so that only
// the remaining glyphs are listed.
CObjectPtr MakeCharSet(CFontProgram& program) {
  std::string text;
  for (const std::string_view name : program.GetGlyphNames()) {
    if (!name.empty() && name != CGlyphList::kNotdef) (text += '/') += name;
  }
  return MakeString(text);
}

}  // namespace

CFont* CreateSimpleFont(CDocument& document, const CNewFont& plan, const CObjectPtr& descriptor) {
  CFontProgram& program = *plan.program;
  const CObjectPtr dictionary = MakeSimpleFont(program, plan.name, descriptor);
  TGlyphNameTable names;
  // A symbolic font gets no encoding and leaves `names` empty; its glyphs are found by code below.
  if (!plan.isSymbolic) dictionary.AddEntry("Encoding", MakeEncoding(plan, names));

  std::vector<uint16_t> glyphs = plan.isSymbolic
                                     ? program.GetCodeToGIDMapByNames(kSimpleCodeCount, CodeLookup::ByCode, {})
                                     : program.GetCodeToGIDMapByNames(kSimpleCodeCount, CodeLookup::ByName, names);
  // Codes without an entry fall back to glyph 0, and the index below stays valid for all codes up
  // to 255.
  glyphs.resize(kSimpleCodeCount);
  SetWidths(dictionary, 0, kLastCode, [&](int code) { return GetRoundedWidth(program, glyphs[code]); });
  // Even a font that is embedded whole needs no glyph that its codes cannot reach.
  if (!plan.subset && plan.embed) KeepOnly(program, glyphs, plan.GetUse());
  return CFont::Create(document, document.GetFile()->CreateIndirectObject(dictionary));
}

TFontCompletion CompleteSimpleFont(CFont& font, const CCompliance& compliance) {
  CFontProgram* program = font.GetFontProgramFromDescriptor();
  if (program) font.AddEntry("BaseFont", MakeName(NameSubset(font, *program)));

  const std::span<const uint8_t> used = font.GetUsedFlags();
  int first = 1;
  // An empty span wraps to the greatest size_t, which becomes -1 as an int, so the check below
  // reports that nothing was shown. Code 0 is not looked at.
  int last = std::min<int>(kLastCode, used.size() - 1);
  while (first <= last && !used[first]) ++first;
  while (first <= last && !used[last]) --last;
  if (first > last) return TFontCompletion::NothingShown;

  // Runs from the first to the last used code without a gap: with only 65 and 90 used, the 26
  // codes from 65 to 90 all get a width.
  SetWidths(font.GetObject(), first, last, [&](int code) { return RoundWidth(font.GetWidth(code)); });
  ReduceDifferences(font, used);
  const bool isSymbolic = font.IsSymbolicCached();
  // An existing map is written anew for the used codes; otherwise only a symbolic font with a
  // program gets one, as its codes have no names that tell their text.
  if ((program && isSymbolic) || font.Has("ToUnicode"))
    WriteOwnToUnicode(font, {.usedKeys = used, .keyCount = font.GetCodeCount()});
  if (!program) return TFontCompletion::Completed;

  const uint32_t use = isSymbolic ? FontUse::kSymbolic : FontUse::kNonSymbolic;
  SubsetToUsedGlyphs(*program, use);
  if (!font.GetFontFileFromDescriptor()->Write(use, "FlateDecode")) return TFontCompletion::ProgramLost;
  // The names are read from the program after it was reduced. TrueType programs get no such list.
  if (compliance.part == 1 && program->GetFormat() != FontFormat::TrueType)
    font.GetFontDescriptor()->AddEntry("CharSet", MakeCharSet(*program));
  return TFontCompletion::Completed;
}

}  // namespace PDF
