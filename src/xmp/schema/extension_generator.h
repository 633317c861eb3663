// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <span>
#include <string_view>

#include "xmp/meta.h"
#include "xmp/schema/pool.h"

namespace XMP {

// Declares schemas in a tree as PDF/A extension schemas (ISO 19005-1, 6.7.8).
class CSchemaXMPGenerator : private CSchemaConstTraverser {
 public:
  // Appends to pdfaExtension:schemas, whatever that holds already.
  void Generate(const CSchemaMap& schemas, CMeta& meta);
  // Adds to a schema's description, which the metadata holds already, those of `names` that it does not list, and
  // gives those that it lists with a value type unfit for the schema's values the schema's type.
  void CompleteSchema(const CSchemaDescription& schema, std::span<const std::u16string_view> names,
                      CStructure& description);

 private:
  void VisitSchema(const CSchemaDescription& schema) override;
  void VisitProperty(const CPropertyDescription& property) override;
  void VisitSimpleType(const CSimpleTypeDescription& type) override;
  void VisitStructType(const CStructTypeDescription& type) override;
  void VisitField(const CFieldDescription& field) override;

  ZEB::CObjectPtr<CArray> m_schemas;
  ZEB::CObjectPtr<CArray> m_properties;
  ZEB::CObjectPtr<CArray> m_types;
  ZEB::CObjectPtr<CArray> m_fields;
};

}  // namespace XMP
