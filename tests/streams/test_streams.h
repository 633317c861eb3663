// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "streams/memory_stream.h"
#include "support/files.h"

namespace Support {

// Gives stream tests their sources and turns what a stream holds or yields into strings to
// compare. StreamOf makes a memory stream, which can be source or target; PipeOf makes a source
// that refuses to seek, skip or be written, and whose options shape its reads. Take and Drain move
// the position of the stream, so a second call goes on where the first one stopped.
inline ZEB::CObjectPtr<ZEB::CMemoryStream> StreamOf(std::string_view data = {}) {
  return ZEB::MakeObject<ZEB::CMemoryStream>(data);
}

inline std::string ContentOf(const ZEB::CObjectPtr<ZEB::CMemoryStream>& stream) { return Text(stream->GetBytes()); }

inline std::string Take(const ZEB::CStreamPtr& stream, size_t count) {
  std::vector<uint8_t> buffer(count);
  // At the end fewer than `count` bytes come; only those are returned, not the zeros left in the
  // buffer.
  return Text(std::span(buffer).first(stream->ReadBlock(buffer)));
}

// All that is left, read in pieces of this size.
inline std::string Drain(const ZEB::CStreamPtr& stream, size_t pieceSize = 4096) {
  std::string data;
  std::vector<uint8_t> piece(pieceSize);
  while (const size_t count = stream->OnRead(piece)) data += Text(std::span(piece).first(count));
  return data;
}

// What an encoder, made over a fresh target, leaves there once it is released.
template <typename Encoder, typename... Args>
std::string Encode(std::string_view data, const Args&... args) {
  const auto target = StreamOf();
  // The encoder is a temporary, destroyed at the end of this statement, so what it writes on
  // release is in the target before ContentOf looks.
  const bool written = ZEB::MakeObject<Encoder>(target, args...)->WriteAll(Bytes(data));
  return written ? ContentOf(target) : "(refused)";
}

// Repeatable data in which noise alternates with runs.
inline std::string MixedData(size_t size, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::string data;
  while (data.size() < size)
    data.append(random() % 16 == 0 ? random() % 200 : 1, static_cast<char>(random() % 7 * random()));
  // The last run may overshoot the size asked for.
  data.resize(size);
  return data;
}

// A forward-only source of unknown length, as a pipe or a network gives it.
class CPipeStream final : public ZEB::IByteStream {
 public:
  struct SOptions {
    size_t maxRead = SIZE_MAX;
    // Only reported by GetBlockSize; it does not limit a read, as maxRead does.
    size_t blockSize = ZEB::kDefaultBlockSize;
    bool canReset = false;
    bool failsAtEnd = false;
  };

  CPipeStream(std::string_view data, const SOptions& options) : m_data(data), m_options(options) {}

  bool IsValid() const override { return true; }
  int64_t GetLength() const override { return ZEB::kUnknownLength; }
  bool IsSeekable() const override { return false; }
  bool Reset() override {
    if (m_options.canReset) m_position = 0;
    return m_options.canReset;
  }
  bool Skip(int64_t) override { return false; }
  int64_t Tell() const override { return static_cast<int64_t>(m_position); }
  bool Seek(int64_t) override { return false; }
  size_t GetBlockSize() const override { return m_options.blockSize; }
  // Turns a failure into 0, which Drain takes for the end; ReadSome keeps the two apart.
  size_t OnRead(std::span<uint8_t> buffer) override { return ZEB::ZeroIfFailed(ReadSome(buffer)); }
  size_t ReadSome(std::span<uint8_t> buffer) override {
    // Never more than is left, so the position cannot pass the end and the subtraction cannot
    // wrap.
    const size_t count = std::min({buffer.size(), m_options.maxRead, m_data.size() - m_position});
    std::copy_n(m_data.data() + m_position, count, buffer.begin());
    m_position += count;
    // Data left are given first: "6162" arrives whole, and the read after it fails.
    return count == 0 && m_options.failsAtEnd ? ZEB::kReadFailed : count;
  }
  size_t Write(std::span<const uint8_t>) override { return 0; }

 private:
  std::string m_data;
  SOptions m_options;
  size_t m_position = 0;
};

inline ZEB::CStreamPtr PipeOf(std::string_view data, const CPipeStream::SOptions& options = {}) {
  return ZEB::MakeObject<CPipeStream>(data, options);
}

}  // namespace Support
