// SPDX-License-Identifier: Apache-2.0
#include <optional>
#include <utility>

#include "base/walk_guards.h"
#include "pdf/content/parser/content_parser.h"
#include "pdf/objects/error.h"

namespace PDF {
namespace {

// Builds objects from a run of operands. No value means malformed; an empty pointer is the PDF null.
class CObjectBuilder {
 public:
  explicit CObjectBuilder(TOperands operands) : m_rest(operands) {}

  bool IsAtEnd() const { return m_rest.empty(); }

  std::optional<CObjectPtr> ReadValue() {
    if (IsAtEnd()) return std::nullopt;
    const CContentOperand& operand = Take();
    switch (operand.type) {
      case Token::Null:
        return CObjectPtr();
      case Token::False:
      case Token::True:
        return MakeBoolean(operand.type == Token::True);
      case Token::Integer:
        return MakeInteger(operand.integer);
      case Token::Real:
        return MakeReal(operand.real);
      case Token::String:
        return MakeString(operand.text);
      case Token::Name:
        return MakeName(operand.text);
      case Token::ArrayBegin:
      case Token::DictionaryBegin: {
        // Arrays and dictionaries recurse back into ReadValue, so this bounds the stack that
        // nested brackets can use. Past the limit the whole run counts as malformed.
        const ZEB::CDepthGuard depth(m_depth, ZEB::kMaxWalkDepth);
        if (!depth) return std::nullopt;
        return operand.type == Token::ArrayBegin ? ReadArray() : ReadDictionary();
      }
      // A closing bracket lands here too, so a key without a value, as in << /A >>, makes the
      // dictionary malformed.
      default:
        return std::nullopt;
    }
  }

 private:
  // The reference is into the operands themselves, so it outlives the step forward. Needs at least
  // one operand left.
  const CContentOperand& Take() { return std::exchange(m_rest, m_rest.subspan(1)).front(); }
  bool IsAt(Token type) const { return !IsAtEnd() && m_rest.front().type == type; }

  std::optional<CObjectPtr> ReadArray() {
    const CObjectPtr array = MakeArray();
    // Without a closing bracket the loop still ends: ReadValue gives no value once the operands
    // run out. A null is added like any other element, so later ones keep their index.
    while (!IsAt(Token::ArrayEnd)) {
      const std::optional<CObjectPtr> element = ReadValue();
      if (!element) return std::nullopt;
      array.Add(*element);
    }
    Take();
    return array;
  }

  std::optional<CObjectPtr> ReadDictionary() {
    const CObjectPtr dictionary = MakeDictionary();
    while (IsAt(Token::Name)) {
      const std::string_view key = Take().text;
      const std::optional<CObjectPtr> value = ReadValue();
      if (!value) return std::nullopt;
      // An entry whose value is null is left out, which in PDF equals an absent key.
      if (*value) dictionary.AddEntry(key, *value);
    }
    if (!IsAt(Token::DictionaryEnd)) return std::nullopt;
    Take();
    return dictionary;
  }

  TOperands m_rest;
  int m_depth = 0;
};

}  // namespace

// Operands left over are reported, but the first value is still returned: 1 2 gives 1. An empty
// result can mean no operands, a null or a malformed run.
CObjectPtr CContentParser::OperandsToObject(ZEB::IErrorContext* errors, TOperands operands) {
  if (operands.empty()) return {};
  CObjectBuilder builder(operands);
  const std::optional<CObjectPtr> object = builder.ReadValue();
  if (!object || !builder.IsAtEnd()) ZEB::ReportError(errors, CError(object ? PDF_E_OPERANDS : PDF_E_OPERATOR));
  return object.value_or(CObjectPtr());
}

// Reports nothing. << /A 1 >> 5 fails because the 5 is left over.
bool CContentParser::SpellsDictionary(TOperands operands) {
  CObjectBuilder builder(operands);
  const std::optional<CObjectPtr> object = builder.ReadValue();
  return object && object->IsDictionary() && builder.IsAtEnd();
}

}  // namespace PDF
