// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "xmp/meta.h"

namespace XMP {

// Decides whether two nodes are structurally equal, and reports every difference to the nodes concerned.
class CCompare {
 public:
  bool Compare(CNode& a, CNode& b);

 private:
  void CompareNodes(CNode& a, CNode& b);
  void CompareMeta(CMeta& a, CMeta& b);
  void CompareStructures(CStructure& a, CStructure& b);
  void CompareArrays(CArray& a, CArray& b);
  void CompareLiterals(CLiteral& a, CLiteral& b);
  void CompareQualifiers(CNode& a, CNode& b);
  void ComparePrefixes(CNode& reportTo, std::u16string_view a, std::u16string_view b);

  void ReportMissing(CNode& node, uint32_t code, std::u16string_view prefix, std::u16string_view name, int side);
  void Report(CNode& node, uint32_t code, ZEB::TErrorProperties properties);

  bool m_equal = true;
};

}  // namespace XMP
