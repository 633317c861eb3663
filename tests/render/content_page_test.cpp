// SPDX-License-Identifier: Apache-2.0
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <functional>
#include <string_view>
#include <utility>

#include "fonts/programs/type1_program.h"
#include "fonts/programs/type1c_program.h"
#include "pdf/content/content_fixture.h"
#include "render/page_raster.h"
#include "streams/memory_stream.h"
#include "support/command.h"
#include "support/files.h"

namespace PDF {
namespace {

// Draws one page, counted from 1, with both renderers at 144 dpi, two pixels to a point, and lets
// the block comparison decide. The name labels the failure and becomes part of two file names, so
// it must be unique among the calls and hold no slash.
void ExpectCloseToPoppler(const std::string& bytes, int page, const std::string& name) {
  COpenDocument document(bytes);
  const Support::PageImage ours = RenderPage(document, page, 144);
  const Support::PageImage theirs = RenderWithPopplerAt144(bytes, page);
  const CBlockComparison comparison = CompareBlocks(ours, theirs);
  EXPECT_TRUE(comparison.IsClose()) << name << ": mean " << comparison.meanDifference << ", above 48 "
                                    << comparison.shareAbove48 * 100 << " %, sizes " << ours.width << "x" << ours.height
                                    << " and " << theirs.width << "x" << theirs.height;
  // The images are kept only for a page that fails, for a look at both side by side. A later
  // failure under the same name overwrites them.
  if (!comparison.IsClose()) {
    WritePpm(ours, "/tmp/render-" + name + "-ours.ppm");
    WritePpm(theirs, "/tmp/render-" + name + "-poppler.ppm");
  }
}

// Takes int so that values from 128 to 255 can be written in braces without a narrowing error
// where char is signed. Zero bytes are kept, because each value is appended by itself and no C
// string is involved.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// A gradient of width x height samples of `components` bytes.
std::string Gradient(int width, int height, int components) {
  std::string bytes;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The components run 80 apart and each row adds 3, so channels and rows can be told from
      // each other. The sum wraps at 256: for width 300, x 150, y 10 and component 2 it is 127 +
      // 160 + 30 = 317, which is stored as 61.
      for (int c = 0; c < components; ++c) bytes.push_back(static_cast<char>((x * 255 / width + c * 80 + y * 3) % 256));
    }
  }
  return bytes;
}

// The result has no brackets around it and is joined without a space, so `rest` must begin with
// the slash of its first key: directly before it stands the last digit of the height.
std::string ImageEntries(int width, int height, std::string_view rest) {
  return "/Type/XObject/Subtype/Image/Width " + std::to_string(width) + "/Height " + std::to_string(height) +
         std::string(rest);
}

// JPEG 2000 data by OpenJPEG of a gray image of 64 x 64 pixels, the left half black and the right half white: with an
// opacity channel that makes all of it transparent, or at 16 bits.
enum class TJpx { Opacity, SixteenBits };
std::string GrayJpx(TJpx kind) {
  constexpr int kSide = 64;
  const Support::CTempDir dir;
  std::string samples;
  for (int y = 0; y < kSide; ++y) {
    // Each pixel is two equal bytes, which can be read in two ways: as a gray and an alpha sample
    // of 8 bits, or as one 16-bit sample of 0x0000 or 0xFFFF. Being equal, the bytes give the same
    // sample in either byte order.
    for (int x = 0; x < kSide; ++x) samples += {x < kSide / 2 ? '\0' : '\xff', x < kSide / 2 ? '\0' : '\xff'};
  }
  if (kind == TJpx::Opacity) {
    // The odd bytes are the alpha samples here. With all of them at 0, a renderer that applied the
    // channel would show nothing of the image, so a wrong use of it cannot go unnoticed.
    for (size_t i = 1; i < samples.size(); i += 2) samples[i] = 0;
    Support::OutputOf("pamtopng > " + dir.Path("in.png"),
                      "P7\nWIDTH 64\nHEIGHT 64\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n" + samples);
  } else {
    // A maximum above 255 makes PGM store two bytes to a sample, so the same buffer still
    // describes 64 x 64 pixels.
    dir.Write("in.pgm", "P5\n64 64\n65535\n" + samples);
  }
  Support::OutputOf("opj_compress -i " + dir.Path(kind == TJpx::Opacity ? "in.png" : "in.pgm") + " -o " +
                    dir.Path("out.jp2"));
  return dir.Read("out.jp2");
}

// Images and their masks, each as a small page compared with poppler.
TEST(PageRendering, MatchesPopplerOnImages) {
  // The resources are a function and not a string because their streams must be added to the
  // builder of the very document that refers to them, and that builder exists only once the case
  // runs.
  struct TCase {
    std::string_view name;
    std::string content;
    std::function<std::string(CPdfBuilder&)> resources;
  };
  const auto one = [](const std::string& entries, const std::string& data, const std::string& extra = {}) {
    // The capture by value copies the strings behind the references. The arguments are temporaries
    // of the table below and are gone by the time the function is called.
    return [=](CPdfBuilder& pdf) { return "/XObject<</Im " + pdf.AddStream(entries, data) + extra + ">>"; };
  };
  // An image whose mask, under the key given (SMask or Mask), is a stream of its own.
  const auto masked = [](const std::string& maskEntries, const std::string& maskData, const std::string& key,
                         const std::string& entries, const std::string& data) {
    return [=](CPdfBuilder& pdf) {
      // The mask goes in first, since the dictionary of the image has to contain the reference
      // that AddStream returns for it.
      const std::string mask = pdf.AddStream(maskEntries, maskData);
      return "/XObject<</Im " + pdf.AddStream(entries + "/" + key + " " + mask, data) + ">>";
    };
  };
  // Where a case has a mask, a rectangle painted first lies under the lower half of the image and
  // shows where the mask lets it through. In "indexed" the samples are 0 1 2 3 and 2 1 0 5, so 3
  // and 5 lie beyond the last index, 2. In "matte" the second pixel, 128 128 255 under a mask of
  // 128, comes back as nearly 0 0 255. In "decode-indexed" 0x1B holds 0 1 2 3, which Decode turns
  // into 3 2 1 0: yellow, blue, green, red.
  const TCase cases[] = {
      {"rgb", "q 160 0 0 120 20 40 cm /Im Do Q",
       one(ImageEntries(2, 2, "/ColorSpace/DeviceRGB/BitsPerComponent 8"),
           Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}))},
      {"shrunk", "q 60 0 0 50 20 20 cm /Im Do Q q 0.5 0.5 -0.5 0.5 140 60 cm 100 0 0 100 0 0 cm /Im Do Q",
       one(ImageEntries(300, 250, "/ColorSpace/DeviceRGB/BitsPerComponent 8"), Gradient(300, 250, 3))},
      {"gray-depths", "q 80 0 0 80 10 10 cm /Im Do Q q 80 0 0 80 110 110 cm /Im2 Do Q",
       [](CPdfBuilder& pdf) {
         // At 2 bits 0x1B is 0 1 2 3, from black to white, and 0xE4 is the reverse. At 1 bit each
         // row of three samples is padded to a whole byte: 0xA0 is 101 and 0x40 is 010, and with
         // the inverted Decode the ones are black, which gives a checkerboard with black corners.
         return "/XObject<</Im " +
                pdf.AddStream(ImageEntries(4, 2, "/ColorSpace/DeviceGray/BitsPerComponent 2"), Bytes({0x1B, 0xE4})) +
                "/Im2 " +
                pdf.AddStream(ImageEntries(3, 3, "/ColorSpace/DeviceGray/BitsPerComponent 1/Decode[1 0]"),
                              Bytes({0xA0, 0x40, 0xA0})) +
                ">>";
       }},
      {"indexed", "q 120 0 0 120 40 40 cm /Im Do Q",
       one(ImageEntries(4, 2, "/ColorSpace[/Indexed/DeviceRGB 2<FF0000 00FF00 0000FF>]/BitsPerComponent 4"),
           Bytes({0x01, 0x23, 0x21, 0x05}))},
      {"stencil", "0 0.5 1 rg q 150 0 0 150 25 25 cm /Im Do Q 1 0 0 rg q 50 0 0 50 10 140 cm /Im2 Do Q",
       [](CPdfBuilder& pdf) {
         // In a stencil a 0 bit paints, so the row 0x00 is painted from end to end and 0x7E only
         // at its two ends. Decode[1 0] turns this round for the second one: 0x40 paints the upper
         // right quarter and 0x80 the lower left.
         return "/XObject<</Im " +
                pdf.AddStream(ImageEntries(8, 8, "/ImageMask true"),
                              Bytes({0x00, 0x7E, 0x42, 0x5A, 0x5A, 0x42, 0x7E, 0x00})) +
                "/Im2 " + pdf.AddStream(ImageEntries(2, 2, "/ImageMask true/Decode[1 0]"), Bytes({0x40, 0x80})) + ">>";
       }},
      {"soft-mask", "0 0 1 rg 0 0 200 100 re f q 160 0 0 160 20 20 cm /Im Do Q",
       masked(ImageEntries(16, 16, "/ColorSpace/DeviceGray/BitsPerComponent 8"), Gradient(16, 16, 1), "SMask",
              ImageEntries(2, 1, "/ColorSpace/DeviceRGB/BitsPerComponent 8"), Bytes({255, 0, 0, 0, 200, 0}))},
      {"stencil-mask", "0 1 0 rg 0 0 200 100 re f q 160 0 0 160 20 20 cm /Im Do Q",
       masked(ImageEntries(4, 4, "/ImageMask true"), Bytes({0x90, 0x60, 0x60, 0x90}), "Mask",
              ImageEntries(1, 1, "/ColorSpace/DeviceRGB/BitsPerComponent 8"), Bytes({200, 0, 100}))},
      // Colours premultiplied with a white matte come out as they were; a Mask of 4 bits acts as a soft mask.
      {"matte", "0 0 0 rg 0 0 200 100 re f q 160 0 0 160 20 20 cm /Im Do Q",
       masked(ImageEntries(2, 1, "/ColorSpace/DeviceGray/BitsPerComponent 8/Matte[1 1 1]"), Bytes({255, 128}), "SMask",
              ImageEntries(2, 1, "/ColorSpace/DeviceRGB/BitsPerComponent 8"), Bytes({255, 0, 0, 128, 128, 255}))},
      {"mask-of-4-bits", "0 0 1 rg 0 0 200 100 re f q 160 0 0 160 20 20 cm /Im Do Q",
       masked(ImageEntries(4, 1, "/ColorSpace/DeviceGray/BitsPerComponent 4"), Bytes({0x0F, 0x8F}), "Mask",
              ImageEntries(1, 1, "/ColorSpace/DeviceRGB/BitsPerComponent 8"), Bytes({255, 200, 0}))},
      {"color-key", "0 0 0 rg 0 0 200 100 re f q 160 0 0 160 20 20 cm /Im Do Q",
       one(ImageEntries(4, 1, "/ColorSpace/DeviceGray/BitsPerComponent 8/Mask[0 10]"), Bytes({0, 5, 128, 255}))},
      // Decode arrays that do not just invert every component, and a colour key, which judges samples before Decode.
      {"decode-mixed", "q 160 0 0 120 20 40 cm /Im Do Q",
       one(ImageEntries(2, 2, "/ColorSpace/DeviceRGB/BitsPerComponent 8/Decode[1 0 0 1 0 1]"),
           Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}))},
      {"decode-range", "q 160 0 0 120 20 40 cm /Im Do Q",
       one(ImageEntries(4, 1, "/ColorSpace/DeviceGray/BitsPerComponent 8/Decode[0.2 0.6]"), Bytes({0, 85, 170, 255}))},
      {"decode-indexed", "q 160 0 0 120 20 40 cm /Im Do Q",
       one(ImageEntries(4, 1,
                        "/ColorSpace[/Indexed/DeviceRGB 3<FF0000 00FF00 0000FF FFFF00>]/BitsPerComponent 2"
                        "/Decode[3 0]"),
           Bytes({0x1B}))},
      {"color-key-decode", "0 0 0 rg 0 0 200 100 re f q 160 0 0 160 20 20 cm /Im Do Q",
       one(ImageEntries(4, 1, "/ColorSpace/DeviceGray/BitsPerComponent 8/Decode[1 0]/Mask[0 10]"),
           Bytes({0, 5, 128, 255}))},
      {"separation", "q 160 0 0 100 20 50 cm /Im Do Q",
       one(ImageEntries(3, 1,
                        "/BitsPerComponent 8/ColorSpace[/Separation/Spot/DeviceRGB<</FunctionType 2/Domain[0 1]"
                        "/C0[1 1 1]/C1[0 0.5 1]/N 1>>]"),
           Bytes({0, 128, 255}))},
      // Without SMaskInData the opacity channel of JPEG 2000 data is not part of the samples; the data's depth holds
      // whatever BitsPerComponent says.
      {"jpx-unused-opacity", "q 160 0 0 160 20 20 cm /Im Do Q",
       one(ImageEntries(64, 64, "/ColorSpace/DeviceGray/BitsPerComponent 8/Filter/JPXDecode"), GrayJpx(TJpx::Opacity))},
      {"jpx-own-depth", "q 160 0 0 160 20 20 cm /Im Do Q",
       one(ImageEntries(64, 64, "/ColorSpace/DeviceGray/BitsPerComponent 8/Filter/JPXDecode"),
           GrayJpx(TJpx::SixteenBits))},
      {"inline",
       "q 100 0 0 100 50 50 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID " +
           Bytes({0, 0, 255, 255, 0, 0, 0, 255, 0, 128, 128, 128}) + " EI Q",
       [](CPdfBuilder&) { return std::string(); }},
  };
  for (const TCase& row : cases) {
    CPdfBuilder pdf;
    // This must come before AddPage: it adds the streams to the builder and returns the text by
    // which the page refers to them.
    const std::string resources = row.resources(pdf);
    pdf.AddPage(row.content, resources);
    ExpectCloseToPoppler(pdf.Build(), 1, std::string(row.name));
  }
}

// The entries follow the name /Form directly, so they must begin with a slash, and they have to
// supply the BBox that every form needs. The result is the reference to the new stream, ready to
// be put into a resource dictionary.
std::string Form(CPdfBuilder& pdf, std::string_view entries, std::string_view content) {
  return pdf.AddStream("/Type/XObject/Subtype/Form" + std::string(entries), content);
}

// Forms, transparency groups and soft masks.
TEST(PageRendering, MatchesPopplerOnGroupsAndSoftMasks) {
  struct TCase {
    std::string_view name;
    std::string_view content;
    std::function<std::string(CPdfBuilder&)> resources;
  };
  // The function returned keeps only views of its arguments, which must therefore outlive it, as
  // the string literals in the table do. A std::string built for the call would be gone before the
  // case runs.
  const auto groupOf = [](std::string_view groupEntries, std::string_view gs) {
    return [=](CPdfBuilder& pdf) {
      // The red and the blue square overlap from 80 to 120 in both directions. That corner tells a
      // group from loose objects: with /ca 0.5 on the whole group the blue hides the red there,
      // while applying it to each square would mix the two.
      const std::string form = Form(pdf, "/BBox[0 0 200 200]/Group<</S/Transparency" + std::string(groupEntries) + ">>",
                                    "1 0 0 rg 20 20 100 100 re f 0 0 1 rg 80 80 100 100 re f");
      return "/XObject<</Fm " + form + ">>/ExtGState<</G0<<" + std::string(gs) + ">>>>";
    };
  };
  // As with groupOf, the arguments must outlive the function returned. The default group is a box
  // 20 points in from each side of the 200 x 200 area that the cases fill, so they also show what
  // the mask does beyond the box of its group.
  const auto softMask = [](std::string_view maskEntries, std::string_view groupContent,
                           std::string_view groupEntries =
                               "/BBox[20 20 180 180]/Group<</S/Transparency/CS/DeviceRGB>>") {
    return [=](CPdfBuilder& pdf) {
      const std::string group = Form(pdf, groupEntries, groupContent);
      return "/ExtGState<</G0<</SMask<<" + std::string(maskEntries) + "/G " + group + ">>>>>>";
    };
  };
  // With luminosity, white in the group lets the paint through and black holds it back: 0.5 g
  // gives half the red on the right side. A white backdrop in BC turns the unpainted part of the
  // box into full paint. With /S/Alpha the colours do not count, so both bands of that group act
  // alike, at 0.4. The transfer function computes 1 - x, so there the white square is what stays
  // empty.
  const TCase cases[] = {
      {"form", "0 1 0 rg 0 0 200 200 re f /Fm Do 2 0 0 2 -100 -100 cm /Fm Do",
       [](CPdfBuilder& pdf) {
         // The BBox clips the larger fill, and the Matrix takes it from 60..140 to 80..120, as 0.5
         // * 60 + 50 = 80. Under the second matrix of the page the same form covers 60..140, as 2
         // * 80 - 100 = 60.
         return "/XObject<</Fm " +
                Form(pdf, "/BBox[60 60 140 140]/Matrix[0.5 0 0 0.5 50 50]", "0 0 1 rg 0 0 200 200 re f") + ">>";
       }},
      {"nested-forms", "/Outer Do",
       [](CPdfBuilder& pdf) {
         // The inner form is added first, as the outer one names it in its own Resources. The page
         // knows only /Outer, so /In is found only if names are looked up in the form that is
         // being drawn. The BBox cuts the red square to 50 points at each of its two places.
         const std::string inner = Form(pdf, "/BBox[0 0 50 50]", "1 0 0 rg 0 0 100 100 re f");
         const std::string outer = Form(pdf, "/BBox[0 0 200 200]/Resources<</XObject<</In " + inner + ">>>>",
                                        "0 0 1 rg 10 10 180 20 re f /In Do 1 0 0 1 100 100 cm /In Do");
         return "/XObject<</Outer " + outer + ">>";
       }},
      {"group-alpha", "0 0 0 rg 0 90 200 20 re f /G0 gs /Fm Do", groupOf("", "/ca 0.5")},
      {"group-isolated-knockout", "0 1 0 rg 0 90 200 20 re f /G0 gs /Fm Do", groupOf("/I true/K true", "/ca 0.6")},
      {"group-multiply", "1 1 0 rg 0 60 200 80 re f /G0 gs /Fm Do", groupOf("", "/BM/Multiply")},
      {"soft-mask-luminosity", "/G0 gs 1 0 0 rg 0 0 200 200 re f",
       softMask("/S/Luminosity", "1 g 20 20 80 160 re f 0.5 g 100 20 80 160 re f")},
      {"soft-mask-backdrop", "/G0 gs 0 0 1 rg 0 0 200 200 re f",
       softMask("/S/Luminosity/BC[1 1 1]", "0 g 40 40 120 120 re f")},
      {"soft-mask-alpha", "/G0 gs 0 0.5 0 rg 0 0 200 200 re f",
       softMask("/S/Alpha", "/A gs 0 g 20 20 160 80 re f 0.5 0 0 rg 20 110 160 60 re f",
                "/BBox[0 0 200 200]/Group<</S/Transparency>>/Resources<</ExtGState<</A<</ca 0.4>>>>>>")},
      // The group covers the page: outside its box the renderers disagree on the transfer function.
      {"soft-mask-transfer", "/G0 gs 0 0 0 rg 0 0 200 200 re f",
       softMask("/S/Luminosity/TR<</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1>>", "1 g 60 60 80 80 re f",
                "/BBox[0 0 200 200]/Group<</S/Transparency/CS/DeviceRGB>>")},
  };
  for (const TCase& row : cases) {
    CPdfBuilder pdf;
    const std::string resources = row.resources(pdf);
    pdf.AddPage(row.content, resources);
    ExpectCloseToPoppler(pdf.Build(), 1, std::string(row.name));
  }
}

// What a test needs of an installed font file: its bytes, and advances and glyphs by FreeType.
class CFontFileFacts {
 public:
  explicit CFontFileFacts(const std::string& path) : m_bytes(Support::ReadFile(path)) {
    FT_Init_FreeType(&m_library);
    FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte*>(m_bytes.data()),
                       static_cast<FT_Long>(m_bytes.size()), 0, &m_face);
  }
  // The face goes first: FT_Done_FreeType also destroys the faces that still belong to the
  // library, so in the other order the face would be released twice.
  ~CFontFileFacts() {
    FT_Done_Face(m_face);
    FT_Done_FreeType(m_library);
  }

  const std::string& GetBytes() const { return m_bytes; }
  // The cast keeps a byte above 127 from becoming a negative number and then a huge character
  // code. The result is 0, the glyph for missing characters, if the face does not have the
  // character.
  unsigned GlyphOf(char character) const { return FT_Get_Char_Index(m_face, static_cast<unsigned char>(character)); }
  // In thousandths of an em.
  int AdvanceOf(unsigned glyph) const {
    // Without scaling the advance is in font units, and no size has to be set on the face. In an
    // em of 2048 units, 1401 becomes 1401 * 1000 / 2048 = 684, with the fraction cut off. Each
    // call replaces the glyph held in the face's slot.
    FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE);
    return static_cast<int>(m_face->glyph->advance.x * 1000 / m_face->units_per_EM);
  }
  // The text as glyph indices in two-byte hexadecimal, and a W array of just those glyphs.
  std::pair<std::string, std::string> IdentityRun(std::string_view text) const {
    std::string hexText;
    std::string widths = "[";
    for (const char c : text) {
      const unsigned glyph = GlyphOf(c);
      // Room for four digits and the terminator. That is enough for the 16-bit glyph numbers that
      // two-byte codes can express.
      char hex[5];
      std::snprintf(hex, sizeof hex, "%04X", glyph);
      hexText += hex;
      // Each glyph gets an entry of its own, such as "36[684] " for a glyph whose code is written
      // 0024. A letter that occurs twice in the text gets the same entry twice, with the same
      // width.
      widths += std::to_string(glyph) + "[" + std::to_string(AdvanceOf(glyph)) + "] ";
    }
    return {hexText, widths + "]"};
  }
  // The Widths array of codes 32 to 126.
  std::string Widths() const {
    std::string widths = "[";
    // This gives 95 numbers, which must match the count from FirstChar to LastChar in the font
    // that uses them. The fonts here use codes 32 to 126, or 33 to 127 where every code is moved
    // up by one.
    for (char c = 32; c < 127; ++c) widths += std::to_string(AdvanceOf(GlyphOf(c))) + " ";
    return widths + "]";
  }

 private:
  // FreeType reads the face out of this buffer and does not copy it, so the bytes must stay in
  // place and unchanged until the destructor has released the face.
  std::string m_bytes;
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

// The text of a Type 1 program from a PFB file, as a FontFile stream holds it: the clear and the encrypted part.
std::string FontFileOfPfb(const std::string& pfb, size_t& clearLength, size_t& encryptedLength) {
  std::string parts[2];
  // A PFB file is a row of segments with a header of six bytes: a marker, the kind, and the length
  // with its lowest byte first, so 10 02 00 00 in hexadecimal is 528. Kind 3 marks the end and has
  // no length, which is why it is tested before the header is read.
  for (size_t at = 0; at + 6 <= pfb.size() && static_cast<uint8_t>(pfb[at + 1]) != 3;) {
    const auto byte = [&](size_t i) { return static_cast<size_t>(static_cast<uint8_t>(pfb[at + i])); };
    const size_t length = byte(2) | byte(3) << 8 | byte(4) << 16 | byte(5) << 24;
    const int kind = static_cast<int>(byte(1));
    // Kind 1 is clear text and kind 2 is binary. Segments of one kind are joined in the order of
    // the file, without their headers, which have no place in a FontFile stream.
    if (kind == 1 || kind == 2) parts[kind - 1] += pfb.substr(at + 6, length);
    at += 6 + length;
  }
  // The caller needs both lengths for Length1 and Length2, by which a reader finds where the
  // encrypted part begins and ends.
  clearLength = parts[0].size();
  encryptedLength = parts[1].size();
  return parts[0] + parts[1];
}

// Every font gets the same metrics, and only its name and program differ. The file entry must use
// the key that fits the program: FontFile for Type 1, FontFile2 for TrueType and FontFile3 for
// CFF. The flag 32 declares the font non-symbolic.
std::string Descriptor(CPdfBuilder& pdf, std::string_view name, std::string_view fileEntry) {
  return pdf.Add("<</Type/FontDescriptor/FontName/" + std::string(name) +
                 "/Flags 32/FontBBox[-200 -250 1200 950]/ItalicAngle 0/Ascent 900/Descent -250/CapHeight 700/StemV "
                 "80" +
                 std::string(fileEntry) + ">>");
}

// Shared by the simple fonts, which must therefore be called /F and cover the codes 32 to 126. In
// the TJ array a negative number widens the gap and a positive one narrows it: at 14 points, -500
// moves the next word 7 points to the right and 300 moves it 4.2 to the left. The last letter, at
// 130 points, tests a glyph far larger than the others.
constexpr std::string_view kFontShowing =
    "BT /F 14 Tf 20 170 Td (Hamburgefonstiv 0123) Tj 0 -24 Td 0 0 0.6 rg 2 Tc (Spaced out) Tj 0 Tc "
    "0 -24 Td [(Kerned) -500 (by) 300 (TJ)] TJ ET "
    "BT /F 40 Tf 0.9 0.3 -0.3 0.9 30 20 Tm 1 0 0 rg 1 Tr 0 0 1 RG (Ag) Tj 0 Tr 2 Tr (!) Tj ET "
    "BT 0 0.4 0 rg /F 130 Tf 110 10 Td (e) Tj ET";

// Text in embedded fonts of each program format, at several sizes, turned, stroked and spaced.
TEST(PageRendering, MatchesPopplerOnEmbeddedFonts) {
  const CFontFileFacts dejaVu("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  const std::string nimbusPath = "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb";
  const CFontFileFacts nimbus(nimbusPath);
  {
    CPdfBuilder pdf;
    const std::string file = pdf.AddStream("", dejaVu.GetBytes());
    const std::string font = pdf.Add(
        "<</Type/Font/Subtype/TrueType/BaseFont/DejaVuSans/FirstChar 32/LastChar 126/Widths" + dejaVu.Widths() +
        "/Encoding/WinAnsiEncoding/FontDescriptor " + Descriptor(pdf, "DejaVuSans", "/FontFile2 " + file) + ">>");
    pdf.AddPage(kFontShowing, "/Font<</F " + font + ">>");
    ExpectCloseToPoppler(pdf.Build(), 1, "truetype");
  }
  {
    size_t clear = 0;
    size_t encrypted = 0;
    const std::string program = FontFileOfPfb(Support::ReadFile(nimbusPath), clear, encrypted);
    CPdfBuilder pdf;
    const std::string file = pdf.AddStream(
        "/Length1 " + std::to_string(clear) + "/Length2 " + std::to_string(encrypted) + "/Length3 0", program);
    // The font has no Encoding entry, so the codes are looked up in the encoding that the Type 1
    // program brings along.
    const std::string font = pdf.Add(
        "<</Type/Font/Subtype/Type1/BaseFont/NimbusSans-Regular/FirstChar 32/LastChar "
        "126/Widths" +
        nimbus.Widths() + "/FontDescriptor " + Descriptor(pdf, "NimbusSans-Regular", "/FontFile " + file) + ">>");
    pdf.AddPage(kFontShowing, "/Font<</F " + font + ">>");
    ExpectCloseToPoppler(pdf.Build(), 1, "type1");
  }
  {
    // Identity-H over the glyphs of the TrueType program: the strings are glyph indices.
    const auto [text, widths] = dejaVu.IdentityRun("Composite text, 2 bytes");
    CPdfBuilder pdf;
    const std::string file = pdf.AddStream("", dejaVu.GetBytes());
    const std::string descendant = pdf.Add(
        "<</Type/Font/Subtype/CIDFontType2/BaseFont/DejaVuSans/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
        "/Supplement 0>>/CIDToGIDMap/Identity/DW 1000/W" +
        widths + "/FontDescriptor " + Descriptor(pdf, "DejaVuSans", "/FontFile2 " + file) + ">>");
    const std::string font = pdf.Add(
        "<</Type/Font/Subtype/Type0/BaseFont/DejaVuSans/Encoding/Identity-H"
        "/DescendantFonts[" +
        descendant + "]>>");
    // Both Type0 fonts share one descendant and differ only in the writing direction. As the
    // descendant gives no vertical metrics, the default applies, and each glyph moves the text
    // down by one em, which is 12 points for the /V line.
    const std::string vertical = pdf.Add(
        "<</Type/Font/Subtype/Type0/BaseFont/DejaVuSans/Encoding/Identity-V"
        "/DescendantFonts[" +
        descendant + "]>>");
    pdf.AddPage("BT /F 16 Tf 10 150 Td <" + text + "> Tj 0 -40 Td 0.5 0 0 rg /F 24 Tf <" + text +
                    "> Tj ET BT /V 12 Tf 180 190 Td <" + text + "> Tj ET",
                "/Font<</F " + font + "/V " + vertical + ">>");
    ExpectCloseToPoppler(pdf.Build(), 1, "type0");
  }
  {
    // A CID-keyed CFF program, converted from the Type 1 one: its glyphs are found by their CIDs.
    ZEB::CMemoryStream pfb(Support::ReadFile(nimbusPath));
    const std::unique_ptr<CFontProgram> program = CFontProgram::Create(pfb);
    // Create returns a general font program, while the conversion needs the Type 1 data of this
    // particular kind. The check that follows stops the test if the file was recognised as
    // something else.
    auto* type1 = dynamic_cast<CFontProgramType1*>(program.get());
    ASSERT_NE(type1, nullptr);
    const std::unique_ptr<CFontProgramType1C> cff = CFontProgramType1C::CreateFromType1(type1->GetType1());
    ASSERT_NE(cff, nullptr);
    // This must happen before Write, so that the stream holds the CID-keyed form that its subtype
    // CIDFontType0C and the Type0 font around it call for.
    cff->ConvertToCIDKeyed();
    const auto memory = ZEB::MakeObject<ZEB::CMemoryStream>();
    ASSERT_TRUE(cff->Write(*memory));
    // A view into the memory stream, which must live until the bytes are copied into the string
    // for AddStream below.
    const std::span<const uint8_t> cffBytes = memory->GetBytes();
    // The glyph numbers that FreeType finds in the PFB serve as CIDs here, so the words come out
    // right only if the converted program numbers its glyphs in the same order.
    const auto [text, widths] = nimbus.IdentityRun("CID keyed");
    CPdfBuilder pdf;
    const std::string file = pdf.AddStream("/Subtype/CIDFontType0C", std::string(cffBytes.begin(), cffBytes.end()));
    const std::string descendant = pdf.Add(
        "<</Type/Font/Subtype/CIDFontType0/BaseFont/NimbusSans-Regular/CIDSystemInfo<</Registry(Adobe)"
        "/Ordering(Identity)/Supplement 0>>/DW 1000/W" +
        widths + "/FontDescriptor " + Descriptor(pdf, "NimbusSans-Regular", "/FontFile3 " + file) + ">>");
    const std::string font =
        pdf.Add("<</Type/Font/Subtype/Type0/BaseFont/NimbusSans-Regular/Encoding/Identity-H/DescendantFonts[" +
                descendant + "]>>");
    // Mode 7 draws nothing and adds the second line to the clip. The blue rectangle after ET then
    // appears only inside those letters, so the clip is made from CFF outlines too.
    pdf.AddPage("BT /F 30 Tf 10 120 Td <" + text + "> Tj 7 Tr 0 -60 Td <" + text + "> Tj ET 0 0 1 rg 0 0 200 100 re f",
                "/Font<</F " + font + ">>");
    ExpectCloseToPoppler(pdf.Build(), 1, "cid-cff");
  }
}

// A non-symbolic TrueType font whose Differences name each glyph "uni" and the hexadecimal value of its character,
// one code above that character: the glyphs are found through the Unicode character map, not by the codes.
TEST(PageRendering, MatchesPopplerOnUniNamesOfATrueTypeFont) {
  const CFontFileFacts dejaVu("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  // Names in a Differences array take consecutive codes from the number before them, so code 33 is
  // uni0020 and code 34 is uni0021.
  std::string differences = "[33";
  for (int character = 32; character < 127; ++character) {
    // Holds the slash, "uni", four digits and the terminator: 1 + 3 + 4 + 1 = 9.
    char name[9];
    std::snprintf(name, sizeof name, "/uni%04X", character);
    differences += name;
  }
  std::string text;
  // Each character is written as the code after it: H, 72, goes out as 73, whose name is uni0048.
  // The sample must not contain an apostrophe, an opening parenthesis or an opening square
  // bracket, as these would become characters that need an escape in a PDF string.
  for (const char c : std::string_view("Hamburgefonstiv 0123")) text += static_cast<char>(c + 1);
  CPdfBuilder pdf;
  const std::string file = pdf.AddStream("", dejaVu.GetBytes());
  // Widths begins with the advance of the space, which is what code 33 stands for here, so the
  // array fits without a change although FirstChar is one higher.
  const std::string font =
      pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/DejaVuSans/FirstChar 33/LastChar 127/Widths" + dejaVu.Widths() +
              "/Encoding<</Type/Encoding/Differences" + differences + "]>>/FontDescriptor " +
              Descriptor(pdf, "DejaVuSans", "/FontFile2 " + file) + ">>");
  pdf.AddPage("BT /F 24 Tf 10 150 Td (" + text + ") Tj ET", "/Font<</F " + font + ">>");
  ExpectCloseToPoppler(pdf.Build(), 1, "truetype-uni-names");
}

// Fonts that are not embedded are drawn with installed faces; here those that poppler chooses too.
TEST(PageRendering, MatchesPopplerOnSubstitutedFonts) {
  CPdfBuilder pdf;
  // With neither a descriptor nor widths the font depends on the renderer's knowledge of the
  // standard fonts. Symbol and ZapfDingbats get no Encoding, so that their own built-in one
  // applies.
  const auto font = [&](std::string_view base, std::string_view encoding) {
    return pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/" + std::string(base) + std::string(encoding) + ">>");
  };
  pdf.AddPage(
      "BT /H 16 Tf 10 170 Td (Helvetica text) Tj /T 16 Tf 0 -30 Td (Times bold) Tj /S 16 Tf 0 -30 Td "
      "(abgdp) Tj /Z 16 Tf 0 -30 Td (3456nopq) Tj ET",
      "/Font<</H " + font("Helvetica", "/Encoding/WinAnsiEncoding") + "/T " +
          font("Times-Bold", "/Encoding/WinAnsiEncoding") + "/S " + font("Symbol", "") + "/Z " +
          font("ZapfDingbats", "") + ">>");
  ExpectCloseToPoppler(pdf.Build(), 1, "substituted");
}

// A substituted Symbol font whose encoding names a glyph that the symbol encoding lacks (apple, which the installed
// program encodes at 128) at a code where the program has none finds that glyph by its name.
TEST(PageRendering, FindsAGlyphOfASubstitutedSymbolFontByItsName) {
  const auto render = [](std::string_view code, std::string_view encoding) {
    CPdfBuilder pdf;
    const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Symbol" + std::string(encoding) + ">>");
    pdf.AddPage("BT /S 60 Tf 40 60 Td <" + std::string(code) + "> Tj ET", "/Font<</S " + font + ">>");
    COpenDocument document(pdf.Build());
    return RenderPage(document, 1, 72);
  };
  const Support::PageImage byCode = render("80", "");
  // Makes sure that code 0x80 draws something at all. If it did not, the next comparison could
  // succeed with two empty pages.
  EXPECT_NE(byCode, render("", ""));
  // 0xF0 is 240, the code to which Differences gives the name, so a glyph found by name must give
  // the very image that code 128 gives.
  EXPECT_EQ(render("F0", "/Encoding<</Differences[240/apple]>>"), byCode);
  // A name that the program lacks keeps the program's own entry, here none: glyph 1.
  EXPECT_NE(render("F0", "/Encoding<</Differences[240/nosuchglyph]>>"), byCode);
}

// The text state: horizontal scaling, word spacing and rise move the glyphs; clipping modes collect the outlines of
// the whole text object, also of invisible text, and the clip holds after ET.
TEST(PageRendering, MatchesPopplerOnTheTextState) {
  const CFontFileFacts dejaVu("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  CPdfBuilder pdf;
  const std::string file = pdf.AddStream("", dejaVu.GetBytes());
  const std::string font =
      pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/DejaVuSans/FirstChar 32/LastChar 126/Widths" + dejaVu.Widths() +
              "/Encoding/WinAnsiEncoding/FontDescriptor " + Descriptor(pdf, "DejaVuSans", "/FontFile2 " + file) + ">>");
  // The clip collects "Clip", which is not painted, and "me", which is, so the green rectangle
  // fills the letters of both lines and nothing else. Scaling, word spacing and rise outlast ET
  // and are therefore set back by hand. The rendering mode and the clip are undone by Q, and
  // without it the last letter would be cut off by them.
  pdf.AddPage(
      "BT /F 12 Tf 10 180 Td 160 Tz (Wide letters) Tj 60 Tz 0 -16 Td (Narrow letters go on) Tj 100 Tz 0 -16 Td 6 Tw "
      "(a few spaced words) Tj 0 Tw 0 -16 Td (low ) Tj 5 Ts (high) Tj -3 Ts ( lower) Tj 0 Ts ET "
      "q BT /F 48 Tf 10 60 Td 7 Tr (Clip) Tj 4 Tr 0 -44 Td 0 0 1 rg 1 0 0 RG (me) Tj ET "
      "0 0.6 0 rg 0 0 200 110 re f Q "
      "BT 0.5 g /F 110 Tf 1 0 0.3 1 120 20 Tm (g) Tj ET",
      "/Font<</F " + font + ">>");
  ExpectCloseToPoppler(pdf.Build(), 1, "text-state");
}

// A two-byte code that begins at the last byte of a string shows CID 0, as the code 0000 does.
TEST(PageRendering, ShowsCidZeroForACodeCutOffByTheEndOfAString) {
  const CFontFileFacts dejaVu("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  const auto render = [&](std::string_view codes) {
    CPdfBuilder pdf;
    const std::string file = pdf.AddStream("", dejaVu.GetBytes());
    const std::string descendant = pdf.Add(
        "<</Type/Font/Subtype/CIDFontType2/BaseFont/DejaVuSans/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
        "/Supplement 0>>/CIDToGIDMap/Identity/DW 600/FontDescriptor " +
        Descriptor(pdf, "DejaVuSans", "/FontFile2 " + file) + ">>");
    const std::string font = pdf.Add(
        "<</Type/Font/Subtype/Type0/BaseFont/DejaVuSans/Encoding/Identity-H/DescendantFonts[" + descendant + "]>>");
    pdf.AddPage("BT /F 60 Tf 20 80 Td <" + std::string(codes) + "> Tj ET", "/Font<</F " + font + ">>");
    COpenDocument document(pdf.Build());
    return RenderPage(document, 1, 72);
  };
  // The string holds the code 0024 and then a single 00 with no second byte.
  const Support::PageImage cut = render("002400");
  EXPECT_EQ(cut, render("00240000"));
  // The glyph of CID 0 leaves marks on the page, so this fails if the cut-off code is dropped
  // without being shown.
  EXPECT_NE(cut, render("0024"));
}

// Hinting: allowed unless the flags forbid it, and then switched off below the threshold of the parameters; below the
// smallest size that the font recommends (8 pixels per em for DejaVu Sans) hinted glyphs are drawn aliased.
TEST(PageRendering, HintsGlyphsAsTheParametersSay) {
  const CFontFileFacts dejaVu("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  CPdfBuilder pdf;
  const std::string file = pdf.AddStream("", dejaVu.GetBytes());
  const std::string font =
      pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/DejaVuSans/FirstChar 32/LastChar 126/Widths" + dejaVu.Widths() +
              "/Encoding/WinAnsiEncoding/FontDescriptor " + Descriptor(pdf, "DejaVuSans", "/FontFile2 " + file) + ">>");
  pdf.AddPage("BT /F 12 Tf 10 150 Td (Hamburgefonstiv) Tj /F 5 Tf 0 -100 Td (Hamburgefonstiv) Tj ET",
              "/Font<</F " + font + ">>");
  COpenDocument document(pdf.Build());
  // The document is the same for all renderings, so a difference between two images can come only
  // from the flags and the threshold.
  const auto render = [&](uint32_t flags, int32_t threshold) {
    CImageRendererParams params;
    params.flags = flags;
    params.hintingThreshold = threshold;
    return RenderPage(document, 1, 72, params);
  };
  // The rows of the large line (from the top) and of the small one.
  const auto rows = [](const Support::PageImage& image, int top, int bottom) {
    // A sample row is width * 3 bytes, and `bottom` is not included. At 72 dpi a pixel is a point:
    // on a page 200 points high, the baseline at 150 lies at row 50, within 35 to 55, and the one
    // at 50 lies at row 150, within 140 to 152.
    return image.samples.substr(static_cast<size_t>(top) * image.width * 3,
                                static_cast<size_t>(bottom - top) * image.width * 3);
  };
  const auto grays = [](const std::string& samples) {
    // Black text on white has values in between only where edges are smoothed, so a count of 0
    // means that the glyphs are drawn aliased.
    return std::count_if(samples.begin(), samples.end(), [](char c) { return c != 0 && c != '\xFF'; });
  };
  const Support::PageImage unhinted = render(CImageRendererParams::kNoHinting, 0);
  const Support::PageImage hinted = render(0, 0);
  // The threshold lies far above both text sizes, 12 and 5 pixels per em, so it switches hinting
  // off for both lines although the flags allow it.
  const Support::PageImage belowThreshold = render(0, 1000);
  EXPECT_NE(rows(hinted, 35, 55), rows(unhinted, 35, 55));
  EXPECT_EQ(rows(belowThreshold, 35, 55), rows(unhinted, 35, 55));
  // Also shows that the small line really lies in these rows, without which the two counts of 0
  // below would prove nothing.
  EXPECT_GT(grays(rows(unhinted, 140, 152)), 20);
  EXPECT_EQ(grays(rows(hinted, 140, 152)), 0);
  // The threshold takes away the hinting but not the aliasing of the small line: of the three
  // renderings only the one with kNoHinting smooths it.
  EXPECT_EQ(grays(rows(belowThreshold, 140, 152)), 0);
}

// Symbol and SymbolMT are substituted by one installed face: each font finds its glyphs, whichever comes first.
TEST(PageRendering, MatchesPopplerOnFontsThatShareASubstitute) {
  // Both orders are tried because anything set up on the shared face for the first font could
  // spoil the lookup for the second. The resources stay the same, and only the order of use
  // changes.
  for (const std::string_view first : {"S", "M"}) {
    const std::string_view second = first == "S" ? "M" : "S";
    CPdfBuilder pdf;
    pdf.AddPage(
        "BT /" + std::string(first) + " 20 Tf 10 150 Td (abgdp) Tj /" + std::string(second) +
            " 20 Tf 0 -40 Td (abgdp) Tj ET",
        "/Font<</S <</Type/Font/Subtype/Type1/BaseFont/Symbol>>/M <</Type/Font/Subtype/Type1/BaseFont/SymbolMT>>>>");
    ExpectCloseToPoppler(pdf.Build(), 1, "shared-substitute-" + std::string(first));
  }
}

// Type 3 glyphs: shape glyphs from cached masks, coloured ones drawn at every showing.
TEST(PageRendering, MatchesPopplerOnType3Text) {
  CPdfBuilder pdf;
  // With d1 a glyph takes its colour from the text that shows it. Both rectangles run the same way
  // round, so under the nonzero rule the inner one cuts no hole and the square is solid.
  const std::string square = pdf.AddStream("", "1000 0 0 0 800 800 d1 100 100 600 600 re f 300 300 200 200 re f");
  // After d0 a glyph may set colours of its own. This one sets none, so it still takes the colour
  // of the text, unlike the next.
  const std::string triangle = pdf.AddStream("", "1000 0 d0 0 0 m 800 0 l 400 800 l f");
  const std::string colored = pdf.AddStream("", "1000 0 d0 0 0.6 0 rg 0 0 800 800 re f 1 0 0 rg 200 200 400 400 re f");
  // Each row of four bits is padded to a byte, so only the upper half counts: 0x90 is 1001 and
  // paints the two middle cells, and 0x60 is 0110 and paints the outer ones.
  const std::string stencil = pdf.AddStream("", "1000 0 0 0 800 800 d1 q 800 0 0 800 0 0 cm BI /W 4 /H 4 /IM true ID " +
                                                    Bytes({0x90, 0x60, 0x60, 0x90}) + " EI Q");
  // Differences gives the codes 65 to 68, the letters A to D, to the four procedures. Widths are
  // in glyph space here, so FontMatrix turns 1000 into one em.
  const std::string font = pdf.Add(
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 0]/CharProcs<</sq " + square +
      "/tri " + triangle + "/col " + colored + "/img " + stencil +
      ">>/Encoding<</Type/Encoding/Differences[65/sq/tri/col/img]>>/FirstChar 65/LastChar 68/Widths[1000 1000 1000 "
      "1000]>>");
  // In the last array 1000 moves back by 16 points at size 16, exactly the advance of A, so B is
  // painted on top of it. The -500 then leaves 8 points before D. The turned line shows the glyphs
  // under a matrix other than upright.
  pdf.AddPage(
      "BT /T3 24 Tf 0 0 1 rg 20 160 Td (ABCDABCD) Tj ET "
      "BT /T3 30 Tf 0.7071 0.7071 -0.7071 0.7071 110 20 Tm 1 0 0 rg (AABBCD) Tj ET "
      "BT /T3 16 Tf 20 20 Td 3 Tr (AB) Tj 0 Tr 0.5 g [(A) 1000 (B) -500 (D)] TJ ET",
      "/Font<</T3 " + font + ">>");
  ExpectCloseToPoppler(pdf.Build(), 1, "type3");
}

// A real document of a Debian package: text in embedded fonts, on several pages.
TEST(PageRendering, MatchesPopplerOnSharedMimeInfo) {
  const std::string bytes = Support::ReadFile("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf");
  // The number in the name keeps the images of the pages apart when more than one of them fails.
  for (const int page : {1, 2, 5}) ExpectCloseToPoppler(bytes, page, "mime-" + std::to_string(page));
}

}  // namespace
}  // namespace PDF
