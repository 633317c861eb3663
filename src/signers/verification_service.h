// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// What a signature check takes of the signing side: the digest of the signed bytes and the codes of the verdict. It
// stands alone, so that the validator can use it without the sessions behind it.
namespace SIG {

// A message digest in progress.
class CHash {
 public:
  virtual ~CHash() = default;
  virtual void Update(std::span<const uint8_t> bytes) = 0;
  // Ends the hash. Empty if hashing failed.
  virtual std::vector<uint8_t> Finish() = 0;
};

// The verdict on a signature, by the low byte of the SIG_VAL_ codes. Those from IssuerUnknown on, except
// CertificateInvalid and CertificateMissing, are reservations about a sound signature.
enum TVerification : int {
  kVerificationUnsupportedAlgorithm = -2,
  kVerificationFailure = -1,
  kVerified = 0,
  kVerificationMalformed = 1,
  kVerificationDigestMismatch = 2,
  kVerificationSignerCertificateMissing = 3,
  kVerificationSignatureInvalid = 4,
  kVerificationIssuerUnknown = 5,
  kVerificationNoTrustChain = 6,
  kVerificationTimeStampInvalid = 7,
  kVerificationTimeStampIssuerUnknown = 8,
  kVerificationNotPAdES = 10,
  kVerificationNoRevocationInfo = 11,
  kVerificationTimeStampNoRevocationInfo = 12,
  kVerificationCertificateInvalid = 13,
  kVerificationCertificateMissing = 14,
};

}  // namespace SIG
