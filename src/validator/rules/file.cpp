// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <array>

#include "base/ascii.h"
#include "base/bytes.h"
#include "pdf/objects/limits.h"
#include "streams/stream.h"
#include "validator/validator.h"

namespace PDF {
namespace {

// ISO 19005-2, 6.1.2: "%PDF-1.n" with n from 0 to 7, one end-of-line marker, and at once the comment.
bool IsWellFormedHeader(std::string_view start) {
  constexpr std::string_view kPrefix = "%PDF-1.";
  if (!start.starts_with(kPrefix) || start.size() == kPrefix.size()) return false;
  const char minorVersion = start[kPrefix.size()];
  const std::string_view rest = start.substr(kPrefix.size() + 1);
  return minorVersion >= '0' && minorVersion <= '7' &&
         (rest.starts_with("\r\n%") || rest.starts_with("\r%") || rest.starts_with("\n%"));
}

// ISO 19005-1, 6.1.2 asks only for a header that gives a version: "%PDF-", a digit, a point and a digit.
bool IsVersionHeader(std::string_view start) {
  constexpr std::string_view kPrefix = "%PDF-";
  const std::string_view version = start.substr(std::min(kPrefix.size(), start.size()), 3);
  return start.starts_with(kPrefix) && version.size() == 3 && ZEB::IsDigit(version[0]) && version[1] == '.' &&
         ZEB::IsDigit(version[2]);
}

// ISO 19005-1, 6.1.2: the header line "shall be immediately followed by" the comment, so no empty line comes between.
// The header line may be of any length.
bool IsCommentOnNextLine(ZEB::IByteStream& stream) {
  std::array<uint8_t, ZEB::kDefaultBlockSize> block{};
  bool endsLine = false, endsWithCR = false;
  for (size_t count = stream.Seek(0) ? stream.ReadBlock(block) : 0; count > 0; count = stream.ReadBlock(block)) {
    for (const uint8_t byte : std::span(block).first(count)) {
      if (endsWithCR && byte == '\n') {
        endsWithCR = false;
      } else if (endsLine) {
        return byte == '%';
      } else {
        endsLine = byte == '\r' || byte == '\n';
        endsWithCR = byte == '\r';
      }
    }
  }
  return false;
}

}  // namespace

bool CValidator::OnFile(CFile& file) {
  const CStaticContextDescription context(m_contexts, "file");
  if (!m_compliance.isPdfA) return true;
  CheckHeader(file);
  if (file.GetStoredFileID()[0].empty()) Report(PDF_W_ID, TIssue::Metadata);
  if (file.GetObjectCount() - 1 > Limits::kMaxIndirectObjects) Report(PDF_W_OBJCOUNT, TIssue::PdfReference);
  return true;
}

void CValidator::CheckHeader(CFile& file) {
  const bool hasBinaryComment = file.GetHeader().hasBinaryComment;
  if (file.GetHeader().offset != 0) {
    Report(PDF_W_HEADEROFFS, TIssue::FileFormat);
    if (!hasBinaryComment) Report(PDF_W_BINARY, TIssue::FileFormat);
    return;
  }

  std::array<uint8_t, 11> start{};
  const ZEB::CStreamPtr& stream = file.GetWorkStream();
  const size_t count = stream && stream->Seek(0) ? stream->ReadBlock(start) : 0;
  const std::string_view header = ZEB::AsText(std::span(start).first(count));
  if (m_compliance.part == 1) {
    if (!IsVersionHeader(header)) Report(PDF_W_HEADER, TIssue::FileFormat);
    if (!hasBinaryComment || !stream || !IsCommentOnNextLine(*stream)) Report(PDF_W_BINARY, TIssue::FileFormat);
    return;
  }
  if (!IsWellFormedHeader(header)) Report(PDF_W_HEADER, TIssue::FileFormat);
  if (!hasBinaryComment) Report(PDF_W_BINARY, TIssue::FileFormat);
}

// ISO 19005-1 and -2, 6.1.3: the key itself is forbidden, so an entry that refers to nothing is reported too.
bool CValidator::OnEncrypt(const CObjectPtr& encrypt) {
  const CObjectNumberGuard guard(m_objectNumber, encrypt);
  const CStaticContextDescription context(m_contexts, "encryption");
  if (m_compliance.isPdfA && encrypt) Report(PDF_W_ENCRYPT, TIssue::Encrypted);
  return true;
}

}  // namespace PDF
