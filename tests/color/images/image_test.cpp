// SPDX-License-Identifier: Apache-2.0
#include "color/images/image.h"

#include <random>

#include "base/geometry/transform_matrix.h"
#include "color/color_fixture.h"
#include "color/images/sample_filters.h"
#include "imaging/codec.h"
#include "support/command.h"

namespace PDF {
namespace {

using namespace Support;
using testing::ElementsAre;

// Builds images from short dictionary entries and checks what CImage reads from them, how it
// converts and compresses them, and how it imports codec pages and image files. Most tests go
// through Make, which stores the entries and data in a file held in memory, and compare either the
// stored bytes or the picture as 8-bit RGB. Where a second opinion helps, poppler extracts the
// same image, fed with noise that is the same on each call. A prepared codec stands in for real
// image formats, so that a test can choose the page description and the bytes freely.
std::string Noise(size_t size) {
  std::minstd_rand random;
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() >> 8);
  return bytes;
}

// The one image of a page as RGB samples, according to poppler.
std::string ExtractWithPoppler(const std::string& imageBody) {
  CPdfBuilder pdf;
  // The matrix spreads the unit square of the image over the whole page.
  pdf.AddPage("200 0 0 200 0 0 cm /I Do", "/XObject<</I " + pdf.Add(imageBody) + ">>");
  const CTempDir folder;
  OutputOf("pdfimages -png " + folder.Write("in.pdf", pdf.Build()) + ' ' + folder.Path("image"));
  // pamdepth brings the samples to 8 bits and ppmtoppm turns gray into RGB, so the result has one
  // layout for any input format. tail drops the three header lines, the magic number, the size and
  // the maximum, and leaves the bare samples.
  return OutputOf("pngtopnm " + folder.Path("image-000.png") + " | pamdepth 255 | ppmtoppm | tail -n +4");
}

// Images live in a file that is being written.
class Image : public CColorFixture {
 protected:
  Image() { EXPECT_TRUE(m_output.Open(ZEB::MakeObject<ZEB::CMemoryStream>())); }
  // The store belongs to the base class and is destroyed after m_output. It is emptied here, while
  // the file that its colour spaces may refer to still exists.
  ~Image() override { m_store.Clear(); }

  CImage Make(const std::string& entries, std::string_view data = {}) {
    const CObjectPtr object = m_output.CreateIndirectObject(MakeDictionary());
    EXPECT_TRUE(object.Encode(Bytes(data)));
    // The entries are added after the data are stored, so a Filter among them describes bytes that
    // are already encoded, as with "00>" and ASCIIHexDecode below.
    for (const auto& [key, value] : Parse("<<" + entries + ">>").Entries()) object.AddEntry(key, value);
    return CImage(object, &m_store);
  }

  // value() throws when the data can't be decoded, which fails the calling test.
  static TBytes Stored(const CImage& image) { return image.GetDecodedData().value(); }

  // Gives the picture after Decode has been applied, so that images stored in different ways can
  // be compared. The RGB filter gets 8-bit input: 16-bit samples are reduced first, and the depth
  // in info changes after that filter has been built from the old one.
  static TBytes ToRGB(const CImage& image) {
    auto [samples, info] = image.GetMappedSamples();
    if (info.bitsPerComponent == 16) {
      samples = ZEB::MakeObject<CConvertTo8BPCFilter>(samples, info);
      info.bitsPerComponent = 8;
    }
    return BytesOf(ZEB::MakeObject<CConvertToRGBFilter>(samples, info));
  }

  CFile m_output{&m_errors};
};

TEST_F(Image, ReadsEntriesAndTheirAbbreviations) {
  // Width wins over its abbreviation W. Ten pixels of three 4-bit components make 120 bits, or 15
  // bytes a row, and D[1 0] turns the stored 0x0F into 0xF0.
  const CImage inlined = Make("/W 3/Width 10/H 2/BPC 4/CS/RGB/D[1 0]", "\x0F");
  EXPECT_EQ(inlined.GetBytesPerRow(), 15);
  EXPECT_EQ(inlined.GetDataSize(), 30);
  EXPECT_THAT(BytesOf(inlined.GetSampleStream()), ElementsAre(0xF0));

  // A stencil mask has one component of one bit whatever its ColorSpace says, so ten pixels take
  // two bytes.
  const CImage mask = Make("/W 10/IM true/ColorSpace/DeviceRGB");
  EXPECT_TRUE(mask.IsBitonal());
  EXPECT_EQ(mask.GetBytesPerRow(), 2);
  EXPECT_EQ(Make("/ColorSpace/Odd").GetColorSpace(), Space("/DeviceGray"));
  // The product doesn't fit 64 bits and stops at the largest value instead of wrapping round.
  // Negative sizes count as no data.
  EXPECT_EQ(Make("/W 2147483647/H 2147483647/BPC 2147483647/CS/CMYK").GetDataSize(),
            std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Make("/W -5/H -5").GetDataSize(), 0);

  CImage empty;
  // An image without an object answers with null or false and must not fail on the missing
  // dictionary.
  EXPECT_FALSE(empty.GetColorSpace() || empty.GetSampleStream() || empty.ConvertTo8BitGray() || empty.GetSMask());

  // An image that becomes a stencil mask forgets the colour space it had.
  CImage stencil = Make("/Width 10/BitsPerComponent 1/ColorSpace/DeviceRGB");
  // Ten pixels of three 1-bit components are 30 bits, or four bytes. As a mask they are 10 bits,
  // so the row length must be worked out anew.
  EXPECT_EQ(stencil.GetBytesPerRow(), 4);
  stencil.SetImageMask(true);
  EXPECT_FALSE(stencil["ColorSpace"]);
  EXPECT_EQ(stencil.GetColorSpace(), Space("/DeviceGray"));
  EXPECT_EQ(stencil.GetBytesPerRow(), 2);
}

TEST_F(Image, HasTheResolutionOfItsPlacement) {
  const CImage image = Make("/Width 300/Height 150/SMask<</Width 600/Height 100>>");
  // The matrix turns the image by 90 degrees, so the lengths of its axes count and not its
  // diagonal: 144 points are 2 inches for the width and 72 are 1 inch for the height. That makes
  // 300 / 2 = 150 dpi. With the soft mask the larger size counts for each axis by itself, 600
  // across and 150 down.
  const CTransformMatrix turned = {0, 144, -72, 0, 5, 5};
  EXPECT_DOUBLE_EQ(image.GetResolution(turned).x, 150);
  EXPECT_DOUBLE_EQ(image.GetResolution(turned, CImage::TMasks::eConsider).x, 300);
  EXPECT_DOUBLE_EQ(image.GetResolution(turned, CImage::TMasks::eConsider).y, 150);

  // A stencil mask comes before the soft mask, and a colour key hides it.
  const CTransformMatrix upright = {144, 0, 0, 72, 0, 0};
  const CObjectPtr softMask = Make("/Width 600/Height 300").GetObject();
  const CObjectPtr stencil = Make("/Width 450/Height 100").GetObject();
  // The soft mask alone gives 600 / 2 and 300 / 1. The stencil gives 450 / 2 across but leaves 150
  // down, as its 100 rows are fewer than the image has. The array is a colour key, which has no
  // size, so the image's own 150 remains.
  const struct {
    CObjectPtr mask;
    double x, y;
  } kCases[] = {{{}, 300, 300}, {stencil, 225, 150}, {MakeArray({MakeInteger(0), MakeInteger(0)}), 150, 150}};
  for (const auto& [mask, x, y] : kCases) {
    CImage masked = Make("/Width 300/Height 150");
    masked.SetSMask(softMask);
    if (mask) masked.SetMask(mask);
    const CImage::CResolution dpi = masked.GetResolution(upright, CImage::TMasks::eConsider);
    EXPECT_DOUBLE_EQ(dpi.x, x);
    EXPECT_DOUBLE_EQ(dpi.y, y);
    EXPECT_DOUBLE_EQ(masked.GetResolution(upright).x, 150);
  }
}

TEST_F(Image, SamplesAgreeWithPoppler) {
  // Each string begins with the value of BitsPerComponent, to which the loop adds the entries
  // before it. With 13 columns, rows of less than 8 bits end inside a byte, so wrong padding would
  // shift the rows that follow.
  const std::string kFormats[] = {
      "1/ColorSpace/DeviceGray",
      "1/ColorSpace/DeviceGray/Decode[1 0]",
      "2/ColorSpace/DeviceGray",
      "4/ColorSpace/DeviceRGB",
      "4/ColorSpace/DeviceGray/Decode[0.2 0.6]",
      "8/ColorSpace/DeviceRGB/Decode[1 0 1 0 1 0]",
      "8/ColorSpace/DeviceRGB/Decode[1 0 0 1 0.8 0.1]",
      "16/ColorSpace/DeviceGray",
      "2/ColorSpace[/Indexed/DeviceRGB 3<FF0000 00FF00 0000FF 123456>]",
      "2/ColorSpace[/Indexed/DeviceRGB 3<FF0000 00FF00 0000FF 123456>]/Decode[3 0]",
      "2/ColorSpace[/Indexed/DeviceRGB 3<FF0000 00FF00 0000FF 123456>]/Decode[1 3]",
  };
  for (const std::string& format : kFormats) {
    const std::string entries = "/Subtype/Image/Width 13/Height 5/BitsPerComponent " + format;
    // A first image without data is made just to learn how many bytes the format needs.
    const std::string data = Noise(Make(entries).GetDataSize());
    const std::string expected = ExtractWithPoppler(CPdfBuilder::Stream(entries, data));
    // One step of difference is allowed, because the two sides may round a mapped sample
    // differently.
    EXPECT_THAT(ToRGB(Make(entries, data)), SamplesNear({expected.begin(), expected.end()}, 1)) << format;
  }
}

// ISO 32000-1, 8.9.5.2 asks for a pair per component. Where one is missing, that component is not mapped, although
// the sample stream complements all of them for the first pair.
TEST_F(Image, AShortDecodeMapsOnlyTheComponentsThatItGives) {
  const std::string rgb = "/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceRGB";
  // 0x4C is 76, and the stream complements each of the three components to 255 - 76 = 179.
  EXPECT_THAT(BytesOf(Make(rgb + "/Decode[1 0]", "\x4C\x4C\x4C").GetSampleStream()), ElementsAre(179, 179, 179));
  EXPECT_THAT(ToRGB(Make(rgb + "/Decode[1 0]", "\x4C\x4C\x4C")), ElementsAre(179, 76, 76));
  // The lone third number makes no pair and is ignored. The first component runs from 1 to 0.6:
  // 255 - 0.4 * 76 = 224.6, rounded to 225.
  EXPECT_THAT(ToRGB(Make(rgb + "/Decode[1 0.6 1]", "\x4C\x4C\x4C")), ElementsAre(225, 76, 76));
  EXPECT_THAT(ToRGB(Make(rgb + "/Decode[0 0.6]", "\x4C\x4C\x4C")), ElementsAre(46, 76, 76));
}

TEST_F(Image, CompressChoosesAFilterAndKeepsThePicture) {
  const std::string rgb = "/Width 20/Height 20/BitsPerComponent 8/ColorSpace/DeviceRGB";
  // DCTDecode is for 8-bit colour of sufficient size: half the rows already lead to FlateDecode.
  // Lossy data would also change palette indices and the samples that a colour key is compared
  // with. Decode goes away where inverting the samples replaces it, and stays if its pairs differ,
  // are missing or stand beside a colour key.
  const struct {
    std::string entries;
    const char* filter;
    bool keepsDecode;
  } kCases[] = {
      {"/Width 21/Height 9/Decode[1 0]", "CCITTFaxDecode", false},
      {rgb + "/Decode[1 0 1 0 1 0]", "DCTDecode", false},
      {rgb + "/Decode[1 0 0 1 0 0.5]", "DCTDecode", true},
      {rgb + "/Decode[1 0]", "DCTDecode", true},
      {rgb + "/Decode[1 0 1 0 1 0]/Mask[0 9 0 9 0 9]", "FlateDecode", true},
      {"/Width 20/Height 10/BitsPerComponent 8/ColorSpace/DeviceRGB", "FlateDecode", false},
      {"/Width 20/Height 20/BitsPerComponent 4/Decode[0 0.5]", "FlateDecode", true},
      {"/Width 20/Height 20/BitsPerComponent 8/ColorSpace[/Indexed/G 0(a)]", "FlateDecode", false},
  };
  for (const auto& [entries, filter, keepsDecode] : kCases) {
    SCOPED_TRACE(entries);
    // The data are one repeated byte, sized by a trial image, so that DCTDecode has hardly any
    // detail to lose and the result stays within 2.
    CImage image = Make(entries, std::string(Make(entries).GetDataSize(), 0x4C));
    const TBytes before = ToRGB(image);
    ASSERT_TRUE(image.Compress() && image.Flush());
    EXPECT_EQ(image["Filter"].GetName(), filter);
    EXPECT_EQ(image.Has("Decode"), keepsDecode);
    EXPECT_THAT(ToRGB(image), SamplesNear(before, 2));
  }

  // Data that already have a filter keep it, but the masks of the image are still compressed. The
  // change shows through stencil as well, since both handles refer to one object.
  CImage masked = Make("/Filter/ASCIIHexDecode", "00>"), stencil = Make("/ImageMask true/Width 1/Height 1", "x");
  masked.SetMask(stencil);
  masked.SetSMask(Make("/Width 1/Height 1", "x"));
  ASSERT_TRUE(masked.Compress());
  EXPECT_EQ(masked["Filter"].GetName(), "ASCIIHexDecode");
  EXPECT_EQ(stencil["Filter"].GetName(), "CCITTFaxDecode");
  EXPECT_EQ(masked.GetSMask()["Filter"].GetName(), "FlateDecode");
}

TEST_F(Image, Group4DecodesBitExactInPoppler) {
  const std::string entries = "/Subtype/Image/Width 77/Height 31/BitsPerComponent 1/ColorSpace/DeviceGray";
  // 77 pixels take 10 bytes a row, and 31 rows make 310. The last three bits of each row are
  // padding. Noise gives the same bytes again below, so poppler decodes the Group 4 data and the
  // plain samples of one picture, and the two must be equal.
  CImage image = Make(entries, Noise(310));
  ASSERT_TRUE(image.Compress() && image.Flush());
  EXPECT_EQ(ExtractWithPoppler(CPdfBuilder::Stream(entries + "/Filter/CCITTFaxDecode/DecodeParms<</K -1/Columns 77>>",
                                                   Text(BytesOf(image.GetStream())))),
            ExtractWithPoppler(CPdfBuilder::Stream(entries, Noise(310))));
}

TEST_F(Image, ConvertsIndexedToItsBase) {
  // The byte 0x40 holds the indices 0 and 1. A black and white palette keeps one bit, and the
  // reversed one complements the whole byte to 0xBF. Equal components become 8-bit gray, with CMYK
  // complemented: 0x10 gives 0xEF. Decode[1 0] swaps the indices, so 4 5 6 comes first. An image
  // without a palette succeeds unchanged.
  const struct {
    const char *entries, *space;
    int bits;
    TBytes samples;
  } kCases[] = {
      {"/ColorSpace[/Indexed/RGB 1<000000 FFFFFF>]", "DeviceGray", 1, {0x40}},
      {"/ColorSpace[/Indexed/RGB 1<FFFFFF 000000>]", "DeviceGray", 1, {0xBF}},
      {"/ColorSpace[/Indexed/DeviceRGB 1<010203 040506>]/Decode[1 0]", "DeviceRGB", 8, {4, 5, 6, 1, 2, 3}},
      {"/ColorSpace[/Indexed/RGB 1<101010 202020>]", "DeviceGray", 8, {0x10, 0x20}},
      {"/ColorSpace[/Indexed/CMYK 1<10101010 20202020>]", "DeviceGray", 8, {0xEF, 0xDF}},
      {"/ColorSpace/DeviceRGB", "DeviceRGB", 1, {0x40}},
  };
  for (const auto& [entries, space, bits, samples] : kCases) {
    SCOPED_TRACE(entries);
    CImage image = Make(std::string("/Width 2/Height 1") + entries, "\x40");
    ASSERT_TRUE(image.ConvertIndexedToBase());
    EXPECT_EQ(image["ColorSpace"].GetName(), space);
    EXPECT_EQ(image.GetBitsPerComponent(), bits);
    EXPECT_EQ(Stored(image), samples);
    EXPECT_FALSE(image.GetDecode());
  }
  // A base that is not a device space is refused.
  EXPECT_FALSE(Make("/Width 2/Height 1/ColorSpace[/Indexed[/CalGray<<>>] 1(ab)]", "\x40").ConvertIndexedToBase());
}

TEST_F(Image, ConvertsToGrayAndBitonal) {
  const std::string size = "/Width 2/Height 1";
  // The samples 0 and 15 map to the ends of the range: 0.2 * 255 = 51 and 0.6 * 255 = 153. Decode
  // is then part of the samples and must go, or it would be applied twice.
  CImage partial = Make(size + "/BitsPerComponent 4/Decode[0.2 0.6]", "\x0F");
  ASSERT_TRUE(partial.ConvertTo8BitGray());
  EXPECT_THAT(Stored(partial), ElementsAre(51, 153));
  EXPECT_FALSE(partial.GetDecode());

  // Decode inverts green alone. The pixels FF 01 FF and 01 FF 01 become nearly white and nearly
  // black, which gives the bits 10.
  CImage color =
      Make(size + "/BitsPerComponent 8/ColorSpace/DeviceRGB/Decode[0 1 1 0 0 1]", "\xFF\x01\xFF\x01\xFF\x01");
  ASSERT_TRUE(color.ConvertToBitonal(TDitheringAlgorithm::eThreshold));
  EXPECT_TRUE(color.IsBitonal());
  EXPECT_THAT(Stored(color), ElementsAre(0x80));

  for (const char* entries : {"/ImageMask true", "/BitsPerComponent 8/ColorSpace[/Separation/S]", "/BPC 16/CS/RGB"}) {
    CImage refused = Make(size + entries, "ab");
    EXPECT_FALSE(refused.ConvertTo8BitGray()) << entries;
    // A refused conversion must leave the stored data as they were.
    EXPECT_THAT(Stored(refused), ElementsAre('a', 'b'));
  }
}

TEST_F(Image, SplitsTheAlphaChannelOfJPEG2000) {
  const CTempDir folder;
  // Each letter is one sample, so the two pixels are abcd and efgh, and d and h are their alpha
  // values.
  OutputOf("pamtopng > " + folder.Path("in.png"),
           "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\nabcdefgh");
  // One resolution level is enough for an image of two pixels, which leaves next to nothing to
  // halve. The coding is lossless, so the letters can be compared exactly.
  OutputOf("opj_compress -n 1 -i " + folder.Path("in.png") + " -o " + folder.Path("out.jp2"));
  const auto load = [&](const std::string& entries) {
    return CImage(
        Parse(m_pdf.AddStream("/Subtype/Image/Width 2/Height 1/Filter/JPXDecode" + entries, folder.Read("out.jp2"))),
        &m_store);
  };
  CImage image = load("/SMaskInData 1");
  // The dictionary names no colour space, so this one comes from the JPEG 2000 data.
  EXPECT_EQ(image.GetColorSpace()->GetName(), "DeviceRGB");
  const auto split = image.SplitSMaskInData();
  ASSERT_TRUE(split);
  EXPECT_EQ(Text(BytesOf(split->alpha)), "dh");
  EXPECT_EQ(Text(BytesOf(split->color)), "abcefg");
  EXPECT_FALSE(load("").SplitSMaskInData());
  // The 16 bits of the dictionary disagree with the 8-bit data, and nothing is split.
  EXPECT_FALSE(load("/SMaskInData 1/BitsPerComponent 16").SplitSMaskInData());
}

TEST_F(Image, SplitsTheAlphaChannelOf16BitJPEG2000) {
  const CTempDir folder;
  OutputOf("pamtopng > " + folder.Path("in.png"),
           "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\nabcdefghABCDEFGH");
  OutputOf("opj_compress -n 1 -i " + folder.Path("in.png") + " -o " + folder.Path("out.jp2"));
  CImage image(
      Parse(m_pdf.AddStream("/Subtype/Image/Width 2/Height 1/Filter/JPXDecode/SMaskInData 1", folder.Read("out.jp2"))),
      &m_store);
  const auto split = image.SplitSMaskInData();
  ASSERT_TRUE(split);
  EXPECT_EQ(image.GetBitsPerComponent(), 16);
  // A sample is now two letters, with gh and GH as alpha. The split must move both bytes of a
  // sample together; the depth of 16 is read from the data.
  EXPECT_EQ(Text(BytesOf(split->alpha)), "ghGH");
  EXPECT_EQ(Text(BytesOf(split->color)), "abcdefABCDEF");
}

// Hands over whatever it is given: one row of samples, or encoded data.
class CPreparedCodec final : public CCodec {
 public:
  // A page without compression is marked as decode-only before it is opened, so its samples are
  // read by row; others hand over their encoded bytes. Open already calls the overrides below,
  // which works in this constructor because the class is final and its members are set by then.
  // The format name is kept as a view and must outlive the codec.
  CPreparedCodec(const CImageDescription& page, TBytes data, std::string_view format = "GIF")
      : CCodec(nullptr), m_page(page), m_data(std::move(data)), m_format(format) {
    SetDecodeOnly(page.compression == TImageCompression::eNone);
    EXPECT_TRUE(Open(StreamOf(m_data)) && SelectPage(1));
  }

 private:
  std::string_view GetFormatName() const override { return m_format; }
  bool Probe(const ZEB::CStreamPtr&) override { return true; }
  // The assignment is intended: it sets the page count to 1, and that value also reports success.
  bool OpenReader() override { return (m_pageCount = 1); }
  bool LoadPage(int) override {
    m_description = m_page;
    // The row is as long as the data, whatever the description says. A test can thus deliver fewer
    // bytes than the page needs.
    m_rowBytes = m_data.size();
    return true;
  }
  bool ReadRow(int, std::span<uint8_t> row) override { return m_input->ReadBlock(row) == row.size(); }
  ZEB::CStreamPtr GetEncodedData() override { return m_input; }
  bool BeginPage() override { return false; }
  bool WriteRow(int, std::span<const uint8_t>) override { return false; }
  bool EndPage() override { return false; }
  bool CloseFormat() override { return true; }

  CImageDescription m_page;
  TBytes m_data;
  std::string_view m_format;
};

TEST_F(Image, ImportsDecodedSamplesWithTheirMasks) {
  // Red, green, blue and alpha arrive interleaved. The colours go to the image and the alpha to
  // its soft mask, whose Matte of zeros marks colours already multiplied against black.
  CPreparedCodec png({2, 1, 8, 4, TColorType::eRGBAlpha, TImageCompression::eNone, {}, 96, 300, 0, true, true},
                     {1, 2, 3, 7, 4, 5, 6, 8}, "PNG");
  CImage image(m_output.CreateIndirectObject(), &m_store);
  ASSERT_TRUE(image.CreateFromCodec(png));
  EXPECT_TRUE(image.IsImage());
  EXPECT_EQ(image["Filter"].GetName(), "FlateDecode");
  EXPECT_EQ(image.GetYResolution(), 300);
  EXPECT_THAT(Stored(image), ElementsAre(1, 2, 3, 4, 5, 6));
  EXPECT_THAT(Stored(image.GetSMask()), ElementsAre(7, 8));
  EXPECT_THAT(image.GetSMask()["Matte"].GetRealValues(), ElementsAre(0, 0, 0));

  // Two RGB pixels need six bytes and four arrive. The gap is filled with 255 and reported; as
  // this is the only code in the list, the import before it raised none.
  CPreparedCodec cut({2, 1, 8, 3, TColorType::eRGB}, {1, 2, 3, 4}, "PNG");
  image = CImage(m_output.CreateIndirectObject(), &m_store);
  ASSERT_TRUE(image.CreateFromCodec(cut));
  EXPECT_THAT(Stored(image), ElementsAre(1, 2, 3, 4, 255, 255));
  EXPECT_THAT(m_errors.Codes(), ElementsAre(PDF_E_IMAGEDATA));

  CImageDescription indexed{2, 1, 8, 1, TColorType::eIndexed, TImageCompression::eNone, {1, 2, 3, 4, 5, 6}};
  // The palette entry 0 is transparent, which becomes a stencil mask. The picture itself keeps
  // both colours.
  indexed.colorKey = 0;
  CPreparedCodec gif(indexed, {1, 0});
  image = CImage(m_output.CreateIndirectObject(), &m_store);
  ASSERT_TRUE(image.CreateFromCodec(gif));
  EXPECT_FALSE(image["Filter"]);
  EXPECT_THAT(ToRGB(image), ElementsAre(4, 5, 6, 1, 2, 3));
  EXPECT_TRUE(CImage(image.GetMask()).IsImageMask());
  std::string keys;
  for (const auto& [key, value] : image.GetMask().Entries()) keys += std::string(key) + ' ';
  // Checks the order of the keys as well as their presence, since the names are joined in the
  // order in which the dictionary lists them.
  EXPECT_THAT(keys, testing::StartsWith("Type Subtype ImageMask Width Height BitsPerComponent "));

  // Lab samples are refused before any are needed, as the codec has no data at all.
  CPreparedCodec lab({2, 1, 8, 3, TColorType::eLab}, {});
  EXPECT_FALSE(CImage(m_output.CreateIndirectObject(), &m_store).CreateFromCodec(lab));
}

TEST_F(Image, ImportsEncodedDataAsTheyAre) {
  const auto import = [this](const CImageDescription& page) {
    CPreparedCodec codec(page, {1, 2, 3});
    CImage image(m_output.CreateIndirectObject(), &m_store);
    EXPECT_TRUE(image.CreateFromCodec(codec));
    EXPECT_THAT(BytesOf(image.GetStream()), ElementsAre(1, 2, 3));
    return image;
  };
  // A transform of 1 is what DCTDecode assumes for three components, so no DecodeParms has to be
  // written.
  const CImage rgb = import(
      {.components = 3, .colorType = TColorType::eRGB, .compression = TImageCompression::eDCT, .colorTransform = 1});
  EXPECT_EQ(rgb["Filter"].GetName(), "DCTDecode");
  EXPECT_FALSE(rgb["DecodeParms"] || rgb["Decode"]);
  // The PDF entry knows just 0 and 1, so the codec's 2 is written as 1. For four components the
  // default is 0, which is why it must be stated here. Decode inverts the CMYK samples.
  const CImage cmyk = import(
      {.components = 4, .colorType = TColorType::eCMYK, .compression = TImageCompression::eDCT, .colorTransform = 2});
  EXPECT_EQ(cmyk["DecodeParms"]["ColorTransform"].GetIntegerValue(), 1);
  EXPECT_THAT(cmyk["Decode"].GetRealValues(), ElementsAre(1, 0, 1, 0, 1, 0, 1, 0));
  // A palette of black and then white equals DeviceGray at one bit, so no Indexed space is
  // written. Columns must be given, as its default in PDF is 1728.
  const CImage fax = import({9, 1, 1, 1, TColorType::eIndexed, TImageCompression::eCCITTFax, {0, 0, 0, 255, 255, 255}});
  EXPECT_EQ(fax["ColorSpace"].GetName(), "DeviceGray");
  EXPECT_EQ(fax["DecodeParms"]["Columns"].GetIntegerValue(), 9);
}

TEST_F(Image, ImportsImageFiles) {
  const std::string pixels = "P3 3 2 255  255 0 0  0 255 0  0 0 255  10 20 30  40 50 60  70 80 90\n";
  const std::string png = OutputOf("pnmtopng", pixels);
  CImage image(m_output.CreateIndirectObject(), &m_store);
  ASSERT_TRUE(image.CreateFromImageFile(ZEB::MakeObject<ZEB::CMemoryStream>(png)));
  EXPECT_EQ(image.GetWidth(), 3);
  EXPECT_EQ(image.GetHeight(), 2);
  // With six colours in the picture, pnmtopng writes a palette, and the import keeps it instead of
  // expanding the pixels.
  EXPECT_EQ(image.GetColorSpace()->GetFamily(), DOC::TColorSpaceFamily::eIndexed);
  EXPECT_THAT(ToRGB(image), ElementsAre(255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90));
}

// The codec decodes every file: its own compression could be one that the document's level forbids (JPEG 2000 in
// PDF/A-1, a bare JPEG 2000 code stream in PDF/A-2), and the samples are compressed again for the document.
TEST_F(Image, ImportsTheDecodedSamplesOfEveryImageFile) {
  // The length is passed because the samples begin with a zero byte, at which a plain C string
  // would end.
  const std::string gray = "P5\n4 2\n255\n" + std::string("\x00\x3C\x78\xB4\xC8\xDC\xF0\xFF", 8);
  const CTempDir folder;
  const std::string pgm = folder.Write("in.pgm", gray);
  OutputOf("opj_compress -n 1 -i " + pgm + " -o " + folder.Path("in.jp2"));
  OutputOf("opj_compress -n 1 -i " + pgm + " -o " + folder.Path("in.j2k"));
  // JPEG changes the samples, so for that file the number of bytes is checked but not their
  // values.
  const struct {
    std::string_view kind;
    std::string file;
    bool isLossless;
  } files[] = {
      {"JPEG", OutputOf("cjpeg -grayscale", gray), false},
      {"JPEG 2000 file", folder.Read("in.jp2"), true},
      {"JPEG 2000 code stream", folder.Read("in.j2k"), true},
  };
  for (const auto& [kind, file, isLossless] : files) {
    SCOPED_TRACE(kind);
    CImage image(m_output.CreateIndirectObject(), &m_store);
    ASSERT_TRUE(image.CreateFromImageFile(ZEB::MakeObject<ZEB::CMemoryStream>(file)));
    EXPECT_FALSE(image["Filter"]);
    EXPECT_EQ(image["ColorSpace"].GetName(), "DeviceGray");
    EXPECT_EQ(image.GetWidth(), 4);
    EXPECT_EQ(image.GetHeight(), 2);
    const TBytes samples = Stored(image);
    ASSERT_EQ(samples.size(), 8u);
    if (isLossless) {
      EXPECT_THAT(samples, ElementsAre(0, 60, 120, 180, 200, 220, 240, 255));
    }
  }
}

TEST_F(Image, RefusesWhatIsNoImageFile) {
  // Data that fit no format make the import return false; a refusal is no exception that a caller
  // has to catch.
  EXPECT_FALSE(CImage(m_output.CreateIndirectObject(), &m_store)
                   .CreateFromImageFile(ZEB::MakeObject<ZEB::CMemoryStream>(std::string_view("not an image"))));
}

}  // namespace
}  // namespace PDF
