// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "streams/stream.h"

namespace ZEB {

// A message digest. It is ready for Update when it is made; after Final, Init starts the next one.
class CHashFunction {
 public:
  virtual ~CHashFunction() = default;

  virtual size_t GetDigestSize() const = 0;
  virtual void Init() = 0;
  virtual void Update(std::span<const uint8_t> data) = 0;
  // `digest` must hold GetDigestSize bytes.
  virtual void Final(std::span<uint8_t> digest) = 0;

  void Update(std::string_view data);
  // Feeds up to `limit` bytes from the stream's position on. False when the stream is unusable or fails.
  bool Update(const CStreamPtr& stream, int64_t limit = kCopyAll);

  std::vector<uint8_t> Hash(std::span<const uint8_t> data);
  // The digest of the whole stream, from position 0.
  std::optional<std::vector<uint8_t>> HashStream(const CStreamPtr& stream);
};

enum class DigestAlgorithm { MD5, SHA1, SHA256, SHA384, SHA512 };

// A digest computed by OpenSSL's function for that algorithm, or for MD5 and SHA-1 by the library's own code.
class COpenSslHash : public CHashFunction {
 public:
  explicit COpenSslHash(DigestAlgorithm algorithm);
  ~COpenSslHash() override;

  size_t GetDigestSize() const override;
  void Init() override;
  using CHashFunction::Update;
  void Update(std::span<const uint8_t> data) override;
  void Final(std::span<uint8_t> digest) override;

 private:
  union CState;

  DigestAlgorithm m_algorithm;
  std::unique_ptr<CState> m_state;
};

// One algorithm, with its digest as a value: CHashMD5::Of(bytes).
template <DigestAlgorithm kAlgorithm, size_t kSize>
class CFixedHash final : public COpenSslHash {
 public:
  static constexpr size_t kDigestSize = kSize;
  using Digest = std::array<uint8_t, kSize>;

  CFixedHash() : COpenSslHash(kAlgorithm) {}

  using COpenSslHash::Final;
  Digest Final() {
    Digest digest;
    Final(digest);
    return digest;
  }

  static Digest Of(std::span<const uint8_t> data) {
    CFixedHash hash;
    hash.Update(data);
    return hash.Final();
  }
};

using CHashMD5 = CFixedHash<DigestAlgorithm::MD5, 16>;
using CHashSHA1 = CFixedHash<DigestAlgorithm::SHA1, 20>;
using CHashSHA256 = CFixedHash<DigestAlgorithm::SHA256, 32>;
using CHashSHA384 = CFixedHash<DigestAlgorithm::SHA384, 48>;
using CHashSHA512 = CFixedHash<DigestAlgorithm::SHA512, 64>;

}  // namespace ZEB
