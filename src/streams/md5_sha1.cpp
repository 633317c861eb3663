// SPDX-License-Identifier: Apache-2.0
#include "streams/md5_sha1.h"

#include <algorithm>
#include <bit>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace ZEB {
namespace {

// Computes MD5 and SHA-1 over input that arrives in pieces of any size. Update gathers bytes into
// a 64-byte block and hands each full one to the algorithm's Transform, which folds it into the
// running words; Final pads the input and writes the words out in the algorithm's byte order. Init
// must come before the first Update, and again before an object is used for another digest. SHA-1
// chooses at run time between the processor's instructions and plain arithmetic, which give the
// same words.
constexpr size_t kBlockSize = 64;
constexpr size_t kLengthOffset = 56;
constexpr uint8_t kEndMark = 0x80;

// RFC 1321, 3.4: the integer part of 2^32 times abs(sin(i)) for i = 1 to 64, and the amounts of each step's rotation.
constexpr uint32_t kMd5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// A row for each round and a column for the step modulo 4: step 17 lies in round 1, column 1, and
// rotates by 9.
constexpr int kMd5Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// FIPS 180-4, 4.2.1.
constexpr uint32_t kSha1Constants[4] = {0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xca62c1d6};

uint32_t LittleEndianAt(const TDigestBlock& block, size_t at) {
  // The top byte is cast first because a uint8_t is promoted to a signed int, which 0x80 << 24
  // would not fit; the lower three never reach the sign bit.
  return block[at] | block[at + 1] << 8 | block[at + 2] << 16 | static_cast<uint32_t>(block[at + 3]) << 24;
}

// The bytes 61 62 63 80 give 0x61626380 here and 0x80636261 in LittleEndianAt.
uint32_t BigEndianAt(const TDigestBlock& block, size_t at) {
  return static_cast<uint32_t>(block[at]) << 24 | block[at + 1] << 16 | block[at + 2] << 8 | block[at + 3];
}

}  // namespace

template <class Algorithm>
void CBlockDigest<Algorithm>::Init() {
  m_words = Algorithm::kStart;
  m_filled = 0;
  m_length = 0;
}

template <class Algorithm>
void CBlockDigest<Algorithm>::Update(std::span<const uint8_t> data) {
  m_length += data.size();
  while (!data.empty()) {
    // With 60 bytes held and 10 arriving, the first pass takes 4 and transforms the block, and the
    // second stores the other 6.
    const size_t count = std::min(kBlockSize - m_filled, data.size());
    std::copy_n(data.begin(), count, m_block.begin() + m_filled);
    m_filled += count;
    data = data.subspan(count);
    if (m_filled == kBlockSize) {
      Algorithm::Transform(m_words, m_block);
      m_filled = 0;
    }
  }
}

template <class Algorithm>
void CBlockDigest<Algorithm>::Final(std::span<uint8_t, kDigestSize> digest) {
  // The length covers the message alone, so it is taken from m_length, which the padding below
  // does not touch.
  const uint64_t bits = m_length * 8;
  // Update never leaves a full block behind, so there is always room for the mark.
  m_block[m_filled++] = kEndMark;
  // The last eight bytes belong to the length. With 55 bytes held the mark makes 56 and one block
  // is enough; with 56 it makes 57, so this block goes out filled with zeros and the length
  // follows in another.
  if (m_filled > kLengthOffset) {
    std::fill(m_block.begin() + m_filled, m_block.end(), 0);
    Algorithm::Transform(m_words, m_block);
    m_filled = 0;
  }
  std::fill(m_block.begin() + m_filled, m_block.begin() + kLengthOffset, 0);
  for (size_t byte = 0; byte < 8; ++byte) {
    // A message of 3 bytes has 24 bits: the 0x18 lands in byte 56 for MD5 and in byte 63 for
    // SHA-1.
    m_block[kLengthOffset + (Algorithm::kLittleEndian ? byte : 7 - byte)] = static_cast<uint8_t>(bits >> (8 * byte));
  }
  Algorithm::Transform(m_words, m_block);
  m_filled = 0;
  for (size_t i = 0; i < m_words.size(); ++i) {
    for (size_t byte = 0; byte < 4; ++byte) {
      const size_t shift = Algorithm::kLittleEndian ? 8 * byte : 24 - 8 * byte;
      digest[4 * i + byte] = static_cast<uint8_t>(m_words[i] >> shift);
    }
  }
}

// The member bodies are visible only in this source file and the header declares both instances
// extern, so a further algorithm needs its own line here.
template class CBlockDigest<TMd5Algorithm>;
template class CBlockDigest<TSha1Algorithm>;

// RFC 1321, 3.4: four rounds of sixteen steps over the sixteen little-endian words of the block.
void TMd5Algorithm::Transform(std::array<uint32_t, kWordCount>& state, const TDigestBlock& block) {
  uint32_t words[16];
  for (size_t i = 0; i < 16; ++i) words[i] = LittleEndianAt(block, 4 * i);
  // These are copies: the state must keep its old values for the sums at the end.
  auto [a, b, c, d] = state;
  for (size_t step = 0; step < 64; ++step) {
    const size_t round = step / 16;
    uint32_t mixed;
    size_t word;
    switch (round) {
      case 0:
        // Each bit of b chooses between c, where it is set, and d, where it is clear.
        mixed = (b & c) | (~b & d);
        word = step;
        break;
      case 1:
        mixed = (d & b) | (~d & c);
        // Each round takes all sixteen words in an order of its own; this one begins with 1, 6 and
        // 11, as 5 * 16 + 1 = 81 leaves 1.
        word = (5 * step + 1) % 16;
        break;
      case 2:
        mixed = b ^ c ^ d;
        word = (3 * step + 5) % 16;
        break;
      default:
        mixed = c ^ (b | ~d);
        word = (7 * step) % 16;
        break;
    }
    mixed += a + kMd5Sines[step] + words[word];
    // The words move up one place. The old b must reach c before b takes its sum.
    a = d;
    d = c;
    c = b;
    b += std::rotl(mixed, kMd5Shifts[round][step % 4]);
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

// One step of FIPS 180-4, 6.1.2, which renames the words rather than moving them: after five steps they are back in
// their places.
template <class Mix>
inline void RunSha1Step(uint32_t a, uint32_t& b, uint32_t c, uint32_t d, uint32_t& e, uint32_t added, Mix mix) {
  // The new e serves as a in the next step and the rotated b as c, so b may be rotated only after
  // mix has read it.
  e += std::rotl(a, 5) + mix(b, c, d) + added;
  b = std::rotl(b, 30);
}

// kFirst is the round's first step, a multiple of 20 that also picks the constant: 40 gives
// 0x8f1bbcdc. Each pass of five steps brings the names back to their places, so the words can be
// stored in order after twenty.
template <size_t kFirst, class Mix>
inline void RunSha1Round(uint32_t (&words)[5], const uint32_t (&schedule)[80], Mix mix) {
  uint32_t a = words[0], b = words[1], c = words[2], d = words[3], e = words[4];
  constexpr uint32_t kConstant = kSha1Constants[kFirst / 20];
  for (size_t step = kFirst; step < kFirst + 20; step += 5) {
    RunSha1Step(a, b, c, d, e, kConstant + schedule[step], mix);
    RunSha1Step(e, a, b, c, d, kConstant + schedule[step + 1], mix);
    RunSha1Step(d, e, a, b, c, kConstant + schedule[step + 2], mix);
    RunSha1Step(c, d, e, a, b, kConstant + schedule[step + 3], mix);
    RunSha1Step(b, c, d, e, a, kConstant + schedule[step + 4], mix);
  }
  words[0] = a;
  words[1] = b;
  words[2] = c;
  words[3] = d;
  words[4] = e;
}

// Where the instructions are missing, the state comes back untouched and the arithmetic starts
// from the same words.
void TSha1Algorithm::Transform(std::array<uint32_t, kWordCount>& state, const TDigestBlock& block) {
  if (!TransformByInstructions(state, block)) TransformByArithmetic(state, block);
}

#if defined(__x86_64__)

namespace {

bool HasShaInstructions() {
  // CPUID leaf 1: SSSE3 in ECX bit 9 and SSE4.1 in bit 19; leaf 7: the SHA extensions in EBX bit 29.
  constexpr unsigned kSsse3 = 1u << 9;
  constexpr unsigned kSse41 = 1u << 19;
  constexpr unsigned kSha = 1u << 29;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // TransformBySha also uses a byte shuffle from SSSE3 and an extraction from SSE4.1, so both bits
  // must be set besides the SHA one.
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || (ecx & (kSsse3 | kSse41)) != (kSsse3 | kSse41)) return false;
  return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & kSha) != 0;
}

// Four steps of the round that `step` lies in. The instruction takes the round's function as an immediate.
__attribute__((target("sha,sse4.1"))) inline __m128i RunSha1Steps(__m128i words, __m128i added, size_t step) {
  // A round is five groups of four steps, so no group straddles two rounds.
  switch (step / 20) {
    case 0:
      return _mm_sha1rnds4_epu32(words, added, 0);
    case 1:
      return _mm_sha1rnds4_epu32(words, added, 1);
    case 2:
      return _mm_sha1rnds4_epu32(words, added, 2);
    default:
      return _mm_sha1rnds4_epu32(words, added, 3);
  }
}

// FIPS 180-4, 6.1.2, four steps at a time: a, b, c and d travel in one register, e and the schedule in others, and
// four registers hold the sixteen words of the schedule that the next steps need.
__attribute__((target("sha,sse4.1"))) void TransformBySha(std::array<uint32_t, 5>& state, const TDigestBlock& block) {
  // Reversing all sixteen bytes both decodes the big-endian words and puts the earliest in the
  // highest lane, where the SHA instructions expect it.
  const __m128i bigEndian = _mm_set_epi64x(0x0001020304050607, 0x08090a0b0c0d0e0f);
  // 0x1B reverses the four words, which puts a in the highest lane; the same shuffle undoes it
  // when the state is stored.
  const __m128i startWords = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data())), 0x1B);
  const __m128i startE = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  __m128i schedule[4];
  __m128i words = startWords;
  __m128i saved = startE;
  for (size_t group = 0; group < 20; ++group) {
    const size_t step = 4 * group;
    // The four registers form a ring: the words of a group replace those of four groups before.
    __m128i& current = schedule[group % 4];
    if (group < 4) {
      current =
          _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data() + 16 * group)), bigEndian);
    }
    // From the second group on, e is the a of four steps earlier rotated by 30, which sha1nexte
    // derives from `saved`. The first group has no such a and adds the given e as it is.
    const __m128i added = group == 0 ? _mm_add_epi32(startE, current) : _mm_sha1nexte_epu32(saved, current);
    saved = words;
    words = RunSha1Steps(words, added, step);
    // The words of later steps: W(t) = rotl1(W(t-3) ^ W(t-8) ^ W(t-14) ^ W(t-16)), four at a time, in three stages.
    if (group >= 1 && group <= 16) schedule[(group + 3) % 4] = _mm_sha1msg1_epu32(schedule[(group + 3) % 4], current);
    // The words of a group are begun three groups ahead, combined two ahead and finished one
    // ahead: those of group 4 in groups 1, 2 and 3, those of group 19 in 16, 17 and 18. The bounds
    // follow from that.
    if (group >= 2 && group <= 17) schedule[(group + 2) % 4] = _mm_xor_si128(schedule[(group + 2) % 4], current);
    if (group >= 3 && group <= 18) schedule[(group + 1) % 4] = _mm_sha1msg2_epu32(schedule[(group + 1) % 4], current);
  }
  // This rotates the a from before the last four steps and adds the starting e, which makes it the
  // finished sum.
  const __m128i e = _mm_sha1nexte_epu32(saved, startE);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), _mm_shuffle_epi32(_mm_add_epi32(words, startWords), 0x1B));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

}  // namespace

bool TSha1Algorithm::TransformByInstructions(std::array<uint32_t, kWordCount>& state, const TDigestBlock& block) {
  // The processor is asked once, at the first block; the initialisation of a local static is
  // thread-safe.
  static const bool hasInstructions = HasShaInstructions();
  if (hasInstructions) TransformBySha(state, block);
  return hasInstructions;
}

#else

bool TSha1Algorithm::TransformByInstructions(std::array<uint32_t, kWordCount>&, const TDigestBlock&) { return false; }

#endif

// FIPS 180-4, 6.1.2: eighty steps over the schedule of the block's sixteen big-endian words, in four rounds of twenty
// that each mix the words by a function of their own.
void TSha1Algorithm::TransformByArithmetic(std::array<uint32_t, kWordCount>& state, const TDigestBlock& block) {
  uint32_t schedule[80];
  for (size_t i = 0; i < 16; ++i) schedule[i] = BigEndianAt(block, 4 * i);
  for (size_t i = 16; i < 80; ++i) {
    schedule[i] = std::rotl(schedule[i - 3] ^ schedule[i - 8] ^ schedule[i - 14] ^ schedule[i - 16], 1);
  }
  uint32_t words[5] = {state[0], state[1], state[2], state[3], state[4]};
  // Equals (b & c) | (~b & d), a choice by the bits of b.
  RunSha1Round<0>(words, schedule, [](uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); });
  RunSha1Round<20>(words, schedule, [](uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; });
  // The majority of the three bits.
  RunSha1Round<40>(words, schedule, [](uint32_t b, uint32_t c, uint32_t d) { return (b & c) | (d & (b | c)); });
  RunSha1Round<60>(words, schedule, [](uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; });
  for (size_t i = 0; i < kWordCount; ++i) state[i] += words[i];
}

}  // namespace ZEB
