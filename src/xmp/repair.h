// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/flags.h"
#include "xmp/copier.h"
#include "xmp/schema/pool.h"

namespace XMP {

enum class TRepairRule : uint32_t {
  eRemoveUnknownSchemas = 0x001,
  eRemoveUnknownProperties = 0x002,
  eRemoveUnknownFields = 0x004,
  eWrapInArrays = 0x008,   // A single value where an array is expected becomes its one item.
  eRemoveInvalid = 0x010,  // Values of the wrong kind or syntax, alternatives without language.
  eReplaceDeprecated = 0x020,
  eRequiredPrefixes = 0x040,
  ePreferredPrefixes = 0x080,
  eDefaultLanguage = 0x100,  // A first alternative without language becomes the default one.
  eArrayKinds = 0x200,
  eFieldNamespaces = 0x400,
  eUuidToUrn = 0x800,
};
using TRepairRules = ZEB::CFlags<TRepairRule>;

// For documents that may hold metadata which no schema describes.
inline constexpr TRepairRules kRepairDescribed = {TRepairRule::eWrapInArrays,      TRepairRule::eRemoveInvalid,
                                                  TRepairRule::eReplaceDeprecated, TRepairRule::eRequiredPrefixes,
                                                  TRepairRule::ePreferredPrefixes, TRepairRule::eDefaultLanguage,
                                                  TRepairRule::eArrayKinds,        TRepairRule::eFieldNamespaces};
inline constexpr TRepairRules kRepairForPdfa = kRepairDescribed | TRepairRule::eRemoveUnknownSchemas |
                                               TRepairRule::eRemoveUnknownProperties |
                                               TRepairRule::eRemoveUnknownFields;

// Makes a copy of a tree that conforms to its schemas. Every change is reported to the source node concerned.
class CRepair : private CCopier {
 public:
  // Null without a pool. The copy shares the URI pool and the parent context of the source.
  ZEB::CObjectPtr<CMeta> Repair(CMeta& source, const CSchemaDescriptionPool* pool, TRepairRules rules,
                                TExtensionSchemas extensions = TExtensionSchemas::eIgnore);

  bool WasDataRemoved() const { return m_wasDataRemoved; }

 private:
  void VisitLiteral(CLiteral& literal) override;
  void VisitArray(CArray& array) override;
  void VisitStructure(CStructure& structure) override;
  void VisitMeta(CMeta& meta) override;
  void CopyQualifiers(CNode& source, CNode& target) override;

  // Null when the node cannot be repaired; VisitOrRemove also reports that.
  CNodePtr VisitWithType(CNode& node, const CType* type);
  CNodePtr VisitOrRemove(CNode& node, const CType* type);

  void RepairProperty(CMeta& source, const SProperty& property);
  void ReplaceDeprecated(CMeta& source, const SProperty& property, const ISchemaDescription& ownSchema,
                         const IPropertyDescription& ownDescription);
  const CNode* FindForbiddenRival(const CMeta& source, const CNode& node, const SUseInstead& replacement) const;
  bool StoreProperty(CMeta& source, const SProperty& property, const ISchemaDescription* schema,
                     const IPropertyDescription* description);
  void RepairField(CStructure& source, const SProperty& field, const CStructTypeDescription* type, CStructure& target);
  CNodePtr RepairCategory(CNode& category);
  void AddRequiredArrays(const CStructTypeDescription& type, CStructure& target);
  void AddSchemaDescription(const CStructTypeDescription& type, CStructure& target);
  static bool LacksRequiredField(const CStructTypeDescription& type, const CStructure& structure);
  template <class Description>
  void ChoosePrefix(CStructure& source, const XML::CUri* ns, const Description* description);

  void RepairLanguageAlternatives(CArray& source, const CType& itemType, CArray& target);
  bool WrapIfArrayExpected(CNode& node);
  bool IsValidSimpleValue(const CLiteral& literal) const;
  std::optional<std::u16string> RepairValue(CLiteral& literal, TBuiltinKind kind);

  void ReportRemoval(CNode& node, std::string_view cause);

  ZEB::CObjectPtr<const CSchemaDescriptionPool> m_pool;
  TRepairRules m_rules;
  const CNode* m_schemaContainer = nullptr;  // The source's pdfaExtension:schemas while it is repaired.
  const CType* m_expected = nullptr;
  bool m_wasDataRemoved = false;
  bool m_hasDroppedDeclarations = false;  // Parts of the extension schema container.
};

}  // namespace XMP
