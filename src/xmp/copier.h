// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "xmp/meta.h"

namespace XMP {

// Makes a deep copy of a tree, with its prefixes and qualifiers. Empty array positions are not copied.
class CCopier : public CArrayVisitor {
 public:
  // The copy reports to `context`. Without a pool it shares that of the source.
  ZEB::CObjectPtr<CMeta> Copy(CMeta& source, ZEB::IErrorContext* context, XML::CUriPool* uris = nullptr);

  void VisitLiteral(CLiteral& literal) override;
  void VisitStructure(CStructure& structure) override;
  void VisitMeta(CMeta& meta) override;

 protected:
  void VisitArray(CArray& array) override;

  CMeta& GetTarget() const { return *m_target; }

  // Visits a node and returns what the visit made of it, if anything.
  CNodePtr Visit(CNode& source);
  // Ends a visit: `copy` gets the qualifiers of `source` and becomes the result.
  void Produce(CNode& source, CNodePtr copy);
  void ProduceUnqualified(CNodePtr copy) { m_result = std::move(copy); }
  virtual void CopyQualifiers(CNode& source, CNode& target);

 private:
  void CopyProperties(CStructure& source, CStructure& target);
  void CopyPrefix(const CNode& source, const XML::CUri* ns);

  ZEB::CObjectPtr<CMeta> m_target;
  CNodePtr m_result;
};

}  // namespace XMP
