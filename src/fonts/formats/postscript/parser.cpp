// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/postscript/parser.h"

#include <algorithm>
#include <ranges>
#include <string>
#include <utility>

#include "base/scoped_value.h"
#include "base/trace.h"
#include "base/walk_guards.h"

namespace PS {
namespace {

using PDF::CObjectPtr;

// Interprets a PostScript program just far enough to build the dictionaries and arrays that it
// defines, without running its procedures. Run looks at one token at a time: values go through
// ReadObject onto the operand stack, operators go to ExecuteBuiltIn, and what that does not know
// goes to ExecuteOperator. ReadObject leaves the scanner on the token after the value, whereas
// after an operator Run moves it on. Popping an empty stack yields a null, while nesting too
// deeply or asking for too large an array sets m_limitExceeded, which ends the run.
constexpr char kTraceComponent[] = "PS Parser";

// Pushes beyond the limits of the two stacks are dropped without ending the run; nesting and array
// sizes beyond theirs end it.
constexpr size_t kMaxOperands = 50;
constexpr size_t kMaxDictionaries = 20;
constexpr int kMaxNesting = 100;
constexpr int32_t kMaxArraySize = 65535;
// For all the arrays of one program together.
constexpr int64_t kMaxArrayElements = int64_t{64} * kMaxArraySize;

CObjectPtr Pop(std::vector<CObjectPtr>& stack) {
  if (stack.empty()) return {};
  CObjectPtr top = std::move(stack.back());
  stack.pop_back();
  return top;
}

// Relies on the order of the Token enumerators: what stands before EndOfInput is taken for a
// value, except an executable name. The scanner reports true, false and null as operators, so they
// are named one by one.
bool StartsValue(Token kind) {
  return (kind < Token::EndOfInput && kind != Token::ExecutableName) || kind == Operator("true") ||
         kind == Operator("false") || kind == Operator("null");
}

// False for an array, so `get` with an index yields a null.
bool Holds(const CObjectPtr& container, const CObjectPtr& key) {
  return container.IsDictionary() && key.IsName() && container.Has(key.GetName());
}

CObjectPtr ConvertToName(const CObjectPtr& string) {
  const PDF::CTextString text = string.GetStringValue();
  const PDF::CString bytes = text.IsUnicode() ? text.ToPDFDocEncoding() : PDF::CString(text.View());
  return PDF::MakeName(bytes.View().substr(0, CScanner::kMaxNameLength));
}

// A container can come to hold itself, as after `/Self currentdict def`. Emptying the containers
// that Store has noted breaks such loops of handles; whoever keeps one of them beyond the parser's
// life finds it empty.
void Empty(const CObjectPtr& container) {
  if (container.IsArray()) container.SetSize(0);
  for (const auto& entry : container.Entries()) container.DeleteEntry(entry.key);
}

}  // namespace

CParser::~CParser() { std::ranges::for_each(m_parents, Empty); }

bool CParser::Parse() {
  // Clears the stacks on the way out, so anything wanted from them has to be taken during the run.
  const ZEB::CScopeExit reset([this] { Reset(); });
  m_scanner.Rewind();
  // Cleared at the start and not in Reset, so that the flags and the declared sizes can still be
  // read after the run. m_parents is kept across runs until the destructor has used it.
  m_allocatedElements = 0;
  m_hasIndexedTwo = m_limitExceeded = m_hasFailedOperation = false;
  m_calledNames.clear();
  m_declaredSizes.clear();
  return Run();
}

void CParser::Reset() {
  m_pCurrentDict = {};
  m_operands.clear();
  m_dictionaries.clear();
}

bool CParser::Run() {
  m_scanner.NextToken();
  while (!m_limitExceeded) {
    const Token kind = m_scanner.GetKind();
    if (kind == Token::EndOfInput || kind == Operator("closefile")) return true;
    if (StartsValue(kind)) {
      PushValue();
      // ReadObject has already moved on; another NextToken would swallow the 1 in `/a 1 def`.
      continue;
    }
    if (!ExecuteBuiltIn(kind)) {
      const std::string name(m_scanner.GetName());
      // A name that runs into the end of the input may be the stump of any other.
      const bool mayBeCut = m_scanner.IsAtEnd();
      if (!ExecuteOperator(kind, name)) {
        ZEB::TraceError(kTraceComponent, "Unimplemented PS operator %s", name);
        // An operator that the scanner knows but nobody carries out ends the run as a success,
        // with what was read so far. A name unknown to the scanner is a failure unless the input
        // may have cut it short.
        return kind != Token::ExecutableName || mayBeCut;
      }
    }
    m_scanner.NextToken();
  }
  ZEB::TraceError(kTraceComponent, "Limit exceeded");
  return false;
}

void CParser::PushValue() {
  CObjectPtr value = ReadObject();
  if (!value.EqualsName("shareddict")) return PushOperand(std::move(value));

  // Multiple-master fonts install their procedures here, up to the end of the clear text.
  while (m_scanner.GetKind() != Operator("currentfile")) {
    if (!m_scanner.NextToken()) return;
  }
  // Acts like `currentdict end`: the current dictionary becomes an operand and the one below it
  // takes its place. The scanner stays on `currentfile`, which Run then passes over.
  PushOperand(std::exchange(m_pCurrentDict, PopDictionary()));
}

// Returns false with the stacks and the scanner untouched, so that ExecuteOperator finds the
// operands in place.
bool CParser::ExecuteBuiltIn(Token kind) {
  switch (NumberOf(kind)) {
    case OperatorNumber("array"):
      DoArray();
      break;
    case OperatorNumber("begin"):
      // The current dictionary is kept outside m_dictionaries, which holds those around it. With A
      // current, `B begin` stacks A and makes B current, and `end` brings A back.
      PushDictionary(std::exchange(m_pCurrentDict, PopOperand()));
      break;
    case OperatorNumber("bind"):
    case OperatorNumber("currentfile"):
    case OperatorNumber("cvx"):
    case OperatorNumber("exec"):
    case OperatorNumber("executeonly"):
    case OperatorNumber("noaccess"):
    case OperatorNumber("readonly"):
      // These leave the stack as it is, so a procedure before `bind` or `readonly` remains as the
      // result.
      break;
    case OperatorNumber("currentdict"):
      PushOperand(m_pCurrentDict);
      break;
    case OperatorNumber("cvn"):
      PushOperand(ConvertToName(PopOperand()));
      break;
    case OperatorNumber("def"):
      DoDef();
      break;
    case OperatorNumber("dict"):
      DoDict();
      break;
    case OperatorNumber("dup"): {
      const CObjectPtr top = PopOperand();
      // Both operands are the same object, so a `put` through one shows in the other.
      PushOperand(top);
      PushOperand(top);
      break;
    }
    case OperatorNumber("end"):
      m_pCurrentDict = PopDictionary();
      break;
    case OperatorNumber("exch"): {
      const CObjectPtr top = PopOperand();
      const CObjectPtr below = PopOperand();
      PushOperand(top);
      PushOperand(below);
      break;
    }
    case OperatorNumber("for"):
      DoFor();
      break;
    case OperatorNumber("get"): {
      const CObjectPtr key = PopOperand();
      const CObjectPtr container = PopOperand();
      PushOperand(Holds(container, key) ? container[key.GetName()] : CObjectPtr());
      break;
    }
    case OperatorNumber("if"):
      // Neither branch is run: the condition and its procedures are just discarded.
      DropOperands(2);
      break;
    case OperatorNumber("ifelse"):
      DropOperands(3);
      break;
    case OperatorNumber("index"):
      DoIndex();
      break;
    case OperatorNumber("known"): {
      const CObjectPtr key = PopOperand();
      PushOperand(PDF::MakeBoolean(Holds(PopOperand(), key)));
      break;
    }
    case OperatorNumber("mark"):
      PushOperand({});
      break;
    case OperatorNumber("pop"):
      DropOperands(1);
      break;
    case OperatorNumber("put"):
      DoPut();
      break;
    case OperatorNumber("systemdict"):
      DoSystemDict();
      break;
    case OperatorNumber("userdict"):
      PushOperand(UserDict());
      break;
    case OperatorNumber("where"):
      DoWhere();
      break;
    default:
      return false;
  }
  return true;
}

void CParser::DoArray() {
  const int64_t size = PopOperand().GetInteger64Value();
  // Only a size within bounds is added, so a bad one cannot distort the sum. The sum may reach 64
  // * 65535 = 4194240; after 64 arrays of full size, one more element exceeds it.
  if (size >= 0 && size <= kMaxArraySize) m_allocatedElements += size;
  if (size < 0 || size > kMaxArraySize || m_allocatedElements > kMaxArrayElements) {
    m_limitExceeded = true;
    return;
  }
  CObjectPtr array = PDF::MakeArray();
  array.SetSize(size);
  PushMade(std::move(array));
}

void CParser::DoDict() {
  const CObjectPtr size = PopOperand();
  CObjectPtr dictionary = PDF::MakeDictionary();
  if (size.IsInteger()) m_declaredSizes.emplace(dictionary, size.GetInteger64Value());
  PushMade(std::move(dictionary));
}

void CParser::PushMade(CObjectPtr composite) {
  // In `/Private 8 dict` the size is popped by now and the name is on top. This has to come before
  // the push, which would cover the name.
  if (!m_operands.empty() && m_operands.back().IsName()) MadeAfterName(m_operands.back().GetName(), composite);
  PushOperand(std::move(composite));
}

// Empty for a dictionary written as `<< >>` or made without an integer size.
std::optional<int64_t> CParser::GetDeclaredSize(const CObjectPtr& dictionary) const {
  const auto found = m_declaredSizes.find(dictionary);
  return found == m_declaredSizes.end() ? std::nullopt : std::optional(found->second);
}

void CParser::DoDef() {
  const CObjectPtr value = PopOperand();
  const CObjectPtr key = PopOperand();
  if (!key.IsName()) {
    ZEB::TraceError(kTraceComponent, "edef: szKey == NULL");
  } else if (!m_pCurrentDict.IsDictionary()) {
    ZEB::TraceError(kTraceComponent, "edef: m_pCurrentDict == NULL");
  } else {
    Store(m_pCurrentDict, key, value);
  }
}

void CParser::DoIndex() {
  const int64_t depth = PopOperand().GetInteger64Value();
  // The first `2 index` of a font fetches the font dictionary; later ones belong to code that we do not follow.
  if (depth == 2 && std::exchange(m_hasIndexedTwo, true)) return;
  const bool exists = depth >= 0 && depth < std::ssize(m_operands);
  // Counts from the top, after the depth itself is popped: with a, b and c stacked, `2 index`
  // takes element 3 - 1 - 2 = 0, which is a. A depth out of range pushes a null.
  PushOperand(exists ? m_operands[m_operands.size() - 1 - depth] : CObjectPtr());
}

void CParser::DoPut() {
  const CObjectPtr value = PopOperand();
  const CObjectPtr key = PopOperand();
  const CObjectPtr container = PopOperand();
  // Store flags a bad index into an array; a dictionary with a key that is no name is ignored
  // without a flag.
  m_hasFailedOperation |= !container.IsArray() && !container.IsDictionary();
  Store(container, key, value);
}

// The loop is not run, but an interpreter that runs it stops at a name that nothing defines.
void CParser::DoFor() {
  const CObjectPtr procedure = PopOperand();
  // The start, the step and the limit of the loop.
  DropOperands(3);
  // Found by the identity of the array that ReadElements made. A procedure without executable
  // names has no entry and counts as harmless; names inside a nested procedure are listed under
  // that one.
  const auto called = m_calledNames.find(procedure);
  if (called == m_calledNames.end()) return;
  m_hasFailedOperation |=
      !std::ranges::all_of(called->second, [&](const std::string& name) { return IsDefined(name); });
}

bool CParser::IsDefined(std::string_view name) const {
  const CObjectPtr key = PDF::MakeName(name);
  return Holds(m_pCurrentDict, key) ||
         std::ranges::any_of(m_dictionaries, [&](const CObjectPtr& dictionary) { return Holds(dictionary, key); });
}

// Code that asks the interpreter for something is passed over, up to the definition that it ends in.
void CParser::DoSystemDict() {
  while (m_scanner.NextToken()) {
    if (m_scanner.GetKind() == Operator("def") || m_scanner.GetKind() == Token::ExecutableName) break;
  }
  // The skipped tokens push nothing, so the key and the value are what the operand stack held
  // before `systemdict`.
  DoDef();
}

void CParser::DoWhere() {
  const CObjectPtr key = PopOperand();
  // From the innermost dictionary outwards. A hit pushes the dictionary and then true, a miss only
  // false.
  const auto found = std::find_if(m_dictionaries.rbegin(), m_dictionaries.rend(),
                                  [&](const CObjectPtr& dictionary) { return Holds(dictionary, key); });
  if (found != m_dictionaries.rend()) PushOperand(*found);
  PushOperand(PDF::MakeBoolean(found != m_dictionaries.rend()));
}

void CParser::Store(const CObjectPtr& container, const CObjectPtr& key, const CObjectPtr& value) {
  if (container.IsDictionary() && key.IsName()) {
    container.AddEntry(key.GetName(), value);
  } else if (const int64_t index = key.GetInteger64Value();
             container.IsArray() && key.IsInteger() && index >= 0 && index < container.GetSize()) {
    container.SetAt(static_cast<int>(index), value);
  } else {
    m_hasFailedOperation |= container.IsArray();
    return;
  }
  // Containers that take in another one are noted for the destructor. Those filled by ReadElements
  // and ReadDictionary need no note, since their contents are newly read and cannot lead back to
  // them without a later Store.
  if (value.IsArray() || value.IsDictionary()) m_parents.insert(container);
}

CObjectPtr CParser::PopOperand() { return Pop(m_operands); }

void CParser::PushOperand(CObjectPtr value) {
  if (m_operands.size() < kMaxOperands) m_operands.push_back(std::move(value));
}

void CParser::DropOperands(size_t count) { m_operands.resize(m_operands.size() - std::min(count, m_operands.size())); }

CObjectPtr CParser::PopDictionary() { return Pop(m_dictionaries); }

void CParser::PushDictionary(CObjectPtr dictionary) {
  if (m_dictionaries.size() < kMaxDictionaries) m_dictionaries.push_back(std::move(dictionary));
}

// The end of the input and `null` both give a null. Operators and executable names become names,
// so `{dup exch}` is read as an array of two names.
CObjectPtr CParser::ReadObject() {
  CObjectPtr value;
  switch (const Token kind = m_scanner.GetKind()) {
    case Token::ArrayBegin:
    case Token::ProcedureBegin:
    case Token::DictionaryBegin:
      return ReadComposite(kind);
    case Token::Integer:
      value = PDF::MakeInteger(m_scanner.GetInteger());
      break;
    case Token::Real:
      value = PDF::MakeReal(m_scanner.GetReal());
      break;
    case Token::String:
      value = PDF::MakeString(m_scanner.GetString());
      break;
    case Token::EndOfInput:
      break;
    default:
      if (kind == Operator("true") || kind == Operator("false")) {
        value = PDF::MakeBoolean(kind == Operator("true"));
      } else if (kind != Operator("null")) {
        value = PDF::MakeName(m_scanner.GetName());
      }
  }
  m_scanner.NextToken();
  return value;
}

CObjectPtr CParser::ReadComposite(Token kind) {
  const ZEB::CDepthGuard depth(m_nesting, kMaxNesting);
  if (!depth) m_limitExceeded = true;
  // Returned without moving the scanner. The null makes each enclosing array or dictionary stop
  // reading, so the recursion unwinds to Run, which then sees the flag.
  if (m_limitExceeded) return {};

  m_scanner.NextToken();
  if (kind == Token::DictionaryBegin) return ReadDictionary();
  return ReadElements(kind == Token::ArrayBegin ? Token::ArrayEnd : Token::ProcedureEnd);
}

// A null ends an array or a procedure early, and leaves the rest of it to the caller.
CObjectPtr CParser::ReadElements(Token closer) {
  CObjectPtr array = PDF::MakeArray();
  while (m_scanner.GetKind() != closer) {
    if (closer == Token::ProcedureEnd && m_scanner.GetKind() == Token::ExecutableName) {
      // Has to precede ReadObject, which moves the scanner past the name and turns it into an
      // ordinary element.
      m_calledNames[array].emplace_back(m_scanner.GetName());
    }
    CObjectPtr element = ReadObject();
    // The end of the input gives a null too, which ends the loop when the closer is missing.
    if (!element) return array;
    array.Add(std::move(element));
  }
  m_scanner.NextToken();
  return array;
}

CObjectPtr CParser::ReadDictionary() {
  CObjectPtr dictionary = PDF::MakeDictionary();
  while (m_scanner.GetKind() == Token::LiteralName) {
    // Copied because the scanner moves on before the entry is added.
    const std::string key(m_scanner.GetName());
    m_scanner.NextToken();
    CObjectPtr value = ReadObject();
    // A null value ends the dictionary: `<< /A 1 /B null /C 2 >>` keeps only A, and the caller
    // goes on at /C.
    if (!value) break;
    dictionary.AddEntry(key, std::move(value));
  }
  if (m_scanner.GetKind() == Token::DictionaryEnd) m_scanner.NextToken();
  return dictionary;
}

}  // namespace PS
