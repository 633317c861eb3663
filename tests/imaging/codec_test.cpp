// SPDX-License-Identifier: Apache-2.0
#include "imaging/codec.h"

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <array>
#include <optional>
#include <random>
#include <string>

#include "base/byte_writer.h"
#include "color/color_fixture.h"
#include "color/images/image.h"
#include "imaging/codec_bmp.h"
#include "imaging/codec_gif.h"
#include "imaging/codec_jbig2.h"
#include "imaging/codec_jpeg.h"
#include "imaging/codec_jpeg2000.h"
#include "imaging/codec_pbm.h"
#include "imaging/codec_png.h"
#include "imaging/codec_tiff.h"
#include "imaging/gif/reader.h"
#include "imaging/sample_rows.h"
#include "support/command.h"
#include "support/error_collector.h"
#include "support/heap.h"

namespace PDF {
namespace {

using namespace Support;
using namespace std::string_literals;
using testing::ElementsAre;
using testing::ElementsAreArray;

ZEB::CStreamPtr FileOf(std::string_view bytes) { return ZEB::MakeObject<ZEB::CMemoryStream>(bytes); }

std::unique_ptr<CCodec> Load(const std::string& bytes) {
  const ZEB::CStreamPtr file = FileOf(bytes);
  std::unique_ptr<CCodec> codec = CCodec::Create(nullptr, file);
  return codec && codec->Open(file) && codec->SelectPage(1) ? std::move(codec) : nullptr;
}

// The selected page as 8-bit RGB.
TBytes Render(CCodec& codec) {
  TBytes pixels;
  TBytes row(codec.GetRowBytes());
  for (int y = 0; y < codec.GetDescription().height && codec.GetRow(y, row); ++y) {
    const TBytes samples = FlattenRow(row, codec.GetDescription());
    const size_t copies = 3 * codec.GetDescription().width / samples.size();
    for (const uint8_t sample : samples) pixels.insert(pixels.end(), copies, sample);
  }
  return pixels;
}

// In a folder with noisy images: c in colour, p with few colours, g gray, b bilevel, w 16-bit gray.
class Codecs : public CColorFixture {
 protected:
  Codecs() {
    std::minstd_rand random;
    std::string color = "P6 37 21 255\n";
    for (int i = 0; i < 37 * 21 * 3; ++i) color += static_cast<char>(random() >> 8);
    m_folder.Write("c", color);
    Shell("pamdepth 1 c | pamdepth 255 >p; ppmtopgm c >g; pgmtopbm g >b; pamdepth 65535 g | pamfunc -xormask=7 >w");
  }

  std::string Shell(const std::string& line) { return OutputOf("sh", "set -e; cd " + m_folder.Path() + "; " + line); }

  TBytes Judge(const std::string& decoder, const std::string& file) {
    m_folder.Write("f", file);
    const std::string pixels = Shell(decoder + " | pamdepth 255 | ppmtoppm | tail -n +4");
    return {pixels.begin(), pixels.end()};
  }

  CTempDir m_folder;
};

struct CSample {
  std::string maker;
  std::string decoder;
  int tolerance = 0;
};

CSample Tiff(const std::string& source, const std::string& options, const std::string& decoder = "", int levels = 1) {
  return {"pamtotiff -truecolor " + source + " >s; tiffcp " + options + " s t; cat t",
          decoder.empty() ? "cat " + source : decoder, levels};
}

const CSample kSamples[] = {
    {"cjpeg c", "djpeg f"},
    {"ppmtobmp -bpp 24 c", "cat c"},
    {"ppmtobmp -bpp 4 p", "cat p"},
    {"ppmtobmp b", "cat b"},
    // Pixel data 16 bytes after the headers, as the file header says.
    {"ppmtobmp -bpp 24 c >s; (head -c 10 s; printf '\\106\\0\\0\\0'; tail -c +15 s | head -c 40; head -c 16 /dev/zero; "
     "tail -c +55 s)",
     "cat c"},
    {"pnmtopng -interlace c", "cat c"},
    {"pnmtopng p", "cat p"},
    {"pnmtopng w", "cat w", 1},
    {"pnmtopng -alpha=g c", "pngtopnm -mix -background=white f", 1},
    {"pamtogif g", "cat g"},
    {"pamtogif -interlace p", "cat p"},
    {"cat b", "cat b"},
    {"pnmtoplainpnm b", "cat b"},
    {"printf 'P1\\n4 2\\n0110\\n1001\\n'", "cat f"},
    {"pamdepth 100 c | pnmtoplainpnm", "cat f"},
    {"pamdepth 1023 g", "cat f", 1},
    {"pamdepth 4095 c >s.ppm; opj_compress -n 3 -i s.ppm -o t.jp2 >log; cat t.jp2", "cat c"},
    {"pamtotiff p >t; cat t", "cat p"},
    {"pamdepth 15 g | pamtotiff >t; cat t", "pamdepth 15 g"},
    {"pamdepth 3 g | pamtotiff >t; cat t", "pamdepth 3 g"},
    {"pnmtopng -alpha=g c | pngtopam -alphapam | pamtotiff -truecolor >t; tiffset -s 338 1 2 t; cat t",
     "pnmtopng -alpha=g c | pngtopnm -mix -background=white", 1},
    // A fourth sample without ExtraSamples is alpha.
    {"pnmtopng -alpha=g c | pngtopam -alphapam | pamtotiff -truecolor >t; tiffset -u 338 t; cat t",
     "pnmtopng -alpha=g c | pngtopnm -mix -background=white", 1},
    Tiff("c", "-c none -B -r 4"),
    Tiff("c", "-c lzw:2 -p separate -r 8"),
    Tiff("c", "-c zip:2 -t -w 16 -l 16"),
    Tiff("c", "-c packbits -t -w 64 -l 64"),
    Tiff("c", "-c jpeg -r 16", "tiffcp -c none f u; tifftopnm u", 2),
    {"pamtotiff -miniswhite g >s; tiffcp -c jpeg s t; cat t", "tiffcp -c none f u; tifftopnm u", 2},
    Tiff("w", "-c lzw:2 -B"),
    Tiff("w", "-c zip:2 -L -r 5"),
    Tiff("b", "-c g3:2d:fill -r 8"),
    Tiff("b", "-c g3 -f lsb2msb"),
    Tiff("b", "-c g4 -t -w 16 -l 16"),
};

TEST_F(Codecs, ReadWhatOtherToolsWriteAndSurviveItsDamage) {
  std::minstd_rand random;
  for (const auto& [maker, decoder, tolerance] : kSamples) {
    SCOPED_TRACE(maker);
    const std::string file = Shell(maker);
    const auto codec = Load(file);
    ASSERT_TRUE(codec);
    EXPECT_TRUE(testing::Value(Render(*codec), SamplesNear(Judge(decoder, file), tolerance)));
    EXPECT_EQ(Render(*codec), Render(*codec));

    for (int i = 0; i < 40; ++i) {
      std::string damaged = i % 4 == 0 ? file.substr(0, 1 + random() % file.size()) : file;
      const size_t nearAnEdge = random() % std::min<size_t>(damaged.size(), 200);
      damaged[i % 2 ? nearAnEdge : damaged.size() - 1 - nearAnEdge] ^= static_cast<char>(1 << random() % 8);
      const auto survivor = Load(damaged);
      if (survivor && survivor->GetRowBytes() * survivor->GetDescription().height < 1 << 20) {
        EXPECT_TRUE(survivor->GetSamples());
      }
    }
  }
}

std::string Rewrite(CCodec& source, CCodec& writer, TImageCompression compression, int pages = 1) {
  const auto file = ZEB::MakeObject<ZEB::CMemoryStream>();
  CImageDescription page = source.GetDescription();
  page.compression = compression;
  page.quality = 100;
  TBytes row(source.GetRowBytes());
  EXPECT_TRUE(writer.OpenForWriting(file));
  for (; pages > 0; --pages) {
    EXPECT_TRUE(writer.StartPage(page));
    for (int y = 0; y < page.height; ++y) EXPECT_TRUE(source.GetRow(y, row) && writer.PutRow(y, row));
    EXPECT_TRUE(writer.FinishPage());
  }
  EXPECT_TRUE(writer.Close());
  return Text(file->GetBytes());
}

// libtiff reads every strip or tile of the file and has nothing to say about it.
const std::string kTiffCheck = "tiffinfo -D f >/dev/null 2>e; test ! -s e || (cat e >&2; false); ";

TEST_F(Codecs, WriteWhatOtherToolsRead) {
  using enum TImageCompression;
  const auto check = [this](CCodec&& writer, const std::string& maker, const std::string& decoder,
                            TImageCompression compression = eNone, int tolerance = 1) {
    SCOPED_TRACE(maker + " -> " + decoder);
    const auto source = Load(Shell(maker));
    const std::string file = Rewrite(*source, writer, compression);
    EXPECT_TRUE(testing::Value(Judge(decoder, file), SamplesNear(Render(*source), tolerance)));
    const auto reread = Load(file);
    EXPECT_TRUE(reread && testing::Value(Render(*reread), SamplesNear(Render(*source), tolerance)));
  };
  for (const char* maker : {"cat c", "cat b", "pnmtopng p", "pamdepth 3 g"}) {
    check(CCodecBMP(nullptr), maker, "bmptopnm f");
    check(CCodecPNG(nullptr), maker, "pngtopnm f");
    check(CCodecTIFF(nullptr), maker, kTiffCheck + "tifftopnm f", eCCITTFax);
  }
  check(CCodecTIFF(nullptr), "cat w", kTiffCheck + "tifftopnm -byrow f", eFlate);
  check(CCodecTIFF(nullptr), "cat g", kTiffCheck + "tifftopnm f", eDCT, 3);
  check(CCodecTIFF(nullptr), "cat b", kTiffCheck + "tifftopnm f", eCCITTGroup3);
  check(CCodecJPEG(nullptr), "cat g", "djpeg f", eNone, 3);
  check(CCodecGIF(nullptr), "pgmnoise -randomseed=1 150 150", "giftopnm f");
  check(CCodecPBM(nullptr), "cat b", "cat f");
  check(CCodecJBIG2(nullptr), "cat b", "jbig2dec -t pbm -o t f; cat t");
  check(CCodecJPEG2000(nullptr), "cat c", "cp f f.jp2; opj_decompress -i f.jp2 -o t.ppm >log; cat t.ppm");
}

// By its histogram a black page is a radiograph and a mid-grey one is not, nor is an RGB page that is not grey.
TEST_F(Codecs, FindRadiographsAmongTheGrayPagesOfSomeFormats) {
  const auto isRadiograph = [](CCodec&& writer, TColorType type, TBytes pixel) {
    const CImageDescription page = {.width = 4,
                                    .height = 3,
                                    .bitsPerComponent = 8,
                                    .components = GetComponentCount(type),
                                    .colorType = type,
                                    .quality = 100};
    const auto file = ZEB::MakeObject<ZEB::CMemoryStream>();
    TBytes row;
    for (int x = 0; x < page.width; ++x) row.insert(row.end(), pixel.begin(), pixel.end());
    EXPECT_TRUE(writer.OpenForWriting(file) && writer.StartPage(page));
    for (int y = 0; y < page.height; ++y) EXPECT_TRUE(writer.PutRow(y, row));
    EXPECT_TRUE(writer.FinishPage() && writer.Close());
    const auto reader = Load(Text(file->GetBytes()));
    EXPECT_TRUE(reader);
    return reader && reader->IsRadiograph();
  };
  using enum TColorType;
  EXPECT_TRUE(isRadiograph(CCodecPNG(nullptr), eGray, {0}));
  EXPECT_FALSE(isRadiograph(CCodecPNG(nullptr), eGray, {128}));
  EXPECT_TRUE(isRadiograph(CCodecPNG(nullptr), eRGB, {0, 3, 1}));
  EXPECT_FALSE(isRadiograph(CCodecPNG(nullptr), eRGB, {0, 4, 0}));
  EXPECT_TRUE(isRadiograph(CCodecBMP(nullptr), eRGB, {0, 0, 0}));
  EXPECT_FALSE(isRadiograph(CCodecBMP(nullptr), eRGB, {128, 128, 128}));
  EXPECT_FALSE(isRadiograph(CCodecBMP(nullptr), eRGB, {0, 0, 40}));
  EXPECT_TRUE(isRadiograph(CCodecTIFF(nullptr), eGray, {0}));
  EXPECT_FALSE(isRadiograph(CCodecTIFF(nullptr), eGray, {128}));
  // JPEG does not look.
  EXPECT_FALSE(isRadiograph(CCodecJPEG(nullptr), eGray, {0}));
}

// What the codecs make of files that other tools write: transparency becomes alpha, and a resolution below 12 dots
// per inch, or none, is 96.
TEST_F(Codecs, DescribeTheirPages) {
  using enum TColorType;
  const struct {
    std::string maker;
    TColorType type;
    int bits;
    double resolution = CCodec::kDefaultResolution;
    bool hasPalette = false;
  } cases[] = {
      {"pnmtopng -transparent=black p", eRGBAlpha, 8},
      {"pnmtopng p", eIndexed, 4, CCodec::kDefaultResolution, true},
      {"pamdepth 3 g | pnmtopng -transparent=black", eGrayAlpha, 8},
      {"pnmtopng -size '3780 3780 1' g", eGray, 8, 96.012},
      {"pnmtopng -size '300 300 1' g", eGray, 8},
      {"pnmtopng -size '3780 3780 0' g", eGray, 8},
      {"pnmtopng w", eGray, 16},
      {"pnmtopng -alpha=g c >a.png; opj_compress -i a.png -o a.jp2 -n 2 >log; cat a.jp2", eRGBAlpha, 8},
      {"ppmtobmp -bpp 4 p", eIndexed, 4, CCodec::kDefaultResolution, true},
      {"pamtogif -transparent=black p", eIndexed, 8, CCodec::kDefaultResolution, true},
  };
  for (const auto& [maker, type, bits, resolution, hasPalette] : cases) {
    SCOPED_TRACE(maker);
    const auto codec = Load(Shell(maker));
    ASSERT_TRUE(codec);
    const CImageDescription& page = codec->GetDescription();
    EXPECT_EQ(page.colorType, type);
    EXPECT_EQ(page.components, GetComponentCount(type));
    EXPECT_EQ(page.bitsPerComponent, bits);
    EXPECT_EQ(codec->GetRowBytes(), (page.width * page.components * bits + 7) / 8);
    EXPECT_NEAR(page.resolutionX, resolution, 1e-9);
    EXPECT_NEAR(page.resolutionY, resolution, 1e-9);
    EXPECT_EQ(page.GetPaletteSize() != 0, hasPalette);
  }
  EXPECT_TRUE(Load(Shell("pamtogif -transparent=black p"))->GetDescription().colorKey);
  EXPECT_FALSE(Load(Shell("pamtogif p"))->GetDescription().colorKey);
  // libpng finds that the image data end early.
  const std::string png = Shell("pnmtopng c");
  EXPECT_FALSE(Load(png.substr(0, png.size() / 2)));
}

// A file whose reads throw once they reach `from`, as reads do where the memory that they need runs out.
class CStarvedFile final : public ZEB::CMemoryStream {
 public:
  CStarvedFile(std::string_view bytes, int64_t from) : CMemoryStream(bytes), m_from(from) {}

  size_t OnRead(std::span<uint8_t> buffer) override {
    if (Tell() + static_cast<int64_t>(buffer.size()) > m_from) ZEB::GetOutOfMemoryError().Throw();
    return CMemoryStream::OnRead(buffer);
  }

 private:
  int64_t m_from;
};

// Memory that runs out while a PNG file is read says nothing of the file: the codec passes on the memory error, where
// libpng was told of a read error and the image was refused as damaged.
TEST_F(Codecs, PassOnMemoryThatRunsOutWhileAPNGFileIsRead) {
  const std::string png = Shell("pnmtopng c");
  for (const int64_t from : {int64_t{40}, static_cast<int64_t>(png.size()) - 20}) {
    SCOPED_TRACE(from);
    CErrorCollector errors;
    const auto file = ZEB::MakeObject<CStarvedFile>(png, from);
    CCodecPNG codec(&errors);
    try {
      const bool loaded = codec.Open(file) && codec.SelectPage(1);
      ADD_FAILURE() << "The file was read without memory; loaded: " << loaded;
    } catch (const ZEB::IError& error) {
      EXPECT_EQ(error.GetCode(), ZEB_ERROR_MEMORY_ALLOCATE);
    }
    EXPECT_THAT(errors.Codes(), testing::IsEmpty());
  }
}

// Memory that the system refuses libpng says nothing of the file either, where libpng reported it as an error of the
// file and the image was refused as damaged. The blocks are refused in a child process once the file is open.
TEST_F(Codecs, PassOnMemoryThatTheSystemRefusesLibpng) {
  const std::string png = Shell("pnmtopng c");
  const auto loadUnderLimit = [&] {
    CErrorCollector errors;
    const auto file = FileOf(png);
    CCodecPNG codec(&errors);
    if (!codec.Open(file)) _exit(3);
    if (!RefuseSmallBlocks()) _exit(3);
    try {
      codec.SelectPage(1);
    } catch (const ZEB::IError& error) {
      _exit(error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE && errors.Codes().empty() ? 0 : 1);
    }
    _exit(2);
  };
  const CRefusedAllocationsFail refusedAllocationsFail;
  const CSmallBlocksRefusable smallBlocksRefusable;
  EXPECT_EXIT(loadUnderLimit(), testing::ExitedWithCode(0), "");
}

// A JBIG2 file whose page, `side` x `side` pixels, one generic region covers (T.88, annex D and 7.4.8, 7.4.6); its
// coded data are a few bytes.
std::string JBIG2FileOfSide(uint32_t side) {
  ZEB::CByteWriter file;
  file.WriteText("\x97JB2\r\n\x1A\n\x01"s);  // sequential, with the number of pages
  file.WriteUInt32(1);
  const auto segment = [&file](uint32_t number, uint8_t type, const ZEB::CByteWriter& data) {
    file.WriteUInt32(number);
    file.WriteUInt8(type);
    file.WriteUInt8(0);  // no referred-to segments
    file.WriteUInt8(1);  // page 1
    file.WriteUInt32(static_cast<uint32_t>(data.GetSize()));
    file.WriteBytes(data.GetData());
  };
  ZEB::CByteWriter page;
  for (const uint32_t value : {side, side, 0u, 0u}) page.WriteUInt32(value);
  page.WriteUInt8(0);
  page.WriteUInt16(0);
  segment(0, 48, page);
  ZEB::CByteWriter region;
  for (const uint32_t value : {side, side, 0u, 0u}) region.WriteUInt32(value);
  region.WriteUInt8(0);     // OR
  region.WriteUInt8(0x08);  // template 0, typical prediction
  for (const uint8_t at : {3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE}) region.WriteUInt8(at);
  region.WriteText("\xFF\xAC"s);
  segment(1, 38, region);
  segment(2, 49, ZEB::CByteWriter());
  segment(3, 51, ZEB::CByteWriter());
  return Text(file.TakeData());
}

// The code stream of a JPEG 2000 image `side` x `side` samples of the middle value, which code as nothing at all: a
// 64 x 64 image whose image and tile sizes are changed (ISO/IEC 15444-1, A.5.1: Xsiz and Ysiz at bytes 8 and 12,
// XTsiz and YTsiz at 24 and 28).
std::string JPEG2000CodeStreamOfSide(const std::string& maker, uint32_t side) {
  ZEB::CByteWriter claim;
  claim.WriteText(maker);
  for (const size_t at : {8, 12, 24, 28}) claim.PatchUInt32(at, side);
  return Text(claim.TakeData());
}

// A page whose memory the system refuses a codec, after the page's own buffer was given or before it is asked for,
// says nothing of the file: selecting it ends with the memory error, with the page's size known. The limit is set in a
// child process, with the file open. OpenJPEG takes its memory from malloc, so that an operator new of ours that ran
// out in its place ends the child with a code of its own.
TEST_F(Codecs, EndSelectingAPageThatTheCodecHadNoMemoryForWithTheMemoryError) {
  const struct {
    std::string file;
    rlim_t room;
    bool isOursToCount;
  } cases[] = {
      {JBIG2FileOfSide(20000), rlim_t{64} << 20, false},
      {JPEG2000CodeStreamOfSide(Shell("pgmmake 0.5 64 64 >g.pgm; opj_compress -i g.pgm -o g.j2k >log; cat g.j2k"),
                                20000),
       rlim_t{4} << 20, true},
  };
  for (const auto& [bytes, room, isOursToCount] : cases) {
    const auto loadUnderLimit = [&] {
      const auto file = FileOf(bytes);
      const std::unique_ptr<CCodec> codec = CCodec::Create(nullptr, file);
      if (!codec || !codec->Open(file)) _exit(3);
      if (!LeaveLittleAddressSpace(room)) _exit(3);
      if (isOursToCount) std::set_new_handler([] { _exit(5); });
      try {
        if (codec->SelectPage(1)) _exit(2);
      } catch (const ZEB::IError& error) {
        _exit(error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE && codec->GetDescription().width == 20000 ? 0 : 1);
      }
      _exit(4);
    };
    const CRefusedAllocationsFail refusedAllocationsFail;
    EXPECT_EXIT(loadUnderLimit(), testing::ExitedWithCode(0), "") << bytes.substr(0, 4);
  }
}

TEST_F(Codecs, WriteSeveralPages) {
  const auto source = Load(Shell("cat b"));
  CCodecTIFF tiff(nullptr);
  CCodecJBIG2 jbig2(nullptr);
  for (CCodec* writer : std::initializer_list<CCodec*>{&tiff, &jbig2}) {
    const auto codec = Load(Rewrite(*source, *writer, TImageCompression::eLZW, 3));
    ASSERT_TRUE(codec && codec->SelectPage(3));
    EXPECT_EQ(Render(*codec), Render(*source));
    EXPECT_FALSE(codec->SelectPage(4));
  }
}

TEST_F(Codecs, ReadOldStyleJPEGFromItsScatteredTables) {
  const std::string jpeg = Shell("cjpeg -restart 1 c");
  const auto file = ZEB::MakeObject<ZEB::CMemoryStream>();
  {
    const auto document = ZEB::MakeObject<TIFF::CDocument>(file, nullptr, TIFF::CDocument::TMode::eWrite);
    const auto page = document->CreatePage();
    page->GetDescription() = {37, 21, 3, 8, TIFF::TPhotometric::eYCbCr, TIFF::TCompression::eOldJPEG};
    page->AttachPageData(FileOf(jpeg), TIFF::CImage::TData::eCompressed);
    ASSERT_TRUE(page->Write());
  }
  std::string tiff = Text(file->GetBytes());
  const TBytes expected = Judge("djpeg f", jpeg);
  EXPECT_EQ(Render(*Load(tiff)), expected);
  tiff.replace(tiff.rfind("\1\2\4\0\1\0\0\0"s) + 8, 4, 4, '\0');  // No JPEGInterchangeFormat.
  EXPECT_EQ(Render(*Load(tiff)), expected);
}

TEST_F(Codecs, ReadIOCAInItsBitOrder) {
  const std::string segment = "\x70\0\x91\0\x94\x09\0\x09\x60\x09\x60\0\x08\0\x01\x95\3\3\1\1\xFE\x92\0\1\x03\x93\0"s;
  const std::string field = "\x5A\0"s + static_cast<char>(segment.size() + 8) + "\xD3\xEE\xFB\0\0\0"s + segment;
  for (const std::string& file : {segment, field}) {
    const auto codec = Load(file);
    ASSERT_TRUE(codec);
    EXPECT_DOUBLE_EQ(codec->GetDescription().resolutionX, 240);
    EXPECT_THAT(BytesOf(codec->GetSamples()), ElementsAre(0x3F));
  }
}

TEST_F(Codecs, RefuseWhatTheyCannotReadWhole) {
  const auto patched = [this](const std::string& maker, int offset, const std::string& octal) {
    return Shell(maker + " >s; printf '" + octal + "' | dd of=s bs=1 seek=" + std::to_string(offset) +
                 " conv=notrunc 2>/dev/null; cat s");
  };
  const std::string refused[] = {
      patched("ppmtobmp -bpp 4 p", 30, "\\3"),                  // Bit fields of four-bit pixels.
      patched("ppmtobmp -bpp 24 c", 14, "\\24"),                // A header of 20 bytes.
      patched("ppmtobmp -bpp 24 c", 28, "\\7"),                 // Seven bits a pixel.
      Shell("pnmtopng c >s; head -c $(($(wc -c <s) - 16)) s"),  // Cut before the checksum of its image data.
  };
  for (const std::string& file : refused) EXPECT_FALSE(Load(file));
}

size_t GetPeakMemory() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

// zlib that the system refuses the memory for its state says nothing of a "JIF99a" image: the reader ends with the
// memory error, where the image was taken for damaged data and loaded without its pixels.
TEST_F(Codecs, ReadingAJIFImageThatZlibGetsNoMemoryForEndsWithTheMemoryError) {
  const std::string file =
      "JIF99a\3\0\2\0\0\0\0,\0\0\0\0\3\0\2\0\0\x08\x0E\x78\x9C\x63\x60\x64\x62\x66\x64\0\0\0\x1E\0\x08\0;"s;
  const auto decodeUnderLimit = [&] {
    std::vector<GIF::TStatus> statuses;
    GIF::CReader reader(ZEB::AsBytes(file), [&](GIF::TStatus status) { statuses.push_back(status); });
    if (reader.ReadScreenDescriptor() != GIF::TStatus::eSuccess || reader.NextBlock() != GIF::TBlock::eImage) _exit(3);
    GIF::CDecodedImage image;
    // Room for the pixels and the statuses beforehand: zlib's state, some KiB, is what the limit refuses.
    image.pixels.reserve(64);
    statuses.reserve(16);
    if (!RefuseSmallBlocks()) _exit(3);
    try {
      reader.DecodeImage(image);
    } catch (const ZEB::IError& error) {
      _exit(error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE ? 0 : 1);
    } catch (const std::bad_alloc&) {
      // Under AddressSanitizer every block is refused, also the data that the image gathers before zlib is called.
      _exit(kLimitRefusesSmallBlocks ? 4 : 0);
    }
    _exit(2);
  };
  const CRefusedAllocationsFail refusedAllocationsFail;
  const CSmallBlocksRefusable smallBlocksRefusable;
  EXPECT_EXIT(decodeUnderLimit(), testing::ExitedWithCode(0), "");
}

// Palette indices of hand-made GIF files: the screen grows to hold an image that lies beyond it, a code beyond the next
// free one stands for the string before it and that string's first pixel, and "JIF99a" images are deflated.
TEST_F(Codecs, ReadGIFAsFarAsItIsSound) {
  const std::string screen1x1 = "GIF89a\1\0\1\0\0\0\0"s, screen2x1 = "GIF89a\2\0\1\0\0\0\0"s;
  const struct {
    std::string file;
    int width;
    std::vector<uint8_t> indices;
  } cases[] = {
      {screen1x1 + ",\1\0\0\0\1\0\1\0\0\2\2\x54\x01\0;"s, 2, {0, 2}},
      {screen2x1 + ",\0\0\0\0\2\0\1\0\0\2\2\xCC\x01\0;"s, 2, {1, 1}},
      {"JIF99a\3\0\2\0\0\0\0,\0\0\0\0\3\0\2\0\0\x08\x0E\x78\x9C\x63\x60\x64\x62\x66\x64\0\0\0\x1E\0\x08\0;"s,
       3,
       {0, 1, 2, 3, 1, 0}},
  };
  for (const auto& [file, width, indices] : cases) {
    const auto codec = Load(file);
    ASSERT_TRUE(codec);
    EXPECT_EQ(codec->GetDescription().width, width);
    EXPECT_EQ(BytesOf(codec->GetSamples()), indices);
    // Without a colour table the indices are levels of gray.
    const std::vector<uint8_t>& palette = codec->GetDescription().palette;
    ASSERT_EQ(palette.size(), 3 * 256u);
    EXPECT_THAT(std::span(palette).subspan(3 * 200, 3), ElementsAre(200, 200, 200));
    // The reader draws the same screen by itself.
    GIF::CReader reader(ZEB::AsBytes(file), [](GIF::TStatus) {});
    ASSERT_EQ(reader.ReadScreenDescriptor(), GIF::TStatus::eSuccess);
    ASSERT_EQ(reader.NextBlock(), GIF::TBlock::eImage);
    reader.ReadImage();
    EXPECT_THAT(reader.GetScreen(), ElementsAreArray(indices));
  }

  // A file cut inside the descriptor of its first image has no image to give; damaged image data still load.
  EXPECT_FALSE(Load(screen1x1 + ",\0\0\0"s));
  EXPECT_TRUE(Load(screen1x1 + ",\0\0\0\0\1\0\1\0\0\2\2"s));

  // Data of two pixels for an image of 2 by 2 below a row of screen: the image's second row is the screen's fill, and
  // a row that could not be read. The same holds interlaced, where the data of two rows begin with the top one too.
  const struct {
    char packed;
    std::vector<bool> whole;
    std::vector<uint8_t> samples;
  } cut[] = {{'\0', {true, true, false}, {0, 0, 1, 1, 0, 0}}, {'\x40', {true, true, false}, {0, 0, 1, 1, 0, 0}}};
  for (const auto& [packed, whole, samples] : cut) {
    const auto codec = Load("GIF89a\2\0\3\0\0\0\0,\0\0\1\0\2\0\2\0"s + packed + "\2\2\x4C\x0A\0;"s);
    ASSERT_TRUE(codec);
    std::vector<uint8_t> row(2);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(codec->GetRow(y, row), whole[y]) << y;
    EXPECT_EQ(BytesOf(codec->GetSamples()), samples);
    EXPECT_TRUE(codec->HasReadError());
  }

  // A screen of 2 GB with one pixel on it takes the memory of that pixel.
  const size_t peakBefore = GetPeakMemory();
  const auto large = Load("GIF89a\xFF\xFF\xFF\x7F\0\0\0,\0\0\0\0\1\0\1\0\0\2\2\x54\x01\0;"s);
  EXPECT_LT(GetPeakMemory() - peakBefore, size_t{20} << 20);
  ASSERT_TRUE(large);
  EXPECT_EQ(large->GetDescription().height, 32767);
  std::vector<uint8_t> row(large->GetRowBytes(), 9);
  ASSERT_TRUE(large->GetRow(0, row));
  EXPECT_EQ(row[0], 2);
  EXPECT_EQ(std::count(row.begin(), row.end(), 0), 65534);
}

// The first row ends with a missing byte, which counts as all bits set; the rows after the data stay zero.
TEST_F(Codecs, ReadAShortRawRasterAsFarAsItGoes) {
  const auto codec = Load("P5 3 2 100\n\x32\x64"s);
  ASSERT_TRUE(codec);
  EXPECT_THAT(BytesOf(codec->GetSamples()), ElementsAre(128, 255, 255, 0, 0, 0));
  // Missing 4-bit samples set their bits, up to the padding.
  EXPECT_THAT(BytesOf(Load("P5 3 1 15\n\x05"s)->GetSamples()), ElementsAre(0x5F, 0xF0));
}

std::string Bitmap24(uint32_t width, uint32_t height, std::string_view pixels) {
  ZEB::CByteWriter bitmap(ZEB::TByteOrder::LittleEndian);
  bitmap.WriteText("BM");
  for (const uint32_t value : {0u, 0u, 54u, 40u, width, height}) bitmap.WriteUInt32(value);
  bitmap.WriteUInt16(1);
  bitmap.WriteUInt16(24);
  for (int i = 0; i < 6; ++i) bitmap.WriteUInt32(0);
  bitmap.WriteText(pixels);
  return Text(bitmap.TakeData());
}

// A run-length bitmap with a grey palette of 2^bits entries.
std::string BitmapRLE(uint16_t bits, uint32_t width, uint32_t height, std::string_view data) {
  const uint32_t entries = 1u << bits;
  ZEB::CByteWriter bitmap(ZEB::TByteOrder::LittleEndian);
  bitmap.WriteText("BM");
  for (const uint32_t value : {0u, 0u, 54 + 4 * entries, 40u, width, height}) bitmap.WriteUInt32(value);
  bitmap.WriteUInt16(1);
  bitmap.WriteUInt16(bits);
  bitmap.WriteUInt32(bits == 8 ? 1 : 2);
  for (int i = 0; i < 5; ++i) bitmap.WriteUInt32(0);
  for (uint32_t i = 0; i < entries; ++i) bitmap.WriteUInt32(i * 0x010101);
  bitmap.WriteText(data);
  return Text(bitmap.TakeData());
}

// Runs fill rows from the bottom up; a run past the right edge ends the decoding, and the rows it leaves stay as they
// were; a literal run is padded to an even number of bytes.
TEST_F(Codecs, DecodeRunLengthBitmaps) {
  const struct {
    std::string file;
    std::vector<TBytes> rows;  // From the top.
  } cases[] = {
      {BitmapRLE(8, 4, 3, "\1\1\0\3\5\6\7\0\0\0\5\2\3\3"s), {{0, 0, 0, 0}, {2, 2, 2, 2}, {1, 5, 6, 7}}},
      {BitmapRLE(4, 5, 1, "\0\3\x12\x30\2\x45\0\1"s), {{0x12, 0x34, 0x50}}},
      {BitmapRLE(4, 5, 2, "\0\5\x12\x34\x50\0\0\0\2\x66\0\1"s), {{0x66, 0, 0}, {0x12, 0x34, 0x50}}},
  };
  for (const auto& [file, rows] : cases) {
    const auto codec = Load(file);
    ASSERT_TRUE(codec);
    ASSERT_EQ(codec->GetDescription().height, std::ssize(rows));
    for (size_t y = 0; y < rows.size(); ++y) {
      TBytes row(codec->GetRowBytes());
      ASSERT_TRUE(codec->GetRow(static_cast<int>(y), row));
      EXPECT_EQ(row, rows[y]) << y;
    }
  }
}

// A bitmap with a 40-byte header, the given colour table and pixel rows as the file stores them.
std::string Bitmap(uint16_t bits, int32_t width, int32_t height, uint32_t colorsUsed, int32_t pixelsPerMetre,
                   uint32_t entries, std::string_view pixels) {
  ZEB::CByteWriter bitmap(ZEB::TByteOrder::LittleEndian);
  bitmap.WriteText("BM");
  for (const uint32_t value : {0u, 0u, 54 + 4 * entries, 40u}) bitmap.WriteUInt32(value);
  bitmap.WriteUInt32(static_cast<uint32_t>(width));
  bitmap.WriteUInt32(static_cast<uint32_t>(height));
  bitmap.WriteUInt16(1);
  bitmap.WriteUInt16(bits);
  bitmap.WriteUInt32(0);  // No compression.
  bitmap.WriteUInt32(0);
  bitmap.WriteUInt32(static_cast<uint32_t>(pixelsPerMetre));
  bitmap.WriteUInt32(static_cast<uint32_t>(pixelsPerMetre));
  bitmap.WriteUInt32(colorsUsed);
  bitmap.WriteUInt32(0);
  for (uint32_t i = 0; i < entries; ++i) bitmap.WriteUInt32(0x102030 + i);
  bitmap.WriteText(pixels);
  return Text(bitmap.TakeData());
}

// Five bits a colour scale to a byte; rows stored from the top read as those stored from the bottom; the colour table
// has as many entries as the header says are used, or all that the depth allows; the resolution is in pixels per
// metre, and one below 12 dots per inch is taken for none.
TEST_F(Codecs, ReadBitmapHeadersAndPixels) {
  const auto rows = [](CCodec& codec) {
    std::vector<TBytes> all;
    for (int y = 0; y < codec.GetDescription().height; ++y) {
      TBytes row(codec.GetRowBytes());
      EXPECT_TRUE(codec.GetRow(y, row));
      all.push_back(row);
    }
    return all;
  };
  const auto fiveBits = Load(Bitmap(16, 2, 1, 0, 0, 0, "\x00\x7C\x1F\x00"s));
  ASSERT_TRUE(fiveBits);
  EXPECT_EQ(fiveBits->GetDescription().colorType, TColorType::eRGB);
  EXPECT_THAT(rows(*fiveBits), ElementsAre(TBytes{255, 0, 0, 0, 0, 255}));

  const std::string pixels = "\1\2\3\0\4\5\6\0"s;
  const auto bottomUp = Load(Bitmap(24, 1, 2, 0, 0, 0, pixels));
  const auto topDown = Load(Bitmap(24, 1, -2, 0, 0, 0, pixels.substr(4) + pixels.substr(0, 4)));
  ASSERT_TRUE(bottomUp && topDown);
  EXPECT_EQ(topDown->GetDescription().height, 2);
  EXPECT_THAT(rows(*bottomUp), ElementsAre(TBytes{6, 5, 4}, TBytes{3, 2, 1}));
  EXPECT_EQ(rows(*topDown), rows(*bottomUp));

  for (const auto& [colorsUsed, entries] : {std::pair(0u, 16u), std::pair(5u, 5u)}) {
    const auto indexed = Load(Bitmap(4, 2, 1, colorsUsed, 0, entries, "\x01\0\0\0"s));
    ASSERT_TRUE(indexed) << colorsUsed;
    EXPECT_EQ(indexed->GetDescription().GetPaletteSize(), entries);
    EXPECT_THAT(std::span(indexed->GetDescription().palette).first(6), ElementsAre(0x10, 0x20, 0x30, 0x10, 0x20, 0x31));
  }

  for (const auto& [pixelsPerMetre, resolution] :
       {std::pair(3780, 96.012), std::pair(100, CCodec::kDefaultResolution)}) {
    const auto measured = Load(Bitmap(24, 1, 1, 0, pixelsPerMetre, 0, "\1\2\3\0"s));
    ASSERT_TRUE(measured);
    EXPECT_NEAR(measured->GetDescription().resolutionX, resolution, 1e-9) << pixelsPerMetre;
    EXPECT_NEAR(measured->GetDescription().resolutionY, resolution, 1e-9) << pixelsPerMetre;
  }
}

// Headers that claim pages of 1.2 GB, or rows of 60 MB, with a few bytes of data: only what the file fills takes
// memory, and the rest reads as absent: zeros, white in a bitmap, and the missing samples of a raw row that has begun
// are white too. A row that is not held whole is one that could not be read. A bitmap's rows run from the bottom up.
TEST_F(Codecs, HoldOnlyWhatARawRasterFills) {
  constexpr uint32_t kRows = 400'000'000, kWidth = 20'000'000;
  const struct {
    std::string file;
    uint32_t row;
    bool isWhole;
    std::vector<uint8_t> start;
    uint8_t rest;
  } cases[] = {
      {Bitmap24(1, kRows, "\1\2\3\0\4\5\6\0"s), kRows - 1, true, {3, 2, 1}, 0},
      {Bitmap24(1, kRows, "\1\2\3\0\4\5\6\0"s), kRows - 2, true, {6, 5, 4}, 0},
      {Bitmap24(1, kRows, "\1\2\3\0\4\5\6\0"s), 0, false, {}, 0},
      {Bitmap24(kWidth, 2, "\1\2\3\4\5\6"s), 1, false, {3, 2, 1, 6, 5, 4}, 0},
      {"P6 1 400000000 255\n\1\2\3\4\5\6"s, 1, true, {4, 5, 6}, 0},
      {"P6 1 400000000 255\n\1\2\3\4\5\6"s, kRows - 1, false, {}, 0},
      {"P6 20000000 2 255\n\1\2\3\4"s, 0, false, {1, 2, 3, 4}, 0},
      {"P5 3 400000000 255\n\1\2"s, 0, false, {1, 2}, 0},
      {"P5 60000000 2 100\n\x32"s, 0, false, {128}, 255},
      {"P5 60000000 2 100\n\x32"s, 1, false, {}, 0},
      {"P4 5 400000000\n\xF0"s, 0, true, {0x08}, 0},
      {"P4 5 400000000\n\xF0"s, 1, false, {0xF8}, 0},
  };
  constexpr size_t kMost = size_t{20} << 20;
  std::vector<std::unique_ptr<CCodec>> codecs;
  codecs.reserve(std::size(cases));
  const std::optional<int64_t> heldBefore = Support::HeapInUse();
  const size_t peakBefore = GetPeakMemory();
  for (const auto& item : cases) codecs.push_back(Load(item.file));
  EXPECT_LT(GetPeakMemory() - peakBefore, kMost * Support::kResidentBytesPerHeapByte);
  const std::optional<int64_t> held = Support::HeapInUse();
  ASSERT_TRUE(heldBefore && held);
  EXPECT_LT(*held - *heldBefore, static_cast<int64_t>(kMost));

  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& [file, index, isWhole, start, rest] = cases[i];
    SCOPED_TRACE(file.substr(0, 20));
    ASSERT_TRUE(codecs[i]);
    std::vector<uint8_t> row(codecs[i]->GetRowBytes(), 0x55);
    EXPECT_EQ(codecs[i]->GetRow(static_cast<int>(index), row), isWhole) << index;
    EXPECT_TRUE(std::equal(start.begin(), start.end(), row.begin())) << index;
    EXPECT_TRUE(std::all_of(row.begin() + start.size(), row.end(), [rest = rest](uint8_t b) { return b == rest; }))
        << index;
    codecs[i].reset();
  }
}

// A bare code stream of 8-bit gray or colour tiles, as wide as the image, in which one tile has a tile-part with one
// empty packet: no decomposition and all coefficients 0, so that its samples are 128.
std::string CodeStreamWithOneTile(uint32_t width, uint32_t height, uint32_t tileHeight, uint16_t components,
                                  uint16_t tile) {
  constexpr uint8_t kUnsigned8Bits = 7;
  ZEB::CByteWriter stream;
  stream.WriteText("\xFF\x4F\xFF\x51");
  stream.WriteUInt16(38 + 3 * components);
  stream.WriteUInt16(0);
  for (const uint32_t value : {width, height, 0u, 0u, width, tileHeight, 0u, 0u}) stream.WriteUInt32(value);
  stream.WriteUInt16(components);
  for (uint16_t i = 0; i < components; ++i) stream.WriteBytes(std::array<uint8_t, 3>{kUnsigned8Bits, 1, 1});
  stream.WriteText("\xFF\x52\0\x0C\0\0\0\1\0\0\4\4\0\1"s);  // One layer, 64 x 64 code-blocks, reversible.
  stream.WriteText("\xFF\x5C\0\4\x40\x40"s);                // Not quantized.
  stream.WriteText("\xFF\x90\0\x0A"s);
  stream.WriteUInt16(tile);
  stream.WriteText("\0\0\0\x0F\0\1\xFF\x93\0\xFF\xD9"s);
  return Text(stream.TakeData());
}

// Code streams whose headers claim 500 MB of samples, which OpenJPEG would hold in 2 GB, and have one tile: only that
// tile takes memory, and those missing read as zeros. One that claims more than OpenJPEG may hold is refused.
TEST_F(Codecs, HoldOnlyTheTilesThatAJPEG2000CodeStreamHas) {
  constexpr uint32_t kRows = 5'000'000, kTileRows = 16'384, kLastTile = kRows / kTileRows;
  const std::string first = CodeStreamWithOneTile(100, kRows, kTileRows, 1, 0);
  const std::string last = CodeStreamWithOneTile(100, kRows, kTileRows, 1, kLastTile);
  const struct {
    const std::string& file;
    uint32_t row;
    uint8_t sample;
  } cases[] = {
      {first, 0, 128},        {first, kTileRows - 1, 128},        {first, kTileRows, 0}, {first, kRows - 1, 0},
      {last, kRows - 1, 128}, {last, kLastTile * kTileRows, 128}, {last, 0, 0},
  };
  const size_t peakBefore = GetPeakMemory();
  const auto firstTile = Load(first);
  const auto lastTile = Load(last);
  EXPECT_FALSE(Load(CodeStreamWithOneTile(100, 5'963'876, 65'644, 3, 0)));
  EXPECT_LT(GetPeakMemory() - peakBefore, size_t{20} << 20);

  ASSERT_TRUE(firstTile && lastTile);
  EXPECT_EQ(firstTile->GetDescription().height, static_cast<int>(kRows));
  for (const auto& [file, index, sample] : cases) {
    SCOPED_TRACE(index);
    std::vector<uint8_t> row(100, 0x55);
    ASSERT_TRUE((&file == &first ? firstTile : lastTile)->GetRow(static_cast<int>(index), row));
    EXPECT_THAT(row, testing::Each(sample));
  }
}

TEST_F(Codecs, ImportFilesAsImagesWithTheirMasks) {
  CFile output(&m_errors);
  ASSERT_TRUE(output.Open(ZEB::MakeObject<ZEB::CMemoryStream>()));
  CImage image(output.CreateIndirectObject(), &m_store);
  ASSERT_TRUE(image.CreateFromImageFile(FileOf(Shell("pnmtopng -alpha=g c"))));
  EXPECT_EQ(Text(image.GetDecodedData().value()), Shell("tail -n +2 c"));
  EXPECT_EQ(Text(image.GetSMask().GetDecodedData().value()), Shell("tail -n +4 g"));

  image = CImage(output.CreateIndirectObject(), &m_store);
  ASSERT_TRUE(image.CreateFromImageFile(FileOf(Shell("pamtogif -transparent=black b"))));
  EXPECT_EQ(Text(CImage(image.GetMask()).GetDecodedData().value()), Shell("tail -n +3 b"));
  EXPECT_FALSE(image.CreateFromImageFile(FileOf("not an image")));
  m_store.Clear();
}

}  // namespace
}  // namespace PDF
