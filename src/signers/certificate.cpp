// SPDX-License-Identifier: Apache-2.0
#include "signers/certificate.h"

#include <openssl/x509v3.h>

#include "base/ascii.h"
#include "base/scoped_value.h"
#include "base/unicode.h"

// Reads what signing needs from X.509 certificates through OpenSSL: names, serial numbers,
// validity and the addresses that serve revocation data. IsIssuedBy carries the chain building:
// FindIssuer tries it on each candidate before it turns to the system's roots, and BuildChain
// repeats that from the last certificate found. The two URL getters share GetExtension and
// AddIfHttp, and treat an absent extension as an empty list.
QUARNEL_OPENSSL_OWNER(BIGNUM, BN_free(object));
QUARNEL_OPENSSL_OWNER(AUTHORITY_INFO_ACCESS, AUTHORITY_INFO_ACCESS_free(object));
QUARNEL_OPENSSL_OWNER(CRL_DIST_POINTS, CRL_DIST_POINTS_free(object));

namespace SIG {
namespace {

// BuildChain stops at this length even without a root, so two authorities that certify each other
// cannot keep it going for ever.
constexpr size_t kMaxChainLength = 16;

// An absent common name gives index -1 and thus length 0, and a failed conversion gives a negative
// length; both end as an empty string.
std::u16string GetCommonName(const X509_NAME* name) {
  const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
  unsigned char* text = nullptr;
  const ZEB::CScopeExit release([&] { OPENSSL_free(text); });
  const int length =
      index < 0 ? 0 : ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
  return length > 0 ? ZEB::AnsiToWide({reinterpret_cast<const char*>(text), static_cast<size_t>(length)}) : u"";
}

void AddIfHttp(std::vector<std::string>& urls, const GENERAL_NAME& name) {
  if (name.type != GEN_URI) return;
  const ASN1_STRING* uri = name.d.uniformResourceIdentifier;
  // The length is passed along because an ASN.1 string need not end with a zero.
  const std::string url(reinterpret_cast<const char*>(ASN1_STRING_get0_data(uri)), ASN1_STRING_length(uri));
  if (url.starts_with("http://") || url.starts_with("https://")) urls.push_back(url);
}

// Null if the extension is absent or cannot be parsed. Callers may loop over it all the same,
// since OpenSSL counts -1 items in a null stack.
template <class Extension>
ZEB::TOpenSslPtr<Extension> GetExtension(const CCertificate& certificate, int id) {
  return ZEB::TOpenSslPtr<Extension>(
      static_cast<Extension*>(X509_get_ext_d2i(certificate.Get(), id, nullptr, nullptr)));
}

std::optional<CCertificate> FindIssuer(const CCertificate& certificate, const std::vector<CCertificate>& candidates) {
  for (const CCertificate& candidate : candidates) {
    if (certificate.IsIssuedBy(candidate)) return candidate;
  }
  // Declared before the context, which refers to it, and so destroyed after it.
  const ZEB::TOpenSslPtr<X509_STORE> roots(X509_STORE_new());
  const ZEB::TOpenSslPtr<X509_STORE_CTX> context(X509_STORE_CTX_new());
  X509* root = nullptr;
  if (!roots || !context || !X509_STORE_set_default_paths(roots.get()) ||
      !X509_STORE_CTX_init(context.get(), roots.get(), nullptr, nullptr) ||
      X509_STORE_CTX_get1_issuer(&root, context.get(), certificate.Get()) != 1)
    return std::nullopt;
  // The get1 call hands over a reference of its own, so none is added here as Share does.
  return CCertificate(ZEB::TOpenSslPtr<X509>(root));
}

}  // namespace

CCertificate CCertificate::Share(X509& certificate) {
  // The new object drops one reference when its last copy goes; without this one it would take the
  // other owner's.
  X509_up_ref(&certificate);
  return CCertificate(ZEB::TOpenSslPtr<X509>(&certificate));
}

std::u16string CCertificate::GetName() const { return GetCommonName(X509_get_subject_name(Get())); }

std::u16string CCertificate::GetIssuerName() const { return GetCommonName(X509_get_issuer_name(Get())); }

std::u16string CCertificate::GetEmailAddress() const {
  STACK_OF(OPENSSL_STRING)* addresses = X509_get1_email(Get());
  const char* first = sk_OPENSSL_STRING_value(addresses, 0);
  std::u16string address = first ? ZEB::AnsiToWide(first) : std::u16string();
  X509_email_free(addresses);
  return address;
}

TFingerprint CCertificate::GetFingerprint() const {
  TFingerprint fingerprint{};
  X509_digest(Get(), EVP_sha1(), fingerprint.data(), nullptr);
  return fingerprint;
}

// Compares numbers, not text, so case and leading zeros do not matter: "00:a1 B2" becomes 00a1B2
// and equals 0xA1B2. Text without any digit leaves the parsed number null and matches nothing.
bool CCertificate::HasSerialNumber(std::u16string_view text) const {
  std::string digits = ZEB::WideToAnsi(text);
  std::erase_if(digits, [](char character) { return !ZEB::IsHexDigit(character); });
  BIGNUM* parsed = nullptr;
  BN_hex2bn(&parsed, digits.c_str());
  const ZEB::TOpenSslPtr<BIGNUM> wanted(parsed);
  const ZEB::TOpenSslPtr<BIGNUM> own(ASN1_INTEGER_to_BN(X509_get0_serialNumber(Get()), nullptr));
  return wanted && own && BN_cmp(wanted.get(), own.get()) == 0;
}

bool CCertificate::IsValidNow() const {
  // Without parameters OpenSSL compares with the current time; 0 means within both limits, other
  // values before or after them.
  return X509_cmp_timeframe(nullptr, X509_get0_notBefore(Get()), X509_get0_notAfter(Get())) == 0;
}

bool CCertificate::IsIssuedBy(const CCertificate& issuer) const {
  // X509_verify can also return a negative value on error, hence the comparison with 1. Neither
  // dates nor CA rights are looked at.
  return X509_NAME_cmp(X509_get_issuer_name(Get()), X509_get_subject_name(issuer.Get())) == 0 &&
         X509_verify(Get(), X509_get0_pubkey(issuer.Get())) == 1;
}

std::vector<std::string> CCertificate::GetOCSPUrls() const {
  std::vector<std::string> urls;
  const auto access = GetExtension<AUTHORITY_INFO_ACCESS>(*this, NID_info_access);
  for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(access.get()); ++i) {
    const ACCESS_DESCRIPTION* description = sk_ACCESS_DESCRIPTION_value(access.get(), i);
    if (OBJ_obj2nid(description->method) == NID_ad_OCSP) AddIfHttp(urls, *description->location);
  }
  return urls;
}

std::vector<std::string> CCertificate::GetCRLUrls() const {
  constexpr int kFullName = 0;
  std::vector<std::string> urls;
  const auto points = GetExtension<CRL_DIST_POINTS>(*this, NID_crl_distribution_points);
  for (int i = 0; i < sk_DIST_POINT_num(points.get()); ++i) {
    const DIST_POINT_NAME* point = sk_DIST_POINT_value(points.get(), i)->distpoint;
    // A point may name only a CRL issuer, or a name relative to one; neither holds a URL, and the
    // null stack skips the inner loop.
    const GENERAL_NAMES* names = point && point->type == kFullName ? point->name.fullname : nullptr;
    for (int j = 0; j < sk_GENERAL_NAME_num(names); ++j) AddIfHttp(urls, *sk_GENERAL_NAME_value(names, j));
  }
  return urls;
}

std::vector<CCertificate> BuildChain(const CCertificate& certificate, const std::vector<CCertificate>& candidates) {
  std::vector<CCertificate> chain{certificate};
  // A certificate that verifies with its own key is a root and ends the chain.
  while (chain.size() < kMaxChainLength && !chain.back().IsIssuedBy(chain.back())) {
    const auto issuer = FindIssuer(chain.back(), candidates);
    if (!issuer) break;
    chain.push_back(*issuer);
  }
  return chain;
}

TBytes Digest(const EVP_MD& algorithm, std::span<const uint8_t> data) {
  TBytes digest(EVP_MD_get_size(&algorithm));
  EVP_Digest(data.data(), data.size(), digest.data(), nullptr, &algorithm, nullptr);
  return digest;
}

}  // namespace SIG
