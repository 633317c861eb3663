#pragma once

#include <optional>
#include <string>
#include <vector>

#include "signers/certificate.h"

namespace SIG {

// The servers that vouch for a signature: for its time, and that its certificates were not revoked.
class CAuthorities {
 public:
  // The proxy is a URL, or empty.
  CAuthorities(const CSigningParameters& parameters, std::string proxy)
      : m_url(parameters.timeStampURL),
        m_credentials(parameters.timeStampCredentials),
        m_proxy(std::move(proxy)),
        m_usesCache(!parameters.noCache) {}

  // A verified RFC 3161 token over the data; nothing if the server gives none.
  std::optional<TBytes> GetTimeStamp(std::span<const uint8_t> data) const;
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
  std::string m_credentials;
  std::string m_proxy;
  bool m_usesCache;
};

}  // namespace SIG
