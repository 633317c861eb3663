// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/syntax/xref_table_reader.h"

#include <algorithm>

#include "base/ascii.h"
#include "pdf/objects/file/xref_table.h"
#include "pdf/objects/syntax/characters.h"

namespace PDF {
namespace {

// Fills the table of objects from the text of a cross-reference table. It first reads byte by byte
// in the fixed layout, where small deviations only give warnings. If that fails, Read reports it,
// goes back to the first subsection and reads everything again as tokens. Both passes hand their
// entries to Store, so entries from a failed first pass have already reached the table when the
// second begins. The input is the scanner's own, which is why a seek on it also decides where the
// next token starts.
constexpr int kOffsetDigits = 10;
constexpr int kGenerationDigits = 5;
constexpr int kEntryEndSize = 2;

// A count of 0 is valid. For "5 3" the last object is 5 + 3 - 1 = 7, and that one must not exceed
// the limit.
bool IsValidSubsection(int64_t first, int64_t count) {
  return first >= 0 && count >= 0 && first + count - 1 <= kMaxObjectNumber;
}

}  // namespace

CXRefTableReader::CXRefTableReader(CParser& parser, CXRefTable& table)
    : m_parser(parser), m_scanner(parser.GetScanner()), m_input(m_scanner.GetInput()), m_table(table) {}

// The separators are those of ISO 19005-1, 6.1.4.
bool CXRefTableReader::Read() {
  m_parser.WarnUnless(ConsumeEOL(), PDF_W_XREFEOL);
  // Exactly one line end belongs behind "xref"; further white space is warned about and skipped.
  m_parser.WarnUnless(!IsWhitespace(m_input->PeekChar()), PDF_W_XREFEOL);
  while (IsWhitespace(m_input->PeekChar())) m_input->Advance(1);
  if (m_input->PeekChar() < 0) {
    m_parser.ReportError(PDF_E_XREF);
    return false;
  }
  // Taken behind the white space, so the second pass starts at the header of the first subsection.
  const int64_t start = m_input->Tell();
  if (ReadExact()) return true;
  // Reported even if the tokens can then be read.
  m_parser.ReportError(m_failure);
  return m_input->Seek(start) && ReadTokens();
}

bool CXRefTableReader::ReadExact() {
  while (ZEB::IsDigit(m_input->PeekChar())) {
    if (!ReadSubsectionExact()) return false;
  }
  return ReadTrailerKeyword();
}

bool CXRefTableReader::ReadSubsectionExact() {
  const std::optional<int64_t> first = ReadNumber();
  // Takes one byte whatever it is. With two spaces the second number finds no digit, and the exact
  // reading fails.
  m_parser.WarnUnless(m_input->GetChar() == ' ', PDF_W_XREFSPACE);
  const std::optional<int64_t> count = ReadNumber();
  if (!first || !count || !IsValidSubsection(*first, *count)) return false;
  // Without a line end this still skips the white space, so an entry on the same line as the
  // header is read after a warning.
  m_parser.WarnUnless(SkipToNextLine() > 0, PDF_W_XREFSEP);
  for (int64_t i = 0; i < *count; ++i) {
    if (!ReadEntryExact(static_cast<int>(*first + i))) return false;
  }
  return true;
}

// A regular entry has 20 bytes, as in "0000000015 00000 n" and two bytes of line end: 10 digits, a
// separator, 5 digits, a separator, the type and the end.
bool CXRefTableReader::ReadEntryExact(int number) {
  const std::optional<int64_t> offset = ReadField(kOffsetDigits);
  if (!offset) return false;
  const std::optional<int64_t> generation = ReadField(kGenerationDigits);
  if (!generation) return false;
  const int type = m_input->GetChar();
  if (type != 'n' && type != 'f') {
    // At the end of the input m_failure keeps its milder default; only a wrong type byte makes it
    // PDF_E_XREF.
    if (type >= 0) m_failure = PDF_E_XREF;
    return false;
  }
  Store(number, *offset, *generation, type == 'n');
  // A space with LF, or CR LF, gives 2. A lone LF gives 1 and a warning, but the entry is already
  // stored.
  m_parser.WarnUnless(SkipToNextLine() == kEntryEndSize, PDF_W_XREFSEP);
  return true;
}

bool CXRefTableReader::ReadTrailerKeyword() {
  for (int c = m_input->PeekChar(); IsWhitespace(c) || c == '%'; c = m_input->PeekChar()) {
    do {
      // Runs once for white space. In a comment it goes on up to the line end, which the outer
      // loop then skips as white space.
      m_input->Advance(1);
    } while (c == '%' && m_input->PeekChar() >= 0 && !IsEndOfLine(m_input->PeekChar()));
  }
  if (!std::ranges::all_of(GetKeyword(Token::Trailer), [this](char c) { return m_input->GetChar() == c; }))
    return false;
  // Only peeks, so in "trailer<<" the brackets stay for the next reader, while "trailers" is
  // refused.
  return IsWhitespace(m_input->PeekChar()) || IsDelimiter(m_input->PeekChar());
}

std::optional<int64_t> CXRefTableReader::ReadNumber() {
  if (!ZEB::IsDigit(m_input->PeekChar())) return std::nullopt;
  // Longer digit runs stay at this value instead of overflowing, and it is large enough for
  // IsValidSubsection to refuse it.
  constexpr int64_t kBeyondAnyTable = 2 * kMaxObjectNumber;
  int64_t value = 0;
  while (ZEB::IsDigit(m_input->PeekChar())) value = std::min(value * 10 + (m_input->GetChar() - '0'), kBeyondAnyTable);
  return value;
}

// The digits and the separator behind them.
std::optional<int64_t> CXRefTableReader::ReadField(int digits) {
  int64_t value = 0;
  for (int i = 0; i < digits; ++i) {
    const int c = m_input->GetChar();
    if (!ZEB::IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  const int separator = m_input->GetChar();
  // Another digit means that the field is too long, so its columns cannot be relied on. Any other
  // separator is consumed and at most warned about.
  if (ZEB::IsDigit(separator)) return std::nullopt;
  m_parser.WarnUnless(separator == ' ', PDF_W_XREFSEP);
  return value;
}

bool CXRefTableReader::ConsumeEOL() {
  if (!IsEndOfLine(m_input->PeekChar())) return false;
  // CR LF counts as one line end, as does a CR or LF alone.
  if (m_input->GetChar() == '\r' && m_input->PeekChar() == '\n') m_input->Advance(1);
  return true;
}

int64_t CXRefTableReader::SkipToNextLine() {
  const int64_t start = m_input->Tell();
  while (IsWhitespace(m_input->PeekChar())) {
    if (ConsumeEOL()) return m_input->Tell() - start;
    m_input->Advance(1);
  }
  return 0;
}

bool CXRefTableReader::ReadTokens() {
  while (m_scanner.NextToken() && m_scanner.GetType() == Token::Integer) {
    const int64_t first = m_scanner.GetInteger();
    if (!m_scanner.NextToken() || m_scanner.GetType() != Token::Integer) return false;
    if (!IsValidSubsection(first, m_scanner.GetInteger()) || !ReadSubsectionTokens(first, m_scanner.GetInteger())) {
      m_parser.ReportError(PDF_E_XREF);
      return false;
    }
  }
  return m_scanner.GetType() == Token::Trailer;
}

// A field that is no number only ends the subsection.
bool CXRefTableReader::ReadSubsectionTokens(int64_t first, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    // The offset may also be a real, since a number token has both values.
    if (!m_scanner.NextToken() || !IsNumber(m_scanner.GetType())) break;
    const int64_t offset = m_scanner.GetInteger();
    if (!m_scanner.NextToken() || m_scanner.GetType() != Token::Integer) break;
    const int64_t generation = m_scanner.GetInteger();
    m_scanner.NextToken();
    // The scanner knows these letters as operators of content streams, which serve here as entry
    // types.
    if (m_scanner.GetType() != Token::n && m_scanner.GetType() != Token::f) return false;
    Store(static_cast<int>(first + i), offset, generation, m_scanner.GetType() == Token::n);
  }
  return true;
}

void CXRefTableReader::Store(int number, int64_t offset, int64_t generation, bool inUse) {
  if (inUse) {
    m_table.AddEntry(number, static_cast<uint32_t>(generation), offset);
  } else {
    // In a free entry the first field is not an offset but the number of the next free object.
    m_table.AddFree(number, static_cast<uint32_t>(generation), offset);
  }
}

}  // namespace PDF
