// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fonts/formats/postscript/scanner.h"
#include "pdf/objects/object_ptr.h"

namespace PS {

// Just enough of a PostScript interpreter to collect the data that a font or CMap program defines, as PDF objects.
// Procedures are kept as arrays and never run. Operators that do not build data go to the subclass.
//
// The arrays and dictionaries of a program may contain each other, so the parser takes them apart when it is destroyed:
// look at them while it lives.
class CParser {
 public:
  // The input must outlive the parser.
  explicit CParser(std::span<const uint8_t> input) : m_scanner(input) {}
  virtual ~CParser();
  CParser(const CParser&) = delete;
  CParser& operator=(const CParser&) = delete;

  // Runs the program from its start. False when the subclass refuses a name that is no operator, or when the program
  // exceeds a limit; a refused operator ends the run early, with true.
  bool Parse();

  // Whether the program did what a PostScript interpreter stops it for, and what is passed over here: a put outside the
  // bounds of an array (a range check), a put into an array by a key that is no integer or into an object that is
  // neither an array nor a dictionary (a type check), or a loop over a procedure that calls a name that no dictionary
  // defines (undefined).
  bool HasFailedOperation() const { return m_hasFailedOperation; }

  // The number of entries that the program made room for when it made the dictionary with `dict`, if it did.
  std::optional<int64_t> GetDeclaredSize(const PDF::CObjectPtr& dictionary) const;

 protected:
  // Called on every way out of Parse, so a subclass takes what it wants to keep during the run.
  virtual void Reset();

  // True when handled. It may read further tokens or bytes from the scanner (which invalidates `name`); Parse goes on
  // behind the last of them.
  virtual bool ExecuteOperator(Token kind, std::string_view name) = 0;

  // Builds the value that starts at the current token and moves past it.
  PDF::CObjectPtr ReadObject();

  // An empty stack pops null, and a full one drops what is pushed.
  PDF::CObjectPtr PopOperand();
  void PushOperand(PDF::CObjectPtr value);
  PDF::CObjectPtr PopDictionary();
  void PushDictionary(PDF::CObjectPtr dictionary);

  // Sets the entry of a dictionary or an existing element of an array. Anything else is ignored.
  void Store(const PDF::CObjectPtr& container, const PDF::CObjectPtr& key, const PDF::CObjectPtr& value);

  // What `userdict` pushes: a new empty dictionary, as a CMap program keeps nothing there.
  virtual PDF::CObjectPtr UserDict() { return PDF::MakeDictionary(); }

  // Called when `array` or `dict` makes a composite over a name on the stack: the key under which the program goes on
  // to store it, as a reader that looks for keys sees it.
  virtual void MadeAfterName(std::string_view /*name*/, const PDF::CObjectPtr& /*composite*/) {}

  CScanner m_scanner;
  PDF::CObjectPtr m_pCurrentDict;

 private:
  bool Run();
  void PushValue();
  bool ExecuteBuiltIn(Token kind);
  void DoArray();
  void DoDict();
  void DoDef();
  void DoIndex();
  void DoPut();
  void DoFor();
  bool IsDefined(std::string_view name) const;
  void DoSystemDict();
  void DoWhere();
  void DropOperands(size_t count);
  void PushMade(PDF::CObjectPtr composite);

  PDF::CObjectPtr ReadComposite(Token kind);
  PDF::CObjectPtr ReadElements(Token closer);
  PDF::CObjectPtr ReadDictionary();

  std::vector<PDF::CObjectPtr> m_operands;
  std::vector<PDF::CObjectPtr> m_dictionaries;
  // The arrays and dictionaries that an operator has stored another one in.
  std::unordered_set<PDF::CObjectPtr> m_parents;
  // The names that a procedure calls which are not operators of the language, by procedure; they are kept as names.
  std::unordered_map<PDF::CObjectPtr, std::vector<std::string>> m_calledNames;
  std::unordered_map<PDF::CObjectPtr, int64_t> m_declaredSizes;
  int m_nesting = 0;
  int64_t m_allocatedElements = 0;
  bool m_hasIndexedTwo = false;
  bool m_limitExceeded = false;
  bool m_hasFailedOperation = false;
};

}  // namespace PS
