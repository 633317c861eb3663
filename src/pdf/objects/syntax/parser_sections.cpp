// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "base/scoped_value.h"
#include "pdf/objects/file.h"
#include "pdf/objects/file/xref_table.h"
#include "pdf/objects/syntax/parser.h"
#include "pdf/objects/syntax/xref_table_reader.h"

namespace PDF {
namespace {

constexpr size_t kHeaderLineSize = 256;
constexpr size_t kMarkerLineSize = 20;
constexpr std::string_view kEndMarker = "%%EOF";
constexpr std::string_view kPdfMarker = "%PDF-";
constexpr std::string_view kFdfMarker = "%FDF-";

// ISO 32000-1, 7.5.2.
bool IsBinaryComment(std::string_view line) {
  constexpr size_t kMinBinaryBytes = 4;
  return line.starts_with('%') && line.size() > kMinBinaryBytes &&
         std::ranges::all_of(line.substr(1, kMinBinaryBytes), [](uint8_t byte) { return byte > INT8_MAX; });
}

// The marker alone says that this is a PDF file, whose version may have been damaged: what can be read of it counts.
CVersion ReadDamagedVersion(std::string_view text) {
  CVersion version{.major = 1};
  const auto readNumber = [&text](uint32_t& number) {
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), number);
    text.remove_prefix(result.ptr - text.data());
    return result.ec == std::errc();
  };
  if (readNumber(version.major) && text.starts_with('.')) {
    text.remove_prefix(1);
    readNumber(version.minor);
  }
  return version;
}

}  // namespace

int64_t CParser::GetHeaderOffset() const { return m_file ? m_file->GetHeader().offset : 0; }

void CParser::WarnUnless(bool conforms, uint32_t code) {
  if (!conforms && m_scanner.IsPdfA()) ReportError(code);
}

bool CParser::Seek(int64_t position) {
  const std::optional<int64_t> absolute = ZEB::OffsetPosition(GetHeaderOffset(), position);
  if (absolute && m_scanner.GetInput()->Seek(*absolute)) return true;
  ReportError(PDF_E_SETPOS);
  return false;
}

int64_t CParser::Tell() const { return m_scanner.GetInput()->Tell() - GetHeaderOffset(); }

bool CParser::ParseHeader(FileKind kind) {
  if (!m_file || !m_scanner.Rewind()) return false;
  CFileHeader& header = m_file->m_header;
  header.hasBinaryComment = false;

  const std::string_view marker = kind == FileKind::FDF ? kFdfMarker : kPdfMarker;
  const int64_t offset = m_scanner.FindForward(marker);
  std::string line;
  if (offset == CScanner::kNotFound || !m_scanner.ReadLine(line, kHeaderLineSize)) {
    ReportError(PDF_E_HEADER);
    return false;
  }
  header.offset = offset;
  const std::string_view versionText = std::string_view(line).substr(marker.size());
  header.version = CVersion::Parse(versionText).value_or(ReadDamagedVersion(versionText));
  header.hasBinaryComment = m_scanner.ReadLine(line, kHeaderLineSize) && IsBinaryComment(line);
  return true;
}

bool CParser::HoldsObjectsOfAPdf() {
  const auto holds = [this](std::string_view text) {
    return m_scanner.Rewind() && m_scanner.FindForward(text) != CScanner::kNotFound;
  };
  return !holds(kFdfMarker) && holds(GetKeyword(Token::EndObj));
}

std::optional<int64_t> CParser::ReadStartXRef() {
  if (!m_scanner.SeekEnd()) return std::nullopt;
  if (m_scanner.FindBackward(kEndMarker) == CScanner::kNotFound) {
    ReportError(PDF_E_EOF);
    m_scanner.SeekEnd();
  } else if (m_scanner.IsPdfA()) {
    // ISO 19005-1 and ISO 19005-2, 6.1.3: nothing follows the marker but a single optional end of line.
    ZEB::CBufferedInputStream& input = *m_scanner.GetInput();
    for (size_t i = 0; i < kEndMarker.size(); ++i) input.GetChar();
    if (PeekByte() == '\r') input.GetChar();
    if (PeekByte() == '\n') input.GetChar();
    WarnUnless(PeekByte() < 0, PDF_W_EOFDATA);
    m_scanner.SeekEnd();
  }

  if (m_scanner.FindBackward(GetKeyword(Token::StartXRef)) != CScanner::kNotFound && m_scanner.NextToken() &&
      m_scanner.GetType() == Token::StartXRef && m_scanner.NextToken() && IsNumber(m_scanner.GetType()) &&
      m_scanner.GetInteger() >= 0) {
    return m_scanner.GetInteger();
  }
  ReportError(PDF_E_STARTXREF);
  return std::nullopt;
}

bool CParser::IsFollowedByRevision() {
  CScanner scanner(m_scanner.GetInput(), nullptr);
  int integers = 0;
  while (scanner.NextToken()) {
    const Token type = scanner.GetType();
    if (type == Token::XRef || (type == Token::Obj && integers >= 2)) return true;
    integers = type == Token::Integer ? integers + 1 : 0;
  }
  return false;
}

bool CParser::ParseXRefTable(int64_t position, CXRefTable& table) {
  if (position != 0 && !Seek(position)) return false;
  m_scanner.NextToken();
  if (m_scanner.GetType() == Token::Integer || !Expect(Token::XRef, PDF_E_XREF)) return false;
  return CXRefTableReader(*this, table).Read();
}

XRefSectionRead CParser::ParseXRefStream(const CObjectPtr& stream, CXRefTable& table) {
  if (m_file && m_file->GetCompliance().part == 1) m_file->ReportError(PDF_E_XREFSTREAM);
  return table.ReadXRefStream(stream);
}

CObjectPtr CParser::ParseTrailer() {
  m_scanner.NextToken();
  if (m_scanner.GetType() == Token::Trailer) m_scanner.NextToken();
  return ParseTrailerDictionary();
}

// Its values nest in it as those of an object's dictionary do, so that its broken tokens share the budget of one
// object rather than each value starting a new one, which let every lost value of a long trailer read the rest of it.
CObjectPtr CParser::ParseTrailerDictionary() {
  ResetStrayBudget();
  m_isCutShort = false;
  const ZEB::CScopedValue nesting(m_nesting, m_nesting + 1);
  m_isDictionaryClosed = true;
  CObjectPtr trailer = ParseDictionary();
  m_isTrailerOpen = !m_isDictionaryClosed;
  return trailer;
}

CObjectPtr CParser::ReadTrailerAt(int64_t position) {
  if (position == 0) position = Tell();
  m_isTrailerOpen = false;
  if (!Seek(position)) return {};
  m_scanner.NextToken();

  CObjectPtr trailer;
  if (m_scanner.GetType() == Token::XRef) {
    if (m_scanner.FindForward(GetKeyword(Token::Trailer)) != CScanner::kNotFound) trailer = ParseTrailer();
  } else if (IsNumber(m_scanner.GetType())) {
    trailer =
        ReadIndirectObject(ZEB::MakeObject<CIndirectObject>(CIndirectObject::kUnknownGeneration, m_file, position));
    m_scanner.NextToken();
  }
  return trailer && NoteRevisionEnd() ? trailer : CObjectPtr();
}

// False if a revision ends here that has been read before.
bool CParser::NoteRevisionEnd() {
  if (!m_file || m_scanner.GetType() != Token::StartXRef) return true;
  if (!m_scanner.NextToken() || !IsNumber(m_scanner.GetType())) return true;
  ZEB::CBufferedInputStream& input = *m_scanner.GetInput();
  std::array<char, kMarkerLineSize> line;
  input.ReadLine(line);
  const size_t length = input.ReadLine(line);
  if (std::string_view(line.data(), length).find(kEndMarker) == std::string_view::npos) return true;

  CRevisionEnds& ends = m_file->m_revisionEnds;
  if (ends.Contains(input.Tell())) return false;
  ends.Add(input.Tell());
  return true;
}

}  // namespace PDF
