// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/syntax/scanner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/bytes.h"
#include "base/scoped_value.h"
#include "pdf/objects/error.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/syntax/characters.h"
#include "pdf/objects/syntax/cut_names.h"
#include "pdf/objects/syntax/keyword_automaton.h"
#include "pdf/objects/values.h"

namespace PDF {
namespace {

constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

constexpr uint64_t kMaxExactMantissa = std::numeric_limits<int64_t>::max() / 10;
constexpr size_t kSearchBlockSize = 4096;

constexpr CKeywordAutomaton kAutomaton;

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsOctalDigit(int c) { return c >= '0' && c <= '7'; }

// A token after which no entry of the object before it can follow.
bool IsObjectEndToken(Token type) {
  return type == Token::EndObj || type == Token::Stream || type == Token::EndStream || type == Token::Obj ||
         type == Token::XRef || type == Token::Trailer || type == Token::StartXRef || type == Token::EndOfInput;
}

// Dividing by an exact power of ten rounds correctly, which multiplying by its reciprocal would not.
double Scale(uint64_t mantissa, int64_t exponent) {
  constexpr double kPowers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const auto value = static_cast<double>(mantissa);
  if (exponent > 0) return std::min(value * std::pow(10.0, exponent), std::numeric_limits<double>::max());
  return value / (-exponent < std::ssize(kPowers) ? kPowers[-exponent] : std::pow(10.0, -exponent));
}

// Whether the bytes begin with an integer and the keyword, such as the "g R" of a reference; nothing if only the tokens
// can tell.
std::optional<bool> MatchIntegerAndKeyword(std::span<const uint8_t> bytes, std::string_view keyword) {
  size_t i = 0;
  const auto current = [&] { return i < bytes.size() ? bytes[i] : -1; };
  const auto isPlainDelimiter = [&] { return IsDelimiter(current()) && current() != '%'; };

  while (IsWhitespace(current())) ++i;
  if (isPlainDelimiter()) return false;
  constexpr size_t kMaxDigits = 17;
  const size_t start = i;
  while (IsDigit(current())) ++i;
  if (current() == '.' || isPlainDelimiter()) return false;
  if (i == start || i - start > kMaxDigits || !IsWhitespace(current())) return std::nullopt;
  while (IsWhitespace(current())) ++i;
  if (StartsNumber(current()) || isPlainDelimiter()) return false;
  // A word that begins otherwise is another token.
  if (current() != keyword.front()) return IsRegular(current()) ? std::optional<bool>(false) : std::nullopt;
  for (const char byte : keyword.substr(1)) {
    ++i;
    if (current() != byte) return std::nullopt;
  }
  ++i;
  if (IsWhitespace(current()) || IsDelimiter(current())) return true;
  return std::nullopt;
}

}  // namespace

CScanner::CScanner(ZEB::CObjectPtr<ZEB::CBufferedInputStream> input, ZEB::IErrorContext* context,
                   const CCompliance& compliance)
    : m_input(std::move(input)), m_context(context) {
  SetCompliance(compliance);
}

void CScanner::SetCompliance(const CCompliance& compliance) {
  const bool isKnown = compliance.code != ePDFUnk;
  m_isPdfA = compliance.isPdfA;
  m_namesAreUtf8 = compliance.isPdfA && compliance.part >= 2;
  m_nameLimit = isKnown && compliance.code < ePDF20 ? Limits::kMaxNameLength : kNoLimit;
  if (isKnown && compliance.code < ePDF16) {
    m_stringLimit = Limits::kMaxStringLengthOfPart1;
  } else {
    m_stringLimit = compliance.part >= 2 ? Limits::kMaxStringLength : kNoLimit;
  }
}

// ISO 32000-1, 7.2.3: a comment counts as a white-space character, so white space with a comment in it is never a
// single character or a single end-of-line. The comment takes its end-of-line with it: an end-of-line stands before
// the token where the last white space before or after the comments ends in one.
bool CScanner::NextToken() {
  m_separator = {};
  int first = SkipWhitespace();
  const bool followsComment = first == '%';
  while (first == '%') {
    SkipComment();
    first = SkipWhitespace();
  }
  if (followsComment) m_separator.isSingleWhitespace = m_separator.isSingleEOL = false;
  m_tokenPosition = m_input->Tell();
  m_isBareSign = m_isRunOnNumber = m_isMalformedNumber = m_isCutNumber = false;
  m_type = first < 0 ? Token::EndOfInput : ReadToken(first);
  return first >= 0;
}

bool CScanner::ConsumeIf(int byte) {
  if (Peek() != byte) return false;
  Consume();
  return true;
}

void CScanner::Warn(uint32_t code) {
  if (!m_lookingAhead) ZEB::ReportError(m_context, CError(code));
}

// Returns the byte that follows.
int CScanner::SkipWhitespace() {
  int previous = -1;
  size_t count = 0;
  int beforePrevious = -1;
  int c = Peek();
  for (; IsWhitespace(c); c = Peek(), ++count) {
    beforePrevious = std::exchange(previous, c);
    Consume();
  }
  if (m_isPdfA && count > 0) {
    m_separator = {
        .isSingleWhitespace = count == 1,
        .isSingleEOL =
            (count == 1 && IsEndOfLine(previous)) || (count == 2 && beforePrevious == '\r' && previous == '\n'),
        .endsWithEOL = IsEndOfLine(previous),
    };
  }
  return c;
}

void CScanner::SkipComment() {
  int c = 0;
  do {
    c = m_input->GetChar();
  } while (c >= 0 && !IsEndOfLine(c));
  if (c == '\r') ConsumeIf('\n');
}

void CScanner::SkipRegular() {
  while (IsRegular(Peek())) Consume();
}

Token CScanner::ReadToken(int first) {
  if (StartsNumber(first)) return ReadNumber();
  if (IsRegular(first)) return ReadKeyword();
  Consume();
  switch (first) {
    case '/':
      return ReadName();
    case '(':
      return ReadLiteralString();
    case '<':
      return ConsumeIf('<') ? Token::DictionaryBegin : ReadHexString();
    case '>':
      return ConsumeIf('>') ? Token::DictionaryEnd : Token::Invalid;
    case '[':
      return Token::ArrayBegin;
    case ']':
      return Token::ArrayEnd;
    default:
      SkipRegular();
      return Token::UnknownWord;
  }
}

Token CScanner::ReadLiteralString() {
  m_text.clear();
  size_t depth = 1;
  for (int c = m_input->GetChar(); c >= 0; c = m_input->GetChar()) {
    if (c == '\\') {
      ReadEscape();
      continue;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      break;
    } else if (c == '\r') {
      ConsumeIf('\n');
      c = '\n';
    }
    m_text += static_cast<char>(c);
  }
  return FinishString();
}

void CScanner::ReadEscape() {
  constexpr std::string_view kLetters = "nrtbf";
  constexpr std::string_view kControls = "\n\r\t\b\f";
  int c = m_input->GetChar();
  if (c == '\r') ConsumeIf('\n');
  if (c < 0 || IsEndOfLine(c)) return;
  if (IsOctalDigit(c)) {
    c -= '0';
    for (int digits = 1; digits < 3 && IsOctalDigit(Peek()); ++digits) c = c * 8 + (m_input->GetChar() - '0');
  } else if (const size_t index = kLetters.find(static_cast<char>(c)); index != std::string_view::npos) {
    c = static_cast<unsigned char>(kControls[index]);
  }
  m_text += static_cast<char>(c);
}

Token CScanner::ReadHexString() {
  if (Peek() < 0) return Token::Invalid;
  m_text.clear();
  bool isOdd = false;
  bool isValid = true;
  for (int c = m_input->GetChar(); c >= 0 && c != '>'; c = m_input->GetChar()) {
    if (!isValid || IsWhitespace(c)) continue;
    const int digit = ZEB::HexDigitValue(c);
    isValid = digit >= 0;
    if (isOdd) {
      m_text.back() = static_cast<char>(m_text.back() | digit);
    } else {
      m_text += static_cast<char>(digit * 16);
    }
    isOdd = !isOdd;
  }
  if (!isValid) return Token::Invalid;
  if (isOdd && m_isPdfA) Warn(PDF_W_HEXODD);
  return FinishString();
}

Token CScanner::FinishString() {
  if (m_text.size() > m_stringLimit) Warn(PDF_W_STRINGLENGTH);
  return Token::String;
}

Token CScanner::ReadName() {
  m_text.clear();
  for (int c = Peek(); IsRegular(c); c = Peek()) {
    Consume();
    if (c != '#') {
      m_text += static_cast<char>(c);
    } else if (!ReadNameEscape()) {
      break;
    }
  }
  if (m_text.size() > m_nameLimit) {
    Warn(PDF_W_NAMELENGTH);
    if (m_isPdfA && m_cutNames) {
      m_text = m_cutNames->Cut(m_text, m_nameLimit, m_namesAreUtf8);
    } else if (m_isPdfA) {
      m_text.resize(m_nameLimit);
    }
  } else if (m_isPdfA && m_cutNames && CCutNames::MayBeACut(m_text.size(), m_nameLimit)) {
    // As long as a cut may be, which is cut between two characters.
    m_text = m_cutNames->Keep(m_text, m_nameLimit);
  }
  return Token::Name;
}

// False if the name ends inside the escape.
bool CScanner::ReadNameEscape() {
  int value = 0;
  for (int digits = 0; digits < 2; ++digits) {
    const int c = Peek();
    if (c < 0) break;
    if (!IsRegular(c)) return false;
    Consume();
    if (!ZEB::IsHexDigit(c)) {
      value = c;
      break;
    }
    value = value * 16 + ZEB::HexDigitValue(c);
  }
  m_text += static_cast<char>(value);
  return true;
}

Token CScanner::ReadNumber() {
  bool isNegative = false;
  int signs = 0;
  int c = Peek();
  for (; c == '+' || c == '-'; c = Peek()) {
    isNegative = c == '-';
    ++signs;
    Consume();
  }
  const bool hasDigits = IsDigit(c) || c == '.';
  m_isBareSign = !hasDigits;

  uint64_t mantissa = 0;
  int64_t exponent = 0;
  bool hasPoint = false;
  bool hasDigit = false;
  for (; IsDigit(c) || (c == '.' && !hasPoint); c = Peek()) {
    Consume();
    if (c == '.') {
      hasPoint = true;
      continue;
    }
    hasDigit = true;
    if (mantissa <= kMaxExactMantissa) {
      mantissa = mantissa * 10 + (c - '0');
      if (hasPoint) --exponent;
    } else if (!hasPoint) {
      ++exponent;
    }
  }
  // A second point or a sign goes on as readers take it for a number of its own; anything else makes a word of it.
  m_isRunOnNumber = IsRegular(c) && c != '.' && c != '+' && c != '-';
  m_isCutNumber = hasDigits && IsRegular(c) && !m_isRunOnNumber;
  m_isMalformedNumber = hasDigits && (signs > 1 || !hasDigit || IsRegular(c));
  SkipRegular();

  m_isLongInteger = !hasPoint && mantissa > kMaxExactMantissa;
  if (hasPoint || mantissa > kMaxExactMantissa) {
    m_real = isNegative ? -Scale(mantissa, exponent) : Scale(mantissa, exponent);
    m_integer = TruncateReal(m_real);
    return Token::Real;
  }
  m_integer = isNegative ? -static_cast<int64_t>(mantissa) : static_cast<int64_t>(mantissa);
  m_real = static_cast<double>(m_integer);
  return hasDigits || !m_isPdfA ? Token::Integer : Token::Invalid;
}

// A word is one run of regular characters (ISO 32000-1, 7.2.2). One that runs on past an operator, such as "fill",
// "qQ" or "TjET", is no operator: readers pass over it, and taken for "f", "q" or "Tj" it would paint, save or show
// what they do not. The keywords of the file's structure keep the automaton's lenient reading.
Token CScanner::ReadKeyword() {
  CKeywordAutomaton::State state = kAutomaton.Step(CKeywordAutomaton::kStart, m_input->GetChar());
  int c = Peek();
  if (c < 0 && state == CKeywordAutomaton::kStart) return Token::Invalid;
  bool runsOn = false;
  for (; IsRegular(c); c = Peek()) {
    const CKeywordAutomaton::State next = kAutomaton.Step(state, c);
    runsOn = runsOn || (next == state && state != CKeywordAutomaton::kStart && state != CKeywordAutomaton::kRejected);
    state = next;
    Consume();
  }
  const Token token = kAutomaton.GetToken(state);
  return runsOn && IsOperator(token) ? Token::UnknownWord : token;
}

CSavedToken CScanner::GetToken() const {
  const bool hasText = m_type == Token::String || m_type == Token::Name;
  return {m_type, m_integer, m_real, hasText ? m_text : std::string(), m_input->Tell()};
}

void CScanner::SetToken(const CSavedToken& token) {
  m_type = token.type;
  m_integer = token.integer;
  m_real = token.real;
  m_text = token.text;
  CheckMoved(m_input->Seek(token.position));
}

bool CScanner::IsReferenceAhead() {
  if (const std::optional<bool> matches = MatchIntegerAndKeyword(m_input->GetAvailable(), "R")) return *matches;
  return IsIntegerAndKeywordAhead(Token::R);
}

bool CScanner::IsObjectHeaderAhead() {
  if (m_type != Token::Integer) return false;
  const std::optional<bool> matches = MatchIntegerAndKeyword(m_input->GetAvailable(), "obj");
  return (!matches || *matches) && IsIntegerAndKeywordAhead(Token::Obj);
}

int CScanner::CountUnopenedEndsAhead(std::optional<int64_t> end) {
  int unopened = 0;
  int open = 0;
  VisitBracketsAhead(end, [&](int64_t, bool opens) {
    if (opens) {
      ++open;
    } else if (open > 0) {
      --open;
    } else {
      ++unopened;
    }
    return true;
  });
  return unopened;
}

std::optional<int64_t> CScanner::VisitBracketsAhead(std::optional<int64_t> end,
                                                    const std::function<bool(int64_t position, bool opens)>& visit) {
  const ZEB::CScopedValue quiet(m_lookingAhead, true);
  const ZEB::CScopedValue position(m_tokenPosition);
  const ZEB::CScopedValue separator(m_separator);
  const CSavedToken current = GetToken();
  std::optional<int64_t> objectEnd;
  while (true) {
    const bool isToken = NextToken();
    if (!isToken || (end && m_tokenPosition >= *end) || IsObjectEndToken(m_type) || IsObjectHeaderAhead()) {
      objectEnd = m_tokenPosition;
      break;
    }
    const bool opens = m_type == Token::ArrayBegin || m_type == Token::DictionaryBegin;
    if ((opens || m_type == Token::ArrayEnd || m_type == Token::DictionaryEnd) && !visit(m_tokenPosition, opens)) break;
  }
  SetToken(current);
  return objectEnd;
}

bool CScanner::IsIntegerAndKeywordAhead(Token keyword) {
  const ZEB::CScopedValue quiet(m_lookingAhead, true);
  const ZEB::CScopedValue position(m_tokenPosition);
  const ZEB::CScopedValue separator(m_separator);
  const CSavedToken current = GetToken();
  bool matches = NextToken() && m_type == Token::Integer && NextToken() && m_type == keyword;
  // An obj before ] is a stray word in a broken array, such as [0 0 99 99 1 0 obj], not the start of an object.
  if (matches && keyword == Token::Obj) matches = !NextToken() || m_type != Token::ArrayEnd;
  SetToken(current);
  return matches;
}

int64_t CScanner::FindForward(std::string_view text, int64_t limit) {
  if (text.empty()) return kNotFound;
  const size_t overlap = text.size() - 1;
  std::string seam;  // The end of the previous block, in which a match may begin.
  for (std::string_view block; m_input->Tell() <= limit && !(block = ZEB::AsText(m_input->Peek())).empty();
       m_input->Advance(block.size())) {
    const size_t carried = seam.size();
    seam += block.substr(0, overlap);
    if (const size_t index = seam.find(text); index != std::string::npos) {
      const int64_t position = m_input->Tell() - static_cast<int64_t>(carried - index);
      return CheckMoved(m_input->Seek(position)) ? position : kNotFound;
    }
    if (const void* match = memmem(block.data(), block.size(), text.data(), text.size())) {
      m_input->Advance(static_cast<const char*>(match) - block.data());
      return m_input->Tell();
    }
    if (block.size() > overlap) seam = block.substr(block.size() - overlap);
    seam.erase(0, seam.size() - std::min(seam.size(), overlap));
  }
  return kNotFound;
}

int64_t CScanner::FindObjectEnd(int64_t limit) {
  const std::string_view keyword = GetKeyword(Token::EndObj);
  for (int64_t found; (found = FindForward(keyword, limit)) != kNotFound && found < limit;) {
    if (IsKeywordAt(found, keyword) && IsObjectBoundaryAhead()) return found;
    if (!CheckMoved(m_input->Seek(found + 1))) break;
  }
  return kNotFound;
}

bool CScanner::IsStreamBefore(int64_t limit) {
  const std::string_view keyword = GetKeyword(Token::Stream);
  for (int64_t found; (found = FindForward(keyword, limit)) != kNotFound && found < limit;) {
    if (IsKeywordAt(found, keyword)) return true;
    if (!CheckMoved(m_input->Seek(found + 1))) break;
  }
  return false;
}

// Whether the keyword found at the position stands apart from the bytes around it. Leaves the input behind it.
bool CScanner::IsKeywordAt(int64_t position, std::string_view keyword) {
  const bool isApart = position == 0 || (CheckMoved(m_input->Seek(position - 1)) && !IsRegular(Peek()));
  return CheckMoved(m_input->Seek(position + static_cast<int64_t>(keyword.size()))) && isApart && !IsRegular(Peek());
}

bool CScanner::IsObjectBoundaryAhead() {
  while (IsWhitespace(Peek())) Consume();
  if (Peek() < 0) return true;
  const auto isKeyword = [this](std::string_view text) { return ConsumeText(text) && !IsRegular(Peek()); };
  if (Peek() == 'x') return isKeyword(GetKeyword(Token::XRef));
  if (Peek() == 't') return isKeyword(GetKeyword(Token::Trailer));
  if (Peek() == 's') return isKeyword(GetKeyword(Token::StartXRef));
  for (int number = 0; number < 2; ++number) {
    if (!ConsumeDigits() || !IsWhitespace(Peek())) return false;
    while (IsWhitespace(Peek())) Consume();
  }
  return isKeyword(GetKeyword(Token::Obj));
}

int64_t CScanner::FindKeywordInWord() {
  const int64_t after = m_input->Tell();
  const std::string_view keyword = GetKeyword(m_type);
  int64_t found = CheckMoved(m_input->Seek(m_tokenPosition)) ? FindForward(keyword, after) : kNotFound;
  if (found != kNotFound && found + static_cast<int64_t>(keyword.size()) > after) found = kNotFound;
  CheckMoved(m_input->Seek(after));
  return found;
}

bool CScanner::ConsumeText(std::string_view text) {
  for (const char c : text) {
    if (!ConsumeIf(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool CScanner::ConsumeDigits() {
  if (!IsDigit(Peek())) return false;
  while (IsDigit(Peek())) Consume();
  return true;
}

int64_t CScanner::FindBackward(std::string_view text) {
  if (text.empty()) return kNotFound;
  std::vector<uint8_t> block;
  for (int64_t last = m_input->Tell(); last >= 0;) {
    const int64_t start = std::max<int64_t>(0, last - static_cast<int64_t>(kSearchBlockSize));
    if (!CheckMoved(m_input->Seek(start))) break;
    block.resize(last - start + text.size());
    block.resize(m_input->ReadBlock(block));
    if (const size_t index = ZEB::AsText(block).rfind(text); index != std::string_view::npos) {
      const int64_t position = start + static_cast<int64_t>(index);
      return CheckMoved(m_input->Seek(position)) ? position : kNotFound;
    }
    last = start - 1;
  }
  return kNotFound;
}

bool CScanner::ReadLine(std::string& line, size_t size) {
  line.clear();
  if (m_input->IsAtEnd()) return false;
  for (int c = Peek(); c >= 0 && !IsEndOfLine(c); c = Peek()) {
    if (line.size() + 1 < size) line += static_cast<char>(c);
    Consume();
  }
  while (IsEndOfLine(Peek())) Consume();
  return true;
}

int64_t CScanner::SkipStreamEOL() {
  // The data may follow the keyword without an end-of-line, and then begin with bytes that its word took in.
  if (m_type == Token::Stream) {
    CheckMoved(m_input->Seek(m_tokenPosition + static_cast<int64_t>(GetKeyword(Token::Stream).size())));
  }
  bool hasSpaces = false;
  while (ConsumeIf(' ')) hasSpaces = true;
  ConsumeIf('\r');
  m_streamEOL = ConsumeIf('\n') && !hasSpaces && m_isPdfA;
  return m_input->Tell();
}

int64_t CScanner::SkipEOL() {
  if (IsWhitespace(Peek())) Consume();
  return m_input->Tell();
}

int64_t CScanner::SkipToWhitespace() {
  for (int c = Peek(); c >= 0 && !IsWhitespace(c); c = Peek()) Consume();
  return m_input->Tell();
}

bool CScanner::Rewind() { return CheckMoved(m_input->Reset()); }

bool CScanner::SeekEnd() { return CheckMoved(m_input->Seek(ZEB::kToEnd)); }

bool CScanner::CheckMoved(bool moved) {
  if (!moved) m_lastError = PDF_E_SETPOS;
  return moved;
}

}  // namespace PDF
