// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/secret.h"

struct evp_cipher_ctx_st;

// The two ciphers of PDF encryption, over plain bytes. Input and output may be the same memory.
namespace PDF {

inline constexpr size_t kAesBlockSize = 16;
using CAesBlock = std::array<uint8_t, kAesBlockSize>;

// Fit for keys.
void GetRandomBytes(std::span<uint8_t> buffer);

// Encrypts and decrypts alike.
class CRC4 {
 public:
  explicit CRC4(std::span<const uint8_t> key = {});
  CRC4(const CRC4&) = default;
  CRC4& operator=(const CRC4&) = default;
  // The state gives away the key stream.
  ~CRC4() { ZEB::WipeMemory(m_state.data(), m_state.size()); }

  void Process(std::span<const uint8_t> input, std::span<uint8_t> output);

 private:
  std::array<uint8_t, 256> m_state;
  uint8_t m_i = 0;
  uint8_t m_j = 0;
};

// AES in CBC mode, without padding. The key has 16, 24 or 32 bytes.
class CAesCbc {
 public:
  enum class Direction { Decrypt, Encrypt };

  CAesCbc(Direction direction, std::span<const uint8_t> key, const CAesBlock& iv = {});

  void SetIV(const CAesBlock& iv);
  // Takes the whole blocks of the input and returns how many bytes that is.
  size_t Process(std::span<const uint8_t> input, std::span<uint8_t> output);

 private:
  std::unique_ptr<evp_cipher_ctx_st, void (*)(evp_cipher_ctx_st*)> m_context;
};

std::vector<uint8_t> ApplyRC4(std::span<const uint8_t> key, std::span<const uint8_t> data);
// Without padding; an incomplete last block is dropped.
std::vector<uint8_t> ApplyAesCbc(CAesCbc::Direction direction, std::span<const uint8_t> key, const CAesBlock& iv,
                                 std::span<const uint8_t> data);

}  // namespace PDF
