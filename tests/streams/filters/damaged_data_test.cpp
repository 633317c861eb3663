// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "streams/filters/ascii85.h"
#include "streams/filters/ascii_hex.h"
#include "streams/filters/base64.h"
#include "streams/filters/ccitt_fax.h"
#include "streams/filters/dct.h"
#include "streams/filters/flate.h"
#include "streams/filters/lzw.h"
#include "streams/filters/run_length.h"
#include "streams/test_streams.h"

namespace ZEB {
namespace {

using namespace Support;

// Whatever the data, a decoder ends, and gives the same bytes however it is read.
template <typename Encoder, typename Decoder, typename... Parameters>
void ExpectRobustDecoding(const Parameters&... parameters) {
  constexpr size_t kLimit = 100000;
  const std::string intact = Encode<Encoder>(MixedData(3000), parameters...);
  // The generator keeps its default seed, so each run does the same damage and the round named in
  // a failure can be repeated.
  std::mt19937 random;
  for (int round = 0; round < 300; ++round) {
    std::string damaged = intact;
    // Rounds overwrite 0 to 7 bytes, before the cut below, which may leave nothing to index. Round
    // 8 is only cut, round 5 only overwritten, round 12 gets four bytes and a cut.
    for (int i = 0; i < round % 8; ++i) damaged[random() % damaged.size()] = static_cast<char>(random());
    if (round % 4 == 0) damaged.resize(random() % damaged.size());

    const std::string whole = Take(MakeObject<Decoder>(StreamOf(damaged), parameters...), kLimit);
    const auto decoder = MakeObject<Decoder>(StreamOf(damaged), parameters...);
    std::string pieces;
    // An empty piece ends the loop. As 50 divides the limit, a decoder with endless output stops
    // at the same 100000 bytes as the single read.
    for (std::string piece; pieces.size() < kLimit && !(piece = Take(decoder, 50)).empty();) pieces += piece;
    ASSERT_TRUE(pieces == whole) << typeid(Decoder).name() << " in round " << round;
  }
}

TEST(DamagedData, NoDecoderTrips) {
  ExpectRobustDecoding<CFlateEncodeFilter, CFlateDecodeFilter>();
  ExpectRobustDecoding<CLZWEncodeFilter, CLZWDecodeFilter>();
  ExpectRobustDecoding<CASCIIHexEncodeFilter, CASCIIHexDecodeFilter>();
  ExpectRobustDecoding<CASCII85EncodeFilter, CASCII85DecodeFilter>();
  ExpectRobustDecoding<CBase64EncodeFilter, CBase64DecodeFilter>();
  ExpectRobustDecoding<CRunLengthEncodeFilter, CRunLengthDecodeFilter>();
  // Negative, zero and positive k select two-dimensional, one-dimensional and mixed coding. Rows
  // of 77 pixels end inside a byte and take 10, so the data make 300 rows.
  for (const int k : {-1, 0, 3}) {
    ExpectRobustDecoding<CCCITTFaxEncodeFilter, CCCITTFaxDecodeFilter>(
        CCCITTFaxParameters{.k = k, .columns = 77, .endOfLine = true});
  }
  // 50 x 20 x 3 is exactly the 3000 bytes encoded.
  ExpectRobustDecoding<CDCTEncodeFilter, CDCTDecodeFilter>(
      CDCTParameters{.width = 50, .height = 20, .components = 3, .colorSpace = JpegColorSpace::RGB});
}

}  // namespace
}  // namespace ZEB
