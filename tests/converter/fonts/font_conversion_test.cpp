// SPDX-License-Identifier: Apache-2.0
// Whole conversions of one line of text. The converter's own post-analysis judges conformance, poppler the looks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/byte_reader.h"
#include "base/unicode.h"
#include "converter/conversion_fixture.h"
#include "converter/file_converter.h"
#include "fonts/formats/charstring_fixtures.h"
#include "fonts/installed/installed_font_collection.h"
#include "fonts/installed/library.h"
#include "fonts/programs/type1_program.h"
#include "fonts/programs/type1c_program.h"
#include "streams/filters/ascii85.h"
#include "streams/filters/flate.h"
#include "streams/memory_stream.h"
#include "streams/stream_error_handler.h"
#include "support/command.h"
#include "support/files.h"
#include "support/judges.h"
#include "support/pdf_builder.h"
#include "support/text_cases.h"

namespace PDF {
namespace {

using testing::AllOf;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

constexpr char kTrueType[] = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
constexpr char kType1[] = "/usr/share/fonts/X11/Type1/NimbusMonoPS-Regular.pfb";
constexpr char kOpenType[] = "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf";

// Where the maxp table of a TrueType program begins, by its record in the table directory, which gives the table's
// tag, its checksum and then its offset; npos where the program has none.
size_t MaxpOffset(const std::string& program) {
  constexpr std::string_view kTag = "maxp";
  constexpr size_t kChecksumSize = 4;
  const size_t record = program.find(kTag);
  if (record == std::string::npos) return std::string::npos;
  ZEB::CByteReader reader(Support::Bytes(program));
  reader.Seek(record + kTag.size() + kChecksumSize);
  const uint32_t offset = reader.ReadUInt32();
  return reader.HasFailed() ? std::string::npos : offset;
}

constexpr int kSymbolic = 4;
constexpr int kNonsymbolic = 32;
constexpr TPDFCompliance kTargets[] = {ePDFA1b, ePDFA2b, ePDFA2u};

int Count(std::string_view text, std::string_view part) {
  int count = 0;
  for (size_t at = text.find(part); at != text.npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The leftmost column that holds a dark pixel; the width where none does.
int FirstInkedColumn(const Support::PageImage& image) {
  for (int x = 0; x < image.width; ++x) {
    for (int y = 0; y < image.height; ++y) {
      if (image.At(x, y).green < 128) return x;
    }
  }
  return image.width;
}

std::string Repeat(const std::string& text, int count) {
  std::string result;
  while (count-- > 0) result += text;
  return result;
}

std::string Widths(int width) {
  std::string text = "/FirstChar 0/LastChar 255/Widths[";
  for (int code = 0; code < 256; ++code) text += std::to_string(width) + ' ';
  return text + ']';
}

enum class TKeying { ByName, ByCID };

// The Type 1 program as a CFF program, name-keyed or with its glyph numbers for CIDs; empty if it cannot be made.
std::string ConvertedToCFF(const char* path, TKeying keying) {
  ZEB::CMemoryStream input(Support::ReadFile(path));
  const std::unique_ptr<CFontProgram> read = CFontProgram::Create(input);
  const auto* type1 = dynamic_cast<CFontProgramType1*>(read.get());
  const std::unique_ptr<CFontProgramType1C> cff =
      type1 ? CFontProgramType1C::CreateFromType1(type1->GetType1()) : nullptr;
  if (!cff) return {};
  if (keying == TKeying::ByCID) cff->ConvertToCIDKeyed();
  const auto output = ZEB::MakeObject<ZEB::CMemoryStream>();
  return cff->Write(*output) ? Support::Text(output->GetBytes()) : std::string();
}

std::string CIDKeyedCFF(const char* path) { return ConvertedToCFF(path, TKeying::ByCID); }

// The Type 1 program as a CFF program whose own encoding gives these codes and no others.
std::string CFFWithEncoding(const char* path, const std::vector<std::pair<uint8_t, std::string_view>>& codes) {
  ZEB::CMemoryStream input(Support::ReadFile(path));
  const std::unique_ptr<CFontProgram> read = CFontProgram::Create(input);
  const auto* type1 = dynamic_cast<CFontProgramType1*>(read.get());
  const std::unique_ptr<CFontProgramType1C> cff =
      type1 ? CFontProgramType1C::CreateFromType1(type1->GetType1()) : nullptr;
  std::vector<std::string_view> names(256);
  for (const auto& [code, name] : codes) names[code] = name;
  if (!cff || !cff->SetEncoding(names)) return {};
  const auto output = ZEB::MakeObject<ZEB::CMemoryStream>();
  return cff->Write(*output) ? Support::Text(output->GetBytes()) : std::string();
}

// The Type 1 program with its own encoding giving these codes and no others.
std::string Type1WithEncoding(const char* path, const std::vector<std::pair<uint8_t, std::string_view>>& codes) {
  ZEB::CMemoryStream input(Support::ReadFile(path));
  const std::unique_ptr<CFontProgram> read = CFontProgram::Create(input);
  auto* type1 = dynamic_cast<CFontProgramType1*>(read.get());
  std::vector<std::string_view> names(256);
  for (const auto& [code, name] : codes) names[code] = name;
  if (!type1 || !type1->SetEncoding(names)) return {};
  const auto output = ZEB::MakeObject<ZEB::CMemoryStream>();
  return type1->Write(*output) ? Support::Text(output->GetBytes()) : std::string();
}

// A subset of the first face of Noto Sans CJK with these characters (a Python text literal), written by `write`,
// Python code that has `out` and `font`.
std::string NotoCJKSubset(const std::string& characters, const std::string& write) {
  return Support::OutputOf("/usr/bin/python3 -", R"(
import io, sys
from fontTools.ttLib import TTFont
from fontTools import subset
font = TTFont('/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc', fontNumber=0)
subsetter = subset.Subsetter()
subsetter.populate(text=)" + characters + R"()
subsetter.subset(font)
out = io.BytesIO()
)" + write + R"(
sys.stdout.buffer.write(out.getvalue())
)");
}

// An OpenType program with CID-keyed CFF outlines of two glyphs: 1 for U+4E2D, 2 for U+6587.
std::string CIDKeyedOpenTypeSubset() { return NotoCJKSubset(R"('\u4e2d\u6587')", "font.save(out)"); }

// The bare CID-keyed CFF outlines of the characters of "\uD55C\uAD6D\uC5B4\uC2DC\uD5D8ABC", at the CIDs 58199, 47976,
// 54191, 53463, 58323, 34, 35 and 36.
std::string CIDKeyedCFFSubset() {
  return NotoCJKSubset(R"('\ud55c\uad6d\uc5b4\uc2dc\ud5d8ABC')", "font['CFF '].cff.compile(out, font)");
}

// The sfnt program at `path` as the lines of Python in `statements` change it, which see it as `font` and have io,
// struct, sys, TTFont, subset and CmapSubtable at hand.
std::string EditedProgram(const std::string& statements, const char* path = kTrueType) {
  return Support::OutputOf("/usr/bin/python3 -", R"(
import io, struct, sys
from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
font = TTFont(')" + std::string(path) + R"(')
)" + statements + R"(
out = io.BytesIO(); font.save(out); sys.stdout.buffer.write(out.getvalue())
)");
}

// A TrueType program with only the glyph .notdef and that of the space, as invisible text layers embed.
std::string TrueTypeOfNoLetters() {
  return EditedProgram(R"(
subsetter = subset.Subsetter()
subsetter.populate(text=' ')
subsetter.subset(font)
)");
}

// A subset of the TrueType program with the glyphs of "Plain" and the outline of .notdef, or an empty .notdef, without
// cmap and without glyph names, so that nothing in it leads a code or a character to a glyph.
std::string SubsetWithoutCMapAndNames(bool withNotdefOutline = true) {
  const std::string notdefOutline = withNotdefOutline ? "True" : "False";
  return EditedProgram(R"(
options = subset.Options()
options.notdef_outline = )" +
                       notdefOutline + R"(
subsetter = subset.Subsetter(options)
subsetter.populate(text='Plain')
subsetter.subset(font)
del font['cmap']
font['post'].formatType = 3.0
)");
}

// The TrueType program of the face with this one cmap subtable, a Python expression that may use subtable(platform,
// encoding, format, mapping) and letters, the glyph of each character of ASCII and of "é".
std::string TrueTypeWithOnlySubtable(const std::string& expression, const char* path = kTrueType,
                                     const std::string& statements = {}) {
  return EditedProgram(R"(
unicode = font.getBestCmap()
letters = {chr(u): unicode[u] for u in list(range(32, 127)) + [0xE9]}
def subtable(platform, encoding, format, mapping):
    table = CmapSubtable.newSubtable(format)
    table.platformID, table.platEncID, table.language, table.cmap = platform, encoding, 0, mapping
    return table
font['cmap'].tables = [)" + expression +
                           R"(]
)" + statements + R"(
)",
                       path);
}

class FontConversion : public testing::Test {
 protected:
  std::string Descriptor(int64_t flags, const std::string& key = {}, const char* path = nullptr) {
    return path ? DescriptorWith(flags, key, key == "FontFile3" ? "/Subtype/OpenType" : "", Support::ReadFile(path))
                : DescriptorWith(flags, {}, {}, {});
  }

  // With the program in a stream of that dictionary under the key, unless the key is empty.
  std::string DescriptorWith(int64_t flags, const std::string& key, const std::string& dictionary,
                             const std::string& program) {
    const std::string file = key.empty() ? "" : "/" + key + ' ' + pdf.AddStream(dictionary, program);
    return "/FontDescriptor " + pdf.Add("<</Type/FontDescriptor/FontName/Sample/FontBBox" + box + metrics + "/Flags " +
                                        std::to_string(flags) + file + ">>");
  }

  // The entries of a FontFile stream that give the lengths of the sections of a Type 1 program as last written, with a
  // clear text `growth` bytes longer.
  static std::string Type1Lengths(const PFB::CPFB& font, int64_t growth = 0) {
    return "/Length1 " + std::to_string(font.m_length1 + growth) + "/Length2 " + std::to_string(font.m_length2) +
           "/Length3 " + std::to_string(font.m_length3);
  }

  std::string Type0(const std::string& cmap, const std::string& ordering, const std::string& descendant) {
    return "/Subtype/Type0/BaseFont/Sample/Encoding/" + cmap + "/DescendantFonts[" +
           pdf.Add("<</Type/Font/CIDSystemInfo<</Registry(Adobe)/Ordering(" + ordering + ")/Supplement 2>>" +
                   descendant + ">>") +
           "]";
  }

  // Under Identity-H, with the TrueType program and these entries of the CIDFont.
  std::string IdentityTrueType(const std::string& entries, int flags) {
    return Type0("Identity-H", "Identity",
                 "/Subtype/CIDFontType2/BaseFont/Sample/DW 600" + entries + Descriptor(flags, "FontFile2", kTrueType));
  }

  std::string ToUnicode(const std::string& mappings) {
    return "/ToUnicode " +
           pdf.AddStream("",
                         "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def "
                         "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange " +
                             mappings +
                             " endbfrange endcmap CMapName currentdict /CMap "
                             "defineresource pop end end");
  }

  // A CMap stream, whose code-space ranges are those that the body begins with.
  std::string CMap(const std::string& dictionary, const std::string& body) {
    return pdf.AddStream(dictionary, "/CIDInit /ProcSet findresource begin 12 dict begin begincmap " + body +
                                         " endcmap CMapName currentdict /CMap defineresource pop end end");
  }

  void Show(const std::string& font, const std::string& text) {
    pdf.AddPage("BT /F 24 Tf 10 100 Td " + text + " Tj ET",
                "/Font<</F " + pdf.Add("<</Type/Font" + font + ">>") + ">>");
  }

  // "ABC" in a new document, by a Type 0 font over the sample TrueType program whose CIDFont has these W or W2
  // entries, written vertically for W2 unless the CMap is given.
  void ShowWithCIDMetrics(const std::string& entries, std::string cmap = {}) {
    pdf = Support::CPdfBuilder();
    if (cmap.empty()) cmap = entries.starts_with("/W2") ? "Identity-V" : "Identity-H";
    Show(Type0(cmap, "Identity",
               "/Subtype/CIDFontType2/BaseFont/Sample/DW 600" + entries + "/CIDToGIDMap/Identity" +
                   Descriptor(kSymbolic, "FontFile2", kTrueType)) +
             ToUnicode("<0024> <0026> <0041>"),
         "<002400250026>");
  }

  // A symbolic TrueType font over WinAnsiEncoding whose program is a subset that numbers the glyphs of "Plain" from 1
  // in its only subtable, by default a Macintosh one.
  // A new document whose page shows "abab" in a simple font of the sample program, by WinAnsiEncoding, with these
  // entries of its widths.
  void ShowAbabWithWidths(const std::string& widths, const char* subtype = "TrueType", const char* key = "FontFile2",
                          const char* path = kTrueType) {
    pdf = Support::CPdfBuilder();
    Show(std::string("/Subtype/") + subtype + "/BaseFont/Sample/Encoding/WinAnsiEncoding" + widths +
             Descriptor(kNonsymbolic, key, path),
         "(abab)");
  }

  // Shows the text in a simple font of the sample TrueType program, by WinAnsiEncoding with these Differences.
  void ShowByDifferences(const std::string& differences, const std::string& text) {
    Show("/Subtype/TrueType/BaseFont/Sample/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[" + differences +
             "]>>" + Widths(600) + Descriptor(kNonsymbolic, "FontFile2", kTrueType),
         text);
  }

  void ShowInSymbolicSubset(const std::string& text, const std::string& subtable = "1, 0, 0, {1") {
    const std::string program =
        TrueTypeWithOnlySubtable("subtable(" + subtable + " + i: letters[c] for i, c in enumerate('Plain')})");
    ShowSample(kSymbolic, "/Encoding/WinAnsiEncoding", program, text);
  }

  // Under an embedded CMap of one-byte codes and the three-byte codes of UTF-8, with the TrueType program keyed by CID.
  void ShowByLongCodes(const std::string& cids, const std::string& toUnicode, int flags, const std::string& text) {
    const std::string collection = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
    const auto cmap = [&](const std::string& dictionary, const std::string& body) {
      return CMap(dictionary, "2 begincodespacerange <00> <7F> <E08080> <EFBFBF> endcodespacerange " + body);
    };
    Show("/Subtype/Type0/BaseFont/Sample/Encoding " +
             cmap("/Type/CMap/CMapName/Utf8" + collection, "/CMapName /Utf8 def " + cids) + "/ToUnicode " +
             cmap("", toUnicode) + "/DescendantFonts[" +
             pdf.Add("<</Type/Font/BaseFont/Sample/DW 600" + collection + "/Subtype/CIDFontType2/CIDToGIDMap/Identity" +
                     Descriptor(flags, "FontFile2", kTrueType) + ">>") +
             "]",
         text);
  }

  // Under this Encoding and ToUnicode, with the TrueType program keyed by CID in the character collection.
  void ShowByCID(const std::string& encoding, const std::string& toUnicode, const std::string& collection,
                 const std::string& text) {
    Show("/Subtype/Type0/BaseFont/Sample/Encoding " + encoding + "/ToUnicode " + toUnicode + "/DescendantFonts[" +
             pdf.Add("<</Type/Font/Subtype/CIDFontType2/BaseFont/Sample/DW 600/CIDToGIDMap/Identity" + collection +
                     Descriptor(kSymbolic, "FontFile2", kTrueType) + ">>") +
             "]",
         text);
  }

  // The widths of 600 and the descriptor of the TrueType program, embedded.
  std::string EmbeddedTrueType(int64_t flags, const std::string& program) {
    return Widths(600) + DescriptorWith(flags, "FontFile2", "/Length1 " + std::to_string(program.size()), program);
  }

  // The text in a TrueType font named Sample with this program and these entries.
  void ShowSample(int64_t flags, const std::string& entries, const std::string& program, const std::string& text) {
    Show("/Subtype/TrueType/BaseFont/Sample" + entries + EmbeddedTrueType(flags, program), text);
  }

  TConversionResult Convert(TPDFCompliance target) {
    const auto logged = ZEB::MakeObject<ZEB::CMemoryStream>();
    const auto written = ZEB::MakeObject<ZEB::CMemoryStream>();
    TConversionResult result;
    {
      ZEB::CStreamErrorHandler handler(logged);
      CFileConverter converter(&handler);
      converter.GetSettings() = settings;
      converter.GetSettings().compliance = target;
      converter.GetSettings().useDefaultProfiles = converter.GetSettings().reportDetails = true;
      ZEB::CStreamPtr stream = written;
      result = ConvertDocumentSafely(converter, ZEB::MakeObject<ZEB::CMemoryStream>(pdf.Build()), {}, stream);
    }
    log = Support::Text(logged->GetBytes());
    output = Support::Text(written->GetBytes());
    return result;
  }

  void ExpectSameLook() {
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build(), 1, 200),
                                   Support::RenderWithPoppler(output, 1, 200)));
  }

  // Converts to PDF/A-1b and -2b; each conversion must succeed, or report this damage of the input, and its output
  // pass the check.
  void ConvertAt1bAnd2b(const std::function<void(TPDFCompliance)>& check, const std::string& damage = {}) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), damage.empty() ? TConversionResult::Success : TConversionResult::ConversionErrors)
          << log;
      if (!damage.empty()) {
        EXPECT_THAT(log, HasSubstr("* Corrupt: " + damage));
      }
      check(target);
    }
  }

  // Shows "AB" in a font of the sample Type 1 program, whose own encoding gives those codes "e" and "x", with this
  // Encoding entry, flagged symbolic and not: the codes must show the glyphs of the program's own encoding, and this
  // damage of the input be reported, if any.
  void ExpectTheCodesOfTheProgramsOwnEncodingUnder(const std::string& encoding, const std::string& damage = {}) {
    const std::string type1 = Type1WithEncoding(kType1, {{65, "e"}, {66, "x"}});
    ASSERT_FALSE(type1.empty());
    for (const int flags : {kSymbolic, kNonsymbolic}) {
      SCOPED_TRACE(flags);
      pdf = Support::CPdfBuilder();
      Show("/Subtype/Type1/BaseFont/Sample" + encoding + Widths(600) + DescriptorWith(flags, "FontFile", "", type1),
           "(AB)");
      ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_EQ(Letters(), "ex"); }, damage);
    }
  }

  // Converts to every target; each conversion must succeed and its output pass the check.
  void ConvertAtEachTarget(const std::function<void()>& check) {
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      check();
    }
  }

  // Converts to PDF/A-1b and -2b; each output must look like the input and pass the check.
  void ExpectSameLookAt1bAnd2b(
      const std::function<void(TPDFCompliance)>& check = [](TPDFCompliance) {}, const std::string& damage = {}) {
    ConvertAt1bAnd2b(
        [&](TPDFCompliance target) {
          ExpectSameLook();
          check(target);
        },
        damage);
  }

  // Converts to every target. The text is what poppler has to extract.
  void ExpectFaithful(
      const std::string& text, const std::function<void()>& check = [] {}) {
    for (const TPDFCompliance target : kTargets) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), WithoutBlanks(text));
      EXPECT_THAT(Support::ExtractText(output), HasSubstr(text));
      ExpectSameLook();
      check();
    }
  }

  // The input with a text replaced by one of the same length.
  std::string Rewritten(const std::string& from, const std::string& to) const {
    std::string bytes = pdf.Build();
    return bytes.replace(bytes.rfind(from), from.size(), to);
  }

  std::string Fonts() const { return Support::OutputOf("pdffonts -", output); }
  // What the lines of Python in `statements` print, which see the output's program of font F as `program` and have io
  // and TTFont at hand.
  std::string PrintedAboutOutputProgram(const std::string& statements) const {
    const Support::CTempDir folder;
    return Support::OutputOf("/usr/bin/python3 -", R"(
import io, pikepdf
from fontTools.ttLib import TTFont
pdf = pikepdf.open(')" + folder.Write("out.pdf", output) +
                                                       R"(')
program = TTFont(io.BytesIO(pdf.pages[0].Resources.Font.F.FontDescriptor.FontFile2.read_bytes()))
)" + statements + R"(
)");
  }
  // The glyph names that the (3,1) subtable of the output's program of font F gives the characters, a Python list;
  // "None" without such a subtable.
  std::string GlyphsOfUnicodeSubtable(const std::string& characters) const {
    return PrintedAboutOutputProgram(R"(
unicode = program['cmap'].getcmap(3, 1)
print(unicode and [unicode.cmap.get(c) for c in [)" +
                                     characters +
                                     R"(]])
)");
  }
  // The platform, encoding and format of each subtable of the output's program of font F, a Python list.
  std::string SubtablesOfOutput() const {
    return PrintedAboutOutputProgram(R"(
print([(t.platformID, t.platEncID, t.format) for t in program['cmap'].tables])
)");
  }
  std::string Objects() const { return Support::DumpObjects(output); }
  // Whether MuPDF draws the first page of the output as it draws that of the input.
  bool LooksAsTheInputInMuPdf() {
    return Support::LookAlike(Support::RenderWithMuPdf(pdf.Build(), 1, 200), Support::RenderWithMuPdf(output, 1, 200));
  }
  // The text of the output as poppler extracts it, without the blanks that it puts between far glyphs.
  std::string Letters() const {
    std::string text = Support::ExtractText(output);
    std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    return text;
  }

  // A Type 3 font whose A is a square and whose .notdef is a triangle, under the Differences given.
  void ShowSquareAndTriangle(const std::string& differences, const std::string& entries, const std::string& text) {
    const std::string square = pdf.AddStream("", "600 0 0 0 500 500 d1 0 0 500 500 re f");
    const std::string triangle = pdf.AddStream("", "700 0 d0 0 0 m 500 0 l 250 500 l f");
    Show("/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 0]/Encoding<</Differences[" + differences +
             "]>>/CharProcs<</A " + square + "/.notdef " + triangle + ">>" + entries,
         text);
  }

  // A Type 3 font whose codes from 65 on are squares under these names.
  void ShowSquaresNamed(const std::vector<std::string>& names, const std::string& text) {
    const std::string square = pdf.AddStream("", "600 0 0 0 500 500 d1 0 0 500 500 re f");
    std::string differences, procedures;
    for (const std::string& name : names) {
      differences += '/' + name;
      procedures += '/' + name + ' ' + square;
    }
    Show("/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 65/LastChar " +
             std::to_string(64 + names.size()) + "/Widths[" + Repeat("600 ", static_cast<int>(names.size())) +
             "]/Encoding<</Differences[65" + differences + "]>>/CharProcs<<" + procedures + ">>",
         text);
  }

  Support::CPdfBuilder pdf;
  CConverterSettings settings;
  // Of the descriptors made by Descriptor.
  std::string box = "[0 -300 600 900]";
  std::string metrics = "/ItalicAngle 0/Ascent 900/Descent -300/CapHeight 700/StemV 80";
  std::string log;
  std::string output;
};

TEST_F(FontConversion, StandardFontWithoutDescriptorIsEmbeddedAsSubset) {
  Show("/Subtype/Type1/BaseFont/Helvetica/Encoding<</Differences[1/eacute]>>", "(Caf\\001 ouvert)");
  for (const TPDFCompliance target : kTargets) {
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_THAT(Fonts(), ContainsRegex("[A-Z]{6}\\+.* yes +yes"));
    EXPECT_EQ(Letters(), "Caféouvert");
    EXPECT_THAT(Support::ExtractText(output), HasSubstr("Café ouvert"));
    EXPECT_THAT(log, HasSubstr("Embed font"));
  }
}

// A font that the content selects and shows nothing with, which has no Widths and is no standard font, cannot be
// written conforming: no program states its widths. Its Tf is left out, which changes nothing on the page.
TEST_F(FontConversion, AFontWithoutWidthsThatOnlyATfSelectsIsLeftOut) {
  pdf.AddPage("BT /F 24 Tf ET 10 10 50 50 re f",
              "/Font<</F " + pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Sample/Encoding/WinAnsiEncoding>>") + ">>");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_THAT(Fonts(), Not(HasSubstr("Sample"))); });
}

// A font without a program whose Subtype names no kind of font, or none, is read as a Type 1 font, as readers read it,
// and the output names that kind, where it kept the Subtype and failed its analysis. Invisible text keeps its font
// without a program.
TEST_F(FontConversion, AFontWithoutAKnownSubtypeIsWrittenAsTheType1FontItIsReadAs) {
  for (const std::string subtype : {"", "/Subtype/Bogus", "/Subtype(Type1)", "/Subtype 9999 0 R"}) {
    SCOPED_TRACE(subtype);
    pdf = Support::CPdfBuilder();
    pdf.AddPage(
        "BT 3 Tr /U 24 Tf 10 100 Td (Hidden) Tj ET",
        "/Font<</U " + pdf.Add("<</Type/Font" + subtype + "/BaseFont/Courier/Encoding/WinAnsiEncoding>>") + ">>");
    ConvertAt1bAnd2b([&](TPDFCompliance) {
      const std::string objects = Objects();
      EXPECT_TRUE(std::regex_search(objects, std::regex("/BaseFont /Courier[^>]*/Subtype /Type1"))) << Fonts();
      EXPECT_EQ(objects.find("Bogus"), std::string::npos);
      EXPECT_EQ(objects.find("(Type1)"), std::string::npos);
    });
  }
}

// ISO 32000-1, table 117: a CIDFont has a descriptor. Invisible text keeps a CIDFont without one, and without a
// program, as it stands; the output gives it the descriptor of the standard font of its name, where it lacked one and
// failed its analysis. The text stays as it was.
TEST_F(FontConversion, ACIDFontWithoutADescriptorInInvisibleTextIsDescribed) {
  for (const std::string subtype : {"CIDFontType0", "CIDFontType2"}) {
    SCOPED_TRACE(subtype);
    pdf = Support::CPdfBuilder();
    pdf.AddPage(
        "BT 3 Tr /T 24 Tf 10 100 Td <004100420043> Tj ET",
        "/Font<</T " +
            pdf.Add("<</Type/Font/Subtype/Type0/BaseFont/Times-Roman/Encoding/Identity-H/DescendantFonts[<</Type"
                    "/Font/Subtype/" +
                    subtype +
                    "/BaseFont/Times-Roman/DW 600/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
                    "/Supplement 0>>>>]" +
                    ToUnicode("<0041> <0043> <0041>") + ">>") +
            ">>");
    ConvertAt1bAnd2b([&](TPDFCompliance) {
      EXPECT_TRUE(std::regex_search(Objects(), std::regex("/FontName /Times-Roman"))) << Objects();
      EXPECT_EQ(Letters(), "ABC");
    });
  }
}

// A font with a program whose Subtype names no kind of font, or none, is read as the kind of its program, or else as a
// Type 1 font, and the analysis checks it as such, so that the conversion repairs what that kind needs and the output,
// which names that kind, passes its own analysis: Differences that a TrueType font cannot keep, an OpenType program
// under FontFile2.
TEST_F(FontConversion, AFontWithAProgramAndWithoutAKnownSubtypeIsRepairedAsTheKindItIsReadAs) {
  const struct {
    std::string subtype;
    bool isOpenType;
    std::string written;
  } cases[] = {
      // A TrueType font cannot keep a name outside the glyph list and becomes a composite font.
      {"/Subtype(TrueType)", false, "/Subtype /CIDFontType2"},
      {"/Subtype/Bogus", false, "/Subtype /CIDFontType2"},
      {"", false, "/Subtype /CIDFontType2"},
      {"/Subtype null", true, "/FontFile3"},
      {"/Subtype(TrueType)", true, "/FontFile3"},
  };
  for (const auto& [subtype, isOpenType, written] : cases) {
    SCOPED_TRACE(subtype + (isOpenType ? " OpenType" : " TrueType"));
    pdf = Support::CPdfBuilder();
    const std::string descriptor =
        DescriptorWith(kNonsymbolic, "FontFile2", "", Support::ReadFile(isOpenType ? kOpenType : kTrueType));
    const std::string encoding = isOpenType ? "/Encoding/WinAnsiEncoding" : "/Encoding<</Differences[66/foo1]>>";
    Show(subtype + "/BaseFont/Sample" + encoding + Widths(600) + descriptor, "(ABC)");
    ConvertAt1bAnd2b([&](TPDFCompliance) {
      const std::string objects = Objects();
      EXPECT_NE(objects.find(written), std::string::npos) << Fonts();
      EXPECT_EQ(objects.find("Bogus"), std::string::npos);
      EXPECT_EQ(objects.find("(TrueType)"), std::string::npos);
      EXPECT_EQ(Letters(), "ABC");
    });
  }
}

// A font that says Type3 and has no glyph procedures is drawn with the program of its descriptor, as a font of the
// program's kind, and is written as one.
TEST_F(FontConversion, AType3FontWithoutGlyphProceduresIsTheFontOfItsProgram) {
  for (const auto& [key, path, written] :
       {std::tuple("FontFile", kType1, "/Subtype /Type1"), std::tuple("FontFile2", kTrueType, "/Subtype /TrueType")}) {
    SCOPED_TRACE(key);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type3/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(600) + Descriptor(kNonsymbolic, key, path),
         "(ABC)");
    ExpectFaithful("ABC", [&] {
      const std::string objects = Objects();
      EXPECT_THAT(objects, HasSubstr(written));
      EXPECT_THAT(objects, Not(HasSubstr("/Type3")));
      EXPECT_THAT(objects, Not(HasSubstr("/CharProcs")));
    });
  }
}

// A tiling pattern without resources of its own shows its text in the font of the page that selects it, which the
// copy gives the pattern: that font is embedded though nothing else shows it.
TEST_F(FontConversion, AFontThatOnlyAPatternWithoutResourcesShowsIsEmbedded) {
  const std::string pattern =
      pdf.AddStream("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 100 40]/XStep 100/YStep 40",
                    "BT /F 24 Tf 10 10 Td (Tiled) Tj ET");
  pdf.AddPage(
      "/Pattern cs /P0 scn 10 10 200 60 re f",
      "/Font<</F " + pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>") + ">>/Pattern<</P0 " + pattern + ">>");
  for (const TPDFCompliance target : kTargets) {
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_THAT(Fonts(), ContainsRegex("[A-Z]{6}\\+.* yes +yes")) << target;
  }
}

// A name of 127 bytes, the most that any level allows, gets its subset tag in front and is cut again.
TEST_F(FontConversion, AFontNameAsLongAsANameMayBeStaysWithinTheLimitUnderItsSubsetTag) {
  std::string name;
  while (name.size() < 200) name += "Helvetica";
  Show("/Subtype/Type1/BaseFont/" + name, "(Long name)");
  for (const TPDFCompliance target : kTargets) {
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_THAT(Objects(), Not(ContainsRegex("/[A-Za-z+]{128}"))) << target;
    EXPECT_THAT(Objects(), ContainsRegex("/[A-Z]{6}\\+HelveticaHelvetica[A-Za-z]{100}")) << target;
    EXPECT_EQ(Letters(), "Longname");
  }
}

// Readers pass over an element of Differences that is neither a code nor a name, such as the array or number that a
// damaged encoding holds; the output keeps the codes and names only.
TEST_F(FontConversion, DifferencesLoseWhatIsNeitherACodeNorAName) {
  ShowByDifferences("1/A[]2.5(x)<<>>/B", "(\\001\\002)");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_EQ(Letters(), "AB"); });
}

// ISO 32000-1, 9.6.6.4 names the codes of a nonsymbolic TrueType font without an encoding by StandardEncoding. Readers
// find the glyphs of one whose program has CFF outlines by those names, as of the Type 1 font that it is: code 0301
// shows the grave accent and 0341 the ligature AE, where WinAnsiEncoding names A and a acute. So does the output.
TEST_F(FontConversion, ATrueTypeFontOfCFFOutlinesWithoutEncodingNamesItsCodesByStandardEncoding) {
  for (const std::string encoding : {"", "/Encoding/Bogus"}) {
    SCOPED_TRACE(encoding);
    pdf = Support::CPdfBuilder();
    Show(
        "/Subtype/TrueType/BaseFont/Sample" + encoding + Widths(600) + Descriptor(kNonsymbolic, "FontFile2", kOpenType),
        "(A\301\341A)");
    ConvertAt1bAnd2b([&](TPDFCompliance) {
      ExpectSameLook();
      EXPECT_TRUE(
          Support::LookAlike(Support::RenderWithMuPdf(pdf.Build(), 1, 200), Support::RenderWithMuPdf(output, 1, 200)));
    });
  }
}

// Differences that are not an array are no differences to readers: the copy leaves them out, where the analysis of
// the output would find the wrong type again. A Type 3 font whose names all have their procedures keeps its encoding.
TEST_F(FontConversion, DifferencesThatAreNoArrayAreLeftOut) {
  Show(
      "/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 97/LastChar 97/Widths[600]"
      "/Encoding<</Type/Encoding/BaseEncoding/WinAnsiEncoding/Differences/WinAnsiEncoding>>/CharProcs<</a " +
          pdf.AddStream("", "600 0 d0 0 0 500 500 re f") + ">>",
      "(a)");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) {
    EXPECT_THAT(Objects(), AllOf(HasSubstr("/BaseEncoding /WinAnsiEncoding"), Not(HasSubstr("/Differences"))));
    EXPECT_THAT(Support::ExtractText(output), ::testing::StartsWith("a\n"));
  });
}

// ISO 19005-1, 6.3.7: a nonsymbolic TrueType font names WinAnsiEncoding or MacRomanEncoding, which an encoding
// dictionary with a Differences array does not, even with an empty one; ISO 19005-2, 6.2.11.6 allows Differences only
// beside the (3,1) cmap of an embedded program, which a font of invisible text need not have. An empty array changes
// no code of the base encoding, which the output names in its place.
TEST_F(FontConversion, AnEmptyDifferencesArrayGivesWayToItsBaseEncoding) {
  const auto named = [&] {
    EXPECT_THAT(Objects(), AllOf(HasSubstr("/Encoding /WinAnsiEncoding"), Not(HasSubstr("/Differences"))));
  };
  ShowByDifferences("", "(Plain)");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance target) {
    if (target == ePDFA1b) named();
    EXPECT_EQ(Letters(), "Plain");
  });

  pdf = Support::CPdfBuilder();
  Show("/Subtype/TrueType/BaseFont/Arial/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[]>>" + Widths(600) +
           "/FontDescriptor " +
           pdf.Add("<</Type/FontDescriptor/FontName/Arial/Flags 32/FontBBox[0 0 1000 1000]/ItalicAngle 0/Ascent 900"
                   "/Descent -200/CapHeight 700/StemV 80>>"),
       "3 Tr (Plain)");
  ConvertAt1bAnd2b([&](TPDFCompliance) {
    named();
    EXPECT_EQ(Letters(), "Plain");
  });
}

// A Type 3 font draws its glyphs with its procedures: readers pass over a descriptor that is no dictionary and take no
// program from one that is. The copy leaves both out, where the output would not conform. An unreadable program is
// still reported.
TEST_F(FontConversion, AType3FontLosesADescriptorThatIsNoDictionaryAndTheProgramOfItsDescriptor) {
  const struct {
    std::string programKey;  // Empty: the descriptor is a number.
    TConversionResult result;
    std::string kept;
    const char* programPath = nullptr;  // None: the program is not one.
  } cases[] = {
      {"", TConversionResult::Success, "/Subtype /Type3"},
      {"FontFile", TConversionResult::ConversionErrors, "/FontName /Glyphs"},
      {"FontFile2", TConversionResult::ConversionErrors, "/FontName /Glyphs"},
      {"FontFile3", TConversionResult::ConversionErrors, "/FontName /Glyphs"},
      // A readable program does not draw the font either: it goes without a word.
      // Poppler draws such an input with that program, which has no glyph named a; others draw its glyph procedure.
      {"FontFile2", TConversionResult::Success, "/FontName /Glyphs", kTrueType},
  };
  for (const auto& [programKey, result, kept, programPath] : cases) {
    SCOPED_TRACE(programKey);
    pdf = Support::CPdfBuilder();
    const std::string descriptor =
        programKey.empty()
            ? "5"
            : "<</Type/FontDescriptor/FontName/Glyphs/Flags 32/FontBBox[0 0 1000 1000]/ItalicAngle 0"
              "/Ascent 700/Descent 0/CapHeight 700/StemV 80/" +
                  programKey + " " +
                  pdf.AddStream("", programPath ? Support::ReadFile(programPath) : "not a font program") + ">>";
    Show(
        "/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 97/LastChar 97/Widths[600]"
        "/Encoding<</Differences[97/a]>>/FontDescriptor " +
            descriptor + "/CharProcs<</a " + pdf.AddStream("", "600 0 d0 0 0 500 500 re f") + ">>",
        "(a)");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      ASSERT_EQ(Convert(target), result) << log;
      EXPECT_THAT(Objects(),
                  AllOf(HasSubstr(kept), Not(HasSubstr(programKey.empty() ? "/FontDescriptor" : "/FontFile"))));
      if (programPath) {
        EXPECT_TRUE(LooksAsTheInputInMuPdf());
      } else {
        ExpectSameLook();
      }
    }
  }
}

// A descriptor is copied once for all the fonts that have it. One that a Type 3 font shares with a font drawn by its
// program keeps the program, where that font would no longer be embedded.
TEST_F(FontConversion, AType3FontLeavesTheProgramOfADescriptorThatAnotherFontDrawsWith) {
  const std::string descriptor = Descriptor(kNonsymbolic, "FontFile3", kOpenType);
  const std::string type3 = pdf.Add(
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 97/LastChar 97"
      "/Widths[600]/Encoding<</Differences[97/a]>>" +
      descriptor + "/CharProcs<</a " + pdf.AddStream("", "600 0 d0 0 0 500 500 re f") + ">>>>");
  const std::string type1 =
      pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(600) + descriptor + ">>");
  pdf.AddPage("BT /F 24 Tf 10 150 Td (a) Tj /G 24 Tf 0 -100 Td (Plain) Tj ET",
              "/Font<</F " + type3 + "/G " + type1 + ">>");
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    SCOPED_TRACE(target);
    Convert(target);
    EXPECT_THAT(Objects(), HasSubstr("/FontFile3"));
    EXPECT_EQ(Letters(), "aPlain");
    ExpectSameLook();
  }
}

// A Type1 font over a TrueType program is read and written as the TrueType font that it is, and so with the encoding
// that a TrueType font must have: WinAnsiEncoding where it is nonsymbolic and has none, and no Encoding where it is
// symbolic. One flagged symbolic whose Differences name the characters of the program's Unicode cmap is read as a
// nonsymbolic TrueType font is, through those names, as readers show it.
TEST_F(FontConversion, Type1FontOverATrueTypeProgramTakesTheEncodingOfATrueTypeFont) {
  const struct {
    int flags;
    std::string encoding, shown, text;
  } kinds[] = {
      {kNonsymbolic, "", "(Plain)", "Plain"},
      {kSymbolic, "/Encoding<</Differences[80/P/l/a/i/n]>>", "(Plain)", "Plain"},
      {kSymbolic, "/Encoding<</Differences[80/l 108/P]>>", "(Pl)", "lP"},
  };
  for (const auto& [flags, encoding, shown, text] : kinds) {
    SCOPED_TRACE(encoding);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type1/BaseFont/Sample" + encoding + Widths(600) + Descriptor(flags, "FontFile2", kTrueType), shown);
    ExpectFaithful(text, [&] { EXPECT_THAT(Objects(), HasSubstr("/Subtype /TrueType")); });
  }
}

// Adobe's glyph naming gives a character by "u" and four to six hexadecimal digits. A symbolic TrueType font whose
// Differences name its Czech letters so finds their glyphs in the Unicode cmap, as readers do, and keeps them as text;
// it drew each as an outline of the missing glyph.
TEST_F(FontConversion, SymbolicTrueTypeFontFindsTheGlyphsOfNamesOfUAndFiveOrSixDigits) {
  for (const std::string names : {"/u0010D/u00159/u0017E/u000E9", "/u0010D/u000159/u017E/eacute"}) {
    SCOPED_TRACE(names);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/Sample/Encoding<</Differences[80" + names + "]>>" + Widths(600) +
             Descriptor(kSymbolic, "FontFile2", kTrueType),
         "(PQRS)");
    ExpectFaithful("\u010D\u0159\u017E\u00E9", [&] { EXPECT_THAT(log, Not(HasSubstr("to outlines"))); });
  }
}

// Readers find by name, through the Unicode cmap, the glyphs of a TrueType font flagged symbolic whose Differences all
// name characters, and a ligature or a variant that Adobe's glyph naming reads names its characters too. Taken as
// symbolic for such a name, the font showed the glyphs that the cmap has at the codes: a copyright sign for a ring.
TEST_F(FontConversion, SymbolicTrueTypeFontWithLigatureNamesFindsTheGlyphsOfItsOtherNames) {
  const struct {
    std::string names, text;
  } kCases[] = {
      {"/uring/afii10024/f_i", "\u016F\u0416fi"},
      {"/uring/afii10024/a.sc", "\u016F\u0416a"},
  };
  for (const auto& [names, text] : kCases) {
    SCOPED_TRACE(names);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/Sample/Encoding<</Differences[169" + names + "]>>" + Widths(600) +
             Descriptor(kSymbolic, "FontFile2", kTrueType),
         "<A9AAAB>");
    ExpectFaithful(text);
  }
}

// A (3,1) subtable keyed by the codes in the private area holds none of the characters that the Differences name,
// a ligature and a variant among them, and the post table names no glyph. MuPDF draws the glyphs of the codes, and
// so does the output, which drew boxes for the plain names where it looked them up.
TEST_F(FontConversion, SymbolicTrueTypeFontWhoseUnicodeCMapHoldsNoneOfItsNamesShowsItsCodes) {
  const std::string program =
      TrueTypeWithOnlySubtable("subtable(3, 1, 4, {0xF000 + ord(c): glyph for c, glyph in letters.items()})", kTrueType,
                               "font['post'].formatType = 3.0");
  ShowSample(kSymbolic, "/Encoding<</Differences[80/Zcaron/f_i/a.sc/iogonek/n]>>", program, "(Plain)");
  ConvertAt1bAnd2b([&](TPDFCompliance) { EXPECT_TRUE(LooksAsTheInputInMuPdf()); });
}

// A CIDFont that a form or a page selects as a font of its own has no CMap; it is converted like any other font. Page
// content shows its text in the default font, where readers draw the font's own glyphs: that is said.
TEST_F(FontConversion, ACIDFontSelectedAsAFontOfItsOwnIsConverted) {
  for (const bool inForm : {false, true}) {
    SCOPED_TRACE(inForm);
    pdf = Support::CPdfBuilder();
    const std::string font = pdf.Add("<</Type/Font/Subtype/CIDFontType0/BaseFont/ZapfDingbats>>");
    if (inForm) {
      pdf.AddPage("", "",
                  "/Annots[" + pdf.Add("<</Type/Annot/Subtype/Widget/FT/Tx/T(a)/V(x)/Rect[10 10 100 40]/F 4>>") + "]");
      pdf.AddToCatalog("/AcroForm<</Fields[]/DR<</Font<</ZaDb " + font + ">>>>/DA(/ZaDb 0 Tf 0 g)>>");
    } else {
      pdf.AddPage("BT /F 24 Tf 10 100 Td (a) Tj ET", "/Font<</F " + font + ">>");
    }
    ASSERT_EQ(Convert(ePDFA2b), inForm ? TConversionResult::Success : TConversionResult::ConversionErrors) << log;
    EXPECT_EQ(
        log.find(
            "Corrupt: The value of the key Subtype is CIDFontType0 but must be Type1 or MMType1 or TrueType or Type3 "
            "or Type0.") != std::string::npos,
        !inForm)
        << log;
    // The field's value is drawn in the font that its default appearance names: x is a bar in ZapfDingbats.
    EXPECT_EQ(Letters(), inForm ? "\u2758" : "a") << log;
  }
}

// PDF 1.4 gives a font file a Subtype only for the programs of FontFile3; a PDF/A-1 output keeps no later one beside a
// TrueType program.
TEST_F(FontConversion, ATrueTypeProgramLosesASubtypeThatPDFA1DoesNotKnow) {
  const std::string program = Support::ReadFile(kTrueType);
  Show("/Subtype/TrueType/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(600) +
           DescriptorWith(kNonsymbolic, "FontFile2", "/Length1 " + std::to_string(program.size()) + "/Subtype/OpenType",
                          program),
       "(Plain)");
  ASSERT_EQ(Convert(ePDFA1b), TConversionResult::Success) << log;
  EXPECT_THAT(Objects(), Not(HasSubstr("/OpenType")));
  EXPECT_EQ(Letters(), "Plain");
  ExpectSameLook();
}

// A Type 1 or TrueType font file whose Subtype names no kind of font file keeps its program, written anew without it.
TEST_F(FontConversion, AFontFileOfAnUnknownSubtypeIsWrittenAnew) {
  // Encrypted charstrings and the lengths of the sections, which alone would not have the program written anew.
  ZEB::CMemoryStream input(
      Support::MakeType1Program({{"A", "0 600 hsbw 50 0 rmoveto 500 0 rlineto -250 700 rlineto closepath endchar"}},
                                "/Encoding 256 array dup 65 /A put readonly def"));
  PFB::CPFB type1;
  ASSERT_TRUE(type1.Read(input, PFB::CharStringCheck::Run));
  type1.m_lenIV = PFB::CFontValues::kDefaultLenIV;
  ZEB::CMemoryStream written;
  ASSERT_TRUE(type1.Write(written, PFB::Segments::Without));
  const std::string trueType = Support::ReadFile(kTrueType);
  const struct {
    std::string font, key, lengths, program;
  } files[] = {
      {"/Subtype/TrueType/BaseFont/Sample" + Widths(600), "FontFile2", "/Length1 " + std::to_string(trueType.size()),
       trueType},
      {"/Subtype/Type1/BaseFont/Sample/FirstChar 65/LastChar 65/Widths[600]", "FontFile", Type1Lengths(type1),
       Support::Text(written.GetBytes())},
  };
  for (const auto& [font, key, lengths, program] : files) {
    SCOPED_TRACE(key);
    pdf = Support::CPdfBuilder();
    Show(font + DescriptorWith(kNonsymbolic, key, lengths + "/Subtype/NoSuchProgram", program), "(AAA)");
    ExpectFaithful("AAA", [&] { EXPECT_THAT(Objects(), Not(HasSubstr("NoSuchProgram"))); });
  }
}

// Generators that give each page its own copy of a standard font dictionary must not have the font embedded once per
// page: alike dictionaries share one program, and those with another encoding get their own.
TEST_F(FontConversion, AlikeStandardFontsWithoutDescriptorShareTheirProgram) {
  constexpr char kWinAnsi[] = "/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding";
  Show(kWinAnsi, "(Alpha)");
  Show(kWinAnsi, "(Omega)");
  Show("/Subtype/Type1/BaseFont/Helvetica/Encoding<</Differences[1/eacute]>>", "(Caf\\001)");
  ConvertAtEachTarget([&] {
    EXPECT_THAT(Support::ExtractText(output), AllOf(HasSubstr("Alpha"), HasSubstr("Omega"), HasSubstr("Café")));
    EXPECT_EQ(Count(Fonts(), " yes yes "), 3) << Fonts();
    EXPECT_EQ(Count(Objects(), "/FontFile"), 2);
  });
}

TEST_F(FontConversion, StrayEntriesOfACIDFontAreRepaired) {
  Show(IdentityTrueType("/CIDToGIDMap/Other/DescendantFonts[]", kSymbolic) + ToUnicode("<0024> <0026> <0041>"),
       "<002400250026>");
  ExpectFaithful("ABC", [&] { EXPECT_THAT(Objects(), Not(HasSubstr("Other"))); });
}

// A descriptor's box that is not four numbers is built anew from the program, as readers take the program's own; a
// sound box is kept as it stands.
TEST_F(FontConversion, ADescriptorBoxOfNoFourNumbersIsBuiltAnew) {
  const struct {
    std::string box;
    std::string written;
  } cases[] = {{"[0]", "(\\s+-?[0-9.]+){4}"},
               {"[-170/ -210 1230 935]", "(\\s+-?[0-9.]+){4}"},
               {"(box)", "(\\s+-?[0-9.]+){4}"},
               {"[-1 -301 601 901]", "\\s*-1\\s+-301\\s+601\\s+901"}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.box);
    pdf = Support::CPdfBuilder();
    box = test.box;
    Show(IdentityTrueType("/CIDToGIDMap/Identity", kNonsymbolic), "<0024>");
    ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
    const std::string objects = Objects();
    const size_t written = objects.find("/FontBBox [");
    ASSERT_NE(written, objects.npos);
    EXPECT_THAT(objects.substr(written, objects.find(']', written) - written),
                testing::MatchesRegex("/FontBBox \\[" + test.written + "\\s*"));
  }
}

// Readers pass over an entry of a descriptor or a CIDFont of another type than its key takes. The copy leaves it out
// and takes what is required from the program, the text keeps its place under the default width that a DW given as a
// string leaves, and the flags of a Flags of -1, whose high bit is set, stay a 32-bit integer, also where they are
// written as an unsigned number.
TEST_F(FontConversion, DescriptorAndCIDFontEntriesOfAnotherTypeAreLeftOutOrTakenFromTheProgram) {
  const struct {
    std::string metrics;
    std::string cidEntries;
    int64_t flags;
    std::vector<std::string> written;
    std::vector<std::string> absent;
  } cases[] = {
      {"/ItalicAngle 0/Ascent(900)/Descent true/CapHeight(700)/StemV 80",
       "/DW 600",
       kSymbolic,
       {"/Ascent -?[0-9.]+\\s", "/Descent -?[0-9.]+\\s", "/CapHeight -?[0-9.]+\\s"},
       {"(900)", "true", "(700)"}},
      {"/ItalicAngle 0/Ascent 900/Descent -300/CapHeight 700/StemV 80/XHeight/x/MissingWidth(5)",
       "/DW(600)",
       kSymbolic,
       {"/Ascent 900\\s"},
       {"/XHeight", "(5)", "(600)"}},
      {"/ItalicAngle 0/Ascent 900/Descent -300/CapHeight 700/StemV 80", "/DW 600/W 3", kSymbolic, {}, {"/W 3"}},
      {"/ItalicAngle 0/Ascent 900/Descent -300/CapHeight 700/StemV 80/CharSet/Bogus/CIDSet(Bogus)",
       "/DW 600",
       kSymbolic,
       {},
       {"Bogus"}},
      {"/ItalicAngle 0/Ascent 900/Descent -300/CapHeight 700/StemV 80/Style[1]/Lang(en)/FD 2",
       "/DW 600",
       kSymbolic,
       {},
       {"/Style", "/Lang", "/FD"}},
      {"/ItalicAngle 0/Ascent 900/Descent -300/CapHeight 700/StemV 80", "/DW 600", -1, {"/Flags -(33|5)\\s"}, {}},
      // The same bits as -33, written unsigned.
      {"/ItalicAngle 0/Ascent 900/Descent -300/CapHeight 700/StemV 80",
       "/DW 600",
       4294967263,
       {"/Flags -(33|5)\\s"},
       {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.metrics + test.cidEntries);
    pdf = Support::CPdfBuilder();
    metrics = test.metrics;
    Show(Type0("Identity-H", "Identity",
               "/Subtype/CIDFontType2/BaseFont/Sample" + test.cidEntries + "/CIDToGIDMap/Identity" +
                   Descriptor(test.flags, "FontFile2", kTrueType)) +
             ToUnicode("<0024> <0026> <0041>"),
         "<002400250026>");
    for (const TPDFCompliance target : kTargets) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), "ABC");
      ExpectSameLook();
      const std::string objects = Objects();
      for (const std::string& written : test.written) EXPECT_THAT(objects, ContainsRegex(written));
      for (const std::string& absent : test.absent) EXPECT_THAT(objects, Not(HasSubstr(absent)));
    }
  }
}

// At PDF/A-1 a simple TrueType font gets no CharSet or CIDSet of the conversion's own, so one of another type than its
// key takes, which readers pass over, is left out as any other entry of the descriptor: kept, a CharSet given as a name
// would fail the analysis of the output.
TEST_F(FontConversion, ACharSetOrCIDSetOfAnotherTypeInASimpleFontIsLeftOutAtPDFA1) {
  for (const std::string entry : {"/CharSet/Bogus", "/CIDSet(Bogus)"}) {
    SCOPED_TRACE(entry);
    metrics = "/ItalicAngle 0/Ascent 900/Descent -300/CapHeight 700/StemV 80" + entry;
    ShowAbabWithWidths(Widths(600));
    ASSERT_EQ(Convert(ePDFA1b), TConversionResult::Success) << log;
    EXPECT_THAT(Objects(), Not(HasSubstr("Bogus")));
    EXPECT_EQ(Letters(), "abab");
  }
}

// A program of a CIDFont without cmap, whose post table still names its glyphs: the names tell the text that level u
// needs, where the glyphs were drawn as outlines and the text was lost.
TEST_F(FontConversion, ACIDFontProgramWithoutCMapTakesTheTextOfTheNamesOfItsGlyphs) {
  const std::string program = EditedProgram(R"(
del font['cmap']
)");
  Show(Type0("Identity-H", "Identity",
             "/Subtype/CIDFontType2/BaseFont/Sample/DW 600/CIDToGIDMap/Identity" +
                 DescriptorWith(kSymbolic, "FontFile2", "/Length1 " + std::to_string(program.size()), program)),
       "<0033004F0044004C0051>");
  ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
  EXPECT_EQ(Letters(), "Plain");
  EXPECT_THAT(log, Not(HasSubstr("to outlines")));
  ExpectSameLook();
}

// A subset of an installed font, without cmap and without glyph names, whose CIDs are glyph indexes of the subset:
// the installed font numbers other glyphs so, and its characters for those numbers (a space, "!", '"') are not the
// text. The glyphs are drawn as outlines at level u, with no text rather than a wrong one, and the log says so.
TEST_F(FontConversion, ACIDFontSubsetTakesNoTextFromTheGlyphNumbersOfTheInstalledFont) {
  const std::string program = SubsetWithoutCMapAndNames();
  Show("/Subtype/Type0/BaseFont/ABCDEF+LiberationMono/Encoding/Identity-H/DescendantFonts[" +
           pdf.Add("<</Type/Font/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                   "/Subtype/CIDFontType2/BaseFont/ABCDEF+LiberationMono/DW 600/CIDToGIDMap/Identity" +
                   DescriptorWith(kSymbolic, "FontFile2", "/Length1 " + std::to_string(program.size()), program) +
                   ">>") +
           "]",
       "<00010004000200030005>");
  ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
  EXPECT_EQ(Letters(), "");
  EXPECT_THAT(log, HasSubstr("Convert text of font 'ABCDEF+LiberationMono' to outlines. (content of page 1)"));
}

// A symbolic TrueType program finds the glyphs of unnamed codes through its cmap. Where nothing gives those codes a
// text, the glyphs are drawn as outlines at level u; text that clips keeps its codes, so that it cannot be level u.
TEST_F(FontConversion, ASymbolicTrueTypeFontWithoutTextReachesLevelUOnlyWhereItsGlyphsBecomeOutlines) {
  const std::string program = TrueTypeWithOnlySubtable(
      "(setattr(font['post'], 'formatType', 3.0), "
      "subtable(3, 0, 4, {0xF001 + i: letters[c] for i, c in enumerate('Plain')}))[1]");
  for (const bool clips : {false, true}) {
    SCOPED_TRACE(clips);
    pdf = Support::CPdfBuilder();
    const std::string font =
        pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/Sample" + EmbeddedTrueType(kSymbolic, program) + ">>");
    pdf.AddPage(std::string("BT /F 24 Tf ") + (clips ? "7 Tr " : "") + "10 100 Td <0102030405> Tj ET" +
                    (clips ? " 0 0 200 200 re f" : ""),
                "/Font<</F " + font + ">>");
    settings.allowDowngrade = false;
    if (clips) {
      EXPECT_EQ(Convert(ePDFA2u), TConversionResult::Aborted) << log;
      EXPECT_THAT(log, HasSubstr("Incomplete ToUnicode information for font Sample."));
      settings.allowDowngrade = true;
      ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
      EXPECT_THAT(log, HasSubstr("Conformance level has been downgraded to level B."));
      ExpectSameLook();
    } else {
      ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
      EXPECT_THAT(log, HasSubstr("Convert text of font 'Sample' to outlines."));
    }
  }
}

// Widths rebuilt from a program whose glyph 0 is one em wide run against the default of 1000: a DW that said
// otherwise goes, or the CIDs that W leaves out for being one em wide, B here, would take that width.
TEST_F(FontConversion, RebuiltCIDWidthsRunAgainstTheDefaultWhenGlyphZeroIsOneEmWide) {
  const std::string program = EditedProgram(R"(
for glyph in (font.getGlyphOrder()[0], font.getBestCmap()[0x42]):
    font['hmtx'][glyph] = (font['head'].unitsPerEm, font['hmtx'][glyph][1])
)");
  for (const std::string_view defaultWidth : {"0", "450.5"}) {
    SCOPED_TRACE(defaultWidth);
    pdf = Support::CPdfBuilder();
    Show(Type0("Identity-H", "Identity",
               "/Subtype/CIDFontType2/BaseFont/Sample/DW " + std::string(defaultWidth) +
                   "/CIDToGIDMap/Identity/W[36[500]]" +
                   DescriptorWith(kSymbolic, "FontFile2", "/Length1 " + std::to_string(program.size()), program)) +
             ToUnicode("<0024> <0026> <0041>"),
         "<002400250026>");
    for (const TPDFCompliance target : kTargets) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Count(Objects(), "/DW"), 0) << target;
    }
  }
}

// ISO 19005-1, 6.3.5: every descriptor of a subset has its CIDSet, also each copy of one that stood directly in a
// font that two pages inherit.
TEST_F(FontConversion, EachCopyOfADirectDescriptorHasItsCIDSet) {
  const std::string file = pdf.AddStream("", Support::ReadFile(kTrueType));
  const std::string font =
      "<</Type/Font/Subtype/Type0/BaseFont/ABCDEF+Sample/Encoding/Identity-H" + ToUnicode("<0024> <0026> <0041>") +
      "/DescendantFonts[<</Type/Font/Subtype/CIDFontType2/BaseFont/ABCDEF+Sample/CIDToGIDMap/Identity/DW 600"
      "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor<</Type/FontDescriptor"
      "/FontName/ABCDEF+Sample/FontBBox[0 -300 600 900]/ItalicAngle 0/Ascent 900/Descent -300/CapHeight 700/StemV 80"
      "/Flags 4/FontFile2 " +
      file + ">>>>]>>";
  std::string kids;
  for (const char* text : {"<0024>", "<0025>"}) {
    kids += pdf.Add("<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents " +
                    pdf.AddStream("", "BT /F 24 Tf 10 100 Td " + std::string(text) + " Tj ET") + ">>") +
            ' ';
  }
  pdf.Set("2 0 R", "<</Type/Pages/Count 2/Kids[" + kids + "]/Resources<</Font<</F " + font + ">>>>>>");
  ASSERT_EQ(Convert(ePDFA1b), TConversionResult::Success) << log;
  const std::string objects = Objects();
  EXPECT_EQ(Count(objects, "/CIDSet "), Count(objects, "/Type /FontDescriptor"));
  EXPECT_EQ(Count(objects, "/Type /FontDescriptor"), 2);
}

// ISO 19005-1, 6.3.5: the CIDSet of a subset lists CID 0, whose glyph .notdef the program always holds, also when all
// the text of a font that stays selected was removed for glyph names that no program knows. The map of such a font,
// which shows no CID, is the identity.
TEST_F(FontConversion, CIDSetOfASubsetWhoseTextWasRemovedStillListsCIDZero) {
  Show("/Subtype/Type1/BaseFont/Helvetica/Encoding<</Type/Encoding/Differences[65/zzq66/zzq67]>>",
       "(A) Tj ET BT 10 50 Td (B)");
  settings.conversionErrorMask &= ~uint32_t{ePDFConversionErrorCorrupt};
  ASSERT_EQ(Convert(ePDFA1b), TConversionResult::Success) << log;
  EXPECT_THAT(log, HasSubstr("Corrupt: Remove invalid string"));
  EXPECT_THAT(Objects(), AllOf(HasSubstr("/CIDSet "), HasSubstr("/CIDToGIDMap /Identity")));
}

// Poppler and MuPDF draw nothing for a CID whose glyph index is beyond the TrueType program, by Identity or by the
// map; the glyph that the output adds for it is empty, and text drawn as outlines draws nothing for it either.
TEST_F(FontConversion, CIDWhoseGlyphIndexIsBeyondTheTrueTypeProgramStaysBlank) {
  for (const bool byMap : {false, true}) {
    SCOPED_TRACE(byMap);
    pdf = Support::CPdfBuilder();
    const std::string map =
        byMap ? "/CIDToGIDMap " + pdf.AddStream("", std::string("\0\0\0\x4F\xFF\xF0", 6)) : "/CIDToGIDMap/Identity";
    Show(IdentityTrueType(map, kSymbolic), byMap ? "<000100020001>" : "<004FFFF0004F>");
    ExpectSameLookAt1bAnd2b();
    ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
    EXPECT_THAT(log, HasSubstr("to outlines."));
    EXPECT_TRUE(
        Support::LookAlike(Support::RenderWithMuPdf(pdf.Build(), 1, 100), Support::RenderWithMuPdf(output, 1, 100)));
  }
}

// ISO 19005-1, 6.3.5: the CIDSet of a subset lists the CIDs that its program holds. Invisible text (rendering mode 3)
// may show CIDs that lead to no glyph of the program, which readers draw as .notdef: past the glyphs of a TrueType
// program under Identity, or absent from the charset of a CID-keyed CFF program, past its last CID or between two of
// its CIDs. The set, and the widths by which the text after them is placed, hold for them too.
TEST_F(FontConversion, InvisibleCIDsWithoutAGlyphOfTheProgramOfASubsetKeepItsCIDSetTrue) {
  const std::string cff = CIDKeyedCFFSubset();
  const struct {
    std::string_view name;
    std::string descendant;
    std::string fileKey;
    std::string fileEntries;
    std::string program;
    std::string letter;  // The CID of "A".
    std::string invisible;
  } cases[] = {
      {"TrueType", "/Subtype/CIDFontType2/CIDToGIDMap/Identity", "FontFile2", "", Support::ReadFile(kTrueType),
       "<0024>", "<61626300>"},
      {"past a CFF charset", "/Subtype/CIDFontType0", "FontFile3", "/Subtype/CIDFontType0C", cff, "<0022>",
       "<FFF0FFF1>"},
      {"within a CFF charset", "/Subtype/CIDFontType0", "FontFile3", "/Subtype/CIDFontType0C", cff, "<0022>",
       "<0025C350>"},
  };
  for (const auto& [name, descendant, fileKey, fileEntries, program, letter, invisible] : cases) {
    SCOPED_TRACE(name);
    pdf = Support::CPdfBuilder();
    Show(Type0(
             "Identity-H", "Identity",
             descendant + "/BaseFont/ABCDEF+Sample/DW 321" + DescriptorWith(kSymbolic, fileKey, fileEntries, program)) +
             ToUnicode(letter + ' ' + letter + " <0041>"),
         letter + " Tj 3 Tr " + invisible + " Tj 0 Tr " + letter);
    ASSERT_EQ(Convert(ePDFA1b), TConversionResult::Success) << log;
    EXPECT_EQ(Letters(), "AA");
    ExpectSameLook();
  }
}

// ISO 19005-2, 6.2.11.4.2: a CIDSet lists no CID past the end of the CIDToGIDMap stream of its font, so that copies of
// a direct descriptor under maps of different lengths get sets of their own.
TEST_F(FontConversion, EachCopyOfADirectDescriptorHasTheCIDSetOfItsOwnMap) {
  const std::string file = pdf.AddStream("", Support::ReadFile(kTrueType));
  std::string fonts;
  for (const auto& [name, map] :
       {std::pair("F", std::string("\0\0\0\x24", 4)), std::pair("G", std::string("\0\0\0\x24\0\x25\0\x26", 8))}) {
    fonts += std::string("/") + name + " <</Type/Font/Subtype/Type0/BaseFont/ABCDEF+Sample/Encoding/Identity-H" +
             "/DescendantFonts[<</Type/Font/Subtype/CIDFontType2/BaseFont/ABCDEF+Sample/DW 600/CIDToGIDMap " +
             pdf.AddStream("", map) +
             "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor<</Type/FontDescriptor"
             "/FontName/ABCDEF+Sample/FontBBox[0 -300 600 900]/ItalicAngle 0/Ascent 900/Descent -300/CapHeight 700"
             "/StemV 80/Flags 4/FontFile2 " +
             file + ">>>>]>>";
  }
  pdf.Set("2 0 R", "<</Type/Pages/Count 1/Kids[" +
                       pdf.Add("<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents " +
                               pdf.AddStream("", "BT /F 24 Tf 10 100 Td <0001> Tj /G 24 Tf <0003> Tj ET") + ">>") +
                       "]/Resources<</Font<<" + fonts + ">>>>>>");
  ASSERT_EQ(Convert(ePDFA1b), TConversionResult::Success) << log;
  EXPECT_EQ(Count(Objects(), "/CIDSet "), 2);
}

// ISO 19005-1, 6.3.5: the CIDSet of a descriptor that fonts share holds for each of them, so the map of each reaches
// as far as the set does: copied under maps of different lengths, under Identity beside a map past the glyphs, and
// made composite with different last codes.
TEST_F(FontConversion, FontsSharingADescriptorHaveMapsThatReachAsFarAsTheirCIDSet) {
  const std::string copied =
      "/Subtype/Type0/BaseFont/ABCDEF+Sample/Encoding/Identity-H/DescendantFonts[<</Type/Font"
      "/Subtype/CIDFontType2/BaseFont/ABCDEF+Sample/DW 600/CIDSystemInfo<</Registry(Adobe)"
      "/Ordering(Identity)/Supplement 0>>/CIDToGIDMap";
  const std::string simple =
      "/Subtype/TrueType/BaseFont/ABCDEF+Sample/Encoding<</BaseEncoding/WinAnsiEncoding"
      "/Differences[";
  // For a Type0 font the bytes of its CIDToGIDMap stream (none for Identity); otherwise its Differences.
  const struct {
    std::string_view name;
    bool isComposite;
    std::string entries[2];
    std::string texts[2];
  } cases[] = {
      {"maps end apart",
       true,
       {std::string("\0\0\0\x24", 4), std::string("\0\0\0\x24\0\x25\0\x26", 8)},
       {"<0001>", "<0003>"}},
      {"Identity beside a map past the glyphs",
       true,
       {"", Repeat(std::string("\0\x24", 2), 3000)},
       {"<0024>", "<0B00>"}},
      {"made composite", false, {"65/alpha]>>", "200/gamma]>>"}, {"(A)", "(\310)"}},
  };
  for (const auto& [name, isComposite, entries, texts] : cases) {
    SCOPED_TRACE(name);
    pdf = Support::CPdfBuilder();
    const std::string descriptor = Descriptor(kNonsymbolic, "FontFile2", kTrueType);
    std::string resources;
    std::string content = "BT 10 100 Td";
    for (size_t i = 0; i < 2; ++i) {
      const std::string font = !isComposite         ? simple + entries[i] + Widths(600) + descriptor
                               : entries[i].empty() ? copied + "/Identity" + descriptor + ">>]"
                                                    : copied + ' ' + pdf.AddStream("", entries[i]) + descriptor + ">>]";
      resources += "/F" + std::to_string(i) + ' ' + pdf.Add("<</Type/Font" + font + ">>");
      content += " /F" + std::to_string(i) + " 24 Tf " + texts[i] + " Tj";
    }
    pdf.AddPage(content + " ET", "/Font<<" + resources + ">>");
    ASSERT_EQ(Convert(ePDFA1b), TConversionResult::Success) << log;
    const std::string objects = Objects();
    EXPECT_EQ(Count(objects, "/CIDSet "), 1);
    EXPECT_EQ(Count(objects, "/CIDFontType2"), 2);
  }
}

// ISO 32000-1, table 126: a TrueType program makes the CIDFont a CIDFontType2.
TEST_F(FontConversion, ACIDFontTakesTheSubtypeOfItsProgram) {
  Show(Type0("Identity-H", "Identity",
             "/Subtype/CIDFontType0/BaseFont/Sample/DW 600" + Descriptor(kSymbolic, "FontFile2", kTrueType)) +
           ToUnicode("<0024> <0026> <0041>"),
       "<002400250026>");
  ExpectFaithful("ABC",
                 [&] { EXPECT_THAT(Objects(), AllOf(HasSubstr("/CIDFontType2"), Not(HasSubstr("/CIDFontType0")))); });
}

// The descendant of a Type 0 font is a CIDFont by its place (ISO 32000-1, 9.7.6.1); without a Subtype that names a
// CIDFont (none, an unknown one, or that of a simple font) it is read, as readers read it, by its program, and the
// output says which kind it is. Read as no descendant, its text lost its widths and drew every glyph over the first
// one.
TEST_F(FontConversion, ADescendantWithoutASubtypeIsTheCIDFontOfItsProgram) {
  const struct {
    const char* name;
    std::string subtype, key, dictionary, program, codes, kind;
  } tests[] = {
      {"TrueType, none", "", "FontFile2", "", Support::ReadFile(kTrueType), "<002400250026>", "CIDFontType2"},
      {"TrueType, unknown", "/Subtype/CIDFontType9", "FontFile2", "", Support::ReadFile(kTrueType), "<002400250026>",
       "CIDFontType2"},
      {"CFF, none", "", "FontFile3", "/Subtype/CIDFontType0C", CIDKeyedCFFSubset(), "<002200230024>", "CIDFontType0"},
      {"TrueType, TrueType", "/Subtype/TrueType", "FontFile2", "", Support::ReadFile(kTrueType), "<002400250026>",
       "CIDFontType2"},
      {"CFF, Type1", "/Subtype/Type1", "FontFile3", "/Subtype/CIDFontType0C", CIDKeyedCFFSubset(), "<002200230024>",
       "CIDFontType0"},
      // The program decides, also where the font file is that of a TrueType program.
      {"CFF as TrueType, TrueType", "/Subtype/TrueType", "FontFile2", "", CIDKeyedCFFSubset(), "<002200230024>",
       "CIDFontType0"},
  };
  for (const auto& test : tests) {
    SCOPED_TRACE(test.name);
    pdf = Support::CPdfBuilder();
    const std::string first = test.codes.substr(1, 4);
    const std::string last = test.codes.substr(9, 4);
    Show(Type0("Identity-H", "Identity",
               test.subtype + "/BaseFont/Sample/DW 600" +
                   DescriptorWith(kSymbolic, test.key, test.dictionary, test.program)) +
             ToUnicode("<" + first + "> <" + last + "> <0041>"),
         test.codes);
    ExpectFaithful("ABC", [&] { EXPECT_THAT(Objects(), HasSubstr("/Subtype /" + test.kind)); });
  }
}

// ISO 32000-1, table 127: a font file without its lengths is written anew with them.
TEST_F(FontConversion, AFontFileGetsItsLengths) {
  for (const auto& [key, path, lengths] :
       {std::tuple("FontFile", kType1, std::vector<std::string>{"/Length1 ", "/Length2 ", "/Length3 "}),
        std::tuple("FontFile2", kTrueType, std::vector<std::string>{"/Length1 "})}) {
    SCOPED_TRACE(key);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/" + std::string(key == std::string("FontFile") ? "Type1" : "TrueType") +
             "/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(600) + Descriptor(kNonsymbolic, key, path),
         "(Sized)");
    ExpectFaithful("Sized", [&] {
      for (const std::string& length : lengths) EXPECT_THAT(Objects(), HasSubstr(length));
    });
  }
}

// The program written anew is that of the same font, and the metadata of its font file still describes it.
TEST_F(FontConversion, AFontFileWrittenAnewKeepsItsMetadata) {
  const std::string metadata =
      "/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML",
                                   "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><rdf:RDF "
                                   "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                                   "rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title>Described "
                                   "program</dc:title></rdf:Description></rdf:RDF><?xpacket end='w'?>");
  Show("/Subtype/TrueType/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(600) +
           DescriptorWith(kNonsymbolic, "FontFile2", metadata, Support::ReadFile(kTrueType)),
       "(Sized)");
  ExpectFaithful("Sized", [&] {
    const std::string objects = Objects();
    EXPECT_THAT(objects, HasSubstr("Described program"));
    EXPECT_THAT(objects, HasSubstr("/Length1 "));
  });
}

// Readers give up on such a map, or believe its counts, and then lose text; the converter writes it anew.
TEST_F(FontConversion, AToUnicodeMapThatReadersMisreadIsWrittenAnew) {
  const std::string header = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap ";
  const std::string trailer = " endcmap CMapName currentdict /CMap defineresource pop end end";
  const std::string maps[] = {
      header +
          "/CMapName /U> def 1 begincodespacerange <0000> <FFFF> endcodespacerange "
          "1 beginbfchar <0024> <0041> <0025> <0042> <0026> <0043> endbfchar" +
          trailer,
      header + "/Adobe-Japan1-UCS2 usecmap /CMapName /U def" + trailer,
      header +
          "/CMapName /U def 1 begincodespacerange <0000> <FFFF> endcodespacerange "
          "2 beginbfchar <0024> (\\000A) (\\000%) <0042> endbfchar 1 beginbfrange <0026> <0026> [(\\000C)] endbfrange" +
          trailer,
  };
  for (const std::string& map : maps) {
    pdf = Support::CPdfBuilder();
    Show(Type0("Identity-H", "Japan1",
               "/Subtype/CIDFontType2/BaseFont/Sample/DW 600" + Descriptor(kSymbolic, "FontFile2", kTrueType)) +
             "/ToUnicode " + pdf.AddStream("", map),
         "<002400250026>");
    ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
    const std::string objects = Objects();
    EXPECT_EQ(objects.find("U>"), objects.npos);
    EXPECT_EQ(objects.find("usecmap"), objects.npos);
    EXPECT_EQ(objects.find("(\\000"), objects.npos);
    // Adobe-Japan1 has the ASCII characters from CID 1 on.
    EXPECT_EQ(Letters(), map.find("usecmap") != map.npos ? "CDE" : "ABC");
  }
}

// ISO 19005-2, 6.1.7.2: a stream names only the filters of ISO 32000-1, table 6, where the abbreviations of inline
// images are none. The Unicode map of a font that the page selects and shows nothing with is copied as it is, and is
// written with the full names of its filters, which decode the same data.
TEST_F(FontConversion, AnAbbreviatedFilterNameOfAUnicodeMapIsWrittenOut) {
  const std::string map =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def 1 begincodespacerange <00> <FF> "
      "endcodespacerange 1 beginbfrange <41> <43> <0041> endbfrange endcmap CMapName currentdict /CMap defineresource "
      "pop end end";
  const auto encoded = []<typename Encoder>(std::string_view data) {
    const auto target = ZEB::MakeObject<ZEB::CMemoryStream>();
    ZEB::MakeObject<Encoder>(target)->WriteAll(Support::Bytes(data));
    return Support::Text(target->GetBytes());
  };
  const std::string flate = encoded.operator()<ZEB::CFlateEncodeFilter>(map);
  const struct {
    std::string filter, data;
  } cases[] = {
      {"/Fl", flate},
      {"[/A85/Fl]", encoded.operator()<ZEB::CASCII85EncodeFilter>(flate)},
  };
  for (const auto& [filter, data] : cases) {
    SCOPED_TRACE(filter);
    pdf = Support::CPdfBuilder();
    const std::string font = pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/Sample/Encoding/WinAnsiEncoding" +
                                     Widths(600) + Descriptor(kNonsymbolic, "FontFile2", kTrueType) + "/ToUnicode " +
                                     pdf.AddStream("/Filter" + filter, data) + ">>");
    pdf.AddPage("BT /F 24 Tf ET", "/Font<</F " + font + ">>");
    ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
    EXPECT_FALSE(std::regex_search(output, std::regex("/(Fl|A85)[^A-Za-z]")));
    EXPECT_THAT(Objects(), HasSubstr("beginbfrange <41> <43> <0041> endbfrange"));
  }
}

// ISO 32000-1, 9.10.3: readers take the text of the codes from the mapping blocks of a ToUnicode map. A map whose
// blocks cannot be read, as after a string that never ends, is written anew from the encoding, and the conversion says
// that the input is damaged; a map that is well-formed is kept, an empty one too.
TEST_F(FontConversion, AUnicodeMapWhoseBlocksCannotBeReadIsReportedAsDamage) {
  const std::string blocks =
      "/CMapName /U def 1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange <0024> <0026> <0041> "
      "endbfrange";
  const struct {
    std::string_view name;
    std::string body;
    bool isDamaged;
  } cases[] = {
      {"sound", "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def " + blocks, false},
      {"string without end", "/CIDSystemInfo << /Registry (Adob() /Ordering (UCS) /Supplement 0 >> def " + blocks,
       true},
      {"empty", "/CMapName /U def 1 begincodespacerange <0000> <FFFF> endcodespacerange 0 beginbfchar endbfchar",
       false},
  };
  for (const auto& [name, body, isDamaged] : cases) {
    SCOPED_TRACE(name);
    pdf = Support::CPdfBuilder();
    Show(IdentityTrueType("/CIDToGIDMap/Identity", kSymbolic) + "/ToUnicode " + CMap("", body), "<002400250026>");
    ASSERT_EQ(Convert(ePDFA2b), isDamaged ? TConversionResult::ConversionErrors : TConversionResult::Success) << log;
    EXPECT_EQ(log.find("* Corrupt: The value of the key ToUnicode is invalid but must be compliant to the ToUnicode "
                       "CMap format. (font 'Sample')") != log.npos,
              isDamaged)
        << log;
    if (name == "sound") {
      EXPECT_EQ(Letters(), "ABC");
    }
  }
}

// A character block ends at the first entry that is no code or no text, and so does a range block. Where the entries
// after it give the text of shown codes, which some readers take, the conversion says that the input is damaged; an
// entry that the program ends with, as where it was cut short, leaves nothing after it unread.
TEST_F(FontConversion, ACharacterBlockThatEndsAtAnEntryItCannotReadIsReportedAsDamage) {
  const Support::CFlaggedTextCase cases[] = {
      {"<0024> <0041> <0025> <00Z2> <0026> <0043> endbfchar", true},
      {"<0024> <0041> <00Z5> <0042> <0026> <0043> endbfchar", true},
      {"<0024> <0041> <0025> /B <0026> <0043> endbfchar", true},
      {"<0024> <0041> 37 <0042> <0026> <0043> endbfchar", true},
      {"<0024> <0041> <0025> 66 <0026> <0043> endbfchar", false},
      {"<0024> <0041> <0025> <0042> <0026> <00", false},
      {"<0024> <0024> <0041> <0025> <00Z5> <0042> <0026> <0026> <0043> endbfrange", true},
      {"<0024> <0024> <0041> <0025> <0025> /B <0026> <0026> <0043> endbfrange", true},
      {"<0024> <0024> <0041> <0025> <0025> <0042> <0026> <0026> <0043> endbfrange", false},
      {"<0024> <0024> <0041> <0025> <0025> <0042> <0026> <0026> <00", false},
  };
  Support::ForEachFlaggedTextCase(cases, [&](std::string_view entries, bool isDamaged) {
    pdf = Support::CPdfBuilder();
    const bool isRange = entries.find("<0024> <0024>") != entries.npos;
    const std::string body = "/CMapName /U def 1 begincodespacerange <0000> <FFFF> endcodespacerange 3 begin" +
                             std::string(isRange ? "bfrange " : "bfchar ") + std::string(entries);
    const bool isCut = entries.ends_with("<00");
    const std::string map =
        isCut ? pdf.AddStream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap " + body)
              : CMap("", body);
    Show(IdentityTrueType("/CIDToGIDMap/Identity", kSymbolic) + "/ToUnicode " + map, "<002400250026>");
    ASSERT_EQ(Convert(ePDFA2b), isDamaged ? TConversionResult::ConversionErrors : TConversionResult::Success) << log;
    EXPECT_EQ(log.find("* Corrupt: The value of the key ToUnicode is invalid but must be compliant to the ToUnicode "
                       "CMap format. (font 'Sample')") != log.npos,
              isDamaged)
        << log;
    EXPECT_EQ(Letters(), isDamaged ? "A" : isCut ? "AB" : "ABC");
  });
}

// ISO 32000-1, 9.7.4.2: the CIDToGIDMap of a CIDFontType2 gives the glyphs of its CIDs. What the stream decodes to
// before its filter fails is all that the output holds of it, and the conversion says that the input is damaged.
TEST_F(FontConversion, ACIDToGIDMapWhoseFilterFailsIsReportedAsDamage) {
  std::string glyphs;
  for (int cid = 0; cid < 0x30; ++cid) glyphs += {'\0', static_cast<char>(cid)};
  const auto target = ZEB::MakeObject<ZEB::CMemoryStream>();
  ZEB::MakeObject<ZEB::CFlateEncodeFilter>(target)->WriteAll(Support::Bytes(glyphs));
  const std::string flate = Support::Text(target->GetBytes());
  const struct {
    std::string_view name;
    std::string data;
    std::string_view error;
  } cases[] = {
      {"sound", flate, ""},
      // The last block, of the reserved type 3.
      {"damaged", flate.substr(0, 2) + '\x07' + flate.substr(2), "data error"},
      {"cut short", flate.substr(0, flate.size() / 2), "buffer error"},
  };
  for (const auto& [name, data, error] : cases) {
    SCOPED_TRACE(name);
    pdf = Support::CPdfBuilder();
    Show(IdentityTrueType("/CIDToGIDMap " + pdf.AddStream("/Filter/FlateDecode", data), kSymbolic) +
             ToUnicode("<0024> <0026> <0041>"),
         "<002400250026>");
    ASSERT_EQ(Convert(ePDFA2b), error.empty() ? TConversionResult::Success : TConversionResult::ConversionErrors)
        << log;
    if (!error.empty()) {
      EXPECT_THAT(log, HasSubstr("* Corrupt: Error in Flate stream: " + std::string(error) + ". (font 'Sample')"));
    }
  }
}

// Flate data of a ToUnicode map that stop before the map ends lose the rest of it, and the conversion says that the
// input is damaged; where they stop behind its end, the map is whole.
TEST_F(FontConversion, AUnicodeMapWhoseFlateDataStopBeforeItsEndIsReportedAsDamage) {
  const std::string map =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def 1 begincodespacerange <0000> "
      "<FFFF> endcodespacerange 1 beginbfrange <0024> <0026> <0041> endbfrange endcmap CMapName currentdict /CMap "
      "defineresource pop end end" +
      std::string(4000, ' ');
  const auto target = ZEB::MakeObject<ZEB::CMemoryStream>();
  ZEB::MakeObject<ZEB::CFlateEncodeFilter>(target)->WriteAll(Support::Bytes(map));
  const std::string flate = Support::Text(target->GetBytes());
  for (const size_t kept : {flate.size() / 3, flate.size() - 8}) {
    const bool isCutInTheMap = kept < flate.size() / 2;
    SCOPED_TRACE(isCutInTheMap);
    pdf = Support::CPdfBuilder();
    Show(IdentityTrueType("/CIDToGIDMap/Identity", kSymbolic) + "/ToUnicode " +
             pdf.AddStream("/Filter/FlateDecode", flate.substr(0, kept)),
         "<002400250026>");
    ASSERT_EQ(Convert(ePDFA2b), isCutInTheMap ? TConversionResult::ConversionErrors : TConversionResult::Success)
        << log;
    if (isCutInTheMap) {
      EXPECT_THAT(log, HasSubstr("* Corrupt: Error in Flate stream: buffer error. (font 'Sample')"));
    } else {
      EXPECT_EQ(Letters(), "ABC");
    }
  }
}

// ISO 32000-1, 9.6.1, 9.7.4.1 and 9.8.1: a font, its CIDFont and its descriptor are dictionaries, and poppler shows
// nothing of a font that is a stream. The conversion writes each as its dictionary and says that the input is damaged,
// also where a font that is a stream is known by its Subtype alone.
TEST_F(FontConversion, AFontOrDescriptorThatIsAStreamIsWrittenAsItsDictionary) {
  const auto dictionaryOrStream = [&](bool isStream, const std::string& entries) {
    return isStream ? pdf.AddStream(entries, "(stream data)") : pdf.Add("<<" + entries + ">>");
  };
  using namespace std::string_view_literals;
  for (const auto& [key, fontType] : {std::pair{"Font"sv, "/Type/Font"sv},
                                      {"DescendantFonts"sv, "/Type/Font"sv},
                                      {"DescendantFonts"sv, ""sv},
                                      {"FontDescriptor"sv, "/Type/Font"sv}}) {
    SCOPED_TRACE(std::string(key) + std::string(fontType));
    pdf = Support::CPdfBuilder();
    const std::string descriptor =
        dictionaryOrStream(key == "FontDescriptor", "/Type/FontDescriptor/FontName/Sample/FontBBox" + box + metrics +
                                                        "/Flags " + std::to_string(kSymbolic) + "/FontFile2 " +
                                                        pdf.AddStream("", Support::ReadFile(kTrueType)));
    const std::string cidFont =
        dictionaryOrStream(key == "DescendantFonts",
                           std::string(fontType) +
                               "/Subtype/CIDFontType2/BaseFont/Sample/DW 600/CIDToGIDMap/Identity"
                               "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor " +
                               descriptor);
    const std::string font = dictionaryOrStream(
        key == "Font", "/Type/Font/Subtype/Type0/BaseFont/Sample/Encoding/Identity-H/DescendantFonts[" + cidFont + "]" +
                           ToUnicode("<0024> <0026> <0041>"));
    pdf.AddPage("BT /F 24 Tf 10 100 Td <002400250026> Tj ET", "/Font<</F " + font + ">>");
    ASSERT_EQ(Convert(ePDFA2b), TConversionResult::ConversionErrors) << log;
    EXPECT_THAT(log, HasSubstr("* Corrupt: The value of the key " + std::string(key) +
                               " must not be of type stream. (font 'Sample')"));
    EXPECT_EQ(Objects().find("(stream data)"), std::string::npos);
    EXPECT_THAT(Support::ExtractText(output), HasSubstr("ABC"));
  }
}

// ISO 32000-1, 9.6.6.4 leaves a code whose glyph name neither the glyph list nor the program knows to the reader, and
// readers draw the glyph that the code has in the program's cmap. So does the output, which drew .notdef there.
TEST_F(FontConversion, AGlyphNameThatNothingKnowsKeepsTheGlyphOfItsCode) {
  ShowByDifferences("65/xyz1/xyz2/xyz3", "(ABC)");
  // The names give the codes no text, which levels U and A ask for. What the codes read as is the character of the
  // glyph that they show, as readers of the input read them.
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b, ePDFA3b}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    ExpectSameLook();
    EXPECT_EQ(Letters(), "ABC");
  }
}

// A code of a nonsymbolic TrueType font that its encoding leaves without a name, as StandardEncoding leaves those below
// 32, finds no glyph by name. While the font names no encoding, or one other than WinAnsiEncoding and MacRomanEncoding,
// readers draw the glyph that the code has in the (3,1) subtable, and so does the output, which showed .notdef; under
// PDF/A-1, which would have the simple font name WinAnsiEncoding, as a CIDFont.
TEST_F(FontConversion, ACodeWithoutAGlyphNameKeepsTheGlyphOfItsCode) {
  const std::string program =
      TrueTypeWithOnlySubtable("subtable(3, 1, 4, {1 + i: letters[c] for i, c in enumerate('Plain')})");
  for (const std::string encoding : {"", "/Encoding/StandardEncoding"}) {
    SCOPED_TRACE(encoding);
    pdf = Support::CPdfBuilder();
    ShowSample(kNonsymbolic, encoding, program, "(\\001\\002\\003\\004\\005)");
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      ExpectSameLook();
      EXPECT_TRUE(
          Support::LookAlike(Support::RenderWithMuPdf(pdf.Build(), 1, 200), Support::RenderWithMuPdf(output, 1, 200)));
      EXPECT_EQ(Letters(), "Plain");
    }
  }
}

// Under an encoding that the font names, such a code refers to no glyph (ISO 32000-1, 9.6.6.4): poppler draws nothing
// for it, and the output drew .notdef as outlines or as copies in a CIDFont. The code leaves the string, and the text
// after it keeps its place. MuPDF draws the glyph that the program's cmap gives the code itself, which is lost: that is
// said, unless the text is invisible or the cmap has no glyph for the code either.
TEST_F(FontConversion, ACodeWithoutAGlyphNameUnderANamedEncodingLeavesTheText) {
  const std::string program = TrueTypeWithOnlySubtable(
      "subtable(3, 1, 4, {0x41: letters['A'], **{1 + i: letters[c] for i, c in enumerate('Plain')}})");
  const std::string onlyA = TrueTypeWithOnlySubtable("subtable(3, 1, 4, {0x41: letters['A']})");
  const std::string removal = "Remove invalid string in text-showing operator with font 'Sample'.";
  struct CCase {
    std::string encoding;
    const std::string& program;
    std::string text;
    bool isSaid;
  };
  for (const CCase& shown : {
           CCase{"/Encoding/WinAnsiEncoding", program, "(A\\001\\002A)", true},
           CCase{"/Encoding/MacRomanEncoding", program, "(A\\001\\002A)", true},
           CCase{"/Encoding<</Differences[66/B]>>", program, "(A\\001\\002A)", true},
           CCase{"/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[66/B]>>", program, "(A\\001\\002A)", true},
           CCase{"/Encoding/WinAnsiEncoding", program, "3 Tr (A\\001\\002A)", false},
           CCase{"/Encoding/WinAnsiEncoding", onlyA, "(A\\001\\002A)", false},
       }) {
    SCOPED_TRACE(shown.encoding + ' ' + shown.text);
    pdf = Support::CPdfBuilder();
    ShowSample(kNonsymbolic, shown.encoding, shown.program, shown.text);
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), shown.isSaid ? TConversionResult::ConversionErrors : TConversionResult::Success)
          << log;
      EXPECT_EQ(Count(log, removal), shown.isSaid ? 1 : 0) << log;
      ExpectSameLook();
      // PDF/A-1 lets invisible text show codes without glyphs.
      const bool isInvisibleInPart1 = shown.text.starts_with("3 Tr") && target == ePDFA1b;
      EXPECT_THAT(Objects(), HasSubstr(isInvisibleInPart1 ? "<41010241> Tj" : "[(A)-1200(A)] TJ"));
      EXPECT_EQ(Letters(), "AA");
    }
  }
}

// Adobe's glyph naming reads a variant or a ligature as its characters, and readers draw the glyph of the first of
// them, where the output drew the glyph of the code ("A", "B"), the ligature "fi" or .notdef. A later component that
// names no character ("0069") leaves the first to decide.
TEST_F(FontConversion, AVariantOrLigatureNameShowsTheGlyphOfItsFirstCharacter) {
  ShowByDifferences("65/f_i/a.sc 128/f_f_i/T_h 67/uni0066_0069", "(AB\\200\\201C)");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_EQ(Letters(), "fiaffiThf"); });
}

// A "uni" name of several characters is a ligature, which readers draw with the glyph of its first character, and one
// of U+0000 names a character that the font lacks, which they draw as .notdef: the output drew the glyphs of the codes
// ("C" for the ligature "BC", "A" for U+0000).
TEST_F(FontConversion, AUniNameOfSeveralCharactersOrOfZeroIsNotTheGlyphOfItsCode) {
  ShowByDifferences("65/uni0000 67/uni00420043", "(ABC)");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_EQ(Letters(), "BBC"); });
}

// U+0000 as the character of a variant or the first of a ligature is no glyph of the font either, which readers draw as
// .notdef: the output drew the glyphs of the codes ("A", "B").
TEST_F(FontConversion, AVariantOrLigatureOfUni0000IsNotTheGlyphOfItsCode) {
  ShowByDifferences("65/uni0000.alt/uni0000_0042", "(ABC)");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) {
    EXPECT_EQ(Letters(), "C");
    EXPECT_THAT(Support::ExtractText(output), Not(HasSubstr("A")));
  });
}

// A "uni" name of a surrogate tells no character either, and readers draw the glyph of the code for it too, and read
// that glyph's character, where the output's map gave the lone surrogate, which reads as U+FFFD.
TEST_F(FontConversion, AUniNameOfASurrogateKeepsTheGlyphOfItsCode) {
  ShowByDifferences("66/uniD800", "(ABC)");
  ConvertAt1bAnd2b([&](TPDFCompliance) {
    ExpectSameLook();
    EXPECT_EQ(Letters(), "ABC");
  });
}

// A character is read from "uni" in any letter case, as the guesses read it, but from "u" only in lower case: readers
// take "U0042" for no name and read its code, and the map written for level U must not make up the letter that it seems
// to say. Without that text level U cannot be reached: a Type 3 glyph stays a glyph.
TEST_F(FontConversion, AnUpperCaseUOfAGlyphNameGivesItsCodeNoText) {
  ShowSquaresNamed({"U0042", "Uni0043"}, "(AB)");
  settings.allowDowngrade = false;
  EXPECT_EQ(Convert(ePDFA2u), TConversionResult::Aborted) << log;
  EXPECT_THAT(log, HasSubstr("Incomplete ToUnicode information for font"));
  settings.allowDowngrade = true;
  ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
  EXPECT_THAT(log, HasSubstr("Conformance level has been downgraded to level B."));
  EXPECT_EQ(Letters(), "AB");
  ExpectSameLook();
}

// A name of "uni" and four hexadecimal digits gives its character in any letter case, also to the map that a Type 3
// font gets for level U, where its glyph cannot become an outline.
TEST_F(FontConversion, AUniNameInAnyLetterCaseGivesAType3CodeItsTextAtLevelU) {
  ShowSquaresNamed({"UNI20ac"}, "(A)");
  settings.allowDowngrade = false;
  ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
  EXPECT_EQ(Letters(), "\u20AC");
}

// A TrueType program finds no glyph by such a name either, nor by one of an upper-case "Uni" with a suffix or in a
// ligature: readers draw the glyph of the code and read the code, and so must the output, not "A" or "B".
TEST_F(FontConversion, AnUpperCaseUOrUniOfAGlyphNameFindsNoGlyphOfATrueTypeProgram) {
  Show("/Subtype/TrueType/BaseFont/Sample" + Widths(600) +
           "/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[97/U0041.sc/Uni0041.sc/U0042/UNI0041_0042]>>" +
           Descriptor(kNonsymbolic, "FontFile2", kTrueType),
       "(abcd)");
  const std::string text = Support::ExtractText(pdf.Build());
  ASSERT_THAT(text, Not(HasSubstr("A")));
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  EXPECT_EQ(Support::ExtractText(output), text);
  ExpectSameLook();
}

// A non-symbolic font without program has no guessed text: readers and the installed program that takes its place
// read "uni" only in lower case. With "Uni0141" readers draw and read the letter of the code, or nothing, and the
// substitute cannot show a text that the font does not have: the conversion fails. In invisible text the code goes, as
// one of another name that nothing knows does.
TEST_F(FontConversion, AnUpperCaseUniNameGivesANonsymbolicFontWithoutProgramNoText) {
  const struct {
    const char* name;
    const char* mode;
    TConversionResult result;
    const char* letters;
  } rows[] = {
      {"uni0141", "", TConversionResult::Success, "\u0141B"},
      {"Uni0141", "", TConversionResult::Aborted, nullptr},
      {"UNI0141", "", TConversionResult::Aborted, nullptr},
      {"uni0141", "3 Tr ", TConversionResult::Success, "\u0141B"},
      {"Uni0141", "3 Tr ", TConversionResult::Success, "B"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.mode) + row.name);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/Unknown" + Widths(600) + "/Encoding<</Differences[65/" + row.name + "/B]>>" +
             Descriptor(kNonsymbolic),
         std::string(row.mode) + "(AB)");
    ASSERT_EQ(Convert(ePDFA2b), row.result) << log;
    if (row.letters) {
      EXPECT_EQ(Letters(), row.letters);
    } else {
      EXPECT_THAT(log, HasSubstr("Font 'Unknown' required but missing in font directories.")) << log;
    }
  }
}

// A font without program whose Differences give a name that nothing knows: readers draw it each in their own way,
// with no glyph or with the glyph of the code at its own width, and the installed program that takes its place, of
// TrueType or Type 1 outlines, has no glyph of that name. The code goes at every level, and the log says so, where it
// showed .notdef or a glyph at a width not its own. Names of the glyph list and names that tell a character stay.
TEST_F(FontConversion, AGlyphNameThatNothingKnowsInAFontWithoutProgramIsRemovedWithAnEvent) {
  const struct {
    std::string font, shown, letters;
  } kinds[] = {
      {"/Subtype/Type1/BaseFont/Helvetica/Encoding<</Differences[65/xyz1/xyz2/xyz3]>>", "(ABC)", ""},
      {"/Subtype/TrueType/BaseFont/Times-Roman/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[65/g65/uniD800]>>",
       "(ABC)", "C"},
      {"/Subtype/Type1/BaseFont/Courier/Encoding<</Differences[65/A/xyz2/uni0043]>>", "(ABC)", "AC"},
      {"/Subtype/TrueType/BaseFont/Arial/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[66/xyz2]>>" + Widths(600) +
           Descriptor(kNonsymbolic),
       "(ABC)", "AC"},
      {"/Subtype/Type1/BaseFont/NimbusMonoPS-Regular/Encoding<</Differences[65/xyz1]>>" + Widths(600) +
           Descriptor(kNonsymbolic),
       "(ABC)", "BC"},
  };
  for (const auto& [font, shown, letters] : kinds) {
    SCOPED_TRACE(font);
    pdf = Support::CPdfBuilder();
    Show(font, shown);
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
      EXPECT_THAT(log, HasSubstr("Remove invalid string in text-showing operator with font '"));
      EXPECT_EQ(Letters(), letters);
    }
  }
}

// A TrueType font without program that leaves its codes to the cmap of the program it lacks has no glyph name for
// "\344": readers draw and extract it each in their own way ("ä" or "‰" or nothing), and the installed face that takes
// the font's place, as itself or as a substitute, has no glyph for a name that the encoding does not give. The code
// goes at every level, symbolic or not, also in invisible text, which readers extract, and the log says so. A control
// code goes without a word, as does a code that readers take by StandardEncoding, which names no glyph for it, and so
// draw as nothing: that of a Type 1 font, of a font called by a standard name, or that an encoding names as nothing.
TEST_F(FontConversion, ACodeThatAFontWithoutProgramLeavesToItsProgramIsRemovedWithAnEvent) {
  const struct {
    const char* font;
    int flags;
    const char* shown;
    bool reported;
  } cases[] = {
      {"/Subtype/TrueType/BaseFont/ABCDEF+ArialMT", kSymbolic, "(Gr\\344n)", true},
      {"/Subtype/TrueType/BaseFont/ABCDEF+ArialMT", kNonsymbolic, "(Gr\\344n)", true},
      {"/Subtype/TrueType/BaseFont/ABCDEF+Arial/Encoding<</Differences[71/G]>>", kNonsymbolic, "(Gr\\344n)", true},
      {"/Subtype/TrueType/BaseFont/ABCDEF+ArialMT", kNonsymbolic, "3 Tr (Gr\\344n)", true},
      // An Encoding that is not one counts for none.
      {"/Subtype/TrueType/BaseFont/ABCDEF+ArialMT/Encoding/NoSuchEncoding", kSymbolic, "(Gr\\344n)", true},
      {"/Subtype/TrueType/BaseFont/ABCDEF+ArialMT/Encoding/StandardEncoding", kSymbolic, "(Gr\\344n)", true},
      {"/Subtype/TrueType/BaseFont/ABCDEF+ArialMT/Encoding 5", kNonsymbolic, "(Gr\\344n)", true},
      {"/Subtype/TrueType/BaseFont/ABCDEF+ArialMT", kSymbolic, "(Gr\\003n)", false},
      {"/Subtype/Type1/BaseFont/ABCDEF+ArialMT", kSymbolic, "(Gr\\344n)", false},
      {"/Subtype/TrueType/BaseFont/ArialMT", kNonsymbolic, "(Gr\\344n)", false},
      {"/Subtype/TrueType/BaseFont/ABCDEF+ArialMT/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[228/.notdef]>>",
       kNonsymbolic, "(Gr\\344n)", false},
  };
  for (const auto& [font, flags, shown, reported] : cases) {
    SCOPED_TRACE(std::string(font) + ' ' + shown);
    pdf = Support::CPdfBuilder();
    Show(font + Widths(600) + Descriptor(flags), shown);
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), reported ? TConversionResult::ConversionErrors : TConversionResult::Success) << log;
      // Once for the string, with the name of its font.
      const std::string name = std::regex_replace(font, std::regex(".*/BaseFont/([^/]*).*"), "$1");
      EXPECT_EQ(Count(log, "Remove invalid string in text-showing operator with font '" + name + "'."),
                reported ? 1 : 0)
          << log;
      EXPECT_EQ(Letters(), "Grn");
    }
  }
}

// A font without program whose names are variants ("a.alt", "uni0042.sc") shows the character that Adobe's glyph
// naming reads in them through the installed font that takes its place, the same face or a substitute, embedded as
// a subset or whole; its text was removed, or the substitute refused, as if its names told nothing.
TEST_F(FontConversion, AVariantNameInAFontWithoutProgramKeepsTheTextOfItsCharacter) {
  for (const auto& [subtype, face] : {std::pair{"Type1", "Arial"}, {"TrueType", "Arial"}, {"Type1", "NoSuchFace"}}) {
    SCOPED_TRACE(face);
    pdf = Support::CPdfBuilder();
    Show(std::string("/Subtype/") + subtype + "/BaseFont/" + face +
             "/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[65/a.alt/uni0042.sc/c.sc]>>" + Widths(600) +
             Descriptor(kNonsymbolic),
         "(ABC)");
    for (const bool subset : {true, false}) {
      settings.subsetFonts = subset;
      ConvertAt1bAnd2b([&](TPDFCompliance) {
        EXPECT_THAT(log, Not(HasSubstr("Remove invalid string")));
        EXPECT_EQ(Letters(), "aBc");
      });
    }
  }
}

// The name of a ligature ("f_i", "uni00420043") or of a character beyond the Basic Multilingual Plane ("u1F600")
// reads as several units, which the font made from the installed face would show as the glyph of the first one ("f",
// "B") while readers extract them all: such a code is removed with the event, as one whose name tells nothing, also
// where a variant's name makes the font a CIDFont and at PDF/A-1, where any such name does. In invisible text no glyph
// shows, and the text stays.
TEST_F(FontConversion, ALigatureNameInAFontWithoutProgramIsRemovedWithAnEventWhereItShows) {
  const struct {
    const char* differences;
    const char* text;
    const char* letters;  // Empty if nothing is removed.
    const char* kept;
  } cases[] = {
      {"65/f_i/uni00420043/c", "(ABC)", "c", ""},
      {"65/a.alt/f_i/u1F600/c", "(ABCD)", "ac", ""},
      {"65/f_i/uni00420043/c", "3 Tr (ABC)", "", "fiBCc"},
  };
  for (const auto& [differences, text, letters, kept] : cases) {
    for (const char* subtype : {"Type1", "TrueType"}) {
      SCOPED_TRACE(std::string(subtype) + " " + differences + " " + text);
      pdf = Support::CPdfBuilder();
      Show(std::string("/Subtype/") + subtype + "/BaseFont/Arial/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[" +
               differences + "]>>" + Widths(600) + Descriptor(kNonsymbolic),
           text);
      for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
        SCOPED_TRACE(target);
        if (*letters) {
          ASSERT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
          EXPECT_THAT(log, HasSubstr("Remove invalid string in text-showing operator with font '"));
          EXPECT_EQ(Letters(), letters);
        } else {
          ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
          EXPECT_THAT(log, Not(HasSubstr("Remove invalid string")));
          EXPECT_EQ(Letters(), kept);
        }
      }
    }
  }
}

// Text layers of scans may name their glyphs outside the Adobe Glyph List (here Georgian letters) in a program that
// lacks them. Without that program a nonsymbolic TrueType font cannot keep such names (ISO 19005-2, 6.2.11.6), and its
// codes would go with the text that readers extract: the damaged program of such invisible text is kept and repaired.
TEST_F(FontConversion, InvisibleTextWhoseCodesWouldGoWithTheProgramKeepsIt) {
  const std::string program = TrueTypeOfNoLetters();
  Show("/Subtype/TrueType/BaseFont/Sample/Encoding<</Differences[65/uni10D0/uni10D1]>>" + Widths(600) +
           DescriptorWith(kNonsymbolic, "FontFile2", "", program) + "/ToUnicode " +
           CMap("",
                "/CMapName /U def 1 begincodespacerange <00> <FF> endcodespacerange "
                "1 beginbfrange <41> <42> <10D0> endbfrange"),
       "3 Tr (AB)");
  for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_EQ(Letters(), "\u10D0\u10D1") << target;
    EXPECT_THAT(Objects(), HasSubstr("/FontFile2")) << target;
  }
}

// ISO 19005-2, 6.2.11.7.2 lets the CIDs of Adobe-GB1, Adobe-CNS1 and Adobe-Korea1 go without a map, but not those of
// Adobe-Japan1, which validators then find without text: at level U the converter writes their map.
TEST_F(FontConversion, AnAdobeJapan1FontGetsAToUnicodeMapAtLevelU) {
  for (const TPDFCompliance target : {ePDFA2u, ePDFA3u}) {
    SCOPED_TRACE(target);
    pdf = Support::CPdfBuilder();
    Show(Type0("Identity-H", "Japan1",
               "/Subtype/CIDFontType2/BaseFont/Sample/DW 600" + Descriptor(kSymbolic, "FontFile2", kTrueType)),
         "<002200230024>");
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_THAT(Objects(), HasSubstr("/ToUnicode"));
    // Adobe-Japan1 has the ASCII characters from CID 1 on.
    EXPECT_EQ(Letters(), "ABC");
  }
}

// Under a predefined CMap with a code-to-CID map of its own, validators find the codes of every collection without
// text unless a ToUnicode map gives it, though ISO 19005-1, 6.3.8 and ISO 19005-2, 6.2.11.7.2 let those collections
// go without: at levels U and A the converter writes the map from the collection's table. Below level U nothing
// changes.
TEST_F(FontConversion, AFontUnderAPredefinedCMapOfItsOwnCodesGetsAToUnicodeMapAtLevelsUAndA) {
  struct Case {
    std::string cmap, ordering, codes, text;
  };
  const Case cases[] = {
      {"GB-EUC-H", "GB1", "<D6D041>", "\u4E2DA"},
      {"GBK-EUC-V", "GB1", "<D6D041>", "\u4E2DA"},
      {"KSC-EUC-H", "Korea1", "<C7D1414243>", "\uD55CABC"},
      {"KSCms-UHC-H", "Korea1", "<C7D141>", "\uD55CA"},
      {"UniKS-UCS2-H", "Korea1", "<D55C0041>", "\uD55CA"},
      {"ETen-B5-H", "CNS1", "<A4A441>", "\u4E2DA"},
      {"B5pc-H", "CNS1", "<A4A441>", "\u4E2DA"},
      {"EUC-H", "Japan1", "<C6FC41>", "\u65E5A"},
  };
  for (const Case& sample : cases) {
    SCOPED_TRACE(sample.cmap);
    pdf = Support::CPdfBuilder();
    const std::string root = pdf.Reserve();
    const std::string font =
        Type0(sample.cmap, sample.ordering,
              "/Subtype/CIDFontType2/BaseFont/Sample/DW 1000" + Descriptor(kSymbolic, "FontFile2", kTrueType));
    const std::string page =
        pdf.AddPage("/P<</MCID 0>>BDC BT /F 24 Tf 10 100 Td " + sample.codes + " Tj ET EMC",
                    "/Font<</F " + pdf.Add("<</Type/Font" + font + ">>") + ">>", "/StructParents 0");
    const std::string element = pdf.Add("<</Type/StructElem/S/P/K 0/P " + root + "/Pg " + page + ">>");
    pdf.Set(root, "<</Type/StructTreeRoot/K " + element + "/ParentTree<</Nums[0[" + element + "]]>>>>");
    pdf.AddToCatalog("/MarkInfo<</Marked true>>/StructTreeRoot " + root + "/Lang(zh)");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b, ePDFA1a, ePDFA2u, ePDFA3a}) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      const bool needsText = target != ePDFA1b && target != ePDFA2b;
      EXPECT_EQ(Objects().find("/ToUnicode") != std::string::npos, needsText);
      if (needsText) {
        EXPECT_EQ(Letters(), sample.text);
      }
    }
  }
}

// So they do under an embedded CMap that leads two-byte codes to the CIDs of a collection, as the CMaps that an output
// at level B embeds for GB-EUC-V and its kin do.
TEST_F(FontConversion, AFontUnderAnEmbeddedCMapOfACollectionGetsAToUnicodeMapAtLevelU) {
  const std::string info = "/CIDSystemInfo<</Registry(Adobe)/Ordering(GB1)/Supplement 2>>";
  Show("/Subtype/Type0/BaseFont/Unheard/Encoding " +
           CMap("/Type/CMap/CMapName/EUC/WMode 1" + info,
                info + " def /CMapName /EUC def /WMode 1 def 1 begincodespacerange <0000> <FFFF> endcodespacerange "
                       "2 begincidchar <A1A3> 574 <D6D0> 4559 endcidchar") +
           "/DescendantFonts[" +
           pdf.Add("<</Type/Font/Subtype/CIDFontType0/BaseFont/Unheard" + info + Descriptor(kSymbolic) + ">>") + "]",
       "<D6D0A1A3>");
  for (const TPDFCompliance target : {ePDFA2b, ePDFA2u}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    const bool needsText = target == ePDFA2u;
    EXPECT_EQ(Objects().find("/ToUnicode") != std::string::npos, needsText);
    if (needsText) {
      EXPECT_EQ(Letters(), "\u4E2D\u3002");
    }
  }
}

// The CIDFont under a CMap other than Identity names the CMap's collection (ISO 19005-2, 6.2.11.3.1): one whose entry
// is no dictionary or lacks its strings takes the collection of the CMap that the output embeds.
TEST_F(FontConversion, ACIDFontThatNamesNoCollectionTakesThatOfItsCMap) {
  const std::string info = "/CIDSystemInfo<</Registry(Adobe)/Ordering(GB1)/Supplement 2>>";
  const std::string codeSpace = "1 begincodespacerange <0000> <FFFF> endcodespacerange ";
  for (const bool isEmbedded : {true, false}) {
    for (const std::string collection : {"/CIDSystemInfo[]", "/CIDSystemInfo<</Supplement 0>>", "/CIDSystemInfo 5"}) {
      for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
        SCOPED_TRACE(testing::Message() << isEmbedded << collection << ' ' << target);
        pdf = Support::CPdfBuilder();
        ShowByCID(isEmbedded
                      ? CMap("/Type/CMap/CMapName/Shared" + info,
                             info + " def /CMapName /Shared def " + codeSpace + "1 begincidchar <0001> 36 endcidchar")
                      : "/UniGB-UCS2-H",
                  CMap("", codeSpace + "1 beginbfchar <0001> <0041> endbfchar"), collection, "<0001>");
        ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
        // In the CMap that the output embeds, and in the CIDFont.
        const std::regex named(R"(/CIDSystemInfo <<\s*/Ordering \(GB1\)\s*/Registry \(Adobe\))");
        const std::string objects = Objects();
        EXPECT_EQ(std::distance(std::sregex_iterator(objects.begin(), objects.end(), named), std::sregex_iterator()),
                  2);
      }
    }
  }
}

// An embedded CMap whose collection is an array, as earlier versions of PDF allowed, is written anew with the
// dictionary that the array holds (ISO 32000-1, table 120), where the output kept the array and failed its analysis.
TEST_F(FontConversion, AnEmbeddedCMapWhoseCollectionIsAnArrayIsWrittenWithItsDictionary) {
  const std::string info = "<</Registry(Adobe)/Ordering(GB1)/Supplement 2>>";
  const std::string codeSpace = "1 begincodespacerange <0000> <FFFF> endcodespacerange ";
  ShowByCID(CMap("/Type/CMap/CMapName/Shared/CIDSystemInfo[" + info + "]",
                 "/CIDSystemInfo " + info + " def /CMapName /Shared def " + codeSpace +
                     "1 begincidchar <0001> 36 endcidchar"),
            CMap("", codeSpace + "1 beginbfchar <0001> <0041> endbfchar"), "/CIDSystemInfo" + info, "<0001>");
  for (const TPDFCompliance target : kTargets) {
    SCOPED_TRACE(target);
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_EQ(Letters(), "A");
    const std::string objects = Objects();
    EXPECT_THAT(objects, AllOf(Not(HasSubstr("/CIDSystemInfo [")), HasSubstr("/CMapName /Shared")));
  }
}

// A TrueType font whose Differences name its ligatures by their characters ("uniFB01") becomes a CIDFont, whose map
// is written anew: it gives the ligatures the letters that the font's own map gave them, as readers of the input took
// them, and not the ligature characters that their names and the map's lookups take.
TEST_F(FontConversion, ARewrittenMapKeepsTheLettersThatItGaveALigature) {
  const std::string map = pdf.AddStream(
      "",
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def 1 begincodespacerange <00> "
      "<FF> endcodespacerange 2 beginbfchar <41> <00660069> <42> <0066006C> endbfchar endcmap CMapName "
      "currentdict /CMap defineresource pop end end");
  Show(
      "/Subtype/TrueType/BaseFont/Sample/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[65/uniFB01/uniFB02]>>"
      "/ToUnicode " +
          map + Widths(600) + Descriptor(kNonsymbolic, "FontFile2", kTrueType),
      "(xAyB)");
  ConvertAtEachTarget([&] {
    EXPECT_THAT(Fonts(), HasSubstr("CID TrueType"));
    EXPECT_EQ(Letters(), "xfiyfl");
  });
}

// At level U a map gives no code U+0000, U+FEFF or U+FFFE (ISO 19005-2, 6.2.11.7.2), also where another entry for the
// code gives it a text: readers differ on which entry counts, and take the later U+0000 that takes back a code's text.
// Below level U the map stays as it was written.
TEST_F(FontConversion, AToUnicodeMapThatGivesACodeNoTextIsWrittenAnewAtLevelU) {
  const std::string simple = "/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding";
  const std::string letters = "1 beginbfrange <20> <7E> <0020> endbfrange ";
  const std::string cids = " 1 beginbfrange <0024> <0026> <0041> endbfrange";
  const struct {
    bool isSimple;
    std::string entries;
    std::string_view left;
  } cases[] = {
      {true, letters + "1 beginbfchar <65> <0000> endbfchar", "<65> <0000>"},
      {true, letters + "1 beginbfchar <65> <00> endbfchar", "<65> <00>"},
      {true, "1 beginbfchar <65> <0000> endbfchar " + letters, "<65> <0000>"},
      {false, "1 beginbfchar <0025> <0000> endbfchar" + cids, "<0025> <0000>"},
      {false, "1 beginbfchar <0025> <FEFF> endbfchar" + cids, "<0025> <FEFF>"},
      {false, "1 beginbfrange <0025> <0026> <0000> endbfrange" + cids, "<0025> <0026> <0000>"},
  };
  for (const auto& [isSimple, entries, left] : cases) {
    for (const TPDFCompliance level : {ePDFA2u, ePDFA2b}) {
      pdf = Support::CPdfBuilder();
      const std::string map = pdf.AddStream(
          "", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def 1 begincodespacerange " +
                  std::string(isSimple ? "<00> <FF>" : "<0000> <FFFF>") + " endcodespacerange " + entries +
                  " endcmap CMapName currentdict /CMap defineresource pop end end");
      if (isSimple) {
        Show(simple + "/ToUnicode " + map, "(Hello)");
      } else {
        Show(IdentityTrueType("/CIDToGIDMap/Identity", kNonsymbolic) + "/ToUnicode " + map, "<002400250026>");
      }
      ASSERT_EQ(Convert(level), TConversionResult::Success) << log;
      EXPECT_EQ(Objects().find(left) == std::string::npos, level == ePDFA2u) << entries;
      if (level == ePDFA2u) {
        EXPECT_EQ(Letters(), isSimple ? "Hello" : "ABC") << entries;
      }
    }
  }
}

// Past its last byte a range's text means what each reader makes of it: some read U+0100 after U+00FF, others U+0000.
TEST_F(FontConversion, ARangeWhoseTextRunsPastItsLastByteIsWrittenAnew) {
  Show(IdentityTrueType("/CIDToGIDMap/Identity", kNonsymbolic) + ToUnicode("<0024> <0026> <00FE>"), "<002400250026>");
  ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
  const std::string objects = Objects();
  EXPECT_EQ(objects.find("<0024> <0026> <00FE>"), objects.npos);
  EXPECT_THAT(objects, HasSubstr("<0024> <0025> <00FE>"));
  EXPECT_THAT(objects, HasSubstr("<0026> <0026> <0100>"));
  EXPECT_EQ(Letters(), "\xC3\xBE\xC3\xBF\xC4\x80");
}

// Readers end a range whose high code has another length than its low code at the value of the high code, and keep
// the rest of the map. So does the conversion, where it took the font for one without a map and the output lost the
// text of every code to that of the glyphs.
TEST_F(FontConversion, ARangeWhoseCodesDifferInLengthKeepsTheTextOfTheMap) {
  for (const std::string range :
       {"<0024> <25> <0061> <0026> <0026> <0063>", "<0024> <25> [<0061> <0062>] <0026> <0026> <0063>"}) {
    for (const TPDFCompliance target : {ePDFA2u, ePDFA2b}) {
      SCOPED_TRACE(range);
      pdf = Support::CPdfBuilder();
      Show(IdentityTrueType("/CIDToGIDMap/Identity", kNonsymbolic) + ToUnicode(range), "<002400250026>");
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), "abc") << target;
    }
  }
}

// Viewers read a range whose codes run on into the next first byte as one; validators find those codes unmapped, and
// so every code of a range whose array lacks strings for some. Beside other units, 0, U+FEFF and U+FFFE show nothing,
// and PDF/A forbids them in a map (ISO 19005-2, 6.2.11.7.2). Each map is written anew, the text kept.
TEST_F(FontConversion, ARangeThatValidatorsReadOtherwiseIsWrittenAnew) {
  const struct {
    std::string range;
    std::string shown;
    std::vector<std::string> written;
    std::vector<std::string> gone;
    std::string text;
  } cases[] = {
      {"<00FE> <0101> <0061>", "<00FE00FF01000101>", {"<0100> <0101> <0063>"}, {}, "abcd"},
      {"<00FE> <0101> [<0061> <0062> <0063> <0064>]", "<00FE00FF01000101>", {"<0100> <0101> <0063>"}, {}, "abcd"},
      {"<0024> <0026> [<0061> <0062>]", "<00240025>", {"<0024> <0025> <0061>"}, {}, "ab"},
      {"<00FE> <00FF> <00610000>", "<00FE00FF>", {}, {"00610000"}, "ab"},
      {"<00FE> <00FF> [<FEFF0061> <0062FFFE0063>]", "<00FE00FF>", {}, {"FEFF0061", "0062FFFE"}, "abc"},
      {"<00FE> <00FF> <0062FFFD>", "<00FE00FF>", {}, {"0062FFFE"}, "b\uFFFDb"},
  };
  for (const auto& [range, shown, written, gone, text] : cases) {
    SCOPED_TRACE(range);
    pdf = Support::CPdfBuilder();
    Show(Type0("Identity-H", "Identity",
               "/Subtype/CIDFontType2/BaseFont/Sample/DW 600/CIDToGIDMap/Identity" +
                   Descriptor(kNonsymbolic, "FontFile2", kTrueType)) +
             ToUnicode(range),
         shown);
    for (const TPDFCompliance target : kTargets) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      const std::string objects = Objects();
      EXPECT_EQ(objects.find(range), objects.npos) << target;
      for (const std::string& part : written) EXPECT_THAT(objects, HasSubstr(part)) << target;
      for (const std::string& part : gone) EXPECT_EQ(objects.find(part), objects.npos) << target;
      EXPECT_EQ(Letters(), text) << target;
    }
  }
}

// Fonts of invisible text layers map every code to itself in one range, which gives code 0 the text 0 and codes U+FEFF
// and U+FFFE those units. Written anew at levels U and A, the map leaves out such codes, as it must (ISO 19005-2,
// 6.2.11.7.2), and the output passes its own analysis; below level U a code may keep its lack of text.
TEST_F(FontConversion, AnIdentityRangeOverAllCodesIsWrittenAnewWithoutCodesWithoutText) {
  const std::string program = TrueTypeOfNoLetters();
  const std::string font = Type0("Identity-H", "Identity",
                                 "/Subtype/CIDFontType2/BaseFont/Sample/DW 600/CIDToGIDMap/Identity" +
                                     DescriptorWith(kNonsymbolic, "FontFile2", "", program)) +
                           ToUnicode("<0000> <FFFF> <0000>");
  const std::string root = pdf.Reserve();
  const std::string page = pdf.AddPage("/P<</MCID 0>>BDC BT 3 Tr /F 24 Tf 10 100 Td <004100420043> Tj ET EMC",
                                       "/Font<</F " + pdf.Add("<</Type/Font" + font + ">>") + ">>", "/StructParents 0");
  const std::string element = pdf.Add("<</Type/StructElem/S/P/K 0/P " + root + "/Pg " + page + ">>");
  pdf.Set(root, "<</Type/StructTreeRoot/K " + element + "/ParentTree<</Nums[0[" + element + "]]>>>>");
  pdf.AddToCatalog("/MarkInfo<</Marked true>>/StructTreeRoot " + root + "/Lang(en)");
  const std::vector<std::string> withCodesWithoutText = {"<0000> <00FF> <0000>", "<FE00> <FEFF> <FE00>",
                                                         "<FF00> <FFFF> <FF00>"};
  const std::vector<std::string> withoutThem = {"<0001> <00FF> <0001>", "<FE00> <FEFE> <FE00>", "<FF00> <FFFD> <FF00>",
                                                "<FFFF> <FFFF> <FFFF>"};
  for (const TPDFCompliance target : {ePDFA2b, ePDFA2u, ePDFA3u, ePDFA2a}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    const std::string objects = Objects();
    const bool keeps = target == ePDFA2b;
    for (const std::string& range : keeps ? withCodesWithoutText : withoutThem) EXPECT_THAT(objects, HasSubstr(range));
    for (const std::string& range : keeps ? withoutThem : withCodesWithoutText) {
      EXPECT_EQ(objects.find(range), objects.npos) << range;
    }
    EXPECT_THAT(objects, HasSubstr("<0100> <01FF> <0100>"));
    EXPECT_EQ(Letters(), "ABC");
  }
}

// At level A a code whose text is private use needs replacement text (ISO 19005-2, 6.2.11.7.3). Shown also outside
// ActualText, it is drawn as an outline there, but stays text wherever a Span's ActualText covers it, so that readers
// still find that replacement text over a glyph. A span covers the levels within it and the text objects after the
// one that opened it, up to its EMC or the end of the content; one opened in a form covers nothing after the form,
// and one around a form does not cover the form's own text, as the analysis has it.
TEST_F(FontConversion, APrivateUseCodeStaysTextWhereActualTextCoversIt) {
  const std::string span = "/Span<</ActualText(X)>>BDC ";
  const std::string alone = "BT /F 24 Tf 10 150 Td (A) Tj ET ";
  const std::string formText = "BT /F 24 Tf 10 50 Td (A) Tj ET";
  const struct {
    const char* name;
    std::string content;
    std::string form;
    std::string letters;  // of the output: the outlines have none
  } cases[] = {
      {"alone and inside", alone + "BT /F 24 Tf 10 100 Td (B) Tj " + span + "(A) Tj EMC (B) Tj ET", "", "BXB"},
      {"nested", alone + span + "/Span<<>>BDC BT /F 24 Tf 10 100 Td (A) Tj ET EMC EMC", "", "X"},
      {"across text objects", alone + "BT /F 24 Tf 10 100 Td (B) Tj " + span + "ET BT /F 24 Tf 10 80 Td (A) Tj EMC ET",
       "", "BX"},
      {"without its EMC", alone + span + "BT /F 24 Tf 10 100 Td (A) Tj ET", "", "X"},
      {"opened in a form", "/Fm Do " + alone + "BT /F 24 Tf 10 100 Td (B) Tj ET", span + formText, "X"},
      {"around a form", span + "BT /F 24 Tf 10 100 Td (A) Tj ET /Fm Do EMC " + alone, formText, "X"},
  };
  for (const auto& [name, content, form, letters] : cases) {
    SCOPED_TRACE(name);
    pdf = Support::CPdfBuilder();
    const std::string fontObject =
        pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/Sample/FirstChar 65/LastChar 66/Widths[600 600]" +
                Descriptor(kSymbolic, "FontFile2", kTrueType) + ToUnicode("<41> <41> <E100> <42> <42> <0042>") + ">>");
    const std::string forms =
        form.empty() ? "" : "/XObject<</Fm " + pdf.AddStream("/Subtype/Form/BBox[0 0 300 300]", form) + ">>";
    const std::string root = pdf.Reserve();
    const std::string page = pdf.AddPage("/P<</MCID 0>>BDC " + content + " EMC",
                                         "/Font<</F " + fontObject + ">>" + forms, "/StructParents 0");
    const std::string element = pdf.Add("<</Type/StructElem/S/P/K 0/P " + root + "/Pg " + page + ">>");
    pdf.Set(root, "<</Type/StructTreeRoot/K " + element + "/ParentTree<</Nums[0[" + element + "]]>>>>");
    pdf.AddToCatalog("/MarkInfo<</Marked true>>/StructTreeRoot " + root + "/Lang(en)");
    // The analysis of the output finds no private-use glyph outside replacement text.
    ASSERT_EQ(Convert(ePDFA2a), TConversionResult::Success) << log;
    EXPECT_EQ(Letters(), letters);
  }
}

// A shaping producer gives the text of a cluster to its first glyph and an empty text to the others. Such a code has
// its text in its neighbour's entry: the analysis finds no text missing, and levels U and A keep the empty entry, also
// where the map is written anew, and add no guessed text, which readers would read twice. A code of a symbolic font
// without any entry still gets the text of the program's glyph. Some readers take the empty text of a range for no
// mapping at all, and levels U and A write a map that gives one anew, with the empty text in a single entry.
TEST_F(FontConversion, AnEmptyTextInTheToUnicodeMapIsKeptAtEveryLevel) {
  const std::string entries = "3 beginbfchar <0024> <00410042> <0025> <> <0026> <0043> endbfchar";
  const std::string ranged =
      "2 beginbfchar <0024> <00410042> <0026> <0043> endbfchar 1 beginbfrange <0025> <0025> <> endbfrange";
  const struct {
    const std::string& blocks;
    int flags;
    const char* shown;
    const char* text;
    const char* kept;
  } fonts[] = {
      {entries, kSymbolic, "<0024002500260027>", "ABCD", "<0024> <0024> <00410042>"},
      {entries, kNonsymbolic, "<002400250026>", "ABC", "<0024> <00410042> <0025> <> <0026> <0043>"},
      {ranged, kSymbolic, "<002400250026>", "ABC", "beginbfchar\n<0025> <>\nendbfchar"},
  };
  for (const auto& [blocks, flags, shown, text, kept] : fonts) {
    pdf = Support::CPdfBuilder();
    const std::string map = pdf.AddStream("",
                                          "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U "
                                          "def 1 begincodespacerange <0000> <FFFF> endcodespacerange " +
                                              blocks +
                                              " endcmap CMapName currentdict /CMap defineresource pop end "
                                              "end");
    const std::string font = IdentityTrueType("/CIDToGIDMap/Identity", flags) + "/ToUnicode " + map;
    const std::string root = pdf.Reserve();
    const std::string page =
        pdf.AddPage("/P<</MCID 0>>BDC BT /F 24 Tf 10 100 Td " + std::string(shown) + " Tj ET EMC",
                    "/Font<</F " + pdf.Add("<</Type/Font" + font + ">>") + ">>", "/StructParents 0");
    const std::string element = pdf.Add("<</Type/StructElem/S/P/K 0/P " + root + "/Pg " + page + ">>");
    pdf.Set(root, "<</Type/StructTreeRoot/K " + element + "/ParentTree<</Nums[0[" + element + "]]>>>>");
    pdf.AddToCatalog("/MarkInfo<</Marked true>>/StructTreeRoot " + root + "/Lang(en)");
    for (const TPDFCompliance target : {ePDFA2b, ePDFA2u, ePDFA2a}) {
      SCOPED_TRACE(testing::Message() << target << ' ' << shown);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_THAT(log, Not(HasSubstr("ToUnicode")));
      const std::string objects = Objects();
      EXPECT_THAT(objects, AllOf(HasSubstr("<0025> <>"), HasSubstr(target == ePDFA2b ? blocks : kept)));
      const std::string letters = Letters();
      EXPECT_EQ(letters.find("ABB"), letters.npos) << letters;
      if (target != ePDFA2b) {
        EXPECT_EQ(letters, text);
      }
    }
  }
}

// A CMap may lead several codes to one CID. Validators read a map by code, and find no text for the code that the map
// leaves out, though the map gives the CID its text through another code (ISO 19005-2, 6.2.11.7.2): at level U the map
// is written anew with an entry for each code. Below level U it stays as it was written, and so it does at level U
// when that code is never shown.
TEST_F(FontConversion, AMapThatGivesOnlyOneOfTheCodesOfACIDTheTextIsWrittenAnewAtLevelU) {
  const std::string collection = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  const std::string codeSpace = "1 begincodespacerange <0000> <FFFF> endcodespacerange ";
  const std::string entries = "2 beginbfchar <0001> <0041> <0003> <0042> endbfchar";
  const struct {
    std::string shown;
    bool isWrittenAnew;
    std::string letters;
  } cases[] = {{"<000100020003>", true, "AAB"}, {"<00010003>", false, "AB"}};
  for (const auto& [shown, isWrittenAnew, letters] : cases) {
    SCOPED_TRACE(shown);
    pdf = Support::CPdfBuilder();
    ShowByCID(CMap("/Type/CMap/CMapName/Shared" + collection,
                   "/CMapName /Shared def " + codeSpace + "3 begincidchar <0001> 36 <0002> 36 <0003> 37 endcidchar"),
              CMap("", codeSpace + entries), collection, shown);
    for (const TPDFCompliance target : {ePDFA2b, ePDFA2u, ePDFA3u}) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Objects().find(entries) == std::string::npos, isWrittenAnew && target != ePDFA2b);
      if (target != ePDFA2b) {
        EXPECT_EQ(Letters(), letters);
      }
    }
  }
}

// Codes of three bytes become CIDs under Identity, and the map goes along with them: an empty text stays one at every
// level, so that level U neither adds the guess of the program nor draws the code as an outline.
TEST_F(FontConversion, AnEmptyTextGoesAlongWhenLongCodesBecomeCIDs) {
  for (const int flags : {kSymbolic, kNonsymbolic}) {
    pdf = Support::CPdfBuilder();
    ShowByLongCodes("1 begincidchar <43> 38 endcidchar 1 begincidrange <E38081> <E38082> 36 endcidrange",
                    "3 beginbfchar <E38081> <00410042> <E38082> <> <43> <0043> endbfchar", flags, "<E38081E3808243>");
    for (const TPDFCompliance target : {ePDFA2b, ePDFA2u}) {
      SCOPED_TRACE(testing::Message() << target << ' ' << flags);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), "ABC");
      EXPECT_THAT(Objects(), HasSubstr("<0025> <>"));
    }
  }
}

// A pattern's content has no structure of its own: an element with ActualText that names its marked content covers
// nothing there, and the code shown in it is drawn as an outline as it is outside the span.
TEST_F(FontConversion, APrivateUseCodeInAPatternTakesNoActualTextFromTheStructure) {
  const std::string fontObject =
      pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/Sample/FirstChar 65/LastChar 66/Widths[600 600]" +
              Descriptor(kSymbolic, "FontFile2", kTrueType) + ToUnicode("<41> <41> <E100> <42> <42> <0042>") + ">>");
  const std::string resources = "/Resources<</Font<</F " + fontObject + ">>>>";
  const std::string pattern = pdf.AddStream(
      "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 100 40]/XStep 100/YStep 40/StructParents 1" + resources,
      "/P<</MCID 0>>BDC BT /F 24 Tf 10 10 Td (A) Tj ET EMC");
  const std::string root = pdf.Reserve();
  const std::string page = pdf.AddPage(
      "/P<</MCID 0>>BDC BT /F 24 Tf 10 150 Td (A) Tj ET /Span<</ActualText(X)>>BDC BT /F 24 Tf 10 100 Td (A) Tj ET EMC "
      "/Pattern cs /P0 scn 10 10 200 60 re f EMC",
      "/Font<</F " + fontObject + ">>/Pattern<</P0 " + pattern + ">>", "/StructParents 0");
  const std::string element = pdf.Add("<</Type/StructElem/S/P/K 0/P " + root + "/Pg " + page + ">>");
  const std::string inPattern = pdf.Add("<</Type/StructElem/S/Span/ActualText(Y)/P " + root + "/Pg " + page +
                                        "/K<</Type/MCR/MCID 0/Stm " + pattern + ">>>>");
  pdf.Set(root, "<</Type/StructTreeRoot/K[" + element + " " + inPattern + "]/ParentTree<</Nums[0[" + element + "] 1[" +
                    inPattern + "]]>>>>");
  pdf.AddToCatalog("/MarkInfo<</Marked true>>/StructTreeRoot " + root + "/Lang(en)");
  ASSERT_EQ(Convert(ePDFA2a), TConversionResult::Success) << log;
  EXPECT_EQ(Letters(), "X");
}

// Text layers of scans may give their font as a direct dictionary, down to its descriptor, which the document knows
// by its content. Dropping the program that lacks the glyphs of the invisible text changes that content, and the copy
// of the page must still meet the font that the analysis marked: here its map, which has to be written anew for level
// U.
TEST_F(FontConversion, ADirectFontWhoseProgramIsDroppedKeepsWhatTheAnalysisFoundOfIt) {
  const std::string descriptor =
      "<</Type/FontDescriptor/FontName/Sample/FontBBox[0 0 500 1000]/ItalicAngle 0/Ascent 900/Descent -300"
      "/CapHeight 700/StemV 80/Flags 4/FontFile2 " +
      pdf.AddStream("", TrueTypeOfNoLetters()) + ">>";
  const std::string font =
      "<</Type/Font/Subtype/Type0/BaseFont/Sample/Encoding/Identity-H/DescendantFonts[<</Type/Font"
      "/Subtype/CIDFontType2/BaseFont/Sample/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
      "/DW 500/CIDToGIDMap/Identity/FontDescriptor " +
      descriptor + ">>]" + ToUnicode("<0000> <FFFF> <0000>") + ">>";
  pdf.AddPage("BT 3 Tr /F 24 Tf 10 100 Td <004100420043> Tj ET", "/Font<</F " + font + ">>");
  for (const TPDFCompliance target : {ePDFA2u, ePDFA3u}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    const std::string objects = Objects();
    EXPECT_EQ(objects.find("/FontFile2"), objects.npos);
    EXPECT_EQ(objects.find("<0000> <FFFF> <0000>"), objects.npos);
    EXPECT_THAT(objects, HasSubstr("<0100> <01FF> <0100>"));
    EXPECT_EQ(Letters(), "ABC");
  }
}

// Without its program the direct font of the invisible text has the content of the direct font of the visible text,
// which is still the font that needs an installed program.
TEST_F(FontConversion, ADirectFontWhoseProgramIsDroppedLeavesAFontOfItsNewContentAsItWas) {
  const auto font = [&](const std::string& file) {
    return "<</Type/Font/Subtype/TrueType/BaseFont/Arial/Encoding/WinAnsiEncoding" + Widths(600) +
           "/FontDescriptor<</Type/FontDescriptor/FontName/Arial/FontBBox[0 0 500 1000]/ItalicAngle 0/Ascent 900"
           "/Descent -300/CapHeight 700/StemV 80/Flags 32" +
           file + ">>>>";
  };
  pdf.AddPage("BT 3 Tr /F 24 Tf 10 100 Td (Hidden) Tj ET",
              "/Font<</F " + font("/FontFile2 " + pdf.AddStream("", TrueTypeOfNoLetters())) + ">>");
  pdf.AddPage("BT /F 24 Tf 10 100 Td (Shown) Tj ET", "/Font<</F " + font("") + ">>");
  for (const TPDFCompliance target : {ePDFA2b, ePDFA2u}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_THAT(Support::ExtractText(output), AllOf(HasSubstr("Hidden"), HasSubstr("Shown")));
    EXPECT_EQ(Count(Objects(), "/FontFile2"), 1);
  }
}

// A damaged program of a font that shows only invisible text goes, but at level u the codes of that text still need
// their Unicode: a code that has none, whose name is in no list, left the output without a value for it, which its
// analysis then refused. It leaves the invisible text, as such a code of visible text becomes an outline.
TEST_F(FontConversion, InvisibleTextOfAFontWhoseProgramGoesKeepsOnlyTheCodesWithUnicodeAtLevelU) {
  Show("/Subtype/Type1/BaseFont/Sample/Encoding<</Differences[1/xx1/e/l/o]>>" + Widths(600) +
           Descriptor(kSymbolic, "FontFile", kType1),
       "3 Tr <0102030304>");
  ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
  EXPECT_THAT(log, Not(HasSubstr("downgraded")));
  EXPECT_THAT(Objects(), Not(HasSubstr("/FontFile")));
  EXPECT_EQ(Letters(), "ello");
}

// Readers take the codes of an embedded nonsymbolic TrueType program whose font names no encoding, or one that no font
// has, as WinAnsiEncoding; PDF/A-1 asks that such a font name it.
TEST_F(FontConversion, ANonsymbolicTrueTypeFontWithoutEncodingKeepsTheWinAnsiLettersOfItsCodes) {
  for (const std::string encoding : {"", "/Encoding/SymbolEncoding", "/Encoding<</Differences[66/B]>>"}) {
    SCOPED_TRACE(encoding);
    pdf = Support::CPdfBuilder();
    Show(
        "/Subtype/TrueType/BaseFont/Sample" + encoding + Widths(600) + Descriptor(kNonsymbolic, "FontFile2", kTrueType),
        "(B\\351\\370)");
    for (const TPDFCompliance target : kTargets) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), "B\xC3\xA9\xC3\xB8") << target;
    }
  }
}

// Without an Encoding entry a code means the glyph that the program's own encoding names for it; a name outside the
// standard glyph list tells a reader nothing.
TEST_F(FontConversion, AType1FontWithoutEncodingGetsAToUnicodeMapForLevelUIfItsOwnNamesAreNotListed) {
  const struct {
    std::vector<std::pair<uint8_t, std::string_view>> codes;
    std::string text;
    bool needsMap;
  } cases[] = {
      {{{65, "T"}, {66, "e"}}, "Te", false},
      {{{65, "T"}, {66, "uni021A"}}, "T\u021A", true},
  };
  for (const auto& [codes, text, needsMap] : cases) {
    SCOPED_TRACE(text);
    const std::string cff = CFFWithEncoding(kType1, codes);
    ASSERT_FALSE(cff.empty());
    pdf = Support::CPdfBuilder();
    Show(
        "/Subtype/Type1/BaseFont/Sample" + Widths(600) + DescriptorWith(kSymbolic, "FontFile3", "/Subtype/Type1C", cff),
        "(AB)");
    for (const TPDFCompliance target : {ePDFA2b, ePDFA2u}) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Objects().find("/ToUnicode") != std::string::npos, needsMap && target == ePDFA2u);
    }
    EXPECT_EQ(Letters(), text);
  }
}

// veraPDF takes no text for code 0 from the built-in encoding of a Type 1 program.
TEST_F(FontConversion, AType1ProgramWhoseOwnEncodingGivesTheShownCode0GetsAToUnicodeMapForLevelU) {
  const std::string type1 = Type1WithEncoding(kType1, {{0, "minus"}, {66, "e"}});
  ASSERT_FALSE(type1.empty());
  Show("/Subtype/Type1/BaseFont/Sample" + Widths(600) + DescriptorWith(kSymbolic, "FontFile", "", type1), "(\\000B)");
  for (const TPDFCompliance target : {ePDFA2b, ePDFA2u}) {
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_EQ(Objects().find("/ToUnicode") != std::string::npos, target == ePDFA2u);
    EXPECT_EQ(Letters(), "\u2212e");
  }
}

// An Encoding entry, or its BaseEncoding, that names no encoding that a font may have, StandardEncoding among them, is
// taken as missing, as poppler takes it: the codes show the glyphs of the program's own encoding, not those of
// StandardEncoding, whose names a subset may lack altogether. MuPDF shows the codes of StandardEncoding by their names,
// so that a code drawn with another glyph by them, and not named by Differences, is reported as damage.
TEST_F(FontConversion, AnEncodingNameThatNoFontMayHaveLeavesTheCodesToTheProgramsOwnEncoding) {
  constexpr char kDamage[] = "The encoding for character code 65 in font 'Sample' is missing.";
  const struct {
    const char* encoding;
    const char* damage;
  } rows[] = {
      {"/StandardEncoding", kDamage},
      {"<</BaseEncoding/StandardEncoding>>", kDamage},
      {"<</BaseEncoding/StandardEncoding/Differences[65/e/x]>>", ""},
      {"/Symbol", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.encoding);
    ExpectTheCodesOfTheProgramsOwnEncodingUnder("/Encoding" + std::string(row.encoding), row.damage);
  }
}

// An Encoding of another type than a name or a dictionary is read as none, as readers read it: the codes show the
// glyphs of the program's own encoding, and the output leaves the entry out, where it kept it and failed its analysis.
TEST_F(FontConversion, AnEncodingOfAnotherTypeLeavesTheCodesToTheProgramsOwnEncoding) {
  for (const char* encoding : {"[]", "5", "(WinAnsiEncoding)"}) {
    SCOPED_TRACE(encoding);
    ExpectTheCodesOfTheProgramsOwnEncodingUnder("/Encoding " + std::string(encoding));
  }
}

// An Encoding that is a stream is read by its dictionary, as MuPDF reads it (poppler reads none), and the output
// writes that dictionary, without a base that no name gives, where it kept the stream and failed its analysis.
TEST_F(FontConversion, AnEncodingStreamIsWrittenAsTheDictionaryItIsReadBy) {
  const std::string type1 = Type1WithEncoding(kType1, {{65, "e"}, {66, "x"}});
  ASSERT_FALSE(type1.empty());
  for (const int flags : {kSymbolic, kNonsymbolic}) {
    SCOPED_TRACE(flags);
    pdf = Support::CPdfBuilder();
    const std::string encoding = pdf.AddStream("/Differences[65/x]", "");
    Show("/Subtype/Type1/BaseFont/Sample/Encoding " + encoding + Widths(600) +
             DescriptorWith(flags, "FontFile", "", type1),
         "(AB)");
    ConvertAt1bAnd2b([&](TPDFCompliance) {
      EXPECT_EQ(Letters(), "xx");
      EXPECT_THAT(Objects(), AllOf(HasSubstr("/Differences [\n    65\n    /x\n  ]"), Not(HasSubstr("BaseEncoding"))));
      EXPECT_TRUE(
          Support::LookAlike(Support::RenderWithMuPdf(pdf.Build(), 1, 200), Support::RenderWithMuPdf(output, 1, 200)));
    });
  }
}

// So is that of a standard font without a program, which is rebuilt over a face of its own, or of invisible text,
// which keeps none: the codes that the dictionary does not name show those of the font's built-in encoding, where
// Symbol, ZapfDingbats and the font of invisible text kept the stream and failed their analysis.
TEST_F(FontConversion, AnEncodingStreamOfAFontWithoutProgramIsWrittenAsTheDictionaryItIsReadBy) {
  const std::tuple<std::string, std::string, std::string, std::string> cases[] = {
      {"/BaseFont/Symbol", "/beta", "(AB)", "\u03B2\u0392"},
      {"/BaseFont/ZapfDingbats", "/a2", "(AB)", "\u2702\u2722"},
      {"/BaseFont/Helvetica" + Widths(600), "/x", "3 Tr (AB)", "xB"},
  };
  for (const auto& [font, name, text, letters] : cases) {
    SCOPED_TRACE(name);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type1" + font + "/Encoding " + pdf.AddStream("/Differences[65" + name + "]", ""), text);
    ConvertAt1bAnd2b([&](TPDFCompliance) {
      EXPECT_EQ(Letters(), letters);
      EXPECT_NE(Objects().find("/Differences [\n    65\n    " + name + "\n  ]"), std::string::npos);
    });
  }
}

// The first Type 1 program among the uncompressed objects of a file, as t1disasm reads it; empty when there is none.
std::string DisassembledType1Program(const std::string& objects) {
  const size_t dictionary = objects.find("/Length1 ");
  if (dictionary == std::string::npos) return {};
  const size_t start = objects.find("stream\n", dictionary) + 7;
  return Support::OutputOf("t1disasm", objects.substr(start, objects.find("endstream", start) - start));
}

// Validators read no glyphs from charstrings that a Type 1 program keeps as plain bytes (lenIV -1; veraPDF reports
// 6.2.11.4.1-2 and 6.3.5-1 though readers draw them): the program is written anew with them encrypted as usual.
TEST_F(FontConversion, PlainCharStringsOfAType1ProgramAreWrittenEncrypted) {
  const auto [program, lengths] = Support::WithPlainCharStrings(kType1);
  ASSERT_THAT(Support::OutputOf("t1disasm", program), HasSubstr("/lenIV -1 def"));
  Show("/Subtype/Type1/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(600) +
           DescriptorWith(kNonsymbolic, "FontFile", lengths, program),
       "(Hello)");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) {
    EXPECT_THAT(DisassembledType1Program(Objects()), AllOf(HasSubstr("/H {"), Not(HasSubstr("/lenIV"))));
  });
}

// A program that PostScript stops, with a range check for an encoding entry beyond 255, a type check for a put into a
// name or into an array by a name, or as undefined for a loop that calls a misspelt operator, is one in which
// validators find no font (veraPDF reports 6.2.11.4.1-1 and 6.3.4-1): it is written anew from what was read, and draws
// as the program undamaged does.
TEST_F(FontConversion, Type1ProgramThatPostScriptStopsIsWrittenAnew) {
  // Encrypted charstrings and the lengths of the sections, which alone would not have the program written anew.
  ZEB::CMemoryStream input(
      Support::MakeType1Program({{"A", "0 600 hsbw 50 0 rmoveto 500 0 rlineto -250 700 rlineto closepath endchar"}},
                                "/Encoding 256 array dup 65 /A put readonly def"));
  PFB::CPFB font;
  ASSERT_TRUE(font.Read(input, PFB::CharStringCheck::Run));
  font.m_lenIV = PFB::CFontValues::kDefaultLenIV;
  ZEB::CMemoryStream written;
  ASSERT_TRUE(font.Write(written, PFB::Segments::Without));
  const std::string clean = Support::Text(written.GetBytes());
  const auto show = [&](const std::string& program, int64_t growth) {
    pdf = Support::CPdfBuilder();
    const std::string lengths = Type1Lengths(font, growth);
    Show("/Subtype/Type1/BaseFont/Sample/FirstChar 65/LastChar 65/Widths[600]/Encoding<</Differences[65/A]>>" +
             DescriptorWith(kNonsymbolic, "FontFile", lengths, program),
         "(AAA)");
  };
  show(clean, 0);
  const Support::PageImage undamaged = Support::RenderWithPoppler(pdf.Build(), 1, 200);
  const struct {
    std::string_view entry, replacement, gone;
  } damages[] = {
      {"dup 65 /A put\n", "dup 65 /A put\ndup 300 /A put\n", "dup 300"},
      {"dup 65 /A put\n", "dup 64 /at\xedput\ndup 65 /A put\n", "/at\xed"},
      {"dup 65 /A put\n", "dup/64 /at put\ndup 65 /A put\n", "/at "},
      {"{1 index exch /.notdef put}", "{1 index ex\xf2h /.notdef put}", "ex\xf2h"},
  };
  for (const auto& [entry, replacement, gone] : damages) {
    SCOPED_TRACE(replacement);
    std::string program = clean;
    const size_t at = program.find(entry);
    ASSERT_NE(at, std::string::npos);
    program.replace(at, entry.size(), replacement);
    show(program, std::ssize(replacement) - std::ssize(entry));
    ConvertAt1bAnd2b([&](TPDFCompliance) {
      EXPECT_THAT(DisassembledType1Program(Objects()), AllOf(Not(HasSubstr(gone)), HasSubstr("/A {")));
      EXPECT_TRUE(Support::LookAlike(undamaged, Support::RenderWithPoppler(output, 1, 200)));
      EXPECT_THAT(Fonts(), ContainsRegex("Sample +Type 1 +.* yes"));
    });
  }
}

// veraPDF reads only as many charstrings as their dictionary says it holds, and finds none for the glyphs beyond
// (6.2.11.4.1-2, 6.2.11.5-1); an interpreter of PostScript level 1 stops there. The program is written anew with room
// for every glyph, and draws as before.
TEST_F(FontConversion, Type1ProgramWithMoreCharStringsThanDeclaredIsWrittenAnew) {
  PFB::CPFB font =
      Support::MakeType1({{"A", "0 600 hsbw 50 0 rmoveto 500 0 rlineto -250 700 rlineto closepath endchar"},
                          {"B", "0 600 hsbw 50 0 rmoveto 500 0 rlineto 0 700 rlineto closepath endchar"}});
  ZEB::CMemoryStream written;
  ASSERT_TRUE(font.Write(written, PFB::Segments::Without));
  const std::string program = Support::WithEexecTextReplaced(
      Support::Text(written.GetBytes()), font.m_length1, font.m_length2, "/CharStrings 3 dict", "/CharStrings 1 dict");
  ASSERT_FALSE(program.empty());
  const std::string lengths = Type1Lengths(font);
  Show("/Subtype/Type1/BaseFont/Sample/FirstChar 65/LastChar 66/Widths[600 600]/Encoding<</Differences[65/A/B]>>" +
           DescriptorWith(kNonsymbolic, "FontFile", lengths, program),
       "(ABBA)");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) {
    EXPECT_THAT(DisassembledType1Program(Objects()), AllOf(HasSubstr("/CharStrings 3 dict"), HasSubstr("/B {")));
    EXPECT_THAT(Fonts(), ContainsRegex("Sample +Type 1 +.* yes"));
  });
}

// A font without an Encoding of its own shows its codes by the program's built-in encoding. A name that swallowed the
// `put` of an entry leaves the PostScript out of step, so that the program never defines that encoding, whether it
// stops at a put into a name or, for the last entry, goes on; readers of font programs read the entries around the
// damage and the swallowed one, where every shown code became a blank .notdef at exit 0. The program is written anew
// with them, and draws and extracts as the input does.
TEST_F(FontConversion, Type1ProgramKeepsTheBuiltInEncodingAroundItsDamage) {
  const std::string triangle = "0 600 hsbw 50 0 rmoveto 500 0 rlineto -250 700 rlineto closepath endchar";
  const std::string square = "0 600 hsbw 50 0 rmoveto 500 0 rlineto 0 700 rlineto -500 0 rlineto closepath endchar";
  ZEB::CMemoryStream input(Support::MakeType1Program({{"A", triangle}, {"B", square}},
                                                     "/Encoding 256 array dup 66 /A put dup 67 /B put readonly def"));
  PFB::CPFB font;
  ASSERT_TRUE(font.Read(input, PFB::CharStringCheck::Run));
  font.m_lenIV = PFB::CFontValues::kDefaultLenIV;
  ZEB::CMemoryStream written;
  ASSERT_TRUE(font.Write(written, PFB::Segments::Without));
  // An entry and its damaged form.
  const std::pair<std::string_view, std::string_view> damages[] = {
      {"dup 66 /A put\n", "dup 64 /at\xedput\ndup 66 /A put\n"},
      // The last entry, after which nothing stops the PostScript.
      {"dup 67 /B put\n", "dup 67 /B put\ndup 68 /Cput\n"},
  };
  for (const auto& [entry, damaged] : damages) {
    SCOPED_TRACE(damaged);
    std::string program = Support::Text(written.GetBytes());
    const size_t at = program.find(entry);
    ASSERT_NE(at, std::string::npos);
    program.replace(at, entry.size(), damaged);
    const std::string lengths = Type1Lengths(font, std::ssize(damaged) - std::ssize(entry));
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type1/BaseFont/Sample/FirstChar 66/LastChar 67/Widths[600 600]" +
             DescriptorWith(kSymbolic, "FontFile", lengths, program),
         "(BCBC)");
    const Support::PageImage inPoppler = Support::RenderWithPoppler(pdf.Build(), 1, 200);
    const Support::PageImage inMuPdf = Support::RenderWithMuPdf(pdf.Build(), 1, 200);
    std::string text = Support::ExtractText(pdf.Build());
    std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    ConvertAt1bAnd2b([&](TPDFCompliance) {
      EXPECT_THAT(DisassembledType1Program(Objects()), AllOf(HasSubstr("dup 66 /A put"), HasSubstr("dup 67 /B")));
      EXPECT_TRUE(Support::LookAlike(inPoppler, Support::RenderWithPoppler(output, 1, 200)));
      EXPECT_TRUE(Support::LookAlike(inMuPdf, Support::RenderWithMuPdf(output, 1, 200)));
      EXPECT_EQ(Letters(), text);
    });
  }
}

// A charstring that does not begin with its side bearing and width is drawn by readers from the origin, advancing by
// the declared width, but veraPDF finds no glyph in it (6.2.11.4.1-2, 6.2.11.5-1). The program is written anew with an
// hsbw of no side bearing and the declared width before such a charstring, and draws as before; the text is neither
// moved nor corrected, which extractors would read as a space after the glyph.
TEST_F(FontConversion, Type1CharStringWithoutMetricsIsGivenThemInAProgramWrittenAnew) {
  PFB::CPFB font = Support::MakeType1({{"A", "50 0 rmoveto 500 0 rlineto -250 700 rlineto closepath endchar"},
                                       {"B", "0 600 hsbw 50 0 rmoveto 500 0 rlineto 0 700 rlineto closepath endchar"}});
  const std::string program = Support::BytesOf(font, PFB::Segments::Without);
  const std::string lengths = Type1Lengths(font);
  Show("/Subtype/Type1/BaseFont/Sample/FirstChar 65/LastChar 66/Widths[650 600]/Encoding<</Differences[65/A/B]>>" +
           DescriptorWith(kNonsymbolic, "FontFile", lengths, program),
       "(ABBA)");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) {
    EXPECT_THAT(DisassembledType1Program(Objects()), ContainsRegex("/A \\{\\s+0 650 hsbw\\s+50 0 rmoveto"));
    EXPECT_THAT(Objects(), HasSubstr("(ABBA) Tj"));
    EXPECT_EQ(Letters(), "ABBA");
    EXPECT_THAT(Fonts(), ContainsRegex("Sample +Type 1 +.* yes"));
  });
}

// A code whose glyph the program lacks is shown by a copy of .notdef, and validators find no glyph in a copy that gives
// no metrics, as a .notdef may (6.2.11.4.1-2, 6.3.5-1). The copy begins with an hsbw of the declared width, whether
// the font's Differences or, without an Encoding, the program's own encoding names the missing glyph.
TEST_F(FontConversion, Type1GlyphAddedForAMissingOneGivesMetricsThatNotdefLacks) {
  for (const bool builtIn : {false, true}) {
    SCOPED_TRACE(builtIn ? "built-in encoding" : "Differences");
    pdf = Support::CPdfBuilder();
    PFB::CPFB font =
        Support::MakeType1({{"A", "0 600 hsbw 50 0 rmoveto 500 0 rlineto -250 700 rlineto closepath endchar"}});
    font.SetCharString(0, Support::Type1Code("endchar"));
    if (builtIn) font.m_encoding['A'] = "A";
    std::string program = Support::BytesOf(font, PFB::Segments::Without);
    // The writer names no glyph that the program lacks, so the program's own encoding gets the name of B here.
    const std::string_view namesA = "dup 65 /A put\n", namesB = "dup 66 /B put\n";
    if (builtIn) program.insert(program.find(namesA) + namesA.size(), namesB);
    const std::string lengths = Type1Lengths(font, builtIn ? namesB.size() : 0);
    Show(std::string("/Subtype/Type1/BaseFont/Sample/FirstChar 65/LastChar 66/Widths[600 650]") +
             (builtIn ? "" : "/Encoding<</Differences[65/A/B]>>") +
             DescriptorWith(kNonsymbolic, "FontFile", lengths, program),
         "(ABA)");
    ASSERT_EQ(Support::ExtractText(pdf.Build()), "ABA\n\n\f") << "readers take B for the text of its code";
    ExpectSameLookAt1bAnd2b([&](TPDFCompliance) {
      EXPECT_THAT(DisassembledType1Program(Objects()), ContainsRegex("/B \\{\\s+0 650 hsbw\\s+endchar"));
      EXPECT_EQ(Letters(), "ABA");
    });
  }
}

// FreeType and validators refuse a program with an encrypted charstring that holds nothing beyond its leading bytes
// (veraPDF reports 6.2.11.4.1-2 and 6.2.11.5-1), and readers show the text in a font of their own. The program is
// replaced as a corrupt one, and the result reports it.
TEST_F(FontConversion, Type1ProgramWithAnEmptyCharStringIsReplacedAsACorruptOne) {
  PFB::CPFB font = Support::MakeType1(
      {{"A", "0 600 hsbw 50 0 rmoveto 500 0 rlineto -250 700 rlineto closepath endchar"}, {"B", ""}});
  ZEB::CMemoryStream written;
  ASSERT_TRUE(font.Write(written, PFB::Segments::Without));
  const std::string lengths = Type1Lengths(font);
  Show("/Subtype/Type1/BaseFont/Sample/FirstChar 65/LastChar 66/Widths[600 600]" +
           DescriptorWith(kNonsymbolic, "FontFile", lengths, Support::Text(written.GetBytes())),
       "(AB)");
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
    EXPECT_THAT(log, AllOf(HasSubstr("is corrupt and cannot be read"), HasSubstr("Substitute font")));
    EXPECT_EQ(Letters(), "AB");
  }
}

// A program in which no glyph is found, not even .notdef (a CharStrings dictionary lost to damage), is replaced as a
// corrupt one, where the conversion stopped at it and gave up the whole document.
TEST_F(FontConversion, Type1ProgramWithoutGlyphsIsReplacedAsACorruptOne) {
  // The name broken in two leaves a name on the stack, and the CharStrings go astray.
  const std::string program = Support::MakeType1Program(
      {{"A", "0 600 hsbw 50 0 rmoveto 500 0 rlineto -250 700 rlineto closepath endchar"}, {"afii 0103", "endchar"}});
  Show("/Subtype/Type1/BaseFont/Sample/FirstChar 65/LastChar 66/Widths[600 600]" +
           DescriptorWith(kNonsymbolic, "FontFile", "/Length1 0/Length2 0/Length3 0", program),
       "(AB)");
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
    EXPECT_THAT(log, AllOf(HasSubstr("is corrupt and cannot be read"), HasSubstr("Substitute font")));
    EXPECT_EQ(Letters(), "AB");
  }
}

TEST_F(FontConversion, Type1ProgramOfACIDFontBecomesCFF) {
  Show(Type0("Identity-H", "Identity",
             "/Subtype/CIDFontType0/BaseFont/Sample/DW 600" + Descriptor(kSymbolic, "FontFile", kType1)) +
           ToUnicode("<0024> <0026> <0041>"),
       "<002400250026>");
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::ConversionErrors) << log;
  EXPECT_THAT(Objects(), HasSubstr("CIDFontType0C"));
  EXPECT_EQ(Letters(), "ABC");
}

// Readers that draw a Type 1 program in a CIDFont take each CID as the number of a glyph among the CharStrings as the
// program defines them, .notdef swapped into place 0; this program defines .notdef last.
TEST_F(FontConversion, Type1ProgramOfACIDFontKeepsTheGlyphThatReadersTakeForEachCID) {
  const std::string text = Support::OutputOf("t1disasm " + std::string(kType1));
  ASSERT_LT(text.find("\n/A {"), text.find("\n/.notdef {"));
  Show(Type0("Identity-H", "Identity",
             "/Subtype/CIDFontType0/BaseFont/Sample/DW 600" + Descriptor(kSymbolic, "FontFile", kType1)) +
           ToUnicode("<0001> <0030> <0041>"),
       "<000100100020002F0030>");
  const Support::PageImage input = Support::RenderWithMuPdf(pdf.Build(), 1, 200);
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
    EXPECT_TRUE(Support::LookAlike(input, Support::RenderWithMuPdf(output, 1, 200)));
  }
}

// A CIDFont takes no Type 1 program, and reaches the glyphs of a CFF program by CID only through a CID-keyed charset
// (ISO 32000-1, 9.7.4): an installed Type 1 program is converted for it.
TEST_F(FontConversion, InstalledType1ProgramOfACIDFontBecomesCIDKeyedCFF) {
  // The folder stays for the process, whose installed fonts now take the Type 1 program for this name.
  static const Support::CTempDir folder;
  folder.Write("type1.pfb", Support::ReadFile(kType1));
  CLibrary::GetInstance().GetInstalledFontCollection().AddFontDirectory(ZEB::AnsiToWide(folder.Path()));
  Show("/Subtype/Type0/BaseFont/NimbusMonoPS-Regular/Encoding/Identity-H" + ToUnicode("<0001> <0003> <0041>") +
           "/DescendantFonts[" +
           pdf.Add("<</Type/Font/Subtype/CIDFontType0/BaseFont/NimbusMonoPS-Regular/DW 600"
                   "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>>>") +
           "]",
       "<000100020003>");
  ASSERT_NE(Convert(ePDFA2b), TConversionResult::Aborted) << log;
  EXPECT_THAT(Objects(), HasSubstr("CIDFontType0C"));
  EXPECT_THAT(log, Not(HasSubstr("must match")));
  EXPECT_EQ(Letters(), "ABC");
}

// The installed font keeps the glyphs of all its codes, also of those that the text does not show, but not those that
// no code reaches: it is a subset, and is named as one (ISO 32000-1, 9.6.4).
TEST_F(FontConversion, WithoutSubsettingTheIdenticalInstalledFontIsEmbedded) {
  Show("/Subtype/TrueType/BaseFont/LiberationMono/Encoding/WinAnsiEncoding" + Widths(600) +
           Descriptor(kNonsymbolic, "FontFile2", kTrueType),
       "(Whole)");
  const std::string other = Rewritten("(Whole)", "(Zebra)");
  settings.subsetFonts = false;
  ExpectFaithful("Whole", [&] {
    EXPECT_THAT(log, HasSubstr("Embed font"));
    EXPECT_THAT(Fonts(), ContainsRegex("[A-Z]{6}\\+LiberationMono"));
    std::string shown = Objects();
    ASSERT_NE(shown.find("(Whole)"), shown.npos);
    shown.replace(shown.find("(Whole)"), 7, "(Zebra)");
    EXPECT_TRUE(
        Support::LookAlike(Support::RenderWithPoppler(other, 1, 200), Support::RenderWithPoppler(shown, 1, 200)));
  });
}

// A TrueType font embedded whole at PDF/A-1, without subsets or as a font of the form's resources, may show glyphs
// that neither WinAnsiEncoding nor MacRomanEncoding names, such as fi, a grave accent at the code of
// StandardEncoding, a Hungarian o or a Cyrillic letter: so does the installed face that takes the place of a standard
// font, and so does a program of the input. The font becomes a composite font and keeps them, and the output shows and
// reads as a subset does; they were removed as if the input were damaged.
TEST_F(FontConversion, ATrueTypeFontEmbeddedWholeKeepsTheGlyphsThatNoSimpleEncodingOfTrueTypeHas) {
  const struct {
    std::string font, shown, letters;
  } cases[] = {
      {"/Subtype/Type1/BaseFont/Courier/Encoding<</Differences[65/eacute/Euro/ohungarumlaut]>>", "(ABC)",
       "\u00e9\u20ac\u0151"},
      {"/Subtype/Type1/BaseFont/Times-Bold", "(\\256x\\301)", "fix`"},
      {"/Subtype/TrueType/BaseFont/LiberationMono/Encoding<</Differences[65/ohungarumlaut/Euro/afii10017]>>" +
           Widths(600) + Descriptor(kNonsymbolic, "FontFile2", kTrueType),
       "(ABC)", "\u0151\u20ac\u0410"},
  };
  for (const auto& [font, shown, letters] : cases) {
    SCOPED_TRACE(font);
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(target);
      settings.subsetFonts = true;
      pdf = Support::CPdfBuilder();
      Show(font, shown);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      ASSERT_EQ(Letters(), letters);
      const std::string subset = output;
      for (const bool inForm : {false, true}) {
        SCOPED_TRACE(inForm);
        settings.subsetFonts = inForm;
        pdf = Support::CPdfBuilder();
        const std::string shared = pdf.Add("<</Type/Font" + font + ">>");
        pdf.AddPage("BT /F 24 Tf 10 100 Td " + shown + " Tj ET", "/Font<</F " + shared + ">>");
        if (inForm) pdf.AddToCatalog("/AcroForm<</Fields[]/DR<</Font<</F " + shared + ">>>>>>");
        ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
        EXPECT_EQ(Letters(), letters);
        EXPECT_TRUE(
            Support::LookAlike(Support::RenderWithPoppler(subset, 1, 200), Support::RenderWithPoppler(output, 1, 200)));
      }
    }
  }
}

// The CIDs of an identity font without program are glyph indexes of a program that is not at hand. The installed font
// of that name takes its place only where the text shows that it has the same glyphs there; otherwise the glyphs may
// differ, and the conversion says so.
TEST_F(FontConversion, WithoutSubsettingAnIdentityFontWithoutProgramTakesTheInstalledFontIfItsTextAgrees) {
  for (const auto& [text, isSame] : {std::pair("<0024> <0026> <0041>", true), {"<0024> <0026> <0058>", false}}) {
    SCOPED_TRACE(text);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type0/BaseFont/LiberationMono/Encoding/Identity-H/DescendantFonts[" +
             pdf.Add("<</Type/Font/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                     "/Subtype/CIDFontType2/BaseFont/LiberationMono/DW 600" +
                     Descriptor(kSymbolic) + ">>") +
             "]" + ToUnicode(text),
         "<002400250026>");
    settings.subsetFonts = false;
    if (isSame) {
      ExpectFaithful("ABC");
    } else {
      EXPECT_EQ(Convert(ePDFA2b), TConversionResult::ConversionErrors) << log;
      EXPECT_THAT(log, HasSubstr("has an identity encoding and was not embedded"));
    }
  }
}

// A copy of the sfnt font at `path` whose only name is `name`, changed further by the lines of Python in `change`,
// which see it as `font`.
std::string RenamedSfnt(const char* path, const std::string& name, const std::string& change = "") {
  return EditedProgram("font['name'].names = []\nfont['name'].setName('" + name + "', 6, 3, 1, 0x409)\n" + change,
                       path);
}

// A font named in Shift-JIS is renamed in UTF-8 for PDF/A-2 before its face is chosen. Its CIDs are still glyph
// indexes of a program that is not at hand, so the face shows the glyphs that the text asks for, as it does for the
// same font under a name that needs no change.
TEST_F(FontConversion, AnIdentityFontRenamedInUTF8ShowsTheGlyphsOfItsText) {
  static const Support::CTempDir folder;
  for (const auto& [file, postScriptName, fullName] : {std::tuple("native.ttf", "NativeNamed", "ＭＳ ゴシック"),
                                                       std::tuple("plain.ttf", "PlainNamed", "PlainNamed")}) {
    folder.Write(file, RenamedSfnt(kTrueType, postScriptName,
                                   "font['name'].setName('" + std::string(fullName) + "', 4, 3, 1, 0x409)"));
  }
  CLibrary::GetInstance().GetInstalledFontCollection().AddFontDirectory(ZEB::AnsiToWide(folder.Path()));
  const auto convert = [this](const std::string& name) {
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type0/BaseFont/" + name + "/Encoding/Identity-H/DescendantFonts[" +
             pdf.Add("<</Type/Font/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                     "/Subtype/CIDFontType2/BaseFont/" +
                     name + "/DW 600" + Descriptor(kSymbolic) + ">>") +
             "]" + ToUnicode("<0024> <0026> <0058>"),
         "<002400250026>");
    EXPECT_NE(Convert(ePDFA2b), TConversionResult::Aborted) << log;
    EXPECT_EQ(Letters(), "XYZ");
    return Support::RenderWithPoppler(output, 1, 100);
  };
  const Support::PageImage plain = convert("PlainNamed");
  EXPECT_TRUE(Support::LookAlike(convert("#82l#82r#20#83S#83V#83b#83N"), plain));
  EXPECT_THAT(log, HasSubstr("ＭＳ ゴシック"));
}

// A PDF font draws the default instance of a variable TrueType font, with the outlines of its glyf table and the
// widths of its hmtx (ISO 32000-1, 9.9 knows no variations). An installed variable face is embedded as that instance:
// its variations, kept, would describe glyphs that the subset no longer holds, and make the program invalid.
TEST_F(FontConversion, AnInstalledVariableFaceIsEmbeddedAsItsDefaultInstance) {
  static const Support::CTempDir folder;
  folder.Write("variable.ttf", RenamedSfnt(kTrueType, "VariableSample", R"(
from fontTools.ttLib import newTable
from fontTools.ttLib.tables._f_v_a_r import Axis
from fontTools.ttLib.tables.TupleVariation import TupleVariation
axis = Axis()
axis.axisTag, axis.minValue, axis.defaultValue, axis.maxValue = 'wdth', 100, 100, 200
axis.axisNameID = font['name'].addName('Width')
font['fvar'] = newTable('fvar')
font['fvar'].axes, font['fvar'].instances = [axis], []
gvar = font['gvar'] = newTable('gvar')
gvar.version, gvar.reserved = 1, 0
gvar.variations = {name: [] for name in font.getGlyphOrder()}
points = len(font['glyf']['P'].coordinates) + 4
gvar.variations['P'] = [TupleVariation({'wdth': (0, 1, 1)}, [(300, 0)] * points)]
)"));
  CLibrary::GetInstance().GetInstalledFontCollection().AddFontDirectory(ZEB::AnsiToWide(folder.Path()));
  Show("/Subtype/TrueType/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(600) +
           Descriptor(kNonsymbolic, "FontFile2", kTrueType),
       "(Plain)");
  const Support::PageImage instance = Support::RenderWithPoppler(pdf.Build(), 1, 100);
  pdf = Support::CPdfBuilder();
  Show("/Subtype/TrueType/BaseFont/VariableSample/Encoding/WinAnsiEncoding" + Widths(600) + Descriptor(kNonsymbolic),
       "(Plain)");
  ConvertAt1bAnd2b([&](TPDFCompliance) {
    EXPECT_THAT(log, HasSubstr("Embed font 'VariableSample'"));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(output, 1, 100), instance));
    EXPECT_EQ(PrintedAboutOutputProgram(R"(
for tag in program.keys(): program[tag]
print('variations' if 'fvar' in program or 'gvar' in program else 'default instance')
)"),
              "default instance\n");
  });
}

// A symbolic TrueType font without program selects glyphs by code. An installed program of Type 1 or CFF outlines that
// takes its place has no cmap and finds its glyphs by name, as its flags say: the codes that the font leaves to its own
// encoding, all or those that Differences do not name, take the names that readers give those of a TrueType font
// without program (WinAnsiEncoding), not the none of the font's own.
TEST_F(FontConversion, ASymbolicTrueTypeFontWithoutProgramKeepsItsGlyphsInAnInstalledProgramOfOtherOutlines) {
  static const Support::CTempDir folder;
  folder.Write("renamed.otf",
               RenamedSfnt(kOpenType, "CodedSampleCFF", "font['CFF '].cff.fontNames = ['CodedSampleCFF']"));
  // The name lies in the first segment of the PFB file, whose length follows its two-byte marker.
  std::string type1 = Support::ReadFile(kType1);
  const std::string_view name = "/FontName /NimbusMonoPS-Regular", renamed = "/FontName /CodedSampleType1";
  const size_t at = type1.find(name);
  ASSERT_NE(at, std::string::npos);
  type1.replace(at, name.size(), renamed);
  uint32_t length = 0;
  for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<uint8_t>(type1[2 + i]);
  length += renamed.size() - name.size();
  for (int i = 0; i < 4; ++i) type1[2 + i] = static_cast<char>(length >> (8 * i));
  folder.Write("renamed.pfb", type1);
  CLibrary::GetInstance().GetInstalledFontCollection().AddFontDirectory(ZEB::AnsiToWide(folder.Path()));

  Show("/Subtype/Type1/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(600) +
           Descriptor(kNonsymbolic, "FontFile", kType1),
       "(Hello)");
  const Support::PageImage shown = Support::RenderWithPoppler(pdf.Build(), 1, 100);
  for (const std::string installed : {"CodedSampleCFF", "CodedSampleType1"}) {
    for (const std::string encoding : {"", "/Encoding<</Differences[72/H 101/e]>>"}) {
      SCOPED_TRACE(installed + encoding);
      pdf = Support::CPdfBuilder();
      Show("/Subtype/TrueType/BaseFont/" + installed + encoding + Widths(600) + Descriptor(kSymbolic), "(Hello)");
      ConvertAt1bAnd2b([&](TPDFCompliance) {
        EXPECT_THAT(log, HasSubstr("Embed font '" + installed + "'"));
        EXPECT_EQ(Letters(), "Hello");
        EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(output, 1, 100), shown));
      });
    }
  }
}

// An installed program of symbols lacks the glyphs of the WinAnsiEncoding names; its own encoding leads the codes of
// the symbolic TrueType font to the symbols that readers show for them.
TEST_F(FontConversion, ASymbolicTrueTypeFontWithoutProgramKeepsTheSymbolsOfAnInstalledProgramOfOtherOutlines) {
  Show("/Subtype/TrueType/BaseFont/D050000L" + Widths(600) + Descriptor(kSymbolic), "(abc)");
  const Support::PageImage shown = Support::RenderWithPoppler(pdf.Build(), 1, 100);
  ConvertAt1bAnd2b([&](TPDFCompliance) {
    EXPECT_THAT(log, HasSubstr("Embed font 'D050000L'"));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(output, 1, 100), shown));
  });
}

// A ToUnicode map written anew covers the codes that the text shows, also for a font of the form's resources, whose
// program keeps the glyphs of all its codes.
TEST_F(FontConversion, AToUnicodeMapWrittenAnewCoversTheShownCodes) {
  const std::string misread =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U> def 1 begincodespacerange <00> <FF> "
      "endcodespacerange 1 beginbfrange <41> <5A> <0041> endbfrange endcmap CMapName currentdict /CMap defineresource "
      "pop end end";
  for (const bool inForm : {false, true}) {
    SCOPED_TRACE(inForm);
    pdf = Support::CPdfBuilder();
    const std::string font =
        pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(600) +
                Descriptor(kNonsymbolic, "FontFile2", kTrueType) + "/ToUnicode " + pdf.AddStream("", misread) + ">>");
    pdf.AddPage("BT /F 24 Tf 10 100 Td (AB) Tj ET", "/Font<</F " + font + ">>");
    if (inForm) pdf.AddToCatalog("/AcroForm<</Fields[]/DR<</Font<</F " + font + ">>>>>>");
    ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
    const std::string objects = Objects();
    EXPECT_NE(objects.find("<41> <42> <0041>"), objects.npos);
    EXPECT_EQ(objects.find("U>"), objects.npos);
    EXPECT_EQ(objects.find("<5A>"), objects.npos);
    EXPECT_EQ(Letters(), "AB");
  }
}

// The new map says what the document says: a code whose glyph name tells nothing gets no guessed value. (That font
// becomes a composite one, whose CIDs are its codes.)
TEST_F(FontConversion, AToUnicodeMapWrittenAnewGuessesNothing) {
  const std::string misread =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U> def 1 begincodespacerange <00> <FF> "
      "endcodespacerange 1 beginbfchar <41> <0041> endbfchar endcmap CMapName currentdict /CMap defineresource pop end "
      "end";
  Show("/Subtype/TrueType/BaseFont/Sample/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[66/g66]>>" + Widths(600) +
           Descriptor(kNonsymbolic, "FontFile2", kTrueType) + "/ToUnicode " + pdf.AddStream("", misread),
       "(AB)");
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  const std::string objects = Objects();
  const size_t map = objects.find("/CMapType 2");
  ASSERT_NE(map, objects.npos);
  const std::string text = objects.substr(map, objects.find("endcmap", map) - map);
  EXPECT_THAT(text, AllOf(HasSubstr("<41>"), Not(HasSubstr("<42>")))) << text;
}

TEST_F(FontConversion, WrongWidthsAreCorrectedWithoutMovingText) {
  Show("/Subtype/Type1/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(650) +
           Descriptor(kNonsymbolic, "FontFile", kType1),
       "(Wide)");
  ExpectFaithful("Wide", [&] { EXPECT_THAT(Objects(), HasSubstr("-50")); });
}

// ISO 32000-1, 9.6.2.1: a simple font has one width for each code from FirstChar to LastChar, even where the widths
// of the codes that it shows are right; widths that lack the code they end at have no count that could be right.
TEST_F(FontConversion, WidthsOfAnotherCountThanTheCodesAreWrittenAnew) {
  const auto widths = [](int count) { return "/Widths[" + Repeat("600 ", count) + "]"; };
  for (const std::string& metrics :
       {"/FirstChar 32/LastChar 126" + widths(50), "/FirstChar 32/LastChar 126" + widths(95),
        "/FirstChar 32/LastChar 126" + widths(120), "/FirstChar 32" + widths(95)}) {
    SCOPED_TRACE(metrics);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type1/BaseFont/Sample/Encoding/WinAnsiEncoding" + metrics +
             Descriptor(kNonsymbolic, "FontFile", kType1),
         "(MMM)");
    ExpectFaithful("MMM", [&] {
      const std::string objects = Objects();
      const auto entry = [&](const char* pattern) {
        std::smatch found;
        return std::regex_search(objects, found, std::regex(pattern)) ? found[1].str() : std::string();
      };
      std::istringstream widths(entry(R"(/Widths \[([^\]]*)\])"));
      const auto listed =
          std::distance(std::istream_iterator<std::string>(widths), std::istream_iterator<std::string>());
      ASSERT_GT(listed, 0) << objects;
      EXPECT_EQ(listed, std::stoi(entry(R"(/LastChar (\d+))")) - std::stoi(entry(R"(/FirstChar (\d+))")) + 1);
    });
  }
}

// A standard font that is not embedded needs no widths, so their count holds no conversion back.
TEST_F(FontConversion, StandardFontThatIsNotEmbeddedKeepsWidthsOfAnyCount) {
  Show("/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding/FirstChar 32/LastChar 126/Widths[" +
           Repeat("556 ", 100) + "]",
       "3 Tr (MMM)");
  ConvertAtEachTarget([&] { EXPECT_EQ(Letters(), "MMM"); });
}

TEST_F(FontConversion, EmbeddedStandardFontGetsTheWidthsOfItsProgram) {
  Show("/Subtype/Type1/BaseFont/Courier/Encoding/WinAnsiEncoding" + Descriptor(kNonsymbolic, "FontFile", kType1),
       "(Mono)");
  ExpectFaithful("Mono", [&] { EXPECT_THAT(Objects(), HasSubstr("/Widths")); });
}

// A font without Widths has the standard metrics of the standard font most like it, and where those do not know a
// glyph, the width of the glyph; its text stays, embedded or substituted, where readers put it.
TEST_F(FontConversion, FontWithoutWidthsKeepsItsText) {
  const std::string oneByteToUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def 1 begincodespacerange <00> <FF> "
      "endcodespacerange 1 beginbfrange <00> <7F> <0000> endbfrange endcmap CMapName currentdict /CMap defineresource "
      "pop end end";
  const struct {
    std::function<std::string()> font;
    bool embedded;
  } cases[] = {
      {[&] {
         return "/Subtype/TrueType/BaseFont/Tahoma/FirstChar 32/ToUnicode " + pdf.AddStream("", oneByteToUnicode);
       },
       false},
      {[&] { return "/Subtype/Type1/BaseFont/Sample/Encoding/WinAnsiEncoding" + Descriptor(kNonsymbolic); }, false},
      {[&] { return "/Subtype/Type1/BaseFont/Sample" + Descriptor(kNonsymbolic, "FontFile", kType1); }, true},
  };
  for (size_t index = 0; index < std::size(cases); ++index) {
    SCOPED_TRACE(index);
    pdf = Support::CPdfBuilder();
    Show(cases[index].font(), "(Hello world)");
    for (const TPDFCompliance target : kTargets) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      std::string text = Support::ExtractText(output);
      std::erase(text, ' ');
      EXPECT_THAT(text, HasSubstr("Helloworld"));
      EXPECT_THAT(Objects(), HasSubstr("/Widths"));
      // A substitute has the metrics of its standard font, and needs no corrections of its advances.
      if (cases[index].embedded) {
        ExpectSameLook();
      } else {
        EXPECT_THAT(Objects(), Not(HasSubstr("TJ")));
      }
    }
  }
}

// Where the words begin, as poppler places them, each between spaces.
std::string WordStarts(const std::string& pdf) {
  std::string starts = " ";
  const std::string boxes = Support::OutputOf("pdftotext -bbox - -", pdf);
  const std::regex word("<word xMin=\"([0-9.]+)\"[^>]*>[^<]*</word>");
  for (auto at = std::sregex_iterator(boxes.begin(), boxes.end(), word); at != std::sregex_iterator(); ++at) {
    starts += (*at)[1].str() + ' ';
  }
  return starts;
}

// ISO 19005-1, 6.3.2, and -2, 6.2.11.2: a simple font other than the standard 14 states its widths, also where its
// text is invisible (rendering mode 3), which needs no program and whose widths need not match one at PDF/A-1. Such a
// font without Widths states those that it was read with, and its words stay where poppler places them in the input.
TEST_F(FontConversion, InvisibleTextOfAFontWithoutWidthsStatesTheWidthsItIsPlacedBy) {
  const struct {
    std::string_view name;
    std::function<std::string()> font;
  } cases[] = {
      {"TrueType without program", [&] { return "/Subtype/TrueType/BaseFont/Sample" + Descriptor(kNonsymbolic); }},
      {"TrueType without program, FirstChar only",
       [&] { return "/Subtype/TrueType/BaseFont/Sample/FirstChar 32" + Descriptor(kNonsymbolic); }},
      {"Type 1 without program, Widths no array",
       [&] { return "/Subtype/Type1/BaseFont/Sample/FirstChar 32/Widths 5" + Descriptor(kNonsymbolic); }},
      {"TrueType embedded",
       [&] { return "/Subtype/TrueType/BaseFont/Sample" + Descriptor(kNonsymbolic, "FontFile2", kTrueType); }},
      {"Type 1 embedded, FirstChar only",
       [&] { return "/Subtype/Type1/BaseFont/Sample/FirstChar 32" + Descriptor(kNonsymbolic, "FontFile", kType1); }},
      {"TrueType embedded under a standard name",
       [&] { return "/Subtype/TrueType/BaseFont/Times-Roman" + Descriptor(kNonsymbolic, "FontFile2", kTrueType); }},
      // Without a descriptor, readers place it at the widths of Times-Roman, whatever its name.
      {"Type 1 without descriptor", [] { return std::string("/Subtype/Type1/BaseFont/MyArialFont"); }},
      {"TrueType without descriptor", [] { return std::string("/Subtype/TrueType/BaseFont/Courier-X"); }},
  };
  for (const auto& [name, font] : cases) {
    SCOPED_TRACE(name);
    pdf = Support::CPdfBuilder();
    Show("/Encoding/WinAnsiEncoding" + font(), "3 Tr (Hello world)");
    const std::string placed = WordStarts(pdf.Build());
    ASSERT_EQ(Count(placed, " "), 3) << placed;
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(target);
      EXPECT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_THAT(Objects(), ContainsRegex("/Widths *\\["));
      EXPECT_EQ(Letters(), "Helloworld");
      // A program that states other widths moves glyphs within a word, never the word.
      const std::string starts = WordStarts(output);
      std::istringstream input(placed);
      for (std::string start; input >> start;) EXPECT_THAT(starts, HasSubstr(' ' + start + ' '));
    }
  }
}

// A font without descriptor under the subset-tagged name of a standard font is read at the widths of Times-Roman, as
// readers place it. The face of its name stands in at those widths: at its own, the output kept the glyphs in place
// only by offsets between them, and readers took the gaps that Courier's 600 left in "WWW" for spaces. The face is
// held to what the font itself needs: a code named g17, which no character tells, leaves it standing in.
TEST_F(FontConversion, TaggedStandardFontWithoutDescriptorIsDrawnAtTheWidthsItIsReadAt) {
  for (const std::string_view name : {"ABCDEF+Courier", "ABCDEF+Times-Bold", "ABCDEF+Arial,Bold"}) {
    SCOPED_TRACE(name);
    pdf = Support::CPdfBuilder();
    const std::string font =
        "/Subtype/Type1/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[1/g17]>>/BaseFont/" + std::string(name);
    Show(font, "(Hello WWW iiii)");
    const std::string placed = WordStarts(pdf.Build());
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_THAT(Objects(), Not(HasSubstr("TJ")));
      EXPECT_EQ(WordStarts(output), placed);
      EXPECT_THAT(Support::ExtractText(output), HasSubstr("Hello WWW iiii"));
    }
    pdf = Support::CPdfBuilder();
    Show(font, "(Hello\\001)");
    EXPECT_EQ(Convert(ePDFA2b), TConversionResult::ConversionErrors) << log;
  }
}

// ISO 32000-1, table 122: MissingWidth is the width of the codes that Widths does not give. A font without Widths or
// program places a code that its standard font gives no width, as one below 32, by it, as poppler does. The substitute
// has no glyph for such a code, which goes, and the words after it stay where they were.
TEST_F(FontConversion, SubstituteForAFontWithoutWidthsKeepsTheAdvanceOfACodeThatGoes) {
  for (const std::string_view encoding : {"/Encoding/WinAnsiEncoding", ""}) {
    SCOPED_TRACE(encoding);
    pdf = Support::CPdfBuilder();
    Show(
        "/Subtype/TrueType/BaseFont/Sample" + std::string(encoding) + "/FontDescriptor " +
            pdf.Add("<</Type/FontDescriptor/FontName/Sample/FontBBox" + box + metrics + "/Flags 32/MissingWidth 300>>"),
        "(Hel\\001lo w\\037orld)");
    const std::string placed = WordStarts(pdf.Build());
    ASSERT_EQ(Count(placed, " "), 5) << placed;
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(target);
      EXPECT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_THAT(log, HasSubstr("Substitute font 'Sample'"));
      EXPECT_EQ(WordStarts(output), placed);
    }
  }
}

// A standard font without Widths gives a glyph that its metrics do not know the width of its first glyph, a space's.
// The face that stands in for it draws the glyph at its own width, as MuPDF places it; at the space's, Ж would cover
// the letter after it, and poppler would read that letter elsewhere.
TEST_F(FontConversion, StandardFontWithoutWidthsAdvancesAGlyphThatItsMetricsLackByItsOwn) {
  for (const std::string_view name : {"uni0416", "uni03B1"}) {
    SCOPED_TRACE(name);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type1/BaseFont/Helvetica/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[65/" +
             std::string(name) + "]>>",
         "(xAz Hello)");
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_THAT(Support::ExtractText(output), HasSubstr(name == "uni0416" ? "x\u0416z Hello" : "x\u03b1z Hello"));
      EXPECT_THAT(Objects(), Not(HasSubstr("TJ")));
    }
  }
}

// An embedded symbolic TrueType font without Widths names no glyph of a standard font for its codes, and is read
// without widths. Where its text is invisible, its program gives the widths that the output states (ISO 19005-1,
// 6.3.2), as MuPDF places the text, at PDF/A-1 as at PDF/A-2, where they have to be the program's: left without
// widths at PDF/A-1, the output was refused by its analysis.
TEST_F(FontConversion, InvisibleTextOfAnEmbeddedSymbolicFontWithoutWidthsStatesThoseOfItsProgram) {
  const std::string program = TrueTypeWithOnlySubtable(
      "subtable(3, 0, 4, {0xF000 + ord(c.encode('cp1252')): glyph for c, glyph in letters.items()})");
  Show("/Subtype/TrueType/BaseFont/Sample" +
           DescriptorWith(kSymbolic, "FontFile2", "/Length1 " + std::to_string(program.size()), program),
       "3 Tr (Hello world)");
  std::string placed;
  for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_EQ(Letters(), "Helloworld");
    EXPECT_THAT(Objects(), ContainsRegex("/Widths *\\["));
    const std::string starts = WordStarts(output);
    if (placed.empty()) placed = starts;
    EXPECT_EQ(starts, placed);
  }
}

// Widths are numbers (ISO 32000-1, table 111). An entry that is none, as a name or null, is read as 0, as readers read
// it; where no program rebuilds the widths, since the text is invisible and the font not embedded, the output states
// that 0 and keeps the others.
TEST_F(FontConversion, InvisibleTextOfAFontWithAWidthThatIsNoNumberStatesIt) {
  for (const std::string_view entry : {"/e", "null", "(500)"}) {
    SCOPED_TRACE(entry);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/Sample/Encoding/WinAnsiEncoding/FirstChar 101/LastChar 104/Widths[" +
             std::string(entry) + " 600 700 800]" + Descriptor(kNonsymbolic),
         "3 Tr (fgh)");
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(target);
      EXPECT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_THAT(Objects(), ContainsRegex("/Widths\\s*\\[\\s*0\\s+600\\s+700\\s+800\\s*\\]"));
    }
  }
}

// A symbolic font without program, Widths or Encoding has an encoding that names no glyph, and is read without widths;
// so are the codes that its Differences leave out. Readers place such a code by the width of a glyph in the standard
// font that the font looks most like (Helvetica, or Times for a serif one): that which WinAnsiEncoding names for it in
// poppler, which StandardEncoding names in MuPDF, which differ above code 127. A code that no name gives a width, as
// WinAnsiEncoding names none below 32 and the metrics lack "g17", has the descriptor's MissingWidth (ISO 32000-1, table
// 122), as poppler places it. The output states the widths of poppler, and poppler places its words where it places
// those of the input.
TEST_F(FontConversion, InvisibleTextOfASymbolicFontWithoutWidthsStatesTheWidthsThatReadersPlaceItBy) {
  constexpr int kSerif = 2;
  const auto withMissingWidth = [&](int flags) {
    return "/FontDescriptor " + pdf.Add("<</Type/FontDescriptor/FontName/Sample/FontBBox" + box + metrics + "/Flags " +
                                        std::to_string(flags) + "/MissingWidth 500>>");
  };
  const struct {
    std::string_view name;
    std::function<std::string()> font;
    const char* text;
    int words;
  } cases[] = {
      {"without Encoding", [&] { return Descriptor(kSymbolic); }, "(Hello \\200 world)", 3},
      {"serif", [&] { return Descriptor(kSymbolic | kSerif); }, "(Hello \\200 world)", 3},
      {"with Differences", [&] { return "/Encoding<</Differences[72/H]>>" + Descriptor(kSymbolic); },
       "(Hello \\200 world)", 3},
      {"with MissingWidth", [&] { return withMissingWidth(kSymbolic); }, "(Hello\\001world \\200 again)", 4},
      {"serif with MissingWidth", [&] { return withMissingWidth(kSymbolic | kSerif); }, "(Hello\\001world \\200 again)",
       4},
      {"with a name that the metrics lack and MissingWidth",
       [&] { return "/Encoding<</Differences[72/g17]>>" + withMissingWidth(kSymbolic); }, "(Hello world)", 2},
  };
  for (const auto& [name, font, text, words] : cases) {
    SCOPED_TRACE(name);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/Sample" + font(), std::string("3 Tr ") + text);
    const std::string placed = WordStarts(pdf.Build());
    ASSERT_EQ(Count(placed, " ") - 1, words) << placed;
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_THAT(Objects(), ContainsRegex("/Widths *\\["));
      EXPECT_EQ(WordStarts(output), placed);
    }
  }
}

// A name that the standard metrics lack ("g17") has readers place its code each in their own way, poppler with no
// width and MuPDF by the glyph of the code's standard name. Stating no width would put the glyphs after it upon it: the
// output is not called conforming.
TEST_F(FontConversion, InvisibleTextOfAFontReadWithoutWidthsIsNotCalledConforming) {
  Show("/Subtype/TrueType/BaseFont/Sample/Encoding<</Differences[72/g17]>>" + Descriptor(kSymbolic),
       "3 Tr (Hello world)");
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(Convert(target), TConversionResult::PostAnalysisFailed) << log;
    EXPECT_THAT(log, HasSubstr("0x80410604, \"The key Widths is required but missing.\"")) << log;
  }
}

// Without FirstChar, Widths is placed from code 0 (ISO 32000-1, table 111, makes FirstChar required), so that the
// codes beyond its end have the MissingWidth, here none, and readers draw their glyphs one upon another. The output
// declares the widths of the program and keeps the glyphs there, where a font without Widths would advance them.
TEST_F(FontConversion, FontWithWidthsWithoutFirstCharKeepsItsGlyphsWhereReadersPlaceThem) {
  const struct {
    const char* subtype;
    const char* key;
    const char* path;
  } cases[] = {{"TrueType", "FontFile2", kTrueType}, {"Type1", "FontFile", kType1}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.subtype);
    ShowAbabWithWidths("/LastChar 255/Widths[600 600]", each.subtype, each.key, each.path);
    ConvertAtEachTarget([&] {
      ExpectSameLook();
      EXPECT_THAT(Letters(), AllOf(HasSubstr("a"), HasSubstr("b")));
    });
  }
}

// A LastChar that is no integer or names no code is one that readers do without: they place Widths from FirstChar to
// its end, as they do without LastChar. Read as 0, or a real as the integer below it, it left every code without its
// width, and the output stacked the glyphs on one another and lost their text at exit 0.
TEST_F(FontConversion, FontWithUnusableLastCharTakesItsWidthsToTheEndOfWidths) {
  for (const char* lastChar : {"/Bogus", "[]", "-1", "9999 0 R", "96.5"}) {
    SCOPED_TRACE(lastChar);
    ShowAbabWithWidths(std::string("/FirstChar 97/LastChar ") + lastChar + "/Widths[600 600]");
    ConvertAtEachTarget([&] {
      ExpectSameLook();
      EXPECT_EQ(Letters(), "abab");
    });
  }
}

// Likewise a FirstChar that is no number or names no code: readers place Widths from code 0. Read as it stood, the
// codes shown were left without their widths (2^31) or took those of their neighbours (-1).
TEST_F(FontConversion, FontWithUnusableFirstCharPlacesItsWidthsFromCodeZero) {
  std::string widths;
  for (int code = 0; code <= 'b'; ++code) widths += code == 'a' ? " 300" : " 700";
  for (const char* firstChar : {"2147483647", "4294967393", "-1", "/Bogus"}) {
    SCOPED_TRACE(firstChar);
    ShowAbabWithWidths(std::string("/FirstChar ") + firstChar + "/LastChar 98/Widths[" + widths + "]");
    ConvertAtEachTarget([&] {
      ExpectSameLook();
      EXPECT_THAT(Letters(), HasSubstr("abab"));
    });
  }
}

// A FirstChar that is a real places Widths from the nearest code, half up, as MuPDF places them (poppler from code 0).
// Truncated, 96.5 gave each code the width of the one before and the output looked as in no reader.
TEST_F(FontConversion, FontWithARealFirstCharPlacesItsWidthsFromTheNearestCode) {
  for (const char* firstChar : {"97.0", "96.5", "97.4"}) {
    SCOPED_TRACE(firstChar);
    ShowAbabWithWidths(std::string("/FirstChar ") + firstChar + "/LastChar 98/Widths[300 700]");
    ConvertAtEachTarget([&] {
      EXPECT_TRUE(
          Support::LookAlike(Support::RenderWithMuPdf(pdf.Build(), 1, 200), Support::RenderWithMuPdf(output, 1, 200)));
      EXPECT_THAT(Letters(), HasSubstr("abab"));
    });
  }
}

// Readers take a font by its program and its descendant where its Subtype is missing or names no kind: a font with a
// descendant is composite (ISO 32000-1, 9.7.1), a simple one is of the kind of its program. The output names that
// kind, where it kept the font without one or dropped the descendant, and failed its check.
TEST_F(FontConversion, FontWithoutAUsableSubtypeIsWrittenAsTheKindItIsReadAs) {
  const std::string collection = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  const std::string toUnicode = CMap(
      "", "1 begincodespacerange <0000> <FFFF> endcodespacerange 2 beginbfchar <0044> <0061> <0045> <0062> endbfchar");
  const std::string trueType = Support::ReadFile(kTrueType);
  // What a composite font that says so shows, for the others to match.
  std::string composite;
  for (const char* subtype : {"/Subtype/Type0", "", "/Subtype/Bogus", "/Subtype[]"}) {
    SCOPED_TRACE(subtype);
    pdf = Support::CPdfBuilder();
    Show(std::string(subtype) + "/BaseFont/Sample/Encoding/Identity-H/ToUnicode " + toUnicode + "/DescendantFonts[" +
             pdf.Add("<</Type/Font/Subtype/CIDFontType2/BaseFont/Sample/DW 600/CIDToGIDMap/Identity" + collection +
                     Descriptor(kNonsymbolic, "FontFile2", kTrueType) + ">>") +
             "]",
         "<00440045>");
    ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
    EXPECT_THAT(Objects(), AllOf(HasSubstr("/Subtype /Type0"), HasSubstr("/DescendantFonts")));
    if (std::string_view(subtype) == "/Subtype/Type0") composite = Letters();
    EXPECT_EQ(Letters(), composite);
    if (std::string_view(subtype) == "/Subtype/Type0") continue;

    // The Type 1 program, without the lengths of its sections, is written anew; the TrueType program is copied as it
    // stands.
    for (const bool isTrueType : {false, true}) {
      SCOPED_TRACE(isTrueType);
      pdf = Support::CPdfBuilder();
      Show(std::string(subtype) + "/BaseFont/Sample/Encoding/WinAnsiEncoding/FirstChar 97/LastChar 98/Widths[600 600]" +
               (isTrueType
                    ? DescriptorWith(kNonsymbolic, "FontFile2", "/Length1 " + std::to_string(trueType.size()), trueType)
                    : Descriptor(kNonsymbolic, "FontFile", kType1)),
           "(abab)");
      ConvertAtEachTarget([&] {
        EXPECT_THAT(Objects(), HasSubstr(isTrueType ? "/Subtype /TrueType" : "/Subtype /Type1"));
        EXPECT_EQ(Letters(), "abab");
      });
    }
  }
}

// A code that the encoding names .notdef shows no glyph of its own, which validators take for a missing glyph in
// PDF/A-1 as well (veraPDF reports 6.3.5-1 and, for the CharSet without .notdef, 6.3.5-2): it gets the copy too.
TEST_F(FontConversion, CodesNamedNotdefGetCopiesOfNotdef) {
  Show("/Subtype/Type1/BaseFont/Sample/Encoding<</Differences[98/.notdef]>>" + Widths(600) +
           Descriptor(kNonsymbolic, "FontFile", kType1),
       "(abc)");
  ExpectSameLookAt1bAnd2b(
      [&](TPDFCompliance) { EXPECT_THAT(Objects(), ContainsRegex("/Differences \\[\\s*98\\s*/notdef\\s*\\]")); });
}

// The copy of .notdef that one font over a program gets for a code leaves the encoding of the program as it was:
// another font over the program shows its own glyph for that code through it.
TEST_F(FontConversion, ACopyOfNotdefLeavesTheOtherFontsOverTheProgramTheirGlyphs) {
  const std::string descriptor = Descriptor(kNonsymbolic, "FontFile", kType1);
  Show("/Subtype/Type1/BaseFont/Sample/Encoding<</Differences[72/.notdef]>>" + Widths(600) + descriptor, "(Hello)");
  Show("/Subtype/Type1/BaseFont/Sample" + Widths(600) + descriptor, "(Hello)");
  ConvertAt1bAnd2b([&](TPDFCompliance) {
    // The code that the first font names .notdef has no text.
    EXPECT_EQ(Letters(), "elloHello");
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build(), 2, 200),
                                   Support::RenderWithPoppler(output, 2, 200)));
  });
}

// ISO 32000-1, table 114: a base encoding is a name, and readers take one of another kind, a dictionary with names of
// its own too, for none. The output shows what they show, without the base that the analysis refuses.
TEST_F(FontConversion, BaseEncodingThatIsNoNameCountsAsNone) {
  const std::string cff = ConvertedToCFF(kType1, TKeying::ByName);
  ASSERT_FALSE(cff.empty());
  const struct {
    std::string subtype;
    std::string key;
    std::string dictionary;
    std::string program;
  } programs[] = {
      {"Type1", "FontFile", "", Support::ReadFile(kType1)},
      {"Type1", "FontFile3", "/Subtype/Type1C", cff},
      {"TrueType", "FontFile2", "", Support::ReadFile(kTrueType)},
  };
  for (const std::string base : {"<</BaseEncoding/MacRomanEncoding/Differences[66/C]>>", "5"}) {
    for (const auto& [subtype, key, dictionary, program] : programs) {
      SCOPED_TRACE(base + key);
      pdf = Support::CPdfBuilder();
      Show("/Subtype/" + subtype + "/BaseFont/Sample/Encoding<</BaseEncoding " + base + "/Differences[200/eacute]>>" +
               Widths(600) + DescriptorWith(kNonsymbolic, key, dictionary, program),
           "(AB\\310\\351)");
      ExpectSameLookAt1bAnd2b(
          [&](TPDFCompliance) { EXPECT_THAT(Objects(), Not(ContainsRegex("/BaseEncoding\\s*[<(0-9]"))); });
    }
  }
}

// Code 0 of a CFF program keeps its place under PDF/A-1, so the copy of .notdef is added for code 0 itself, as for a
// Type 1 program.
TEST_F(FontConversion, CodeZeroOfACFFFontGetsACopyOfNotdef) {
  const std::string cff = CFFWithEncoding(kType1, {{65, "A"}});
  ASSERT_FALSE(cff.empty());
  Show("/Subtype/Type1/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(600) +
           DescriptorWith(kNonsymbolic, "FontFile3", "/Subtype/Type1C", cff),
       "(\\000A)");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_THAT(Objects(), HasSubstr("/notdef")); });
}

TEST_F(FontConversion, CodesWithoutNameOrGlyphGetCopiesOfNotdef) {
  Show("/Subtype/Type1/BaseFont/Sample/Encoding<</Differences[2/nosuchglyph/nosuchglyph]>>" + Widths(600) +
           Descriptor(kNonsymbolic, "FontFile", kType1),
       "(ab\\000\\002\\003\\005cd)");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_THAT(Objects(), HasSubstr("/notdef")); });
}

// Code 0xE0 has no name in the program's encoding and no text; the name that the repair gives it is read through the
// base encoding of the new Differences ("agrave") unless the map says that the code has no text. With a text of its
// own, the code keeps it.
TEST_F(FontConversion, ACodeWithoutNameGainsNoLetterOfTheNewEncoding) {
  for (const std::string toUnicode : {"", "<E0> <E0> <0078>"}) {
    SCOPED_TRACE(toUnicode);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type1/BaseFont/Sample" + Widths(600) + Descriptor(kNonsymbolic, "FontFile", kType1) +
             (toUnicode.empty() ? "" : ToUnicode(toUnicode)),
         "(ab\\340cd)");
    const std::string text = Support::ExtractText(pdf.Build());
    ASSERT_THAT(text, AllOf(HasSubstr("ab"), HasSubstr("cd"), Not(HasSubstr("\xC3\xA0"))));
    ASSERT_EQ(text.find('x') != std::string::npos, !toUnicode.empty());
    ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_EQ(Support::ExtractText(output), text); });
  }
}

TEST_F(FontConversion, TrueTypeFontBeyondTheStandardEncodingsBecomesCompositeForPDFA1) {
  ShowByDifferences("65/alpha", "(Abc)");
  ExpectFaithful("αbc");
  Convert(ePDFA1b);
  EXPECT_THAT(Fonts(), HasSubstr("CID TrueType"));
}

TEST_F(FontConversion, CodesWithoutListedNamesKeepTheirGlyphs) {
  Show("/Subtype/TrueType/BaseFont/CourierNew/Encoding<</Differences[1/mine/yours]>>" + Widths(600) +
           Descriptor(kNonsymbolic, "FontFile2", kTrueType) + ToUnicode("<01> <02> <0041>"),
       "<0102>");
  const std::string withNames = Rewritten("mine/yours", "A   /B    ");
  for (const TPDFCompliance target : kTargets) {
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(withNames), Support::RenderWithPoppler(output)));
  }
}

TEST_F(FontConversion, UnembeddedTrueTypeFontWithoutEncodingKeepsItsText) {
  Show("/Subtype/TrueType/BaseFont/CourierNew" + Widths(600) + Descriptor(kSymbolic), "(Plain)");
  ConvertAt1bAnd2b([&](TPDFCompliance) { EXPECT_EQ(Letters(), "Plain"); });
}

// Invisible text keeps no program, and without one no (3,1) cmap lets a nonsymbolic TrueType font have Differences
// (ISO 19005-2, 6.2.11.6): its codes move to WinAnsiEncoding, as for PDF/A-1, and keep their text.
TEST_F(FontConversion, UnembeddedTrueTypeFontOfInvisibleTextHasNoDifferences) {
  for (const std::string encoding : {"", "/Encoding<</Differences[66/B]>>",
                                     "/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[39/quoteright]>>"}) {
    SCOPED_TRACE(encoding);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/Arial" + encoding + Widths(600) + Descriptor(kNonsymbolic), "3 Tr (Bit's)");
    for (const TPDFCompliance target : {ePDFA2b, ePDFA2u, ePDFA3b}) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), "Bit\u2019s") << target;
      EXPECT_THAT(Objects(), Not(HasSubstr("/Differences"))) << target;
    }
  }
}

// So does one whose program goes, as a program that lacks a glyph of the text does, or from PDF/A-2 on one that shows
// .notdef for a code: the output keeps no Differences without the program, and passes its analysis. It takes no
// installed program in its place, also where its encoding names codes that it does not show and that WinAnsiEncoding
// lacks (fi, or MacRomanEncoding's), which moving onto WinAnsiEncoding takes away without a word.
TEST_F(FontConversion, TrueTypeFontOfInvisibleTextWhoseProgramGoesHasNoDifferences) {
  const std::string program = EditedProgram(R"(
subsetter = subset.Subsetter()
subsetter.populate(text='AC')
subsetter.subset(font)
)");
  const struct {
    int flags;
    const char* encoding;
    const char* letters;
  } cases[] = {
      {kNonsymbolic, "<</BaseEncoding/WinAnsiEncoding/Differences[66/B]>>", "ABC"},
      {kNonsymbolic, "<</BaseEncoding/WinAnsiEncoding/Differences[66/.notdef]>>", "AC"},
      {kNonsymbolic, "<</BaseEncoding/MacRomanEncoding/Differences[66/B]>>", "ABC"},
      {kNonsymbolic, "<</BaseEncoding/WinAnsiEncoding/Differences[66/B 100/fi]>>", "ABC"},
      {kSymbolic, "<</BaseEncoding/WinAnsiEncoding/Differences[66/B 100/fi]>>", "ABC"},
  };
  for (const auto& [flags, encoding, letters] : cases) {
    SCOPED_TRACE(encoding);
    SCOPED_TRACE(flags);
    pdf = Support::CPdfBuilder();
    ShowSample(flags, std::string("/Encoding") + encoding, program, "3 Tr (ABC)");
    for (const TPDFCompliance target : {ePDFA2b, ePDFA2u}) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), letters);
      EXPECT_THAT(Objects(), AllOf(Not(HasSubstr("/Differences")), Not(HasSubstr("/FontFile2"))));
      EXPECT_THAT(log, AllOf(Not(HasSubstr("Substitute")), Not(HasSubstr("Remove"))));
    }
  }
}

// A symbolic TrueType font of invisible text whose program needs a repair keeps none, and is then written as
// nonsymbolic: it names WinAnsiEncoding (ISO 19005-1, 6.3.7, and -2, 6.2.11.6), where it went without the Encoding
// that a symbolic font may not have. Its codes keep their text; names that WinAnsiEncoding lacks keep the program,
// rather than have an installed one take its place.
TEST_F(FontConversion, SymbolicTrueTypeFontOfInvisibleTextThatKeepsNoProgramNamesItsEncoding) {
  const std::string program = TrueTypeWithOnlySubtable(
      "subtable(1, 0, 0, {ord(c.encode('mac_roman')): glyph for c, glyph in letters.items()})");
  const struct {
    const char* encoding;
    const char* text;
    const char* letters;
    bool keepsProgram;
  } cases[] = {
      {"<</Differences[233/eacute]>>", "(Caf\\351)", "Caf\u00e9", false},
      {"<</BaseEncoding/WinAnsiEncoding/Differences[233/eacute]>>", "(Caf\\351)", "Caf\u00e9", false},
      {"<</Differences[65/alpha/beta]>>", "(AB\\351)", "\u03b1\u03b2", true},
  };
  for (const auto& [encoding, text, letters, keepsProgram] : cases) {
    SCOPED_TRACE(encoding);
    pdf = Support::CPdfBuilder();
    ShowSample(kSymbolic, std::string("/Encoding") + encoding, program, std::string("3 Tr ") + text);
    ConvertAtEachTarget([&] {
      EXPECT_THAT(Letters(), ::testing::StartsWith(letters));
      if (keepsProgram) {
        EXPECT_THAT(Objects(), HasSubstr("/FontFile2"));
        EXPECT_THAT(log, Not(HasSubstr("Substitute font")));
      } else {
        EXPECT_THAT(Objects(), AllOf(Not(HasSubstr("/FontFile2")), ContainsRegex("/Encoding */WinAnsiEncoding")));
      }
    });
  }
}

// A symbolic TrueType font whose Encoding names no encoding of its kind, StandardEncoding say, is read without one by
// poppler and MuPDF alike, and its invisible text needs no program: the output goes without the entry (ISO 19005-2,
// 6.2.11.6) and keeps the text that poppler extracts. Made a Type 1 font, it read its codes through StandardEncoding,
// which names no glyph for code 128, and 233 "Oslash": its analysis refused it at PDF/A-2, and at PDF/A-1 its text
// changed.
TEST_F(FontConversion, SymbolicTrueTypeFontWithoutProgramWhoseEncodingReadsAsNoneGoesWithoutIt) {
  for (const std::string_view encoding : {"/StandardEncoding", "<</BaseEncoding/StandardEncoding>>"}) {
    SCOPED_TRACE(encoding);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/Sample/Encoding" + std::string(encoding) + Widths(600) + Descriptor(kSymbolic),
         "3 Tr (Hello world \\200\\351)");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), "Helloworld\u20ac\u00e9");
      EXPECT_THAT(Objects(), AllOf(Not(HasSubstr("/Encoding")), ContainsRegex("/Subtype */TrueType")));
    }
  }
}

// Readers take the codes that the encoding of a symbolic TrueType font without program leaves to a font called by a
// standard name as that standard font's encoding names them. Moved onto that encoding, the codes keep those names and
// their text, and the page keeps its text with them.
TEST_F(FontConversion, SymbolicTrueTypeFontOfAStandardNameWithoutProgramKeepsTheCodesItsEncodingLeavesToTheFont) {
  const struct {
    std::string_view encoding;
    std::string_view letters;
  } cases[] = {
      {"/StandardEncoding", "HelloABC\u00d8"},
      {"<</BaseEncoding/StandardEncoding>>", "HelloABC\u00d8"},
  };
  for (const auto& [encoding, letters] : cases) {
    SCOPED_TRACE(encoding);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/Arial/Encoding" + std::string(encoding) + Widths(600) + Descriptor(kSymbolic),
         "3 Tr (Hello ABC \\351)");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), letters);
      EXPECT_THAT(Objects(), AllOf(Not(HasSubstr("/Encoding")), ContainsRegex("/Subtype */TrueType")));
    }
  }
}

// The names of its encoding are all that tells the text of the codes of a symbolic TrueType font without program
// (ISO 32000-1, 9.10.2), and its Encoding goes (ISO 19005-2, 6.2.11.6). Where WinAnsiEncoding has the names that
// readers take its codes by (Differences over the encoding of the standard font of its name, or over WinAnsiEncoding
// for any other; MacExpertEncoding's), it is written as nonsymbolic, and its codes move there by them. Where it lacks
// one, the font stays symbolic and goes without its Encoding: its ToUnicode map keeps the text that readers took from
// the names, by the glyph list or Adobe's glyph naming, and the codes that the Encoding leaves to the font read as
// before. Left symbolic without the map, the names went with the entry and the text changed ("AB" for "ŁB", Symbol's
// codes by its built-in encoding); made a Type 1 font, it read its codes through StandardEncoding, which names none
// for code 128 and "Ø" for 233, and its analysis refused it at PDF/A-2.
TEST_F(FontConversion, SymbolicTrueTypeFontWithoutProgramKeepsTheTextThatItsEncodingNames) {
  const struct {
    std::string_view name;
    std::string_view encoding;
    std::string_view text;
    std::string_view letters;
    bool staysSymbolic;
  } cases[] = {
      {"Sample", "<</BaseEncoding/StandardEncoding/Differences[65/B]>>", "(Hello ABC \\200\\351)",
       "HelloBBC\u20ac\u00e9", false},
      {"Sample", "<</Differences[65/B]>>", "(Hello ABC \\200\\351)", "HelloBBC\u20ac\u00e9", false},
      {"Arial", "<</BaseEncoding/StandardEncoding/Differences[65/B]>>", "(Hello ABC \\200\\351)", "HelloBBC\u00d8",
       false},
      {"Arial", "<</BaseEncoding/WinAnsiEncoding/Differences[65/B]>>", "(Hello ABC \\200\\351)", "HelloBBC\u20ac\u00e9",
       false},
      {"Arial", "<</BaseEncoding/WinAnsiEncoding>>", "(Hello ABC \\200\\351)", "HelloABC\u20ac\u00e9", false},
      {"Sample", "/MacExpertEncoding", "(HGI)", "\u00bd\u00bc\u00be", false},
      {"Sample", "<</Differences[65/Lslash]>>", "(AB)", "\u0141B", true},
      {"Sample", "<</BaseEncoding/WinAnsiEncoding/Differences[65/Lslash 67/aogonek]>>", "(ABC)", "\u0141B\u0105", true},
      {"Sample", "<</BaseEncoding/StandardEncoding/Differences[65/B/alpha]>>", "(Hello ABC \\200\\351)",
       "HelloB\u03b1C\u20ac\u00e9", true},
      {"Sample", "<</Differences[65/uni0141/u1F600]>>", "(ABC)", "\u0141\U0001F600C", true},
      {"Sample", "<</Differences[65/a.sc/f_i/uni00410042]>>", "(ABC)", "afiAB", true},
      {"Symbol", "<</Differences[97/beta/alpha]>>", "(ab)", "\u03b2\u03b1", true},
  };
  for (const auto& [name, encoding, text, letters, staysSymbolic] : cases) {
    SCOPED_TRACE(std::string(name) + std::string(encoding));
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/" + std::string(name) + "/Encoding" + std::string(encoding) + Widths(600) +
             Descriptor(kSymbolic),
         "3 Tr " + std::string(text));
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), letters);
      if (staysSymbolic) {
        EXPECT_THAT(Objects(), AllOf(ContainsRegex("/Subtype */TrueType"), HasSubstr("/Flags 4"),
                                     HasSubstr("/ToUnicode"), Not(HasSubstr("/Encoding"))));
      } else {
        EXPECT_THAT(Objects(), AllOf(ContainsRegex("/Encoding */WinAnsiEncoding"), Not(HasSubstr("/Differences")),
                                     ContainsRegex("/Subtype */TrueType")));
      }
      EXPECT_THAT(log, Not(HasSubstr("outlines")));
    }
  }
}

// At level u the codes of a symbolic TrueType font without program that no name gives a text take the letter that
// readers read them by: by the encoding of the standard font of its name, or by WinAnsiEncoding. Drawn as outlines,
// the text of the invisible words went, and nothing showed in its place.
TEST_F(FontConversion, SymbolicTrueTypeFontWithoutProgramKeepsTheTextOfItsCodesAtLevelU) {
  for (const std::string font : {"/BaseFont/Arial", "/BaseFont/Sample/Encoding<</Differences[65/Lslash]>>"}) {
    SCOPED_TRACE(font);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType" + font + Widths(600) + Descriptor(kSymbolic), "3 Tr (Hello ABC)");
    ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
    const std::string letters = font.ends_with(">>") ? "Hello\u0141BC" : "HelloABC";
    EXPECT_EQ(Letters(), letters);
    std::string mupdf = Support::ExtractTextWithMuPdf(output);
    std::erase_if(mupdf, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    EXPECT_EQ(mupdf, letters);
    EXPECT_THAT(log, Not(HasSubstr("outlines")));
  }
}

// Two fonts without program over one descriptor, of which one names codes that fit WinAnsiEncoding and the other has
// no Encoding, both stay symbolic, as the descriptor says, and keep their text. Written nonsymbolic, the first would
// make the descriptor nonsymbolic, and the second would be a nonsymbolic TrueType font without encoding, which PDF/A
// forbids (ISO 19005-2, 6.2.11.6).
TEST_F(FontConversion, SymbolicTrueTypeFontWithoutProgramStaysSymbolicBesideAnotherOverItsDescriptor) {
  const std::string descriptor = Descriptor(kSymbolic);
  const std::string first = pdf.Add(
      "<</Type/Font/Subtype/TrueType/BaseFont/Sample/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[65/B]>>" +
      Widths(600) + descriptor + ">>");
  const std::string second = pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/Sample" + Widths(600) + descriptor + ">>");
  pdf.AddPage("BT 3 Tr /F 24 Tf 10 100 Td (ABC) Tj /G 24 Tf 0 -40 Td (ABC) Tj ET",
              "/Font<</F " + first + "/G " + second + ">>");
  for (const TPDFCompliance target : kTargets) {
    SCOPED_TRACE(target);
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_EQ(Letters(), "BBCABC");
    EXPECT_THAT(Objects(), AllOf(HasSubstr("/Flags 4"), Not(HasSubstr("/Encoding"))));
  }
}

// Two codes whose names share one code of WinAnsiEncoding but whose widths differ keep their places, so that each
// advances as before: moved, the B that stayed advanced by the width of the A that moved onto it.
TEST_F(FontConversion, SymbolicTrueTypeFontWithoutProgramMovesNoCodesOfUnlikeWidthsOntoOne) {
  for (const auto& [widths, isMoved] : {std::pair("[200 900 300]", false), std::pair("[900 900 300]", true)}) {
    SCOPED_TRACE(widths);
    pdf = Support::CPdfBuilder();
    Show(std::string("/Subtype/TrueType/BaseFont/Sample/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[65/B]>>"
                     "/FirstChar 65/LastChar 67/Widths") +
             widths + Descriptor(kSymbolic),
         "3 Tr (ABC)");
    ConvertAt1bAnd2b([&](TPDFCompliance target) {
      EXPECT_EQ(Letters(), "BBC") << target;
      EXPECT_EQ(Objects().find("/Encoding") != std::string::npos, isMoved) << target;
      EXPECT_THAT(Objects(), HasSubstr(isMoved ? "(BBC) Tj" : "(ABC) Tj")) << target;
    });
  }
}

// A nonsymbolic TrueType font without program moves onto WinAnsiEncoding by its names. Two codes that would share one
// code there but read apart, by a ToUnicode map in the input, or advance apart, by their widths, keep their codes in a
// CIDFont. Moved, the A that the map reads as X would read as B, and the C after an A of 200 units moved onto the B of
// 900 would stand 14 points to the left of where it stands.
TEST_F(FontConversion, NonsymbolicTrueTypeFontWithoutProgramMovesNoCodesOfUnlikeTextsOrWidthsOntoOne) {
  const struct {
    std::string_view name;
    std::string_view widths;
    std::string_view text;
    std::string_view letters;
    bool isMoved;
  } cases[] = {
      {"unlike widths", "[200 900 300]", "", "BBC|", false},
      {"unlike texts", "[600 600 600]", "<0058>", "XBC|", false},
      {"alike", "[600 600 600]", "<0042>", "BBC|", true},
  };
  // Where poppler has the words begin and end.
  const auto places = [](const std::string& file) {
    return Support::OutputOf("pdftotext -bbox - - | grep -o 'xM[a-z]*=\"[0-9.]*\"'", file);
  };
  for (const auto& [name, widths, text, letters, isMoved] : cases) {
    SCOPED_TRACE(name);
    pdf = Support::CPdfBuilder();
    const std::string map =
        text.empty() ? ""
                     : "/ToUnicode " + CMap("",
                                            "/CMapName /U def 1 begincodespacerange <00> <FF> endcodespacerange "
                                            "1 beginbfchar <41> " +
                                                std::string(text) + " endbfchar");
    Show(
        "/Subtype/TrueType/BaseFont/Sample/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[65/B]>>"
        "/FirstChar 65/LastChar 67/Widths" +
            std::string(widths) + Descriptor(kNonsymbolic) + map,
        "3 Tr (ABC) Tj (|)");
    const std::string placed = places(pdf.Build());
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), letters);
      EXPECT_EQ(places(output), placed);
      EXPECT_EQ(Objects().find("/Type0") == std::string::npos, isMoved);
    }
  }
}

// Codes that their names move onto one code of WinAnsiEncoding share the text of that code. Where a ToUnicode map in
// the input gives them two, the font stays symbolic, and the map keeps each code's own; where it gives them one, they
// move. Moved anyway, the A that the map reads as X read as X in the output, and so did the B beside it.
TEST_F(FontConversion, SymbolicTrueTypeFontWithoutProgramMovesNoCodesOntoOneThatItsToUnicodeMapReadsApart) {
  const struct {
    std::string_view text;
    std::string_view letters;
    bool isMoved;
  } cases[] = {{"<0058>", "XBC", false}, {"<0042>", "BBC", true}};
  for (const auto& [text, letters, isMoved] : cases) {
    SCOPED_TRACE(text);
    pdf = Support::CPdfBuilder();
    const std::string map = CMap("",
                                 "/CMapName /U def 1 begincodespacerange <00> <FF> endcodespacerange "
                                 "1 beginbfchar <41> " +
                                     std::string(text) + " endbfchar");
    Show("/Subtype/TrueType/BaseFont/Sample/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[65/B]>>" + Widths(600) +
             Descriptor(kSymbolic) + "/ToUnicode " + map,
         "3 Tr (ABC)");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), letters);
      EXPECT_EQ(std::regex_search(Objects(), std::regex("/Encoding */WinAnsiEncoding")), isMoved);
    }
  }
}

// The text layer of a Polish scan names letters that neither WinAnsiEncoding nor MacRomanEncoding holds. Without a
// program a nonsymbolic TrueType font could keep them only by removing their codes, and their text with them: the font
// takes an installed program instead, as if all fonts were embedded, with or without a map to Unicode.
TEST_F(FontConversion, UnembeddedTrueTypeFontOfInvisibleTextWithLettersOutsideTheStandardEncodingsIsEmbedded) {
  const std::string toUnicode =
      "/ToUnicode " + CMap("",
                           "/CMapName /U def 1 begincodespacerange <00> <FF> endcodespacerange "
                           "3 beginbfchar <41> <0141> <42> <0105> <43> <0061> endbfchar");
  for (const std::string& map : {toUnicode, std::string()}) {
    SCOPED_TRACE(map.empty() ? "without ToUnicode" : "with ToUnicode");
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/Arial/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[65/Lslash/aogonek/a]>>" +
             Widths(600) + Descriptor(kNonsymbolic) + map,
         "3 Tr (ABC)");
    for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), "\u0141\u0105a") << target;
      EXPECT_THAT(Objects(), HasSubstr("/FontFile2")) << target;
    }
  }
}

// Only the standard 14, Type 1 fonts under their own names, may leave out their widths and descriptor. A font of
// invisible text keeps no program, so under an alias or as a TrueType font it states the standard metrics that it was
// read with: "Hello" ends where those widths put it.
TEST_F(FontConversion, UnembeddedFontOfAStandardFontsMetricsStatesThem) {
  const std::tuple<std::string, double> cases[] = {
      {"/Subtype/Type1/BaseFont/Arial,Bold", 58.68},
      {"/Subtype/Type1/BaseFont/ArialMT", 54.672},
      {"/Subtype/Type1/BaseFont/CourierNew", 72},
      {"/Subtype/Type1/BaseFont/TimesNewRoman,Italic", 53.328},
      {"/Subtype/TrueType/BaseFont/Helvetica/Encoding/WinAnsiEncoding", 54.672},
  };
  for (const auto& [font, end] : cases) {
    SCOPED_TRACE(font);
    pdf = Support::CPdfBuilder();
    Show(font, "3 Tr (Hello)");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b, ePDFA3b}) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_THAT(Objects(), AllOf(HasSubstr("/FirstChar"), HasSubstr("/Widths"), HasSubstr("/FontDescriptor")))
          << target;
      std::smatch found;
      const std::string words = Support::OutputOf("pdftotext -bbox - -", output);
      ASSERT_TRUE(std::regex_search(words, found, std::regex("xMax=\"([0-9.]+)\"[^>]*>Hello<"))) << words;
      EXPECT_NEAR(std::stod(found[1]), 10 + end, 0.01) << target;
    }
  }
}

// From PDF/A-2 on no text may show .notdef, not even invisible text in a font without a program (ISO 19005-2,
// 6.2.11.8): a used code that the encoding names so leaves the string, and the text after it keeps its place. PDF/A-1
// allows it.
TEST_F(FontConversion, InvisibleCodeNamedNotdefOfAFontWithoutProgramLeavesTheTextFromPart2On) {
  const std::string encoding = "/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[66/.notdef]>>" + Widths(600);
  for (const std::string& font : {"/Subtype/Type1/BaseFont/Helvetica" + encoding,
                                  "/Subtype/TrueType/BaseFont/Arial" + encoding + Descriptor(kNonsymbolic)}) {
    SCOPED_TRACE(font);
    pdf = Support::CPdfBuilder();
    Show(font, "3 Tr (ABC)");
    for (const TPDFCompliance target : {ePDFA2b, ePDFA3b}) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_THAT(Objects(), AllOf(HasSubstr("[(A)-600(C)] TJ"), Not(HasSubstr("/FontFile")))) << target;
    }
  }
  pdf = Support::CPdfBuilder();
  Show("/Subtype/Type1/BaseFont/Helvetica" + encoding, "3 Tr (ABC)");
  ASSERT_EQ(Convert(ePDFA1b), TConversionResult::Success) << log;
  EXPECT_THAT(Objects(), HasSubstr("(ABC) Tj"));
}

// Such a code, or one that the encoding leaves without a name, that has text by the ToUnicode map keeps it: the font
// takes a program, which gives the code a glyph of its own, so that the output shows no .notdef and passes its
// analysis. PDF/A-1 keeps the font without a program.
TEST_F(FontConversion, InvisibleNamelessCodeWithTextOfAFontWithoutProgramTakesAProgramFromPart2On) {
  const struct {
    const char* encoding;
    const char* texts;
    const char* shown;
    const char* letters;
  } cases[] = {
      {"<</BaseEncoding/WinAnsiEncoding/Differences[66/.notdef]>>", "<41> <0041> <42> <0042> <43> <0043>", "(ABC)",
       "ABC"},
      {"/StandardEncoding", "<01> <0058> <41> <0041> <42> <0042>", "(A\\001A)", "AXA"},
      {"/WinAnsiEncoding", "<00> <0058> <41> <0041> <42> <0042>", "(A\\000B)", "AXB"},
  };
  for (const auto& [encoding, texts, shown, letters] : cases) {
    SCOPED_TRACE(shown);
    pdf = Support::CPdfBuilder();
    const std::string toUnicode =
        CMap("", std::string("/CMapName /U def 1 begincodespacerange <00> <FF> endcodespacerange 3 beginbfchar ") +
                     texts + " endbfchar");
    Show(std::string("/Subtype/Type1/BaseFont/Helvetica/Encoding") + encoding + "/ToUnicode " + toUnicode + Widths(600),
         std::string("3 Tr ") + shown);
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b, ePDFA2u}) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), letters);
      EXPECT_EQ(Objects().find("/FontFile") != std::string::npos, target != ePDFA1b);
    }
  }
}

// An embedded Type 1 program of invisible text that lacks a glyph goes, and code 0 moves to the code that the encoding
// gives its text, which the ToUnicode map gets, as level u asks of a map that some code needs. Where the encoding has
// none (Ж in WinAnsiEncoding), the font keeps its program, which gives code 0 a glyph of its own, so that the output
// shows no .notdef and passes its analysis.
TEST_F(FontConversion, InvisibleCodeZeroWithTextOfAType1FontWhoseProgramLacksAGlyph) {
  const struct {
    const char* text;
    const char* letters;
    bool keepsProgram;
  } cases[] = {
      {"<0058>", "AXB", false},
      {"<0416>", "A\u0416B", true},
  };
  for (const auto& [text, letters, keepsProgram] : cases) {
    SCOPED_TRACE(text);
    pdf = Support::CPdfBuilder();
    const std::string toUnicode =
        CMap("", std::string("/CMapName /U def 1 begincodespacerange <00> <FF> endcodespacerange 3 beginbfchar <00> ") +
                     text + " <41> <0041> <42> <0042> endbfchar");
    Show("/Subtype/Type1/BaseFont/Sample/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[66/Bfoo]>>/ToUnicode " +
             toUnicode + Widths(600) + DescriptorWith(kNonsymbolic, "FontFile", "", Support::ReadFile(kType1)),
         "3 Tr (A\\000B)");
    for (const TPDFCompliance target : {ePDFA2b, ePDFA2u}) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), letters);
      EXPECT_EQ(Objects().find("/FontFile") != std::string::npos, keepsProgram);
    }
  }
}

// A subset tag claims a program, whose CharSet PDF/A-1 asks for (ISO 19005-1, 6.3.5); a Type 1 font without one is
// named without the tag there, as readers look it up. PDF/A-2 keeps the name. A multiple master font is one of them.
TEST_F(FontConversion, UnembeddedType1FontOfANameWithASubsetTagLosesTheTagForPart1) {
  for (const std::string subtype : {"/Subtype/Type1", "/Subtype/MMType1"}) {
    for (const std::string& descriptor :
         {std::string(),
          "/FontDescriptor<</Type/FontDescriptor/FontName/ABCDEF+Helvetica/Flags 32/FontBBox[0 -200 1000 900]"
          "/ItalicAngle 0/Ascent 900/Descent -200/CapHeight 700/StemV 80>>" +
              Widths(600)}) {
      SCOPED_TRACE(subtype + descriptor);
      pdf = Support::CPdfBuilder();
      Show(subtype + "/BaseFont/ABCDEF+Helvetica" + descriptor, "3 Tr (Hello)");
      ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
      EXPECT_THAT(Objects(), AllOf(HasSubstr("/Widths"), HasSubstr("/FontDescriptor"), HasSubstr("/ABCDEF+Helvetica")));
      EXPECT_EQ(Letters(), "Hello");
      ASSERT_EQ(Convert(ePDFA1b), TConversionResult::Success) << log;
      EXPECT_THAT(Objects(), AllOf(HasSubstr("/BaseFont /Helvetica"), Not(HasSubstr("ABCDEF+"))));
      EXPECT_EQ(Letters(), "Hello");
    }
    // Without the tag readers would take Greek letters for the Latin ones that they read; the font is reported.
    SCOPED_TRACE(subtype);
    pdf = Support::CPdfBuilder();
    Show(subtype + "/BaseFont/ABCDEF+Symbol", "3 Tr (abc)");
    EXPECT_EQ(Convert(ePDFA1b), TConversionResult::PostAnalysisFailed) << log;
    EXPECT_THAT(
        log, HasSubstr("\r\n- Performing post analysis for output file.\r\n"
                       "  \"output file\", 1, 5, 0x80410604, \"The key FontDescriptor is required but missing.\", 1\r\n"
                       "  \"output file\", 0, 0, 0x83410612, \"The document does not conform to the requested "
                       "standard.\", 1\r\n* Post analysis errors in output file.\r\n"));
    EXPECT_THAT(Objects(), Not(HasSubstr("/BaseFont /Symbol")));
  }
  // A TrueType subset lists no glyphs, and states the metrics that it was read with under its tag.
  pdf = Support::CPdfBuilder();
  Show("/Subtype/TrueType/BaseFont/ABCDEF+Symbol" + Widths(600), "3 Tr (abc)");
  ASSERT_EQ(Convert(ePDFA1b), TConversionResult::Success) << log;
  EXPECT_THAT(Objects(), AllOf(HasSubstr("/FontDescriptor"), HasSubstr("/ABCDEF+Symbol")));
}

// A CIDFont under a tagged name lists its CIDs in a CIDSet for PDF/A-1 (ISO 19005-1, 6.3.5); without a program there
// is none to list, and it is named without the tag there, as is its Type 0 font. PDF/A-2 keeps the names, and an
// embedded CIDFont its tag.
TEST_F(FontConversion, UnembeddedCIDFontOfANameWithASubsetTagLosesTheTagForPart1) {
  for (const std::string subtype : {"/Subtype/CIDFontType0", "/Subtype/CIDFontType2"}) {
    SCOPED_TRACE(subtype);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type0/BaseFont/ABCDEF+Mincho-Identity-H/Encoding/Identity-H/DescendantFonts[" +
             pdf.Add("<</Type/Font" + subtype +
                     "/BaseFont/ABCDEF+Mincho/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 2>>/DW 1000"
                     "/FontDescriptor<</Type/FontDescriptor/FontName/ABCDEF+Mincho/Flags 32/FontBBox[0 -200 1000 900]"
                     "/ItalicAngle 0/Ascent 900/Descent -200/CapHeight 700/StemV 80>>>>") +
             "]",
         "3 Tr <00220023>");
    ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
    EXPECT_THAT(Objects(),
                AllOf(HasSubstr("/BaseFont /ABCDEF+Mincho-Identity-H"), ContainsRegex("/BaseFont /ABCDEF\\+Mincho\\s"),
                      HasSubstr("/FontName /ABCDEF+Mincho")));
    EXPECT_EQ(Letters(), "AB");
    ASSERT_EQ(Convert(ePDFA1b), TConversionResult::Success) << log;
    EXPECT_THAT(Objects(), AllOf(HasSubstr("/BaseFont /Mincho-Identity-H"), ContainsRegex("/BaseFont /Mincho\\s"),
                                 HasSubstr("/FontName /Mincho"), Not(HasSubstr("ABCDEF+"))));
    EXPECT_EQ(Letters(), "AB");
  }
  // With a program the font is the subset that its tag says, and lists its CIDs.
  const std::string cff = CIDKeyedCFF(kType1);
  ASSERT_FALSE(cff.empty());
  for (const bool isTrueType : {true, false}) {
    SCOPED_TRACE(isTrueType);
    pdf = Support::CPdfBuilder();
    Show(Type0("Identity-H", "Identity",
               "/BaseFont/ABCDEF+Sample/DW 600" +
                   (isTrueType ? "/Subtype/CIDFontType2" + Descriptor(kSymbolic, "FontFile2", kTrueType)
                               : "/Subtype/CIDFontType0" +
                                     DescriptorWith(kSymbolic, "FontFile3", "/Subtype/CIDFontType0C", cff))),
         "<00220023>");
    ASSERT_EQ(Convert(ePDFA1b), TConversionResult::Success) << log;
    EXPECT_THAT(Objects(), AllOf(ContainsRegex("/BaseFont /ABCDEF\\+Sample\\s"), HasSubstr("/CIDSet")));
  }
}

// The tag of a Type 0 font names its CIDFont a subset as well; without a program it goes also where the CIDFont has
// none, and from each Type 0 font of a CIDFont that two of them share.
TEST_F(FontConversion, Type0FontOfAnUnembeddedCIDFontLosesItsSubsetTagForPart1) {
  for (const std::string name : {"/ABCDEF+Mincho", "/Mincho"}) {
    SCOPED_TRACE(name);
    pdf = Support::CPdfBuilder();
    const std::string cidFont =
        pdf.Add("<</Type/Font/Subtype/CIDFontType2/BaseFont" + name +
                "/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 2>>/DW 1000/W[34[500 600]]"
                "/FontDescriptor<</Type/FontDescriptor/FontName" +
                name +
                "/Flags 32/FontBBox[0 -200 1000 900]/ItalicAngle 0/Ascent 900/Descent -200/CapHeight 700"
                "/StemV 80>>>>");
    for (const std::string cmap : {"Identity-H", "Identity-V"}) {
      Show("/Subtype/Type0/BaseFont/ABCDEF+Mincho-" + cmap + "/Encoding/" + cmap + "/DescendantFonts[" + cidFont + "]",
           "3 Tr <00220023>");
    }
    ASSERT_EQ(Convert(ePDFA1b), TConversionResult::Success) << log;
    EXPECT_THAT(Objects(), AllOf(HasSubstr("/BaseFont /Mincho-Identity-H"), HasSubstr("/BaseFont /Mincho-Identity-V"),
                                 ContainsRegex("/W \\[\\s*34\\s*\\[\\s*500\\s*600\\s*\\]"), Not(HasSubstr("ABCDEF+"))));
    EXPECT_EQ(Letters(), "ABAB");
  }
}

// Readers take the text of a standard font without a program and without an Encoding from the metrics they have of
// it only for a Latin font called by its name alone: Symbol, and Helvetica with a descriptor, get a map where text
// must be told.
TEST_F(FontConversion, UnembeddedStandardFontWithoutEncodingHasAMapWhereItsBuiltInOneIsNotTaken) {
  const std::tuple<std::string, std::string, std::string, bool> cases[] = {
      {"/BaseFont/Symbol", "(abc)", "\u03B1\u03B2\u03C7", true},
      {"/BaseFont/Helvetica/FontDescriptor<</Type/FontDescriptor/FontName/Helvetica/Flags 32>>", "(Hello)", "Hello",
       true},
      {"/BaseFont/Helvetica", "(Hello)", "Hello", false},
  };
  for (const auto& [font, text, letters, needsMap] : cases) {
    SCOPED_TRACE(font);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type1" + font, "3 Tr " + text);
    ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
    EXPECT_EQ(Objects().find("/ToUnicode") != std::string::npos, needsMap);
    EXPECT_EQ(Letters(), letters);
  }
}

// A symbolic TrueType font has no Encoding (ISO 19005-2, 6.2.11.6). Symbol and ZapfDingbats of invisible text, moved
// onto their built-in encodings, read their codes through them without the entry, as readers read the input.
TEST_F(FontConversion, UnembeddedSymbolicStandardTrueTypeFontOfInvisibleTextHasNoEncoding) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"/BaseFont/Symbol", "(abC)", "\u03B1\u03B2\u03A7"},
      {"/BaseFont/Symbol/Encoding<</Differences[97/beta/alpha]>>", "(abC)", "\u03B2\u03B1\u03A7"},
      {"/BaseFont/ZapfDingbats", "(ab)", "\u2741\u2742"},
  };
  for (const auto& [font, text, letters] : cases) {
    SCOPED_TRACE(font);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType" + font + Widths(600), "3 Tr " + text);
    for (const TPDFCompliance target : kTargets) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_THAT(Objects(), AllOf(HasSubstr("/Subtype /TrueType"), HasSubstr("/Flags 4"), Not(HasSubstr("/Encoding"))))
          << target;
      EXPECT_EQ(Letters(), letters) << target;
    }
  }
}

// A font without a program that lacks only its descriptor gets one, of the standard font nearest to its name.
TEST_F(FontConversion, UnembeddedFontWithoutDescriptorGetsOne) {
  Show("/Subtype/TrueType/BaseFont/Tahoma/Encoding/WinAnsiEncoding" + Widths(500), "3 Tr (Hello)");
  ConvertAt1bAnd2b([&](TPDFCompliance target) {
    EXPECT_THAT(Objects(), AllOf(HasSubstr("/FontDescriptor"), HasSubstr("/FontName /Tahoma"))) << target;
    EXPECT_EQ(Letters(), "Hello") << target;
  });
}

// Without a program no widths can be taken anew: those of another count than their codes are written as they were
// read, one for each code from FirstChar to LastChar.
TEST_F(FontConversion, UnembeddedFontWithWidthsOfAnotherCountHasThemAsRead) {
  for (const std::string font : {"/Subtype/Type1/BaseFont/Arial", "/Subtype/TrueType/BaseFont/Tahoma"}) {
    SCOPED_TRACE(font);
    pdf = Support::CPdfBuilder();
    Show(font + "/Encoding/WinAnsiEncoding/FirstChar 72/LastChar 126/Widths[700 400 300]" + Descriptor(kNonsymbolic),
         "3 Tr (Hel)");
    ConvertAt1bAnd2b([&](TPDFCompliance target) {
      EXPECT_THAT(Objects(), ContainsRegex("/FirstChar 72\\s+/FontDescriptor [0-9]+ 0 R\\s+/LastChar 74")) << target;
      EXPECT_EQ(Letters(), "Hel") << target;
    });
  }
}

// Widths of another count that are all 0 say that every code is read with the width 0; those of one code say it too.
TEST_F(FontConversion, UnembeddedFontWithZeroWidthsOfAnotherCountHasThemForOneCode) {
  Show("/Subtype/TrueType/BaseFont/Tahoma/Encoding/WinAnsiEncoding/FirstChar 72/LastChar 126/Widths[0 0 0]",
       "3 Tr (Hel)");
  for (const TPDFCompliance target : kTargets) {
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_THAT(Objects(), AllOf(ContainsRegex("/FirstChar 72\\s+/FontDescriptor [0-9]+ 0 R\\s+/LastChar 72"),
                                 ContainsRegex("/Widths \\[\\s*0\\s*\\]")))
        << target;
    EXPECT_EQ(Letters(), "Hel") << target;
  }
}

// Readers take the text of a name such as "uni011B" from the name, where neither the glyph list nor a ToUnicode map
// has it: the installed font of that name and a substitute alike must keep it.
TEST_F(FontConversion, UnembeddedTrueTypeFontKeepsTheTextOfNamesByUnicodeValue) {
  for (const char* name : {"Arial", "Tahoma"}) {
    SCOPED_TRACE(name);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/" + std::string(name) +
             "/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[128/uni011B/uni0159/uni016F]>>" + Widths(600) +
             Descriptor(kNonsymbolic),
         "(P\\200\\201\\202)");
    for (const TPDFCompliance target : kTargets) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      std::string text = Support::ExtractText(output);
      std::erase(text, ' ');
      EXPECT_THAT(text, HasSubstr("P\u011b\u0159\u016f")) << target;
    }
  }
}

// A font without a program that becomes a CIDFont keeps the text that Adobe's glyph naming gives the names of its
// Differences, variants too ("a.sc"), as it keeps that of "uni0416" and of listed names. The glyph of a ligature
// ("f_f_i") would be that of its first letter: its code is removed, and the log says so.
TEST_F(FontConversion, UnembeddedFontThatBecomesACIDFontKeepsTheTextOfNamesByAdobesGlyphNaming) {
  Show(
      "/Subtype/Type1/BaseFont/Helvetica/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[65/uni0416/a.sc/f_f_i"
      "/u00E9/uni0042.alt]>>",
      "(ABCDExyz)");
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    ASSERT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
    EXPECT_THAT(log, HasSubstr("Remove invalid string in text-showing operator with font 'Helvetica'"));
    EXPECT_EQ(Letters(), "\u0416a\u00e9Bxyz") << target;
  }
}

// Readers find the glyphs of a program without a symbol cmap by the names of its Differences, through its Unicode
// cmap, whatever its flags say; "u0159" names a character as "uni0159" does.
TEST_F(FontConversion, EmbeddedTrueTypeFontFindsTheGlyphsOfItsDifferencesByName) {
  for (const int flags : {kNonsymbolic, kSymbolic}) {
    for (const std::string names : {"/rcaron/uring", "/u0159/u016F"}) {
      SCOPED_TRACE(std::to_string(flags) + names);
      pdf = Support::CPdfBuilder();
      Show("/Subtype/TrueType/BaseFont/Sample/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[128" + names + "]>>" +
               Widths(600) + Descriptor(flags, "FontFile2", kTrueType),
           "(P\\200\\201)");
      for (const TPDFCompliance target : kTargets) {
        ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
        EXPECT_EQ(Letters(), "P\u0159\u016f") << target;
      }
    }
  }
}

// The share of the columns from x0 to x1 (exclusive) in which some pixel is dark.
double InkedColumns(const Support::PageImage& page, int x0, int x1) {
  int inked = 0;
  for (int x = x0; x < x1; ++x) {
    for (int y = 0; y < page.height; ++y) {
      if (page.At(x, y).green < 128) {
        ++inked;
        break;
      }
    }
  }
  return static_cast<double>(inked) / (x1 - x0);
}

// A font without a program of its own takes the substitute's symbolic state, whatever its descriptor says, and its
// codes reach the substitute's glyphs by their names: those are the glyphs to fit to the widths, or the glyphs keep
// their own size and stand apart with wide gaps.
TEST_F(FontConversion, SubstituteIsFittedToTheWidthsOfTheGlyphsThatItShows) {
  for (const int flags : {kNonsymbolic, kSymbolic}) {
    SCOPED_TRACE(flags);
    pdf = Support::CPdfBuilder();
    Show(
        "/Subtype/TrueType/BaseFont/Tahoma/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[128/rcaron/zcaron "
        "/uring]>>" +
            Widths(900) + Descriptor(flags),
        "(\\200\\201\\202\\200\\201\\202)");
    ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
    EXPECT_THAT(log, HasSubstr("Substitute font 'Tahoma'"));
    // Six glyphs, each 21.6 wide, from x = 10.
    EXPECT_GT(InkedColumns(Support::RenderWithMuPdf(output), 10, 139), 0.6);
  }
}

// A face of fixed pitch and weight 950 for Latin 1, by fontTools, with a glyph for each of the letters given.
std::string HeavyMonospacedFace(const std::string& name, const std::string& letters) {
  return Support::OutputOf("/usr/bin/python3 - " + name + " " + letters, R"(
import io, sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
name, letters = sys.argv[1], sys.argv[2]
b = FontBuilder(1000, isTTF=True)
b.setupGlyphOrder(['.notdef'] + list(letters)); b.setupCharacterMap({ord(letter): letter for letter in letters})
pen = TTGlyphPen(None); pen.moveTo((50, 0)); pen.lineTo((550, 0)); pen.lineTo((550, 700)); pen.closePath()
b.setupGlyf({glyph: pen.glyph() for glyph in ['.notdef'] + list(letters)})
b.setupHorizontalMetrics({glyph: (600, 50) for glyph in ['.notdef'] + list(letters)})
b.setupHorizontalHeader(ascent=800, descent=-200)
b.setupNameTable({'familyName': name, 'styleName': 'Regular', 'psName': name})
b.setupOS2(ulCodePageRange1=1, sFamilyClass=0x0805, usWeightClass=950, xAvgCharWidth=600, sTypoAscender=800,
           sTypoDescender=-200, sxHeight=500, sCapHeight=700)
b.setupPost(isFixedPitch=1)
out = io.BytesIO(); b.font.save(out); sys.stdout.buffer.write(out.getvalue())
)");
}

// The face nearest in its characteristics may be one that a user installed later, and lack a letter that the text
// shows, or its file may have gone since the collection read it: then the nearest face that can show the text stands
// in, where the conversion would otherwise refuse a file that converts without that face.
TEST_F(FontConversion, ASubstituteThatCannotShowTheTextGivesWayToOneThatCan) {
  // The folders stay for the process; no font but one of weight 950 and fixed pitch comes near these faces.
  static const Support::CTempDir lacking, gone;
  lacking.Write("lacking.ttf", HeavyMonospacedFace("HeavyMonoLacking", "a"));
  gone.Write("gone.ttf", HeavyMonospacedFace("HeavyMonoGone", "ab"));
  CInstalledFontCollection& installed = CLibrary::GetInstance().GetInstalledFontCollection();
  installed.AddFontDirectory(ZEB::AnsiToWide(lacking.Path()));
  installed.AddFontDirectory(ZEB::AnsiToWide(gone.Path()));
  ASSERT_NE(installed.FindExactFont(u"HeavyMonoGone"), nullptr);
  std::filesystem::remove(gone.Path("gone.ttf"));

  Show("/Subtype/TrueType/BaseFont/Unlisted/Encoding/WinAnsiEncoding" + Widths(600) + "/FontDescriptor " +
           pdf.Add("<</Type/FontDescriptor/FontName/Unlisted/Flags 33/FontWeight 950/ItalicAngle 0/Ascent 800"
                   "/Descent -200/CapHeight 700/StemV 80/FontBBox[0 -200 600 800]>>"),
       "(abba)");
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  EXPECT_THAT(log, HasSubstr("Substitute font 'Unlisted'"));
  EXPECT_THAT(log, Not(HasSubstr("HeavyMono")));
  EXPECT_EQ(Letters(), "abba");
}

// A face found by the font's own name is the font itself: when its file has gone, no other face stands in for it
// unreported, and the conversion fails with the name of the font rather than writing a look-alike as the font.
TEST_F(FontConversion, AFaceOfTheFontsNameWhoseFileHasGoneRefusesTheFile) {
  static const Support::CTempDir gone;
  gone.Write("named.ttf", HeavyMonospacedFace("GoneByName", "ab"));
  CInstalledFontCollection& installed = CLibrary::GetInstance().GetInstalledFontCollection();
  installed.AddFontDirectory(ZEB::AnsiToWide(gone.Path()));
  ASSERT_NE(installed.FindExactFont(u"GoneByName"), nullptr);
  std::filesystem::remove(gone.Path("named.ttf"));

  Show("/Subtype/TrueType/BaseFont/GoneByName/Encoding/WinAnsiEncoding" + Widths(600) + Descriptor(kNonsymbolic),
       "(abba)");
  EXPECT_EQ(Convert(ePDFA2b), TConversionResult::Aborted) << log;
  EXPECT_THAT(log, HasSubstr("Font 'GoneByName' required but missing in font directories."));
  EXPECT_THAT(log, Not(HasSubstr("Substitute font")));
}

// Differences without a BaseEncoding leave the other codes to the font, which readers take as WinAnsiEncoding when
// the font has no program: those letters stay, beside the accented ones.
TEST_F(FontConversion, CodesThatDifferencesLeaveToAnUnembeddedTrueTypeFontKeepTheirText) {
  for (const int flags : {kNonsymbolic, kSymbolic}) {
    SCOPED_TRACE(flags);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/Tahoma/Encoding<</Differences[128/rcaron]>>" + Widths(600) + Descriptor(flags),
         "(P\\200ilo)");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b, ePDFA2u}) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      std::string text = Support::ExtractText(output);
      std::erase(text, ' ');
      EXPECT_THAT(text, HasSubstr("P\u0159ilo")) << target;
    }
  }
}

// Readers take a TrueType font without program and without Encoding that is called by a standard name as that
// standard font, with its own encoding, whether the descriptor calls the font symbolic or not: StandardEncoding gives
// Arial a right quote at 39 and a left one at 96, and no glyph at 128 to 159, where WinAnsiEncoding has the euro sign
// and punctuation. Where readers find no glyph, the output draws the letter that the font's ToUnicode gives the code,
// as it draws the codes of the same font with Differences that name those letters.
TEST_F(FontConversion, UnembeddedTrueTypeFontOfAStandardNameDrawsItsCodesAsThatStandardFont) {
  for (const int flags : {kSymbolic, kNonsymbolic}) {
    SCOPED_TRACE(flags);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/Arial" + Widths(600) + Descriptor(flags), "(It's `q')");
    for (const TPDFCompliance target : kTargets) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), "It\u2019s\u2018q\u2019") << target;
    }
  }

  const auto drawn = [&](const std::string& encoding, int flags) {
    pdf = Support::CPdfBuilder();
    const std::string toUnicode =
        encoding.empty() ? "/ToUnicode " + pdf.AddStream("",
                                                         "begincmap 1 begincodespacerange <00> <FF> "
                                                         "endcodespacerange 1 beginbfrange <80> <83> <011A> "
                                                         "endbfrange endcmap")
                         : "";
    Show("/Subtype/TrueType/BaseFont/Arial" + encoding + toUnicode + Widths(600) + Descriptor(flags),
         "(\\200\\201\\202\\203)");
    EXPECT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
    EXPECT_EQ(Letters(), "\u011A\u011B\u011C\u011D");
    return Support::RenderWithPoppler(output);
  };
  const Support::PageImage named =
      drawn("/Encoding<</Differences[128/Ecaron/ecaron/Gcircumflex/gcircumflex]>>", kNonsymbolic);
  for (const int flags : {kSymbolic, kNonsymbolic}) {
    SCOPED_TRACE(flags);
    EXPECT_TRUE(Support::LookAlike(drawn("", flags), named));
  }
}

// Its empty ToUnicode and its encoding say nothing; its program names its glyphs.
TEST_F(FontConversion, SymbolicTrueTypeFontWithAnEmptyToUnicodeKeepsItsText) {
  Show("/Subtype/TrueType/BaseFont/Sample" + Widths(600) + Descriptor(kSymbolic, "FontFile2", kTrueType) +
           "/ToUnicode " + pdf.AddStream("", "1 begincodespacerange <00> <FF> endcodespacerange"),
       "(Plain)");
  ExpectFaithful("Plain");
}

// What Ghostscript makes of a subset: a symbol subtable on U+F000 and up, the Macintosh subtable on the same codes, no
// glyph names and no Encoding. The Macintosh subtable says which letters the glyphs are, which keeps the text at level
// u, where codes without Unicode values are drawn as outlines.
TEST_F(FontConversion, SymbolicTrueTypeFontTakesItsLettersFromItsMacintoshSubtable) {
  const std::string program = Support::OutputOf("/usr/bin/python3 -", R"(
import io, sys
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
font = TTFont(')" + std::string(kTrueType) + R"(')
unicode = font.getBestCmap()
def subtable(platform, encoding, mapping, format):
    table = CmapSubtable.newSubtable(format)
    table.platformID, table.platEncID, table.language, table.cmap = platform, encoding, 0, mapping
    return table
codes = {code: unicode[code] for code in range(32, 127) if code in unicode}
font['cmap'].tables = [subtable(1, 0, codes, 6), subtable(3, 0, {0xF000 + code: glyph for code, glyph in codes.items()}, 4)]
font['post'].formatType = 3.0
out = io.BytesIO(); font.save(out); sys.stdout.buffer.write(out.getvalue())
)");
  ShowSample(kSymbolic, "", program, "(Plain)");
  ExpectFaithful("Plain");
}

// A symbol subtable keyed by the plain codes, without glyph names: readers take the codes 0x80 to 0x9F by
// WinAnsiEncoding too, as "\205" and "\200" are "…" and "€", and so does the map of level u, not as control characters.
TEST_F(FontConversion, SymbolicTrueTypeFontWithASymbolSubtableOfPlainCodesKeepsTheWinAnsiTextOfItsHighCodes) {
  const std::string program = TrueTypeWithOnlySubtable(
      "(lambda table: setattr(font['post'], 'formatType', 3.0) or table)(subtable(3, 0, 4, {**{ord(c): glyph for c, "
      "glyph in letters.items()}, 0x85: unicode[0x2026], 0x80: unicode[0x20AC]}))");
  ShowSample(kSymbolic, "", program, "(Plain\\205\\200)");
  ExpectFaithful("Plain\u2026\u20ac");
}

// Readers read the glyphs "fi" and "fl" as their letters, although the glyph list gives them the ligature characters.
// A name that the glyph list lacks ("uni0159") gives the symbolic font a ToUnicode map made from the names of its
// encoding, and so does, at PDF/A-1, an OpenType program written as a bare one under its own name: the map says "fi"
// and "fl", where poppler read U+FB01 and U+FB02 from the output. The input's own map keeps the character it gives.
TEST_F(FontConversion, ASymbolicFontKeepsTheLettersOfTheLigatureNamesOfItsEncoding) {
  const struct {
    const char* names;
    const char* ownMap;
    const char* shown;
    const char* letters;
  } kCases[] = {
      {"/fi/fl/uni0159", "", "(\\200\\201\\202x)", "fifl\u0159x"},
      {"/fi/fl", "", "(\\200\\201x)", "fiflx"},
      {"/fi/fl", "1 beginbfchar <80> <FB01> endbfchar", "(\\200\\201x)", "\uFB01flx"},
  };
  for (const auto& [key, path] : {std::pair{"FontFile", kType1}, std::pair{"FontFile3", kOpenType}}) {
    for (const auto& [names, ownMap, shown, letters] : kCases) {
      SCOPED_TRACE(std::string(key) + names + ownMap);
      pdf = Support::CPdfBuilder();
      const std::string map =
          *ownMap ? "/ToUnicode " + CMap("", std::string("/CMapName /U def 1 begincodespacerange <00> <FF> "
                                                         "endcodespacerange ") +
                                                 ownMap)
                  : "";
      Show("/Subtype/Type1/BaseFont/Sample/Encoding<</Differences[128" + std::string(names) + "]>>" + Widths(600) +
               Descriptor(kSymbolic, key, path) + map,
           shown);
      ConvertAtEachTarget([&] { EXPECT_EQ(Letters(), letters); });
    }
  }
}

// The same subset without the Macintosh subtable: nothing in the program tells the letters. Readers take the codes by
// WinAnsiEncoding ("\351" is "é"), and so does the ToUnicode map of level u, where the text was drawn as outlines.
// A code that the font's own map gives a private-use value reads as that value, and level u gives it no letter.
TEST_F(FontConversion, SymbolicTrueTypeFontWithOnlyASymbolSubtableAndNoGlyphNamesKeepsTheTextOfItsCodes) {
  const std::string program = EditedProgram(R"(
unicode = font.getBestCmap()
table = CmapSubtable.newSubtable(4)
table.platformID, table.platEncID, table.language = 3, 0, 0
table.cmap = {0xF000 + code: unicode[code] for code in list(range(32, 127)) + [0xE9] if code in unicode}
font['cmap'].tables = [table]
font['post'].formatType = 3.0
)");
  ShowSample(kSymbolic, "", program, "(Plain caf\\351)");
  ExpectFaithful("Plain caf\u00e9");

  pdf = Support::CPdfBuilder();
  ShowSample(kSymbolic,
             "/ToUnicode " + CMap("",
                                  "/CMapName /U def 1 begincodespacerange <00> <FF> endcodespacerange "
                                  "1 beginbfchar <50> <F050> endbfchar"),
             program, "(Plain caf\\351)");
  ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
  EXPECT_EQ(Letters(), "laincaf\u00e9");
  ExpectSameLook();
}

// A symbolic program without any subtable that maps codes, here none or one of variation sequences: readers find the
// glyphs by the names of the codes in the post table, WinAnsiEncoding naming those that the font's encoding does not
// (0xE9 is "eacute" there). The font keeps its program, where it was refused for want of an installed one.
TEST_F(FontConversion, SymbolicTrueTypeFontWithoutCodeSubtableFindsItsGlyphsByTheirPostNames) {
  for (const std::string_view subtables : {"[]", "[variations]"}) {
    SCOPED_TRACE(subtables);
    const std::string program = EditedProgram(R"(
variations = CmapSubtable.newSubtable(14)
variations.platformID, variations.platEncID, variations.language = 0, 5, 0
variations.cmap, variations.uvsDict = {}, {0xFE00: [(0x41, None)]}
font['cmap'].tables = )" + std::string(subtables) +
                                              R"(
)");
    for (const std::string_view encoding : {"", "/Encoding<</Differences[80/W]>>"}) {
      SCOPED_TRACE(encoding);
      pdf = Support::CPdfBuilder();
      ShowSample(kSymbolic, std::string(encoding), program, "(Plain caf\\351)");
      ExpectFaithful(encoding.empty() ? "Plain caf\u00e9" : "Wlain caf\u00e9");
    }
  }
}

// A (3,0) or (1,0) subtable is where the codes of a symbolic font are looked up, whatever its format: where it maps
// none of them, MuPDF draws .notdef and poppler the glyphs of their post names, so the program keeps what its subtable
// maps rather than a subtable built from those names ("P" at 0xF050).
TEST_F(FontConversion, SymbolicTrueTypeFontWithASymbolOrMacSubtableThatMapsNoCodeKeepsIt) {
  for (const std::string_view subtable :
       {"subtable(3, 0, 13, {0xF041: 'A'})", "subtable(1, 0, 12, {0x1F000 + ord(c): g for c, g in letters.items()})"}) {
    SCOPED_TRACE(subtable);
    const std::string program = TrueTypeWithOnlySubtable(std::string(subtable));
    pdf = Support::CPdfBuilder();
    ShowSample(kSymbolic, "", program, "(Plain)");
    ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
    EXPECT_EQ(
        PrintedAboutOutputProgram(R"(
tables = program['cmap'].tables
print([(t.platformID, t.platEncID) for t in tables], [(t.cmap.get(0xF041), t.cmap.get(0xF050)) for t in tables])
)"),
        std::string(subtable.starts_with("subtable(3") ? "[(3, 0)] [('A', None)]\n" : "[(1, 0)] [(None, None)]\n"));
  }
}

// Two descriptors over one program, whose fonts share an encoding: readers find "ain", which the Macintosh subtable
// lacks, by their names in the post table. The second font's repair of the program reaches the output, though the
// first font, whose codes are in the subtable, needs none.
TEST_F(FontConversion, FontsOfTwoDescriptorsOverOneTrueTypeProgramKeepTheRepairOfEither) {
  const std::string program = TrueTypeWithOnlySubtable("subtable(1, 0, 4, {ord(c): letters[c] for c in 'Pl'})");
  const std::string file = pdf.AddStream("/Length1 " + std::to_string(program.size()), program);
  const auto font = [&] {
    return pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/Sample/Encoding/StandardEncoding" + Widths(600) +
                   "/FontDescriptor " +
                   pdf.Add("<</Type/FontDescriptor/FontName/Sample/FontBBox" + box + metrics + "/Flags " +
                           std::to_string(kSymbolic) + "/FontFile2 " + file + ">>") +
                   ">>");
  };
  const std::string first = font();
  pdf.AddPage("BT /F 24 Tf 10 100 Td (Pl) Tj /G 24 Tf (ain) Tj ET", "/Font<</F " + first + "/G " + font() + ">>");
  ExpectFaithful("Plain");
}

// One descriptor under two fonts flagged symbolic, of which the one without Encoding reads the (3,1) subtable by code
// and the one whose Differences name characters reads it by name, as a nonsymbolic font. The second gets a descriptor
// of its own in the output, flagged as it reads the program.
TEST_F(FontConversion, FontsOfOneDescriptorThatReadATrueTypeProgramOtherwiseGetTheirOwnFlags) {
  const std::string program =
      TrueTypeWithOnlySubtable("subtable(3, 1, 4, {ord(c): glyph for c, glyph in letters.items()})");
  const std::string descriptor =
      DescriptorWith(kSymbolic, "FontFile2", "/Length1 " + std::to_string(program.size()), program);
  const auto font = [&](const std::string& encoding) {
    return pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/Sample" + encoding + Widths(600) + descriptor + ">>");
  };
  const std::string byCode = font("");
  pdf.AddPage("BT /F 24 Tf 10 100 Td (Pl) Tj /G 24 Tf (P) Tj ET",
              "/Font<</F " + byCode + "/G " + font("/Encoding<</Differences[80/l]>>") + ">>");
  ExpectFaithful("Pll");
}

// One descriptor under a font without Encoding, read by code through a Macintosh subtable, and a font whose
// Differences name characters, read by name through the (3,1) subtable. Each repairs a program of its own, and the
// first font keeps its own in the descriptor.
TEST_F(FontConversion, FontsOfOneDescriptorThatReadATrueTypeProgramOtherwiseKeepTheirOwnPrograms) {
  const std::string program = TrueTypeWithOnlySubtable(
      "subtable(1, 0, 0, {ord(c): letters[c] for c in 'Pal'}), "
      "subtable(3, 1, 4, {ord(c): glyph for c, glyph in letters.items()})");
  const std::string descriptor =
      DescriptorWith(kSymbolic, "FontFile2", "/Length1 " + std::to_string(program.size()), program);
  const auto font = [&](const std::string& encoding) {
    return pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/Sample" + encoding + Widths(600) + descriptor + ">>");
  };
  const std::string byCode = font("");
  pdf.AddPage(
      "BT /F 24 Tf 10 100 Td (lP) Tj /G 24 Tf (Pla) Tj ET",
      "/Font<</F " + byCode + "/G " + font("/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[80/b]>>") + ">>");
  ExpectFaithful("lPbla");
}

// A nonsymbolic font whose only subtable is a Unicode one of format 0 gets a (3,1) subtable of format 4 with its
// characters, as one of format 0 would be refused and read by the codes of WinAnsiEncoding.
TEST_F(FontConversion, NonsymbolicTrueTypeFontOverAUnicodeSubtableOfFormat0GetsOneOfFormat4) {
  const std::string program =
      TrueTypeWithOnlySubtable("subtable(0, 3, 0, {ord(c): glyph for c, glyph in letters.items()})");
  ShowSample(kNonsymbolic, "/Encoding/WinAnsiEncoding", program, "(Plain)");
  ExpectFaithful("Plain",
                 [&] { EXPECT_THAT(SubtablesOfOutput(), AllOf(HasSubstr("(3, 1, 4)"), Not(HasSubstr("(3, 1, 0)")))); });
}

// A nonsymbolic font whose only subtable is a Unicode one of format 4 reads it as the (3,1) subtable that it stands
// in for: a name finds the glyph of its character, also where the name is of the "uni" or "u" form or where the post
// table has no names, and a variant ("n.alt") finds that of its first character. The output drew .notdef for each
// such name. Where the names are of other characters than their
// codes, MuPDF draws the glyphs of the codes and poppler those of the names, as the output does.
TEST_F(FontConversion, NonsymbolicTrueTypeFontOverAUnicodeSubtableOfFormat4FindsItsNamesThroughIt) {
  const struct {
    const char* differences;
    const char* statements;
    const char* text;
  } cases[] = {
      {"80/uni0050 97/uni0061/u0062 108/uni006C", "", "Plain"},
      {"80/l 97/u0050 105/n.alt 108/uni0061", "font['post'].formatType = 3.0", "laPnn"},
  };
  for (const auto& [differences, statements, text] : cases) {
    SCOPED_TRACE(differences);
    const std::string program = TrueTypeWithOnlySubtable(
        "subtable(0, 3, 4, {ord(c): glyph for c, glyph in letters.items()})", kTrueType, statements);
    pdf = Support::CPdfBuilder();
    ShowSample(kNonsymbolic, "/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[" + std::string(differences) + "]>>",
               program, "(Plain)");
    ExpectFaithful(text, [&] { EXPECT_EQ(LooksAsTheInputInMuPdf(), std::string_view(text) == "Plain"); });
  }
}

// A font flagged symbolic over MacRomanEncoding finds its names through the Unicode subtable, which gives "l" the glyph
// of "x", where its widths are those of the glyphs of the Macintosh subtable; the output takes the widths of the glyphs
// that it draws.
TEST_F(FontConversion, SymbolicTrueTypeFontThatFindsItsNamesThroughAUnicodeSubtableTakesTheirWidths) {
  constexpr char kProportional[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::string program = TrueTypeWithOnlySubtable(
      "subtable(0, 3, 6, {**{ord(c): glyph for c, glyph in letters.items()}, ord('l'): letters['x']}), "
      "subtable(1, 0, 0, {ord(c): glyph for c, glyph in letters.items()})",
      kProportional);
  const std::string widths = Support::OutputOf("/usr/bin/python3 -", R"(
from fontTools.ttLib import TTFont
font = TTFont(')" + std::string(kProportional) + R"(')
advances, unicode = font['hmtx'].metrics, font.getBestCmap()
print('/FirstChar 80/LastChar 110/Widths[%s]' % ' '.join(
    str(round(advances[unicode[code]][0] * 1000 / font['head'].unitsPerEm)) for code in range(80, 111)))
)");
  Show("/Subtype/TrueType/BaseFont/Sample/Encoding/MacRomanEncoding" + widths +
           DescriptorWith(kSymbolic, "FontFile2", "/Length1 " + std::to_string(program.size()), program),
       "(Plain)");
  ExpectFaithful("Plain");
}

// A subtable of format 13 maps each group of codes to one glyph, here "m" and "n" to that of "n". A lone one, in a
// program whose glyphs have no names, leads the letters of a font of either kind to their glyphs, as it does for
// readers.
TEST_F(FontConversion, TrueTypeFontWhoseOnlySubtableHasFormat13DrawsItsGlyphs) {
  const std::string program = TrueTypeWithOnlySubtable(
      "(setattr(font['post'], 'formatType', 3.0), subtable(3, 10, 13, {**{ord(c): glyph for c, glyph in "
      "letters.items()}, ord('m'): letters['n'], **{code: letters['x'] for code in range(0x100, 0x200)}}))[1]");
  for (const auto& [flags, encoding] :
       {std::pair(kSymbolic, ""), std::pair(kNonsymbolic, "/Encoding/WinAnsiEncoding")}) {
    SCOPED_TRACE(encoding);
    pdf = Support::CPdfBuilder();
    ShowSample(flags, encoding, program, "(Plain)");
    ExpectFaithful("Plain");
  }
}

// Readers look the codes of a symbolic font up in a (3,0) subtable of format 12 as in any other (3,0) subtable, here
// each finding the glyph of the next letter; the post names of the codes lead elsewhere.
TEST_F(FontConversion, SymbolicTrueTypeFontWhoseOnlySubtableIsASymbolSubtableOfFormat12DrawsItsGlyphs) {
  for (const std::string_view keys : {"0xF000 + ord(c)", "ord(c)"}) {
    SCOPED_TRACE(keys);
    const std::string program = TrueTypeWithOnlySubtable("subtable(3, 0, 12, {" + std::string(keys) +
                                                         ": unicode[ord(c) + 1] for c in letters if c < '~'})");
    pdf = Support::CPdfBuilder();
    ShowSample(kSymbolic, "", program, "(Plain)");
    ExpectFaithful("Qmbjo");
  }
}

// A subset with only a symbol subtable, whose post table names its glyphs by Adobe's glyph naming rather than by the
// glyph list: "uni0416" and "a.sc" tell their letters, which keeps them as text at level u rather than as outlines.
TEST_F(FontConversion, SymbolicTrueTypeFontTakesItsLettersFromGlyphNamesOutsideTheGlyphList) {
  const std::string program = EditedProgram(R"(
unicode = font.getBestCmap()
names = {unicode[ord('P')]: 'uni0416', unicode[ord('l')]: 'l.alt', unicode[ord('a')]: 'uni0061.sc'}
font.setGlyphOrder([names.get(name, name) for name in font.getGlyphOrder()])
table = CmapSubtable.newSubtable(4)
table.platformID, table.platEncID, table.language = 3, 0, 0
table.cmap = {0xF000 + code: names.get(unicode[code], unicode[code]) for code in range(32, 127) if code in unicode}
font['cmap'].tables = [table]
)");
  ShowSample(kSymbolic, "", program, "(Plain)");
  ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
  EXPECT_EQ(Letters(), "\u0416lain");
}

// A symbolic TrueType font loses its Encoding, whose names gave readers its text. A name that the glyph list lacks
// ("uni0416") made the encoding give its names no text, so that no ToUnicode map kept them; they are kept as Adobe's
// glyph naming reads them, at every level.
TEST_F(FontConversion, SymbolicTrueTypeFontKeepsTheTextOfTheNamesOfTheEncodingThatItLoses) {
  // Without the names of its glyphs the program knows no letters; readers take its codes for their own letters.
  const auto makeProgram = [](bool namesGlyphs) {
    return Support::OutputOf("/usr/bin/python3 -", std::string(namesGlyphs ? "names = True" : "names = False") + R"(
import io, sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
font = TTFont(')" + std::string(kTrueType) + R"(')
unicode = font.getBestCmap()
table = CmapSubtable.newSubtable(4)
table.platformID, table.platEncID, table.language = 3, 0, 0
table.cmap = {0xF000 + code: unicode[code] for code in range(32, 127) if code in unicode}
font['cmap'].tables = [table]
if not names: font['post'].formatType = 3.0
out = io.BytesIO(); font.save(out); sys.stdout.buffer.write(out.getvalue())
)");
  };
  const std::string programs[] = {makeProgram(false), makeProgram(true)};
  // A ToUnicode map that gives the listed name no text leaves it to the name, as the guesses of level u do; the codes
  // that the Differences leave alone have the letters of the program.
  const struct {
    std::string names;
    std::string toUnicode;
    std::string shown;
    std::string letters;
    std::vector<TPDFCompliance> targets = {ePDFA1b, ePDFA2b, ePDFA2u};
    bool namesGlyphs = true;
  } kCases[] = {
      {"/uni0416/afii10017", "", "(PQ)", "\u0416\u0410"},
      {"/uni0416/A", "1 beginbfchar <51> <> endbfchar", "(PQ)", "\u0416A"},
      {"/uni0416", "", "(PQR)", "\u0416QR"},
      // A map of the input that gives other codes their text is no longer the whole of it once the names are lost.
      {"/uni0416", "1 beginbfchar <52> <0042> endbfchar", "(PQR)", "\u0416QB"},
      {"/afii10022/afii10017", "1 beginbfchar <52> <0042> endbfchar", "(PQR)", "\u0415\u0410B"},
      // Readers make no letter of a name of the font's own, as the guesses of level u do of this one.
      {"/g0024/g003a", "", "(PQR)", "PQR", {ePDFA1b, ePDFA2b}},
      // Nor beside a name that gives one: that keeps its text, and the code of the other its letter.
      {"/uni0416/g5", "", "(PQR)", "\u0416QR"},
      {"/g5/uni0416", "", "(PQR)", "P\u0416R"},
      {"/Zhe-cy/uni0410", "1 beginbfchar <52> <0042> endbfchar", "(PQR)", "P\u0410B"},
      // A map leaves out the codes that neither a name nor the program gives a letter, which readers then take for
      // theirs as they do without a map.
      {"/a.sc", "", "(PQR)", "aQR", {ePDFA1b, ePDFA2b}, false},
      {"/uni0416", "1 beginbfchar <52> <0042> endbfchar", "(PQR)", "\u0416QB", {ePDFA1b, ePDFA2b}, false},
  };
  for (const auto& [names, toUnicode, shown, letters, targets, namesGlyphs] : kCases) {
    const std::string& program = programs[namesGlyphs];
    SCOPED_TRACE(names);
    pdf = Support::CPdfBuilder();
    const std::string map =
        toUnicode.empty()
            ? ""
            : "/ToUnicode " +
                  CMap("", "/CMapName /U def 1 begincodespacerange <00> <FF> endcodespacerange " + toUnicode);
    ShowSample(kSymbolic, "/Encoding<</Differences[80" + names + "]>>" + map, program, shown);
    for (const TPDFCompliance target : targets) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), letters) << target;
    }
  }
}

// Readers find the glyph of a code of a symbolic TrueType font by the name that its Differences give it, where the
// subtables do not lead the code there; the output has no Encoding, so its symbol subtable has to.
TEST_F(FontConversion, SymbolicTrueTypeFontKeepsTheGlyphsThatTheNamesOfItsEncodingFind) {
  for (const std::string subtables : {"[subtable(3, 1, unicode)]", "[subtable(0, 3, unicode), subtable(3, 1, unicode)]",
                                      "[subtable(3, 0, {0xF000 + code: unicode[code] for code in range(32, 127)})]"}) {
    SCOPED_TRACE(subtables);
    pdf = Support::CPdfBuilder();
    const std::string program = EditedProgram(R"(
names = {'a': 'a.sc'}
font.setGlyphOrder([names.get(name, name) for name in font.getGlyphOrder()])
unicode = {code: names.get(glyph, glyph) for code, glyph in font.getBestCmap().items() if code < 0x10000}
def subtable(platform, encoding, mapping):
    table = CmapSubtable.newSubtable(4)
    table.platformID, table.platEncID, table.language, table.cmap = platform, encoding, 0, mapping
    return table
font['cmap'].tables = )" + subtables + R"(
)");
    ShowSample(kSymbolic, "/Encoding<</Differences[1/a.sc]>>", program, "(\\001Pl)");
    ExpectSameLookAt1bAnd2b();
  }
}

// A symbolic font finds its glyphs through a (3,0) or a (1,0) subtable only.
TEST_F(FontConversion, SymbolicTrueTypeFontWithOnlyAUnicodeSubtableKeepsItsGlyphs) {
  const std::string program = EditedProgram(R"(
font['cmap'].tables = [t for t in font['cmap'].tables if (t.platformID, t.platEncID) == (3, 1)]
)");
  Show("/Subtype/TrueType/BaseFont/Sample" + Widths(600) + "/FontDescriptor " +
           pdf.Add("<</Type/FontDescriptor/FontName/Sample/FontBBox[0 -300 600 900]/ItalicAngle 0/Ascent 900"
                   "/Descent -300/CapHeight 700/StemV 80/Flags 4/FontFile2 " +
                   pdf.AddStream("/Length1 " + std::to_string(program.size()), program) + ">>"),
       "(Sym)");
  ExpectSameLookAt1bAnd2b();
}

// Poppler and MuPDF draw nothing for a glyph that they cannot load: here "P", whose last contour ends at a point far
// beyond its data, or whose first component is a glyph beyond the font. The output leaves it blank too, where it drew
// the .notdef box.
TEST_F(FontConversion, TrueTypeGlyphThatReadersCannotLoadStaysBlank) {
  for (const std::string_view damage :
       {"struct.pack_into('>H', data, start + 10 + 2 * (contours - 1), 0xFFFE)",
        "data[start:start + 2] = struct.pack('>h', -1); struct.pack_into('>HH', data, start + 10, 0, 0xFFF0)"}) {
    SCOPED_TRACE(damage);
    const std::string program = Support::OutputOf("/usr/bin/python3 -", R"(
import io, struct, sys
from fontTools.ttLib import TTFont
written = io.BytesIO(); TTFont(')" + std::string(kTrueType) + R"(').save(written)
data = bytearray(written.getvalue())
font = TTFont(io.BytesIO(bytes(data)))
glyph = font.getGlyphOrder().index(font.getBestCmap()[ord('P')])
start = font.reader.tables['glyf'].offset + font['loca'][glyph]
contours = struct.unpack_from('>h', data, start)[0]
)" + std::string(damage) + R"(
sys.stdout.buffer.write(bytes(data))
)");
    pdf = Support::CPdfBuilder();
    ShowSample(kNonsymbolic, "/Encoding/WinAnsiEncoding", program, "(lPl)");
    ExpectFaithful("lPl");
  }
}

// Subtables of format 12 are the only ones, on the Windows or the Unicode platform. They cannot be written as they are,
// and a nonsymbolic font is looked up in no such subtable; readers look the codes of a symbolic font up in them as
// keys, and in the block of 0xF000 those that they do not map as they stand; the code of "P" finds its glyph, not the
// one of 0xF050. The subtable that takes their place leads to no glyph beyond the font, as "Z" does here.
TEST_F(FontConversion, TrueTypeFontWhoseOnlySubtablesHaveFormat12KeepsItsText) {
  const struct {
    int flags;
    std::string encoding;
    std::string written;
    std::vector<std::string> mappings;
  } kKinds[] = {{kNonsymbolic, "/Encoding/WinAnsiEncoding", "[(3, 1, 4)] True\n", {"dict(best) | {0xF050: best[111]}"}},
                {kSymbolic,
                 "",
                 "[(3, 0, 4)] True\n",
                 {"dict(best) | {0xF050: best[111]}", "{0xF000 + u: g for u, g in best.items() if u < 256}"}}};
  for (const auto& [flags, encoding, written, mappings] : kKinds) {
    for (const std::string ids : {"(3, 10)", "(0, 4)", "(0, 6)", "(0, 4), (3, 10)"}) {
      for (const std::string& mapping : mappings) {
        SCOPED_TRACE(ids + encoding + mapping);
        pdf = Support::CPdfBuilder();
        const std::string program = EditedProgram(R"(
def groups(platform, encoding):
    table = CmapSubtable.newSubtable(12)
    table.platformID, table.platEncID = platform, encoding
    table.language, table.cmap = 0, )" + mapping + R"(
    table.cmap[ord('Z')] = 'gid65000'
    return table
best = font.getBestCmap()
font['cmap'].tables = [groups(*ids) for ids in [)" +
                                                  ids + R"(]]
)");
        ShowSample(flags, encoding, program, "(Plain)");
        ExpectFaithful("Plain", [&] {
          EXPECT_EQ(PrintedAboutOutputProgram(R"(
glyphs = set(program.getGlyphOrder())
tables = program['cmap'].tables
print([(t.platformID, t.platEncID, t.format) for t in tables], all(set(t.cmap.values()) <= glyphs for t in tables))
)"),
                    written);
        });
      }
    }
  }
}

// A subtable of format 14 holds variation sequences and maps no code; readers find the glyphs by their names, and the
// font needs a (3,1) subtable from those names as one without any subtable does.
TEST_F(FontConversion, NonsymbolicTrueTypeFontWhoseOnlySubtableHasFormat14FindsItsGlyphsByName) {
  const std::string program = TrueTypeWithOnlySubtable(
      "(lambda table: setattr(table, 'uvsDict', {0xFE00: [(ord('P'), None)]}) or table)(subtable(0, 5, 14, {}))");
  ShowSample(kNonsymbolic, "/Encoding/WinAnsiEncoding", program, "(Plain)");
  ExpectFaithful("Plain");
}

// Without glyph names, a program whose only subtable maps no code has no glyph for any code, as one without a cmap,
// and the installed font of its name takes its place.
TEST_F(FontConversion, TrueTypeFontWhoseOnlySubtableHasFormat14AndWhoseGlyphsHaveNoNamesIsReplaced) {
  const std::string program = TrueTypeWithOnlySubtable(
      "(setattr(font['post'], 'formatType', 3.0), setattr(table := subtable(0, 5, 14, {}), 'uvsDict', "
      "{0xFE00: [(ord('P'), None)]}), table)[2]");
  for (const int flags : {kNonsymbolic, kSymbolic}) {
    SCOPED_TRACE(flags);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/LiberationMono" +
             std::string(flags == kSymbolic ? "" : "/Encoding/WinAnsiEncoding") + EmbeddedTrueType(flags, program),
         "(Plain)");
    for (const TPDFCompliance target : kTargets) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), "Plain");
    }
  }
}

// Readers pass over the variation sequences, which the symbolic font would otherwise prefer to its Windows Unicode
// subtable, and find its letters in the latter.
TEST_F(FontConversion, SymbolicTrueTypeFontPassesOverASubtableOfFormat14ForOneItCanCopy) {
  const std::string program = TrueTypeWithOnlySubtable(
      "(lambda table: setattr(table, 'uvsDict', {0xFE00: [(ord('P'), None)]}) or table)(subtable(0, 5, 14, {})), "
      "subtable(3, 1, 4, {ord(c): glyph for c, glyph in letters.items()})");
  ShowSample(kSymbolic, "", program, "(Plain)");
  ExpectFaithful("Plain");
}

// A symbolic font without Encoding over a Macintosh subtable that lacks codes which its (3,1) subtable maps: readers
// draw those by the (3,1) subtable, and the symbol subtable of the output takes them from there. A code of both keeps
// the glyph of the Macintosh subtable: "l" stays "i" where the (3,1) subtable gives it "x".
TEST_F(FontConversion, SymbolicTrueTypeFontTakesTheCodesThatItsMacintoshSubtableLacksFromItsUnicodeSubtable) {
  for (const int format : {0, 6, 4}) {
    SCOPED_TRACE(format);
    const std::string program = TrueTypeWithOnlySubtable(
        "subtable(1, 0, " + std::to_string(format) +
        ", {ord('P'): letters['P'], ord('l'): letters['i']}), "
        "subtable(3, 1, 4, {**{ord(c): glyph for c, glyph in letters.items()}, ord('l'): letters['x']})");
    pdf = Support::CPdfBuilder();
    ShowSample(kSymbolic, "", program, "(Plain)");
    ExpectFaithful("Piain");
  }
}

// A code that the Macintosh subtable gives .notdef is drawn by the (3,1) subtable as well. The widths were given for
// .notdef, and they are made to agree with the narrower glyph that the code shows in the output.
TEST_F(FontConversion, SymbolicTrueTypeFontTakesACodeThatItsMacintoshSubtableGivesNotdefFromItsUnicodeSubtable) {
  const std::string program = TrueTypeWithOnlySubtable(
      "font['hmtx'].metrics.update({letters['a']: (300, 20)}) or "
      "subtable(1, 0, 6, {ord('P'): letters['P'], ord('a'): '.notdef'}), "
      "subtable(3, 1, 4, {ord(c): glyph for c, glyph in letters.items()})");
  ShowSample(kSymbolic, "", program, "(Plain)");
  for (const TPDFCompliance target : kTargets) {
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_EQ(Letters(), "Plain");
    ExpectSameLook();
  }
}

// Readers find "l", which the lone (3,1) subtable lacks, by its name in WinAnsiEncoding, and so does the symbol
// subtable of the output. Its glyph is narrower than the widths say; the input was checked against no glyph there.
TEST_F(FontConversion, SymbolicTrueTypeFontOverWinAnsiEncodingTakesTheWidthOfTheGlyphThatItsNameFinds) {
  for (const int format : {4, 12}) {
    SCOPED_TRACE(format);
    const std::string program =
        TrueTypeWithOnlySubtable("font['hmtx'].metrics.update({letters['l']: (300, 20)}) or subtable(3, 1, " +
                                 std::to_string(format) + ", {ord(c): letters[c] for c in 'Pain'})");
    pdf = Support::CPdfBuilder();
    ShowSample(kSymbolic, "/Encoding/WinAnsiEncoding", program, "(Plain)");
    for (const TPDFCompliance target : kTargets) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), "Plain");
      ExpectSameLook();
    }
  }
}

// Readers look the codes of a symbolic font up in a (3,0) or a (1,0) subtable of format 12 as keys, before a Unicode
// subtable of any format, and in a (3,0) one before a (1,0) one of any format, also where a font over WinAnsiEncoding
// is flagged symbolic, and the output draws the glyphs that they find and keeps a subtable for them.
TEST_F(FontConversion, SymbolicTrueTypeFontWhoseCodeSubtableHasFormat12DrawsItsGlyphs) {
  const struct {
    const char* ids;
    const char* other;
    std::string_view encoding;
  } kKinds[] = {{"1, 0", ""},
                {"1, 0", ", subtable(3, 10, 12, {ord(c): letters['x'] for c in 'Plain'})"},
                {"1, 0", ", subtable(3, 10, 13, {ord(c): letters['x'] for c in 'Plain'})"},
                {"1, 0", ", subtable(0, 3, 6, {ord(c): letters['x'] for c in 'Plain'})"},
                {"3, 0", ", subtable(0, 3, 4, {ord(c): letters['x'] for c in 'Plain'})"},
                {"3, 0", ", subtable(1, 0, 0, {ord(c): letters['x'] for c in 'Plain'})"},
                {"3, 0", ", subtable(1, 0, 0, {ord(c): letters['x'] for c in 'Plain'})", "/Encoding/WinAnsiEncoding"}};
  for (const auto& [ids, other, encoding] : kKinds) {
    SCOPED_TRACE(std::string(ids) + other + std::string(encoding));
    const std::string program = TrueTypeWithOnlySubtable(
        "subtable(" + std::string(ids) + ", 12, {ord(c): glyph for c, glyph in letters.items()})" + other);
    pdf = Support::CPdfBuilder();
    ShowSample(kSymbolic, std::string(encoding), program, "(Plain)");
    ExpectFaithful("Plain");
  }
}

// Readers find the names of a TrueType font flagged symbolic through a subtable of the Unicode platform where the
// program has no (3,1) one, also before a (1,0) subtable, which gives "l" the glyph of "x" here, and through a (3,1)
// subtable of groups. The output draws the glyphs that they find, in poppler and in MuPDF.
TEST_F(FontConversion, SymbolicTrueTypeFontFindsItsNamesThroughAnyUnicodeSubtable) {
  const std::string macintosh =
      "subtable(1, 0, 0, {**{ord(c): glyph for c, glyph in letters.items()}, ord('l'): letters['x']}), ";
  const auto unicode = [](const char* ids) {
    return "subtable(" + std::string(ids) + ", {ord(c): glyph for c, glyph in letters.items()})";
  };
  const struct {
    std::string subtables;
    std::string encoding;
    std::string text;
  } kKinds[] = {
      {macintosh + unicode("0, 3, 4"), "/Encoding<</Differences[108/l]>>", "Plain"},
      {macintosh + unicode("0, 4, 12"), "/Encoding<</BaseEncoding/MacRomanEncoding/Differences[108/l]>>", "Plain"},
      {macintosh + unicode("0, 1, 6"), "/Encoding/WinAnsiEncoding", "Plain"},
      {macintosh + unicode("0, 0, 4"), "/Encoding/MacRomanEncoding", "Plain"},
      {unicode("0, 3, 4"), "/Encoding<</Differences[108/x]>>", "Pxain"},
      {unicode("3, 1, 12"), "/Encoding<</Differences[108/x]>>", "Pxain"},
      {macintosh + unicode("3, 1, 12"), "/Encoding<</Differences[108/l]>>", "Plain"},
      {unicode("3, 1, 13"), "/Encoding<</Differences[108/x]>>", "Pxain"}};
  for (const auto& [subtables, encoding, text] : kKinds) {
    SCOPED_TRACE(subtables + encoding);
    const std::string program = TrueTypeWithOnlySubtable(subtables);
    pdf = Support::CPdfBuilder();
    ShowSample(kSymbolic, encoding, program, "(Plain)");
    ExpectFaithful(text, [&] { EXPECT_TRUE(LooksAsTheInputInMuPdf()); });
  }
}

// Of its Unicode subtables, one gives "l" the glyph of "x": readers find the names of a font through a (3,1)
// subtable of groups before a Unicode-platform one, and those of a nonsymbolic font through a Unicode-platform
// subtable before a (3,10) one. Where poppler finds "x" through a (0,3) subtable and MuPDF "l" through the (1,0) one,
// the program stays as it is. The output draws what each reader drew, in poppler and in MuPDF.
TEST_F(FontConversion, TrueTypeFontFindsItsNamesThroughTheUnicodeSubtableThatReadersTake) {
  const auto subtable = [](const char* ids, const char* x) {
    return "subtable(" + std::string(ids) +
           ", {**{ord(c): glyph for c, glyph in letters.items()}, ord('l'): letters['" + x + "']})";
  };
  const struct {
    int flags;
    std::string encoding;
    std::string subtables;
  } kKinds[] = {
      {kSymbolic, "/Encoding/WinAnsiEncoding", subtable("0, 6, 13", "x") + ", " + subtable("3, 1, 12", "l")},
      {kSymbolic, "/Encoding/WinAnsiEncoding",
       subtable("0, 4, 12", "x") + ", " + subtable("1, 0, 0", "l") + ", " + subtable("3, 1, 13", "l")},
      {0, "/Encoding/MacRomanEncoding", subtable("0, 3, 0", "l") + ", " + subtable("3, 10, 13", "x")},
      {kNonsymbolic, "", subtable("0, 3, 4", "l") + ", " + subtable("3, 10, 12", "x")},
      {kSymbolic, "/Encoding/MacRomanEncoding", subtable("0, 3, 4", "x") + ", " + subtable("1, 0, 0", "l")},
      {kSymbolic, "/Encoding/WinAnsiEncoding",
       subtable("0, 3, 4", "x") + ", " + subtable("1, 0, 0", "l") + ", " + subtable("3, 10, 12", "l")},
  };
  for (const auto& [flags, encoding, subtables] : kKinds) {
    SCOPED_TRACE(subtables + encoding);
    const std::string program = TrueTypeWithOnlySubtable(subtables);
    pdf = Support::CPdfBuilder();
    ShowSample(flags, encoding, program, "(Plain)");
    ExpectFaithful("Plain", [&] { EXPECT_TRUE(LooksAsTheInputInMuPdf()); });
  }
}

// "\200" is "Adieresis" in MacRomanEncoding, which the (3,1) subtable lacks: readers draw the glyph of that name in the
// post table, and validators, which look for none there, take the glyph of the code in the (1,0) subtable ("x") and
// its width. "\200" is "Euro" in WinAnsiEncoding, which MacRomanEncoding lacks: through a lone (1,0) subtable, which
// keeps the euro sign at 0xDB as Mac OS does, validators find no glyph for it. The (3,1) subtable of the output leads
// the character to the glyph shown; the letters that it mapped stay.
TEST_F(FontConversion, NonsymbolicTrueTypeFontGivesItsUnicodeSubtableTheCharactersOfItsNames) {
  const struct {
    std::string_view encoding;
    std::string subtables;
    std::string text;
    // Characters, and the glyphs that the (3,1) subtable of the output gives them.
    std::pair<std::string, std::string> unicode;
  } kKinds[] = {
      {"MacRomanEncoding",
       "subtable(1, 0, 0, {0x80: letters['x']}), subtable(3, 1, 4, {ord(c): glyph for c, glyph in letters.items()})",
       "Pl\u00c4in",
       {"0xC4, ord('P'), ord('x')", "['Adieresis', 'P', 'x']\n"}},
      {"WinAnsiEncoding",
       "subtable(1, 0, 6, {**{ord(c): glyph for c, glyph in letters.items() if c < '\\x80'}, 0xDB: unicode[0x20AC]})",
       "Pl\u20acin",
       {"0x20AC, ord('P')", "['Euro', 'P']\n"}}};
  for (const auto& [encoding, subtables, text, unicode] : kKinds) {
    SCOPED_TRACE(encoding);
    const std::string program = TrueTypeWithOnlySubtable(subtables);
    pdf = Support::CPdfBuilder();
    ShowSample(kNonsymbolic, "/Encoding/" + std::string(encoding), program, "(Pl\\200in)");
    ExpectFaithful(text, [&] { EXPECT_EQ(GlyphsOfUnicodeSubtable(unicode.first), unicode.second); });
  }
}

// An Encoding of StandardEncoding counts for none in a TrueType font, but readers find "l", which the Macintosh
// subtable lacks, by its name there in the post table, as they do through a BaseEncoding of it, and the output draws
// that glyph, also where a Unicode subtable that lacks it too stands beside, from which the output makes a symbol one.
TEST_F(FontConversion, SymbolicTrueTypeFontOverStandardEncodingFindsTheGlyphsOfItsNames) {
  for (const std::string unicode :
       {"", ", subtable(3, 1, 4, {ord(c): glyph for c, glyph in letters.items() if c != 'l'})"}) {
    const std::string program = TrueTypeWithOnlySubtable(
        "subtable(1, 0, 4, {ord(c): glyph for c, glyph in letters.items() if c != 'l'})" + unicode);
    for (const std::string encoding :
         {"/Encoding/StandardEncoding", "/Encoding<</BaseEncoding/StandardEncoding/Differences[80/P]>>"}) {
      SCOPED_TRACE(unicode + encoding);
      pdf = Support::CPdfBuilder();
      ShowSample(kSymbolic, encoding, program, "(Plain)");
      ExpectFaithful("Plain");
    }
  }
}

// A font without Encoding that is not flagged symbolic looks its codes up in the (3,0) subtable, which lacks "P", "a"
// and "i"; readers find those by their names in StandardEncoding, through the post table or the Macintosh subtable,
// and the output draws them.
TEST_F(FontConversion, TrueTypeFontWithoutEncodingNotFlaggedSymbolicFindsTheGlyphsOfStandardNames) {
  const std::string program = TrueTypeWithOnlySubtable(
      "subtable(1, 0, 0, {ord(c): letters[c] for c in 'Plai'}), "
      "subtable(3, 0, 4, {0xF000 + ord(c): letters[c] for c in 'lnb'})");
  for (const int flags : {kNonsymbolic, 0}) {
    SCOPED_TRACE(flags);
    pdf = Support::CPdfBuilder();
    ShowSample(flags, "", program, "(Plain)");
    ExpectFaithful("Plain");
  }
}

// A maxp that counts fewer glyphs than the program holds leaves the codes that the byte subtable leads beyond its count
// without glyph: MuPDF draws .notdef for them and poppler nothing, and readers take the codes for their letters where
// the ToUnicode map is empty. The output drew the outline of .notdef in their place and lost their text.
TEST_F(FontConversion, SymbolicTrueTypeCodesBeyondTheGlyphCountOfMaxpKeepTheirTextAndDrawNotdef) {
  const std::string program = Support::OutputOf("/usr/bin/python3 -", R"(
import io, struct, sys
from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
font = TTFont(')" + std::string(kTrueType) + R"(')
options = subset.Options()
options.glyph_names = options.notdef_outline = True
subsetter = subset.Subsetter(options)
subsetter.populate(text='Plain')
subsetter.subset(font)
table = CmapSubtable.newSubtable(0)
table.platformID, table.platEncID, table.language = 1, 0, 0
table.cmap = {ord(c): c for c in 'Plain'}
font['cmap'].tables = [table]
out = io.BytesIO(); font.save(out); data = bytearray(out.getvalue())
for i in range(struct.unpack('>H', data[4:6])[0]):
    tag, _, offset, _ = struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i])
    if tag == b'maxp': struct.pack_into('>H', data, offset + 4, 3)
sys.stdout.buffer.write(bytes(data))
)");
  const std::string emptyMap =
      "/ToUnicode " + pdf.AddStream("",
                                    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def "
                                    "1 begincodespacerange <00> <FF> endcodespacerange 0 beginbfchar endbfchar "
                                    "endcmap CMapName currentdict /CMap defineresource pop end end");
  ShowSample(kSymbolic, emptyMap, program, "(Plain)");
  ConvertAt1bAnd2b([&](TPDFCompliance) {
    EXPECT_THAT(log, Not(HasSubstr("outlines"))) << log;
    EXPECT_EQ(Letters(), "Plain");
    EXPECT_TRUE(LooksAsTheInputInMuPdf());
  });
}

// A symbolic TrueType program without cmap and glyph names selects no glyph by a code: the installed face of the font's
// name takes its place, and the font becomes a composite one whose codes are CIDs. Readers took each code of the input
// for its letter, also those that a ToUnicode map leaves out; the output gave the CIDs no text and lost it without a
// word. Where the level asks for Unicode values, such a guess is none, and the text turns into outlines with a report.
TEST_F(FontConversion, SymbolicTrueTypeWithoutCMapTakenByTheInstalledFaceKeepsTheLettersOfItsCodes) {
  const std::string program = SubsetWithoutCMapAndNames();
  // Under a ToUnicode map that gives "P" the text "Q" and leaves the other codes out, or without one.
  const auto show = [&](bool withMap) {
    pdf = Support::CPdfBuilder();
    const std::string map =
        "/ToUnicode " + pdf.AddStream("",
                                      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def "
                                      "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <50> <0051> "
                                      "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end");
    Show("/Subtype/TrueType/BaseFont/ABCDEF+CourierNew" + (withMap ? map : "") + EmbeddedTrueType(kSymbolic, program),
         "(Plain)");
  };
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    show(false);
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_THAT(log, Not(HasSubstr("outlines"))) << log;
    EXPECT_EQ(Letters(), "Plain") << target;
    show(true);
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_EQ(Letters(), "Qlain") << target;
  }
  show(false);
  ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
  EXPECT_EQ(Count(log, "Convert text of font 'ABCDEF+CourierNew' to outlines."), 1) << log;
  EXPECT_EQ(Letters(), "");
}

// At level u the codes of such a font have no text and are drawn as outlines. Where the outline draws nothing, as an
// empty .notdef or invisible text does, the text is lost all the same, and the log says so as it does for outlines
// that show; it said nothing.
TEST_F(FontConversion, TextTakenOutForOutlinesThatDrawNothingIsReported) {
  for (const bool withNotdefOutline : {false, true}) {
    const std::string program = SubsetWithoutCMapAndNames(withNotdefOutline);
    for (const char* mode : {"", "3 Tr "}) {
      SCOPED_TRACE(std::string(withNotdefOutline ? "outline " : "empty ") + mode);
      pdf = Support::CPdfBuilder();
      Show("/Subtype/TrueType/BaseFont/ABCDEF+CourierNew" + EmbeddedTrueType(kSymbolic, program),
           std::string(mode) + "(Plain)");
      ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), "");
      EXPECT_EQ(Count(log, "Convert text of font 'ABCDEF+CourierNew' to outlines."), 1) << log;
    }
  }
}

// A symbol subtable selects a glyph by the code alone (ISO 32000-1, 9.6.6.4): readers draw .notdef for 0xAE, which it
// leaves out, though StandardEncoding names the code "fi" and the post table has a glyph of that name, also through a
// BaseEncoding, and in a font without Encoding that is not flagged symbolic. So they do beside a Macintosh subtable
// that lacks the code too, also at the code that Mac OS Roman gives "fi". The output showed that glyph. The program
// is a subset, as poppler draws a code that a symbol subtable lacks by the glyph of its number.
TEST_F(FontConversion, SymbolicTrueTypeFontOverASymbolSubtableDrawsNoGlyphOfAStandardEncodingName) {
  for (const std::string subtables :
       {"[symbol]", "[symbol, subtable(1, 0, {**{ord(c): c for c in 'Plain'}, 0xDE: 'fi'}, 0)]"}) {
    const std::string program = EditedProgram(R"(
options = subset.Options()
options.glyph_names = options.notdef_outline = True
subsetter = subset.Subsetter(options)
subsetter.populate(text='Plain', glyphs=['fi'])
subsetter.subset(font)
def subtable(platform, encoding, mapping, format=4):
    table = CmapSubtable.newSubtable(format)
    table.platformID, table.platEncID, table.language, table.cmap = platform, encoding, 0, mapping
    return table
symbol = subtable(3, 0, {0xF000 + ord(c): c for c in 'Plain'})
font['cmap'].tables = )" + subtables + R"(
)");
    const struct {
      int64_t flags;
      const char* encoding;
    } cases[] = {
        {kSymbolic, "/Encoding/StandardEncoding"},
        {kSymbolic, "/Encoding<</BaseEncoding/StandardEncoding/Differences[80/P]>>"},
        {kNonsymbolic, ""},
    };
    for (const auto& [flags, encoding] : cases) {
      SCOPED_TRACE(subtables + encoding);
      pdf = Support::CPdfBuilder();
      ShowSample(flags, std::string(encoding), program, "(Pl\\256in)");
      // The code has no text and is drawn as an outline, which poppler renders without the program's hints.
      ConvertAt1bAnd2b([&](TPDFCompliance) { EXPECT_TRUE(LooksAsTheInputInMuPdf()); });
    }
  }
}

// A symbolic font whose only subtable is a Unicode one, which also holds characters beyond the codes of a simple font,
// reaches no glyph through it for codes such as 200 and 201 that Differences name "g17" and "cid18", and MuPDF draws
// .notdef. The copies of .notdef that the output adds for them, as the codes have text, go into the block of the
// subtable's codes, where they were put beyond any code and the conversion failed.
TEST_F(FontConversion, SymbolicTrueTypeFontOverAUnicodeSubtableGivesItsCodesWithoutGlyphsACopyOfNotdef) {
  const std::string program =
      TrueTypeWithOnlySubtable("subtable(3, 1, 4, {**{ord(c): letters[c] for c in 'Pl'}, 0xFB01: letters['X']})");
  const std::string map = pdf.AddStream(
      "",
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def 1 begincodespacerange <00> "
      "<FF> endcodespacerange 4 beginbfchar <50> <0050> <6C> <006C> <C8> <0061> <C9> <0069> endbfchar endcmap "
      "CMapName currentdict /CMap defineresource pop end end");
  ShowSample(kSymbolic, "/Encoding<</Differences[200/g17/cid18]>>/ToUnicode " + map, program, "(Pl\\310\\311)");
  ConvertAt1bAnd2b([&](TPDFCompliance) {
    EXPECT_EQ(Letters(), "Plai");
    EXPECT_TRUE(LooksAsTheInputInMuPdf());
  });
}

// A symbolic font whose only subtable is a Unicode one, or that has a Macintosh one beside, with Differences of which
// one name tells no character: readers find the glyph of "afii10049" at its character U+042F there, which the post
// table names "uni042F", and so does the output, which drew the glyph of the code 0x42 ("B"). Without glyph names in
// the post table MuPDF draws the glyph of the code, and poppler that of the character: the output draws as before.
TEST_F(FontConversion, SymbolicTrueTypeFontOverAUnicodeSubtableFindsTheGlyphsOfTheCharactersThatItsDifferencesName) {
  const std::string unicode = "4, {**{ord(c): letters[c] for c in 'PAB'}, 0x42F: unicode[0x42F]})";
  const struct {
    std::string subtables, statements;
    bool byCharacter;
  } programs[] = {
      {"subtable(3, 1, " + unicode, "", true},
      {"subtable(0, 3, " + unicode, "", true},
      {"subtable(3, 1, " + unicode + ", subtable(1, 0, 0, {ord(c): letters[c] for c in 'PAB'})", "", true},
      {"subtable(3, 1, " + unicode, "font['post'].formatType = 3.0", false},
  };
  for (const auto& [subtables, statements, byCharacter] : programs) {
    const std::string program = TrueTypeWithOnlySubtable(subtables, kTrueType, statements);
    for (const std::string other : {"/g3", "/afii99999"}) {
      SCOPED_TRACE(subtables + statements + other);
      pdf = Support::CPdfBuilder();
      ShowSample(kSymbolic, "/Encoding<</Differences[66/afii10049 200" + other + "]>>", program, "(PAB)");
      ConvertAt1bAnd2b([&](TPDFCompliance) {
        EXPECT_EQ(Letters(), "PA\u042F");
        if (byCharacter) ExpectSameLook();
        EXPECT_TRUE(LooksAsTheInputInMuPdf());
      });
    }
  }
}

// A simple font shows codes of one byte, which a format 2 subtable maps beside its codes of two bytes; readers find
// the letters by the former.
TEST_F(FontConversion, SymbolicTrueTypeFontWhoseOnlySubtableHasFormat2WithCodesOfTwoBytesKeepsItsLetters) {
  const std::string program = TrueTypeWithOnlySubtable(
      "subtable(1, 0, 2, {**{ord(c): glyph for c, glyph in letters.items() if c < '\\x80'}, 0x8140: letters['P']})");
  ShowSample(kSymbolic, "", program, "(Plain)");
  ExpectFaithful("Plain", [&] {
    // veraPDF finds none of the letters in the subtable as stored, so the program is written with it as converted.
    EXPECT_EQ(SubtablesOfOutput(), "[(1, 0, 0)]\n");
  });
}

// Glyph 0 of a TrueType program is the one for characters that the font lacks (veraPDF reports 6.3.5-1 in part 1 and
// 6.2.11.4.1-2 later), so a code that its subtable leads there gets a copy of it, which looks the same. The program
// names no glyph, so that no reader finds another glyph for the code by its name; a symbolic font's code needs a text
// to keep its glyph as text.
TEST_F(FontConversion, CodeOnGlyphZeroOfATrueTypeProgramGetsAGlyphOfItsOwn) {
  const struct {
    int flags;
    const char* subtable;  // made from the program's Unicode subtable
  } cases[] = {
      {kNonsymbolic,
       "(setattr(font['post'], 'formatType', 3.0), "
       "subtable(3, 1, 6, {ord(c): letters[c] for c in 'abc'} | {ord('d'): '.notdef'}))[1]"},
      {kSymbolic,
       "(setattr(font['post'], 'formatType', 3.0), "
       "subtable(1, 0, 6, {ord(c): letters[c] for c in 'abc'} | {ord('d'): '.notdef'}))[1]"},
  };
  for (const auto& [flags, subtable] : cases) {
    SCOPED_TRACE(subtable);
    pdf = Support::CPdfBuilder();
    const std::string program = TrueTypeWithOnlySubtable(subtable);
    const std::string entries = flags == kSymbolic ? ToUnicode("<61> <64> <0061>") : "/Encoding/WinAnsiEncoding";
    ShowSample(flags, entries, program, "(abdc)");
    ExpectSameLookAt1bAnd2b([&](TPDFCompliance) {
      EXPECT_EQ(PrintedAboutOutputProgram(R"(
glyphs = [t.cmap.get(key) for t in program['cmap'].tables for key in (0x64, 0xF064)]
print([program.getGlyphID(g) > 0 for g in glyphs if g])
)"),
                "[True]\n");
    });
  }
}

// Without an Encoding entry, readers look the codes up in a (1,0) or (3,0) subtable as they stand, also where the
// flags call the font nonsymbolic; by the names of the standard encoding, "\216" and "\351" would show no glyph or
// another one. So they do under an Encoding that a TrueType font reads as none, as StandardEncoding, a name of no
// encoding, a number or a dictionary without a Differences array (an entry of another kind is none) and without a
// base encoding of simple fonts, where the output read the codes of a Macintosh subtable by WinAnsiEncoding.
TEST_F(FontConversion, NonsymbolicTrueTypeFontWithoutEncodingFindsItsGlyphsByCode) {
  const struct {
    const char* subtable;  // made from the program's Unicode subtable
    const char* text;
  } cases[] = {
      {"subtable(1, 0, 0, {ord(c.encode('mac_roman')): glyph for c, glyph in letters.items()})", "(Caf\\216)"},
      {"subtable(3, 0, 4, {0xF000 + ord(c.encode('cp1252')): glyph for c, glyph in letters.items()})", "(Caf\\351)"},
  };
  for (const auto& [subtable, text] : cases) {
    const std::string program = TrueTypeWithOnlySubtable(subtable);
    for (const char* encoding :
         {"", "/Encoding/StandardEncoding", "/Encoding/NoSuchEncoding", "/Encoding 5", "/Encoding<<>>",
          "/Encoding<</BaseEncoding/StandardEncoding>>", "/Encoding<</Differences 5>>"}) {
      SCOPED_TRACE(std::string(subtable) + encoding);
      pdf = Support::CPdfBuilder();
      ShowSample(kNonsymbolic, encoding, program, text);
      ExpectSameLookAt1bAnd2b();
      // At level u the text is what the glyphs show.
      ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), "Caf\u00e9");
      ExpectSameLook();
    }
  }
}

// Differences without a base over a program whose only subtable is the symbol one: readers look up by code in that
// subtable the codes to which the standard encoding gives no name, such as 128 and 223, and take their text by
// WinAnsiEncoding where a ToUnicode map gives them none.
TEST_F(FontConversion, NonsymbolicTrueTypeFontWithDifferencesOverTheSymbolSubtableFindsUnnamedCodesByCode) {
  const std::string program = TrueTypeWithOnlySubtable(
      "subtable(3, 0, 4, {0xF000 + b: unicode[ord(bytes([b]).decode('cp1252'))] for b in range(32, 256) "
      "if b not in (0x81, 0x8D, 0x8F, 0x90, 0x9D) and ord(bytes([b]).decode('cp1252')) in unicode})");
  for (const auto& [mappings, text] : {std::pair{"", "AB €ß"}, std::pair{"<80> <80> <0058>", "AB Xß"}}) {
    SCOPED_TRACE(text);
    pdf = Support::CPdfBuilder();
    ShowSample(kNonsymbolic, "/Encoding<</Differences[65/A]>>" + (*mappings ? ToUnicode(mappings) : ""), program,
               "(AB \\200\\337)");
    const auto keepsText = [&](TPDFCompliance) {
      EXPECT_EQ(Letters(), WithoutBlanks(text));
      EXPECT_THAT(Support::ExtractText(output), HasSubstr(text));
    };
    ExpectSameLookAt1bAnd2b(keepsText);
    ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
    keepsText(ePDFA2u);
    ExpectSameLook();
  }
}

// A program whose only subtable is the symbol one shows its glyphs by code, also where the flags call the font
// nonsymbolic. WinAnsiEncoding names the codes that it leaves unused (0x81, 0x8D) "bullet" as it does 0x95, and codes
// below 32 not at all, so that a Unicode subtable made from the names cannot lead to each glyph: the font is written
// as the symbolic font that it is.
TEST_F(FontConversion, NonsymbolicTrueTypeFontOverTheSymbolSubtableKeepsGlyphsThatItsNamesCannotTellApart) {
  const struct {
    const char* subtable;
    const char* codes;
  } cases[] = {
      {"subtable(3, 0, 4, {0xF081: letters['P'], 0xF08D: letters['l'], 0xF095: letters['a'], 0xF020: letters[' ']})",
       "(\\201\\215\\225 \\201)"},
      {"subtable(3, 0, 4, {0xF001: letters['P'], 0xF002: letters['l'], 0xF061: letters['a']})", "(\\001\\002a)"},
  };
  for (const auto& [subtable, codes] : cases) {
    SCOPED_TRACE(subtable);
    pdf = Support::CPdfBuilder();
    const std::string program = TrueTypeWithOnlySubtable(subtable);
    ShowSample(kNonsymbolic, "/Encoding/WinAnsiEncoding", program, codes);
    const std::string text = Support::ExtractText(pdf.Build());
    ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_EQ(Support::ExtractText(output), text); });
  }

  // A font of the same descriptor whose names would find its glyphs is written symbolic with it, shown first or not.
  const std::string program = TrueTypeWithOnlySubtable(
      "subtable(3, 0, 4, {0xF081: letters['P'], 0xF08D: letters['l'], 0xF041: letters['A'], 0xF020: letters[' ']})");
  for (const char* content :
       {"/G 24 Tf (A A) Tj /F 24 Tf (\\201\\215) Tj", "/F 24 Tf (\\201\\215) Tj /G 24 Tf (A A) Tj"}) {
    SCOPED_TRACE(content);
    pdf = Support::CPdfBuilder();
    const std::string descriptor =
        DescriptorWith(kNonsymbolic, "FontFile2", "/Length1 " + std::to_string(program.size()), program);
    const auto font = [&] {
      return pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(600) +
                     descriptor + ">>");
    };
    pdf.AddPage(std::string("BT 10 100 Td ") + content + " ET", "/Font<</F " + font() + "/G " + font() + ">>");
    ExpectSameLookAt1bAnd2b();
  }
}

// Readers find the glyphs of a font whose only subtable is the Macintosh one by the names of its encoding, also where
// its flags call it symbolic: of WinAnsiEncoding, where "\351" is eacute, which that subtable has at 0x8E, also as the
// BaseEncoding of a dictionary without Differences; and of a dictionary over MacRomanEncoding, whose Differences put
// Euro, which the subtable lacks, at the code of Adieresis. The output, which may not keep the Encoding of a symbolic
// font, leads the codes to those glyphs in its program.
TEST_F(FontConversion, SymbolicTrueTypeFontOverTheMacintoshSubtableFindsItsGlyphsByTheNamesOfItsEncoding) {
  const struct {
    const char* encoding;
    const char* codes;
    const char* text;
  } cases[] = {
      {"/WinAnsiEncoding", "(Caf\\351)", "Caf\u00e9"},
      {"<</BaseEncoding/WinAnsiEncoding>>", "(Caf\\351)", "Caf\u00e9"},
      {"<</BaseEncoding/MacRomanEncoding/Differences[128/Euro]>>", "(Caf\\216 \\200)", "Caf\u00e9 \u20ac"},
  };
  for (const auto& [encoding, codes, text] : cases) {
    SCOPED_TRACE(encoding);
    pdf = Support::CPdfBuilder();
    const std::string program = TrueTypeWithOnlySubtable(
        "subtable(1, 0, 0, {ord(c.encode('mac_roman')): glyph for c, glyph in letters.items()})");
    ShowSample(kSymbolic, std::string("/Encoding") + encoding, program, codes);
    ExpectFaithful(text, [&] { EXPECT_TRUE(LooksAsTheInputInMuPdf()); });
  }
}

// Poppler draws a code that the symbol subtable lacks by the glyph that the post table gives its name in the encoding
// that a dictionary names as its BaseEncoding, as for WinAnsiEncoding named alone: "\351" is eacute in one and
// "\216" in the other. The output, which may not keep the Encoding of a symbolic font, leads the code to that glyph.
TEST_F(FontConversion, SymbolicTrueTypeFontOverTheSymbolSubtableFindsTheGlyphOfTheNameThatItsBaseEncodingGives) {
  const std::string program = TrueTypeWithOnlySubtable(
      "subtable(3, 0, 4, {0xF000 + ord(c): glyph for c, glyph in letters.items() if c != '\u00e9'})");
  for (const auto& [encoding, codes] :
       {std::pair{"WinAnsiEncoding", "(Caf\\351)"}, {"MacRomanEncoding", "(Caf\\216)"}}) {
    SCOPED_TRACE(encoding);
    pdf = Support::CPdfBuilder();
    ShowSample(kSymbolic, std::string("/Encoding<</BaseEncoding/") + encoding + ">>", program, codes);
    ExpectFaithful("Caf\u00e9");
  }
}

// ISO 32000-1, 9.6.6.4 leaves a code of a non-symbolic TrueType font to the reader where its name in Differences is
// neither in the glyph list nor in the program, as the glyph numbers "g17" or "cid17" that producers write, or a "uni"
// name of a surrogate, which tells no character: readers draw the glyph of the code in the program's Macintosh
// subtable. The output, which has to give those names up for a CIDFont and adds a Unicode subtable to the program,
// keeps those glyphs, with a ToUnicode map or without.
TEST_F(FontConversion, ANonSymbolicTrueTypeCodeOfAnUnknownNameKeepsTheGlyphOfItsCodeInTheMacintoshSubtable) {
  const std::string program =
      TrueTypeWithOnlySubtable("subtable(1, 0, 6, {0xA1 + i: letters[c] for i, c in enumerate('Plain')})");
  for (const std::string names :
       {"/g51/g79/g68/g76/g81", "/cid51/cid79/cid68/cid76/cid81", "/g51/uniD800/g68/uniDC00/g81"}) {
    for (const bool mapped : {false, true}) {
      SCOPED_TRACE(names + (mapped ? " with ToUnicode" : ""));
      pdf = Support::CPdfBuilder();
      const std::string toUnicode =
          mapped ? "/ToUnicode " + pdf.AddStream("",
                                                 "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                                                 "/CMapName /U def 1 begincodespacerange <00> <FF> endcodespacerange "
                                                 "1 beginbfrange <A1> <A5> [<0050> <006C> <0061> <0069> <006E>] "
                                                 "endbfrange endcmap CMapName currentdict /CMap defineresource pop "
                                                 "end end")
                 : "";
      ShowSample(kNonsymbolic, "/Encoding<</Differences[161" + names + "]>>" + toUnicode, program,
                 "(\\241\\242\\243\\244\\245)");
      ConvertAt1bAnd2b([&](TPDFCompliance) {
        EXPECT_TRUE(LooksAsTheInputInMuPdf());
        if (mapped) {
          EXPECT_EQ(Letters(), "Plain");
        }
      });
    }
  }
}

// A non-symbolic TrueType font whose only subtable is the Macintosh one finds the glyph of a name by the code that Mac
// OS Roman gives that name (ISO 32000-1, 9.6.6.4): "uni0050" has none, and readers draw .notdef for it, though the
// glyph list reads it as "P". The output, which adds a Unicode subtable and writes a CIDFont, shows .notdef too, where
// it showed the letters; the names that Mac OS Roman knows keep their glyphs.
TEST_F(FontConversion, ANonSymbolicTrueTypeCodeFindsTheGlyphOfItsNameInTheMacintoshSubtableOnlyByItsMacintoshName) {
  const std::string program = TrueTypeWithOnlySubtable("subtable(1, 0, 0, {ord(c): letters[c] for c in 'Plain'})");
  for (const std::string names :
       {"/uni0050/uni006C/uni0061/uni0069/uni006E", "/P/l/a/i/n", "/uni0050/l/a/uni0069/n", "/P.alt/l/a_i/i.sc/n"}) {
    SCOPED_TRACE(names);
    pdf = Support::CPdfBuilder();
    ShowSample(kNonsymbolic, "/Encoding<</Differences[161" + names + "]>>", program, "(\\241\\242\\243\\244\\245)");
    ConvertAt1bAnd2b([&](TPDFCompliance) { EXPECT_TRUE(LooksAsTheInputInMuPdf()); });
  }
}

// ISO 32000-1, annex D keeps "currency" at 0xDB of MacRomanEncoding, where Mac OS has since put the euro, and a
// Macintosh subtable finds the glyph of that name at that code, as readers find it: under WinAnsiEncoding (0xA4), also
// as the base encoding of a dictionary without Differences, MacRomanEncoding (0xDB) and Differences. The output showed
// .notdef there, or the conversion failed.
TEST_F(FontConversion, TheCurrencySignOfANonSymbolicTrueTypeFindsItsGlyphAtItsMacintoshCode) {
  const std::string program =
      TrueTypeWithOnlySubtable("subtable(1, 0, 0, {**{ord(c): letters[c] for c in 'Pln'}, 0xDB: letters['X']})");
  const struct {
    const char* encoding;
    const char* codes;
  } cases[] = {
      {"/WinAnsiEncoding", "(Pl\\244n)"},
      {"<</BaseEncoding/WinAnsiEncoding>>", "(Pl\\244n)"},
      {"/MacRomanEncoding", "(Pl\\333n)"},
      {"<</BaseEncoding/WinAnsiEncoding/Differences[200/currency]>>", "(Pl\\310n)"},
  };
  for (const auto& [encoding, codes] : cases) {
    SCOPED_TRACE(encoding);
    pdf = Support::CPdfBuilder();
    ShowSample(kNonsymbolic, std::string("/Encoding") + encoding, program, codes);
    ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_TRUE(LooksAsTheInputInMuPdf()); });
  }
}

// A subset that numbers its glyphs from 1 under the Macintosh subtable, flagged symbolic, over WinAnsiEncoding, which
// names none of those codes: readers show the glyphs of the codes, and so does the output, though the names of the
// encoding would lead every code to an empty glyph.
TEST_F(FontConversion, SymbolicTrueTypeSubsetOverTheMacintoshSubtableKeepsTheGlyphsOfItsCodesBelowTheSpace) {
  ShowInSymbolicSubset("(\\001\\002\\003\\004\\005)");
  ExpectSameLookAt1bAnd2b();
}

// A byte subtable gives every code a glyph, .notdef where it names none, so that each unused code of such a subset
// leads to glyph 0. Code 0, which shows .notdef here with the text "X", moves to the first of them with a copy of
// .notdef and keeps its look and its text, where it was removed from the strings without a word.
TEST_F(FontConversion, CodeZeroOfASymbolicTrueTypeSubsetOverAByteSubtableMovesWithItsText) {
  for (const char* subtable : {"1, 0, 0, {1", "3, 0, 0, {1"}) {
    SCOPED_TRACE(subtable);
    pdf = Support::CPdfBuilder();
    const std::string program = TrueTypeWithOnlySubtable("subtable(" + std::string(subtable) +
                                                         " + i: letters[c] for i, c in enumerate('Plain')})");
    const std::string map = pdf.AddStream(
        "",
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def 1 begincodespacerange <00> "
        "<FF> endcodespacerange 4 beginbfchar <00> <0058> <01> <0050> <02> <006C> <03> <0061> endbfchar endcmap "
        "CMapName currentdict /CMap defineresource pop end end");
    ShowSample(kSymbolic, "/ToUnicode " + map, program, "(\\000\\001\\002\\003)");
    ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
    EXPECT_EQ(Letters(), "XPla");
    EXPECT_TRUE(LooksAsTheInputInMuPdf());
    ExpectSameLook();
  }
}

// Readers find the glyphs of the letters that the Macintosh or symbol subtable of such a subset has no code for by
// their names in WinAnsiEncoding. The output, which has no Encoding, leads those codes to the same glyphs, for which
// the subtable alone has no code. Codes 1 and 2, which WinAnsiEncoding does not name, read as the names that the
// program gives their glyphs, "P" and "l", as MuPDF reads them in the input too, where poppler finds no text.
TEST_F(FontConversion, SymbolicTrueTypeSubsetOverWinAnsiEncodingKeepsTheGlyphsOfItsNamedLetters) {
  for (const char* subtable : {"1, 0, 0, {1", "3, 0, 4, {0xF001"}) {
    SCOPED_TRACE(subtable);
    pdf = Support::CPdfBuilder();
    ShowInSymbolicSubset("(\\001\\002 AB\\351)", subtable);
    ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_EQ(Letters(), "PlAB\u00E9"); });
  }
}

// An installed face numbers its glyphs otherwise than the font that it stands in for: where the font's text names the
// character of a CID, the substitute shows that character, not its own glyph of that number.
TEST_F(FontConversion, SubstituteForAnIdentityFontShowsTheCharactersOfItsText) {
  Show("/Subtype/TrueType/BaseFont/ArialMT/Encoding/WinAnsiEncoding/FirstChar 88/LastChar 88/Widths[667]" +
           Descriptor(kNonsymbolic),
       "(X)");
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  const std::string expected = output;

  pdf = Support::CPdfBuilder();
  Show("/Subtype/Type0/BaseFont/ArialMT/Encoding/Identity-H" + ToUnicode("<0024> <0024> <0058>") + "/DescendantFonts[" +
           pdf.Add("<</Type/Font/Subtype/CIDFontType2/BaseFont/ArialMT/CIDToGIDMap/Identity/W[36[667]]"
                   "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>" +
                   Descriptor(kNonsymbolic) + ">>") +
           "]",
       "<0024>");
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::ConversionErrors) << log;
  EXPECT_TRUE(
      Support::LookAlike(Support::RenderWithPoppler(expected, 1, 100), Support::RenderWithPoppler(output, 1, 100)));
}

// Readers know the dingbats only by the font's name, which the installed program does not bear. The codes of the font
// have its built-in encoding also where its flags call it nonsymbolic, and where a ToUnicode map leaves them out.
TEST_F(FontConversion, SubstitutedDingbatsKeepTheirText) {
  const struct {
    std::string font;
    bool nonsymbolic;      // with a descriptor whose flags say so
    const char* text;      // of codes 3 to 6
    std::string map = {};  // the entries of a ToUnicode map
  } cases[] = {
      {"/Subtype/Type1/BaseFont/ZapfDingbats", false, "\u2713\u2714\u2715\u2716"},
      {"/Subtype/Type1/BaseFont/ZapfDingbats", true, "\u2713\u2714\u2715\u2716"},
      {"/Subtype/TrueType/BaseFont/ZapfDingbats", true, "\u2713\u2714\u2715\u2716"},
      {"/Subtype/Type1/BaseFont/ZapfDingbats/Encoding<</Differences[54/a10]>>", true, "\u2713\u2714\u2715\u2721"},
      {"/Subtype/Type1/BaseFont/ZapfDingbats", false, "\u2713\u2714\u2715\u2605",
       "1 beginbfchar <36> <2605> endbfchar"},
      {"/Subtype/Type1/BaseFont/ZapfDingbats/Encoding<</Differences[51/a10]>>", false, "\u2721\u2714\u2715\u2605",
       "1 beginbfrange <36> <36> [<2605>] endbfrange"},
  };
  for (const auto& [font, nonsymbolic, text, map] : cases) {
    SCOPED_TRACE(font + (nonsymbolic ? " nonsymbolic " : " ") + map);
    pdf = Support::CPdfBuilder();
    const std::string toUnicode =
        map.empty()
            ? ""
            : "/ToUnicode " + CMap("", "/CMapName /U def 1 begincodespacerange <00> <FF> endcodespacerange " + map);
    Show(font + (nonsymbolic ? Widths(800) + Descriptor(kNonsymbolic) : "") + toUnicode, "(3456)");
    for (const TPDFCompliance target : kTargets) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_THAT(Objects(), HasSubstr("/ToUnicode"));
      EXPECT_EQ(Letters(), text);
    }
  }
}

// A Windows writer names a style after a comma, which readers ignore for ZapfDingbats as for the other faces: the font
// keeps its built-in encoding under either subtype, and its substitute draws the dingbats that the plain name draws.
TEST_F(FontConversion, DingbatsWithTheStyleOfAWindowsWriterAreDrawn) {
  pdf = Support::CPdfBuilder();
  Show("/Subtype/Type1/BaseFont/ZapfDingbats", "(3ab)");
  const std::string plain = pdf.Build();
  for (const std::string subtype : {"/Subtype/Type1", "/Subtype/TrueType"}) {
    for (const char* name :
         {"/BaseFont/ZapfDingbats,Bold", "/BaseFont/ZapfDingbats,Italic", "/BaseFont/ZapfDingbats,BoldItalic"}) {
      const std::string font = subtype + name;
      for (const bool described : {false, true}) {
        SCOPED_TRACE(font + (described ? " described" : ""));
        pdf = Support::CPdfBuilder();
        Show(font + (described ? Widths(800) + Descriptor(kSymbolic) : ""), "(3ab)");
        for (const TPDFCompliance target : kTargets) {
          ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
          EXPECT_EQ(Letters(), "\u2713\u2741\u2742") << target;
          if (described) continue;
          EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(plain, 1, 100),
                                         Support::RenderWithPoppler(output, 1, 100)));
          EXPECT_TRUE(
              Support::LookAlike(Support::RenderWithMuPdf(plain, 1, 100), Support::RenderWithMuPdf(output, 1, 100)));
        }
      }
    }
  }
}

// The installed program keeps the glyph names of the built-in encoding, and readers know those of the glyph list
// without the font's name: a map that leaves out only their codes loses nothing, and is copied as it stands.
TEST_F(FontConversion, SubstitutedSymbolFontKeepsAMapThatLeavesOutOnlyCodesOfKnownNames) {
  const struct {
    std::string font;
    std::string map;
    const char* shown;
    const char* text;
  } cases[] = {
      {"/Subtype/Type1/BaseFont/Symbol", "1 beginbfchar <67> <0058> endbfchar", "(abg)", "\u03B1\u03B2X"},
      // The style of a Windows writer's name keeps the font Symbol, whose built-in encoding its installed program has.
      {"/Subtype/Type1/BaseFont/Symbol,Bold", "1 beginbfchar <67> <0058> endbfchar", "(abg)", "\u03B1\u03B2X"},
      {"/Subtype/Type1/BaseFont/SymbolMT,Italic", "1 beginbfchar <67> <0058> endbfchar", "(abg)", "\u03B1\u03B2X"},
      {"/Subtype/Type1/BaseFont/ZapfDingbats", "2 beginbfchar <33> <2713> <67> <0058> endbfchar", "(3 g)", "\u2713X"},
  };
  for (const auto& [font, map, shown, text] : cases) {
    SCOPED_TRACE(font);
    pdf = Support::CPdfBuilder();
    Show(font + "/ToUnicode " + CMap("", "/CMapName /U def 1 begincodespacerange <00> <FF> endcodespacerange " + map),
         shown);
    ConvertAt1bAnd2b([&](TPDFCompliance target) {
      EXPECT_THAT(Objects(), HasSubstr(map)) << target;
      std::string letters = Support::ExtractText(output);
      std::erase(letters, ' ');
      EXPECT_THAT(letters, HasSubstr(text)) << target;
    });
  }
}

// An OpenType program whose hmtx table gives O another advance than its CFF charstring does: readers of the outlines,
// and the independent validator, take the charstring's, so the declared width goes over to it and the text keeps its
// place.
TEST_F(FontConversion, OpenTypeWidthsAreThoseOfTheOutlines) {
  const std::string program = EditedProgram(R"(
glyph = font.getBestCmap()[0x4F]
font['hmtx'][glyph] = (730, font['hmtx'][glyph][1])
)",
                                            kOpenType);
  const std::string glyph = Support::OutputOf("/usr/bin/python3 -", R"(
from fontTools.ttLib import TTFont
font = TTFont(')" + std::string(kOpenType) + R"(')
print(font.getGlyphID(font.getBestCmap()[0x4F]), end='')
)");
  const auto descriptor = [&] { return DescriptorWith(kNonsymbolic, "FontFile3", "/Subtype/OpenType", program); };
  for (const bool composite : {false, true}) {
    SCOPED_TRACE(composite ? "CIDFontType0" : "Type1");
    pdf = Support::CPdfBuilder();
    if (composite) {
      char text[16];
      std::snprintf(text, sizeof text, "<%04X%04X>", std::stoi(glyph), std::stoi(glyph));
      Show(Type0("Identity-H", "Identity",
                 "/Subtype/CIDFontType0/BaseFont/Sample/DW 600/W[" + glyph + "[730]]" + descriptor()),
           text);
    } else {
      Show(
          "/Subtype/Type1/BaseFont/Sample/Encoding/WinAnsiEncoding/FirstChar 79/LastChar 79/Widths[730]" + descriptor(),
          "(OO)");
    }
    ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_THAT(Objects(), Not(HasSubstr("730 ]"))); });
  }
}

TEST_F(FontConversion, OpenTypeProgramIsUnwrappedForPDFA1) {
  Show("/Subtype/Type1/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(600) +
           Descriptor(kNonsymbolic, "FontFile3", kOpenType),
       "(Open)");
  ExpectFaithful("Open");
  Convert(ePDFA1b);
  EXPECT_THAT(Objects(), AllOf(HasSubstr("/Type1C"), Not(HasSubstr("/OpenType"))));
}

// A symbolic TrueType font over CFF outlines, in an OpenType file or bare, under FontFile3 or FontFile2, selects its
// glyphs through the cmap or the program's own encoding. No code loses its glyph to a copy of .notdef, and the font
// becomes a Type 1 font whose Differences name those glyphs, where it kept a Subtype without a program of its kind
// and the conversion failed.
TEST_F(FontConversion, SymbolicTrueTypeFontOverCFFOutlinesBecomesType1WithItsGlyphs) {
  const std::string otf = Support::ReadFile(kOpenType);
  const std::string cff = Support::OutputOf("/usr/bin/python3 -", R"(
import sys
from fontTools.ttLib import TTFont
sys.stdout.buffer.write(TTFont(')" + std::string(kOpenType) + R"(').reader['CFF '])
)");
  ASSERT_EQ(cff.substr(0, 1), std::string(1, '\1'));
  const struct {
    const char* key;
    const char* dictionary;
    std::string program;
  } cases[] = {
      {"FontFile3", "/Subtype/OpenType", otf},
      {"FontFile2", "", otf},
      {"FontFile2", "", cff},
  };
  for (const auto& [key, dictionary, program] : cases) {
    SCOPED_TRACE(std::string(key) + (&program == &cff ? " CFF" : " OpenType"));
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/Sample" + Widths(600) + DescriptorWith(kSymbolic, key, dictionary, program),
         "(Open)");
    ExpectFaithful("Open", [&] {
      EXPECT_THAT(Objects(), AllOf(Not(HasSubstr("/notdef")), HasSubstr("/Differences")));
      EXPECT_THAT(Fonts(), ContainsRegex("Sample +Type 1C +.* yes"));
    });
  }
}

// A subsetter that repeats ".notdef" in the charset for the glyph after it, the space that the cmap gives code 32: the
// code keeps that empty glyph under a name of its own, where the name led it to .notdef, which PDF/A-2 replaced by a
// visible copy and PDF/A-1 failed on the width.
TEST_F(FontConversion, SymbolicCFFGlyphWhoseNameRepeatsNotdefKeepsItsGlyph) {
  const std::string program = Support::OutputOf("/usr/bin/python3 -", R"(
import io, sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.sfnt import SFNTWriter
from fontTools import subset
font = TTFont(')" + std::string(kOpenType) + R"(')
options = subset.Options(); options.glyph_names = True; options.notdef_outline = True
subsetter = subset.Subsetter(options); subsetter.populate(glyphs=['space', 'O', 'p', 'e', 'n']); subsetter.subset(font)
assert font.getGlyphOrder()[1] == 'space'
font['CFF '].cff.topDictIndex[0].charset[1] = '.notdef'
cff = io.BytesIO(); font['CFF '].cff.compile(cff, font)
data = io.BytesIO(); font.save(data); data.seek(0)
source = TTFont(data)
out = io.BytesIO(); writer = SFNTWriter(out, len(source.reader.keys()))
writer.sfntVersion = source.reader.sfntVersion
for tag in source.reader.keys(): writer[tag] = cff.getvalue() if tag == 'CFF ' else source.reader[tag]
writer.close(); sys.stdout.buffer.write(out.getvalue())
)");
  ASSERT_EQ(program.substr(0, 4), "OTTO");
  Show("/Subtype/TrueType/BaseFont/Sample" + Widths(600) + DescriptorWith(kSymbolic, "FontFile2", "", program),
       "(Open Open)");
  ExpectFaithful("Open Open",
                 [&] { EXPECT_THAT(Objects(), AllOf(Not(HasSubstr("/notdef")), HasSubstr("/Differences"))); });
}

// ISO 32000-1, 9.9, pairs an OpenType file of CFF outlines with a Type1 font, not with a Multiple Master one: the
// font and its program are made to agree at every part, not only at part 1, where the program is made plain.
TEST_F(FontConversion, OpenTypeProgramOfAMultipleMasterFontIsRepaired) {
  Show("/Subtype/MMType1/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(600) +
           Descriptor(kNonsymbolic, "FontFile3", kOpenType),
       "(Open)");
  ExpectFaithful("Open", [&] {
    const std::string objects = Objects();
    EXPECT_FALSE(objects.find("/MMType1") != std::string::npos && objects.find("/OpenType") != std::string::npos);
  });
}

// A font that says Type1 or CIDFontType0 over an OpenType file of TrueType outlines is not embedded for a reader that
// believes it (veraPDF 6.2.11.4.1-1); it is told to be what its program is, at every part.
TEST_F(FontConversion, TrueTypeOutlinesOfAFontThatSaysType1AreEmbeddedAsTrueType) {
  const auto check = [&] {
    EXPECT_THAT(Objects(), AllOf(HasSubstr("/FontFile2"), Not(HasSubstr("/OpenType"))));
    EXPECT_THAT(Fonts(), ContainsRegex("Sample +(CID )?TrueType +.* yes"));
  };
  Show("/Subtype/Type1/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(600) +
           Descriptor(kNonsymbolic, "FontFile3", kTrueType),
       "(True)");
  ExpectFaithful("True", check);

  pdf = Support::CPdfBuilder();
  Show(Type0("Identity-H", "Identity",
             "/Subtype/CIDFontType0/BaseFont/Sample/DW 600" + Descriptor(kNonsymbolic, "FontFile3", kTrueType)),
       "<00370055>");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { check(); });
}

// Readers read a Type 1 program as one whatever the font says; a font that says TrueType over it has no program of
// its kind, symbolic or not.
TEST_F(FontConversion, Type1ProgramOfAFontThatSaysTrueTypeIsEmbeddedAsType1) {
  for (const int flags : {kNonsymbolic, kSymbolic}) {
    SCOPED_TRACE(flags);
    pdf = Support::CPdfBuilder();
    Show(std::string("/Subtype/TrueType/BaseFont/Sample") + (flags == kNonsymbolic ? "/Encoding/WinAnsiEncoding" : "") +
             Widths(600) + Descriptor(flags, "FontFile", kType1),
         "(Type)");
    ExpectFaithful("Type", [&] { EXPECT_THAT(Fonts(), ContainsRegex("Sample +Type 1 +.* yes")); });
  }
}

// The Type 1 format lets a program leave its charstrings unencrypted (lenIV -1); such a program is embedded as it is,
// which is all that ISO 19005-2, 6.2.11.4.1, and ISO 19005-1, 6.3.4, ask. (veraPDF does not read its charstrings, and
// reports its widths under 6.2.11.5-1 or 6.3.6-1, and its glyphs under 6.2.11.4.1-2 or 6.3.5-1.)
TEST_F(FontConversion, Type1ProgramWithUnencryptedCharStringsIsKept) {
  const std::string program =
      Support::MakeType1Program({{"A", "0 600 hsbw 50 0 rmoveto 500 0 rlineto -250 700 rlineto closepath endchar"}});
  Show("/Subtype/Type1/BaseFont/Sample/FirstChar 65/LastChar 65/Widths[600]" +
           DescriptorWith(kNonsymbolic, "FontFile", "", program),
       "(AAA)");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_THAT(Fonts(), ContainsRegex("Sample +Type 1 +.* yes")); });
}

// Fonts of other encodings over one descriptor share its program, which the output holds once however it is repaired.
TEST_F(FontConversion, FontsThatShareADescriptorShareItsRepairedProgram) {
  const std::string program =
      Support::MakeType1Program({{"A", "0 600 hsbw 50 0 rmoveto 500 0 rlineto -250 700 rlineto closepath endchar"},
                                 {"B", "0 600 hsbw 50 0 rmoveto 500 0 rlineto 0 700 rlineto closepath endchar"}});
  const std::string descriptor = DescriptorWith(kNonsymbolic, "FontFile", "", program);
  Show("/Subtype/Type1/BaseFont/Sample/FirstChar 1/LastChar 2/Widths[600 600]/Encoding<</Differences[1/A/B]>>" +
           descriptor,
       "(\\001\\002)");
  Show("/Subtype/Type1/BaseFont/Sample/FirstChar 1/LastChar 2/Widths[600 600]/Encoding<</Differences[1/B/A]>>" +
           descriptor,
       "(\\001\\002)");
  ConvertAt1bAnd2b([&](TPDFCompliance) {
    EXPECT_EQ(Count(output, "/Length2 "), 1);
    EXPECT_EQ(Count(Objects(), "/FontFile "), 1);
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build(), 2, 200),
                                   Support::RenderWithPoppler(output, 2, 200)));
    ExpectSameLook();
  });
}

// ISO 32000-1, 9.6.6.4: simple fonts over one TrueType program find its glyphs each through its own encoding. A reader
// that reads the program once, through the encoding of the first font over it, finds the codes of another font at
// other glyphs; so a font that reads it otherwise gets a copy of its own, and fonts that read it alike share one,
// whether they shared a descriptor or each had one, and whether the encoding is named or its Differences give the same
// glyphs. An OpenType program of TrueType outlines is written as a TrueType one and read alike.
TEST_F(FontConversion, SimpleFontsReadingATrueTypeProgramThroughOtherEncodingsHaveCopiesOfTheirOwn) {
  const struct {
    std::string_view name;
    int descriptors[4];
    int descriptorCount;
    std::string_view fontFile;
  } cases[] = {{"one descriptor", {0, 0, 0, 0}, 2, "FontFile2"},
               {"a descriptor each", {0, 1, 2, 3}, 4, "FontFile2"},
               {"one descriptor over OpenType", {0, 0, 0, 0}, 2, "FontFile3"}};
  const std::string encodings[] = {"/WinAnsiEncoding", "<</BaseEncoding/WinAnsiEncoding/Differences[65/B/A]>>",
                                   "/WinAnsiEncoding", "<</BaseEncoding/WinAnsiEncoding/Differences[65/A/B]>>"};
  for (const auto& [name, descriptors, descriptorCount, fontFile] : cases) {
    SCOPED_TRACE(name);
    pdf = Support::CPdfBuilder();
    const std::string file =
        pdf.AddStream(fontFile == "FontFile3" ? "/Subtype/OpenType" : "", Support::ReadFile(kTrueType));
    std::vector<std::string> made;
    std::string resources;
    std::string content = "BT 10 100 Td";
    for (size_t i = 0; i < 4; ++i) {
      if (std::cmp_greater_equal(descriptors[i], made.size())) {
        made.push_back("/FontDescriptor " + pdf.Add("<</Type/FontDescriptor/FontName/Sample/FontBBox" + box +
                                                    "/ItalicAngle 0/Ascent 900/Descent -300/CapHeight 700/StemV 80"
                                                    "/Flags 32/" +
                                                    std::string(fontFile) + ' ' + file + ">>"));
      }
      const std::string descriptor = made[descriptors[i]];
      resources += "/F" + std::to_string(i) + ' ' +
                   pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/Sample/Encoding" + encodings[i] + Widths(600) +
                           descriptor + ">>");
      content += " /F" + std::to_string(i) + " 24 Tf (AB) Tj";
    }
    pdf.AddPage(content + " ET", "/Font<<" + resources + ">>");
    ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
    const std::string objects = Objects();
    EXPECT_EQ(Count(objects, "/FontFile2 "), descriptorCount);
    EXPECT_EQ(Count(objects, "/Length1 "), 2);
    EXPECT_EQ(Letters(), "ABBAABAB");
    ExpectSameLook();
  }
}

// ISO 19005-1, 6.1.12: an array holds at most 8191 elements. A longer list of widths becomes consecutive ones, and a
// longer TJ array several TJ operators, each going on where the one before ended; PDF/A-2 has no such limit.
TEST_F(FontConversion, ArraysLongerThanPart1AllowsAreWrittenInParts) {
  std::string widths;
  for (int cid = 0; cid < 9000; ++cid) widths += "600 ";
  Show(Type0("Identity-H", "Identity",
             "/Subtype/CIDFontType2/BaseFont/Sample/DW 1000/CIDToGIDMap/Identity/W " + pdf.Add("[0[" + widths + "]]") +
                 Descriptor(kSymbolic, "FontFile2", kTrueType)) +
           ToUnicode("<0024> <0026> <0041>"),
       "<0024> Tj [" + Repeat("<0025> 600 ", 4200) + "] TJ <0026>");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance target) {
    const std::string objects = Objects();
    EXPECT_EQ(Count(objects, "] TJ"), target == ePDFA1b ? 2 : 1);
    EXPECT_EQ(Count(objects, "<0025>"), 4200);
  });
}

// A font written anew from the identical installed font describes the vertical metrics of each CID shown on its own,
// which for that many CIDs are more entries than PDF/A-1 allows in one array.
TEST_F(FontConversion, MetricsOfAFontWrittenAnewKeepWithinTheArrayLimit) {
  std::string cids;
  for (int cid = 1; cid <= 4200; ++cid) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04X", cid);
    cids += hex;
  }
  Show("/Subtype/Type0/BaseFont/DejaVuSans/Encoding/Identity-V/DescendantFonts[" +
           pdf.Add("<</Type/Font/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                   "/Subtype/CIDFontType2/BaseFont/DejaVuSans/CIDToGIDMap/Identity/W2[1 4200 -1000 300 800]" +
                   Descriptor(kSymbolic, "FontFile2", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf") + ">>") +
           "]",
       "<" + cids + ">");
  settings.subsetFonts = false;
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_THAT(log, HasSubstr("Embed font")); });
}

// The letters of a ligature stay letters where the code moves, as readers read the input: "fi" is no U+FB01.
TEST_F(FontConversion, CIDZeroMovesWithItsText) {
  const std::pair<std::string, std::string> cases[] = {
      {"<0000> <0002> <0041>", "ABC"},
      {"<0000> <0000> <00660069> <0001> <0002> <0042>", "fiBC"},
  };
  for (const auto& [mappings, text] : cases) {
    SCOPED_TRACE(text);
    pdf = Support::CPdfBuilder();
    const std::string map = pdf.AddStream("", std::string("\0\x24\0\x25\0\x26", 6));
    Show(Type0("Identity-H", "Identity",
               "/Subtype/CIDFontType2/BaseFont/Sample/DW 620/CIDToGIDMap " + map +
                   Descriptor(kSymbolic, "FontFile2", kTrueType)) +
             ToUnicode(mappings),
         "<000000010002>");
    ExpectFaithful(text);
  }
}

// A map that gives every CID a glyph index leaves no CID without one. CID 0 is .notdef all the same (ISO 19005-2,
// 6.2.11.8; veraPDF reports 6.2.11.8-1), so that it moves to an unused CID on glyph 0.
TEST_F(FontConversion, CIDZeroMovesWhereTheMapCoversEveryCID) {
  std::string map(size_t{2} << 16, '\0');
  map.replace(0, 6, std::string("\0\x24\0\x25\0\x26", 6));
  Show(Type0("Identity-H", "Identity",
             "/Subtype/CIDFontType2/BaseFont/Sample/DW 620/CIDToGIDMap " + pdf.AddStream("", map) +
                 Descriptor(kSymbolic, "FontFile2", kTrueType)) +
           ToUnicode("<0000> <0002> <0041>"),
       "<000000010002>");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance target) {
    EXPECT_EQ(Letters(), "ABC");
    if (target != ePDFA2b) return;
    const std::string objects = Objects();
    const size_t text = objects.find("/F 24 Tf");
    EXPECT_THAT(objects.substr(text, objects.find("ET", text) - text),
                AllOf(HasSubstr("0002"), Not(HasSubstr("<0000"))));
  });
}

// A CIDFontType2 over a bare CFF program, in either font file, finds its glyphs through the charset of a CID-keyed one
// and by number in a name-keyed one, as readers draw it; the output says CIDFontType0, which has no CIDToGIDMap, and
// keys a name-keyed program by CID, each glyph's CID being its index, since a CIDFontType0 would look its CIDs up among
// the names of the charset (where the FontFile2 held it, the analysis after the conversion found no glyph for them).
TEST_F(FontConversion, CFFProgramOfAFontThatSaysCIDFontType2IsEmbeddedAsCIDFontType0) {
  const std::string keyedByCID("\x8C\x0C\x1E", 3);
  for (const TKeying keying : {TKeying::ByCID, TKeying::ByName}) {
    for (const auto& [key, entries] : {std::pair("FontFile3", "/Subtype/CIDFontType0C"), std::pair("FontFile2", "")}) {
      SCOPED_TRACE(std::string(keying == TKeying::ByCID ? "CID-keyed in " : "name-keyed in ") + key);
      pdf = Support::CPdfBuilder();
      const std::string cff = ConvertedToCFF(kType1, keying);
      ASSERT_FALSE(cff.empty());
      Show(Type0("Identity-H", "Identity",
                 "/Subtype/CIDFontType2/BaseFont/Sample/DW 600/CIDToGIDMap/Identity" +
                     DescriptorWith(kSymbolic, key, entries, cff)),
           "<002200230024>");
      ExpectSameLookAt1bAnd2b([&](TPDFCompliance) {
        EXPECT_THAT(Fonts(), ContainsRegex("Sample[-A-Za-z]* +CID Type 0C +.* yes"));
        EXPECT_THAT(Objects(), AllOf(Not(HasSubstr("/CIDToGIDMap")), HasSubstr(keyedByCID)));
      });
    }
  }
}

// Under a CMap that is no identity, CID 0 is .notdef as well, whatever glyph a CIDToGIDMap gives it, and in a CFF
// program always (ISO 19005-2, 6.2.11.8; veraPDF reports 6.2.11.4.1-2 and 6.2.11.8-1). The CMap has no code for the
// CID that takes its place, so that the text goes by CID.
TEST_F(FontConversion, CIDZeroMovesUnderAnEmbeddedCMap) {
  const std::string identity = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  const std::string cff = CIDKeyedCFF(kType1);
  ASSERT_FALSE(cff.empty());
  for (const bool isTrueType : {true, false}) {
    SCOPED_TRACE(isTrueType);
    pdf = Support::CPdfBuilder();
    const std::string descendant =
        isTrueType ? "/Subtype/CIDFontType2/CIDToGIDMap " + pdf.AddStream("", std::string("\0\x24\0\x25\0\x26", 6)) +
                         Descriptor(kSymbolic, "FontFile2", kTrueType)
                   : "/Subtype/CIDFontType0" + DescriptorWith(kSymbolic, "FontFile3", "/Subtype/CIDFontType0C", cff);
    const auto cmap = [&](const std::string& dictionary, const std::string& body) {
      return CMap(dictionary, "1 begincodespacerange <00> <FF> endcodespacerange " + body);
    };
    Show("/Subtype/Type0/BaseFont/Sample/Encoding " +
             cmap("/Type/CMap/CMapName/Letters" + identity,
                  "/CMapName /Letters def 1 begincidrange <41> <43> 0 endcidrange") +
             "/ToUnicode " + cmap("", "1 beginbfrange <41> <43> <0041> endbfrange") + "/DescendantFonts[" +
             pdf.Add("<</Type/Font/BaseFont/Sample/DW 600" + identity + descendant + ">>") + "]",
         "(ABC)");
    ExpectSameLookAt1bAnd2b([&](TPDFCompliance target) {
      EXPECT_EQ(Letters(), "ABC");
      // In PDF/A-1 validators find no TrueType glyph for a code other than 0 on CID 0 (veraPDF reports 6.3.5-1).
      if (target != ePDFA2b && !isTrueType) return;
      const std::string objects = Objects();
      EXPECT_THAT(objects, HasSubstr("/Identity-H"));
      const size_t text = objects.find("/F 24 Tf");
      EXPECT_THAT(objects.substr(text, objects.find("ET", text) - text), Not(HasSubstr("<0000")));
    });
  }
}

// Readers that take the codes of a CMap for hexadecimal strings find no code in one written with literal strings,
// and show nothing or .notdef (veraPDF reports 6.2.11.8-1); the converter writes the CMap anew.
TEST_F(FontConversion, AnEmbeddedCMapOfLiteralStringsIsWrittenAnew) {
  const std::string identity = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  Show("/Subtype/Type0/BaseFont/Sample/Encoding " +
           CMap("/Type/CMap/CMapName/Letters" + identity,
                "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def /CMapName /Letters def "
                "1 begincodespacerange (\\000\\000) (\\377\\377) endcodespacerange "
                "1 begincidrange (\\000\\000) (\\000\\377) 0 endcidrange") +
           "/ToUnicode " +
           CMap("",
                "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange <0024> <0026> <0041> "
                "endbfrange") +
           "/DescendantFonts[" +
           pdf.Add("<</Type/Font/BaseFont/Sample/DW 600" + identity + "/Subtype/CIDFontType2/CIDToGIDMap/Identity" +
                   Descriptor(kNonsymbolic, "FontFile2", kTrueType) + ">>") +
           "]",
       "<002400250026>");
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  EXPECT_THAT(Objects(), Not(HasSubstr("begincidrange (")));
  EXPECT_EQ(Letters(), "ABC");
}

// Codes that a CMap leads to CIDs beyond 65535 read as .notdef (ISO 32000-1, 9.7.6.3), where poppler and MuPDF draw
// nothing for them. The output gives each of their texts, and their lack of one, a CID of its own with a glyph that has
// no outline, in a CFF and in a TrueType program, so that the text keeps its look and its letters and shows no .notdef,
// which PDF/A-2 forbids; codes of one byte and of two keep their lengths as the input's code space gives them. Without
// a text, such a code is drawn as an outline at PDF/A-2u, which the new CID's glyph gives, not the glyph that the
// input's CIDToGIDMap has for that CID.
TEST_F(FontConversion, CodesOfCIDsBeyondTheLimitDrawNothingAndKeepTheirText) {
  const std::string identity = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  const std::string cff = CIDKeyedCFF(kType1);
  ASSERT_FALSE(cff.empty());
  std::string glyphs;
  for (int cid = 0; cid < 1024; ++cid) glyphs += {static_cast<char>(cid >> 8), static_cast<char>(cid)};
  const std::function<std::string()> descendants[] = {
      [&] { return "/Subtype/CIDFontType0" + DescriptorWith(kSymbolic, "FontFile3", "/Subtype/CIDFontType0C", cff); },
      [&] { return "/Subtype/CIDFontType2/CIDToGIDMap/Identity" + Descriptor(kSymbolic, "FontFile2", kTrueType); },
      [&] {
        return "/Subtype/CIDFontType2/CIDToGIDMap " + pdf.AddStream("", glyphs) +
               Descriptor(kSymbolic, "FontFile2", kTrueType);
      },
  };
  const std::string codeSpace = "2 begincodespacerange <00> <7F> <8000> <FFFF> endcodespacerange ";
  // D shows CID 36 of each program, the other codes CIDs beyond the limit: one of a range that runs past it, and those
  // of ranges and a character that begin beyond it.
  const std::string ranges =
      "3 begincidrange <00> <7F> 70000 <8000> <80FF> 65500 <8100> <FFFF> 70000 endcidrange "
      "2 begincidchar <44> 36 <46> 90000 endcidchar";
  const std::string text = "<4142803045460000008100> Tj (D";
  for (const bool hasText : {true, false}) {
    for (const auto& descendant : descendants) {
      SCOPED_TRACE(::testing::Message() << hasText << ' ' << (&descendant - descendants));
      pdf = Support::CPdfBuilder();
      Show(
          "/Subtype/Type0/BaseFont/Sample/Encoding " +
              CMap("/Type/CMap/CMapName/High" + identity, "/CMapName /High def " + codeSpace + ranges) +
              (hasText
                   ? "/ToUnicode " +
                         CMap(
                             "",
                             codeSpace +
                                 "3 beginbfrange <41> <46> <0041> <8030> <8030> <0058> <8100> <8100> <0059> endbfrange "
                                 "1 beginbfchar <00> <005A> endbfchar")
                   : "") +
              "/DescendantFonts[" + pdf.Add("<</Type/Font/BaseFont/Sample/DW 600" + identity + descendant() + ">>") +
              "]",
          text + ")");
      for (const TPDFCompliance target : kTargets) {
        SCOPED_TRACE(target);
        ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
        if (hasText) {
          ExpectSameLook();
          EXPECT_EQ(Letters(), "ABXEFZZZYD");
        } else if (target == ePDFA2u) {
          // The glyphs are outlines, which poppler smooths otherwise than glyphs: nothing is drawn before the D.
          EXPECT_EQ(FirstInkedColumn(Support::RenderWithPoppler(output)),
                    FirstInkedColumn(Support::RenderWithPoppler(pdf.Build())));
        } else {
          ExpectSameLook();
        }
      }
    }
  }
}

// A CID beyond 32 bits is one beyond the limit as well, which reads as .notdef; but poppler and MuPDF keep its low 32
// bits, and draw the glyph of the CID that these give where it is one within the limit: the input is damaged.
TEST_F(FontConversion, CodesOfCIDsBeyond32BitsThatReadersTakeAsOtherCIDsAreReported) {
  const std::string identity = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  const Support::CFlaggedTextCase rows[] = {
      {"1 begincidrange <0024> <0026> 4294967332 endcidrange", true},
      {"1 begincidrange <0024> <0026> -4294967260 endcidrange", true},
      // Those readers add the offset of a code in 32 bits, so that the CIDs of these come round to 35 to 37.
      {"1 begincidrange <0000> <0026> 4294967295 endcidrange", true},
      {"1 begincidrange <0000> <0026> 8589934591 endcidrange", true},
      {"1 begincidrange <0000> <0026> -1 endcidrange", true},
      // Readers read these as CIDs beyond the limit too.
      {"1 begincidrange <0024> <0026> 70000 endcidrange", false},
      {"1 begincidrange <0024> <0026> 4295032832 endcidrange", false},
      {"1 begincidrange <0000> <0026> 4294967000 endcidrange", false},
  };
  Support::ForEachFlaggedTextCase(rows, [&](std::string_view entries, bool isReported) {
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type0/BaseFont/Sample/Encoding " +
             CMap("/Type/CMap/CMapName/Wide" + identity,
                  "/CMapName /Wide def 1 begincodespacerange <0000> <FFFF> endcodespacerange " + std::string(entries)) +
             ToUnicode("<0024> <0026> <0041>") + "/DescendantFonts[" +
             pdf.Add("<</Type/Font/BaseFont/Sample/DW 600" + identity + "/Subtype/CIDFontType2/CIDToGIDMap/Identity" +
                     Descriptor(kSymbolic, "FontFile2", kTrueType) + ">>") +
             "]",
         "<002400250026>");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(target);
      if (isReported) {
        EXPECT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
        EXPECT_THAT(log, HasSubstr("Corrupt: Maximum value of a CID exceeded.")) << log;
      } else {
        EXPECT_EQ(Convert(target), TConversionResult::Success) << log;
      }
      EXPECT_EQ(Letters(), "ABC");
    }
  });
}

// Code 0000 shows CID 0, as the codes beyond the limit read. Only a code that the content shows and that the CMap gives
// a CID beyond 32 bits reads otherwise in those readers; the others, one that a later entry maps anew and one that an
// earlier entry gives the CID of those low bits read alike. One that an earlier entry gives another CID reads as that
// one here, and as the CID of the low bits in those readers.
TEST_F(FontConversion, CodesOfCIDsBeyond32BitsAreReportedOnlyWhereTheContentShowsThem) {
  const std::string identity = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  const std::string shownAndOthers = "2 begincidrange <0024> <0026> 36 <0030> <0032> 4294967344 endcidrange";
  const struct {
    std::string entries;
    const char* shown;
    bool isReported;
  } rows[] = {
      {shownAndOthers, "<0000002400250026>", false},
      {shownAndOthers, "<0000002400300026>", true},
      {shownAndOthers, "<002400250030>", true},
      {"1 begincidrange <0024> <0026> 4294967332 endcidrange 1 begincidrange <0024> <0026> 36 endcidrange",
       "<0000002400250026>", false},
      // A later entry beyond 32 bits, whose low 32 bits give other CIDs than the earlier one does, or the same.
      {"1 begincidrange <0024> <0026> 36 endcidrange 1 begincidrange <0024> <0026> 4294967396 endcidrange",
       "<002400250026>", true},
      {"1 begincidrange <0024> <0026> 36 endcidrange 1 begincidrange <0024> <0026> 4294967332 endcidrange",
       "<0000002400250026>", false},
      // Of a range whose CID comes to 65535 in those readers, only the first code reads as a CID within the limit.
      {"1 begincidrange <0024> <0026> 36 endcidrange 1 begincidrange <0030> <0032> 4295032831 endcidrange",
       "<002400310032>", false},
      {"1 begincidrange <0024> <0026> 36 endcidrange 1 begincidrange <0030> <0032> 4295032831 endcidrange",
       "<002400300026>", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.entries + " " + row.shown);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type0/BaseFont/Sample/Encoding " +
             CMap("/Type/CMap/CMapName/Wide" + identity,
                  "/CMapName /Wide def 1 begincodespacerange <0000> <FFFF> endcodespacerange "
                  "1 begincidchar <0000> 0 endcidchar " +
                      row.entries) +
             ToUnicode("<0024> <0026> <0041>") + "/DescendantFonts[" +
             pdf.Add("<</Type/Font/BaseFont/Sample/DW 600" + identity + "/Subtype/CIDFontType2/CIDToGIDMap/Identity" +
                     Descriptor(kSymbolic, "FontFile2", kTrueType) + ">>") +
             "]",
         row.shown);
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(target);
      EXPECT_EQ(Convert(target), row.isReported ? TConversionResult::ConversionErrors : TConversionResult::Success)
          << log;
      EXPECT_EQ(log.find("Corrupt: Maximum value of a CID exceeded.") != std::string::npos, row.isReported) << log;
    }
  }
}

// The entries of a CMap stand over those of the embedded CMap that it uses, also where they give CIDs beyond the limit.
TEST_F(FontConversion, CodesOfCIDsBeyond32BitsAreReportedByTheLastEntryOverAUsedCMap) {
  const std::string identity = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  const std::string codeSpace = "1 begincodespacerange <0000> <FFFF> endcodespacerange ";
  const struct {
    const char* parentEntries;
    const char* ownEntries;
    bool isReported;
  } rows[] = {
      {"<0024> <0026> 4294967332", "<0030> <0030> 48", true},
      {"<0024> <0026> 4294967332", "<0024> <0026> 70000", false},
      {"<0024> <0026> 4294967332", "<0024> <0026> 36", false},
      {"<0024> <0026> 36", "<0024> <0026> 4294967396", true},
      {"<0024> <0026> 70000", "<0024> <0026> 4294967332", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.parentEntries) + " / " + row.ownEntries);
    pdf = Support::CPdfBuilder();
    const std::string parent =
        CMap("/Type/CMap/CMapName/Base" + identity,
             "/CMapName /Base def " + codeSpace + "1 begincidrange " + row.parentEntries + " endcidrange");
    Show("/Subtype/Type0/BaseFont/Sample/Encoding " +
             CMap("/Type/CMap/CMapName/Wide/UseCMap " + parent + identity, "/CMapName /Wide def /Base usecmap " +
                                                                               codeSpace + "1 begincidrange " +
                                                                               row.ownEntries + " endcidrange") +
             ToUnicode("<0024> <0026> <0041>") + "/DescendantFonts[" +
             pdf.Add("<</Type/Font/BaseFont/Sample/DW 600" + identity + "/Subtype/CIDFontType2/CIDToGIDMap/Identity" +
                     Descriptor(kSymbolic, "FontFile2", kTrueType) + ">>") +
             "]",
         "<002400250026>");
    EXPECT_EQ(Convert(ePDFA2b), row.isReported ? TConversionResult::ConversionErrors : TConversionResult::Success)
        << log;
    EXPECT_EQ(log.find("Corrupt: Maximum value of a CID exceeded.") != std::string::npos, row.isReported) << log;
  }
}

// An indirect object whose value is a reference stands for the object at the end of the chain. The font, its
// descriptor and its program reached so are the ones reached directly: the program is kept, and the output conforms
// with the same look and text.
TEST_F(FontConversion, FontDescriptorAndProgramReachedThroughReferencesToReferencesAreKept) {
  const auto chain = [this](const std::string& reference, bool isChained) {
    return isChained ? pdf.Add(pdf.Add(reference)) : reference;
  };
  const std::string program = Support::ReadFile(kTrueType);
  std::optional<Support::PageImage> look;
  for (const int chained : {0, 1, 2, 4, 7}) {
    SCOPED_TRACE(chained);
    pdf = Support::CPdfBuilder();
    const std::string file = chain(pdf.AddStream("/Length1 " + std::to_string(program.size()), program), chained & 4);
    const std::string descriptor = chain(pdf.Add("<</Type/FontDescriptor/FontName/Sample/FontBBox" + box + metrics +
                                                 "/Flags 32/FontFile2 " + file + ">>"),
                                         chained & 2);
    const std::string font = chain(pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/Sample/Encoding/WinAnsiEncoding" +
                                           Widths(600) + "/FontDescriptor " + descriptor + ">>"),
                                   chained & 1);
    pdf.AddPage("BT /F 24 Tf 10 100 Td (ABC) Tj ET", "/Font<</F " + font + ">>");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_THAT(log, Not(HasSubstr("Embed font"))) << log;
      EXPECT_EQ(Letters(), "ABC");
      if (!look) look = Support::RenderWithPoppler(output, 1, 200);
      EXPECT_TRUE(Support::LookAlike(*look, Support::RenderWithPoppler(output, 1, 200)));
    }
  }
}

// A CIDToGIDMap reached through a reference to a reference is no stream, for the font as for readers, which take the
// map as Identity: the output draws each CID with the glyph of its own number, not with the one that the stream at the
// chain's end gives it (here the reverse order).
TEST_F(FontConversion, ACIDToGIDMapReachedThroughAReferenceToAReferenceIsIdentity) {
  std::string map(2 * 36, '\0');
  map += std::string("\0\x26\0\x25\0\x24", 6);
  Show(IdentityTrueType("/CIDToGIDMap " + pdf.Add(pdf.AddStream("", map)), kSymbolic), "<002400250026>");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_THAT(Objects(), HasSubstr("/CIDToGIDMap /Identity")); });
}

// A substitute for a font that the input does not embed draws each CID by its text. Codes that the CMap leads to CIDs
// beyond 65535 are drawn and read as their texts too, as those of CIDs within the limit are, not as CID 0.
TEST_F(FontConversion, ASubstituteDrawsTheTextsOfCodesOfCIDsBeyondTheLimit) {
  const std::string identity = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  const std::string codeSpace = "2 begincodespacerange <00> <7F> <8000> <FFFF> endcodespacerange ";
  const auto convert = [&](TPDFCompliance target, const std::string& ranges) {
    pdf = Support::CPdfBuilder();
    Show(
        "/Subtype/Type0/BaseFont/Sample/Encoding " +
            CMap("/Type/CMap/CMapName/High" + identity, "/CMapName /High def " + codeSpace + ranges) + "/ToUnicode " +
            CMap("", codeSpace + "3 beginbfrange <41> <46> <0041> <8030> <8030> <0058> <8100> <8100> <0059> endbfrange "
                                 "1 beginbfchar <00> <005A> endbfchar") +
            "/DescendantFonts[" +
            pdf.Add("<</Type/Font/BaseFont/Sample/DW 600" + identity + "/Subtype/CIDFontType2/CIDToGIDMap/Identity" +
                    Descriptor(kNonsymbolic) + ">>") +
            "]",
        "<4142803045460000008100> Tj (D)");
    // The substitute's glyphs may differ from those of the font.
    EXPECT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
    EXPECT_THAT(log, HasSubstr("Substitute font 'Sample'"));
    EXPECT_EQ(Letters(), "ABXEFZZZYD");
    return Support::RenderWithPoppler(output, 1, 100);
  };
  for (const TPDFCompliance target : kTargets) {
    SCOPED_TRACE(target);
    const Support::PageImage within =
        convert(target,
                "3 begincidrange <00> <7F> 7000 <8000> <80FF> 5000 <8100> <FFFF> 3000 endcidrange "
                "2 begincidchar <44> 36 <46> 9000 endcidchar");
    const Support::PageImage beyond =
        convert(target,
                "3 begincidrange <00> <7F> 70000 <8000> <80FF> 65500 <8100> <FFFF> 70000 endcidrange "
                "2 begincidchar <44> 36 <46> 90000 endcidchar");
    EXPECT_TRUE(Support::LookAlike(within, beyond));
  }
}

// A CFF substitute draws the CIDs of the font's ordering, and has none for codes that the CMap leads beyond 65535:
// those draw nothing, as in poppler, and keep their texts, as for a font that the input embeds, rather than all
// showing .notdef with the text of the first of them.
TEST_F(FontConversion, ACFFSubstituteKeepsTheTextsOfCodesOfCIDsBeyondTheLimit) {
  const std::string japan = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 2>>";
  const std::string codeSpace = "2 begincodespacerange <00> <7F> <8000> <FFFF> endcodespacerange ";
  for (const std::string subtype : {"CIDFontType0", "CIDFontType2"}) {
    SCOPED_TRACE(subtype);
    pdf = Support::CPdfBuilder();
    Show(
        "/Subtype/Type0/BaseFont/Mincho/Encoding " +
            CMap("/Type/CMap/CMapName/High" + japan,
                 "/CMapName /High def " + codeSpace +
                     "3 begincidrange <00> <7F> 70000 <8000> <80FF> 65500 <8100> <FFFF> 70000 endcidrange "
                     "1 begincidchar <44> 36 endcidchar") +
            "/ToUnicode " +
            CMap("", codeSpace + "3 beginbfrange <41> <46> <0041> <8030> <8030> <0058> <8100> <8100> <0059> endbfrange "
                                 "1 beginbfchar <00> <005A> endbfchar") +
            "/DescendantFonts[" +
            pdf.Add("<</Type/Font/Subtype/" + subtype + "/BaseFont/Mincho/DW 500" + japan +
                    "/FontDescriptor<</Type/FontDescriptor/FontName/Mincho/Flags 32/FontBBox[0 -200 1000 900]"
                    "/ItalicAngle 0/Ascent 900/Descent -200/CapHeight 700/StemV 80>>>>") +
            "]",
        "<4142803045460000008100> Tj <44>");
    ConvertAtEachTarget([&] {
      EXPECT_THAT(Objects(), HasSubstr("/FontFile3"));
      EXPECT_EQ(Letters(), "ABXEFZZZYD");
      // CID 36 of Adobe-Japan1 is a C.
      EXPECT_EQ(FirstInkedColumn(Support::RenderWithPoppler(output)),
                FirstInkedColumn(Support::RenderWithPoppler(pdf.Build())));
    });
  }
}

// Where more codes than one select CID 0, or another CID that the text uses, the CID stands for the texts of all of
// them, which no text going by CID keeps: the conversion leaves CID 0, and the output is not called conforming.
TEST_F(FontConversion, CIDZeroOfManyCodesStaysAndIsFound) {
  const std::string identity = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  const auto cmap = [&](const std::string& dictionary, const std::string& body) {
    return CMap(dictionary, "1 begincodespacerange <00> <FF> endcodespacerange " + body);
  };
  for (const auto& [ranges, text] : {
           std::pair{"1 begincidrange <41> <43> 0 endcidrange 1 beginnotdefrange <61> <7A> 0 endnotdefrange", "(ABC)"},
           // Lower case shares the CIDs of B and C.
           {"2 begincidrange <41> <43> 0 <61> <62> 1 endcidrange", "(ABCab)"},
       }) {
    SCOPED_TRACE(ranges);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type0/BaseFont/Sample/Encoding " +
             cmap("/Type/CMap/CMapName/Letters" + identity, std::string("/CMapName /Letters def ") + ranges) +
             "/ToUnicode " + cmap("", "2 beginbfrange <41> <43> <0041> <61> <62> <0061> endbfrange") +
             "/DescendantFonts[" +
             pdf.Add("<</Type/Font/BaseFont/Sample/DW 600" + identity + "/Subtype/CIDFontType2/CIDToGIDMap " +
                     pdf.AddStream("", std::string("\0\x24\0\x25\0\x26", 6)) +
                     Descriptor(kSymbolic, "FontFile2", kTrueType) + ">>") +
             "]",
         text);
    EXPECT_EQ(Convert(ePDFA2b), TConversionResult::PostAnalysisFailed) << log;
  }
}

// In vertical writing W still describes the glyphs (ISO 19005-2, 6.2.11.5; veraPDF reports 6.2.11.5-1 and, under
// PDF/A-1, 6.3.6-1). The widths of the program replace those of the font, and W2 gives the glyphs that it did not list
// the horizontal place that the middle of their former width gave them.
TEST_F(FontConversion, WidthsOfVerticalTextFollowTheProgramWithoutMovingTheGlyphs) {
  Show(Type0("Identity-V", "Identity",
             "/Subtype/CIDFontType2/BaseFont/Sample/DW 1000/DW2[900 -1100]/W2[37[-1200 300 800]]"
             "/CIDToGIDMap/Identity" +
                 Descriptor(kSymbolic, "FontFile2", kTrueType)) +
           ToUnicode("<0024> <0026> <0041>"),
       "<002400250026>");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) {
    EXPECT_EQ(Letters(), "ABC");
    // The dump spreads arrays over lines.
    std::string objects;
    for (const char c : Objects()) {
      if (!std::isspace(static_cast<unsigned char>(c))) {
        objects += c;
      } else if (!objects.empty() && objects.back() != ' ') {
        objects += ' ';
      }
    }
    const size_t descendant = objects.rfind(" obj ", objects.find("/Subtype /CIDFontType2"));
    ASSERT_NE(descendant, objects.npos);
    EXPECT_THAT(objects.substr(descendant, objects.find("endobj", descendant) - descendant),
                AllOf(HasSubstr("/DW2 [ 900 -1100 ]"), HasSubstr("/W [ 0 [ 600 ] 36 [ 600 600 600 ] ]"),
                      HasSubstr("/W2 [ 0 [ -1100 500 900 ] 36 [ -1100 500 900 ] 37 [ -1200 300 800 ] "
                                "38 [ -1100 500 900 ] ]")));
  });
}

// ISO 32000-1, table 117: DW2 is an array of two numbers (the analysis reports one of fewer or with other elements),
// and the font takes 880 and -1000 for those that it lacks or that are no numbers, and for a DW2 that is no array; a
// group of W or W2 that the array's end cuts short gives no CID its metrics (9.7.4.3). The output gives the two numbers
// and leaves out the cut group, in a font copied as it was (DW 600, the program's widths) and in one whose widths are
// written anew (DW 1000).
TEST_F(FontConversion, CIDMetricsThatAreCutShortAreMadeWholeOrLeftOut) {
  struct Row {
    const char* defaultWidth;
    const char* entries;
    const char* written;
    const char* absent;
  };
  for (const Row& row : {
           Row{"600", "/DW2[880]", "/DW2[880-1000]", ""},
           Row{"1000", "/DW2[880]", "/DW2[880-1000]", ""},
           Row{"600", "/DW2[]", "/DW2[880-1000]", ""},
           Row{"600", "/DW2 7", "", "/DW2"},
           Row{"600", "/DW2[880/x]", "/DW2[880-1000]", ""},
           Row{"1000", "/DW2[/x -900]", "/DW2[880-900]", ""},
           Row{"600", "/DW2[880 -1000(a)]", "/DW2[880-1000]", ""},
           Row{"600", "/W[36[600 600 600]40]", "/W[36[600600600]]", "]40]"},
           Row{"600", "/W2[36[-1000 300 880]7]", "/W2[36[-1000300880]]", "]7]"},
       }) {
    SCOPED_TRACE(std::string(row.defaultWidth) + row.entries);
    pdf = Support::CPdfBuilder();
    Show(Type0("Identity-V", "Identity",
               "/Subtype/CIDFontType2/BaseFont/Sample/DW " + std::string(row.defaultWidth) + row.entries +
                   "/CIDToGIDMap/Identity" + Descriptor(kSymbolic, "FontFile2", kTrueType)) +
             ToUnicode("<0024> <0026> <0041>"),
         "<002400250026>");
    ExpectSameLookAt1bAnd2b([&](TPDFCompliance) {
      EXPECT_EQ(Letters(), "ABC");
      std::string objects = Objects();
      std::erase_if(objects, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
      if (*row.written) {
        EXPECT_THAT(objects, HasSubstr(row.written));
      }
      if (*row.absent) {
        EXPECT_THAT(objects, Not(HasSubstr(row.absent)));
      }
    });
  }
}

// A group of W or W2 with an element that is no number where one is due gives readers no agreed metrics: some take it
// for 0, others read on from the next element. It is left out and reported as damage, and the output passes its
// analysis; the groups around it stay. A list of metrics with such an element is reported as damage too: readers that
// read on give the metrics after it to the CIDs before them.
TEST_F(FontConversion, CIDMetricsGroupsWithoutTheirNumbersAreLeftOutAndReported) {
  struct Row {
    const char* entries;
    const char* written;
    const char* absent;
    const char* logged;
  };
  for (const Row& row : {
           Row{"/W[36[600]null[500]37 38 600]", "/W[36[600]3738600]", "[500]", "W[3] must be of type integer."},
           // The output writes these widths anew, without the damaged group.
           Row{"/W[36 36 600 37 38/x]", "", "/x", "W[6] must be of type integer."},
           Row{"/W2[36 36 null 300 880 37[-1000 300 880]]", "/W2[37[-1000300880]]", "null",
               "W2[3] must be of type integer."},
           // In a list of metrics such an element reads as 0, as the output writes it.
           Row{"/W[36[600 600 600/x]]", "/W[36[6006006000]]", "/x", "W[2][4] must be of type number."},
           Row{"/W[36[600(a)600]]", "", "(a)", "W[2][2] must be of type number."},
           Row{"/W2[36[-1000 300 880 -1000 300 null]]", "/W2[36[-1000300880-10003000]]", "null",
               "W2[2][6] must be of type number."},
       }) {
    SCOPED_TRACE(row.entries);
    ShowWithCIDMetrics(row.entries);
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(target);
      EXPECT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
      EXPECT_THAT(log, HasSubstr(std::string("Corrupt: The value of the key ") + row.logged)) << log;
      EXPECT_EQ(Letters(), "ABC");
      std::string objects = Objects();
      std::erase_if(objects, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
      // The CIDFont's dictionary.
      const size_t at = objects.find("/BaseFont/Sample/CIDSystemInfo");
      ASSERT_NE(at, std::string::npos);
      const std::string font = objects.substr(at, objects.find("endobj", at) - at);
      if (*row.written) {
        EXPECT_THAT(font, HasSubstr(row.written));
      }
      EXPECT_THAT(font, Not(HasSubstr(row.absent)));
    }
  }
}

// A W group with a CID that is no number, which gives the shown CIDs of a kept CFF program their widths where the
// default differs from them, is left out of the copy; the font reads it as the copy writes it, so that those CIDs take
// the widths of the program (ISO 19005-2, 6.2.11.5), and the damage is reported. So is a range whose first CID is no
// number.
TEST_F(FontConversion, CIDMetricsGroupLeftOutLeavesTheWidthsOfTheProgram) {
  for (const std::string& widths :
       {"/W[/x[" + Repeat("0 ", 34) + "608 657 638]]", std::string("/W[/x 34 608 35[657 638]]")}) {
    SCOPED_TRACE(widths);
    pdf = Support::CPdfBuilder();
    Show(Type0("Identity-H", "Identity",
               "/Subtype/CIDFontType0/BaseFont/Sample/DW 1000" + widths +
                   DescriptorWith(kSymbolic, "FontFile3", "/Subtype/CIDFontType0C", CIDKeyedCFFSubset())) +
             ToUnicode("<0022> <0024> <0041>"),
         "<002200230024>");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(target);
      EXPECT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
      EXPECT_THAT(log, HasSubstr("Corrupt: The value of the key W[1] must be of type integer.")) << log;
      EXPECT_EQ(Letters(), "ABC");
    }
  }
}

// The CIDs of a W or W2 group are integers. A real one is read truncated, which some readers take rounded and others
// leave out with its group: where the group reaches a CID that is shown, the input is damaged. So it is where an
// integer beyond 32 bits reaches one by its low 32 bits, which some readers keep. The numbers of the metrics themselves
// may be real.
TEST_F(FontConversion, CIDMetricsGroupsOfRealOrWideCIDsAreReportedWhereTheyReachShownCIDs) {
  struct Row {
    const char* entries;
    const char* logged;
    const char* cmap = "";
  };
  for (const Row& row : {
           Row{"/W[36.0[600 700 800]]", "W[1] must be of type integer."},
           Row{"/W[35.5[600 700 800]]", "W[1] must be of type integer."},
           Row{"/W[30 35.5 600]", "W[2] must be of type integer."},
           Row{"/W[36.0 38.0 600]", "W[1] must be of type integer."},
           Row{"/W[20[500]38.2[600]]", "W[3] must be of type integer."},
           Row{"/W2[36.0[-1000 300 880]]", "W2[1] must be of type integer."},
           Row{"/W[4294967332[600 700 800]]", "W[1] must be of type integer."},
           Row{"/W[-4294967260 -4294967258 600]", "W[1] must be of type integer."},
           Row{"/W[30 4294967334 600]", "W[2] must be of type integer."},
           Row{"/W2[4294967332 4294967334 -1000 300 880]", "W2[1] must be of type integer."},
           // Groups that reach no CID shown, whose CIDs are written as read, truncated; real metrics.
           Row{"/W[36[600.5 700 800]100.0[500]]", nullptr},
           Row{"/W[0 30.5 600 39.0[500]]", nullptr},
           Row{"/W2[36 38 -1000.5 300 880]", nullptr},
           Row{"/W[4294967396[600]2147483647[500]]", nullptr},
           // Text written horizontally, which W2 does not place.
           Row{"/W2[36.0[-1000 300 880]]", nullptr, "Identity-H"},
       }) {
    SCOPED_TRACE(row.entries);
    ShowWithCIDMetrics(row.entries, row.cmap);
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(target);
      if (row.logged) {
        EXPECT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
        EXPECT_THAT(log, HasSubstr(std::string("Corrupt: The value of the key ") + row.logged)) << log;
      } else {
        EXPECT_EQ(Convert(target), TConversionResult::Success) << log;
        EXPECT_THAT(log, Not(HasSubstr("Corrupt:"))) << log;
      }
      EXPECT_EQ(Letters(), "ABC");
    }
  }
}

// A glyph index beyond the program, or a CID beyond the map whose own number is beyond the program, is none that the
// program defines (ISO 19005-1, 6.3.5; veraPDF reports 6.3.5-1). Readers draw nothing for the index beyond the program,
// and the map leads it to an empty glyph added after the 2423 of the program. The font reads a CID beyond the map, on
// which readers differ, as glyph 0, so that PDF/A-1 writes the map as it was read, with the CIDs beyond a short map on
// glyphs of their own numbers. The text looks as it does under PDF/A-2.
TEST_F(FontConversion, GlyphIndexBeyondTheProgramOrAShortMapLeadsToAGlyphOfTheProgram) {
  const struct {
    std::string map, text, start, end;
  } rows[] = {
      {std::string("\0\x24\0\x25\xF0\0", 6), "<000000010002>", std::string("\0\x24\0\x25\x09\x77", 6), ""},
      {std::string("\0\x24\0\x25", 4), "<00000001F000>", std::string("\0\x24\0\x25\0\x02\0\x03", 8),
       std::string("\0\0\0\0", 4)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    pdf = Support::CPdfBuilder();
    Show(Type0("Identity-H", "Identity",
               "/Subtype/CIDFontType2/BaseFont/Sample/DW 600/CIDToGIDMap " + pdf.AddStream("", row.map) +
                   Descriptor(kSymbolic, "FontFile2", kTrueType)) +
             ToUnicode("<0000> <0001> <0041>"),
         row.text);
    ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
    const std::string atLevel2 = output;
    ASSERT_EQ(Convert(ePDFA1b), TConversionResult::Success) << log;
    EXPECT_THAT(Objects(), HasSubstr("stream\n" + row.start + (row.end.empty() ? "\nendstream" : "")));
    EXPECT_THAT(Objects(), HasSubstr(row.end + "\nendstream"));
    EXPECT_TRUE(
        Support::LookAlike(Support::RenderWithPoppler(atLevel2, 1, 200), Support::RenderWithPoppler(output, 1, 200)));
    EXPECT_EQ(Letters(), "AB");
  }
}

// Readers draw a CID beyond a short CIDToGIDMap with the glyph of its own number, which this program has, but the map
// gives it no glyph: the map is written out to every CID, with or without a CID 0 that moves, and the text is drawn
// whole at every level and looks as it did.
TEST_F(FontConversion, CIDBeyondAShortMapKeepsTheGlyphOfItsNumber) {
  for (const char* text : {"<000000010026>", "<002400250026>"}) {
    SCOPED_TRACE(text);
    pdf = Support::CPdfBuilder();
    Show(Type0("Identity-H", "Identity",
               "/Subtype/CIDFontType2/BaseFont/Sample/DW 600/CIDToGIDMap " +
                   pdf.AddStream("", std::string("\0\x24\0\x25", 4)) + Descriptor(kSymbolic, "FontFile2", kTrueType)) +
             "/ToUnicode " +
             pdf.AddStream("",
                           "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def "
                           "1 begincodespacerange <0000> <FFFF> endcodespacerange 3 beginbfrange <0000> <0001> <0041> "
                           "<0024> <0025> <0041> <0026> <0026> <0043> endbfrange endcmap CMapName currentdict /CMap "
                           "defineresource pop end end"),
         text);
    ExpectFaithful("ABC");
  }
}

// The CIDToGIDMap stream of a CIDFontType2 holds glyph indexes, also over an OpenType program with CID-keyed CFF
// outlines embedded as FontFile2, as a plotting library writes it with the characters as CIDs. Readers draw those
// glyphs, not the CIDs of the program that the indexes would name, and so does every level.
TEST_F(FontConversion, MapOverCFFOutlinesInFontFile2HoldsGlyphIndexes) {
  const std::string program = CIDKeyedOpenTypeSubset();
  ASSERT_TRUE(program.starts_with("OTTO"));
  std::string map(2 * 0x6588, '\0');
  map[2 * 0x4E2D + 1] = 1;
  map[2 * 0x6587 + 1] = 2;
  Show(Type0("Identity-H", "Identity",
             "/Subtype/CIDFontType2/BaseFont/Sample/DW 1000/CIDToGIDMap " + pdf.AddStream("", map) +
                 DescriptorWith(kSymbolic, "FontFile2", "", program)) +
           "/ToUnicode " +
           pdf.AddStream(
               "",
               "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def "
               "1 begincodespacerange <0000> <FFFF> endcodespacerange 2 beginbfrange <4E2D> <4E2D> <4E2D> "
               "<6587> <6587> <6587> endbfrange endcmap CMapName currentdict /CMap defineresource pop end end"),
       "<4E2D6587>");
  ExpectFaithful("\u4e2d\u6587");
}

// A used CID beyond the last CID of a CID-keyed program gets a glyph of its own at PDF/A-1; the CIDs between them stay
// absent from the program, and the CIDSet, which names the CIDs that the program holds (ISO 19005-1, 6.3.5), leaves
// them out.
TEST_F(FontConversion, TheCIDSetLeavesOutTheCIDsBeforeACIDAddedToTheProgram) {
  Show(Type0("Identity-H", "Identity",
             "/Subtype/CIDFontType0/BaseFont/ABCDEF+Sample/DW 1000" +
                 DescriptorWith(kSymbolic, "FontFile3", "/Subtype/CIDFontType0C", CIDKeyedCFFSubset())),
       "<E357BB68D3AFD0D7E3D3002200230024EA60>");
  ASSERT_EQ(Convert(ePDFA1b), TConversionResult::Success) << log;
  const std::string objects = Objects();
  EXPECT_THAT(objects, HasSubstr("/CIDSet"));
}

// Under the identity map the codes of such a program are its glyph indexes, as readers draw them, though the CIDs that
// its charset counts run far beyond its glyphs; CIDs that no text uses do not lead to a glyph.
TEST_F(FontConversion, IdentityMapOverCIDKeyedCFFOutlinesHoldsGlyphIndexes) {
  const std::string program = CIDKeyedOpenTypeSubset();
  ASSERT_TRUE(program.starts_with("OTTO"));
  for (const auto& [key, dictionary] : {std::pair("FontFile3", "/Subtype/OpenType"), std::pair("FontFile2", "")}) {
    SCOPED_TRACE(key);
    pdf = Support::CPdfBuilder();
    Show(Type0("Identity-H", "Identity",
               "/Subtype/CIDFontType2/BaseFont/Sample/DW 1000/CIDToGIDMap/Identity" +
                   DescriptorWith(kSymbolic, key, dictionary, program)) +
             "/ToUnicode " +
             pdf.AddStream("",
                           "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def "
                           "1 begincodespacerange <0000> <FFFF> endcodespacerange 2 beginbfchar <0001> <4E2D> "
                           "<0002> <6587> endbfchar endcmap CMapName currentdict /CMap defineresource pop end end"),
         "<00010002>");
    ExpectFaithful("\u4e2d\u6587");
  }
}

// A CID beyond the glyphs of such a program is one of its own CIDs: poppler draws nothing for it, MuPDF the glyph that
// the charset gives it, as for a CIDFontType0, and so does the output in both (the analysis after the conversion found
// no glyph for these CIDs, and the conversion failed).
TEST_F(FontConversion, IdentityMapOverCIDKeyedCFFOutlinesTakesCIDsBeyondTheGlyphsFromTheCharset) {
  const std::string program = CIDKeyedOpenTypeSubset();
  ASSERT_TRUE(program.starts_with("OTTO"));
  ZEB::CMemoryStream input(program);
  const std::unique_ptr<CFontProgram> read = CFontProgram::Create(input);
  ASSERT_TRUE(read && read->IsCIDKeyed());
  const std::span<const uint16_t> cids = read->GetGlyphCodes();
  ASSERT_GE(cids.size(), 3U);
  ASSERT_GE(cids[1], cids.size());
  ASSERT_GE(cids[2], cids.size());
  char text[16];
  std::snprintf(text, sizeof text, "<%04X%04X>", cids[1], cids[2]);
  // Poppler draws the charset's glyphs of the bare program.
  std::string cff;
  const auto number = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(program[at]) << 24 | static_cast<uint8_t>(program[at + 1]) << 16 |
                                 static_cast<uint8_t>(program[at + 2]) << 8 | static_cast<uint8_t>(program[at + 3]));
  };
  for (size_t table = 0; table < (number(4) >> 16); ++table) {
    if (program.compare(12 + 16 * table, 4, "CFF ") == 0) {
      cff = program.substr(number(12 + 16 * table + 8), number(12 + 16 * table + 12));
    }
  }
  ASSERT_FALSE(cff.empty());
  Show(Type0("Identity-H", "Identity",
             "/Subtype/CIDFontType0/BaseFont/Sample/DW 1000" +
                 DescriptorWith(kSymbolic, "FontFile3", "/Subtype/CIDFontType0C", cff)),
       text);
  const Support::PageImage byCharset = Support::RenderWithPoppler(pdf.Build(), 1, 100);
  for (const auto& [key, dictionary] : {std::pair("FontFile3", "/Subtype/OpenType"), std::pair("FontFile2", "")}) {
    SCOPED_TRACE(key);
    pdf = Support::CPdfBuilder();
    Show(Type0("Identity-H", "Identity",
               "/Subtype/CIDFontType2/BaseFont/Sample/DW 1000" + DescriptorWith(kSymbolic, key, dictionary, program)),
         text);
    const Support::PageImage drawn = Support::RenderWithMuPdf(pdf.Build(), 1, 100);
    ConvertAt1bAnd2b([&](TPDFCompliance) {
      EXPECT_TRUE(Support::LookAlike(drawn, Support::RenderWithMuPdf(output, 1, 100)));
      EXPECT_TRUE(Support::LookAlike(byCharset, Support::RenderWithPoppler(output, 1, 100)));
    });
  }
}

// CID 4000 is none of the program's, which leads it to .notdef: the program gets a glyph for it, under PDF/A-1 too.
TEST_F(FontConversion, CIDThatACFFProgramLacksGetsAGlyph) {
  const std::string cff = CIDKeyedCFF(kType1);
  ASSERT_FALSE(cff.empty());
  Show(Type0("Identity-H", "Identity",
             "/Subtype/CIDFontType0/BaseFont/Sample/DW 600/FontDescriptor " +
                 pdf.Add("<</Type/FontDescriptor/FontName/Sample/FontBBox[0 -300 600 900]/ItalicAngle 0/Ascent 900"
                         "/Descent -300/CapHeight 700/StemV 80/Flags 4/FontFile3 " +
                         pdf.AddStream("/Subtype/CIDFontType0C", cff) + ">>")),
       "<00220FA0>");
  ExpectSameLookAt1bAnd2b();
}

// Readers draw nothing for a CID that a CID-keyed CFF subset lacks, also where its .notdef has an outline (here the box
// of CID 0), and whether the subset is bare or the outlines of an OpenType program: the glyph that the program gets for
// CID 36 has no outline, and the C stays blank, also where the text is drawn as outlines.
TEST_F(FontConversion, CIDThatACFFSubsetLacksStaysBlankWhereNotdefHasAnOutline) {
  for (const auto& [subtype, write] :
       {std::pair{"CIDFontType0C", "font['CFF '].cff.compile(out, font)"}, std::pair{"OpenType", "font.save(out)"}}) {
    SCOPED_TRACE(subtype);
    const std::string program = Support::OutputOf("/usr/bin/python3 -", R"(
import io, sys
from fontTools.ttLib import TTFont
from fontTools import subset
font = TTFont('/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc', fontNumber=0)
subsetter = subset.Subsetter(subset.Options(notdef_outline=True))
subsetter.populate(text='AB')
subsetter.subset(font)
out = io.BytesIO()
)" + std::string(write) + R"(
sys.stdout.buffer.write(out.getvalue())
)");
    ASSERT_FALSE(program.empty());
    pdf = Support::CPdfBuilder();
    Show(Type0("Identity-H", "Identity",
               "/Subtype/CIDFontType0/BaseFont/Sample/DW 600" +
                   DescriptorWith(kSymbolic, "FontFile3", "/Subtype/" + std::string(subtype), program)),
         "<002200240023>");
    const Support::PageImage drawn = Support::RenderWithMuPdf(pdf.Build(), 1, 100);
    const auto check = [&](TPDFCompliance) {
      EXPECT_TRUE(Support::LookAlike(drawn, Support::RenderWithMuPdf(output, 1, 100)));
    };
    // Poppler draws no glyph of the OpenType program in the input.
    subtype == std::string_view("OpenType") ? ConvertAt1bAnd2b(check) : ExpectSameLookAt1bAnd2b(check);
    // The CIDs have no text, which PDF/A-2u asks for: they are drawn as outlines, and CID 36 as none.
    ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
    EXPECT_THAT(log, HasSubstr("Convert text of font 'Sample' to outlines."));
    check(ePDFA2u);
  }
}

// ISO 32000-1, 9.7.4.2 has a CIDFontType0 find its glyphs through the charset of its CFF program, which in a
// name-keyed program holds names: CID 300 is the number of a name that the program lacks, though readers show glyph
// 300 for it (veraPDF reports 6.2.11.4.1-2). The program is keyed by CID, each glyph's CID being its index.
TEST_F(FontConversion, NameKeyedProgramOfACIDFontIsKeyedByGlyphIndex) {
  const std::string cff = ConvertedToCFF(kType1, TKeying::ByName);
  ASSERT_FALSE(cff.empty());
  Show(Type0("Identity-H", "Identity",
             "/Subtype/CIDFontType0/BaseFont/Sample/DW 600" +
                 DescriptorWith(kSymbolic, "FontFile3", "/Subtype/CIDFontType0C", cff)),
       "<00220024012C>");
  // The Top DICT of a CID-keyed program begins with its ROS operator, here with Supplement 1.
  const std::string keyedByCID("\x8C\x0C\x1E", 3);
  EXPECT_THAT(Support::DumpObjects(pdf.Build()), Not(HasSubstr(keyedByCID)));
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_THAT(Objects(), HasSubstr(keyedByCID)); });
}

// The CIDs of a CIDFontType0 over a name-keyed CFF program are its glyph indexes (ISO 32000-1, 9.7.4.2), whose names
// give their text at level u. A subset numbers its glyphs anew, so that the installed font of its name has a space and
// two marks at those indexes; and the output keys the program by CID, which takes its names.
TEST_F(FontConversion, CIDsOfANameKeyedProgramTakeTheTextOfItsGlyphNames) {
  const std::string cff = Support::OutputOf("/usr/bin/python3 -", R"(
import io, sys
from fontTools.ttLib import TTFont
from fontTools import subset
font = TTFont('/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf')
subsetter = subset.Subsetter(subset.Options(notdef_outline=True))
subsetter.populate(unicodes=[0x41, 0x42, 0x43])
subsetter.subset(font)
out = io.BytesIO(); font.save(out); out.seek(0); sys.stdout.buffer.write(TTFont(out).reader['CFF '])
)");
  ASSERT_FALSE(cff.empty());
  for (const std::string name : {"NimbusSans-Regular", "Nonesuch"}) {
    SCOPED_TRACE(name);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type0/BaseFont/ABCDEF+" + name + "/Encoding/Identity-H/DescendantFonts[" +
             pdf.Add("<</Type/Font/Subtype/CIDFontType0/BaseFont/ABCDEF+" + name +
                     "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/DW 600" +
                     DescriptorWith(kSymbolic, "FontFile3", "/Subtype/CIDFontType0C", cff) + ">>") +
             "]",
         "<000100020003>");
    ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
    EXPECT_EQ(Letters(), "ABC");
    ExpectSameLook();
  }
}

// ISO 32000-1, 9.7.6.2: a code is as long as the code-space range that its first byte falls in, so the bytes 00 01 20
// 00 02 are the two-byte code 0001, the one-byte code 20 and the two-byte code 0002, and 20 shows CID 40. (veraPDF
// looks 20 up as the two-byte code 0020, whose CID the program lacks, and reports 6.2.11.4.1-2 and 6.2.11.8-1.)
TEST_F(FontConversion, CodesOfMixedLengthsInAnEmbeddedCMapKeepTheirGlyphs) {
  const std::string cff = CIDKeyedCFF(kType1);
  ASSERT_FALSE(cff.empty());
  const auto cmap = [&](const std::string& dictionary, const std::string& body) {
    return CMap(dictionary, "2 begincodespacerange <20> <20> <0001> <00E4> endcodespacerange " + body);
  };
  const std::string identity = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  Show("/Subtype/Type0/BaseFont/Sample/Encoding " +
           cmap("/Type/CMap/CMapName/Mixed" + identity,
                "/CMapName /Mixed def 2 begincidrange <20> <20> 40 <0001> <00E4> 830 endcidrange") +
           "/ToUnicode " +
           cmap("", "3 beginbfrange <0001> <0001> <0058> <20> <20> <0059> <0002> <0002> <005A> endbfrange") +
           "/DescendantFonts[" +
           pdf.Add("<</Type/Font/Subtype/CIDFontType0/BaseFont/Sample/DW 600" + identity +
                   DescriptorWith(kSymbolic, "FontFile3", "/Subtype/CIDFontType0C", cff) + ">>") +
           "]",
       "<0001200002>");
  ConvertAt1bAnd2b([&](TPDFCompliance) {
    EXPECT_EQ(Letters(), "XYZ");
    ExpectSameLook();
    EXPECT_THAT(Objects(), HasSubstr("<20> <20> 40"));
  });
}

// ISO 19005-2, 6.2.11.3.3: a CMap may use no other than a predefined one, so one that uses an embedded CMap is written
// whole, with the codes of both.
TEST_F(FontConversion, AnEmbeddedCMapThatUsesAnotherIsWrittenWithTheCodesOfBoth) {
  const std::string collection = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  const std::string codeSpace = "1 begincodespacerange <0000> <FFFF> endcodespacerange ";
  const std::string parent = CMap("/Type/CMap/CMapName/Base" + collection,
                                  "/CMapName /Base def " + codeSpace + "1 begincidrange <0001> <0003> 36 endcidrange");
  ShowByCID(CMap("/Type/CMap/CMapName/Child/UseCMap " + parent + collection,
                 "/Base usecmap /CMapName /Child def " + codeSpace + "1 begincidchar <0004> 39 endcidchar"),
            CMap("", codeSpace + "1 beginbfrange <0001> <0004> <0041> endbfrange"), collection, "<0001000200030004>");
  for (const TPDFCompliance target : kTargets) {
    SCOPED_TRACE(target);
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_EQ(Letters(), "ABCD");
    ExpectSameLook();
    if (target != ePDFA1b) {
      EXPECT_THAT(Objects(), AllOf(Not(HasSubstr("usecmap")), Not(HasSubstr("/CMapName /Base"))));
    }
  }
}

// ISO 19005-2, 6.2.11.3.3: a CMap uses no other than a predefined one. One that names a CMap that is not predefined
// is read without it and written so, where the output named it again and failed its own analysis. So is one that
// the embedded CMap at the end of a chain names.
TEST_F(FontConversion, AnEmbeddedCMapThatUsesAnUnknownCMapIsWrittenWithoutIt) {
  const std::string collection = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  const std::string codeSpace = "1 begincodespacerange <0000> <FFFF> endcodespacerange ";
  for (const bool throughAnother : {false, true}) {
    SCOPED_TRACE(throughAnother ? "through another" : "directly");
    pdf = Support::CPdfBuilder();
    const std::string third = "1 begincidchar <0003> 40 endcidchar";
    const std::string usesUnknown =
        CMap("/Type/CMap/CMapName/Child/UseCMap/UniJIS2004-UTF16-H" + collection,
             "/UniJIS2004-UTF16-H usecmap /CMapName /Child def " + codeSpace +
                 "1 begincidrange <0001> <0002> 36 endcidrange " + (throughAnother ? "" : third));
    const std::string encoding = throughAnother
                                     ? CMap("/Type/CMap/CMapName/Grandchild/UseCMap " + usesUnknown + collection,
                                            "/Child usecmap /CMapName /Grandchild def " + codeSpace + third)
                                     : usesUnknown;
    ShowByCID(encoding, CMap("", codeSpace + "1 beginbfrange <0001> <0003> <0041> endbfrange"), collection,
              "<000100020003>");
    ConvertAtEachTarget([&] {
      EXPECT_EQ(Letters(), "ABC");
      ExpectSameLook();
      EXPECT_THAT(Objects(),
                  AllOf(Not(HasSubstr("UniJIS2004")), Not(HasSubstr("usecmap")), HasSubstr("<0001> <0002> 36")));
    });
  }
}

// ISO 19005-1, 6.3.3.3: PDF/A-1 embeds every CMap but Identity-H and Identity-V, also one that an embedded CMap uses,
// directly or through another embedded CMap, and also one that only the UseCMap entry names (ISO 32000-1, 9.7.5.3),
// also where the program names one that is not predefined instead. For PDF/A-1 the used entries of the predefined CMap
// are written beneath the embedded CMap's own, which then uses none; the output kept the usecmap, which validators
// refuse.
TEST_F(FontConversion, APredefinedCMapThatAnEmbeddedOneUsesIsEmbeddedForPDFA1) {
  const std::string collection = "/CIDSystemInfo<</Registry(Adobe)/Ordering(GB1)/Supplement 2>>";
  const std::string codeSpace = "1 begincodespacerange <0000> <FFFF> endcodespacerange ";
  const struct {
    std::string_view name;
    std::string_view usecmap;
    bool throughAnother;
  } kUses[] = {
      {"directly", "/UniGB-UCS2-H usecmap ", false},
      {"named by the dictionary only", "", false},
      {"through another", "/UniGB-UCS2-H usecmap ", true},
      {"through another, named by the dictionary only", "", true},
      {"named by the dictionary, where the program names one that is not predefined", "/Other usecmap ", false},
  };
  for (const auto& use : kUses) {
    SCOPED_TRACE(use.name);
    pdf = Support::CPdfBuilder();
    const std::string usesPredefined =
        CMap("/Type/CMap/CMapName/Child/UseCMap/UniGB-UCS2-H" + collection,
             std::string(use.usecmap) + "/CMapName /Child def " + codeSpace + "1 begincidchar <E000> 36 endcidchar");
    const std::string encoding =
        use.throughAnother
            ? CMap("/Type/CMap/CMapName/Grandchild/UseCMap " + usesPredefined + collection,
                   "/Child usecmap /CMapName /Grandchild def " + codeSpace + "1 begincidchar <E001> 37 endcidchar")
            : usesPredefined;
    ShowByCID(encoding, CMap("", codeSpace + "2 beginbfchar <0041> <0041> <0042> <0042> endbfchar"), collection,
              "<00410042E000>");
    ConvertAt1bAnd2b([&](TPDFCompliance target) {
      ExpectSameLook();
      // The ToUnicode map leaves out the code of CID 36, whose text the collection gives ("C"), and which poppler
      // reads as none. PDF/A-1 writes the map anew over the CMap that it embeds, and so with that text; PDF/A-2
      // keeps the map as it stands.
      EXPECT_EQ(Letters(), target == ePDFA1b ? "ABC" : "AB");
      if (target == ePDFA1b) {
        EXPECT_THAT(Objects(),
                    AllOf(Not(HasSubstr("usecmap")), HasSubstr("<0020> <007E> 1\n"), HasSubstr("<E000> <E00")));
      } else {
        // The dictionary names the CMap that the program uses, which some readers take from there alone.
        EXPECT_TRUE(LooksAsTheInputInMuPdf());
        EXPECT_THAT(Objects(), AllOf(HasSubstr("/UniGB-UCS2-H usecmap"), Not(HasSubstr("/Other"))));
      }
    });
  }
}

// A CMap whose UseCMap leads back to itself gives readers nothing to build on, and validators give up on it. It is
// written anew without the loop, also for PDF/A-1, which keeps other embedded CMaps that it builds on, and so is a
// ToUnicode map of such a UseCMap. One that only uses Identity-H has its two-byte codes, which the ToUnicode map names
// at every level.
TEST_F(FontConversion, AnEmbeddedCMapThatOnlyUsesAnotherOneKeepsItsCodesAndText) {
  const std::string cff = CIDKeyedCFF(kType1);
  ASSERT_FALSE(cff.empty());
  const std::string collection = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  const std::string codeSpace = "1 begincodespacerange <0000> <FFFF> endcodespacerange ";
  struct Row {
    const char* name;
    bool encodingUsesItself;
    bool toUnicodeUsesItself;
  };
  for (const Row& row :
       {Row{"itself", true, false}, Row{"Identity-H", false, false}, Row{"ToUnicode itself", false, true}}) {
    SCOPED_TRACE(row.name);
    pdf = Support::CPdfBuilder();
    const std::string cmap = pdf.Reserve();
    const std::string entries = row.encodingUsesItself ? "/UseCMap " + cmap : "";
    const std::string program = row.encodingUsesItself ? codeSpace + "1 begincidrange <0000> <FFFF> 0 endcidrange "
                                                       : "/Identity-H usecmap " + codeSpace;
    pdf.Set(cmap, Support::CPdfBuilder::Stream(
                      "/Type/CMap/CMapName/Child" + entries + collection,
                      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry "
                      "(Adobe) /Ordering (Identity) /Supplement 0 >> def /CMapName /Child def " +
                          program + "endcmap CMapName currentdict /CMap defineresource pop end end"));
    const std::string descendant =
        pdf.Add("<</Type/Font/Subtype/CIDFontType0/BaseFont/Sample/DW 600" + collection +
                DescriptorWith(kSymbolic, "FontFile3", "/Subtype/CIDFontType0C", cff) + ">>");
    const std::string toUnicode = pdf.Reserve();
    pdf.Set(toUnicode, Support::CPdfBuilder::Stream(
                           row.toUnicodeUsesItself ? "/UseCMap " + toUnicode : "",
                           "/CIDInit /ProcSet findresource begin 12 dict begin begincmap " + codeSpace +
                               "1 beginbfrange <0024> <0026> <0041> endbfrange endcmap CMapName currentdict /CMap "
                               "defineresource pop end end"));
    Show("/Subtype/Type0/BaseFont/Sample/Encoding " + cmap + "/ToUnicode " + toUnicode + "/DescendantFonts[" +
             descendant + "]",
         "<002400250026>");
    ConvertAtEachTarget([&] {
      if (row.encodingUsesItself || row.toUnicodeUsesItself) {
        EXPECT_THAT(Objects(), Not(HasSubstr("/UseCMap")));
      }
      // Poppler sets the glyphs apart where the CMap is kept, in the input too.
      EXPECT_THAT(Support::ExtractText(output), ContainsRegex("A ?B ?C"));
    });
  }
}

// Codes of three and four bytes, as a CMap of UTF-8 has them, keep their glyphs and text beside the one-byte codes; the
// written CMap cannot hold them, so the text goes by CID, with word spacing kept where the one-byte space had it.
TEST_F(FontConversion, CodesOfThreeAndFourBytesInAnEmbeddedCMapKeepTheirGlyphs) {
  for (const auto& [writingMode, nextLine] : {std::pair("", "0 -30"), std::pair("/WMode 1 def ", "30 0")}) {
    SCOPED_TRACE(writingMode);
    pdf = Support::CPdfBuilder();
    const auto cmap = [&](const std::string& dictionary, const std::string& body) {
      return CMap(dictionary,
                  "3 begincodespacerange <00> <7F> <E08080> <EFBFBF> <F0808080> <F7BFBFBF> "
                  "endcodespacerange " +
                      body);
    };
    const std::string collection = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
    Show("/Subtype/Type0/BaseFont/Sample/Encoding " +
             cmap("/Type/CMap/CMapName/Utf8" + collection,
                  std::string("/CMapName /Utf8 def ") + writingMode +
                      "2 begincidchar <20> 3 <41> 36 endcidchar "
                      "2 begincidrange <E38081> <E38082> 37 <F0A8A780> <F0A8A780> 39 endcidrange") +
             "/ToUnicode " +
             cmap("",
                  "5 beginbfchar <20> <0020> <41> <0041> <E38081> <0042> <E38082> <0043> <F0A8A780> <0044> "
                  "endbfchar") +
             "/DescendantFonts[" +
             pdf.Add("<</Type/Font/Subtype/CIDFontType2/BaseFont/Sample/DW 600/CIDToGIDMap/Identity" + collection +
                     Descriptor(kSymbolic, "FontFile2", kTrueType) + ">>") +
             "]",
         "<41E3808120E38082F0A8A780> Tj 20 Tw " + std::string(nextLine) + " Td <41E3808120E38082F0A8A780>");
    ConvertAtEachTarget([&] {
      EXPECT_EQ(Letters(), "ABCDABCD");
      EXPECT_THAT(Objects(), HasSubstr(*writingMode ? "/Identity-V" : "/Identity-H"));
      ExpectSameLook();
    });
  }
}

// Under Identity a CID has one text, so codes of three and four bytes that share a CID but not a text take CIDs of
// their own, with the same glyph: a CIDToGIDMap leads them to it, or the CFF program gets a copy, also a name-keyed one
// and one inside an OpenType program (which poppler does not draw in a CIDFontType0, so MuPDF judges its look).
TEST_F(FontConversion, CodesOfThreeAndFourBytesThatShareACIDKeepTheirTexts) {
  const std::string cff = CIDKeyedCFF(kType1);
  const std::string nameKeyed = ConvertedToCFF(kType1, TKeying::ByName);
  ASSERT_FALSE(cff.empty() || nameKeyed.empty());
  const std::string openType = Support::OutputOf("/usr/bin/python3 -", R"(
import io, sys
from fontTools.ttLib import TTFont
from fontTools import subset
font = TTFont('/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc', fontNumber=0)
subsetter = subset.Subsetter()
subsetter.populate(glyphs=['cid00036', 'cid00037'])
subsetter.subset(font)
out = io.BytesIO(); font.save(out); sys.stdout.buffer.write(out.getvalue())
)");
  ASSERT_TRUE(openType.starts_with("OTTO"));
  const std::string collection = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  // CIDs 36 and 37 show each other's glyphs.
  std::string swapped(2 * 38, '\0');
  swapped[2 * 36 + 1] = 37;
  swapped[2 * 37 + 1] = 36;
  const std::function<std::string()> descendants[] = {
      [&] { return "/Subtype/CIDFontType2/CIDToGIDMap/Identity" + Descriptor(kSymbolic, "FontFile2", kTrueType); },
      [&] {
        return "/Subtype/CIDFontType2/CIDToGIDMap " + pdf.AddStream("", swapped) +
               Descriptor(kSymbolic, "FontFile2", kTrueType);
      },
      [&] { return "/Subtype/CIDFontType0" + DescriptorWith(kSymbolic, "FontFile3", "/Subtype/CIDFontType0C", cff); },
      [&] { return "/Subtype/CIDFontType0" + DescriptorWith(kSymbolic, "FontFile3", "/Subtype/Type1C", nameKeyed); },
      [&] { return "/Subtype/CIDFontType0" + DescriptorWith(kSymbolic, "FontFile3", "/Subtype/OpenType", openType); },
  };
  for (const auto& descendant : descendants) {
    const bool isOpenType = &descendant == &descendants[std::size(descendants) - 1];
    SCOPED_TRACE(isOpenType ? "OpenType" : "");
    pdf = Support::CPdfBuilder();
    const auto cmap = [&](const std::string& dictionary, const std::string& body) {
      return CMap(dictionary,
                  "3 begincodespacerange <00> <7F> <E08080> <EFBFBF> <F0808080> <F7BFBFBF> endcodespacerange " + body);
    };
    Show("/Subtype/Type0/BaseFont/Sample/Encoding " +
             cmap("/Type/CMap/CMapName/Utf8" + collection,
                  "/CMapName /Utf8 def 1 begincidchar <41> 36 endcidchar "
                  "3 begincidrange <E38081> <E38081> 37 <E38082> <E38082> 37 <F0A8A780> <F0A8A780> 37 endcidrange") +
             "/ToUnicode " +
             cmap("", "4 beginbfchar <41> <0041> <E38081> <0042> <E38082> <0043> <F0A8A780> <0044> endbfchar") +
             "/DescendantFonts[" + pdf.Add("<</Type/Font/BaseFont/Sample/DW 600" + collection + descendant() + ">>") +
             "]",
         "<41E38081E38082F0A8A780E38081>");
    if (!isOpenType) {
      ExpectFaithful("ABCDB");
      continue;
    }
    ConvertAtEachTarget([&] {
      EXPECT_EQ(Letters(), "ABCDB");
      EXPECT_TRUE(LooksAsTheInputInMuPdf());
    });
  }
}

// A code that shares a CID takes to its own CID the letters that the map gave its ligature ("ffl"), as readers took
// them, and not the ligature character that reading them made of them.
TEST_F(FontConversion, ACodeThatSharesACIDKeepsTheLettersOfItsLigature) {
  ShowByLongCodes(
      "1 begincidchar <41> 36 endcidchar 2 begincidrange <E38081> <E38081> 37 <E38082> <E38082> 37 endcidrange",
      "3 beginbfchar <41> <0041> <E38081> <00660066006C> <E38082> <0042> endbfchar", kSymbolic,
      "<41E38081E38082E38081>");
  ExpectFaithful("AfflBffl");
}

// Where an installed font takes the place of one that is not embedded, the CIDs that codes sharing a CID take show the
// glyph that it gives that CID: each code keeps its text, and the look is that of the same codes with one text. A
// TrueType program is led there by the CIDToGIDMap, a CID-keyed CFF program (a face of Noto CJK) gets a copy.
TEST_F(FontConversion, CodesThatShareACIDOfAnInstalledFontKeepTheirTextsAndItsGlyph) {
  struct Row {
    const char* name;
    const char* ordering;
    const char* descendant;
    TConversionResult result;
  };
  for (const Row& row : {Row{"LiberationSans", "Identity", "/Subtype/CIDFontType2/CIDToGIDMap/Identity",
                             TConversionResult::ConversionErrors},
                         Row{"KozMinPr6N-Regular", "Japan1", "/Subtype/CIDFontType0", TConversionResult::Success}}) {
    SCOPED_TRACE(row.name);
    const std::string collection =
        "/CIDSystemInfo<</Registry(Adobe)/Ordering(" + std::string(row.ordering) + ")/Supplement 0>>";
    const auto cmap = [&](const std::string& dictionary, const std::string& body) {
      return CMap(dictionary,
                  "3 begincodespacerange <00> <7F> <E08080> <EFBFBF> <F0808080> <F7BFBFBF> endcodespacerange " + body);
    };
    std::vector<Support::PageImage> looks;
    for (const auto& [texts, letters] :
         {std::pair("<0042> <E38082> <0043>", "ABCDB"), {"<0044> <E38082> <0044>", "ADDDD"}}) {
      SCOPED_TRACE(letters);
      pdf = Support::CPdfBuilder();
      Show("/Subtype/Type0/BaseFont/" + std::string(row.name) + "/Encoding " +
               cmap("/Type/CMap/CMapName/Utf8" + collection,
                    "/CMapName /Utf8 def 1 begincidchar <41> 36 endcidchar "
                    "3 begincidrange <E38081> <E38081> 37 <E38082> <E38082> 37 <F0A8A780> <F0A8A780> 37 endcidrange") +
               "/ToUnicode " +
               cmap("", "4 beginbfchar <41> <0041> <E38081> " + std::string(texts) + " <F0A8A780> <0044> endbfchar") +
               "/DescendantFonts[" +
               pdf.Add("<</Type/Font/BaseFont/" + std::string(row.name) + "/DW 600" + collection + row.descendant +
                       Descriptor(kSymbolic) + ">>") +
               "]",
           "<41E38081E38082F0A8A780E38081>");
      for (const TPDFCompliance target : kTargets) {
        SCOPED_TRACE(target);
        ASSERT_EQ(Convert(target), row.result) << log;
        EXPECT_EQ(Letters(), letters);
      }
      looks.push_back(Support::RenderWithPoppler(output, 1, 200));
    }
    EXPECT_TRUE(Support::LookAlike(looks[0], looks[1]));
  }
}

// In vertical text the new CIDs take the W2 metrics of the CID whose glyph they show, so that each code keeps its text
// and its place.
TEST_F(FontConversion, CodesThatShareACIDInVerticalTextKeepTheirTextsAndMetrics) {
  const std::string collection = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  const auto cmap = [&](const std::string& dictionary, const std::string& body) {
    return CMap(dictionary,
                "3 begincodespacerange <00> <7F> <E08080> <EFBFBF> <F0808080> <F7BFBFBF> endcodespacerange " + body);
  };
  Show(
      "/Subtype/Type0/BaseFont/Sample/Encoding " +
          cmap("/Type/CMap/CMapName/Utf8" + collection,
               "/CMapName /Utf8 def /WMode 1 def 1 begincidchar <41> 36 endcidchar "
               "3 begincidrange <E38081> <E38081> 37 <E38082> <E38082> 37 <F0A8A780> <F0A8A780> 37 endcidrange") +
          "/ToUnicode " +
          cmap("", "4 beginbfchar <41> <0041> <E38081> <0042> <E38082> <0043> <F0A8A780> <0044> endbfchar") +
          "/DescendantFonts[" +
          pdf.Add("<</Type/Font/BaseFont/Sample/DW 600/W2[36 37 -900 300 800]" + collection +
                  "/Subtype/CIDFontType2/CIDToGIDMap/Identity" + Descriptor(kSymbolic, "FontFile2", kTrueType) + ">>") +
          "]",
      "<41E38081E38082F0A8A780E38081>");
  ExpectFaithful("ABCDB", [&] {
    const std::string objects = Objects();
    EXPECT_THAT(objects, HasSubstr("/Identity-V"));
    // CIDs 36 and 37, and the two that the codes of C and D take.
    const std::regex metrics(R"(\[\s*-900\s+300\s+800\s*\])");
    EXPECT_EQ(std::distance(std::sregex_iterator(objects.begin(), objects.end(), metrics), std::sregex_iterator()), 4)
        << objects;
  });
}

// A CFF program gives a glyph its second code in a supplement, which some readers pass over.
TEST_F(FontConversion, CodesThatShareTheGlyphOfACFFProgramAreNamed) {
  const std::string cff = CFFWithEncoding(kType1, {{65, "A"}, {66, "B"}, {200, "A"}});
  ASSERT_FALSE(cff.empty());
  Show("/Subtype/Type1/BaseFont/Sample" + Widths(600) + DescriptorWith(kSymbolic, "FontFile3", "/Subtype/Type1C", cff),
       "(AB\\310)");
  ExpectFaithful("ABA", [&] {
    std::string objects = Objects();
    std::erase_if(objects, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    EXPECT_THAT(objects, HasSubstr("200/A"));
  });
}

// The OpenType program with its CFF outlines under the tag of CFF2 outlines, which are not read: a program without
// outlines of a known kind.
std::string WithCFF2Tag(std::string font) {
  const auto byteAt = [&](size_t at) { return static_cast<uint8_t>(font[at]); };
  const int tables = byteAt(4) << 8 | byteAt(5);
  for (int table = 0; table < tables; ++table) {
    const size_t at = 12 + 16 * table;
    if (font.compare(at, 4, "CFF ") == 0) font[at + 3] = '2';
  }
  return font;
}

// A FontFile3 program that is not of the kind its Subtype names is written anew, a damaged one, or one whose outlines
// are of a kind that is not read, is replaced by an installed font, and a CIDFont program, which no simple font can
// use, leaves the output short of conformance.
TEST_F(FontConversion, FontFile3ProgramsThatAreNotWhatTheySayAreRepairedReplacedOrRefused) {
  const std::string cff = CFFWithEncoding(kType1, {{65, "A"}, {66, "B"}, {67, "C"}});
  ASSERT_FALSE(cff.empty());
  const struct {
    const char* name;
    std::string program;
    const char* subtype;
    TConversionResult result;
  } kCases[] = {
      {"OpenType program", Support::ReadFile(kOpenType), "Type1C", TConversionResult::Success},
      {"Subtype of a CIDFont program", cff, "CIDFontType0C", TConversionResult::Success},
      {"cut short", cff.substr(0, cff.size() / 2), "Type1C", TConversionResult::ConversionErrors},
      {"CFF2 outlines", WithCFF2Tag(Support::ReadFile(kOpenType)), "OpenType", TConversionResult::ConversionErrors},
      {"CIDFont program", CIDKeyedCFF(kType1), "Type1C", TConversionResult::PostAnalysisFailed},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type1/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(600) + "/FontDescriptor " +
             pdf.Add("<</Type/FontDescriptor/FontName/Sample/FontBBox[0 -300 600 900]/ItalicAngle 0/Ascent 900"
                     "/Descent -300/CapHeight 700/StemV 80/Flags 32/FontFile3 " +
                     pdf.AddStream("/Subtype/" + std::string(test.subtype), test.program) + ">>"),
         "(ABC)");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      ASSERT_EQ(Convert(target), test.result) << log;
      if (test.result == TConversionResult::PostAnalysisFailed) continue;
      EXPECT_EQ(Letters(), "ABC");
      if (test.result == TConversionResult::Success) ExpectSameLook();
    }
  }
}

// The font as the one face of a collection: each table's offset moves past the collection's header.
std::string AsCollection(std::string font) {
  constexpr uint32_t kHeaderLength = 16;
  const auto bigEndian = [](uint32_t value) {
    return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                       static_cast<char>(value)};
  };
  const auto byteAt = [&](size_t at) { return static_cast<uint8_t>(font[at]); };
  const int tables = byteAt(4) << 8 | byteAt(5);
  for (int table = 0; table < tables; ++table) {
    const size_t at = 12 + 16 * table + 8;
    const uint32_t offset = byteAt(at) << 24 | byteAt(at + 1) << 16 | byteAt(at + 2) << 8 | byteAt(at + 3);
    font.replace(at, 4, bigEndian(offset + kHeaderLength));
  }
  return "ttcf" + bigEndian(0x00010000) + bigEndian(1) + bigEndian(kHeaderLength) + font;
}

// ISO 32000-1, table 126: a font file holds one TrueType or OpenType font. Readers draw the first face of a
// collection, which veraPDF takes for no font (ISO 19005-2, 6.2.11.4.1), so that face is written on its own.
TEST_F(FontConversion, FontCollectionIsWrittenAsItsFace) {
  const struct {
    const char* path;
    std::string font, file, face;
  } rows[] = {
      // A subset, which is otherwise kept as it is.
      {kTrueType, "/Subtype/TrueType/BaseFont/ABCDEF+Sample", "/FontFile2", "glyf"},
      {kOpenType, "/Subtype/Type1/BaseFont/Sample", "/FontFile3", "OTTO"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    pdf = Support::CPdfBuilder();
    const std::string program = AsCollection(Support::ReadFile(row.path));
    const std::string file =
        row.file == "/FontFile2" ? "/Length1 " + std::to_string(program.size()) : "/Subtype/OpenType";
    Show(row.font + "/Encoding/WinAnsiEncoding" + Widths(600) + "/FontDescriptor " +
             pdf.Add("<</Type/FontDescriptor/FontName/ABCDEF+Sample/FontBBox[0 -300 600 900]/ItalicAngle 0/Ascent 900"
                     "/Descent -300/CapHeight 700/StemV 80/Flags 32" +
                     row.file + " " + pdf.AddStream(file, program) + ">>"),
         "(ABC)");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b, ePDFA3b}) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      ExpectSameLook();
      EXPECT_EQ(Letters(), "ABC");
      EXPECT_THAT(Objects(), Not(HasSubstr("ttcf")));
      if (target != ePDFA1b) {
        EXPECT_THAT(Objects(), HasSubstr(row.face));
      }
    }
  }
}

// The name "mine" keeps the font from a Differences encoding, so that it is written as a composite font.
TEST_F(FontConversion, CodeZeroOfASimpleFontWrittenAsCompositeMovesWithItsText) {
  Show("/Subtype/TrueType/BaseFont/Sample/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[0/A/mine]>>" +
           Widths(600) + Descriptor(kNonsymbolic, "FontFile2", kTrueType) + ToUnicode("<00> <01> <0041>"),
       "<0001>");
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  EXPECT_THAT(Fonts(), HasSubstr("CID TrueType"));
  EXPECT_EQ(Letters(), "AB");
  ExpectSameLook();
  EXPECT_THAT(Objects(), HasSubstr("<0201> Tj"));
}

TEST_F(FontConversion, CIDToGIDMapOfACFFFontMovesIntoItsProgram) {
  const std::string map = pdf.AddStream("", std::string("\0\0\0\x24\0\x23\0\x22", 8));
  Show(Type0("Identity-H", "Identity",
             "/Subtype/CIDFontType2/BaseFont/Sample/DW 600/CIDToGIDMap " + map +
                 Descriptor(kSymbolic, "FontFile3", kOpenType)) +
           ToUnicode("<0001> <0003> <0078>"),
       "<000100020003>");
  ExpectFaithful("xyz",
                 [&] { EXPECT_THAT(Objects(), AllOf(HasSubstr("/CIDFontType0C"), Not(HasSubstr("/CIDToGIDMap")))); });
}

// ISO 32000-1, table 121 requires the Encoding of a Type 0 font. Without one poppler shows nothing and MuPDF the codes
// read as single bytes in a font of its own; the font written anew from its program says Identity-H, and the
// conversion says that the input is damaged.
TEST_F(FontConversion, RebuiltType0FontWithoutEncodingGetsIdentityH) {
  const auto make = [&](const std::string& encoding) {
    pdf = Support::CPdfBuilder();
    const std::string map = pdf.AddStream("", std::string("\0\0\0\x24\0\x23\0\x22", 8));
    Show("/Subtype/Type0/BaseFont/Sample" + encoding + "/DescendantFonts[" +
             pdf.Add("<</Type/Font/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                     "/Subtype/CIDFontType2/BaseFont/Sample/DW 600/CIDToGIDMap " +
                     map + Descriptor(kSymbolic, "FontFile3", kOpenType) + ">>") +
             "]" + ToUnicode("<0001> <0003> <0078>"),
         "<000100020003>");
    return pdf.Build();
  };
  const std::string named = make("/Encoding/Identity-H");
  make("");
  for (const TPDFCompliance target : kTargets) {
    SCOPED_TRACE(target);
    ASSERT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
    EXPECT_THAT(log, HasSubstr("* Corrupt: The key Encoding is required but missing. (font 'Sample')"));
    EXPECT_THAT(Objects(), AllOf(HasSubstr("/CIDFontType0C"), HasSubstr("/Encoding /Identity-H")));
    EXPECT_EQ(Letters(), "xyz");
    EXPECT_TRUE(
        Support::LookAlike(Support::RenderWithPoppler(named, 1, 200), Support::RenderWithPoppler(output, 1, 200)));
  }
}

// So does a copied one whose Encoding is missing, leads to no object or is of no CMap's type, each said as such.
TEST_F(FontConversion, CopiedType0FontWithoutCMapGetsIdentityH) {
  const auto make = [&](const std::string& encoding, const std::string& width = "600") {
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type0/BaseFont/Sample" + encoding + "/DescendantFonts[" +
             pdf.Add("<</Type/Font/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                     "/Subtype/CIDFontType2/BaseFont/Sample/DW " +
                     width + "/CIDToGIDMap/Identity" + Descriptor(kSymbolic, "FontFile2", kTrueType) + ">>") +
             "]" + ToUnicode("<0024> <0026> <0041>"),
         "<002400250026>");
    return pdf.Build();
  };
  const std::string named = make("/Encoding/Identity-H");
  const std::string missing = "* Corrupt: The key Encoding is required but missing. (font 'Sample')";
  const std::string mistyped =
      "* Corrupt: The value of the key Encoding must be of type name or stream. (font 'Sample')";
  const std::pair<std::string, std::string> cases[] = {
      {"", missing},
      {"/Encoding 999 0 R", missing},
      {"/Encoding 5", mistyped},
      {"/Encoding[]", mistyped},
      {"/Encoding(Identity-H)", mistyped},
  };
  for (const auto& [encoding, line] : cases) {
    make(encoding);
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(encoding + " " + std::to_string(target));
      ASSERT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
      EXPECT_THAT(log, HasSubstr(line));
      EXPECT_THAT(Objects(), HasSubstr("/Encoding /Identity-H"));
      EXPECT_EQ(Letters(), "ABC");
      EXPECT_TRUE(
          Support::LookAlike(Support::RenderWithPoppler(named, 1, 200), Support::RenderWithPoppler(output, 1, 200)));
    }
    // Its widths are held to the program under that map too, so that widths that disagree are mended.
    make(encoding, "900");
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(encoding + " with other widths " + std::to_string(target));
      EXPECT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
    }
  }
}

// An Encoding that is a plain dictionary is read as an empty CMap, which maps no code: the text is damaged, and the
// output's Encoding is that CMap, written as a stream, whether the font is copied with its program, written anew from
// it, has none, shows invisible text or shows no code.
TEST_F(FontConversion, AType0FontWhoseEncodingIsADictionaryIsWrittenWithTheCMapItIsReadAs) {
  const struct {
    const char* name;
    std::string key;
    const char* path;
    bool isMapped;
    std::string text;
  } cases[] = {
      {"copied", "FontFile2", kTrueType, false, "<002400250026>"},
      {"written anew", "FontFile3", kOpenType, true, "<000100020003>"},
      {"without program", "", nullptr, false, "<002400250026>"},
      {"invisible", "", nullptr, false, "3 Tr <002400250026>"},
      {"showing nothing", "FontFile2", kTrueType, false, "<>"},
  };
  for (const auto& test : cases) {
    pdf = Support::CPdfBuilder();
    const std::string map = test.isMapped ? pdf.AddStream("", std::string("\0\0\0\x24\0\x23\0\x22", 8)) : "/Identity";
    Show("/Subtype/Type0/BaseFont/Sample/Encoding<</Type/Encoding/Differences[36/A]>>/DescendantFonts[" +
             pdf.Add("<</Type/Font/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                     "/Subtype/CIDFontType2/BaseFont/LiberationMono/DW 600/CIDToGIDMap " +
                     map + Descriptor(kSymbolic, test.key, test.path) + ">>") +
             "]",
         test.text);
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(std::string(test.name) + " " + std::to_string(target));
      ASSERT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
      EXPECT_THAT(log, HasSubstr("* Corrupt: The value of the key Encoding must be of type name or stream."));
      const std::string objects = Objects();
      EXPECT_THAT(objects, AllOf(Not(HasSubstr("/Differences")), HasSubstr("/CMapName /Unknown")));
    }
  }
}

// ISO 32000-1, table 121: a Type 0 font has its glyphs and widths from the one CIDFont of DescendantFonts. Without a
// usable one readers show its text as nothing, or as codes of one byte in a font of their own, and the output draws the
// glyphs of a substitute upon each other, as the font gives them no widths: the input is damaged, and the conversion
// says so. Readers take the first element of the array, as the conversion does.
TEST_F(FontConversion, AType0FontWithoutAUsableDescendantIsReportedAsDamaged) {
  const std::string missing = "* Corrupt: The key DescendantFonts is required but missing. (font 'Sample')";
  const std::string mistyped =
      "* Corrupt: The value of the key DescendantFonts must be of type array of a CIDFont. (font 'Sample')";
  const auto descendant = [&](const std::string& subtype) {
    return pdf.Add("<</Type/Font/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 2>>/Subtype/" + subtype +
                   "/BaseFont/Sample/DW 600/CIDToGIDMap/Identity" + Descriptor(kSymbolic, "FontFile2", kTrueType) +
                   ">>");
  };
  const std::function<std::string()> cases[] = {
      [] { return std::string(); },
      [] { return std::string("/DescendantFonts 999 0 R"); },
      [] { return std::string("/DescendantFonts[]"); },
      [] { return std::string("/DescendantFonts[null]"); },
      [] { return std::string("/DescendantFonts/Sample"); },
      [&] { return "/DescendantFonts " + descendant("CIDFontType2"); },
      [] { return std::string("/DescendantFonts[999 0 R]"); },
      [&] { return "/DescendantFonts[null " + descendant("CIDFontType2") + "]"; },
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    pdf = Support::CPdfBuilder();
    const std::string entry = cases[i]();
    SCOPED_TRACE(entry);
    Show("/Subtype/Type0/BaseFont/Sample/Encoding/UniJIS-UCS2-H" + entry + ToUnicode("<0041> <0043> <0041>"),
         "<004100420043>");
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
      EXPECT_THAT(log, HasSubstr(i < 2 ? missing : mistyped));
    }
  }

  // The same font with its CIDFont converts as it stands.
  pdf = Support::CPdfBuilder();
  Show("/Subtype/Type0/BaseFont/Sample/Encoding/UniJIS-UCS2-H/DescendantFonts[" + descendant("CIDFontType2") + "]" +
           ToUnicode("<0041> <0043> <0041>"),
       "<004100420043>");
  EXPECT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  EXPECT_THAT(log, Not(HasSubstr("DescendantFonts")));
}

// ISO 32000-1, 9.7.6.1: a composite font names Type0. One that names a simple font is read by its DescendantFonts, as
// the output shows it; readers take it as that simple font and show its codes one byte at a time: the input is
// damaged, and the conversion says so. (One that names no kind readers read by its DescendantFonts too: see
// FontWithoutAUsableSubtypeIsWrittenAsTheKindItIsReadAs.)
TEST_F(FontConversion, AType0FontOfAnotherSubtypeIsReportedAsDamaged) {
  const auto descendant = [&] {
    return "[<</Type/Font/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/Subtype/CIDFontType2"
           "/BaseFont/Sample/DW 600/CIDToGIDMap/Identity" +
           Descriptor(kSymbolic, "FontFile2", kTrueType) + ">>]";
  };
  const struct {
    std::string subtype, message;
  } cases[] = {
      {"/Subtype/TrueType", "* Corrupt: The value of the key Subtype is TrueType but must be Type0. (font 'Sample')"},
      {"/Subtype/Type1", "* Corrupt: The value of the key Subtype is Type1 but must be Type0. (font 'Sample')"},
      {"/Subtype/Type3", "* Corrupt: The value of the key Subtype is Type3 but must be Type0. (font 'Sample')"},
      {"/Subtype/MMType1", "* Corrupt: The value of the key Subtype is MMType1 but must be Type0. (font 'Sample')"},
  };
  for (const auto& [subtype, message] : cases) {
    SCOPED_TRACE(subtype);
    pdf = Support::CPdfBuilder();
    Show(subtype + "/BaseFont/Sample/Encoding/Identity-H/DescendantFonts" + descendant() +
             ToUnicode("<0041> <0043> <0041>"),
         "<004100420043>");
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
      EXPECT_THAT(log, HasSubstr(message));
    }
  }
  // Named Type0, it converts as it stands.
  pdf = Support::CPdfBuilder();
  Show("/Subtype/Type0/BaseFont/Sample/Encoding/Identity-H/DescendantFonts" + descendant() +
           ToUnicode("<0041> <0043> <0041>"),
       "<004100420043>");
  EXPECT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  EXPECT_THAT(log, Not(HasSubstr("Subtype")));
}

// The program keeps CID 0 for .notdef: the w of CID 0 moves to a CID of its own.
TEST_F(FontConversion, CIDZeroOfACFFFontKeepsItsGlyph) {
  const std::string map = pdf.AddStream("", std::string("\0\x25\0\x24\0\x23\0\x22", 8));
  Show(Type0("Identity-H", "Identity",
             "/Subtype/CIDFontType2/BaseFont/Sample/DW 600/CIDToGIDMap " + map +
                 Descriptor(kSymbolic, "FontFile3", kOpenType)) +
           ToUnicode("<0000> <0003> <0077>"),
       "<0000000100020003>");
  ExpectFaithful("wxyz");
}

// A code of three bytes may select CID 0, whose glyph then moves to a CID of its own, as that of a code of two bytes
// does; the font writes its codes by CID.
TEST_F(FontConversion, CIDZeroOfACodeOfThreeBytesKeepsItsGlyph) {
  const std::string collection = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  const auto cmap = [&](const std::string& dictionary, const std::string& body) {
    return CMap(dictionary, "2 begincodespacerange <00> <7F> <E08080> <EFBFBF> endcodespacerange " + body);
  };
  const std::string map = pdf.AddStream("", std::string("\0\x25\0\x24", 4));
  Show("/Subtype/Type0/BaseFont/Sample/Encoding " +
           cmap("/Type/CMap/CMapName/Utf8" + collection,
                "/CMapName /Utf8 def 2 begincidchar <41> 1 <E38081> 0 endcidchar") +
           "/ToUnicode " + cmap("", "2 beginbfchar <41> <0078> <E38081> <0077> endbfchar") + "/DescendantFonts[" +
           pdf.Add("<</Type/Font/Subtype/CIDFontType2/BaseFont/Sample/DW 600/CIDToGIDMap " + map + collection +
                   Descriptor(kSymbolic, "FontFile2", kTrueType) + ">>") +
           "]",
       "<E3808141E38081>");
  ExpectFaithful("wxw");
}

// The tables have no CMap of codes longer than two bytes: read as Identity-H, "日本" would show other characters, and
// a font with a program of its own would show them without a word. The text goes, and the conversion says so.
TEST_F(FontConversion, TextInACMapThatTheTablesLackIsRemovedWithAnEvent) {
  for (const bool hasProgram : {true, false}) {
    SCOPED_TRACE(hasProgram);
    pdf = Support::CPdfBuilder();
    const std::string descendant = hasProgram ? "/Subtype/CIDFontType2/BaseFont/Sample/CIDToGIDMap/Identity" +
                                                    Descriptor(kSymbolic, "FontFile2", kTrueType)
                                              : "/Subtype/CIDFontType0/BaseFont/Ryumin-Light" + Descriptor(kSymbolic);
    Show(Type0("UniJIS-UTF8-H", "Japan1", descendant), "<E697A5E69CAC>");
    for (const TPDFCompliance target : kTargets) {
      ASSERT_EQ(Convert(target), TConversionResult::ConversionErrors) << target;
      EXPECT_THAT(log, HasSubstr("Remove invalid string in text-showing operator with font '"));
      EXPECT_EQ(Letters(), "");
    }
  }
}

// The identity CMap that Adobe names for a collection and a supplement, up to the last one of the collection, is read
// as Identity-H over a CIDFont of that collection, as readers that hold it read it, and its text stays.
TEST_F(FontConversion, AnEncodingNamedLikeNoCMapIsReadAsIdentityH) {
  const std::pair<const char*, const char*> cases[] = {
      {"Adobe-Japan1-2", "Japan1"}, {"Adobe-Japan1-7", "Japan1"}, {"Adobe-GB1-5", "GB1"}, {"Adobe-CNS1-7", "CNS1"},
      {"Adobe-Korea1-2", "Korea1"}, {"Adobe-Korea1-0", "Korea1"}, {"Adobe-KR-9", "KR"},
  };
  for (const auto& [cmap, ordering] : cases) {
    SCOPED_TRACE(cmap);
    pdf = Support::CPdfBuilder();
    Show(Type0(cmap, ordering,
               "/Subtype/CIDFontType2/BaseFont/Sample/CIDToGIDMap/Identity" +
                   Descriptor(kSymbolic, "FontFile2", kTrueType)),
         "<002400250026>");
    ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_THAT(log, Not(HasSubstr("Corrupt"))); });
  }
}

// ISO 19005-2, 6.2.11.3.3 and ISO 19005-1, 6.3.3.3 allow no CMap by name beyond those of ISO 32000-1, table 118. Under
// a name that neither is one nor ends as one does, poppler shows nothing and MuPDF the codes in a font of its own; the
// output reads it as Identity-H, which shows the program's glyphs, and the conversion says that the input is damaged.
TEST_F(FontConversion, AnEncodingNamedLikeNoCMapThatReadersHoldIsReportedAsDamage) {
  const auto make = [&](const std::string& cmap, const std::string& ordering) {
    pdf = Support::CPdfBuilder();
    Show(Type0(cmap, ordering,
               "/Subtype/CIDFontType2/BaseFont/Sample/CIDToGIDMap/Identity" +
                   Descriptor(kSymbolic, "FontFile2", kTrueType)) +
             ToUnicode("<0024> <0026> <0041>"),
         "<002400250026>");
    return pdf.Build();
  };
  const std::string named = make("Identity-H", "Identity");
  const std::pair<const char*, const char*> cases[] = {
      {"Bogus-X", "Identity"},
      {"Identity-h", "Identity"},
      {"Identity-V#20", "Identity"},
      {"Adobe-Japan1-2", "GB1"},
      {"Adobe-Japan1-", "Japan1"},
      {"Adobe-Japan1-2x", "Japan1"},
      {"Adobe-Identity-0", "Identity"},
      {"Adobe-Japan1-8", "Japan1"},
      {"Adobe-Japan1-02", "Japan1"},
      {"Adobe-GB1-6", "GB1"},
      {"Adobe-CNS1-8", "CNS1"},
      {"Adobe-Korea1-3", "Korea1"},
      {"Adobe-KR-10", "KR"},
      {"Adobe-Japan2-0", "Japan2"},
  };
  for (const auto& [cmap, ordering] : cases) {
    make(cmap, ordering);
    const std::string name = std::string(cmap) == "Identity-V#20" ? "Identity-V " : cmap;
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(std::string(cmap) + " " + ordering + " " + std::to_string(target));
      ASSERT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
      EXPECT_THAT(log, HasSubstr("* Corrupt: The value of the key Encoding is " + name +
                                 " but must be a predefined CMap. (font 'Sample')"));
      EXPECT_THAT(Objects(), Not(HasSubstr(std::string("/Encoding /") + cmap)));
      EXPECT_EQ(Letters(), "ABC");
      EXPECT_TRUE(
          Support::LookAlike(Support::RenderWithPoppler(named, 1, 200), Support::RenderWithPoppler(output, 1, 200)));
    }
  }
}

// A code that the predefined CMap gives no CID (Hangul in a Japanese CMap) is removed, and the conversion says so; what
// stays has a CID in the output's encoding, so that the output is sound, with the CMap embedded or not.
TEST_F(FontConversion, ACodeWithoutCIDInAPredefinedCMapIsRemovedWithAnEvent) {
  for (const char* cmap : {"UniJIS-UTF16-V", "UniJIS-UTF16-H"}) {
    for (const bool hasProgram : {true, false}) {
      SCOPED_TRACE(testing::Message() << cmap << ' ' << hasProgram);
      pdf = Support::CPdfBuilder();
      const std::string descendant = hasProgram ? "/Subtype/CIDFontType2/BaseFont/Sample/CIDToGIDMap/Identity" +
                                                      Descriptor(kSymbolic, "FontFile2", kTrueType)
                                                : "/Subtype/CIDFontType0/BaseFont/Ryumin-Light" + Descriptor(kSymbolic);
      Show(Type0(cmap, "Japan1", descendant), "<0041AC000042>");
      for (const TPDFCompliance target : kTargets) {
        ASSERT_EQ(Convert(target), TConversionResult::ConversionErrors) << target;
        EXPECT_THAT(log, HasSubstr("* Corrupt: Remove invalid string in text-showing operator with font '"));
        EXPECT_THAT(log, HasSubstr("- Post analysis for output file has been successful."));
        EXPECT_EQ(Letters(), "AB");
      }
    }
  }
}

// 0x80 begins no codespace range of two bytes in 90ms-RKSJ-H: it is read alone. F040, a user-defined code there, is one
// code that maps nothing, removed as such. The text after either stays as it is.
TEST_F(FontConversion, TheCodespaceOfACMapTellsWhereTheTextAfterAnUnmappedCodeBegins) {
  const std::pair<std::string, TConversionResult> cases[] = {
      {"<93FA80414243>", TConversionResult::Success},
      {"<93FAF040414243>", TConversionResult::ConversionErrors},
  };
  for (const auto& [text, result] : cases) {
    SCOPED_TRACE(text);
    pdf = Support::CPdfBuilder();
    Show(Type0("90ms-RKSJ-H", "Japan1", "/Subtype/CIDFontType0/BaseFont/Ryumin-Light" + Descriptor(kSymbolic)), text);
    ASSERT_EQ(Convert(ePDFA2b), result) << log;
    EXPECT_THAT(Support::ExtractText(output), AllOf(HasSubstr("ABC"), Not(HasSubstr("@"))));
  }
}

TEST_F(FontConversion, JapaneseFontIsSubstitutedAndItsCMapCanBeEmbedded) {
  Show(Type0("90ms-RKSJ-H", "Japan1", "/Subtype/CIDFontType0/BaseFont/Ryumin-Light" + Descriptor(kSymbolic)),
       "<93FA967B41>");
  for (const bool embedCMap : {false, true}) {
    settings.forceEmbeddingOfCMaps = embedCMap;
    for (const TPDFCompliance target : kTargets) {
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), "日本A");
      EXPECT_LT(output.size(), 50000u);
      if (embedCMap) {
        EXPECT_THAT(Objects(), HasSubstr("<20> <7D> 231"));
      }
    }
  }
}

// An identity font without program keeps only the glyphs of its codes from the face that stands in for it, and so its
// program loses the subroutines of the others and is a subset of the face, tagged and for PDF/A-1 with its CIDSet
// (ISO 19005-1, 6.3.5), although its subsetting finds no glyph left to drop.
TEST_F(FontConversion, AnIdentityFontWithoutProgramIsASubsetWithOnlyTheSubroutinesOfItsGlyphs) {
  Show("/Subtype/Type0/BaseFont/MS-Mincho/Encoding/Identity-H/DescendantFonts[" +
           pdf.Add("<</Type/Font/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                   "/Subtype/CIDFontType0/BaseFont/MS-Mincho" +
                   Descriptor(kSymbolic) + ">>") +
           "]" + ToUnicode("<0005> <0006> <65E5>"),
       "<00050006>");
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    EXPECT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
    EXPECT_THAT(log, HasSubstr("has an identity encoding and was not embedded"));
    EXPECT_EQ(Letters(), "日旦");
    EXPECT_LT(output.size(), 50000u);
    const std::string objects = Objects();
    EXPECT_THAT(objects, ContainsRegex("/FontName /[A-Z]{6}\\+NotoSerifCJK"));
    EXPECT_EQ(Count(objects, "/CIDSet "), target == ePDFA1b ? 1 : 0);
  }
}

// The font mapping that comes with the library gives a Mincho font the serif face of Noto CJK, not the sans-serif one
// that the search for a Japanese face would otherwise find first on a system without the Windows fonts.
TEST_F(FontConversion, AMinchoFontThatIsNotEmbeddedGetsASerifFace) {
  Show(Type0("UniJIS-UTF16-H", "Japan1", "/Subtype/CIDFontType0/BaseFont/KozMinPr6N-Regular" + Descriptor(kSymbolic)),
       "<65E5672C>");
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  EXPECT_EQ(Letters(), "日本");
  EXPECT_THAT(Objects(), HasSubstr("+NotoSerifCJKjp-Regular-UniJIS-UTF16-H"));
  EXPECT_THAT(Objects(), Not(HasSubstr("NotoSans")));
}

// A symbolic simple font without program whose face has CID-keyed outlines tells its characters only by its text, as
// subsets of office documents do: the composite font that it becomes takes the glyph of each code's character.
TEST_F(FontConversion, ASymbolicSimpleFontWhoseFaceHasCIDKeyedOutlinesTakesTheGlyphsOfItsText) {
  const std::string lines = "BT /F 24 Tf 10 150 Td 30 TL <21> Tj T* <22> Tj T* ET";
  pdf.AddPage("BT /F 24 Tf 10 150 Td 30 TL <65E5> Tj T* <672C> Tj T* ET",
              "/Font<</F " +
                  pdf.Add("<</Type/Font" +
                          Type0("UniJIS-UTF16-H", "Japan1",
                                "/Subtype/CIDFontType0/BaseFont/KozMinPr6N-Regular" + Descriptor(kSymbolic)) +
                          ">>") +
                  ">>");
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  const Support::PageImage expected = Support::RenderWithPoppler(output, 1, 100);

  pdf = Support::CPdfBuilder();
  pdf.AddPage(lines, "/Font<</F " +
                         pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/ABCDEF+MS-Mincho/FirstChar 33/LastChar 34"
                                 "/Widths[1000 1000]" +
                                 Descriptor(kSymbolic) + ToUnicode("<21> <21> <65E5> <22> <22> <672C>") + ">>") +
                         ">>");
  ConvertAtEachTarget([&] {
    EXPECT_THAT(Fonts(), ContainsRegex("NotoSerifCJKjp-Regular.* CID Type 0C +Custom +yes +yes +yes"));
    EXPECT_EQ(Letters(), "日本");
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(output, 1, 100), expected));
  });
}

// Latin text of a CJK office document in a simple font whose face is Noto CJK, whose outlines are CID-keyed: the font
// becomes a composite one whose CIDs are its codes, and each shows the glyph that a Japanese font of that face shows
// for the character. One glyph a line, so that the widths do not move them.
TEST_F(FontConversion, ASimpleFontWhoseFaceHasCIDKeyedOutlinesBecomesCompositeAndKeepsItsGlyphs) {
  const auto lines = [](const std::vector<std::string>& glyphs) {
    std::string content = "BT /F 24 Tf 10 150 Td 30 TL";
    for (const std::string& glyph : glyphs) content += " <" + glyph + "> Tj T*";
    return content + " ET";
  };
  pdf.AddPage(lines({"0041", "00E9", "20AC", "0067", "00DF"}),
              "/Font<</F " +
                  pdf.Add("<</Type/Font" +
                          Type0("UniJIS-UTF16-H", "Japan1",
                                "/Subtype/CIDFontType0/BaseFont/KozMinPr6N-Regular" + Descriptor(kSymbolic)) +
                          ">>") +
                  ">>");
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  ASSERT_THAT(Objects(), HasSubstr("NotoSerifCJKjp-Regular"));
  const Support::PageImage expected = Support::RenderWithPoppler(output, 1, 100);

  pdf = Support::CPdfBuilder();
  pdf.AddPage(lines({"41", "E9", "80", "67", "DF"}),
              "/Font<</F " +
                  pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/MS-Mincho/Encoding/WinAnsiEncoding" + Widths(556) +
                          Descriptor(kNonsymbolic) + ">>") +
                  ">>");
  ConvertAtEachTarget([&] {
    EXPECT_THAT(Fonts(), ContainsRegex("NotoSerifCJKjp-Regular.* CID Type 0C +Custom +yes +yes +yes"));
    EXPECT_THAT(Objects(), Not(HasSubstr("/Subtype /TrueType")));
    EXPECT_EQ(Letters(), "Aé€gß");
    EXPECT_THAT(Support::ExtractText(output), HasSubstr("A\né\n€\ng\nß"));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(output, 1, 100), expected));
  });

  // Two fonts of one descriptor whose codes stand for other characters cannot share one such program.
  pdf = Support::CPdfBuilder();
  const std::string descriptor = Descriptor(kNonsymbolic);
  const auto font = [this, &descriptor](const std::string& encoding) {
    return pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/MS-Mincho/Encoding" + encoding + Widths(556) + descriptor +
                   ">>");
  };
  pdf.AddPage("BT /F 24 Tf 10 150 Td 30 TL <41> Tj T* /G 24 Tf <41> Tj T* <42> Tj T* <43> Tj T* <44> Tj T* ET",
              "/Font<</F " + font("/WinAnsiEncoding") + "/G " +
                  font("<</BaseEncoding/WinAnsiEncoding/Differences[65/eacute/Euro/g/germandbls]>>") + ">>");
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  EXPECT_EQ(Letters(), "Aé€gß");
  EXPECT_THAT(Support::ExtractText(output), HasSubstr("A\né\n€\ng\nß"));
  EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(output, 1, 100), expected));

  // The face has no š: its code would show nothing, which no conversion may call a success, also where another font
  // of the descriptor, which comes to share the program, shows it.
  pdf = Support::CPdfBuilder();
  Show("/Subtype/TrueType/BaseFont/MS-Mincho/Encoding/WinAnsiEncoding" + Widths(556) + Descriptor(kNonsymbolic),
       "<419A>");
  EXPECT_EQ(Convert(ePDFA2b), TConversionResult::Aborted);
  EXPECT_THAT(log, HasSubstr("Font 'MS-Mincho' required but missing in font directories."));
  pdf = Support::CPdfBuilder();
  const std::string shared = Descriptor(kNonsymbolic);
  pdf.AddPage("BT /F 24 Tf 10 150 Td (A) Tj /G 24 Tf <9A> Tj ET",
              "/Font<</F " +
                  pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/MS-Mincho/Encoding/WinAnsiEncoding" + Widths(556) +
                          shared + ">>") +
                  "/G " +
                  pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/MS-Mincho/Encoding/WinAnsiEncoding" + Widths(600) +
                          shared + ">>") +
                  ">>");
  EXPECT_EQ(Convert(ePDFA2b), TConversionResult::Aborted);
  EXPECT_THAT(log, HasSubstr("Font 'MS-Mincho' required but missing in font directories."));

  // The glyph is that of the name's character, which the face has, though the text says š.
  pdf = Support::CPdfBuilder();
  Show("/Subtype/TrueType/BaseFont/MS-Mincho/Encoding<</Differences[3/A/B]>>" + Widths(556) + Descriptor(kNonsymbolic) +
           ToUnicode("<0003> <0004> <0161>"),
       "<0304>");
  EXPECT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;

  // The codes of a symbolic font without encoding tell no character, and so lead to no glyph of such outlines: the
  // conversion stops before it writes a font that shows nothing.
  for (const std::string& descriptor : {Descriptor(kSymbolic), std::string()}) {
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/MS-Mincho" + Widths(556) + descriptor, "(Abc 123)");
    for (const TPDFCompliance target : kTargets) {
      EXPECT_EQ(Convert(target), TConversionResult::Aborted) << log;
      EXPECT_THAT(log, HasSubstr("Font 'MS-Mincho' required but missing in font directories."));
    }
  }
}

// A composite font whose descendant is null has no glyphs and no metrics of its own: the one face chosen by its looks
// stands in for it. A character of its text that this face lacks ends the conversion, even where another installed face
// has it, and never comes out blank; a text that the face can show converts, its identity encoding called a visual
// difference.
TEST_F(FontConversion, AFontWithoutDescendantIsRefusedWhereItsSubstituteLacksACharacter) {
  const struct {
    const char* text;
    bool converts;
  } cases[] = {{"<00010002>", false}, {"<0002>", true}};
  for (const auto& [text, converts] : cases) {
    SCOPED_TRACE(text);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type0/BaseFont/NUKKLY+UnheardEmoji/Encoding/Identity-H/DescendantFonts[null]" +
             ToUnicode("<0001> <0002> [<26F3> <0041>]"),
         text);
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(target);
      if (!converts) {
        EXPECT_EQ(Convert(target), TConversionResult::Aborted) << log;
        EXPECT_THAT(log, HasSubstr("Font 'NUKKLY+UnheardEmoji' required but missing in font directories."));
        continue;
      }
      ASSERT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
      EXPECT_THAT(log, HasSubstr("* VisualDiff: Glyphs may differ because font 'NUKKLY+UnheardEmoji'"));
      EXPECT_EQ(Letters(), "A");
    }
  }
}

// A substitute is a change of look that the log names, but not a loss. Where it cannot show what the font shows (the
// vertical forms of Japanese punctuation, the glyphs that an identity encoding numbers, a slant it does not have), the
// output looks different, and the conversion says so.
TEST_F(FontConversion, SubstitutesThatCannotShowWhatTheFontShowsAreVisualDifferences) {
  const auto identity = [this](const char* unicode) {
    return [this, unicode] {
      return "/Subtype/Type0/BaseFont/ArialMT/Encoding/Identity-H" +
             ToUnicode("<0024> <0024> <" + std::string(unicode) + ">") + "/DescendantFonts[" +
             pdf.Add(
                 "<</Type/Font/Subtype/CIDFontType2/BaseFont/ArialMT/CIDToGIDMap/Identity"
                 "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>" +
                 Descriptor(kNonsymbolic) + ">>") +
             "]";
    };
  };
  const auto japanese = [this](const char* cmap) {
    return [this, cmap] {
      return Type0(cmap, "Japan1", "/Subtype/CIDFontType0/BaseFont/Ryumin-Light" + Descriptor(kSymbolic));
    };
  };
  const auto slanted = [this] {
    return "/Subtype/TrueType/BaseFont/DejaVuSans,Italic/FirstChar 65/LastChar 65/Widths[684]" + Descriptor(kSymbolic);
  };
  const struct {
    std::function<std::string()> font;
    const char* text;
    const char* visualDifference;  // what the log says; null where the substitute shows the same
  } cases[] = {
      {japanese("90ms-RKSJ-V"), "<8141>", "* VisualDiff: Unable to rotate glyphs of font 'Ryumin-Light'."},
      {japanese("90ms-RKSJ-H"), "<8141>", nullptr},
      {identity("0058"), "<0024>", "* VisualDiff: Glyphs may differ because font 'ArialMT' has an identity encoding"},
      {identity("0041"), "<0024>", nullptr},
      {slanted, "(A)", "* VisualDiff: Unable to simulate the italic style of font 'DejaVuSans,Italic' with"},
  };
  for (const auto& [font, text, visualDifference] : cases) {
    SCOPED_TRACE(text);
    pdf = Support::CPdfBuilder();
    Show(font(), text);
    const TConversionResult result = Convert(ePDFA2b);
    if (visualDifference) {
      EXPECT_EQ(result, TConversionResult::ConversionErrors) << log;
      EXPECT_THAT(log, HasSubstr(visualDifference));
    } else {
      EXPECT_EQ(result, TConversionResult::Success) << log;
      EXPECT_THAT(log, Not(HasSubstr("VisualDiff")));
    }
  }
}

// The Unicode CMaps of the Chinese collections are predefined (ISO 32000-1, Table 118): from PDF/A-2 on they stay
// names, as every other predefined CMap does, unless the caller asks for the predefined CMaps to be embedded. PDF/A-1
// takes no predefined CMap but Identity-H and Identity-V by name, so that there they are always embedded.
TEST_F(FontConversion, ChineseUnicodeCMapsStayNamesUnlessEmbeddingIsAsked) {
  const std::pair<const char*, const char*> cmaps[] = {
      {"UniGB-UTF16-H", "GB1"}, {"UniGB-UTF16-V", "GB1"}, {"UniCNS-UTF16-H", "CNS1"}};
  for (const auto& [cmap, ordering] : cmaps) {
    pdf = Support::CPdfBuilder();
    Show(Type0(cmap, ordering, "/Subtype/CIDFontType0/BaseFont/STSong-Light" + Descriptor(kSymbolic)),
         "<4E2D65870041>");
    for (const bool embedCMap : {false, true}) {
      settings.forceEmbeddingOfCMaps = embedCMap;
      for (const TPDFCompliance target : {ePDFA1b, ePDFA2b, ePDFA3b, ePDFA2u}) {
        SCOPED_TRACE(testing::Message() << cmap << ' ' << embedCMap << ' ' << target);
        ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
        EXPECT_EQ(Letters(), "中文A");
        const bool embedded = embedCMap || target == ePDFA1b;
        EXPECT_EQ(Objects().find("begincidrange") != std::string::npos, embedded);
        EXPECT_EQ(Objects().find(std::string("/") + cmap) != std::string::npos, !embedded);
      }
    }
  }
}

// The faces of an installed collection can share one CFF table that bears the name of one face: a font embedded from
// another face is named after that face, whose glyphs it draws, whether it substitutes for the font or not.
TEST_F(FontConversion, AFontEmbeddedFromAFaceOfACollectionIsNamedAfterThatFace) {
  const struct {
    std::string cmap, ordering, baseFont;
  } cases[] = {{"UniGB-UCS2-H", "GB1", "Sample"},
               {"UniGB-UCS2-H", "GB1", "NotoSerifCJKsc-Regular"},
               {"UniJIS-UCS2-H", "Japan1", "Sample"}};
  for (const auto& [cmap, ordering, baseFont] : cases) {
    SCOPED_TRACE(baseFont + " " + ordering);
    pdf = Support::CPdfBuilder();
    Show(Type0(cmap, ordering, "/Subtype/CIDFontType0/BaseFont/" + baseFont + Descriptor(kSymbolic)), "<8FD476F4>");
    ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
    std::smatch embedded;
    ASSERT_TRUE(
        std::regex_search(log, embedded, std::regex("(?:Embed font '|with ')(Noto[A-Za-z]+CJK[a-z]+-[A-Za-z]+)'")))
        << log;
    const std::string face = embedded[1];
    EXPECT_THAT(face, HasSubstr(ordering == "GB1" ? "CJKsc" : "CJKjp"));
    const std::string objects = Objects();
    EXPECT_TRUE(std::regex_search(objects, std::regex("/BaseFont /[A-Z]{6}\\+" + face + "-" + cmap + "\n")));
    EXPECT_TRUE(std::regex_search(objects, std::regex("/BaseFont /[A-Z]{6}\\+" + face + "\n")));
    EXPECT_TRUE(std::regex_search(objects, std::regex("/FontName /[A-Z]{6}\\+" + face + "\n")));
    // The program's one name, in the CFF name index that follows the header: count 1, offsets 1 and length + 1.
    EXPECT_NE(objects.find(std::string("\x1\x1\x1") + static_cast<char>(face.size() + 1) + face), std::string::npos);
    if (ordering == "GB1") {
      const std::string japanese = std::regex_replace(face, std::regex("CJKsc"), "CJKjp");
      EXPECT_EQ(objects.find("+" + japanese), std::string::npos);
    }
    EXPECT_EQ(Letters(), "\u8fd4\u76f4");
  }
}

// A substitute for a font of a character collection that was not embedded finds its glyphs by the collection's
// characters, as readers draw the input: a ToUnicode map that gives a CID a private-use value or two letters asks
// nothing of it. The output draws the CID as it does where the map gives the collection's character, and keeps the
// map's text.
TEST_F(FontConversion, ASubstituteForACollectionFontIsAskedForTheCollectionsCharacters) {
  const auto convert = [this](const std::string& text, TPDFCompliance target) {
    pdf = Support::CPdfBuilder();
    Show(Type0("GB-EUC-H", "GB1", "/Subtype/CIDFontType0/BaseFont/Unheard" + Descriptor(kSymbolic)) +
             ToUnicode("<D6D0> <D6D0> <" + text + ">"),
         "<D6D0>");
    return Convert(target);
  };
  for (const TPDFCompliance target : kTargets) {
    SCOPED_TRACE(target);
    ASSERT_EQ(convert("4E2D", target), TConversionResult::Success) << log;
    const Support::PageImage drawn = Support::RenderWithPoppler(output);
    for (const auto& [text, letters] : {std::pair{"E041", "\uE041"}, {"00660069", "fi"}}) {
      SCOPED_TRACE(text);
      ASSERT_EQ(convert(text, target), TConversionResult::Success) << log;
      EXPECT_THAT(log, HasSubstr("Substitute font 'Unheard'"));
      EXPECT_EQ(Support::RenderWithPoppler(output), drawn);
      EXPECT_EQ(Letters(), letters);
    }
  }
}

// Such a CMap of a font that shows nothing, as one of the fields' resources may be, keeps no code of its own when it is
// embedded, and still defines a code space, so that the output is analysed as conforming where it was converted again.
TEST_F(FontConversion, AChineseUnicodeCMapOfAFontThatShowsNothingDefinesACodeSpace) {
  settings.forceEmbeddingOfCMaps = true;
  const std::string font = pdf.Add(
      "<</Type/Font" +
      Type0("UniGB-UTF16-H", "GB1", "/Subtype/CIDFontType0/BaseFont/STSong-Light" + Descriptor(kSymbolic)) + ">>");
  pdf.AddPage("0 0 50 50 re f");
  pdf.AddToCatalog("/AcroForm<</Fields[]/DR<</Font<</F " + font + ">>>>>>");
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  EXPECT_THAT(Objects(), AllOf(HasSubstr("1 begincodespacerange\n  <0000> <FFFF>\nendcodespacerange"),
                               Not(HasSubstr("/UniGB-UTF16-H"))));

  settings.analyzeOnly = true;
  const auto logged = ZEB::MakeObject<ZEB::CMemoryStream>();
  ZEB::CStreamErrorHandler handler(logged);
  CFileConverter analysis(&handler);
  analysis.GetSettings() = settings;
  analysis.GetSettings().compliance = ePDFA2b;
  analysis.GetSettings().reportDetails = true;
  ZEB::CStreamPtr nothing = ZEB::MakeObject<ZEB::CMemoryStream>();
  EXPECT_EQ(ConvertDocumentSafely(analysis, ZEB::MakeObject<ZEB::CMemoryStream>(output), {}, nothing),
            TConversionResult::Success)
      << Support::Text(logged->GetBytes());
}

// A predefined CMap names its character collection, which the CIDFont under it must name too (veraPDF 6.2.11.3.1-1):
// where they differ, the CMap is embedded with the collection of the CIDFont.
TEST_F(FontConversion, APredefinedCMapOfAnotherCollectionIsEmbeddedWithTheCollectionOfTheCIDFont) {
  Show(Type0("UniGB-UCS2-H", "CNS1", "/Subtype/CIDFontType0/BaseFont/MSung-Light" + Descriptor(kSymbolic)),
       "<4E2D6587>");
  for (const TPDFCompliance target : {ePDFA2b, ePDFA3b}) {
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_THAT(Objects(), HasSubstr("begincidrange"));
    EXPECT_THAT(Objects(), Not(HasSubstr("/Encoding /UniGB-UCS2-H")));
    EXPECT_THAT(Objects(), Not(HasSubstr("(GB1)")));
  }
}

// A CIDFont under a predefined CMap that names a later supplement than the CMap's names the CMap's in the output, where
// the CMap stays predefined (veraPDF 6.2.11.3.1-1), and what it shows is kept. KSCms-UHC-H names Adobe-Korea1-1, whose
// CIDs are all that its codes reach. UniJIS-UTF16-H and HKscs-B5-V grew with later supplements after they became
// predefined (Adobe-Japan1-7 and Adobe-CNS1-6 now): a CIDFont under them names the supplement of then (5 and 3), which
// no version of the CMap that a reader holds finds later than its own. A supplement written as a real is lowered alike.
// PDF/A-1 embeds the CMap, with the collection of the CIDFont.
TEST_F(FontConversion, ACIDFontUnderAPredefinedCMapOfAnEarlierSupplementNamesTheSupplementOfTheCMap) {
  const struct {
    std::string cmap, ordering, supplement;
    int lowered;
    std::string codes;
  } cases[] = {
      {"KSCms-UHC-H", "Korea1", "2", 1, "(ABC)"},
      {"UniJIS-UTF16-H", "Japan1", "6", 5, "<004100420043>"},
      {"HKscs-B5-V", "CNS1", "5", 3, "(ABC)"},
      {"UniJIS-UTF16-V", "Japan1", "6.0", 5, "<004100420043>"},
  };
  for (const auto& [cmap, ordering, supplement, lowered, codes] : cases) {
    SCOPED_TRACE(cmap);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type0/BaseFont/Sample/Encoding/" + cmap + "/DescendantFonts[" +
             pdf.Add("<</Type/Font/CIDSystemInfo<</Registry(Adobe)/Ordering(" + ordering + ")/Supplement " +
                     supplement + ">>/Subtype/CIDFontType2/BaseFont/Sample/CIDToGIDMap/Identity" +
                     Descriptor(kSymbolic, "FontFile2", kTrueType) + ">>") +
             "]",
         codes);
    ExpectSameLookAt1bAnd2b([&](TPDFCompliance target) {
      const std::string objects = Objects();
      if (target == ePDFA1b) {
        EXPECT_EQ(objects.find("/Encoding /" + cmap), std::string::npos);
        return;
      }
      EXPECT_NE(objects.find("/Encoding /" + cmap), std::string::npos);
      EXPECT_NE(objects.find("/Supplement " + std::to_string(lowered)), std::string::npos);
      EXPECT_EQ(objects.find("/Supplement " + supplement.substr(0, supplement.find('.'))), std::string::npos);
    });
  }
}

// The required entries stand with what is known of them: nothing of a box, and 0 for an angle that is no number.
TEST_F(FontConversion, ADescriptorWithoutAProgramIsCompleted) {
  Show(
      "/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 97/LastChar 97/Widths[600]"
      "/Encoding<</Differences[97/a]>>/CharProcs<</a " +
          pdf.AddStream("", "600 0 d0 0 0 500 500 re f") + ">>/FontDescriptor " +
          pdf.Add("<</Type/FontDescriptor/FontName/Drawn/Flags 4/ItalicAngle(x)/StemV/Thin>>"),
      "(a)");
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  const std::string objects = Objects();
  EXPECT_THAT(objects, AllOf(HasSubstr("/FontBBox [\n    0\n    0\n    0\n    0\n  ]"), HasSubstr("/ItalicAngle 0"),
                             HasSubstr("/StemV 0"), Not(HasSubstr("/Thin"))));
}

// The glyphs of a Type 3 font are drawn through its FontMatrix, whose numbers PDF/A-1 holds to the integers: cut beyond
// them, they draw the glyphs at another size, which is reported. Later parts keep such a number as a real.
TEST_F(FontConversion, AType3FontMatrixBeyondTheIntegersReportsTheClip) {
  for (const auto& [matrix, clipped] :
       {std::pair("[.001 0 0 .001 0 0]", false), std::pair("[3000000000.5 0 0 3000000000.5 0 0]", true)}) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(matrix);
      pdf = Support::CPdfBuilder();
      Show("/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix" + std::string(matrix) +
               "/FirstChar 97/LastChar 97/Widths[600]/Encoding<</Differences[97/a]>>/CharProcs<</a " +
               pdf.AddStream("", "600 0 d0 0 0 500 500 re f") + ">>",
           "(a)");
      const bool cut = clipped && level == ePDFA1b;
      EXPECT_EQ(Convert(level), cut ? TConversionResult::ConversionErrors : TConversionResult::Success) << log;
      EXPECT_EQ(log.find("Clip number value that exceeds the allowed maximum.") != std::string::npos, cut) << log;
      if (clipped && !cut) {
        EXPECT_THAT(Objects(), HasSubstr("3000000000.5"));
      }
    }
  }
}

// PDF/A-1 holds reals to 32,767 and integers to 32 bits, in a glyph's d0 or d1 as in the font's Widths, which state
// one width: a wider glyph advances by the nearest integer there, and where a shown glyph then moves the text after
// it, the clip is reported. A glyph that no text shows changes nothing that is drawn. Later parts keep a real.
TEST_F(FontConversion, AType3GlyphWiderThanTheNumbersOfTheTargetAdvancesWithinThem) {
  struct CCase {
    std::string width;
    std::string text;
    std::string atPart1;
    std::string atPart2;
    bool reported;
  };
  for (const CCase& c :
       {CCase{"40000.5", "(ab)", "40001", "40000.5", true},
        CCase{"3000000000", "(ab)", "2147483647", "3000000000.", true},
        CCase{"40000.5", "(aa)", "40001", "40000.5", false}, CCase{"40000", "(ab)", "40000", "40000", false}}) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(c.width + c.text);
      pdf = Support::CPdfBuilder();
      Show(
          "/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[.00001 0 0 .001 0 0]/FirstChar 97/LastChar "
          "98/Widths[600 " +
              c.width + "]/Encoding<</Differences[97/a/b]>>/CharProcs<</a " +
              pdf.AddStream("", "600 0 0 0 500 500 d1 0 0 500 500 re f") + "/b " +
              pdf.AddStream("", c.width + " 0 0 0 500 500 d1 0 0 500 500 re f") + ">>",
          c.text);
      const bool cut = c.reported && level == ePDFA1b;
      EXPECT_EQ(Convert(level), cut ? TConversionResult::ConversionErrors : TConversionResult::Success) << log;
      EXPECT_EQ(log.find("Clip number value that exceeds the allowed maximum.") != std::string::npos, cut) << log;
      const std::string& written = level == ePDFA1b ? c.atPart1 : c.atPart2;
      const std::string objects = Objects();
      EXPECT_THAT(objects,
                  AllOf(HasSubstr("    600\n    " + written + "\n  ]"), HasSubstr(written + " 0 0 0 500 500 d1")));
    }
  }
  // A glyph without a procedure, or whose procedure states no width, advances by the width that Widths declares,
  // which its copy states: it is fitted alike.
  for (const bool hasProcedure : {false, true}) {
    SCOPED_TRACE(hasProcedure);
    pdf = Support::CPdfBuilder();
    const std::string b = hasProcedure ? "/b " + pdf.AddStream("", "0 0 500 500 re f") : std::string();
    Show(
        "/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[.00001 0 0 .001 0 0]/FirstChar 97/LastChar 98/Widths[600 "
        "40000.5]/Encoding<</Differences[97/a/b]>>/CharProcs<</a " +
            pdf.AddStream("", "600 0 0 0 500 500 d1 0 0 500 500 re f") + b + ">>",
        "(ab)");
    EXPECT_EQ(Convert(ePDFA1b), TConversionResult::ConversionErrors) << log;
    EXPECT_THAT(log, HasSubstr("Clip number value that exceeds the allowed maximum."));
    EXPECT_THAT(Objects(),
                AllOf(HasSubstr("    600\n    40001\n  ]"), HasSubstr("40001 0 d0"), Not(HasSubstr("40000.5"))));
  }
}

// A Type 3 font has an encoding dictionary (ISO 32000-1, table 112). Without one, with a name that the analysis
// refuses, or with an entry of another type, which is read as none, the output names the glyphs of the codes it shows,
// here those of StandardEncoding, and draws them, where it kept an entry of another type and failed its analysis. A
// stream, whose dictionary is read as the encoding's, gives way to a dictionary that names the same glyphs. Readers
// differ on the look of a font without an encoding dictionary or name, which some show in a font of their own: that
// input is damaged, and the conversion says so. So is one whose encoding leaves the name of a code shown to
// StandardEncoding, through no Differences entry and no base encoding or a name of none, which some readers draw as
// nothing at all.
TEST_F(FontConversion, AType3FontWithoutAnEncodingDictionaryGetsOne) {
  const std::string unnamedA = "The encoding for character code 97 in font 'Unknown' is missing.";
  const struct {
    std::string entry;
    std::string damage;
  } cases[] = {
      {"", "The key Encoding is required but missing."},
      {"/Encoding/StandardEncoding", ""},
      {"/Encoding/SymbolEncoding", unnamedA},
      {"/Encoding/Bogus", unnamedA},
      {"/Encoding<<>>", unnamedA},
      {"/Encoding<</BaseEncoding/Bogus>>", unnamedA},
      {"/Encoding<</BaseEncoding/StandardEncoding>>", ""},
      {"/Encoding<</Differences[97/a]>>", "The encoding for character code 98 in font 'Unknown' is missing."},
      {"/Encoding 9999 0 R", "The key Encoding is required but missing."},
      {"/Encoding[]", "The value of the key Encoding must be of type dictionary."},
      {"/Encoding 5", "The value of the key Encoding must be of type dictionary."},
      {"/Encoding(WinAnsiEncoding)", "The value of the key Encoding must be of type dictionary."},
      {"stream", ""},
  };
  for (const auto& [entry, damage] : cases) {
    SCOPED_TRACE(entry);
    pdf = Support::CPdfBuilder();
    const std::string encoding = entry == "stream" ? "/Encoding " + pdf.AddStream("/Differences[97/a/b]", "") : entry;
    const std::string glyph = pdf.AddStream("", "600 0 0 0 500 500 d1 0 0 500 500 re f");
    Show("/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 97/LastChar 98" + encoding +
             "/Widths[600 600]/CharProcs<</a " + glyph + "/b " + glyph + ">>",
         "(ab)");
    for (const TPDFCompliance target : kTargets) {
      ASSERT_EQ(Convert(target), damage.empty() ? TConversionResult::Success : TConversionResult::ConversionErrors)
          << log;
      if (!damage.empty()) {
        EXPECT_THAT(log, HasSubstr("* Corrupt: " + damage)) << target;
      }
      EXPECT_THAT(Objects(), HasSubstr("/Differences [\n    97\n    /a\n    /b\n  ]")) << target;
      EXPECT_EQ(Letters(), "ab") << target;
    }
  }
  // Invisible text, whose text readers agree on, converts without a word.
  pdf = Support::CPdfBuilder();
  const std::string glyph = pdf.AddStream("", "600 0 0 0 500 500 d1 0 0 500 500 re f");
  Show(
      "/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 97/LastChar 98/Widths[600 600]"
      "/CharProcs<</a " +
          glyph + "/b " + glyph + ">>",
      "3 Tr (ab)");
  EXPECT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  EXPECT_EQ(Letters(), "ab");
}

// For PDF/A-1 the constant alpha or the soft mask of a glyph is dropped. That of a glyph that no shown code selects
// changes nothing drawn, so it fails no conversion; that of a shown glyph is a loss, also where a glyph that is not
// shown shares it. The .notdef glyph is shown by a code so named.
TEST_F(FontConversion, TheTransparencyOfAType3GlyphThatIsNotShownIsNoLoss) {
  const struct {
    std::string text;
    std::vector<std::string> transparentGlyphs;
    TConversionResult result;
  } cases[] = {
      {"(A)", {"B"}, TConversionResult::Success},
      {"(AB)", {"B"}, TConversionResult::ConversionErrors},
      {"(A)", {".notdef"}, TConversionResult::Success},
      {"(AC)", {".notdef"}, TConversionResult::ConversionErrors},
      {"(B)", {"A", "B"}, TConversionResult::ConversionErrors},
      {"(B)", {".notdef", "B"}, TConversionResult::ConversionErrors},
  };
  for (const std::string key : {"/ca", "/SMask"}) {
    for (const auto& test : cases) {
      SCOPED_TRACE(key + " " + test.text + " " + test.transparentGlyphs.front());
      pdf = Support::CPdfBuilder();
      const auto procedure = [&](const std::string& name) {
        const bool isTransparent = std::ranges::find(test.transparentGlyphs, name) != test.transparentGlyphs.end();
        return "/" + name + " " +
               pdf.AddStream("", isTransparent ? "500 0 d0 /G gs 0 0 400 400 re f" : "500 0 d0 0 0 400 400 re f");
      };
      const std::string value =
          key == "/ca" ? " .5"
                       : "<</S/Luminosity/G " +
                             pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 500 500]/Group<</S/Transparency>>",
                                           "0 g 0 0 500 500 re f") +
                             ">>";
      Show(
          "/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 65/LastChar 67"
          "/Widths[500 500 500]/Encoding<</Differences[65/A/B/.notdef]>>/CharProcs<<" +
              procedure("A") + procedure("B") + procedure(".notdef") + ">>/Resources<</ExtGState<</G " +
              pdf.Add("<</Type/ExtGState" + key + value + ">>") + ">>>>",
          test.text);
      EXPECT_EQ(Convert(ePDFA1b), test.result) << log;
      EXPECT_THAT(Objects(), Not(HasSubstr(key)));
    }
  }
}

// What two Type 3 fonts share is copied once, for the font that is copied first. Where that font does not show the
// glyph that paints with the shared transparency, the font that shows it still reports its loss: for PDF/A-1 that of
// its constant alpha, and at any level that of a soft mask whose group names no colour space.
TEST_F(FontConversion, TheTransparencyThatType3FontsShareIsALossWhereOneOfThemShowsIt) {
  enum class TShared { State, FormWithState, NotdefProcedure };
  const struct {
    TShared shared;
    std::string secondText;
    TConversionResult result;
    TPDFCompliance level = ePDFA1b;
  } cases[] = {
      {TShared::State, "(B)", TConversionResult::ConversionErrors},
      {TShared::State, "(A)", TConversionResult::Success},
      {TShared::FormWithState, "(B)", TConversionResult::ConversionErrors},
      {TShared::NotdefProcedure, "(C)", TConversionResult::ConversionErrors},
      {TShared::NotdefProcedure, "(A)", TConversionResult::Success},
      {TShared::State, "(B)", TConversionResult::ConversionErrors, ePDFA2b},
      {TShared::State, "(A)", TConversionResult::Success, ePDFA2b},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(static_cast<int>(test.shared));
    SCOPED_TRACE(test.secondText + " " + std::to_string(test.level));
    pdf = Support::CPdfBuilder();
    const std::string mask =
        pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 500 500]/Group<</S/Transparency>>", ".5 g 0 0 500 500 re f");
    const std::string state =
        pdf.Add(test.level == ePDFA1b ? "<</Type/ExtGState/ca .5>>"
                                      : "<</Type/ExtGState/SMask<</S/Luminosity/G " + mask + ">>>>");
    const std::string form =
        pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 500 500]/Resources<</ExtGState<</G " + state + ">>>>",
                      "/G gs 0 0 400 400 re f");
    const std::string opaque = "500 0 d0 0 0 400 400 re f";
    const std::string transparent =
        test.shared == TShared::FormWithState ? "500 0 d0 /X Do" : "500 0 d0 /G gs 0 0 400 400 re f";
    const std::string notdef = pdf.AddStream("", test.shared == TShared::NotdefProcedure ? transparent : opaque);
    // Glyph B is transparent, and the .notdef glyph, which code C shows, is shared.
    const auto font = [&] {
      const std::string glyphB = pdf.AddStream("", test.shared == TShared::NotdefProcedure ? opaque : transparent);
      return pdf.Add(
          "<</Type/Font/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 65/LastChar 67"
          "/Widths[500 500 500]/Encoding<</Differences[65/A/B/.notdef]>>/CharProcs<</A " +
          pdf.AddStream("", opaque) + "/B " + glyphB + "/.notdef " + notdef + ">>/Resources<</ExtGState<</G " + state +
          ">>/XObject<</X " + form + ">>>>>>");
    };
    pdf.AddPage("BT /F1 24 Tf 10 100 Td (A) Tj /F2 24 Tf " + test.secondText + " Tj ET",
                "/Font<</F1 " + font() + "/F2 " + font() + ">>");
    EXPECT_EQ(Convert(test.level), test.result) << log;
    EXPECT_THAT(Objects(), Not(HasSubstr("/ca")));
  }
}

// Two Type 3 fonts that share their .notdef procedure each hold the resources that it paints with.
TEST_F(FontConversion, AType3NotdefProcedureThatFontsSharePaintsWithTheResourcesOfEach) {
  const std::string notdef = pdf.AddStream("", "500 0 d0 /G gs 1 0 0 rg 0 0 400 400 re f");
  const auto font = [&] {
    return pdf.Add(
        "<</Type/Font/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 67/LastChar 67"
        "/Widths[500]/Encoding<</Differences[67/.notdef]>>/CharProcs<</.notdef " +
        notdef + ">>/Resources<</ExtGState<</G " + pdf.Add("<</Type/ExtGState/ca .5>>") + ">>>>>>");
  };
  pdf.AddPage("BT /F1 48 Tf 10 20 Td (C) Tj /F2 48 Tf 0 100 Td (C) Tj ET",
              "/Font<</F1 " + font() + "/F2 " + font() + ">>");
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  ExpectSameLook();
}

// A .notdef procedure of a Type 3 font that has no resources, nor has the procedure, paints with those of the content
// that shows the font, whether a code shows it or not.
TEST_F(FontConversion, AType3NotdefProcedureWithoutResourcesPaintsWithThoseOfTheContent) {
  for (const std::string differences : {"67/.notdef", "67/C"}) {
    SCOPED_TRACE(differences);
    pdf = Support::CPdfBuilder();
    const std::string notdef = pdf.AddStream("", "500 0 d0 /G gs 1 0 0 rg 0 0 400 400 re f");
    const std::string glyph = pdf.AddStream("", "500 0 d0 0 0 400 400 re f");
    pdf.AddPage(
        "BT /F1 48 Tf 10 20 Td (C) Tj ET",
        "/ExtGState<</G " + pdf.Add("<</Type/ExtGState/ca .5>>") + ">>/Font<</F1 " +
            pdf.Add("<</Type/Font/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 67"
                    "/LastChar 67/Widths[500]/Encoding<</Differences[" +
                    differences + "]>>/CharProcs<</.notdef " + notdef + "/C " + glyph + ">>>>") +
            ">>");
    ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
    EXPECT_THAT(Objects(), HasSubstr("/ca 0.5"));
    ExpectSameLook();
  }
}

// A glyph procedure with a Resources dictionary of its own paints with what it names there, and with what its font's
// resources or, without those, the content's name beside it, as readers draw it.
TEST_F(FontConversion, AType3GlyphPaintsWithTheResourcesOfItsOwn) {
  for (const std::string_view holder : {"", "font", "page"}) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(std::string(holder) + " " + std::to_string(level));
      pdf = Support::CPdfBuilder();
      const auto image = [&](const char* samples) {
        return pdf.AddStream("/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8",
                             std::string(samples, 6));
      };
      const auto glyph = [&](const std::string& resources, const std::string& content) {
        return pdf.AddStream("/Resources<<" + resources + ">>", "500 0 d0 " + content);
      };
      const std::string a = glyph("/XObject<</R " + image("\xff\0\0\xff\0\0") + ">>", "q 400 0 0 400 0 0 cm /R Do Q");
      const std::string b = glyph("/XObject<</B " + image("\0\0\xff\0\0\xff") + ">>/ExtGState<</H " +
                                      pdf.Add("<</Type/ExtGState/LW 40>>") + ">>",
                                  "/H gs q 400 0 0 400 0 0 cm /B Do Q 0 0 400 400 re S");
      const std::string c = glyph("/ColorSpace<</S/DeviceRGB>>", "/S cs 0 .6 0 sc 0 0 400 400 re f");
      // Glyph D names what its font or the page holds beside its own.
      const std::string d =
          glyph("/ColorSpace<</S/DeviceRGB>>", "/S cs 0 0 1 sc q 400 0 0 400 0 0 cm /G Do Q 0 0 200 200 re f");
      const std::string green = "/XObject<</G " + image("\0\xff\0\0\xff\0") + ">>";
      const std::string codes = holder.empty() ? "(ABC)" : "(ABCD)";
      pdf.AddPage(
          "BT /F1 48 Tf 10 20 Td " + codes + " Tj ET",
          (holder == "page" ? green : "") + "/Font<</F1 " +
              pdf.Add("<</Type/Font/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 65"
                      "/LastChar 68/Widths[500 500 500 500]/Encoding<</Differences[65/A/B/C/D]>>/CharProcs<</A " +
                      a + "/B " + b + "/C " + c + "/D " + d + ">>" +
                      (holder == "font" ? "/Resources<<" + green + ">>" : "") + ">>") +
              ">>");
      ASSERT_EQ(Convert(level), TConversionResult::Success) << log;
      ExpectSameLook();
    }
  }
}

// The procedures of a font write their resources into one dictionary, where a name that two of them, or one and the
// font or the page, give different meanings takes another name for one of them, so that each glyph draws its own.
// Images and forms are renamed where they are drawn, resources of every other kind where the content names them.
TEST_F(FontConversion, Type3GlyphsThatGiveANameTwoMeaningsEachDrawTheirOwn) {
  const auto image = [&](const char* samples) {
    return pdf.AddStream("/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8",
                         std::string(samples, 6));
  };
  const auto form = [&](const char* colour) {
    return pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 400 400]", std::string(colour) + " rg 0 0 400 400 re f");
  };
  const auto function = [](const char* colour) {
    return "<</FunctionType 2/Domain[0 1]/C0[" + std::string(colour) + "]/C1[" + colour + "]/N 1>>";
  };
  const auto shading = [&](const char* colour) {
    return "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 400 0]/Function" + function(colour) + ">>";
  };
  const auto type3 = [&](const std::string& outline) {
    return pdf.Add(
        "<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 87"
        "/LastChar 87/Widths[1000]/Encoding<</Differences[87/W]>>/CharProcs<</W " +
        pdf.AddStream("", "1000 0 d0 " + outline + " f") + ">>>>");
  };
  // What the glyphs and the page paint with the resource named R, and the three meanings that they give it.
  struct Kind {
    std::string_view kind, category, content;
    std::function<std::string(int)> meaning;
  };
  const Kind kinds[] = {
      {"image", "XObject", "q 400 0 0 400 0 0 cm /R Do Q",
       [&](int i) {
         return image(i == 0 ? "\xff\0\0\xff\0\0" : i == 1 ? "\0\0\xff\0\0\xff" : "\0\xc0\0\0\xc0\0");
       }},
      {"form", "XObject", "/R Do", [&](int i) { return form(i == 0   ? "1 0 0"
                                                            : i == 1 ? "0 0 1"
                                                                     : "0 .75 0"); }},
      {"state", "ExtGState", "/R gs 50 50 300 300 re S",
       [&](int i) { return pdf.Add("<</Type/ExtGState/LW " + std::to_string(10 + 25 * i) + ">>"); }},
      {"space", "ColorSpace", "/R cs 1 sc 0 0 400 400 re f",
       [&](int i) {
         return std::string(i == 0   ? "[/Indexed/DeviceRGB 1<FFFFFF FF0000>]"
                            : i == 1 ? "[/Indexed/DeviceRGB 1<FFFFFF 0000FF>]"
                                     : "[/Indexed/DeviceRGB 1<FFFFFF 00C000>]");
       }},
      {"inline image space", "ColorSpace", "q 400 0 0 400 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /R ID \x01 EI Q",
       [&](int i) {
         return std::string(i == 0   ? "[/Indexed/DeviceRGB 1<FFFFFF FF0000>]"
                            : i == 1 ? "[/Indexed/DeviceRGB 1<FFFFFF 0000FF>]"
                                     : "[/Indexed/DeviceRGB 1<FFFFFF 00C000>]");
       }},
      {"pattern", "Pattern", "/Pattern cs /R scn 0 0 400 400 re f",
       [&](int i) {
         return "<</PatternType 2/Shading" + shading(i == 0 ? "1 0 0" : i == 1 ? "0 0 1" : "0 .75 0") + ">>";
       }},
      {"shading", "Shading", "0 0 400 400 re W n /R sh",
       [&](int i) {
         return shading(i == 0 ? "1 0 0" : i == 1 ? "0 0 1" : "0 .75 0");
       }},
      {"font", "Font", "BT /R 400 Tf 0 0 Td (W) Tj ET",
       [&](int i) {
         return type3(i == 0   ? "0 0 m 1000 0 l 500 1000 l"
                      : i == 1 ? "0 0 1000 1000 re"
                               : "0 0 m 1000 1000 l 0 1000 l");
       }},
      {"properties", "Properties", "/OC /R BDC 0 0 1 rg 0 0 400 400 re f EMC",
       [&](int i) { return pdf.Add("<</Type/OCG/Name(" + std::to_string(i) + ")>>"); }},
  };
  // The second glyph's meaning is its own, the font's or, for a font without resources, the page's.
  for (const std::string_view second : {"glyph", "font", "page"}) {
    for (const Kind& kind : kinds) {
      for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
        SCOPED_TRACE(std::string(kind.kind) + " of the " + std::string(second) + " " + std::to_string(level));
        // PDF/A-1 knows no layers: one that is off is shown, and that is reported.
        if (kind.category == "Properties" && level == ePDFA1b) continue;
        pdf = Support::CPdfBuilder();
        const std::string meanings[] = {kind.meaning(0), kind.meaning(1), kind.meaning(2)};
        const auto named = [&](int i) { return "/" + std::string(kind.category) + "<</R " + meanings[i] + ">>"; };
        const auto glyph = [&](const std::string& resources) {
          return pdf.AddStream(resources.empty() ? "" : "/Resources<<" + resources + ">>",
                               "500 0 d0 " + std::string(kind.content));
        };
        const std::string a = glyph(named(0));
        const std::string b = glyph(second == "glyph" ? named(1) : "");
        const std::string fontResources = second == "font" ? "/Resources<<" + named(1) + ">>" : "";
        const std::string font = pdf.Add(
            "<</Type/Font/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 0]"
            "/FirstChar 65/LastChar 66/Widths[500 500]/Encoding<</Differences[65/A/B]>>/CharProcs<</A " +
            a + "/B " + b + ">>" + fontResources + ">>");
        std::string pageResources = "/Font<</F1 " + font + ">>";
        std::string content = "BT /F1 48 Tf 10 20 Td (AB) Tj ET";
        if (second == "page") {
          pageResources =
              kind.category == "Font" ? "/Font<</F1 " + font + "/R " + meanings[2] + ">>" : pageResources + named(2);
          content += " q .1 0 0 .1 100 20 cm " + std::string(kind.content) + " Q";
        }
        // The meaning of the second glyph is a layer that is off.
        if (kind.category == "Properties") {
          pdf.AddToCatalog("/OCProperties<</OCGs[" + meanings[0] + ' ' + meanings[1] + ' ' + meanings[2] +
                           "]/D<</OFF[" + meanings[second == "page" ? 2 : 1] + "]>>>>");
        }
        pdf.AddPage(content, pageResources);
        ASSERT_EQ(Convert(level), TConversionResult::Success) << log;
        ExpectSameLook();
      }
    }
  }
}

// A form or a Type 3 font without resources of its own, drawn by a glyph procedure, names what the procedure holds: a
// name that the procedure gives a meaning of its own, beside the font's, keeps that meaning there, where it took the
// font's.
TEST_F(FontConversion, ContentThatAGlyphDrawsTakesTheNamesOfTheGlyph) {
  const std::string stroke = "/R gs 0 0 1 RG 50 50 m 450 450 l S";
  const auto holders = std::to_array<std::function<std::string()>>({
      [&] { return "/XObject<</H " + pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 500 500]", stroke) + ">>"; },
      [&] {
        const std::string font = pdf.Add(
            "<</Type/Font/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[1 0 0 1 0 0]/FirstChar 87/LastChar 87"
            "/Widths[1]/Encoding<</Differences[87/W]>>/CharProcs<</W " +
            pdf.AddStream("", "500 0 d0 " + stroke) + ">>>>");
        return "/Font<</H " + font + ">>";
      },
  });
  for (const auto& holder : holders) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(level);
      pdf = Support::CPdfBuilder();
      const std::string resources = holder();
      const std::string draw = resources.starts_with("/XObject") ? "/H Do" : "BT /H 1 Tf 0 0 Td (W) Tj ET";
      const std::string a =
          pdf.AddStream("/Resources<</ExtGState<</R <</LW 60>>>>" + resources + ">>", "500 0 d0 q " + draw + " Q");
      const std::string b = pdf.AddStream("", "500 0 d0 q " + stroke + " Q");
      pdf.AddPage("BT /F1 150 Tf 10 20 Td (AB) Tj ET",
                  "/Font<</F1 " +
                      pdf.Add("<</Type/Font/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 0]"
                              "/FirstChar 65/LastChar 66/Widths[500 500]/Encoding<</Differences[65/A/B]>>"
                              "/CharProcs<</A " +
                              a + "/B " + b + ">>/Resources<</ExtGState<</R <</LW 6>>>>>>>>") +
                      ">>");
      ASSERT_EQ(Convert(level), TConversionResult::Success) << log;
      ExpectSameLook();
    }
  }
}

// A text operator that shows no glyph uses its font, which is not embedded, but the output writes it as the move of
// the text position alone: no program is needed, also for a font that no installed face could stand in for.
TEST_F(FontConversion, AFontThatShowsNoGlyphNeedsNoProgram) {
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    for (const std::string text : {"() Tj", "[-500] TJ"}) {
      SCOPED_TRACE(text);
      pdf = Support::CPdfBuilder();
      const std::string descriptor = pdf.Add(
          "<</Type/FontDescriptor/FontName/QzxSymbolic/Flags 4/FontBBox[0 0 1000 1000]/ItalicAngle 0/Ascent 900"
          "/Descent -200/CapHeight 700/StemV 80>>");
      pdf.AddPage("BT /F 24 Tf 10 100 Td " + text + " ET",
                  "/Font<</F " +
                      pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/QzxSymbolic/FirstChar 32/LastChar 32/Widths[500]"
                              "/FontDescriptor " +
                              descriptor + ">>") +
                      ">>");
      ASSERT_EQ(Convert(level), TConversionResult::Success) << log;
      EXPECT_THAT(Objects(), Not(HasSubstr("/FontFile")));
    }
  }
}

// Names such as "uni0041" and "u0042" are no glyph list entries, but they name their characters, so the new ToUnicode
// map gives them. A code that the Differences leave without a name takes the name of the standard encoding, which not
// every reader draws: the input is damaged.
TEST_F(FontConversion, AType3FontWhoseNamesGiveTheirCharactersGetsThemInItsToUnicodeMapForLevelU) {
  for (const auto& [differences, isDamaged] : std::initializer_list<std::pair<std::string, bool>>{
           {"65/uni0041/u0042/uni0043", false}, {"65/uni0041 67/uni0043", true}}) {
    SCOPED_TRACE(differences);
    pdf = Support::CPdfBuilder();
    const std::string glyph = pdf.AddStream("", "600 0 0 0 500 500 d1 0 0 500 500 re f");
    Show(
        "/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 65/LastChar 67"
        "/Widths[600 600 600]/Encoding<</Differences[" +
            differences + "]>>/CharProcs<</uni0041 " + glyph + "/u0042 " + glyph + "/uni0043 " + glyph + "/B " + glyph +
            ">>",
        "(ABC)");
    ASSERT_EQ(Convert(ePDFA2u), isDamaged ? TConversionResult::ConversionErrors : TConversionResult::Success) << log;
    if (isDamaged) {
      EXPECT_THAT(log, HasSubstr("* Corrupt: The encoding for character code 66 in font 'Unknown'"));
    }
    const std::string objects = Objects();
    EXPECT_THAT(objects, HasSubstr("<41> <43> <0041>"));
    EXPECT_EQ(Letters(), "ABC");
  }
}

// The guesses of a font marked symbolic read no "u" name and give the letter of the standard encoding instead, which is
// not the text that readers find in the input.
TEST_F(FontConversion, AType3FontMarkedSymbolicGetsTheCharactersOfItsNamesRatherThanGuesses) {
  const std::string glyph = pdf.AddStream("", "600 0 0 0 500 500 d1 0 0 500 500 re f");
  Show(
      "/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 97/LastChar 99"
      "/Widths[600 600 600]/Encoding<</Differences[97/u0042/uni0043/u0044]>>/CharProcs<</u0042 " +
          glyph + "/uni0043 " + glyph + "/u0044 " + glyph + ">>/FontDescriptor " +
          pdf.Add("<</Type/FontDescriptor/FontName/Drawn/Flags 4/FontBBox[0 0 1000 1000]/ItalicAngle 0/Ascent 800"
                  "/Descent 0/CapHeight 700/StemV 80>>"),
      "(abc)");
  ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
  EXPECT_THAT(Objects(), HasSubstr("<61> <63> <0042>"));
  EXPECT_EQ(Letters(), "BCD");
}

// Readers take ligature names, variants and characters beyond the Basic Multilingual Plane by Adobe's glyph naming; the
// guesses of a symbolic font, which read none of them, gave the letters of the standard encoding ("f_f_i" at code 97
// became "a"). Beside such names a listed one still tells its character.
TEST_F(FontConversion, ASymbolicFontWhoseNamesFollowAdobesGlyphNamingKeepsTheirTextForLevelU) {
  Show("/Subtype/Type1/BaseFont/Sample/Encoding<</Differences[97/f_f_i/u1F600/T_h.sc/uni00430044/afii10017]>>" +
           Widths(600) + Descriptor(kSymbolic, "FontFile", kType1),
       "(abcde)");
  ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
  EXPECT_THAT(log, Not(HasSubstr("downgraded")));
  EXPECT_EQ(Letters(), "ffi\U0001F600ThCD\u0410");
}

// Readers take a simple font's glyph names by Adobe's glyph naming, ligatures and variants too, and so does the map
// that the output gets: a font whose text is in such names reaches level u also where it is not symbolic and no name is
// in the glyph list. It was refused, with "Incomplete ToUnicode information" or, where its program's own encoding gave
// every name, "Missing ToUnicode information".
TEST_F(FontConversion, AFontWhoseTextIsInItsGlyphNamesByAdobesGlyphNamingReachesLevelU) {
  const auto type3 = [&](const std::string& first, const std::string& second, const std::string& extra) {
    const std::string glyph = pdf.AddStream("", "600 0 0 0 500 500 d1 0 0 500 500 re f");
    return "/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 97/LastChar 98"
           "/Widths[600 600]/Encoding<</Differences[97/" +
           first + "/" + second + "]>>/CharProcs<</" + first + " " + glyph + "/" + second + " " + glyph + ">>" + extra;
  };
  const struct {
    std::function<std::string()> font;
    std::string text;
  } cases[] = {
      {[&] { return type3("f_f_i", "a.sc", ""); }, "ffia"},
      // The map gives the first code an empty text, which poppler reads as none and MuPDF as the letter of its name;
      // where readers differ the code keeps the letter. The second code's name gives its own.
      {[&] {
         return type3("a", "f_f_i",
                      "/ToUnicode " + pdf.AddStream("",
                                                    "1 begincodespacerange <00> <FF> endcodespacerange "
                                                    "1 beginbfchar <61> <> endbfchar"));
       },
       "affi"},
      {[&] {
         const std::string cff = CFFWithEncoding(kType1, {{97, "uni021A"}, {98, "uni0394"}});
         return "/Subtype/Type1/BaseFont/Sample" + Widths(600) +
                DescriptorWith(kNonsymbolic, "FontFile3", "/Subtype/Type1C", cff);
       },
       "\u021A\u0394"},
  };
  for (const auto& [font, text] : cases) {
    SCOPED_TRACE(text);
    pdf = Support::CPdfBuilder();
    Show(font(), "(ab)");
    EXPECT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
    EXPECT_THAT(log, Not(HasSubstr("downgraded")));
    EXPECT_THAT(Objects(), HasSubstr("/ToUnicode"));
    EXPECT_EQ(Letters(), text);
  }
}

// At level a too, where a font without any mapping would be drawn as outlines: its text stays text when its names give
// it. The text of a tagged page in a CFF whose own encoding names the glyphs so was drawn as outlines and lost.
TEST_F(FontConversion, AFontWhoseTextIsInItsGlyphNamesKeepsItAsTextAtLevelA) {
  const std::string cff = CFFWithEncoding(kType1, {{97, "uni021A"}, {98, "uni0394"}});
  const std::string font = "/Subtype/Type1/BaseFont/Sample" + Widths(600) +
                           DescriptorWith(kNonsymbolic, "FontFile3", "/Subtype/Type1C", cff);
  const std::string root = pdf.Reserve();
  const std::string page = pdf.AddPage("/P<</MCID 0>>BDC BT /F 24 Tf 10 100 Td (ab) Tj ET EMC",
                                       "/Font<</F " + pdf.Add("<</Type/Font" + font + ">>") + ">>", "/StructParents 0");
  const std::string element = pdf.Add("<</Type/StructElem/S/P/K 0/P " + root + "/Pg " + page + ">>");
  pdf.Set(root, "<</Type/StructTreeRoot/K " + element + "/ParentTree<</Nums[0[" + element + "]]>>>>");
  pdf.AddToCatalog("/MarkInfo<</Marked true>>/StructTreeRoot " + root + "/Lang(en)");
  for (const TPDFCompliance target : {ePDFA1a, ePDFA2a}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_THAT(log, Not(HasSubstr("outlines")));
    EXPECT_EQ(Letters(), "\u021A\u0394");
  }
}

// A code that the differences name .notdef has no text, although the standard encoding beneath gives it a letter: the
// conversion stops before it starts, where it wrote an output that its own analysis then refused.
TEST_F(FontConversion, ACodeThatTheDifferencesNameNotdefFallsShortOfLevelU) {
  const std::string glyph = pdf.AddStream("", "600 0 0 0 500 500 d1 0 0 500 500 re f");
  Show(
      "/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 97/LastChar 98"
      "/Widths[600 600]/Encoding<</Differences[97/a/.notdef]>>/CharProcs<</a " +
          glyph + "/.notdef " + glyph + ">>",
      "(ab)");
  EXPECT_EQ(Convert(ePDFA2u), TConversionResult::Aborted) << log;
  EXPECT_THAT(log, HasSubstr("\r\n* Abort conversion: File cannot be converted to meet this compliance: Incomplete "
                             "ToUnicode information for font Unknown.\r\n"));
  EXPECT_EQ(output, "");
}

// The glyph names of a Type 3 font are also the keys of its CharProcs, which are made valid UTF-8 like every name.
TEST_F(FontConversion, AType3FontKeepsItsDifferencesInStepWithItsCharProcs) {
  Show(
      "/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 97/LastChar 97/Widths[600]"
      "/Encoding<</Differences[97/caf#E9]>>/CharProcs<</caf#E9 " +
          pdf.AddStream("", "600 0 d0 0 0 500 500 re f") + ">>",
      "(a)");
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  const std::string objects = Objects();
  EXPECT_THAT(objects, AllOf(HasSubstr("97\n      /caf#c3#a9\n"), HasSubstr("/caf#c3#a9 "), Not(HasSubstr("/caf#e9"))));
}

TEST_F(FontConversion, TextThatNoInstalledFontCanShowAborts) {
  Show("/Subtype/Type1/BaseFont/Unheard/Encoding<</Differences[65/mystery]>>" + Widths(500) + Descriptor(kNonsymbolic),
       "(A)");
  EXPECT_EQ(Convert(ePDFA2b), TConversionResult::Aborted);
  EXPECT_THAT(log, HasSubstr("Font 'Unheard' required but missing"));
}

// A face found under the font's own name is held to what a substitute must show: a ligature that it lacks would be
// drawn blank. Alike fonts of other pages, and fonts of its descriptor, that share its program are asked for their own
// codes.
TEST_F(FontConversion, AnInstalledFontTakenAsTheFontItselfMustShowEveryUsedCode) {
  const std::string timesNewRoman = "/Subtype/TrueType/BaseFont/TimesNewRoman" + Widths(500);
  const std::string helvetica = "/Subtype/TrueType/BaseFont/Helvetica" + Widths(500);
  const auto lettersOfFfi = [this] {
    return "/ToUnicode " + pdf.AddStream("",
                                         "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U "
                                         "def 1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <02> "
                                         "<006600660069> endbfchar endcmap CMapName currentdict /CMap defineresource "
                                         "pop end end");
  };
  const struct {
    std::string font;
    bool spelledOut;  // the text of the ligature is its letters
    std::vector<std::string> pages;
    bool shown;
  } cases[] = {
      {timesNewRoman + "/Encoding<</Differences[1/ff/ffi/ffl]>>", false, {"(\\001\\002\\003)"}, false},
      {timesNewRoman + "/Encoding<</Differences[1/fi/ffi]>>", true, {"(\\001\\002)"}, false},
      {timesNewRoman + "/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[1/fi/fl]>>",
       false,
       {"(\\001\\002 ok)"},
       true},
      {helvetica + "/Encoding<</Differences[1/fi/ff]>>", false, {"(\\001)"}, true},
      {helvetica + "/Encoding<</Differences[1/fi/ff]>>", false, {"(\\001)", "(\\002)"}, false},
      {timesNewRoman + "/Encoding<</Differences[1/fi/ff]>>", false, {"(\\001)", "(\\002)"}, false},
  };
  for (const auto& [font, spelledOut, pages, shown] : cases) {
    SCOPED_TRACE(font + ' ' + std::to_string(pages.size()));
    pdf = Support::CPdfBuilder();
    const std::string dictionary =
        font + (font.starts_with(timesNewRoman) ? Descriptor(kNonsymbolic) : "") + (spelledOut ? lettersOfFfi() : "");
    for (const std::string& text : pages) Show(dictionary, text);
    // Without subsets, the face is taken whole for a font without program, and held to the same.
    for (const bool subsets : {true, false}) {
      settings.subsetFonts = subsets;
      if (shown) {
        EXPECT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
        EXPECT_THAT(log, HasSubstr("Embed font 'Liberation"));
      } else {
        EXPECT_EQ(Convert(ePDFA2b), TConversionResult::Aborted) << (subsets ? "" : "whole ") << log;
        EXPECT_THAT(log, ContainsRegex("Font '(TimesNewRoman|Helvetica)' required but missing in font directories."));
      }
    }
  }
}

// A composite font reaches the glyphs of the face of its name by the characters of its CIDs: one that the face lacks
// would be drawn as its .notdef box, also where the text of the code is one that the face has. Without subsets, the
// face that is taken whole for a font without program is held to the same.
TEST_F(FontConversion, AnInstalledFontTakenAsACompositeFontItselfMustShowEveryUsedCID) {
  const struct {
    const char* text;
    bool readAsX;  // the ToUnicode map gives the Han character the text "X"
    bool shown;
  } cases[] = {{"<004100420043>", false, true}, {"<004165E50043>", false, false}, {"<004165E50043>", true, false}};
  for (const auto& [text, readAsX, shown] : cases) {
    SCOPED_TRACE(text + std::string(readAsX ? " X" : ""));
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type0/BaseFont/ArialMT/Encoding/UniJIS-UCS2-H" + (readAsX ? ToUnicode("<65E5> <65E5> <0058>") : "") +
             "/DescendantFonts[" +
             pdf.Add("<</Type/Font/Subtype/CIDFontType2/BaseFont/ArialMT/DW 600"
                     "/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 2>>" +
                     Descriptor(kSymbolic) + ">>") +
             "]",
         text);
    for (const bool subsets : {true, false}) {
      settings.subsetFonts = subsets;
      for (const TPDFCompliance target : kTargets) {
        if (shown) {
          ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
          EXPECT_THAT(log, HasSubstr("Embed font 'Liberation"));
          EXPECT_EQ(Letters(), "ABC");
        } else {
          EXPECT_EQ(Convert(target), TConversionResult::Aborted) << (subsets ? "" : "whole ") << log;
          EXPECT_THAT(log, HasSubstr("Font 'ArialMT' required but missing in font directories."));
        }
      }
    }
  }
}

// The output draws no code that is shown only in rendering mode 3 or only in an appearance that the conversion
// empties (that of an annotation with the Hidden or NoView flag): the face need not have its glyph. What the output
// draws is still held to it.
TEST_F(FontConversion, AFaceTakenAsTheFontItselfNeedsNoGlyphForACodeThatTheOutputDoesNotDraw) {
  const struct {
    const char* name;
    const char* page;     // the text of the page
    int annotationFlags;  // of a FreeText annotation whose appearance shows "A日C"; none when 0
    bool drawsTextLater;  // a second page paints the text of that appearance
    bool embedAll;
    bool converts;
  } cases[] = {
      {"hidden annotation", "", 2, false, false, true},
      {"NoView annotation", "", 32, false, false, true},
      {"hidden annotation over drawn text", "<004100420043> Tj", 2, false, false, true},
      {"shown annotation", "", 4, false, false, false},
      {"shown annotation over drawn text", "<004100420043> Tj", 4, false, false, false},
      {"hidden annotation whose text a later page paints", "", 2, true, false, false},
      {"invisible text, all fonts embedded", "3 Tr <004165E50043> Tj", 0, false, true, true},
      {"invisible text after drawn text", "<004100420043> Tj 3 Tr <65E5> Tj", 0, false, false, true},
      {"drawn text after invisible text", "3 Tr <65E5> Tj 0 Tr <004165E50043> Tj", 0, false, false, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    pdf = Support::CPdfBuilder();
    const std::string font =
        pdf.Add("<</Type/Font/Subtype/Type0/BaseFont/ArialMT/Encoding/UniJIS-UCS2-H/DescendantFonts[" +
                pdf.Add("<</Type/Font/Subtype/CIDFontType2/BaseFont/ArialMT/DW 600"
                        "/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 2>>" +
                        Descriptor(kSymbolic) + ">>") +
                "]>>");
    const std::string resources = "/Font<</F " + font + ">>";
    // The text is in a form of its own, which a later page may paint as well.
    const std::string text = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 300 60]/Resources<<" + resources + ">>",
                                           "BT /F 20 Tf 5 20 Td <004165E50043> Tj ET");
    const std::string appearance =
        pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 300 60]/Resources<</XObject<</T " + text + ">>>>", "/T Do");
    const std::string annotation = test.annotationFlags == 0
                                       ? ""
                                       : "/Annots[" +
                                             pdf.Add("<</Type/Annot/Subtype/FreeText/Rect[10 10 310 70]/F " +
                                                     std::to_string(test.annotationFlags) +
                                                     "/DA(/F 12 Tf 0 g)/Contents(x)/AP<</N " + appearance + ">>>>") +
                                             "]";
    pdf.AddPage("BT /F 24 Tf 10 100 Td " + std::string(test.page) + " ET", resources, annotation);
    // There it is as deep within forms as in the appearance.
    if (test.drawsTextLater) {
      pdf.AddPage(
          "q 1 0 0 1 10 10 cm /W Do Q",
          "/XObject<</W " +
              pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 300 60]/Resources<</XObject<</T " + text + ">>>>",
                            "/T Do") +
              ">>");
    }
    settings.embedAllFonts = test.embedAll;
    for (const auto& [target, subsets, label] : {std::tuple(ePDFA1b, true, "1b"), std::tuple(ePDFA2b, true, "2b"),
                                                 std::tuple(ePDFA2b, false, "2b, not subset")}) {
      SCOPED_TRACE(label);
      settings.subsetFonts = subsets;
      if (test.converts) {
        ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
        if (std::string_view(test.page).find("<004100420043>") != std::string_view::npos) {
          // Invisible text is still text.
          EXPECT_EQ(Letters(),
                    std::string_view(test.page).find("<65E5>") != std::string_view::npos ? "ABC\u65E5" : "ABC");
        }
      } else {
        EXPECT_EQ(Convert(target), TConversionResult::Aborted) << log;
        EXPECT_THAT(log, HasSubstr("Font 'ArialMT' required but missing in font directories."));
      }
    }
  }
}

// The codes of a symbolic face reach its glyphs by number. A code that its cmap lacks would be drawn blank, whatever
// the text says; a space or a control code draws nothing in any face.
TEST_F(FontConversion, AnInstalledSymbolicFontTakenAsTheFontItselfMustHaveEveryUsedCode) {
  // The folder stays for the process, whose installed fonts now have a face with glyphs for the codes A, B, C and a.
  static const Support::CTempDir folder;
  folder.Write("symbolic.ttf", EditedProgram(R"(
glyphs = font.getBestCmap()
symbols = CmapSubtable.newSubtable(4)
symbols.platformID, symbols.platEncID, symbols.language = 3, 0, 0
symbols.cmap = {0xF000 + code: glyphs[code] for code in b'ABCa'}
font['cmap'].tables = [symbols]
font['name'].names = []
for id in (1, 4, 6): font['name'].setName('CodedSymbols', id, 3, 1, 0x409)
)"));
  CLibrary::GetInstance().GetInstalledFontCollection().AddFontDirectory(ZEB::AnsiToWide(folder.Path()));
  const struct {
    const char* text;
    bool asLetterA;  // the text of code 1 is "a", which the face has only under the code of "a"
    bool shown;
  } cases[] = {
      {"(ABC a)", false, true}, {"(ABD)", false, false}, {"(AB\\001\\011C)", false, true}, {"(AB\\001)", true, false}};
  for (const auto& [text, asLetterA, shown] : cases) {
    SCOPED_TRACE(text);
    pdf = Support::CPdfBuilder();
    const std::string toUnicode =
        asLetterA ? "/ToUnicode " + pdf.AddStream("",
                                                  "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                                                  "/CMapName /U def 1 begincodespacerange <00> <FF> endcodespacerange "
                                                  "1 beginbfchar <01> <0061> endbfchar endcmap CMapName currentdict "
                                                  "/CMap defineresource pop end end")
                  : "";
    Show("/Subtype/TrueType/BaseFont/CodedSymbols" + Widths(600) + Descriptor(kSymbolic) + toUnicode, text);
    if (shown) {
      ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
      EXPECT_THAT(log, HasSubstr("Embed font 'CodedSymbols'"));
    } else {
      EXPECT_EQ(Convert(ePDFA2b), TConversionResult::Aborted) << log;
      EXPECT_THAT(log, HasSubstr("Font 'CodedSymbols' required but missing in font directories."));
    }
  }
}

// Type 0 fonts over one descendant that was not embedded share its used CIDs, and each tells the characters of the
// CIDs it shows: a substitute is asked for each CID's character as the font that shows it tells it, and each CID
// keeps its glyph and its text, as where one font shows both.
TEST_F(FontConversion, TypeZeroFontsOverOneDescendantEachTellTheCharactersOfTheirCIDs) {
  // The fonts, each with the part of the ToUnicode map that it tells, and the strings they show.
  const auto convert = [this](const std::vector<std::pair<std::string, std::string>>& fonts, TPDFCompliance target) {
    pdf = Support::CPdfBuilder();
    const std::string descendant = pdf.Add(
        "<</Type/Font/Subtype/CIDFontType2/BaseFont/Unheard/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
        "/Supplement 0>>/DW 600" +
        Descriptor(kNonsymbolic) + ">>");
    std::string resources;
    std::string content = "BT 10 100 Td";
    for (size_t i = 0; i < fonts.size(); ++i) {
      const std::string name = "/F" + std::to_string(i);
      resources += name + ' ' +
                   pdf.Add("<</Type/Font/Subtype/Type0/BaseFont/Unheard/Encoding/Identity-H/DescendantFonts[" +
                           descendant + "]" + ToUnicode(fonts[i].first) + ">>");
      content += ' ' + name + " 24 Tf " + fonts[i].second + " Tj";
    }
    pdf.AddPage(content + " ET", "/Font<<" + resources + ">>");
    return Convert(target);
  };
  for (const TPDFCompliance target : kTargets) {
    SCOPED_TRACE(target);
    ASSERT_EQ(convert({{"<0024> <0025> <0041>", "<00240025>"}}, target), TConversionResult::Success) << log;
    const Support::PageImage drawn = Support::RenderWithMuPdf(output);
    ASSERT_EQ(convert({{"<0024> <0024> <0041>", "<0024>"}, {"<0025> <0025> <0042>", "<0025>"}}, target),
              TConversionResult::Success)
        << log;
    EXPECT_THAT(log, HasSubstr("Substitute font 'Unheard'"));
    EXPECT_EQ(Letters(), "AB");
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(output), drawn));
  }
}

// Type 0 fonts over one embedded descendant without widths, each of whose maps tells only the CIDs that it shows, give
// the descendant the program's widths of all of them (ISO 19005-2, 6.2.11.5), which the analysis of the output checks.
// At PDF/A-2u each font takes the CIDs that its map leaves without a character out of its own, so the descendant's
// widths are those of the CIDs that any font over it shows, not those of the font written last, also where one of them
// writes vertically.
TEST_F(FontConversion, TypeZeroFontsOverOneDescendantGiveItTheWidthsOfTheCIDsOfAll) {
  constexpr char kSans[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  struct Case {
    const char* secondEncoding;
    const char* firstMap;  // bfchar lines; the second font tells B for CID 37
    const char* content;
    const char* letters;
  };
  // Glyphs 36, 37 and 38 of the program are A, B and C.
  const Case cases[] = {
      {"Identity-H", "<0024> <0041>", "BT /F0 24 Tf 10 100 Td <0024> Tj /F1 24 Tf <0025> Tj ET", "AB"},
      {"Identity-V", "<0024> <0041> <0026> <0043>",
       "BT /F1 24 Tf 200 180 Td <0025> Tj ET BT /F0 24 Tf 10 100 Td <00240026> Tj ET", "BAC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondEncoding);
    pdf = Support::CPdfBuilder();
    const std::string descendant = pdf.Add(
        "<</Type/Font/Subtype/CIDFontType2/BaseFont/Sample/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
        "/Supplement 0>>" +
        Descriptor(kNonsymbolic, "FontFile2", kSans) + ">>");
    const auto font = [&](const std::string& encoding, const std::string& chars) {
      const size_t count = std::ranges::count(chars, '<') / 2;
      const std::string map = pdf.AddStream(
          "",
          "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def 1 begincodespacerange "
          "<0000> <FFFF> endcodespacerange " +
              std::to_string(count) + " beginbfchar " + chars +
              " endbfchar endcmap CMapName currentdict /CMap defineresource pop end end");
      return pdf.Add("<</Type/Font/Subtype/Type0/BaseFont/Sample/Encoding/" + encoding + "/DescendantFonts[" +
                     descendant + "]/ToUnicode " + map + ">>");
    };
    pdf.AddPage(c.content, "/Font<</F0 " + font("Identity-H", c.firstMap) + "/F1 " +
                               font(c.secondEncoding, "<0025> <0042>") + ">>");
    for (const TPDFCompliance target : kTargets) {
      SCOPED_TRACE(target);
      EXPECT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), c.letters);
      ExpectSameLook();
    }
  }
}

// A code without glyph name, such as a line feed in the string, shows no glyph in any font.
TEST_F(FontConversion, ASubstituteNeedsNoCharacterForACodeWithoutName) {
  Show("/Subtype/TrueType/BaseFont/Unheard/Encoding/WinAnsiEncoding" + Widths(500) + Descriptor(kNonsymbolic),
       "(Line\\012)");
  for (const TPDFCompliance target : kTargets) {
    ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
    EXPECT_THAT(log, HasSubstr("Substitute font 'Unheard'"));
    EXPECT_EQ(Letters(), "Line");
  }
}

// A substitute is asked for the character of a ligature whose letters the map gives a named code, as a single entry
// and a range that starts with them hold it; the map keeps the letters. Other texts of several characters have none,
// nor have the letters of a range where the text chooses the glyph, as for a code without name.
TEST_F(FontConversion, ASubstituteIsAskedForTheCharacterOfALigature) {
  const struct {
    std::string entries;
    std::string text;
    bool converts;
  } cases[] = {
      {"1 beginbfchar <43> <00660069> endbfchar", "(C)", true},
      {"1 beginbfrange <43> <44> <00660069> endbfrange", "(CD)", true},
      {"1 beginbfchar <43> <00540068> endbfchar", "(C)", false},
      {"1 beginbfrange <03> <04> <00660069> endbfrange", "(\\003\\004)", false},
  };
  for (const auto& [entries, text, converts] : cases) {
    SCOPED_TRACE(entries);
    pdf = Support::CPdfBuilder();
    const std::string map = CMap("", "/CMapName /U def 1 begincodespacerange <00> <FF> endcodespacerange " + entries);
    Show("/Subtype/TrueType/BaseFont/Unheard/Encoding/WinAnsiEncoding/ToUnicode " + map + Widths(500) +
             Descriptor(kNonsymbolic),
         text);
    if (!converts) {
      EXPECT_EQ(Convert(ePDFA2b), TConversionResult::Aborted) << log;
      EXPECT_THAT(log, HasSubstr("Font 'Unheard' required but missing in font directories."));
      continue;
    }
    for (const TPDFCompliance target : {ePDFA2b, ePDFA2u}) {
      SCOPED_TRACE(target);
      ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
      EXPECT_THAT(log, HasSubstr("Substitute font 'Unheard'"));
      EXPECT_EQ(Letters(), text == "(C)" ? "fi" : "fifj");
    }
  }
}

// The text of a CID chooses the glyph of a substitute. A CID whose letters are those of a ligature, a single one or the
// first of a range, takes the ligature's glyph; the letters that the range gives the next CID ("fj") are no character
// of the substitute.
TEST_F(FontConversion, ACIDOfTheLettersOfALigatureTakesItsGlyphFromTheSubstitute) {
  const struct {
    std::string entries;
    std::string text;
    TConversionResult result;
  } cases[] = {
      {"1 beginbfchar <0003> <00660069> endbfchar", "<00030005>", TConversionResult::ConversionErrors},
      {"1 beginbfrange <0003> <0004> <00660069> endbfrange", "<00030005>", TConversionResult::ConversionErrors},
      {"1 beginbfrange <0003> <0004> <00660069> endbfrange", "<000300040005>", TConversionResult::Aborted},
  };
  // The look of the single CID.
  std::string expected;
  for (const auto& [entries, text, result] : cases) {
    SCOPED_TRACE(entries + text);
    pdf = Support::CPdfBuilder();
    const std::string map = CMap("", "/CMapName /U def 1 begincodespacerange <0000> <FFFF> endcodespacerange " +
                                         entries + " 1 beginbfchar <0005> <0041> endbfchar");
    Show(Type0("Identity-H", "Identity", "/Subtype/CIDFontType2/BaseFont/Unheard/DW 600" + Descriptor(kNonsymbolic)) +
             "/ToUnicode " + map,
         text);
    ASSERT_EQ(Convert(ePDFA2b), result) << log;
    if (result == TConversionResult::Aborted) {
      EXPECT_THAT(log, HasSubstr("Font 'Unheard' required but missing in font directories."));
      continue;
    }
    // The only loss is that of every identity encoding without program.
    EXPECT_THAT(log, HasSubstr("has an identity encoding and was not embedded"));
    EXPECT_EQ(Letters(), "fiA");
    if (expected.empty()) expected = output;
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(expected), Support::RenderWithPoppler(output)));
  }
}

// So does a code without glyph name, whose text chooses its glyph as well, in a nonsymbolic and a symbolic font: the
// first code of a range that starts with "fi" looks as a single code given those letters does.
TEST_F(FontConversion, ANamelessCodeOfTheLettersOfALigatureTakesItsGlyphFromTheSubstitute) {
  for (const std::string& font : {"/Encoding/WinAnsiEncoding" + Descriptor(kNonsymbolic), Descriptor(kSymbolic)}) {
    std::string expected;
    for (const char* entries :
         {"1 beginbfchar <03> <00660069> endbfchar", "1 beginbfrange <03> <04> <00660069> endbfrange"}) {
      SCOPED_TRACE(font + entries);
      pdf = Support::CPdfBuilder();
      const std::string map =
          CMap("", std::string("/CMapName /U def 1 begincodespacerange <00> <FF> endcodespacerange ") + entries +
                       " 1 beginbfchar <41> <0041> endbfchar");
      Show("/Subtype/TrueType/BaseFont/Unheard/ToUnicode " + map + Widths(500) + font, "(\\003A)");
      ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
      EXPECT_EQ(Letters(), "fiA");
      if (expected.empty()) expected = output;
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(expected), Support::RenderWithPoppler(output)));
    }
  }
}

// Nor does a substitute need the character of a code that the output does not draw.
TEST_F(FontConversion, ASubstituteNeedsNoCharacterForInvisibleText) {
  const struct {
    const char* text;
    bool converts;
  } cases[] = {{"(BC) Tj 3 Tr (A)", true}, {"(BC) Tj 3 Tr (A) Tj 0 Tr (A)", false}};
  for (const auto& [text, converts] : cases) {
    SCOPED_TRACE(text);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/Unheard/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[65/uni65E5]>>" +
             Widths(500) + Descriptor(kNonsymbolic),
         text);
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      if (converts) {
        ASSERT_EQ(Convert(target), TConversionResult::Success) << log;
        EXPECT_THAT(log, HasSubstr("Substitute font 'Unheard'"));
        // Invisible text is still text.
        EXPECT_EQ(Letters(), "BC\u65E5");
      } else {
        EXPECT_EQ(Convert(target), TConversionResult::Aborted) << log;
        EXPECT_THAT(log, HasSubstr("Font 'Unheard' required but missing in font directories."));
      }
    }
  }
}

// A predefined CMap that no table knows leaves the codes unreadable.
TEST_F(FontConversion, DroppedTextIsReported) {
  const std::string descendant = pdf.Add(
      "<</Type/Font/Subtype/CIDFontType2/BaseFont/Unheard/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
      "/Supplement 0>>/FontDescriptor " +
      pdf.Add("<</Type/FontDescriptor/FontName/Unheard/Flags 4/FontBBox[0 0 1000 1000]/ItalicAngle 0/Ascent 800"
              "/Descent -200/CapHeight 700/StemV 80>>") +
      ">>");
  Show("/Subtype/Type0/BaseFont/Unheard/Encoding/Nonesuch-H/DescendantFonts[" + descendant + "]", "<0041>");
  EXPECT_EQ(Convert(ePDFA2b), TConversionResult::ConversionErrors);
  EXPECT_THAT(log, HasSubstr("with font 'Unheard'"));
}

TEST_F(FontConversion, DamagedProgramOfInvisibleTextIsDropped) {
  const std::string descriptor =
      pdf.Add("<</Type/FontDescriptor/Flags 32/FontFile2 " + pdf.AddStream("", "junk") + ">>");
  Show("/Subtype/TrueType/BaseFont/ABCDEF+Hidden/Encoding/WinAnsiEncoding/FontDescriptor " + descriptor + Widths(500),
       "3 Tr (scan)");
  settings.conversionErrorMask = 0;
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  EXPECT_THAT(Objects(), AllOf(HasSubstr("/BaseFont /Hidden"), HasSubstr("/CapHeight"), Not(HasSubstr("/FontFile"))));
  EXPECT_EQ(Letters(), "scan");
}

// Code 0 of a font that loses its program moves to the code of its text, and takes its width along, so that the
// text after it stays in place.
TEST_F(FontConversion, CodeZeroOfADroppedProgramTakesItsWidthAlong) {
  const std::string descriptor =
      pdf.Add("<</Type/FontDescriptor/Flags 32/FontFile2 " + pdf.AddStream("", "junk") + ">>");
  const std::string toUnicode = pdf.AddStream(
      "",
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def 1 begincodespacerange <00> "
      "<FF> endcodespacerange 1 beginbfchar <00> <0042> endbfchar endcmap CMapName currentdict /CMap "
      "defineresource pop end end");
  std::string widths = "/FirstChar 0/LastChar 255/Widths[300";
  for (int code = 1; code < 256; ++code) widths += " 500";
  Show("/Subtype/TrueType/BaseFont/ABCDEF+Hidden/Encoding/WinAnsiEncoding/FontDescriptor " + descriptor + widths +
           "]/ToUnicode " + toUnicode,
       "3 Tr <0041>");
  settings.conversionErrorMask = 0;
  ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
  const std::string objects = Objects();
  int first = 0;
  std::istringstream(objects.substr(objects.find("/FirstChar ") + 11)) >> first;
  std::istringstream written(objects.substr(objects.find("/Widths [") + 9));
  std::vector<double> moved(256 - first);
  for (double& width : moved) written >> width;
  ASSERT_LE(first, 66);
  EXPECT_EQ(moved[66 - first], 300);
  EXPECT_EQ(moved[65 - first], 500);
  EXPECT_EQ(Letters(), "BA");
}

// Code 0 of a font that loses its program takes the code of its text only where no code shown there has another
// width, which the move would give it; else, as where no code of the encoding has that text, the font keeps a program
// that gives code 0 a glyph of its own. Each word stays where it was, and reads as it did.
TEST_F(FontConversion, CodeZeroOfADroppedProgramTakesNoCodeShownAtAnotherWidth) {
  const struct {
    const char* text;
    const char* shown;
    const char* letters;
    bool dropsProgram;
  } rows[] = {
      {"0042", "<00>-1000<41>-1000<00>", "BAB", true},
      {"0042", "<00>-1000<41>-1000<42>-1000<00>", "BABB", false},
      {"0416", "<00>-1000<41>-1000<00>", "\u0416A\u0416", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.shown);
    pdf = Support::CPdfBuilder();
    const std::string descriptor =
        pdf.Add("<</Type/FontDescriptor/Flags 32/FontFile2 " + pdf.AddStream("", "junk") + ">>");
    std::string widths = "/FirstChar 0/LastChar 255/Widths[300";
    for (int code = 1; code < 256; ++code) widths += " 500";
    Show("/Subtype/TrueType/BaseFont/ABCDEF+Hidden/Encoding/WinAnsiEncoding/FontDescriptor " + descriptor + widths +
             "]/ToUnicode " +
             pdf.AddStream("",
                           "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def 1 "
                           "begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <00> <" +
                               std::string(row.text) +
                               "> endbfchar endcmap CMapName currentdict /CMap defineresource pop end end"),
         std::string("3 Tr [") + row.shown + "] TJ");
    settings.conversionErrorMask = 0;
    ASSERT_EQ(Convert(ePDFA2b), TConversionResult::Success) << log;
    EXPECT_EQ(Letters(), row.letters);
    EXPECT_EQ(WordStarts(output), WordStarts(pdf.Build()));
    EXPECT_EQ(Objects().find("/FontFile2") == std::string::npos, row.dropsProgram);
  }
}

TEST_F(FontConversion, Type3FontGetsTheWidthsOfItsProcedures) {
  const std::string square = pdf.AddStream("", "600 0 0 0 500 500 d1 0 0 500 500 re f");
  Show(
      "/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 "
      "0]/Encoding<</Differences[0/a/b]>>/CharProcs<</a " +
          square + ">>/FirstChar 0/LastChar 2000000000/Widths[900 900 900]",
      "<0001000200>");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) {
    EXPECT_THAT(Objects(), AllOf(HasSubstr("/LastChar 255"), HasSubstr("0 0 d0"), HasSubstr("/notdef")));
  });
}

// A Type 3 font without Widths, which ISO 32000-1, table 112, requires, or with Widths that are no array, keeps its
// text: each glyph advances by what its procedure states, and the copy declares those widths, so that nothing corrects
// the advances. Readers place the glyphs otherwise (by a standard font's metrics, or by nothing), so the repair of the
// damage is reported. Widths of a Type 3 font's own are kept where the text is, without a report.
TEST_F(FontConversion, Type3FontWithoutWidthsKeepsItsTextAtTheWidthsOfItsProceduresAndSaysSo) {
  const struct {
    std::string widths;
    std::string_view report;
  } cases[] = {
      {"", "The key Widths is required but missing."},
      {"/Widths/Foo", "The value of the key Widths must be of type array."},
      {"/Widths 5", "The value of the key Widths must be of type array."},
      {"/FirstChar 97/Widths[500 700]", ""},
  };
  for (const auto& [widths, report] : cases) {
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type3/FontBBox[0 0 600 600]/FontMatrix[.001 0 0 .001 0 0]/Encoding<</Differences[97/a/b]>>" +
             widths + "/CharProcs<</a " + pdf.AddStream("", "500 0 0 0 400 600 d1 0 0 400 600 re f") + "/b " +
             pdf.AddStream("", "700 0 d0 0 0 600 300 re f") + ">>",
         "(abab)");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(widths + (target == ePDFA1b ? " at 1b" : " at 2b"));
      ASSERT_EQ(Convert(target), report.empty() ? TConversionResult::Success : TConversionResult::ConversionErrors)
          << log;
      if (!report.empty()) {
        EXPECT_THAT(log, HasSubstr("* Corrupt: " + std::string(report)));
      }
      EXPECT_EQ(Letters(), "abab");
      EXPECT_THAT(Objects(), AllOf(HasSubstr("/Widths"), ContainsRegex("\\s500\\s+700\\s"), Not(HasSubstr("TJ"))));
    }
  }
}

// Without Widths and without d0 or d1 in any procedure, nothing tells how far its glyphs advance.
TEST_F(FontConversion, Type3FontWithoutWidthsWhoseProceduresStateNoneLosesItsText) {
  Show(
      "/Subtype/Type3/BaseFont/Unheard/FontBBox[0 0 1 1]/FontMatrix[.001 0 0 .001 0 0]/Encoding<</Differences[103/g]>>"
      "/CharProcs<</g " +
          pdf.AddStream("", "0 0 500 500 re f") + ">>",
      "(gone)");
  EXPECT_EQ(Convert(ePDFA2b), TConversionResult::ConversionErrors);
  EXPECT_THAT(log, HasSubstr("with font 'Unheard'"));
  EXPECT_THAT(Support::ExtractText(output), Not(HasSubstr("g")));
}

// Without FirstChar, which ISO 32000-1, table 112, requires, readers place Widths from code 0, so that the codes shown
// advance by nothing. The procedures still state each glyph's width: the copy declares those, and the text keeps its
// place, the glyphs one upon another as before.
TEST_F(FontConversion, Type3FontWithoutFirstCharKeepsItsTextWhereReadersPlaceIt) {
  Show(
      "/Subtype/Type3/FontBBox[0 0 600 600]/FontMatrix[.001 0 0 .001 0 0]/LastChar 98/Widths[700 700]"
      "/Encoding<</Differences[97/a/b]>>/CharProcs<</a " +
          pdf.AddStream("", "700 0 d0 0 0 m 300 600 l 600 0 l f") + "/b " +
          pdf.AddStream("", "700 0 d0 100 100 400 400 re f") + ">>",
      "(ab)");
  ExpectFaithful("ab");
}

// Metrics that a path or text comes before are no width to readers, which look for them first (ISO 32000-1, 9.6.5);
// the copy writes them first, and the widths that it declares are theirs, with the text kept where the input's put it.
TEST_F(FontConversion, Type3MetricsAfterDrawingHasBegunGiveTheWidthThatTheCopyWritesFirst) {
  for (const char* widths : {"[600]", "[0]"}) {
    SCOPED_TRACE(widths);
    pdf = Support::CPdfBuilder();
    const std::string late = pdf.AddStream("", "0 0 m 600 0 0 0 500 500 d1 500 0 l 250 500 l f");
    const std::string text = pdf.AddStream("", "BT ET 600 0 d0 0 0 500 500 re f");
    pdf.AddPage("BT /F 24 Tf 10 100 Td (abab) Tj ET",
                "/Font<</F " +
                    pdf.Add("<</Type/Font/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 0]"
                            "/Encoding<</Differences[97/a/b]>>/CharProcs<</a " +
                            late + "/b " + text + ">>/FirstChar 97/LastChar 98/Widths" + widths + ">>") +
                    ">>");
    ExpectSameLookAt1bAnd2b([&](TPDFCompliance) {
      EXPECT_THAT(Objects(),
                  AllOf(HasSubstr("600 0 0 0 500 500 d1\n0 0 m"), ContainsRegex("/Widths \\[\\s*600\\s*600\\s*\\]")));
    });
  }
}

// A glyph procedure without d0 or d1 advances by the width that its font declares; its copy begins with a d0 of that
// width, as every glyph description must, so that the text reads as it did, with no gap between its glyphs. A procedure
// that codes of other widths share takes the width of the first, and the text of the others is moved back in place.
TEST_F(FontConversion, Type3ProcedureWithoutMetricsIsWrittenWithTheWidthOfItsCode) {
  pdf = Support::CPdfBuilder();
  const std::string bare = pdf.AddStream("", "0 0 500 500 re f");
  const std::string triangle = pdf.AddStream("", "0 0 m 500 0 l 250 500 l f");
  pdf.AddPage("BT /F 24 Tf 10 100 Td (aaa) Tj [(b) -100 (c)] TJ (b) Tj ET",
              "/Font<</F " +
                  pdf.Add("<</Type/Font/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 0]"
                          "/Encoding<</Differences[97/a/b/a]>>/CharProcs<</a " +
                          bare + "/b " + triangle + ">>/FirstChar 97/LastChar 99/Widths[600 550 650]>>") +
                  ">>");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) {
    EXPECT_THAT(Objects(), AllOf(HasSubstr("600 0 d0\n0 0 500 500 re"), HasSubstr("550 0 d0\n0 0 m"),
                                 ContainsRegex("/Widths \\[\\s*600\\s*550\\s*600\\s*\\]")));
    EXPECT_EQ(Letters(), "aaabab");
  });
}

// A FontMatrix written with exponents holds words in places of its own, which leave it without a scale: readers draw
// nothing in such a font, and so does the output.
TEST_F(FontConversion, Type3FontMatrixWrittenWithExponentsShowsNothing) {
  const std::string square = pdf.AddStream("", "1000 0 d0 0 0 750 750 re f");
  const std::string matrix = "/FontMatrix[1e-3 0 0 1e-3 0 0]";
  Show("/Subtype/Type3/FontBBox[0 0 750 750]" + matrix + "/Encoding<</Differences[97/a]>>/CharProcs<</a " + square +
           ">>/FirstChar 97/LastChar 97/Widths[1000]",
       "(aaa)");
  ExpectSameLookAt1bAnd2b();
}

// A Type 3 font has no base encoding of its own: what the standard encoding would name is written out, also where a
// BaseEncoding names it, or names no encoding and is read as it, which the output drops. Where no BaseEncoding names
// it, some readers draw nothing for a code that the Differences leave out ("A"): the input is damaged.
TEST_F(FontConversion, Type3FontNamesEveryCodeItShows) {
  const std::string unnamedA = "The encoding for character code 65 in font 'Unknown' is missing.";
  for (const auto& [encoding, damage] : std::initializer_list<std::pair<std::string, std::string>>{
           {"<</Differences[66/B]>>", unnamedA},
           {"<</BaseEncoding/StandardEncoding>>", ""},
           {"<</BaseEncoding/StandardEncoding/Differences[66/B]>>", ""},
           {"<</BaseEncoding/Unheard>>", unnamedA}}) {
    SCOPED_TRACE(encoding);
    pdf = Support::CPdfBuilder();
    const std::string square = pdf.AddStream("", "600 0 0 0 500 500 d1 0 0 500 500 re f");
    Show("/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 0]/Encoding" + encoding + "/CharProcs<</A " +
             square + "/B " + square + ">>/FirstChar 65/LastChar 66/Widths[600 600]",
         "(AB B)");
    ExpectSameLookAt1bAnd2b(
        [&](TPDFCompliance) {
          std::string objects = Objects();
          std::erase_if(objects, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
          EXPECT_THAT(objects, HasSubstr("/Differences[32/space65/A/B]"));
        },
        damage);
  }
}

// Readers draw nothing for a used code that the encoding leaves without a name or names a glyph that CharProcs lacks,
// and the .notdef procedure only for a code named .notdef; the output, which names every used code, shows the same.
TEST_F(FontConversion, Type3CodeWithoutAGlyphShowsWhatReadersShow) {
  for (const char* encoding :
       {"<</Differences[65/A]>>", "<</Differences[65/A/C]>>", "<</Differences[65/A/.notdef]>>"}) {
    SCOPED_TRACE(encoding);
    pdf = Support::CPdfBuilder();
    const std::string square = pdf.AddStream("", "600 0 0 0 500 500 d1 0 0 500 500 re f");
    const std::string triangle = pdf.AddStream("", "600 0 d0 0 0 m 500 0 l 250 500 l f");
    Show(std::string("/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 0]/Encoding") + encoding +
             "/CharProcs<</A " + square + "/.notdef " + triangle + ">>/FirstChar 65/LastChar 66/Widths[600 600]",
         "(ABA)");
    ExpectSameLookAt1bAnd2b();
  }
}

// Codes whose glyphs CharProcs lacks, or that have no name, advance as the font declares and read as before, with no
// gap between them and their neighbours.
TEST_F(FontConversion, Type3CodesWithoutAGlyphReadAsTheyDid) {
  for (const std::string encoding : {"<</Differences[97/a/b/c]>>", "<</Differences[97/a]>>"}) {
    SCOPED_TRACE(encoding);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 0]/Encoding" + encoding + "/CharProcs<</a " +
             pdf.AddStream("", "600 0 d0 0 0 500 500 re f") + ">>/FirstChar 97/LastChar 99/Widths[600 600 600]",
         "(abcab)");
    ExpectSameLookAt1bAnd2b([&](TPDFCompliance) {
      EXPECT_EQ(Letters(), "abcab");
      EXPECT_THAT(Objects(), HasSubstr("600 0 d0\nendstream"));
    });
  }
}

// A code named .notdef shows the .notdef procedure also where PDF/A-2 renames it, beside a code without a name, which
// shows nothing, and a glyph of the font's own named as that copy; the codes that show nothing share one procedure,
// with or without a .notdef procedure of the font's own, which advances as far as the font declares for them, so that
// the text needs no numbers to stay in place where no glyph of its own is narrower or wider.
TEST_F(FontConversion, Type3CodesWithoutAGlyphShareOneBlankProcedure) {
  for (const bool hasNotdef : {true, false}) {
    SCOPED_TRACE(hasNotdef);
    pdf = Support::CPdfBuilder();
    const std::string square = pdf.AddStream("", "600 0 0 0 500 500 d1 0 0 500 500 re f");
    const std::string wedge = pdf.AddStream("", "900 0 d0 0 0 m 500 500 l 0 500 l f");
    const std::string notdef = hasNotdef ? "/.notdef " + pdf.AddStream("", "700 0 d0 0 0 m 500 0 l 250 500 l f") : "";
    Show(
        "/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 0]"
        "/Encoding<</Differences[2/.notdef/A/C/D/notdef]>>/CharProcs<</A " +
            square + "/notdef " + wedge + notdef + ">>/FirstChar 1/LastChar 6/Widths[900 900 600 900 900 900]",
        "(\\003\\001\\003\\002\\003\\004\\003\\005\\003\\006\\003)");
    ExpectSameLookAt1bAnd2b([&](TPDFCompliance) {
      const std::string objects = Objects();
      EXPECT_EQ(Count(objects, "stream\n900 0 d0\nendstream"), 1) << objects;
      // The .notdef procedure advances by 700 where the font declares 900 for code 2, which only a number mends.
      if (!hasNotdef) {
        EXPECT_THAT(objects, Not(HasSubstr("TJ")));
      }
    });
  }
}

// The text that the input's ToUnicode gives a code named .notdef and a code without a name stays with them under
// the names that PDF/A-2 gives them, so that level u is met.
TEST_F(FontConversion, Type3CodesRenamedForTheirGlyphsKeepTheirTextAtLevelU) {
  ShowSquareAndTriangle("2/.notdef/A",
                        "/FirstChar 1/LastChar 3/Widths[700 700 600]" + ToUnicode("<01> <02> <0078> <03> <03> <0041>"),
                        "(\\001\\002\\003)");
  ASSERT_EQ(Convert(ePDFA2u), TConversionResult::Success) << log;
  ExpectSameLook();
  EXPECT_EQ(Letters(), "xyA");
  EXPECT_THAT(Objects(), AllOf(HasSubstr("/notdef.blank"), HasSubstr("<01> <02> <0078>")));
}

// Readers find no text for a code named .notdef ("b") and the letter of a code without a name ("c"), and would take the
// name that either gets for the letter of its code: each keeps what it had.
TEST_F(FontConversion, Type3CodesRenamedForTheirGlyphsKeepHavingNoText) {
  ShowSquareAndTriangle("97/A/.notdef", "/FirstChar 97/LastChar 99/Widths[600 700 700]", "(abacab)");
  ASSERT_THAT(Support::ExtractText(pdf.Build()), HasSubstr("A AcA"));
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance) { EXPECT_EQ(Letters(), "AAcA"); });
}

// The encoding may name a code after a copy of .notdef or the blank while CharProcs lack that glyph, so that readers
// show nothing for it: the copies take other names, and the code still shows nothing, whatever the code named .notdef
// and the code without a name beside it show.
TEST_F(FontConversion, Type3CodeNamedAsACopyOfNotdefKeepsShowingNothing) {
  // The names of the two codes without a glyph, and the glyphs of the font's own that take the copies' first names.
  for (const auto& [names, hasOwnGlyphs] :
       {std::pair{"/notdef/notdef.blank", false}, std::pair{"/notdef.1/notdef.blank.1", true}}) {
    SCOPED_TRACE(names);
    pdf = Support::CPdfBuilder();
    const std::string wedge = pdf.AddStream("", "700 0 d0 0 0 m 500 500 l 0 500 l f");
    const std::string ownGlyphs = hasOwnGlyphs ? "/notdef " + wedge + "/notdef.blank " + wedge : "";
    const std::string square = pdf.AddStream("", "600 0 0 0 500 500 d1 0 0 500 500 re f");
    const std::string triangle = pdf.AddStream("", "700 0 d0 0 0 m 500 0 l 250 500 l f");
    Show("/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.001 0 0 .001 0 0]/Encoding<</Differences[2/.notdef/A" +
             std::string(names) + "]>>/CharProcs<</A " + square + "/.notdef " + triangle + ownGlyphs +
             ">>/FirstChar 1/LastChar 5/Widths[700 700 600 700 700]",
         "(\\001\\003\\004\\003\\005\\003\\002\\003)");
    ExpectSameLookAt1bAnd2b();
  }
}

// FontMatrix is six numbers (ISO 32000-1, table 112; the analysis reports fewer, or other elements). Readers take the
// numbers of such an array for the first values and the identity's for the rest, so that these glyphs come out 24 units
// high; the output writes the six that they take, and keeps an array of more numbers, whose first six they take. They
// draw a font without a matrix, or with another object, in the identity.
TEST_F(FontConversion, Type3FontMatrixOfOtherThanSixNumbersIsWrittenAsReadersTakeIt) {
  struct Row {
    const char* entry;
    const char* written;
  };
  for (const Row& row : {Row{"/FontMatrix[.001 0 0 .001]", "/FontMatrix[0.001000.00100]"},
                         Row{"/FontMatrix[.001 0 0 .001 0 0 5]", "/FontMatrix[0.001000.001005]"},
                         Row{"/FontMatrix[.001 0 0 .001/x 0]", "/FontMatrix[0.001000.00100]"},
                         Row{"/FontMatrix[.001]", "/FontMatrix[0.00100100]"},
                         Row{"/FontMatrix/Identity", "/FontMatrix[100100]"}, Row{"", "/FontMatrix[100100]"}}) {
    SCOPED_TRACE(row.entry);
    pdf = Support::CPdfBuilder();
    const std::string square = pdf.AddStream("", "600 0 0 0 500 500 d1 0 0 500 500 re f");
    Show(std::string("/Subtype/Type3/FontBBox[0 0 500 500]") + row.entry +
             "/Encoding<</Differences[65/A]>>/CharProcs<</A " + square + ">>/FirstChar 65/LastChar 65/Widths[600]",
         "(AAA)");
    ExpectSameLookAt1bAnd2b([&](TPDFCompliance) {
      std::string objects = Objects();
      std::erase_if(objects, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
      EXPECT_THAT(objects, HasSubstr(row.written));
    });
  }
}

// FontBBox is four numbers (ISO 32000-1, table 112; the analysis reports fewer, or other elements). Readers take the
// numbers of such an array and 0 for the rest, and assume nothing of the size of the glyphs of a font without a box, as
// of one of four zeros; an array of more numbers is kept.
TEST_F(FontConversion, Type3FontBBoxOfFewerThanFourNumbersIsWrittenAsReadersTakeIt) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"/FontBBox[0 0 500]", "/FontBBox[005000]"},
      {"/FontBBox[0 0 500 (x)]", "/FontBBox[005000]"},
      {"/FontBBox[0 0 500 500 7]", "/FontBBox[005005007]"},
      {"/FontBBox/Foo", "/FontBBox[0000]"},
      {"", "/FontBBox[0000]"},
  };
  for (const auto& [entry, written] : rows) {
    SCOPED_TRACE(entry);
    pdf = Support::CPdfBuilder();
    const std::string square = pdf.AddStream("", "600 0 0 0 500 500 d1 0 0 500 500 re f");
    Show("/Subtype/Type3/FontMatrix[.001 0 0 .001 0 0]" + std::string(entry) +
             "/Encoding<</Differences[65/A]>>/CharProcs<</A " + square + ">>/FirstChar 65/LastChar 65/Widths[600]",
         "(AAA)");
    ExpectSameLookAt1bAnd2b([&](TPDFCompliance) {
      std::string objects = Objects();
      std::erase_if(objects, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
      EXPECT_THAT(objects, HasSubstr(written));
    });
  }
}

// The procedures that the standard encoding's names lead to are wider than the input's widths say of their codes, in
// glyph spaces of a thousandth and of a hundredth of text space: the advance kept follows the font's matrix.
TEST_F(FontConversion, Type3GlyphNamedByTheStandardEncodingKeepsTheAdvanceOfItsCode) {
  std::string fonts;
  std::string content;
  for (const int units : {1000, 100}) {
    const std::string size = std::to_string(units / 2);
    const std::string wide = pdf.AddStream(
        "", std::to_string(units * 6 / 10) + " 0 0 0 " + size + " " + size + " d1 0 0 " + size + " " + size + " re f");
    const std::string space = pdf.AddStream("", size + " 0 d0");
    const std::string name = "/F" + std::to_string(units);
    fonts += name + " " +
             pdf.Add("<</Type/Font/Subtype/Type3/FontBBox[0 0 " + size + " " + size + "]/FontMatrix[" +
                     std::to_string(1.0 / units) + " 0 0 " + std::to_string(1.0 / units) +
                     " 0 0]/Encoding<</Differences[66/B]>>/CharProcs<</A " + wide + "/B " + wide + "/space " + space +
                     ">>/FirstChar 66/LastChar 66/Widths[" + std::to_string(units * 6 / 10) + "]>>");
    content += "BT " + name + " 24 Tf 10 " + std::to_string(units / 10) + " Td (AB BA) Tj ET ";
  }
  pdf.AddPage(content, "/Font<<" + fonts + ">>");
  ExpectSameLookAt1bAnd2b(
      [&](TPDFCompliance) {
        std::string objects = Objects();
        std::erase_if(objects, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
        EXPECT_THAT(objects, HasSubstr("/Differences[32/space65/A/B]"));
      },
      "The encoding for character code 32 in font 'Unknown' is missing.");
}

TEST_F(FontConversion, DirectType3FontThatShowsItselfComesToAnEnd) {
  const std::string glyph = pdf.AddStream("", "600 0 d0 BT /F 1 Tf (aa) Tj ET");
  pdf.AddPage(
      "BT /F 24 Tf (a) Tj ET",
      "/Font<</F<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 97/LastChar 97"
      "/Widths[600]/Encoding<</Differences[97/a]>>/CharProcs<</a " +
          glyph + ">>>>>>");
  EXPECT_EQ(Convert(ePDFA2b), TConversionResult::ConversionErrors) << log;
  EXPECT_THAT(log,
              HasSubstr("\r\n* Corrupt: The key CharProcs has a value <cyclic reference> which is prohibited. (char "
                        "proc of font 'Unknown' on page 1)\r\n"));
}

TEST_F(FontConversion, TrueTypeProgramWithoutCMapIsKeptWhereItNamesItsGlyphs) {
  std::string program = Support::ReadFile(kTrueType);
  program.replace(program.find("cmap"), 4, "cmaq");
  Show("/Subtype/TrueType/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(600) + "/FontDescriptor " +
           pdf.Add("<</Flags 32/FontFile2 " + pdf.AddStream("", program) + ">>"),
       "(Named)");
  ExpectFaithful("Named", [&] { EXPECT_THAT(log, Not(HasSubstr("Substitute font"))); });
}

// A program whose maxp counts no glyph shows nothing, as readers draw it. It is replaced as a corrupt one, which the
// result reports, rather than ending the conversion of the whole document.
TEST_F(FontConversion, TrueTypeProgramWithoutGlyphsIsReplacedAsACorruptOne) {
  std::string program = Support::ReadFile(kTrueType);
  const size_t offset = MaxpOffset(program);
  ASSERT_NE(offset, std::string::npos);
  program[offset + 4] = program[offset + 5] = 0;
  Show("/Subtype/TrueType/BaseFont/Sample/Encoding/WinAnsiEncoding" + Widths(600) + "/FontDescriptor " +
           pdf.Add("<</Flags 32/FontFile2 " + pdf.AddStream("", program) + ">>"),
       "(Named)");
  EXPECT_EQ(Convert(ePDFA2b), TConversionResult::ConversionErrors) << log;
  EXPECT_THAT(log, AllOf(HasSubstr("is corrupt and cannot be read"), HasSubstr("Substitute font")));
  EXPECT_EQ(Letters(), "Named");
}

// The program of a CIDFont that cannot be read is replaced in the same way, and the result reports it.
TEST_F(FontConversion, TrueTypeProgramOfACIDFontThatCannotBeReadIsReplacedAsACorruptOne) {
  std::string program = Support::ReadFile(kTrueType);
  const size_t offset = MaxpOffset(program);
  ASSERT_NE(offset, std::string::npos);
  program[offset + 4] = program[offset + 5] = 0;
  Show(Type0("Identity-H", "Identity",
             "/Subtype/CIDFontType2/BaseFont/Sample/DW 600" + DescriptorWith(kNonsymbolic, "FontFile2", "", program)) +
           ToUnicode("<0001> <0002> <0041>"),
       "<00010002>");
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(Convert(target), TConversionResult::ConversionErrors) << log;
    EXPECT_THAT(log, HasSubstr("is corrupt and cannot be read"));
    EXPECT_EQ(Letters(), "AB");
  }
}

// A repaired subset that shows only glyphs without outlines and without text, as a font kept for spaces may, loses
// nothing when its text goes: no loss is reported. One whose codes have a text, even U+FFFD, says that it goes, and so
// does one whose code has no text in a map, which readers take for its character: "A" here, drawn as .notdef. A control
// code reads as nothing.
TEST_F(FontConversion, TextOfARepairedProgramThatShowsNothingGoesWithAnEventOnlyWhereItHadAText) {
  std::string program = TrueTypeOfNoLetters();
  const size_t offset = MaxpOffset(program);
  ASSERT_NE(offset, std::string::npos);
  program.replace(offset, 4, std::string("\0\x02\0\0", 4));
  const struct {
    std::string mappings;
    std::string text;
    TConversionResult result;
  } cases[] = {{"", "(   )", TConversionResult::Success},
               {"<20> <20> <0000>", "(   )", TConversionResult::Success},
               {"<20> <20> <FFFD>", "(   )", TConversionResult::ConversionErrors},
               {"", "(A)", TConversionResult::ConversionErrors},
               {"", "(\\001)", TConversionResult::Success}};
  for (const auto& [mappings, text, result] : cases) {
    SCOPED_TRACE(mappings + text);
    pdf = Support::CPdfBuilder();
    Show("/Subtype/TrueType/BaseFont/ABCDEF+Sample" + EmbeddedTrueType(kSymbolic, program) +
             (mappings.empty() ? "" : ToUnicode(mappings)),
         text);
    EXPECT_EQ(Convert(ePDFA2b), result) << log;
    EXPECT_EQ(log.find("Remove invalid string") != std::string::npos, result != TConversionResult::Success) << log;
    ExpectSameLook();
  }
}

TEST_F(FontConversion, FontOfAFormKeepsCodesThatAreNamedByUnicodeValue) {
  const std::string font = pdf.Add(
      "<</Type/Font/Subtype/TrueType/BaseFont/Sample"
      "/Encoding<</Differences[1/uni0041/uni0042]>>" +
      Widths(600) + Descriptor(kNonsymbolic, "FontFile2", kTrueType) + ToUnicode("<01> <02> <0041>") + ">>");
  pdf.AddPage("BT /F 24 Tf 10 100 Td <0102> Tj ET", "/Font<</F " + font + ">>");
  pdf.AddToCatalog("/AcroForm<</Fields[]/DR<</Font<</F " + font + ">>>>>>");
  ExpectFaithful("AB");
}

// The descendant below also lacks its Type, which readers and PDF/A-1 require.
TEST_F(FontConversion, CopiedFontDictionariesKeepOnlyWhatPDFAAllows) {
  const std::string descriptor = pdf.Add(
      "<</Type/FontDescriptor/FontName/Sample/FontBBox[0 -300 600 900]/ItalicAngle 120/Ascent 900/Descent -300"
      "/CapHeight 700/StemV 80/Flags 36/FontFamily/Mono/CIDSet " +
      pdf.AddStream("", std::string(1, '\xff')) + "/FontFile2 " + pdf.AddStream("", Support::ReadFile(kTrueType)) +
      ">>");
  Show("/Subtype/Type0/BaseFont/Sample/Encoding/Identity-H/FirstChar 0/Widths[600]/DescendantFonts[" +
           pdf.Add("<</Subtype/CIDFontType2/BaseFont/Sample/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
                   "/Supplement 0>>/FontDescriptor " +
                   descriptor + ">>") +
           "]" + ToUnicode("<0024> <0026> <0041>"),
       "<002400250026>");
  ExpectSameLookAt1bAnd2b([&](TPDFCompliance target) {
    const std::string objects = Objects();
    EXPECT_THAT(objects, AllOf(HasSubstr("/Subtype /CIDFontType2\n  /Type /Font\n"), HasSubstr("/Identity"),
                               Not(HasSubstr("/Widths")), Not(HasSubstr("/FontFamily")), Not(HasSubstr("/Flags 36")),
                               Not(HasSubstr("/ItalicAngle 120"))));
    EXPECT_EQ(objects.find("/CIDSet") == std::string::npos, target != ePDFA1b);
  });
}

// The descriptor's name is a text string with a null character within, as some writers make them.
TEST_F(FontConversion, FontNamesGivenAsStringsBecomeNames) {
  const std::string descriptor = pdf.Add(
      "<</Type/FontDescriptor/FontName<FEFF00530061006D00000070006C0065>/FontBBox[0 -300 600 900]/ItalicAngle 0"
      "/Ascent 900/Descent -300/CapHeight 700/StemV 80/Flags 32/FontFile2 " +
      pdf.AddStream("", Support::ReadFile(kTrueType)) + ">>");
  Show("/Subtype/TrueType/BaseFont(Sample)/Encoding/WinAnsiEncoding" + Widths(600) + "/FontDescriptor " + descriptor,
       "(Named)");
  ExpectFaithful("Named", [&] {
    EXPECT_THAT(Objects(), AllOf(ContainsRegex("/BaseFont /([A-Z]{6}\\+)?Sample\n"),
                                 ContainsRegex("/FontName /([A-Z]{6}\\+)?Sample\n")));
  });
}

// Code 1 moves to code 65 of WinAnsiEncoding, whose own width in the font is another: the moved code keeps its width,
// so that the text after it stays in place.
TEST_F(FontConversion, AMovedCodeTakesItsWidthAlong) {
  std::string widths = "/FirstChar 0/LastChar 255/Widths[600 500";
  for (int code = 2; code < 256; ++code) widths += " 600";
  Show("/Subtype/TrueType/BaseFont/Hidden/Encoding<</Differences[1/A]>>" + widths + "]" + Descriptor(kNonsymbolic),
       "3 Tr <01>");
  settings.conversionErrorMask = 0;
  ASSERT_EQ(Convert(ePDFA1b), TConversionResult::Success) << log;
  const std::string objects = Objects();
  std::istringstream written(objects.substr(objects.find("/Widths [") + 9));
  std::vector<double> moved(256);
  for (double& width : moved) written >> width;
  EXPECT_EQ(moved[1], 0);
  EXPECT_EQ(moved[65], 500);
  EXPECT_EQ(moved[66], 600);
}

// ISO 32000-1, tables 111, 117 and 121 require BaseFont, which some writers leave out; readers draw the font all the
// same. Its copy takes the FontName of its descriptor, or "Unknown" where that has none either.
TEST_F(FontConversion, FontsWithoutBaseFontAreNamed) {
  const std::string identity = "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>";
  const auto descriptor = [&](int flags, const std::string& name, const std::string& file) {
    return "/FontDescriptor " + pdf.Add("<</Type/FontDescriptor" + name +
                                        "/FontBBox[0 -300 600 900]/ItalicAngle 0/Ascent 900/Descent -300/CapHeight 700"
                                        "/StemV 80/Flags " +
                                        std::to_string(flags) + file + ">>");
  };
  const auto type0 = [&](const std::string& descendant) {
    return "/Subtype/Type0/Encoding/Identity-H/DescendantFonts[" +
           pdf.Add("<</Type/Font" + identity + "/DW 600" + descendant + ">>") + "]" + ToUnicode("<0024> <0026> <0041>");
  };
  const struct {
    const char* kind;
    std::function<std::string(const std::string& fontName)> font;
    std::string text;
  } cases[] = {
      {"TrueType",
       [&](const std::string& name) {
         return "/Subtype/TrueType/Encoding/WinAnsiEncoding" + Widths(600) +
                descriptor(kNonsymbolic, name, "/FontFile2 " + pdf.AddStream("", Support::ReadFile(kTrueType)));
       },
       "(ABC)"},
      {"Type1",
       [&](const std::string& name) {
         return "/Subtype/Type1/Encoding/WinAnsiEncoding" + Widths(600) +
                descriptor(kNonsymbolic, name, "/FontFile " + pdf.AddStream("", Support::ReadFile(kType1)));
       },
       "(ABC)"},
      {"Type1C",
       [&](const std::string& name) {
         return "/Subtype/Type1/Encoding/WinAnsiEncoding" + Widths(600) +
                descriptor(kNonsymbolic, name,
                           "/FontFile3 " + pdf.AddStream("/Subtype/Type1C",
                                                         CFFWithEncoding(kType1, {{65, "A"}, {66, "B"}, {67, "C"}})));
       },
       "(ABC)"},
      {"CIDFontType0",
       [&](const std::string& name) {
         return type0(
             "/Subtype/CIDFontType0" +
             descriptor(kSymbolic, name, "/FontFile3 " + pdf.AddStream("/Subtype/CIDFontType0C", CIDKeyedCFF(kType1))));
       },
       "<002200230024>"},
      {"CIDFontType2",
       [&](const std::string& name) {
         return type0("/Subtype/CIDFontType2/CIDToGIDMap/Identity" +
                      descriptor(kSymbolic, name, "/FontFile2 " + pdf.AddStream("", Support::ReadFile(kTrueType))));
       },
       "<002400250026>"},
  };
  const struct {
    std::string fontName;
    const char* baseFont;
  } names[] = {{"", "Unknown"}, {"/FontName/Sample", "Sample"}, {"/FontName/ABCDEF+Sample", "ABCDEF+Sample"}};
  for (const auto& [kind, font, text] : cases) {
    for (const auto& [fontName, baseFont] : names) {
      SCOPED_TRACE(std::string(kind) + ' ' + fontName);
      pdf = Support::CPdfBuilder();
      Show(font(fontName), text);
      ConvertAt1bAnd2b([&](TPDFCompliance) {
        ExpectSameLook();
        const std::string objects = Objects();
        const int fonts = Count(objects, "/Type /Font\n");
        EXPECT_GT(fonts, 0);
        EXPECT_EQ(Count(objects, "/BaseFont /"), fonts) << objects;
        EXPECT_THAT(objects, HasSubstr("/BaseFont /" + std::string(baseFont))) << objects;
      });
    }
  }
}

}  // namespace
}  // namespace PDF
