// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "xmp/meta.h"
#include "xmp/schema/pool.h"

namespace XMP {

// Reads the PDF/A extension schemas of a tree (ISO 19005-1, 6.7.8) into a pool. A description that lacks something
// essential is reported to its node and skipped.
//
// Qualifiers in NS::kSchemaCustom say what the standard container cannot: `required` on a field or a prefix,
// `validateAs` on a value type, `useInstead` on a property.
class CSchemaParser {
 public:
  void Parse(CMeta& meta, CSchemaDescriptionPool& pool);

  // A new pool on top of `parent` that holds the tree's extension schemas.
  static ZEB::CObjectPtr<CSchemaDescriptionPool> ParseOnto(const CSchemaDescriptionPool& parent,
                                                           TParentSchemas parentSchemas, CMeta& meta);

 private:
  void ReadSchema(CStructure& node, CSchemaDescriptionPool& pool);
  void ReadProperty(CStructure& node, CSchemaDescription& schema);
  void ReadValueType(CStructure& node, CSchemaDescription& schema);
  void ReadField(CStructure& node, CSchemaDescription& schema, CStructTypeDescription& owner);

  const CAdHocType* ReadTypeOf(const CStructure& node, CSchemaDescription& schema) const;
  TPrefixUse ReadPrefixUse(const CStructure& node) const;
  SUseInstead ReadUseInstead(const CStructure& node) const;
  std::optional<std::u16string_view> GetQualifierText(const CNode* node, std::u16string_view name) const;

  const XML::CUri* m_custom = nullptr;
};

}  // namespace XMP
