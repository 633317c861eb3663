// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <string>

#include "fonts/formats/charstring_fixtures.h"
#include "fonts/formats/freetype_glyphs.h"
#include "fonts/pdf/font_fixture.h"
#include "fonts/programs/opentype_program.h"
#include "streams/file_stream.h"

namespace PDF {
namespace {

using namespace Support;

// Writes Type 1, bare CFF and OpenType programs in the format that the target name asks for, and
// reads the results back with FreeType. A program is created straight from the bytes of a font
// file, while a PDF font built around such bytes is passed along to supply the encoding. The tests
// cover the choice of format, the naming of glyphs and the conversion of a program that has been
// subset.
class PostScriptExport : public CFontFixture {};

TEST_F(PostScriptExport, ConvertsToTheFormatOfTheTargetName) {
  const std::string type1 = ReadFile("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb");
  const std::string openType = ReadFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  const std::string cff =
      BytesOf(dynamic_cast<CFontProgramOpenType&>(*CFontProgram::Create(*StreamOf(openType))).GetCFFProgram());
  const auto addFont = [&](const std::string& key, const std::string& file) {
    return pdf.Add("<</Subtype/Type1/BaseFont/X/Encoding/WinAnsiEncoding/FontDescriptor " +
                   AddDescriptor(32, key, file) + ">>");
  };
  // Keyed by the address of the source string. The cases below hold references to the same
  // strings, so &source finds the font; a copied string would have another address and make at()
  // throw.
  const std::map<const std::string*, std::string> fonts = {{&type1, addFont("FontFile", type1)},
                                                           {&cff, addFont("FontFile3", cff)},
                                                           {&openType, addFont("FontFile3", openType)}};

  // The ending after the last dot decides: c.pfb.ttf becomes TrueType. Starts that contain zero
  // bytes are given with their length, since a plain literal would end at the first zero.
  const struct {
    const std::string& source;
    std::string target;
    std::string start;
  } cases[] = {
      {type1, "a.pfb", "\x80\x01"},       {type1, "b.otf", "OTTO"},    {type1, "c.pfb.ttf", {"\0\1\0\0", 4}},
      {cff, "d.pfb", "\x80\x01"},         {cff, "e.otf", "OTTO"},      {cff, "f.ttf", {"\0\1\0\0", 4}},
      {openType, "g.cff", {"\1\0\4", 3}}, {openType, "h.otf", "OTTO"}, {openType, "i.ttf", {"\0\1\0\0", 4}},
  };
  const CTempDir folder;
  for (const auto& [source, target, start] : cases) {
    SCOPED_TRACE(target);
    {
      // The block ends the stream's life before the file is read back, so no output is still
      // waiting to be written.
      const auto file = ZEB::MakeObject<ZEB::CFileStream>(folder.Path(target), ZEB::OpenMode::CreateWrite);
      ASSERT_TRUE(
          CFontProgram::Create(*StreamOf(source))->WriteAsToSink(*file, *Font(fonts.at(&source)), {target, true}));
    }
    EXPECT_THAT(folder.Read(target).substr(0, 4), testing::StartsWith(start));
    const CFreeTypeGlyphs written(folder.Read(target));
    const FT_UInt eacute = FT_Get_Char_Index(written.GetFace(), U'é');
    EXPECT_EQ(written.GetShape(static_cast<int>(eacute))[0], 556);
    if (!target.ends_with(".pfb")) continue;
    // 0xE9 is the WinAnsiEncoding code of é, so the encoding of the PDF font has reached the
    // written program.
    EXPECT_EQ(written.GetNameOfCode(0xE9), "eacute");
    // Writing a .pfb to a file also leaves a .pfm with the metrics beside it. Target names have a
    // single letter before the dot, which substr relies on.
    EXPECT_THAT(folder.Read(target.substr(0, 1) + ".pfm"), testing::HasSubstr("NimbusSans-Regular"));
  }
}

// Glyphs named outside the glyph list take the uni name of the character that the encoding gives their code, none
// here; codes that share a glyph keep sharing it, and .notdef keeps its name.
TEST_F(PostScriptExport, NamesGlyphsAfterTheirCharacters) {
  const std::string program = MakeType1Program(
      {{".notdef", "0 250 hsbw endchar"}, {"xyz", "0 500 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto endchar"}},
      "/Encoding StandardEncoding def");
  // Differences puts .notdef at 64 and xyz at 65 and 66. ToUnicode calls both codes U+20AC, yet
  // uni0000 is expected rather than uni20AC: the name follows the encoding, not this map.
  const std::string font =
      pdf.Add("<</Subtype/Type1/BaseFont/X/Encoding<</Differences[64/.notdef/xyz/xyz]>>/ToUnicode " +
              pdf.AddStream("", "begincmap 2 beginbfchar <41><20AC> <42><20AC> endbfchar endcmap") +
              "/FontDescriptor " + AddDescriptor(32, "FontFile", program) + ">>");
  ZEB::CMemoryStream output;
  ASSERT_TRUE(CFontProgram::Create(*StreamOf(program))->WriteAsToSink(output, *Font(font), {"x.pfb", false, true}));
  const CFreeTypeGlyphs written(Text(output.GetBytes()));
  EXPECT_EQ(written.GetNameOfCode(65), "uni0000");
  EXPECT_EQ(written.GetNameOfCode(66), "uni0000");
  EXPECT_EQ(written.GetName(0), ".notdef");
}

// Converting the tables of an OpenType font takes the outlines as they are now, not as they were read.
TEST_F(PostScriptExport, ConvertsTheOutlinesOfASubset) {
  const std::string openType = ReadFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  const std::string font = pdf.Add("<</Subtype/Type1/BaseFont/X/Encoding/WinAnsiEncoding/FontDescriptor " +
                                   AddDescriptor(32, "FontFile3", openType) + ">>");
  const CFreeTypeGlyphs original(openType);
  const std::unique_ptr<CFontProgram> program = CFontProgram::Create(*StreamOf(openType));
  program->GetGlyphUsage()[FT_Get_Char_Index(original.GetFace(), U'\u00E9')] = 1;
  // The usage is completed first, and Subset runs only if that succeeds.
  ASSERT_TRUE(program->CompleteGlyphUsage() && program->Subset(0));

  ZEB::CMemoryStream output;
  // The PDF font still embeds the full program, so a lower glyph count shows that the outlines
  // came from the subset one.
  ASSERT_TRUE(program->WriteAsToSink(output, *Font(font), {"subset.otf", true}));
  const CFreeTypeGlyphs written(Text(output.GetBytes()));
  EXPECT_LT(written.GetCount(), original.GetCount());
  EXPECT_TRUE(written.AreAllIn(original));
}

}  // namespace
}  // namespace PDF
