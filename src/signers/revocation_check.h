// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <openssl/ocsp.h>

#include <ctime>
#include <span>

#include "signers/certificate.h"

QUARNEL_OPENSSL_OWNER(OCSP_BASICRESP, OCSP_BASICRESP_free(object));
QUARNEL_OPENSSL_OWNER(OCSP_CERTID, OCSP_CERTID_free(object));
QUARNEL_OPENSSL_OWNER(OCSP_RESPONSE, OCSP_RESPONSE_free(object));
QUARNEL_OPENSSL_OWNER(X509_CRL, X509_CRL_free(object));

namespace SIG {

enum class TRevocationStatus { Good, Revoked, Unknown };

// What the OCSP responses and revocation lists of the data say of the certificate at that time. Only those that its
// issuer signed, or a responder that it appointed, count.
TRevocationStatus FindRevocationStatus(const CCertificate& certificate, const CCertificate& issuer,
                                       const CValidationData& data, time_t time);

// Signed by the issuer, or by a responder that it has appointed.
bool IsSignedFor(OCSP_BASICRESP& response, const CCertificate& issuer);

// Adds the lists and responses of an adbe-revocationInfoArchival value (ISO 32000-1, 12.8.3.3.2). What cannot be read
// is passed over.
void ReadRevocationInfo(std::span<const uint8_t> encoded, CValidationData& data);

}  // namespace SIG
