// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// MD5 (RFC 1321) and SHA-1 (FIPS 180-4), which the library computes itself: the keys under which it shares fonts and
// colour spaces, the names of its cache files and the older keys of encryption then need no library that a conversion
// would otherwise not load.
namespace ZEB {

using TDigestBlock = std::array<uint8_t, 64>;

// A digest whose state is a few 32-bit words that each 64-byte block of the input transforms, and whose input ends in
// the byte 0x80, zeros up to 56 bytes modulo 64 and the length in bits in eight bytes. It has no members that a
// constructor sets: Init starts a digest.
template <class Algorithm>
class CBlockDigest {
 public:
  static constexpr size_t kDigestSize = 4 * Algorithm::kWordCount;

  void Init();
  void Update(std::span<const uint8_t> data);
  void Final(std::span<uint8_t, kDigestSize> digest);

 private:
  std::array<uint32_t, Algorithm::kWordCount> m_words;
  TDigestBlock m_block;
  size_t m_filled;
  uint64_t m_length;
};

// Each algorithm gives the number of its words, their start, its transform and the order of the bytes of its words and
// length.
struct TMd5Algorithm {
  static constexpr size_t kWordCount = 4;
  static constexpr bool kLittleEndian = true;
  // RFC 1321, 3.3.
  static constexpr std::array<uint32_t, kWordCount> kStart = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  static void Transform(std::array<uint32_t, kWordCount>& words, const TDigestBlock& block);
};
struct TSha1Algorithm {
  static constexpr size_t kWordCount = 5;
  static constexpr bool kLittleEndian = false;
  // FIPS 180-4, 5.3.1.
  static constexpr std::array<uint32_t, kWordCount> kStart = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476,
                                                              0xc3d2e1f0};
  static void Transform(std::array<uint32_t, kWordCount>& words, const TDigestBlock& block);
  // The two ways that Transform takes: the processor's SHA instructions where it has them, which turn the digest of a
  // font folder's file list from a measurable part of a process into none; false without them.
  static bool TransformByInstructions(std::array<uint32_t, kWordCount>& words, const TDigestBlock& block);
  static void TransformByArithmetic(std::array<uint32_t, kWordCount>& words, const TDigestBlock& block);
};

using CMd5 = CBlockDigest<TMd5Algorithm>;
using CSha1 = CBlockDigest<TSha1Algorithm>;
extern template class CBlockDigest<TMd5Algorithm>;
extern template class CBlockDigest<TSha1Algorithm>;

}  // namespace ZEB
