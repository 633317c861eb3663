// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <openssl/cms.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "signers/session.h"
#include "streams/net/openssl_ptr.h"

QUARNEL_OPENSSL_OWNER(X509_STORE_CTX, X509_STORE_CTX_free(object));

namespace SIG {

// An X.509 certificate. Copies share it.
class CCertificate {
 public:
  explicit CCertificate(ZEB::TOpenSslPtr<X509> certificate) : m_certificate(std::move(certificate)) {}
  // For a certificate that something else owns too.
  static CCertificate Share(X509& certificate);

  X509* Get() const { return m_certificate.get(); }
  TBytes Encode() const { return ZEB::EncodeDer(i2d_X509, Get()); }
  // Common names.
  std::u16string GetName() const;
  std::u16string GetIssuerName() const;
  // The first e-mail address of the subject; empty if it has none.
  std::u16string GetEmailAddress() const;
  TFingerprint GetFingerprint() const;
  // Hexadecimal digits, between which anything may stand.
  bool HasSerialNumber(std::u16string_view text) const;
  bool IsValidNow() const;
  bool IsIssuedBy(const CCertificate& issuer) const;

  // Those of http and https only.
  std::vector<std::string> GetOCSPUrls() const;
  std::vector<std::string> GetCRLUrls() const;

 private:
  std::shared_ptr<X509> m_certificate;
};

struct CSigningKey {
  CCertificate certificate;
  // RSA PKCS#1 v1.5 or ECDSA in DER, over a digest. Empty if the provider has no key for the certificate.
  std::function<TBytes(const EVP_MD& algorithm, std::span<const uint8_t> digest)> sign;
};

// From the certificate up to its root, as far as the candidates and the system's trusted roots lead.
std::vector<CCertificate> BuildChain(const CCertificate& certificate, const std::vector<CCertificate>& candidates);

TBytes Digest(const EVP_MD& algorithm, std::span<const uint8_t> data);

}  // namespace SIG
