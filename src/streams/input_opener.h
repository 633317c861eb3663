#pragma once

#include <string_view>

#include "streams/stream.h"

namespace ZEB {

class IErrorContext;

// Opens what a caller names as an input: a path, or a URL that begins with "http:" or "https:". On failure the stream
// is invalid, and the reason has been reported and is the thread's last error. "ftp:" always fails.
CStreamPtr OpenInputStream(std::u16string_view name, IErrorContext* context = nullptr);

bool IsHttpUrl(std::u16string_view name);

}  // namespace ZEB
