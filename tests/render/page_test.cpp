// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "pdf/content/content_fixture.h"
#include "render/page_raster.h"

namespace PDF {
namespace {

// Small pages of paths, each compared with poppler at 144 dots per inch.
TEST(PageRendering, MatchesPopplerOnPaths) {
  // The name appears in the failure message and in the names of the pictures written on failure,
  // so it has to be unique and usable in a file name. The entries are extra keys for the page
  // dictionary, such as /Rotate 90 or a /CropBox, and stay empty where the content alone is
  // tested.
  struct TCase {
    std::string_view name;
    std::string_view content;
    std::string_view entries = {};
  };
  // Every row becomes a document of its own, so no graphics state passes from one row to the next.
  // Within a row, colours, widths and dashes last until they are set again, whereas a clip can
  // only shrink; the rows with several clips therefore wrap each in q and Q.
  const TCase cases[] = {
      {"fills", "1 0 0 rg 20 20 100 60 re f 0 0 1 rg 60 60 m 180 90 l 100 180 l h f"},
      {"even-odd",
       "0 0.5 0 rg 20 20 m 180 20 l 180 180 l 20 180 l h 60 60 m 140 60 l 140 140 l 60 140 l h f* "
       "0 0 0 rg 100 10 m 190 100 l 100 190 l 10 100 l h 100 50 m 150 100 l 100 150 l 50 100 l h f"},
      {"curves",
       "0.2 0.4 0.6 rg 20 100 m 20 200 180 200 180 100 c 180 0 20 0 20 100 c f "
       "1 0 0 RG 4 w 30 30 m 100 190 v 170 30 y S"},
      {"strokes",
       "10 w 0 J 0 j 30 30 m 170 30 l S 1 J 30 60 m 100 100 l 170 60 l S 2 J 2 j 30 110 m 100 150 l "
       "170 110 l S 1 j 0.5 0 0 RG 20 160 m 100 190 l 180 160 l S 0.5 w 0 0 1 RG 10 10 180 180 re S"},
      {"miters",
       "12 w 2 M 0 j 20 20 m 100 60 l 20 100 l S 10 M 120 20 m 180 60 l 120 100 l S 0 0 0.6 RG 1 w "
       "20 150 m 180 150 l S 0 w 20 170 m 180 170 l S"},
      {"dashes",
       "4 w [12 6] 0 d 20 30 m 180 30 l S [20 5 5 5] 7 d 20 60 m 180 100 l S [] 0 d 1 J [0 10] 0 d "
       "20 120 m 180 120 l S 0 J [6] 3 d 2 w 40 140 120 40 re S"},
      {"clips",
       "q 40 40 120 120 re W n 1 0 0 rg 0 0 200 200 re f Q q 100 40 m 155 40 160 100 160 100 c "
       "160 155 145 160 100 160 c 45 160 40 145 40 100 c 40 45 55 40 100 40 c W n 0 1 0 rg 0 0 200 120 re f "
       "Q q 20 20 m 180 100 l 20 180 l h W n 0 0 1 rg 0 0 100 200 re f Q"},
      // A clip whose subpaths are left open clips as if they were closed.
      {"clip-open",
       "q 20 20 m 180 20 l 100 180 l W n 0.5 0 0.5 rg 0 0 200 200 re f Q "
       "q 150 150 m 190 150 l 190 190 l 150 190 l 120 170 m 120 100 l 60 130 l W n 0 0.5 0 rg 0 0 200 200 re f Q "
       "q 10 100 m 60 100 l 60 190 l 10 190 l W n 15 120 m 15 180 l 45 180 l W n 0 0 0.7 rg 0 0 200 200 re f Q"},
      {"clip-even-odd",
       "q 20 20 160 160 re 60 60 80 80 re W* n 0 0.5 0.5 rg 0 0 200 200 re f Q "
       "q 0 0 100 100 re W n 50 50 100 100 re W n 0 0 0 rg 0 0 200 200 re f Q"},
      {"transformed",
       "q 0.7071 0.7071 -0.7071 0.7071 100 0 cm 1 0 0 rg 20 20 80 40 re f 3 w 0 0 0 RG 20 80 80 40 "
       "re S Q q 2 0 0 0.5 10 150 cm 0 0 1 rg 0 0 40 40 re f Q"},
      {"rotated", "1 0 0 rg 10 10 50 100 re f 0 0 1 rg 100 150 80 30 re f", "/Rotate 90"},
      {"cropped", "0 0 1 rg -50 -50 150 150 re f 1 0 0 rg 150 150 100 100 re f", "/CropBox[20 30 180 170]"},
      {"hidden", "/OC /off BDC 1 0 0 rg 0 0 200 200 re f EMC 0 1 0 rg 50 50 100 100 re f"},
  };
  for (const TCase& row : cases) {
    CPdfBuilder pdf;
    // Has to run before AddPage, which takes the returned string as the page's resources. The /off
    // that the hidden row names in its BDC operator is looked up there.
    const std::string properties = AddOptionalContent(pdf);
    pdf.AddPage(row.content, properties, row.entries);
    const std::string bytes = pdf.Build();
    COpenDocument document(bytes);
    // The resolution has to equal that of the poppler rendering, or the sizes differ and no row
    // can pass. It gives two pixels per unit: a crop box of 160 by 140 units becomes 320 by 280
    // pixels, or 1400 blocks, of which at most 13 may differ by more than 48.
    const Support::PageImage ours = RenderPage(document, 1, 144);
    const Support::PageImage theirs = RenderWithPopplerAt144(bytes);
    const CBlockComparison comparison = CompareBlocks(ours, theirs);
    // An expectation and not an assertion, so that a failing row still writes its pictures and the
    // later rows still run.
    EXPECT_TRUE(comparison.IsClose()) << row.name << ": mean " << comparison.meanDifference << ", above 48 "
                                      << comparison.shareAbove48 * 100 << " %, sizes " << ours.width << "x"
                                      << ours.height << " and " << theirs.width << "x" << theirs.height;
    if (!comparison.IsClose()) {
      WritePpm(ours, "/tmp/render-" + std::string(row.name) + "-ours.ppm");
      WritePpm(theirs, "/tmp/render-" + std::string(row.name) + "-poppler.ppm");
    }
  }
}

}  // namespace
}  // namespace PDF
