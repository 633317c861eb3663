/*
 * Renders pages of an installed document and compares them block by block with Poppler's rendering
 * of the same bytes. Pages that are not close leave both pictures in /tmp, so that the difference
 * can be seen.
 */
#include <gtest/gtest.h>

#include "pdf/content/content_fixture.h"
#include "render/page_raster.h"
#include "support/files.h"

namespace PDF {
namespace {

void ExpectCloseToPoppler(const std::string& bytes, int page, const std::string& name) {
  COpenDocument document(bytes);
  // 144 has to agree with the resolution of the Poppler rendering below, or the two pictures
  // differ in size.
  const Support::PageImage ours = RenderPage(document, page, 144);
  const Support::PageImage theirs = RenderWithPopplerAt144(bytes, page);
  const CBlockComparison comparison = CompareBlocks(ours, theirs);
  EXPECT_TRUE(comparison.IsClose()) << name << ": mean " << comparison.meanDifference << ", above 48 "
                                    << comparison.shareAbove48 * 100 << " %, sizes " << ours.width << "x" << ours.height
                                    << " and " << theirs.width << "x" << theirs.height;
  // EXPECT_TRUE does not end the test, so the pictures are still written and the remaining pages
  // still compared.
  if (!comparison.IsClose()) {
    WritePpm(ours, "/tmp/render-" + name + "-ours.ppm");
    WritePpm(theirs, "/tmp/render-" + name + "-poppler.ppm");
  }
}

// A real document of a Debian package: text in embedded fonts, on several pages.
TEST(PageRendering, MatchesPopplerOnSharedMimeInfo) {
  const std::string bytes = Support::ReadFile("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf");
  for (const int page : {1, 2, 5}) ExpectCloseToPoppler(bytes, page, "mime-" + std::to_string(page));
}

}  // namespace
}  // namespace PDF
