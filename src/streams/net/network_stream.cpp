// SPDX-License-Identifier: Apache-2.0
#include "streams/net/network_stream.h"

#include "base/tls_error.h"
#include "base/trace.h"
#include "base/unicode.h"

namespace ZEB {

// Keeps failures in the thread's last error: FailRead sets its code for a failed read, and
// TraceConnectionFailure reads it back, so the error must be set before tracing.
std::u16string CForeignError::GetMessage() const { return AnsiToWide(m_text); }

void TraceConnectionFailure(std::string_view component, uint32_t socket, std::string_view what) {
  const CContextError& error = CTLSError::Get();
  TraceError(component, "[%u] %s failed with error %d: %S", socket, what, error.GetCode(), error.GetMessage());
}

size_t FailRead(uint32_t code) {
  CTLSError::SetCode(code);
  return kReadFailed;
}

}  // namespace ZEB
