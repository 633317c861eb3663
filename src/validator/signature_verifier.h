// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/date.h"
#include "signers/verification_service.h"

namespace PDF {

// The cryptography that the validator's signature check needs of a signature session.
class ISignatureVerifier {
 public:
  enum class TKind { Pkcs7Detached = 1, Pkcs7Sha1 = 2 };

  virtual ~ISignatureVerifier() = default;

  virtual bool IsValid() const = 0;
  virtual std::u16string GetLastErrorText() const = 0;

  // `message` is the CMS message in BER, with the padding that the file has after it.
  virtual std::optional<std::string> GetDigestAlgorithm(std::span<const uint8_t> message, TKind kind) = 0;
  // Null for an algorithm that is not supported.
  virtual std::unique_ptr<SIG::CHash> CreateHash(std::string_view algorithm) = 0;
  // `hash` is one that CreateHash made, and has seen the signed bytes.
  virtual SIG::TVerification Verify(std::span<const uint8_t> message, SIG::CHash& hash, const ZEB::CDate& signingTime,
                                    TKind kind) = 0;
};

}  // namespace PDF
