// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <concepts>

#include "xmp/namespaces.h"
#include "xmp/node.h"
#include "xmp/xml/namespace_pool.h"

namespace XMP {

enum class TWellKnownNamespace {
  eDublinCore,
  eBasic,
  eJobTicket,
  eMediaManagement,
  ePagedText,
  eRights,
  ePdf,
  ePdfaId,
  eExif,
  eTiff,
  ePhotoshop,
  eDimensions,
  eThumbnail,
  eResourceEvent,
  eResourceRef,
  eVersion,
  eJob,
  eIdentifierQualifier,
};

// The root of an XMP tree: the properties of one resource, their prefixes, and the factory of its nodes.
class CMeta : public CStructure {
 public:
  // Without an about URI the tree is about the empty one; without a pool it makes its own.
  CMeta(const XML::CUri* about, XML::CUriPool* uris, ZEB::IErrorContext* context);

  void Accept(IVisitor& visitor) override { visitor.VisitMeta(*this); }

  const XML::CUri* GetAbout() const { return m_about; }
  const XML::CUri* SetAbout(const XML::CUri* about);

  RDF::CUriNamespacePool& GetNames() const { return *m_names; }
  XML::CUriPool& GetUriPool() const { return m_names->GetUriPool(); }
  const XML::CUri* GetNamespace(std::u16string_view text) const { return m_names->GetUri(text); }
  const XML::CUri* GetWellKnownNamespace(TWellKnownNamespace id) const;

  // An empty prefix stands for none.
  std::u16string_view GetPrefix(const XML::CUri* ns) const { return m_names->GetPrefix(ns); }
  void SetPrefix(const XML::CUri* ns, std::u16string_view prefix) { m_names->SetPrefix(ns, prefix); }
  void SetPrefixIfMissing(const XML::CUri* ns, std::u16string_view prefix);

  ZEB::CObjectPtr<CAlt> CreateAlt();
  ZEB::CObjectPtr<CBag> CreateBag();
  ZEB::CObjectPtr<CSeq> CreateSeq();
  ZEB::CObjectPtr<CArray> CreateArray(TArrayKind kind);
  ZEB::CObjectPtr<CStructure> CreateStructure();

  ZEB::CObjectPtr<CLiteral> CreateLiteral(std::u16string_view text, std::u16string_view language = {});
  ZEB::CObjectPtr<CLiteral> CreateLiteral(int32_t value);
  ZEB::CObjectPtr<CLiteral> CreateLiteral(double value);
  ZEB::CObjectPtr<CLiteral> CreateLiteral(const ZEB::CDate& value);
  // A template, so that a pointer to text is never taken for a Boolean.
  ZEB::CObjectPtr<CLiteral> CreateLiteral(std::same_as<bool> auto value) {
    return CreateLiteral(value ? u"True" : u"False");
  }

 private:
  ZEB::CObjectPtr<RDF::CUriNamespacePool> m_names;
  const XML::CUri* m_about = nullptr;
};

}  // namespace XMP
