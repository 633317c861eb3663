// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "converter/converter.h"

namespace PDF {

// The converter that the API and nested conversions use. It logs the events and collects their categories.
class CFileConverter : public CConverter {
 public:
  explicit CFileConverter(ZEB::IErrorContext* context);

 protected:
  void ReportConversionEvent(const CConversionEvent& event) override;
};

}  // namespace PDF
