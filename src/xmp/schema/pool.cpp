// SPDX-License-Identifier: Apache-2.0
#include "xmp/schema/pool.h"

#include "base/trace.h"

namespace XMP {
namespace {

constexpr std::string_view kComponent = "XMP Schema";

// A property as a pool describes it, with the gaps filled from what its ancestors say.
class CPropertyDescriptionChain : public IPropertyDescription {
 public:
  // Both descriptions must be present. The replacement starts as a copy of the property's own and
  // is then completed; it is read through m_own, as the parameter has been moved from by then.
  CPropertyDescriptionChain(CPropertyDescriptionPtr own, CPropertyDescriptionPtr inherited)
      : m_own(std::move(own)), m_inherited(std::move(inherited)), m_useInstead(m_own->GetUseInstead()) {
    const SUseInstead& fallback = m_inherited->GetUseInstead();
    if (!m_useInstead.ns) m_useInstead.ns = fallback.ns;
    // Name and isRequired are inherited together, the namespace separately. With an own namespace
    // A and no name, and an inherited B, `Title` and false, the result is A, `Title` and false. An
    // own name keeps its own isRequired even where the namespace is inherited.
    if (m_useInstead.name.empty()) m_useInstead = {m_useInstead.ns, fallback.name, fallback.isRequired};
  }

  std::u16string_view GetName() const override { return m_own->GetName(); }
  std::u16string_view GetDescription() const override {
    return (m_own->GetDescription().empty() ? m_inherited : m_own)->GetDescription();
  }
  // Type, required and category come from the property's own description with no fallback, so a
  // file can redefine them for a property that is not sealed.
  const CAdHocType& GetType() const override { return m_own->GetType(); }
  TRequired GetRequired() const override { return m_own->GetRequired(); }
  TCategory GetCategory() const override { return m_own->GetCategory(); }
  const SUseInstead& GetUseInstead() const override { return m_useInstead; }

 private:
  // m_own has to be declared before m_useInstead, because members are initialized in this order
  // and the latter is copied from the former.
  CPropertyDescriptionPtr m_own;
  CPropertyDescriptionPtr m_inherited;
  SUseInstead m_useInstead;
};

// The same for a schema.
class CSchemaDescriptionChain : public ISchemaDescription {
 public:
  CSchemaDescriptionChain(CSchemaDescriptionPtr own, CSchemaDescriptionPtr inherited)
      : m_own(std::move(own)), m_inherited(std::move(inherited)) {}

  const XML::CUri* GetNamespace() const override {
    return (m_own->GetNamespace() ? m_own : m_inherited)->GetNamespace();
  }
  std::u16string_view GetPrefix() const override { return GetPrefixSource().GetPrefix(); }
  bool IsPrefixRequired() const override { return GetPrefixSource().IsPrefixRequired(); }
  std::u16string_view GetDescription() const override {
    return (m_own->GetDescription().empty() ? m_inherited : m_own)->GetDescription();
  }

  CPropertyDescriptionPtr FindProperty(std::u16string_view name) const override {
    const CPropertyDescriptionPtr own = m_own->FindProperty(name);
    const CPropertyDescriptionPtr inherited = m_inherited->FindProperty(name);
    // The combined description is made anew on each call, so two lookups of one name give
    // different objects; compare their contents, not their addresses.
    if (own && inherited) return ZEB::MakeObject<CPropertyDescriptionChain>(own, inherited);
    return own ? own : inherited;
  }

  // A type of the schema itself hides an inherited one of the same name completely; the two are
  // not merged. The pointer is not counted, so the schema must outlive its use.
  const CTypeDescription* FindType(std::u16string_view name) const override {
    const CTypeDescription* own = m_own->FindType(name);
    return own ? own : m_inherited->FindType(name);
  }

 private:
  // A prefix that the inherited schema requires stays required: a file's own description of the namespace cannot
  // waive it, as PDF/A names the prefixes of its identification schemas once and for all.
  const ISchemaDescription& GetPrefixSource() const {
    // Prefix and requirement are taken from the same source so that they fit together. If the
    // inherited schema requires `pdfaid` and a file declares `pdfa`, the answer is `pdfaid`,
    // required.
    return m_own->GetPrefix().empty() || m_inherited->IsPrefixRequired() ? *m_inherited : *m_own;
  }

  CSchemaDescriptionPtr m_own;
  CSchemaDescriptionPtr m_inherited;
};

void RemoveSealedProperties(CSchemaDescription& schema, const ISchemaDescription& sealed) {
  // Loops over a copy of the map, as RemoveProperty changes the original. The copy also keeps
  // `name` valid after the entry is gone.
  for (const auto& [name, property] : CDescriptionMap<CPropertyDescription>(schema.GetProperties())) {
    if (!sealed.FindProperty(name)) continue;
    ZEB::TraceError(kComponent, "Property %S:%S already defined and sealed, deleting.", schema.GetPrefix(), name);
    schema.RemoveProperty(name);
  }
}

}  // namespace

// A pool made this way has no parent, so lookups end here and nothing in it counts as sealed.
CSchemaDescriptionPool::CSchemaDescriptionPool(XML::CUriPool* uris) : m_uris(XML::PoolOrNew(uris)) {}

CSchemaDescriptionPool::CSchemaDescriptionPool(const CSchemaDescriptionPool& parent, TParentSchemas parentSchemas,
                                               XML::CUriPool& uris)
    : m_uris(&uris), m_parent(&parent), m_parentSchemas(parentSchemas) {}

bool CSchemaDescriptionPool::AddSchema(const XML::CUri* ns, CSchemaDescription& schema) {
  // A namespace that the pool knows is only looked up: the built-in sets are built while other threads read theirs.
  const XML::CUri* known = m_uris->FindEqual(ns);
  ns = known ? known : m_uris->Intern(ns);
  // Without a URI there is no key, so nothing is stored. The caller sees the same false as for a
  // repeated namespace.
  if (!ns) return false;
  if (m_schemas.Contains(ns)) {
    m_wasSchemaDescribedAgain = true;
    // A later description is set aside rather than merged: its types do not reach m_types, and its
    // properties are not checked against sealed ones.
    m_laterSchemas.Insert(ns, &schema);
    return false;
  }
  // IsSealed is true only if there is a parent that knows the namespace, so neither m_parent nor
  // the schema it returns can be null here.
  if (IsSealed(ns)) RemoveSealedProperties(schema, *m_parent->GetSchema(ns));
  for (const auto& [name, type] : schema.GetTypes()) {
    // Types from all schemas of the pool share one table, so two schemas that define the same name
    // meet here. The clash is traced but does not stop the schema from being added.
    if (m_types.Contains(name)) ZEB::TraceError(kComponent, "Value Type already defined");
    m_types.Insert(name, type);
  }
  m_schemas.Insert(ns, &schema);
  return true;
}

CSchemaDescriptionPtr CSchemaDescriptionPool::GetSchema(const XML::CUri* ns) const {
  const CSchemaDescriptionPtr inherited = m_parent ? m_parent->GetSchema(ns) : nullptr;
  // Schemas are filed under the pool's own URI objects, so the given URI is first exchanged for
  // its equal there. With several ancestors the chains nest, and the nearest pool takes
  // precedence.
  const CSchemaDescriptionPtr own = m_schemas.Lookup(m_uris->FindEqual(ns));
  if (own && inherited) return ZEB::MakeObject<CSchemaDescriptionChain>(own, inherited);
  return own ? own : inherited;
}

bool CSchemaDescriptionPool::HasSchema(const XML::CUri* ns) const {
  // Asks the same question as GetSchema without building a chain, which suits a mere test.
  return m_schemas.Contains(m_uris->FindEqual(ns)) || (m_parent && m_parent->HasSchema(ns));
}

bool CSchemaDescriptionPool::IsSealed(const XML::CUri* ns) const {
  if (!m_parent) return false;
  // An unsealed parent passes the question up instead of ending it. If C lies unsealed on B, and B
  // lies sealed on A, then C may redefine what B added, but not what A holds.
  return m_parentSchemas == TParentSchemas::eUnsealed ? m_parent->IsSealed(ns) : m_parent->HasSchema(ns);
}

const CTypeDescription* CSchemaDescriptionPool::FindType(std::u16string_view name) const {
  // The pool's own types come before those of its ancestors, whichever schema defined them.
  if (const auto* own = m_types.Find(name)) return own->Get();
  return m_parent ? m_parent->FindType(name) : nullptr;
}

// Strips nested choices, then looks up a reference by name: `closed choice of Text` leads to the
// definition of `Text`. A reference that no pool defines is returned as it is, as are arrays and
// null, so callers have to check what kind they get.
const CType* CSchemaDescriptionPool::Resolve(const CType* type) const {
  while (const auto* choice = dynamic_cast<const CChoiceType*>(type)) type = &choice->GetItemType();
  const CType* defined = dynamic_cast<const CTypeReference*>(type) ? FindType(type->GetName()) : nullptr;
  return defined ? defined : type;
}

}  // namespace XMP
