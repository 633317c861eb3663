// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/parser/content_parser_base.h"

#include <algorithm>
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
  m_graphicsObject = TGraphicsObject::Page;
  m_compatibility = TCompatibility::Off;
  GetReader().hasNoMoreImageEnds = GetReader().hasRunawayFilters = false;
  GetScanner().Rewind();
  GetScanner().NextToken();
}

Token CContentParserBase::ParseOperators() {
  CScanner& scanner = GetScanner();
  Token type = scanner.GetType();
  for (; IsOperand(type) || IsBareSign(type); type = scanner.GetType()) {
    if (m_operandCount == kMaxOperands) return SkipUnknown(PDF_E_OPNDSTACK);
    // Readers take it for 0, and so keep what follows in the stream.
    if (IsBareSign(type)) {
      ReportIfWanted(PDF_E_TOKEN);
      type = Token::Integer;
    }
    PushOperand(type);
    scanner.NextToken();
  }

  if (IsOperator(type)) [[likely]] {
    const size_t used = ExecuteOperator(type);
    if (used == kStop) return Token::Invalid;
    PopOperands(used);
  } else if (type == Token::UnknownWord || type == Token::Invalid) {
    return SkipUnknown(type == Token::UnknownWord ? PDF_E_OPERATOR : PDF_E_TOKEN);
  } else if (type == Token::EndOfInput) {
    if (std::exchange(m_operandCount, 0) != 0) ReportError(CError(PDF_E_OPERANDS));
    return type;
  }
  scanner.NextToken();
  return type;
}

// The operators' own checks hold their operands to the range of numbers; a real of any operand, also of one that no
// operator reads, must keep within the limits of ISO 19005-2, 6.1.13, and so must not come closer to 0 than they allow.
void CContentParserBase::ReportRealBeyondLimits(double value) {
  const CFile* file = GetFile();
  if (!file || !file->ReportsNumberLimits() || !GetScanner().IsPdfA() || file->GetCompliance().part < 2) return;
  if (Limits::IsRealBeyondLimits(value)) [[unlikely]] {
    ReportIfWanted(PDF_W_REALVAL2);
  }
}

bool CContentParserBase::IsOperand(Token type) { return type >= Token::Null && type <= Token::DictionaryEnd; }

bool CContentParserBase::IsBareSign(Token type) { return type == Token::Invalid && GetScanner().IsBareSign(); }

void CContentParserBase::PushOperand(Token type) {
  if (m_operandCount == m_operands.size()) m_operands.emplace_back();
  CContentOperand& operand = m_operands[m_operandCount];
  const CScanner& scanner = GetScanner();
  operand.type = type;
  if (IsNumber(type)) {
    operand.integer = scanner.GetInteger();
    operand.real = scanner.GetReal();
    if (type == Token::Real) ReportRealBeyondLimits(operand.real);
  } else {
    operand.integer = 0;
    operand.real = 0;
    if (type == Token::String || type == Token::Name) operand.text.assign(scanner.GetText());
    if (type == Token::ArrayEnd) operand.integer = MeasureSpan(Token::ArrayBegin, type);
    if (type == Token::DictionaryEnd) operand.integer = MeasureSpan(Token::DictionaryBegin, type);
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

Token CContentParserBase::SkipUnknown(uint32_t code) {
  ReportIfWanted(code);
  m_operandCount = 0;
  GetScanner().NextToken();
  return Token::UnknownWord;
}

void CContentParserBase::ReportIfWanted(uint32_t code, ZEB::TErrorProperties properties) {
  if (ZEB::IsReported(this, code)) ReportError(CError(code, properties));
}

}  // namespace PDF
