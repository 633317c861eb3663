// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "base/walk_guards.h"
#include "converter/rules/open_object.h"

namespace PDF {

// Copies the structure elements beneath one node so that the tree comes out sound: each element has one parent and
// names it, and no reference leads to what the output lacks. All else it leaves to the converter.
class CCNVStructTreeCopier {
 public:
  explicit CCNVStructTreeCopier(CConverter& converter) : m_converter(converter) {}

  // The K entry for the copy of `node`, which is the tree root or an element; empty if no kid is left.
  CObjectPtr CopyKids(const CObjectPtr& node);

 private:
  // A node whose kids are being copied.
  struct CLevel {
    CObjectPtr GetCopiedKids() const;

    CObjectPtr source;
    CObjectPtr target;
    COpenObject element;  // Empty for the node that the converter itself is copying.
    CObjectPtr kids = source["K"];
    int nextKid = 0;
    CObjectPtr copies = MakeArray();
  };

  void CopyKid(const CObjectPtr& kid);
  CObjectPtr CopyContentItem(const CObjectPtr& kid);
  CObjectPtr CopyReferenceToCopied(const CObjectPtr& item, TRole role, std::string_view key);
  CObjectPtr EnterElement(const CObjectPtr& kid);
  void CompleteElement(CLevel& level);
  CObjectPtr CopyElementEntry(std::string_view key, const CObjectPtr& value);

  CConverter& m_converter;
  std::vector<CLevel> m_levels;
  ZEB::CVisitedSet<int> m_visited;
};

}  // namespace PDF
