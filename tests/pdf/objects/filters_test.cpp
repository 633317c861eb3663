// SPDX-License-Identifier: Apache-2.0
#include "open_file.h"
#include "support/command.h"
#include "support/pdf_builder.h"

namespace PDF {
namespace {

using namespace std::literals;
using namespace Support;

// Opens a document built in memory that holds the stream under test, and keeps that stream ready
// as object. The entries are the inside of a dictionary, without its angle brackets, and the data
// go in as they are given, already encoded where the entries name a filter.
struct CStreamFile : CInput {
  CStreamFile(std::string_view entries, std::string_view data, TPDFCompliance compliance = ePDFUnk)
      : CInput(Build(entries, data), compliance) {
    // The builder gives its first stream the number 3; the entries that say 3 0 R in these tests
    // rely on this to make a stream refer to itself.
    object = file.GetObject(3);
    object.Load();
    // Drops whatever opening and loading reported, so that tests can compare the codes exactly
    // with what decoding adds.
    errors.Clear();
  }

  // Static, so that a test can have the same bytes without the constructor, which loads the
  // object.
  static std::string Build(std::string_view entries, std::string_view data) {
    CPdfBuilder pdf;
    pdf.AddStream(entries, data);
    return pdf.Build();
  }

  CObjectPtr object;
};

// Returns the raw bytes that the encoder of a filter writes for the samples. It takes the encode
// filter directly and reads the stream back undecoded, so the result can serve as the data of a
// CStreamFile or as input to a further encoder. Image codecs find size, depth and colour space in
// the entries.
std::string Encoded(std::string_view entries, std::string_view samples, std::string_view filter) {
  COutput output;
  const CObjectPtr image = output.file.CreateIndirectObject(ParseValue("<<"s.append(entries) + ">>"));
  image.GetEncodeFilter(filter)->WriteAll(Bytes(samples));
  return Text(ZEB::ReadAll(image.GetStream()).value());
}

TEST(Filters, MuPdfDecodesWhatEachEncoderWrites) {
  std::string varied;
  // 30000 bytes fill both images below: 100 x 100 pixels of 3 bytes, and 100 rows of 2400 bits, or
  // 300 bytes. The first 32 values are zero, as 31 * 31 is still below 977, then the runs get
  // shorter, and the cast keeps the low byte: i = 1000 gives 1023, stored as 0xFF. The largest
  // square, 899940001, fits in a 32-bit int.
  for (int i = 0; i < 300 * 100; ++i) varied += static_cast<char>(i * i / 977);
  // JPEG is lossy, so varied data would not come back byte for byte; a uniform mid-grey does.
  const std::string flat(varied.size(), '\x80');
  constexpr std::string_view kRgb = "<</Width 100/Height 100/BitsPerComponent 8/ColorSpace/DeviceRGB>>";
  constexpr std::string_view kBilevel = "<</Width 2400/Height 100/BitsPerComponent 1/ColorSpace/DeviceGray>>";
  // The last element is a reference, so varied and flat must outlive the table. The fax parameters
  // state the columns because the default of 1728 does not match rows of 2400 pixels.
  const std::tuple<std::string_view, std::string_view, std::string_view, const std::string&> kCases[] = {
      {"ASCIIHexDecode", "<<>>", "", varied},
      {"ASCII85Decode", "<<>>", "", varied},
      {"RunLengthDecode", "<<>>", "", varied},
      {"LZWDecode", "<<>>", "", varied},
      {"FlateDecode", "<<>>", "", varied},
      {"CCITTFaxDecode", kBilevel, "<</K -1/Columns 2400>>", varied},
      {"JBIG2Decode", kBilevel, "<</JBIG2Globals 0>>", varied},
      {"DCTDecode", kRgb, "", flat},
      {"JPXDecode", kRgb, "", varied},
  };
  const CTempDir folder;
  for (const auto& [filter, entries, parameters, data] : kCases) {
    COutput output;
    // Created before the catalog, so that it becomes object 1, the number passed to mutool below.
    const CObjectPtr stream = output.file.CreateIndirectObject(ParseValue(entries));
    stream.Encode(Bytes(data), filter, ParseValue(parameters));
    output.file.SetRoot(output.file.CreateIndirectObject(MakeDictionary({{"Data", stream}})));
    output.file.GetRoot().Flush();
    // Compared inside EXPECT_TRUE, as EXPECT_EQ would print both 30000-byte strings on failure.
    EXPECT_TRUE(Decoded(stream) == data) << filter;
    // Data stored plain after a failed encoding would decode to the same bytes, so the name shows
    // that the filter was really applied.
    EXPECT_EQ(stream["Filter"].GetName(), filter);
    const std::string path = folder.Write("out.pdf", output.Close());
    // MuPDF decodes JPEG 2000 only as an image.
    if (filter == "JPXDecode") continue;
    EXPECT_TRUE(OutputOf("mutool show -b " + path + " 1") == data) << filter;
  }
}

TEST(Filters, BuildsChainsAndReportsWhatTheTargetForbids) {
  // Two PNG rows of a tag and two columns, deflated and then written as hex. Tag 2 adds the row
  // above: the first row gives "ab" as nothing precedes it, the second adds 1 to each byte and
  // gives "bc", hence "abbc". The filter array lists the hex filter first because decoding undoes
  // the last encoding first.
  const std::string predicted = Encoded("", Encoded("", "\2ab\2\1\1", "FlateDecode"), "ASCIIHexDecode");
  std::string longChain;
  // A single Crypt filter passes its data through, as a case below shows, so this chain is refused
  // for its length.
  for (int i = 0; i < 100; ++i) longChain += "/Crypt";
  // Stream entries, raw data, decoded text and the exact codes for PDF/A-2b. Entries and data are
  // owning strings, since several come from temporaries that views would outlive. F is an
  // abbreviated Filter where it holds a name, but a string there is a file specification, and the
  // data stay as they are.
  const std::tuple<std::string, std::string, std::string_view, Codes> kCases[] = {
      {"/Filter[/ASCIIHexDecode/FlateDecode]/DecodeParms[null<</Predictor 12/Columns 2>>]", predicted, "abbc", {}},
      // Readers take a predictor that is not defined, or not a number, for none.
      {"/Filter/FlateDecode/DecodeParms<</Predictor(12)>>", Encoded("", "abc", "FlateDecode"), "abc", {}},
      {"/Filter/FlateDecode/DecodeParms<</Predictor 0>>", Encoded("", "abc", "FlateDecode"), "abc", {}},
      {"/Filter/FlateDecode/DecodeParms<</Predictor 3/Columns 2>>", Encoded("", "abc", "FlateDecode"), "abc", {}},
      {"/F/ASCIIHexDecode", "41>", "A", {PDF_W_ABBREV}},
      {"/Filter/AHx", "41>", "A", {PDF_W_ABBREV}},
      {"/F(file)", "41>", "41>", {}},
      {"/Filter/LZWDecode", Encoded("", "abc", "LZW"), "abc", {PDF_W_KEYPROHIB}},
      {"/Filter/Crypt", "abc", "abc", {}},
      // A file in the clear has no crypt filter but Identity, whatever a stream names, as poppler and MuPDF read it;
      // PDF/A forbids naming another.
      {"/Filter/Crypt/DecodeParms<</Name/StdCF>>", "abc", "abc", {PDF_W_KEYPROHIB}},
      {"/Filter[/Crypt/ASCIIHexDecode]/DecodeParms[<</Name/StdCF>>null]", "41>", "A", {PDF_W_KEYPROHIB}},
      {"/Filter/Foo", "abc", "<not readable>", {PDF_E_FILTER}},
      {"/Filter[" + longChain + "]", "abc", "<not readable>", {PDF_E_FILTER}},
      // A codec that cannot start on the data says why; its filter is known.
      {"/Filter/JPXDecode", "abc", "<not readable>", {JPX_ERROR_26}},
      {"/Filter/JBIG2Decode", "abc", "<not readable>", {ZEB_ERROR_JB2}},
      // A filter that cannot start without saying why still reports it.
      {"/Filter/CCITTFaxDecode/DecodeParms<</Columns -5>>", "abc", "<not readable>", {PDF_E_FILTER}},
  };
  for (const auto& [entries, data, decoded, codes] : kCases) {
    const CStreamFile input(entries, data, ePDFA2b);
    // Decoding has to come before the comparison of codes, as it is what makes the filters report.
    EXPECT_EQ(Decoded(input.object), decoded) << entries;
    EXPECT_EQ(input.errors.Codes(), codes) << entries;
  }
}

// When the JPEG encoder cannot take an image, the bytes must survive unencoded and exactly one
// code must tell of it.
TEST(Filters, DataThatCannotBeEncodedIsStoredPlain) {
  for (const std::string_view entries :
       {"<</BitsPerComponent 16/ColorSpace/DeviceRGB>>",
        "<</BitsPerComponent 8/ColorSpace[/DeviceN[/A/B]/DeviceRGB 0 0 R]>>", "<</BitsPerComponent 8>>"}) {
    COutput output;
    const CObjectPtr image = output.file.CreateIndirectObject(ParseValue(entries));
    image.Encode(Bytes("data"), "DCTDecode");
    image.Flush();
    EXPECT_EQ(Decoded(image), "data") << entries;
    EXPECT_EQ(output.errors.Codes(), Codes{PDF_E_FILTER}) << entries;
  }
}

TEST(Filters, NewDataKeepsADictionaryThatWasNotLoaded) {
  CInput input(CStreamFile::Build("/Subtype/Form/Filter/ASCIIHexDecode", "41>"));
  // Encodes without a prior Load, which is why CStreamFile is not used here. Subtype must be kept
  // from the file, while the old filter must go: the new data are plain, and "B" would otherwise
  // be read as a hex digit.
  input.file.GetObject(3).Encode(Bytes("B"));
  EXPECT_EQ(Syntax(input.file.GetObject(3).Resolve()), "<<\n/Subtype /Form\n>>");
}

TEST(Filters, JpegDataIsCheckedForPdfA) {
  const std::string entries = "/Width 8/Height 8/BitsPerComponent 8/ColorSpace/DeviceGray";
  const std::string jpeg = Encoded(entries, std::string(64, 'x'), "DCTDecode");
  // The second case lacks the two bytes of the end marker. The third turns the baseline frame
  // header, FF C0, into FF C9, that of a frame with arithmetic coding.
  const std::pair<std::string, Codes> kCases[] = {
      {jpeg, {}},
      {jpeg.substr(0, jpeg.size() - 2), {PDF_W_DCTSEG}},
      {Replaced(jpeg, "\xFF\xC0", "\xFF\xC9"), {PDF_W_DCTSEG, PDF_E_INVDCT}},
  };
  for (const auto& [data, codes] : kCases) {
    const CStreamFile input(entries + "/Filter/DCTDecode", data, ePDFA1b);
    // Asking for the decoded stream is enough to run the check; none of its bytes are read here.
    EXPECT_TRUE(input.object.GetDecodedStream());
    EXPECT_EQ(input.errors.Codes(), codes);
  }
}

TEST(Filters, Jpeg2000DataCompletesItsImage) {
  // The sv suffix keeps the zero index: as a plain C string the samples would end after the first
  // byte.
  const std::string jpx =
      Encoded("/Width 2/Height 1/BitsPerComponent 8/ColorSpace[/Indexed/DeviceRGB 1(redblu)]", "\1\0"sv, "JPXDecode");
  const CStreamFile input("/Width 2/Height 1/Filter/JPXDecode", jpx, ePDFA1b);
  // Decoding fills in ColorSpace and BitsPerComponent, which the dictionary leaves out, so it
  // precedes their checks. The samples stay indices, to fit the indexed space taken from the data.
  EXPECT_EQ(Decoded(input.object), "\1\0"sv);
  EXPECT_EQ(Syntax(input.object["ColorSpace"]), "[/Indexed /DeviceRGB 1 (redblu)]");
  EXPECT_EQ(input.object["BitsPerComponent"].GetIntegerValue(), 8);
  // PDF/A-1 does not allow JPXDecode, yet the image is decoded and completed all the same.
  EXPECT_EQ(input.errors.Codes(), Codes{PDF_W_KEYPROHIB});
}

// A stencil mask of JPEG 2000 data of one bit is completed with nothing, so that it stays consistent; one of deeper
// data gets their depth, and is not.
TEST(Filters, Jpeg2000DataCompleteAStencilMaskOnlyWithADepthOtherThanOne) {
  for (const int depth : {1, 8}) {
    SCOPED_TRACE(depth);
    const std::string entries = "/Width 8/Height 1/ColorSpace/DeviceGray/BitsPerComponent " + std::to_string(depth);
    // Eight pixels either way: the bits of one byte, or eight bytes.
    const std::string samples = depth == 1 ? "\xA5" : "abcdefgh";
    const std::string jpx = Encoded(entries, samples, "JPXDecode");
    const CStreamFile input("/Width 8/Height 1/ImageMask true/Filter/JPXDecode", jpx, ePDFA2b);
    EXPECT_EQ(Decoded(input.object), samples);
    EXPECT_TRUE(input.object["ColorSpace"].IsNull());
    EXPECT_EQ(input.object["BitsPerComponent"].IsNull(), depth == 1);
  }
}

// Palette data under an image's own colour space give the colours of the palette, as readers show them, unless that
// space is an indexed one, whose table the indices then take.
TEST(Filters, Jpeg2000PaletteDataUnderTheImagesOwnSpaceGiveColours) {
  const std::string jpx =
      Encoded("/Width 2/Height 1/BitsPerComponent 8/ColorSpace[/Indexed/DeviceRGB 1(redblu)]", "\1\0"sv, "JPXDecode");
  // The table holds "red" at index 0 and "blu" at index 1, so the indices 1 and 0 give "blured".
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {"/ColorSpace/DeviceRGB", "blured"},
      {"/ColorSpace[/Indexed/DeviceRGB 1(abcdef)]", "\1\0"sv},
  };
  for (const auto& [space, samples] : kCases) {
    const CStreamFile input("/Width 2/Height 1/BitsPerComponent 8/Filter/JPXDecode"s.append(space), jpx, ePDFA2b);
    EXPECT_EQ(Decoded(input.object), samples);
  }
}

// The Lab space of CIELab data has the ranges that the samples stand for, those of the data or the defaults.
TEST(Filters, Jpeg2000LabDataCompleteTheirImageWithTheirRanges) {
  const std::string entries = "/Width 2/Height 1/BitsPerComponent 8";
  const std::string given = Encoded(
      entries + "/ColorSpace[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-100 155 -55 200]>>]", "abcdef"sv, "JPXDecode");
  // Without its parameters the colour box is 28 bytes shorter, and so is the header box.
  std::string defaults = given;
  const size_t colr = defaults.find("colr");
  // Without this stop, npos + 4 + 7 would wrap round to 10 and the erase would cut unrelated
  // bytes.
  ASSERT_NE(colr, std::string::npos);
  // After the four letters of the type come method, precedence and approximation, one byte each,
  // and a colour space number of four; the seven 4-byte parameters behind them are what goes.
  defaults.erase(colr + 4 + 7, 28);
  // A box length is big-endian and stands right before the type, so this is its low byte: 8 + 7 +
  // 28 = 43 becomes 15. The subtraction does not borrow, so the byte must be at least 28. With a
  // stale length in either box, the boxes that follow would be looked for in the wrong place.
  defaults[colr - 1] = static_cast<char>(defaults[colr - 1] - 28);
  const size_t header = defaults.find("jp2h");
  defaults[header - 1] = static_cast<char>(defaults[header - 1] - 28);
  // The default ranges follow from 8-bit samples: a spans 170 with its zero at 128, from -128 *
  // 170 / 255 = -85.33 to 127 * 170 / 255 = 84.67; b spans 200 with its zero at 96, from -75.29 to
  // 124.71. The white point changes as well, since it is among the parameters removed.
  const std::pair<const std::string&, std::string> kCases[] = {
      {given, "[/Lab <<\n/WhitePoint [0.9505 1 1.089]\n/Range [-100 155 -55 200]\n>>]"},
      {defaults,
       "[/Lab <<\n/WhitePoint [0.9642 1 0.8249]\n/Range [-85.3333333333 84.6666666667 -75.2941176471 "
       "124.705882353]\n>>]"},
  };
  for (const auto& [data, space] : kCases) {
    const CStreamFile input(entries + "/Filter/JPXDecode", data, ePDFA2b);
    EXPECT_EQ(Decoded(input.object), "abcdef");
    EXPECT_EQ(Syntax(input.object["ColorSpace"]), space);
  }
}

// Of several CIELab specifications, the one that holds gives the ranges, its own or the defaults, as where it stands
// alone.
TEST(Filters, Jpeg2000LabDataTakeTheRangesOfTheSpecificationThatHolds) {
  const std::string entries = "/Width 2/Height 1/BitsPerComponent 8";
  const std::string jpx = Encoded(entries + "/ColorSpace[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-100 155 -55 200]>>]",
                                  "abcdef"sv, "JPXDecode");
  const std::string other = ColorSpecificationOf(Encoded(
      entries + "/ColorSpace[/Lab<</WhitePoint[0.9642 1 0.8249]/Range[-20 20 -30 30]>>]", "abcdef"sv, "JPXDecode"));
  const std::string given = ColorSpecificationOf(jpx);
  // Seven bytes end after the colour space number, which leaves the ranges out.
  const std::string defaults = given.substr(0, 7);
  // Precedence and approximation of a specification.
  const auto marked = [](std::string content, char precedence, char approximation) {
    // Byte 0 is the method and stays. The content is taken by value, so given, other and defaults
    // remain unmarked for the other cases.
    return content.replace(1, 2, {precedence, approximation});
  };
  // An approximation of 1 marks a specification as accurate, and this wins wherever it stands in
  // the file; with none accurate, the higher precedence decides. The last member is the one
  // expected to hold.
  const struct {
    std::string name;
    std::initializer_list<std::string> contents;
    std::string held;
  } kCases[] = {
      {"the second accurate", {given, marked(other, 0, 1)}, other},
      {"the first accurate", {marked(other, 0, 1), given}, other},
      {"the second accurate and without ranges", {given, marked(defaults, 0, 1)}, defaults},
      {"the first accurate and without ranges", {marked(defaults, 0, 1), given}, defaults},
      {"none accurate, the second first in precedence", {given, marked(other, 1, 0)}, other},
  };
  for (const auto& [name, contents, held] : kCases) {
    const CStreamFile several(entries + "/Filter/JPXDecode", WithColorSpecifications(jpx, contents), ePDFA2b);
    // The expected colour space comes from the same data with just the specification that holds,
    // so no ranges need to be spelled out here.
    const CStreamFile alone(entries + "/Filter/JPXDecode", WithColorSpecifications(jpx, {held}), ePDFA2b);
    EXPECT_EQ(Decoded(several.object), "abcdef") << name;
    EXPECT_EQ(Decoded(alone.object), "abcdef") << name;
    EXPECT_EQ(Syntax(several.object["ColorSpace"]), Syntax(alone.object["ColorSpace"])) << name;
  }
}

// The samples of palette data in CIELab index colours of the Lab space that the palette's encoding gives.
TEST(Filters, Jpeg2000LabPaletteDataCompleteTheirImageWithAnIndexedLabSpace) {
  const std::string entries = "/Width 2/Height 1/BitsPerComponent 8";
  const std::string lab = "[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-100 155 -55 200]>>]";
  // The 1 is the highest index, so the table has two Lab entries of three bytes, "abc" and "def".
  const std::string jpx = Encoded(entries + "/ColorSpace[/Indexed" + lab + "1(abcdef)]", "\1\0"sv, "JPXDecode");
  const CStreamFile input(entries + "/Filter/JPXDecode", jpx, ePDFA2b);
  EXPECT_EQ(Decoded(input.object), "\1\0"sv);
  EXPECT_EQ(Syntax(input.object["ColorSpace"]),
            "[/Indexed [/Lab <<\n/WhitePoint [0.9505 1 1.089]\n/Range [-100 155 -55 200]\n>>] 1 (abcdef)]");
}

TEST(Filters, Jpeg2000DataForPdfA2IsAFileWithOneDepth) {
  const std::string entries = "/Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceRGB";
  const std::string file = Encoded(entries, "abcdef"sv, "JPXDecode");
  // Cuts off the boxes by starting at the first two markers of the codestream, which leaves valid
  // image data without a file around them.
  const std::string bare = file.substr(file.find("\xFF\x4F\xFF\x51"));
  // Height, width and component count take ten bytes after the four letters of the type, so offset
  // 14 is the depth. 0xFF there says that the components have depths of their own. The copy keeps
  // file intact for the first case.
  const std::string eachItsDepth = std::string(file).replace(file.find("ihdr") + 14, 1, "\xFF");
  const std::pair<const std::string&, Codes> kCases[] = {
      {file, {}},
      {bare, {PDF_W_JPXINVALID}},
      {eachItsDepth, {PDF_W_JPXCLRBD}},
  };
  for (const auto& [data, codes] : kCases) {
    const CStreamFile input(entries + "/Filter/JPXDecode", data, ePDFA2b);
    EXPECT_EQ(Decoded(input.object), "abcdef");
    EXPECT_EQ(input.errors.Codes(), codes);
  }
}

TEST(Filters, AnImageThatIsItsOwnProfileOrGlobalsEnds) {
  const CStreamFile globals("/F/JBIG2Decode/DP<</JBIG2Globals 3 0 R>>", "x");
  // The result does not matter: the call has to return, although the globals it needs are the
  // stream being decoded.
  globals.object.GetDecodedStream();
  // Looks for one code among possibly several.
  EXPECT_THAT(globals.errors.Codes(), testing::Contains(PDF_E_VALPROHIB));

  const std::string entries = "/Width 1/Height 1/BitsPerComponent 8/N 1/ColorSpace[/ICCBased 3 0 R]";
  // Encoded with DeviceGray, so that the reference to itself comes into play when the image is
  // read, not when its data are made.
  const std::string jpeg = Encoded("/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray", "\x80", "DCTDecode");
  EXPECT_EQ(Decoded(CStreamFile(entries + "/Filter/DCTDecode", jpeg).object), "\x80");
}

}  // namespace
}  // namespace PDF
