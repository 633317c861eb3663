#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/ts.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <ctime>

#include "base/date.h"
#include "signers/certificate.h"
#include "signers/providers.h"
#include "signers/session.h"
#include "signers/signed_message.h"

QUARNEL_OPENSSL_OWNER(ASN1_OBJECT, ASN1_OBJECT_free(object));
QUARNEL_OPENSSL_OWNER(TS_TST_INFO, TS_TST_INFO_free(object));
QUARNEL_OPENSSL_OWNER(X509_STORE_CTX, X509_STORE_CTX_free(object));

namespace SIG {
namespace {

using ZEB::TOpenSslPtr;

constexpr char kSha1[] = "1.3.14.3.2.26";
// Between 1601 and 1970, in the 100 ns steps of a file time.
constexpr int64_t kUnixEpoch = 116444736000000000;

class COpenSslHash final : public CHash {
 public:
  explicit COpenSslHash(TOpenSslPtr<EVP_MD_CTX> context) : m_context(std::move(context)) {}

  void Update(std::span<const uint8_t> bytes) override {
    if (m_context && !EVP_DigestUpdate(m_context.get(), bytes.data(), bytes.size())) m_context.reset();
  }

  // Empty if hashing failed.
  TBytes Finish() override {
    TBytes digest(EVP_MAX_MD_SIZE);
    unsigned size = 0;
    if (!m_context || !EVP_DigestFinal_ex(m_context.get(), digest.data(), &size)) size = 0;
    m_context.reset();
    digest.resize(size);
    return digest;
  }

 private:
  TOpenSslPtr<EVP_MD_CTX> m_context;
};

std::string GetObjectIdentifier(const ASN1_OBJECT* object) {
  char text[80];
  const int length = OBJ_obj2txt(text, sizeof text, object, 1);
  return length > 0 && length < static_cast<int>(sizeof text) ? std::string(text, length) : std::string();
}

bool Equals(const ASN1_OCTET_STRING* value, std::span<const uint8_t> bytes) {
  return value && std::ranges::equal(std::span(ASN1_STRING_get0_data(value), ASN1_STRING_length(value)), bytes);
}

// Without signed attributes the signature is over the digest itself.
bool VerifyBareSignature(const CSignedMessage& decoded, const CCertificate& signer, std::span<const uint8_t> digest) {
  const TOpenSslPtr<EVP_MD> algorithm(EVP_MD_fetch(nullptr, decoded.GetDigestAlgorithm().c_str(), nullptr));
  const TOpenSslPtr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new(X509_get0_pubkey(signer.Get()), nullptr));
  const ASN1_OCTET_STRING* signature = CMS_SignerInfo_get0_signature(decoded.GetSigner());
  return algorithm && context && EVP_PKEY_verify_init(context.get()) > 0 &&
         EVP_PKEY_CTX_set_signature_md(context.get(), algorithm.get()) > 0 &&
         EVP_PKEY_verify(context.get(), ASN1_STRING_get0_data(signature), ASN1_STRING_length(signature), digest.data(),
                         digest.size()) > 0;
}

// Whether the signer's chain leads to a trusted root at that time.
bool IsTrusted(const CSignedMessage& decoded, const CCertificate& signer, time_t time) {
  const TOpenSslPtr<X509_STORE> store(X509_STORE_new());
  if (!store || !X509_STORE_set_default_paths(store.get())) return false;
  for (const CCertificate& authority : LoadStoredAuthorities()) X509_STORE_add_cert(store.get(), authority.Get());
  const TOpenSslPtr<STACK_OF(X509)> certificates(CMS_get1_certs(decoded.Get()));
  const TOpenSslPtr<X509_STORE_CTX> context(X509_STORE_CTX_new());
  if (!context || !X509_STORE_CTX_init(context.get(), store.get(), signer.Get(), certificates.get())) return false;
  X509_STORE_CTX_set_time(context.get(), 0, time);
  return X509_verify_cert(context.get()) == 1;
}

std::optional<CSignedMessage> DecodeAttribute(X509_ATTRIBUTE* attribute) {
  const ASN1_TYPE* value = attribute ? X509_ATTRIBUTE_get0_type(attribute, 0) : nullptr;
  if (!value || value->type != V_ASN1_SEQUENCE) return std::nullopt;
  const ASN1_STRING* encoded = value->value.sequence;
  return CSignedMessage::Decode(std::span(ASN1_STRING_get0_data(encoded), ASN1_STRING_length(encoded)));
}

}  // namespace

std::optional<CSignedMessage> CSignedMessage::Decode(std::span<const uint8_t> data) {
  if (data.empty()) return std::nullopt;
  const unsigned char* end = data.data();
  CSignedMessage decoded;
  decoded.m_message.reset(
      d2i_CMS_ContentInfo(nullptr, &end, static_cast<long>(std::min<size_t>(data.size(), LONG_MAX))));
  if (!decoded.m_message || OBJ_obj2nid(CMS_get0_type(decoded.Get())) != NID_pkcs7_signed) return std::nullopt;
  decoded.m_signer = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(decoded.Get()), 0);
  if (!decoded.m_signer) return std::nullopt;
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
    if (CMS_SignerInfo_cert_cmp(m_signer, certificate) == 0) return CCertificate::Share(*certificate);
  }
  return std::nullopt;
}

std::optional<CSignedMessage> CSignedMessage::GetUnsignedMessage(const char* type) const {
  const TOpenSslPtr<ASN1_OBJECT> object(OBJ_txt2obj(type, 1));
  const int index = object ? CMS_unsigned_get_attr_by_OBJ(m_signer, object.get(), -1) : -1;
  return index < 0 ? std::nullopt : DecodeAttribute(CMS_unsigned_get_attr(m_signer, index));
}

std::optional<CSignedMessage> CSignedMessage::GetSignedMessage(const char* type) const {
  const TOpenSslPtr<ASN1_OBJECT> object(OBJ_txt2obj(type, 1));
  const int index = object ? CMS_signed_get_attr_by_OBJ(m_signer, object.get(), -1) : -1;
  return index < 0 ? std::nullopt : DecodeAttribute(CMS_signed_get_attr(m_signer, index));
}

std::optional<ZEB::CDate> CSignedMessage::GetGenTime() const {
  ASN1_OCTET_STRING** content = CMS_get0_content(Get());
  if (!content || !*content) return std::nullopt;
  const TOpenSslPtr<TS_TST_INFO> info(
      ZEB::DecodeDer(d2i_TS_TST_INFO, std::span(ASN1_STRING_get0_data(*content), ASN1_STRING_length(*content))));
  const ASN1_GENERALIZEDTIME* time = info ? TS_TST_INFO_get_time(info.get()) : nullptr;
  tm fields{};
  if (!time || !ASN1_TIME_to_tm(time, &fields)) return std::nullopt;
  ZEB::CDate date;
  date.Set(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
           ZEB::CDate::kOmitted, 0);
  return date;
}

std::optional<std::string> CSession::GetDigestAlgorithm(std::span<const uint8_t> message, TSignatureKind kind) const {
  const ZEB::COpenSslErrorMark errors;
  const std::optional<CSignedMessage> decoded = CSignedMessage::Decode(message);
  if (!decoded) return std::nullopt;
  // Such a message signs the SHA-1 digest of the bytes, which it holds as its content.
  if (kind == TSignatureKind::Pkcs7Sha1) return kSha1;
  const std::string algorithm = decoded->GetDigestAlgorithm();
  return algorithm.empty() ? std::nullopt : std::optional(algorithm);
}

std::unique_ptr<CHash> CSession::CreateHash(std::string_view algorithm) {
  const ZEB::COpenSslErrorMark errors;
  const TOpenSslPtr<EVP_MD> digest(EVP_MD_fetch(nullptr, std::string(algorithm).c_str(), nullptr));
  TOpenSslPtr<EVP_MD_CTX> context(digest ? EVP_MD_CTX_new() : nullptr);
  if (!context || !EVP_DigestInit_ex(context.get(), digest.get(), nullptr)) return nullptr;
  return std::make_unique<COpenSslHash>(std::move(context));
}

TVerification CSession::Verify(std::span<const uint8_t> message, CHash& hash, const ZEB::CDate& signingTime,
                               TSignatureKind kind) {
  const ZEB::COpenSslErrorMark errors;
  m_lastError.clear();
  const std::optional<CSignedMessage> decoded = CSignedMessage::Decode(message);
  if (!decoded) return kVerificationMalformed;
  const std::optional<CCertificate> signer = decoded->GetSignerCertificate();
  if (!signer) return kVerificationSignerCertificateMissing;

  TBytes digest = hash.Finish();
  if (digest.empty()) return kVerificationFailure;
  if (kind == TSignatureKind::Pkcs7Sha1) {
    ASN1_OCTET_STRING** content = CMS_get0_content(decoded->Get());
    if (!content || !Equals(*content, digest)) return kVerificationDigestMismatch;
    const std::unique_ptr<CHash> contentHash = CreateHash(decoded->GetDigestAlgorithm());
    if (!contentHash) return kVerificationUnsupportedAlgorithm;
    contentHash->Update(digest);
    digest = contentHash->Finish();
  }

  if (CMS_signed_get_attr_count(decoded->GetSigner()) > 0) {
    const auto* messageDigest = static_cast<const ASN1_OCTET_STRING*>(CMS_signed_get0_data_by_OBJ(
        decoded->GetSigner(), OBJ_nid2obj(NID_pkcs9_messageDigest), -3, V_ASN1_OCTET_STRING));
    if (!messageDigest) return kVerificationMalformed;
    if (!Equals(messageDigest, digest)) return kVerificationDigestMismatch;
    // RFC 5652, 11.1: the content type that is signed is the one that the message claims.
    const auto* contentType = static_cast<const ASN1_OBJECT*>(
        CMS_signed_get0_data_by_OBJ(decoded->GetSigner(), OBJ_nid2obj(NID_pkcs9_contentType), -3, V_ASN1_OBJECT));
    if (!contentType || OBJ_cmp(contentType, CMS_get0_eContentType(decoded->Get())) != 0)
      return kVerificationSignatureInvalid;
    CMS_SignerInfo_set1_signer_cert(decoded->GetSigner(), signer->Get());
    if (CMS_SignerInfo_verify(decoded->GetSigner()) <= 0) return kVerificationSignatureInvalid;
  } else if (!VerifyBareSignature(*decoded, *signer, digest)) {
    return kVerificationSignatureInvalid;
  }

  time_t time = std::time(nullptr);
  if (signingTime.IsSet()) time = static_cast<time_t>((signingTime.ToFileTime() - kUnixEpoch) / 10'000'000);
  if (X509_cmp_time(X509_get0_notBefore(signer->Get()), &time) > 0 ||
      X509_cmp_time(X509_get0_notAfter(signer->Get()), &time) < 0) {
    m_lastError = u"The signer's certificate was not valid at the signing time.";
    return kVerificationCertificateInvalid;
  }
  return IsTrusted(*decoded, *signer, time) ? kVerified : kVerificationIssuerUnknown;
}

}  // namespace SIG
