// SPDX-License-Identifier: Apache-2.0
// A library that is loaded at its first call and cannot be loaded fails every conversion that needs it, with the
// loader's reason in the log, and the process goes on. Each case runs in a process of its own, in which nothing has
// loaded the library before: it starts with a search path under which the library is a file that cannot be loaded.
#include <gmock/gmock.h>
#include <quarnel/quarnel.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/error_codes.h"
#include "support/command.h"
#include "support/files.h"
#include "support/pdf_builder.h"
#include "support/server.h"

#ifdef QUARNEL_TEST_LAZY_LIBRARIES
namespace API {
namespace {

using testing::HasSubstr;

// What the test hands to the process that it starts.
constexpr const char* kInputVariable = "QUARNEL_TEST_INPUT";
constexpr const char* kReasonVariable = "QUARNEL_TEST_REASON";
constexpr const char* kImageVariable = "QUARNEL_TEST_SIGNATURE_IMAGE";
constexpr const char* kUnloggedVariable = "QUARNEL_TEST_UNLOGGED";

struct CAttempt {
  bool succeeded = false;
  uint32_t code = 0;
  std::string message;
  std::string log;
  bool wroteOutput = false;
};

CAttempt Convert(const std::string& input, const std::string& output, const char* signatureImage) {
  TQuarnelConverter* converter = QuarnelCreateObject();
  TQuarnelSignature* signature = nullptr;
  if (signatureImage) {
    signature = QuarnelSignatureCreateObject();
    const float rect[] = {10, 10, 100, 50};
    QuarnelSignatureSetNameA(signature, "Jane Doe");
    QuarnelSignatureSetRect(signature, rect);
    QuarnelSignatureSetImageFileNameA(signature, signatureImage);
    QuarnelAddSignature(converter, signature);
  }
  const std::string log = output + ".log";
  CAttempt attempt;
  attempt.succeeded = QuarnelConvertA(converter, input.c_str(), nullptr, output.c_str(), log.c_str());
  attempt.code = QuarnelGetErrorCode(converter);
  attempt.message = QuarnelGetErrorMessageA(converter);
  attempt.log = Support::ReadFile(log);
  attempt.wroteOutput = std::filesystem::exists(output);
  QuarnelDestroyObject(converter);
  if (signature) QuarnelSignatureDestroyObject(signature);
  return attempt;
}

// An input that cannot be opened fails before the conversion begins its log.
enum class TLogged { Yes, No };

void ExpectFailure(const CAttempt& attempt, const std::string& reason, TLogged logged) {
  EXPECT_FALSE(attempt.succeeded);
  EXPECT_EQ(attempt.code, PDF_E_FATAL);
  EXPECT_EQ(attempt.message, reason);
  if (logged == TLogged::Yes) {
    EXPECT_THAT(attempt.log, HasSubstr("* Abort conversion: " + reason + "\r\n"));
  } else {
    EXPECT_EQ(attempt.log, "");
  }
  EXPECT_FALSE(attempt.wroteOutput);
}

// The process that the test below starts, with the library made unloadable: several threads call first at once, then
// two conversions follow one another. It is a test only there: started any other way it has no library to miss.
void FailEveryConversionThatNeedsTheLibrary(const char* input, const char* reason) {
  const char* image = std::getenv(kImageVariable);
  const TLogged logged = std::getenv(kUnloggedVariable) ? TLogged::No : TLogged::Yes;
  QuarnelInitialize();
  const Support::CTempDir folder;
  // ThreadSanitizer's runtime never wakes the threads that wait for a static initialisation that threw.
#ifdef __SANITIZE_THREAD__
  std::array<CAttempt, 1> together;
#else
  std::array<CAttempt, 4> together;
#endif
  std::vector<std::thread> threads;
  for (size_t i = 0; i < together.size(); ++i) {
    threads.emplace_back([&, i] { together[i] = Convert(input, folder.Path("together" + std::to_string(i)), image); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const CAttempt& attempt : together) ExpectFailure(attempt, reason, logged);
  for (int i = 0; i < 2; ++i)
    ExpectFailure(Convert(input, folder.Path("later" + std::to_string(i)), image), reason, logged);
  QuarnelUnInitialize();
}

class CMissingLibraryProcess : public testing::Test {
 public:
  CMissingLibraryProcess(const char* input, const char* reason) : m_input(input), m_reason(reason) {}
  void TestBody() override { FailEveryConversionThatNeedsTheLibrary(m_input, m_reason); }

 private:
  const char* m_input;
  const char* m_reason;
};

const bool kIsProcessRegistered = [] {
  const char* input = std::getenv(kInputVariable);
  const char* reason = std::getenv(kReasonVariable);
  if (!input || !reason) return false;
  testing::RegisterTest("MissingLibraryProcess", "FailsEveryConversionThatNeedsTheLibrary", nullptr, nullptr, __FILE__,
                        __LINE__, [=]() -> testing::Test* { return new CMissingLibraryProcess(input, reason); });
  return true;
}();

std::string ImagePage(std::string_view filter, const std::string& data) {
  Support::CPdfBuilder pdf;
  const std::string image =
      pdf.AddStream("/Type/XObject/Subtype/Image/Width 16/Height 16/BitsPerComponent 8/ColorSpace/DeviceRGB/Filter/" +
                        std::string(filter),
                    data);
  pdf.AddPage("q 100 0 0 100 10 10 cm /Im Do Q", "/XObject<</Im " + image + ">>");
  return pdf.Build();
}

std::string RedSquare() {
  Support::CPdfBuilder pdf;
  pdf.AddPage("1 0 0 rg 10 10 50 50 re f");
  return pdf.Build();
}

struct CCase {
  const char* name;
  const char* soname;
  // The input, in the folder or on the server, that needs the library.
  std::function<std::string(const Support::CTempDir&, const Support::CScriptedServer&)> input;
  bool signsWithImage = false;
  bool isUrl = false;
};

const CCase kCases[] = {
    {"ColourManagement", "liblcms2.so.2",
     [](const Support::CTempDir& folder, const Support::CScriptedServer&) {
       Support::CPdfBuilder pdf;
       const std::string profile = pdf.AddStream("/N 3", Support::ReadFile("/usr/share/color/icc/colord/sRGB.icc"));
       pdf.AddPage("/CS cs 1 0 0 sc 10 10 50 50 re f", "/ColorSpace<</CS[/ICCBased " + profile + "]>>");
       return folder.Write("in.pdf", pdf.Build());
     }},
    {"Jpeg", "libjpeg.so.62",
     [](const Support::CTempDir& folder, const Support::CScriptedServer&) {
       return folder.Write("in.pdf", ImagePage("DCTDecode", Support::OutputOf("ppmmake red 16 16 | cjpeg")));
     }},
    {"Jpeg2000", "libopenjp2.so.7",
     [](const Support::CTempDir& folder, const Support::CScriptedServer&) {
       Support::OutputOf("cd " + folder.Path() +
                         " && ppmmake red 16 16 > red.ppm && opj_compress -n 1 -i red.ppm -o "
                         "red.jp2");
       return folder.Write("in.pdf", ImagePage("JPXDecode", folder.Read("red.jp2")));
     }},
    // Data that fail before OpenJPEG reads them are encoded anew, so that its first call is the encoder's.
    {"Jpeg2000Encoding", "libopenjp2.so.7",
     [](const Support::CTempDir& folder, const Support::CScriptedServer&) {
       return folder.Write("in.pdf", ImagePage("JPXDecode", std::string("\0\0\0\x0cjP  \r\n\x87\ngarbage!", 20)));
     }},
    {"Crypto", "libcrypto.so.3",
     [](const Support::CTempDir& folder, const Support::CScriptedServer&) {
       folder.Write("plain.pdf", RedSquare());
       Support::OutputOf("cd " + folder.Path() + " && qpdf --encrypt '' owner 256 -- plain.pdf in.pdf");
       return folder.Path("in.pdf");
     }},
    {"Tls", "libssl.so.3",
     [](const Support::CTempDir&, const Support::CScriptedServer& server) {
       return "https://" + server.GetAuthority() + "/in.pdf";
     },
     false, true},
    {"Png", "libpng16.so.16",
     [](const Support::CTempDir& folder, const Support::CScriptedServer&) {
       Support::OutputOf("cd " + folder.Path() + " && ppmmake blue 8 8 | pnmtopng > blue.png");
       return folder.Write("in.pdf", RedSquare());
     },
     true},
};

class MissingLibrary : public testing::TestWithParam<CCase> {};

TEST_P(MissingLibrary, FailsEveryConversionThatNeedsIt) {
  const CCase& test = GetParam();
  const Support::CTempDir folder;
  const Support::CScriptedServer server([](const Support::CScriptedServer::CRequest&) { return std::string(); });
  const std::string decoy = folder.Path("lib");
  std::filesystem::create_directory(decoy);
  const std::string library = decoy + '/' + test.soname;
  Support::WriteFile(library, "");
  const std::string input = test.input(folder, server);

  std::string command = "LD_LIBRARY_PATH='" + decoy + "' " + kInputVariable + "='" + input + "' " + kReasonVariable +
                        "='Cannot load " + test.soname + ": " + library + ": file too short' ";
  if (test.isUrl) command += std::string(kUnloggedVariable) + "=1 ";
  if (test.signsWithImage) command += std::string(kImageVariable) + "='" + folder.Path("blue.png") + "' ";
  command += std::filesystem::read_symlink("/proc/self/exe").string() + " --gtest_filter=MissingLibraryProcess.*";
  const Support::CommandResult result = Support::RunCommand(command);
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_THAT(result.output, HasSubstr("[  PASSED  ] 1 test.")) << result.output;
}

INSTANTIATE_TEST_SUITE_P(EachLibrary, MissingLibrary, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CCase>& info) { return info.param.name; });

}  // namespace
}  // namespace API
#endif
