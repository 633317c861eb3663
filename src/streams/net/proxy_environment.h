// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>

#include "streams/net/uri.h"

namespace ZEB {

// The proxy that the environment names for a URL, as curl reads it: https_proxy or HTTPS_PROXY for https, http_proxy
// (never HTTP_PROXY, which a web server may set from a request header) for http, else all_proxy or ALL_PROXY; nothing
// when no_proxy or NO_PROXY lists the host, a domain above it, or "*". A proxy without a scheme speaks http.
std::optional<CUri> FindEnvironmentProxy(const CUri& target);

}  // namespace ZEB
