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
