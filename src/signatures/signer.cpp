#include "signatures/signer.h"

#include <string_view>

#include "signatures/signature_data.h"

namespace PDF {
namespace {

std::u16string_view GetDescriptionPrefix(TSignatureKind kind) {
  switch (kind) {
    case TSignatureKind::Approval:
      return u"document signature of";
    case TSignatureKind::Certification:
      return u"DocMDP signature of";
    case TSignatureKind::UsageRights:
      return u"usage rights signature of";
    case TSignatureKind::DocumentTimeStamp:
      return u"document time-stamp signature from";
    case TSignatureKind::None:
      break;
  }
  return {};
}

}  // namespace

void CSigner::SetSignature(TQuarnelSignatureData* description) {
  m_signature = description;
  if (description) description->kind = TSignatureKind::Approval;
}

bool CSigner::Sign(TQuarnelSignatureData&) {
  ZEB::ReportError(GetErrorContext(), SIG_CREA_E_SESSION, {{"msg", "No signature provider is available."}});
  return false;
}

std::optional<std::u16string> CSigner::DescribeSignature(const CSignatureFieldInfo& field) {
  const std::u16string_view prefix = field.isSigned ? GetDescriptionPrefix(field.kind) : u"signature form field";
  const std::u16string& name = field.isSigned ? field.name : field.fieldName;
  if (prefix.empty() || name.empty()) return std::nullopt;
  return std::u16string(prefix) + u" \"" + name + u'"';
}

void CSigner::Reset() {
  m_signature = nullptr;
  COCRProcessor::Reset();
}

}  // namespace PDF
