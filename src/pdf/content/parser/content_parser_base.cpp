// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/parser/content_parser_base.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "pdf/content/parser/content_reader.h"
#include "pdf/document/document.h"
#include "pdf/objects/error.h"
#include "pdf/objects/file.h"
#include "pdf/objects/limits.h"

namespace PDF {

CContentParserBase::CContentParserBase(CDocument& document, const ZEB::CStreamPtr& content)
    : CParser(document.GetFile(), ZEB::MakeObject<CContentReader>(content)), m_document(document) {}

CContentReader& CContentParserBase::GetReader() { return static_cast<CContentReader&>(*GetScanner().GetInput()); }

void CContentParserBase::Start() {
  m_operandCount = 0;
  ForgetOpenOperands();
  m_graphicsObject = TGraphicsObject::Page;
  m_compatibilitySections = 0;
  GetReader().hasNoMoreImageEnds = GetReader().hasRunawayFilters = false;
  GetScanner().Rewind();
  GetScanner().NextToken();
}

bool CContentParserBase::HonoursCompatibility() { return !GetFile()->GetCompliance().isPdfA; }

Token CContentParserBase::ParseOperators() {
  CScanner& scanner = GetScanner();
  Token type = ReadType();
  for (; IsOperand(type) || IsBareSign(type) || IsStrayInOperand(type); type = ReadType()) {
    if (m_operandCount == kMaxOperands) return SkipUnknown(PDF_E_OPNDSTACK);
    // Readers take it for 0, and so keep what follows in the stream, inside an array or a dictionary too.
    if (IsBareSign(type)) {
      ReportIfWanted(PDF_E_TOKEN);
      type = Token::Integer;
    } else if (IsStrayInOperand(type)) {
      // Only the word or the broken token is lost, as readers pass over it, rather than the whole operand: the text
      // of an array for TJ, or the ActualText of a property list. In an array, and where it stands for a value, it
      // leaves a null, as an operator there does: readers keep its place, and the next key is not taken for the value.
      ReportIfWanted(type == Token::UnknownWord ? PDF_E_OPERATOR : PDF_E_TOKEN);
      if (IsAtDictionaryValue() || IsInArray()) PushOperand(Token::Null);
      scanner.NextToken();
      continue;
    }
    PushOperand(type);
    scanner.NextToken();
  }

  if (IsOperator(type)) [[likely]] {
    if (!KeepsSurplusOperands() && type != Token::BI && HoldsOpenContainer()) return PassOverOperatorInOperand();
    const size_t used = ExecuteOperator(type);
    if (used == kStop) return Token::Invalid;
    PopOperands(used);
    // An inline image inside an array or a dictionary that is still open leaves it to the operator that takes it.
    if (m_operandCount != 0 && !KeepsSurplusOperands() && !HoldsOpenContainer()) {
      m_operandCount = 0;
      ReportError(CError(PDF_E_OPERANDS));
    }
    ForgetOpenOperands();
  } else if (type == Token::UnknownWord || type == Token::Invalid) {
    // ISO 32000-1, 7.8.2: between BX and EX without an error.
    if (GetCompatibility() == TCompatibility::On) return PassOverUnknown();
    return SkipUnknown(type == Token::UnknownWord ? PDF_E_OPERATOR : PDF_E_TOKEN);
  } else if (type == Token::EndOfInput) {
    if (std::exchange(m_operandCount, 0) != 0) ReportError(CError(PDF_E_OPERANDS));
    return type;
  } else if (IsFileKeyword(type)) {
    // ISO 19005-1, 6.2.10, and ISO 19005-2, 6.2.2: content holds no operator that ISO 32000-1 does not define, and
    // "obj", "R" or "trailer" is none. Such a keyword is passed over, and the operands before it stay for the next
    // operator.
    ReportIfWanted(PDF_E_OPERATOR);
  }
  scanner.NextToken();
  return type;
}

// The operators' own checks hold their operands to the range of numbers. The limits of ISO 19005-1, 6.1.12, and
// ISO 19005-2, 6.1.13, hold for every number of the content all the same: a real must keep within the range of reals
// of PDF/A-2, whatever reads it, and the numbers of a dictionary operand, such as the properties of marked content,
// which no operator's check reads, must keep within the range of their kind.
void CContentParserBase::ReportNumberBeyondLimits(Token type, const CContentOperand& operand) {
  const CFile* file = GetFile();
  if (!file || !file->ReportsNumberLimits() || !GetScanner().IsPdfA()) [[likely]] {
    return;
  }
  // "--5" or "1.2.3" is kept as the number it is read as, but it is no number of ISO 32000-1, 7.3.3, and other readers
  // take it for another value or none.
  if (GetScanner().IsMalformedNumber() && !GetScanner().IsCutNumber()) ReportIfWanted(PDF_E_TOKEN);
  const bool isLaterPart = file->GetCompliance().part >= 2;
  const bool isInDictionary = m_openDictionaries > 0;
  // Digits without a point are an integer, also where they are too many for any integer to hold. The operators of
  // PDF/A-2 take such an integer as the real that it reads as.
  if (GetScanner().IsLongInteger()) {
    if (isInDictionary || isLaterPart) ReportIfWanted(PDF_W_INTEGERVAL);
  } else if (type == Token::Real) {
    if (isLaterPart ? Limits::IsRealBeyondLimits(operand.real)
                    : isInDictionary && std::abs(operand.real) > Limits::kMaxRealOfPart1) {
      ReportIfWanted(PDF_W_REALVAL2);
    }
  } else if (isInDictionary && (operand.integer < INT32_MIN || operand.integer > INT32_MAX)) {
    ReportIfWanted(PDF_W_INTEGERVAL);
  }
}

// ISO 19005-1, 6.1.12, limits arrays and dictionaries in content as elsewhere. The span of the closing bracket that is
// being pushed counts its brackets and all that lies between them; an array or dictionary within counts once.
void CContentParserBase::ReportContainerBeyondLimits(Token closing, int64_t span) {
  const CFile* file = GetFile();
  if (!file || !file->ReportsNumberLimits() || !GetScanner().IsPdfA() || file->GetCompliance().part != 1) [[likely]] {
    return;
  }
  const auto top = static_cast<int64_t>(m_operandCount);
  const int64_t opening = top - span + 1;
  int64_t entries = 0;
  for (int64_t index = top - 1; index > opening; ++entries) {
    const CContentOperand& item = m_operands[index];
    index -= item.IsClosingBracket() ? std::max<int64_t>(item.integer, 1) : 1;
  }
  if (closing == Token::ArrayEnd && entries > Limits::kMaxArrayLength) ReportIfWanted(PDF_W_ARRAYSIZE);
  if (closing == Token::DictionaryEnd && entries / 2 > Limits::kMaxDictionaryEntries) {
    ReportIfWanted(PDF_W_DICTCAPACITY);
  }
}

// ISO 32000-1, 7.3.3: a number has no exponent. Readers and validators take a number that runs on into letters, such
// as "1e-05", for a word that is no operator, which ends the operands before it.
Token CContentParserBase::ReadType() {
  const CScanner& scanner = GetScanner();
  return scanner.IsRunOnNumber() ? Token::UnknownWord : scanner.GetType();
}

bool CContentParserBase::IsOperand(Token type) { return type >= Token::Null && type <= Token::DictionaryEnd; }

bool CContentParserBase::IsFileKeyword(Token type) { return type >= Token::Stream && type <= Token::StartXRef; }

bool CContentParserBase::IsBareSign(Token type) { return type == Token::Invalid && GetScanner().IsBareSign(); }

bool CContentParserBase::IsStrayInOperand(Token type) const {
  return (type == Token::UnknownWord || type == Token::Invalid) && (m_openDictionaries > 0 || m_openArrays > 0);
}

bool CContentParserBase::IsAtDictionaryValue() const {
  return !m_openOperands.empty() && m_openOperands.back().first == Token::DictionaryBegin &&
         m_openOperands.back().second % 2 == 1;
}

bool CContentParserBase::IsInArray() const {
  return !m_openOperands.empty() && m_openOperands.back().first == Token::ArrayBegin;
}

// An array or a dictionary that has been closed holds all that its span covers, as the operator that takes it reads it,
// also where a bracket within it is not closed.
bool CContentParserBase::HoldsOpenContainer() const {
  for (size_t top = m_operandCount; top > 0;) {
    const CContentOperand& operand = m_operands[top - 1];
    if (operand.type == Token::ArrayBegin || operand.type == Token::DictionaryBegin) return true;
    const size_t entries = operand.IsClosingBracket() ? static_cast<size_t>(std::max<int64_t>(operand.integer, 1)) : 1;
    top -= std::min(entries, top);
  }
  return false;
}

void CContentParserBase::ForgetOpenOperands() {
  m_openDictionaries = m_openArrays = 0;
  m_openOperands.clear();
}

void CContentParserBase::PushOperand(Token type) {
  if (m_operandCount == m_operands.size()) m_operands.emplace_back();
  CContentOperand& operand = m_operands[m_operandCount];
  const CScanner& scanner = GetScanner();
  operand.type = type;
  if (IsNumber(type)) {
    operand.integer = scanner.GetInteger();
    operand.real = scanner.GetReal();
    // The bytes passed over decide where readers draw, and each draws it elsewhere: the content is damaged.
    if (scanner.IsCutNumber()) ReportIfWanted(PDF_E_TOKEN);
    ReportNumberBeyondLimits(type, operand);
  } else {
    operand.integer = 0;
    operand.real = 0;
    if (type == Token::String) operand.text.assign(scanner.GetText());
    // A name ends at a NUL, which ISO 32000-1, 7.3.5 allows in none, as the keys of dictionaries do; so a name that
    // holds one still finds its resource, which readers draw.
    if (type == Token::Name) operand.text.assign(scanner.GetText().substr(0, scanner.GetText().find('\0')));
    if (type == Token::ArrayEnd) operand.integer = MeasureSpan(Token::ArrayBegin, type);
    if (type == Token::DictionaryEnd) operand.integer = MeasureSpan(Token::DictionaryBegin, type);
    if (type == Token::DictionaryBegin) ++m_openDictionaries;
    if (type == Token::DictionaryEnd && m_openDictionaries > 0) --m_openDictionaries;
    if (type == Token::ArrayBegin) ++m_openArrays;
    if (type == Token::ArrayEnd && m_openArrays > 0) --m_openArrays;
    if (type == Token::ArrayEnd || type == Token::DictionaryEnd) ReportContainerBeyondLimits(type, operand.integer);
  }
  // An array or dictionary within counts where it begins.
  if (type == Token::ArrayEnd || type == Token::DictionaryEnd) {
    const Token opening = type == Token::ArrayEnd ? Token::ArrayBegin : Token::DictionaryBegin;
    if (!m_openOperands.empty() && m_openOperands.back().first == opening) m_openOperands.pop_back();
  } else {
    if (!m_openOperands.empty()) ++m_openOperands.back().second;
    if (type == Token::ArrayBegin || type == Token::DictionaryBegin) m_openOperands.emplace_back(type, 0);
  }
  ++m_operandCount;
}

// For the closing bracket that is being pushed. Without an opening one, the span reaches one entry below the stack.
int64_t CContentParserBase::MeasureSpan(Token opening, Token closing) const {
  const auto top = static_cast<int64_t>(m_operandCount);
  int64_t index = top - 1;
  while (index >= 0 && m_operands[index].type != opening) {
    index -= m_operands[index].type == closing ? m_operands[index].integer : 1;
  }
  return top - std::max<int64_t>(index, -1) + 1;
}

size_t CContentParserBase::CountOperands(size_t atMost) const {
  size_t count = 0;
  for (size_t top = m_operandCount; top > 0 && count < atMost; ++count) {
    const CContentOperand& operand = m_operands[top - 1];
    const size_t entries = operand.IsClosingBracket() ? static_cast<size_t>(operand.integer) : 1;
    top -= std::min(entries, top);
  }
  return count;
}

void CContentParserBase::PopOperands(size_t count) {
  for (; count > 0; --count) {
    const bool isBracketed = m_operandCount > 0 && m_operands[m_operandCount - 1].IsClosingBracket();
    const size_t entries = isBracketed ? static_cast<size_t>(m_operands[m_operandCount - 1].integer) : 1;
    if (entries > m_operandCount) {
      m_operandCount = 0;
      return ReportError(CError(PDF_E_OPNDSTACK));
    }
    m_operandCount -= entries;
  }
}

// ISO 32000-1, 7.8.2: operators stand between operands, not within them. Readers take an operator inside an array or a
// dictionary that is still open for an element of it, which the operator that takes the operand passes over, and carry
// out none of it, so the operands before it stay where they stand, as numbers of a TJ array or values of a property
// list. In an array, and where it stands for a value, it leaves a null: readers keep its place, which a dash array
// reads as 0 and TJ passes over, and the next key is not taken for the value. An inline image keeps its data whole.
Token CContentParserBase::PassOverOperatorInOperand() {
  const Token type = GetScanner().GetType();
  if (IsAtDictionaryValue() || IsInArray()) {
    // The null counts against the stack as any operand does.
    if (m_operandCount == kMaxOperands) return SkipUnknown(PDF_E_OPNDSTACK);
    PushOperand(Token::Null);
  }
  GetScanner().NextToken();
  return type;
}

Token CContentParserBase::SkipUnknown(uint32_t code) {
  ReportIfWanted(code);
  return PassOverUnknown();
}

Token CContentParserBase::PassOverUnknown() {
  m_operandCount = 0;
  ForgetOpenOperands();
  GetScanner().NextToken();
  return Token::UnknownWord;
}

void CContentParserBase::ReportIfWanted(uint32_t code, ZEB::TErrorProperties properties) {
  if (ZEB::IsReported(this, code)) ReportError(CError(code, properties));
}

}  // namespace PDF
