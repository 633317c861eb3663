// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/crypt/ciphers.h"

#include <openssl/evp.h>

#include <algorithm>
#include <numeric>
#include <utility>

#include "pdf/objects/error.h"
#include "platform/random.h"

namespace PDF {
namespace {

// Computes RC4 in its own code and AES-CBC through OpenSSL, on whole buffers or piece by piece. A
// cipher object carries its state from one Process call to the next, RC4 as a permutation with two
// indices and AES as the chaining block in the OpenSSL context, so data must arrive in order. An
// unsupported key size, like a failed OpenSSL initialisation or update, ends in the CError that
// Require throws. The Apply functions run a temporary cipher over data that is already complete.
const EVP_CIPHER* CipherForKey(size_t size) {
  switch (size) {
    case 16:
      return EVP_aes_128_cbc();
    case 24:
      return EVP_aes_192_cbc();
    case 32:
      return EVP_aes_256_cbc();
    default:
      return nullptr;
  }
}

void Require(bool succeeded) {
  if (!succeeded) throw CError(PDF_E_SECALGONIMP);
}

}  // namespace

void GetRandomBytes(std::span<uint8_t> buffer) { Platform::FillRandom(buffer); }

// OpenSSL has RC4 only in its legacy provider, which is not ours to load into the host's process.
CRC4::CRC4(std::span<const uint8_t> key) {
  std::iota(m_state.begin(), m_state.end(), 0);
  uint8_t j = 0;
  // An empty key leaves the identity permutation, and the test keeps the modulo from dividing by
  // zero.
  for (size_t i = 0; i < m_state.size() && !key.empty(); ++i) {
    j += m_state[i] + key[i % key.size()];
    std::swap(m_state[i], m_state[j]);
  }
}

void CRC4::Process(std::span<const uint8_t> input, std::span<uint8_t> output) {
  uint8_t i = m_i;
  uint8_t j = m_j;
  for (size_t n = 0; n < input.size(); ++n) {
    j += m_state[++i];
    std::swap(m_state[i], m_state[j]);
    // The sum wraps to a byte before it indexes the state: 200 + 100 = 300 picks entry 44.
    output[n] = input[n] ^ m_state[static_cast<uint8_t>(m_state[i] + m_state[j])];
  }
  // Stored so that the next call goes on in the key stream: 10 bytes and then 20 give the same as
  // 30 at once.
  m_i = i;
  m_j = j;
}

CAesCbc::CAesCbc(Direction direction, std::span<const uint8_t> key, const CAesBlock& iv)
    : m_context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free) {
  const EVP_CIPHER* cipher = CipherForKey(key.size());
  // The tests run from left to right, so OpenSSL is not called with a null context or for a key of
  // another size.
  Require(m_context && cipher &&
          EVP_CipherInit_ex(m_context.get(), cipher, nullptr, key.data(), iv.data(), direction == Direction::Encrypt));
  // With padding on, OpenSSL would hold back the last block when decrypting, and Process could not
  // count on getting out as much as it puts in.
  EVP_CIPHER_CTX_set_padding(m_context.get(), 0);
}

void CAesCbc::SetIV(const CAesBlock& iv) {
  constexpr int kSameDirection = -1;
  // The null arguments keep the cipher and key of the constructor; only the chaining starts
  // afresh.
  Require(EVP_CipherInit_ex(m_context.get(), nullptr, nullptr, nullptr, iv.data(), kSameDirection));
}

size_t CAesCbc::Process(std::span<const uint8_t> input, std::span<uint8_t> output) {
  constexpr size_t kMaxPiece = 1 << 20;  // OpenSSL counts in int.
  // The smaller span decides, rounded down to whole blocks: 40 bytes into 64 give 32. Pieces of 1
  // << 20 bytes are whole blocks too.
  const size_t size = std::min(input.size(), output.size()) / kAesBlockSize * kAesBlockSize;
  for (size_t done = 0; done < size; done += kMaxPiece) {
    int written = 0;
    const int piece = static_cast<int>(std::min(kMaxPiece, size - done));
    Require(EVP_CipherUpdate(m_context.get(), &output[done], &written, &input[done], piece));
  }
  return size;
}

std::vector<uint8_t> ApplyRC4(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  std::vector<uint8_t> result(data.size());
  CRC4(key).Process(data, result);
  return result;
}

std::vector<uint8_t> ApplyAesCbc(CAesCbc::Direction direction, std::span<const uint8_t> key, const CAesBlock& iv,
                                 std::span<const uint8_t> data) {
  std::vector<uint8_t> result(data.size());
  result.resize(CAesCbc(direction, key, iv).Process(data, result));
  return result;
}

}  // namespace PDF
