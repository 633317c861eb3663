// SPDX-License-Identifier: Apache-2.0
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/ts.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <ctime>
#include <variant>

#include "base/date.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "signers/certificate.h"
#include "signers/providers.h"
#include "signers/revocation_check.h"
#include "signers/session.h"
#include "signers/signed_message.h"

// Decodes CMS signatures and judges them in two stages: first whether digest and signature hold,
// then whether the signer can be trusted. A caller asks CSession::GetDigestAlgorithm what to hash
// with, feeds the signed bytes to a hash from CreateHash and passes it to Verify. Verify then
// gathers certificates and revocation data in a CEvidence, checks any signature time stamp, and
// checks the signer's chain at the time so found. Certificates from the message only help to build
// a chain; trust comes from the store that MakeTrustStore fills.
QUARNEL_OPENSSL_OWNER(ASN1_OBJECT, ASN1_OBJECT_free(object));
QUARNEL_OPENSSL_OWNER(TS_TST_INFO, TS_TST_INFO_free(object));

namespace SIG {
namespace {

using ZEB::TOpenSslPtr;

// Reported for Pkcs7Sha1 whatever algorithm the signer names, because the outer digest of that
// kind is fixed.
constexpr char kSha1[] = "1.3.14.3.2.26";
constexpr char kTimeStampComponent[] = "CMS Sig Val";
// Between 1601 and 1970, in the 100 ns steps of a file time.
constexpr int64_t kUnixEpoch = 116444736000000000;

// Drops fractions of a second: a file time of 116444736015000000 lies 1.5 seconds after the start
// of 1970 and gives 1.
time_t ToTime(const ZEB::CDate& date) { return static_cast<time_t>((date.ToFileTime() - kUnixEpoch) / 10'000'000); }

class COpenSslHash final : public CHash {
 public:
  explicit COpenSslHash(TOpenSslPtr<EVP_MD_CTX> context) : m_context(std::move(context)) {}

  void Update(std::span<const uint8_t> bytes) override {
    // A failure drops the context, which turns later updates into no-ops and makes Finish return
    // nothing, so callers need to check only the end result.
    if (m_context && !EVP_DigestUpdate(m_context.get(), bytes.data(), bytes.size())) m_context.reset();
  }

  // Empty if hashing failed.
  TBytes Finish() override {
    // Room for the longest digest, cut to the real one below: SHA-256 leaves 32 bytes.
    TBytes digest(EVP_MAX_MD_SIZE);
    unsigned size = 0;
    if (!m_context || !EVP_DigestFinal_ex(m_context.get(), digest.data(), &size)) size = 0;
    // The hash is spent after this, and a second Finish gives an empty result.
    m_context.reset();
    digest.resize(size);
    return digest;
  }

 private:
  TOpenSslPtr<EVP_MD_CTX> m_context;
};

std::string GetObjectIdentifier(const ASN1_OBJECT* object) {
  char text[80];
  // The last argument asks for the dotted number instead of a name. OBJ_obj2txt returns the full
  // length even if the text was cut, so 80 or more means that it did not fit and is refused.
  // SHA-256's "2.16.840.1.101.3.4.2.1" has 22 characters.
  const int length = OBJ_obj2txt(text, sizeof text, object, 1);
  return length > 0 && length < static_cast<int>(sizeof text) ? std::string(text, length) : std::string();
}

// An absent value equals nothing, not even an empty span.
bool Equals(const ASN1_OCTET_STRING* value, std::span<const uint8_t> bytes) {
  return value && std::ranges::equal(std::span(ASN1_STRING_get0_data(value), ASN1_STRING_length(value)), bytes);
}

// Without signed attributes the signature is over the digest itself.
bool VerifyBareSignature(const CSignedMessage& decoded, const CCertificate& signer, std::span<const uint8_t> digest) {
  // An unknown or empty algorithm name fetches nothing, and the signature then counts as not
  // verified.
  const TOpenSslPtr<EVP_MD> algorithm(EVP_MD_fetch(nullptr, decoded.GetDigestAlgorithm().c_str(), nullptr));
  const TOpenSslPtr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new(X509_get0_pubkey(signer.Get()), nullptr));
  const ASN1_OCTET_STRING* signature = CMS_SignerInfo_get0_signature(decoded.GetSigner());
  // These calls report errors as zero or as negative values, so only a positive result counts as
  // success.
  return algorithm && context && EVP_PKEY_verify_init(context.get()) > 0 &&
         EVP_PKEY_CTX_set_signature_md(context.get(), algorithm.get()) > 0 &&
         EVP_PKEY_verify(context.get(), ASN1_STRING_get0_data(signature), ASN1_STRING_length(signature), digest.data(),
                         digest.size()) > 0;
}

// Joins OpenSSL's default paths with the authorities of the local stores; null if the store cannot
// be set up.
TOpenSslPtr<X509_STORE> MakeTrustStore() {
  TOpenSslPtr<X509_STORE> store(X509_STORE_new());
  if (!store || !X509_STORE_set_default_paths(store.get())) return nullptr;
  // The store takes its own reference to each authority. Intermediate ones from the CA folders
  // help to complete a chain, but by OpenSSL's default it must still end at a self-signed root in
  // this store.
  for (const CCertificate& authority : LoadStoredAuthorities()) X509_STORE_add_cert(store.get(), authority.Get());
  return store;
}

// The certificates that the message, its time-stamp token and the document security store bring.
class CEvidence {
 public:
  // Works on its own copy of the validation data, because the revocation data in the message are
  // added to it.
  CEvidence(const CSignedMessage& message, const CValidationData& store)
      : m_certificates(sk_X509_new_null()), m_revocation(store) {
    if (!m_certificates) throw std::bad_alloc();
    Add(message);
    for (const TBytes& encoded : store.certificates) {
      // An entry that does not decode is left out. The stack takes over the certificate, hence
      // release().
      if (auto certificate = ZEB::DecodeDer(d2i_X509, encoded))
        sk_X509_push(m_certificates.get(), certificate.release());
    }
    const TOpenSslPtr<ASN1_OBJECT> type(OBJ_txt2obj(kRevocationInfoArchival, 1));
    // With -3 OpenSSL accepts the attribute only if it occurs once and holds a single value;
    // otherwise it counts as absent.
    const auto* archival = type ? static_cast<const ASN1_STRING*>(
                                      CMS_signed_get0_data_by_OBJ(message.GetSigner(), type.get(), -3, V_ASN1_SEQUENCE))
                                : nullptr;
    if (archival)
      ReadRevocationInfo(std::span(ASN1_STRING_get0_data(archival), ASN1_STRING_length(archival)), m_revocation);
  }

  void Add(const CSignedMessage& message) {
    const TOpenSslPtr<STACK_OF(X509)> certificates(CMS_get1_certs(message.Get()));
    // The flag gives the set its own reference to each certificate.
    for (int i = 0; i < sk_X509_num(certificates.get()); ++i)
      X509_add_cert(m_certificates.get(), sk_X509_value(certificates.get(), i), X509_ADD_FLAG_UP_REF);
  }

  STACK_OF(X509) * GetCertificates() const { return m_certificates.get(); }
  const CValidationData& GetRevocation() const { return m_revocation; }

 private:
  TOpenSslPtr<STACK_OF(X509)> m_certificates;
  CValidationData m_revocation;
};

// Compares whole certificates, so another certificate for the same name and key does not count.
bool IsEmbedded(const CCertificate& certificate, STACK_OF(X509) * certificates) {
  for (int i = 0; i < sk_X509_num(certificates); ++i) {
    if (X509_cmp(certificate.Get(), sk_X509_value(certificates, i)) == 0) return true;
  }
  return false;
}

// A verdict, with the detail that its message names.
struct CFinding {
  // An untouched finding means that nothing was wrong.
  TVerification code = kVerified;
  std::u16string detail;
};

// The chain from the certificate to a trusted root at that time, or why there is none: the name of a missing issuer,
// an untrusted root, or a certificate that is not valid.
std::variant<std::vector<CCertificate>, CFinding> FindTrustedChain(X509_STORE& trusted, const CCertificate& leaf,
                                                                   const CEvidence& evidence, time_t time) {
  const TOpenSslPtr<X509_STORE_CTX> context(X509_STORE_CTX_new());
  if (!context || !X509_STORE_CTX_init(context.get(), &trusted, leaf.Get(), evidence.GetCertificates()))
    return CFinding{kVerificationFailure};
  // Validity is judged at the given time instead of now, so a chain that has expired since the
  // signing can still pass.
  X509_STORE_CTX_set_time(context.get(), 0, time);
  if (X509_verify_cert(context.get()) != 1) {
    const int error = X509_STORE_CTX_get_error(context.get());
    switch (error) {
      case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
      case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY: {
        // Above an authority that the file brings lies a root that the verifier does not know; the authority of the
        // signer itself must be in the file.
        X509* orphan = X509_STORE_CTX_get_current_cert(context.get());
        // Suppose A signed and B issued A's certificate. Without B in reach, the search stops at A
        // and the finding names B as missing; with B there but B's own issuer unknown, it stops at
        // B and the issuer is reported as unknown.
        if (!orphan || X509_cmp(orphan, leaf.Get()) != 0) return CFinding{kVerificationIssuerUnknown};
        return CFinding{kVerificationCertificateMissing, leaf.GetIssuerName()};
      }
      case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
      case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return CFinding{kVerificationIssuerUnknown};
      default:
        return CFinding{kVerificationCertificateInvalid, ZEB::AnsiToWide(X509_verify_cert_error_string(error))};
    }
  }
  std::vector<CCertificate> chain;
  STACK_OF(X509)* verified = X509_STORE_CTX_get0_chain(context.get());
  // The stack belongs to the context, so the certificates are shared to outlive it. They run from
  // the leaf at index 0 to the root at the end.
  for (int i = 0; i < sk_X509_num(verified); ++i) chain.push_back(CCertificate::Share(*sk_X509_value(verified, i)));
  return chain;
}

// What the evidence says of the chain's certificates below its root: revoked (code 13), or the first without any word
// (code 11, or `missing` for a time-stamp's chain).
CFinding CheckRevocation(const std::vector<CCertificate>& chain, const CEvidence& evidence, time_t time,
                         TVerification missing) {
  CFinding finding;
  // Each certificate is checked against its issuer, the next in the chain. Of three, 0 is checked
  // against 1 and 1 against 2; the root has no issuer to ask. Writing i + 1 on the left keeps an
  // empty chain from wrapping around.
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    const TRevocationStatus status = FindRevocationStatus(chain[i], chain[i + 1], evidence.GetRevocation(), time);
    if (status == TRevocationStatus::Revoked)
      return {kVerificationCertificateInvalid, u"The certificate of \"" + chain[i].GetName() + u"\" is revoked."};
    // Only remembered, not returned: a certificate further up may prove to be revoked, which
    // outweighs missing data.
    if (status == TRevocationStatus::Unknown && finding.code == kVerified) finding = {missing, chain[i].GetName()};
  }
  return finding;
}

TOpenSslPtr<TS_TST_INFO> DecodeTSTInfo(const CSignedMessage& token) {
  ASN1_OCTET_STRING** content = CMS_get0_content(token.Get());
  // A detached signature has the field but no content in it, so both levels are tested.
  if (!content || !*content) {
    ZEB::TraceError(kTimeStampComponent, "Missing EncapsulatedContentInfo in Time-stamp signature.");
    return nullptr;
  }
  if (OBJ_obj2nid(CMS_get0_eContentType(token.Get())) != NID_id_smime_ct_TSTInfo) {
    ZEB::TraceError(kTimeStampComponent, "Time-stamp signature does not hold a TSTInfo.");
    return nullptr;
  }
  return ZEB::DecodeDer(d2i_TS_TST_INFO, std::span(ASN1_STRING_get0_data(*content), ASN1_STRING_length(*content)));
}

std::optional<ZEB::CDate> ReadGenTime(TS_TST_INFO& info) {
  const ASN1_GENERALIZEDTIME* time = TS_TST_INFO_get_time(&info);
  tm fields{};
  if (!time || !ASN1_TIME_to_tm(time, &fields)) return std::nullopt;
  ZEB::CDate date;
  // tm counts years from 1900 and months from 0: 5 March 2024 arrives as 124, 2 and 5.
  date.Set(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
           ZEB::CDate::kOmitted, 0);
  return date;
}

// RFC 3161, 2.4.2: the token's imprint is the digest of the data it vouches for.
bool MatchesImprint(TS_TST_INFO& info, std::span<const uint8_t> data) {
  // The token names the digest of its imprint itself, and it may differ from that of the token's
  // signer. An algorithm that OpenSSL does not know is no match.
  TS_MSG_IMPRINT* imprint = TS_TST_INFO_get_msg_imprint(&info);
  const X509_ALGOR* algorithm = TS_MSG_IMPRINT_get_algo(imprint);
  const TOpenSslPtr<EVP_MD> digest(
      algorithm ? EVP_MD_fetch(nullptr, GetObjectIdentifier(algorithm->algorithm).c_str(), nullptr) : nullptr);
  return digest && Equals(TS_MSG_IMPRINT_get_msg(imprint), Digest(*digest, data));
}

// The token's own signature over its TSTInfo; whether to trust its signer is asked apart.
std::optional<CCertificate> VerifyToken(const CSignedMessage& token, const CEvidence& evidence) {
  // The first flag leaves out the chain check, which FindTrustedChain does with its own error
  // codes; the second keeps the content from being converted as text.
  constexpr unsigned kFlags = CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY;
  if (CMS_verify(token.Get(), evidence.GetCertificates(), nullptr, nullptr, nullptr, kFlags) != 1) return std::nullopt;
  // CMS_verify is what ties each signer to its certificate, so the signers can be asked for only
  // after it.
  const TOpenSslPtr<STACK_OF(X509)> signers(CMS_get0_signers(token.Get()));
  X509* signer = sk_X509_value(signers.get(), 0);
  return signer ? std::optional(CCertificate::Share(*signer)) : std::nullopt;
}

// A signature time-stamp token over the signature value: invalid (7), of a signer not trusted (8), or without
// revocation data for its chain (12). A sound one gives its time.
CFinding CheckSignatureTimeStamp(const CSignedMessage& token, std::span<const uint8_t> signatureValue,
                                 X509_STORE& trusted, CEvidence& evidence, std::optional<ZEB::CDate>& genTime) {
  const TOpenSslPtr<TS_TST_INFO> info = DecodeTSTInfo(token);
  // Comes before VerifyToken so that the stamper's certificate is at hand, even if only the token
  // carries it. It stays in the evidence for the later check of the document's signer.
  evidence.Add(token);
  // The imprint is compared first: a token made for some other signature value is invalid however
  // well it is signed.
  const std::optional<CCertificate> stamper =
      info && MatchesImprint(*info, signatureValue) ? VerifyToken(token, evidence) : std::nullopt;
  const std::optional<ZEB::CDate> time = info ? ReadGenTime(*info) : std::nullopt;
  if (!stamper || !time) return {kVerificationTimeStampInvalid};
  genTime = time;
  const auto chain = FindTrustedChain(trusted, *stamper, evidence, ToTime(*time));
  if (std::holds_alternative<CFinding>(chain)) return {kVerificationTimeStampIssuerUnknown};
  // Judged at the stamp's own time. A revoked certificate in the stamper's chain gives code 13
  // instead of 12.
  return CheckRevocation(std::get<std::vector<CCertificate>>(chain), evidence, ToTime(*time),
                         kVerificationTimeStampNoRevocationInfo);
}

std::optional<CSignedMessage> DecodeAttribute(X509_ATTRIBUTE* attribute) {
  // Only the first value of the attribute is looked at. OpenSSL keeps a SEQUENCE here as its
  // complete encoding, header included, so Decode can read it as it stands.
  const ASN1_TYPE* value = attribute ? X509_ATTRIBUTE_get0_type(attribute, 0) : nullptr;
  if (!value || value->type != V_ASN1_SEQUENCE) return std::nullopt;
  const ASN1_STRING* encoded = value->value.sequence;
  return CSignedMessage::Decode(std::span(ASN1_STRING_get0_data(encoded), ASN1_STRING_length(encoded)));
}

// The messageDigest and the signature over the signed attributes, or over the bare digest when there are none.
TVerification VerifySignedDigest(const CSignedMessage& decoded, const CCertificate& signer, TBytes digest,
                                 TSignatureKind kind) {
  if (kind == TSignatureKind::Pkcs7Sha1) {
    // Such a message signs the SHA-1 digest of the bytes, which it holds as its content.
    ASN1_OCTET_STRING** content = CMS_get0_content(decoded.Get());
    // The content is compared with the outer digest before anything else, which ties the message
    // to the document's bytes.
    if (!content || !Equals(*content, digest)) return kVerificationDigestMismatch;
    const std::unique_ptr<CHash> contentHash = CSession::CreateHash(decoded.GetDigestAlgorithm());
    if (!contentHash) return kVerificationUnsupportedAlgorithm;
    contentHash->Update(digest);
    // From here on `digest` is the digest of the content. If the bytes hash to D and the signer
    // uses SHA-256, the checks below expect SHA-256 of D, which is why the parameter is a copy.
    digest = contentHash->Finish();
  }
  // Covers an absent set of attributes as well as an empty one.
  if (CMS_signed_get_attr_count(decoded.GetSigner()) <= 0)
    return VerifyBareSignature(decoded, signer, digest) ? kVerified : kVerificationSignatureInvalid;

  const auto* messageDigest = static_cast<const ASN1_OCTET_STRING*>(
      CMS_signed_get0_data_by_OBJ(decoded.GetSigner(), OBJ_nid2obj(NID_pkcs9_messageDigest), -3, V_ASN1_OCTET_STRING));
  if (!messageDigest) return kVerificationMalformed;
  // CMS_SignerInfo_verify below checks only the signature over the attributes, so this comparison
  // is what binds them to the document. Doing it first reports changed bytes as a mismatch and not
  // as a bad signature.
  if (!Equals(messageDigest, digest)) return kVerificationDigestMismatch;
  // RFC 5652, 11.1: the content type that is signed is the one that the message claims.
  const auto* contentType = static_cast<const ASN1_OBJECT*>(
      CMS_signed_get0_data_by_OBJ(decoded.GetSigner(), OBJ_nid2obj(NID_pkcs9_contentType), -3, V_ASN1_OBJECT));
  if (!contentType || OBJ_cmp(contentType, CMS_get0_eContentType(decoded.Get())) != 0)
    return kVerificationSignatureInvalid;
  // The verification takes the public key from the signer's certificate, so it must be set first.
  CMS_SignerInfo_set1_signer_cert(decoded.GetSigner(), signer.Get());
  return CMS_SignerInfo_verify(decoded.GetSigner()) > 0 ? kVerified : kVerificationSignatureInvalid;
}

// A document time stamp vouches for the digest of the document through its imprint (ISO 32000-2, 12.8.5).
TVerification VerifyDocumentTimeStamp(const CSignedMessage& token, std::span<const uint8_t> digest) {
  const TOpenSslPtr<TS_TST_INFO> info = DecodeTSTInfo(token);
  if (!info) return kVerificationMalformed;
  // Expects a digest made with the imprint's algorithm, the one that GetDigestAlgorithm reports
  // for this kind.
  if (!Equals(TS_MSG_IMPRINT_get_msg(TS_TST_INFO_get_msg_imprint(info.get())), digest))
    return kVerificationDigestMismatch;
  constexpr unsigned kFlags = CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY;
  // No certificates are passed in, so the token has to bring its signer's own.
  return CMS_verify(token.Get(), nullptr, nullptr, nullptr, nullptr, kFlags) == 1 ? kVerified
                                                                                  : kVerificationSignatureInvalid;
}

// Errors come before reservations, and those about the signer before those about its time stamp.
CFinding CheckSigner(const CCertificate& signer, X509_STORE& trusted, const CEvidence& evidence, time_t time) {
  // Asked before the chain is built, so that an expired signer gets this text: with validity from
  // 2020 to 2022, a signing time in 2023 ends here.
  if (X509_cmp_time(X509_get0_notBefore(signer.Get()), &time) > 0 ||
      X509_cmp_time(X509_get0_notAfter(signer.Get()), &time) < 0)
    return {kVerificationCertificateInvalid, u"The signer's certificate was not valid at the signing time."};
  const auto found = FindTrustedChain(trusted, signer, evidence, time);
  if (const auto* problem = std::get_if<CFinding>(&found)) return *problem;
  const std::vector<CCertificate>& chain = std::get<std::vector<CCertificate>>(found);
  const CFinding revocation = CheckRevocation(chain, evidence, time, kVerificationNoRevocationInfo);
  // Revocation ends the check at once, while missing revocation data wait until the embedding has
  // been tested, so a chain with both gaps reports kVerificationNoTrustChain.
  if (revocation.code == kVerificationCertificateInvalid) return revocation;
  // The trust anchor is the verifier's own; the certificates between it and the signer must travel with the file.
  for (size_t i = 1; i + 1 < chain.size(); ++i) {
    // Looks at neither end of the chain: of signer, two intermediates and root, only indices 1 and
    // 2 are compared. An intermediate found only in a local store fails here.
    if (!IsEmbedded(chain[i], evidence.GetCertificates())) return {kVerificationNoTrustChain};
  }
  return revocation;
}

}  // namespace

std::optional<CSignedMessage> CSignedMessage::Decode(std::span<const uint8_t> data) {
  if (data.empty()) return std::nullopt;
  // The decoder moves `end` past the message. With 6000 bytes of message in 8192 bytes of data,
  // the last 2192 are not read.
  const unsigned char* end = data.data();
  CSignedMessage decoded;
  decoded.m_message.reset(
      d2i_CMS_ContentInfo(nullptr, &end, static_cast<long>(std::min<size_t>(data.size(), LONG_MAX))));
  if (!decoded.m_message || OBJ_obj2nid(CMS_get0_type(decoded.Get())) != NID_pkcs7_signed) return std::nullopt;
  // Points into the structure that m_message owns, so it must not be freed and is valid only as
  // long as that is. Further signers are ignored.
  decoded.m_signer = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(decoded.Get()), 0);
  if (!decoded.m_signer) return std::nullopt;
  // Encodes the message again and compares it with the bytes just read. BER of indefinite length,
  // for example, comes out differently.
  decoded.m_isDer = std::ranges::equal(ZEB::EncodeDer(i2d_CMS_ContentInfo, decoded.Get()), std::span(data.data(), end));
  return decoded;
}

std::string CSignedMessage::GetDigestAlgorithm() const {
  X509_ALGOR* algorithm = nullptr;
  CMS_SignerInfo_get0_algs(m_signer, nullptr, nullptr, &algorithm, nullptr);
  return algorithm ? GetObjectIdentifier(algorithm->algorithm) : std::string();
}

std::optional<CCertificate> CSignedMessage::GetSignerCertificate() const {
  const TOpenSslPtr<STACK_OF(X509)> certificates(CMS_get1_certs(Get()));
  for (int i = 0; i < sk_X509_num(certificates.get()); ++i) {
    X509* certificate = sk_X509_value(certificates.get(), i);
    // Zero means that the certificate fits the signer's identifier, by issuer and serial number or
    // by key identifier. Only certificates inside the message are searched.
    if (CMS_SignerInfo_cert_cmp(m_signer, certificate) == 0) return CCertificate::Share(*certificate);
  }
  return std::nullopt;
}

std::optional<CSignedMessage> CSignedMessage::GetUnsignedMessage(const char* type) const {
  const TOpenSslPtr<ASN1_OBJECT> object(OBJ_txt2obj(type, 1));
  // Starting from -1 finds the first attribute of the type; later ones are not looked at.
  const int index = object ? CMS_unsigned_get_attr_by_OBJ(m_signer, object.get(), -1) : -1;
  return index < 0 ? std::nullopt : DecodeAttribute(CMS_unsigned_get_attr(m_signer, index));
}

std::optional<CSignedMessage> CSignedMessage::GetSignedMessage(const char* type) const {
  const TOpenSslPtr<ASN1_OBJECT> object(OBJ_txt2obj(type, 1));
  const int index = object ? CMS_signed_get_attr_by_OBJ(m_signer, object.get(), -1) : -1;
  return index < 0 ? std::nullopt : DecodeAttribute(CMS_signed_get_attr(m_signer, index));
}

// A message of another kind also leaves a trace entry, since DecodeTSTInfo reports why it failed.
bool CSignedMessage::HasTSTInfo() const { return DecodeTSTInfo(*this) != nullptr; }

std::optional<ZEB::CDate> CSignedMessage::GetGenTime() const {
  const TOpenSslPtr<TS_TST_INFO> info = DecodeTSTInfo(*this);
  return info ? ReadGenTime(*info) : std::nullopt;
}

TVerification CSession::GetDigestAlgorithm(std::span<const uint8_t> message, TSignatureKind kind,
                                           std::string& algorithm) {
  const ZEB::COpenSslErrorMark errors;
  m_lastError.clear();
  // Cleared first, so that the caller finds no old name after a failure.
  algorithm.clear();
  const std::optional<CSignedMessage> decoded = CSignedMessage::Decode(message);
  if (!decoded) return kVerificationMalformed;
  if (kind == TSignatureKind::Pkcs7Sha1) {
    // Such a message signs the SHA-1 digest of the bytes, which it holds as its content.
    algorithm = kSha1;
  } else if (kind == TSignatureKind::DocumentTimeStamp) {
    const TOpenSslPtr<TS_TST_INFO> info = DecodeTSTInfo(*decoded);
    const X509_ALGOR* imprint = info ? TS_MSG_IMPRINT_get_algo(TS_TST_INFO_get_msg_imprint(info.get())) : nullptr;
    // Left empty without a readable imprint, which the last line turns into
    // kVerificationMalformed.
    if (imprint) algorithm = GetObjectIdentifier(imprint->algorithm);
  } else {
    algorithm = decoded->GetDigestAlgorithm();
  }
  return algorithm.empty() ? kVerificationMalformed : kVerified;
}

std::unique_ptr<CHash> CSession::CreateHash(std::string_view algorithm) {
  const ZEB::COpenSslErrorMark errors;
  // Takes a name or a dotted object identifier, such as GetDigestAlgorithm returns. An algorithm
  // that is not available gives null.
  const TOpenSslPtr<EVP_MD> digest(EVP_MD_fetch(nullptr, std::string(algorithm).c_str(), nullptr));
  TOpenSslPtr<EVP_MD_CTX> context(digest ? EVP_MD_CTX_new() : nullptr);
  if (!context || !EVP_DigestInit_ex(context.get(), digest.get(), nullptr)) return nullptr;
  return std::make_unique<COpenSslHash>(std::move(context));
}

TVerification CSession::Verify(std::span<const uint8_t> message, CHash& hash, ZEB::CDate& signingTime,
                               TSignatureKind kind, const CValidationData& store) {
  const ZEB::COpenSslErrorMark errors;
  m_lastError.clear();
  const std::optional<CSignedMessage> decoded = CSignedMessage::Decode(message);
  if (!decoded) return kVerificationMalformed;
  const std::optional<CCertificate> signer = decoded->GetSignerCertificate();
  if (!signer) return kVerificationSignerCertificateMissing;
  // This uses up the hash, so each call of Verify needs a fresh one.
  const TBytes digest = hash.Finish();
  if (digest.empty()) return kVerificationFailure;
  // The signature comes before trust: a document that was changed is reported as such, and no
  // certificate store is read for it.
  if (const TVerification code = kind == TSignatureKind::DocumentTimeStamp
                                     ? VerifyDocumentTimeStamp(*decoded, digest)
                                     : VerifySignedDigest(*decoded, *signer, digest, kind);
      code != kVerified)
    return code;

  const TOpenSslPtr<X509_STORE> trusted = MakeTrustStore();
  if (!trusted) return kVerificationFailure;
  CEvidence evidence(*decoded, store);
  // A time-stamp authority's time is the better witness of when it was signed.
  CFinding timeStamp;
  std::optional<ZEB::CDate> genTime;
  if (kind == TSignatureKind::DocumentTimeStamp) {
    genTime = decoded->GetGenTime();
  } else if (const std::optional<CSignedMessage> token = decoded->GetUnsignedMessage(kTimeStampToken)) {
    const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(decoded->GetSigner());
    timeStamp = CheckSignatureTimeStamp(*token, std::span(ASN1_STRING_get0_data(value), ASN1_STRING_length(value)),
                                        *trusted, evidence, genTime);
  }
  // Hands the time back to the caller as well as using it below.
  if (genTime) signingTime = *genTime;
  // Without a stamp and without a claimed time, the certificates are judged as of now.
  const time_t time = signingTime.IsSet() ? ToTime(signingTime) : std::time(nullptr);

  const CFinding finding = CheckSigner(*signer, *trusted, evidence, time);
  m_lastError = finding.code != kVerified ? finding.detail : timeStamp.detail;
  // The time stamp's verdict shows only if the signer has none: a signer with code 11 and a stamp
  // with code 7 give 11.
  return finding.code != kVerified ? finding.code : timeStamp.code;
}

}  // namespace SIG
