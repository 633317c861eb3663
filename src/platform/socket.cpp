// SPDX-License-Identifier: Apache-2.0
#include "platform/socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/system_error.h"

namespace Platform {
namespace {

// The port lies at the same place in both families.
constexpr size_t kPortOffset = offsetof(sockaddr_in, sin_port);
// GetPort and SetPort use this one offset for IPv4 and IPv6 alike, so a differing layout has to
// stop the build.
static_assert(kPortOffset == offsetof(sockaddr_in6, sin6_port));

const sockaddr* AsNative(const CSocketAddress& address) {
  return reinterpret_cast<const sockaddr*>(address.storage.data());
}

// Repeats the call for as long as a signal interrupts it. Any other failure gives no value and
// leaves the reason in errno; a result of 0 is a value, not a failure.
template <class Call>
std::optional<size_t> Uninterrupted(Call call) {
  ssize_t result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result < 0 ? std::nullopt : std::optional<size_t>(result);
}

}  // namespace

// The 0 for other families marks an address without a port: GetPort then answers 0 and SetPort
// changes nothing.
uint32_t CSocketAddress::GetAddressLength() const {
  const int family = AsNative(*this)->sa_family;
  return family == AF_INET ? sizeof(sockaddr_in) : family == AF_INET6 ? sizeof(sockaddr_in6) : 0;
}

uint16_t CSocketAddress::GetPort() const {
  // The port is stored high byte first, whatever the processor's order: 443 lies there as 0x01
  // 0xBB, and 1 << 8 | 0xBB gives 443 again.
  return GetAddressLength() == 0 ? 0 : static_cast<uint16_t>(storage[kPortOffset] << 8 | storage[kPortOffset + 1]);
}

void CSocketAddress::SetPort(uint16_t port) {
  if (GetAddressLength() == 0) return;
  storage[kPortOffset] = static_cast<uint8_t>(port >> 8);
  storage[kPortOffset + 1] = static_cast<uint8_t>(port);
}

std::string CSocketAddress::GetNumericHost() const {
  char host[NI_MAXHOST];
  return getnameinfo(AsNative(*this), GetAddressLength(), host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0 ? host
                                                                                                              : "";
}

uint32_t SystemErrorFromResolver(int error) {
  constexpr std::pair<int, uint32_t> kErrors[] = {
      {EAI_NONAME, kErrorHostNotFound},
      {EAI_NODATA, kErrorHostNotFound},
      {EAI_ADDRFAMILY, kErrorHostNotFound},
      {EAI_AGAIN, kErrorTryAgain},
      {EAI_FAIL, kErrorNoRecovery},
      {EAI_MEMORY, kErrorNotEnoughMemory},
      {EAI_BADFLAGS, kErrorInvalidArgument},
      {EAI_FAMILY, kErrorFamilyNotSupported},
      {EAI_SOCKTYPE, kErrorSocketTypeNotSupported},
      {EAI_SERVICE, kErrorTypeNotFound},
  };
  // With EAI_SYSTEM the reason is in errno, so no call that may change errno can come before this.
  if (error == EAI_SYSTEM) return GetLastSystemError();
  const auto found = std::ranges::find(kErrors, error, &std::pair<int, uint32_t>::first);
  return found != std::end(kErrors) ? found->second : kErrorNoRecovery;
}

CResolvedHost ResolveHost(const std::string& host) {
  // Without a socket type the resolver would list each address once per type. The family stays
  // unspecified, so both IPv4 and IPv6 addresses may come.
  const addrinfo hints{.ai_socktype = SOCK_STREAM, .ai_protocol = IPPROTO_TCP};
  addrinfo* first = nullptr;
  if (const int error = getaddrinfo(host.c_str(), nullptr, &hints, &first)) {
    return {{}, SystemErrorFromResolver(error), gai_strerror(error)};
  }
  // Frees the list also when growing the vector throws.
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(first, freeaddrinfo);

  CResolvedHost resolved;
  for (const addrinfo* entry = first; entry; entry = entry->ai_next) {
    auto& storage = resolved.addresses.emplace_back().storage;
    std::memcpy(storage.data(), entry->ai_addr, std::min<size_t>(entry->ai_addrlen, storage.size()));
  }
  return resolved;
}

bool CSocket::Connect(const CSocketAddress& address, int32_t seconds) {
  Close();
  m_descriptor = socket(AsNative(address)->sa_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (!IsOpen()) return false;
  const timeval limit{std::max(seconds, 0), 0};
  const int on = 1;
  // On Linux the send limit bounds connect as well as later sends. A limit of 0, which negative
  // seconds become too, means no limit.
  setsockopt(m_descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  setsockopt(m_descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (Uninterrupted([&] { return connect(m_descriptor, AsNative(address), address.GetAddressLength()); })) return true;
  // A blocking connect that runs out of the send limit fails with EINPROGRESS, which would read as
  // still under way.
  if (errno == EINPROGRESS) errno = ETIMEDOUT;
  return false;
}

// The member is set to -1 before the close, so a second Close finds nothing to do and cannot hit a
// descriptor number that has been reused.
bool CSocket::Close() { return !IsOpen() || close(std::exchange(m_descriptor, -1)) == 0; }

std::optional<bool> CSocket::WaitReadable(int32_t seconds) const {
  pollfd request{m_descriptor, POLLIN};
  // The cap keeps the product within an int: 3000000 seconds become 2147483 * 1000 milliseconds.
  // Negative seconds wait without limit.
  const int milliseconds = seconds < 0 ? -1 : std::min(seconds, INT_MAX / 1000) * 1000;
  const std::optional<size_t> ready = Uninterrupted([&] { return poll(&request, 1, milliseconds); });
  // False means that the time ran out. True also comes when the peer has hung up or the socket has
  // failed, which poll reports unasked.
  return ready ? std::optional(*ready > 0) : std::nullopt;
}

// For a buffer that is not empty, 0 means that the peer has ended its side.
std::optional<size_t> CSocket::Receive(std::span<uint8_t> buffer) const {
  return Uninterrupted([&] { return recv(m_descriptor, buffer.data(), buffer.size(), 0); });
}

std::optional<size_t> CSocket::Send(std::span<const uint8_t> data) const {
  // MSG_NOSIGNAL turns the SIGPIPE of a closed connection into an EPIPE error. The count may be
  // less than the size of the data, and the rest is left to the caller.
  return Uninterrupted([&] { return send(m_descriptor, data.data(), data.size(), MSG_NOSIGNAL); });
}

}  // namespace Platform
