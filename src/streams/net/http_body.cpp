// SPDX-License-Identifier: Apache-2.0
#include "streams/net/http_body.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/bytes.h"
#include "base/tls_error.h"
#include "base/trace.h"

namespace ZEB {
namespace {

// Delimits message bodies on a connection, by a known length or by chunks, which it decodes and
// encodes. Both readers go through ReadPromised, which turns an end of the source before the
// promised bytes into a failure. The decoder reads a size line only when no bytes of the current
// chunk remain; the encoder gathers 8192 bytes into a chunk before sending it.
constexpr size_t kChunkSize = 8192;

size_t ReadPromised(IByteStream& source, std::span<uint8_t> buffer, uint64_t promised) {
  // These cases rightly read nothing and must return first, since a zero from the source counts as
  // a body cut short.
  if (promised == 0 || buffer.empty()) return 0;
  const size_t count = source.ReadSome(buffer.first(std::min<uint64_t>(buffer.size(), promised)));
  return count == 0 ? FailRead(ZEB_E_STREAM_LENGTH) : count;
}

}  // namespace

size_t CHttpBodyFilter::ReadSome(std::span<uint8_t> buffer) {
  const size_t count = ReadPromised(*m_stream, buffer, m_length - m_position);
  return count == kReadFailed ? count : AdvancePosition(count);
}

bool CChunkedDecodeFilter::BeginChunk() {
  const std::optional<std::string> line = m_input->ReadLine();
  if (!line) return false;
  // Parsing stops at the first character that is no hexadecimal digit, so "1a;x=y" gives 26 and
  // the extension is ignored.
  if (std::from_chars(line->data(), line->data() + line->size(), m_remaining, 16).ec != std::errc()) {
    TraceError("HTTP Chunk Decoder", "Invalid chunk.");
    CTLSError::SetCode(ZEB_E_HTTPCHUNKED);
    return false;
  }
  if (m_remaining > 0) return true;

  // The trailer fields are passed over.
  while (!m_endOfData) {
    const std::optional<std::string> trailer = m_input->ReadLine();
    if (!trailer) return false;
    m_endOfData = trailer->empty();
  }
  return true;
}

size_t CChunkedDecodeFilter::ReadSome(std::span<uint8_t> buffer) {
  if (m_remaining == 0 && !m_endOfData && !BeginChunk()) return kReadFailed;
  const size_t count = ReadPromised(*m_input, buffer, m_remaining);
  if (count == kReadFailed || count == 0) return count;
  m_remaining -= count;
  // The line end behind a chunk's data is consumed along with its last byte, so that BeginChunk
  // finds the next size line.
  return m_remaining == 0 && !m_input->ReadLine() ? kReadFailed : AdvancePosition(count);
}

CChunkedDecodeFilter::~CChunkedDecodeFilter() {
  if (!m_endOfData && m_input->HasUnreadBytes()) TraceError("HTTP Chunk Decoder", "Data left on stream close.\n");
}

bool CChunkedDecodeFilter::SkipToEnd() {
  std::array<uint8_t, kDefaultBlockSize> block;
  while (OnRead(block) > 0) continue;
  // OnRead returns zero for a failure too; only m_endOfData shows that the last chunk and its
  // trailer were read.
  return m_endOfData;
}

size_t CChunkedEncodeFilter::Write(std::span<const uint8_t> data) {
  if (!CanWrite()) return 0;
  for (std::string_view rest = AsText(data); !rest.empty();) {
    const std::string_view piece = rest.substr(0, kChunkSize - m_chunk.size());
    m_chunk += piece;
    rest.remove_prefix(piece.size());
    if (m_chunk.size() == kChunkSize && !WriteChunk()) return 0;
  }
  return AdvancePosition(data.size());
}

bool CChunkedEncodeFilter::WriteChunk() {
  const std::string chunk = FormatHex64(m_chunk.size()) + "\r\n" + m_chunk + "\r\n";
  m_chunk.clear();
  return m_stream->WriteAll(AsBytes(chunk));
}

}  // namespace ZEB
