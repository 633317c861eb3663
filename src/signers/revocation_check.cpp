// SPDX-License-Identifier: Apache-2.0
#include "signers/revocation_check.h"

#include <optional>

namespace SIG {
namespace {

using ZEB::TOpenSslPtr;

// Whether a revocation at that moment had happened by the time.
bool HasHappened(const ASN1_TIME* revoked, time_t time) { return !revoked || X509_cmp_time(revoked, &time) <= 0; }

// No answer, as opposed to Unknown, comes from a response that cannot be decoded, does not list
// the certificate or is not signed for its issuer, so the caller can ask the next one.
std::optional<TRevocationStatus> AskResponse(const TBytes& encoded, OCSP_CERTID& id, const CCertificate& issuer,
                                             time_t time) {
  const auto response = ZEB::DecodeDer(d2i_OCSP_RESPONSE, encoded);
  const TOpenSslPtr<OCSP_BASICRESP> basic(response ? OCSP_response_get1_basic(response.get()) : nullptr);
  int status = V_OCSP_CERTSTATUS_UNKNOWN;
  ASN1_GENERALIZEDTIME* revoked = nullptr;
  if (!basic || !OCSP_resp_find_status(basic.get(), &id, &status, nullptr, &revoked, nullptr, nullptr) ||
      !IsSignedFor(*basic, issuer))
    return std::nullopt;
  if (status == V_OCSP_CERTSTATUS_GOOD) return TRevocationStatus::Good;
  // A certificate revoked on 10 May is Good for a `time` of 9 May and Revoked for 11 May. A
  // revocation without a date counts as having happened.
  if (status == V_OCSP_CERTSTATUS_REVOKED)
    return HasHappened(revoked, time) ? TRevocationStatus::Revoked : TRevocationStatus::Good;
  return std::nullopt;
}

std::optional<TRevocationStatus> AskList(const TBytes& encoded, const CCertificate& certificate,
                                         const CCertificate& issuer, time_t time) {
  constexpr int kListed = 1;
  const auto list = ZEB::DecodeDer(d2i_X509_CRL, encoded);
  // A list of another issuer must give no answer here, because an accepted list answers Good for a
  // certificate that it leaves out.
  if (!list || X509_NAME_cmp(X509_CRL_get_issuer(list.get()), X509_get_subject_name(issuer.Get())) != 0 ||
      X509_CRL_verify(list.get(), X509_get0_pubkey(issuer.Get())) != 1)
    return std::nullopt;
  X509_REVOKED* entry = nullptr;
  // OpenSSL gives 0 for a certificate that is not listed and 2 for an entry that takes it off the
  // list again (removeFromCRL); both count as good.
  if (X509_CRL_get0_by_cert(list.get(), &entry, certificate.Get()) != kListed) return TRevocationStatus::Good;
  return HasHappened(X509_REVOKED_get0_revocationDate(entry), time) ? TRevocationStatus::Revoked
                                                                    : TRevocationStatus::Good;
}

}  // namespace

bool IsSignedFor(OCSP_BASICRESP& response, const CCertificate& issuer) {
  // The issuer is the sole anchor, and the partial-chain flag lets it be one even when it is an
  // intermediate certificate. It is also among the known certificates, since a response that it
  // signed itself need not carry it.
  const TOpenSslPtr<X509_STORE> anchor(X509_STORE_new());
  const TOpenSslPtr<STACK_OF(X509)> known(sk_X509_new_null());
  return anchor && known && X509_STORE_add_cert(anchor.get(), issuer.Get()) &&
         X509_STORE_set_flags(anchor.get(), X509_V_FLAG_PARTIAL_CHAIN) &&
         X509_add_cert(known.get(), issuer.Get(), X509_ADD_FLAG_UP_REF) &&
         OCSP_basic_verify(&response, known.get(), anchor.get(), 0) == 1;
}

TRevocationStatus FindRevocationStatus(const CCertificate& certificate, const CCertificate& issuer,
                                       const CValidationData& data, time_t time) {
  // Without a digest OpenSSL builds the identifier with SHA-1, and a response matches only under
  // the same hash algorithm.
  const TOpenSslPtr<OCSP_CERTID> id(OCSP_cert_to_id(nullptr, certificate.Get(), issuer.Get()));
  std::optional<TRevocationStatus> found;
  for (const TBytes& response : data.ocspResponses) {
    if (!found && id) found = AskResponse(response, *id, issuer, time);
  }
  // The first response with an answer settles `found`, but a list can still overrule it: Good and
  // then a list with the certificate gives Revoked. A list without an answer leaves Good standing,
  // and Revoked ends the asking.
  for (const TBytes& list : data.crls) {
    if (found != TRevocationStatus::Revoked)
      found = AskList(list, certificate, issuer, time).value_or(found.value_or(TRevocationStatus::Unknown));
  }
  return found.value_or(TRevocationStatus::Unknown);
}

void ReadRevocationInfo(std::span<const uint8_t> encoded, CValidationData& data) {
  constexpr int kCrls = 0;
  constexpr int kOcspResponses = 1;
  std::optional<ZEB::CDerElement> archival = ZEB::TakeDerElement(encoded);
  if (!archival || archival->tag != V_ASN1_SEQUENCE) return;
  // TakeDerElement must shorten the span that it is given, as the loop has no step of its own.
  // Each member wraps a SEQUENCE in a context tag, so two headers are peeled off before the items.
  for (std::span<const uint8_t> members = archival->content; const auto member = ZEB::TakeDerElement(members);) {
    if (member->tagClass != V_ASN1_CONTEXT_SPECIFIC || (member->tag != kCrls && member->tag != kOcspResponses))
      continue;
    std::span<const uint8_t> wrapped = member->content;
    const std::optional<ZEB::CDerElement> items = ZEB::TakeDerElement(wrapped);
    if (!items || items->tag != V_ASN1_SEQUENCE) continue;
    std::vector<TBytes>& target = member->tag == kCrls ? data.crls : data.ocspResponses;
    for (std::span<const uint8_t> rest = items->content; const auto item = ZEB::TakeDerElement(rest);)
      target.emplace_back(item->whole.begin(), item->whole.end());
  }
}

}  // namespace SIG
