#include "streams/filters/jbig2.h"

#include <gmock/gmock.h>

#include "streams/memory_stream.h"
#include "support/error_collector.h"
#include "support/files.h"
#include "support/judges.h"
#include "support/pdf_builder.h"

namespace ZEB {
namespace {

constexpr std::string_view kRows = "\x0F\x0F\xF0\xF0\x01\xFF";

std::string Encode() {
  const auto target = MakeObject<CMemoryStream>();
  MakeObject<CJBIG2EncodeFilter>(target, CJBIG2Parameters{.width = 16, .height = 3})->WriteAll(Support::Bytes(kRows));
  return Support::Text(target->GetBytes());
}

Support::PageImage Render(const std::string& filter, std::string_view data) {
  Support::CPdfBuilder pdf;
  const std::string image =
      pdf.AddStream("/Subtype/Image/Width 16/Height 3/BitsPerComponent 1/ColorSpace/DeviceGray" + filter, data);
  pdf.AddPage("200 0 0 200 0 0 cm /I Do", "/XObject<</I " + image + ">>");
  return Support::RenderWithPoppler(pdf.Build());
}

TEST(Jbig2Filter, AViewerShowsWhatWasEncoded) { EXPECT_EQ(Render("/Filter/JBIG2Decode", Encode()), Render("", kRows)); }

TEST(Jbig2Filter, ReadsTheGlobalsBeforeThePage) {
  const std::string data = Encode();
  const auto filter = MakeObject<CJBIG2DecodeFilter>(MakeObject<CMemoryStream>(data.substr(30)),
                                                     CJBIG2Parameters{MakeObject<CMemoryStream>(data.substr(0, 30))});
  EXPECT_NEAR(filter->GetParameters().xResolution, 300, 0.01);
  for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(Support::Text(ReadAll(filter).value()), kRows);
}

TEST(Jbig2Filter, ReportsDataWithoutAPage) {
  Support::CErrorCollector errors;
  EXPECT_FALSE(
      MakeObject<CJBIG2DecodeFilter>(MakeObject<CMemoryStream>("junk"), CJBIG2Parameters(), &errors)->IsValid());
  EXPECT_THAT(errors.Codes(), testing::ElementsAre(ZEB_ERROR_JB2));
}

}  // namespace
}  // namespace ZEB
