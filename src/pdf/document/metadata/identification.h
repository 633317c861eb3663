// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "base/error_context.h"
#include "pdf/objects/compliance.h"

namespace XMP {
class CMeta;
}

// The PDF/A identification schema (ISO 19005-2, 6.6.4).
namespace PDF {

// Unknown unless the part and the conformance name a level that exists.
CCompliance ReadClaimedCompliance(const XMP::CMeta& meta);
// Replaces the claim; a compliance that is not PDF/A removes it.
void WriteClaimedCompliance(XMP::CMeta& meta, const CCompliance& compliance);

// A missing property has no value. Each check is true if it had nothing to report.
bool CheckPDFAIdPart(ZEB::IErrorContext* context, std::optional<std::u16string_view> value,
                     std::u16string_view required);
bool CheckPDFAIdConformance(ZEB::IErrorContext* context, std::optional<std::u16string_view> value,
                            std::span<const std::u16string_view> allowed);
bool CheckPDFAIdAmd(ZEB::IErrorContext* context, std::optional<std::u16string_view> value);
bool CheckPDFAIdCorr(ZEB::IErrorContext* context, std::optional<std::u16string_view> value);

}  // namespace PDF
