// SPDX-License-Identifier: Apache-2.0
#include "xmp/schema/builtin.h"

#include "xmp/schema/schema_table.h"

namespace XMP {
namespace {

using Table::TEdition;

// Adds the rows of one edition to a pool.
class CSetBuilder {
 public:
  CSetBuilder(ZEB::CObjectPtr<CSchemaDescriptionPool> pool, TEdition edition)
      : m_pool(std::move(pool)), m_edition(edition) {}

  ZEB::CObjectPtr<CSchemaDescriptionPool> Build(std::span<const Table::SSchemaRow> schemas) {
    for (const Table::SSchemaRow& row : schemas) {
      if (Applies(row.edition)) AddSchema(row);
    }
    return m_pool;
  }

 private:
  bool Applies(TEdition edition) const { return edition == TEdition::eBoth || edition == m_edition; }
  const XML::CUri* GetNamespace(std::u16string_view text) const {
    return text.empty() ? nullptr : m_pool->GetUriPool().Get(text);
  }

  void AddSchema(const Table::SSchemaRow& row) {
    const XML::CUri* ns = GetNamespace(row.ns);
    const auto schema = ZEB::MakeObject<CSchemaDescription>(row.description, ns, row.prefix, row.prefixUse);
    for (const Table::SPropertyRow& property : row.properties) {
      if (Applies(property.edition)) AddProperty(*schema, property);
    }
    for (const TBuiltinKind kind : row.builtinTypes) schema->AddBuiltinType(kind);
    for (const std::u16string_view name : row.simpleTypes) schema->AddSimpleType(name, {});
    for (const Table::SStructRow& type : row.structTypes) {
      if (Applies(type.edition)) AddStructType(*schema, type, row.prefixUse);
    }
    m_pool->AddSchema(ns, *schema);
  }

  void AddProperty(CSchemaDescription& schema, const Table::SPropertyRow& row) {
    schema.AddProperty(
        row.name, schema.ParseValueType(row.type), row.category, row.description, TRequired::eNo,
        {GetNamespace(row.useInstead.ns), std::u16string(row.useInstead.name), row.useInstead.isRequired});
  }

  void AddStructType(CSchemaDescription& schema, const Table::SStructRow& row, TPrefixUse prefixUse) {
    CStructTypeDescription& type =
        schema.AddStructType(row.name, row.description, GetNamespace(row.ns), row.prefix, prefixUse);
    for (const Table::SFieldRow& field : row.fields) {
      if (Applies(field.edition)) {
        type.AddField(field.name, schema.ParseValueType(field.type), field.description, field.required);
      }
    }
  }

  ZEB::CObjectPtr<CSchemaDescriptionPool> m_pool;
  TEdition m_edition;
};

}  // namespace

const CSchemaDescriptionPool* CBuiltinSchemaPools::Get(TSchemaSet set) {
  const auto index = static_cast<size_t>(set);
  if (index >= kSetCount) return nullptr;
  ZEB::CObjectPtr<const CSchemaDescriptionPool>& pool = m_pools[index];
  if (pool) return pool.Get();

  const bool is2004 = set == TSchemaSet::eXmp2004 || set == TSchemaSet::ePdfa1;
  const TEdition edition = is2004 ? TEdition::e2004 : TEdition::e2005;
  const TSchemaSet predefined = is2004 ? TSchemaSet::eXmp2004 : TSchemaSet::eXmp2005;
  if (set >= TSchemaSet::ePdfa1 && set <= TSchemaSet::ePdfa3) {
    pool = CSetBuilder(ZEB::MakeObject<CSchemaDescriptionPool>(*Get(predefined), TParentSchemas::eUnsealed), edition)
               .Build(Table::GetPdfaSchemas());
  } else {
    pool = CSetBuilder(ZEB::MakeObject<CSchemaDescriptionPool>(m_uris.Get()), edition)
               .Build(set == predefined ? Table::GetPredefinedSchemas() : Table::GetExtensionSchema(set));
  }
  return pool.Get();
}

}  // namespace XMP
