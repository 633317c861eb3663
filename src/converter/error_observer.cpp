// SPDX-License-Identifier: Apache-2.0
#include "converter/error_observer.h"

#include <algorithm>

#include "converter/converter.h"
#include "streams/filters/flate_error.h"
#include "streams/stream_error_handler.h"

namespace PDF {
namespace {

// The class and facility of a code.
constexpr uint32_t kComponentMask = 0x7FFF0000;
constexpr uint32_t kXmlComponent = 0x0A080000;
constexpr uint32_t kXmpComponent = 0x0A090000;
constexpr uint32_t kFlateComponent = 0x0A110000;

constexpr uint32_t kNumberLimitWarnings[] = {PDF_W_INTEGERVAL, PDF_W_REALVAL, PDF_W_REALVAL2, PDF_W_NUMBERVAL,
                                             PDF_W_NUMBERVAL2};

}  // namespace

// What a content stream, an embedded file or a map of a font decodes to before its filter fails is all that the output
// holds of it, so that the rest is lost. A checksum that does not match comes after the last byte, which has all been
// decoded.
bool CErrorObserver::LosesContent(const ZEB::CContextError& error) const {
  return m_converter.GetCopyState().decodingContent && !error.FindProperty(ZEB::kFlateChecksumProperty);
}

CErrorObserver::CErrorObserver(CConverter& converter)
    : m_converter(converter), m_handler(ZEB::GetErrorHandler(converter.GetErrorContext())) {
  if (!m_handler) return;
  m_previousThreshold = m_handler->GetThreshold();
  m_previousObserver = m_handler->SetObserver(this);
  m_handler->SetThreshold(ZEB::TReportThreshold::Warnings);
}

CErrorObserver::~CErrorObserver() {
  if (!m_handler) return;
  m_handler->SetObserver(m_previousObserver);
  m_handler->SetThreshold(m_previousThreshold);
}

void CErrorObserver::OnError(const ZEB::CContextError& error) {
  const uint32_t code = error.GetCode();
  const uint32_t component = code & kComponentMask;
  const ZEB::TSeverity severity = ZEB::SeverityOf(code);
  if (severity == ZEB::TSeverity::Information) return;

  if (std::ranges::count(kNumberLimitWarnings, code) != 0) {
    m_converter.ReportEvent(PDF_M_PDFA_EVNT_CLIP);
  } else if (code == PDF_W_XMPINVALID || component == kXmlComponent || component == kXmpComponent) {
    const bool isOfDocument = m_converter.GetCopyState().role == RoleDocumentMetadata;
    m_converter.AddMessage({TEventKind::Metadata, isOfDocument ? kDocumentMetadataSubCode : 0},
                           ZEB::GetBoundedMessage(error));
  } else if (severity == ZEB::TSeverity::Error && (component != kFlateComponent || LosesContent(error))) {
    m_converter.AddMessage({TEventKind::Corrupt}, ZEB::GetBoundedMessage(error));
  }
}

}  // namespace PDF
