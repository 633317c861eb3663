// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/socket.h"
#include "streams/filter.h"
#include "streams/net/network_stream.h"

namespace ZEB {

using CTcpAddress = Platform::CSocketAddress;

// A TCP connection. It is made at once or not at all.
class CTCPStream final : public INetworkStream {
 public:
  // The first of the host's addresses that answers; null when none does. An IPv6 address may stand in brackets.
  static CObjectPtr<CTCPStream> Connect(std::string_view host, uint16_t port, int32_t timeout);

  CTCPStream(const CTcpAddress& address, int32_t timeout);
  ~CTCPStream() override { Close(); }

  bool IsValid() const override { return m_isConnected && m_socket.IsOpen(); }
  size_t ReadSome(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t> data) override;

  void SetTimeout(int32_t seconds) override { m_timeout = seconds; }
  uint32_t GetSocket() const override { return m_socket.GetNumber(); }
  bool IsUsable() const override { return IsValid() && m_socket.WaitReadable(0) == false; }
  bool Close() override;
  bool IsClosed() const override { return m_peerClosed; }

 private:
  void Fail(std::string_view what) const;

  Platform::CSocket m_socket;
  int32_t m_timeout;
  bool m_isConnected = false;
  bool m_peerClosed = false;
};

// Reads a connection in blocks, and the lines of its protocol.
class CTCPInputStream final : public CFilter {
 public:
  static constexpr size_t kMaxLineLength = 4095;

  explicit CTCPInputStream(CStreamPtr source) : CFilter(std::move(source)) {}

  // A line without its CR LF. What exceeds the length is the next line. Nothing when the data end first, with
  // ZEB_E_STREAM_LENGTH, or when the connection fails.
  std::optional<std::string> ReadLine(size_t maxLength = kMaxLineLength);
  bool HasUnreadBytes() const { return !m_unread.empty(); }

  int64_t GetLength() const override { return kUnknownLength; }
  size_t OnRead(std::span<uint8_t> buffer) override { return ZeroIfFailed(ReadSome(buffer)); }
  size_t ReadSome(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t>) override;

 private:
  // Unless bytes are still unread. At the end of the data it succeeds with none.
  bool FillBuffer();
  // The next byte, which stays unread.
  std::optional<uint8_t> PeekByte();
  void TakeByte();

  std::array<uint8_t, 4096> m_buffer;
  std::span<const uint8_t> m_unread;
};

}  // namespace ZEB
