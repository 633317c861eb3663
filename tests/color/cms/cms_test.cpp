// SPDX-License-Identifier: Apache-2.0
#include "color/cms/cms.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "base/byte_reader.h"
#include "base/unicode.h"
#include "color/cms/built_in_cmyk_profile.h"
#include "color/cms/default_cms.h"
#include "color/cms/lcms.h"
#include "color/color_fixture.h"
#include "streams/test_streams.h"
#include "support/command.h"
#include "support/cut_row.h"
#include "support/files.h"

namespace DOC {
namespace {

using namespace Support;
using enum TColorFormat;
using testing::ElementsAre;
using testing::IsEmpty;

// Read from the system by absolute path. The header must say version 2.3, as the test that
// relabels it to 2.2 asserts before it relies on that.
constexpr char kVersion2Profile[] = "/usr/share/color/icc/sRGB.icc";
// Must be of major version 4, carry a description and be larger than 8192 bytes; the tests below
// depend on each of these.
constexpr char kVersion4Profile[] = "/usr/share/color/icc/colord/sRGB.icc";

// One pixel between two profiles; empty if there is no such transform.
TBytes ConvertBetween(const CCMS& cms, const TBytes& pixel, const CColorProfile* source,
                      const CColorProfile* destination, TColorFormat from, TColorFormat to,
                      const CTransformOptions& options = {}) {
  // A missing transform and a failed conversion both end as an empty result, so neither can pass
  // for a pixel of zeros, which is a valid black.
  const auto transform = cms.CreateTransform(source, destination, from, to, options);
  TBytes result(GetPixelSize(to));
  return transform && transform->Transform(pixel, result, 1) ? result : TBytes();
}

// One pixel between the default profiles, or from the given one.
TBytes Convert(const CCMS& cms, const TBytes& pixel, TColorFormat from, TColorFormat to,
               const CColorProfile* source = nullptr, const CTransformOptions& options = {}) {
  // The destination is the default profile of the target format; a null source falls back to the
  // default profile of the source format in the same way.
  return ConvertBetween(cms, pixel, source ? source : cms.GetDefaultProfile(from), cms.GetDefaultProfile(to), from, to,
                        options);
}

// The cast to a reference throws std::bad_cast for another engine's profile, which fails the test
// instead of describing the wrong thing. The profile must not be null.
std::string DescriptionOf(const std::unique_ptr<CColorProfile>& profile) {
  return dynamic_cast<const ClcmsProfile&>(*profile).GetDescription();
}

bool IsLittleCMS(const std::unique_ptr<CCMS>& cms) { return dynamic_cast<Clcms*>(cms.get()) != nullptr; }

TEST(CMS, SelectsTheEngineByName) {
  // An empty name and names that no engine has both end at Little CMS, so a mistyped name still
  // gives a working engine.
  for (const char* name : {"", "lcms", "MSICM", "no such engine"}) EXPECT_TRUE(IsLittleCMS(CCMS::Create(name))) << name;
  // Pure black ink tells the two engines apart: plain arithmetic gives 0, 0, 0, the primaries give
  // the printed black 35, 31, 31.
  EXPECT_THAT(Convert(*CCMS::Create("None"), {0, 0, 0, 255}, eCMYK, eRGB), ElementsAre(0, 0, 0));
  EXPECT_THAT(Convert(*CCMS::Create("Neugebauer"), {0, 0, 0, 255}, eCMYK, eRGB), ElementsAre(35, 31, 31));

  const CTempDir folder;
  // A path in the second argument that leads to no file leaves Little CMS in place. A file without
  // a profile in the third argument does not, although the name asks for Little CMS.
  EXPECT_TRUE(IsLittleCMS(CCMS::Create("", ZEB::AnsiToWide(folder.Path("missing.icc")))));
  EXPECT_FALSE(IsLittleCMS(CCMS::Create("lcms", {}, ZEB::AnsiToWide(folder.Write("text.icc", "no profile")))));
}

TEST(CMS, ReadsPrimariesFromAFile) {
  const CTempDir folder;
  // The rows differ in line ending, spacing and sign on purpose: a carriage return, a leading
  // blank, a missing blank and a plus sign must all be read as numbers.
  const auto cms = CCMS::Create(folder.Write("inks", "1, 1, 0.5\r\n 0.25,0.5, +1\nno numbers\n0, 0, 0\n"));
  // The first row is the colour of bare paper and the second that of full cyan. Each value is
  // scaled by 255 and cut off: 0.5 gives 127.5 and so 127, 0.25 gives 63.75 and so 63.
  EXPECT_THAT(Convert(*cms, {0, 0, 0, 0}, eCMYK, eRGB), ElementsAre(255, 255, 127));
  EXPECT_THAT(Convert(*cms, {255, 0, 0, 0}, eCMYK, eRGB), ElementsAre(63, 127, 255));
  // Black keeps the built-in 35, 31, 31: neither the line without numbers nor the row of zeros
  // after it changes this primary.
  EXPECT_THAT(Convert(*cms, {0, 0, 0, 255}, eCMYK, eRGB), ElementsAre(35, 31, 31));
  const auto plain = CCMS::Create(folder.Write("dark", "0, 1, 1\n"));
  // With this single row black ink gives 0, 0, 0, as the engine named None does, not the 35, 31,
  // 31 of the file above.
  EXPECT_THAT(Convert(*plain, {0, 0, 0, 255}, eCMYK, eRGB), ElementsAre(0, 0, 0));
}

TEST(CMS, SharesTransformsBetweenProfilesOfEqualContent) {
  for (const char* engine : {"lcms", "none"}) {
    const auto cms = CCMS::Create(engine);
    // Each call makes a new gray profile that is gone when the call returns, so an equal result
    // means that the transform was found by the profile's content and not by its address.
    const auto shared = [&](double gamma) {
      return cms->GetSharedTransform(cms->CreateCalGray(kWhiteD65, gamma).get(), cms->GetDefaultRGBProfile(), eGray,
                                     eRGB);
    };
    ASSERT_TRUE(shared(2.2));
    EXPECT_EQ(shared(2.2), shared(2.2));
    // Both gammas read 2.200 at three decimals, as profile descriptions print them, so a key made
    // from rounded text would wrongly join them.
    EXPECT_NE(shared(2.2), shared(2.2001));
  }
}

TEST(CMS, BlackPointCompensationRenewsTheDeviceTransforms) {
  const auto cms = CCMS::Create();
  // Asks for the transform anew each time, because switching the compensation replaces it.
  const auto black = [&] {
    TBytes rgb(3);
    EXPECT_TRUE(cms->GetCMYKToRGBTransform2()->Transform(TBytes{0, 0, 0, 255}, rgb, 1));
    return rgb;
  };
  const TBytes plain = black();
  EXPECT_THAT(plain, SamplesNear({35, 31, 32}, 1));
  cms->SetBlackPointCompensation(true);
  EXPECT_LE(black()[0], plain[0]);
  // Taken after the switch, since the switch renews the transforms. Setting the same value again
  // must leave this pointer valid and unchanged.
  const CColorTransform* transform = cms->GetCMYKToRGBTransform();
  cms->SetBlackPointCompensation(true);
  EXPECT_EQ(cms->GetCMYKToRGBTransform(), transform);
  // Two pixels need more than 7 bytes here, so this transform writes at least four bytes a pixel,
  // unlike the one used in the lambda above, which fits a pixel in three. A short buffer is
  // refused before it can be overrun.
  TBytes tooShort(7);
  EXPECT_FALSE(transform->Transform(TBytes(8), tooShort, 2));
}

TEST(BuiltInCMS, ConvertsBetweenPlainDevicesInIntegers) {
  // For RGB 200, 100, 0 the black ink is 255 - 200 = 55, magenta (200 - 100) * 255 / 200 = 127.5,
  // cut to 127, and yellow 255. RGB black is a case of its own with all four inks full, while gray
  // black uses black ink alone. Source alpha is ignored and a missing alpha becomes 255.
  const struct {
    TColorFormat from, to;
    TBytes input, expected;
  } kCases[] = {
      {eRGB, eCMYK, {0, 0, 0}, {255, 255, 255, 255}},
      {eRGB, eCMYK, {255, 255, 255}, {0, 0, 0, 0}},
      {eRGB, eCMYK, {200, 100, 0}, {0, 127, 255, 55}},
      {eRGB, eGray, {255, 255, 255}, {255}},
      {eBGRA, eGray, {0, 0, 255, 9}, {76}},
      {eRGB, eBGRA, {1, 2, 3}, {3, 2, 1, 255}},
      {eBGRA, eRGB, {1, 2, 3, 4}, {3, 2, 1}},
      {eCMYK, eRGB, {128, 0, 0, 0}, {127, 255, 255}},
      {eCMYK, eGray, {0, 0, 0, 55}, {200}},
      {eGray, eCMYK, {0}, {0, 0, 0, 255}},
      {eGray, eBGRA, {7}, {7, 7, 7, 255}},
      {eCMYK, eCMYK, {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  const CDefaultCMS cms;
  for (const auto& [from, to, input, expected] : kCases) EXPECT_EQ(Convert(cms, input, from, to), expected);
  // A gray profile cannot describe RGB pixels, so no transform is made and the helper returns
  // nothing.
  EXPECT_THAT(Convert(cms, {1, 2, 3}, eRGB, eRGB, cms.GetDefaultGrayProfile()), IsEmpty());
}

TEST(BuiltInCMS, CopiesBetweenEqualProfilesAndClampsXYZ) {
  const CDefaultCMS cms;
  // Each triple is the XYZ of one primary: red, green, blue. Their sums, 0.9642, 1.0 and 0.8249,
  // are the D50 white.
  constexpr TCalRGBMatrix kMatrix = {0.436, 0.2225, 0.0139, 0.3851, 0.7169, 0.0971, 0.1431, 0.0606, 0.7139};
  const auto convert = [&](const TBytes& pixel, const std::unique_ptr<CColorProfile>& from,
                           const std::unique_ptr<CColorProfile>& to) {
    // eProfile leaves the pixel format to each profile, so the result has to be sized by the
    // format of the destination profile.
    const auto transform = cms.CreateTransform(from.get(), to.get(), eProfile, eProfile);
    TBytes result(GetPixelSize(to->GetFormat()));
    return transform && transform->Transform(pixel, result, 1) ? result : TBytes();
  };
  // Every call builds a separate profile, so equality can come from the parameters alone; the blue
  // gamma is the one thing that varies.
  const auto calRGB = [&](double blueGamma) { return cms.CreateCalRGB(kWhiteD65, kMatrix, {1.8, 2, blueGamma}); };
  EXPECT_THAT(convert({200, 90, 60}, calRGB(2.2), calRGB(2.2)), ElementsAre(200, 90, 60));
  EXPECT_THAT(convert({200, 90, 60}, calRGB(2.2), calRGB(2.4)), testing::Not(ElementsAre(200, 90, 60)));
  // The level becomes 255 * (100 / 255) ^ (1.8 / 2.2), about 118.5, and is cut to 118.
  EXPECT_THAT(convert({100}, cms.CreateCalGray(kWhiteD65, 1.8), cms.CreateCalGray(kWhiteD65, 2.2)), ElementsAre(118));
  // The sRGB curve gives a hair less than 1 for white, which must not become level 254.
  EXPECT_THAT(Convert(cms, {255}, eGray, eGray, cms.CreateCalGray(kWhiteD65, 2.2).get()), ElementsAre(255));

  // L* 100 and a* 127 lie far outside the XYZ that 16 bits hold; the value stops at the top instead of wrapping.
  const auto lab = cms.CreateLab({0.9642, 1.0, 0.8251});
  // The bytes stand for L* 100, a* 255 - 128 = 127 and b* 0. X would be 0.9642 * (1 + 127 / 500) ^
  // 3, about 1.9, and stops at 65535; Z stays in range at 0.8251 * 65535 = 54072.9, cut to 54072.
  const TBytes xyz = convert({255, 255, 128}, lab, cms.CreateXYZProfile());
  uint16_t values[3];
  // The transform writes XYZ as three 16-bit numbers in the machine's byte order; copying them
  // avoids reading a byte buffer through a pointer of another type.
  std::memcpy(values, xyz.data(), sizeof values);
  EXPECT_THAT(values, ElementsAre(65535, 65535, 54072));
}

TEST(BuiltInCMS, AgreesWithLittleCMSOnCalibratedColours) {
  const CDefaultCMS builtIn;
  const Clcms lcms;
  // The profile is created once by each engine, as an engine converts with profiles of its own
  // making. Three levels of difference are allowed for the rounding of the two calculations.
  const auto expectAlike = [&](const TBytes& pixel, TColorFormat format, auto create) {
    EXPECT_THAT(Convert(builtIn, pixel, format, eRGB, create(builtIn).get()),
                SamplesNear(Convert(lcms, pixel, format, eRGB, create(lcms).get()), 3));
  };
  constexpr TVector3 kD50 = {0.9642, 1, 0.8249};
  constexpr TCalRGBMatrix kMatrix = {0.436, 0.2225, 0.0139, 0.3851, 0.7169, 0.0971, 0.1431, 0.0606, 0.7139};
  expectAlike({100}, eGray, [&](const CCMS& cms) { return cms.CreateCalGray(kD50, 1.8); });
  expectAlike({200, 90, 60}, eRGB, [&](const CCMS& cms) { return cms.CreateCalRGB(kD50, kMatrix, {1.8, 2, 2.2}); });
  // These bytes mean L* 54.9, a* 22 and b* -28, a colour well inside the range, so no clamping
  // takes part in the comparison.
  expectAlike({140, 150, 100}, eLab, [&](const CCMS& cms) { return cms.CreateLab(kD50); });

  const TBytes white = Convert(builtIn, {255, 255, 255}, eRGB, eXYZ);
  uint16_t xyz[3];
  std::memcpy(xyz, white.data(), sizeof xyz);
  // 65535 stands for 1.0. White must come out as D50, so the sRGB white has been adapted and is
  // not left at D65.
  EXPECT_NEAR(xyz[0] / 65535.0, 0.9642, 1e-3);
  EXPECT_NEAR(xyz[2] / 65535.0, 0.8251, 1e-3);
}

TEST(LittleCMS, DescribesItsProfiles) {
  Clcms cms;
  EXPECT_EQ(DescriptionOf(cms.CreateDefaultGrayProfile()), "sGray IEC 61966-2.1");
  EXPECT_EQ(DescriptionOf(cms.CreateDefaultRGBProfile()), "sRGB IEC61966-2.1");
  EXPECT_EQ(DescriptionOf(cms.CreateDefaultCMYKProfile()), "CMYK built-in profile");
  EXPECT_EQ(DescriptionOf(cms.CreateCalGray(kWhiteD65, 2.2)), "CalGray: WhitePoint [0.951, 1.000, 1.089], Gamma 2.200");
  EXPECT_EQ(DescriptionOf(cms.CreateLab(kWhiteD65)), "Lab: WhitePoint [0.951, 1.000, 1.089]");
  // This changes the state of the engine: a default CMYK profile created afterwards is the one
  // made from the primaries. The built-in description therefore has to be checked before this
  // call.
  ASSERT_TRUE(cms.CreateCalCmyk(GetBuiltInPrimaries()));
  EXPECT_EQ(DescriptionOf(cms.CreateDefaultCMYKProfile()), "CMYK neugebauer profile");

  // A profile written out and read back is a different object with equal bytes, which must count
  // as equal; null must compare as unequal.
  EXPECT_TRUE(ClcmsProfile(Clcms::CreateBuiltInRGBProfile()->Serialize()).IsEqual(cms.GetDefaultRGBProfile()));
  EXPECT_FALSE(cms.GetDefaultGrayProfile()->IsEqual(cms.GetDefaultRGBProfile()));
  EXPECT_FALSE(cms.GetDefaultGrayProfile()->IsEqual(nullptr));
}

// One text of a profile's description in one language.
struct CLocalizedText {
  const char* language;
  const char* country;
  std::string text;
};

// The data of an sRGB profile of that version described by these texts.
std::vector<uint8_t> DescribedProfile(double version, const std::vector<CLocalizedText>& texts) {
  const std::unique_ptr<cmsMLU, decltype(&cmsMLUfree)> description(
      cmsMLUalloc(nullptr, static_cast<cmsUInt32Number>(texts.size())), &cmsMLUfree);
  for (const auto& [language, country, text] : texts) {
    // Each UTF-16 unit becomes one wchar_t, and Little CMS stores each wchar_t as 16 bits. U+1D11E
    // thus goes in as the pair D834 DD1E; as a single wide character it would lose its upper bits.
    const std::u16string wide = ZEB::AnsiToWide(text);
    EXPECT_TRUE(cmsMLUsetWide(description.get(), language, country, std::wstring(wide.begin(), wide.end()).c_str()));
  }
  const std::unique_ptr<void, decltype(&cmsCloseProfile)> profile(cmsCreate_sRGBProfileTHR(Clcms::GetContext()),
                                                                  &cmsCloseProfile);
  // Little CMS stores a copy of the texts, so the description is still owned, and freed, here.
  EXPECT_TRUE(cmsWriteTag(profile.get(), cmsSigProfileDescriptionTag, description.get()));
  cmsSetProfileVersion(profile.get(), version);
  cmsUInt32Number size = 0;
  // Called without a buffer, it reports the size alone; the second call fills a buffer of that
  // size.
  EXPECT_TRUE(cmsSaveProfileToMem(profile.get(), nullptr, &size));
  std::vector<uint8_t> data(size);
  EXPECT_TRUE(cmsSaveProfileToMem(profile.get(), data.data(), &size));
  return data;
}

// A profile's description is Unicode (ICC.1, 10.15) and reaches the output intent's texts whole: also a character
// beyond the first plane, after which Little CMS reads one unit too many, and Latin-1 characters whose low bytes would
// read as UTF-8; of texts in several languages, the one that Little CMS picks. Little CMS reads only the narrow part
// of a version 2 description, whose bytes stay as they were.
TEST(LittleCMS, DescribesAProfileWhole) {
  const std::string unicode = "Presse \u00dcberdruck \u2713 \u65e5\u672c";
  const std::string latin1 = "Presse \u00dcberdruck";
  // The literal is split because the letters b and e are hex digits and would otherwise be taken
  // into the escape.
  const std::string latin1Bytes =
      "Presse \xdc"
      "berdruck";
  // Text within Latin-1 comes back with one byte a character, so U+00DC is the byte DC; text
  // beyond it comes back as UTF-8. The characters C3 and A9 are the exception: as two bytes they
  // would read as one accented letter, so they too are given as UTF-8, in four bytes.
  const struct {
    double version;
    std::vector<CLocalizedText> texts;
    std::string read;
  } cases[] = {
      {4.3, {{"en", "US", unicode}}, unicode},
      {4.3, {{"en", "US", "Noten \U0001d11e"}, {"de", "DE", "Xylophon"}}, "Noten \U0001d11e"},
      {4.3, {{"de", "DE", "Deutsch \u2713"}, {"en", "US", "English \u2713"}}, "Deutsch \u2713"},
      {4.3, {{"en", "US", "Fogra \u00c3\u00a9"}}, "Fogra \u00c3\u00a9"},
      {4.3, {{"en", "US", latin1}}, latin1Bytes},
      {2.1, {{"en", "US", latin1}}, latin1Bytes},
  };
  for (const auto& [version, texts, read] : cases) {
    EXPECT_EQ(ClcmsProfile(DescribedProfile(version, texts)).GetDescription(), read)
        << version << " " << texts.front().text;
  }
}

// The header's size bounds what is read of a profile stream; what lies further is passed over, and data longer than
// Little CMS opens are refused as they were when they were read whole.
TEST(LittleCMS, ReadsAProfileStreamAsFarAsItsHeaderSays) {
  const std::string profile = ReadFile(kVersion4Profile);
  struct Case {
    std::string tail;
    size_t kept;
  };
  // A tail of 100 bytes lies within the allowance and is kept whole; one of 1 MiB is cut to the
  // allowance, so the size held no longer grows with the stream.
  const Case cases[] = {
      {"", profile.size()},
      {std::string(100, '\0'), profile.size() + 100},
      {std::string(size_t{1} << 20, '\0'), profile.size() + ZEB::kKeptPastDeclaredSize},
  };
  const auto streamOf = [](std::string_view data) -> ZEB::CStreamPtr {
    return ZEB::MakeObject<ZEB::CMemoryStream>(data);
  };
  for (const auto& [tail, kept] : cases) {
    const ClcmsProfile read(streamOf(profile + tail));
    ASSERT_TRUE(read.IsValid()) << tail.size();
    EXPECT_EQ(read.Serialize().size(), kept);
    EXPECT_EQ(read.GetDescription(), ClcmsProfile(streamOf(profile)).GetDescription());
  }

  // The stream is held here as well, so that its peak can still be asked for after the profile
  // that read it is gone.
  const auto cutRow = CutRowAfter(profile);
  EXPECT_FALSE(ClcmsProfile(ZEB::CStreamPtr(cutRow)).IsValid());
  EXPECT_LT(cutRow->GetPeakRowMemory(), 64u * 1024u);
}

// A stream that breaks off after a whole profile still gives that profile, but no description for an output intent.
TEST(LittleCMS, DescribesOnlyAProfileStreamReadWhole) {
  const std::string profile = ReadFile(kVersion4Profile);
  const std::string description = ClcmsProfile(Support::StreamOf(profile)).GetDescription();
  // A failure to describe also gives an empty text, so the comparisons below would prove nothing
  // if the description were empty.
  ASSERT_FALSE(description.empty());
  EXPECT_EQ(DescribeWholeProfile(Support::PipeOf(profile, {.canReset = true})), description);
  // With no tail the stream breaks exactly at the profile's end; with 1 MiB it breaks beyond the
  // part that is kept. The failure must be noticed in both places.
  for (const std::string& tail : {std::string(), std::string(size_t{1} << 20, '\0')}) {
    // One stream serves two readers in turn, which is why it has to allow a reset.
    const ZEB::CStreamPtr broken = Support::PipeOf(profile + tail, {.canReset = true, .failsAtEnd = true});
    EXPECT_TRUE(ClcmsProfile(broken).IsValid()) << tail.size();
    EXPECT_EQ(DescribeWholeProfile(broken), "") << tail.size();
  }
}

// The built-in sRGB profile shares its tone curve with the gray one, and is still the one Little CMS makes.
TEST(LittleCMS, BuiltInRGBProfileIsLittleCMSsOwn) {
  const ClcmsProfile reference(ClcmsProfile::THandle(cmsCreate_sRGBProfileTHR(Clcms::GetContext())), {});
  for (const auto& [tag, text] : {std::pair{cmsSigProfileDescriptionTag, "sRGB IEC61966-2.1"},
                                  std::pair{cmsSigCopyrightTag, "No copyright, use freely"}}) {
    // Little CMS copies the texts into the profile, so they are freed after each tag.
    cmsMLU* texts = cmsMLUalloc(Clcms::GetContext(), 1);
    ASSERT_TRUE(cmsMLUsetASCII(texts, "en", "US", text) && cmsWriteTag(reference.GetHandle(), tag, texts));
    cmsMLUfree(texts);
  }
  // Little CMS makes this profile as version 4; the version is part of the header and so of the
  // bytes compared.
  cmsSetProfileVersion(reference.GetHandle(), 2.2);
  // Bytes 24 to 35 of an ICC header hold the creation time, which differs when the two profiles
  // are made in different seconds.
  const auto withoutDate = [](TBytes data) {
    if (data.size() > 36) std::fill_n(data.begin() + 24, 12, 0);
    return data;
  };
  const TBytes builtIn = withoutDate(Clcms::CreateBuiltInRGBProfile()->Serialize());
  // Two failed writes would give equal, empty data; the least size rules that out.
  EXPECT_GT(builtIn.size(), 1000u);
  // Both sides go through Serialize, so the comparison concerns what the profiles hold and not two
  // ways of writing a curve.
  EXPECT_EQ(builtIn, withoutDate(reference.Serialize()));
}

// Written, the sRGB curve is a table of 256 points, where Little CMS would write 4096: the same curve within 1.5 units
// of 16 bits, and the same colours, in a profile that is an eighth as large.
TEST(LittleCMS, WritesTheSRGBCurveAsAShortTable) {
  using TCreate = std::unique_ptr<ClcmsProfile> (*)();
  for (const auto& [create, tag, format] :
       {std::tuple<TCreate, cmsTagSignature, TColorFormat>{Clcms::CreateBuiltInGrayProfile, cmsSigGrayTRCTag, eGray},
        std::tuple<TCreate, cmsTagSignature, TColorFormat>{Clcms::CreateBuiltInRGBProfile, cmsSigRedTRCTag, eRGB}}) {
    const std::unique_ptr<ClcmsProfile> built = create();
    const TBytes data = built->Serialize();
    SCOPED_TRACE(data.size());
    // A table of 256 entries of 16 bits takes 512 bytes, one of 4096 takes 8192. Three separate
    // tables would already take 1536, so the RGB profile passes only if its three channels share
    // one.
    EXPECT_LT(data.size(), 1200u);
    const ClcmsProfile written(data);
    ASSERT_TRUE(written.IsValid());
    // Both curves belong to their profiles, which must outlive these pointers. The built profile
    // still holds the curve as a formula after being serialized; the one read back holds the
    // table.
    const auto* table = static_cast<const cmsToneCurve*>(cmsReadTag(written.GetHandle(), tag));
    const auto* formula = static_cast<const cmsToneCurve*>(cmsReadTag(built->GetHandle(), tag));
    ASSERT_TRUE(table && formula);
    EXPECT_EQ(cmsGetToneCurveEstimatedTableEntries(table), 256u);
    // Type 4 is the library's parametric form with a straight part near black, as sRGB defines it.
    EXPECT_EQ(cmsGetToneCurveParametricType(formula), 4);
    double largest = 0;
    // Tries each of the 65,536 levels, as the largest error lies between the table's points and
    // not on them.
    for (int level = 0; level <= 0xFFFF; ++level) {
      const float x = level / 65535.0F;
      largest =
          std::max(largest, double{std::abs(cmsEvalToneCurveFloat(table, x) - cmsEvalToneCurveFloat(formula, x))});
    }
    EXPECT_LT(largest, 1.5 / 65535);

    const Clcms cms;
    const auto transform = cms.CreateTransform(&written, built.get(), format, format, {});
    ASSERT_TRUE(transform);
    const size_t size = GetPixelSize(format);
    TBytes levels(256 * size), converted(levels.size());
    // Dividing by the pixel size gives all components of a pixel the same level: in RGB, bytes 3,
    // 4 and 5 are all 1. The 256 pixels thus run through every gray, and each must come back
    // exactly.
    for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<uint8_t>(i / size);
    ASSERT_TRUE(transform->Transform(levels, converted, 256));
    EXPECT_EQ(converted, levels);
  }
  // A plain gamma is one number already.
  ZEB::CMemoryStream calGray;
  ASSERT_TRUE(Clcms().CreateCalGray(kWhiteD65, 2.2)->WriteTo(calGray));
  const ClcmsProfile gamma(TBytes(calGray.GetBytes().begin(), calGray.GetBytes().end()));
  // Type 1 is a pure power. A curve read back as a table would report 0.
  EXPECT_EQ(
      cmsGetToneCurveParametricType(static_cast<const cmsToneCurve*>(cmsReadTag(gamma.GetHandle(), cmsSigGrayTRCTag))),
      1);
}

// A CMYK profile of colorimetric tables, which serve every intent alike, optimised or not: paper, black ink and
// magenta print as the built-in primaries, and RGB black separates to black ink alone. The reverse grid puts white just
// short of its last node, so that only a transform that Little CMS fits to white, as it does when it optimises, gives
// no ink at all for white.
void ExpectPrimariesInEveryIntent(const CCMS& cms, const CColorProfile* cmyk, int magentaLevels) {
  const CColorProfile* rgb = cms.GetDefaultRGBProfile();
  // These are the ICC numbers: perceptual, relative colorimetric, saturation and absolute
  // colorimetric. Paper must be exactly white even in the last, which does not map the paper's
  // white to the screen's.
  for (const int intent : {0, 1, 2, 3}) {
    for (const bool optimize : {false, true}) {
      const CTransformOptions options = {.intent = static_cast<TRenderingIntent>(intent), .optimize = optimize};
      SCOPED_TRACE(testing::Message() << intent << ' ' << optimize);
      EXPECT_THAT(ConvertBetween(cms, {0, 0, 0, 0}, cmyk, rgb, eCMYK, eBGRA, options), ElementsAre(255, 255, 255, 255));
      EXPECT_THAT(ConvertBetween(cms, {0, 0, 0, 255}, cmyk, rgb, eCMYK, eRGB, options), ElementsAre(35, 31, 32));
      EXPECT_THAT(ConvertBetween(cms, {0, 255, 0, 0}, cmyk, rgb, eCMYK, eRGB, options),
                  SamplesNear({236, 0, 140}, magentaLevels));
      EXPECT_THAT(ConvertBetween(cms, {255, 255, 255}, rgb, cmyk, eRGB, eCMYK, options), SamplesNear({0, 0, 0, 0}, 1));
      EXPECT_THAT(ConvertBetween(cms, {0, 0, 0}, rgb, cmyk, eRGB, eCMYK, options), ElementsAre(0, 0, 0, 255));
    }
  }
  // Here the default options apply, and white must give exactly no ink, where the loop allows one
  // level.
  EXPECT_THAT(ConvertBetween(cms, {255, 255, 255}, rgb, cmyk, eRGB, eCMYK), ElementsAre(0, 0, 0, 0));
}

TEST(LittleCMS, PaperIsWhiteAndBlackIsBlackInkInEveryIntent) {
  const Clcms cms;
  // Magenta may be three levels off, as this profile has only 3 grid points an ink; the profile
  // with 7 points is held to one level.
  ExpectPrimariesInEveryIntent(cms, cms.GetDefaultCMYKProfile(), 3);
  // A neutral gray separates to black ink alone: 255 - 119 = 136.
  EXPECT_THAT(Convert(cms, {119, 119, 119}, eRGB, eCMYK), SamplesNear({0, 0, 0, 136}, 2));
}

TEST(LittleCMS, BuiltInProfilesAreVersion2ThroughoutAndLoadInJava) {
  const CTempDir folder;
  std::string command = "java " + folder.Write("Load.java", R"(
    import java.awt.color.*;
    class Load {
      public static void main(String[] paths) throws Exception {
        for (String path : paths) {
          ICC_ColorSpace space = new ICC_ColorSpace(ICC_Profile.getInstance(path));
          float[] white = space.toRGB(space.fromRGB(new float[] {1, 1, 1}));
          System.out.print(space.getNumComponents() + ":" + Math.round(255 * white[2]) + " ");
        }
      }
    })");
  for (const auto create :
       {Clcms::CreateBuiltInGrayProfile, Clcms::CreateBuiltInRGBProfile, Clcms::CreateBuiltInCMYKProfile}) {
    // The files are named 1.icc, 3.icc and 4.icc by their number of components. The CMYK checks
    // below read the last by that name, and the pattern for the Java output follows the order of
    // this loop.
    const std::string path = folder.Path(std::to_string(create()->GetComponentCount()) + ".icc");
    ASSERT_TRUE(create()->SaveToFile(ZEB::AnsiToWide(path)));
    const std::string data = ReadFile(path);
    // Bytes 8 and 9 hold the version: 02 20 is 2.2.
    EXPECT_EQ(data.substr(8, 2), "\x02\x20");
    // Tag types stand in the file as plain text, so a search of the whole data shows whether one
    // that version 2 does not know was written.
    for (const char* version4Type : {"mluc", "para", "mAB ", "mBA "}) EXPECT_EQ(data.find(version4Type), data.npos);
    command += ' ' + path;
  }
  // White comes back as white; through the coarse grids of the CMYK profile it may fall one level short.
  EXPECT_THAT(OutputOf(command), testing::MatchesRegex("1:255 3:255 4:25[45] "));
  EXPECT_EQ(Clcms::CreateBuiltInCMYKProfile()->GetDeviceClass(), kOutputDeviceClass);
  const std::string cmyk = folder.Read("4.icc");
  for (const char* tag : {"A2B0", "A2B1", "B2A0", "B2A1", "wtpt", "desc", "cprt"}) {
    EXPECT_THAT(cmyk, testing::HasSubstr(tag));
  }
  for (const char* tag : {"A2B2", "B2A2", "gamt"}) EXPECT_EQ(cmyk.find(tag), cmyk.npos) << tag;
}

// The tag table of ICC data: signature, type, and for a lut16 its inputs, outputs, grid points and the entries of its
// input and output tables; the offset tells linked tags.
struct CTagEntry {
  std::string signature, type;
  // The offset takes part in the equality, so a test that doesn't care where a tag lies passes the
  // tag's own offset as the expected one.
  uint32_t offset = 0;
  int inputs = 0, outputs = 0, points = 0, inputEntries = 0, outputEntries = 0;

  bool operator==(const CTagEntry&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const CTagEntry& tag) {
    return out << tag.signature << ' ' << tag.type << ' ' << tag.offset << ' ' << tag.inputs << ' ' << tag.outputs
               << ' ' << tag.points << ' ' << tag.inputEntries << ' ' << tag.outputEntries;
  }
};

std::vector<CTagEntry> ReadTagTable(std::span<const uint8_t> data) {
  // An ICC header is 128 bytes long. In a lut16 the table sizes follow 8 bytes of type and
  // reserve, 4 of counts and padding and 36 of matrix: 48 in all.
  constexpr size_t kTagTable = 128, kTablesEntries = 48;
  ZEB::CByteReader table(data);
  std::vector<CTagEntry> tags;
  if (!table.Seek(kTagTable)) return tags;
  // The count comes from the data, so the loop also ends when fewer than the 12 bytes of an entry
  // remain.
  for (uint32_t count = table.ReadUInt32(); count > 0 && table.GetRemaining() >= 12; --count) {
    CTagEntry& entry = tags.emplace_back();
    entry.signature = table.ReadText(4);
    entry.offset = table.ReadUInt32();
    const uint32_t size = table.ReadUInt32();
    // Added in 64 bits, because an offset of 0xFFFFFFFF and a size of 2 would wrap to 1 in 32 and
    // pass. The entry stays in the list without a type.
    if (uint64_t{entry.offset} + size > data.size()) break;
    ZEB::CByteReader tag(data.subspan(entry.offset, size));
    entry.type = tag.ReadText(4);
    if (entry.type != "mft2") continue;
    tag.Skip(4);
    entry.inputs = tag.ReadUInt8();
    entry.outputs = tag.ReadUInt8();
    entry.points = tag.ReadUInt8();
    // Counted from the start of the tag, not of the file, as the reader covers this tag alone.
    tag.Seek(kTablesEntries);
    entry.inputEntries = tag.ReadUInt16();
    entry.outputEntries = tag.ReadUInt16();
  }
  return tags;
}

// The stored CMYK profile, as the program holds it before it gives the profile a description.
TEST(LittleCMS, BuiltInCMYKProfileHoldsTheColorimetricTablesOfVersion4Point3) {
  const std::span<const uint8_t> data = GetBuiltInCMYKProfileData();
  // The size is made up of 128 bytes of header, 40 of tag table, 20 of white point, 576 of the
  // forward table with padding and 2824 of the reverse one.
  ASSERT_EQ(data.size(), 3588u);
  ZEB::CByteReader header(data);
  EXPECT_EQ(header.ReadUInt32(), 3588u);
  EXPECT_EQ(header.ReadText(4), "lcms");
  EXPECT_EQ(header.ReadUInt32(), 0x04300000u);
  EXPECT_EQ(header.ReadText(12), "prtrCMYKLab ");
  EXPECT_EQ(header.ReadUInt16(), 2012);
  EXPECT_EQ(header.ReadUInt16(), 5);
  EXPECT_EQ(header.ReadUInt16(), 26);
  ASSERT_TRUE(header.Seek(36));
  EXPECT_EQ(header.ReadText(4), "acsp");
  ASSERT_TRUE(header.Seek(64));
  EXPECT_EQ(header.ReadUInt32(), 1u);  // relative colorimetric
  // The D50 white in fixed point with 16 fraction bits: 0xF6D6 / 65536 is 0.9642, 0x10000 is 1 and
  // 0xD32D / 65536 is 0.8249.
  for (const uint32_t illuminant : {0xF6D6u, 0x10000u, 0xD32Du}) EXPECT_EQ(header.ReadUInt32(), illuminant);
  EXPECT_EQ(header.ReadText(4), "lcms");

  const std::vector<CTagEntry> tags = ReadTagTable(data);
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_EQ(tags[0].signature + tags[0].type, "wtptXYZ ");
  EXPECT_EQ(tags[1], (CTagEntry{"A2B1", "mft2", tags[1].offset, 4, 3, 3, 3, 2}));
  EXPECT_EQ(tags[2], (CTagEntry{"B2A1", "mft2", tags[2].offset, 3, 4, 7, 2, 2}));

  const auto profile = Clcms::CreateBuiltInCMYKProfile();
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->GetDescription(), "CMYK built-in profile");
  // The stored data has no description tag, so the text above is added when the profile is
  // created; a profile without the tag describes itself as empty.
  EXPECT_EQ(ClcmsProfile(std::vector<uint8_t>(data.begin(), data.end())).GetDescription(), "");
  ZEB::CMemoryStream written;
  ASSERT_TRUE(profile->WriteTo(written));
  EXPECT_EQ(ClcmsProfile(TBytes(written.GetBytes().begin(), written.GetBytes().end())).GetVersion(), 0x02200000u);
}

// The profile printed by Neugebauer primaries has the colorimetric tables on grids of 7 points with straight input and
// output tables, which the perceptual ones share.
TEST(LittleCMS, CalCmykProfileHasTheColorimetricTablesOfItsPrimaries) {
  Clcms cms;
  const auto profile = cms.CreateCalCmyk(GetBuiltInPrimaries());
  ASSERT_TRUE(profile);
  const TBytes data = dynamic_cast<const ClcmsProfile&>(*profile).Serialize();
  const std::vector<CTagEntry> tags = ReadTagTable(data);
  std::vector<std::string> signatures;
  for (const CTagEntry& tag : tags) signatures.push_back(tag.signature);
  ASSERT_THAT(signatures, testing::UnorderedElementsAre("wtpt", "A2B1", "B2A1", "A2B0", "B2A0", "desc", "cprt"));
  const auto find = [&](std::string_view signature) {
    // Dereferences the result without a check, which holds because the assertion above has found
    // each signature asked for.
    return *std::ranges::find(tags, signature, &CTagEntry::signature);
  };
  const CTagEntry forward = find("A2B1"), reverse = find("B2A1");
  EXPECT_EQ(forward, (CTagEntry{"A2B1", "mft2", forward.offset, 4, 3, 7, 2, 2}));
  EXPECT_EQ(reverse, (CTagEntry{"B2A1", "mft2", reverse.offset, 3, 4, 7, 2, 2}));
  // Equal offsets mean that two tags point at the same bytes. The forward grid has 7 ^ 4 = 2401
  // nodes of three 16-bit values, 14,406 bytes that are stored once.
  EXPECT_EQ(find("A2B0").offset, forward.offset);
  EXPECT_EQ(find("B2A0").offset, reverse.offset);

  ExpectPrimariesInEveryIntent(cms, profile.get(), 1);
}

// A profile of version 2 is labelled 2.2 when written; one of version 4 keeps its bytes, as its tags are of version 4.
TEST(LittleCMS, WritesLoadedProfilesOfVersion2As2Point2AndOthersUnchanged) {
  const std::string version2 = ReadFile(kVersion2Profile);
  ASSERT_EQ(version2.substr(8, 2), "\x02\x30");
  const ClcmsProfile relabelled(TBytes(version2.begin(), version2.end()));
  ZEB::CMemoryStream written2;
  ASSERT_TRUE(relabelled.WriteTo(written2));
  EXPECT_EQ(relabelled.GetVersion(), 0x02200000u);
  const ClcmsProfile reread(TBytes(written2.GetBytes().begin(), written2.GetBytes().end()));
  EXPECT_EQ(reread.GetVersion(), 0x02200000u);
  EXPECT_EQ(reread.GetDescription(), relabelled.GetDescription());
  EXPECT_EQ(reread.GetColorSpace(), TProfileColorSpace::eRGB);

  const std::string data = ReadFile(kVersion4Profile);
  const ClcmsProfile profile(ZEB::CStreamPtr(ZEB::MakeObject<ZEB::CMemoryStream>(data)));
  // The major version is the top byte; the lower ones may differ between installations.
  EXPECT_EQ(profile.GetVersion() >> 24, 4u);
  ZEB::CMemoryStream output;
  ASSERT_TRUE(profile.WriteTo(output));
  EXPECT_EQ(Text(output.GetBytes()), data);

  // Takes no bytes, like a full disk, so WriteTo has to notice the short count and report failure.
  struct CFullStream : ZEB::CMemoryStream {
    size_t Write(std::span<const uint8_t>) override { return 0; }
  } full;
  EXPECT_FALSE(profile.WriteTo(full));
  // 200 bytes are more than a header needs, so it is the content that is refused and not the
  // length.
  EXPECT_FALSE(ClcmsProfile(TBytes(200, 'x')).IsValid());
}

// Keys join the fingerprints of two profiles, which must not meet for other pairs of data.
TEST(LittleCMS, FingerprintsTellDataApart) {
  const auto fingerprint = [](const std::string& data) {
    return ClcmsProfile(TBytes(data.begin(), data.end())).GetFingerprint();
  };
  const std::string large = ReadFile(kVersion4Profile);
  // One sample is below 8192 bytes and one above, so short and long data are both covered. A
  // fingerprint is wanted even for the cut one, which is no whole profile.
  const std::string small = large.substr(0, 3000);
  ASSERT_GT(large.size(), 8192u);
  for (const std::string& data : {small, large}) {
    EXPECT_EQ(fingerprint(data), fingerprint(data));
    std::string other = data;
    // Changes a single bit of the last byte, so a fingerprint that took in only the beginning of
    // the data would fail here.
    other.back() ^= 1;
    EXPECT_NE(fingerprint(other), fingerprint(data));
  }
  // Bounded in length, so a key doesn't grow with the profile.
  EXPECT_LT(fingerprint(large).size(), 64u);
  EXPECT_NE(fingerprint("aBb") + fingerprint("c"), fingerprint("a") + fingerprint("bBc"));
}

}  // namespace
}  // namespace DOC
