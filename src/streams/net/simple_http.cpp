// SPDX-License-Identifier: Apache-2.0
#include "streams/net/simple_http.h"

#include "base/bytes.h"
#include "streams/file_stream.h"
#include "streams/memory_stream.h"

namespace ZEB {
namespace {

// Carries out one HTTP exchange over a TCP connection, in the order Connect, SendRequest,
// ReadResponse. The three share the headers, which stay set between requests, and the connection.
// The answer's body is copied to memory or a temporary file, so that the caller gets a stream that
// starts at 0 and no longer depends on the connection.
constexpr uint16_t kHttpPort = 80;
constexpr size_t kMaxHeadLength = 1024;
constexpr int64_t kTempFileThreshold = 10 << 20;
constexpr uint32_t kServiceUnavailable = 503;

}  // namespace

CHTTP::CHTTP() { SetHeader("User-Agent", "Velmora(TM) Library"); }

bool CHTTP::Connect(const CUriAuthority& server, const std::optional<CUriAuthority>& proxy, int32_t timeout) {
  // Host names the server even when a proxy is the peer, and leaves out port 80.
  SetHeader("Host", CUriAuthority{server.host, server.port == kHttpPort ? 0 : server.port}.Compose());
  const CUriAuthority& peer = proxy ? *proxy : server;
  const std::optional<uint16_t> port = peer.GetTcpPort(kHttpPort);
  m_connection = port ? CTCPStream::Connect(peer.host, *port, timeout) : nullptr;
  return m_connection != nullptr;
}

bool CHTTP::SendRequest(std::string_view path, THttpMethod verb, std::span<const uint8_t> body) {
  if (verb == THttpMethod::Get) {
    // A length left by an earlier POST or PUT would announce a body that GET does not send.
    RemoveHeader("Content-Length");
    body = {};
  } else if ((verb == THttpMethod::Post || verb == THttpMethod::Put) && !body.empty()) {
    SetHeader("Content-Length", std::to_string(body.size()));
  } else {
    return false;
  }
  const std::string startLine =
      std::string(GetMethodName(verb)) + ' ' + std::string(path.empty() ? "/" : path) + " HTTP/1.1";
  const std::optional<CSecret<std::string>> head = m_headers.ComposeHead(startLine);
  if (!head || head->Get().size() > kMaxHeadLength || !m_connection) return false;
  std::string message;
  message.reserve(head->Get().size() + body.size());
  message.append(head->Get()).append(AsText(body));
  const CSecret<std::string> sent(std::move(message));
  return m_connection->WriteAll(AsBytes(sent.Get()));
}

CHTTP::CAnswer CHTTP::ReadResponse() {
  const auto input = MakeObject<CTCPInputStream>(m_connection);
  CHttpResponse response;
  // If at most two bytes were read, the server gave no answer, which is reported as 503.
  if (!response.ReadMessage(input, TWithBody::Yes)) return {input->Tell() <= 2 ? kServiceUnavailable : response.status};
  if (!response.body || response.body.Get() == input.Get() || response.body->GetLength() == 0) return {response.status};

  CStreamPtr copy = MakeObject<CMemoryStream>();
  // From 10,485,760 bytes on, or when the length is unknown, the copy goes to disk rather than
  // memory.
  if (response.body->GetLength() >= kTempFileThreshold || response.body->GetLength() == kUnknownLength)
    copy = MakeObject<CTempFileStream>();
  if (copy->CopyFrom(response.body) && copy->Reset()) return {response.status, copy};
  // The status says that all is well, so the reason has to come from the connection.
  return {response.IsSuccess() ? 0 : response.status};
}

}  // namespace ZEB
