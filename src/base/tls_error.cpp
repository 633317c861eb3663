// SPDX-License-Identifier: Apache-2.0
#include "base/tls_error.h"

#include <utility>

namespace ZEB {
namespace {

// Null stands for success.
thread_local std::unique_ptr<CContextError> lastError;

}  // namespace

const CContextError& CTLSError::Get() {
  static const CError kSuccess(ZEB_INFO_SUCCESS);
  if (lastError) return *lastError;
  return kSuccess;
}

std::unique_ptr<CContextError> CTLSError::Take() { return lastError ? std::move(lastError) : Get().Clone(); }

void CTLSError::Set(const IError& error) { lastError = error.Clone(); }

void CTLSError::SetCode(uint32_t code) { lastError = code != ZEB_INFO_SUCCESS ? MakeError(code) : nullptr; }

}  // namespace ZEB
