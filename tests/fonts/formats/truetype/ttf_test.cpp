// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/truetype/ttf.h"

#include <gmock/gmock.h>

#include <functional>

#include "base/byte_writer.h"
#include "base/trace_capture.h"
#include "base/unicode.h"
#include "fonts/formats/truetype/otf.h"
#include "fonts/formats/truetype/sfnt_directory.h"
#include "fonts/formats/truetype/sfnt_judges.h"
#include "fonts/formats/truetype/truetype_collection.h"
#include "streams/file_stream.h"
#include "streams/lazy_file_bytes.h"
#include "streams/mapped_file_stream.h"
#include "streams/memory_stream.h"
#include "support/command.h"
#include "support/cut_row.h"
#include "support/files.h"
#include "support/noting_stream.h"

namespace TTF {
namespace {

using namespace Support;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

constexpr char kCollectionPath[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// Glyphs of Liberation Sans.
constexpr uint16_t kSpace = 3, kA = 36, kB = 37, kC = 38;
// The flag of a point whose flags repeat for as many points as the next byte says.
constexpr uint8_t kRepeatFlag = 0x08;
// The instruction that pushes the one byte after it.
constexpr uint8_t kPushOneByte = 0xB0;

// The bytes of Liberation Sans after an edit.
std::string Edited(const std::function<void(CTTF&)>& edit) {
  const auto font = ReadTTF(LiberationSans());
  edit(*font);
  return WriteTTF(*font);
}

bool IsReadable(const std::string& bytes) {
  ZEB::CMemoryStream input(bytes);
  return CTTF().Read(input, {}, GlyphCheck::Decode);
}

void ReplaceGlyphData(CTTF& font, const std::map<size_t, std::vector<uint8_t>>& descriptions) {
  CGlyfBuilder builder;
  for (size_t i = 0; i < font.maxp.numGlyphs; ++i) {
    descriptions.contains(i) ? builder.Append(descriptions.at(i)) : builder.Append(font.GetGlyphData(i));
  }
  ASSERT_TRUE(builder.MoveInto(font, CHead::kLongLoca));
}

void ReplaceGlyphs(CTTF& font, const std::map<size_t, CGlyph>& glyphs) {
  std::map<size_t, std::vector<uint8_t>> descriptions;
  for (const auto& [index, glyph] : glyphs) descriptions[index] = glyph.Encode();
  ReplaceGlyphData(font, descriptions);
}

// A simple glyph of one contour of ten points whose description ends after these flags.
std::vector<uint8_t> TenPointsFlaggedBy(std::initializer_list<uint8_t> flags) {
  ZEB::CByteWriter out;
  for (const int word : {1, 0, 0, 100, 100, 9, 0}) out.WriteUInt16(static_cast<uint16_t>(word));
  for (const uint8_t flag : flags) out.WriteUInt8(flag);
  return out.TakeData();
}

CGlyph CompositeOf(uint16_t component) {
  CGlyph glyph;
  glyph.numberOfContours = CGlyph::kComposite;
  glyph.components = {{.glyphIndex = component}};
  return glyph;
}

std::vector<uint8_t> Words(std::initializer_list<int> words) {
  ZEB::CByteWriter out;
  for (const int word : words) out.WriteUInt16(static_cast<uint16_t>(word));
  return out.TakeData();
}

TEST(TrueTypeFile, SurvivesReadingCompletingAndWriting) {
  const struct {
    const char* path;
    std::u16string_view face;
    int index;
  } kFonts[] = {{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", u"", 0},
                {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf", u"", 0},
                {kCollectionPath, u"WenQuanYi Micro Hei Mono", 1}};
  for (const auto& [path, face, index] : kFonts) {
    SCOPED_TRACE(path);
    const CSfntJudge original(ReadFile(path), index);
    auto font = ReadTTF(ReadFile(path), GlyphCheck::Skip, face);
    Cmaxp& maxp = font->maxp;
    maxp.maxPoints = maxp.maxContours = maxp.maxCompositePoints = maxp.maxCompositeContours = 0;
    maxp.maxSizeOfInstructions = maxp.maxComponentElements = maxp.maxComponentDepth = 0;
    maxp.MarkForRewrite();

    font = ReadTTF(WriteTTF(*font));
    EXPECT_TRUE(font->repaired);
    EXPECT_GT(font->maxp.maxCompositeContours, 0);
    ASSERT_TRUE(font->Complete({}));
    const std::string written = WriteTTF(*font);
    EXPECT_EQ(WriteTTF(*font), written);
    EXPECT_TRUE(PassesSanitizer(written));
    EXPECT_TRUE(HaveEqualGlyphs(original, CSfntJudge(written)));
    EXPECT_EQ(CSfntJudge(written).GetCMap(kWindowsUnicode), original.GetCMap(kWindowsUnicode));

    CTable file;
    file.SetData({written.begin(), written.end()});
    EXPECT_EQ(file.CalcChecksum(), 0xB1B0AFBA);
  }
}

TEST(TrueTypeFile, RegeneratesEveryTableAndGlyphWithoutLoss) {
  const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const auto font = ReadTTF(ReadFile(path));
  for (CTable* table : std::initializer_list<CTable*>{&font->hhea, &font->hmtx, &font->maxp, &font->os2, &font->post}) {
    const std::string before = Text(table->GetData());
    ASSERT_TRUE(table->Write(*font));
    EXPECT_TRUE(Text(table->GetData()) == before);
  }
  std::map<size_t, CGlyph> glyphs;
  for (size_t i = 0; i < font->maxp.numGlyphs; ++i) glyphs[i] = font->ReadGlyph(i);
  ReplaceGlyphs(*font, glyphs);
  font->name.MarkForRewrite();
  const std::string written = WriteTTF(*font);
  EXPECT_TRUE(HaveEqualGlyphs(CSfntJudge(ReadFile(path)), CSfntJudge(written)));
  EXPECT_EQ(ReadTTF(written)->name.GetFontNames()->main, u"DejaVuSans");
}

TEST(TrueTypeFile, EncodesLongRunsAndPointMatching) {
  CGlyph line;
  line.numberOfContours = 1;
  line.endPtsOfContours = {299};
  for (int16_t i = 1; i <= 300; ++i) line.points.push_back({i, 0, CPoint::kOnCurve});
  constexpr size_t kFirstRepeatCount = 15;
  EXPECT_EQ(line.Encode().at(kFirstRepeatCount), 255);
  // A coordinate that does not move is written as a short positive one with a zero byte.
  CGlyph still;
  still.numberOfContours = 1;
  still.endPtsOfContours = {1};
  still.points = {{5, 0, CPoint::kOnCurve}, {5, 0, CPoint::kOnCurve}};
  const auto stillBytes = still.Encode();
  EXPECT_THAT(std::vector<uint8_t>(stillBytes.end() - 6, stillBytes.end()),
              testing::ElementsAre(0x37, 0x37, 5, 0, 0, 0));

  CGlyph matched = CompositeOf(kA);
  matched.components.push_back({.flags = CComponent::kScaledOffset, .glyphIndex = kB, .dx = 3, .dy = 200});
  const auto font = ReadTTF(Edited([&](CTTF& edited) { ReplaceGlyphs(edited, {{kB, line}, {kC, matched}}); }));
  EXPECT_EQ(font->ReadGlyph(kB).points.back().x, 300);
  const CComponent component = font->ReadGlyph(kC).components.back();
  EXPECT_EQ(component.flags, CComponent::kScaledOffset | CComponent::kArgsAreWords);
  EXPECT_EQ(component.dy, 200);
}

TEST(TrueTypeFile, RewritesAnOS2OfALaterVersionAsVersion4) {
  const std::string written = Edited([](CTTF& font) {
    std::vector<uint8_t> os2(font.os2.GetData().begin(), font.os2.GetData().end());
    os2[1] = 5;
    os2.insert(os2.end(), {0, 0, 0xFF, 0xFF});  // The optical point sizes of version 5.
    font.os2.SetData(os2);
    ASSERT_TRUE(font.os2.Read(font));
    font.os2.MarkForRewrite();
  });
  EXPECT_TRUE(PassesSanitizer(written));
  const auto font = ReadTTF(written);
  EXPECT_EQ(font->os2.version, 4);
  EXPECT_EQ(font->os2.GetLength(), 96u);
}

TEST(TrueTypeFile, ReportsAFailedWrite) {
  ZEB::CFileStream full(std::string_view("/dev/full"), ZEB::OpenMode::Append);
  EXPECT_FALSE(ReadTTF(LiberationSans())->Write(full));
}

TEST(TrueTypeFile, WrapsCFFData) {
  OTF::COTF font;
  font.cff.SetLength(1001);
  font.SetTable(MakeTag("head"), font.head);
  font.SetTable(MakeTag("CFF "), font.cff);
  EXPECT_TRUE(font.Complete({}));
  const std::string written = WriteTTF(font);
  EXPECT_EQ(written.substr(0, 4) + written.substr(12, 4) + written.substr(28, 4), "OTTOCFF OS/2");

  OTF::COTF copy;
  ZEB::CMemoryStream input(written);
  ASSERT_TRUE(copy.Read(input, {}, GlyphCheck::Decode));
  EXPECT_EQ(copy.cff.GetLength(), 1001u);
}

// A stream that cannot seek is kept as far as the directories and the tables of its faces reach: what a cut predictor
// row that claims 2 GB makes beyond is only counted, for the length of the program.
TEST(TrueTypeFile, ReadsAStreamAsFarAsItsTablesReach) {
  for (const std::string& file : {LiberationSans(), ReadFile(kCollectionPath)}) {
    const auto cutRow = CutRowAfter(file);
    CTTF font;
    ASSERT_TRUE(font.Read(*cutRow, {}, GlyphCheck::Decode));
    EXPECT_EQ(font.fileSize, uint64_t{INT32_MAX});
    EXPECT_EQ(WriteTTF(font), WriteTTF(*ReadTTF(file)));
  }
}

// The tables of a mapped file stay in the file until they change, which the read-only mapping would not survive.
TEST(TrueTypeFile, ReadsAMappedFileInPlaceAndCopiesWhatChanges) {
  const std::u16string_view face = u"WenQuanYi Micro Hei Mono";
  const ZEB::CStreamPtr mapped = ZEB::CMappedFileStream::Open(ZEB::AnsiToWide(kCollectionPath));
  const auto* file = dynamic_cast<const ZEB::CMappedFileStream*>(mapped.Get());
  ASSERT_NE(file, nullptr);
  const uint8_t* start = file->Lend(0).get();
  const auto inFile = [&](const CTable& table) {
    return table.GetData().data() >= start && table.GetData().data() < start + mapped->GetLength();
  };

  CTTF font;
  ASSERT_TRUE(font.Read(*mapped, face, GlyphCheck::Decode));
  EXPECT_TRUE(inFile(font.glyf) && inFile(font.cmap));
  EXPECT_FALSE(inFile(font.head));  // whose checksum adjustment is cleared on reading
  font.glyf.SetLength(font.glyf.GetLength() + 4);
  EXPECT_FALSE(inFile(font.glyf));
  ASSERT_TRUE(font.Complete({}));

  const auto copy = ReadTTF(ReadFile(kCollectionPath), GlyphCheck::Decode, face);
  copy->glyf.SetLength(copy->glyf.GetLength() + 4);
  ASSERT_TRUE(copy->Complete({}));
  EXPECT_TRUE(WriteTTF(font) == WriteTTF(*copy));
}

TEST(TrueTypeTable, SharedBytesStayAsTheyWereShared) {
  CTable table;
  table.SetData({1, 2, 3, 4});
  const std::shared_ptr<const uint8_t> shared = table.ShareData();
  EXPECT_EQ(table.ShareData(), shared);
  EXPECT_EQ(table.GetData().data(), shared.get());
  table.PutUShort(0x0909);
  EXPECT_THAT(std::vector(shared.get(), shared.get() + 4), ElementsAre(1, 2, 3, 4));
  EXPECT_THAT(std::vector(table.GetData().begin(), table.GetData().end()), ElementsAre(9, 9, 3, 4));

  table.SetSharedData(shared, 3);
  table.SetLength(2);
  EXPECT_THAT(std::vector(table.GetData().begin(), table.GetData().end()), ElementsAre(1, 2));
  EXPECT_EQ(shared.get()[2], 3);
  table.SetSharedData(shared, 0);
  EXPECT_FALSE(table.IsPresent());
  EXPECT_EQ(table.ShareData(), nullptr);
}

// A stream that notes its reads, and what reads `bytes` from it as they are used, for a table to share.
struct CLazilyRead {
  explicit CLazilyRead(std::span<const uint8_t> bytes)
      : stream(ZEB::MakeObject<CNotingStream>(std::vector(bytes.begin(), bytes.end()))),
        lazy(std::make_shared<ZEB::CLazyFileBytes>(stream, 0, bytes.size())) {}
  void ShareWith(CTable& table) const {
    table.SetSharedData(ZEB::ShareBytes(lazy), static_cast<uint32_t>(lazy->GetLength()), lazy.get());
  }

  ZEB::CObjectPtr<CNotingStream> stream;
  std::shared_ptr<ZEB::CLazyFileBytes> lazy;
};

constexpr size_t kChunk = ZEB::CLazyFileBytes::kChunkSize;

// The metrics of a table that is read from its file as it is used are read at once, as far as the glyphs of the font
// reach: a table that holds more is not read past them.
TEST(TrueTypeMetrics, AreReadFromTheirFileAtOnceAsFarAsTheGlyphsReach) {
  constexpr int kLongCount = 1000;
  // The long metrics and the side bearings after them end halfway through the fourth of six chunks.
  constexpr int kGlyphCount = kLongCount + (7 * int{kChunk} / 2 - 4 * kLongCount) / 2;
  ZEB::CByteWriter bytes;
  // Each word holds its own index.
  for (size_t word = 0; word < 3 * kChunk; ++word) bytes.WriteUInt16(static_cast<uint16_t>(word));
  const CLazilyRead file(bytes.GetData());
  CTTF font;
  font.maxp.numGlyphs = kGlyphCount;
  font.hhea.numberOfHMetrics = kLongCount;
  file.ShareWith(font.hmtx);
  ASSERT_TRUE(font.hmtx.Read(font));

  EXPECT_THAT(file.stream->reads, ElementsAre(Pair(0, 4 * kChunk)));
  ASSERT_EQ(font.hmtx.metrics.size(), size_t{kGlyphCount});
  EXPECT_EQ(font.hmtx.metrics[kLongCount - 1], (CMetric{2 * kLongCount - 2, 2 * kLongCount - 1}));
  EXPECT_EQ(font.hmtx.metrics[kGlyphCount - 1], (CMetric{2 * kLongCount - 2, kLongCount + kGlyphCount - 1}));
  EXPECT_FALSE(file.lazy->WasCut());
}

// The groups of a character map of format 12 are read at once, after the chunk that holds the header.
TEST(TrueTypeCMap, ReadsTheGroupsFromTheirFileAtOnce) {
  constexpr uint32_t kGroupCount = 1000, kSubtableOffset = 12, kHeaderLength = 16, kGroupLength = 12;
  ZEB::CByteWriter bytes;
  bytes.WriteUInt16(0);  // version
  // One subtable, for Windows and all of Unicode.
  bytes.WriteUInt16(1);
  bytes.WriteUInt16(3);
  bytes.WriteUInt16(10);
  bytes.WriteUInt32(kSubtableOffset);
  bytes.WriteUInt16(CCMapSubtable::kFormatGroups);
  bytes.WriteUInt16(0);
  bytes.WriteUInt32(kHeaderLength + kGroupCount * kGroupLength);
  bytes.WriteUInt32(0);  // language
  bytes.WriteUInt32(kGroupCount);
  for (uint32_t group = 0; group < kGroupCount; ++group) {
    bytes.WriteUInt32(0x10000 + 2 * group);
    bytes.WriteUInt32(0x10000 + 2 * group);
    bytes.WriteUInt32(group + 1);
  }
  const CLazilyRead file(bytes.GetData());
  CTTF font;
  file.ShareWith(font.cmap);
  ASSERT_TRUE(font.cmap.Read(font));

  EXPECT_THAT(file.stream->reads, ElementsAre(Pair(0, kChunk), Pair(kChunk, bytes.GetSize() - kChunk)));
  ASSERT_EQ(font.cmap.subtables.size(), 1u);
  const auto& groups = font.cmap.subtables[0].supplementaryGroups;
  ASSERT_EQ(groups.size(), kGroupCount);
  EXPECT_EQ(groups.back().first, 0x10000 + 2 * (kGroupCount - 1));
  EXPECT_FALSE(file.lazy->WasCut());
}

// A group of format 13 leads each of its codes to its one glyph. Of a group that reaches beyond the Basic Multilingual
// Plane only the codes within it are read.
TEST(TrueTypeCMap, ReadsGroupsOfOneGlyph) {
  CTTF font;
  font.cmap.SetData(Words(
      {0, 1,      3,    10,     0, 12, CCMapSubtable::kFormatManyToOne, 0, 0, 40, 0, 0, 0, 2, 0, 'A', 0, 'C', 0, kA,
       0, 0xFF00, 0x10, 0xFFFF, 0, kC}));
  ASSERT_TRUE(font.cmap.Read(font));
  ASSERT_EQ(font.cmap.subtables.size(), 1u);
  const CCMapSubtable& subtable = font.cmap.subtables[0];
  for (const char32_t code : {U'A', U'B', U'C'}) EXPECT_EQ(subtable.groups.Lookup(code), kA);
  EXPECT_EQ(subtable.groups.Lookup('D'), UINT32_MAX);
  EXPECT_EQ(subtable.groups.Lookup(0xFF00), kC);
  EXPECT_EQ(subtable.groups.Lookup(0xFFFE), kC);
  EXPECT_EQ(subtable.groups.size(), 3u + 0xFFFE - 0xFF00 + 1);
  EXPECT_TRUE(subtable.supplementaryGroups.empty());
}

TEST(TrueTypeCollection, FindsFacesByAnyOfTheirNames) {
  ZEB::CMemoryStream input(ReadFile(kCollectionPath));
  const PDF::CTrueTypeCollection collection(input);
  ASSERT_EQ(collection.GetFaces().size(), 2u);
  EXPECT_EQ(collection.GetFace({})->index, 0u);
  EXPECT_EQ(collection.GetFace(u"Wen QuanYiMicroHeiMono")->index, 1u);
  EXPECT_EQ(collection.GetFace(u"文泉驿等宽微米黑")->index, 1u);
  EXPECT_EQ(collection.GetFace(u"wenquanyimicroheimono"), nullptr);
  EXPECT_EQ(ReadTTF(ReadFile(kCollectionPath), GlyphCheck::Skip, u"Unknown")->name.GetFontNames()->main,
            u"WenQuanYiMicroHei");
  EXPECT_FALSE(IsReadable(std::string("ttcf\0\1\0\0\xFF\xFF\xFF\xFF\0\0\0\0", 16)));
}

// The faces of a family share their family name: it does not hide the face whose PostScript name it is.
TEST(TrueTypeCollection, AMainNameGoesBeforeTheOtherNamesOfAnEarlierFace) {
  const std::string bytes = OutputOf("/usr/bin/python3", R"(
import io, sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection
def face(psName):
    b = FontBuilder(1000, isTTF=True)
    b.setupGlyphOrder(['.notdef']); b.setupCharacterMap({}); b.setupGlyf({'.notdef': TTGlyphPen(None).glyph()})
    b.setupHorizontalMetrics({'.notdef': (500, 0)}); b.setupHorizontalHeader(ascent=800, descent=-200)
    b.setupNameTable({'familyName': 'Foo', 'styleName': 'Regular', 'psName': psName}); b.setupOS2(); b.setupPost()
    return b.font
collection = TTCollection(); collection.fonts = [face('Foo-Light'), face('Foo')]
out = io.BytesIO(); collection.save(out); sys.stdout.buffer.write(out.getvalue())
)");
  ZEB::CMemoryStream input(bytes);
  const PDF::CTrueTypeCollection collection(input);
  ASSERT_EQ(collection.GetFaces().size(), 2u);
  EXPECT_THAT(collection.GetFaces()[0].names.others, testing::Contains(u"Foo"));
  const auto indexOf = [&collection](std::u16string_view name) {
    const PDF::CTrueTypeCollection::CFace* face = collection.GetFace(name);
    return face ? int(face->index) : -1;
  };
  EXPECT_EQ(indexOf(u"Foo"), 1);
  EXPECT_EQ(indexOf(u"Foo-Light"), 0);
}

TEST(TrueTypeNames, FallBackOnFamilyAndStyle) {
  CName name;
  EXPECT_FALSE(name.GetFontNames());
  name.AddRecord(kPlatformMacintosh, eNameFamily, u"Exämple");
  name.AddRecord(kPlatformWindows, eNameStyle, u"Bold");
  name.AddRecord(kPlatformWindows, eNameFull, u"Exämple Bold");
  name.AddRecord(kPlatformWindows, eNameFamily, u"Exäm ple");
  const CFontNames names = *name.GetFontNames();
  EXPECT_EQ(names.main, u"Exämple,Bold");
  EXPECT_EQ(names.family, u"Exämple");
  EXPECT_THAT(names.others, ElementsAre(u"Exämple Bold"));
}

TEST(TrueTypeNames, AnEmptyNameIsNoName) {
  CName name;
  name.records.push_back({kPlatformWindows, 1, kLanguageWindowsEnglish, eNamePostScript, u""});
  name.AddRecord(kPlatformWindows, eNameFull, u"Full Name");
  CFontNames names = *name.GetFontNames();
  EXPECT_EQ(names.main, u"Full Name");
  EXPECT_THAT(names.others, IsEmpty());
  name.AddRecord(kPlatformWindows, eNamePostScript, u"PostScriptName");
  names = *name.GetFontNames();
  EXPECT_EQ(names.main, u"PostScriptName");
  EXPECT_THAT(names.others, ElementsAre(u"Full Name"));
}

TEST(TrueTypeNames, StandardGlyphOrderIsThatOfFontTools) {
  std::string names;
  for (size_t i = 0; i < kStandardGlyphCount; ++i) names += std::string(GetStandardMacGlyphName(i)) + '\n';
  EXPECT_EQ(names, OutputOf("/usr/bin/python3",
                            "from fontTools.ttLib.standardGlyphOrder import *\n"
                            "print(*standardGlyphOrder, sep='\\n')"));
  EXPECT_EQ(GetMacOSRomanUnicode(0x80), u'Ä');
  EXPECT_EQ(FindMacOSRomanCode("Euro"), 0xDB);
  EXPECT_EQ(FindMacOSRomanCode("currency"), 0xDB);
  EXPECT_EQ(GetMacOSRomanName(0xDB), "Euro");
}

TEST(TrueTypeNames, PostKeepsNamesInPlace) {
  CTTF font;
  font.maxp.numGlyphs = 5;
  font.post.version = CPost::kVersion1;
  font.post.SetGlyphName(font, 3, "space");
  EXPECT_EQ(font.post.version, CPost::kVersion1);
  font.post.SetGlyphName(font, 1, "first");
  font.post.SetGlyphName(font, 6, "second");
  font.post.names.front().clear();
  ASSERT_TRUE(font.post.Write(font) && font.post.Read(font));
  EXPECT_EQ(font.post.GetGlyphName(1), "");
  EXPECT_EQ(font.post.GetGlyphName(4), "exclam");
  EXPECT_EQ(font.post.GetGlyphName(6), "second");
}

TEST(TrueTypeNames, PostCutShortInItsNameIndexNamesNoGlyph) {
  const std::string cut = Edited([](CTTF& font) {
    const std::span<const uint8_t> post = font.post.GetData();
    font.post.SetData({post.begin(), post.begin() + CPost::kHeaderLength});
  });
  ASSERT_FALSE(PassesSanitizer(cut));
  const auto font = ReadTTF(cut);
  EXPECT_TRUE(font->repaired);
  EXPECT_EQ(font->post.version, CPost::kVersion3);
  EXPECT_EQ(font->post.GetGlyphName(kA), "");
  const std::string written = WriteTTF(*font);
  EXPECT_TRUE(PassesSanitizer(written));
  EXPECT_EQ(ReadTTF(written)->post.version, CPost::kVersion3);
}

// A name index that asks for more names than the table has bytes: the names that are there are read, and the other
// glyphs have none.
TEST(TrueTypeNames, PostWithFewerNamesThanItsIndexNamesTheGlyphsItCan) {
  constexpr uint16_t kIndexed = 1000;
  std::vector<uint8_t> post(CPost::kHeaderLength);
  post[1] = 2;
  ZEB::CByteWriter rest;
  rest.WriteUInt16(kIndexed);
  for (uint16_t glyph = 0; glyph < kIndexed; ++glyph) rest.WriteUInt16(kStandardGlyphCount + glyph);
  for (const std::string_view name : {"alpha", "", "beta"}) {
    rest.WriteUInt8(static_cast<uint8_t>(name.size()));
    rest.WriteBytes(std::span(reinterpret_cast<const uint8_t*>(name.data()), name.size()));
  }
  post.insert(post.end(), rest.GetData().begin(), rest.GetData().end());

  CTTF font;
  font.maxp.numGlyphs = kIndexed;
  font.post.SetData(post);
  ASSERT_TRUE(font.post.Read(font));
  EXPECT_EQ(font.post.version, CPost::kVersion2);
  EXPECT_EQ(font.post.names.size(), 3u);
  for (const auto& [glyph, name] : {std::pair<size_t, std::string_view>{0, "alpha"},
                                    {1, ""},
                                    {2, "beta"},
                                    {3, ""},
                                    {kIndexed - 1, ""},
                                    {kIndexed, ""}}) {
    EXPECT_EQ(font.post.GetGlyphName(glyph), name) << glyph;
  }
}

// A file that ends within its tables, as a stream cut by a failing filter does: the tables that it holds are kept,
// and the font is written anew without the rest, since readers refuse a directory that names bytes it lacks.
TEST(TrueTypeFile, CutWithinItsTablesIsWrittenAnewFromThoseThatItHolds) {
  const std::string whole = LiberationSans();
  ZEB::CMemoryStream input(whole);
  const CSfntDirectory directory = CSfntDirectory::Read(input, 0);
  // Cut within post, which comes after every table that the glyphs need, in the directory as in the file; the
  // layout tables that follow it in the file are lost too.
  const auto post = std::ranges::find(directory.records, MakeTag("post"), &CTableRecord::tag);
  ASSERT_NE(post, directory.records.end());
  const std::string cut = whole.substr(0, post->offset + post->length / 2);
  ASSERT_FALSE(PassesSanitizer(cut));

  const auto font = ReadTTF(cut);
  EXPECT_TRUE(font->repaired);
  EXPECT_EQ(font->FindTable(MakeTag("GPOS")), nullptr);
  const std::string written = WriteTTF(*font);
  EXPECT_FALSE(ReadTTF(written)->repaired);
  EXPECT_EQ(CSfntJudge(written).GetShape(kA), CSfntJudge(whole).GetShape(kA));
}

// Entries are big-endian and unsigned in both formats; past the end of the table, bytes short of an entry
// included, the last whole entry stands.
TEST(TrueTypeLoca, ReadsEntriesOfBothFormatsAndTheLastOneBeyondTheTable) {
  CHead head;
  CTTF_loca loca;
  EXPECT_EQ(loca.GetEntry(head, 0), 0u);
  loca.SetData({0x00, 0x00, 0x12, 0x34, 0xAB, 0xCD, 0xFF});
  head.indexToLocFormat = CHead::kShortLoca;
  for (const auto& [index, offset] :
       {std::pair<size_t, uint32_t>{0, 0}, {1, 0x2468}, {2, 0x1579A}, {3, 0x1579A}, {100000, 0x1579A}}) {
    EXPECT_EQ(loca.GetEntry(head, index), offset) << index;
  }
  loca.SetData({0x00, 0x00, 0x00, 0x10, 0xFE, 0xDC, 0xBA, 0x98, 0x01, 0x02});
  head.indexToLocFormat = CHead::kLongLoca;
  for (const auto& [index, offset] :
       {std::pair<size_t, uint32_t>{0, 0x10}, {1, 0xFEDCBA98}, {2, 0xFEDCBA98}, {size_t{1} << 40, 0xFEDCBA98}}) {
    EXPECT_EQ(loca.GetEntry(head, index), offset) << index;
  }
  loca.SetData({0x12, 0x34, 0x56});
  EXPECT_EQ(loca.GetEntry(head, 0), 0u);
}

TEST(TrueTypeCheck, RefusesWhatCannotBeUsed) {
  const std::function<void(CTTF&)> kDamage[] = {
      [](CTTF& font) { font.RemoveTable(MakeTag("hhea")); },
      [](CTTF& font) { font.head.magicNumber = 0; },
      [](CTTF& font) { font.head.unitsPerEm = 0; },
      [](CTTF& font) { font.head.unitsPerEm = 15; },
      [](CTTF& font) { font.head.unitsPerEm = 16385; },
      [](CTTF& font) { font.hmtx.SetLength(100); },
      [](CTTF& font) { font.loca.SetLength(2); },
      [](CTTF& font) { font.maxp.EditData()[4] = font.maxp.EditData()[5] = 0; },
      [](CTTF& font) { font.versionToWrite = MakeTag("typ1"); },
      [](CTTF& font) {
        ReplaceGlyphs(font, {{kA, CompositeOf(kB)}, {kB, CompositeOf(kA)}});
      },
      [](CTTF& font) {
        std::map<size_t, CGlyph> chain;
        for (uint16_t glyph = 100; glyph < 2000; ++glyph) chain[glyph] = CompositeOf(glyph + 1);
        ReplaceGlyphs(font, chain);
      },
  };
  for (const auto& damage : kDamage) EXPECT_FALSE(IsReadable(Edited(damage))) << &damage - kDamage;
  for (const uint16_t units : {CHead::kMinUnitsPerEm, CHead::kMaxUnitsPerEm}) {
    EXPECT_TRUE(IsReadable(Edited([units](CTTF& font) { font.head.unitsPerEm = units; }))) << units;
  }
}

TEST(TrueTypeCheck, RepairsAndPassesASecondCheck) {
  const std::function<void(CTTF&)> kDamage[] = {
      [](CTTF& font) { font.maxp.EditData()[1] = 2; },
      [](CTTF& font) { font.hhea.EditData()[34] = 0x7F; },
      [](CTTF& font) { font.loca.SetLength(font.loca.GetLength() - 8); },
      [](CTTF& font) { font.loca.SetEntry(font.head, font.maxp.numGlyphs, font.glyf.GetLength() + 400); },
      // A long loca stated as short: read so, every glyph would lose its outline.
      [](CTTF& font) {
        font.head.indexToLocFormat = CHead::kShortLoca;
        font.head.MarkForRewrite();
      },
      [](CTTF& font) { font.os2.SetLength(40); },
      [](CTTF& font) { font.cmap.EditData()[5] = 4; },
      // The first record's offset, beyond the table.
      [](CTTF& font) { font.cmap.EditData()[8] = 0x7F; },
  };
  const CSfntJudge original(LiberationSans());
  ASSERT_FALSE(ReadTTF(LiberationSans())->repaired);
  for (const auto& damage : kDamage) {
    SCOPED_TRACE(&damage - kDamage);
    const auto font = ReadTTF(Edited(damage));
    EXPECT_TRUE(font->repaired);
    EXPECT_TRUE(font->Check(GlyphCheck::Decode));
    const std::string written = WriteTTF(*font);
    EXPECT_FALSE(ReadTTF(written)->repaired);
    EXPECT_EQ(CSfntJudge(written).GetShape(kA), original.GetShape(kA));
  }
}

// A small program with glyph names, whose glyf is small enough for either loca format: Liberation Sans cut down
// to .notdef and the letters of `text`.
std::string LiberationSansSubset(const std::string& text) {
  return OutputOf("/usr/bin/python3 - /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf " + text, R"(
import io, sys
from fontTools.ttLib import TTFont
from fontTools import subset
font = TTFont(sys.argv[1])
subsetter = subset.Subsetter(subset.Options(notdef_outline=True, glyph_names=True))
subsetter.populate(text=sys.argv[2])
subsetter.subset(font)
out = io.BytesIO()
font.save(out)
sys.stdout.buffer.write(out.getvalue())
)");
}

// A loca is read in the other format only where that one gives ascending offsets within glyf for every glyph and the
// stated one does not, or does only as the zero high halves of small long entries read as short ones. A long loca cut
// short keeps its format and loses the glyphs past its end.
TEST(TrueTypeCheck, ReadsALocaInTheFormatThatFitsIt) {
  struct {
    const char* what;
    const char* letters;
    int16_t written;  // The format of the loca's bytes.
    int16_t stated;   // The format that head states.
    bool isCut;       // Cut to half its entries.
    int16_t read;     // The format that the check takes.
  } cases[] = {
      {"short stated as long", "ABCDEFGH", CHead::kShortLoca, CHead::kLongLoca, false, CHead::kShortLoca},
      {"long stated as short", "ABCDEFGH", CHead::kLongLoca, CHead::kShortLoca, false, CHead::kLongLoca},
      {"small long stated as short", "AB", CHead::kLongLoca, CHead::kShortLoca, false, CHead::kLongLoca},
      {"long cut to the size of a short one", "ABCDEFGH", CHead::kLongLoca, CHead::kLongLoca, true, CHead::kLongLoca},
  };
  for (const auto& [what, letters, written, stated, isCut, read] : cases) {
    SCOPED_TRACE(what);
    const std::string subset = LiberationSansSubset(letters);
    const auto font = ReadTTF(subset);
    ASSERT_TRUE(font);
    ASSERT_FALSE(font->repaired);
    const uint16_t glyphCount = font->maxp.numGlyphs;
    std::vector<uint32_t> offsets;
    for (uint32_t glyph = 0; glyph <= glyphCount; ++glyph) offsets.push_back(font->loca.GetEntry(font->head, glyph));
    if (isCut) offsets.resize(offsets.size() / 2);
    CHead format;
    format.indexToLocFormat = written;
    font->loca.SetEntries(format, offsets);
    font->head.indexToLocFormat = stated;
    font->head.MarkForRewrite();
    const auto damaged = ReadTTF(WriteTTF(*font));
    ASSERT_TRUE(damaged);
    EXPECT_TRUE(damaged->repaired);
    EXPECT_EQ(damaged->head.indexToLocFormat, read);
    if (isCut) {
      EXPECT_EQ(damaged->maxp.numGlyphs, offsets.size() - 1);
      continue;
    }
    EXPECT_EQ(damaged->maxp.numGlyphs, glyphCount);
    const CSfntJudge original(subset), repaired(WriteTTF(*damaged));
    for (uint16_t glyph = 1; glyph < glyphCount; ++glyph) EXPECT_EQ(repaired.GetShape(glyph), original.GetShape(glyph));
  }
}

// A count of tables far beyond the records that the file holds, here with the first record's tag and checksum
// overwritten too, makes readers refuse the program; it is written anew with the tables that are there.
TEST(TrueTypeCheck, RewritesADirectoryWhoseRecordsRunPastTheEnd) {
  const std::string subset = LiberationSansSubset("A");
  std::string bytes = subset;
  std::fill(bytes.begin() + 4, bytes.begin() + 20, '\xFF');
  const auto font = ReadTTF(bytes);
  ASSERT_TRUE(font);
  EXPECT_TRUE(font->repaired);
  EXPECT_TRUE(font->namesBytesBeyondEnd);
  const std::string written = WriteTTF(*font);
  EXPECT_FALSE(ReadTTF(written)->repaired);
  EXPECT_EQ(CSfntJudge(written).GetShape(1), CSfntJudge(subset).GetShape(1));
}

// A directory that names a table twice, here cmap over the post table's bytes: readers take either record, so the
// program is written anew with the first, and each table once.
TEST(TrueTypeCheck, RewritesADirectoryThatNamesATableTwice) {
  const std::string subset = LiberationSansSubset("A");
  ZEB::CMemoryStream input(subset);
  const CSfntDirectory directory = CSfntDirectory::Read(input, 0);
  const auto post = std::ranges::find(directory.records, MakeTag("post"), &CTableRecord::tag);
  ASSERT_NE(post, directory.records.end());
  std::string bytes = subset;
  bytes.replace(CSfntDirectory::kHeaderLength + (post - directory.records.begin()) * CSfntDirectory::kRecordLength, 4,
                "cmap");
  const auto font = ReadTTF(bytes);
  ASSERT_TRUE(font);
  EXPECT_TRUE(font->repaired);
  EXPECT_TRUE(font->namesATableTwice);
  EXPECT_FALSE(font->cmap.subtables.empty());
  const std::string written = WriteTTF(*font);
  const auto rewritten = ReadTTF(written);
  EXPECT_FALSE(rewritten->repaired);
  EXPECT_FALSE(rewritten->namesATableTwice);
  EXPECT_EQ(CSfntJudge(written).GetShape(1), CSfntJudge(subset).GetShape(1));
}

TEST(TrueTypeCheck, RecoversUnorderedAndDamagedGlyphs) {
  const auto font = ReadTTF(Edited([](CTTF& edited) {
    ReplaceGlyphs(edited, {{kSpace, CompositeOf(60000)}});
    const uint32_t a = edited.loca.GetEntry(edited.head, kA), b = edited.loca.GetEntry(edited.head, kB);
    edited.loca.SetEntry(edited.head, kA, b);
    edited.loca.SetEntry(edited.head, kB, a);
    edited.glyf.SetPosition(edited.loca.GetEntry(edited.head, kC));
    edited.glyf.PutUShort(1000);
  }));
  const CSfntJudge original(LiberationSans()), recovered(WriteTTF(*font));
  const auto points = [](const CGlyph& glyph) { return glyph.points.size(); };
  const auto sound = ReadTTF(LiberationSans());
  EXPECT_EQ(points(font->ReadGlyph(kA)), points(sound->ReadGlyph(kB)));
  EXPECT_EQ(points(font->ReadGlyph(kB)), points(sound->ReadGlyph(kA)));
  // A glyph that readers cannot load, as one whose component is beyond the glyphs, draws nothing in them.
  EXPECT_TRUE(font->GetGlyphData(kC).empty());
  EXPECT_TRUE(font->GetGlyphData(kSpace).empty());
  EXPECT_EQ(recovered.GetShape(kC + 1), original.GetShape(kC + 1));
}

TEST(TrueTypeCheck, TakesAnyNegativeContourCountAsComposite) {
  const auto font = ReadTTF(Edited([](CTTF& edited) {
    ReplaceGlyphs(edited, {{kB, CompositeOf(kA)}});
    edited.glyf.SetPosition(edited.loca.GetEntry(edited.head, kB));
    edited.glyf.PutUShort(0xFFBA);
  }));
  EXPECT_EQ(font->ReadGlyph(kB).components.at(0).glyphIndex, kA);
  EXPECT_EQ(font->ReadComponents(kB).components.at(0).glyphIndex, kA);
}

// The check reads glyph after glyph into one glyph: each comes out as a read of its own gives it, with nothing left
// of the glyph before, whether that was simple, composite, hinted or damaged.
TEST(TrueTypeGlyf, ReadsGlyphAfterGlyphAsEachOnItsOwn) {
  CGlyph hinted = CompositeOf(kA);
  hinted.components.push_back({.glyphIndex = kB, .xscale = CComponent::kOne / 2, .dx = 7});
  hinted.instructions = {kPushOneByte, 0};
  constexpr uint16_t kHinted = kC + 1, kDamaged = kC + 2;
  const std::string bytes = Edited([&](CTTF& edited) {
    ReplaceGlyphs(edited, {{kC, CompositeOf(kB)}, {kHinted, hinted}});
  });
  const auto font =
      ReadTTF(Edited([&](CTTF& edited) {
                ReplaceGlyphs(edited, {{kC, CompositeOf(kB)}, {kHinted, hinted}});
                // Flags that repeat beyond the ten points.
                ReplaceGlyphData(edited, {{kDamaged, TenPointsFlaggedBy({CPoint::kOnCurve | kRepeatFlag, 20})}});
              }),
              GlyphCheck::Skip);
  ASSERT_FALSE(font->ReadGlyph(kA).instructions.empty());

  CGlyf& glyf = font->glyf;
  for (const uint16_t glyph : {kA, kB, kC, kHinted, kC, kB, kSpace, kA, kDamaged, kHinted, kDamaged, kB}) {
    SCOPED_TRACE(glyph);
    const CGlyph alone = glyph == kDamaged ? CGlyph() : ReadTTF(bytes)->ReadGlyph(glyph);
    const bool hasData = !font->GetGlyphData(glyph).empty();
    glyf.SetPosition(hasData ? font->loca.GetEntry(font->head, glyph) : glyf.GetLength());
    EXPECT_EQ(glyf.Read(*font), glyph != kDamaged);
    const CGlyph& read = glyf.glyph;
    EXPECT_EQ(read.numberOfContours, alone.numberOfContours);
    EXPECT_EQ(read.box, alone.box);
    EXPECT_EQ(read.endPtsOfContours, alone.endPtsOfContours);
    EXPECT_EQ(read.instructions, alone.instructions);
    EXPECT_EQ(read.points.size(), alone.points.size());
    EXPECT_EQ(read.components.size(), alone.components.size());
    EXPECT_EQ(read.Encode(), alone.Encode());
  }
}

// Flags that repeat beyond the points, and flags that the table ends before: the glyph is damaged, readers draw
// nothing for it, and the check leaves it empty.
TEST(TrueTypeCheck, EmptiesAGlyphWhoseFlagsDoNotCoverItsPoints) {
  const auto sound = ReadTTF(LiberationSans());
  const size_t last = sound->maxp.numGlyphs - 1u;
  const CTraceCapture trace;
  const auto font = ReadTTF(Edited([&](CTTF& edited) {
    ReplaceGlyphData(edited,
                     {{kA, TenPointsFlaggedBy({CPoint::kOnCurve | kRepeatFlag, 5, CPoint::kOnCurve | kRepeatFlag, 5})},
                      {last, TenPointsFlaggedBy({CPoint::kOnCurve, CPoint::kOnCurve})}});
  }));
  EXPECT_TRUE(font->repaired);
  EXPECT_THAT(trace.Read(), testing::HasSubstr("Invalid repeat count"));
  for (const size_t glyph : {size_t{kA}, last}) EXPECT_TRUE(font->GetGlyphData(glyph).empty()) << glyph;
  EXPECT_EQ(font->ReadGlyph(kB).points.size(), sound->ReadGlyph(kB).points.size());
  EXPECT_FALSE(ReadTTF(WriteTTF(*font))->repaired);
}

TEST(TrueTypeFile, ReadsComponentsWithoutThePointsOfSimpleGlyphs) {
  const auto font = ReadTTF(Edited([](CTTF& edited) { ReplaceGlyphs(edited, {{kC, CompositeOf(kA)}}); }));
  ASSERT_TRUE(font->ReadGlyph(kA).IsSimple());
  const CGlyph simple = font->ReadComponents(kA);
  EXPECT_EQ(simple.numberOfContours, 0);
  EXPECT_TRUE(simple.points.empty());
  const CGlyph composite = font->ReadComponents(kC);
  EXPECT_TRUE(composite.IsComposite());
  EXPECT_EQ(composite.components.at(0).glyphIndex, kA);
  EXPECT_EQ(composite.box, font->ReadGlyph(kC).box);
}

TEST(TrueTypeCMap, GainsItsFinalSegmentWithoutShiftingGlyphs) {
  CTTF font;
  font.cmap.SetData(Words({0, 1, 3, 1, 0, 12, 4, 28, 0, 2, 2, 0, 0, 'B', 0, 'A', 0, 2, 7, 9}));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(font.cmap.Read(font));
    EXPECT_EQ(font.cmap.subtables.at(0).segments.back(), kFinalSegment);
    EXPECT_EQ(font.cmap.subtables[0].Lookup('A'), 7);
    EXPECT_EQ(font.cmap.subtables[0].Lookup('B'), 9);
    font.cmap.Write(font);
  }
}

// An invalid subtable is judged as the others are before it is removed: by its platform, and its format counts.
TEST(TrueTypeCMap, JudgesAnInvalidSubtableBeforeRemovingIt) {
  const struct {
    CEncodingID id;
    bool hasKnownFormat;
  } cases[] = {{{3, 1}, true}, {{7, 0}, false}};
  for (const auto& [id, hasKnownFormat] : cases) {
    SCOPED_TRACE(id.platformID);
    CCMapSubtable reversed(id);
    reversed.format = CCMapSubtable::kFormatSegments;
    reversed.segments = {{0x50, 0x40, 0, 0}, kFinalSegment};
    const std::string bytes = Edited([&](CTTF& font) { font.cmap.ReplaceAllBy(reversed); });
    const CTraceCapture trace;
    const auto font = ReadTTF(bytes);
    EXPECT_TRUE(font->cmap.subtables.empty());
    const std::string lines = trace.Read();
    EXPECT_THAT(lines, testing::HasSubstr("invalid startCount and endCount in format 4 cmap."));
    EXPECT_EQ(lines.find("Unknown cmap platform 7 / encoding 0.") == std::string::npos, hasKnownFormat);
    EXPECT_EQ(lines.find("cmap doesn't contain a known format.") == std::string::npos, hasKnownFormat);
  }
}

// Segments out of order or overlapping, as damaged fonts have them; glyph = code + idDelta.
std::vector<std::vector<CCMapSegment>> OverlappingSegmentLists() {
  const auto segment = [](uint16_t start, uint16_t end, int delta) {
    return CCMapSegment{start, end, static_cast<uint16_t>(delta), 0};
  };
  return {
      {segment('H', 'H', 'o' - 'H' - 29), segment(' ', 'z', -29)},               // an earlier segment above a later one
      {segment(' ', 'P', -29), segment('H', 'z', -28)},                          // in order, overlapping
      {segment(' ', 'z', -29), segment('A', 'C', -28)},                          // one within another
      {segment('@', 'P', -29), segment(' ', '0', -28), segment('Q', 'z', -30)},  // a later one below an earlier one
  };
}

std::map<uint32_t, int> OwnLookups(const CCMapSubtable& subtable) {
  std::map<uint32_t, int> glyphs;
  for (uint32_t code = 0; code < kFinalSegment.startCode; ++code) {
    if (const auto glyph = subtable.Lookup(static_cast<uint16_t>(code)); glyph && *glyph != 0) glyphs[code] = *glyph;
  }
  return glyphs;
}

// Every reading of a format 4 subtable, lookups and the walk through its codes alike, is the one that fonts are drawn
// by, and a subtable that readers could take differently is written anew as it is drawn.
TEST(TrueTypeCMap, ReadsAndWritesOverlappingSegmentsAsTheyAreDrawn) {
  for (const std::vector<CCMapSegment>& list : OverlappingSegmentLists()) {
    SCOPED_TRACE(&list - OverlappingSegmentLists().data());
    CCMapSubtable subtable(kWindowsUnicode);
    subtable.format = CCMapSubtable::kFormatSegments;
    subtable.segments = list;
    subtable.segments.push_back(kFinalSegment);
    const std::string damaged = Edited([&](CTTF& font) { font.cmap.ReplaceAllBy(subtable); });
    const std::map<uint32_t, int> drawn = CSfntJudge(damaged).LookUp(kWindowsUnicode, 0, kFinalSegment.startCode - 1);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(OwnLookups(subtable), drawn);
    std::map<uint32_t, int> walked;
    subtable.ForEachCode([&](uint16_t code, uint16_t glyph) {
      if (glyph != 0) {
        EXPECT_TRUE(walked.emplace(code, glyph).second);
      }
    });
    EXPECT_EQ(walked, drawn);

    const auto font = ReadTTF(damaged);
    EXPECT_TRUE(font->repaired);
    ASSERT_EQ(font->cmap.subtables.size(), 1u);
    EXPECT_TRUE(font->cmap.subtables[0].HasDisjointSegments());
    const std::string written = WriteTTF(*font);
    EXPECT_EQ(CSfntJudge(written).GetCMap(kWindowsUnicode), drawn);
    EXPECT_FALSE(ReadTTF(written)->repaired);
  }
}

TEST(TrueTypeCMap, RecordsThatShareOneLargeBlockAreCapped) {
  constexpr uint16_t kCount = 5000;
  ZEB::CByteWriter cmap, name;
  cmap.WriteBytes(Words({0, kCount}));
  name.WriteBytes(Words({0, kCount, 6 + 12 * kCount}));
  for (int i = 0; i < kCount; ++i) {
    cmap.WriteBytes(Words({3, 1, 0, 4 + 8 * kCount}));
    name.WriteBytes(Words({3, 1, 1033, 4, 65534, 0}));
  }
  cmap.WriteBytes(Words({6, 0, 0, 0, 65535}));
  name.WriteZeros(65534);
  CTTF font;
  font.cmap.SetData(cmap.TakeData());
  font.name.SetData(name.TakeData());
  ASSERT_TRUE(font.cmap.Read(font) && font.name.Read(font));
  EXPECT_LT(font.cmap.subtables.size(), 100u);
  EXPECT_LT(font.name.records.size(), 100u);
}

// Completes Liberation Sans with this one subtable, or none, in place of its own.
std::unique_ptr<CTTF> Completed(std::optional<CCMapSubtable> subtable, CTargetFont target) {
  auto font = ReadTTF(LiberationSans());
  font->cmap.subtables.clear();
  if (subtable) font->cmap.ReplaceAllBy(*subtable);
  EXPECT_TRUE(font->Complete(target));
  return font;
}

std::map<uint32_t, int> CompletedCMap(std::optional<CCMapSubtable> subtable, CTargetFont target, CEncodingID id) {
  return CSfntJudge(WriteTTF(*Completed(std::move(subtable), target))).GetCMap(id);
}

TEST(TrueTypeCompletion, MakesAWindowsCMapOfAnyOther) {
  CCMapSubtable mac(kMacRoman);
  mac.glyphIdArray.resize(256);
  mac.glyphIdArray[' '] = kSpace;
  mac.glyphIdArray[0x80] = kA;
  mac.glyphIdArray[0xCA] = kB;
  EXPECT_THAT(CompletedCMap(mac, {}, kWindowsUnicode), ElementsAre(Pair(' ', kSpace), Pair(0xC4, kA)));
  EXPECT_THAT(CompletedCMap(mac, {.symbolic = true}, kWindowsSymbol),
              ElementsAre(Pair(0xF020, kSpace), Pair(0xF080, kA), Pair(0xF0CA, kB)));

  // Mac OS Roman has characters that the MacRomanEncoding of PDF leaves out, such as the not-equal sign at 0xAD.
  CCMapSubtable math(kMacRoman);
  math.glyphIdArray.resize(256);
  math.glyphIdArray[0xAD] = kC;
  EXPECT_THAT(CompletedCMap(math, {}, kWindowsUnicode), ElementsAre(Pair(0x2260, kC)));

  CCMapSubtable symbol(kWindowsSymbol);
  symbol.SetGlyphArray({0xF041}, {kA});
  EXPECT_THAT(CompletedCMap(symbol, {.symbolic = true}, kWindowsSymbol), ElementsAre(Pair('A', kA), Pair(0xF041, kA)));

  CTTF groups;
  groups.cmap.SetData(Words({0, 1, 3, 10, 0, 12, 12, 0, 0, 40, 0, 0, 0, 2, 0, 'A', 0, 'B', 0, kA, 1, 0, 1, 1, 0, kC}));
  groups.cmap.Read(groups);
  EXPECT_THAT(CompletedCMap(groups.cmap.subtables.at(0), {}, kWindowsUnicode),
              ElementsAre(Pair('A', kA), Pair('B', kB)));

  EXPECT_EQ(Completed({}, {})->cmap.subtables.at(0).Lookup(0xF000 + kA), kA);
  EXPECT_EQ(Completed({}, {.composite = true})->cmap.subtables.at(0).Lookup(0xE000 + kA), kA);
}

TEST(TrueTypeCompletion, MovesNamesToWindowsAndCreatesOS2) {
  auto font = ReadTTF(Edited([](CTTF& edited) {
    edited.name.records.clear();
    edited.name.AddRecord(kPlatformMacintosh, eNameFamily, u"Grüße");
    edited.RemoveTable(MakeTag("OS/2"));
    edited.head.macStyle = CHead::kStyleBold;
  }));
  ASSERT_TRUE(font->Complete({}));
  font = ReadTTF(WriteTTF(*font));
  EXPECT_EQ(*font->name.FindString(eNameFamily, kPlatformWindows), u"Grüße");
  EXPECT_EQ(font->os2.GetLength(), 96u);
  EXPECT_EQ(font->os2.achVendID, MakeTag("zorv"));
  EXPECT_EQ(font->os2.fsSelection, COS_2::kSelectionBold);
  EXPECT_EQ(font->os2.usFirstCharIndex, ' ');
  EXPECT_EQ(font->os2.ulCodePageRange1 & 0x0F, 0x0Fu);
  EXPECT_EQ(font->post.version, CPost::kVersion3);
  EXPECT_EQ(font->FindTable(MakeTag("GPOS")), nullptr);
}

}  // namespace
}  // namespace TTF
