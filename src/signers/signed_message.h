// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <span>
#include <string>

#include "base/date.h"
#include "signers/certificate.h"

namespace SIG {

// The signer's unsigned attribute that holds a signature time-stamp token (RFC 3161, appendix A).
inline constexpr char kTimeStampToken[] = "1.2.840.113549.1.9.16.2.14";
// The signed attribute of revocation data (ISO 32000-1, 12.8.3.3.2).
inline constexpr char kRevocationInfoArchival[] = "1.2.840.113583.1.1.8";

// A decoded signed-data message (RFC 5652) and its first signer. Decoding is safe on any input.
class CSignedMessage {
 public:
  // Null unless the data begin with such a message; what follows it, such as the zeros that pad /Contents, is ignored.
  static std::optional<CSignedMessage> Decode(std::span<const uint8_t> data);

  CMS_ContentInfo* Get() const { return m_message.get(); }
  CMS_SignerInfo* GetSigner() const { return m_signer; }
  // Whether the bytes were DER rather than some other BER.
  bool IsDer() const { return m_isDer; }
  // As an object identifier; empty if it has none that can be written.
  std::string GetDigestAlgorithm() const;
  std::optional<CCertificate> GetSignerCertificate() const;
  // The signer's unsigned attribute of that type as a message, such as a signature time-stamp token.
  std::optional<CSignedMessage> GetUnsignedMessage(const char* type) const;
  std::optional<CSignedMessage> GetSignedMessage(const char* type) const;
  // Whether it is a time-stamp token (RFC 3161, 2.4.2).
  bool HasTSTInfo() const;
  // The genTime of a time-stamp token; null if it is not one or has no valid time.
  std::optional<ZEB::CDate> GetGenTime() const;

 private:
  ZEB::TOpenSslPtr<CMS_ContentInfo> m_message;
  CMS_SignerInfo* m_signer = nullptr;
  bool m_isDer = false;
};

}  // namespace SIG
