#include "streams/hash.h"

#include <openssl/evp.h>

#include <algorithm>

#include "base/bytes.h"
#include "base/error.h"
#include "platform/system_error.h"

namespace ZEB {
namespace {

// Naming an algorithm costs OpenSSL a search, which key derivation would pay thousands of times. Never freed: at
// unload the host may already have shut OpenSSL down.
const EVP_MD* GetMethod(DigestAlgorithm algorithm) {
  static const std::array methods = {
      EVP_MD_fetch(nullptr, "MD5", "-fips"),    EVP_MD_fetch(nullptr, "SHA1", nullptr),
      EVP_MD_fetch(nullptr, "SHA256", nullptr), EVP_MD_fetch(nullptr, "SHA384", nullptr),
      EVP_MD_fetch(nullptr, "SHA512", nullptr),
  };
  const EVP_MD* method = methods[static_cast<size_t>(algorithm)];
  if (!method) throw CWin32Error(Platform::kErrorNotSupported);
  return method;
}

// With a method in hand, only a lack of memory makes a digest fail.
void Require(bool success) {
  if (!success) GetOutOfMemoryError().Throw();
}

}  // namespace

void CHashFunction::Update(std::string_view data) { Update(AsBytes(data)); }

bool CHashFunction::Update(const CStreamPtr& stream, int64_t limit) {
  if (!IsUsable(stream)) return false;
  std::vector<uint8_t> block(stream->GetBlockSize());
  for (auto remaining = static_cast<size_t>(limit); remaining != 0;) {
    const size_t count = stream->ReadSome(std::span(block).first(std::min(block.size(), remaining)));
    if (count == kReadFailed) return false;
    if (count == 0) break;
    Update(std::span(block).first(count));
    remaining -= count;
  }
  return true;
}

std::vector<uint8_t> CHashFunction::Hash(std::span<const uint8_t> data) {
  Init();
  Update(data);
  std::vector<uint8_t> digest(GetDigestSize());
  Final(digest);
  return digest;
}

std::optional<std::vector<uint8_t>> CHashFunction::HashStream(const CStreamPtr& stream) {
  if (!stream || !stream->Reset()) return std::nullopt;
  Init();
  if (!Update(stream)) return std::nullopt;
  std::vector<uint8_t> digest(GetDigestSize());
  Final(digest);
  return digest;
}

CEvpHash::CEvpHash(DigestAlgorithm algorithm) : m_algorithm(algorithm), m_context(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
  Require(m_context != nullptr);
  CEvpHash::Init();
}

size_t CEvpHash::GetDigestSize() const { return static_cast<size_t>(EVP_MD_get_size(GetMethod(m_algorithm))); }

void CEvpHash::Init() { Require(EVP_DigestInit_ex(m_context.get(), GetMethod(m_algorithm), nullptr)); }

void CEvpHash::Update(std::span<const uint8_t> data) {
  Require(EVP_DigestUpdate(m_context.get(), data.data(), data.size()));
}

void CEvpHash::Final(std::span<uint8_t> digest) {
  std::array<uint8_t, EVP_MAX_MD_SIZE> full;
  unsigned size = 0;
  Require(EVP_DigestFinal_ex(m_context.get(), full.data(), &size));
  std::copy_n(full.begin(), std::min<size_t>(size, digest.size()), digest.begin());
}

}  // namespace ZEB
