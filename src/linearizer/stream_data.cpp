// SPDX-License-Identifier: Apache-2.0
#include "linearizer/stream_data.h"

#include <zlib.h>

#include <array>
#include <span>

#include "base/ascii.h"
#include "base/bytes.h"
#include "base/checked_size.h"
#include "base/scoped_value.h"
#include "streams/filters/ascii85.h"
#include "streams/filters/ascii_hex.h"
#include "streams/filters/lzw.h"
#include "streams/filters/prediction.h"
#include "streams/memory_stream.h"

namespace PDL::PDStream {
namespace {

// Far more than the objects or cross-references of one stream can need.
constexpr size_t kMaxDecodedSize = size_t{512} << 20;

// Runs the data through one of the library's filters, handing `args` to its constructor. What was
// decoded before the filter stopped is kept, and a filter that is not valid gives an empty result.
template <class Filter, class... Args>
PDString ReadThrough(std::string_view data, const Args&... args) {
  const auto filter = ZEB::MakeObject<Filter>(ZEB::MakeObject<ZEB::CMemoryStream>(data), args...);
  PDString decoded;
  std::array<uint8_t, ZEB::kDefaultBlockSize> block;
  while (const size_t count = filter->IsValid() ? filter->ReadBlock(block) : 0) {
    decoded += ZEB::AsText(std::span(block).first(count));
    // Data above the limit is given up as a whole, not cut. Testing after each block keeps the
    // excess to one block at most.
    if (decoded.size() > kMaxDecodedSize) return {};
  }
  return decoded;
}

// Unlike the library's Flate filter this does not try to get past damage: half an object stream is of no use.
PDString Inflate(std::string_view data) {
  z_stream state{};
  if (inflateInit(&state) != Z_OK) return {};
  // Frees zlib's state on each way out from here on.
  const ZEB::CScopeExit end([&] { inflateEnd(&state); });
  // zlib declares its input without const but only reads it.
  state.next_in = const_cast<Bytef*>(ZEB::AsBytes(data).data());
  state.avail_in = static_cast<uInt>(data.size());

  PDString decoded;
  std::array<uint8_t, ZEB::kDefaultBlockSize> block;
  int status = Z_OK;
  while (status == Z_OK && decoded.size() <= kMaxDecodedSize) {
    state.next_out = block.data();
    state.avail_out = block.size();
    status = inflate(&state, Z_SYNC_FLUSH);
    // What inflate left free in the block is subtracted, so only the bytes of this round are
    // added.
    decoded += ZEB::AsText(std::span(block).first(block.size() - state.avail_out));
  }
  // Z_BUF_ERROR means that the input ran out before its end mark; what came out until then is
  // kept. Damage gives nothing, and neither does the size limit, which leaves the loop with Z_OK.
  return status == Z_STREAM_END || status == Z_BUF_ERROR ? decoded : PDString();
}

PDString DecodeAscii85(std::string_view data) {
  size_t end = 0;
  for (size_t digits = 0; end < data.size(); ++end) {
    const auto c = static_cast<uint8_t>(data[end]);
    const bool isDigit = c >= '!' && c <= 'u';
    // A "z" stands for a whole group and is accepted only between groups: after five digits it
    // goes on, after two it ends the data. The "~" of the end mark lies above "u" and stops here
    // as well.
    if (!isDigit && c > ' ' && !(c == 'z' && digits % 5 == 0)) break;
    digits += isDigit;
  }
  // The end mark is always added anew, so data that lacks one is decoded the same way.
  return ReadThrough<ZEB::CASCII85DecodeFilter>(PDString(data.substr(0, end)) + "~>");
}

PDString DecodeAsciiHex(std::string_view data) {
  // The white space of ISO 32000-1, Table 1, NUL among it.
  constexpr std::string_view kDigitsAndSpace("0123456789abcdefABCDEF \t\r\n\f\0", 28);
  // If no other character is found, `end` is npos and substr takes all the data.
  const size_t end = data.find_first_not_of(kDigitsAndSpace);
  return ReadThrough<ZEB::CASCIIHexDecodeFilter>(PDString(data.substr(0, end)) + '>');
}

std::optional<PDString> ApplyFilter(std::string_view data, std::string_view name) {
  if (name == "/ASCII85Decode" || name == "/A85") return DecodeAscii85(data);
  if (name == "/ASCIIHexDecode") return DecodeAsciiHex(data);
  if (name == "/LZWDecode") return ReadThrough<ZEB::CLZWDecodeFilter>(data);
  // Any beginning of the name will do, such as "/Fl". An empty name would pass as one too and is
  // ruled out first.
  if (!name.empty() && std::string_view("/FlateDecode").starts_with(name)) return Inflate(data);
  PDPrintf("cannot decode %s\n", name);
  // Nothing means an unknown filter, whereas data that could not be decoded comes back as an empty
  // string.
  return std::nullopt;
}

}  // namespace

std::optional<PDString> Decode(PDString data, const PDValue& filters) {
  if (!filters || filters.IsToken("null")) return data;
  // The filters apply in the order of the array, each to the result of the one before. An empty
  // array leaves the data as it is.
  for (const PDValue& filter :
       filters.Is(PDValue::TType::Array) ? std::span(filters.elements) : std::span(&filters, 1)) {
    std::optional<PDString> decoded = ApplyFilter(data, filter.text);
    if (!decoded) return std::nullopt;
    data = std::move(*decoded);
  }
  return data;
}

PDString UndoPredictor(PDString data, const PDValue& parameters) {
  // With several filters, the parameters of the last one count.
  const PDValue& last = parameters.elements.empty() ? parameters : parameters.elements.back();
  // At least one column keeps the row size above zero for the division below.
  const ZEB::CPredictionParameters prediction{.predictor = last["/Predictor"].GetInt(),
                                              .columns = std::max(last["/Columns"].GetInt(), 1)};
  if (prediction.predictor <= 1) return data;
  constexpr int32_t kFirstPngPredictor = 10;
  const size_t rowSize = size_t{prediction.predictor >= kFirstPngPredictor} + prediction.columns;
  // Drops an incomplete last row. With predictor 12 and 4 columns a row has 5 bytes, the first
  // being its PNG filter type, so 23 bytes are cut to 20.
  data.resize(data.size() - data.size() % rowSize);
  return ReadThrough<ZEB::CPredictionDecodeFilter>(data, prediction);
}

PDString Compress(std::string_view data) {
  constexpr size_t kHeadroom = 1000;
  PDString compressed(data.size() + kHeadroom, '\0');
  // Holds the room available before the call and the compressed length after it.
  uLongf size = compressed.size();
  const int status =
      compress(reinterpret_cast<Bytef*>(compressed.data()), &size, ZEB::AsBytes(data).data(), data.size());
  // Running out of room is no error: the data is then written as it is.
  if (status != Z_OK && status != Z_BUF_ERROR) PDPrintf("deflate error\n");
  if (status != Z_OK) return {};
  compressed.resize(size);
  // The line feed is not part of the Flate data, but it counts in the size of the result.
  return compressed + '\n';
}

}  // namespace PDL::PDStream
