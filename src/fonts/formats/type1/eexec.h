// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "streams/buffered_output_stream.h"
#include "streams/filter.h"

namespace PFB {

// The cipher of the eexec section and of charstrings (Adobe Type 1 Font Format, chapter 7).
class CCipher {
 public:
  static constexpr uint16_t kEexecKey = 55665;
  static constexpr uint16_t kCharStringKey = 4330;
  static constexpr size_t kEexecLeadingBytes = 4;
  // The plain value of the leading bytes that we write. It makes the first cipher byte of an eexec section neither
  // white space nor a hexadecimal digit, so that readers take the section for binary.
  static constexpr uint8_t kLeadingByte = 128;

  explicit CCipher(uint16_t key) : m_key(key) {}

  void Decrypt(std::span<uint8_t> bytes) {
    for (uint8_t& byte : bytes) {
      const uint8_t cipher = byte;
      byte ^= m_key >> 8;
      Advance(cipher);
    }
  }

  void Encrypt(std::span<uint8_t> bytes) {
    for (uint8_t& byte : bytes) {
      byte ^= m_key >> 8;
      Advance(byte);
    }
  }

 private:
  void Advance(uint8_t cipher) { m_key = static_cast<uint16_t>((cipher + m_key) * 52845u + 22719u); }

  uint16_t m_key;
};

// Decrypts its source and drops the leading bytes.
class CPFBDecryptFilter final : public ZEB::CDecodeFilter {
 public:
  CPFBDecryptFilter(ZEB::CStreamPtr source, uint16_t key, size_t leadingBytes);

  int64_t GetLength() const override;
  bool Reset() override;
  size_t OnRead(std::span<uint8_t> buffer) override;

 private:
  size_t ReadDecrypted(std::span<uint8_t> buffer);

  const uint16_t m_initialKey;
  const size_t m_leadingBytes;
  CCipher m_cipher;
  size_t m_bytesToDrop;
};

// Encrypts what is written to it, behind leading bytes of its own.
class CPFBEncryptFilter final : public ZEB::CBufferedOutputStream {
 public:
  CPFBEncryptFilter(ZEB::CStreamPtr target, uint16_t key, size_t leadingBytes);
  ~CPFBEncryptFilter() override;

  bool FlushBuffer() override;

 private:
  CCipher m_cipher;
};

}  // namespace PFB
