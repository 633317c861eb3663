// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Blocking TCP. Failures leave their reason for GetLastSystemError.
namespace Platform {

// An IPv4 or IPv6 address with a port.
struct CSocketAddress {
  // 0 for any other family.
  uint32_t GetAddressLength() const;
  uint16_t GetPort() const;
  void SetPort(uint16_t port);
  // Empty on failure.
  std::string GetNumericHost() const;

  alignas(8) std::array<uint8_t, 128> storage{};
};

struct CResolvedHost {
  std::vector<CSocketAddress> addresses;
  uint32_t code = 0;  // Why there are none, as the Windows resolver says it.
  std::string error;
};
CResolvedHost ResolveHost(const std::string& host);
// The number that the Windows resolver gives for a failure of getaddrinfo.
uint32_t SystemErrorFromResolver(int error);

class CSocket {
 public:
  CSocket() = default;
  ~CSocket() { Close(); }
  CSocket(const CSocket&) = delete;
  CSocket& operator=(const CSocket&) = delete;

  // A positive time limit holds for connecting and for each send.
  bool Connect(const CSocketAddress& address, int32_t seconds);
  bool Close();

  bool IsOpen() const { return m_descriptor >= 0; }
  uint32_t GetNumber() const { return static_cast<uint32_t>(m_descriptor); }

  // Whether data or the end of it has arrived in time; a negative limit is none.
  std::optional<bool> WaitReadable(int32_t seconds) const;
  std::optional<size_t> Receive(std::span<uint8_t> buffer) const;
  std::optional<size_t> Send(std::span<const uint8_t> data) const;

 private:
  int m_descriptor = -1;
};

}  // namespace Platform
