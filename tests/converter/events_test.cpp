// SPDX-License-Identifier: Apache-2.0
#include "converter/conversion_fixture.h"
#include "converter/error_observer.h"
#include "converter/level_check.h"

namespace PDF {
namespace {

using enum DOC::TColorSpaceFamily;

class Converter : public testing::Test {
 protected:
  std::string Log() const { return LogText(*log); }

  ZEB::CObjectPtr<ZEB::CMemoryStream> log = ZEB::MakeObject<ZEB::CMemoryStream>();
  ZEB::CStreamErrorHandler handler{log};
  CFileConverter converter{&handler};
};

TEST_F(Converter, LogsAnEventOncePerPage) {
  for (const int page : {2, 2, 3, 2}) {
    converter.GetCopyState().page = page;
    converter.ReportEvent(PDF_M_PDFA_EVNT_FONTSUBST, {{"font", "A"}, {"subst", u"B"}});
  }
  EXPECT_EQ(Log(),
            "- FontSubst: Substitute font 'A' with 'B'. (on page 2)\n"
            "- FontSubst: Substitute font 'A' with 'B'. (on page 3)\n");
  EXPECT_EQ(converter.GetConversionErrors(), ePDFConversionErrorFontSubst);
}

TEST_F(Converter, CountsOnlyLosses) {
  converter.ReportEvent(PDF_M_PDFA_EVNT_COPYOI, {{"cs", "RGB"}});
  converter.ReportEvent(PDF_M_PDFA_EVNT_CLRUTF8, {{"name", "N"}});
  EXPECT_EQ(converter.GetConversionErrors(), 0u);
  converter.ReportEvent(PDF_M_PDFA_EVNT_EFREMOVE, {{"file", "f"}});
  EXPECT_EQ(converter.GetConversionErrors(), ePDFConversionErrorEFRemoved);
  EXPECT_EQ(Log(),
            "- Copy RGB output intent from input document.\n"
            "- Colorants: Rename colorant to valid UTF-8 name 'N'.\n"
            "* EmbeddedFile: Remove embedded file 'f'.\n");
}

TEST(ConversionEvent, NamesItsPlace) {
  const std::tuple<std::u16string, int, std::u16string> cases[] = {
      {u"", 0, u""},
      {u"catalog", 0, u" (catalog)"},
      {u"", 4, u" (on page 4)"},
      {u"page", 4, u" (page 4)"},
      {u"content of page", 4, u" (content of page 4)"},
      {u"image", 4, u" (image on page 4)"},
  };
  for (const auto& [context, page, place] : cases) {
    EXPECT_EQ((CConversionEvent{.contextText = context, .page = page}).FormatPlace(), place);
  }
}

TEST_F(Converter, TurnsTheErrorsOfOtherLayersIntoEvents) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {PDF_W_REALVAL, ePDFConversionErrorVisualDiff},     {PDF_W_XMPINVALID, ePDFConversionErrorXMPRemoved},
      {XMP_W_PACKET_ATTR, ePDFConversionErrorXMPRemoved}, {PDF_E_XREF, ePDFConversionErrorCorrupt},
      {XMP_I_PACKET_ATTR, ePDFConversionErrorNone},       {PDF_W_XREFOFF, ePDFConversionErrorNone},
      {FLATE_ERROR_8, ePDFConversionErrorNone},
  };
  for (const auto& [code, category] : cases) {
    CFileConverter observed(&handler);
    const CErrorObserver observer(observed);
    handler.ReportError(code);
    EXPECT_EQ(observed.GetConversionErrors(), category) << std::hex << code;
  }
  EXPECT_EQ(handler.GetObserver(), nullptr);
  EXPECT_EQ(handler.GetThreshold(), ZEB::TReportThreshold::Errors);
}

TEST_F(Converter, SeesRemoveSignaturesInTheMask) {
  CConverterSettings& settings = converter.GetSettings();
  EXPECT_TRUE(settings.GetRemoveSignatures());
  settings.SetRemoveSignatures(false);
  EXPECT_EQ(settings.conversionErrorMask, 0x12F4u);
  EXPECT_FALSE(settings.GetRemoveSignatures());
  settings.SetRemoveSignatures(true);
  EXPECT_EQ(settings.conversionErrorMask, 0x10F4u);
}

TEST_F(Converter, ChecksProfilesWhenTheyAreSet) {
  const std::u16string folder = u"/usr/share/color/icc/";
  CConverterSettings& settings = converter.GetSettings();
  settings.compliance = ePDFA1b;
  const std::pair<std::u16string, uint32_t> refused[] = {
      {u"", 0},
      {folder + u"missing.icc", PDF_E_FILEOPEN},
      {folder + u"TR002.ti3", PDF_E_ICCINVALID},
      {folder + u"ITULab.icc", PDF_E_ICCINVALID},
      {folder + u"colord/sRGB.icc", PDF_W_ICCVERSION},
  };
  for (const auto& [path, code] : refused) {
    EXPECT_FALSE(converter.SetOutputIntentProfile(path));
    EXPECT_EQ(handler.GetLastCode(), code);
  }
  EXPECT_FALSE(settings.outputIntentRequest);

  settings.compliance = ePDFA2b;
  EXPECT_TRUE(converter.SetOutputIntentProfile(folder + u"colord/sRGB.icc"));
  EXPECT_TRUE(converter.SetColorSpaceProfile(folder + u"Gray.icc"));
  EXPECT_EQ(settings.outputIntentRequest, eDeviceRGB);
  EXPECT_EQ(settings.colorSpaceProfiles[eDeviceGray], folder + u"Gray.icc");
}

TEST(PrivateUseText, CoversAllThreeAreas) {
  for (const auto text : {u"\uE000", u"a\uF8FF", u"\U000F0000", u"\U0010FFFD"}) EXPECT_TRUE(IsPrivateUseText(text));
  for (const auto text : {u"", u"\uF900", u"\U0001F600", u"\U000FFFFE"}) EXPECT_FALSE(IsPrivateUseText(text));
}

}  // namespace
}  // namespace PDF
