// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/number_limits.h"

#include "base/error_context.h"
#include "pdf/objects/error.h"

namespace PDF {

void ReportNumberLimit(ZEB::IErrorContext* context, TNumberLimits limits) {
  const uint32_t code = limits == TNumberLimits::PdfA1 ? PDF_W_NUMBERVAL : PDF_W_NUMBERVAL2;
  if (ZEB::IsReported(context, code)) context->ReportError(CError(code));
}

}  // namespace PDF
