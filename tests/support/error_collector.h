// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/error_handler.h"

namespace Support {

// An error handler that keeps all it is told, whatever the severity.
class CErrorCollector : public ZEB::CErrorHandler {
 public:
  CErrorCollector() { SetThreshold(ZEB::TReportThreshold::Everything); }

  const std::vector<std::unique_ptr<ZEB::CContextError>>& Errors() const { return m_errors; }

  std::vector<uint32_t> Codes() const {
    std::vector<uint32_t> codes;
    for (const auto& error : m_errors) codes.push_back(error->GetCode());
    return codes;
  }

  void Clear() {
    m_errors.clear();
    ClearCodes();
  }

 protected:
  void Log(const ZEB::CContextError& error) override { m_errors.push_back(error.Clone()); }

 private:
  std::vector<std::unique_ptr<ZEB::CContextError>> m_errors;
};

}  // namespace Support
