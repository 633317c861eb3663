#include <array>

#include "base/bytes.h"
#include "pdf/objects/limits.h"
#include "streams/stream.h"
#include "validator/validator.h"

namespace PDF {
namespace {

// ISO 19005-2, 6.1.2: "%PDF-1.n", one end-of-line marker, and at once the comment.
bool IsWellFormedHeader(std::string_view start) {
  constexpr std::string_view kPrefix = "%PDF-1.";
  if (!start.starts_with(kPrefix) || start.size() == kPrefix.size()) return false;
  const char minorVersion = start[kPrefix.size()];
  const std::string_view rest = start.substr(kPrefix.size() + 1);
  return minorVersion >= '1' && minorVersion <= '7' &&
         (rest.starts_with("\r\n%") || rest.starts_with("\r%") || rest.starts_with("\n%"));
}

}  // namespace

bool CValidator::OnFile(CFile& file) {
  const CStaticContextDescription context(m_contexts, "file");
  if (!m_compliance.isPdfA) return true;
  CheckHeader(file);
  if (!file.GetHeader().hasBinaryComment) Report(PDF_W_BINARY, TIssue::FileFormat);
  if (file.GetStoredFileID()[0].empty()) Report(PDF_W_ID, TIssue::Metadata);
  if (file.GetObjectCount() - 1 > Limits::kMaxIndirectObjects) Report(PDF_W_OBJCOUNT, TIssue::PdfReference);
  return true;
}

void CValidator::CheckHeader(CFile& file) {
  if (file.GetHeader().offset != 0) return Report(PDF_W_HEADEROFFS, TIssue::FileFormat);
  if (m_compliance.part == 1) return;

  std::array<uint8_t, 11> start{};
  const ZEB::CStreamPtr& stream = file.GetWorkStream();
  const size_t count = stream && stream->Seek(0) ? stream->ReadBlock(start) : 0;
  if (!IsWellFormedHeader(ZEB::AsText(std::span(start).first(count)))) Report(PDF_W_HEADER, TIssue::FileFormat);
}

bool CValidator::OnEncrypt(const CObjectPtr& encrypt) {
  const CObjectNumberGuard guard(m_objectNumber, encrypt);
  const CStaticContextDescription context(m_contexts, "encryption");
  if (m_compliance.isPdfA && encrypt) Report(PDF_W_ENCRYPT, TIssue::Encrypted);
  return true;
}

}  // namespace PDF
