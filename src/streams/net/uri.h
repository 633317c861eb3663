// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/secret.h"

namespace ZEB {

// A part that can be missing, or present and empty.
using CUriComponent = std::optional<std::string>;

struct CUriAuthority {
  enum class THostKind { IpLiteral, IPv4Address, Name };

  static CUriAuthority Parse(std::string_view text);
  std::string Compose() const;
  THostKind GetHostKind() const;
  CUriAuthority WithoutUserInfo() const { return {host, port}; }
  // The default when no port is given; nothing for a number that no port has.
  std::optional<uint16_t> GetTcpPort(uint16_t defaultPort) const;
  bool operator==(const CUriAuthority&) const = default;

  std::string host;   // An IPv6 address keeps its brackets.
  uint32_t port = 0;  // 0 when none is given.
  // It may hold a password.
  CSecret<std::string> userInfo;
};

// A URI in its parts (RFC 3986), each as it was written: nothing is percent-decoded.
struct CUri {
  CUri() = default;
  explicit CUri(std::string_view text);

  std::string Compose() const;
  // Without user information, which may hold a password: for traces, errors and proxies.
  std::string ComposePublic() const;

  // Lower case for scheme and host, no default port, no dot segments, and a path that is not empty.
  void Normalize(uint32_t defaultPort);
  // Makes a reference absolute.
  void Resolve(const CUri& base);

  CUriComponent scheme;
  std::optional<CUriAuthority> authority;
  std::string path;
  CUriComponent query;
  CUriComponent fragment;
};

// A per cent sign without two hexadecimal digits stays.
std::string PercentDecode(std::string_view text);

}  // namespace ZEB
