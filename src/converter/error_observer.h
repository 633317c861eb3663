// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/error_handler.h"

namespace PDF {

class CConverter;

// While it lives, the warnings and errors that other layers report become events of the converter.
class CErrorObserver final : public ZEB::IErrorObserver {
 public:
  explicit CErrorObserver(CConverter& converter);
  ~CErrorObserver() override;
  CErrorObserver(const CErrorObserver&) = delete;
  CErrorObserver& operator=(const CErrorObserver&) = delete;

  void OnError(const ZEB::CContextError& error) override;

 private:
  // Whether a failure of the Flate filter loses content that the output would draw.
  bool LosesContent(const ZEB::CContextError& error) const;

  CConverter& m_converter;
  ZEB::CErrorHandler* m_handler;
  ZEB::IErrorObserver* m_previousObserver = nullptr;
  ZEB::TReportThreshold m_previousThreshold = ZEB::TReportThreshold::Errors;
};

}  // namespace PDF
