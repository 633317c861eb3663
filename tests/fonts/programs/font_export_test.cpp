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
  const std::map<const std::string*, std::string> fonts = {{&type1, addFont("FontFile", type1)},
                                                           {&cff, addFont("FontFile3", cff)},
                                                           {&openType, addFont("FontFile3", openType)}};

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
      const auto file = ZEB::MakeObject<ZEB::CFileStream>(folder.Path(target), ZEB::OpenMode::CreateWrite);
      ASSERT_TRUE(
          CFontProgram::Create(*StreamOf(source))->WriteAsToSink(*file, *Font(fonts.at(&source)), {target, true}));
    }
    EXPECT_THAT(folder.Read(target).substr(0, 4), testing::StartsWith(start));
    const CFreeTypeGlyphs written(folder.Read(target));
    const FT_UInt eacute = FT_Get_Char_Index(written.GetFace(), U'é');
    EXPECT_EQ(written.GetShape(static_cast<int>(eacute))[0], 556);
    if (!target.ends_with(".pfb")) continue;
    EXPECT_EQ(written.GetNameOfCode(0xE9), "eacute");
    EXPECT_THAT(folder.Read(target.substr(0, 1) + ".pfm"), testing::HasSubstr("NimbusSans-Regular"));
  }
}

// Converting the tables of an OpenType font takes the outlines as they are now, not as they were read.
TEST_F(PostScriptExport, ConvertsTheOutlinesOfASubset) {
  const std::string openType = ReadFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  const std::string font = pdf.Add("<</Subtype/Type1/BaseFont/X/Encoding/WinAnsiEncoding/FontDescriptor " +
                                   AddDescriptor(32, "FontFile3", openType) + ">>");
  const CFreeTypeGlyphs original(openType);
  const std::unique_ptr<CFontProgram> program = CFontProgram::Create(*StreamOf(openType));
  program->GetGlyphUsage()[FT_Get_Char_Index(original.GetFace(), U'\u00E9')] = 1;
  ASSERT_TRUE(program->CompleteGlyphUsage() && program->Subset(0));

  ZEB::CMemoryStream output;
  ASSERT_TRUE(program->WriteAsToSink(output, *Font(font), {"subset.otf", true}));
  const CFreeTypeGlyphs written(Text(output.GetBytes()));
  EXPECT_LT(written.GetCount(), original.GetCount());
  EXPECT_TRUE(written.AreAllIn(original));
}

}  // namespace
}  // namespace PDF
