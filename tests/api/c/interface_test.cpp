// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <quarnel/signature.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "api/c/interface_fixture.h"
#include "support/command.h"

namespace API {
namespace {

using testing::HasSubstr;
using testing::IsNull;
using testing::StrEq;

using Interface = CInterfaceTest;

// NOLINTNEXTLINE(performance-no-int-to-ptr): a handle that no allocation can give
TQuarnelConverter* Small(uintptr_t value) { return reinterpret_cast<TQuarnelConverter*>(value); }

// Null and small non-null handles are told apart: null gives PDF_E_FATAL as its error code, while
// 1 and 4095 give 0, as if nothing had failed. Both kinds have to be caught before the pointer is
// followed, since a read at such an address would end the whole test program.
TEST_F(Interface, HandlesBelowTheFirstPageAreNone) {
  EXPECT_EQ(QuarnelGetErrorCode(nullptr), PDF_E_FATAL);
  // The two ends of the range: the smallest address that is not null and the last one below 4096.
  for (const uintptr_t value : {uintptr_t{1}, uintptr_t{4095}}) {
    EXPECT_EQ(QuarnelGetErrorCode(Small(value)), 0u);
    EXPECT_THAT(QuarnelGetErrorMessageW(Small(value)), IsNull());
    EXPECT_THAT(QuarnelGetCategoryTextA(Small(value), 1), IsNull());
    EXPECT_EQ(QuarnelSetOCRRotatePage(Small(value), 1), 0);
    EXPECT_EQ(QuarnelAddSignature(Small(value), nullptr), 0);
    // There is no result to check. The call passes by returning, where following the handle would
    // crash.
    QuarnelDestroyObject(Small(value));
  }
  // The answers for null are fixed values of each getter, not always those of a new converter: the
  // OCR mode is 1 in both cases, but the threshold is 0 here and 400 on a new converter.
  EXPECT_EQ(QuarnelGetOCRMode(nullptr), 1u);
  EXPECT_EQ(QuarnelGetCompliance(nullptr), 0u);
  EXPECT_EQ(QuarnelGetOCRThresholdDPI(nullptr), 0.0f);
  QuarnelFreeMem(nullptr);
}

TEST_F(Interface, TellsTheVersionAndThatNothingFailed) {
  const std::string version = QuarnelGetProductVersionA();
  // MatchesRegex has to match the whole string, so this demands exactly four numbers with dots
  // between them and nothing after them.
  EXPECT_THAT(version, testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"));
  // Widening char by char is a valid conversion to UTF-16 here because the version holds only
  // digits and dots.
  EXPECT_EQ(std::u16string(QuarnelGetProductVersionW()), std::u16string(version.begin(), version.end()));
  EXPECT_THAT(QuarnelGetErrorMessageA(m_converter), StrEq("The operation was completed successfully."));
}

// The category argument is a bit mask, and the lowest bit set picks the text. A mask without bits,
// or with only a bit that has no text, gives null.
TEST_F(Interface, NamesTheLowestCategory) {
  EXPECT_THAT(QuarnelGetCategoryTextA(m_converter, 0), IsNull());
  EXPECT_THAT(QuarnelGetCategoryTextA(m_converter, 0x80000), IsNull());
  // 0x6 is 0x2 and 0x4 together. The text is that of 0x2, since 0x4 alone gives the one about
  // encryption below.
  EXPECT_THAT(QuarnelGetCategoryTextA(m_converter, 0x6),
              StrEq("The document doesn't conform to the PDF reference (missing required entries, wrong value types, "
                    "etc.)."));
  // 0x80000 has no text of its own, as checked above, but does no harm beside a lower bit that has
  // one.
  EXPECT_THAT(QuarnelGetCategoryTextA(m_converter, 0x40000 | 0x80000),
              StrEq("The document contains optional content (layers)."));
  EXPECT_EQ(std::u16string(QuarnelGetCategoryTextW(m_converter, 0x4)), u"The file is encrypted.");
}

TEST_F(Interface, StartsWithTheDefaultSettings) {
  // Each row pairs a getter with the value that a converter has before any setter was called.
  const std::pair<int32_t (*)(TQuarnelConverter*), int32_t> switches[] = {
      {QuarnelGetPostAnalyze, 1},
      {QuarnelGetSubsetFonts, 1},
      {QuarnelGetRemoveSignatures, 1},
      {QuarnelGetAllowDowngrade, 0},
      {QuarnelGetAllowUpgrade, 0},
      {QuarnelGetAnalyzeOnly, 0},
      {QuarnelGetConvertAlways, 0},
      {QuarnelGetEmbedAllFonts, 0},
      {QuarnelGetEmbedT1asCFF, 0},
      {QuarnelGetFlattenSignatures, 0},
      {QuarnelGetLinearize, 0},
      {QuarnelGetNoCache, 0},
      {QuarnelGetNoDSS, 0},
      {QuarnelGetReportDetails, 0},
      {QuarnelGetOCRRotatePage, 0},
  };
  for (const auto& [get, value] : switches) EXPECT_EQ(get(m_converter), value);
  EXPECT_EQ(QuarnelGetCompliance(m_converter), uint32_t{ePDFA2b});
  // 0x10F4 is 0x1000, 0x80, 0x40, 0x20, 0x10 and 0x4. Bit 0x200 is absent, which agrees with
  // QuarnelGetRemoveSignatures giving 1 above: the two are views of one setting.
  EXPECT_EQ(QuarnelGetConversionErrorMask(m_converter), 0x10F4u);
  EXPECT_EQ(QuarnelGetConversionErrors(m_converter), 0u);
  EXPECT_EQ(QuarnelGetImageQuality(m_converter), 80u);
  EXPECT_EQ(QuarnelGetOCRMode(m_converter), 1u);
  EXPECT_EQ(QuarnelGetOCRResolutionDPI(m_converter), 300.0f);
  EXPECT_EQ(QuarnelGetOCRThresholdDPI(m_converter), 400.0f);
}

TEST_F(Interface, StoresSettingsAsTheyAreGiven) {
  // Switches are the exception to storing a value unchanged: whatever is not zero reads back as 1,
  // here 2.
  QuarnelSetAnalyzeOnly(m_converter, 2);
  EXPECT_EQ(QuarnelGetAnalyzeOnly(m_converter), 1);
  // Bit 0x200 of the mask is the inverse of the remove-signatures switch. Setting the bit turns
  // the switch to 0, and setting the switch to 1 clears the bit, which takes the mask from 0x200
  // to 0.
  QuarnelSetConversionErrorMask(m_converter, 0x200);
  EXPECT_EQ(QuarnelGetRemoveSignatures(m_converter), 0);
  QuarnelSetRemoveSignatures(m_converter, 1);
  EXPECT_EQ(QuarnelGetConversionErrorMask(m_converter), 0u);
  // Neither end is clamped: 0 and 1000 come back as they were given.
  for (const uint32_t quality : {0u, 1000u}) {
    QuarnelSetImageQuality(m_converter, quality);
    EXPECT_EQ(QuarnelGetImageQuality(m_converter), quality);
  }
  // 150.5 has an exact float representation, so comparing with EXPECT_EQ is sound.
  EXPECT_EQ(QuarnelSetOCRResolutionDPI(m_converter, 150.5f), 1);
  EXPECT_EQ(QuarnelGetOCRResolutionDPI(m_converter), 150.5f);

  // Analysis alone was switched on at the start of the test, so it is switched off again before
  // the conversion below.
  QuarnelSetAnalyzeOnly(m_converter, 0);
  // The setter takes a level that does not exist and the getter returns it. Only the conversion
  // refuses it, so a caller learns of a bad level there and not from the setter.
  QuarnelSetCompliance(m_converter, 0x1700);
  EXPECT_EQ(QuarnelGetCompliance(m_converter), 0x1700u);
  EXPECT_EQ(Convert(Letter().Build()).code, PDF_E_INVCOMPLIANCE);
}

// A metadata file without a name is no file: standard input, which may hold anything or never end, is not read.
TEST_F(Interface, ReadsMetadataOnlyFromAFileItIsNamed) {
  const std::string packet =
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/></x:xmpmeta><?xpacket end='w'?>";
  const std::string path = m_folder.Write("packet.xmp", packet);
  // The same packet is accepted by name first. A refusal further down can then not be blamed on
  // its content.
  EXPECT_EQ(QuarnelSetMetadataA(m_converter, path.c_str()), 1);

  // Keeps the real standard input under another descriptor, so that it can be put back after the
  // packet has taken its place.
  const int savedInput = dup(STDIN_FILENO);
  const int file = open(path.c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  dup2(file, STDIN_FILENO);
  close(file);
  // Standard input now holds a valid packet, so a converter that read it would return 1. The
  // result is only compared after the descriptor is restored, so that input is back in place
  // whatever the outcome.
  const int32_t fromNothing = QuarnelSetMetadataA(m_converter, "");
  dup2(savedInput, STDIN_FILENO);
  close(savedInput);
  EXPECT_EQ(fromNothing, 0);
}

// A file of the system's own that says it is empty holds what it gives, here a packet as the environment of a process.
TEST_F(Interface, ReadsMetadataFromAFileThatSaysItIsEmptyButIsNot) {
  // Not const, because posix_spawnp takes its arguments and environment as arrays of pointers to
  // mutable char.
  std::string packet =
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/></x:xmpmeta><?xpacket end='w'?>";
  char sleep[] = "sleep";
  char seconds[] = "60";
  char* arguments[] = {sleep, seconds, nullptr};
  // The packet is the child's only environment entry, so its environ file holds nothing but the
  // packet and the zero byte that ends an entry.
  char* environment[] = {packet.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, arguments, environment), 0);
  // Files under /proc report a length of 0 whatever they hold. The wait below compares the whole
  // content, including the final zero byte, and gives up after 100 rounds of 10 ms, about a
  // second.
  const std::string path = "/proc/" + std::to_string(child) + "/environ";
  // The environment is there once the program runs.
  for (int attempt = 0; attempt < 100 && Support::ReadFile(path) != packet + '\0'; ++attempt) usleep(10000);
  // The child has to be alive during this call, as its environ file can be read only while it
  // runs. The result is kept, and the child is killed and reaped before anything is checked.
  const int32_t isTaken = QuarnelSetMetadataA(m_converter, path.c_str());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(isTaken, 1);
  EXPECT_EQ(QuarnelGetErrorCode(m_converter), 0);
}

// A metadata file that is not taken says why, also an empty one, and one whose length is not known before it gives
// nothing, rather than leaving the last error at success.
TEST_F(Interface, SaysWhyAMetadataFileIsNotTaken) {
  // The list holds its strings until the loop ends, so the reference stays valid. The three inputs
  // are an empty file, a file with other content, and a device whose length says nothing about
  // what it gives.
  for (const std::string& path :
       {m_folder.Write("empty.xmp", ""), m_folder.Write("unread.xmp", "not XMP at all"), std::string("/dev/null")}) {
    EXPECT_EQ(QuarnelSetMetadataA(m_converter, path.c_str()), 0) << path;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_W_XMPINVALID) << path;
  }
}

// Both forms of the setter write to one store: what goes in as bytes under "Title" comes out as
// UTF-16. A null value or a null key is refused with 0, and the refused null value leaves
// "Minutes" in place.
TEST_F(Interface, KeepsTheCallersInfoEntries) {
  EXPECT_THAT(QuarnelGetInfoEntryA(m_converter, "Title"), IsNull());
  EXPECT_EQ(QuarnelSetInfoEntryA(m_converter, "Title", "Minutes"), 1);
  EXPECT_EQ(QuarnelSetInfoEntryA(m_converter, "Title", nullptr), 0);
  EXPECT_EQ(QuarnelSetInfoEntryW(m_converter, nullptr, u"x"), 0);
  EXPECT_EQ(std::u16string(QuarnelGetInfoEntryW(m_converter, u"Title")), u"Minutes");
}

// An input that conforms is converted rather than copied, so that the entries are not lost.
TEST_F(Interface, WritesTheCallersInfoEntriesIntoAnInputThatConforms) {
  // The first conversion only produces an input that conforms. The title is set after it, so it
  // can reach the second output only through the second conversion.
  const CResult conforming = Convert(Letter().Build());
  ASSERT_TRUE(conforming.succeeded) << conforming.log;
  EXPECT_EQ(QuarnelSetInfoEntryA(m_converter, "Title", "Minutes"), 1);
  const CResult result = Convert(conforming.output);
  ASSERT_TRUE(result.succeeded) << result.log;
  EXPECT_THAT(result.log, testing::Not(HasSubstr("copied only")));
  // The title is read back by pdfinfo, a separate program that has to be installed, so the check
  // does not depend on the library reading its own output.
  const std::string info = Support::RunCommand("pdfinfo " + m_folder.Write("titled.pdf", result.output)).output;
  EXPECT_THAT(info, testing::ContainsRegex("Title: +Minutes"));
}

// A value that its entry cannot hold is refused with a reason; it was taken, and the output then left it out. So is a
// key longer than a name may be, counted in the bytes that it is written in, with which the output failed its analysis.
TEST_F(Interface, RefusesAnInfoValueThatItsEntryCannotHold) {
  // "ü" takes two bytes in UTF-8, so 63 of them make 126. One "x" more gives 127 bytes, which is
  // accepted, and one more "ü" gives 128, which is refused although the key has only 64
  // characters.
  std::string umlauts;
  for (int i = 0; i < 63; ++i) umlauts += "\u00FC";
  // The last column is the expected return value. Rows run in order on one converter, and the
  // accepted "ModDate" has to come before the refused one for the check after the loop.
  const std::tuple<std::string, const char*, int32_t> cases[] = {
      {std::string(127, 'K'), "v", 1},
      {umlauts + "x", "v", 1},
      {std::string(128, 'K'), "v", 0},
      {umlauts + "\u00FC", "v", 0},
      {"CreationDate", "D:20200101120000+01'00'", 1},
      {"ModDate", "D:1999", 1},
      {"Trapped", "Unknown", 1},
      {"Trapped", "False", 1},
      {"Custom", "anything", 1},
      {"CreationDate", "garbage", 0},
      {"ModDate", "", 0},
      {"Trapped", "Maybe", 0},
  };
  for (const auto& [key, value, stored] : cases) {
    SCOPED_TRACE(key + "=" + value);
    EXPECT_EQ(QuarnelSetInfoEntryA(m_converter, key.c_str(), value), stored);
    if (stored) continue;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), ZEB_E_INVARG);
    // The message has to contain the key, so that a caller setting many entries can tell which was
    // refused.
    EXPECT_THAT(QuarnelGetErrorMessageA(m_converter), HasSubstr(key));
  }
  // A refused value does not disturb the one stored earlier.
  EXPECT_EQ(std::string(QuarnelGetInfoEntryA(m_converter, "ModDate")), "D:1999");
}

// The text of a key of the caller's own has no other place than its string, which holds 65535 bytes at PDF/A-1 and
// 32767 later: beyond that the conversion is refused before anything is written. The standard keys keep their whole
// text in XMP.
TEST_F(Interface, RefusesAnOwnInfoTextLongerThanAStringOfTheLevel) {
  // 40000 bytes lie between the two limits, so this text fits at PDF/A-1 and not at the later
  // levels.
  const std::string ascii(40000, 'a');
  std::string cyrillic;
  // 17000 characters of two bytes each, with two bytes of byte order mark, make the 34002. That is
  // over 32767 although the character count is far below it.
  for (int i = 0; i < 17000; ++i) cyrillic += "\u0436";  // UTF-16, 34002 bytes.
  const std::tuple<TPDFCompliance, std::string, const std::string*, bool> cases[] = {
      {ePDFA1b, "Own", &ascii, true},     {ePDFA1b, "Own", &cyrillic, true}, {ePDFA2b, "Own", &ascii, false},
      {ePDFA2b, "Own", &cyrillic, false}, {ePDFA3b, "Own", &ascii, false},   {ePDFA2b, "Title", &ascii, true},
  };
  for (const auto& [compliance, key, value, converts] : cases) {
    SCOPED_TRACE(key + " at " + std::to_string(compliance) + ", " + std::to_string(value->size()) + " bytes");
    QuarnelSetCompliance(m_converter, compliance);
    // Storing succeeds at each of these levels. The length is judged when converting, by the level
    // in force then.
    ASSERT_EQ(QuarnelSetInfoEntryA(m_converter, key.c_str(), value->c_str()), 1);
    const CResult result = Convert(Letter().Build());
    // Resets the entry before the next round. A long "Own" left from the PDF/A-3 row would
    // otherwise make the "Title" row fail as well.
    QuarnelSetInfoEntryA(m_converter, key.c_str(), "");
    EXPECT_EQ(result.succeeded, converts) << result.log;
    if (converts) continue;
    EXPECT_EQ(result.code, ZEB_E_INVARG);
    // The message is read after the entry was reset, so this also relies on a successful
    // QuarnelSetInfoEntryA leaving the last error alone.
    EXPECT_THAT(QuarnelGetErrorMessageA(m_converter), HasSubstr("text of Own"));
    EXPECT_TRUE(result.output.empty());
  }
}

TEST_F(Interface, JudgesAProfileByTheComplianceOfTheMoment) {
  const std::string rgb = "/usr/share/color/icc/colord/sRGB.icc";  // Version 4.
  // The same file is refused at PDF/A-1 and accepted at PDF/A-2, so the level has to be set before
  // the profile. The refused profile is not stored either.
  QuarnelSetCompliance(m_converter, ePDFA1b);
  EXPECT_EQ(QuarnelSetColorSpaceProfileA(m_converter, rgb.c_str()), 0);
  EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_W_ICCVERSION);
  EXPECT_THAT(QuarnelGetColorSpaceProfileA(m_converter), IsNull());

  QuarnelSetCompliance(m_converter, ePDFA2b);
  EXPECT_EQ(QuarnelSetOutputIntentProfileA(m_converter, rgb.c_str()), 1);
  // Success overwrites the PDF_W_ICCVERSION left by the refusal above.
  EXPECT_EQ(QuarnelGetErrorCode(m_converter), 0u);
  // The path set as output intent profile is returned by the getter of the colour space profile.
  EXPECT_THAT(QuarnelGetColorSpaceProfileA(m_converter), StrEq(rgb));
  // The profile is for the output intent of the next conversion; no conversion holds one yet.
  EXPECT_THAT(QuarnelGetOutputIntentProfileA(m_converter), IsNull());
  EXPECT_EQ(QuarnelSetOutputIntentProfileA(m_converter, ""), 0);
  // A profile that cannot be opened, a missing file or a directory, is refused with the code's own text.
  for (const std::string& path : {std::string("/no/such.icc"), m_folder.Path()}) {
    EXPECT_EQ(QuarnelSetOutputIntentProfileA(m_converter, path.c_str()), 0);
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILEOPEN);
    EXPECT_THAT(QuarnelGetErrorMessageA(m_converter), StrEq("The file couldn't be opened.")) << path;
  }
}

TEST_F(Interface, SaysNothingOfAnEngineThatWasNotChosen) {
  Convert("no PDF");
  const uint32_t code = QuarnelGetErrorCode(m_converter);
  // The code has to differ from 0 for the rest to mean something: only then does an unchanged code
  // show that the later calls neither cleared nor replaced it.
  ASSERT_NE(code, 0u);
  // With no OCR engine chosen these setters return 0 but report no error, so the return value is
  // the only sign of refusal.
  EXPECT_EQ(QuarnelSetOCRLanguagesW(m_converter, u"deu"), 0);
  EXPECT_EQ(QuarnelSetOCRParamsA(m_converter, "x"), 0);
  EXPECT_EQ(QuarnelGetErrorCode(m_converter), code);
  EXPECT_THAT(QuarnelGetOCRPluginNameW(m_converter, -1), IsNull());
  QuarnelSetToUnicodeFileA(m_converter, "/no/such/file");
  EXPECT_EQ(QuarnelGetErrorCode(m_converter), code);
}

// Signature objects are created and destroyed here without QuarnelInitialize. A test that also
// needs a converter has to call it itself.
class Signature : public testing::Test {
 protected:
  ~Signature() override { QuarnelSignatureDestroyObject(m_signature); }

  TQuarnelSignature* m_signature = QuarnelSignatureCreateObject();
};

TEST_F(Signature, StartsWithTheDefaults) {
  EXPECT_THAT(QuarnelSignatureGetNameA(m_signature), IsNull());
  EXPECT_THAT(QuarnelSignatureGetSubFilterW(m_signature), IsNull());
  EXPECT_THAT(QuarnelSignatureGetSignerFingerprintStrA(m_signature), IsNull());
  EXPECT_EQ(QuarnelSignatureGetEmbedRevocationInfo(m_signature), 1);
  EXPECT_EQ(QuarnelSignatureGetPageNo(m_signature), -1);
  EXPECT_EQ(QuarnelSignatureGetStoreLocation(m_signature), 1u);
  EXPECT_EQ(QuarnelSignatureGetFontSize1(m_signature), 16.0f);
  EXPECT_EQ(QuarnelSignatureGetFontSize2(m_signature), 8.0f);
  EXPECT_EQ(QuarnelSignatureGetLineWidth(m_signature), 2.0f);
  EXPECT_EQ(QuarnelSignatureGetStrokeColor(m_signature), 0x804040u);
  EXPECT_EQ(QuarnelSignatureGetFillColor(m_signature), 0xFFC0C0u);
  const float* rect = QuarnelSignatureGetRect(m_signature);
  EXPECT_EQ(std::vector<float>(rect, rect + 4), std::vector<float>(4, 0.0f));
  // The byte form always has an object to return, with 20 zero bytes at the start, whereas the
  // string form above gives null as long as no fingerprint is set.
  const TQuarnelBytes* fingerprint = QuarnelSignatureGetSignerFingerprint(m_signature);
  // Stops the test if the size is wrong, since the next line reads 20 bytes through the pointer.
  ASSERT_EQ(fingerprint->size, 20u);
  EXPECT_EQ(std::count(fingerprint->pData, fingerprint->pData + 20, 0), 20);

  EXPECT_THAT(QuarnelSignatureGetNameA(nullptr), IsNull());
  // For a null handle the colour is 0xFFFFFFFF, which differs from the default of a real
  // signature.
  EXPECT_EQ(QuarnelSignatureGetFillColor(nullptr), 0xFFFFFFFFu);
  EXPECT_THAT(QuarnelSignatureDupObject(reinterpret_cast<TQuarnelSignature*>(4095)), IsNull());
}

TEST_F(Signature, KeepsWhatItIsGiven) {
  QuarnelSignatureSetSubFilterW(m_signature, u"ETSI.CAdES.detached");
  EXPECT_THAT(QuarnelSignatureGetSubFilterA(m_signature), StrEq("ETSI.CAdES.detached"));

  // Input with colons and capitals is parsed to bytes and written anew, so it reads back in lower
  // case with spaces.
  QuarnelSignatureSetSignerFingerprintStrA(m_signature, "0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9:00:11:22:33");
  EXPECT_THAT(QuarnelSignatureGetSignerFingerprintStrA(m_signature),
              StrEq("0a 1b 2c 3d 4e 5f 60 71 82 93 a4 b5 c6 d7 e8 f9 00 11 22 33"));
  // One byte short of the 20 that a fingerprint has. The call does not keep the earlier
  // fingerprint: the string form gives null afterwards.
  const uint8_t bytes[19] = {1};
  QuarnelSignatureSetSignerFingerprint(m_signature, bytes, sizeof bytes);
  EXPECT_THAT(QuarnelSignatureGetSignerFingerprintStrA(m_signature), IsNull());

  // 0xFFFFFFFF is what the getter returns for a null handle. Given as a colour it reads back as 0,
  // while an ordinary value such as 0x123456 is kept.
  QuarnelSignatureSetFillColor(m_signature, 0xFFFFFFFF);
  EXPECT_EQ(QuarnelSignatureGetFillColor(m_signature), 0u);
  QuarnelSignatureSetStrokeColor(m_signature, 0x123456);
  EXPECT_EQ(QuarnelSignatureGetStrokeColor(m_signature), 0x123456u);

  // The "ä" checks the conversion from UTF-16 to UTF-8, which plain ASCII would not.
  QuarnelSignatureSetTimeStampCredentialsW(m_signature, u"clerk:pässword");
  EXPECT_THAT(QuarnelSignatureGetTimeStampCredentialsA(m_signature), StrEq("clerk:pässword"));
  QuarnelSignatureSetTimeStampCredentialsA(m_signature, "");
  EXPECT_THAT(QuarnelSignatureGetTimeStampCredentialsW(m_signature), IsNull());

  QuarnelSignatureSetNameW(m_signature, u"Zoë");
  // Null and an empty string differ: null leaves the name as it was, and an empty string removes
  // it, so that the getter gives null.
  QuarnelSignatureSetNameW(m_signature, nullptr);
  EXPECT_EQ(std::u16string(QuarnelSignatureGetNameW(m_signature)), u"Zoë");
  QuarnelSignatureSetNameA(m_signature, "");
  EXPECT_THAT(QuarnelSignatureGetNameW(m_signature), IsNull());

  // The larger coordinates come first on purpose of the check: the corners are returned in the
  // given order, not sorted.
  const float corners[] = {300, 200, 100, 50};
  QuarnelSignatureSetRect(m_signature, corners);
  EXPECT_EQ(std::vector<float>(QuarnelSignatureGetRect(m_signature), QuarnelSignatureGetRect(m_signature) + 4),
            std::vector<float>(corners, corners + 4));
}

TEST_F(Signature, ACopyAndAConverterKeepItsState) {
  QuarnelSignatureSetReasonA(m_signature, "Approved");
  // The copy has its own state, so changing the reason of the original afterwards does not reach
  // it.
  TQuarnelSignature* copy = QuarnelSignatureDupObject(m_signature);
  QuarnelSignatureSetReasonA(m_signature, "Changed");
  EXPECT_THAT(QuarnelSignatureGetReasonA(copy), StrEq("Approved"));

  QuarnelInitialize();
  TQuarnelConverter* converter = QuarnelCreateObject();
  EXPECT_EQ(QuarnelAddSignature(converter, copy), 1);
  // Gives up the test's own hold on the copy while the converter still has it, which a caller may
  // do right after adding a signature.
  QuarnelSignatureDestroyObject(copy);
  // The converter's reference keeps it alive.
  EXPECT_EQ(QuarnelAddSignature(nullptr, m_signature), 0);
  // A null signature is accepted by a valid converter, while a null converter is refused even with
  // a valid signature.
  EXPECT_EQ(QuarnelAddSignature(converter, nullptr), 1);
  // The converter is destroyed before QuarnelUnInitialize, the same order as in the fixture of the
  // converter tests.
  QuarnelDestroyObject(converter);
  QuarnelUnInitialize();
}

}  // namespace
}  // namespace API
