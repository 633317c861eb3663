// SPDX-License-Identifier: Apache-2.0
#include "xmp/rdf/xml_parser.h"

#include <algorithm>
#include <vector>

#include "base/ascii.h"
#include "xmp/namespaces.h"
#include "xmp/xml/document.h"

namespace RDF {
namespace {

// The names of the RDF namespace, by what they may be used as (RDF/XML Syntax, 5.1).
constexpr std::u16string_view kSyntaxNames[] = {u"RDF",      u"ID",     u"about",     u"bagID",          u"parseType",
                                                u"resource", u"nodeID", u"aboutEach", u"aboutEachPrefix"};
constexpr std::u16string_view kClassNames[] = {u"Seq",      u"Bag",        u"Alt", u"Statement",
                                               u"Property", u"XMLLiteral", u"List"};
constexpr std::u16string_view kPropertyNames[] = {u"subject", u"predicate", u"object", u"type",
                                                  u"value",   u"first",     u"rest",   u"li"};
constexpr std::u16string_view kSyntaxAttributes[] = {u"about",     u"aboutEach", u"aboutEachPrefix", u"ID",
                                                     u"parseType", u"resource",  u"nodeID"};
// The RDF attributes that a property element may carry beside the node element or the text that it holds, or beside
// rdf:parseType.
constexpr std::u16string_view kAttributesBesideANode[] = {u"ID", u"bagID"};
constexpr std::u16string_view kAttributesBesideParseType[] = {u"ID", u"bagID", u"parseType"};
constexpr std::u16string_view kAttributesBesideText[] = {u"ID", u"bagID", u"datatype"};
// The RDF attributes of a node element or of text that an empty property element does not carry, whether it names its
// object with rdf:resource or gives it property attributes (RDF/XML Syntax, 7.2.21).
constexpr std::u16string_view kAttributesOfNoEmptyProperty[] = {u"about", u"aboutEach", u"aboutEachPrefix",
                                                                u"datatype"};

bool IsAmong(std::span<const std::u16string_view> names, std::u16string_view name) {
  return std::ranges::find(names, name) != names.end();
}

void ReportFeature(XML::CNode& node, uint32_t code, std::u16string_view feature) {
  node.ReportError(code, {{"feature", feature}});
}

void ReportRdfFeature(XML::CNode& node, uint32_t code, std::u16string_view name) {
  ReportFeature(node, code, std::u16string(u"rdf:").append(name));
}

uint32_t CodeForUnsupported(bool isAllowed) { return isAllowed ? RDF_E_FEATNIMPL : RDF_W_FEATNALLOW; }

// Whether the element holds text other than white space, which RDF/XML allows only in a literal (RDF/XML Syntax,
// 7.2.2 and 7.2.15 to 7.2.21).
bool HoldsText(const XML::CElement& element) {
  for (const XML::CNode* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
    const XML::TNodeType type = child->GetNodeType();
    if (type != XML::TNodeType::eText && type != XML::TNodeType::eCData) continue;
    if (!std::ranges::all_of(child->GetNodeValue(), [](char16_t c) { return ZEB::IsSpace(c); })) return true;
  }
  return false;
}

// Readers of XMP refuse a processing instruction among the RDF elements. It says nothing of the metadata and is read
// past, but reported, so that such metadata is not taken as valid.
void ReportInstructions(XML::CElement& root) {
  std::vector<XML::CNode*> pending;
  for (XML::CNode* child = root.GetFirstChild(); child; child = child->GetNextSibling()) pending.push_back(child);
  while (!pending.empty()) {
    XML::CNode& node = *pending.back();
    pending.pop_back();
    if (node.GetNodeType() == XML::TNodeType::eProcessingInstruction) {
      ReportFeature(node, RDF_W_FEATNALLOW, u"processing instruction");
    }
    for (XML::CNode* child = node.GetFirstChild(); child; child = child->GetNextSibling()) pending.push_back(child);
  }
}

}  // namespace

std::unique_ptr<CGraph> CXmlParser::Parse(XML::CElement& element, TParseFlags flags, const XML::CUri* rdfNamespace,
                                          ZEB::IErrorContext* losses) {
  XML::CDocument* document = element.GetOwnerDocument();
  if (!document) return std::make_unique<CGraph>(nullptr, nullptr);

  m_graph = std::make_unique<CGraph>(document->GetUriPool(), document);
  m_flags = flags;
  m_losses = losses;
  m_rdf = rdfNamespace ? rdfNamespace : m_graph->GetRdfNamespace();
  m_xml = document->GetNamespaceObject(XMP::NS::kXml);
  m_type = m_graph->MakeRdfUri(u"type");
  ReportInstructions(element);

  if (element.HasNamespace(m_rdf) && element.NameEquals(u"RDF")) {
    // Only node elements and white space stand in rdf:RDF (RDF/XML Syntax, 7.2.9).
    if (HoldsText(element)) ReportLostFeature(element, RDF_W_FEATNALLOW, u"text in rdf:RDF");
    for (XML::CElement* child = element.GetFirstChildElement(); child; child = child->GetNextSiblingElement()) {
      ReadNode(*child, TRole::eNodeElement);
    }
  } else {
    ReadNode(element, TRole::eNodeElement);
  }
  return std::move(m_graph);
}

// Null when the node is dropped.
CResource* CXmlParser::ReadNode(XML::CElement& element, TRole role) {
  CResource* resource = ReadIdentity(element, role);
  if (!resource || (role == TRole::eNodeElement && !ReadType(element, *resource))) return nullptr;

  if (HoldsText(element)) {
    ReportLostFeature(
        element, RDF_W_FEATNALLOW,
        role == TRole::eNodeElement ? u"text in a node element" : u"text in a property element of a resource");
  }
  SSubject subject{*resource};
  for (XML::CAttr* attribute = element.GetFirstAttribute(); attribute; attribute = attribute->GetNextAttribute()) {
    if (IsPropertyAttribute(*attribute)) ReadProperty(*attribute, subject);
  }
  for (XML::CElement* child = element.GetFirstChildElement(); child; child = child->GetNextSiblingElement()) {
    ReadProperty(*child, subject);
  }
  return resource;
}

CResource* CXmlParser::ReadIdentity(XML::CElement& element, TRole role) {
  const XML::CUri* identifier = nullptr;
  for (XML::CAttr* attribute = element.GetFirstAttribute(); attribute; attribute = attribute->GetNextAttribute()) {
    if (!IsRdfOrUnqualified(*attribute)) continue;
    const std::u16string name = attribute->GetNodeName();
    if (!IsSupportedOnNode(*attribute, name, role)) return nullptr;
    const XML::CUri* reference = ReadIdentifier(*attribute, name, role);
    if (!reference) continue;

    if (!attribute->GetNamespace()) attribute->ReportError(RDF_I_UNQUAL, {{"attr1", name}, {"attr2", name}});
    if (identifier) {
      ReportLoss(*attribute, RDF_W_MULTID);
      return nullptr;
    }
    identifier = m_graph->GetNamespacePool().Resolve(element.GetBaseUri(), reference);
  }
  return m_graph->GetResource(identifier);
}

bool CXmlParser::IsSupportedOnNode(XML::CAttr& attribute, std::u16string_view name, TRole role) const {
  if (name == u"nodeID") {
    ReportLostFeature(attribute, CodeForUnsupported(m_flags.Has(TParseFlag::eAllowNodeId)), u"rdf:nodeID");
    return false;
  }
  if (name == u"bagID" || (role == TRole::eNodeElement && (name == u"aboutEach" || name == u"aboutEachPrefix"))) {
    ReportLostFeature(attribute, RDF_E_FEATREM, u"rdf:" + std::u16string(name));
    return false;
  }
  return true;
}

// The unresolved reference by which an attribute names its node; null for any other attribute.
const XML::CUri* CXmlParser::ReadIdentifier(XML::CAttr& attribute, std::u16string_view name, TRole role) const {
  if (role == TRole::ePropertyElement) return name == u"resource" ? attribute.GetTextAsUri() : nullptr;

  const bool allowsId = m_flags.Has(TParseFlag::eAllowId);
  if (name == u"about") {
    const XML::CUri* reference = attribute.GetTextAsUri();
    if (!allowsId && reference->GetText().starts_with(u'#')) {
      ReportFeature(attribute, RDF_W_FEATNALLOW, u"fragment-only URI-reference(rdf:about='#...')");
    }
    return reference;
  }
  if (name == u"ID") {
    ReportRdfFeature(attribute, CodeForUnsupported(allowsId), name);
    return m_graph->GetNamespacePool().GetUri(u'#' + attribute.GetTextContent());
  }
  return nullptr;
}

// False when the name of the element cannot be that of a node. An element without namespace gives no type.
bool CXmlParser::ReadType(XML::CElement& element, CResource& resource) {
  const std::u16string name = element.GetNodeName();
  if (element.HasNamespace(m_rdf)) {
    if (name == u"Description") return true;
    if (IsAmong(kSyntaxNames, name) || name == u"li") {
      ReportLoss(element, RDF_E_KEYWORD, {{"n1", name}, {"n2", "typed node element name"}});
      return false;
    }
    if (!IsAmong(kClassNames, name)) element.ReportError(RDF_I_RDFNS, {{"name", name}});
  }
  if (const XML::CUri* type = MakeName(element, name)) {
    resource.AddProperty(m_type, m_graph->GetResource(type));
  } else if (element.GetNamespace()) {
    ReportUncomposableName(element, u"type");
  }
  return true;
}

bool CXmlParser::IsPropertyAttribute(const XML::CAttr& attribute) const {
  if (IsRdfOrUnqualified(attribute) && IsAmong(kSyntaxAttributes, attribute.GetNodeName())) return false;
  return !attribute.GetPrefix().starts_with(u"xml");
}

void CXmlParser::ReadProperty(XML::CNode& node, SSubject& subject) {
  const std::optional<const XML::CUri*> predicate = ReadPredicate(node, subject);
  if (!predicate) return;
  if (!*predicate) {
    ReportUncomposableName(node, u"property");
    return;
  }
  auto* element = dynamic_cast<XML::CElement*>(&node);
  subject.resource.AddProperty(*predicate, element ? ReadObject(*element, *predicate) : ReadText(node, *predicate));
}

// Nothing when the property is to be ignored; null when its name cannot be composed.
std::optional<const XML::CUri*> CXmlParser::ReadPredicate(XML::CNode& node, SSubject& subject) {
  const std::u16string name = node.GetNodeName();
  if (!node.GetNamespace()) {
    if (name == u"type") return m_type;
    ReportLoss(node, RDF_I_NONS, {{"property", name}});
    return std::nullopt;
  }
  // XML reserves its namespace: xml:lang is an attribute, and readers of XMP refuse the packet that has such an
  // element.
  if (node.HasNamespace(m_xml)) {
    ReportLostFeature(node, RDF_W_FEATNALLOW, u"property element in the XML namespace");
    return std::nullopt;
  }
  if (!node.HasNamespace(m_rdf)) return MakeName(node, name);

  if (IsAmong(kSyntaxNames, name) || name == u"Description") {
    ReportLoss(node, RDF_E_KEYWORD, {{"n1", name}, {"n2", "property name"}});
    return std::nullopt;
  }
  if (!IsAmong(kPropertyNames, name) && !ParseItemName(name)) node.ReportError(RDF_I_RDFNS, {{"name", name}});
  if (name != u"li") return MakeName(node, name);

  if (node.GetNodeType() == XML::TNodeType::eAttribute) node.ReportError(RDF_E_ATTRLI);
  m_graph->SetPrefix(m_graph->GetRdfNamespace(), node.GetPrefix());
  return m_graph->MakeItemUri(++subject.itemCount);
}

CNode* CXmlParser::ReadObject(XML::CElement& element, const XML::CUri* predicate) {
  if (element.HasAttributeNS(m_rdf, u"ID")) ReportRdfFeature(element, RDF_E_FEATNIMPL, u"ID");
  if (element.HasAttributeNS(m_rdf, u"bagID")) ReportRdfFeature(element, RDF_E_FEATREM, u"bagID");

  if (const XML::CAttr* parseType = FindSyntaxAttribute(element, u"parseType")) {
    if (!CheckParseType(element, parseType->GetTextContent())) return nullptr;
    // Read all the same, but RDF/XML gives such an element no property attributes (RDF/XML Syntax, 7.2.18).
    if (HasPropertyAttribute(element, kAttributesBesideParseType)) {
      ReportFeature(element, RDF_W_FEATNALLOW, u"property attributes beside rdf:parseType='Resource'");
    }
    return ReadNode(element, TRole::ePropertyElement);
  }
  if (FindSyntaxAttribute(element, u"resource")) {
    // Read all the same, but an element that names its object with rdf:resource is empty (RDF/XML Syntax, 7.2.21).
    if (element.GetFirstChildElement()) {
      ReportFeature(element, RDF_W_FEATNALLOW, u"property elements beside rdf:resource");
    }
    return ReadEmptyProperty(element);
  }
  if (FindSyntaxAttribute(element, u"nodeID")) {
    ReportLostFeature(element, RDF_E_FEATNIMPL, u"rdf:nodeID");
    return nullptr;
  }
  if (XML::CElement* child = element.GetFirstChildElement()) return ReadNodeInProperty(element, *child);
  if (element.HasForeignAttribute({{m_rdf, m_xml}})) return ReadEmptyProperty(element);
  // Read all the same, but RDF/XML gives text no RDF attributes but rdf:ID and rdf:datatype (RDF/XML Syntax, 7.2.16).
  if (HasPropertyAttribute(element, kAttributesBesideText)) {
    ReportFeature(element, RDF_W_FEATNALLOW, u"property attributes beside text");
  }
  return ReadText(element, predicate);
}

// Read all the same where the element also carries an attribute that only a node element or text has.
CNode* CXmlParser::ReadEmptyProperty(XML::CElement& element) {
  for (const XML::CAttr* attribute = element.GetFirstAttribute(); attribute;
       attribute = attribute->GetNextAttribute()) {
    if (attribute->HasNamespace(m_rdf) && IsAmong(kAttributesOfNoEmptyProperty, attribute->GetNodeName())) {
      ReportFeature(element, RDF_W_FEATNALLOW, u"rdf:" + attribute->GetNodeName() + u" on an empty property element");
      break;
    }
  }
  return ReadNode(element, TRole::ePropertyElement);
}

// A property element holds one node element and nothing else beside it but white space (RDF/XML Syntax, 7.2.15).
CNode* CXmlParser::ReadNodeInProperty(XML::CElement& element, XML::CElement& child) {
  if (XML::CElement* second = child.GetNextSiblingElement()) {
    ReportLostFeature(*second, RDF_W_FEATNALLOW, u"second node element in a property element");
  }
  if (HoldsText(element)) ReportLostFeature(element, RDF_W_FEATNALLOW, u"text beside a node element");
  if (HasPropertyAttribute(element, kAttributesBesideANode)) {
    ReportLostFeature(element, RDF_W_FEATNALLOW, u"property attributes beside a node element");
  }
  return ReadNode(child, TRole::eNodeElement);
}

// Whether the element carries an attribute of another namespace than RDF and XML, or an RDF attribute other than the
// allowed ones. A property element that holds a node element may carry rdf:ID alone, and rdf:bagID where it is still
// read; rdf:type, rdf:about and rdf:datatype are as foreign to it as the properties of any other namespace (RDF/XML
// Syntax, 7.2.15).
bool CXmlParser::HasPropertyAttribute(const XML::CElement& element,
                                      std::span<const std::u16string_view> allowed) const {
  if (element.HasForeignAttribute({{m_rdf, m_xml}})) return true;
  for (const XML::CAttr* attribute = element.GetFirstAttribute(); attribute;
       attribute = attribute->GetNextAttribute()) {
    if (attribute->HasNamespace(m_rdf) && !IsAmong(allowed, attribute->GetNodeName())) return true;
  }
  return false;
}

CNode* CXmlParser::ReadText(XML::CNode& node, const XML::CUri* predicate) {
  if (predicate && predicate == m_type) return m_graph->GetResource(node.GetTextAsUri());

  const auto* element = dynamic_cast<XML::CElement*>(&node);
  XML::CAttr* attribute = element ? element->GetAttributeNodeNS(m_rdf, u"datatype") : nullptr;
  if (!attribute) return m_graph->CreatePlainLiteral(node.GetTextContent(), node.GetLanguage());

  const XML::CUri& datatype = *attribute->GetTextAsUri();
  if (!datatype.IsRelative()) return m_graph->CreateTypedLiteral(node.GetTextContent(), datatype);
  ReportLoss(*attribute, RDF_E_URI, {{"uri", datatype.GetText()}});
  return nullptr;
}

bool CXmlParser::CheckParseType(XML::CElement& element, const std::u16string& type) const {
  if (type == u"Resource") return true;
  if (type == u"Literal" || type == u"Collection") {
    ReportLostFeature(element, RDF_E_FEATNIMPL, u"parseType='" + type + u"'");
  } else {
    ReportLoss(element, RDF_E_PARSETYPE, {{"type", type}});
  }
  return false;
}

void CXmlParser::ReportLoss(XML::CNode& node, uint32_t code, ZEB::TErrorProperties properties) const {
  ZEB::CError error(code, properties);
  node.OnReportError(error);
  // The report now names the place.
  if (m_losses) m_losses->ReportError(error);
}

// A name that the graph cannot hold takes its value or its type with it, which a reader that keeps the packet has to
// be told. The name itself breaks no rule of RDF or XMP, so a strict read finds nothing in it.
void CXmlParser::ReportUncomposableName(XML::CNode& node, std::u16string_view kind) const {
  if (!m_losses) return;
  const bool isTooLong =
      node.GetNamespace()->GetText().size() + node.GetNodeName().size() > CUriNamespacePool::kMaxComposedLength;
  ReportLostFeature(node, RDF_W_FEATNALLOW,
                    std::u16string(kind) + (isTooLong ? u" name of more than 255 characters with its namespace"
                                                      : u" name that another namespace and name also spell"));
}

void CXmlParser::ReportLostFeature(XML::CNode& node, uint32_t code, std::u16string_view feature) const {
  ReportLoss(node, code, {{"feature", feature}});
}

// Also records the node's prefix as the preferred one.
const XML::CUri* CXmlParser::MakeName(const XML::CNode& node, std::u16string_view localName) {
  const XML::CUri* ns = node.HasNamespace(m_rdf) ? m_graph->GetRdfNamespace() : node.GetNamespace();
  m_graph->SetPrefix(ns, node.GetPrefix());
  return m_graph->MakeUri(ns, localName);
}

bool CXmlParser::IsRdfOrUnqualified(const XML::CNode& node) const {
  return node.HasNamespace(m_rdf) || node.HasNamespace(nullptr);
}

XML::CAttr* CXmlParser::FindSyntaxAttribute(const XML::CElement& element, std::u16string_view name) const {
  XML::CAttr* qualified = element.GetAttributeNodeNS(m_rdf, name);
  return qualified ? qualified : element.GetAttributeNodeNS(nullptr, name);
}

}  // namespace RDF
