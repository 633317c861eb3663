// SPDX-License-Identifier: Apache-2.0
#include "signers/plugin_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "signers/session.h"
#include "support/command.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/server.h"

namespace SIG {
namespace {

// Text properties for the table's callbacks.
struct CProperties {
  // Positions are indices into names. With two names the walk goes 0, 1 and stops at End's 2. An
  // entry that stands only in others or bytes is never walked, though Kind and Bytes find it by
  // name.
  static int32_t Begin(void*) { return 0; }
  static int32_t End(void* context) { return static_cast<int32_t>(Self(context).names.size()); }
  static int32_t Next(void*, int32_t position) { return position + 1; }
  static const char16_t* Name(void* context, int32_t position) { return Self(context).names[position].c_str(); }
  // The order of the checks lets a test overlay a text: a name in others hides the same name in
  // bytes, and both hide the one in values. Every remaining name gives 0, even one that values
  // lacks, for which Text would throw.
  static int32_t Kind(void* context, const char16_t* name) {
    return Self(context).others.contains(name) ? 2 : Self(context).bytes.contains(name) ? 1 : 0;
  }
  // The pointer is borrowed from the map's node, so adding other entries leaves it valid, while
  // setting the same name again may not.
  static const char16_t* Text(void* context, const char16_t* name) { return Self(context).values.at(name).c_str(); }
  static int64_t Bytes(void* context, const char16_t* name, uint8_t* buffer, int64_t capacity) {
    const std::string& value = Self(context).bytes.at(name);
    // A null buffer asks for the size alone. For the seven bytes of "SHA-512" a capacity of 6
    // gives -1 with nothing written, and 7 copies them all, without a terminator.
    if (buffer && capacity < std::ssize(value)) return -1;
    if (buffer) std::ranges::copy(value, buffer);
    return std::ssize(value);
  }
  static CProperties& Self(void* context) { return *static_cast<CProperties*>(context); }

  void Set(const std::u16string& name, const std::u16string& value) {
    // The lookup has to come before the assignment, which would insert the name. A name set twice
    // so keeps its one place in the walk.
    if (!values.contains(name)) names.push_back(name);
    values[name] = value;
  }

  std::vector<std::u16string> names;
  std::map<std::u16string, std::u16string, std::less<>> values;
  // Of a kind that is neither text nor bytes.
  std::set<std::u16string, std::less<>> others;
  std::map<std::u16string, std::string, std::less<>> bytes;
  // The source holds this object's address as its context, so the object must stay where it was
  // built: a copy's source would still read the original.
  TPfPropertySource source{Begin, End, Next, Name, Kind, Text, Bytes, this};
};

struct CReader {
  // Hands out the data from the front and moves the view on, so that 0 means the end. With a
  // capacity of 16 the 36 bytes of kData come as 16, 16, 4 and then 0. A reader is used up by one
  // pass, which is why each call that signs or verifies gets a new one.
  static uint64_t Read(void* context, uint8_t* buffer, uint64_t capacity) {
    std::string_view& rest = static_cast<CReader*>(context)->rest;
    const size_t count = std::min<size_t>(capacity, rest.size());
    std::copy_n(rest.data(), count, buffer);
    rest.remove_prefix(count);
    return count;
  }

  // Only a view is kept: the bytes must outlive the reader.
  explicit CReader(std::string_view data) : rest(data) {}
  std::string_view rest;
  TPfDataReader reader{nullptr, Read, this};
};

// A document security store of certificates and revocation lists, which counts how often an item is read.
struct CStore {
  static uint64_t None(void*) { return 0; }
  // The list is a template argument, so each instantiation is a plain function whose address fits
  // the record's callback fields, and one body serves both certificates and revocation lists.
  template <std::vector<std::string> CStore::*items>
  static uint64_t Count(void* context) {
    return (static_cast<CStore*>(context)->*items).size();
  }
  template <std::vector<std::string> CStore::*items>
  static uint64_t Get(void* context, uint64_t index, uint8_t* buffer, uint64_t capacity) {
    CStore& self = *static_cast<CStore*>(context);
    const std::string& item = (self.*items).at(index);
    // A call for the size counts as well as a call for the bytes, so an item fetched in the usual
    // two steps adds 2.
    ++self.reads;
    // A short buffer receives the first bytes only, while the return value is still the full size,
    // from which a caller can tell that the item was cut off.
    if (buffer) std::copy_n(item.data(), std::min<uint64_t>(capacity, item.size()), buffer);
    return item.size();
  }
  // The item is appended at once, so the next Count includes it and tests can compare the list's
  // size before and after a call.
  static int32_t AddCertificate(void* context, const uint8_t* data, uint64_t length) {
    static_cast<CStore*>(context)->certificates.emplace_back(reinterpret_cast<const char*>(data), length);
    return 1;
  }

  std::vector<std::string> certificates;
  std::vector<std::string> crls;
  int reads = 0;
  // Certificates can be added, revocation lists only read, and the remaining group counts 0, so
  // that its null callbacks have nothing to be called for. Tests may clear a callback to make a
  // list read-only. The context is this object, which must not be moved or copied.
  TPdfDocumentSecurityStore record{
      Count<&CStore::certificates>, Get<&CStore::certificates>, AddCertificate, None, nullptr, nullptr,
      Count<&CStore::crls>,         Get<&CStore::crls>,         nullptr,        this};
};

constexpr std::string_view kData = "%PDF-1.7 the signed ranges of a file";

// A store with the key of "Signer", which the password "secret" opens.
class PluginTable : public testing::Test {
 protected:
  // Runs once, before the first fixture is built, whose m_cache already needs s_folder. The
  // commands build on one another: the authority's key must exist before it issues certificates or
  // the revocation list.
  static void SetUpTestSuite() {
    s_folder = new Support::CTempDir;
    // Each fixture points XDG_CACHE_HOME at the temporary folder, which puts these directories
    // below the cache directory that the tests see.
    Run("mkdir -p Norvane/Certificates/ROOT Norvane/Certificates/MY");
    // Only the certificate goes into ROOT. The key stays in the working folder, where the commands
    // below sign with it.
    Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=Authority -keyout ca.key "
        "-out Norvane/Certificates/ROOT/ca.pem");
    // Subject and email address are what verification is expected to report as the signer's name
    // and email.
    Run("openssl req -x509 -CA Norvane/Certificates/ROOT/ca.pem -CAkey ca.key -newkey rsa:2048 -nodes -subj "
        "/CN=Signer/emailAddress=signer@example.org -keyout s.key -out s.pem");
    // The store gets the key only in its encrypted form. The loose s.key and s.pem remain beside
    // it for signing with the openssl tool.
    Run("openssl pkcs12 -export -inkey s.key -in s.pem -passout pass:secret -out Norvane/Certificates/MY/s.p12");
    // Key and certificate share one PEM file without encryption, so this signer needs no password.
    Run("openssl req -x509 -CA Norvane/Certificates/ROOT/ca.pem -CAkey ca.key -newkey ec -pkeyopt "
        "ec_paramgen_curve:P-256 -nodes -subj /CN=Elliptic -keyout e.key -out e.pem && cat e.key e.pem > "
        "Norvane/Certificates/MY/e.pem");
    // Time stamping must be the critical extended key usage, since RFC 3161 demands it and openssl
    // ts refuses a signer without it. The serial file is read and advanced with each token, and
    // all the clocks share it.
    Run("openssl req -x509 -CA Norvane/Certificates/ROOT/ca.pem -CAkey ca.key -newkey ec -pkeyopt "
        "ec_paramgen_curve:P-256 -nodes -subj /CN=Clock -addext 'extendedKeyUsage=critical,timeStamping' -keyout "
        "clock.key -out clock.pem && echo 01 > serial.txt");
    // Clocks below an authority of their own, of which no revocation data exist, and below none.
    Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=Time -keyout time.key -out "
        "Norvane/Certificates/ROOT/time.pem");
    // This clock's authority is in ROOT, so a chain can be built, but the revocation list made
    // below is that of the other authority.
    Run("openssl req -x509 -CA Norvane/Certificates/ROOT/time.pem -CAkey time.key -newkey ec -pkeyopt "
        "ec_paramgen_curve:P-256 -nodes -subj /CN=Far -addext 'extendedKeyUsage=critical,timeStamping' -keyout "
        "far.key -out far.pem");
    // Self-signed and kept out of ROOT, so that no chain leads from it to a known authority.
    Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=Stray -addext "
        "'extendedKeyUsage=critical,timeStamping' -keyout stray.key -out stray.pem");
    // One configuration for each clock, so that a test picks the signer of its tokens by the name
    // of the file. The digests line limits the imprints that are accepted to SHA-256.
    for (const std::string clock : {"clock", "far", "stray"}) {
      s_folder->Write(clock + ".cnf", "[tsa]\ndefault_tsa = clock\n[clock]\nserial = serial.txt\nsigner_cert = " +
                                          clock + ".pem\nsigner_key = " + clock +
                                          ".key\nsigner_digest = sha256\ndefault_policy = 1.2.3.4\ndigests = sha256\n");
    }
    s_folder->Write(
        "ca.cnf",
        "[ca]\ndefault_ca = authority\n[authority]\ndatabase = index.txt\ncertificate = "
        "Norvane/Certificates/ROOT/ca.pem\nprivate_key = ca.key\ndefault_md = sha256\ndefault_crl_days = 1\n");
    // The database is empty, so the list is validly signed and names no revoked certificate. It
    // lasts one day, which is enough because each run of the suite makes its own.
    Run("touch index.txt && openssl ca -config ca.cnf -gencrl | openssl crl -outform DER -out good.crl");
  }
  static void TearDownTestSuite() { delete s_folder; }
  static std::string Run(const std::string& command) {
    return Support::OutputOf("cd " + s_folder->Path() + " && " + command);
  }

  // Prepares the record but creates no session, so that a test can still set a provider,
  // properties or request fields first. The record keeps a pointer to the fixture's properties,
  // and the request one to the record.
  PluginTable() {
    m_properties.Set(u"Password", u"secret");
    m_record.properties = &m_properties.source;
    m_request.version = kPfRequestVersion;
    m_request.session = &m_record;
    m_request.name = u"Signer";
    m_request.storeLocation = 1;
  }
  // The signature is freed first, while the session that its request refers to still exists. This
  // also runs after tests that never had a session or have already destroyed it, so both entries
  // have to accept that.
  ~PluginTable() override {
    m_table.pfFreeSignature(&m_request);
    m_table.pfDestroySession(&m_record);
  }

  std::u16string Message() const { return m_record.message; }
  // Plants a result that no entry in these tests is expected to give, to show afterwards whether
  // code and message were overwritten. The message must leave room for its terminator in the
  // record's array.
  static void SetResult(TPfSession& record, std::u16string_view message) {
    record.code = 99;
    std::ranges::copy(message, record.message);
    record.message[message.size()] = 0;
  }

  // The signature's bytes, or empty.
  std::string SignData() {
    // The earlier signature is given back and its pointer cleared, so that a test can sign
    // repeatedly with the same request and never sees old bytes.
    m_table.pfFreeSignature(&m_request);
    m_request.signature = nullptr;
    // The estimate comes first, as for a caller that reserves room in a file. When it is 0 the
    // creation is skipped, and m_record still holds the estimate's code and message.
    if (m_table.pfGetSignatureSize(&m_request, nullptr) == 0) return {};
    CReader data(kData);
    // Any code but 0 counts as failure here, even one that comes with a signature. Tests of such
    // codes call the entry themselves.
    if (m_table.pfCreateSignature(&m_request, &data.reader, nullptr) != 0) return {};
    // The bytes are copied, so they outlast the next pfFreeSignature.
    return std::string(reinterpret_cast<const char*>(m_request.signature), m_request.signatureSize);
  }

  // With the authority's revocation list in the store.
  int32_t VerifyData(std::string_view signature, const char* subFilter, std::string_view data = kData,
                     bool hasRevocationList = true) {
    CStore store;
    if (hasRevocationList) store.crls.push_back(s_folder->Read("good.crl"));
    TPfSignatureRequest request{.version = kPfRequestVersion, .subFilter = subFilter};
    request.session = &m_record;
    // The field is writable because creation returns its result through it; here it only carries
    // input.
    request.signature = reinterpret_cast<uint8_t*>(const_cast<char*>(signature.data()));
    request.signatureSize = signature.size();
    CReader reader(data);
    const int32_t code = m_table.pfVerifySignature(&request, &reader.reader, &store.record);
    // This copies pointers and not what they point to. The signature pointer may refer to a
    // temporary of the caller, so tests read only the fields that verification filled in.
    m_verified = request;
    return code;
  }

  static inline Support::CTempDir* s_folder = nullptr;
  // Declared before m_table and the session record, so the variable is set before the table is
  // fetched and outlives both.
  const Support::CScopedVariable m_cache{"XDG_CACHE_HOME", s_folder->Path()};
  const TPfTable& m_table = GetPluginTable();
  CProperties m_properties;
  TPfSession m_record{};
  TPfSignatureRequest m_request{};
  TPfSignatureRequest m_verified{};
};

// A failed creation must leave a record that the other entries can still take: they report no
// session and no size, and destroying it succeeds. This lets the loop use one record for both
// providers.
TEST_F(PluginTable, SessionsThatCannotBeMade) {
  const std::pair<const char16_t*, std::u16string> cases[] = {
      {u"/no/such/module.so", u"Invalid provider specified."},
      {u"https://signing.example.org", u"Remote signing services are not supported."},
  };
  for (const auto& [provider, message] : cases) {
    m_record.provider = provider;
    EXPECT_EQ(m_table.pfCreateSession(&m_record), 1);
    EXPECT_EQ(Message(), message);
    EXPECT_EQ(m_table.pfTestSession(&m_record), 0) << "a record without a session";
    EXPECT_EQ(m_table.pfGetSignatureSize(&m_request, nullptr), 0u);
    EXPECT_EQ(m_table.pfDestroySession(&m_record), 0);
    EXPECT_EQ(m_record.state, nullptr);
  }
  // Without a record there is nowhere to leave a message, so the return value alone tells of the
  // error.
  EXPECT_EQ(m_table.pfCreateSession(nullptr), -1);
}

TEST_F(PluginTable, RefusesAnotherVersion) {
  ASSERT_EQ(m_table.pfCreateSession(&m_record), 0);
  // A lower and a higher number are both refused, so the version has to match exactly and is no
  // minimum.
  for (const uint32_t version : {247u, 249u}) {
    m_request.version = version;
    CReader data(kData);
    EXPECT_EQ(m_table.pfCreateSignature(&m_request, &data.reader, nullptr), -1);
    EXPECT_EQ(Message(), u"Version mismatch.");
    // Both fields still being null shows that the version is checked before the request is filled
    // in or anything is signed.
    EXPECT_EQ(m_request.filter, nullptr);
    EXPECT_EQ(m_request.signature, nullptr);

    CReader reader(kData);
    // A value other than 0 is needed here: zeros could not tell an untouched fingerprint from one
    // that was cleared.
    std::ranges::fill(m_request.signerFingerprint, 7);
    EXPECT_EQ(m_table.pfVerifySignature(&m_request, &reader.reader, nullptr), -1);
    EXPECT_EQ(m_request.signerFingerprint[0], 7) << "a refused request is left as it was";
  }
}

TEST_F(PluginTable, SettlesTheSubFilter) {
  ASSERT_EQ(m_table.pfCreateSession(&m_record), 0);
  const std::pair<const char*, std::string_view> cases[] = {
      {nullptr, "adbe.pkcs7.detached"},
      {"adbe.pkcs7.sha1", "adbe.pkcs7.detached"},
      {"ETSI.CAdES.detached", "ETSI.CAdES.detached"},
  };
  for (const auto& [given, settled] : cases) {
    // The entry writes the settled name back into the request, so the input has to be set anew for
    // each round.
    m_request.subFilter = given;
    EXPECT_GT(m_table.pfGetSignatureSize(&m_request, nullptr), 1000u);
    EXPECT_EQ(m_request.subFilter, settled);
    EXPECT_EQ(std::string_view(m_request.filter), "Adobe.PPKLite");
  }
  // A document time stamp overrides the CAdES name left by the last round, and does so before the
  // missing URL is noticed. That is why the name has changed although the size is 0.
  m_request.timeStamp = 1;
  EXPECT_EQ(m_table.pfGetSignatureSize(&m_request, nullptr), 0u);
  EXPECT_EQ(std::string_view(m_request.subFilter), "ETSI.RFC3161");
  EXPECT_EQ(m_record.code, -1);
  EXPECT_EQ(Message(), u"TSA URL for time-stamp signature missing.");
}

// The spelling differs from names such as SHA-384 in its small letters. Creating the session does
// not object; the error comes when the signature is made.
TEST_F(PluginTable, NamesOfDigestAlgorithmsAreExact) {
  m_properties.Set(u"MessageDigestAlgorithm", u"sha-256");
  ASSERT_EQ(m_table.pfCreateSession(&m_record), 0);
  CReader data(kData);
  EXPECT_EQ(m_table.pfCreateSignature(&m_request, &data.reader, nullptr), -2);
  EXPECT_EQ(Message(), u"Unknown message digest algorithm.");
}

// ECDSA has no signature algorithm with RIPEMD-160 (RFC 5754 names those with SHA-2, RFC 3279 that with SHA-1), where
// RSA has one: the digest is refused for the key, before anything is signed.
TEST_F(PluginTable, ADigestThatTheKeyCannotSignWithIsRefusedByName) {
  const struct {
    const char16_t* signer;
    const char16_t* digest;
    int32_t code;
    std::u16string_view message;
  } cases[] = {
      {u"Elliptic", u"RIPEMD-160", -2, u"ECDSA keys have no signature algorithm with RIPEMD160."},
      {u"Elliptic", u"SHA-1", 0, u""},
      {u"Elliptic", u"SHA-512", 0, u""},
      {u"Signer", u"RIPEMD-160", 0, u""},
  };
  for (const auto& [signer, digest, code, message] : cases) {
    // The property is set before the session is created, and each round has a session of its own,
    // so no digest or signer carries over.
    m_properties.Set(u"MessageDigestAlgorithm", digest);
    m_request.name = signer;
    ASSERT_EQ(m_table.pfCreateSession(&m_record), 0);
    const std::string signature = SignData();
    // Code and message are checked before VerifyData, which uses the same record and would replace
    // them.
    EXPECT_EQ(m_record.code, code) << ZEB::WideToAnsi(signer) << " " << ZEB::WideToAnsi(digest);
    EXPECT_EQ(Message(), message) << ZEB::WideToAnsi(signer) << " " << ZEB::WideToAnsi(digest);
    EXPECT_EQ(signature.empty(), code != 0) << ZEB::WideToAnsi(signer) << " " << ZEB::WideToAnsi(digest);
    if (code == 0) {
      EXPECT_EQ(VerifyData(signature, "adbe.pkcs7.detached"), 0) << ZEB::WideToAnsi(signer);
    }
    m_table.pfDestroySession(&m_record);
  }
}

TEST_F(PluginTable, VerifiesWhatItSigns) {
  m_properties.Set(u"Prop_Build.App.Name", u"Archiver");
  ASSERT_EQ(m_table.pfCreateSession(&m_record), 0);
  const std::string signature = SignData();
  ASSERT_FALSE(signature.empty()) << m_record.code;
  EXPECT_EQ(std::u16string_view(m_request.appName), u"Archiver");
  // No property was set for this field, so it stays null instead of becoming an empty text.
  EXPECT_EQ(m_request.appREx, nullptr);

  // A PDF pads the signature with zeros up to the space reserved for it, so bytes after the end of
  // the message must not spoil it.
  EXPECT_EQ(VerifyData(signature + std::string(100, '\0'), "adbe.pkcs7.detached"), 0);
  EXPECT_EQ(std::u16string_view(m_verified.name), u"Signer");
  EXPECT_EQ(std::u16string_view(m_verified.email), u"signer@example.org");
  EXPECT_EQ(std::u16string_view(m_verified.issuer), u"Authority");
  EXPECT_NE(std::string_view(reinterpret_cast<const char*>(m_verified.signerFingerprint), 20), std::string(20, '\0'));

  // The message is intact but the signer's revocation status cannot be settled without the list.
  // The message then names the certificate concerned.
  EXPECT_EQ(VerifyData(signature, "adbe.pkcs7.detached", kData, false), 11);
  EXPECT_EQ(Message(), u"Signer");
  // Three failures with codes of their own: the data does not match the digest, the SubFilter
  // differs in one capital, and the bytes cannot be decoded. VerifyData starts from an empty
  // request, so the null name shows that nothing was reported about a signer.
  EXPECT_EQ(VerifyData(signature, "adbe.pkcs7.detached", "changed"), 2);
  EXPECT_EQ(VerifyData(signature, "Adbe.pkcs7.detached"), -2);
  EXPECT_EQ(VerifyData("not a message", "adbe.pkcs7.detached"), 1);
  EXPECT_EQ(m_verified.name, nullptr);
}

TEST_F(PluginTable, ReadsTheTimeStamp) {
  // The handler captures this by reference, so assigning another name later changes the clock
  // behind the same URL.
  std::string answering = "clock";
  const Support::CScriptedServer clock([&](const auto& request) {
    return Support::CScriptedServer::Ok(Support::OutputOf(
        "cd " + s_folder->Path() + " && openssl ts -reply -config " + answering + ".cnf -queryfile /dev/stdin",
        request.body));
  });
  // The request keeps only a pointer, so the wide text has to live as long as the calls that use
  // it. Widening each character is enough because the URL is ASCII.
  const std::u16string url = [&] {
    const std::string text = clock.GetUrl();
    return std::u16string(text.begin(), text.end());
  }();
  m_request.timeStampURL = url.c_str();
  ASSERT_EQ(m_table.pfCreateSession(&m_record), 0);
  const std::string signature = SignData();
  ASSERT_FALSE(signature.empty()) << m_record.code;

  EXPECT_EQ(VerifyData(signature, "adbe.pkcs7.detached"), 0);
  EXPECT_EQ(std::u16string_view(m_verified.timeStampSigner), u"Clock");
  EXPECT_NE(std::string_view(reinterpret_cast<const char*>(m_verified.timeStampFingerprint), 20),
            std::string(20, '\0'));

  // Reading the time needs neither data nor a store, so the request is built here without
  // VerifyData.
  TPfSignatureRequest request{.version = kPfRequestVersion, .subFilter = "adbe.pkcs7.detached"};
  request.session = &m_record;
  request.signature = reinterpret_cast<uint8_t*>(const_cast<char*>(signature.data()));
  request.signatureSize = signature.size();
  EXPECT_EQ(m_table.pfGetTimeStampTime(&request), 0);
  const std::u16string time = request.signingTime;
  EXPECT_TRUE(time.starts_with(u"D:20")) << std::string(time.begin(), time.end());

  // The token's time is a GeneralizedTime of 15 characters; a changed digit breaks the token's signature.
  std::string damaged = signature;
  // The pattern is the tag 0x18, the length 15 and the year, taken from behind the "D:" of the
  // time just read. It avoids the signing time of the signature itself, which is a UTCTime with
  // another tag and length.
  const size_t genTime = damaged.find("\x18\x0F" + std::string(time.begin() + 2, time.begin() + 6));
  ASSERT_NE(genTime, std::string::npos);
  // Two bytes of header and ten of YYYYMMDDHH lead to the tens digit of the minutes. Flipping its
  // lowest bit turns 0 into 1 or 4 into 5, so the time stays well formed and only the token's
  // signature fails. The outer signature holds, as the token is an unsigned attribute.
  damaged[genTime + 12] ^= 1;
  EXPECT_EQ(VerifyData(damaged, "adbe.pkcs7.detached"), 7);

  // The stray clock has no known authority, which gives 8 and no name. The far one has an
  // authority but no revocation data, which gives 12 and names the clock's certificate.
  for (const auto& [clockName, code, message] : {std::tuple("stray", 8, u""), std::tuple("far", 12, u"Far")}) {
    answering = clockName;
    const std::string stamped = SignData();
    ASSERT_FALSE(stamped.empty()) << clockName;
    EXPECT_EQ(VerifyData(stamped, "adbe.pkcs7.detached"), code) << clockName;
    EXPECT_EQ(Message(), message);
  }
}

// The token of the authority is the whole signature, over the digest of the signed bytes.
TEST_F(PluginTable, MakesDocumentTimeStamps) {
  // When this turns false the server still answers with success, but with an empty body, so the
  // failure lies in the missing token and not in the connection.
  bool answers = true;
  const Support::CScriptedServer clock([&](const auto& request) {
    return Support::CScriptedServer::Ok(
        answers ? Support::OutputOf(
                      "cd " + s_folder->Path() + " && openssl ts -reply -config clock.cnf -queryfile /dev/stdin",
                      request.body)
                : "");
  });
  const std::string url = clock.GetUrl();
  const std::u16string wideUrl(url.begin(), url.end());
  m_request.timeStampURL = wideUrl.c_str();
  m_request.timeStamp = 1;
  // The estimate at the end has to ask the server again. A token kept from before would hide that
  // the server no longer gives one.
  m_request.noCache = 1;
  ASSERT_EQ(m_table.pfCreateSession(&m_record), 0);
  const std::string token = SignData();
  ASSERT_FALSE(token.empty()) << m_record.code;
  EXPECT_EQ(std::string_view(m_request.subFilter), "ETSI.RFC3161");
  // The size asked for now must cover the token already made, since a caller reserves space by it.
  EXPECT_LE(token.size(), m_table.pfGetSignatureSize(&m_request, nullptr));

  // A second opinion from openssl, which hashes the data itself. The option -token_in is needed
  // because the signature is the bare token without the response around it.
  const std::string verdict =
      Support::RunCommand("cd " + s_folder->Path() + " && openssl ts -verify -token_in -in " +
                          s_folder->Write("token.der", token) + " -data " + s_folder->Write("data", kData) +
                          " -CAfile Norvane/Certificates/ROOT/ca.pem")
          .output;
  EXPECT_NE(verdict.find("Verification: OK"), std::string::npos) << verdict;
  EXPECT_EQ(VerifyData(token, "ETSI.RFC3161"), 0);
  EXPECT_TRUE(std::u16string_view(m_verified.signingTime).starts_with(u"D:20"));
  EXPECT_EQ(VerifyData(token, "ETSI.RFC3161", "changed"), 2);

  answers = false;
  EXPECT_EQ(m_table.pfGetSignatureSize(&m_request, nullptr), 0u) << "no token, no size";
  // The token is the whole signature here, so nothing remains to be estimated without it. An
  // ordinary signature that misses its time stamp gives the same code with a size above 0.
  EXPECT_EQ(m_record.code, 5);
}

// Each entry tells of one problem: the estimate of the missing revocation list, the signature of the missing time
// stamp.
TEST_F(PluginTable, TellsOfEachProblemInTurn) {
  // The server ends with the lambda, which leaves a well-formed URL where nobody answers. It
  // serves as both the revocation list's address and the clock's, and must be known before the
  // certificate is issued, which contains it.
  const std::string gone = [] {
    const Support::CScriptedServer server([](const auto&) { return Support::CScriptedServer::Ok(""); });
    return server.GetUrl();
  }();
  Run("openssl req -x509 -CA Norvane/Certificates/ROOT/ca.pem -CAkey ca.key -newkey rsa:2048 -nodes -subj /CN=Listed "
      "-addext crlDistributionPoints=URI:" +
      gone +
      " -keyout listed.key -out listed.pem && openssl pkcs12 -export -inkey listed.key -in listed.pem -passout "
      "pass:secret -out Norvane/Certificates/MY/listed.p12");
  const std::u16string url(gone.begin(), gone.end());
  m_request.name = u"Listed";
  m_request.embedRevocationInfo = 1;
  m_request.timeStampURL = url.c_str();
  m_request.noCache = 1;
  ASSERT_EQ(m_table.pfCreateSession(&m_record), 0);
  EXPECT_GT(m_table.pfGetSignatureSize(&m_request, nullptr), 0u);
  // The code is a warning beside a usable size: the estimate goes on without the revocation list.
  EXPECT_EQ(m_record.code, 8);
  CReader data(kData);
  // The entry is called directly because SignData would discard the signature at this code. A
  // signature without its time stamp is still returned, so callers have to look at both.
  EXPECT_EQ(m_table.pfCreateSignature(&m_request, &data.reader, nullptr), 5);
  EXPECT_NE(m_request.signature, nullptr);
}

TEST_F(PluginTable, AsksThroughTheProxyWithItsCredentialsAndThoseOfTheTimeStampAuthority) {
  std::string head;
  const Support::CScriptedServer proxy([&](const auto& request) {
    // Each request replaces the text, so the checks below see the last one sent.
    head = request.head;
    return std::string("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
  });
  const std::string proxyUrl = proxy.GetUrl();
  const std::u16string wideProxy(proxyUrl.begin(), proxyUrl.end());
  m_request.proxy = wideProxy.c_str();
  m_request.proxyCredentials = "clerk:s3cret";
  // Names under .invalid never resolve, so a request can arrive only through the proxy.
  m_request.timeStampURL = u"http://clock.invalid/stamp";
  m_request.timeStampCredentials = "tsa:pw";
  m_request.noCache = 1;
  ASSERT_EQ(m_table.pfCreateSession(&m_record), 0);
  EXPECT_GT(m_table.pfGetSignatureSize(&m_request, nullptr), 0u);
  EXPECT_EQ(m_record.code, 5) << "the proxy gives no time stamp";
  // A request to a proxy carries the full URL in its first line, where one to the server itself
  // would carry only the path.
  EXPECT_TRUE(head.starts_with("POST http://clock.invalid/stamp HTTP/1.1\r\n")) << head;
  // Base64 of "clerk:s3cret".
  EXPECT_NE(head.find("Proxy-Authorization: Basic Y2xlcms6czNjcmV0\r\n"), std::string::npos) << head;
  // The line break in front keeps the match from starting inside the Proxy-Authorization header,
  // so the two sets of credentials are seen to travel separately.
  EXPECT_NE(head.find("\r\nAuthorization: Basic dHNhOnB3\r\n"), std::string::npos) << head;
}

// Each stored item is read once for all candidates, and what the store has is not added again.
TEST_F(PluginTable, StoresTheChainOnce) {
  m_request.embedRevocationInfo = 1;
  ASSERT_EQ(m_table.pfCreateSession(&m_record), 0);
  CStore store;
  // The items are distinct and no certificates at all, so the entry has to get past content that
  // it cannot decode.
  for (int i = 0; i < 50; ++i) store.certificates.push_back("an item of the input " + std::to_string(i));
  EXPECT_GT(m_table.pfGetSignatureSize(&m_request, &store.record), 0u);
  ASSERT_EQ(store.certificates.size(), 52u) << "the signer and the authority";
  // One call for the size and one for the bytes of each item make 100. Reading the store again for
  // each of the two candidates would come to 200.
  EXPECT_LE(store.reads, 2 * 50);

  // The second estimate finds both certificates in place, so the store stays at 52 items and the
  // limit rises to 104.
  store.reads = 0;
  EXPECT_GT(m_table.pfGetSignatureSize(&m_request, &store.record), 0u);
  EXPECT_EQ(store.certificates.size(), 52u);
  EXPECT_LE(store.reads, 2 * 52);
}

TEST_F(PluginTable, ReportsIndefiniteLengthsForPades) {
  ASSERT_EQ(m_table.pfCreateSession(&m_record), 0);
  Support::CTempDir folder;
  // The option -stream makes openssl write indefinite lengths even with DER as the output form,
  // and -binary keeps the text's line ends from being converted before hashing.
  const std::string message =
      Support::OutputOf("openssl cms -sign -binary -stream -outform DER -signer " + s_folder->Path("s.pem") +
                        " -inkey " + s_folder->Path("s.key") + " -in " + folder.Write("data", kData));
  // PAdES asks for DER, where lengths are definite, so this SubFilter reports the encoding.
  EXPECT_EQ(VerifyData(message, "ETSI.CAdES.detached"), 10);

  TPfSignatureRequest request{.version = kPfRequestVersion, .subFilter = "adbe.pkcs7.detached"};
  request.session = &m_record;
  request.signature = reinterpret_cast<uint8_t*>(const_cast<char*>(message.data()));
  request.signatureSize = message.size();
  // A marker, to show that the entry clears the time when it finds no token, though it returns
  // success.
  request.signingTime[0] = u'x';
  EXPECT_EQ(m_table.pfGetTimeStampTime(&request), 0) << "no token";
  EXPECT_EQ(request.signingTime[0], 0);
}

// The store is the session's too when it signs: what the signature gathered without an estimate is added to a store
// that takes additions, and nothing twice.
TEST_F(PluginTable, SigningAddsItsValidationDataToTheStore) {
  m_request.embedRevocationInfo = 1;
  ASSERT_EQ(m_table.pfCreateSession(&m_record), 0);
  CStore readOnly;
  // Without this callback the store can only be read. Signing must still succeed and simply leave
  // it as it is.
  readOnly.record.certificateAdd = nullptr;
  CStore store;
  // The same store is given twice, so the second round shows that certificates already present are
  // not added again.
  for (CStore* given : {&readOnly, &store, &store}) {
    m_table.pfFreeSignature(&m_request);
    m_request.signature = nullptr;
    CReader data(kData);
    EXPECT_EQ(m_table.pfCreateSignature(&m_request, &data.reader, &given->record), 0);
    EXPECT_NE(m_request.signature, nullptr);
  }
  EXPECT_TRUE(readOnly.certificates.empty());
  EXPECT_EQ(store.certificates.size(), 2u) << "the signer and the authority";

  // Here the estimate has already added the two certificates, and the signature made after it must
  // not add them once more.
  CStore estimated;
  EXPECT_GT(m_table.pfGetSignatureSize(&m_request, &estimated.record), 0u);
  CReader data(kData);
  m_table.pfFreeSignature(&m_request);
  EXPECT_EQ(m_table.pfCreateSignature(&m_request, &data.reader, &estimated.record), 0);
  EXPECT_EQ(estimated.certificates.size(), 2u);
}

// A property of another kind has no value, and the session's own of that name applies where the entry may look
// there; bytes are a value, which hides the session's and names no digest algorithm.
TEST_F(PluginTable, PropertiesWithoutATextValue) {
  m_properties.Set(u"MessageDigestAlgorithm", u"SHA-384");
  ASSERT_EQ(m_table.pfCreateSession(&m_record), 0);
  // Set after the session exists, so the session has no such property of its own to fall back on.
  // The empty text only puts the name into the walk; the overlays below decide its kind.
  m_properties.Set(u"Prop_Build.App.Name", u"");
  enum class TKind { Other, Bytes };
  // The digest that the signature names: the session's SHA-384, or the default SHA-256.
  const std::pair<TKind, std::string_view> cases[] = {
      {TKind::Other, "2.16.840.1.101.3.4.2.2"},
      {TKind::Bytes, "2.16.840.1.101.3.4.2.1"},
  };
  for (const auto& [kind, digest] : cases) {
    SCOPED_TRACE(static_cast<int>(kind));
    m_properties.others.clear();
    m_properties.bytes.clear();
    for (const std::u16string name : {u"MessageDigestAlgorithm", u"Prop_Build.App.Name"}) {
      if (kind == TKind::Other) m_properties.others.insert(name);
      // The bytes spell a valid algorithm on purpose: the result is neither SHA-512 nor the
      // session's SHA-384, but the default.
      if (kind == TKind::Bytes) m_properties.bytes[name] = "SHA-512";
    }
    // Cleared so that a value from the round before cannot pass for this round's.
    m_request.appName = nullptr;
    const std::string signature = SignData();
    ASSERT_FALSE(signature.empty()) << m_record.code;
    EXPECT_EQ(m_request.appName, nullptr) << "found, but without a text";
    std::string algorithm;
    // A separate session without properties reads the algorithm out of the finished signature, so
    // the settings under test cannot influence the answer.
    ASSERT_EQ(CSession::Create(u"", {})->GetDigestAlgorithm(
                  std::span(reinterpret_cast<const uint8_t*>(signature.data()), signature.size()),
                  TSignatureKind::Pkcs7Detached, algorithm),
              kVerified);
    EXPECT_EQ(algorithm, digest);
  }
}

// A failed estimate leaves none behind, so that a signature for another certificate is not made with the one before.
TEST_F(PluginTable, AFailedEstimateLeavesNoneBehind) {
  ASSERT_EQ(m_table.pfCreateSession(&m_record), 0);
  EXPECT_GT(m_table.pfGetSignatureSize(&m_request, nullptr), 0u);
  // The store has no certificate of this name. Had the estimate for "Signer" survived, the
  // creation below could still use it and return a signature.
  m_request.name = u"Nobody";
  EXPECT_EQ(m_table.pfGetSignatureSize(&m_request, nullptr), 0u);
  EXPECT_EQ(m_record.code, 3);
  CReader data(kData);
  EXPECT_EQ(m_table.pfCreateSignature(&m_request, &data.reader, nullptr), 3);
  EXPECT_EQ(m_request.signature, nullptr);
}

// The codes of the entries that work on a signature that exists, where the entry decides and where the session does.
TEST_F(PluginTable, CodesOfTheEntriesOnASignature) {
  ASSERT_EQ(m_table.pfCreateSession(&m_record), 0);
  const std::string signature = SignData();
  ASSERT_FALSE(signature.empty()) << m_record.code;
  enum class TEntry { Verify, TimeStamp, AddValidation };
  // The entry's result, and the code that it leaves in the session record.
  const std::tuple<TEntry, const char*, std::string_view, int32_t, int32_t> cases[] = {
      {TEntry::Verify, "adbe.pkcs7.detached", signature, 0, 0},
      {TEntry::Verify, "adbe.pkcs7.detach", signature, -2, -2},
      {TEntry::Verify, "adbe.pkcs7.detached", "not a message", 1, 1},
      // A document time stamp must be a token, whose imprint names the algorithm.
      {TEntry::Verify, "ETSI.RFC3161", signature, 1, 1},
      {TEntry::Verify, "adbe.pkcs7.detached", "", 1, 1},
      {TEntry::TimeStamp, "adbe.pkcs7.detached", signature, 0, 0},
      {TEntry::TimeStamp, "ETSI.RFC3161", signature, 1, 0},
      {TEntry::TimeStamp, "ETSI.CAdES", signature, -2, -2},
      {TEntry::TimeStamp, "adbe.pkcs7.detached", "not a message", 1, 1},
      {TEntry::AddValidation, "adbe.pkcs7.detached", signature, 0, 0},
      {TEntry::AddValidation, nullptr, signature, 0, 0},
      {TEntry::AddValidation, "adbe.pkcs7.detachedx", signature, -2, -2},
      // The session finds no signer in what could not be decoded.
      {TEntry::AddValidation, "adbe.pkcs7.detached", "not a message", 3, 3},
  };
  for (const auto& [entry, subFilter, bytes, code, recorded] : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(entry) << " " << (subFilter ? subFilter : "null") << " "
                                    << bytes.size());
    // A new store for each case, so the certificates counted below were added by this entry alone.
    CStore store;
    store.crls.push_back(s_folder->Read("good.crl"));
    TPfSignatureRequest request{.version = kPfRequestVersion, .subFilter = subFilter};
    request.session = &m_record;
    request.signature = reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data()));
    request.signatureSize = bytes.size();
    CReader reader(kData);
    // The record starts with 99 and a text, so a recorded 0 or an empty message is known to come
    // from the entry.
    SetResult(m_record, u"earlier");
    const int32_t result = entry == TEntry::Verify ? m_table.pfVerifySignature(&request, &reader.reader, &store.record)
                           : entry == TEntry::TimeStamp ? m_table.pfGetTimeStampTime(&request)
                                                        : m_table.pfAddValidationInformation(&request, &store.record);
    // Result and record differ in one case: the time stamp's entry returns 1 for an ordinary
    // signature under ETSI.RFC3161 but records 0.
    EXPECT_EQ(result, code);
    EXPECT_EQ(m_record.code, recorded);
    // Only the time stamp's entry keeps the earlier message where it refuses the SubFilter.
    EXPECT_EQ(Message(), entry == TEntry::TimeStamp && code == -2 ? u"earlier" : u"");
    if (entry == TEntry::AddValidation && code == 0) {
      EXPECT_EQ(store.certificates.size(), 2u);
    }
  }

  TPfSignatureRequest request{.version = kPfRequestVersion};
  request.session = &m_record;
  CReader reader(kData);
  // What an entry cannot work without is checked first: the reader for verifying, the store for
  // adding and the request itself each give -1 when null.
  EXPECT_EQ(m_table.pfVerifySignature(&request, nullptr, nullptr), -1) << "no data";
  EXPECT_EQ(m_table.pfAddValidationInformation(&request, nullptr), -1) << "no store";
  EXPECT_EQ(m_table.pfGetTimeStampTime(nullptr), -1);
}

// No name at all is a kind of its own, apart from an unknown name, and one capital letter is
// enough to make a name unknown.
TEST(SubFilterKind, ComparesExactly) {
  const std::pair<const char*, TSignatureKind> cases[] = {
      {nullptr, TSignatureKind::NoSubFilter},
      {"adbe.pkcs7.sha1", TSignatureKind::Pkcs7Sha1},
      {"Adbe.pkcs7.sha1", TSignatureKind::Unknown},
      {"adbe.pkcs7.detached", TSignatureKind::Pkcs7Detached},
      {"ETSI.CAdES.detached", TSignatureKind::CAdESDetached},
      {"ETSI.RFC3161", TSignatureKind::DocumentTimeStamp},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(GetSubFilterKind(name), kind) << (name ? name : "null");
}

}  // namespace
}  // namespace SIG
