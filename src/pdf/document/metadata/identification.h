#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "base/error_context.h"

// Checks of the PDF/A identification schema (ISO 19005-2, 6.6.4). A missing property has no value. Each is true if it
// had nothing to report.
namespace PDF {

bool CheckPDFAIdPart(ZEB::IErrorContext* context, std::optional<std::u16string_view> value,
                     std::u16string_view required);
bool CheckPDFAIdConformance(ZEB::IErrorContext* context, std::optional<std::u16string_view> value,
                            std::span<const std::u16string_view> allowed);
bool CheckPDFAIdAmd(ZEB::IErrorContext* context, std::optional<std::u16string_view> value);
bool CheckPDFAIdCorr(ZEB::IErrorContext* context, std::optional<std::u16string_view> value);

}  // namespace PDF
