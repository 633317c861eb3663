// SPDX-License-Identifier: Apache-2.0
#include "support/files.h"
#include "validator/organisation_profile.h"
#include "validator/signature_verifier.h"
#include "validator_fixture.h"

namespace PDF::Test {
namespace {

// Notes what it is given, and answers as it is told.
struct CScriptedVerifier : ISignatureVerifier {
  // Gathers the raw bytes instead of digesting them, so that Verify can read back just what was
  // hashed.
  struct CHash : SIG::CHash {
    void Update(std::span<const uint8_t> bytes) override { data += Support::Text(bytes); }
    std::vector<uint8_t> Finish() override { return {}; }
    std::string data;
  };

  bool IsValid() const override { return true; }
  std::u16string GetLastErrorText() const override { return u"expired"; }
  std::optional<std::string> GetDigestAlgorithm(std::span<const uint8_t>, TKind) override { return "SHA-256"; }
  std::unique_ptr<SIG::CHash> CreateHash(std::string_view) override { return std::make_unique<CHash>(); }
  SIG::TVerification Verify(std::span<const uint8_t> message, SIG::CHash& hash, const ZEB::CDate&, TKind) override {
    signature = Support::Text(message);
    // The cast holds because CreateHash makes no other kind of hash, so the validator has to pass
    // on the one it got from there.
    signedBytes = static_cast<CHash&>(hash).data;
    return static_cast<SIG::TVerification>(result);
  }

  int result = SIG::kVerified;
  std::string signature;
  std::string signedBytes;
};

class SignatureCheck : public testing::Test {
 protected:
  static constexpr std::string_view kContents = "<41424344>";

  // An empty range stands for the right one.
  static std::string BuildSigned(std::string range = {}, const std::string& subFilter = "adbe.pkcs7.detached") {
    // The blanks keep a place for the range, whose numbers are known only once the file is built.
    // No equally long run of blanks may come earlier, since find takes the first.
    const std::string room(60, ' ');
    std::string pdf = Build({.catalog = "/AcroForm<</Fields[6 0 R]>>",
                             .content = std::string(20'000, '\n'),
                             .objects = {"<</FT/Sig/T(Name)/V<</Filter/Adobe.PPKLite/SubFilter/" + subFilter +
                                         "/ByteRange[" + room + "]/Contents" + std::string(kContents) + ">>>>"}});
    const size_t end = pdf.find(kContents) + kContents.size();
    // Both brackets of the string stay outside the range: with Contents at 500, end is 510 and the
    // range reads 0 500 510 and the length of the rest.
    if (range.empty()) range = ZEB::FormatA("0 %d %d %d", pdf.find(kContents), end, pdf.size() - end);
    // Overwrites as many blanks as the range has characters, so that no offset moves. A range of
    // more than 60 characters would run over the text behind it.
    return pdf.replace(pdf.find(room), range.size(), range);
  }

  // The message of the finding; empty if there is none.
  std::u16string Check(const std::string& pdf) {
    const COrganisationProfile profile = {.validateSignatures = true, .signatureVerifier = &m_verifier};
    CValidation validation;
    validation.validator.SetOrganisationProfile(&profile);
    validation.Run(pdf, ePDFA2b);
    // Findings without the prefix are passed over.
    for (const CErrorRecord* record : validation.Findings()) {
      constexpr std::u16string_view kPrefix = u"The digital signature of \"Name\" is invalid: ";
      if (record->message.starts_with(kPrefix)) return record->message.substr(kPrefix.size());
    }
    return {};
  }

  CScriptedVerifier m_verifier;
};

TEST_F(SignatureCheck, HashesAllButTheSignature) {
  std::string pdf = BuildSigned();
  EXPECT_EQ(Check(pdf), u"");
  EXPECT_EQ(m_verifier.signature, "ABCD");
  // The erase changes pdf itself, so it has to come after Check.
  EXPECT_EQ(m_verifier.signedBytes, pdf.erase(pdf.find(kContents), kContents.size()));
}

TEST_F(SignatureCheck, ExplainsTheResult) {
  // Only 13 brings in GetLastErrorText; 14 and -1 show their bare number.
  const std::pair<int, std::u16string> results[] = {
      {2, u"Digest mismatch (document has been modified)."},
      {7, u""},
      {13, u"Invalid certificate: expired"},
      {14, u"Signature validation error 14."},
      {15, u""},
      {-1, u"Signature validation error -1."},
  };
  for (const auto& [result, message] : results) {
    m_verifier.result = result;
    EXPECT_EQ(Check(BuildSigned()), message);
  }
}

TEST_F(SignatureCheck, RefusesWhatItCannotVerify) {
  EXPECT_EQ(Check(BuildSigned({}, "adbe.pkcs7.sha1")),
            u"Invalid signature type (Filter=\"Adobe.PPKLite\", SubFilter=\"adbe.pkcs7.sha1\").");
  // In the first two, the second stretch starts where the first ends (0 + 10 = 10), which leaves
  // no gap for Contents.
  for (const char* range : {"0 10 10 5", "0 10 10 90000", "5 -5"}) {
    EXPECT_EQ(Check(BuildSigned(range)), u"Invalid signature byte range (empty content length).") << range;
  }
  // In turn: an overlap (50 lies before 100), a negative start, a negative length, a start beyond
  // the file and an end beyond it. The message says pos 2 even where the first number is the wrong
  // one.
  for (const char* range : {"0 100 50 5", "-5 10 20 5", "0 10 20 -5", "0 10 9000000000000 5", "0 10 20 90000"}) {
    EXPECT_EQ(Check(BuildSigned(range)), u"Invalid signature byte range (pos 2).") << range;
  }
  // The checks above share m_verifier, and the field keeps its initial value as long as Verify is
  // not reached.
  EXPECT_TRUE(m_verifier.signedBytes.empty());
}

}  // namespace
}  // namespace PDF::Test
