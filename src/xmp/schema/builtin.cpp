// SPDX-License-Identifier: Apache-2.0
#include "xmp/schema/builtin.h"

#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/synchronization.h"
#include "xmp/schema/schema_table.h"

namespace XMP {
namespace {

using Table::TEdition;

constexpr size_t kSetCount = static_cast<size_t>(TSchemaSet::eProducerControl) + 1;

// Calls `visit` with every namespace that a row of the tables names.
template <class Visit>
void ForEachNamespace(const Table::CSchemaTables& tables, Visit visit) {
  for (const Table::SSchema& row : tables.schemas) {
    visit(tables.Text(row.ns));
    for (const Table::SProperty& property : tables.Of(tables.properties, row.properties)) {
      visit(tables.Text(property.useInsteadNs));
    }
    for (const Table::SStruct& type : tables.Of(tables.structs, row.structTypes)) visit(tables.Text(type.ns));
  }
}

// Every namespace of the tables, made before any set is built, so that building a set only finds objects and the pool
// never changes once threads share it.
struct SSharedNamespaces {
  ZEB::CObjectPtr<XML::CUriPool> pool = ZEB::MakeObject<XML::CUriPool>();
  std::vector<const XML::CUri*> all;
};

// Made on first use and taken apart when the library is unloaded; a document that still holds one of the namespaces
// keeps it through its own reference.
const SSharedNamespaces& GetSharedNamespaces() {
  static const SSharedNamespaces shared = [] {
    SSharedNamespaces namespaces;
    const auto intern = [&namespaces](std::u16string_view text) {
      if (!text.empty() && !namespaces.pool->Find(text)) namespaces.all.push_back(namespaces.pool->Get(text));
    };
    ForEachNamespace(Table::GetPredefinedSchemas(), intern);
    ForEachNamespace(Table::GetPdfaSchemas(), intern);
    for (size_t set = static_cast<size_t>(TSchemaSet::eZugferdRc); set < kSetCount; ++set) {
      ForEachNamespace(Table::GetExtensionSchema(static_cast<TSchemaSet>(set)), intern);
    }
    return namespaces;
  }();
  return shared;
}

XML::CUriPool& GetSharedUris() { return *GetSharedNamespaces().pool; }

// Adds the rows of one edition to a pool.
class CSetBuilder {
 public:
  CSetBuilder(ZEB::CObjectPtr<CSchemaDescriptionPool> pool, TEdition edition)
      : m_pool(std::move(pool)), m_edition(edition) {}

  ZEB::CObjectPtr<CSchemaDescriptionPool> Build(const Table::CSchemaTables& tables) {
    for (const Table::SSchema& row : tables.schemas) {
      if (Applies(row.edition)) AddSchema(tables, row);
    }
    return m_pool;
  }

 private:
  bool Applies(TEdition edition) const { return edition == TEdition::eBoth || edition == m_edition; }
  const XML::CUri* GetNamespace(std::u16string_view text) const {
    return text.empty() ? nullptr : m_pool->GetUriPool().Get(text);
  }

  void AddSchema(const Table::CSchemaTables& tables, const Table::SSchema& row) {
    m_types.clear();
    const XML::CUri* ns = GetNamespace(tables.Text(row.ns));
    const auto schema =
        ZEB::MakeObject<CSchemaDescription>(tables.Text(row.description), ns, tables.Text(row.prefix), row.prefixUse);
    for (const Table::SProperty& property : tables.Of(tables.properties, row.properties)) {
      if (Applies(property.edition)) AddProperty(tables, *schema, property);
    }
    for (const TBuiltinKind kind : tables.Of(tables.builtinTypes, row.builtinTypes)) schema->AddBuiltinType(kind);
    for (const Table::TText name : tables.Of(tables.simpleTypes, row.simpleTypes)) {
      schema->AddSimpleType(tables.Text(name), {});
    }
    for (const Table::SStruct& type : tables.Of(tables.structs, row.structTypes)) {
      if (Applies(type.edition)) AddStructType(tables, *schema, type, row.prefixUse);
    }
    m_pool->AddSchema(ns, *schema);
  }

  // A schema keeps one type for each text, so a text that its rows spell again need not be parsed again.
  const CAdHocType& ParseValueType(CSchemaDescription& schema, std::u16string_view text) {
    const CAdHocType*& type = m_types[text];
    if (!type) type = &schema.ParseValueType(text);
    return *type;
  }

  void AddProperty(const Table::CSchemaTables& tables, CSchemaDescription& schema, const Table::SProperty& row) {
    schema.AddProperty(tables.Text(row.name), ParseValueType(schema, tables.Text(row.type)), row.category,
                       tables.Text(row.description), TRequired::eNo,
                       {GetNamespace(tables.Text(row.useInsteadNs)), std::u16string(tables.Text(row.useInsteadName)),
                        row.useInsteadIsRequired});
  }

  void AddStructType(const Table::CSchemaTables& tables, CSchemaDescription& schema, const Table::SStruct& row,
                     TPrefixUse prefixUse) {
    CStructTypeDescription& type =
        schema.AddStructType(tables.Text(row.name), tables.Text(row.description), GetNamespace(tables.Text(row.ns)),
                             tables.Text(row.prefix), prefixUse);
    for (const Table::SField& field : tables.Of(tables.fields, row.fields)) {
      if (Applies(field.edition)) {
        type.AddField(tables.Text(field.name), ParseValueType(schema, tables.Text(field.type)),
                      tables.Text(field.description), field.required);
      }
    }
  }

  ZEB::CObjectPtr<CSchemaDescriptionPool> m_pool;
  TEdition m_edition;
  // The types of the schema being added, by the texts of the tables, which live as long as the process.
  std::unordered_map<std::u16string_view, const CAdHocType*> m_types;
};

ZEB::CObjectPtr<const CSchemaDescriptionPool> BuildSet(TSchemaSet set, const CBuiltinSchemaPools& sets) {
  const bool is2004 = set == TSchemaSet::eXmp2004 || set == TSchemaSet::ePdfa1;
  const TEdition edition = is2004 ? TEdition::e2004 : TEdition::e2005;
  const TSchemaSet predefined = is2004 ? TSchemaSet::eXmp2004 : TSchemaSet::eXmp2005;
  if (set >= TSchemaSet::ePdfa1 && set <= TSchemaSet::ePdfa3) {
    return CSetBuilder(ZEB::MakeObject<CSchemaDescriptionPool>(*sets.Get(predefined), TParentSchemas::eUnsealed,
                                                               GetSharedUris()),
                       edition)
        .Build(Table::GetPdfaSchemas());
  }
  return CSetBuilder(ZEB::MakeObject<CSchemaDescriptionPool>(&GetSharedUris()), edition)
      .Build(set == predefined ? Table::GetPredefinedSchemas() : Table::GetExtensionSchema(set));
}

}  // namespace

CBuiltinSchemaPools::CBuiltinSchemaPools(XML::CUriPool& uris) {
  for (const XML::CUri* ns : GetSharedNamespaces().all) uris.Intern(ns);
}

const CSchemaDescriptionPool* CBuiltinSchemaPools::Get(TSchemaSet set) const {
  const auto index = static_cast<size_t>(set);
  if (index >= kSetCount) return nullptr;
  static std::array<ZEB::COnce, kSetCount> built;
  // Taken apart when the library is unloaded, so that a program that unloads it gets all of its memory back. The
  // descriptions hold the namespaces that they name by reference, whichever of the two statics goes first.
  static std::array<ZEB::CObjectPtr<const CSchemaDescriptionPool>, kSetCount> pools;
  built[index].Call([&] { pools[index] = BuildSet(set, *this); });
  return pools[index].Get();
}

}  // namespace XMP
