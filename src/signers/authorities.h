// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "signers/certificate.h"
#include "streams/net/uri.h"

namespace SIG {

// The servers that vouch for a signature: for its time, and that its certificates were not revoked.
class CAuthorities {
 public:
  // The proxy is a URL, or empty. Its credentials, "user:password", stand in for those that the URL does not give.
  CAuthorities(const CSigningParameters& parameters, std::string_view proxy, std::string_view proxyCredentials);

  // A verified RFC 3161 token over the data, or over a digest of it; nothing if the server gives none.
  std::optional<TBytes> GetTimeStamp(std::span<const uint8_t> data) const;
  std::optional<TBytes> GetTimeStamp(const EVP_MD& algorithm, std::span<const uint8_t> digest) const;
  // The size of the server's tokens, which it is asked for only once.
  std::optional<size_t> GetTimeStampSize() const;

  // Adds an OCSP response or else a revocation list, or says why it cannot. Throws if the certificate is revoked.
  std::optional<CSigningError> AddRevocationInfo(const CCertificate& certificate, const CCertificate& issuer,
                                                 CValidationData& data) const;

 private:
  // Without a request, it downloads. Empty on failure.
  TBytes Exchange(const std::string& url, std::span<const uint8_t> request = {}, std::string_view contentType = {},
                  std::string_view credentials = {}) const;
  bool AddOCSPResponse(const std::string& url, const CCertificate& certificate, const CCertificate& issuer,
                       CValidationData& data) const;
  bool AddCRL(const std::string& url, const CCertificate& certificate, const CCertificate& issuer,
              CValidationData& data) const;

  std::string m_url;
  ZEB::CSecret<std::string> m_credentials;
  std::optional<ZEB::CUri> m_proxy;
  bool m_usesCache;
};

}  // namespace SIG
