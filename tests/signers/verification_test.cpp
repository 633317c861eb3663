// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "base/date.h"
#include "signers/revocation_check.h"
#include "signers/session.h"
#include "signers/signed_message.h"
#include "support/command.h"
#include "support/environment.h"
#include "support/files.h"

namespace SIG {
namespace {

using Support::Bytes;

// A signer whose authority the store trusts, and messages that the openssl tool makes over one text.
class Verification : public testing::Test {
 protected:
  // googletest runs this once, before the first test. The tests share the keys, certificates and
  // lists made here, and s_folder must be set before Run is called or a fixture object is built,
  // since both ask it for its path.
  static void SetUpTestSuite() {
    s_folder = new Support::CTempDir;
    // The session is to find this folder through XDG_CACHE_HOME, which m_cache points at the
    // temporary folder; a certificate in ROOT is a trusted root.
    Run("mkdir -p Norvane/Certificates/ROOT");
    Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=Authority -keyout ca.key "
        "-out Norvane/Certificates/ROOT/ca.pem");
    for (const std::string key : {"rsa:2048", "ec -pkeyopt ec_paramgen_curve:P-256"}) {
      // The first two letters name the files: "rsa:2048" gives rs.key and rs.pem, the other key
      // ec.key and ec.pem. SignData picks a signer by these names.
      const std::string name = key.substr(0, 2);
      Run("openssl req -x509 -CA Norvane/Certificates/ROOT/ca.pem -CAkey ca.key -newkey " + key +
          " -nodes -subj /CN=Signer -keyout " + name + ".key -out " + name + ".pem");
    }
    s_folder->Write("data", kData);
    // One intermediate authority in the store of authorities, and one that nobody has.
    for (const std::string name : {"Middle", "Lost"}) {
      Run("openssl req -x509 -CA Norvane/Certificates/ROOT/ca.pem -CAkey ca.key -newkey ec -pkeyopt "
          "ec_paramgen_curve:P-256 -nodes -subj /CN=" +
          name +
          " -addext basicConstraints=critical,CA:true -addext "
          "keyUsage=keyCertSign,cRLSign -keyout " +
          name + ".key -out " + name + ".pem");
      // The signers below the two authorities are bMiddle and bLost, which are the key names that
      // SignData takes.
      Run("openssl req -x509 -CA " + name + ".pem -CAkey " + name +
          ".key -newkey ec -pkeyopt ec_paramgen_curve:P-256 "
          "-nodes -subj /CN=Below" +
          name + " -keyout b" + name + ".key -out b" + name + ".pem");
    }
    Run("mkdir -p Norvane/Certificates/CA && cp Middle.pem Norvane/Certificates/CA");
    s_folder->Write(
        "ca.cnf",
        "[ca]\ndefault_ca = authority\n[authority]\ndatabase = index.txt\ncertificate = "
        "Norvane/Certificates/ROOT/ca.pem\nprivate_key = ca.key\ndefault_md = sha256\ndefault_crl_days = 1\n");
    // The order matters: good.crl is issued while index.txt is still empty, so it names no
    // certificate. Revoking rs.pem then records it in index.txt, and only the second list names
    // it.
    Run("touch index.txt && openssl ca -config ca.cnf -gencrl | openssl crl -outform DER -out good.crl");
    Run("openssl ca -config ca.cnf -revoke rs.pem && openssl ca -config ca.cnf -gencrl | openssl crl -outform DER -out "
        "revoked.crl");
  }
  static void TearDownTestSuite() { delete s_folder; }

  static std::string Run(const std::string& command) {
    return Support::OutputOf("cd " + s_folder->Path() + " && " + command);
  }

  // A detached signature of the data, or with "-nodetach" one that holds what it signs.
  static std::string SignData(const std::string& options, const std::string& key = "rs",
                              const std::string& in = "data") {
    // With -binary, openssl signs the bytes of the file as they are, without translating line
    // ends, so the digest matches the one that Verify takes of the same bytes.
    return Run("openssl cms -sign -binary -outform DER -signer " + key + ".pem -inkey " + key + ".key -in " + in + " " +
               options);
  }

  // With a revocation list that the authority issued, unless another store is given.
  TVerification Verify(std::string_view message, std::string_view data = kData,
                       TSignatureKind kind = TSignatureKind::Pkcs7Detached, ZEB::CDate signingTime = {},
                       const std::optional<CValidationData>& store = std::nullopt) {
    std::string algorithm;
    // kVerified is the code that tests false, so any other code ends the call here and becomes the
    // result, as for a message that cannot be decoded.
    if (const TVerification code = m_session->GetDigestAlgorithm(Bytes(message), kind, algorithm)) return code;
    const std::unique_ptr<CHash> hash = CSession::CreateHash(algorithm);
    if (!hash) return kVerificationUnsupportedAlgorithm;
    hash->Update(Bytes(data));
    // No store means good.crl, whereas an empty CValidationData that is passed explicitly stays
    // empty. Tests use the latter to verify without any revocation data.
    return m_session->Verify(Bytes(message), *hash, signingTime, kind, store.value_or(CrlStore("good.crl")));
  }

  static CValidationData CrlStore(const std::string& file) {
    const std::string list = s_folder->Read(file);
    return {.crls = {TBytes(list.begin(), list.end())}};
  }

  // SetUpTestSuite writes these bytes to the file that openssl signs and Verify hashes them, so
  // both sides must keep using the one constant.
  static constexpr std::string_view kData = "%PDF-1.7 the signed ranges of a file";
  static inline Support::CTempDir* s_folder = nullptr;

  // Members are built in the order of their declaration, so the variable is set before the session
  // below is created. Each test has its own fixture object, hence its own session and last error
  // text.
  const Support::CScopedVariable m_cache{"XDG_CACHE_HOME", s_folder->Path()};
  std::unique_ptr<CSession> m_session = CSession::Create(u"", {});
};

// Each message is verified over the right data and over data with one letter changed. The padded
// case ends in 3000 zero bytes, like the unused part of the space that a PDF reserves for a
// signature, so the message must be read by its own encoded length and not by the size of the
// buffer.
TEST_F(Verification, AcceptsWhatItSigns) {
  // Without signed attributes, nothing but the signature tells what the digest was.
  const std::tuple<std::string, std::string, TVerification> cases[] = {
      {"RSA with attributes", SignData("-md sha256"), kVerificationDigestMismatch},
      {"ECDSA", SignData("-md sha384", "ec"), kVerificationDigestMismatch},
      {"no signed attributes", SignData("-noattr -md sha256"), kVerificationSignatureInvalid},
      {"CAdES", SignData("-cades -md sha512"), kVerificationDigestMismatch},
      {"indefinite lengths", SignData("-stream -md sha256"), kVerificationDigestMismatch},
      {"zero padding", SignData("-md sha256") + std::string(3000, '\0'), kVerificationDigestMismatch},
  };
  for (const auto& [name, message, changed] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Verify(message), kVerified);
    // Only the last letter differs, "file" against "filf", so the length stays the same and the
    // digest alone can reveal the change.
    EXPECT_EQ(Verify(message, "%PDF-1.7 the signed ranges of a filf"), changed);
  }
}

// The message is signed with SHA-384, and the first case reads that from it. For Pkcs7Sha1 the
// kind decides, and the same message gives the identifier of SHA-1. A signature over plain data is
// no time stamp, so the third case is malformed.
TEST_F(Verification, NamesTheDigestAlgorithm) {
  const std::string signature = SignData("-md sha384");
  const std::tuple<std::string_view, TSignatureKind, TVerification, std::string_view> cases[] = {
      {signature, TSignatureKind::Pkcs7Detached, kVerified, "2.16.840.1.101.3.4.2.2"},
      {signature, TSignatureKind::Pkcs7Sha1, kVerified, "1.3.14.3.2.26"},
      {signature, TSignatureKind::DocumentTimeStamp, kVerificationMalformed, ""},
      {"not a message", TSignatureKind::Pkcs7Detached, kVerificationMalformed, ""},
  };
  for (const auto& [message, kind, code, named] : cases) {
    // The preset text shows that a failing call empties the name instead of leaving the old one.
    std::string algorithm = "stale";
    EXPECT_EQ(m_session->GetDigestAlgorithm(Bytes(message), kind, algorithm), code) << static_cast<int>(kind);
    EXPECT_EQ(algorithm, named) << static_cast<int>(kind);
  }
  for (const std::string_view algorithm : {"SHA-1", "SHA-256", "1.3.14.3.2.26", "RIPEMD-160"})
    EXPECT_NE(CSession::CreateHash(algorithm), nullptr) << algorithm;
  // An unknown name gives null, which Verify turns into kVerificationUnsupportedAlgorithm.
  EXPECT_EQ(CSession::CreateHash("SHA-999"), nullptr);
}

// The message holds the SHA-1 digest of the signed bytes.
TEST_F(Verification, ChecksTheDigestThatASha1SignatureHolds) {
  Run("openssl dgst -sha1 -binary data > digest");
  // Two digests are in play: the content of the message is the SHA-1 digest of the data, and
  // SHA-256 is taken over that content for the signature. The kind tells the session to compare
  // the content with the hash of the data.
  const std::string message = SignData("-nodetach -md sha256", "rs", "digest");
  EXPECT_EQ(Verify(message, kData, TSignatureKind::Pkcs7Sha1), kVerified);
  EXPECT_EQ(Verify(message, "other data", TSignatureKind::Pkcs7Sha1), kVerificationDigestMismatch);
}

TEST_F(Verification, RefusesWhatItCannotTrust) {
  std::string message = SignData("-md sha256");
  // Without the signer's certificate there is no public key to check the signature with.
  EXPECT_EQ(Verify(SignData("-nocerts -md sha256")), kVerificationSignerCertificateMissing);
  EXPECT_EQ(Verify(message.substr(0, message.size() / 2)), kVerificationMalformed);

  ZEB::CDate past;
  // The certificates were made during this run, so a signing time in 2001 lies before their
  // validity begins.
  past.Set(2001, 1, 1, 12, 0, 0, 0, 0);
  EXPECT_EQ(Verify(message, kData, TSignatureKind::Pkcs7Detached, past), kVerificationCertificateInvalid);
  EXPECT_EQ(m_session->GetLastErrorText(), u"The signer's certificate was not valid at the signing time.");

  // The signature value is the last thing of a message without unsigned attributes.
  message[message.size() - 5] ^= 1;
  // An RSA signature of a 2048-bit key has 256 bytes, so the fifth byte from the end lies within
  // it. The digest still matches and only the signature check can fail. The message stays damaged
  // from here on.
  EXPECT_EQ(Verify(message), kVerificationSignatureInvalid);

  Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=Stranger -keyout st.key "
      "-out st.pem");
  // The signature itself is good, but Stranger signed its own certificate and is not among the
  // roots.
  EXPECT_EQ(Verify(SignData("-md sha256", "st")), kVerificationIssuerUnknown);
}

TEST_F(Verification, WeighsTheRevocationData) {
  const std::string message = SignData("-md sha256");
  EXPECT_EQ(Verify(message, kData, TSignatureKind::Pkcs7Detached, {}, CValidationData()),
            kVerificationNoRevocationInfo);
  // The text names the certificate for which revocation data is lacking.
  EXPECT_EQ(m_session->GetLastErrorText(), u"Signer");
  EXPECT_EQ(Verify(message, kData, TSignatureKind::Pkcs7Detached, {}, CrlStore("revoked.crl")),
            kVerificationCertificateInvalid);
  EXPECT_EQ(m_session->GetLastErrorText(), u"The certificate of \"Signer\" is revoked.");
  // A list that another authority signed says nothing of her.
  CValidationData forged = CrlStore("good.crl");
  // The signature is the last field of a revocation list, so the flipped bit leaves the list
  // readable but no longer signed by the authority. Such a list counts as absent, with the same
  // result as the empty store.
  forged.crls[0][forged.crls[0].size() - 3] ^= 1;
  EXPECT_EQ(Verify(message, kData, TSignatureKind::Pkcs7Detached, {}, forged), kVerificationNoRevocationInfo);
}

TEST_F(Verification, WantsTheChainEmbedded) {
  // Below an authority that the store holds, beside the root.
  EXPECT_EQ(Verify(SignData("-md sha256 -certfile Middle.pem", "bMiddle"), kData, TSignatureKind::Pkcs7Detached, {},
                   CValidationData()),
            kVerificationNoRevocationInfo);
  // The same signer without Middle in the message: the store of authorities holds it, yet the
  // chain must come with the message, so this is refused.
  EXPECT_EQ(Verify(SignData("-md sha256", "bMiddle")), kVerificationNoTrustChain);
  // Lost is neither in the message nor in a store, so its certificate is missing altogether, and
  // the error text names it.
  EXPECT_EQ(Verify(SignData("-md sha256", "bLost")), kVerificationCertificateMissing);
  EXPECT_EQ(m_session->GetLastErrorText(), u"Lost");
  // Lost is the file's; the root above it is not the verifier's.
  Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=Far -keyout far.key -out "
      "far.pem");
  Run("openssl req -x509 -CA far.pem -CAkey far.key -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=Near "
      "-addext basicConstraints=critical,CA:true -keyout near.key -out near.pem");
  Run("openssl req -x509 -CA near.pem -CAkey near.key -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "
      "/CN=Abroad -keyout abroad.key -out abroad.pem");
  // The chain runs from Abroad over the embedded Near to Far, and ends there because Far is not in
  // ROOT.
  EXPECT_EQ(Verify(SignData("-md sha256 -certfile near.pem", "abroad")), kVerificationIssuerUnknown);
}

// DER with a definite length, as the attribute holds it.
TBytes Wrap(uint8_t tag, const TBytes& content) {
  const size_t size = content.size();
  // Below 128 the length is one byte; otherwise 0x82 announces two bytes, high byte first, so 300
  // becomes 82 01 2C. Contents may have at most 65535 bytes.
  TBytes encoded = size < 0x80 ? TBytes{tag, static_cast<uint8_t>(size)}
                               : TBytes{tag, 0x82, static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
  encoded.insert(encoded.end(), content.begin(), content.end());
  return encoded;
}

TEST_F(Verification, ReadsTheRevocationAttributeWithinItsBounds) {
  const TBytes list = CrlStore("good.crl").crls[0];
  // From the inside out: the sequence of lists, the context tag 0 that marks them as revocation
  // lists, and the outer sequence. No OCSP responses are included, so that member must stay empty.
  const TBytes archival = Wrap(0x30, Wrap(0xA0, Wrap(0x30, list)));
  CValidationData read;
  ReadRevocationInfo(archival, read);
  ASSERT_EQ(read.crls.size(), 1u);
  EXPECT_EQ(read.crls[0], list);
  EXPECT_TRUE(read.ocspResponses.empty());
  // Each byte in turn has one bit flipped, bit 0 at index 0 and bit 1 at index 9, and each shorter
  // prefix is read too. Nothing is expected of the results; the reads only have to stay within the
  // data.
  for (size_t i = 0; i < archival.size(); ++i) {
    TBytes damaged = archival;
    damaged[i] ^= static_cast<uint8_t>(1 << (i % 8));
    CValidationData ignored;
    ReadRevocationInfo(damaged, ignored);
    ReadRevocationInfo(std::span(archival).first(i), ignored);
  }
}

// A damaged copy is refused, or read within its bounds (the sanitizers watch); one that is cut short never verifies.
TEST_F(Verification, DamagedMessagesDoNoHarm) {
  const std::string message = SignData("-cades -md sha256");
  for (size_t i = 0; i < message.size(); ++i) {
    std::string damaged = message;
    damaged[i] = static_cast<char>(damaged[i] ^ (1 << (i % 8)));
    for (const std::string_view data : {std::string_view(damaged), std::string_view(message).substr(0, i)}) {
      if (const auto decoded = CSignedMessage::Decode(Bytes(data))) {
        decoded->GetSignerCertificate();
        decoded->GetUnsignedMessage("1.2.840.113549.1.9.16.2.14");
        decoded->GetGenTime();
      }
    }
    // No result is expected here, because a flipped bit may fall where the signature does not
    // cover it.
    Verify(damaged);
    EXPECT_NE(Verify(std::string_view(message).substr(0, i)), kVerified) << i;
  }
  // The type of the content is signed too.
  const size_t type = message.find("\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x01");
  ASSERT_NE(type, std::string::npos);
  std::string retyped = message;
  // The pattern has 11 bytes, tag and length included, so index 10 is the last number of the
  // identifier: 1.2.840.113549.1.7.1 becomes 1.2.840.113549.1.7.2. The first match is the type of
  // the content itself; the copy among the signed attributes keeps its value, and the two no
  // longer agree.
  retyped[type + 10] = 2;
  EXPECT_EQ(Verify(retyped), kVerificationSignatureInvalid);
}

}  // namespace
}  // namespace SIG
