// SPDX-License-Identifier: Apache-2.0
#include "streams/hash.h"

#include <gmock/gmock.h>

#include "base/unicode.h"
#include "streams/test_streams.h"
#include "streams/uuid.h"
#include "support/command.h"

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
