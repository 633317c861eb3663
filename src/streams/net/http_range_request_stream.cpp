// SPDX-License-Identifier: Apache-2.0
#include "streams/net/http_range_request_stream.h"

#include <algorithm>
#include <charconv>

#include "base/tls_error.h"
#include "base/trace.h"

namespace ZEB {
namespace {

constexpr char kComponent[] = "HTTP";
constexpr uint32_t kPartialContent = 206;

// Removes the prefix and the number that follows it.
bool TakeNumber(std::string_view& text, std::string_view prefix, int64_t& number) {
  if (!text.starts_with(prefix)) return false;
  const auto [end, error] = std::from_chars(text.data() + prefix.size(), text.data() + text.size(), number);
  text.remove_prefix(end - text.data());
  return error == std::errc();
}

}  // namespace

CHttpRangeRequestStream::CHttpRangeRequestStream(CHttpClient client, CUri target, int64_t length, CStreamPtr cache,
                                                 int64_t blockSize, CHttpHeaders extraHeaders)
    : CFilter(std::move(cache)),
      m_client(std::move(client)),
      m_target(std::move(target)),
      m_extraHeaders(std::move(extraHeaders)),
      m_blockSize(blockSize) {
  m_length = length;
}

size_t CHttpRangeRequestStream::ReadSome(std::span<uint8_t> buffer) {
  if (m_position >= m_length || buffer.empty()) return 0;
  const int64_t block = m_position / m_blockSize;
  if ((!m_loaded.contains(block) && !Load(block)) || !m_stream->Seek(m_position)) return kReadFailed;
  const int64_t available = std::min(m_blockSize - m_position % m_blockSize, m_length - m_position);
  const size_t count = m_stream->ReadSome(buffer.first(std::min<size_t>(buffer.size(), available)));
  return count == kReadFailed ? count : AdvancePosition(count);
}

size_t CHttpRangeRequestStream::Write(std::span<const uint8_t>) {
  TraceError(kComponent, "Writing to input stream.");
  return 0;
}

bool CHttpRangeRequestStream::Load(int64_t block) {
  const int64_t first = block * m_blockSize;
  CHttpRequest request(THttpMethod::Get, m_target);
  request.headers = m_extraHeaders;
  // The last block may ask for more than there is, which the server cuts (RFC 7233, 2.1).
  request.headers.SetHeader("Range", FormatA("bytes=%lld-%lld", first, first + m_blockSize - 1));

  CHttpResponse response;
  if (!m_client.SendRequest(std::move(request), response)) return false;
  if (!Store(response)) {
    m_client.Close(CHttpClient::TClosing::Abrupt);
    return false;
  }
  // The answer was sound, only not the one asked for: no error is left for it.
  if (!m_loaded.contains(block)) {
    TraceError(kComponent, "Requested range %d was not loaded.", block);
    return false;
  }
  TraceDebug(kComponent, "Ranges loaded: %d/%d", m_loaded.size(), CountBlocks());
  if (std::ssize(m_loaded) == CountBlocks()) m_client.Close(CHttpClient::TClosing::Graceful);
  return true;
}

bool CHttpRangeRequestStream::Store(const CHttpResponse& response) {
  if (response.status != kPartialContent) {
    TraceError(kComponent, "Unexpected HTTP status %d as response to range request.", response.status);
    CTLSError::Set(MakeHttpStatusError(m_target, response.status));
    return false;
  }
  std::optional<std::string_view> range = response.headers.GetHeader("Content-Range");
  if (!range) return FailHttpMessage("Missing Content-Range header field in response to range request.");
  int64_t first = 0, last = 0, total = 0;
  if (!TakeNumber(*range, "bytes ", first) || !TakeNumber(*range, "-", last) || !TakeNumber(*range, "/", total)) {
    return FailHttpMessage("Content-Range header value has invalid format in response to range request.");
  }
  if (first < 0 || first > last || last >= total || total != m_length) {
    return FailHttpMessage("Content-Range header value has contains an invalid range.");
  }

  const int64_t end = last + 1;
  uint8_t excess = 0;
  if (!m_stream->Seek(first) || !m_stream->CopyFrom(response.body, end - first)) return false;
  if (m_stream->Tell() != end || response.body->ReadSome({&excess, 1}) != 0) {
    CTLSError::SetCode(ZEB_E_STREAM_LENGTH);
    return false;
  }
  const int64_t endBlock = end == m_length ? CountBlocks() : end / m_blockSize;
  for (int64_t block = first / m_blockSize + (first % m_blockSize != 0); block < endBlock; ++block)
    m_loaded.insert(block);
  return true;
}

}  // namespace ZEB
