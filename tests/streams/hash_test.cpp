// SPDX-License-Identifier: Apache-2.0
#include "streams/hash.h"

#include <gmock/gmock.h>

#include <array>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "streams/md5_sha1.h"
#include "streams/test_streams.h"
#include "streams/uuid.h"
#include "support/command.h"
#include "support/files.h"

namespace ZEB {
namespace {

using namespace Support;

template <typename Hash>
void ExpectDigestsOf(const std::string& name) {
  const std::string data = MixedData(20000);
  const std::string expected = OutputOf("openssl " + name + " -binary", data);
  EXPECT_EQ(Text(Hash::Of(Bytes(data))), expected);

  Hash hash;
  const auto stream = StreamOf(data);
  EXPECT_TRUE(hash.Update(stream, 65));
  hash.Update(data.substr(65));
  EXPECT_EQ(Text(hash.Final()), expected);
  EXPECT_EQ(Text(hash.HashStream(stream).value()), expected);
  EXPECT_EQ(Text(hash.Hash({})), OutputOf("openssl " + name + " -binary"));
  EXPECT_FALSE(hash.HashStream(PipeOf(data, {.canReset = true, .failsAtEnd = true})));
}

// Updates in pieces that end around the block boundaries and the place of the length give the digest of one update.
TEST(Hash, UpdatesInPiecesAgreeWithOneUpdate) {
  for (const size_t size : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 200}) {
    const std::string data = MixedData(size);
    for (const size_t split : {size_t{1}, size_t{55}, size_t{56}, size_t{63}, size_t{64}, size_t{65}}) {
      CHashMD5 md5;
      CHashSHA1 sha1;
      for (size_t at = 0; at < size; at += split) {
        md5.Update(data.substr(at, split));
        sha1.Update(data.substr(at, split));
      }
      EXPECT_EQ(md5.Final(), CHashMD5::Of(Bytes(data))) << size << " by " << split;
      EXPECT_EQ(sha1.Final(), CHashSHA1::Of(Bytes(data))) << size << " by " << split;
    }
    EXPECT_EQ(Text(CHashMD5::Of(Bytes(data))), OutputOf("openssl md5 -binary", data)) << size;
    EXPECT_EQ(Text(CHashSHA1::Of(Bytes(data))), OutputOf("openssl sha1 -binary", data)) << size;
  }
}

// The processor's SHA instructions, where it has them, transform every block as the arithmetic of the standard does.
TEST(Hash, Sha1TransformsAgreeOnEveryBlock) {
  std::mt19937 random(7);
  for (int round = 0; round < 500; ++round) {
    std::array<uint32_t, TSha1Algorithm::kWordCount> state;
    TDigestBlock block;
    for (uint32_t& word : state) word = random();
    for (uint8_t& byte : block) byte = static_cast<uint8_t>(random());
    std::array<uint32_t, TSha1Algorithm::kWordCount> byInstructions = state;
    std::array<uint32_t, TSha1Algorithm::kWordCount> byArithmetic = state;
    TSha1Algorithm::TransformByArithmetic(byArithmetic, block);
    if (TSha1Algorithm::TransformByInstructions(byInstructions, block)) {
      ASSERT_EQ(byInstructions, byArithmetic) << round;
    } else {
      ASSERT_EQ(byInstructions, state) << round;
    }
    ASSERT_NE(byArithmetic, state) << round;
  }
}

// A processor that the system reports with the SHA instructions gets them, so that the comparison above is not of
// the arithmetic with itself, and one that it reports without them is never given them.
TEST(Hash, Sha1TakesTheInstructionsWhereTheSystemReportsThem) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  bool reported = false;
  while (std::getline(cpuinfo, line) && !reported) {
    reported = line.starts_with("flags") && (line + ' ').find(" sha_ni ") != std::string::npos;
  }
  std::array<uint32_t, TSha1Algorithm::kWordCount> state = TSha1Algorithm::kStart;
  EXPECT_EQ(TSha1Algorithm::TransformByInstructions(state, TDigestBlock{}), reported);
}

std::string HexOf(std::span<const uint8_t> digest) {
  std::string hex;
  for (const uint8_t byte : digest) {
    hex += "0123456789abcdef"[byte >> 4];
    hex += "0123456789abcdef"[byte & 15];
  }
  return hex;
}

// The digests of each piece size from 1 to the largest piece, fed in turn, and of the data in one update.
template <typename Hash>
std::set<std::string> DigestsInPieces(const std::string& data, size_t largestPiece) {
  std::set<std::string> digests = {HexOf(Hash::Of(Bytes(data)))};
  for (size_t piece = 1; piece <= largestPiece; ++piece) {
    Hash hash;
    for (size_t at = 0; at < data.size(); at += piece) hash.Update(std::string_view(data).substr(at, piece));
    digests.insert(HexOf(hash.Final()));
  }
  return digests;
}

// The test vectors of RFC 1321 and FIPS 180, those that end around the 55th, 56th and 64th byte of a block among them,
// fed in pieces of every size up to a block and more.
TEST(Hash, GivesTheDigestsOfTheStandardsTestVectors) {
  const struct {
    std::string data;
    const char* md5;
    const char* sha1;
  } kVectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"a", "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b", "32d10c7b8cf96570ca04ce37f2a19d84240d3a89"},
      // 56 bytes: the length no longer fits the first block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      // 62 bytes.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f",
       "761c457bf73b14d27e9e9265c46f4b4dda11f940"},
      // 80 bytes.
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
  };
  for (const auto& vector : kVectors) {
    EXPECT_THAT(DigestsInPieces<CHashMD5>(vector.data, 130), testing::ElementsAre(vector.md5)) << vector.data;
    EXPECT_THAT(DigestsInPieces<CHashSHA1>(vector.data, 130), testing::ElementsAre(vector.sha1)) << vector.data;
  }
  const std::string million(1000000, 'a');
  EXPECT_THAT(DigestsInPieces<CHashMD5>(million, 3), testing::ElementsAre("7707d6ae4e027c70eea2a935c2296f21"));
  EXPECT_THAT(DigestsInPieces<CHashSHA1>(million, 3), testing::ElementsAre("34aa973cd4c4daa4f61eeb2bdbad27316534016f"));
}

// Random data of every length up to three blocks, fed in pieces of every size, against OpenSSL's digests of the same.
TEST(Hash, AgreesWithOpenSslOnRandomDataOfEveryLength) {
  std::mt19937 random(26);
  const CTempDir folder;
  std::string files;
  std::vector<std::string> inputs;
  for (size_t size = 0; size <= 3 * 64 + 1; ++size) {
    std::string data(size, '\0');
    for (char& byte : data) byte = static_cast<char>(random());
    files += ' ' + folder.Write(std::to_string(size), data);
    inputs.push_back(std::move(data));
  }
  for (const auto& [name, ours] :
       {std::pair{"md5", &DigestsInPieces<CHashMD5>}, std::pair{"sha1", &DigestsInPieces<CHashSHA1>}}) {
    std::istringstream theirs(OutputOf(std::string("openssl dgst -") + name + " -r" + files));
    for (const std::string& data : inputs) {
      std::string digest;
      std::getline(theirs, digest);
      EXPECT_THAT(ours(data, 65), testing::ElementsAre(digest.substr(0, digest.find(' ')))) << name << data.size();
    }
  }
}

TEST(Hash, AgreesWithTheCommandLine) {
  ExpectDigestsOf<CHashMD5>("md5");
  ExpectDigestsOf<CHashSHA1>("sha1");
  ExpectDigestsOf<CHashSHA256>("sha256");
  ExpectDigestsOf<CHashSHA384>("sha384");
  ExpectDigestsOf<CHashSHA512>("sha512");
}

TEST(Uuid, IsRandomAndWellFormed) {
  EXPECT_THAT(WideToAnsi(CreateUuidString()),
              testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
  EXPECT_NE(CreateUuidString(), CreateUuidString());
}

}  // namespace
}  // namespace ZEB
