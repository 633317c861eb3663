// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "pdf/content/content_operand.h"
#include "pdf/objects/syntax/parser.h"

namespace PDF {

class CContentReader;
class CDocument;

// ISO 32000-1, 8.2, Figure 9.
enum class TGraphicsObject { Page, Path, ClippingPath, Text, Shading, InlineImage, External };

// Whether content stands between BX and EX.
enum class TCompatibility : bool { Off, On };

// Collects the operands of a content stream and hands each operator to a subclass. Faults in the content are reported
// to the parser itself, which passes them on to the document's file, and parsing goes on.
class CContentParserBase : public CParser {
 public:
  static constexpr size_t kMaxOperands = 20480;
  // The result of ExecuteOperator that ends the parse.
  static constexpr size_t kStop = std::numeric_limits<size_t>::max();
  static constexpr std::string_view kTraceComponent = "PDF Content Parser";

  // The content is decoded. Null stands for none.
  CContentParserBase(CDocument& document, const ZEB::CStreamPtr& content);

  CDocument& GetDocument() const { return m_document; }
  CContentReader& GetReader();
  TGraphicsObject GetGraphicsObject() const { return m_graphicsObject; }
  TCompatibility GetCompatibility() const {
    return m_compatibilitySections > 0 ? TCompatibility::On : TCompatibility::Off;
  }
  // Whether BX turns on the compatibility of ISO 32000-1, 7.8.2, in which an operator that is not understood is ignored
  // with its operands. ISO 19005-1, 6.2.10, and ISO 19005-2, 6.2.2, let none stand in a PDF/A file, even there, so
  // that content read as PDF/A reports it.
  virtual bool HonoursCompatibility();
  // Whether the operands that an operator leaves stay on the stack for the operators after it, and an operator inside
  // an array or a dictionary that is still open is carried out. Readers drop them with the operator, which takes the
  // ones on top, and take such an operator for an element of the operand.
  virtual bool KeepsSurplusOperands() { return true; }

  // Drops the operands, rewinds and reads the first token.
  virtual void Start();
  // Reads on until one keyword has been dealt with, and returns it. EndOfInput is the end of the content, Invalid means
  // that ExecuteOperator asked to stop, and UnknownWord stands for all that is not understood.
  virtual Token ParseOperators();

 protected:
  // Returns how many operands were used, an array or a dictionary counting as one.
  virtual size_t ExecuteOperator(Token op) = 0;

  // All entries of the stack, the top one last. Surplus operands of earlier operators stay at the bottom.
  std::span<CContentOperand> GetOperands() { return {m_operands.data(), m_operandCount}; }
  // How many operands the stack holds from the top, an array or a dictionary counting as one; counting stops at
  // `atMost`. A closing bracket without its opening one takes in all below it.
  size_t CountOperands(size_t atMost = kMaxOperands) const;
  void PopOperands(size_t count);

  // Reports a warning or a piece of information only if it would pass the handler's threshold.
  void ReportIfWanted(uint32_t code, ZEB::TErrorProperties properties = {});
  // BX and EX. An EX without its BX ends nothing.
  void BeginCompatibilitySection() { ++m_compatibilitySections; }
  void EndCompatibilitySection() {
    if (m_compatibilitySections > 0) --m_compatibilitySections;
  }

  TGraphicsObject m_graphicsObject = TGraphicsObject::Page;
  // The BX not yet balanced by an EX. Sections nest, as readers take them: an EX ends only the innermost one
  // (ISO 32000-1, 7.8.2).
  int64_t m_compatibilitySections = 0;

 private:
  // The current token, where a number that runs on into letters is a word.
  Token ReadType();
  static bool IsOperand(Token type);
  static bool IsFileKeyword(Token type);
  bool IsBareSign(Token type);
  // A word or a broken token inside an array or dictionary operand that is not yet closed.
  bool IsStrayInOperand(Token type) const;
  // Whether the next operand is the value of a key of the innermost dictionary operand not yet closed.
  bool IsAtDictionaryValue() const;
  // Whether the innermost array or dictionary that is still open is an array.
  bool IsInArray() const;
  void PushOperand(Token type);
  // Whether the stack holds the beginning of an array or a dictionary that has not been closed.
  bool HoldsOpenContainer() const;
  void ForgetOpenOperands();
  void ReportNumberBeyondLimits(Token type, const CContentOperand& operand);
  void ReportContainerBeyondLimits(Token closing, int64_t span);
  int64_t MeasureSpan(Token opening, Token closing) const;
  Token PassOverOperatorInOperand();
  Token SkipUnknown(uint32_t code);
  // Drops the operands and the word without a report.
  Token PassOverUnknown();

  CDocument& m_document;
  // Never shrinks, so that the entries keep the storage of their texts.
  std::vector<CContentOperand> m_operands;
  size_t m_operandCount = 0;
  // Of dictionary operands begun and not yet ended.
  int m_openDictionaries = 0;
  // Of array operands begun and not yet ended.
  int m_openArrays = 0;
  // The array and dictionary operands begun and not yet ended, the innermost last, each with the operands pushed into
  // it, an array or dictionary within counting once.
  std::vector<std::pair<Token, size_t>> m_openOperands;
};

}  // namespace PDF
