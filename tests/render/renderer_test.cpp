// SPDX-License-Identifier: Apache-2.0
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "base/error_codes.h"
#include "color/images/image.h"
#include "color/spaces/color_space.h"
#include "fonts/pdf/font.h"
#include "pdf/content/content_fixture.h"
#include "render/erei/col_gen.h"
#include "render/erei/surface.h"
#include "render/page_raster.h"
#include "render/pdf/bbox_computer.h"
#include "render/pdf/fit_path.h"
#include "render/pdf/image_renderer.h"
#include "render/pdf/paint_state.h"
#include "render/pdf/path_to_image.h"
#include "render/pdf/renderer_document.h"
#include "render/pdf/renderer_font.h"
#include "render/pdf/renderer_resources.h"
#include "render/ren/transparent_surface.h"

namespace PDF {
namespace {

using ZEB::TPathVerb;
using namespace std::string_literals;

// A renderer document over a one-page document, and a renderer of a box under a matrix.
struct CRendering {
  // Attaches in the body because both documents must exist by then. The result is not checked
  // here; a test that expects a refusal reads GetDocument() instead.
  explicit CRendering(const CPdfBuilder& pdf = OnePage()) : document(pdf), rendererDocument(params) {
    rendererDocument.Attach(document);
  }

  // With width and height left at 0 the raster takes its size from the box and the matrix: a box
  // of 10 by 10 under a scale of 2 becomes 20 by 20 pixels.
  ZEB::CObjectPtr<CImageRenderer> Create(const CRect& box, const CTransformMatrix& matrix,
                                         TPlacement placement = TPlacement::Clamp, int32_t width = 0,
                                         int32_t height = 0) {
    return CreateImageRenderer(rendererDocument, Rgb(), box, matrix, {}, placement, width, height);
  }
  CColorSpace* Rgb() { return document.GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceRGB); }

  // The order of these members matters. The parameters are built before the renderer document that
  // is constructed from them, and destruction runs backwards, so the renderer document goes before
  // the document that it is attached to.
  COpenDocument document;
  CImageRendererParams params;
  CImageRendererDocument rendererDocument;
};

TEST(ImageRenderer, SizesItsRasterFromTheBox) {
  CRendering rendering;
  const auto scaled = rendering.Create({0, 0, 10, 10}, {2, 0, 0, 2, 0, 0});
  EXPECT_EQ(scaled->GetWidth(), 20);
  EXPECT_EQ(scaled->GetHeight(), 20);
  // The pixel size is the length of one pixel in user units, so a scale of 2 gives 1 / 2.
  EXPECT_EQ(scaled->GetState().pixelSize, 0.5);

  // Partly at negative device coordinates: cut off at 0 when clamped, kept in size when rounded.
  const auto clamped = rendering.Create({-5, -5, 10, 10}, {});
  // From -5 to 10 the box is 15 wide. Clamping cuts off the 5 below zero and leaves 10.
  EXPECT_EQ(clamped->GetWidth(), 10);
  const auto rounded = rendering.Create({-5, -5, 10, 10}, {}, TPlacement::Round);
  EXPECT_EQ(rounded->GetWidth(), 15);
  // The box keeps its 15 pixels because the matrix is shifted by 5, which brings its left edge
  // from -5 to 0.
  EXPECT_EQ(rounded->GetState().ctm.e, 5);

  // A box without height yields no raster at all: the width becomes 0 as well, although the box is
  // 10 wide.
  const auto flat = rendering.Create({0, 0, 10, 0}, {});
  EXPECT_EQ(flat->GetWidth(), 0);
}

TEST(ImageRenderer, KeepsItsOwnStateStack) {
  CRendering rendering;
  const auto renderer = rendering.Create({0, 0, 10, 10}, {});
  // A restore with nothing saved is harmless and leaves the first entry in place.
  renderer->RestoreGraphicsState();
  renderer->SaveGraphicsState();
  renderer->ConcatMatrix({2, 0, 0, 2, 0, 0});
  renderer->RestoreGraphicsState();  // Refused: the first two entries stay.
  EXPECT_EQ(renderer->GetState().pixelSize, 0.5);
  // This is the third entry, so unlike the one above, its restore is carried out and brings back
  // the scale of 2 with its pixel size of 0.5.
  renderer->SaveGraphicsState();
  // A matrix of zeros has no inverse to take a pixel size from; the state must report 0 rather
  // than an infinite or undefined value.
  renderer->ConcatMatrix({0, 0, 0, 0, 0, 0});
  EXPECT_EQ(renderer->GetState().pixelSize, 0);  // From the singular matrix itself.
  renderer->RestoreGraphicsState();
  EXPECT_EQ(renderer->GetState().pixelSize, 0.5);

  // Ninety-nine levels above the first entry fit; the hundredth does not.
  for (int i = 0; i < 98; ++i) renderer->SaveGraphicsState();
  EXPECT_EQ(renderer->GetErrorFlags(), 0u);
  renderer->SaveGraphicsState();
  EXPECT_EQ(renderer->GetErrorFlags(), CImageRenderer::kStackOverflowed);
}

TEST(ImageRenderer, AppliesTheTextClipWhenTheTextObjectEnds) {
  CRendering rendering;
  const auto renderer = rendering.Create({0, 0, 100, 100}, {});
  renderer->SaveGraphicsState();
  renderer->BeginText(true);
  renderer->GetTextClipPath().AddRectangle(10, 10, 20, 20);
  // Collecting an outline is not enough to clip: this flag tells EndText to use the path. Until
  // then the clip stays at the whole box, so glyphs shown later in the same text object are not
  // cut by earlier ones.
  renderer->SetTextClipPending(true);
  EXPECT_EQ(renderer->GetState().clip->GetBoundingBox(), CRect(0, 0, 100, 100));
  renderer->EndText();
  // AddRectangle takes a corner and a size, so 10, 10, 20, 20 spans 10 to 30 on both axes.
  EXPECT_EQ(renderer->GetState().clip->GetBoundingBox(), CRect(10, 10, 30, 30));
  EXPECT_TRUE(renderer->GetTextClipPath().IsEmpty());

  // A text object without clipping text leaves the clip.
  renderer->BeginText(true);
  // The pending flag is not set this time. Had EndText left it set above, this rectangle would be
  // intersected with the clip of 10 to 30 and leave nothing of it.
  renderer->GetTextClipPath().AddRectangle(50, 50, 5, 5);
  renderer->EndText();
  EXPECT_EQ(renderer->GetState().clip->GetBoundingBox(), CRect(10, 10, 30, 30));
}

// Builds a path of one subpath: the first point is a move and the others take the given verb. The
// path is not closed explicitly; a caller that wants its start repeated passes that point again.
// With Bezier3 the points after the first serve as control and end points in turn.
ZEB::CPath Points(std::initializer_list<std::pair<double, double>> points, TPathVerb verb = TPathVerb::Line) {
  ZEB::CPath path;
  bool first = true;
  for (const auto& [x, y] : points) {
    path.AppendPoint({x, y, first ? TPathVerb::Move : verb});
    first = false;
  }
  return path;
}

// Keeps just the coordinates, so comparisons made through it do not notice a change of verb or of
// closing flag.
std::vector<std::pair<double, double>> Corners(const CFitPath& path) {
  std::vector<std::pair<double, double>> corners;
  for (const ZEB::TPathPoint& point : path.GetPoints()) corners.emplace_back(point.x, point.y);
  return corners;
}

TEST(FitPath, RecognisesRectanglesAndFitsThem) {
  struct TCase {
    ZEB::CPath path;
    bool rectangle;
  };
  // A rectangle may run in either direction and may leave out the repeated start. What rules a
  // path out here is a slanted edge, from (0, 0) to (10, 1), a fifth point that differs from the
  // first, or corners that belong to a curve.
  const TCase cases[] = {
      {Points({{0, 0}, {10, 0}, {10, 5}, {0, 5}}), true},
      {Points({{0, 0}, {0, 5}, {10, 5}, {10, 0}, {0, 0}}), true},
      {Points({{0, 0}, {10, 1}, {10, 5}, {0, 5}}), false},
      {Points({{0, 0}, {10, 0}, {10, 5}, {0, 5}, {1, 1}}), false},
      {Points({{0, 0}, {10, 0}, {10, 5}, {0, 5}}, TPathVerb::Bezier3), false},
  };
  for (const TCase& row : cases) {
    CPathVertexSourceAdapter source(row.path);
    EXPECT_EQ(CFitPath(source).IsRectangle(), row.rectangle);
  }

  using P = std::pair<double, double>;
  // Builds a new adapter and a new fitted path for each call, since Fit changes the path in place
  // and one mode must not start from the result of another.
  const auto fit = [](const ZEB::CPath& path, TFitting fitting, TSnapPolygons snap = TSnapPolygons::No) {
    CPathVertexSourceAdapter source(path);
    CFitPath fitted(source);
    fitted.Fit(fitting, snap, REN::TFillRule::NonZero);
    return Corners(fitted);
  };
  const ZEB::CPath box = Points({{10.3, 20.6}, {50.2, 20.6}, {50.2, 40.1}, {10.3, 40.1}, {10.3, 20.6}});
  // Nearest takes 20.6 to 20 and 50.2 to 50 here. The input has five points and the result four:
  // the repeated start is dropped from a fitted rectangle.
  EXPECT_THAT(fit(box, TFitting::Nearest), testing::ElementsAre(P{10, 20}, P{50, 20}, P{50, 40}, P{10, 40}));
  // The size of 39.9 by 19.5 becomes 40 by 20, placed at (10, 21). The far corner follows from
  // these, which is why 40.1 ends up at 41.
  EXPECT_THAT(fit(box, TFitting::KeepSize), testing::ElementsAre(P{10, 21}, P{50, 21}, P{50, 41}, P{10, 41}));
  // Lower edges go down and upper edges go up, so the result covers the whole input: 20.6 becomes
  // 20, while 50.2 becomes 51 and 40.1 becomes 41.
  EXPECT_THAT(fit(box, TFitting::Outward), testing::ElementsAre(P{10, 20}, P{51, 20}, P{51, 41}, P{10, 41}));
  const ZEB::CPath thin = Points({{5.1, 5}, {5.2, 5}, {5.2, 9}, {5.1, 9}});
  // Both vertical edges, 5.1 and 5.2, would land on 5 and the rectangle would vanish. It is kept
  // one pixel wide instead, from 5 to 6.
  EXPECT_THAT(fit(thin, TFitting::Nearest), testing::ElementsAre(P{5, 5}, P{6, 5}, P{6, 9}, P{5, 9}));

  const ZEB::CPath triangle = Points({{0.4, 0.4}, {10.6, 0.2}, {5.2, 8.7}});
  // A path that is not a rectangle stays as it is unless snapping is asked for. The adapter on the
  // right lives until the end of the full expression, and Corners returns copies, so nothing
  // refers to it afterwards.
  EXPECT_EQ(fit(triangle, TFitting::Nearest), Corners(CFitPath(*std::make_unique<CPathVertexSourceAdapter>(triangle))));
  for (const auto& [x, y] : fit(triangle, TFitting::Nearest, TSnapPolygons::Yes)) {
    EXPECT_EQ(x, std::floor(x));
    EXPECT_EQ(y, std::floor(y));
  }
  ZEB::CPath curve = triangle;
  // A single curve segment is enough to exempt the whole path from snapping, its straight edges
  // included.
  curve.Bezier3To(1.5, 1.5, 2.5, 2.5, 3.5, 3.5);
  EXPECT_EQ(fit(curve, TFitting::Nearest, TSnapPolygons::Yes),
            Corners(CFitPath(*std::make_unique<CPathVertexSourceAdapter>(curve))));
}

TEST(BBoxComputer, BoundsWhatIsPainted) {
  COpenDocument document(OnePage());
  CResources resources;
  PDFDOC::CPaint gray;
  gray.colorSpace = document.GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceGray);
  // A paint without a colour space stands for "not painted" in the calls below, so the same
  // function serves for a fill alone, a stroke alone or both.
  const PDFDOC::CPaint none;
  PDFDOC::CLineStyle hairline;
  hairline.width = 0;
  const PDFDOC::CCompositingState general;

  CBBoxComputer nothing;
  EXPECT_EQ(nothing.GetBox(), CBBoxComputer::kEmptyBox);
  // An f or S without a path marks nothing, not the origin.
  nothing.PaintPath(resources, ZEB::CPath(), gray, TFillRule::NonZero, gray, hairline, false, TFillRule::NonZero, 1,
                    general, -1);
  EXPECT_EQ(nothing.GetBox(), CBBoxComputer::kEmptyBox);

  CBBoxComputer line;
  line.PaintPath(resources, Points({{0, 0}, {10, 0}}), none, TFillRule::NonZero, gray, hairline, false,
                 TFillRule::NonZero, 1, general, -1);
  // A line of width 0 still counts as one unit to each side, also beyond its ends: 0 to 10 grows
  // to -1 to 11, and the height goes from 0 to the range -1 to 1.
  EXPECT_EQ(line.GetBox(), CRect(-1, -1, 11, 1));

  CBBoxComputer point;
  point.PaintPath(resources, Points({{3, 4}}), gray, TFillRule::NonZero, none, hairline, false, TFillRule::NonZero, 1,
                  general, -1);
  // A fill of a single point has no extent, yet it is given one unit in both directions, from (3,
  // 4) to (4, 5). An empty box here would lose a mark that a renderer may show.
  EXPECT_EQ(point.GetBox(), CRect(3, 4, 4, 5));

  // Under a rotation by 45 degrees both terms count, so the box still holds the stroke.
  CBBoxComputer rotated;
  rotated.ConcatMatrix({std::sqrt(0.5), std::sqrt(0.5), -std::sqrt(0.5), std::sqrt(0.5), 0, 0});
  rotated.PaintPath(resources, Points({{0, 0}, {0, 0}}), none, TFillRule::NonZero, gray, hairline, false,
                    TFillRule::NonZero, 1, general, -1);
  // The path is a single spot at the origin, so the box is the stroke's extent alone. One unit
  // along each axis contributes sqrt(0.5) to x, together 2 * sqrt(0.5) = sqrt(2); a single term
  // would give about 0.71 and cut the stroke.
  EXPECT_NEAR(rotated.GetBox().x2, std::sqrt(2.0), 1e-12);

  CBBoxComputer image;
  // An image fills the unit square of user space, so the matrix alone gives its box: x from 10 to
  // 10 + 100 and y from 20 to 20 + 50.
  image.ConcatMatrix({100, 0, 0, 50, 10, 20});
  CImage dummy;
  image.PaintImage(resources, dummy, false, general, 1, false);
  EXPECT_EQ(image.GetBox(), CRect(10, 20, 110, 70));

  CBBoxComputer stack;
  // A restore without a save and a hundred saves in a row must both leave a usable current state:
  // the matrix that follows still takes effect.
  stack.RestoreGraphicsState();
  for (int i = 0; i < 100; ++i) stack.SaveGraphicsState();
  stack.ConcatMatrix({2, 0, 0, 2, 0, 0});
  EXPECT_EQ(stack.GetMatrix().a, 2);
}

// Fonts that are not embedded come from the installed fonts; a face out of a collection file is found by its name,
// and one face serves every font that it substitutes.
TEST(RendererFont, OpensTheNamedFaceOfACollectionOnce) {
  CPdfBuilder pdf;
  const std::string simple = "<</Type/Font/Subtype/TrueType/BaseFont/NotoSerifCJKkr-Bold/Encoding/WinAnsiEncoding>>";
  // Add is called once for each name, so A and B are two objects with equal content. That gives
  // two fonts which can share a face only through the renderer document.
  pdf.AddPage("", "/Font<</A " + pdf.Add(simple) + "/B " + pdf.Add(simple) + ">>");
  CRendering rendering(pdf);
  const CObjectPtr fonts = rendering.document.GetPage(1).GetResources()["Font"];
  CFont* first = CFont::Create(rendering.document, fonts["A"]);
  CFont* second = CFont::Create(rendering.document, fonts["B"]);
  ASSERT_TRUE(first && second);
  ASSERT_NE(first, second);

  const std::shared_ptr<CImageRendererFont> a = LoadRendererFont(rendering.rendererDocument, *first);
  const std::shared_ptr<CImageRendererFont> b = LoadRendererFont(rendering.rendererDocument, *second);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->GetFace());
  EXPECT_STREQ(FT_Get_Postscript_Name(a->GetFace()), "NotoSerifCJKkr-Bold");
  // FreeType counts the faces of a file from 0. Index 1 shows that the face was chosen by its name
  // and not simply taken as the first of the collection.
  EXPECT_EQ(a->GetFace()->face_index, 1);
  // Compares the face handles themselves: the second font must reuse the open face, not open an
  // equal one.
  EXPECT_EQ(a->GetFace(), b->GetFace());
  EXPECT_EQ(rendering.rendererDocument.GetFaces().size(), 1u);
  // Codes reach the face's glyphs through Unicode.
  EXPECT_EQ(a->GetCodeToGlyph()[u8'A'], FT_Get_Char_Index(a->GetFace(), u'A'));
  // Glyph 0 stands for a missing character. Without this check the comparison above would also
  // hold if neither side found the letter.
  EXPECT_NE(a->GetCodeToGlyph()[u8'A'], 0);
}

// The names tried for a font that is not embedded: without its subset tag and blanks, then a standard font's
// substitute, then without a style that no installed face has.
TEST(RendererFont, SubstitutesByTheNamesInTurn) {
  struct TCase {
    std::string_view baseFont;
    std::string_view face;
  };
  // In a PDF name #20 is a blank, so the first font reads "DejaVu Sans Mono,Italic" behind its
  // tag. It ends at the upright face, its style being dropped, whereas the bold style of Helvetica
  // is found in the substitute and kept.
  for (const TCase& row : {TCase{"ABCDEF+DejaVu#20Sans#20Mono,Italic", "DejaVuSansMono"},
                           TCase{"Helvetica,Bold", "LiberationSans-Bold"}}) {
    CPdfBuilder pdf;
    pdf.AddPage("", "/Font<</F <</Type/Font/Subtype/TrueType/BaseFont/" + std::string(row.baseFont) +
                        "/Encoding/WinAnsiEncoding>>>>");
    CRendering rendering(pdf);
    CFont* font = CFont::Create(rendering.document, rendering.document.GetPage(1).GetResources()["Font"]["F"]);
    ASSERT_TRUE(font);
    const std::shared_ptr<CImageRendererFont> loaded = LoadRendererFont(rendering.rendererDocument, *font);
    ASSERT_TRUE(loaded && loaded->GetFace()) << row.baseFont;
    EXPECT_EQ(std::string_view(FT_Get_Postscript_Name(loaded->GetFace())), row.face) << row.baseFont;
  }
}

TEST(PaintState, RebuildsAGeneratorOnlyWhenThePaintChanges) {
  CRendering rendering;
  const auto renderer = rendering.Create({0, 0, 10, 10}, {});
  CPaintState& state = renderer->GetPaintState();
  PDFDOC::CPaint red;
  red.colorSpace = rendering.Rgb();
  red.color = DOC::CColor{1, 0, 0};

  ASSERT_TRUE(state.SelectFill(nullptr, red));
  // Held, so that a generator built since cannot take its place in memory.
  const ZEB::CObjectPtr<EREI::CColGen> first = state.FillGenerator({});
  // Alpha is not part of what the generator is built from, so changing it alone must keep the same
  // object.
  red.alpha = 0.5;
  ASSERT_TRUE(state.SelectFill(nullptr, red));
  EXPECT_EQ(state.FillGenerator({}).Get(), first.Get());
  // Red turns into yellow here. The colour is part of the generator, so the cached one would now
  // paint the wrong colour and has to be replaced.
  red.color[1] = 1;
  ASSERT_TRUE(state.SelectFill(nullptr, red));
  EXPECT_NE(state.FillGenerator({}).Get(), first.Get());

  // An RGB paint without its three components has no colour to build from; selecting it reports
  // false instead of reading components that are absent.
  PDFDOC::CPaint noComponents;
  noComponents.colorSpace = rendering.Rgb();
  EXPECT_FALSE(state.SelectStroke(nullptr, noComponents));
  PDFDOC::CPaint pattern;
  pattern.colorSpace = rendering.document.GetDeviceColorSpace(DOC::TColorSpaceFamily::ePattern);
  // Type 1 is a tiling pattern. Selected with null as the first argument, it cannot be used as a
  // paint and is refused in the same way.
  pattern.pattern = MakeDictionary({{"PatternType", MakeInteger(1)}});
  EXPECT_FALSE(state.SelectStroke(nullptr, pattern));
}

// PaintType belongs to tiling patterns: a shading pattern that carries PaintType 2 still paints its shading's colours,
// not the colour of the operands masked by them.
TEST(PaintState, PaintsAShadingPatternInItsOwnColoursWhateverItsPaintType) {
  const auto render = [](std::string_view paintType) {
    CPdfBuilder pdf;
    const std::string shading =
        "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]"
        "/C1[0 0 1]/N 1>>/Extend[true true]>>";
    // The space P2 has DeviceRGB beneath it, so scn takes three operands ahead of the pattern's
    // name. They are green, a colour that does not occur in the shading from red to blue, so
    // painting the operands by mistake would change the image.
    pdf.AddPage("/P2 cs 0 1 0 /S scn 0 0 100 100 re f", "/Pattern<</S<</PatternType 2" + std::string(paintType) +
                                                            "/Shading " + shading +
                                                            ">>>>/ColorSpace<</P2[/Pattern/DeviceRGB]>>");
    COpenDocument document(pdf);
    return RenderPage(document, 1, 72);
  };
  const Support::PageImage plain = render("");
  ASSERT_GT(plain.width, 80);
  EXPECT_GT(plain.At(10, 50).red, 200);
  EXPECT_GT(plain.At(90, 50).blue, 200);
  // Compares whole images, so that a difference anywhere on the page counts and not just at the
  // two pixels sampled above.
  EXPECT_EQ(render("/PaintType 2"), plain);
}

TEST(RendererDocument, RefusesDynamicFormsAndCollections) {
  CPdfBuilder xfa;
  xfa.AddPage();
  // Both entries together mark a form whose pages have to be generated from its XFA data. The
  // renderer document then stays without a document, and the reason is reported through the
  // document's error codes.
  xfa.AddToCatalog("/NeedsRendering true/AcroForm<</Fields[]/XFA[]>>");
  CRendering forms(xfa);
  EXPECT_EQ(forms.rendererDocument.GetDocument(), nullptr);
  EXPECT_THAT(forms.document.Codes(), testing::Contains(PDF_E_XFANEEDSRENDERING));

  CRendering plain;
  EXPECT_EQ(plain.rendererDocument.GetDocument(), &plain.document);
}

// Attaching reads the document's optional-content configuration again unless the parameters keep the states as they
// are.
TEST(RendererDocument, ReloadsTheOptionalContentConfigurationUnlessKept) {
  CPdfBuilder pdf;
  PDF::AddOptionalContent(pdf);
  pdf.AddPage();
  for (const bool keep : {false, true}) {
    // Opened again for each pass, because the group's state is stored in the document and the
    // first pass would otherwise influence the second.
    COpenDocument document(pdf);
    ASSERT_EQ(document.GetOCGCount(), 2);
    COCG& off = *document.GetOCG(1);
    ASSERT_FALSE(off.IsOn());
    // The group is off in the configuration. Switching it on by hand makes a reload visible:
    // Attach turns it off again, unless the flag keeps the state, so the final state equals keep.
    off.SetState(true);
    CImageRendererParams params;
    if (keep) params.flags = CImageRendererParams::kKeepOptionalContent;
    CImageRendererDocument rendererDocument(params);
    ASSERT_TRUE(rendererDocument.Attach(document));
    EXPECT_EQ(document.GetOCG(1)->IsOn(), keep);
  }
}

TEST(RendererDocument, StopsContentThatDrawsItself) {
  CRendering rendering;
  int content = 0;
  // The guard has to stay in a variable. It marks the content as being drawn for as long as it
  // lives, and as a temporary it would be gone before the second call.
  const auto outer = rendering.rendererDocument.EnterContent(&content);
  EXPECT_TRUE(outer);
  // Content is recognised by its address: the same address while the outer guard is alive means
  // that the content has come back to itself.
  EXPECT_FALSE(rendering.rendererDocument.EnterContent(&content));

  std::vector<std::unique_ptr<CImageRendererDocument::TContentGuard>> chain;
  // Every element has its own address, so a refusal in this chain comes from the depth and not
  // from a repetition.
  std::vector<int> levels(CImageRendererDocument::kMaxNesting + 1);
  for (int& level : levels) {
    // Guards are held by pointer so that they stay where they are when the vector grows; each one
    // is built directly in its new storage.
    chain.emplace_back(new CImageRendererDocument::TContentGuard(rendering.rendererDocument.EnterContent(&level)));
  }
  // The outer guard already takes one level, so element i sits at depth i + 2. Element kMaxNesting
  // - 2 is therefore at depth kMaxNesting, which is still admitted, while the last element lies
  // beyond the limit.
  EXPECT_TRUE(*chain[CImageRendererDocument::kMaxNesting - 2]);
  EXPECT_FALSE(*chain.back());
}

TEST(RendererResources, KeysPatternsByTheirObjects) {
  CPdfBuilder pdf;
  // PDF defines the pattern types 1 and 2. A pattern of another type is still counted, but looking
  // it up gives null, so a caller has to expect null for an entry that exists.
  const std::string pattern = pdf.Add("<</PatternType 7>>");
  pdf.AddPage("", "/Pattern<</A " + pattern + "/B " + pattern + "/C<</PatternType 7>>/D<</PatternType 7>>>>");
  CRendering rendering(pdf);
  const CPage page = rendering.document.GetPage(1);
  const auto renderer = rendering.Create({0, 0, 10, 10}, {});
  CImageRendererResources resources(*renderer, rendering.rendererDocument, page.GetResources());
  // A and B are one object; the two direct patterns are two.
  EXPECT_EQ(resources.GetPatternCount(), 3u);
  EXPECT_EQ(resources.Lookup(page.GetResources()["Pattern"]["A"]), nullptr);

  CImageRendererResources empty(*renderer, rendering.rendererDocument, MakeDictionary());
  EXPECT_EQ(empty.GetPatternCount(), 0u);
  EXPECT_EQ(empty.Lookup(MakeDictionary()), nullptr);
}

TEST(PathToImage, RendersCollectedPathsIntoAnImageWithAMask) {
  COpenDocument target(OnePage());
  // At 150 dpi a box of 100 by 50 points measures 208.3 by 104.2 pixels. Both are rounded up, to
  // 209 and 105, so that the partly covered last column and row are not lost.
  CPathToImage converter({0, 0, 100, 50}, 150, true, DOC::CColor{1, 1, 1});
  CGraphicsState state(&target);
  state.fill.colorSpace = target.GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceRGB);
  state.fill.color = DOC::CColor{1, 0, 0};
  CPath path;
  path.AddRectangle(0, 25, 50, 25);  // The upper left quarter.
  // The matrix is set between save and restore, as a content stream would do it. The painted path
  // must survive the restore, since the image is requested only afterwards.
  converter.SaveState();
  converter.SetMatrix(state);
  converter.Paint(state, path, TFillRule::NonZero, true, false);
  converter.RestoreState();

  const CObjectPtr image = converter.GetImage(*target.GetFile());
  ASSERT_TRUE(image);
  EXPECT_EQ(image["Width"].GetIntegerValue(), 209);
  EXPECT_EQ(image["Height"].GetIntegerValue(), 105);
  EXPECT_TRUE(image["ColorSpace"].EqualsName("DeviceRGB"));
  const std::string colors = TextOf(image.GetDecodedStream());
  const std::string alphas = TextOf(image["SMask"].GetDecodedStream());
  // The mask has one byte for each pixel and no padding at the ends of rows, so the pixel in
  // column x of row y is at y * 209 + x.
  ASSERT_EQ(alphas.size(), 209u * 105u);
  // The first row is the top of the box: painted on the left, uncovered on the right.
  EXPECT_EQ(static_cast<uint8_t>(alphas[10]), 255);
  // Three bytes a pixel put column 10 at offset 30. The s suffix is needed because the expected
  // text contains zero bytes, at which a plain literal would end.
  EXPECT_EQ(colors.substr(30, 3), "\xff\x00\x00"s);
  EXPECT_EQ(static_cast<uint8_t>(alphas[200]), 0);
  // Column 200 at offset 600 is not painted and keeps the white given to the constructor; the
  // mask, not the colour, tells that it is uncovered.
  EXPECT_EQ(colors.substr(600, 3), "\xff\xff\xff");
  // Column 10 of the last row, 104, lies below the rectangle, which covers the upper half alone.
  // An image stored upside down would fail here.
  EXPECT_EQ(static_cast<uint8_t>(alphas[104 * 209 + 10]), 0);

  // A box without width has no pixels, and the caller gets an empty object instead of an image of
  // size 0.
  CPathToImage empty({0, 0, 0, 50}, 150, true, DOC::CColor{1, 1, 1});
  EXPECT_FALSE(empty.GetImage(*target.GetFile()));
}

TEST(PathToImage, KeepsPathsAtNegativeCoordinates) {
  COpenDocument target(OnePage());
  CPathToImage converter({-20, -20, -10, -10}, 72, false, DOC::CColor{1, 1, 1});
  CGraphicsState state(&target);
  state.fill.colorSpace = target.GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceGray);
  state.fill.color = DOC::CColor{0};
  CPath path;
  path.AddRectangle(-20, -20, 10, 10);
  converter.Paint(state, path, TFillRule::NonZero, true, false);
  const std::string alphas = TextOf(converter.GetImage(*target.GetFile())["SMask"].GetDecodedStream());
  // At 72 dpi the box is 10 by 10 pixels, and the rectangle fills it. All 100 mask bytes must be
  // 255; without moving the box's corner to the raster's origin the path would fall outside.
  EXPECT_EQ(alphas, std::string(100, '\xff'));
}

// How many pixels of a row or a column are darker than white.
int InkedInRow(const Support::PageImage& image, int y) {
  int count = 0;
  for (int x = 0; x < image.width; ++x) count += image.At(x, y).red < 250;
  return count;
}

int InkedInColumn(const Support::PageImage& image, int x) {
  int count = 0;
  for (int y = 0; y < image.height; ++y) count += image.At(x, y).red < 250;
  return count;
}

// Renders the first page of a document made from the content. A caller that passes flags replaces
// the default, so hinting is off only if its flag is included again.
Support::PageImage Render(std::string_view content, std::string_view resources = {}, double dpi = 72,
                          uint32_t flags = CImageRendererParams::kNoHinting) {
  CPdfBuilder pdf;
  pdf.AddPage(content, resources);
  COpenDocument document(pdf);
  return RenderPage(document, 1, dpi, flags);
}

TEST(PathPainting, PaintsWhatIsActiveAndClipsRegardless) {
  const std::string alphas = "/ExtGState<</NoFill<</ca 0>>/Neither<</ca 0/CA 0>>/Opaque<</ca 1/CA 1>>>>";
  // The fill of the square is off; its stroke of 10 points shows as a frame.
  const Support::PageImage strokeOnly = Render("/NoFill gs 10 w 50 50 100 100 re B", alphas);
  EXPECT_EQ(strokeOnly.At(100, 100).red, 255);
  // The stroke of 10 points is centred on the edge at x = 50 and covers 45 to 55, so this pixel
  // lies well inside it.
  EXPECT_LT(strokeOnly.At(50, 100).red, 10);
  // Nothing is painted, but the clip still applies to what follows.
  const Support::PageImage clipOnly =
      Render("/Neither gs 50 50 100 100 re W B /Opaque gs 0 g 0 0 200 200 re f", alphas);
  EXPECT_EQ(clipOnly.At(10, 10).red, 255);
  EXPECT_EQ(clipOnly.At(100, 100).red, 0);
}

TEST(PathPainting, DrawsHairlinesOnePixelWide) {
  // At 216 dpi a point is three pixels, so a width that is wrongly taken in points instead of
  // pixels shows up as three inked rows.
  for (const double dpi : {72.0, 216.0}) {
    const Support::PageImage image =
        Render("0 w 10 100.5 m 190 100.5 l S 1 0 0 0.001 0 0 cm 0 w 100 0 m 100 190000 l S", {}, dpi);
    // Rows count from the top and user space from the bottom, hence the subtraction. The line lies
    // on a half point to keep it off the border between two rows at 72 dpi.
    const int row = static_cast<int>(image.height - 100.5 * dpi / 72);
    // A third of the width is away from the second line, which stands at x = 100. That line is
    // drawn under a matrix that shrinks y to a thousandth, where a width derived from one axis
    // alone would be far off.
    EXPECT_EQ(InkedInColumn(image, image.width / 3), 1) << dpi;
    EXPECT_GE(InkedInRow(image, row), image.width * 0.8) << dpi;
  }
}

TEST(PathPainting, WidensFillsThatEncloseNothing) {
  // A fill of a segment shows, widened by a quarter pixel on each side.
  const Support::PageImage segment = Render("10 100 m 190 100 l f");
  // The segment lies on y = 100, the border between two rows, so its ink may fall in either one or
  // in both. The sum must reach most of its 180 pixels.
  EXPECT_GT(InkedInRow(segment, 100) + InkedInRow(segment, 99), 150);
}

TEST(PathPainting, FitsRectanglesToPixelsWhenAsked) {
  const std::string_view content = "10.3 20.6 39.9 19.5 re f";
  const Support::PageImage smooth = Render(content);
  const Support::PageImage fitted = Render(content, {}, 72, CImageRendererParams::kFitRectangles);
  // Without fitting the edges are partly covered; with it every pixel is white or black.
  const auto isPartial = [](const Support::PageImage& image) {
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const uint8_t value = image.At(x, y).red;
        if (value != 0 && value != 255) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(isPartial(smooth));
  EXPECT_FALSE(isPartial(fitted));
  // The rectangle of 39.9 by 19.5 points becomes exactly 40 by 20 pixels. The row and the column
  // are chosen to cross its inside.
  EXPECT_EQ(InkedInRow(fitted, 170), 40);
  EXPECT_EQ(InkedInColumn(fitted, 30), 20);
}

// Content that files use to attack renderers: each must render without a crash or a hang.
// The text switches of the parameters: suppressed text paints nothing but still clips; suppressed opaque text spares
// text that shows through.
TEST(TextPainting, SuppressesTextButKeepsItsClip) {
  CPdfBuilder pdf;
  // Three pieces of text, one above the other: opaque, at half alpha, and one in mode 7, which
  // adds its glyphs to the clip without painting them. The green rectangle after it can appear
  // only within those glyphs.
  pdf.AddPage(
      "BT /F 40 Tf 10 150 Td (Hi) Tj ET /Half gs BT /F 40 Tf 10 100 Td (Hi) Tj ET "
      "q BT /F 40 Tf 10 20 Td 7 Tr (Hi) Tj ET 0 1 0 rg 0 0 200 80 re f Q",
      "/Font<</F << /Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>>>"
      "/ExtGState<</Half<</ca 0.5>>>>");
  COpenDocument document(pdf);
  // Counts the pixels of the rows [top, bottom) that are gray or black, and those that are green.
  const auto count = [](const Support::PageImage& image, int top, int bottom) {
    std::pair<int, int> inked;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const Support::Rgb pixel = image.At(x, y);
        // A glyph's edge mixes green with white: red falls while green stays at full. A faint edge
        // pixel therefore enters neither count, and a nonzero gray count in the bottom rows means
        // real black or gray ink.
        if (pixel.green > pixel.red + 100) {
          ++inked.second;
        } else if (pixel.red < 200 && pixel.green < 200) {
          ++inked.first;
        }
      }
    }
    return inked;
  };
  struct TCase {
    bool suppressText;
    bool suppressOpaqueText;
    bool opaqueShows;
    bool halfShows;
  };
  // The last row separates the two switches: suppressing opaque text removes the first piece and
  // must leave the one at half alpha.
  for (const TCase& row :
       {TCase{false, false, true, true}, TCase{true, false, false, false}, TCase{false, true, false, true}}) {
    CImageRendererParams params;
    params.flags = CImageRendererParams::kNoHinting;
    params.suppressText = row.suppressText;
    params.suppressOpaqueText = row.suppressOpaqueText;
    const Support::PageImage image = RenderPage(document, 1, 72, params);
    EXPECT_EQ(count(image, 10, 55).first > 0, row.opaqueShows) << row.suppressText << row.suppressOpaqueText;
    EXPECT_EQ(count(image, 60, 105).first > 0, row.halfShows) << row.suppressText << row.suppressOpaqueText;
    // The green fill shows through the glyphs alone.
    const auto [other, green] = count(image, 120, 200);
    EXPECT_GT(green, 200);
    // The unclipped rectangle would cover 200 * 80 = 16000 pixels. Staying below a third of that
    // shows that the clip was applied even when the text itself is suppressed; the lower bound
    // shows that it did not remove everything.
    EXPECT_LT(green, 200 * 80 / 3);
    EXPECT_EQ(other, 0);
  }
}

// One cache entry of a glyph holds its outline and its bitmap: a glyph stroked first is filled later all the same.
TEST(TextPainting, FillsAGlyphThatWasStrokedBefore) {
  const std::string font = "/Font<</F <</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>>>";
  const Support::PageImage filledOnly = Render("BT /F 60 Tf 110 50 Td (A) Tj ET", font);
  // The stroked A starts at x = 10 and the filled one 100 further right, at 110, exactly where the
  // other page has its only A.
  const Support::PageImage strokedFirst = Render("BT /F 60 Tf 10 50 Td 1 Tr (A) Tj 0 Tr 100 0 Td (A) Tj ET", font);
  int inked = 0;
  int differing = 0;
  for (int y = 0; y < filledOnly.height; ++y) {
    // Starts at column 100 to leave out the stroked glyph, which exists on one of the two pages
    // only.
    for (int x = 100; x < filledOnly.width; ++x) {
      differing += strokedFirst.At(x, y).red != filledOnly.At(x, y).red;
      inked += filledOnly.At(x, y).red < 128;
    }
  }
  // Guards the comparison below: two pages without any ink would also show no difference.
  EXPECT_GT(inked, 300);
  EXPECT_EQ(differing, 0);
}

// A glyph's outline is stroked with the width of the line style, down to the quarter pixel of the stroke converter;
// a path's stroke is never thinner than a pixel.
TEST(TextPainting, StrokesGlyphOutlinesWithTheirOwnWidth) {
  const std::string font = "/Font<</F <</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>>>";
  // Sums the darkness instead of counting pixels, because a stroke thinner than a pixel makes its
  // pixels fainter and not fewer.
  const auto ink = [](const Support::PageImage& image) {
    int64_t total = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) total += 255 - image.At(x, y).red;
    }
    return total;
  };
  const int64_t hairline = ink(Render("BT /F 100 Tf 10 50 Td 1 Tr 0 w (H) Tj ET", font));
  const int64_t onePixel = ink(Render("BT /F 100 Tf 10 50 Td 1 Tr 1 w (H) Tj ET", font));
  EXPECT_GT(hairline, 0);
  // A quarter of a pixel against a whole one gives clearly less than half of the ink. If glyph
  // outlines were widened to a pixel as paths are, the two sums would be equal.
  EXPECT_LT(hairline, onePixel / 2);
  // At 72 dpi a width of 1 is one pixel, which is also the least width of a path's stroke, so
  // widths 0 and 1 must give the same ink.
  EXPECT_EQ(ink(Render("10 50 m 110 50 l 0 w S")), ink(Render("10 50 m 110 50 l 1 w S")));
}

// Vertical Japanese text in a substitute: a CID of the forms that vertical writing turns shows the substitute's
// horizontal glyph turned by a quarter, so that the prolonged sound mark (U+30FC, CID 7891 in vertical writing and 660
// in horizontal) stands upright as a bar.
TEST(TextPainting, TurnsTheVerticalFormsOfJapan1) {
  CPdfBuilder pdf;
  // Both source codes lead to the same character: 0x1ED3 is 7891 and 0x0294 is 660. The two forms
  // share one Unicode value, so the mapping alone cannot tell them apart and the turn has to come
  // from the CID.
  const std::string toUnicode = pdf.AddStream(
      "",
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo <</Registry (Adobe) /Ordering "
      "(UCS) /Supplement 0>> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def 1 begincodespacerange <0000> "
      "<FFFF> endcodespacerange 2 beginbfchar <1ED3> <30FC> <0294> <30FC> endbfchar endcmap CMapName currentdict "
      "/CMap defineresource pop end end");
  const auto image = [&](std::string_view encoding) {
    // The string and the font are the same on both pages; the encoding, vertical or horizontal, is
    // the one thing that differs.
    return Render("BT /F 80 Tf 100 150 Td <30FC> Tj ET",
                  "/Font<</F <</Type/Font/Subtype/Type0/BaseFont/NotoSansCJKjp-Regular/Encoding/" +
                      std::string(encoding) + "/ToUnicode " + toUnicode +
                      "/DescendantFonts[<</Type/Font/Subtype/CIDFontType0/BaseFont/NotoSansCJKjp-Regular"
                      "/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 6>>/DW 1000>>]>>>>");
  };
  // The extent of the ink.
  const auto extent = [](const Support::PageImage& page) {
    int left = page.width, right = -1, top = page.height, bottom = -1;
    for (int y = 0; y < page.height; ++y) {
      for (int x = 0; x < page.width; ++x) {
        // Leaves out pixels lighter than the middle, so that soft edges do not widen the short
        // side of the bar and spoil the ratio.
        if (page.At(x, y).red > 128) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    // Both ends are pixels that carry ink, hence the + 1: a bar from column 5 to column 7 is 3
    // wide.
    return std::pair(right - left + 1, bottom - top + 1);
  };
  const auto [turnedWidth, turnedHeight] = extent(image("UniJIS-UCS2-V"));
  const auto [plainWidth, plainHeight] = extent(image("UniJIS-UCS2-H"));
  // The bar changes its long side: more than three times as high as wide in vertical writing, and
  // the reverse in horizontal. The factor leaves room for the shape of the installed glyph.
  EXPECT_GT(turnedHeight, 3 * turnedWidth);
  EXPECT_GT(plainWidth, 3 * plainHeight);
}

// A composite font that no installed font is named for, and that gives its CIDs no Unicode values, is drawn with the
// nearest installed font, its CIDs taken as glyph indices.
TEST(TextPainting, DrawsACompositeFontWithoutUnicodeThroughTheNearestFont) {
  // Identity-H turns the three two-byte codes into the CIDs 36, 37 and 38, which then serve as
  // glyph indices. Which glyphs these are depends on the installed font, so the test asks for some
  // ink and not for a shape.
  const Support::PageImage image = Render(
      "BT /F 40 Tf 10 100 Td <002400250026> Tj ET",
      "/Font<</F <</Type/Font/Subtype/Type0/BaseFont/NoSuchFontAnywhere/Encoding/Identity-H/DescendantFonts["
      "<</Type/Font/Subtype/CIDFontType2/BaseFont/NoSuchFontAnywhere/CIDSystemInfo<</Registry(Adobe)/Ordering"
      "(Identity)/Supplement 0>>/DW 600/FontDescriptor <</Type/FontDescriptor/FontName/NoSuchFontAnywhere/Flags 32"
      "/FontBBox[0 -200 1000 900]/ItalicAngle 0/Ascent 900/Descent -200/CapHeight 700/StemV 80>>>>]>>>>");
  int inked = 0;
  for (int y = 60; y < 110; ++y) inked += InkedInRow(image, y);
  EXPECT_GT(inked, 100);
}

TEST(HostileContent, RendersWithoutHarm) {
  struct TCase {
    std::string_view name;
    // The text is owned here because some contents are put together at run time; a view of such a
    // temporary string would dangle once the table is built.
    std::string content;
    std::string resources = {};
    std::string entries = {};
  };
  const auto repeat = [](std::string_view text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
  };
  // The values go past limits on purpose. 1e400 does not fit in a double, 300 saves exceed the
  // ninety-nine levels of the renderer's stack, and the first inline image declares 2000000 *
  // 2000000 bytes, about 4 TB, for a few bytes of data.
  const TCase cases[] = {
      {"non-finite coordinates", "0 0 m 1e400 5 l 5 -1e400 l f 0 0 m 1e308 1e308 l S"},
      {"huge coordinates", "-1e30 -1e30 m 1e30 -1e30 l 1e30 1e30 l f 1e30 w 0 0 m 10 10 l S"},
      {"huge matrix", "1e300 0 0 1e300 0 0 cm 0 0 1 1 re f 1 w 0 0 m 1 1 l S"},
      {"singular matrix", "0 0 0 0 5 5 cm 0 0 10 10 re f 0 0 m 10 10 l S 0 0 10 10 re W n"},
      {"negative dash", "[5 -1] 0 d 5 w 10 10 m 190 190 l S"},
      {"tiny dash on a long line", "[0.0001] 0 d 1e-3 w 0 0 m 1e7 1e7 l S"},
      {"deep state", repeat("q 1 0 0 1 0.01 0 cm ", 300) + "0 0 10 10 re f" + repeat(" Q", 300)},
      {"deep marked content", repeat("/A BMC ", 1000) + "0 0 10 10 re f" + repeat(" EMC", 1000)},
      {"many subpaths", repeat("0 0 m 200 200 l 0 200 l h ", 5000) + "f*"},
      {"huge inline image", "BI /W 2000000 /H 2000000 /BPC 8 /CS /G ID\nabc\nEI"},
      // 400 MB of padding for three bytes of data: beyond the renderer's budget.
      {"padded inline image", "BI /W 20000 /H 20000 /BPC 8 /CS /G ID\nabc\nEI"},
      {"SCN with a pattern", "/Pattern CS /P SCN 0 0 m 100 100 l S /P2 CS 1 0 0 /U SCN 0 0 m 50 50 l S",
       "/Pattern<</P<</PatternType 1/PaintType 1>>/U<</PatternType 1/PaintType 2>>>>/ColorSpace<</P2[/Pattern"
       "/DeviceRGB]>>"},
      {"SCN with a missing pattern", "/P2 CS 1 0 0 /Missing SCN 5 w 0 0 m 50 50 l S",
       "/ColorSpace<</P2[/Pattern/DeviceRGB]>>"},
      {"ExtGState font", "/G gs BT (a) Tj ET",
       "/ExtGState<</G<</Font[<</Type/Font/Subtype/Type1/BaseFont/Helvetica>> "
       "12]>>>>"},
      {"huge page", "0 0 1e7 1e7 re f", {}, "/MediaBox[0 0 10000000 10000000]"},
  };
  // Each row gets a document of its own, so the error codes checked below come from that row
  // alone.
  for (const TCase& row : cases) {
    CPdfBuilder pdf;
    pdf.AddPage(row.content, row.resources, row.entries);
    COpenDocument document(pdf);
    const Support::PageImage image = RenderPage(document, 1, 72);
    // At 72 dpi this page would need 10^7 by 10^7 pixels. The refusal must show as a memory error,
    // and no image size is expected, unlike for the other rows.
    if (row.name == "huge page") {
      EXPECT_THAT(document.Codes(), testing::Contains(ZEB_ERROR_MEMORY_ALLOCATE));
    } else {
      EXPECT_GT(image.width, 0) << row.name;
    }
    // Here the page itself is still rendered, as the check of its width shows; the oversized image
    // is what gets reported.
    if (row.name == "huge inline image" || row.name == "padded inline image") {
      EXPECT_THAT(document.Codes(), testing::Contains(ZEB_ERROR_MEMORY_ALLOCATE));
    }
    if (row.name == "negative dash") {
      // Drawn solid: the middle of the line is inked.
      EXPECT_LT(image.At(100, 100).red, 128) << row.name;
    }
  }
}

}  // namespace
}  // namespace PDF
