// SPDX-License-Identifier: Apache-2.0
#include "streams/net/tcp_stream.h"

#include <algorithm>

#include "base/bytes.h"
#include "base/tls_error.h"
#include "base/trace.h"
#include "platform/system_error.h"

namespace ZEB {
namespace {

constexpr char kComponent[] = "TCP";

}  // namespace

CObjectPtr<CTCPStream> CTCPStream::Connect(std::string_view host, uint16_t port, int32_t timeout) {
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  Platform::CResolvedHost resolved = Platform::ResolveHost(std::string(host));
  if (resolved.addresses.empty()) {
    CTLSError::Set(CForeignError(resolved.code, resolved.error));
    TraceError(kComponent, "Resolving host '%s' failed with error %d: %S", host, resolved.code, resolved.error);
  }
  for (CTcpAddress& address : resolved.addresses) {
    address.SetPort(port);
    if (auto connection = MakeObject<CTCPStream>(address, timeout); connection->IsValid()) return connection;
  }
  return {};
}

CTCPStream::CTCPStream(const CTcpAddress& address, int32_t timeout) : m_timeout(timeout) {
  const std::string host = address.GetNumericHost();
  const std::string what = FormatA("Connection to [%s]:%d", host.empty() ? "unknown" : host, address.GetPort());
  m_isConnected = m_socket.Connect(address, timeout);
  if (m_isConnected) {
    TraceDebug(kComponent, "[%u] %s established.", GetSocket(), what);
  } else {
    Fail(what);
  }
}

void CTCPStream::Fail(std::string_view what) const {
  CTLSError::SetCode(Platform::GetLastSystemError());
  TraceConnectionFailure(kComponent, GetSocket(), what);
}

size_t CTCPStream::ReadSome(std::span<uint8_t> buffer) {
  if (!IsValid()) return FailRead(Platform::kErrorNotConnected);
  const std::optional<bool> isReadable = m_socket.WaitReadable(m_timeout);
  if (isReadable == false) {
    TraceError(kComponent, "[%u] Timeout during read.", GetSocket());
    return FailRead(Platform::kErrorTimedOut);
  }
  const std::optional<size_t> count = isReadable ? m_socket.Receive(buffer) : std::nullopt;
  if (!count && Platform::GetLastSystemError() == Platform::kErrorWouldBlock) {
    CTLSError::SetCode(Platform::kErrorWouldBlock);
  } else if (!count) {
    Fail("Receive");
  }
  m_peerClosed |= count == 0u && !buffer.empty();
  return count.value_or(kReadFailed);
}

size_t CTCPStream::Write(std::span<const uint8_t> data) {
  const std::optional<size_t> count = m_socket.Send(data);
  if (!count) Fail("Send");
  return count.value_or(0);
}

bool CTCPStream::Close() {
  if (!m_socket.IsOpen()) return true;
  const uint32_t socket = GetSocket();
  if (!m_socket.Close()) {
    CTLSError::SetCode(Platform::GetLastSystemError());
    TraceConnectionFailure(kComponent, socket, "Closing socket");
    return false;
  }
  TraceDebug(kComponent, "[%u] Socket closed.", socket);
  return true;
}

bool CTCPInputStream::FillBuffer() {
  if (HasUnreadBytes()) return true;
  const size_t count = m_stream ? m_stream->ReadSome(m_buffer) : kReadFailed;
  m_unread = std::span(m_buffer).first(ZeroIfFailed(count));
  return count != kReadFailed;
}

size_t CTCPInputStream::ReadSome(std::span<uint8_t> buffer) {
  if (!FillBuffer()) return kReadFailed;
  const size_t count = std::min(buffer.size(), m_unread.size());
  CopyBytes(m_unread.first(count), buffer.data());
  m_unread = m_unread.subspan(count);
  return AdvancePosition(count);
}

size_t CTCPInputStream::Write(std::span<const uint8_t>) {
  TraceError("TCP Input Stream", "ERROR: Writing to input stream not allowed.");
  return 0;
}

std::optional<uint8_t> CTCPInputStream::PeekByte() {
  if (!FillBuffer()) return std::nullopt;
  if (m_unread.empty()) {
    CTLSError::SetCode(ZEB_E_STREAM_LENGTH);
    return std::nullopt;
  }
  return m_unread.front();
}

void CTCPInputStream::TakeByte() {
  m_unread = m_unread.subspan(1);
  AdvancePosition(1);
}

// A CR ends a line only before LF. A CR that comes last, at the end of the data, ends it too.
std::optional<std::string> CTCPInputStream::ReadLine(size_t maxLength) {
  std::string line;
  while (line.size() < maxLength) {
    const std::optional<uint8_t> byte = PeekByte();
    if (!byte) return std::nullopt;
    TakeByte();
    if (byte != '\r') {
      line += static_cast<char>(*byte);
      continue;
    }
    const std::optional<uint8_t> next = PeekByte();
    if (!next || next == '\n') {
      if (next) TakeByte();
      return line;
    }
    line += '\r';
    if (line.size() < maxLength) {
      TakeByte();
      line += static_cast<char>(*next);
    }
  }
  return line;
}

}  // namespace ZEB
