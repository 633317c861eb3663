// SPDX-License-Identifier: Apache-2.0
#include "base/tls_error.h"

#include <utility>

#include "platform/thread_end.h"

namespace ZEB {
namespace {

// The thread's own error, which it owns; null stands for success. A plain pointer, which asks nothing of the heap on
// its first use in a thread as an object with a destructor would: that may come where memory has run out.
constinit thread_local CContextError* t_lastError = nullptr;
// Whether the thread has its error freed when it ends.
constinit thread_local bool t_isFreedAtEnd = false;

void FreeLastError(void* /*slot*/) {
  delete std::exchange(t_lastError, nullptr);
  t_isFreedAtEnd = false;
}

// Without the call, the error of a thread that ends is lost with the thread; the thread carries on all the same.
void Keep(std::unique_ptr<CContextError> error) {
  static Platform::CThreadEndCall freeAtEnd(FreeLastError);
  delete std::exchange(t_lastError, error.release());
  if (t_lastError && !t_isFreedAtEnd) t_isFreedAtEnd = freeAtEnd.Arrange(&t_lastError);
}

const CError& GetSuccess() {
  static const CError kSuccess(ZEB_INFO_SUCCESS);
  return kSuccess;
}

// An error takes room for the properties of a report when it is made: made when the library loads, where first asked
// for once memory has run out, it could not be made at all.
[[maybe_unused]] const CError& g_success = GetSuccess();

}  // namespace

const CContextError& CTLSError::Get() {
  if (t_lastError) return *t_lastError;
  return GetSuccess();
}

std::unique_ptr<CContextError> CTLSError::Take() {
  return t_lastError ? std::unique_ptr<CContextError>(std::exchange(t_lastError, nullptr)) : Get().Clone();
}

void CTLSError::Set(const IError& error) { Keep(error.Clone()); }

void CTLSError::SetCode(uint32_t code) { Keep(code != ZEB_INFO_SUCCESS ? MakeError(code) : nullptr); }

}  // namespace ZEB
