// SPDX-License-Identifier: Apache-2.0
// The first byte picks a decoder, the next three its parameters; the rest is the encoded data.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/byte_reader.h"
#include "streams/charset_reader.h"
#include "streams/filters/ascii85.h"
#include "streams/filters/ascii_hex.h"
#include "streams/filters/base64.h"
#include "streams/filters/ccitt_fax.h"
#include "streams/filters/dct.h"
#include "streams/filters/flate.h"
#include "streams/filters/lzw.h"
#include "streams/filters/prediction.h"
#include "streams/filters/run_length.h"
#include "streams/memory_stream.h"

namespace {

using namespace ZEB;

// Decodes the input with one filter, or with the text converter, and does so twice. MakeDecoder
// takes four bytes off the front and wraps the rest in the chosen decoder; the entry function then
// copies its output, resets it and copies again, which also tests a restart after a read that
// stopped at this limit.
constexpr int64_t kMaxOutput = 1 << 20;

// Count is not a decoder but the number of them, 10, by which the first byte is reduced: 13 gives
// 3, which is Ascii85. A new decoder goes before Count and needs a case in MakeDecoder, or it is
// treated as Text.
enum class Decoder { Flate, Lzw, AsciiHex, Ascii85, Base64, RunLength, Prediction, Fax, Dct, Text, Count };

// The top value of a parameter stands for the largest count, as a few bytes of a file can claim.
int32_t Claimed(int32_t value, int32_t top) { return value == top ? INT32_MAX : value; }

// All four leading bytes are read before the switch, even for decoders that use none of them, so
// the encoded data starts at the same offset for every decoder.
CStreamPtr MakeDecoder(CByteReader input) {
  const auto decoder = static_cast<Decoder>(input.ReadUInt8() % static_cast<int>(Decoder::Count));
  const int32_t mode = input.ReadInt8();  // NOLINT(bugprone-signed-char-misuse): modes may be negative
  const int32_t columns = input.ReadUInt8();
  const int32_t options = input.ReadUInt8();
  const auto has = [options](int bit) { return (options >> bit & 1) != 0; };
  const CStreamPtr source = MakeObject<CMemoryStream>(input.GetRest());
  switch (decoder) {
    case Decoder::Flate:
      return MakeObject<CFlateDecodeFilter>(source);
    case Decoder::Lzw:
      // The code size runs from 8 down to 1, as options % 8 goes from 0 to 7.
      return MakeObject<CLZWDecodeFilter>(source, CLZWParameters{.earlyChange = mode, .codeSize = 8 - options % 8});
    case Decoder::AsciiHex:
      return MakeObject<CASCIIHexDecodeFilter>(source);
    case Decoder::Ascii85:
      return MakeObject<CASCII85DecodeFilter>(source);
    case Decoder::Base64:
      return MakeObject<CBase64DecodeFilter>(source);
    case Decoder::RunLength:
      return MakeObject<CRunLengthDecodeFilter>(source);
    case Decoder::Prediction:
      // The options byte is split into its top three bits and its low five. For example, 232 gives
      // 7 and 8, and the 7 then becomes INT32_MAX through Claimed, as a columns byte of 255 does.
      return MakeObject<CPredictionDecodeFilter>(
          source, CPredictionParameters{mode, Claimed(options / 32, 7), Claimed(columns, 255), options % 32});
    case Decoder::Fax:
      // The signed mode byte is scaled to -1280 to 1270, and the low six bits of options become
      // the six flags.
      return MakeObject<CCCITTFaxDecodeFilter>(
          source, CCCITTFaxParameters{mode * 10, columns, 0, 0, has(0), has(1), has(2), has(3), has(4), has(5)});
    case Decoder::Dct:
      return MakeObject<CDCTDecodeFilter>(source, CDCTParameters{.colorTransform = mode});
    default:
      return ConvertText(source, kUtf16BEEncoding, {}, kSystemEncoding);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CStreamPtr decoder = MakeDecoder(CByteReader({data, size}));
  CMemoryStream output;
  if (output.CopyFrom(decoder, kMaxOutput) && decoder->Reset()) output.CopyFrom(decoder, kMaxOutput);
  return 0;
}
