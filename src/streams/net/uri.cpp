// SPDX-License-Identifier: Apache-2.0
#include "streams/net/uri.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "base/ascii.h"
#include "streams/slash_path.h"

namespace ZEB {
namespace {

// Removes and returns all before the first of the delimiters.
std::string_view TakeUntil(std::string_view& text, std::string_view delimiters) {
  const std::string_view taken = text.substr(0, text.find_first_of(delimiters));
  text.remove_prefix(taken.size());
  return taken;
}

bool TakePrefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Too many digits give the largest number, which is no port.
uint32_t ReadLeadingNumber(std::string_view text) {
  uint32_t number = 0;
  const bool isTooLarge =
      std::from_chars(text.data(), text.data() + text.size(), number).ec == std::errc::result_out_of_range;
  return isTooLarge ? std::numeric_limits<uint32_t>::max() : number;
}

}  // namespace

CUriAuthority CUriAuthority::Parse(std::string_view text) {
  CUriAuthority authority;
  if (const size_t at = text.find('@'); at != std::string_view::npos) {
    authority.userInfo = text.substr(0, at);
    text.remove_prefix(at + 1);
  }
  if (text.starts_with('[')) authority.host = TakeUntil(text, "]");
  authority.host += TakeUntil(text, ":");
  if (TakePrefix(text, ":")) authority.port = ReadLeadingNumber(text);
  return authority;
}

std::string CUriAuthority::Compose() const {
  return (userInfo.IsEmpty() ? "" : userInfo.Get() + '@') + host + (port == 0 ? "" : ':' + std::to_string(port));
}

std::optional<uint16_t> CUriAuthority::GetTcpPort(uint16_t defaultPort) const {
  if (port == 0) return defaultPort;
  if (port > std::numeric_limits<uint16_t>::max()) return std::nullopt;
  return static_cast<uint16_t>(port);
}

CUriAuthority::THostKind CUriAuthority::GetHostKind() const {
  if (host.starts_with('[')) return THostKind::IpLiteral;
  std::string_view rest = host;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && !TakePrefix(rest, ".")) return THostKind::Name;
    const std::string_view group = TakeUntil(rest, ".");
    if (group.empty() || group.size() > 3 || !std::ranges::all_of(group, IsDigit) || ReadLeadingNumber(group) > 255)
      return THostKind::Name;
  }
  return rest.empty() ? THostKind::IPv4Address : THostKind::Name;
}

CUri::CUri(std::string_view text) {
  if (const size_t end = text.find_first_of(":/?#"); end != std::string_view::npos && text[end] == ':') {
    scheme = text.substr(0, end);
    text.remove_prefix(end + 1);
  }
  if (TakePrefix(text, "//")) authority = CUriAuthority::Parse(TakeUntil(text, "/?#"));
  path = TakeUntil(text, "?#");
  if (TakePrefix(text, "?")) query = TakeUntil(text, "#");
  if (TakePrefix(text, "#")) fragment = text;
}

std::string CUri::Compose() const {
  return (scheme ? *scheme + ':' : "") + (authority ? "//" + authority->Compose() : "") + path +
         (query ? '?' + *query : "") + (fragment ? '#' + *fragment : "");
}

std::string CUri::ComposePublic() const {
  CUri copy = *this;
  if (authority) copy.authority = authority->WithoutUserInfo();
  return copy.Compose();
}

void CUri::Normalize(uint32_t defaultPort) {
  if (scheme) scheme = ToLower(*scheme);
  if (authority) {
    authority->host = ToLower(authority->host);
    if (authority->port == defaultPort) authority->port = 0;
  }
  path = path.empty() ? "/" : RemoveDotSegments(path);
}

// RFC 3986, 5.2.2.
void CUri::Resolve(const CUri& base) {
  if (scheme) return;
  scheme = base.scheme;
  if (authority) return;
  authority = base.authority;
  if (!path.empty()) {
    // Asked part by part: the composed text would be a copy of the password.
    const bool hasAuthorityText =
        authority && (!authority->userInfo.IsEmpty() || !authority->host.empty() || authority->port != 0);
    path = ResolveRelativePath(path, base.path.empty() && hasAuthorityText ? "/" : base.path);
    return;
  }
  path = base.path;
  if (query.value_or("").empty()) query = base.query;
}

std::string PercentDecode(std::string_view text) {
  // Decoding never lengthens the text, so the storage is never given up with a password in it.
  std::string decoded;
  decoded.reserve(text.size());
  while (!text.empty()) {
    const bool isEscape = text.size() >= 3 && text[0] == '%' && IsHexDigit(text[1]) && IsHexDigit(text[2]);
    decoded += isEscape ? static_cast<char>(HexDigitValue(text[1]) * 16 + HexDigitValue(text[2])) : text[0];
    text.remove_prefix(isEscape ? 3 : 1);
  }
  return decoded;
}

}  // namespace ZEB
