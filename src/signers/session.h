// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/secret.h"
#include "signers/verification_service.h"

namespace ZEB {
struct CDate;
}

namespace SIG {

using TBytes = std::vector<uint8_t>;
using TFingerprint = std::array<uint8_t, 20>;

// A text, bytes, or a name without a value (a kind that the provider does not know).
using CSessionValue = std::variant<std::u16string, TBytes, std::monostate>;

// Texts and bytes by name. Any may be a PIN, a password or a key: they never go into a message, and every copy is
// overwritten when it ends, as is a value that another replaces.
class CSessionProperties : public std::map<std::u16string, CSessionValue, std::less<>> {
 public:
  CSessionProperties() = default;
  CSessionProperties(const CSessionProperties&) = default;
  CSessionProperties(CSessionProperties&&) noexcept = default;
  CSessionProperties& operator=(const CSessionProperties& other);
  CSessionProperties& operator=(CSessionProperties&& other) noexcept;
  ~CSessionProperties() { Wipe(); }

  void Set(std::u16string_view name, CSessionValue value);
  // Overwrites every value and empties the properties.
  void Wipe();
};

// The text of that name; null if there is none, or bytes.
std::optional<std::u16string> GetText(const CSessionProperties& properties, std::u16string_view name);

inline void WipeProperties(CSessionProperties& properties) { properties.Wipe(); }

// A SIG_CREA_E_ code with its detail. What prevents a signature is thrown.
struct CSigningError {
  uint32_t code;
  std::u16string message;
};

struct CSigningParameters {
  // The certificate is chosen by fingerprint, else by issuer and serial number, else by name.
  TFingerprint fingerprint{};
  std::u16string issuer;
  std::u16string serialNumber;
  std::u16string name;
  std::u16string store;
  bool isUserStore = true;

  bool isCAdES = false;
  // "user:password" for the proxy that the property "Proxy" names.
  ZEB::CSecret<std::string> proxyCredentials;
  std::string timeStampURL;
  ZEB::CSecret<std::string> timeStampCredentials;
  bool embedRevocationInfo = false;
  bool noCache = false;
  // They take precedence over those of the session.
  CSessionProperties properties;
};

// What a verifier will need when the certificates have long expired, each item in DER.
struct CValidationData {
  std::vector<TBytes> certificates;
  std::vector<TBytes> ocspResponses;
  std::vector<TBytes> crls;
};

// A signature for which all is gathered but the data that it covers, since the file must reserve room for it first.
class IPendingSignature {
 public:
  // Hands all signed bytes to its argument.
  using TDataReader = std::function<void(const std::function<void(std::span<const uint8_t>)>&)>;

  virtual ~IPendingSignature() = default;
  virtual size_t GetMaxSize() const = 0;
  virtual const CValidationData& GetValidationData() const = 0;
  // The CMS message.
  virtual TBytes Sign(const TDataReader& readData) = 0;
  // The first of what has gone wrong without preventing the signature, such as no time stamp or no revocation data,
  // which is then forgotten. The others wait for the next call.
  virtual std::optional<CSigningError> TakeProblem() = 0;
};

// Signatures by their SubFilter.
enum class TSignatureKind {
  Unknown = 0,
  Pkcs7Detached = 1,
  Pkcs7Sha1 = 2,
  NoSubFilter = 3,
  DocumentTimeStamp = 4,
  CAdESDetached = 5,
};

class CAuthorities;
class CCertificate;
class CSignedMessage;
struct CSigningKey;

// A connection to a provider of certificates and their private keys.
class CSession {
 public:
  // The provider is empty or "System" for the certificate store, or the path of a PKCS#11 module.
  static std::unique_ptr<CSession> Create(std::u16string_view provider, CSessionProperties properties);
  virtual ~CSession() { WipeProperties(m_properties); }
  CSession(const CSession&) = delete;
  CSession& operator=(const CSession&) = delete;

  // Throws unless the provider still answers.
  virtual void TestSession() {}
  // The result must not outlive the session.
  std::unique_ptr<IPendingSignature> Prepare(const CSigningParameters& parameters);
  // A document time stamp (ISO 32000-2, 12.8.5): the time-stamp authority's token over the signed bytes, which needs no
  // key of the provider.
  std::unique_ptr<IPendingSignature> PrepareTimeStamp(const CSigningParameters& parameters);
  // The servers of the parameters, reached through the proxy that the property "Proxy" names.
  CAuthorities MakeAuthorities(const CSigningParameters& parameters) const;

  // Sets `algorithm` to the object identifier of the algorithm that the signed bytes are hashed with; a message that
  // names none is malformed. The message may be padded. The detail of a code whose message has one is left in
  // GetLastErrorText.
  TVerification GetDigestAlgorithm(std::span<const uint8_t> message, TSignatureKind kind, std::string& algorithm);
  // By object identifier or by name; null for an algorithm that is not supported.
  static std::unique_ptr<CHash> CreateHash(std::string_view algorithm);
  // Whether the message signs what went into the hash, which CreateHash made for GetDigestAlgorithm's answer, by a
  // certificate that is trusted, valid, not revoked, and vouched for by the data that travel with it.
  // `signingTime` becomes that of a sound time stamp. The store's certificates, responses and lists stand beside those
  // of the message. The detail of a code whose message has one is left in GetLastErrorText.
  TVerification Verify(std::span<const uint8_t> message, CHash& hash, ZEB::CDate& signingTime, TSignatureKind kind,
                       const CValidationData& store = {});
  const std::u16string& GetLastErrorText() const { return m_lastError; }

  // Adds to `added` the chain of the message's signer, as far as the store's certificates, the message's and the
  // stored authorities lead, with revocation data for each certificate below its root. What prevented the data, or
  // the last of what is missing; SIG_CREA_E_CERT for a message that is none or has no signer certificate.
  std::optional<CSigningError> AddValidationInformation(const CSignedMessage* message,
                                                        const CSigningParameters& parameters,
                                                        const CValidationData& store, CValidationData& added) const;

  // A text among the given properties, or else among the session's. The name among the given ones hides the
  // session's property, also where its value is bytes; where it has no value, it hides it unless it is passed over.
  enum class TNoValue { Hide, PassOver };
  std::optional<std::u16string> FindText(std::u16string_view name, const CSessionProperties& preferred = {},
                                         TNoValue noValue = TNoValue::Hide) const;

 protected:
  explicit CSession(CSessionProperties properties) : m_properties(std::move(properties)) {}

  // All certificates that the provider has, with or without a key.
  virtual std::vector<CSigningKey> ListKeys(const CSigningParameters& parameters) = 0;

 private:
  CSessionProperties m_properties;
  std::u16string m_lastError;
};

// The common name of the signer of a CMS message, which may be padded; empty if there is none.
std::u16string GetSignerName(std::span<const uint8_t> message);

// Unloads the PKCS#11 modules that no session uses.
void Terminate();

}  // namespace SIG
