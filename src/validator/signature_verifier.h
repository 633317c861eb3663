#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/date.h"

namespace PDF {

// The cryptography that the validator's signature check needs of a signature session.
class ISignatureVerifier {
 public:
  enum class TKind { Pkcs7Detached = 1, Pkcs7Sha1 = 2 };

  // Results of Verify. Those between SignatureInvalid and CertificateInvalid are reservations about a sound signature.
  enum TResult : int {
    UnsupportedAlgorithm = -2,
    Valid = 0,
    MalformedMessage = 1,
    DigestMismatch = 2,
    CertificateMissing = 3,
    SignatureInvalid = 4,
    CertificateInvalid = 13,
  };

  class IHash {
   public:
    virtual ~IHash() = default;
    virtual void Update(std::span<const uint8_t> bytes) = 0;
  };

  virtual ~ISignatureVerifier() = default;

  virtual bool IsValid() const = 0;
  virtual std::u16string GetLastErrorText() const = 0;

  // `message` is the CMS message in BER, with the padding that the file has after it.
  virtual std::optional<std::string> GetDigestAlgorithm(std::span<const uint8_t> message, TKind kind) = 0;
  // Null for an algorithm that is not supported.
  virtual std::unique_ptr<IHash> CreateHash(std::string_view algorithm) = 0;
  // `hash` is one that CreateHash made, and has seen the signed bytes.
  virtual int Verify(std::span<const uint8_t> message, IHash& hash, const ZEB::CDate& signingTime, TKind kind) = 0;
};

}  // namespace PDF
