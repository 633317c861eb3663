// SPDX-License-Identifier: Apache-2.0
#include "xmp/rdf/xml_generator.h"

#include <algorithm>
#include <limits>

#include "base/format.h"
#include "base/scoped_value.h"
#include "xmp/namespaces.h"
#include "xmp/xml/document.h"

namespace RDF {

// The namespace declarations made on one element. They serve what is written while the scope lasts.
class CXmlGenerator::CScope {
 public:
  CScope(CXmlGenerator& generator, XML::CElement& element) : m_generator(generator), m_element(element) {}
  CScope(const CScope&) = delete;
  CScope& operator=(const CScope&) = delete;

  // Withdraws what this element declared, so the generator's tables hold just the declarations in
  // force at the current point. Scopes must therefore end in the reverse order of their creation,
  // as locals in nested visits do.
  ~CScope() {
    for (const auto& [ns, prefix] : m_declared) {
      m_generator.m_declarations.erase(ns);
      m_generator.m_boundPrefixes.erase(prefix);
    }
    // A suffix passed over earlier may be free again. With ns_0 declared here the counter for ns
    // stood at 1; after clearing, the next clash tries ns_0 first.
    if (!m_declared.empty()) m_generator.m_nextSuffixes.clear();
  }

  XML::CElement& GetElement() const { return m_element; }

  // Null when the prefix is not to be had. Hiding an outer declaration would change the names that rely on it.
  XML::CNamespaceDecl* Declare(const XML::CUri* ns, const std::u16string& prefix) {
    if (m_generator.m_boundPrefixes.contains(prefix)) return nullptr;
    XML::CNamespaceDecl* declaration = m_element.AddNamespaceDecl(ns, prefix);
    if (!declaration) return nullptr;
    m_declared.emplace_back(ns, prefix);
    m_generator.m_boundPrefixes.insert(prefix);
    return m_generator.m_declarations[ns] = declaration;
  }

 private:
  CXmlGenerator& m_generator;
  XML::CElement& m_element;
  std::vector<std::pair<const XML::CUri*, std::u16string>> m_declared;
};

XML::CElement* CXmlGenerator::Generate(const CGraph& graph, XML::CDocument& document, TWriteFlags flags) {
  m_flags = flags;
  m_graph = &graph;
  m_parent = document.CreateElement(nullptr, u"RDF");
  if (m_parent) graph.Accept(*this);
  return m_parent;
}

void CXmlGenerator::VisitGraph(const CGraph& graph) {
  CScope scope(*this, *m_parent);
  // Comes before all other declarations, so no other namespace can claim the prefix first. Later
  // rdf: names reuse m_rdf, which holds while this scope lasts.
  m_rdf = DeclareNamespace(scope, graph.GetRdfNamespace());
  m_parent->SetNamespace(m_rdf);
  // Created after the scope and so restored before it ends, which keeps m_declarationScope from
  // pointing at a scope that is gone.
  const ZEB::CScopedValue declarations(m_declarationScope, m_flags.Has(TWriteFlag::eDeclareOnRoot) ? &scope : nullptr);
  for (const CResource& resource : graph.GetNamedResources()) resource.Accept(*this);
}

void CXmlGenerator::VisitResource(const CResource& resource) {
  // A resource that leads back to itself can only be referred to.
  const ZEB::CCycleGuard onPath(m_path, &resource, std::numeric_limits<size_t>::max());
  if (!onPath || (!m_isTopLevel && resource.GetUri() && m_flags.Has(TWriteFlag::eResourceAttributes))) {
    // When A holds a blank node that holds A again, the inner A becomes an rdf:resource on its
    // property element. A blank node met again has no URI to refer to, and its property element
    // stays empty.
    if (resource.GetUri()) m_parent->SetAttributeNS(m_rdf, u"resource", resource.GetUri()->GetText());
  } else if (m_isTopLevel && m_flags.Has(TWriteFlag::eDescriptionPerNamespace)) {
    // Passing no type keeps rdf:type an ordinary property in the group of its namespace. A
    // resource without properties forms no group and gets no element here, whereas the last branch
    // writes an empty description.
    for (const SPropertyGroup& group : resource.GroupByNamespace(m_graph->GetNamespacePool())) {
      WriteResource(resource, group.properties, nullptr);
    }
  } else {
    WriteResource(resource, resource.GetProperties(), GetNodeType(resource));
  }
}

// The type after which the element of a resource is named; null for an element that is not typed.
const CResource* CXmlGenerator::GetNodeType(const CResource& resource) const {
  if (!m_flags.Has(TWriteFlag::eTypedNodes)) return nullptr;
  if (m_flags.Has({TWriteFlag::eParseTypeResource, TWriteFlag::eParseTypeBeforeTyped})) return nullptr;
  const CProperty* property = resource.FindProperty(m_graph->MakeRdfUri(u"type"));
  const CResource* type = property ? property->GetResource() : nullptr;
  // The element name is built from the namespace and local name of the type, so a type whose URI
  // yields no namespace stays a property.
  return type && m_graph->GetNamespace(type->GetUri()) ? type : nullptr;
}

void CXmlGenerator::WriteResource(const CResource& resource, std::span<const CProperty> properties,
                                  const CResource* type) {
  XML::CElement* element = m_parent;
  if (type || m_isTopLevel || !m_flags.Has(TWriteFlag::eParseTypeResource)) {
    element = m_parent->AppendChildElement(m_rdf, type ? m_graph->GetLocalName(type->GetUri()) : u"Description");
    if (resource.GetUri()) element->SetAttributeNS(m_rdf, u"about", resource.GetUri()->GetText());
    // The properties of a named resource go into its top-level description.
    if (resource.GetUri() && !type && !m_isTopLevel) return;
  } else {
    element->SetAttributeNS(m_rdf, u"parseType", u"Resource");
  }

  CScope scope(*this, *element);
  const bool declaresHere = m_isTopLevel && m_flags.Has(TWriteFlag::eDeclareOnDescriptions);
  const ZEB::CScopedValue declarations(m_declarationScope, declaresHere ? &scope : m_declarationScope);
  if (type) element->SetNamespace(DeclareNamespace(scope, m_graph->GetNamespace(type->GetUri())));
  WriteProperties(scope, properties, type);
}

void CXmlGenerator::WriteProperties(CScope& scope, std::span<const CProperty> properties, const CResource* type) {
  // Must run before m_parent changes: ChooseAttributes compares the element with it to recognise
  // the rdf:parseType form. Afterwards the two would be equal in every case, and no attributes
  // would be chosen.
  const std::unordered_set<const XML::CUri*> attributes = ChooseAttributes(scope.GetElement(), properties);
  const ZEB::CScopedValue parent(m_parent, &scope.GetElement());
  const ZEB::CScopedValue topLevel(m_isTopLevel, false);
  // Items are counted per resource: a container inside an item starts again at 1, and the outer
  // count resumes afterwards.
  const ZEB::CScopedValue nextItem(m_nextItem, 1);
  for (const CProperty& property : properties) {
    if (&property.GetObject() == type) continue;
    if (!attributes.contains(property.GetPredicate()) || !WriteAttribute(scope, property)) property.Accept(*this);
  }
}

// The predicates to write as attributes. These share the language of the element, which is set here.
std::unordered_set<const XML::CUri*> CXmlGenerator::ChooseAttributes(XML::CElement& element,
                                                                     std::span<const CProperty> properties) const {
  std::unordered_set<const XML::CUri*> chosen;
  // A property element with rdf:parseType, into which the properties then go, cannot have property attributes.
  if (!m_flags.Has(TWriteFlag::ePropertyAttributes) || &element == m_parent) return chosen;

  std::unordered_map<const XML::CUri*, size_t> occurrences;
  // An XML element cannot carry the same attribute twice, so repeated predicates must be known
  // before the first is chosen.
  for (const CProperty& property : properties) ++occurrences[property.GetPredicate()];

  std::u16string_view language;
  for (const CProperty& property : properties) {
    const auto* literal = dynamic_cast<const CPlainLiteral*>(&property.GetObject());
    const XML::CUri* predicate = property.GetPredicate();
    if (!literal || occurrences[predicate] > 1 || m_graph->GetItemNumber(predicate)) continue;
    // The first eligible literal sets the language for all. With title in en, rating without a
    // language and label in en, title and label are chosen and rating stays an element.
    if (chosen.empty()) language = literal->GetLanguage();
    if (literal->GetLanguage() == language) chosen.insert(predicate);
  }
  // Without a language of their own the attributes must not take one from an ancestor either.
  if (!chosen.empty() && (!language.empty() || !element.GetLanguage().empty())) element.SetLanguage(language);
  return chosen;
}

// False when the namespace is the default one, which does not apply to attributes.
bool CXmlGenerator::WriteAttribute(CScope& scope, const CProperty& property) {
  const XML::CNamespaceDecl* declaration = DeclareNamespace(m_declarationScope ? *m_declarationScope : scope,
                                                            m_graph->GetNamespace(property.GetPredicate()));
  if (!declaration || declaration->GetPrefix().empty()) return false;
  // The cast holds because ChooseAttributes picks just predicates that occur once, with a plain
  // literal as object.
  scope.GetElement().SetAttributeNS(declaration, m_graph->GetLocalName(property.GetPredicate()),
                                    static_cast<const CLiteral&>(property.GetObject()).GetText());
  return true;
}

void CXmlGenerator::VisitProperty(const CProperty& property) {
  const XML::CUri* predicate = property.GetPredicate();
  const XML::CUri* ns = m_graph->GetNamespace(predicate);
  if (!ns) return;
  // An empty optional never equals a number, so ordinary predicates fail this test. For rdf:_1,
  // rdf:_2, rdf:_4 the first two become rdf:li and m_nextItem stops at 3; rdf:_4 keeps its name,
  // because readers number rdf:li elements by counting them.
  const bool isNextItem = m_graph->GetItemNumber(predicate) == m_nextItem;
  if (isNextItem) ++m_nextItem;

  XML::CElement* element = m_parent->AppendChildElement(nullptr, isNextItem ? u"li" : m_graph->GetLocalName(predicate));
  CScope scope(*this, *element);
  element->SetNamespace(DeclareNamespace(m_declarationScope ? *m_declarationScope : scope, ns));
  const ZEB::CScopedValue parent(m_parent, element);
  property.GetObject().Accept(*this);
}

void CXmlGenerator::VisitPlainLiteral(const CPlainLiteral& literal) {
  m_parent->SetTextContent(literal.GetText());
  // The language compared may come from an ancestor. Text without a language inside an en
  // description gets an empty one to cancel that.
  if (literal.GetLanguage() != m_parent->GetLanguage()) m_parent->SetLanguage(literal.GetLanguage());
}

void CXmlGenerator::VisitTypedLiteral(const CTypedLiteral& literal) {
  m_parent->SetTextContent(literal.GetText());
  m_parent->SetAttributeNS(m_rdf, u"datatype", literal.GetDatatype().GetText());
}

XML::CNamespaceDecl* CXmlGenerator::DeclareNamespace(CScope& scope, const XML::CUri* ns) {
  if (!ns) return nullptr;
  if (const auto found = m_declarations.find(ns); found != m_declarations.end()) return found->second;
  // XML binds this prefix itself, so it is neither declared nor entered in the tables.
  if (ns->GetText() == XMP::NS::kXml) return scope.GetElement().FindNamespaceDecl(u"xml");

  const std::u16string prefix(m_graph->GetPrefix(ns));
  // The graph's preferred prefix comes first. If dc is bound to another namespace, dc_0, dc_1 and
  // so on are tried until one is accepted; the counter keeps its place, so the next clash does not
  // repeat them.
  XML::CNamespaceDecl* declaration = scope.Declare(ns, prefix);
  while (!declaration) declaration = scope.Declare(ns, ZEB::FormatW(u"%s_%d", prefix, m_nextSuffixes[prefix]++));
  return declaration;
}

}  // namespace RDF
