// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "pdf/objects/crypt/ciphers.h"

namespace PDF {

class CSecurityHandler;

// A crypt filter method: a cipher with the way that PDF keys, starts and pads it (ISO 32000-1, 7.6.2).
class CCryptAlgorithm {
 public:
  virtual ~CCryptAlgorithm() = default;

  // Another one of the same kind, without a key.
  virtual std::unique_ptr<CCryptAlgorithm> CreateInstance() const = 0;
  virtual std::string_view GetName() const = 0;
  virtual int64_t GetEncryptedLength(int64_t plainLength) const = 0;

  virtual void SetEncryptKey(std::span<const uint8_t> key) = 0;
  virtual void SetDecryptKey(std::span<const uint8_t> key) = 0;
  // Take the key of the handler's current object. Both return the size of the initialisation vector, which for a block
  // cipher is also that of a block, and is otherwise 0.
  virtual size_t InitEncrypt(const CSecurityHandler& handler) = 0;
  virtual size_t InitDecrypt(const CSecurityHandler& handler) = 0;
  // Starts decrypting again with the same key.
  virtual void Reset() = 0;

  // Chooses a random initialisation vector.
  virtual CAesBlock CreateIV() { return {}; }
  virtual void SetIV(const CAesBlock& /*iv*/) {}

  // Each returns the number of bytes that it has put into the output. These two take whole blocks.
  virtual size_t EncryptBlocks(std::span<const uint8_t> input, std::span<uint8_t> output) = 0;
  virtual size_t DecryptBlocks(std::span<const uint8_t> input, std::span<uint8_t> output) = 0;
  // Pads less than a block to a whole one.
  virtual size_t EncryptFinal(std::span<const uint8_t> input, std::span<uint8_t> output) = 0;
  // Takes the last block and drops its padding.
  virtual size_t DecryptFinal(std::span<const uint8_t> input, std::span<uint8_t> output) = 0;
};

// RC4 for "V2", "RC4" and no name, AES for "AESV2" and "AESV3"; null for any other name.
std::unique_ptr<CCryptAlgorithm> CreateCryptAlgorithm(std::string_view name);

}  // namespace PDF
