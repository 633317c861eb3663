// SPDX-License-Identifier: Apache-2.0
#include "converter/file_converter.h"

namespace PDF {

CFileConverter::CFileConverter(ZEB::IErrorContext* context) : CConverter(context) {
  GetSettings().useDefaultProfiles = true;
}

// One category serves both calls: it joins the collected conversion errors and selects the mark in
// the log line, so the two agree for an event.
void CFileConverter::ReportConversionEvent(const CConversionEvent& event) {
  const TPDFConversionError category = GetEventCategory(event.type);
  AddConversionErrors(category);
  Log(PDF_M_PDFA_LOGEVNT, GetSettings().GetLogMark(category), GetEventPrefix(event.type.kind), event.message,
      event.FormatPlace());
}

}  // namespace PDF
