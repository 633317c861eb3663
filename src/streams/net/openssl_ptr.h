// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Ownership of OpenSSL's objects, and their DER form.
namespace ZEB {

// Specialised through QUARNEL_OPENSSL_OWNER for each type that is owned somewhere.
template <class T>
struct COpenSslFree;
template <class T>
using TOpenSslPtr = std::unique_ptr<T, COpenSslFree<T>>;

}  // namespace ZEB

#define QUARNEL_OPENSSL_OWNER(Type, freeObject)                                                          \
  template <>                                                                                            \
  struct ZEB::COpenSslFree<Type> {                                                                       \
    void operator()(Type* object) const { freeObject; } /* NOLINT(bugprone-macro-parentheses): a type */ \
  }

QUARNEL_OPENSSL_OWNER(BIO, BIO_free(object));
QUARNEL_OPENSSL_OWNER(CMS_ContentInfo, CMS_ContentInfo_free(object));
QUARNEL_OPENSSL_OWNER(EVP_MD, EVP_MD_free(object));
QUARNEL_OPENSSL_OWNER(EVP_MD_CTX, EVP_MD_CTX_free(object));
QUARNEL_OPENSSL_OWNER(EVP_PKEY, EVP_PKEY_free(object));
QUARNEL_OPENSSL_OWNER(EVP_PKEY_CTX, EVP_PKEY_CTX_free(object));
QUARNEL_OPENSSL_OWNER(PKCS12, PKCS12_free(object));
QUARNEL_OPENSSL_OWNER(X509, X509_free(object));
QUARNEL_OPENSSL_OWNER(X509_STORE, X509_STORE_free(object));
QUARNEL_OPENSSL_OWNER(STACK_OF(X509), sk_X509_pop_free(object, X509_free));

namespace ZEB {

// OpenSSL's error queue belongs to the thread, and so to the host too: what a scope adds to it is dropped at its end.
struct COpenSslErrorMark {
  COpenSslErrorMark() { ERR_set_mark(); }
  ~COpenSslErrorMark() { ERR_pop_to_mark(); }
};

// Null if the data does not begin with such an object. What follows it is ignored.
template <class T>
TOpenSslPtr<T> DecodeDer(T* (*decode)(T**, const unsigned char**, long), std::span<const uint8_t> data) {
  const unsigned char* cursor = data.data();
  return TOpenSslPtr<T>(data.empty() ? nullptr : decode(nullptr, &cursor, static_cast<long>(data.size())));
}

// Empty on failure.
template <class T>
std::vector<uint8_t> EncodeDer(int (*encode)(const T*, unsigned char**), const std::type_identity_t<T>* object) {
  std::vector<uint8_t> data(std::max(encode(object, nullptr), 0));
  unsigned char* cursor = data.data();
  if (!data.empty()) encode(object, &cursor);
  return data;
}

// One DER element at the start of the rest, which then moves past it: its whole encoding and its content. Null at the
// end or on damage.
struct CDerElement {
  std::span<const uint8_t> whole;
  std::span<const uint8_t> content;
  int tag;
  int tagClass;
  bool isConstructed;
};

inline std::optional<CDerElement> TakeDerElement(std::span<const uint8_t>& rest) {
  constexpr int kDamaged = 0x80;
  constexpr int kConstructed = V_ASN1_CONSTRUCTED;
  constexpr int kIndefiniteLength = 0x01;
  if (rest.empty()) return std::nullopt;
  const unsigned char* cursor = rest.data();
  long length = 0;
  int tag = 0;
  int tagClass = 0;
  const int flags =
      ASN1_get_object(&cursor, &length, &tag, &tagClass, static_cast<long>(std::min<size_t>(rest.size(), LONG_MAX)));
  // An indefinite length has no place in DER.
  if (flags & kDamaged || flags & kIndefiniteLength) return std::nullopt;
  const size_t header = cursor - rest.data();
  const CDerElement element{rest.first(header + length), rest.subspan(header, length), tag, tagClass,
                            (flags & kConstructed) != 0};
  rest = rest.subspan(header + length);
  return element;
}

// The data must outlive the result.
inline TOpenSslPtr<BIO> OpenMemoryBio(std::span<const uint8_t> data) {
  const bool fits = !data.empty() && data.size() <= INT_MAX;
  return TOpenSslPtr<BIO>(fits ? BIO_new_mem_buf(data.data(), static_cast<int>(data.size())) : BIO_new_mem_buf("", 0));
}

// All three are null when the password is wrong.
struct CIdentity {
  TOpenSslPtr<EVP_PKEY> key;
  TOpenSslPtr<X509> certificate;
  TOpenSslPtr<STACK_OF(X509)> chain;
};

inline CIdentity ParsePkcs12(PKCS12& container, const std::string& password) {
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  STACK_OF(X509)* chain = nullptr;
  PKCS12_parse(&container, password.c_str(), &key, &certificate, &chain);
  return {TOpenSslPtr<EVP_PKEY>(key), TOpenSslPtr<X509>(certificate), TOpenSslPtr<STACK_OF(X509)>(chain)};
}

}  // namespace ZEB
