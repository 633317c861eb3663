// SPDX-License-Identifier: Apache-2.0
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "fonts/formats/charstring_fixtures.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_store.h"
#include "fonts/programs/type1_program.h"
#include "fonts/programs/type1c_program.h"
#include "streams/filters/flate.h"
#include "support/command.h"
#include "support/cut_row.h"
#include "support/files.h"
#include "validator/organisation_profile.h"
#include "validator_fixture.h"

namespace PDF::Test {
namespace {

using enum TIssue;

// A font with the glyphs .notdef, A and B, all 500 wide. `edit` changes the builder `b` before `result` is written.
std::string MakeProgram(std::string_view outlines, std::string_view edit, std::string_view result) {
  const std::string script = R"(
import io, sys
from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
names = ['.notdef', 'A', 'B']
def glyf():
    pen = TTGlyphPen(None); pen.moveTo((0, 0)); pen.lineTo((0, 9)); pen.lineTo((9, 9)); pen.closePath()
    b.setupGlyf(dict.fromkeys(names, pen.glyph()))
def cff():
    b.setupCFF('F', {}, {n: T2CharString(program=[500, 'endchar']) for n in names}, {})
def cmaps(*ids):
    b.font['cmap'].tables = []
    for platform, encoding, base in ids:
        t = CmapSubtable.newSubtable(4); t.platformID, t.platEncID, t.language = platform, encoding, 0
        t.cmap = {base + 65: 'A', base + 66: 'B'}; b.font['cmap'].tables.append(t)
def sfnt():
    out = io.BytesIO(); b.save(out); return out.getvalue()
def collection():
    from fontTools.ttLib.ttCollection import TTCollection
    faces = TTCollection(); faces.fonts = [b.font]; out = io.BytesIO(); faces.save(out); return out.getvalue()
b = FontBuilder(1000, isTTF=)" +
                             std::string(outlines == "glyf" ? "True" : "False") + R"()
b.setupGlyphOrder(names); b.setupCharacterMap({}); cmaps((3, 1, 0))
)" + std::string(outlines) + R"(()
b.setupHorizontalMetrics({n: (500, 0) for n in names}); b.setupHorizontalHeader(ascent=800, descent=-200)
b.setupNameTable({'familyName': 'F', 'styleName': 'Regular', 'psName': 'F'}); b.setupOS2(); b.setupPost()
)" + std::string(edit) + "\nsys.stdout.buffer.write(" +
                             std::string(result) + ")\n";
  static std::map<std::string, std::string> programs;
  const auto [entry, isNew] = programs.try_emplace(script);
  if (isNew) entry->second = Support::OutputOf("/usr/bin/python3 -", script);
  return entry->second;
}

std::string TrueTypeFile(std::string_view edit = {}) {
  const std::string program = MakeProgram("glyf", edit, "sfnt()");
  return Stream("/Length1 " + std::to_string(program.size()), program);
}

std::string CFFFile(const std::string& subtype = "Type1C") {
  return Stream("/Subtype/" + subtype, MakeProgram("cff", "", "b.font['CFF '].compile(b.font)"));
}

// The CFF program with the CIDs 0 to 2.
std::string CIDKeyedCFFFile() {
  ZEB::CMemoryStream input(MakeProgram("cff", "", "b.font['CFF '].compile(b.font)"));
  const std::unique_ptr<CFontProgram> program = CFontProgram::Create(input, {}, FontLoad::Checked);
  auto* cff = dynamic_cast<CFontProgramType1C*>(program.get());
  if (!cff) return {};
  cff->ConvertToCIDKeyed();
  const auto output = ZEB::MakeObject<ZEB::CMemoryStream>();
  EXPECT_TRUE(cff->Write(*output));
  const std::string bytes = Support::Text(output->GetBytes());
  ZEB::CMemoryStream written(bytes);
  EXPECT_NE(CFontProgram::Create(written, {}, FontLoad::Checked), nullptr);
  return Stream("/Subtype/CIDFontType0C", bytes);
}

// A CID-keyed CFF program with the CIDs 0, 1 and 3, whose charset leaves CID 2 out.
std::string CIDKeyedCFFFileWithAGap() {
  return Stream("/Subtype/CIDFontType0C", MakeProgram("cff", R"(
from fontTools.cffLib import FDArrayIndex, FDSelect, FontDict
top = b.font['CFF '].cff.topDictIndex[0]
top.ROS, top.CIDCount = ('Adobe', 'Identity', 0), 4
fd = FontDict(); fd.Private, fd.FontMatrix = top.Private, [0.001, 0, 0, 0.001, 0, 0]
top.FDArray = FDArrayIndex(); top.FDArray.append(fd)
top.FDSelect = FDSelect(); top.FDSelect.format, top.FDSelect.gidArray = 3, [0, 0, 0]
del top.Private; top.rawDict.pop('Private', None)
cids = ['.notdef', 'cid00001', 'cid00003']
top.CharStrings.charStrings = {cid: top.CharStrings.charStrings[name] for cid, name in zip(cids, names)}
top.charset = cids
out = io.BytesIO(); b.font['CFF '].cff.compile(out, b.font))",
                                                      "out.getvalue()"));
}

// The CFF program with its glyphs named `glyphs` and its own encoding giving these codes and no others.
std::string CFFFileWithEncoding(const std::vector<std::string_view>& glyphs,
                                const std::vector<std::pair<uint8_t, std::string_view>>& codes) {
  ZEB::CMemoryStream input(MakeProgram("cff", "", "b.font['CFF '].compile(b.font)"));
  const std::unique_ptr<CFontProgram> program = CFontProgram::Create(input, {}, FontLoad::Checked);
  auto* cff = dynamic_cast<CFontProgramType1C*>(program.get());
  std::vector<std::string_view> names(256);
  for (const auto& [code, name] : codes) names[code] = name;
  if (!cff || !cff->SetGlyphNames(glyphs) || !cff->SetEncoding(names)) return {};
  const auto output = ZEB::MakeObject<ZEB::CMemoryStream>();
  EXPECT_TRUE(cff->Write(*output));
  return Stream("/Subtype/Type1C", Support::Text(output->GetBytes()));
}

// A Type 1 program of a Debian package, all of its glyphs 600 wide, with its own encoding giving these codes and no
// others.
std::string Type1FileWithEncoding(const std::vector<std::pair<uint8_t, std::string_view>>& codes) {
  ZEB::CMemoryStream input(Support::ReadFile("/usr/share/fonts/X11/Type1/NimbusMonoPS-Regular.pfb"));
  const std::unique_ptr<CFontProgram> program = CFontProgram::Create(input, {}, FontLoad::Checked);
  auto* type1 = dynamic_cast<CFontProgramType1*>(program.get());
  std::vector<std::string_view> names(256);
  for (const auto& [code, name] : codes) names[code] = name;
  const auto output = ZEB::MakeObject<ZEB::CMemoryStream>();
  if (!type1 || !type1->SetEncoding(names) || !type1->Write(*output)) return {};
  return Stream("/Length1 " + std::to_string(type1->GetLength1()) + "/Length2 " + std::to_string(type1->GetLength2()) +
                    "/Length3 " + std::to_string(type1->GetLength3()),
                Support::Text(output->GetBytes()));
}

std::string OpenTypeFile(std::string_view outlines) {
  return Stream("/Subtype/OpenType", MakeProgram(outlines, "", "sfnt()"));
}

// The font is object 6, its descriptor 7, the font file 8; `more` are numbered from 9. Later entries win, and a
// reference to object 99 takes an entry away.
struct CFontSample {
  TPDFCompliance compliance = ePDFA2b;
  std::string font = {};
  std::string descriptor = {};
  std::string file = {};
  std::string text = "(A)Tj";
  std::vector<std::string> more = {};
};

CSample Showing(const CFontSample& sample, const std::string& font, const std::string& fileKey) {
  std::vector<std::string> objects = {
      "<</Type/Font/BaseFont/F" + font + sample.font + ">>",
      "<</Type/FontDescriptor/FontName/F/Flags 32/FontBBox[0 0 9 9]/ItalicAngle 0/Ascent 800/Descent -200"
      "/CapHeight 700/StemV 80" +
          fileKey + sample.descriptor + ">>",
      sample.file.empty() ? "null" : sample.file};
  objects.insert(objects.end(), sample.more.begin(), sample.more.end());
  return {.compliance = sample.compliance,
          .resources = "/Font<</F 6 0 R>>/ColorSpace<</DefaultGray[/CalGray<</WhitePoint[1 1 1]>>]>>",
          .content = "BT/F 9 Tf " + sample.text + " ET",
          .objects = objects};
}

const std::string kSimple = "/FirstChar 65/LastChar 67/Widths[500 500 500]/FontDescriptor 7 0 R";
const std::string kWinAnsi = "/Encoding/WinAnsiEncoding";

CSample TrueType(CFontSample sample) {
  if (sample.file.empty()) sample.file = TrueTypeFile();
  const bool isSymbolic = sample.descriptor.starts_with("/Flags 4");
  return Showing(sample, "/Subtype/TrueType" + kSimple + (isSymbolic ? "" : kWinAnsi), "/FontFile2 8 0 R");
}

CSample Type1(CFontSample sample) {
  if (sample.file.empty()) sample.file = CFFFile();
  return Showing(sample, "/Subtype/Type1" + kSimple + kWinAnsi, "/FontFile3 8 0 R");
}

CSample Type0(CFontSample sample, const std::string& descendant = {}) {
  if (sample.file.empty()) sample.file = TrueTypeFile();
  if (sample.text == "(A)Tj") sample.text = "<0001>Tj";
  return Showing(sample,
                 "/Subtype/Type0/Encoding/Identity-H/DescendantFonts[<</Type/Font/Subtype/CIDFontType2/BaseFont/F"
                 "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 1>>/FontDescriptor 7 0 R/DW 500"
                 "/CIDToGIDMap/Identity" +
                     descendant + ">>]",
                 "/FontFile2 8 0 R");
}

CSample Type3(const std::string& procedure, std::string font = {}, std::string text = "(A)Tj") {
  return Showing({.font = std::move(font), .file = Stream("", procedure), .text = std::move(text)},
                 "/Subtype/Type3/FontBBox[0 0 9 9]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 65/LastChar 66"
                 "/Widths[500 0]/Encoding<</Differences[65/A/B]>>/CharProcs<</A 8 0 R>>",
                 "");
}

// The sample with its object `number`, which `key` names, written as a stream of the dictionary that it was, which
// the analysis reports as the reference's error.
CRuleCase WithStreamOf(std::string name, CSample sample, size_t number, const std::string& key) {
  std::string& object = sample.objects.at(number - 6);
  object = Stream(object.substr(2, object.size() - 4), "x");
  return {std::move(name), std::move(sample), {{PDF_E_VALNTYPE, key + " must not be of type stream"}}, PdfReference};
}

// A Type 3 font that shows A and has B too, drawn by `procedure`.
CSample Type3WithUnshownGlyph(const std::string& procedure) {
  return Showing({.file = Stream("", "500 0 d0"), .more = {Stream("", procedure)}},
                 "/Subtype/Type3/FontBBox[0 0 9 9]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 65/LastChar 66"
                 "/Widths[500 500]/Encoding<</Differences[65/A/B]>>/CharProcs<</A 8 0 R/B 9 0 R>>",
                 "");
}

std::string CMap(std::string_view body, const std::string& entries = {}) {
  const std::string info = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 1>>";
  return Stream("/Type/CMap/CMapName/C" + info + entries,
                "/CIDInit/ProcSet findresource begin 12 dict begin begincmap " + info + "def/CMapName/C def " +
                    std::string(body) + " endcmap CMapName currentdict/CMap defineresource pop end end");
}

std::string ToUnicode(std::string_view unicodeOfA) {
  return CMap("1 begincodespacerange<00><FF>endcodespacerange 1 beginbfchar<41><" + std::string(unicodeOfA) +
              ">endbfchar");
}

// A text operator that shows no glyph uses its font all the same, and renders with it unless the text is invisible.
TEST(FontRules, AShowOfNoGlyphNeedsItsFontEmbedded) {
  const auto unembedded = [](TPDFCompliance compliance, std::string text) {
    return Showing({.compliance = compliance, .text = std::move(text)}, "/Subtype/Type1/BaseFont/Helvetica", "");
  };
  ExpectCases({
      {"empty string", unembedded(ePDFA1b, "()Tj"), {{PDF_W_EMBED, "Helvetica"}}, Fonts},
      {"empty string on the next line", unembedded(ePDFA1b, "9 TL()'"), {{PDF_W_EMBED, "Helvetica"}}, Fonts},
      {"empty array", unembedded(ePDFA1b, "[]TJ"), {{PDF_W_EMBED, "Helvetica"}}, Fonts},
      {"array of numbers and empty strings", unembedded(ePDFA1b, "[-500()]TJ"), {{PDF_W_EMBED, "Helvetica"}}, Fonts},
      {"invisible", unembedded(ePDFA1b, "3 Tr[-500]TJ")},
      {"selected only", unembedded(ePDFA1b, "")},
      {"empty string in part 2", unembedded(ePDFA2b, "()Tj"), {{PDF_W_EMBED, "Helvetica"}}, Fonts},
      {"array of numbers in part 3", unembedded(ePDFA3b, "[-500]TJ"), {{PDF_W_EMBED, "Helvetica"}}, Fonts},
      {"clipping in part 2", unembedded(ePDFA2b, "7 Tr()Tj"), {{PDF_W_EMBED, "Helvetica"}}, Fonts},
      {"invisible in part 2", unembedded(ePDFA2b, "3 Tr()Tj")},
  });
}

uint32_t FlagsAfterConversionAnalysis(const CSample& sample) {
  CValidation validation;
  validation.validator.SetConverterMode(true);
  validation.validator.SetStreamErrorTracking(true);
  validation.Run(sample);
  return validation.document.GetFontStore().GetFontAt(0)->GetFontFlags();
}

TEST(FontRules, Dictionaries) {
  const auto unembedded = [](const std::string& font, std::string text) {
    return Showing({.text = std::move(text)}, font, "");
  };
  ExpectCases({
      {"TrueType", TrueType({})},
      {"Type 1", Type1({})},
      {"Type 0", Type0({})},
      {"Type 3", Type3("500 0 d0")},
      // The metrics are sought without the font's resources, which only the parse of the whole procedure reports on.
      // Metrics after other operators give no width that readers find, the one finding here.
      {"Type 3 resources before the metrics",
       Type3("/G gs/C cs 1 sc 500 0 d0 0 0 9 9 re f",
             "/Resources<</ExtGState<</G<</LW 2>>>>/ColorSpace<</C[/CalGray<</WhitePoint[1 1 1]>>]>>>>"),
       {{PDF_W_WIDTHMISSMATCH}},
       Fonts},
      {"standard font", unembedded("/Subtype/Type1/BaseFont/Helvetica", "(A)Tj"), {{PDF_W_EMBED, "Helvetica"}}, Fonts},
      {"invisible", unembedded("/Subtype/Type1/BaseFont/Helvetica", "3 Tr(A)Tj")},
      // Only the standard 14 as Type 1 fonts under their own names may leave out their metrics (ISO 32000-1,
      // 9.6.2.1 and 9.6.2.2; veraPDF reports 6.2.11.2-4 to -6), not an alias nor a TrueType font of such a name.
      {"standard font under an alias",
       unembedded("/Subtype/Type1/BaseFont/Arial,Bold", "3 Tr(A)Tj"),
       {{PDF_E_KEYREQ, "FirstChar"},
        {PDF_E_KEYREQ, "LastChar"},
        {PDF_E_KEYREQ, "Widths"},
        {PDF_E_KEYREQ, "FontDescriptor"}},
       PdfReference},
      {"TrueType font of a standard name",
       unembedded("/Subtype/TrueType/BaseFont/Helvetica/Encoding/WinAnsiEncoding", "3 Tr(A)Tj"),
       {{PDF_E_KEYREQ, "FirstChar"},
        {PDF_E_KEYREQ, "LastChar"},
        {PDF_E_KEYREQ, "Widths"},
        {PDF_E_KEYREQ, "FontDescriptor"}},
       PdfReference},
      {"embedded standard font",
       Type1({.font = "/BaseFont/Symbol/FirstChar 99 0 R/LastChar 99 0 R/Widths 99 0 R"}),
       {{PDF_E_KEYREQ, "FirstChar"},
        {PDF_E_KEYREQ, "LastChar"},
        {PDF_E_KEYREQ, "Widths"},
        {PDF_W_WIDTHMISSMATCH, "character 65"}},
       {PdfReference, Fonts}},
      {"no metrics",
       unembedded("/Subtype/Type1/FontDescriptor 7 0 R/Widths[]", ""),
       {{PDF_E_KEYREQ, "FirstChar"}, {PDF_E_KEYREQ, "LastChar"}},
       PdfReference},
      {"subtype", unembedded("/Subtype/Odd", ""), {{PDF_E_VALREQ, "Subtype is Odd"}}, PdfReference},
      {"unknown name", {.content = "BT/G 9 Tf ET"}, {{PDF_E_UNKFONT, "G"}}, PdfReference},
      {"flags",
       TrueType({.descriptor = "/Flags 0"}),
       {{PDF_E_VALREQ, "either symbolic"}, {PDF_E_VALPROHIB, "Flags"}},
       Fonts},
      {"cap height", Type1({.descriptor = "/CapHeight 99 0 R"}), {{PDF_E_KEYREQ, "CapHeight"}}, PdfReference},
      {"cap height of symbols", Type1({.descriptor = "/CapHeight 99 0 R/Flags 4"})},
      {"W", Type0({}, "/W[1[500]5 10 700(x)]"), {{PDF_E_VALTYPE, "W[6]"}}, PdfReference},
      // A row's count is the least number of elements: more are accepted.
      {"Type 3 arrays",
       Type3("500 0 d0", "/FontBBox[0 0 9]/FontMatrix[.001 0 0 .001 0 0 0]"),
       {{PDF_E_ARRAYSIZE, "FontBBox array has 3 but must have 4 elements"}},
       PdfReference},
      {"CIDToGIDMap", Type0({}, "/CIDToGIDMap 99 0 R"), {{PDF_E_KEYREQ, "CIDToGIDMap"}}, Fonts},
      // A CIDFont is a dictionary (ISO 32000-1, 9.7.4.1; veraPDF reports 6.2.11.2-1 of a stream).
      {"CIDFont that is a stream",
       Showing({.file = TrueTypeFile(),
                .text = "<0001>Tj",
                .more = {Stream("/Type/Font/Subtype/CIDFontType2/BaseFont/F/CIDSystemInfo<</Registry(Adobe)"
                                "/Ordering(Identity)/Supplement 1>>/FontDescriptor 7 0 R/DW 500/CIDToGIDMap/Identity",
                                "x")}},
               "/Subtype/Type0/Encoding/Identity-H/DescendantFonts[9 0 R]", "/FontFile2 8 0 R"),
       {{PDF_E_VALNTYPE, "DescendantFonts must not be of type stream"}},
       PdfReference},
      // So is a font of any kind and a font descriptor, which poppler does not read from a stream.
      WithStreamOf("Type 1 font that is a stream", Type1({}), 6, "Font"),
      WithStreamOf("TrueType font that is a stream", TrueType({}), 6, "Font"),
      WithStreamOf("Type 3 font that is a stream", Type3("500 0 d0"), 6, "Font"),
      WithStreamOf("Type 0 font that is a stream", Type0({}), 6, "Font"),
      WithStreamOf("descriptor that is a stream", TrueType({}), 7, "FontDescriptor"),
      WithStreamOf("descriptor of a CIDFont that is a stream", Type0({}), 7, "FontDescriptor"),
      {"CIDToGIDMap of another kind",
       Type0({}, "/CIDToGIDMap 5"),
       {{PDF_E_VALNTYPE, "CIDToGIDMap"}, {PDF_E_VALREQ, "CIDToGIDMap is 5 but"}},
       {PdfReference, Fonts}},
      // One width for each code from FirstChar to LastChar (ISO 32000-1, 9.6.2.1; veraPDF reports 6.2.11.2-6).
      {"more widths than codes",
       TrueType({.font = "/Widths[500 500 500 500]"}),
       {{PDF_E_ARRAYSIZE, "Widths array has 4 but must have 3 elements"}},
       PdfReference},
      {"fewer widths than codes",
       Type1({.font = "/Widths[500]"}),
       {{PDF_E_ARRAYSIZE, "Widths array has 1 but must have 3 elements"}},
       PdfReference},
      {"widths of a Type 3 font",
       Type3("500 0 d0", "/Widths[500]"),
       {{PDF_E_ARRAYSIZE, "Widths array has 1 but must have 2 elements"}},
       PdfReference},
      {"widths of a standard font that is not embedded",
       unembedded("/Subtype/Type1/BaseFont/Helvetica/FirstChar 65/LastChar 67/Widths[500]", "3 Tr(A)Tj")},
      // MissingWidth gives the code shown the width of its glyph, so what these hold turns on the count alone.
      {"no codes", TrueType({.font = "/FirstChar 68/Widths[]", .descriptor = "/MissingWidth 500"})},
      {"codes that end before they begin",
       TrueType({.font = "/FirstChar 69/Widths[]", .descriptor = "/MissingWidth 500"}),
       {{PDF_E_VALREQ, "LastChar is 67 but must be at least 68"}},
       PdfReference},
      // A code beyond 64 bits reads as the smallest 64-bit value, from which the count is taken without overflow.
      {"a last code beyond 64 bits",
       TrueType({.font = "/LastChar 99999999999999999999", .descriptor = "/MissingWidth 500"}),
       {{PDF_W_INTEGERVAL}, {PDF_E_VALREQ, "LastChar is -9223372036854775808 but must be at least 64"}},
       PdfReference},
      {"a first code beyond 64 bits",
       TrueType({.font = "/FirstChar -99999999999999999999", .descriptor = "/MissingWidth 500"}),
       {{PDF_W_INTEGERVAL}, {PDF_E_ARRAYSIZE, "Widths array has 3 but must have 2147483647 elements"}},
       PdfReference},
  });
}

TEST(FontRules, WidthsOfAnotherCountNameTheirFont) {
  for (const std::string widths : {"/Widths[500]", "/FirstChar 69/Widths[]"}) {
    SCOPED_TRACE(widths);
    CValidation validation;
    validation.Run(TrueType({.font = widths, .descriptor = "/MissingWidth 500"}));
    ASSERT_EQ(validation.Findings().size(), 1u);
    EXPECT_EQ(validation.Findings()[0]->objectNumber, 6);
  }
}

TEST(FontRules, AFontThatAGraphicsStateSelectsIsChecked) {
  CSample sample = TrueType({.descriptor = "/StemV 99 0 R"});
  sample.resources += "/ExtGState<</G<</Font[6 0 R 9]>>>>";
  sample.content = "/G gs BT(A)Tj ET";
  ExpectCases({{"gs", sample, {{PDF_E_KEYREQ, "StemV"}}, PdfReference}});
}

TEST(FontRules, SimpleEncodings) {
  const std::string differences = "/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[97/Alpha/a12]>>";
  const std::string empty = "/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[]>>";
  ExpectCases({
      {"name", Type1({.font = "/Encoding/StandardEncoding"}), {{PDF_E_VALREQ, "StandardEncoding"}}, PdfReference},
      {"element",
       Type1({.font = "/Encoding<</Differences[65/A(x)]>>"}),
       {{PDF_E_VALTYPE, "Differences[2]"}},
       PdfReference},
      {"glyph list", TrueType({.font = differences}), {{PDF_W_VALPROHIB, "Differences[98]"}}, Fonts},
      {"part 1", TrueType({.compliance = ePDFA1b, .font = differences}), {{PDF_E_VALREQ, "is Difference"}}, Fonts},
      {"empty Differences, part 1",
       TrueType({.compliance = ePDFA1b, .font = empty}),
       {{PDF_E_VALREQ, "is Difference"}},
       Fonts},
      {"empty Differences beside a (3,1) cmap", TrueType({.font = empty})},
      {"empty Differences without a program",
       TrueType({.font = empty, .descriptor = "/FontFile2 99 0 R", .text = "3 Tr(A)Tj"}),
       {{PDF_E_VALREQ, "is Difference"}},
       Fonts},
      // Invisible text, which needs no program; but the glyph list names need its (3,1) cmap.
      {"without a program",
       TrueType({.font = "/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[65/A]>>",
                 .descriptor = "/FontFile2 99 0 R",
                 .text = "3 Tr(A)Tj"}),
       {{PDF_E_VALREQ, "is Difference"}},
       Fonts},
      {"symbolic",
       TrueType({.font = kWinAnsi, .descriptor = "/Flags 4", .file = TrueTypeFile("cmaps((3, 0, 0xF000))")}),
       {{PDF_W_KEYPROHIB, "Encoding"}},
       Fonts},
      // Read and written as the TrueType font that its program makes it.
      {"Type1 over a TrueType program",
       Showing({.file = TrueTypeFile()}, "/Subtype/Type1" + kSimple, "/FontFile2 8 0 R"),
       {{PDF_E_VALREQ, "is Difference"}, {PDF_E_FONTFILE, "FontFile2"}},
       Fonts},
  });
}

TEST(FontRules, CMaps) {
  const auto embedded = [](const std::string& body, const std::string& entries = {},
                           TPDFCompliance compliance = ePDFA2b, const std::string& collection = {}) {
    return Type0({.compliance = compliance, .font = "/Encoding 9 0 R", .text = "", .more = {CMap(body, entries)}},
                 collection);
  };
  const std::string all = "1 begincodespacerange<0000><FFFF>endcodespacerange ";
  const std::string mapping = "1 begincidrange<0000><00FF>0 endcidrange ";
  const std::string japanese = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 2>>";
  const auto named = [&](TPDFCompliance compliance, const std::string& name, const std::string& collection = {}) {
    return Type0({.compliance = compliance, .font = "/Encoding/" + name, .text = ""},
                 collection.empty() ? japanese : collection);
  };
  ExpectCases({
      {"predefined", named(ePDFA2b, "UniJIS-UCS2-H")},
      {"predefined of another collection",
       named(ePDFA2b, "UniGB-UCS2-H", "/CIDSystemInfo<</Registry(Adobe)/Ordering(CNS1)/Supplement 1>>"),
       {{PDF_E_VALREQ, "Ordering is GB1 but must be CNS1"}},
       Fonts},
      {"predefined of another registry",
       named(ePDFA2b, "UniKS-UCS2-H", "/CIDSystemInfo<</Registry(Other)/Ordering(Korea1)/Supplement 0>>"),
       {{PDF_E_VALREQ, "Registry is Adobe but must be Other"}},
       Fonts},
      {"predefined of a later supplement",
       named(ePDFA2b, "KSCms-UHC-H", "/CIDSystemInfo<</Registry(Adobe)/Ordering(Korea1)/Supplement 2>>"),
       {{PDF_E_VALREQ, "Supplement is 2 but must be at most 1"}},
       Fonts},
      {"predefined of its own supplement",
       named(ePDFA2b, "KSCms-UHC-H", "/CIDSystemInfo<</Registry(Adobe)/Ordering(Korea1)/Supplement 1>>")},
      {"predefined that grew after it became predefined, of a later supplement",
       named(ePDFA2b, "UniJIS-UTF16-H", "/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 6>>"),
       {{PDF_E_VALREQ, "Supplement is 6 but must be at most 5"}},
       Fonts},
      {"predefined that grew after it became predefined, of the supplement it had then",
       named(ePDFA2b, "UniCNS-UTF16-V", "/CIDSystemInfo<</Registry(Adobe)/Ordering(CNS1)/Supplement 4>>")},
      {"predefined in part 1", named(ePDFA1b, "UniJIS-UCS2-H"), {{PDF_E_CMAPEMB}}, Fonts},
      {"not predefined", named(ePDFA2b, "UniJIS-UTF32-H"), {{PDF_E_CMAPEMB, "UTF32"}}, Fonts},
      {"sound", embedded(all + mapping)},
      {"no program", embedded("junk"), {{PDF_E_CMAPFORMAT, "Adobe CMap format"}}, PdfReference},
      {"no code space", embedded(""), {{PDF_E_CMAPFORMAT, "must define"}}, Fonts},
      {"overlap",
       embedded("3 begincodespacerange<40><50><00><10><20><40>endcodespacerange"),
       {{PDF_E_CMAPFORMAT, "overlap"}},
       Fonts},
      {"conflict",
       embedded("2 begincodespacerange<00><80><8040><9FFC>endcodespacerange"),
       {{PDF_E_CMAPFORMAT, "conflicting"}},
       Fonts},
      {"no conflict", embedded("2 begincodespacerange<00><7F><8040><9FFC>endcodespacerange")},
      {"mapping across two ranges",
       embedded("2 begincodespacerange<0000><007F><0080><FFFF>endcodespacerange " + mapping),
       {{PDF_E_CMAPFORMAT, "contained"}},
       Fonts},
      {"inherited code space", embedded("/Identity-H usecmap " + mapping)},
      {"unknown code space", embedded("/90ms-RKSJ-H usecmap " + mapping)},
      {"predefined parent in part 1",
       embedded("/90ms-RKSJ-H usecmap " + mapping, {}, ePDFA1b),
       {{PDF_E_CMAPEMB, "90ms-RKSJ-H"}},
       Fonts},
      {"identity parent in part 1", embedded("/Identity-H usecmap " + mapping, {}, ePDFA1b)},
      {"predefined parent of an embedded parent in part 1",
       Type0({.compliance = ePDFA1b,
              .font = "/Encoding 9 0 R",
              .text = "",
              .more = {CMap("/P usecmap " + mapping, "/UseCMap 10 0 R"), CMap("/UniJIS-UCS2-H usecmap " + all)}}),
       {{PDF_E_CMAPEMB, "UniJIS-UCS2-H"}},
       Fonts},
      {"foreign parent", embedded(all, "/UseCMap/Other"), {{PDF_W_VALPROHIB, "UseCMap"}}, Fonts},
      {"foreign parent in the program beside a predefined one",
       embedded("/Other usecmap " + all, "/UseCMap/UniJIS-UCS2-H"),
       {{PDF_E_VALREQ, "usecmap is Other"}, {PDF_W_VALPROHIB, "Other"}},
       {PdfReference, Fonts}},
      {"predefined parent in the program and the entry",
       embedded("/UniJIS-UCS2-H usecmap " + all, "/UseCMap/UniJIS-UCS2-H")},
      {"writing mode", embedded(all, "/WMode 1"), {{PDF_E_VALREQ, "WMode is 1"}}, Fonts},
      {"writing mode beyond 32 bits in the program",
       embedded("/WMode 4294967296 def " + all),
       {{PDF_E_VALREQ, "WMode is 0 but must be 4294967296"}},
       Fonts},
      {"collection",
       embedded(all, "/CIDSystemInfo<</Registry(Adobe)/Ordering(GB1)/Supplement 0>>"),
       {{PDF_E_VALREQ, "GB1 but must be Identity"}, {PDF_E_VALREQ, "Supplement is 0"}},
       Fonts},
      // A CIDFont whose collection is no dictionary or lacks its strings names none: not the CMap's.
      {"collection of a CIDFont that names none",
       embedded(all, {}, ePDFA2b, "/CIDSystemInfo[]"),
       {{PDF_E_VALREQ, "Registry is Adobe"}, {PDF_E_VALREQ, "Ordering is Identity"}},
       Fonts},
      {"collection of a CIDFont without its strings in part 1",
       embedded(all, {}, ePDFA1b, "/CIDSystemInfo<</Supplement 0>>"),
       {{PDF_E_VALREQ, "Registry is Adobe"}, {PDF_E_VALREQ, "Ordering is Identity"}},
       Fonts},
      {"predefined of a CIDFont that names no collection",
       named(ePDFA2b, "UniJIS-UCS2-H", "/CIDSystemInfo 5"),
       {{PDF_E_VALREQ, "Registry"}, {PDF_E_VALREQ, "Ordering"}},
       Fonts},
  });
}

// A font name that is not UTF-8 shows in messages as Windows-1252, or in the code page that a composite font's ordering
// names, and a byte that would show nothing as #xx.
TEST(FontRules, MessagesShowFontNamesReadably) {
  const std::string unreadable = Stream("/Length1 4", "junk");
  const std::string shiftJis = "/BaseFont/#82l#82r#83S#83V#83b#83N";
  const std::string japanese = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 2>>";
  ExpectCases({
      {"Windows-1252",
       TrueType({.font = "/BaseFont/Caf#E9#01#81", .file = unreadable}),
       {{PDF_W_NAMEENC}, {PDF_E_FONTPROG, "'Caf\xC3\xA9#01#81'"}, {PDF_W_EMBED}},
       {PdfReference, Fonts}},
      {"Shift-JIS",
       Type0({.font = shiftJis, .file = unreadable}, japanese),
       {{PDF_W_NAMEENC},
        {PDF_E_FONTPROG, "'\xEF\xBC\xAD\xEF\xBC\xB3\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF'"},
        {PDF_W_EMBED}},
       {PdfReference, Fonts}},
      {"no code page",
       Type0({.font = shiftJis, .file = unreadable}),
       {{PDF_W_NAMEENC}, {PDF_E_FONTPROG, "'#82l#82r#83S#83V#83b#83N'"}, {PDF_W_EMBED}, {PDF_E_VALPROHIB}},
       {PdfReference, Fonts}},
  });
}

TEST(FontRules, TrueTypePrograms) {
  const std::string twoTables = TrueTypeFile("cmaps((1, 0, 0), (3, 0, 0xF000))");
  const std::string program = MakeProgram("glyf", "", "sfnt()");
  const auto followedBy = [&](std::string_view tail) {
    return TrueType({.file = Stream("/Length1 " + std::to_string(program.size()), program + std::string(tail))});
  };
  // The program with the 16 bits at `at` of table `tag` set to `value`.
  const auto patched = [](std::string_view tag, int at, std::string_view value, std::string_view edit = {},
                          std::string_view entries = {}) {
    const std::string bytes = MakeProgram(
        "glyf", std::string(edit) + R"(
def patch(data, tag, at, value):
    import struct
    for i in range(struct.unpack('>H', data[4:6])[0]):
        name, _, offset, _ = struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i])
        if name == tag: return data[:offset + at] + struct.pack('>H', value) + data[offset + at + 2:]
)",
        "patch(sfnt(), b'" + std::string(tag) + "', " + std::to_string(at) + ", " + std::string(value) + ")");
    return Stream(entries.empty() ? "/Length1 " + std::to_string(bytes.size()) : std::string(entries), bytes);
  };
  // The program whose directory gives the record of table `from` the tag `to` of another.
  const auto renamed = [](std::string_view from, std::string_view to) {
    const std::string bytes = MakeProgram("glyf", R"(
def rename(data, tag, to):
    import struct
    for i in range(struct.unpack('>H', data[4:6])[0]):
        at = 12 + 16 * i
        if data[at:at + 4] == tag: return data[:at] + to + data[at + 4:]
)",
                                          "rename(sfnt(), b'" + std::string(from) + "', b'" + std::string(to) + "')");
    return Stream("/Length1 " + std::to_string(bytes.size()), bytes);
  };
  const auto withEntries = [&](const std::string& entries) {
    return Stream("/Length1 " + std::to_string(program.size()) + entries, program);
  };
  const std::string badPost = patched("post", 32, "0x7FFF", "b.setupPost(keepGlyphNames=True)\n", "/Subtype/OpenType");
  const auto openType = [](const std::string& file) {
    return Showing({.file = file}, "/Subtype/TrueType" + kSimple + kWinAnsi, "/FontFile3 8 0 R");
  };
  const std::string faces = MakeProgram("glyf", "", "collection()");
  const std::string collection = Stream("/Length1 " + std::to_string(faces.size()), faces);
  // The program and more than the margin of zeros that is read past its tables, as a Flate stream.
  const std::string zeros(2 * ZEB::kKeptPastDeclaredSize, '\0');
  const auto flateWithZeros = [&](size_t length1) {
    const auto target = ZEB::MakeObject<ZEB::CMemoryStream>();
    ZEB::MakeObject<ZEB::CFlateEncodeFilter>(target)->WriteAll(Support::Bytes(program + zeros));
    return TrueType({.file = Stream("/Length1 " + std::to_string(length1) + "/Filter/FlateDecode",
                                    Support::Text(target->GetBytes()))});
  };
  // The program with the length of its post table record set so that the table ends `beyond` bytes past the file.
  const auto postEndingBeyond = [&](size_t beyond) {
    std::string bytes = program;
    const size_t tables = static_cast<uint8_t>(bytes[4]) << 8 | static_cast<uint8_t>(bytes[5]);
    for (size_t record = 12; record < 12 + 16 * tables; record += 16) {
      if (bytes.compare(record, 4, "post") != 0) continue;
      const size_t offset = static_cast<uint8_t>(bytes[record + 8]) << 24 |
                            static_cast<uint8_t>(bytes[record + 9]) << 16 |
                            static_cast<uint8_t>(bytes[record + 10]) << 8 | static_cast<uint8_t>(bytes[record + 11]);
      const size_t length = bytes.size() - offset + beyond;
      for (int i = 0; i < 4; ++i) bytes[record + 12 + i] = static_cast<char>(length >> (24 - 8 * i));
    }
    return TrueType({.file = Stream("/Length1 " + std::to_string(bytes.size()), bytes)});
  };
  ExpectCases({
      {"unreadable", TrueType({.file = Stream("/Length1 4", "junk")}), {{PDF_E_FONTPROG}, {PDF_W_EMBED}}, Fonts},
      {"Macintosh only", TrueType({.file = TrueTypeFile("cmaps((1, 0, 0))")})},
      {"differences without Unicode",
       TrueType({.font = "/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[65/A]>>",
                 .file = TrueTypeFile("cmaps((1, 0, 0))")}),
       {{PDF_W_TRUETYPECMAP, "no (3, 1)"}},
       Fonts},
      {"symbols only",
       TrueType({.file = TrueTypeFile("cmaps((3, 0, 0xF000))"), .text = ""}),
       {{PDF_W_TRUETYPECMAP, "no non-symbolic"}, {SVAL_W_TRUETYPECMAP, "contains symbolic"}},
       Fonts,
       TMode::Conversion},
      {"two tables", TrueType({.descriptor = "/Flags 4", .file = twoTables})},
      {"two tables in part 1",
       TrueType({.compliance = ePDFA1b, .descriptor = "/Flags 4", .file = twoTables}),
       {{PDF_W_TRUETYPECMAP, "more than one"}},
       Fonts},
      {"symbols through a Unicode subtable",
       TrueType({.descriptor = "/Flags 4"}),
       {{PDF_W_TRUETYPECMAP, "no (3, 0)"}},
       Fonts},
      {"symbols out of range",
       TrueType({.descriptor = "/Flags 4", .file = TrueTypeFile("cmaps((3, 0, 0))")}),
       {{SVAL_W_TRUETYPECMAP, "invalid symbolic"}},
       Fonts,
       TMode::Conversion},
      {"length",
       TrueType({.file = Stream("/Length1 7", MakeProgram("glyf", "", "sfnt()"))}),
       {{SVAL_E_VALREQ, "Length1 is 7"}},
       Fonts,
       TMode::Conversion},
      {"length without the line end", followedBy("\r\n"), {}, {}, TMode::Conversion},
      {"length without a byte", followedBy("x"), {{SVAL_E_VALREQ, "Length1"}}, Fonts, TMode::Conversion},
      // The length counts what lies past the tables, also beyond the margin that is kept of them.
      {"length with what follows the tables", flateWithZeros(program.size() + zeros.size()), {}, {}, TMode::Conversion},
      {"length without what follows the tables",
       flateWithZeros(program.size()),
       {{SVAL_E_VALREQ, "Length1 is " + std::to_string(program.size()) + " but must be " +
                            std::to_string(program.size() + zeros.size())}},
       Fonts,
       TMode::Conversion},
      {"length before the completion of a cut predictor row",
       TrueType({.file = Stream("/Length1 " + std::to_string(program.size()) + std::string(Support::kHugeRowEntries),
                                Support::EncodedCutRowAfter(program))}),
       {{SVAL_E_VALREQ, "Length1 is " + std::to_string(program.size()) + " but must be " + std::to_string(INT32_MAX)}},
       Fonts,
       TMode::Conversion},
      // Readers refuse such a directory; a conversion writes the program anew without the table.
      {"table beyond the end", postEndingBeyond(10), {{PDF_E_FONTPROG}}, Fonts},
      {"table longer than the file", postEndingBeyond(program.size()), {{PDF_E_FONTPROG}}, Fonts},
      {"table beyond the end in a conversion",
       postEndingBeyond(program.size()),
       {{SVAL_W_FPCORRUPT}, {PDF_E_FONTPROG}},
       Fonts,
       TMode::Conversion},
      // A cmap record, a post name index or the long metrics of hhea that reach past their table, which a conversion
      // leaves out.
      {"cmap record beyond the table",
       TrueType({.file = patched("cmap", 8, "0xFF", "cmaps((1, 0, 0), (3, 1, 0))\n")}),
       {{PDF_E_FONTPROG}},
       Fonts},
      {"name index beyond the post table",
       TrueType({.file = patched("post", 32, "0x7FFF", "b.setupPost(keepGlyphNames=True)\n")}),
       {{PDF_E_FONTPROG}},
       Fonts},
      {"long metrics beyond the hmtx table",
       TrueType({.file = patched("hhea", 34, "0x7FFF",
                                 "b.setupHorizontalMetrics({'.notdef': (500, 0), 'A': (500, 0), 'B': (600, 0)})\n")}),
       {{PDF_E_FONTPROG}},
       Fonts},
      // A directory that names cmap twice, the second record holding the post table: veraPDF takes that one and
      // finds no font; a conversion writes the program anew with the first.
      {"a table named twice", TrueType({.file = renamed("post", "cmap")}), {{PDF_E_FONTPROG}}, Fonts},
      {"a table named twice in a conversion",
       TrueType({.file = renamed("post", "cmap")}),
       {{SVAL_W_FPCORRUPT}, {PDF_E_FONTPROG}},
       Fonts,
       TMode::Conversion},
      {"name index beyond the post table in a conversion",
       TrueType({.file = patched("post", 32, "0x7FFF", "b.setupPost(keepGlyphNames=True)\n")}),
       {{SVAL_W_FPCORRUPT}, {PDF_E_FONTPROG}},
       Fonts,
       TMode::Conversion},
      // The same in an OpenType program of TrueType outlines, which a conversion writes anew as well.
      {"name index beyond the post table of an OpenType program", openType(badPost), {{PDF_E_FONTPROG}}, Fonts},
      {"name index beyond the post table of an OpenType program in a conversion",
       openType(badPost),
       {{SVAL_W_FPCORRUPT}, {PDF_E_FONTPROG}},
       Fonts,
       TMode::Conversion},
      // A font file holds one font, which readers do not find in a collection; a conversion writes the face alone.
      {"collection", TrueType({.file = collection}), {{PDF_E_FONTPROG}}, Fonts},
      {"collection in a conversion",
       TrueType({.file = collection}),
       {{SVAL_W_FPCORRUPT}, {PDF_E_FONTPROG}},
       Fonts,
       TMode::Conversion},
      // PDF 1.4 gives a font file a Subtype only for the programs of FontFile3.
      {"subtype of a later PDF in part 1",
       TrueType({.compliance = ePDFA1b, .file = withEntries("/Subtype/OpenType")}),
       {{PDF_W_VALPROHIB, "Subtype has a value OpenType"}},
       Fonts},
      {"subtype of a later PDF in part 2", TrueType({.file = withEntries("/Subtype/OpenType")})},
      {"subtype that part 1 knows", TrueType({.compliance = ePDFA1b, .file = withEntries("/Subtype/Type1C")})},
  });
}

TEST(FontRules, PostScriptPrograms) {
  std::string type1WithSubtype = Type1FileWithEncoding({{65, "A"}});
  type1WithSubtype.insert(type1WithSubtype.find("/Length1"), "/Subtype/OpenType");
  ExpectCases({
      {"file subtype", Type1({.file = CFFFile("CIDFontType0C")}), {{PDF_E_VALREQ, "must be Type1C"}}, Fonts},
      {"OpenType", Type1({.file = OpenTypeFile("cff")})},
      {"OpenType in part 1", Type1({.compliance = ePDFA1b, .file = OpenTypeFile("cff")}), {{PDF_W_OTFFONTPROG}}, Fonts},
      {"OpenType collection",
       Type1({.file = Stream("/Subtype/OpenType", MakeProgram("cff", "", "collection()"))}),
       {{PDF_E_FONTPROG}},
       Fonts},
      {"OpenType collection in a conversion",
       Type1({.file = Stream("/Subtype/OpenType", MakeProgram("cff", "", "collection()"))}),
       {{SVAL_W_FPCORRUPT}, {PDF_E_FONTPROG}},
       Fonts,
       TMode::Conversion},
      {"OpenType in part 1 that nothing shows",
       Type1({.compliance = ePDFA1b, .file = OpenTypeFile("cff"), .text = ""})},
      {"TrueType outlines",
       Type1({.file = OpenTypeFile("glyf")}),
       {{PDF_W_VALPROHIB, "FontFile3 of Type1 font"}},
       Fonts},
      {"CFF outlines",
       Type1({.font = "/Subtype/TrueType", .file = OpenTypeFile("cff")}),
       {{PDF_E_VALREQ, "with CFF table but must be"}},
       Fonts},
      {"subtype of a later PDF beside a Type 1 program in part 1",
       Type1({.compliance = ePDFA1b,
              .font = "/Widths[600 600 600]",
              .descriptor = "/FontFile3 99 0 R/FontFile 8 0 R",
              .file = type1WithSubtype}),
       {{PDF_W_VALPROHIB, "Subtype has a value OpenType"}},
       Fonts},
      {"wrong key",
       Type1({.descriptor = "/FontFile3 99 0 R/FontFile2 8 0 R", .file = TrueTypeFile()}),
       {{PDF_E_FONTFILE, "FontFile2"}},
       Fonts},
  });
}

// Only FontFile3 needs a Subtype; where another font file has one, it names a compact or an OpenType program, as every
// font file's Subtype must.
TEST(FontRules, TheSubtypeOfAnyFontFileIsOneThatTheFormatKnows) {
  const std::string program = MakeProgram("glyf", "", "sfnt()");
  const auto trueType = [&](std::string_view subtype) {
    return TrueType({.file = Stream("/Length1 " + std::to_string(program.size()) + std::string(subtype), program)});
  };
  const auto type1 = [](std::string_view subtype) {
    std::string file = Type1FileWithEncoding({{65, "A"}});
    file.insert(file.find("/Length1 "), subtype);
    return Type1({.font = "/Widths[600 600 600]", .descriptor = "/FontFile3 99 0 R/FontFile 8 0 R", .file = file});
  };
  ExpectCases({
      {"a name no font file has", trueType("/Subtype/TrueType"), {{PDF_W_VALPROHIB, "TrueType"}}, Fonts},
      {"not a name", trueType("/Subtype 2"), {{PDF_W_VALPROHIB, "Subtype has a value 2 which"}}, Fonts},
      {"on a Type 1 program", type1("/Subtype/Type1"), {{PDF_W_VALPROHIB, "Type1"}}, Fonts},
      {"a compact program's name on a Type 1 program", type1("/Subtype/Type1C")},
  });
}

TEST(FontRules, Type1LengthsMayDifferByWhiteSpace) {
  const std::string program = Support::ReadFile("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
  const size_t clearText = program.find("eexec") + std::string_view("eexec\r").size();
  const size_t encryptedEnd = program.find(std::string(64, '0'));
  const auto withLength1 = [&](size_t length) {
    const std::string entries = ZEB::FormatA("/Length1 %d/Length2 %d/Length3 0", length, encryptedEnd - length);
    return Type1({.descriptor = "/FontFile3 99 0 R/FontFile 8 0 R", .file = Stream(entries, program), .text = ""});
  };
  ExpectCases({
      {"exact", withLength1(clearText), {}, {}, TMode::Conversion},
      {"without the line end", withLength1(clearText - 1), {}, {}, TMode::Conversion},
      {"too short", withLength1(clearText - 2), {{SVAL_E_VALREQ, "Length1"}}, Fonts, TMode::Conversion},
      {"too short, in a validation", withLength1(clearText - 2)},
  });
}

// Validators of PDF/A files find no glyphs in charstrings kept as plain bytes (lenIV -1), though the format has them
// and readers draw them; a conversion writes them encrypted, so it does not copy a file that has them.
TEST(FontRules, Type1PlainCharStringsAreWrittenAnewInAConversion) {
  const auto [program, lengths] =
      Support::WithPlainCharStrings("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
  ASSERT_FALSE(program.empty());
  const std::string file = Stream(lengths, program);
  const CSample font = Type1({.descriptor = "/FontFile3 99 0 R/FontFile 8 0 R", .file = file, .text = ""});
  ExpectCases({
      {"in a conversion", font, {{SVAL_W_FPCORRUPT}}, Fonts, TMode::Conversion},
      {"in a validation", font},
  });
}

TEST(FontRules, GlyphsAndWidths) {
  const auto onCIDZero = [](const std::string& shown, const std::string& mapping) {
    return Type0({.compliance = ePDFA1b,
                  .font = "/Encoding 9 0 R",
                  .text = shown + "Tj",
                  .more = {CMap("1 begincodespacerange<0000><FFFF>endcodespacerange " + mapping)}});
  };
  const std::string wideA = TrueTypeFile("b.font['hmtx']['A'] = (502, 0)");
  const std::string codeOnGlyphZero = TrueTypeFile(
      "t = CmapSubtable.newSubtable(6); t.platformID, t.platEncID, t.language = 3, 1, 0\n"
      "t.cmap = {65: 'A', 66: 'B', 67: '.notdef'}; b.font['cmap'].tables = [t]");
  const auto codeOneInAFontNamingNoEncoding = [](TPDFCompliance compliance, const std::string& text) {
    const std::string file = TrueTypeFile(
        "t = CmapSubtable.newSubtable(4); t.platformID, t.platEncID, t.language = 3, 1, 0\n"
        "t.cmap = {1: 'A', 65: 'A'}; b.font['cmap'].tables = [t]");
    return Showing({.compliance = compliance, .file = file, .text = text},
                   "/Subtype/TrueType/FirstChar 1/LastChar 1/Widths[500]/FontDescriptor 7 0 R", "/FontFile2 8 0 R");
  };
  ExpectCases({
      {"missing glyph", Type1({.text = "(C)Tj"}), {{PDF_E_GLYPHMISSING, "character 67"}}, Fonts},
      {"invisible in part 1", Type1({.compliance = ePDFA1b, .text = "3 Tr(C)Tj"})},
      // Readers draw a code that a TrueType font naming no encoding leaves without a name by its (3,1) subtable, but
      // ISO 32000-1, 9.6.6.4 gives it no glyph (veraPDF reports 6.2.11.4.1-2, and 6.3.5-1 in part 1).
      {"no name in a TrueType font naming no encoding",
       codeOneInAFontNamingNoEncoding(ePDFA2b, "<01>Tj"),
       {{PDF_E_VALREQ, "Encoding"}, {PDF_E_NOENCODING, "code 1"}},
       Fonts},
      {"no name in a TrueType font naming no encoding in part 1",
       codeOneInAFontNamingNoEncoding(ePDFA1b, "<01>Tj"),
       {{PDF_E_VALREQ, "Encoding"}, {PDF_E_NOENCODING, "code 1"}},
       Fonts},
      {"invisible code without a name in a TrueType font naming no encoding in part 1",
       codeOneInAFontNamingNoEncoding(ePDFA1b, "3 Tr<01>Tj"),
       {{PDF_E_VALREQ, "Encoding"}},
       Fonts},
      {"no name", Type1({.text = "<01>Tj"}), {{PDF_E_NOENCODING, "code 1"}}, Fonts},
      {".notdef", Type0({.text = "<0000>Tj"}), {{PDF_E_GLYPHMISSING, "character 0"}}, Fonts},
      // Validators find no glyph for a code that a Type 1 program shows with .notdef (veraPDF reports 6.3.5-1).
      {".notdef by name in part 1",
       Type1({.compliance = ePDFA1b, .font = "/Encoding<</Differences[65/.notdef]>>", .text = "(A)Tj"}),
       {{PDF_E_GLYPHMISSING, "character 65"}},
       Fonts},
      {"invisible .notdef by name in part 1",
       Type1({.compliance = ePDFA1b, .font = "/Encoding<</Differences[65/.notdef]>>", .text = "3 Tr(A)Tj"})},
      // A font without a program, which invisible text needs none of, shows .notdef all the same where the encoding
      // names it: only part 1 allows that (veraPDF reports 6.2.11.8-1).
      {"invisible .notdef by name without a program",
       Showing({.compliance = ePDFA2b, .text = "3 Tr(A)Tj"},
               "/Subtype/Type1/BaseFont/Helvetica/Encoding<</Differences[65/.notdef]>>", ""),
       {{PDF_E_GLYPHMISSING, "character 65"}},
       Fonts},
      {"invisible .notdef by name without a program in part 1",
       Showing({.compliance = ePDFA1b, .text = "3 Tr(A)Tj"},
               "/Subtype/Type1/BaseFont/Helvetica/Encoding<</Differences[65/.notdef]>>", "")},
      {".notdef in part 1", Type0({.compliance = ePDFA1b, .text = "<0000>Tj"})},
      // Another code that a CMap leads to CID 0 finds no glyph in part 1 either (veraPDF reports 6.3.5-1).
      {"another code on .notdef in part 1",
       onCIDZero("<0001>", "1 begincidchar<0001>0 endcidchar"),
       {{PDF_E_GLYPHMISSING, "character 0"}},
       Fonts},
      {"another code on the notdef CID in part 1",
       onCIDZero("<0001>", "1 beginnotdefrange<0001><0001>0 endnotdefrange"),
       {{PDF_E_GLYPHMISSING, "character 0"}},
       Fonts},
      {"code 0 on .notdef in part 1", onCIDZero("<0000>", "1 begincidchar<0000>0 endcidchar")},
      // CID 0 is .notdef whatever glyph the map gives it (ISO 19005-2, 6.2.11.8; veraPDF reports 6.2.11.8-1).
      {".notdef on a glyph of the map",
       Type0({.text = "<0000>Tj", .more = {Stream("", std::string("\0\x01", 2))}}, "/CIDToGIDMap 9 0 R"),
       {{PDF_E_GLYPHMISSING, "character 0"}},
       Fonts},
      {".notdef on a glyph of the map in part 1",
       Type0({.compliance = ePDFA1b, .text = "<0000>Tj", .more = {Stream("", std::string("\0\x01", 2))}},
             "/CIDToGIDMap 9 0 R")},
      // Glyph 0 of a TrueType program is the one for characters that the font lacks (veraPDF reports 6.3.5-1).
      {"glyph 0 for a code in part 1",
       TrueType({.compliance = ePDFA1b, .file = codeOnGlyphZero, .text = "(C)Tj"}),
       {{PDF_E_GLYPHMISSING, "character 67"}},
       Fonts},
      {"glyph 0 for an invisible code in part 1",
       TrueType({.compliance = ePDFA1b, .file = codeOnGlyphZero, .text = "3 Tr(C)Tj"})},
      {"glyph 0 for a CID in part 1",
       Type0({.compliance = ePDFA1b, .more = {Stream("", std::string(4, '\0'))}}, "/CIDToGIDMap 9 0 R")},
      {"glyph beyond the program for a CID in part 1",
       Type0({.compliance = ePDFA1b, .more = {Stream("", std::string("\0\0\xF0\0", 4))}}, "/CIDToGIDMap 9 0 R"),
       {{PDF_E_GLYPHMISSING, "character 1"}},
       Fonts},
      {"glyph beyond the program for an invisible CID in part 1",
       Type0(
           {.compliance = ePDFA1b, .text = "<0000>Tj 3 Tr<0001>Tj", .more = {Stream("", std::string("\0\0\xF0\0", 4))}},
           "/CIDToGIDMap 9 0 R")},
      // Readers draw the glyph of its number, which the program has, but the map gives it none (veraPDF reports
      // 6.2.11.4.1-2, and 6.3.5-1 in part 1).
      {"CID beyond the map",
       Type0({.more = {Stream("", std::string(2, '\0'))}}, "/CIDToGIDMap 9 0 R"),
       {{PDF_E_GLYPHMISSING, "character 1"}},
       Fonts},
      {"map stream without entries",
       Type0({.more = {Stream("", "")}}, "/CIDToGIDMap 9 0 R"),
       {{PDF_E_GLYPHMISSING, "character 1"}},
       Fonts},
      {"CID beyond the map, in part 1",
       Type0({.compliance = ePDFA1b, .more = {Stream("", std::string(2, '\0'))}}, "/CIDToGIDMap 9 0 R"),
       {{PDF_E_GLYPHMISSING, "character 1"}},
       Fonts},
      {"CID beyond the map and the program in part 1",
       Type0({.compliance = ePDFA1b, .text = "<F000>Tj", .more = {Stream("", std::string(2, '\0'))}},
             "/CIDToGIDMap 9 0 R"),
       {{PDF_E_GLYPHMISSING, "character 61440"}},
       Fonts},
      {"CID that a CFF program lacks, in part 1",
       Showing({.compliance = ePDFA1b, .file = CIDKeyedCFFFile(), .text = "<0002 0005>Tj"},
               "/Subtype/Type0/Encoding/Identity-H/DescendantFonts[<</Type/Font/Subtype/CIDFontType0/BaseFont/F"
               "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 1>>/FontDescriptor 7 0 R/DW 500>>]",
               "/FontFile3 8 0 R"),
       {{PDF_E_GLYPHMISSING, "character 5"}},
       Fonts},
      // ISO 32000-1, 9.7.4.2: the charset of a name-keyed program holds names, and none of its names is string 1.
      {"CID of a name-keyed CFF program",
       Showing({.file = CFFFile("CIDFontType0C"), .text = "<0001>Tj"},
               "/Subtype/Type0/Encoding/Identity-H/DescendantFonts[<</Type/Font/Subtype/CIDFontType0/BaseFont/F"
               "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 1>>/FontDescriptor 7 0 R/DW 500>>]",
               "/FontFile3 8 0 R"),
       {{PDF_E_GLYPHMISSING, "character 1"}},
       Fonts},
      {"half a code",
       Type0({.text = "<01>Tj"}),
       {{PDF_E_OPNDVALUE}, {PDF_E_GLYPHMISSING, "character 256"}},
       {FileFormat, Fonts}},
      {"width", TrueType({.file = wideA}), {{PDF_W_WIDTHMISSMATCH, "character 65"}}, Fonts},
      {"width of an unused glyph", TrueType({.file = wideA, .text = "(B)Tj"})},
      {"width of a CID", Type0({.file = wideA}), {{PDF_W_WIDTHMISSMATCH, "character 1"}}, Fonts},
      // Vertical text advances by W2, but W describes the glyphs all the same (ISO 19005-2, 6.2.11.5; veraPDF reports
      // 6.2.11.5-1).
      {"width of a CID in vertical writing",
       Showing({.file = wideA, .text = "<0001>Tj"},
               "/Subtype/Type0/Encoding/Identity-V/DescendantFonts[<</Type/Font/Subtype/CIDFontType2/BaseFont/F"
               "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 1>>/FontDescriptor 7 0 R/DW 500"
               "/CIDToGIDMap/Identity>>]",
               "/FontFile2 8 0 R"),
       {{PDF_W_WIDTHMISSMATCH, "character 1"}},
       Fonts},
      {"within tolerance", Type3("500.5 0 d0")},
      {"width of a procedure", Type3("502 0 d0"), {{PDF_W_WIDTHMISSMATCH}}, Fonts},
      // Five units of glyph space are half a thousandth of an em here, and one is a hundredth there; both disagree.
      {"width of a procedure under a finer matrix",
       Type3("5005 0 d0", "/FontMatrix[.0001 0 0 .0001 0 0]/Widths[5000 0]"),
       {{PDF_W_WIDTHMISSMATCH}},
       Fonts},
      {"width of a procedure under a coarser matrix",
       Type3("6 0 d0", "/FontMatrix[.01 0 0 .01 0 0]/Widths[5 0]"),
       {{PDF_W_WIDTHMISSMATCH}},
       Fonts},
      {"within tolerance under a finer matrix",
       Type3("5000.5 0 d0", "/FontMatrix[.0001 0 0 .0001 0 0]/Widths[5000 0]")},
      // Readers take the width only from the first operator of the procedure: these give none that they find.
      {"width after other operators", Type3("q 2 0 0 2 0 0 cm 500 0 d0 Q"), {{PDF_W_WIDTHMISSMATCH}}, Fonts},
      {"width after a colour", Type3("1 0 0 rg 500 0 0 0 10 10 d1"), {{PDF_W_WIDTHMISSMATCH}}, Fonts},
      {"width after a text", Type3("BT ET 500 0 d0", "/Widths[0 0]"), {{PDF_W_WIDTHMISSMATCH}}, Fonts},
      {"missing procedure", Type3("500 0 d0", "", "(B)Tj"), {{PDF_E_GLYPHMISSING, "character 66"}}, Fonts},
      {"name left to a Type 3 font",
       Type3("500 0 d0", "/Encoding<</Differences[66/B]>>"),
       {{PDF_E_NOENCODING, "code 65"}, {PDF_W_WIDTHMISSMATCH}},
       Fonts},
      {"name of a base encoding", Type3("500 0 d0", "/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[66/B]>>")},
      {"coloured glyph", Type3("500 0 d0 1 0 0 rg"), {{PDF_W_DEVCOLOR}}, DeviceColor},
      {"uncoloured glyph", Type3("500 0 0 0 9 9 d1 1 0 0 rg")},
      // Each glyph procedure is a content stream of the file, also one that no shown code selects.
      {"coloured glyph that is not shown", Type3WithUnshownGlyph("500 0 d0 1 0 0 rg"), {{PDF_W_DEVCOLOR}}, DeviceColor},
      {"unknown operator in a glyph that is not shown",
       Type3WithUnshownGlyph("500 0 d0 foo"),
       {{PDF_E_OPERATOR}},
       PdfReference},
      {"uncoloured glyph that is not shown", Type3WithUnshownGlyph("500 0 0 0 9 9 d1 1 0 0 rg")},
      {"glyph that shows itself",
       Type3("500 0 d0 BT/F 9 Tf 3 Tr(AA)Tj ET", "/Resources<</Font<</F 6 0 R>>>>"),
       {{PDF_E_VALPROHIB, "<cyclic reference>"}},
       PdfReference},
  });

  CValidation validation;
  validation.Run(Type1({.text = "(CCCCC)Tj"}));
  EXPECT_EQ(validation.Findings().at(0)->count, 5);
}

TEST(FontRules, Unicode) {
  const auto mapped = [](TPDFCompliance compliance, std::string map, std::string text = "(A)Tj") {
    return TrueType({.compliance = compliance, .font = "/ToUnicode 9 0 R", .text = std::move(text), .more = {map}});
  };
  const std::string ownNames = CFFFileWithEncoding({".notdef", "A", "mine"}, {{65, "A"}, {66, "mine"}});
  // The writer gives code 67 in a supplement.
  const std::string secondCode = CFFFileWithEncoding({".notdef", "A", "B"}, {{65, "A"}, {66, "B"}, {67, "A"}});
  const std::string type1CodeZero = Type1FileWithEncoding({{0, "minus"}, {65, "A"}});
  const std::string cffCodeZero = CFFFileWithEncoding({".notdef", "A", "minus"}, {{0, "minus"}, {65, "A"}});
  ASSERT_FALSE(ownNames.empty() || secondCode.empty() || type1CodeZero.empty() || cffCodeZero.empty());
  // Codes 0 and 65 of this width.
  const auto widthsFromZero = [](int width) {
    std::string widths = "/FirstChar 0/LastChar 65/Widths[" + std::to_string(width);
    for (int code = 1; code < 65; ++code) widths += " 0";
    return widths + ' ' + std::to_string(width) + ']';
  };
  const auto showingCodeZero = [&](std::string encoding, std::string text = "<0041>Tj") {
    const CFontSample sample = {.compliance = ePDFA2u,
                                .font = std::move(encoding) + widthsFromZero(600),
                                .file = type1CodeZero,
                                .text = std::move(text)};
    return Showing(sample, "/Subtype/Type1" + kSimple, "/FontFile 8 0 R");
  };
  const std::string unshownWithoutText =
      CMap("1 begincodespacerange<00><FF>endcodespacerange 2 beginbfchar<41><0041><42><FFFE>endbfchar");
  // A private-use character in marked content of an element with ActualText; objects 10 and 11 are the tree.
  const auto tagged = [&](const std::string& page, const std::string& parentTree) {
    CSample sample = mapped(ePDFA2a, ToUnicode("E000"), "/P<</MCID 0>>BDC(A)Tj EMC");
    sample.catalog = "/StructTreeRoot 10 0 R";
    sample.page = page;
    sample.objects.push_back("<</Type/StructTreeRoot/K 11 0 R/ParentTree<</Nums[" + parentTree + "]>>>>");
    sample.objects.push_back("<</Type/StructElem/S/P/P 10 0 R/Pg 5 0 R/K 0/ActualText(a)>>");
    return sample;
  };
  // Invisible text, which needs no program.
  const auto withoutProgram = [](std::string entries, std::string text = "3 Tr(A)Tj") {
    return Type1({.compliance = ePDFA2u,
                  .font = std::move(entries),
                  .descriptor = "/FontFile3 99 0 R",
                  .text = std::move(text)});
  };
  const auto ofCollection = [](TPDFCompliance compliance, std::string_view ordering,
                               std::string_view cmap = "Identity-H", std::string text = "<0001>Tj") {
    // Every CID that these CMaps give the ASCII letters shows the program's first glyph.
    std::string glyphs;
    for (int cid = 0; cid < 1000; ++cid) glyphs += std::string("\0\1", 2);
    CSample sample = Type0({.compliance = compliance, .text = std::move(text), .more = {Stream("", glyphs)}});
    std::string& font = sample.objects[0];
    const auto replace = [&font](std::string_view from, const std::string& to) {
      font.replace(font.find(from), from.size(), to);
    };
    replace("/Ordering(Identity)/Supplement 1", "/Ordering(" + std::string(ordering) + ")/Supplement 0");
    replace("/Encoding/Identity-H", "/Encoding/" + std::string(cmap));
    if (cmap != "Identity-H") replace("/CIDToGIDMap/Identity", "/CIDToGIDMap 9 0 R");
    return sample;
  };
  // Under an embedded CMap that leads two-byte codes to CIDs of Adobe-GB1, as GB-EUC-V leads them.
  const auto underEmbeddedCMap = [&ofCollection](TPDFCompliance compliance) {
    CSample sample = ofCollection(compliance, "GB1", "GB-EUC-V", "<D6D0A1A3>Tj");
    std::string& font = sample.objects[0];
    const std::string_view name = "/Encoding/GB-EUC-V";
    font.replace(font.find(name), name.size(), "/Encoding 10 0 R");
    const std::string info = "/CIDSystemInfo<</Registry(Adobe)/Ordering(GB1)/Supplement 0>>";
    sample.objects.push_back(Stream("/Type/CMap/CMapName/C" + info,
                                    "/CIDInit/ProcSet findresource begin 12 dict begin begincmap " + info +
                                        "def/CMapName/C def 1 begincodespacerange<0000><FFFF>endcodespacerange "
                                        "2 begincidchar<A1A3>574<D6D0>600 endcidchar endcmap CMapName currentdict"
                                        "/CMap defineresource pop end end"));
    return sample;
  };
  ExpectCases({
      {"not needed", TrueType({.compliance = ePDFA2u})},
      {"needed", Type0({.compliance = ePDFA2u}), {{PDF_W_KEYREQ, "ToUnicode"}}, Unicode},
      // ISO 19005-2, 6.2.11.7.2 leaves Adobe-Japan1 out of the collections that ISO 19005-1, 6.3.8 lets go without.
      {"collection whose CIDs readers take to Unicode", ofCollection(ePDFA2u, "Korea1")},
      {"Adobe-Japan1", ofCollection(ePDFA2u, "Japan1"), {{PDF_W_KEYREQ, "ToUnicode"}}, Unicode},
      {"Adobe-Japan1 in part 3", ofCollection(ePDFA3a, "Japan1"), {{PDF_W_KEYREQ, "ToUnicode"}}, Unicode},
      {"Adobe-Japan1 in part 1", ofCollection(ePDFA1a, "Japan1")},
      {"collection under Identity-V", ofCollection(ePDFA2u, "GB1", "Identity-V")},
      // Validators take the text of codes under a CMap of their own code-to-CID map from a map alone.
      {"GB-EUC-H", ofCollection(ePDFA2u, "GB1", "GB-EUC-H", "<41>Tj"), {{PDF_W_KEYREQ, "ToUnicode"}}, Unicode},
      {"KSCms-UHC-H", ofCollection(ePDFA3a, "Korea1", "KSCms-UHC-H", "<41>Tj"), {{PDF_W_KEYREQ, "ToUnicode"}}, Unicode},
      {"UniKS-UCS2-H",
       ofCollection(ePDFA2u, "Korea1", "UniKS-UCS2-H", "<0041>Tj"),
       {{PDF_W_KEYREQ, "ToUnicode"}},
       Unicode},
      // PDF/A-1 also asks for the CMap to be embedded.
      {"UniCNS-UCS2-H in part 1",
       ofCollection(ePDFA1a, "CNS1", "UniCNS-UCS2-H", "<0041>Tj"),
       {{PDF_E_CMAPEMB, "UniCNS-UCS2-H"}, {PDF_W_KEYREQ, "ToUnicode"}},
       TIssues{Fonts, Unicode}},
      {"90ms-RKSJ-H in part 1",
       ofCollection(ePDFA1a, "Japan1", "90ms-RKSJ-H", "<41>Tj"),
       {{PDF_E_CMAPEMB, "90ms-RKSJ-H"}, {PDF_W_KEYREQ, "ToUnicode"}},
       TIssues{Fonts, Unicode}},
      {"GB-EUC-H at level B", ofCollection(ePDFA2b, "GB1", "GB-EUC-H", "<41>Tj")},
      {"embedded CMap", underEmbeddedCMap(ePDFA2u), {{PDF_W_KEYREQ, "ToUnicode"}}, Unicode},
      {"embedded CMap at level B", underEmbeddedCMap(ePDFA2b)},
      {"standard encoding", Type1({.compliance = ePDFA2u})},
      {"program's own encoding with listed names", Type1({.compliance = ePDFA2u, .font = "/Encoding 99 0 R"})},
      {"program's own encoding with listed names in part 1",
       Type1({.compliance = ePDFA1a, .font = "/Encoding 99 0 R"})},
      {"program's own name that is not listed",
       Type1({.compliance = ePDFA2u, .font = "/Encoding 99 0 R", .file = ownNames, .text = "(AB)Tj"}),
       {{PDF_W_KEYREQ, "ToUnicode"}},
       Unicode},
      // Without the program, only the standard 14 have a built-in encoding that readers know.
      {"built-in encoding of no program", withoutProgram("/Encoding 99 0 R"), {{PDF_W_KEYREQ, "ToUnicode"}}, Unicode},
      {"built-in encoding of a standard font without its program",
       withoutProgram("/Encoding 99 0 R/BaseFont/Helvetica/FontDescriptor 99 0 R")},
      // A descriptor makes it a font of its own, and Symbol's built-in encoding is none that ISO 19005-2 names
      // (veraPDF reports 6.2.11.7.2-1 for both).
      {"built-in encoding of a standard font with a descriptor but no program",
       withoutProgram("/Encoding 99 0 R/BaseFont/Helvetica"),
       {{PDF_W_KEYREQ, "ToUnicode"}},
       Unicode},
      {"built-in encoding of Symbol without its program",
       withoutProgram("/Encoding 99 0 R/BaseFont/Symbol/FontDescriptor 99 0 R", "3 Tr(a)Tj"),
       {{PDF_W_KEYREQ, "ToUnicode"}},
       Unicode},
      // Its names are in neither set of ISO 32000-1, Annex D.
      {"built-in encoding of ZapfDingbats without its program",
       withoutProgram("/Encoding 99 0 R/BaseFont/ZapfDingbats", "3 Tr(a)Tj"),
       {{PDF_W_KEYREQ, "ToUnicode"}},
       Unicode},
      {"built-in encoding of a standard font's alias without its program",
       withoutProgram("/Encoding 99 0 R/BaseFont/ABCDEF+Helvetica"),
       {{PDF_W_KEYREQ, "ToUnicode"}},
       Unicode},
      {"Differences without a base or a program",
       withoutProgram("/Encoding<</Differences[65/A]>>", "3 Tr(AB)Tj"),
       {{PDF_W_KEYREQ, "ToUnicode"}},
       Unicode},
      {"Differences naming every code without a program",
       withoutProgram("/Encoding<</Differences[65/A/B]>>", "3 Tr(AB)Tj")},
      {"program's own names of other codes",
       Type1({.compliance = ePDFA2u, .font = "/Encoding 99 0 R", .file = ownNames})},
      {"second code of a glyph",
       Type1({.compliance = ePDFA2u, .font = "/Encoding 99 0 R", .file = secondCode, .text = "(C)Tj"}),
       {{PDF_W_KEYREQ, "ToUnicode"}},
       Unicode},
      {"glyph with one code",
       Type1({.compliance = ePDFA2u, .font = "/Encoding 99 0 R", .file = secondCode, .text = "(B)Tj"})},
      // veraPDF gives code 0 no text from the names of a Type 1 program (6.2.11.7.2-1), but does from a CFF program.
      {"code 0 of the program's own encoding",
       showingCodeZero("/Encoding 99 0 R"),
       {{PDF_W_KEYREQ, "ToUnicode"}},
       Unicode},
      {"code 0 that Differences without a base leave to the program",
       showingCodeZero("/Encoding<</Differences[65/A]>>"),
       {{PDF_W_KEYREQ, "ToUnicode"}},
       Unicode},
      {"code 0 named by Differences", showingCodeZero("/Encoding<</Differences[0/minus]>>")},
      {"code 0 of the program's own encoding unshown", showingCodeZero("/Encoding 99 0 R", "(A)Tj")},
      {"code 0 of a CFF program's own encoding", Type1({.compliance = ePDFA2u,
                                                        .font = "/Encoding 99 0 R" + widthsFromZero(500),
                                                        .file = cffCodeZero,
                                                        .text = "<0041>Tj"})},
      {"second code named by Differences",
       Type1({.compliance = ePDFA2u, .font = "/Encoding<</Differences[67/A]>>", .file = secondCode, .text = "(C)Tj"})},
      {"sound", mapped(ePDFA2u, ToUnicode("E000"))},
      {"gap", mapped(ePDFA2u, ToUnicode("0041"), "(AB)Tj"), {{PDF_W_NOUNICODE, "66"}}, Unicode},
      // Text at size 0 paints nothing, yet readers extract it.
      {"gap at size 0", mapped(ePDFA2u, ToUnicode("0041"), "/F 0 Tf(AB)Tj"), {{PDF_W_NOUNICODE, "66"}}, Unicode},
      // An empty text leaves a code's text to its neighbour's entry, as shaping producers write clusters.
      {"empty text beside the cluster's",
       mapped(ePDFA2u,
              CMap("1 begincodespacerange<00><FF>endcodespacerange 2 beginbfchar<41><00410042><42><>endbfchar"),
              "(AB)Tj")},
      // Some readers take the empty text of a range for no mapping at all.
      {"empty text of a range",
       mapped(ePDFA2u,
              CMap("1 begincodespacerange<00><FF>endcodespacerange 1 beginbfchar<41><00410042>endbfchar "
                   "1 beginbfrange<42><42><>endbfrange"),
              "(AB)Tj"),
       {{PDF_W_NOUNICODE, "66"}},
       Unicode},
      {"empty text and a gap",
       mapped(ePDFA2a, CMap("1 begincodespacerange<00><FF>endcodespacerange 1 beginbfchar<42><>endbfchar"), "(AB)Tj"),
       {{PDF_W_NOUNICODE, "65"}},
       Unicode},
      {"byte order mark",
       mapped(ePDFA2u, ToUnicode("FEFF")),
       {{PDF_E_VALREQ, "ToUnicode"}, {PDF_W_NOUNICODE, "65"}},
       Unicode},
      {"no text that a later entry overrides",
       mapped(ePDFA2u, CMap("1 begincodespacerange<00><FF>endcodespacerange 1 beginbfchar<41><0000>endbfchar "
                            "1 beginbfrange<41><41><0041>endbfrange")),
       {{PDF_E_VALREQ, "ToUnicode"}},
       Unicode},
      {"private use", mapped(ePDFA2a, ToUnicode("DBC0DC00")), {{PDF_W_ACTUALTEXT, "65"}}, Unicode},
      {"actual text", mapped(ePDFA2a, ToUnicode("E000"), "/Span<</ActualText(a)>>BDC(A)Tj EMC")},
      {"actual text of the element", tagged("/StructParents 0", "0[11 0 R]"), {}, {}, TMode::Conversion},
      // Readers take the element's text only through the ParentTree, so an element that merely lists the content
      // gives it none.
      {"actual text of an element that the ParentTree does not give",
       tagged("", ""),
       {{PDF_W_ACTUALTEXT, "65"}},
       Unicode,
       TMode::Conversion},
      {"actual text of an element under another key",
       tagged("/StructParents 1", "0[11 0 R]"),
       {{SVAL_W_INVSTRUCTPARENT, "1"}, {PDF_W_ACTUALTEXT, "65"}},
       TIssues{Unicode, Structure},
       TMode::Conversion},
      {"no CMap", mapped(ePDFA2b, Stream("", "junk")), {{SVAL_E_VALREQ, "ToUnicode"}}, Unicode, TMode::Conversion},
      // ISO 19005-2, 6.2.11.7.2 binds levels A and U alone: below them a code may have no text.
      {"no text below level U", mapped(ePDFA2b, ToUnicode("FEFF")), {}, {}, TMode::Conversion},
      // PDF/A-1 asks for the text of the codes shown, and has no rule on the values of the map as such.
      {"no text at part 1", mapped(ePDFA1a, ToUnicode("FFFE")), {{PDF_W_NOUNICODE, "65"}}, Unicode},
      {"no text for a code not shown at part 1", mapped(ePDFA1a, unshownWithoutText)},
      {"no text for a code not shown", mapped(ePDFA2u, unshownWithoutText), {{PDF_E_VALREQ, "ToUnicode"}}, Unicode},
      {"a unit without text beside others",
       mapped(ePDFA2u, ToUnicode("00410000")),
       {{PDF_E_VALREQ, "ToUnicode"}},
       Unicode},
      // The conversion writes such a map anew all the same.
      {"a unit without text beside others at part 1", mapped(ePDFA1a, ToUnicode("00410000"))},
      {"a unit without text beside others at part 1 in a conversion",
       mapped(ePDFA1a, ToUnicode("00410000")),
       {{SVAL_W_NOTMARKED}, {SVAL_E_VALREQ, "ToUnicode"}},
       TIssues{Unicode, Structure},
       TMode::Conversion},
      {"miscounted",
       mapped(ePDFA2u, CMap("1 begincodespacerange<00><FF>endcodespacerange 2 beginbfchar<41><0041>endbfchar")),
       {{PDF_E_VALREQ, "ToUnicode"}},
       Unicode},
      {"stray delimiter",
       mapped(ePDFA2u,
              CMap("/X /Y> def 1 begincodespacerange<00><FF>endcodespacerange 1 beginbfchar<41><0041>endbfchar")),
       {{PDF_E_VALREQ, "ToUnicode"}},
       Unicode},
      {"mappings left to a CMap outside the file",
       mapped(ePDFA2u, CMap("/Adobe-Korea1-UCS2 usecmap 1 begincodespacerange<00><FF>endcodespacerange")),
       {{PDF_E_VALREQ, "ToUnicode"}},
       Unicode},
  });
}

TEST(FontRules, SubsetsListTheirGlyphs) {
  const std::string tagged = "/BaseFont/ABCDEF+F";
  const auto withCharSet = [&](TPDFCompliance compliance, std::string entry) {
    return Type1({.compliance = compliance, .font = tagged, .descriptor = std::move(entry)});
  };
  const auto withCIDSet = [&](const std::string& bits, TPDFCompliance compliance = ePDFA2b) {
    return Type0({.compliance = compliance, .descriptor = "/CIDSet 9 0 R", .more = {Stream("", bits)}}, tagged);
  };
  // CIDs 0 to 2 in both: glyphs 0 to 2 by the map, and the CIDs of the charset.
  const auto withMappedCIDSet = [&](const std::string& bits, std::string map = std::string("\0\0\0\1\0\2", 6)) {
    return Type0({.descriptor = "/CIDSet 9 0 R", .more = {Stream("", bits), Stream("", std::move(map))}},
                 tagged + "/CIDToGIDMap 10 0 R");
  };
  // A second font G over the descriptor: by default its map, a stream, reaches CID 3 and it shows that CID, while the
  // map of the first ends before it.
  const std::string toCID3("\0\0\0\1\0\2\0\1", 8);
  const auto withSharedCIDSet = [&](TPDFCompliance compliance, std::string_view otherMap = "11 0 R",
                                    const std::string& map = std::string("\0\0\0\1\0\2", 6),
                                    std::string_view shown = "<0003>") {
    CSample sample = withMappedCIDSet("\xF0", map);
    sample.compliance = compliance;
    sample.objects.push_back(Stream("", toCID3));
    sample.objects.push_back(
        "<</Type/Font/Subtype/Type0/BaseFont/ABCDEF+F/Encoding/Identity-H/DescendantFonts[<</Type/Font"
        "/Subtype/CIDFontType2/BaseFont/ABCDEF+F/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 1>>"
        "/FontDescriptor 7 0 R/DW 500/CIDToGIDMap " +
        std::string(otherMap) + ">>]>>");
    sample.resources.replace(sample.resources.find("/F 6 0 R"), 8, "/F 6 0 R/G 12 0 R");
    sample.content += " BT/G 9 Tf" + std::string(shown) + "Tj ET";
    return sample;
  };
  const auto withCFFCIDSet = [&](const std::string& bits, const CFontSample& sample = {.text = "<0001>Tj"}) {
    CFontSample withSet = sample;
    withSet.descriptor = "/CIDSet 9 0 R";
    if (withSet.file.empty()) withSet.file = CIDKeyedCFFFile();
    withSet.more = {Stream("", bits)};
    return Showing(withSet,
                   "/Subtype/Type0/Encoding/Identity-H/DescendantFonts[<</Type/Font/Subtype/CIDFontType0" + tagged +
                       "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 1>>/FontDescriptor 7 0 R"
                       "/DW 500>>]",
                   "/FontFile3 8 0 R");
  };
  const CFontSample nameKeyed = {.file = CFFFile("CIDFontType0C"), .text = "<0001>Tj"};
  // Invisible text shows CID 2, which the charset lacks.
  const CFontSample gapShown = {
      .compliance = ePDFA1b, .file = CIDKeyedCFFFileWithAGap(), .text = "<0001 0003>Tj 3 Tr<0002>Tj"};
  // Invisible text shows CID 2, which the map leads beyond the glyphs.
  const auto showingCIDBeyondTheGlyphs = [&](const std::string& bits) {
    CSample sample = withMappedCIDSet(bits, std::string("\0\0\0\1\0\x09", 6));
    sample.compliance = ePDFA1b;
    sample.content += " BT/F 9 Tf 3 Tr<0002>Tj ET";
    return sample;
  };
  ExpectCases({
      {"no CharSet", withCharSet(ePDFA1b, ""), {{PDF_E_KEYREQ, "CharSet"}}, Fonts},
      {"no CharSet in part 2", withCharSet(ePDFA2b, "")},
      {"no CharSet without a program",
       Showing({.compliance = ePDFA1b, .font = tagged, .text = "3 Tr(A)Tj"}, "/Subtype/Type1" + kSimple + kWinAnsi, ""),
       {{PDF_E_KEYREQ, "CharSet"}},
       Fonts},
      {"unlisted glyph", withCharSet(ePDFA1b, "/CharSet(/A)"), {{PDF_W_CHARSETM, "'B'"}}, Fonts},
      {"surplus name", withCharSet(ePDFA2b, "/CharSet(/A/B/C)"), {{PDF_W_CHARSETE, "'C'"}}, Fonts},
      {"surplus name in part 1", withCharSet(ePDFA1b, "/CharSet(/A/B/C)")},
      // From part 2 on every CharSet or CIDSet present lists the glyphs of its program; part 1 asks it of subsets.
      {"untagged, unlisted glyph",
       Type1({.compliance = ePDFA2b, .descriptor = "/CharSet(/A)"}),
       {{PDF_W_CHARSETM, "'B'"}},
       Fonts},
      {"untagged, surplus name",
       Type1({.compliance = ePDFA3b, .descriptor = "/CharSet(/A/B/C)"}),
       {{PDF_W_CHARSETE, "'C'"}},
       Fonts},
      {"untagged in part 1", Type1({.compliance = ePDFA1b, .descriptor = "/CharSet(/A)"})},
      {"untagged, listing its glyphs", Type1({.compliance = ePDFA2b, .descriptor = "/CharSet(/A/B)"})},
      {"untagged CIDSet leaving out an unshown glyph",
       Type0({.compliance = ePDFA2b, .descriptor = "/CIDSet 9 0 R", .more = {Stream("", "\xC0")}}),
       {{PDF_W_CIDSETVAL, "CID 2 "}},
       Fonts},
      {"untagged CIDSet in part 1",
       Type0({.compliance = ePDFA1b, .descriptor = "/CIDSet 9 0 R", .more = {Stream("", "\x80")}})},
      {"untagged CIDSet", Type0({.compliance = ePDFA3b, .descriptor = "/CIDSet 9 0 R", .more = {Stream("", "\xE0")}})},
      {"no CIDSet", Type0({.compliance = ePDFA1b}, tagged), {{PDF_E_KEYREQ, "CIDSet"}}, Fonts},
      {"no CIDSet without a program",
       Showing({.compliance = ePDFA1b, .text = "3 Tr<0001>Tj"},
               "/Subtype/Type0/Encoding/Identity-H/DescendantFonts[<</Type/Font/Subtype/CIDFontType2" + tagged +
                   "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 1>>/FontDescriptor 7 0 R/DW 500>>]",
               ""),
       {{PDF_E_KEYREQ, "CIDSet"}},
       Fonts},
      {"CIDSet", withCIDSet("\xE0")},
      {"empty CIDSet",
       withCIDSet(""),
       {{PDF_W_CIDSETVAL, "CID 0 "}, {PDF_W_CIDSETVAL, "CID 1 "}, {PDF_W_CIDSETVAL, "CID 2 "}},
       Fonts},
      // From part 2 on, each glyph number of a TrueType program is a glyph present in it, shown or not; part 1 asks
      // only for the glyphs that the text uses, which are all that a subset that keeps its numbers tells.
      {"CIDSet leaving out an unshown glyph", withCIDSet("\xC0"), {{PDF_W_CIDSETVAL, "CID 2 "}}, Fonts},
      {"CIDSet leaving out an unshown glyph in part 1", withCIDSet("\xC0", ePDFA1b)},
      {"CIDSet listing CIDs past the font",
       withCIDSet(std::string("\xE0\0\0\x01", 4)),
       {{PDF_W_CIDSETVAL, "31"}},
       Fonts},
      // Past the font each listed CID is found, wherever in its byte, after bytes of zeros and up to the last CID
      // there can be; bytes past that one hold no CID.
      {"CIDSet listing the first CID of a byte past the font",
       withCIDSet(std::string("\xE0\0\x80", 3)),
       {{PDF_W_CIDSETVAL, "CID 16 "}},
       Fonts},
      {"CIDSet of zeros listing CIDs in the byte after the font's",
       withCIDSet(std::string("\0\xC0", 2)),
       {{PDF_W_CIDSETVAL, "CID 0 "},
        {PDF_W_CIDSETVAL, "CID 1 "},
        {PDF_W_CIDSETVAL, "CID 2 "},
        {PDF_W_CIDSETVAL, "CID 8 "},
        {PDF_W_CIDSETVAL, "CID 9 "}},
       Fonts},
      {"CIDSet listing the last CID",
       withCIDSet("\xE0" + std::string(8190, '\0') + "\x01"),
       {{PDF_W_CIDSETVAL, "CID 65535 "}},
       Fonts},
      {"CIDSet longer than the CIDs there can be", withCIDSet("\xE0" + std::string(8191, '\0') + "\xFF")},
      {"CIDSet listing the CIDs of a CIDToGIDMap", withMappedCIDSet("\xE0")},
      // The map tells what the program holds: no CID past its end, nor one led beyond the glyphs, and every CID that
      // it leads to a glyph, used or not, .notdef too.
      {"CIDSet listing a CID past a CIDToGIDMap", withMappedCIDSet("\xF0"), {{PDF_W_CIDSETVAL, "3"}}, Fonts},
      {"CIDSet listing a CID that a CIDToGIDMap leads beyond the glyphs",
       withMappedCIDSet("\xE0", std::string("\0\0\0\1\0\x09", 6)),
       {{PDF_W_CIDSETVAL, "2"}},
       Fonts},
      {"CIDSet leaving out a CID that a CIDToGIDMap leads beyond the glyphs",
       withMappedCIDSet("\xC0", std::string("\0\0\0\1\0\x09", 6))},
      {"CIDSet leaving out a shown CID that a CIDToGIDMap leads beyond the glyphs", showingCIDBeyondTheGlyphs("\xC0")},
      {"CIDSet listing a shown CID that a CIDToGIDMap leads beyond the glyphs",
       showingCIDBeyondTheGlyphs("\xE0"),
       {{PDF_W_CIDSETVAL, "2"}},
       Fonts},
      {"CIDSet leaving out an unused CID that a CIDToGIDMap leads to .notdef",
       withMappedCIDSet("\xE0", std::string("\0\0\0\1\0\2\0\0", 8)),
       {{PDF_W_CIDSETVAL, "3"}},
       Fonts},
      {"CIDSet listing an unused CID that a CIDToGIDMap leads to .notdef",
       withMappedCIDSet("\xF0", std::string("\0\0\0\1\0\2\0\0", 8))},
      // The set holds for each font that shares it, and none can hold for both.
      {"CIDSet shared by fonts whose maps end apart", withSharedCIDSet(ePDFA2b), {{PDF_W_CIDSETVAL, "3"}}, Fonts},
      {"CIDSet shared by fonts whose maps end apart in part 1",
       withSharedCIDSet(ePDFA1b),
       {{PDF_W_CIDSETVAL, "3"}},
       Fonts},
      {"CIDSet shared by fonts whose maps end apart outside PDF/A", withSharedCIDSet(ePDF17)},
      // Taking CIDs for glyph numbers, G has no glyph for CID 3, which the map of the first leads to a glyph.
      {"CIDSet shared with a font that shows CIDs as glyph numbers",
       withSharedCIDSet(ePDFA2b, "/Identity", toCID3, "<0002>"),
       {{PDF_W_CIDSETVAL, "3"}},
       Fonts},
      {"CIDSet listing the CIDs of a CFF program", withCFFCIDSet("\xE0")},
      // .notdef is present in every program, used or not.
      {"CIDSet leaving out CID 0", withCIDSet("\x60"), {{PDF_W_CIDSETVAL, "CID 0 "}}, Fonts},
      {"CIDSet leaving out CID 0 of a CIDToGIDMap", withMappedCIDSet("\x60"), {{PDF_W_CIDSETVAL, "CID 0 "}}, Fonts},
      {"CIDSet leaving out CID 0 of a CFF program", withCFFCIDSet("\x60"), {{PDF_W_CIDSETVAL, "CID 0 "}}, Fonts},
      {"CIDSet leaving out a CID 0 that a CIDToGIDMap leads beyond the glyphs",
       withMappedCIDSet("\x60", std::string("\0\x09\0\1\0\2", 6))},
      {"CIDSet listing a CID that a CFF program lacks", withCFFCIDSet("\xF0"), {{PDF_W_CIDSETVAL, "3"}}, Fonts},
      // The CIDs of a program without CIDFont operators are its glyph numbers, shown or not, for the set. The text
      // rules find no glyph for CID 1, which no glyph name of the charset has as its string number.
      {"CIDSet listing the glyphs of a name-keyed CFF program",
       withCFFCIDSet("\xE0", nameKeyed),
       {{PDF_E_GLYPHMISSING, "character 1 "}},
       Fonts},
      {"CIDSet leaving out an unshown glyph of a name-keyed CFF program",
       withCFFCIDSet("\xC0", nameKeyed),
       {{PDF_E_GLYPHMISSING, "character 1 "}, {PDF_W_CIDSETVAL, "CID 2 "}},
       Fonts},
      // A CID that the charset lacks is drawn as .notdef, and is none that the program holds, shown or not.
      {"CIDSet leaving out a shown CID that a CFF charset lacks", withCFFCIDSet("\xD0", gapShown)},
      {"CIDSet listing a shown CID that a CFF charset lacks",
       withCFFCIDSet("\xF0", gapShown),
       {{PDF_W_CIDSETVAL, "CID 2 "}},
       Fonts},
      {"CIDSet leaving out a CID of a CFF charset past its gap",
       withCFFCIDSet("\xC0", gapShown),
       {{PDF_W_CIDSETVAL, "CID 3 "}},
       Fonts},
  });
}

TEST(FontRules, FlagsTellTheConverterWhatToRepair) {
  constexpr uint32_t kShown = FontFlagChecked | FontFlagShownText | FontFlagVisibleText;
  const std::pair<CSample, uint32_t> cases[] = {
      {TrueType({}), kShown},
      {TrueType({.text = "3 Tr(A)Tj"}), FontFlagChecked | FontFlagShownText},
      {TrueType({.text = "7 Tr(A)Tj"}), kShown | FontFlagClipText},
      {Type1({.text = "(C)Tj"}), kShown | FontFlagGlyphMissing},
      {Type1({.font = "/Encoding/StandardEncoding/Widths[9]"}),
       kShown | FontFlagEncodingDefect | FontFlagWidthMismatch},
      {Type1({.font = "/BaseFont/Symbol/Widths 99 0 R"}), kShown | FontFlagWidthMismatch},
      {TrueType({.font = "/Widths[500 500 500 500]"}), kShown | FontFlagWidthMismatch},
      {Type1({.descriptor = "/FontFile3 99 0 R"}), kShown | FontFlagNoGlyphMap},
      {Type1({.file = CFFFile("Odd")}), kShown | FontFlagProgramMismatch},
      {Type1({.file = OpenTypeFile("glyf")}), kShown | FontFlagProgramMismatch},
      {Type1({.file = OpenTypeFile("cff")}), kShown},
      {Type1({.font = "/Subtype/MMType1", .file = OpenTypeFile("cff")}), kShown | FontFlagProgramMismatch},
      {Type1({.font = "/ToUnicode 9 0 R", .more = {ToUnicode("0000")}}), kShown | FontFlagUnicodeMissing},
      {Type1({.compliance = ePDFA2u, .font = "/ToUnicode 9 0 R", .more = {ToUnicode("0000")}}),
       kShown | FontFlagUnicodeMissing | FontFlagToUnicodeDefect},
      {Type0({}), kShown | FontFlagNeedsToUnicode},
  };
  for (const auto& [sample, flags] : cases) EXPECT_EQ(FlagsAfterConversionAnalysis(sample), flags) << sample.objects[0];
}

TEST(FontRules, AnOrganisationMayForbidEmbedding) {
  COrganisationProfile profile;
  profile.fontEmbedding = TFontEmbedding::Forbidden;
  for (const bool isExempt : {false, true}) {
    if (isExempt) profile.exemptFonts = {u"F"};
    CValidation validation;
    validation.validator.SetOrganisationProfile(&profile);
    EXPECT_EQ(validation.Run(TrueType({.font = "/BaseFont/ABCDEF+F"})), isExempt);
    if (!isExempt) ExpectFindings(validation, {{CHK_E_FNTEMB, "not "}});
  }
}

}  // namespace
}  // namespace PDF::Test
