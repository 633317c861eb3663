// SPDX-License-Identifier: Apache-2.0
#include "streams/net/proxy_environment.h"

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/ascii.h"

namespace ZEB {
namespace {

// Chooses a proxy for a URL from environment variables. FindEnvironmentProxy takes the variable
// for the scheme, then the general one, and drops the result if IsExempt finds the host in the
// exemption list. ReadVariable tries names in order and skips one that is set but empty.
std::string_view ReadVariable(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (const char* value = std::getenv(name); value && *value) return value;
  }
  return {};
}

// An entry is a host name or address, optionally with a leading dot; it matches the host and every host below it.
bool IsExempt(std::string_view host, std::string_view exemptions) {
  // An IPv6 host loses its brackets, so "[::1]" is matched by the entry "::1".
  const std::string name =
      ToLower(host.starts_with('[') && host.ends_with(']') ? host.substr(1, host.size() - 2) : host);
  while (!exemptions.empty()) {
    const size_t comma = exemptions.find(',');
    std::string_view entry = exemptions.substr(0, comma);
    exemptions = comma == std::string_view::npos ? std::string_view() : exemptions.substr(comma + 1);
    while (!entry.empty() && IsBlank(entry.front())) entry.remove_prefix(1);
    while (!entry.empty() && IsBlank(entry.back())) entry.remove_suffix(1);
    if (entry == "*") return true;
    if (entry.starts_with('.')) entry.remove_prefix(1);
    // Stray commas and a lone "." leave nothing to compare.
    if (entry.empty()) continue;
    const std::string domain = ToLower(entry);
    if (name == domain) return true;
    if (name.size() > domain.size() && name.ends_with(domain) && name[name.size() - domain.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<CUri> FindEnvironmentProxy(const CUri& target) {
  if (!target.authority) return std::nullopt;
  const std::string scheme = ToLower(target.scheme.value_or(""));
  std::string_view proxy;
  if (scheme == "https") {
    proxy = ReadVariable({"https_proxy", "HTTPS_PROXY"});
  } else if (scheme == "http") {
    proxy = ReadVariable({"http_proxy"});
  } else {
    return std::nullopt;
  }
  if (proxy.empty()) proxy = ReadVariable({"all_proxy", "ALL_PROXY"});
  if (proxy.empty() || IsExempt(target.authority->host, ReadVariable({"no_proxy", "NO_PROXY"}))) return std::nullopt;
  return CUri(proxy.find("://") == std::string_view::npos ? "http://" + std::string(proxy) : std::string(proxy));
}

}  // namespace ZEB
