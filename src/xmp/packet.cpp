// SPDX-License-Identifier: Apache-2.0
#include "xmp/packet.h"

#include "base/format.h"
#include "base/library.h"
#include "xmp/rdf_generator.h"
#include "xmp/xml/document.h"

namespace XMP {
namespace {

// Write passes these flags; WriteXmpMeta itself takes whatever flags its caller gives.
constexpr RDF::TWriteFlags kPacketForm = {RDF::TWriteFlag::eParseTypeResource, RDF::TWriteFlag::eTypedNodes,
                                          RDF::TWriteFlag::eDeclareOnDescriptions,
                                          RDF::TWriteFlag::eDescriptionPerNamespace};

std::u16string GetToolkitName() {
  return ZEB::FormatW(u"Velmora(TM) XMP Library %S (http://www.norvane.example)", ZEB::CLibrary::GetVersion());
}

// Keeps a missing attribute apart from an empty one: null gives nullopt, while an empty string
// gives a view of length 0. The view points into the stored string, so it must not outlive that
// string.
std::optional<std::u16string_view> ViewOf(const std::u16string* text) {
  if (!text) return std::nullopt;
  return *text;
}

}  // namespace

CPacket::CPacket(XML::CUriPool* uris, ZEB::IErrorContext* context)
    : CBasicErrorContext(context), m_meta(ZEB::MakeObject<CMeta>(nullptr, uris, this)) {}

// A tree that someone else still holds would otherwise keep this packet as its parent context
// after the packet is gone.
CPacket::~CPacket() { SetMeta(nullptr); }

// Only a tree that still reports to this packet is handed to the packet's own parent; one that has
// since been given another parent keeps it.
CMeta* CPacket::SetMeta(ZEB::CObjectPtr<CMeta> meta) {
  // The previous tree may outlive the packet.
  if (m_meta && m_meta->GetParentContext() == this) m_meta->SetParentContext(GetParentContext());
  m_meta = std::move(meta);
  if (m_meta) m_meta->SetParentContext(this);
  return GetMeta();
}

// The list is not emptied, so a second call reports the same losses again.
void CPacket::ReportReadLosses() {
  for (const std::unique_ptr<ZEB::CContextError>& loss : m_readLosses) ReportError(*loss);
}

std::optional<std::u16string_view> CPacket::FindHeaderAttribute(std::u16string_view name) const {
  return ViewOf(m_headerAttributes.Find(name));
}

std::optional<std::u16string_view> CPacket::FindTrailerAttribute(std::u16string_view name) const {
  return ViewOf(m_trailerAttributes.Find(name));
}

void CPacket::SetHeaderAttribute(std::u16string_view name, std::u16string_view value) {
  m_headerAttributes.Insert(name, std::u16string(value));
}

void CPacket::SetTrailerAttribute(std::u16string_view name, std::u16string_view value) {
  m_trailerAttributes.Insert(name, std::u16string(value));
}

XML::CElement* CPacket::WriteXmpMeta(CMeta& meta, XML::CDocument& document, RDF::TWriteFlags flags) {
  const std::unique_ptr<RDF::CGraph> graph = CRdfGenerator().Generate(meta);
  meta.SetPrefixIfMissing(graph->GetRdfNamespace(), u"rdf");

  XML::CElement* element = document.CreateElement(nullptr, u"xmpmeta");
  if (!element) return nullptr;
  // The prefix is declared on the element itself, so the element is created without a namespace
  // and takes this one afterwards. That yields x:xmpmeta with x:xmptk.
  const XML::CNamespaceDecl* wrapper = element->AddNamespaceDecl(document.GetNamespaceObject(NS::kWrapper), u"x");
  element->SetNamespace(wrapper);
  element->SetAttributeNS(wrapper, u"xmptk", GetToolkitName());
  element->AppendChild(RDF::CXmlGenerator().Generate(*graph, document, flags));
  return element;
}

bool CPacket::Write(const ZEB::CStreamPtr& stream) const {
  if (!IsValid()) return false;
  XML::CDocument document(nullptr, nullptr);
  XML::CDocumentFragment* packet = document.CreateDocumentFragment();
  // The order matters to a strict read: ReadHeader expects begin at position 0 and id at position
  // 1.
  packet->AppendChild(document.CreateProcessingInstruction(
      kPacketTarget, ZEB::FormatW(u"begin='%s' id='%s'", kPacketBegin, kPacketId)));
  packet->AppendChild(WriteXmpMeta(*m_meta, document, kPacketForm));
  packet->AppendChild(document.CreateProcessingInstruction(kPacketTarget, u"end='w'"));
  return packet->Save(stream);
}

}  // namespace XMP
