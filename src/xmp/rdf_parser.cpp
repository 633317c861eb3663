// SPDX-License-Identifier: Apache-2.0
#include "xmp/rdf_parser.h"

#include "base/error_handler.h"
#include "base/scoped_value.h"
#include "base/walk_guards.h"
#include "xmp/compare.h"
#include "xmp/rdf_generator.h"

namespace XMP {
namespace {

// A resource may appear once inside itself.
constexpr int kMaxEntries = 2;

// How far an item number may exceed the number of properties that its container has.
constexpr size_t kMaxEmptyPositions = 256;

// A resource is copied into the tree wherever it is referred to, so a few lines can describe a tree of any size.
// This bounds the copies after the first, in characters; a node counts as kNodeSize of them.
constexpr size_t kMaxRepeatedSize = size_t{16} << 20;
constexpr size_t kNodeSize = 256;

// The cost of one property, without what lies below its object: a nested resource is charged when
// it is visited itself. The plain literal "abc" in "en" costs 256 + 3 + 2 = 261.
size_t SizeOf(const RDF::CProperty& property) {
  if (const RDF::CResource* resource = property.GetResource()) {
    return kNodeSize + XML::TextOf(resource->GetUri()).size();
  }
  const auto& literal = static_cast<const RDF::CLiteral&>(property.GetObject());
  const auto* plain = dynamic_cast<const RDF::CPlainLiteral*>(&literal);
  return kNodeSize + literal.GetText().size() + (plain ? plain->GetLanguage().size() : 0);
}

bool AreEqual(CNode& a, CNode& b) {
  const ZEB::CErrorSuppressor suppressor(&a);
  return CCompare().Compare(a, b);
}

}  // namespace

// Resets the whole parser first, so one object can serve several graphs, and HasConformanceError
// speaks of the latest. The tree uses the graph's URI pool, which lets URIs pass from graph to
// tree as pointers.
ZEB::CObjectPtr<CMeta> CRdfParser::Parse(RDF::CGraph& graph, uint32_t level, ZEB::IErrorContext* context,
                                         TFindings findings) {
  *this = {};
  m_graph = &graph;
  m_type = graph.MakeRdfUri(u"type");
  m_value = graph.MakeRdfUri(u"value");
  m_level = level;
  m_validates = findings == TFindings::eAll;
  m_meta = ZEB::MakeObject<CMeta>(nullptr, &graph.GetNamespacePool().GetUriPool(), context);
  graph.Accept(*this);
  return std::move(m_meta);
}

void CRdfParser::VisitGraph(const RDF::CGraph& graph) {
  if (m_validates) CheckNamespaces();
  // Named resources come before blank nodes so that rdf:about is settled first. A blank node that
  // is no root is converted where a property refers to it.
  for (const RDF::CResource& resource : graph.GetNamedResources()) resource.Accept(*this);
  for (const RDF::CResource& resource : graph.GetBlankNodes()) {
    if (resource.IsRootBlankNode()) resource.Accept(*this);
  }
}

void CRdfParser::CheckNamespaces() {
  for (const XML::CUri* ns : m_graph->GetNamespacePool().GetPrefixedNamespaces()) {
    const std::u16string_view text = ns->GetText();
    if (text.ends_with(u'/') || text.ends_with(u'#')) continue;
    m_graph->ReportError(m_level < kLevelXmp2005 ? XMP_I_META_INVNSURI : XMP_W_META_INVNSURI, {{"uri", text}});
  }
}

// A visit leaves its node in m_result, and this takes it out. A visit that stops early sets none,
// and VisitProperty then skips the property.
CNodePtr CRdfParser::Convert(const RDF::CNode& node) {
  node.Accept(*this);
  return std::move(m_result);
}

void CRdfParser::VisitResource(const RDF::CResource& resource) {
  const bool isTopLevel = m_depth == 0;
  const ZEB::CDepthGuard depth(m_depth, ZEB::kMaxWalkDepth);
  const auto [entries, isFirstVisit] = m_entries.try_emplace(&resource);
  const ZEB::CDepthGuard entry(entries->second, kMaxEntries);
  // If property p of A refers to A again, the tree gets A inside A, and the third entry is
  // refused.
  if (!depth || !entry || (!isFirstVisit && !AffordRepetition(resource))) {
    ReportBreach(XMP_E_META_LOOP);
  } else if (isTopLevel) {
    ConvertTopLevel(resource);
  } else {
    m_result = ConvertNested(resource);
  }
}

bool CRdfParser::AffordRepetition(const RDF::CResource& resource) {
  for (const RDF::CProperty& property : resource.GetProperties()) {
    // Tested before adding, so the total may pass the limit by one property. At 256 for a property
    // without text, about 65,536 repeated ones use it up.
    if (m_repeatedSize > kMaxRepeatedSize) return false;
    m_repeatedSize += SizeOf(property);
  }
  return true;
}

void CRdfParser::ConvertTopLevel(const RDF::CResource& resource) {
  // A resource that is merely referred to, such as rdf:Seq as the object of rdf:type, must not
  // count as a second subject.
  if (resource.GetProperties().empty()) return;
  const XML::CUri* uri = resource.GetUri();
  // An empty rdf:about names the document that holds the packet, so it agrees with any other.
  if (!uri) {
    if (m_validates) m_graph->ReportError(XMP_W_META_ANONRES);
  } else if (m_meta->IsEmpty() || m_meta->GetAbout()->GetText().empty()) {
    m_meta->SetAbout(uri);
  } else if (!uri->GetText().empty()) {
    ReportBreach(XMP_W_META_MULTRES);
  }
  ConvertProperties(resource, {m_meta.Get()});
}

CNodePtr CRdfParser::ConvertNested(const RDF::CResource& resource) {
  // <p rdf:resource="uri"/> is XMP's form for a value that is a URI.
  if (resource.GetUri() && resource.GetProperties().empty()) return m_meta->CreateLiteral(resource.GetUri()->GetText());

  const RDF::CProperty* value = resource.FindProperty(m_value);
  // With rdf:value, its object becomes the node and the other properties its qualifiers; `value`
  // is passed as done so that it is not converted twice. Otherwise the properties are fields or
  // items.
  const CNodePtr node = value ? Convert(value->GetObject()) : CreateContainer(resource);
  if (node) ConvertProperties(resource, {node.Get(), value != nullptr, resource.GetProperties().size()}, value);
  return node;
}

CNodePtr CRdfParser::CreateContainer(const RDF::CResource& resource) {
  const RDF::CProperty* property = resource.FindProperty(m_type);
  if (const RDF::CResource* type = property ? property->GetResource() : nullptr) {
    for (const TArrayKind kind : {TArrayKind::eSeq, TArrayKind::eBag, TArrayKind::eAlt}) {
      if (type->GetUri() && type->GetUri() == MakeArrayTypeUri(*m_graph, kind)) return m_meta->CreateArray(kind);
    }
    ReportBreach(XMP_W_META_INVTYPE, type->GetUri());
  }
  // Reached without a type and with an unknown one; the properties are kept either way.
  return m_meta->CreateStructure();
}

void CRdfParser::ConvertProperties(const RDF::CResource& resource, const STarget& target, const RDF::CProperty* done) {
  // Converting a property may enter another resource with a target of its own; the scoped value
  // brings this one back for the next property.
  const ZEB::CScopedValue saved(m_target, target);
  for (const RDF::CProperty& property : resource.GetProperties()) {
    if (&property != done) property.Accept(*this);
  }
}

void CRdfParser::VisitProperty(const RDF::CProperty& property) {
  CNodePtr node = Convert(property.GetObject());
  if (!node) return;

  const XML::CUri* predicate = property.GetPredicate();
  // rdf:type is never stored. On the tree itself it is reported, but not as a breach.
  if (predicate == m_type) {
    const RDF::CResource* type = property.GetResource();
    if (m_validates && m_target.node == m_meta.Get()) ReportName(XMP_W_META_MAINTYPED, type ? type->GetUri() : nullptr);
  } else if (m_target.takesQualifiers) {
    if (predicate == m_value) return;
    const XML::CUri* ns = m_graph->GetNamespace(predicate);
    m_target.node->SetQualifier(ns, m_graph->GetLocalName(predicate), std::move(node));
    m_meta->SetPrefix(ns, m_graph->GetPrefix(ns));
  } else if (auto* structure = dynamic_cast<CStructure*>(m_target.node)) {
    StoreField(*structure, predicate, std::move(node));
  } else {
    // Apart from nodes that take qualifiers, a target is the tree or comes from CreateContainer,
    // so what is no structure is an array.
    StoreItem(static_cast<CArray&>(*m_target.node), predicate, std::move(node));
  }
}

void CRdfParser::StoreField(CStructure& structure, const XML::CUri* predicate, CNodePtr node) {
  const XML::CUri* ns = m_graph->GetNamespace(predicate);
  const std::u16string_view name = m_graph->GetLocalName(predicate);
  if (CNode* earlier = structure.FindProperty(ns, name)) {
    // A repeated field with another value is a breach; one with an equal value is merely reported,
    // and only under eAll. The later value is stored in both cases.
    if (!AreEqual(*earlier, *node)) {
      ReportBreach(XMP_W_META_MULTPROP, predicate);
    } else if (m_validates) {
      ReportName(XMP_W_META_MULTPROP, predicate);
    }
  }
  structure.SetProperty(ns, name, std::move(node));
  m_meta->SetPrefix(ns, m_graph->GetPrefix(ns));
}

void CRdfParser::StoreItem(CArray& array, const XML::CUri* predicate, CNodePtr node) {
  const std::optional<size_t> number = m_graph->GetItemNumber(predicate);
  // The number comes from the packet and sets the array's size, hence the bound: with rdf:type and
  // two items, propertyCount is 3 and numbers up to 259 pass.
  if (!number || *number > m_target.propertyCount + kMaxEmptyPositions) {
    ReportBreach(XMP_E_META_INVARRELEM, predicate);
  } else if (*number > 0) {
    // Items may come in any order: rdf:_3 before rdf:_1 gives size 3, then fills index 0. Number 0
    // is dropped without a report.
    array.SetSize(std::max(array.GetSize(), *number));
    array.SetAt(*number - 1, std::move(node));
  }
}

void CRdfParser::VisitPlainLiteral(const RDF::CPlainLiteral& literal) {
  m_result = m_meta->CreateLiteral(literal.GetText(), literal.GetLanguage());
}

void CRdfParser::VisitTypedLiteral(const RDF::CTypedLiteral& literal) {
  ReportBreach(XMP_W_META_DATATYPE);
  m_result = m_meta->CreateLiteral(literal.GetText());
}

void CRdfParser::ReportName(uint32_t code, const XML::CUri* name) {
  const XML::CUri* ns = m_graph->GetNamespace(name);
  std::u16string_view prefix = m_graph->GetPrefix(ns);
  std::u16string_view localName = m_graph->GetLocalName(name);
  // A type written as text, by rdf:resource or as an attribute, was never split: its name follows its last "/" or "#",
  // and its prefix is that of a declared namespace of the same text.
  if (!ns && name) {
    const std::u16string_view text = name->GetText();
    // Without a separator, npos + 1 wraps to 0 and the whole text is the name. For "a/b#Type",
    // split is 4, which gives the name "Type" and the namespace text "a/b#".
    const size_t split = text.find_last_of(u"/#") + 1;
    localName = text.substr(split);
    for (const XML::CUri* declared : m_graph->GetNamespacePool().GetPrefixedNamespaces()) {
      if (declared->GetText() == text.substr(0, split)) prefix = m_graph->GetPrefix(declared);
    }
  }
  m_graph->ReportError(code, {{"prefix", prefix}, {"name", localName}});
}

void CRdfParser::ReportBreach(uint32_t code) {
  m_hasConformanceError = true;
  m_graph->ReportError(code);
}

void CRdfParser::ReportBreach(uint32_t code, const XML::CUri* name) {
  m_hasConformanceError = true;
  ReportName(code, name);
}

}  // namespace XMP
