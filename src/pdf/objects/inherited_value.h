// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "pdf/objects/object_ptr.h"

namespace PDF {

class CFile;

// Whether a Parent chain that leads back into itself is traced.
enum class TLoopTrace : bool { Silent, Written };

// The value of an inheritable form-field key: from the dictionary, else from its Parent chain, else from `acroForm`.
CObjectPtr GetInheritedFieldValue(const CObjectPtr& field, std::string_view key, const CObjectPtr& acroForm = {},
                                  TLoopTrace loopTrace = TLoopTrace::Written);

// While one lives on a thread, the fields of `file` that are found far up a Parent chain keep what they inherit, so
// that a walk which asks each field of a deep tree in turn climbs each chain once rather than once for each field. The
// fields of the file must not change their inheritable entries or parents meanwhile; the form's own entries are read
// each time.
class CInheritedFieldValues {
 public:
  explicit CInheritedFieldValues(const CFile* file);
  ~CInheritedFieldValues();
  CInheritedFieldValues(const CInheritedFieldValues&) = delete;
  CInheritedFieldValues& operator=(const CInheritedFieldValues&) = delete;

  // The one in force on this thread, if any.
  static CInheritedFieldValues* GetCurrent();

  // What a field inherits for one key: empty where neither it nor an ancestor has the key, and whether its chain of
  // parents leads back into itself before one has it.
  struct CValue {
    CObjectPtr value;
    bool endsInLoop = false;
  };

  bool Holds(const CObjectPtr& node) const { return node.IsIndirect() && node.GetFile() == m_file; }
  // Null where the node's value for the key is not known.
  const CValue* Find(const CObjectPtr& node, std::string_view key) const;
  void Keep(const CObjectPtr& node, std::string_view key, const CValue& value);

 private:
  const CFile* m_file;
  CInheritedFieldValues* m_outer;
  std::unordered_map<std::string, std::unordered_map<CObjectPtr, CValue>> m_byKey;
};

}  // namespace PDF
