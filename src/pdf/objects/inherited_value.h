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

// While one lives on a thread, the dictionaries of `file` that are found far up a Parent chain keep what a climb from
// them finds for a key, so that a walk which asks each node of a deep tree in turn climbs each chain once rather than
// once for each node. The dictionaries of the file must not change their inheritable entries or parents meanwhile.
// Each kind of chain keeps its own: `TKept` is what one climb finds.
template <typename TKept>
class CInheritedValues {
 public:
  explicit CInheritedValues(const CFile* file) : m_file(file), m_outer(s_current) { s_current = this; }
  ~CInheritedValues() { s_current = m_outer; }
  CInheritedValues(const CInheritedValues&) = delete;
  CInheritedValues& operator=(const CInheritedValues&) = delete;

  // The one in force on this thread, if any.
  static CInheritedValues* GetCurrent() { return s_current; }

  bool Holds(const CObjectPtr& node) const { return node.IsIndirect() && node.GetFile() == m_file; }
  // Null where the node's climb for the key has not been kept.
  const TKept* Find(const CObjectPtr& node, std::string_view key) const {
    const auto values = m_byKey.find(std::string(key));
    if (values == m_byKey.end()) return nullptr;
    const auto found = values->second.find(node);
    return found == values->second.end() ? nullptr : &found->second;
  }
  void Keep(const CObjectPtr& node, std::string_view key, const TKept& value) {
    m_byKey[std::string(key)].insert_or_assign(node, value);
  }

 private:
  static inline thread_local CInheritedValues* s_current = nullptr;

  const CFile* m_file;
  CInheritedValues* m_outer;
  std::unordered_map<std::string, std::unordered_map<CObjectPtr, TKept>> m_byKey;
};

// What a form field inherits for one key: empty where neither it nor an ancestor has the key, and whether its chain of
// parents leads back into itself before one has it. The form's own entries are read each time.
struct CInheritedFieldValue {
  CObjectPtr value;
  bool endsInLoop = false;
};
using CInheritedFieldValues = CInheritedValues<CInheritedFieldValue>;

}  // namespace PDF
