// SPDX-License-Identifier: Apache-2.0
#include "xmp/meta.h"

#include "base/format.h"

namespace XMP {
namespace {

// In the order of TWellKnownNamespace.
constexpr std::u16string_view kWellKnownNamespaces[] = {
    NS::kDublinCore,  NS::kBasic,
    NS::kJobTicket,   NS::kMediaManagement,
    NS::kPagedText,   NS::kRights,
    NS::kPdf,         NS::kPdfaId,
    NS::kExif,        NS::kTiff,
    NS::kPhotoshop,   NS::kDimensions,
    NS::kThumbnail,   NS::kResourceEvent,
    NS::kResourceRef, NS::kVersion,
    NS::kJob,         NS::kIdentifierQualifier,
};

}  // namespace

// The base receives a reference to this object before it is complete; that works because CNode
// only stores it. SetAbout needs m_names and so has to wait for the body.
CMeta::CMeta(const XML::CUri* about, XML::CUriPool* uris, ZEB::IErrorContext* context)
    : CStructure(*this, context), m_names(ZEB::MakeObject<RDF::CUriNamespacePool>(uris)) {
  SetAbout(about);
}

// Returns the pointer interned in this tree's names, which callers should use from then on, as it
// may differ from the one passed in.
const XML::CUri* CMeta::SetAbout(const XML::CUri* about) {
  about = m_names->Intern(about);
  return m_about = about ? about : m_names->GetUri(u"");
}

const XML::CUri* CMeta::GetWellKnownNamespace(TWellKnownNamespace id) const {
  const auto index = static_cast<size_t>(id);
  // The enum value is the index: eMediaManagement is 3 and picks the fourth entry. A value cast
  // from beyond the table gives null.
  return index < std::size(kWellKnownNamespaces) ? GetNamespace(kWellKnownNamespaces[index]) : nullptr;
}

void CMeta::SetPrefixIfMissing(const XML::CUri* ns, std::u16string_view prefix) {
  if (GetPrefix(ns).empty()) SetPrefix(ns, prefix);
}

// Each node made by these methods keeps a reference to this tree, through which it finds prefixes
// and URIs, so it belongs in this tree and no other.
ZEB::CObjectPtr<CAlt> CMeta::CreateAlt() { return ZEB::MakeObject<CAlt>(*this); }
ZEB::CObjectPtr<CBag> CMeta::CreateBag() { return ZEB::MakeObject<CBag>(*this); }
ZEB::CObjectPtr<CSeq> CMeta::CreateSeq() { return ZEB::MakeObject<CSeq>(*this); }
ZEB::CObjectPtr<CStructure> CMeta::CreateStructure() { return ZEB::MakeObject<CStructure>(*this); }

ZEB::CObjectPtr<CArray> CMeta::CreateArray(TArrayKind kind) {
  if (kind == TArrayKind::eAlt) return CreateAlt();
  if (kind == TArrayKind::eBag) return CreateBag();
  return CreateSeq();
}

ZEB::CObjectPtr<CLiteral> CMeta::CreateLiteral(std::u16string_view text, std::u16string_view language) {
  return ZEB::MakeObject<CLiteral>(*this, text, language);
}

ZEB::CObjectPtr<CLiteral> CMeta::CreateLiteral(int32_t value) { return CreateLiteral(ZEB::FormatW(u"%d", value)); }
ZEB::CObjectPtr<CLiteral> CMeta::CreateLiteral(double value) { return CreateLiteral(ZEB::FormatW(u"%g", value)); }

// Uses the same date form that CNode::GetDate parses.
ZEB::CObjectPtr<CLiteral> CMeta::CreateLiteral(const ZEB::CDate& value) {
  return CreateLiteral(value.FormatW(ZEB::TDateForm::Xmp));
}

}  // namespace XMP
