// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "base/bytes.h"
#include "base/trace_capture.h"
#include "base/unicode.h"
#include "color/cms/cms.h"
#include "color/cms/lcms_profile.h"
#include "fonts/formats/truetype/sfnt_judges.h"
#include "fonts/installed/installed_font_collection.h"
#include "fonts/installed/library.h"
#include "fonts/pdf/font_fixture.h"
#include "fonts/programs/opentype_program.h"
#include "platform/font_folders.h"
#include "streams/buffer_stream.h"
#include "streams/hash.h"
#include "streams/ini_file.h"
#include "support/command.h"
#include "support/files.h"

namespace PDF {
namespace {

using namespace Support;
namespace fs = std::filesystem;

CInstalledFontCollection& SystemFonts() { return CLibrary::GetInstance().GetInstalledFontCollection(); }

std::u16string NameOf(const CInstalledFont* font) { return font ? font->GetName() : u"none"; }

// Liberation Sans under another name.
std::string Renamed(std::u16string_view name) {
  const auto font = ReadTTF(LiberationSans(), TTF::GlyphCheck::Skip);
  font->name.records.clear();
  font->name.AddRecord(TTF::kPlatformWindows, TTF::eNamePostScript, name);
  return WriteTTF(*font);
}

// A multiple-master font with the one letter "A", in the source form of t1asm.
constexpr char kMasterFont[] = R"(%!PS-AdobeFont-1.0: SansMM
12 dict begin
/FontInfo 3 dict dup begin
/BlendAxisTypes [/Weight /Width] def
/BlendDesignPositions [[0 0][1 0][0 1][1 1]] def
/BlendDesignMap [[[0 0][400 1]][[100 0][900 1]]] def
end def
/FontName /SansMM def
/Encoding StandardEncoding def
/FontType 1 def
/FontMatrix [0.001 0 0 0.001 0 0] def
/WeightVector [0.25 0.25 0.25 0.25] def
/Blend 1 dict dup begin /FontBBox {{0 0 0 0}{0 0 0 0}{900 900 900 900}{700 700 700 700}} def end def
currentdict end
currentfile eexec
dup /Private 4 dict dup begin
/RD {string currentfile exch readstring pop} executeonly def
/ND {noaccess def} executeonly def
/StdVW [80] def
2 index /CharStrings 2 dict dup begin
/.notdef {
0 500 hsbw endchar
} ND
/A {
0 100 0 800 800 4 14 callothersubr pop hsbw 0 hmoveto 90 hlineto 700 vlineto closepath endchar
} ND
end end readonly put noaccess put
dup /FontName get exch definefont pop
mark currentfile closefile
cleartomark
)";

class InstalledFonts : public CFontFixture {
 protected:
  InstalledFonts() {
    fs::create_directory(folder.Path("sub"));
    fs::create_directory_symlink(folder.Path(), folder.Path("sub/loop"));
    folder.Write("a.TTF", LiberationSans());
    folder.Write("broken.otf", "OTTO");
    folder.Write("ignored.txt", Renamed(u"Ignored"));
    fs::create_symlink("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", folder.Path("sub/b.ttc"));
    fs::create_symlink("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb", folder.Path("sub/c.pfb"));
    sources.folders = {folder.Path()};
    sources.cacheFolder = cache.Path("nested/folder");
  }

  void ExpectAllFaces() {
    CInstalledFontCollection fonts(sources);
    const CInstalledFont* sans = fonts.FindFont(u"liberationsans");
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(sans->GetFamilyName(), u"Liberation Sans");
    EXPECT_EQ(sans->GetFilePath(), ZEB::AnsiToWide(folder.Path("a.TTF")));
    EXPECT_EQ(sans->ascent, 728);
    EXPECT_TRUE(sans->codePages.Contains({eCodePage1251}));
    EXPECT_EQ(NameOf(fonts.FindFont(u"文泉驿等宽微米黑")), u"WenQuanYiMicroHeiMono");
    EXPECT_EQ(NameOf(fonts.FindFont(u"NimbusSans-Regular")), u"NimbusSans-Regular");
    EXPECT_EQ(fonts.FindFont(u"Liberation Sans"), nullptr);
    EXPECT_EQ(fonts.FindFont(u"Ignored"), nullptr);
  }

  std::string AddSimple(const std::string& name, const std::string& entries = "") {
    return pdf.Add("<</Subtype/Type1/BaseFont/" + name + entries + ">>");
  }
  std::string AddType0(const std::string& name, const std::string& encoding, const std::string& ordering) {
    return pdf.Add("<</Subtype/Type0/BaseFont/" + name + "/Encoding/" + encoding +
                   "/DescendantFonts[<</Subtype/CIDFontType0/BaseFont/" + name +
                   "/CIDSystemInfo<</Registry(Adobe)/Ordering(" + ordering + ")/Supplement 0>>>>]>>");
  }

  CTempDir folder, cache;
  CFontSources sources;
};

TEST_F(InstalledFonts, EveryStateOfTheCacheGivesTheSameFaces) {
  ExpectAllFaces();
  const std::string file = fs::directory_iterator(sources.cacheFolder)->path();
  EXPECT_THAT(file, testing::MatchesRegex(".*/[0-9A-F]{40}\\.dat"));
  const std::string sound = ReadFile(file);
  EXPECT_EQ(sound.substr(0, 9) + sound.substr(29, 4), std::string("\7H\0\0\0\x14\0\0\0\4\0\0\0", 13));
  ExpectAllFaces();

  // The last face has no other names: the file cut before their count has lost a field all the same.
  ASSERT_EQ(sound.substr(sound.size() - 4), std::string(4, '\0'));
  const std::string damaged[] = {"",
                                 sound.substr(0, sound.size() - 9),
                                 sound.substr(0, sound.size() - 4),
                                 '\6' + sound.substr(1),
                                 std::string(sound).replace(29, 4, "\xFF\xFF\xFF\xFF"),
                                 std::string(sound).replace(33 + 72, 4, "\xFF\xFF\xFF\x7F")};
  for (const std::string& content : damaged) {
    WriteFile(file, content);
    ExpectAllFaces();
    EXPECT_EQ(ReadFile(file), sound);
  }
  for (const char* unusable : {"/dev/null/cache", ""}) {
    sources.cacheFolder = unusable;
    const CTraceCapture trace;
    ExpectAllFaces();
    EXPECT_EQ(trace.Read().find("Error creating font cache /dev/null/cache/") != std::string::npos, *unusable != 0);
  }
}

// The name digests the format, the folder's path and the revision of the reading of faces, the file the list of font
// files with their sizes and times: both count UTF-16 units, of which a character beyond the first plane takes two.
TEST_F(InstalledFonts, TheCacheIsNamedAndDatedByThePathsInUTF16) {
  const auto unitsOf = [](std::u16string_view text) {
    std::vector<uint8_t> bytes;
    for (const char16_t unit : text) bytes.insert(bytes.end(), {uint8_t(unit & 0xFF), uint8_t(unit >> 8)});
    return bytes;
  };
  const std::string fonts = folder.Path("\xF0\x9D\x84\x9E");
  fs::create_directory(fonts);
  folder.Write("\xF0\x9D\x84\x9E/\xC3\xA4\xF0\x9D\x84\x9E.ttf", LiberationSans());
  sources.folders = {fonts};
  const std::u16string fontsPath = ZEB::AnsiToWide(folder.Path()) + u"/\U0001D11E";
  const std::u16string filePath = fontsPath + u"/ä\U0001D11E.ttf";
  ASSERT_EQ(fontsPath.size(), ZEB::AnsiToWide(folder.Path()).size() + 3);
  ASSERT_LT(filePath.size(), 256u);

  ASSERT_EQ(NameOf(CInstalledFontCollection(sources).FindFont(u"liberationsans")), u"LiberationSans");
  // The second collection reads the path back from the cache.
  EXPECT_EQ(CInstalledFontCollection(sources).FindFont(u"liberationsans")->GetFilePath(), filePath);
  std::vector<uint8_t> key = {7, 0, 0, 0, 72, 0, 0, 0, 0, 0, 0, 0};
  std::ranges::copy(unitsOf(fontsPath), std::back_inserter(key));
  key.insert(key.end(), {1, 0, 0, 0});
  const std::string file = sources.cacheFolder + '/' + ZEB::ToHex(ZEB::CHashSHA1::Of(key)) + ".dat";
  ASSERT_TRUE(fs::exists(file)) << file;
  std::vector<uint8_t> list = {static_cast<uint8_t>(filePath.size()), 0, 0, 0};
  std::ranges::copy(unitsOf(filePath), std::back_inserter(list));
  struct stat status {};
  ASSERT_EQ(stat(ZEB::WideToAnsi(filePath).c_str(), &status), 0);
  const int64_t nanoseconds = status.st_ctim.tv_sec * 1'000'000'000 + status.st_ctim.tv_nsec;
  for (const auto number : {static_cast<uint64_t>(status.st_size), static_cast<uint64_t>(nanoseconds)}) {
    for (int shift = 0; shift < 64; shift += 8) list.push_back(static_cast<uint8_t>(number >> shift));
  }
  const ZEB::CHashSHA1::Digest digest = ZEB::CHashSHA1::Of(list);
  EXPECT_EQ(ReadFile(file).substr(9, 20), std::string(digest.begin(), digest.end()));
}

// A folder in the place of the cache file lets the new file be written but never put there.
TEST_F(InstalledFonts, ACacheThatCannotBeReplacedIsReportedAndLeavesNothingBehind) {
  ExpectAllFaces();
  const std::string file = fs::directory_iterator(sources.cacheFolder)->path();
  fs::remove(file);
  fs::create_directory(file);
  WriteFile(file + "/kept", "");
  const CTraceCapture trace;
  ExpectAllFaces();
  const std::string log = trace.Read();
  const size_t at = log.find("Error writing to font cache.");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(sources.cacheFolder, at), std::string::npos) << log;
  EXPECT_EQ(std::distance(fs::directory_iterator(sources.cacheFolder), {}), 1);
  EXPECT_TRUE(fs::exists(file + "/kept"));
}

// A file replaced in its place, as an update of its package does, gives its new faces and not the names of the old.
// Makes the change again until the time of the file's last change of status moves, as the system takes that time from a
// clock that may not have moved since the last change.
void ChangeStatus(const std::string& path, const std::function<void()>& change) {
  const auto statusTime = [&path] {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return std::pair(status.st_ctim.tv_sec, status.st_ctim.tv_nsec);
  };
  const auto before = statusTime();
  for (change(); statusTime() == before; change()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(InstalledFonts, TheCacheFollowsTheFilesAndTheirChanges) {
  ExpectAllFaces();
  const std::string path = folder.Path("a.TTF");
  const auto expectOnly = [&](std::u16string_view present, std::u16string_view gone) {
    CInstalledFontCollection fonts(sources);
    const CInstalledFont* face = fonts.FindFont(present);
    ASSERT_NE(face, nullptr) << ZEB::WideToAnsi(present);
    EXPECT_EQ(face->GetFilePath(), ZEB::AnsiToWide(path));
    EXPECT_EQ(fonts.FindFont(gone), nullptr) << ZEB::WideToAnsi(gone);
  };
  const fs::file_time_type time = fs::last_write_time(path);
  // Written with the time of the old file, as a copy that keeps times leaves it.
  const auto writeWithOldTime = [&](const std::string& content) {
    ChangeStatus(path, [&] {
      WriteFile(path, content);
      fs::last_write_time(path, time);
    });
  };
  writeWithOldTime(Renamed(u"Changed"));
  expectOnly(u"Changed", u"LiberationSans");
  const std::string other = Renamed(u"Chanced");
  ASSERT_EQ(other.size(), ReadFile(path).size());
  writeWithOldTime(other);
  expectOnly(u"Chanced", u"Changed");
  // A file that could not be read gives its faces once it may be: a change of its permissions is one of the file.
  {
    const fs::perms permissions = fs::status(path).permissions();
    ChangeStatus(path, [&] {
      fs::permissions(path, fs::perms::none);
      fs::permissions(path, permissions);
    });
    const CTraceCapture trace;
    expectOnly(u"Chanced", u"Changed");
    EXPECT_THAT(trace.Read(), testing::HasSubstr("Font cache is outdated (different digest)."));
  }
  fs::remove(path);
  folder.Write("A.ttf", LiberationSans());
  EXPECT_EQ(CInstalledFontCollection(sources).FindFont(u"Chanced"), nullptr);
}

TEST_F(InstalledFonts, BuiltInFontsAreCachedAndKeepTheirNames) {
  const std::string dingbats = folder.Write("dingbats.pfb", ReadFile("/usr/share/fonts/X11/Type1/D050000L.pfb"));
  sources.folders = {};
  sources.builtInFonts = {{u"ZapfDingbats", dingbats}};
  const auto expectDingbats = [&] {
    CInstalledFontCollection fonts(sources);
    const CInstalledFont* face = fonts.FindFont(u"zapfdingbats");
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetName(), u"D050000L");
    EXPECT_EQ(face, fonts.FindFont(u"D050000L"));
    EXPECT_EQ(face->GetFilePath(), ZEB::AnsiToWide(dingbats));
  };
  expectDingbats();
  EXPECT_EQ(std::distance(fs::directory_iterator(sources.cacheFolder), {}), 1);
  expectDingbats();
  // Like a folder's cache, it follows the file: damaged, it gives no face any more.
  WriteFile(dingbats, "damaged");
  EXPECT_EQ(CInstalledFontCollection(sources).FindFont(u"zapfdingbats"), nullptr);
}

TEST_F(InstalledFonts, LaterFoldersTakeOverNames) {
  const CTempDir early, late;
  CInstalledFontCollection fonts(sources);
  const std::string earlyFile = early.Write("x.ttf", LiberationSans()),
                    lateFile = late.Write("x.ttf", LiberationSans());
  const auto pathOfSans = [&] { return ZEB::WideToAnsi(fonts.FindFont(u"LiberationSans")->GetFilePath()); };
  fonts.AddFontDirectory(ZEB::AnsiToWide(early.Path()));
  EXPECT_EQ(pathOfSans(), earlyFile);

  std::jthread reader([&] { EXPECT_NE(fonts.FindNearestByCharacteristics({}), nullptr); });
  fonts.AddFontDirectory(ZEB::AnsiToWide(late.Path()));
  fonts.AddFontDirectory(ZEB::AnsiToWide(early.Path()));
  EXPECT_EQ(pathOfSans(), lateFile);
}

// A relative folder is found from where the caller was when it named it, whether it loads then or only later.
TEST_F(InstalledFonts, ARelativeFolderIsTheOneWhereItWasNamed) {
  const CTempDir named, elsewhere;
  fs::create_directory(named.Path("fonts"));
  named.Write("fonts/x.ttf", Renamed(u"Relative"));
  const std::string file = fs::canonical(named.Path()) / "fonts/x.ttf";
  const fs::path earlierFolder = fs::current_path();
  for (const bool populated : {false, true}) {
    sources.folders = {};
    CInstalledFontCollection fonts(sources);
    if (populated) {
      EXPECT_EQ(fonts.FindFont(u"Relative"), nullptr);
    }
    fs::current_path(named.Path());
    fonts.AddFontDirectory(u"fonts/");
    fs::current_path(elsewhere.Path());
    const CInstalledFont* face = fonts.FindFont(u"Relative");
    fs::current_path(earlierFolder);
    ASSERT_NE(face, nullptr) << populated;
    EXPECT_EQ(face->GetFilePath(), ZEB::AnsiToWide(file));
  }
}

// An absolute folder is the source as the caller spells it, so that it is loaded once in that spelling and its cache
// is named by it: with a trailing separator, it is another source than without.
TEST_F(InstalledFonts, AnAbsoluteFolderIsKeptAsGiven) {
  fs::create_directory(folder.Path("late"));
  folder.Write("late/x.ttf", Renamed(u"Absolute"));
  const std::string given = folder.Path("late") + "/";
  sources.folders = {};
  CInstalledFontCollection fonts(sources);
  fonts.AddFontDirectory(ZEB::AnsiToWide(given));
  ASSERT_NE(fonts.FindFont(u"Absolute"), nullptr);
  const CTraceCapture trace;
  fonts.AddFontDirectory(ZEB::AnsiToWide(given));
  fonts.AddFontDirectory(ZEB::AnsiToWide(folder.Path("late")));
  const std::string log = trace.Read();
  EXPECT_THAT(log, testing::HasSubstr("already loaded, skipping " + given + '"'));
  EXPECT_THAT(log, testing::HasSubstr("Adding fonts from " + folder.Path("late") + " ..."));
}

// A folder is named by the system's bytes, which need not be UTF-8, and its faces are found under those bytes.
TEST_F(InstalledFonts, FindsFacesInAFolderWhoseNameIsNotUtf8) {
  const CTempDir base;
  fs::create_directory(base.Path("polices\xE9"));
  const std::string file = base.Write("polices\xE9/x.ttf", LiberationSans());
  CInstalledFontCollection fonts(sources);
  fonts.AddFontDirectory(ZEB::PathToWide(base.Path("polices\xE9")));
  const CInstalledFont* const sans = fonts.FindFont(u"LiberationSans");
  ASSERT_NE(sans, nullptr);
  EXPECT_EQ(ZEB::WideToPath(sans->GetFilePath()), file);
  EXPECT_TRUE(fonts.IsFontSource(fs::weakly_canonical(file)));
}

TEST(InstalledFontNames, OnlyTheExtensionsOfFontFilesInAnyCase) {
  const std::pair<std::string_view, bool> cases[] = {
      {"a.ttf", true}, {"A.OTC", true}, {"x.y.Pfa", true}, {"a.ttc", true},      {"a.otf", true},  {"a.pfb", true},
      {".ttf", false}, {"ttf", false},  {"a.", false},     {"a.ttf.txt", false}, {"a_ttf", false}, {"a.ttfx", false}};
  for (const auto& [name, isFont] : cases) EXPECT_EQ(CInstalledFontCollection::HasFontFileName(name), isFont) << name;
}

// A folder that the walk meets again, through a link or as itself after a link to it, gives its faces once, from the
// path on which it was met first.
TEST_F(InstalledFonts, AFolderMetTwiceGivesItsFacesOnce) {
  const CTempDir added;
  fs::create_directories(added.Path("z/inner"));
  added.Write("z/inner/x.ttf", Renamed(u"Inner"));
  added.Write("z/y.ttf", Renamed(u"Outer"));
  fs::create_directory_symlink(added.Path("z"), added.Path("0link"));
  fs::create_directory_symlink(added.Path("z/inner"), added.Path("z/1link"));
  sources.folders = {added.Path()};
  CInstalledFontCollection fonts(sources);
  EXPECT_EQ(ZEB::WideToPath(fonts.FindFont(u"Inner")->GetFilePath()), added.Path("0link/1link/x.ttf"));
  EXPECT_EQ(ZEB::WideToPath(fonts.FindFont(u"Outer")->GetFilePath()), added.Path("0link/y.ttf"));
  const std::string cache = ReadFile(fs::directory_iterator(sources.cacheFolder)->path());
  EXPECT_EQ(cache.substr(29, 4), std::string("\2\0\0\0", 4));
}

// A named pipe or a device of a font's name is no font: the scan neither waits on the one nor reads the other.
TEST_F(InstalledFonts, AFolderGivesFacesOnlyFromItsFiles) {
  const CTempDir added;
  const std::string pipe = added.Path("pipe.ttf");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", added.Path("zero.otf"));
  added.Write("x.ttf", Renamed(u"Added"));
  CInstalledFontCollection fonts(sources);
  fonts.AddFontDirectory(ZEB::AnsiToWide(added.Path()));
  auto scan = std::async(std::launch::async, [&] { return fonts.FindFont(u"Added") != nullptr; });
  const bool isEnded = scan.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (!isEnded) close(open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  EXPECT_TRUE(isEnded) << "the scan waits on the pipe";
  EXPECT_TRUE(scan.get());
  EXPECT_FALSE(fonts.IsFontSource(fs::weakly_canonical(pipe)));
}

// A file that a conversion writes must not take the place of one that the collection reads faces from, so it tells
// which those are, also before it has read any.
TEST_F(InstalledFonts, TellsTheFilesThatItTakesFacesFrom) {
  const CTempDir added, own, elsewhere;
  sources.builtInFonts = {
      {u"ZapfDingbats", own.Write("dingbats.pfb", ReadFile("/usr/share/fonts/X11/Type1/D050000L.pfb"))}};
  CInstalledFontCollection fonts(sources);
  fonts.AddFontDirectory(ZEB::AnsiToWide(added.Path()));
  fs::create_directory(added.Path("deep"));
  added.Write("deep/x.ttf", LiberationSans());
  elsewhere.Write("x.ttf", LiberationSans());
  const auto isSource = [&](const std::string& path) { return fonts.IsFontSource(fs::weakly_canonical(path)); };
  const struct {
    std::string path;
    bool isSource;
  } cases[] = {
      {folder.Path("a.TTF"), true},     {folder.Path("broken.otf"), true},   {added.Path("deep/x.ttf"), true},
      {own.Path("dingbats.pfb"), true}, {folder.Path("ignored.txt"), false}, {folder.Path("absent.ttf"), false},
      {elsewhere.Path("x.ttf"), false}, {own.Path("other.pfb"), false},      {folder.Path("sub"), false}};
  for (const bool isFilled : {false, true}) {
    if (isFilled) {
      ASSERT_NE(fonts.FindFont(u"LiberationSans"), nullptr);
    }
    for (const auto& [path, expected] : cases) EXPECT_EQ(isSource(path), expected) << path << isFilled;
  }
  own.Write("other.pfb", "");
  EXPECT_FALSE(isSource(own.Path("other.pfb")));
}

TEST_F(InstalledFonts, AFaceFromMemoryKeepsItsData) {
  ZEB::CMemoryStream input(LiberationSans());
  const CInstalledFont face(input, 0);
  EXPECT_EQ(Text(*ZEB::ReadAll(face.OpenStream())), LiberationSans());

  const auto font = ReadTTF(LiberationSans());
  font->RemoveTable(TTF::MakeTag("post"));
  ZEB::CMemoryStream incomplete(WriteTTF(*font));
  EXPECT_FALSE(CInstalledFont(incomplete, 0).IsAccepted());
}

// Writes a program behind bytes that a stream held already, where the file of the program was cut while it was read.
void ExpectRefusedWithoutAByte(const std::function<bool(CFontProgram::Stream&)>& write) {
  const std::vector<uint8_t> held = {'h', 'e', 'l', 'd'};
  ZEB::CBufferStream output(held);
  ASSERT_TRUE(output.Seek(held.size()));
  const Support::CTraceCapture trace;
  EXPECT_FALSE(write(output));
  EXPECT_EQ(output.GetBuffer(), held);
  EXPECT_THAT(trace.Read(), testing::HasSubstr("cut while it was read"));
}

void ExpectRefusedWithoutAByte(CFontProgram& program) {
  ExpectRefusedWithoutAByte([&](CFontProgram::Stream& output) { return program.Write(output); });
}

// Another program may cut an installed font while a face of it is read: the read comes out short, and the process
// goes on.
TEST_F(InstalledFonts, AFontFileCutWhileItIsReadGivesAShortRead) {
  CInstalledFontCollection fonts(sources);
  const CInstalledFont* sans = fonts.FindFont(u"liberationsans");
  ASSERT_NE(sans, nullptr);
  const ZEB::CStreamPtr stream = sans->OpenStream();
  ASSERT_TRUE(ZEB::IsUsable(stream));
  constexpr uintmax_t kCutLength = 100;
  fs::resize_file(folder.Path("a.TTF"), kCutLength);
  EXPECT_EQ(CFontProgram::Create(*stream, sans->GetName()), nullptr);
  ASSERT_TRUE(stream->Reset());
  EXPECT_EQ(ZEB::ReadAll(stream).value_or(std::vector<uint8_t>()).size(), kCutLength);
}

// The outlines of a large face are read from its file as far as they are used: a subset of them is the subset of the
// face read whole. Where another program cuts the file meanwhile, the program is refused before its first byte is
// written, as zeros would pass for its outlines: the stream holds what it held, and the process goes on.
TEST_F(InstalledFonts, TheOutlinesOfALargeFaceAreReadAsFarAsTheyAreUsed) {
  const std::string collection = ReadFile("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  folder.Write("cjk.ttc", collection);
  CInstalledFontCollection fonts(sources);
  const CInstalledFont* face = fonts.FindFont(u"NotoSansCJKjp-Regular");
  ASSERT_NE(face, nullptr);
  const auto subset = [face](ZEB::IByteStream& input) {
    std::unique_ptr<CFontProgram> program = CFontProgram::Create(input, face->GetName());
    if (!program) return program;
    for (const size_t glyph : {1, 100, 20000, 60000}) program->GetGlyphUsage()[glyph] = 1;
    program->CompleteGlyphUsage();
    EXPECT_TRUE(program->Subset(0));
    return program;
  };
  const auto write = [](CFontProgram& program) {
    ZEB::CBufferStream output;
    return program.Write(output) ? output.GetBuffer() : std::vector<uint8_t>();
  };

  ZEB::CBufferStream whole(std::vector<uint8_t>(collection.begin(), collection.end()));
  const std::unique_ptr<CFontProgram> fromMemory = subset(whole);
  ASSERT_NE(fromMemory, nullptr);
  const std::vector<uint8_t> expected = write(*fromMemory);
  ASSERT_FALSE(expected.empty());
  const ZEB::CStreamPtr file = face->OpenStream();
  ASSERT_TRUE(ZEB::IsUsable(file));
  const std::unique_ptr<CFontProgram> fromFile = subset(*file);
  ASSERT_NE(fromFile, nullptr);
  EXPECT_EQ(write(*fromFile), expected);

  // The face as it was read, and the CFF program taken out of it, which is what a CID font embeds.
  const std::unique_ptr<CFontProgram> cut = CFontProgram::Create(*face->OpenStream(), face->GetName());
  ASSERT_NE(cut, nullptr);
  auto* openType = dynamic_cast<CFontProgramOpenType*>(cut.get());
  ASSERT_NE(openType, nullptr);
  const std::unique_ptr<CFontProgram> outlines = openType->CreateStandaloneProgram();
  ASSERT_NE(outlines, nullptr);
  CFont* font = Font(AddType0("NotoSansCJKjp-Regular", "Identity-H", "Identity"));
  ASSERT_NE(font, nullptr);
  fs::resize_file(folder.Path("cjk.ttc"), 100);
  for (CFontProgram* program : {cut.get(), outlines.get()}) {
    SCOPED_TRACE(program == cut.get() ? "as read" : "its CFF program");
    program->GetGlyphUsage()[60000] = 1;
    program->CompleteGlyphUsage();
    program->Subset(0);
    ExpectRefusedWithoutAByte(*program);
    // Converted, the outlines are read before the new program is written.
    for (const std::string_view target : {"x.ttf", "x.otf"}) {
      SCOPED_TRACE(target);
      ExpectRefusedWithoutAByte([&](CFontProgram::Stream& output) {
        return program->WriteAs(output, *font, {target, true});
      });
    }
  }
}

// The same for a TrueType face, whose glyph table is read as it is used.
TEST_F(InstalledFonts, ATrueTypeFaceCutBeforeItIsWrittenLeavesTheStreamAsItWas) {
  CInstalledFontCollection fonts(sources);
  const CInstalledFont* sans = fonts.FindFont(u"liberationsans");
  ASSERT_NE(sans, nullptr);
  const std::unique_ptr<CFontProgram> program = CFontProgram::Create(*sans->OpenStream(), sans->GetName());
  ASSERT_NE(program, nullptr);
  fs::resize_file(folder.Path("a.TTF"), 100);
  program->GetGlyphUsage()[program->GetNumGlyphs() - 1] = 1;
  program->CompleteGlyphUsage();
  program->Subset(0);
  ExpectRefusedWithoutAByte(*program);
}

TEST_F(InstalledFonts, StandardAndCJKFontsResolveOnThisSystem) {
  std::vector<std::string> standard;
  for (size_t i = 0; i < kStandardFontCount; ++i) {
    standard.push_back(AddSimple(ZEB::WideToAnsi(GetStandardFont(static_cast<TStandardFont>(i)).postScriptName)));
  }
  const std::string arial = AddSimple("ABCDEF+Arial-BoldMT");
  const std::string japanese = AddType0("Ryumin-Light", "90ms-RKSJ-H", "Japan1");

  for (size_t i = 0; i < kStandardFontCount; ++i) {
    const auto [face, flags] = SystemFonts().GetNearestFont(*Font(standard[i]));
    ASSERT_NE(face, nullptr) << i;
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(face, SystemFonts().FindFallbackFont(static_cast<TStandardFont>(i)));
    const auto program = CFontProgram::Create(*face->OpenStream(), face->GetName());
    ASSERT_NE(program, nullptr);
    const auto glyphs = Font(standard[i])->MapCodesToGlyphs(*program, 256);
    EXPECT_NEAR(program->GetGlyphWidth(glyphs['a']), Font(standard[i])->GetWidth('a'), 1) << i;
  }
  EXPECT_EQ(NameOf(SystemFonts().GetNearestFont(*Font(arial)).font), u"LiberationSans-Bold");

  const auto [face, flags] = SystemFonts().GetNearestFont(*Font(japanese));
  ASSERT_EQ(NameOf(face), u"NotoSerifCJKjp-Regular");
  EXPECT_EQ(flags, Substitution::kOtherFont);
  EXPECT_NE(CFontProgram::Create(*face->OpenStream(), face->GetName()), nullptr);
  EXPECT_EQ(NameOf(SystemFonts().GetFallbackFontName({eCodePage874})), u"NotoSansThai-Regular");
}

// The fonts.ini beside the library names a serif Noto CJK face for the serif faces that the search for a script asks
// for first, so a serif font of any of the four scripts keeps a serif look; a font called by one of those names finds
// it by name, also where its CIDs are glyph numbers and no script is known.
TEST_F(InstalledFonts, SerifCJKFontsGetTheSerifFaceOfTheirScript) {
  const struct {
    std::string font;
    std::u16string_view face;
    uint32_t flags;
  } cases[] = {
      {AddType0("Ryumin-Light", "90ms-RKSJ-H", "Japan1"), u"NotoSerifCJKjp-Regular", Substitution::kOtherFont},
      {AddType0("HYSMyeongJo-Medium", "KSCms-UHC-H", "Korea1"), u"NotoSerifCJKkr-Regular", Substitution::kOtherFont},
      {AddType0("STSong-Light", "GB-EUC-H", "GB1"), u"NotoSerifCJKsc-Regular", Substitution::kOtherFont},
      {AddType0("MSung-Light", "B5pc-H", "CNS1"), u"NotoSerifCJKtc-Regular", Substitution::kOtherFont},
      {AddType0("MS-Mincho", "Identity-H", "Identity"), u"NotoSerifCJKjp-Regular", 0},
      {AddType0("PMingLiU", "Identity-H", "Identity"), u"NotoSerifCJKtc-Regular", 0},
      {AddType0("SimSun,Bold", "Identity-H", "Identity"), u"NotoSerifCJKsc-Regular",
       Substitution::kOtherFont | Substitution::kSimulateBold},
      {AddSimple("Batang"), u"NotoSerifCJKkr-Regular", 0},
  };
  for (const auto& [font, face, flags] : cases) {
    const CNearestFont nearest = SystemFonts().GetNearestFont(*Font(font));
    EXPECT_EQ(NameOf(nearest.font), face) << font;
    EXPECT_EQ(nearest.flags, flags) << font;
  }
}

// Which Noto CJK face a Japanese font gets depends on the fonts.ini beside the library alone: the search for the script
// takes the first name that it finds, and the installed mapping makes the serif face answer to MSMincho, the first of
// them. Neither the order of the folders that hold the faces nor whether they come from the cache changes it: the first
// collection reads the font files, every later one their caches.
TEST_F(InstalledFonts, AJapaneseFontGetsTheSameFaceWhereverItsFacesLie) {
  const CTempDir sansFolder, serifFolder;
  sansFolder.Write("sans.ttf", Renamed(u"NotoSansCJKjp-Regular"));
  serifFolder.Write("serif.ttf", Renamed(u"NotoSerifCJKjp-Regular"));
  const std::string fonts[] = {AddType0("Ryumin-Light", "90ms-RKSJ-H", "Japan1"),
                               AddType0("MS-Gothic", "EUC-H", "Japan1")};
  const ZEB::CIniFile* installed = CLibrary::GetInstance().GetFontMapping();
  ASSERT_NE(installed, nullptr);
  const struct {
    const ZEB::CIniFile* mapping;
    std::u16string_view face;
  } cases[] = {{installed, u"NotoSerifCJKjp-Regular"}, {nullptr, u"NotoSansCJKjp-Regular"}};
  for (const auto& [mapping, face] : cases) {
    for (const std::vector<std::string>& folders :
         {std::vector{sansFolder.Path(), serifFolder.Path()}, std::vector{serifFolder.Path(), sansFolder.Path()}}) {
      sources.folders = folders;
      sources.mapping = mapping;
      for (int run = 0; run < 2; ++run) {
        CInstalledFontCollection collection(sources);
        for (const std::string& font : fonts) {
          const CNearestFont nearest = collection.GetNearestFont(*Font(font));
          EXPECT_EQ(NameOf(nearest.font), face) << font << ' ' << folders.front() << ' ' << run;
          EXPECT_EQ(nearest.flags, Substitution::kOtherFont) << font;
        }
      }
    }
  }
}

// What fontconfig lists under a configuration of the test's own, which names the folder.
std::vector<std::string> ListConfiguredFonts(const CTempDir& folder) {
  const std::string config =
      folder.Write("fonts.conf", "<?xml version=\"1.0\"?><fontconfig><dir>" + folder.Path() + "</dir><cachedir>" +
                                     folder.Path("cache") + "</cachedir></fontconfig>");
  setenv("FONTCONFIG_FILE", config.c_str(), 1);
  std::vector<std::string> files = Platform::GetRegisteredFontFiles();
  unsetenv("FONTCONFIG_FILE");
  return files;
}

TEST_F(InstalledFonts, TheRegistryOfTheSystemLoadsAfterItsFolderAndBeforeTheOthers) {
  CTempDir registered, beside;
  registered.Write("only.ttf", Renamed(u"OnlyRegistered"));
  registered.Write("shared.ttf", Renamed(u"Shared"));
  registered.Write("notes.txt", "no font");
  folder.Write("shared.ttf", Renamed(u"Shared"));
  static std::vector<std::string> s_registry;
  s_registry = ListConfiguredFonts(registered);
  EXPECT_THAT(s_registry, testing::UnorderedElementsAre(registered.Path("only.ttf"), registered.Path("shared.ttf")));

  sources.listRegistry = [] { return Platform::CFontRegistryListing{.files = s_registry}; };
  {
    CInstalledFontCollection fonts(sources);
    EXPECT_EQ(NameOf(fonts.FindFont(u"onlyregistered")), u"OnlyRegistered");
    ASSERT_NE(fonts.FindFont(u"Shared"), nullptr);
    EXPECT_EQ(fonts.FindFont(u"Shared")->GetFilePath(), ZEB::AnsiToWide(registered.Path("shared.ttf")));
  }
  beside.Write("shared.ttf", Renamed(u"Shared"));
  sources.folders.push_back(beside.Path());
  CInstalledFontCollection fonts(sources);
  EXPECT_EQ(fonts.FindFont(u"Shared")->GetFilePath(), ZEB::AnsiToWide(beside.Path("shared.ttf")));
  EXPECT_NE(fonts.FindFont(u"liberationsans"), nullptr);
}

// Moves the time of a file or folder back, as if it had been written long before.
void Age(const std::string& path) { fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1)); }

TEST_F(InstalledFonts, TheRegistryIsAskedAgainOnlyWhenASourceOfItsListChanges) {
  CTempDir registered;
  registered.Write("first.ttf", Renamed(u"FirstRegistered"));
  const std::string ownCache = "<cachedir>" + cache.Path("registry") + "</cachedir>";
  const std::string listing = "<?xml version=\"1.0\"?><fontconfig><dir>" + registered.Path() + "</dir>" + ownCache;
  CTempDir configs;
  const std::string config = configs.Write("fonts.conf", listing + "</fontconfig>");
  setenv("FONTCONFIG_FILE", config.c_str(), 1);
  static int s_listings;
  s_listings = 0;
  sources.listRegistry = [] {
    ++s_listings;
    return Platform::ListRegisteredFontFiles();
  };
  const auto pathOf = [this](std::u16string_view name) {
    CInstalledFontCollection fonts(sources);
    const CInstalledFont* font = fonts.FindFont(name);
    return font ? ZEB::WideToAnsi(font->GetFilePath()) : "none";
  };
  const auto expect = [&](std::u16string_view name, const std::string& path, int listings) {
    EXPECT_EQ(pathOf(name), path) << ZEB::WideToAnsi(name);
    EXPECT_EQ(s_listings, listings) << ZEB::WideToAnsi(name);
  };

  // Fontconfig's cache, which it makes anew for a folder that has changed, is a source too. This brings it up to date
  // as if long before.
  const std::string fontconfigCache = cache.Path("registry");
  const auto updateFontconfigCache = [&fontconfigCache] {
    Platform::ListRegisteredFontFiles();
    Age(fontconfigCache);
  };
  for (const std::string& path : {config, configs.Path(), registered.Path()}) Age(path);
  updateFontconfigCache();
  expect(u"FirstRegistered", registered.Path("first.ttf"), 1);
  expect(u"FirstRegistered", registered.Path("first.ttf"), 1);

  // A new file changes its folder; a list made so soon after the change is not kept.
  registered.Write("second.ttf", Renamed(u"SecondRegistered"));
  expect(u"SecondRegistered", registered.Path("second.ttf"), 2);
  expect(u"SecondRegistered", registered.Path("second.ttf"), 3);
  Age(registered.Path());
  updateFontconfigCache();
  expect(u"SecondRegistered", registered.Path("second.ttf"), 4);
  expect(u"FirstRegistered", registered.Path("first.ttf"), 4);

  // Fontconfig's cache made anew, as fc-cache makes it where a file has changed but its folder has not.
  WriteFile(fontconfigCache + "/made-anew", "");
  expect(u"FirstRegistered", registered.Path("first.ttf"), 5);
  Age(fontconfigCache);
  expect(u"FirstRegistered", registered.Path("first.ttf"), 6);
  expect(u"FirstRegistered", registered.Path("first.ttf"), 6);

  // A configuration that could not be read may be once its permissions change, which changes neither its content nor
  // its folder.
  const fs::perms permissions = fs::status(config).permissions();
  ChangeStatus(config, [&] {
    fs::permissions(config, fs::perms::none);
    fs::permissions(config, permissions);
  });
  expect(u"FirstRegistered", registered.Path("first.ttf"), 7);
  expect(u"FirstRegistered", registered.Path("first.ttf"), 7);

  // A configuration that lists the folder no more.
  configs.Write("fonts.conf", "<?xml version=\"1.0\"?><fontconfig>" + ownCache + "</fontconfig>");
  Age(config);
  Age(configs.Path());
  expect(u"FirstRegistered", "none", 8);
  expect(u"FirstRegistered", "none", 8);

  // Another environment is another registry.
  CTempDir otherConfigs;
  const std::string other = otherConfigs.Write("fonts.conf", listing + "</fontconfig>");
  Age(other);
  Age(otherConfigs.Path());
  setenv("FONTCONFIG_FILE", other.c_str(), 1);
  expect(u"FirstRegistered", registered.Path("first.ttf"), 9);
  setenv("FONTCONFIG_FILE", config.c_str(), 1);
  expect(u"FirstRegistered", "none", 9);
  unsetenv("FONTCONFIG_FILE");

  // Without a cache, the registry is asked each time.
  sources.cacheFolder.clear();
  setenv("FONTCONFIG_FILE", other.c_str(), 1);
  expect(u"FirstRegistered", registered.Path("first.ttf"), 10);
  expect(u"FirstRegistered", registered.Path("first.ttf"), 11);
  unsetenv("FONTCONFIG_FILE");
}

TEST(SystemFonts, TheRegistryListsTheFontsOfTheSystemFolder) {
  EXPECT_THAT(Platform::GetRegisteredFontFiles(),
              testing::Contains("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
}

// The faces of Liberation and of Carlito and Caladea, by their own family classes: Liberation Serif is an old-style
// serif (class 1), which costs as much as the serif that Liberation Sans (class 8) lacks, so a serif font gets the one
// whose metrics are nearer; Carlito and Caladea are unclassified (class 0) and come second to either. Calibri reaches
// Carlito only through a renaming in fonts.ini.
TEST_F(InstalledFonts, OtherFontsGetTheNearestFace) {
  const std::string widths =
      "/Encoding/WinAnsiEncoding/FirstChar 97/LastChar 122/Widths[444 500 444 500 444 333 500 500 278 278 500 278 778 "
      "500 500 500 500 333 389 278 500 500 722 500 500 444]";
  const std::string serifMetrics = "/Ascent 693/Descent -216/CapHeight 654/XHeight 458/AvgWidth 548";
  const std::string sansMetrics = "/Ascent 728/Descent -211/CapHeight 687/XHeight 528/AvgWidth 579";
  struct CCase {
    std::string name, descriptor;
    std::u16string_view face;
    uint32_t flags = Substitution::kOtherFont;
  };
  const CCase cases[] = {
      {"UnknownSans-BoldItalic", "/AvgWidth 550/Flags 34", u"LiberationSans-BoldItalic"},
      {"Unknown", "/AvgWidth 550/Flags 33", u"LiberationMono"},
      {"Georgia", "", u"LiberationSans"},
      {"Georgia", "/Flags 32", u"LiberationSans"},
      {"Georgia", "/Flags 34", u"LiberationSerif"},
      {"Georgia", "/Flags 34" + serifMetrics, u"LiberationSerif"},
      {"Georgia", "/Flags 34" + sansMetrics, u"LiberationSans"},
      {"Georgia", "/Flags 34/Ascent 917/Descent -219/CapHeight 692/XHeight 481/AvgWidth 402", u"LiberationSans"},
      {"Georgia-BoldItalic", "/Flags 98/ItalicAngle -12/FontWeight 700" + serifMetrics, u"LiberationSerif-BoldItalic"},
      {"Cambria", "/Flags 34/Ascent 950/Descent -222/CapHeight 667/XHeight 467/AvgWidth 457", u"LiberationSerif"},
      {"Calibri", "", u"LiberationSans"},
      {"Calibri", "/Flags 32/Ascent 750/Descent -250/CapHeight 641/XHeight 477/AvgWidth 511", u"LiberationSans"},
      {"TimesNewRomanPSMT", "/Flags 34" + sansMetrics, u"LiberationSerif", 0},
  };
  std::vector<std::string> fonts;
  for (const CCase& font : cases) {
    const std::string descriptor = font.descriptor.empty() ? "" : "/FontDescriptor<<" + font.descriptor + ">>";
    fonts.push_back(AddSimple(font.name, widths + descriptor));
  }
  const std::string calibri = AddSimple("Calibri", widths);

  sources.folders = {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/crosextra"};
  CInstalledFontCollection installed(sources);
  for (size_t i = 0; i < std::size(cases); ++i) {
    GeneratedFonts generated;
    const auto [face, flags] = installed.GetNearestFont(*Font(fonts[i]), &generated);
    EXPECT_EQ(NameOf(face), cases[i].face) << cases[i].name << cases[i].descriptor;
    EXPECT_EQ(flags, cases[i].flags) << cases[i].name << cases[i].descriptor;
  }
  EXPECT_EQ(CInstalledFontCollection({}).GetNearestFont(*Font(fonts[0])).font, nullptr);

  const auto mapping =
      ZEB::CIniFile::Load(ZEB::MakeObject<ZEB::CMemoryStream>(std::string_view("[Fonts]\nCalibri = Carlito\n")));
  sources.mapping = mapping.Get();
  CInstalledFontCollection renaming(sources);
  const CNearestFont renamed = renaming.GetNearestFont(*Font(calibri));
  EXPECT_EQ(NameOf(renamed.font), u"Carlito");
  EXPECT_EQ(renamed.flags, 0u);
}

// A face that cannot serve the font, by the caller's check, gives way to the next nearest; when none can, the nearest
// stays, so that the caller reports what it lacks.
TEST_F(InstalledFonts, TheNearestFaceThatCanServeIsChosen) {
  CFontCharacteristics target;
  target.SetFromFont(Font(AddSimple("Georgia", "/FontDescriptor<</Flags 34>>")));
  sources.folders = {"/usr/share/fonts/truetype/liberation2"};
  CInstalledFontCollection installed(sources);
  const CInstalledFont* nearest = installed.FindNearestByCharacteristics(target);
  ASSERT_EQ(NameOf(nearest), u"LiberationSerif");

  std::vector<const CInstalledFont*> asked;
  const auto refuse = [&asked](const CInstalledFont& face) {
    asked.push_back(&face);
    return false;
  };
  EXPECT_EQ(installed.FindNearestByCharacteristics(target, refuse), nearest);
  ASSERT_GT(asked.size(), 2u);
  EXPECT_EQ(asked.front(), nearest);
  for (size_t i = 2; i < asked.size(); ++i) {
    EXPECT_LE(CInstalledFontCollection::GetDistance(*asked[i - 1], target),
              CInstalledFontCollection::GetDistance(*asked[i], target));
  }

  const auto refuseNearest = [nearest](const CInstalledFont& face) { return &face != nearest; };
  EXPECT_EQ(installed.FindNearestByCharacteristics(target, refuseNearest), asked[1]);
}

// A face of fixed pitch for Latin 1 that has the letter "a" alone, by fontTools. Its outlines are those of a glyf
// table, of a CFF2 table, or none at all.
enum class Outlines { Glyf, CFF2, None };

std::string MonospacedFace(const std::string& name, Outlines outlines = Outlines::Glyf) {
  constexpr const char* kKinds[] = {"glyf", "cff2", "none"};
  return OutputOf("/usr/bin/python3 - " + name + " " + kKinds[static_cast<int>(outlines)], R"(
import io, sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
name, outlines = sys.argv[1], sys.argv[2]
b = FontBuilder(1000, isTTF=outlines != 'cff2')
b.setupGlyphOrder(['.notdef', 'a']); b.setupCharacterMap({0x61: 'a'})
if outlines == 'cff2':
    b.setupCFF2({glyph: T2CharStringPen(None, None, CFF2=True).getCharString() for glyph in ('.notdef', 'a')})
else:
    b.setupGlyf({'.notdef': TTGlyphPen(None).glyph(), 'a': TTGlyphPen(None).glyph()})
b.setupHorizontalMetrics({'.notdef': (600, 0), 'a': (600, 0)}); b.setupHorizontalHeader(ascent=800, descent=-200)
b.setupNameTable({'familyName': name, 'styleName': 'Regular', 'psName': name})
b.setupOS2(ulCodePageRange1=1, sFamilyClass=0x0805, xAvgCharWidth=600, sTypoAscender=800, sTypoDescender=-200,
           sxHeight=500, sCapHeight=700)
b.setupPost(isFixedPitch=1)
if outlines == 'none':
    del b.font['glyf'], b.font['loca']
out = io.BytesIO(); b.font.save(out); sys.stdout.buffer.write(out.getvalue())
)");
}

// Of faces at the same distance the first one stands in for a font, unless a later one took over its name, as a
// newer version of a font installed in a later folder does.
TEST_F(InstalledFonts, AtEqualDistanceTheFaceThatTookOverTheNameWins) {
  CFont& font = *Font(AddSimple("Unknown",
                                "/Encoding/WinAnsiEncoding/FirstChar 97/LastChar 97/Widths[600]"
                                "/FontDescriptor<</Flags 33>>"));
  struct CCase {
    std::string firstName, secondName;
    bool secondWins;
  };
  for (const CCase& names : {CCase{"Same", "Same", true}, CCase{"First", "Second", false}}) {
    CTempDir first, second;
    first.Write("face.ttf", MonospacedFace(names.firstName));
    second.Write("face.ttf", MonospacedFace(names.secondName));
    sources.folders = {first.Path(), second.Path()};
    CInstalledFontCollection fonts(sources);
    const CInstalledFont* face = fonts.GetNearestFont(font).font;
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetFilePath(), ZEB::AnsiToWide((names.secondWins ? second : first).Path("face.ttf")))
        << names.firstName << " " << names.secondName;
  }
}

// A face whose outlines cannot be embedded, of bitmaps alone or of variable CFF2 outlines, stands in for no font:
// taken by its name or by its characteristics, it would fail the conversion where another face can serve.
TEST_F(InstalledFonts, AFaceWithoutOutlinesThatCanBeEmbeddedStandsInForNoFont) {
  CFont& font = *Font(AddSimple("Unknown",
                                "/Encoding/WinAnsiEncoding/FirstChar 97/LastChar 97/Widths[600]"
                                "/FontDescriptor<</Flags 33>>"));
  for (const Outlines outlines : {Outlines::CFF2, Outlines::None}) {
    CTempDir first, second;
    first.Write("face.otf", MonospacedFace("Unusable", outlines));
    second.Write("face.ttf", MonospacedFace("Usable"));
    sources.folders = {first.Path(), second.Path()};
    for (const bool isCached : {false, true}) {
      CInstalledFontCollection fonts(sources);
      EXPECT_EQ(fonts.FindFont(u"Unusable"), nullptr) << static_cast<int>(outlines) << isCached;
      EXPECT_EQ(NameOf(fonts.GetNearestFont(font).font), u"Usable") << static_cast<int>(outlines) << isCached;
    }
  }
}

TEST_F(InstalledFonts, AMultipleMasterFontIsInstantiatedWhenItHasTheGlyphs) {
  folder.Write("master.pfb", OutputOf("t1asm -b", kMasterFont));
  CFont& font = *Font(AddSimple("Unknown",
                                "/Encoding/WinAnsiEncoding/FirstChar 65/LastChar 66/Widths[640 500]"
                                "/FontDescriptor<</Flags 32/FontWeight 700/AvgWidth 450>>"));
  CInstalledFontCollection fonts(sources);
  GeneratedFonts generated;
  EXPECT_EQ(fonts.GetNearestFont(font, &generated).flags, Substitution::kOtherFont);

  font.GetUsedFlags()['A'] = 1;
  const auto [face, flags] = fonts.GetNearestFont(font, &generated, font.GetUsedFlags());
  ASSERT_EQ(flags, Substitution::kMultipleMaster);
  EXPECT_EQ(face, generated.at(0).get());
  const auto program = CFontProgram::Create(*face->OpenStream());
  EXPECT_EQ(program->GetFontName(), u"SansMM_140wt_450wd");
  EXPECT_NEAR(program->GetGlyphWidth(1), 640, 1);
}

TEST_F(InstalledFonts, MappingsAndStyleSuffixesApply) {
  const auto mapping = ZEB::CIniFile::Load(ZEB::MakeObject<ZEB::CMemoryStream>(std::string_view(
      "[Replace]\nMy Face = Liberation Sans\nAlias = Helvetica\n[fonts]\nOther = NimbusSans-Regular\n")));
  sources.mapping = mapping.Get();
  const std::string alias = AddSimple("alias"), other = AddSimple("Other");
  const std::string styled = AddType0("NimbusSans-Regular,BoldItalic", "Identity-H", "Identity");
  const std::string text = AddSimple("NimbusSans-Regular,Bold", "/Encoding/WinAnsiEncoding");

  CInstalledFontCollection fonts(sources);
  EXPECT_EQ(NameOf(fonts.FindFont(u"MyFace")), u"LiberationSans");
  EXPECT_EQ(NameOf(fonts.GetNearestFont(*Font(alias)).font), u"LiberationSans");
  EXPECT_EQ(NameOf(fonts.GetNearestFont(*Font(other)).font), u"NimbusSans-Regular");
  EXPECT_EQ(fonts.GetNearestFont(*Font(styled)).flags,
            Substitution::kOtherFont | Substitution::kSimulateBold | Substitution::kSimulateItalic);
  EXPECT_EQ(fonts.GetNearestFont(*Font(text)).flags, Substitution::kOtherFont);
}

TEST_F(InstalledFonts, CharacteristicsComeFromNameAndWidths) {
  std::string widths = "/Encoding/WinAnsiEncoding/FirstChar 97/LastChar 122/Widths[";
  for (int i = 0; i < 26; ++i) widths += "600 ";
  const std::string semibold = AddSimple("Book-SemiboldOblique", widths + "]"), light = AddSimple("X-ExtraLight");
  CFontCharacteristics looks, other;
  looks.SetFromFont(Font(semibold));
  EXPECT_TRUE(looks.serif && looks.bold && looks.italic && looks.fixedPitch);
  EXPECT_THAT((std::vector{looks.weight, looks.italicAngle, looks.averageWidth}), testing::ElementsAre(600, -15, 600));
  other.SetFromFont(Font(light));
  EXPECT_EQ(other.weight, 200);

  CFontCharacteristics face = looks;
  face.SetFamilyClass(0x0C00);
  EXPECT_EQ(CInstalledFontCollection::GetDistance(face, looks), 65000 + 2 * 9000);
}

TEST(Library, WritesProfileFilesOnlyOfVersion2) {
  const CTempDir module, system;
  const auto rgbProfile = [&] {
    ZEB::CMemoryStream output;
    EXPECT_TRUE(CLibrary(module.Path(), system.Path()).WriteDefaultRGBProfile(output));
    return Text(output.GetBytes());
  };
  const std::string builtIn = rgbProfile(), version2 = ReadFile("/usr/share/color/icc/sRGB.icc");
  system.Write("sRGB Color Space Profile.icm", version2);
  // The file's profile, labelled 2.2.
  const std::string written = rgbProfile();
  EXPECT_EQ(DOC::ClcmsProfile(std::vector<uint8_t>(written.begin(), written.end())).GetDescription(),
            DOC::ClcmsProfile(std::vector<uint8_t>(version2.begin(), version2.end())).GetDescription());
  EXPECT_TRUE(written != builtIn && written.substr(8, 2) == "\x02\x20");
  fs::create_directory(module.Path("Icc"));
  module.Write("Icc/sRGB Color Space Profile.icm", ReadFile("/usr/share/color/icc/colord/sRGB.icc"));
  EXPECT_TRUE(rgbProfile() == builtIn);

  ZEB::CMemoryStream cmyk, gray;
  ASSERT_TRUE(CLibrary::GetInstance().WriteDefaultCMYKProfile(cmyk) &&
              CLibrary::GetInstance().WriteDefaultGrayProfile(gray));
  EXPECT_EQ(Text(cmyk.GetBytes()).substr(16, 4) + Text(gray.GetBytes()).substr(16, 4), "CMYKGRAY");
  EXPECT_TRUE(CLibrary::GetInstance().CreateColorManagement()->IsValid());
}

TEST(Library, ReadsTheMappingOnce) {
  const CTempDir module;
  CLibrary without(module.Path(), module.Path());
  EXPECT_EQ(without.GetFontMapping(), nullptr);
  fs::create_directory(module.Path("Fonts"));
  module.Write("Fonts/fonts.ini", "[Fonts]\nA=B\n");
  EXPECT_EQ(without.GetFontMapping(), nullptr);
  EXPECT_EQ(CLibrary(module.Path(), module.Path()).GetFontMapping()->GetSection(u"fonts")->GetValue(u"a"), u"B");
}

}  // namespace
}  // namespace PDF
