// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "streams/stream.h"

namespace ZEB {

class IErrorContext;

// Opens what a caller names as an input: a path, or a URL that begins with "http:", "https:" or "ftp:". The last two
// go through the URL plug-in, whose built-in form reads "https:" only. On failure the stream is invalid, and the reason
// has been reported and is the thread's last error; a URL that the plug-in does not take has no reason to report.
CStreamPtr OpenInputStream(std::u16string_view name, IErrorContext* context = nullptr);

bool IsHttpUrl(std::u16string_view name);

}  // namespace ZEB
