// SPDX-License-Identifier: Apache-2.0
#include "signers/session.h"

#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include "base/error_codes.h"
#include "base/scoped_value.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "pdf/objects/limits.h"
#include "signers/authorities.h"
#include "signers/providers.h"
#include "signers/signed_message.h"

// Frees the stack alone and not its elements: the attributes put on it in EncodeSignedAttributes
// still belong to the signer.
QUARNEL_OPENSSL_OWNER(STACK_OF(X509_ATTRIBUTE), sk_X509_ATTRIBUTE_free(object));

namespace SIG {
namespace {

using ZEB::TOpenSslPtr;

// The longest string that PDF/A-2 allows.
constexpr size_t kMaxSignatureSize = PDF::Limits::kMaxStringLength;
// Added to both size estimates, because the room reserved in the file cannot grow once the
// signature is made.
constexpr size_t kReserve = 2048;

// An int argument turns into a bool, so a negative result would pass as success. Calls that return
// a count or a size are therefore compared with 0 by the caller.
void Require(bool succeeded) {
  if (!succeeded) throw CSigningError{SIG_CREA_E_FAILURE};
}

// Names are matched exactly: "sha256" is refused although OpenSSL would know it. A listed name
// that OpenSSL cannot provide ends in the same error.
TOpenSslPtr<EVP_MD> FetchDigestByName(std::u16string_view name) {
  constexpr std::u16string_view kNames[] = {u"SHA-1", u"SHA-256", u"SHA-384", u"SHA-512", u"RIPEMD-160", u"RIPEMD-256"};
  TOpenSslPtr<EVP_MD> algorithm(
      std::ranges::count(kNames, name) ? EVP_MD_fetch(nullptr, ZEB::WideToAnsi(name).c_str(), nullptr) : nullptr);
  if (algorithm) return algorithm;
  ZEB::TraceError("PDF Signature Plugin", "Unknown or unimplemented message digest algorithm %S.", name);
  throw CSigningError{SIG_CREA_E_ALGO, u"Unknown message digest algorithm."};
}

// The one that the property "MessageDigestAlgorithm" names, by default SHA-256.
TOpenSslPtr<EVP_MD> FetchDigest(const CSession& session, const CSigningParameters& parameters) {
  // With PassOver, a name without a value among the parameters does not hide the session's choice.
  // A value of bytes does hide it, and then the default applies.
  return FetchDigestByName(
      session.FindText(u"MessageDigestAlgorithm", parameters.properties, CSession::TNoValue::PassOver)
          .value_or(u"SHA-256"));
}

// The data are hashed block by block as the reader hands them over, so the document is never held
// in memory as a whole. A failure inside the callback throws through the reader.
TBytes DigestData(const EVP_MD& algorithm, const IPendingSignature::TDataReader& readData) {
  const TOpenSslPtr<EVP_MD_CTX> hash(EVP_MD_CTX_new());
  TBytes digest(EVP_MD_get_size(&algorithm));
  Require(hash && EVP_DigestInit(hash.get(), &algorithm));
  readData([&](std::span<const uint8_t> bytes) { Require(EVP_DigestUpdate(hash.get(), bytes.data(), bytes.size())); });
  Require(EVP_DigestFinal(hash.get(), digest.data(), nullptr));
  return digest;
}

// The first criterion that is set decides alone: a fingerprint that does not match is not made up
// for by a fitting name. Issuer and serial number count only together; with one of them missing
// the name decides. Without any criterion nothing is wanted, so no certificate is picked by
// default.
bool IsWanted(const CCertificate& certificate, const CSigningParameters& wanted) {
  if (wanted.fingerprint != TFingerprint{}) return certificate.GetFingerprint() == wanted.fingerprint;
  if (!wanted.issuer.empty() && !wanted.serialNumber.empty())
    return certificate.GetIssuerName() == wanted.issuer && certificate.HasSerialNumber(wanted.serialNumber);
  return !wanted.name.empty() && certificate.GetName() == wanted.name;
}

// A name may fit several certificates, such as one that has expired and its successor.
CSigningKey SelectKey(const std::vector<CSigningKey>& keys, const CSigningParameters& parameters) {
  // This code remains if nothing fits. Each certificate that fits but cannot be used replaces it
  // with its own reason, and the last reason is thrown. An expired certificate followed by its
  // valid successor causes no error, since the first usable key is returned at once.
  CSigningError error{SIG_CREA_E_CERT};
  for (const CSigningKey& key : keys) {
    if (!IsWanted(key.certificate, parameters)) continue;
    const int type = EVP_PKEY_get_base_id(X509_get0_pubkey(key.certificate.Get()));
    if (!key.certificate.IsValidNow())
      error = {SIG_CREA_E_INVCERT, u"The certificate has expired or is not yet valid."};
    else if (type != EVP_PKEY_RSA && type != EVP_PKEY_EC)
      error = {SIG_CREA_E_ALGO};
    else if (!key.sign)
      error = {SIG_CREA_E_PRIVKEY, u"The certificate has no private key that can be opened."};
    else
      return key;
  }
  throw error;
}

// Joins elements that are already encoded under one constructed header. Two elements of 3 and 5
// bytes give a length of 8, and as a SEQUENCE 10 bytes: 30 08 and the contents. ASN1_put_object
// moves `end` behind the header, where copying starts.
TBytes Construct(int tag, int tagClass, std::span<const TBytes> elements) {
  int length = 0;
  for (const TBytes& element : elements) length += static_cast<int>(element.size());
  TBytes encoded(ASN1_object_size(1, length, tag));
  uint8_t* end = encoded.data();
  ASN1_put_object(&end, 1, length, tag, tagClass);
  for (const TBytes& element : elements) end = std::ranges::copy(element, end).out;
  return encoded;
}

// ISO 32000-1, 12.8.3.3.2.
TBytes EncodeRevocationInfo(const CValidationData& data) {
  // Empty kinds are left out, and without any data the result is empty, which CMessage takes as no
  // attribute. A single list and no response become SEQUENCE { [0] { SEQUENCE { list } } }, the
  // form that ReadRevocationInfo takes apart.
  std::vector<TBytes> members;
  for (const auto& [tag, items] : {std::pair(0, &data.crls), std::pair(1, &data.ocspResponses)}) {
    if (!items->empty())
      members.push_back(
          Construct(tag, V_ASN1_CONTEXT_SPECIFIC, std::array{Construct(V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL, *items)}));
  }
  return members.empty() ? TBytes() : Construct(V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL, members);
}

// The key signs the digest under an algorithm that has an identifier of its own (RFC 5754, RFC 3279): ECDSA has none
// with RIPEMD-160, where RSA has one.
void RequireSignatureAlgorithm(const CCertificate& certificate, const EVP_MD& algorithm) {
  int signatureAlgorithm = 0;
  const int keyType = EVP_PKEY_get_base_id(X509_get0_pubkey(certificate.Get()));
  // The constructor of CMessage checks this, and CPendingSignature builds a trial message, so an
  // unfit pair of key and digest already fails in Prepare and not after the file has been laid
  // out.
  if (OBJ_find_sigid_by_algs(&signatureAlgorithm, EVP_MD_get_type(&algorithm), keyType) == 1) return;
  const std::string digest = OBJ_nid2sn(EVP_MD_get_type(&algorithm));
  const std::string key = keyType == EVP_PKEY_EC ? "ECDSA" : OBJ_nid2sn(keyType);
  throw CSigningError{SIG_CREA_E_ALGO, ZEB::AnsiToWide(key + " keys have no signature algorithm with " + digest + ".")};
}

// A detached CMS message with one signer (RFC 5652). The key may be out of OpenSSL's reach, so it is signed by hand.
class CMessage {
 public:
  CMessage(std::span<const CCertificate> chain, const EVP_MD& algorithm, std::span<const uint8_t> digest,
           const TBytes& revocationInfo) {
    // CMS_PARTIAL keeps OpenSSL from finishing and signing the message itself. CMS_CADES adds the
    // signed attribute that ties the signature to the signer's certificate.
    constexpr unsigned kFlags = CMS_PARTIAL | CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP | CMS_CADES;
    RequireSignatureAlgorithm(chain[0], algorithm);
    m_message.reset(CMS_sign(nullptr, nullptr, nullptr, nullptr, kFlags));
    Require(m_message != nullptr);
    // OpenSSL wants a key that matches the certificate, and its public key passes that check; the
    // private key is not needed as nothing is signed here. The signer's certificate is added along
    // with it, which is why the loop below starts at the second one.
    m_signer = CMS_add1_signer(m_message.get(), chain[0].Get(), X509_get0_pubkey(chain[0].Get()), &algorithm, kFlags);
    Require(m_signer != nullptr);
    for (const CCertificate& issuer : chain.subspan(1)) Require(CMS_add1_cert(m_message.get(), issuer.Get()));

    // CMS demands content type and message digest wherever there are signed attributes. OpenSSL
    // would add them on finishing the message, a step that is not taken here. The length of -1
    // marks the value as an object and not as raw bytes.
    Require(
        CMS_signed_add1_attr_by_NID(m_signer, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data), -1));
    Require(CMS_signed_add1_attr_by_NID(m_signer, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, digest.data(),
                                        static_cast<int>(digest.size())));
    // The bytes must be the complete encoding with its SEQUENCE header, since they are written as
    // they stand.
    Require(revocationInfo.empty() ||
            CMS_signed_add1_attr_by_txt(m_signer, kRevocationInfoArchival, V_ASN1_SEQUENCE, revocationInfo.data(),
                                        static_cast<int>(revocationInfo.size())));
  }

  // The signature covers the attributes encoded as a SET OF in DER order, not under the [0] tag
  // that they have in the message. All signed attributes must be in place before this call; one
  // added later would make the signature invalid.
  TBytes EncodeSignedAttributes() const {
    const TOpenSslPtr<STACK_OF(X509_ATTRIBUTE)> attributes(sk_X509_ATTRIBUTE_new_null());
    for (int i = 0; i < CMS_signed_get_attr_count(m_signer); ++i)
      Require(sk_X509_ATTRIBUTE_push(attributes.get(), CMS_signed_get_attr(m_signer, i)) > 0);
    unsigned char* encoded = nullptr;
    // Set up before the encoding allocates the buffer, so that it is freed even if Require throws;
    // it captures the pointer by reference.
    const ZEB::CScopeExit release([&] { OPENSSL_free(encoded); });
    const int size =
        ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(attributes.get()), &encoded, ASN1_ITEM_rptr(PKCS7_ATTR_SIGN));
    Require(size > 0);
    return {encoded, encoded + size};
  }

  void SetSignature(const TBytes& value) {
    Require(ASN1_STRING_set(CMS_SignerInfo_get0_signature(m_signer), value.data(), static_cast<int>(value.size())));
  }

  // The token is made over the signature value, so it comes after SetSignature. As an unsigned
  // attribute it leaves the signed bytes unchanged.
  void AddTimeStamp(const TBytes& token) {
    Require(CMS_unsigned_add1_attr_by_NID(m_signer, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE, token.data(),
                                          static_cast<int>(token.size())));
  }

  TBytes Encode() const { return ZEB::EncodeDer(i2d_CMS_ContentInfo, m_message.get()); }

 private:
  TOpenSslPtr<CMS_ContentInfo> m_message;
  // Owned by m_message and valid as long as that is.
  CMS_SignerInfo* m_signer;
};

// The constructor does what can be done without the document and fixes the size; Sign must then
// produce a message that fits the room reserved. The private key is used only in Sign.
class CPendingSignature final : public IPendingSignature {
 public:
  CPendingSignature(CSigningKey key, std::vector<CCertificate> chain, TOpenSslPtr<EVP_MD> algorithm,
                    CAuthorities authorities, const CSigningParameters& parameters)
      : m_key(std::move(key)),
        m_chain(std::move(chain)),
        m_algorithm(std::move(algorithm)),
        m_authorities(std::move(authorities)) {
    if (parameters.embedRevocationInfo) GatherValidationData();
    // Without a URL no time stamp is planned and none is missed. With a URL but no size from the
    // authority, the signature goes ahead without one and the problem is noted.
    const auto tokenSize = parameters.timeStampURL.empty() ? std::nullopt : m_authorities.GetTimeStampSize();
    m_addsTimeStamp = tokenSize.has_value();
    if (!parameters.timeStampURL.empty() && !tokenSize) m_problems.push_back({SIG_CREA_E_TSP});

    // A digest of no data is as long as that of the document, so a trial message has the real size
    // except for what is added below. The key's size is the upper bound of its signature, 256
    // bytes for RSA with 2048 bits.
    const size_t unsignedSize = CMessage(m_chain, *m_algorithm, Digest(*m_algorithm, {}), {}).Encode().size();
    m_maxSize =
        unsignedSize + EVP_PKEY_get_size(X509_get0_pubkey(m_key.certificate.Get())) + tokenSize.value_or(0) + kReserve;
    // CAdES leaves it to the document security store.
    if (!parameters.isCAdES) m_revocationInfo = EncodeRevocationInfo(m_validationData);
    // Revocation data that would exceed the limit are dropped as a whole, because half an archive
    // is of no use to the encoding. GetValidationData still returns them for the document security
    // store.
    if (m_maxSize + m_revocationInfo.size() > kMaxSignatureSize) m_revocationInfo.clear();
    m_maxSize = std::min(m_maxSize + m_revocationInfo.size(), kMaxSignatureSize);
  }

  size_t GetMaxSize() const override { return m_maxSize; }
  const CValidationData& GetValidationData() const override { return m_validationData; }
  std::optional<CSigningError> TakeProblem() override {
    if (m_problems.empty()) return std::nullopt;
    CSigningError first = std::move(m_problems.front());
    m_problems.erase(m_problems.begin());
    return first;
  }

  TBytes Sign(const TDataReader& readData) override {
    const ZEB::COpenSslErrorMark errors;
    // The order is fixed: the digest of the data goes into the attributes, the key signs the
    // digest of the attributes, and the time stamp covers that signature.
    CMessage message(m_chain, *m_algorithm, DigestData(*m_algorithm, readData), m_revocationInfo);
    const TBytes signature = m_key.sign(*m_algorithm, Digest(*m_algorithm, message.EncodeSignedAttributes()));
    message.SetSignature(signature);
    if (const auto token = m_addsTimeStamp ? m_authorities.GetTimeStamp(signature) : std::nullopt)
      message.AddTimeStamp(*token);
    else if (m_addsTimeStamp)
      m_problems.push_back({SIG_CREA_E_TSP});
    return message.Encode();
  }

 private:
  void GatherValidationData() {
    // Each certificate is asked about with the next one as its issuer. A chain of three gives
    // three certificates and two queries, since the last has no issuer in the chain.
    for (size_t i = 0; i < m_chain.size(); ++i) {
      m_validationData.certificates.push_back(m_chain[i].Encode());
      if (i + 1 == m_chain.size()) break;
      if (auto problem = m_authorities.AddRevocationInfo(m_chain[i], m_chain[i + 1], m_validationData))
        m_problems.push_back(std::move(*problem));
    }
  }

  CSigningKey m_key;
  std::vector<CCertificate> m_chain;
  TOpenSslPtr<EVP_MD> m_algorithm;
  CAuthorities m_authorities;
  CValidationData m_validationData;
  TBytes m_revocationInfo;
  // Whether room for a token was reserved; Sign must not add one otherwise.
  bool m_addsTimeStamp = false;
  size_t m_maxSize = 0;
  std::vector<CSigningError> m_problems;
};

// The token is the whole message; the file's revocation data are a later signature's business.
class CDocumentTimeStamp final : public IPendingSignature {
 public:
  CDocumentTimeStamp(CAuthorities authorities, TOpenSslPtr<EVP_MD> algorithm)
      : m_authorities(std::move(authorities)), m_algorithm(std::move(algorithm)) {
    // Unlike in CPendingSignature, a missing token is fatal, since there would be nothing else to
    // put into the file.
    const std::optional<size_t> tokenSize = m_authorities.GetTimeStampSize();
    if (!tokenSize) throw CSigningError{SIG_CREA_E_TSP};
    m_maxSize = std::min(*tokenSize + kReserve, kMaxSignatureSize);
  }

  size_t GetMaxSize() const override { return m_maxSize; }
  const CValidationData& GetValidationData() const override { return m_validationData; }
  std::optional<CSigningError> TakeProblem() override { return std::nullopt; }

  TBytes Sign(const TDataReader& readData) override {
    const ZEB::COpenSslErrorMark errors;
    std::optional<TBytes> token = m_authorities.GetTimeStamp(*m_algorithm, DigestData(*m_algorithm, readData));
    if (!token) throw CSigningError{SIG_CREA_E_TSP};
    return std::move(*token);
  }

 private:
  CAuthorities m_authorities;
  TOpenSslPtr<EVP_MD> m_algorithm;
  // Stays empty; it is there for GetValidationData to refer to.
  CValidationData m_validationData;
  size_t m_maxSize = 0;
};

}  // namespace

std::unique_ptr<CSession> CSession::Create(std::u16string_view provider, CSessionProperties properties) {
  // Checked first, as any other name but "System" is taken for the path of a module.
  if (provider.starts_with(u"http"))
    throw CSigningError{SIG_CREA_E_SESSION, u"Remote signing services are not supported."};
  std::unique_ptr<CSession> session = provider.empty() || provider == u"System"
                                          ? CreateStoreSession(std::move(properties))
                                          : CreateTokenSession(ZEB::WideToPath(provider), std::move(properties));
  if (!session) throw CSigningError{SIG_CREA_E_SESSION, u"Invalid provider specified."};
  return session;
}

std::unique_ptr<IPendingSignature> CSession::Prepare(const CSigningParameters& parameters) {
  const ZEB::COpenSslErrorMark errors;
  // Comes before ListKeys, so that an unknown algorithm fails before the provider is asked for its
  // keys.
  TOpenSslPtr<EVP_MD> algorithm = FetchDigest(*this, parameters);
  const std::vector<CSigningKey> keys = ListKeys(parameters);
  const CSigningKey key = SelectKey(keys, parameters);

  std::vector<CCertificate> issuers = LoadStoredAuthorities();
  // Certificates of the provider may be intermediates of the chain, so they join the stored
  // authorities as candidates.
  for (const CSigningKey& other : keys) issuers.push_back(other.certificate);
  return std::make_unique<CPendingSignature>(key, BuildChain(key.certificate, issuers), std::move(algorithm),
                                             MakeAuthorities(parameters), parameters);
}

std::unique_ptr<IPendingSignature> CSession::PrepareTimeStamp(const CSigningParameters& parameters) {
  if (parameters.timeStampURL.empty())
    throw CSigningError{SIG_CREA_E_FAILURE, u"TSA URL for time-stamp signature missing."};
  const ZEB::COpenSslErrorMark errors;
  return std::make_unique<CDocumentTimeStamp>(MakeAuthorities(parameters), FetchDigest(*this, parameters));
}

CAuthorities CSession::MakeAuthorities(const CSigningParameters& parameters) const {
  // By default a "Proxy" without a value among the parameters hides that of the session, which
  // gives an empty proxy here.
  return CAuthorities(parameters, ZEB::WideToAnsi(FindText(u"Proxy", parameters.properties).value_or(u"")),
                      parameters.proxyCredentials.Get());
}

std::optional<CSigningError> CSession::AddValidationInformation(const CSignedMessage* message,
                                                                const CSigningParameters& parameters,
                                                                const CValidationData& store,
                                                                CValidationData& added) const {
  const ZEB::COpenSslErrorMark errors;
  const std::optional<CCertificate> signer = message ? message->GetSignerCertificate() : std::nullopt;
  if (!signer) return CSigningError{SIG_CREA_E_CERT};
  std::vector<CCertificate> candidates = LoadStoredAuthorities();
  for (const TBytes& encoded : store.certificates) {
    if (auto certificate = ZEB::DecodeDer(d2i_X509, encoded)) candidates.emplace_back(std::move(certificate));
  }
  // Null when the message carries no certificates; sk_X509_num then gives -1 and the loop is
  // skipped.
  const TOpenSslPtr<STACK_OF(X509)> embedded(CMS_get1_certs(message->Get()));
  for (int i = 0; i < sk_X509_num(embedded.get()); ++i)
    candidates.push_back(CCertificate::Share(*sk_X509_value(embedded.get(), i)));

  const std::vector<CCertificate> chain = BuildChain(*signer, candidates);
  const CAuthorities authorities = MakeAuthorities(parameters);
  std::optional<CSigningError> problem;
  try {
    for (size_t i = 0; i < chain.size(); ++i) {
      added.certificates.push_back(chain[i].Encode());
      if (i + 1 == chain.size()) break;
      // A missing item does not stop the loop: the remaining certificates are still added, and the
      // last problem is reported. A thrown error does stop it, and what was added until then stays
      // in `added`.
      if (auto missing = authorities.AddRevocationInfo(chain[i], chain[i + 1], added)) problem = std::move(missing);
    }
  } catch (const CSigningError& error) {
    problem = error;
  }
  return problem;
}

std::optional<std::u16string> GetText(const CSessionProperties& properties, std::u16string_view name) {
  const auto found = properties.find(name);
  const auto* text = found == properties.end() ? nullptr : std::get_if<std::u16string>(&found->second);
  return text ? std::optional(*text) : std::nullopt;
}

namespace {

void WipeValue(CSessionValue& value) {
  std::visit(
      [](auto& data) {
        // A name without a value has nothing to overwrite, and the branch must not even be
        // compiled for it.
        if constexpr (!std::is_same_v<std::decay_t<decltype(data)>, std::monostate>) ZEB::Wipe(data);
      },
      value);
}

}  // namespace

CSessionProperties& CSessionProperties::operator=(const CSessionProperties& other) {
  // Without this check, Wipe would empty the very source of the assignment. The old values are
  // wiped first because the map would release their memory without overwriting it.
  if (this == &other) return *this;
  Wipe();
  map::operator=(other);
  return *this;
}

CSessionProperties& CSessionProperties::operator=(CSessionProperties&& other) noexcept {
  if (this == &other) return *this;
  Wipe();
  map::operator=(std::move(other));
  return *this;
}

void CSessionProperties::Set(std::u16string_view name, CSessionValue value) {
  const auto found = find(name);
  if (found == end()) {
    emplace(std::u16string(name), std::move(value));
  } else {
    // The old value is overwritten before the assignment, which may release its memory.
    WipeValue(found->second);
    found->second = std::move(value);
  }
  // Moving a short text copies it out of the string object, so the parameter is wiped as well.
  WipeValue(value);
}

void CSessionProperties::Wipe() {
  for (auto& [name, value] : *this) WipeValue(value);
  clear();
}

std::optional<std::u16string> CSession::FindText(std::u16string_view name, const CSessionProperties& preferred,
                                                 TNoValue noValue) const {
  const auto found = preferred.find(name);
  // Take a "Proxy" without a value among the preferred ones and a text in the session: Hide gives
  // null, PassOver the session's text.
  if (found != preferred.end() && (noValue == TNoValue::Hide || !std::holds_alternative<std::monostate>(found->second)))
    return GetText(preferred, name);
  return GetText(m_properties, name);
}

std::u16string GetSignerName(std::span<const uint8_t> message) {
  const ZEB::COpenSslErrorMark errors;
  const std::optional<CSignedMessage> decoded = CSignedMessage::Decode(message);
  const std::optional<CCertificate> signer = decoded ? decoded->GetSignerCertificate() : std::nullopt;
  return signer ? signer->GetName() : std::u16string();
}

void Terminate() {
  ZEB::TraceInfo("Signature Session", "Global terminate.");
  UnloadTokenModules();
}

}  // namespace SIG
