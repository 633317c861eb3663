// SPDX-License-Identifier: Apache-2.0
#include "linearizer/scan.h"

#include <algorithm>

#include "base/ascii.h"
#include "platform/process.h"
#include "streams/memory_stream.h"

namespace PDL {
namespace {

// Cuts the input into tokens. The first byte that is neither white space nor comment chooses how
// the rest is read, and the token's text gathers in m_text with its delimiters and escapes still
// undecoded. Whole numbers may need two more words to be understood; if these make no reference or
// object header, the input goes back to just behind the number. All steps share the position of
// m_input, so what is only peeked at stays for the next token.
bool IsRegular(int c) {
  // The negative value that stands for the end of the input fails the first test, so a run of
  // regular characters ends there too.
  return c > ' ' && std::string_view("()<>[]/%").find(static_cast<char>(c)) == std::string_view::npos;
}

bool IsWhole(std::string_view digits) { return !digits.empty() && std::ranges::all_of(digits, ZEB::IsDigit); }

}  // namespace

ZEB::CObjectPtr<PDInput> PDInput::FromBytes(std::string_view bytes) {
  return ZEB::MakeObject<PDInput>(ZEB::MakeObject<ZEB::CMemoryStream>(bytes));
}

// Tracing is decided once, here; a later change of the environment does not reach this scanner.
PDScan::PDScan(PDInput& input, TLookAhead lookAhead)
    : m_input(input),
      m_lookAhead(lookAhead),
      m_traces(ZEB::CTracer::IsEnabled() && Platform::GetEnvironmentVariable("PDF_TEST")) {}

TToken PDScan::GetToken() {
  m_code = ReadToken();
  if (m_traces) PDPrintf("GetToken: %d %s\n", m_code, m_text);
  return m_code;
}

TToken PDScan::ReadToken() {
  SkipWhiteSpace();
  const int first = m_input.GetChar();
  // At the end of the input the text becomes empty, which tells it from a character that starts no
  // token: both give End.
  m_text.assign(first < 0 ? 0 : 1, static_cast<char>(first));
  switch (first) {
    case '(':
      return ReadLiteralString();
    case '<':
      return Accept('<') ? TToken::DictionaryStart : ReadHexadecimalString();
    case '>':
      return Accept('>') ? TToken::DictionaryEnd : TToken::End;
    case '[':
      return TToken::ArrayStart;
    case ']':
      return TToken::ArrayEnd;
    case '\\':
      return TToken::Backslash;
    case '"':
    case '\'':
      return TToken::Keyword;
    default:
      break;
  }
  const bool isNumber = ZEB::IsDigit(first) || first == '-' || first == '+' || first == '.';
  if (!isNumber && !ZEB::IsAlpha(first) && first != '/') return TToken::End;
  // A minus or a point that neither a digit nor a point follows is a token by itself: "-abc" is "-" and "abc".
  const int next = m_input.PeekChar();
  if ((first == '-' || first == '.') && !ZEB::IsDigit(next) && next != '.') return TToken::Keyword;
  // The first character is already in the text, so a name keeps its slash.
  ReadRegularCharacters(m_text);
  return isNumber ? ReadNumber() : first == '/' ? TToken::Name : TToken::Keyword;
}

void PDScan::SkipWhiteSpace() {
  bool inComment = false;
  for (int c; (c = m_input.PeekChar()) >= 0; m_input.GetChar()) {
    // The line end that closes a comment clears the flag and is then skipped as white space
    // itself.
    inComment = c == '%' || (inComment && c != '\r' && c != '\n');
    if (c > ' ' && !inComment) return;
  }
}

void PDScan::ReadRegularCharacters(PDString& text) {
  while (IsRegular(m_input.PeekChar())) text += static_cast<char>(m_input.GetChar());
}

bool PDScan::Accept(char expected) {
  if (m_input.PeekChar() != expected) return false;
  m_text += static_cast<char>(m_input.GetChar());
  return true;
}

// The text already holds the opening parenthesis, hence depth 1. "(a(b)c)" goes through depths 2
// and 1 and ends at 0.
TToken PDScan::ReadLiteralString() {
  constexpr std::string_view kEndObj = "endobj";
  bool isEscaped = false;
  // Where the last nested parenthesis opened; after one, "endobj" ends a string that its object left open.
  size_t lastOpening = std::string::npos;
  for (int64_t depth = 1; depth > 0;) {
    const int c = m_input.GetChar();
    if (c < 0) return TToken::End;
    // This looks at the text before `c` joins it. A string without a nested parenthesis may
    // contain "endobj" freely.
    if (lastOpening != std::string::npos && m_text.ends_with(kEndObj) && m_text.size() - kEndObj.size() > lastOpening) {
      return TToken::End;
    }
    // A line continuation goes with its backslash.
    if (c == '\\' && !isEscaped && m_input.PeekChar() == '\r') {
      m_input.GetChar();
      if (m_input.PeekChar() == '\n') m_input.GetChar();
      continue;
    }
    m_text += static_cast<char>(c);
    if (!isEscaped && c == '(') lastOpening = m_text.size() - 1;
    if (!isEscaped) depth += (c == '(') - (c == ')');
    // A backslash that is itself escaped escapes nothing, so the parenthesis after two backslashes
    // counts.
    isEscaped = c == '\\' && !isEscaped;
  }
  return TToken::String;
}

TToken PDScan::ReadHexadecimalString() {
  while (m_text.back() != '>') {
    const int c = m_input.GetChar();
    // A bracket ends a string left open inside an array, and is consumed with it.
    if (c < 0 || c == ']') return TToken::End;
    m_text += static_cast<char>(c);
  }
  return TToken::String;
}

TToken PDScan::ReadNumber() {
  // "12" may start a reference, while "-12" is just an integer; "+12" and "1.5" become keywords.
  if (IsWhole(m_text)) return m_lookAhead == TLookAhead::On ? LookForReference() : TToken::Integer;
  return m_text.starts_with('-') && IsWhole(std::string_view(m_text).substr(1)) ? TToken::Integer : TToken::Keyword;
}

TToken PDScan::LookForReference() {
  const int64_t mark = m_input.Tell();
  const auto readWord = [this] {
    PDString word;
    SkipWhiteSpace();
    ReadRegularCharacters(word);
    return word;
  };
  if (const PDString generation = readWord(); IsWhole(generation)) {
    SkipWhiteSpace();
    const int64_t keywordStart = m_input.Tell();
    PDString keyword;
    ReadRegularCharacters(keyword);
    // An R that no letter follows ends the reference, as in "3 0 R4 0 R".
    const bool isReference = keyword.starts_with('R') && (keyword.size() == 1 || !ZEB::IsAlpha(keyword[1]));
    if (isReference || keyword == "obj") {
      // The word may run on behind the R: of "R4" only the R is taken, and the 4 is scanned next.
      if (isReference) m_input.Seek(keywordStart + 1);
      m_generation = static_cast<uint16_t>(PDAtol(generation));
      return isReference ? TToken::Reference : TToken::ObjectHeader;
    }
  }
  // In "12 0 45" the 12 is returned alone, and the 0 is read again as the next token.
  m_input.Seek(mark);
  return TToken::Integer;
}

}  // namespace PDL
