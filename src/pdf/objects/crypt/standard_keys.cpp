// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/crypt/standard_keys.h"

#include <algorithm>
#include <initializer_list>
#include <numeric>
#include <tuple>

#include "base/byte_writer.h"
#include "base/bytes.h"
#include "pdf/objects/crypt/ciphers.h"
#include "streams/hash.h"

namespace PDF {
namespace {

using Bytes = std::span<const uint8_t>;
using ZEB::AsBytes;
using ZEB::AsText;

// Derives, checks and creates the keys of password-encrypted documents, keeping no state between
// calls: what they share is the CStandardEncryption passed in. Below revision 5 the file key is
// computed from the password and the entries with MD5 and RC4, and U shows whether it is right.
// From revision 5 a random file key is wrapped once under each password. SetPasswords fills the
// entries that the two checks read, and ComputeObjectKey turns the resulting file key into the key
// of one object. The padding's length is explicit because a scan for the end would stop at its
// first zero byte.
constexpr std::string_view kPadding(
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A",
    32);
constexpr int kFirstAes256Revision = 5;
constexpr size_t kMd5Size = ZEB::CHashMD5::kDigestSize;
constexpr int kMd5Rounds = 50;
constexpr int kRC4Rounds = 20;

constexpr size_t kMaxPasswordSize = 127;
constexpr size_t kHashSize = 32;
constexpr size_t kSaltSize = 8;
// Layout of U and O from revision 5: the hash at 0, the validation salt at 32, the key salt at 40,
// 48 bytes in all.
constexpr size_t kEntrySize = kHashSize + 2 * kSaltSize;
constexpr size_t kAes256KeySize = 32;
constexpr std::string_view kPermsMark = "adb";
constexpr std::string_view kAllBitsSet = "\xFF\xFF\xFF\xFF";

std::string LittleEndian(uint32_t value, size_t size) {
  ZEB::CByteWriter writer(ZEB::TByteOrder::LittleEndian);
  writer.WriteUInt(value, size);
  return std::string(AsText(writer.GetData()));
}

std::string RandomText(size_t size) {
  std::vector<uint8_t> bytes(size);
  GetRandomBytes(bytes);
  return std::string(AsText(bytes));
}

// What is made of a password is held in keys, which are overwritten when they end.
CKey Join(std::initializer_list<std::string_view> parts) {
  CKey bytes;
  for (const std::string_view part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

CKey ToKey(std::vector<uint8_t>&& bytes) {
  CKey key(bytes.begin(), bytes.end());
  // The plain vector would be freed with the secret still in it.
  ZEB::Wipe(bytes);
  return key;
}

// Revisions 2 to 4. The algorithms are numbered as in ISO 32000-1.

CKey Pad(std::string_view password) {
  // A 6-byte password gets the first 26 bytes of the padding, an empty one all 32, and one of 40
  // bytes loses its last 8. ComputeU also uses this to stretch a 16-byte result to 32.
  CKey padded = Join({password.substr(0, kPadding.size()), kPadding});
  padded.resize(kPadding.size());
  return padded;
}

CKey DeriveKey(const CStandardEncryption& encryption, Bytes seed) {
  // keyLength may come from a file. Zero becomes 1, and a negative value turns into a huge size_t
  // and becomes 16, so the reads below stay inside the digest.
  const size_t size = std::clamp<size_t>(encryption.keyLength, 1, kMd5Size);
  ZEB::CHashMD5::Digest digest = ZEB::CHashMD5::Of(seed);
  for (int round = 0; encryption.revision >= 3 && round < kMd5Rounds; ++round) {
    // Each round hashes just the bytes that the key will keep, so a 5-byte key and a 16-byte key
    // part ways from the first round.
    digest = ZEB::CHashMD5::Of(Bytes(digest).first(size));
  }
  CKey key(digest.begin(), digest.begin() + size);
  ZEB::WipeMemory(digest.data(), digest.size());
  return key;
}

// The rounds are keystreams that are XORed in, so their order does not matter and this also decrypts.
CKey ApplyRC4Rounds(const CStandardEncryption& encryption, const CKey& key, Bytes data) {
  CKey result(data.begin(), data.end());
  for (int round = 0; round < (encryption.revision >= 3 ? kRC4Rounds : 1); ++round) {
    CKey roundKey = key;
    // Round 0 leaves the key as it is, which makes the single round of revision 2 plain RC4.
    for (uint8_t& byte : roundKey) byte ^= round;
    CRC4(roundKey).Process(result, result);
  }
  return result;
}

// Algorithm 2.
CKey ComputeFileKey(const CStandardEncryption& encryption, std::string_view userPassword) {
  const bool marksMetadata = encryption.revision >= 4 && !encryption.encryptMetadata;
  // O is part of the seed, so it must be final before the file key is computed. The temporaries
  // viewed here live until Join has copied them.
  const CKey seed = Join({AsText(Pad(userPassword)), std::string_view(encryption.o).substr(0, kPadding.size()),
                          LittleEndian(encryption.p, 4), encryption.fileId, marksMetadata ? kAllBitsSet : ""});
  return DeriveKey(encryption, seed);
}

// Algorithms 4 and 5.
std::string ComputeU(const CStandardEncryption& encryption, const CKey& fileKey) {
  if (encryption.revision < 3) return std::string(AsText(ApplyRC4Rounds(encryption, fileKey, AsBytes(kPadding))));
  // The digest has 16 bytes, so the second half of U is filler from Pad and proves nothing.
  const auto digest = ZEB::CHashMD5::Of(AsBytes(std::string(kPadding) + encryption.fileId));
  return std::string(AsText(Pad(AsText(ApplyRC4Rounds(encryption, fileKey, digest)))));
}

// Algorithm 3 makes O of the padded user password, and algorithm 7 gets that back from O.
CKey ApplyOwnerKey(const CStandardEncryption& encryption, std::string_view ownerPassword, std::string_view data) {
  return ApplyRC4Rounds(encryption, DeriveKey(encryption, Pad(ownerPassword)),
                        AsBytes(data.substr(0, kPadding.size())));
}

// Revisions 5 and 6. The algorithms are numbered as in ISO 32000-2.

// Algorithm 2.B. `userEntry` is U for the owner password and empty for the user password.
CKey HashPassword(int revision, std::string_view password, std::string_view salt, std::string_view userEntry) {
  constexpr int kMinRounds = 64;
  constexpr int kRepetitions = 64;
  constexpr int kRoundBias = 32;
  constexpr ZEB::DigestAlgorithm kDigests[] = {ZEB::DigestAlgorithm::SHA256, ZEB::DigestAlgorithm::SHA384,
                                               ZEB::DigestAlgorithm::SHA512};
  const std::string_view prefix = password.substr(0, kMaxPasswordSize);
  CKey key = ToKey(ZEB::CHashSHA256().Hash(Join({prefix, salt, userEntry})));
  // Revision 5 skips the loop, and the plain SHA-256 is its result.
  for (int round = 1; revision > kFirstAes256Revision; ++round) {
    CKey repeated;
    // 64 copies make the length a multiple of the AES block whatever the password's length: 5
    // bytes and a 32-byte hash give 37 * 64 = 2368 bytes, or 148 blocks.
    for (int i = 0; i < kRepetitions; ++i) {
      const CKey part = Join({prefix, AsText(key), userEntry});
      repeated.insert(repeated.end(), part.begin(), part.end());
    }
    CAesBlock iv;
    // Every digest used here has at least 32 bytes, enough for the AES key and the IV after it.
    std::copy_n(key.begin() + kAesBlockSize, kAesBlockSize, iv.begin());
    const CKey encrypted =
        ToKey(ApplyAesCbc(CAesCbc::Direction::Encrypt, Bytes(key).first(kAesBlockSize), iv, repeated));
    // 256 leaves 1 when divided by 3, so the sum of the bytes has the same remainder as the 16
    // bytes read as one big-endian number. A sum of 1000 leaves 1 and picks SHA-384.
    const size_t sum = std::accumulate(encrypted.begin(), encrypted.begin() + kAesBlockSize, size_t{0});
    key = ToKey(ZEB::COpenSslHash(kDigests[sum % std::size(kDigests)]).Hash(encrypted));
    // Round 64 ends the loop if the last byte is at most 32. The limit grows by one each round, so
    // round 287 is the latest end, where even 255 passes.
    if (round >= kMinRounds && encrypted.back() <= round - kRoundBias) break;
  }
  // The last round may leave 48 or 64 bytes.
  key.resize(kHashSize);
  return key;
}

// Algorithms 2.A, 11 and 12. The hash proves the password, and so the key that it unwraps; Perms guards only P
// (algorithm 13), so a damaged Perms leaves the document readable, as other readers read it.
std::optional<CKey> UnwrapFileKey(const CStandardEncryption& encryption, std::string_view password,
                                  std::string_view entry, std::string_view wrappedKey, std::string_view userEntry) {
  // Short entries are refused first, as the salt offsets and the 32 wrapped bytes below rely on
  // these sizes.
  if (entry.size() < kEntrySize || wrappedKey.size() < kAes256KeySize) return std::nullopt;
  const auto hashWithSaltAt = [&](size_t offset) {
    return HashPassword(encryption.revision, password, entry.substr(offset, kSaltSize),
                        userEntry.substr(0, kEntrySize));
  };
  if (!entry.starts_with(AsText(hashWithSaltAt(kHashSize)))) return std::nullopt;
  CKey fileKey = ToKey(ApplyAesCbc(CAesCbc::Direction::Decrypt, hashWithSaltAt(kHashSize + kSaltSize), {},
                                   AsBytes(wrappedKey).first(kAes256KeySize)));
  return fileKey;
}

// Algorithms 8 and 9: U and UE, or O and OE.
std::pair<std::string, std::string> WrapFileKey(int revision, const CKey& fileKey, std::string_view password,
                                                std::string_view userEntry) {
  // New salts on each call keep the U and O entries different even when both passwords are the
  // same.
  const std::string validationSalt = RandomText(kSaltSize);
  const std::string keySalt = RandomText(kSaltSize);
  const CKey hash = HashPassword(revision, password, validationSalt, userEntry);
  const std::vector<uint8_t> wrapped =
      ApplyAesCbc(CAesCbc::Direction::Encrypt, HashPassword(revision, password, keySalt, userEntry), {}, fileKey);
  // UnwrapFileKey finds the parts by offset, so this order must not change.
  return {std::string(AsText(hash)) + validationSalt + keySalt, std::string(AsText(wrapped))};
}

// Algorithm 10.
std::string ComputePerms(const CStandardEncryption& encryption, const CKey& fileKey) {
  std::string block = LittleEndian(encryption.p, 4).append(kAllBitsSet);
  block.append(encryption.encryptMetadata ? "T" : "F").append(kPermsMark);
  // 4 bytes of P, 4 set bytes, the flag and the 3-byte mark make 12; 4 random bytes fill the
  // block.
  block += RandomText(kAesBlockSize - block.size());
  return std::string(AsText(ApplyAesCbc(CAesCbc::Direction::Encrypt, fileKey, {}, AsBytes(block))));
}

}  // namespace

std::optional<CKey> CheckUserPassword(const CStandardEncryption& encryption, std::string_view password,
                                      TRevision2Check check) {
  if (encryption.revision >= kFirstAes256Revision) {
    return UnwrapFileKey(encryption, password, encryption.u, encryption.ue, {});
  }
  CKey fileKey = ComputeFileKey(encryption, password);
  const std::string u = ComputeU(encryption, fileKey);
  const bool comparesAll = encryption.revision < 3 && check == TRevision2Check::All32Bytes;
  // A stored U shorter than the compared part fails the check as well.
  if (!encryption.u.starts_with(std::string_view(u).substr(0, comparesAll ? u.size() : kMd5Size))) return std::nullopt;
  return fileKey;
}

std::optional<CKey> CheckOwnerPassword(const CStandardEncryption& encryption, std::string_view password,
                                       TRevision2Check check) {
  if (encryption.revision >= kFirstAes256Revision) {
    // U goes into the owner hash, so changing U also invalidates the owner password.
    return UnwrapFileKey(encryption, password, encryption.o, encryption.oe, encryption.u);
  }
  // The result is already padded to 32 bytes, so Pad leaves it unchanged. A wrong owner password
  // yields other bytes, which the check against U turns down.
  return CheckUserPassword(encryption, AsText(ApplyOwnerKey(encryption, password, encryption.o)), check);
}

CKey SetPasswords(CStandardEncryption& encryption, std::string_view userPassword, std::string_view ownerPassword) {
  if (encryption.revision < kFirstAes256Revision) {
    // O, file key, U: each step needs the one before. P, fileId, keyLength and encryptMetadata
    // must be set by the caller beforehand, since they shape the key.
    encryption.o = std::string(AsText(ApplyOwnerKey(encryption, ownerPassword, AsText(Pad(userPassword)))));
    CKey fileKey = ComputeFileKey(encryption, userPassword);
    encryption.u = ComputeU(encryption, fileKey);
    return fileKey;
  }
  CKey fileKey(kAes256KeySize);
  GetRandomBytes(fileKey);
  std::tie(encryption.u, encryption.ue) = WrapFileKey(encryption.revision, fileKey, userPassword, {});
  // U must be complete by now, because the hash for O includes it.
  std::tie(encryption.o, encryption.oe) = WrapFileKey(encryption.revision, fileKey, ownerPassword, encryption.u);
  encryption.perms = ComputePerms(encryption, fileKey);
  return fileKey;
}

// ISO 32000-1, algorithm 1.
CKey ComputeObjectKey(CryptMethod method, std::span<const uint8_t> fileKey, uint32_t number, uint32_t generation) {
  // AESV3 uses the file key for every object, whatever its number and generation.
  if (method == CryptMethod::AESV3) {
    CKey key(fileKey.begin(), fileKey.end());
    key.resize(kAes256KeySize);
    return key;
  }
  const CKey seed = Join({AsText(fileKey), LittleEndian(number, 3), LittleEndian(generation, 2),
                          method == CryptMethod::AESV2 ? "sAlT" : ""});
  // The 5 stands for the number and generation bytes in the seed: a 5-byte file key gives a
  // 10-byte RC4 key, and one of 11 bytes or more gives 16.
  const size_t size = method == CryptMethod::RC4 ? std::min(fileKey.size() + 5, kMd5Size) : kMd5Size;
  auto digest = ZEB::CHashMD5::Of(seed);
  CKey key(digest.begin(), digest.begin() + size);
  ZEB::WipeMemory(digest.data(), digest.size());
  return key;
}

}  // namespace PDF
