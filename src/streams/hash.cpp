// SPDX-License-Identifier: Apache-2.0
#include "streams/hash.h"

// OpenSSL 3 marks the functions of each algorithm as deprecated in favour of its EVP interface, which computes the same
// digests but first searches its providers for an implementation: a search whose first run costs a process
// milliseconds, more than the conversion of a small file.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <algorithm>
#include <array>

#include "base/bytes.h"
#include "base/error.h"
#include "streams/md5_sha1.h"

namespace ZEB {

// Computes message digests of memory or streams behind one interface, with the algorithm chosen at
// run time. The union holds the state of one algorithm at a time, and m_algorithm says which
// member that is, so Init, Update and Final must pick the same member for the same algorithm. The
// helpers of the base class run Init, Update and Final in that order, and after Final another Init
// is needed before more data.
union COpenSslHash::CState {
  CMd5 md5;
  CSha1 sha1;
  SHA256_CTX sha256;
  SHA512_CTX sha512;  // SHA-384 too
};

namespace {

// Indexed by DigestAlgorithm, so the order must be that of the enumerators.
constexpr size_t kDigestSizes[] = {CMd5::kDigestSize, CSha1::kDigestSize, SHA256_DIGEST_LENGTH, SHA384_DIGEST_LENGTH,
                                   SHA512_DIGEST_LENGTH};
constexpr size_t kLargestDigest = SHA512_DIGEST_LENGTH;

// The functions fail only for a missing context.
void Require(int success) {
  if (!success) GetOutOfMemoryError().Throw();
}

}  // namespace

void CHashFunction::Update(std::string_view data) { Update(AsBytes(data)); }

bool CHashFunction::Update(const CStreamPtr& stream, int64_t limit) {
  if (!IsUsable(stream)) return false;
  std::vector<uint8_t> block(stream->GetBlockSize());
  for (auto remaining = static_cast<size_t>(limit); remaining != 0;) {
    const size_t count = stream->ReadSome(std::span(block).first(std::min(block.size(), remaining)));
    // The blocks read before the failure are already in the digest, so Init is needed before the
    // object is used again.
    if (count == kReadFailed) return false;
    // A stream that ends before the limit is no failure: what it had is hashed.
    if (count == 0) break;
    Update(std::span(block).first(count));
    remaining -= count;
  }
  return true;
}

// Init drops whatever was fed before, so the result depends on this data alone.
std::vector<uint8_t> CHashFunction::Hash(std::span<const uint8_t> data) {
  Init();
  Update(data);
  std::vector<uint8_t> digest(GetDigestSize());
  Final(digest);
  return digest;
}

std::optional<std::vector<uint8_t>> CHashFunction::HashStream(const CStreamPtr& stream) {
  // The stream is rewound before Init, so one that cannot be rewound leaves a digest in progress
  // untouched.
  if (!stream || !stream->Reset()) return std::nullopt;
  Init();
  if (!Update(stream)) return std::nullopt;
  std::vector<uint8_t> digest(GetDigestSize());
  Final(digest);
  return digest;
}

COpenSslHash::COpenSslHash(DigestAlgorithm algorithm) : m_algorithm(algorithm), m_state(std::make_unique<CState>()) {
  // Makes the object ready for Update. The call is qualified because a constructor does not reach
  // the overrides of derived classes.
  COpenSslHash::Init();
}

// Defined here because deleting the state needs the complete CState, which the header only
// declares.
COpenSslHash::~COpenSslHash() = default;

size_t COpenSslHash::GetDigestSize() const { return kDigestSizes[static_cast<size_t>(m_algorithm)]; }

void COpenSslHash::Init() {
  switch (m_algorithm) {
    case DigestAlgorithm::MD5:
      return m_state->md5.Init();
    case DigestAlgorithm::SHA1:
      return m_state->sha1.Init();
    case DigestAlgorithm::SHA256:
      return Require(SHA256_Init(&m_state->sha256));
    case DigestAlgorithm::SHA384:
      // SHA-384 runs in the SHA-512 context from other starting values, so it must be begun and
      // ended by its own functions.
      return Require(SHA384_Init(&m_state->sha512));
    case DigestAlgorithm::SHA512:
      return Require(SHA512_Init(&m_state->sha512));
  }
}

void COpenSslHash::Update(std::span<const uint8_t> data) {
  switch (m_algorithm) {
    case DigestAlgorithm::MD5:
      return m_state->md5.Update(data);
    case DigestAlgorithm::SHA1:
      return m_state->sha1.Update(data);
    case DigestAlgorithm::SHA256:
      return Require(SHA256_Update(&m_state->sha256, data.data(), data.size()));
    case DigestAlgorithm::SHA384:
      return Require(SHA384_Update(&m_state->sha512, data.data(), data.size()));
    case DigestAlgorithm::SHA512:
      return Require(SHA512_Update(&m_state->sha512, data.data(), data.size()));
  }
}

void COpenSslHash::Final(std::span<uint8_t> digest) {
  // The algorithms write their whole digest here, whatever the size of the caller's span.
  std::array<uint8_t, kLargestDigest> full;
  switch (m_algorithm) {
    case DigestAlgorithm::MD5:
      m_state->md5.Final(std::span(full).first<CMd5::kDigestSize>());
      break;
    case DigestAlgorithm::SHA1:
      m_state->sha1.Final(std::span(full).first<CSha1::kDigestSize>());
      break;
    case DigestAlgorithm::SHA256:
      Require(SHA256_Final(full.data(), &m_state->sha256));
      break;
    case DigestAlgorithm::SHA384:
      Require(SHA384_Final(full.data(), &m_state->sha512));
      break;
    case DigestAlgorithm::SHA512:
      Require(SHA512_Final(full.data(), &m_state->sha512));
      break;
  }
  // A span shorter than the digest gets its first bytes: 20 bytes for SHA-256 take the first 20 of
  // 32. In a longer one the rest stays as it was.
  std::copy_n(full.begin(), std::min(GetDigestSize(), digest.size()), digest.begin());
}

}  // namespace ZEB
