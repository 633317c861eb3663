// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error_context.h"
#include "quarnel/invoice_type.h"

namespace XMP {
class CSchemaDescriptionPool;
}

// Electronic invoices: ZUGFeRD, Factur-X and XRechnung. A kind is one bit of TPDFInvoiceType.
namespace PDF {

class CEmbeddedFile;
class CXMPEnvironment;

struct CDetectedInvoice {
  // All kinds that the XML fits; 0 if it is no invoice.
  uint32_t kinds = 0;
  std::u16string guidelineId;
};

CDetectedInvoice DetectInvoiceKind(const CEmbeddedFile& file, CXMPEnvironment& environment,
                                   ZEB::IErrorContext* context);
// Prefers Factur-X to ZUGFeRD 2.1, and that to its predecessors. 0 unless this leaves exactly one kind.
uint32_t SelectInvoiceKind(uint32_t kinds);

// Empty or null for what is not a single kind.
std::u16string_view GetInvoiceFileName(uint32_t kind);
std::u16string_view GetInvoiceDescription(uint32_t kind);
std::u16string_view GetInvoiceConformanceLevel(uint32_t kind);
std::string_view GetInvoiceAFRelationship(uint32_t kind);
std::u16string_view GetInvoiceSchemaPrefix(uint32_t kind);
std::u16string_view GetInvoiceSchemaNamespace(uint32_t kind);
const XMP::CSchemaDescriptionPool* GetInvoiceSchemaPool(uint32_t kind, CXMPEnvironment& environment);
std::u16string GetInvoiceVersion(uint32_t kind, std::u16string_view guidelineId);

}  // namespace PDF
