#include "stamps/stamper.h"

namespace PDF {

CStamper::CStamper(ZEB::IErrorContext* context) : CDocumentCopierT(context), m_creator(context) {
  SetOutputDocument(&m_creator);
}

CStamper::~CStamper() { SetOutputDocument(nullptr); }

bool CStamper::PrepareStamps(TStampMode) {
  ZEB::ReportError(GetErrorContext(), PDF_STMP_E_PS, {{"msg", "There is no stamp description."}});
  return false;
}

void CStamper::ResetStamps() { CloseInput(); }

}  // namespace PDF
