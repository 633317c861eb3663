// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/crypt/crypt_algorithm.h"

#include <algorithm>
#include <optional>

#include "pdf/objects/crypt/security_handler.h"
#include "pdf/objects/crypt/standard_keys.h"

namespace PDF {
namespace {

using Input = std::span<const uint8_t>;
using Output = std::span<uint8_t>;

// Wraps the two ciphers as interchangeable crypt methods, which CreateCryptAlgorithm picks by
// name. Control runs from InitEncrypt or InitDecrypt, which fetch the key for the handler's
// current object, through the initialisation vector to the block calls and one final call. RC4
// ignores the vector and takes data of any length. AES has no cipher until a key is set, so the
// key must come before the vector and the data, and its padding is handled in the final call.
CKey GetObjectKey(CryptMethod method, const CSecurityHandler& handler) {
  const CSecurityHandler::ObjectId id = handler.GetCurrentObject();
  return ComputeObjectKey(method, handler.GetFileKey(), id.number, id.generation);
}

class CRC4CryptAlgorithm final : public CCryptAlgorithm {
 public:
  std::unique_ptr<CCryptAlgorithm> CreateInstance() const override { return std::make_unique<CRC4CryptAlgorithm>(); }
  std::string_view GetName() const override { return "V2"; }
  int64_t GetEncryptedLength(int64_t plainLength) const override { return plainLength; }

  void SetEncryptKey(Input key) override { SetDecryptKey(key); }
  void SetDecryptKey(Input key) override {
    // The key is kept because the RC4 state changes with each byte, and Reset can only return to
    // the start of the key stream by building the state again.
    m_key.assign(key.begin(), key.end());
    Reset();
  }
  size_t InitEncrypt(const CSecurityHandler& handler) override { return InitDecrypt(handler); }
  size_t InitDecrypt(const CSecurityHandler& handler) override {
    SetDecryptKey(GetObjectKey(CryptMethod::RC4, handler));
    return 0;
  }
  void Reset() override { m_cipher = CRC4(m_key); }

  size_t EncryptBlocks(Input input, Output output) override { return DecryptBlocks(input, output); }
  size_t DecryptBlocks(Input input, Output output) override {
    m_cipher.Process(input, output);
    return input.size();
  }
  // EncryptBlocks has already taken all the bytes, so there is no remainder and no padding.
  size_t EncryptFinal(Input, Output) override { return 0; }
  size_t DecryptFinal(Input input, Output output) override { return DecryptBlocks(input, output); }

 private:
  CKey m_key;
  CRC4 m_cipher;
};

// AES-128 with a key for each object, or AES-256 with the file key.
class CAESCryptAlgorithm final : public CCryptAlgorithm {
 public:
  explicit CAESCryptAlgorithm(CryptMethod method) : m_method(method) {}

  std::unique_ptr<CCryptAlgorithm> CreateInstance() const override {
    // Only the method goes to the new instance; its cipher stays empty until a key is set.
    return std::make_unique<CAESCryptAlgorithm>(m_method);
  }
  std::string_view GetName() const override { return m_method == CryptMethod::AESV2 ? "AESV2" : "AESV3"; }
  int64_t GetEncryptedLength(int64_t plainLength) const override {
    constexpr auto kBlock = static_cast<int64_t>(kAesBlockSize);
    // One block is for the initialisation vector and one for the padded end, which is there even
    // if the data fills its blocks. 20 bytes give (1 + 2) * 16 = 48, 16 bytes also give 48, and
    // none give 32.
    return (plainLength / kBlock + 2) * kBlock;
  }

  void SetEncryptKey(Input key) override { m_cipher.emplace(CAesCbc::Direction::Encrypt, key); }
  void SetDecryptKey(Input key) override { m_cipher.emplace(CAesCbc::Direction::Decrypt, key); }
  size_t InitEncrypt(const CSecurityHandler& handler) override {
    SetEncryptKey(GetObjectKey(m_method, handler));
    return kAesBlockSize;
  }
  size_t InitDecrypt(const CSecurityHandler& handler) override {
    SetDecryptKey(GetObjectKey(m_method, handler));
    return kAesBlockSize;
  }
  // Goes back to a zero vector with the same key; whoever reads data with a vector of its own must
  // set that again.
  void Reset() override { SetIV({}); }

  CAesBlock CreateIV() override {
    CAesBlock iv;
    GetRandomBytes(iv);
    SetIV(iv);
    return iv;
  }
  // Throws std::bad_optional_access if no key has been set.
  void SetIV(const CAesBlock& iv) override { m_cipher.value().SetIV(iv); }

  size_t EncryptBlocks(Input input, Output output) override { return m_cipher.value().Process(input, output); }
  size_t DecryptBlocks(Input input, Output output) override { return m_cipher.value().Process(input, output); }
  size_t EncryptFinal(Input input, Output output) override {
    CAesBlock block;
    // Each padding byte holds the padding's length: 4 bytes of data are followed by 12 bytes of
    // value 12, and empty input gives 16 bytes of value 16. The input must be shorter than a
    // block, or no padding would mark the end.
    block.fill(static_cast<uint8_t>(kAesBlockSize - input.size()));
    std::ranges::copy(input, block.begin());
    return EncryptBlocks(block, output);
  }
  size_t DecryptFinal(Input input, Output output) override {
    const size_t size = DecryptBlocks(input, output);
    const size_t padding = size == 0 ? 0 : output[size - 1];
    // A last byte of 5 cuts 16 bytes to 11. A value above 16 cannot be a padding length, so the
    // data stays whole. The subtraction cannot wrap, since a size other than 0 is at least 16.
    return padding <= kAesBlockSize ? size - padding : size;
  }

 private:
  CryptMethod m_method;
  std::optional<CAesCbc> m_cipher;
};

}  // namespace

std::unique_ptr<CCryptAlgorithm> CreateCryptAlgorithm(std::string_view name) {
  if (name.empty() || name == "V2" || name == "RC4") return std::make_unique<CRC4CryptAlgorithm>();
  if (name == "AESV2") return std::make_unique<CAESCryptAlgorithm>(CryptMethod::AESV2);
  if (name == "AESV3") return std::make_unique<CAESCryptAlgorithm>(CryptMethod::AESV3);
  return nullptr;
}

}  // namespace PDF
