// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/flags.h"
#include "xmp/meta.h"
#include "xmp/schema/pool.h"

namespace XMP {

// Checks that every value type which some schemas use is defined.
class CSchemaValidator : private CSchemaConstTraverser {
 public:
  bool Validate(const CSchemaMap& schemas, const CSchemaDescriptionPool& pool, ZEB::IErrorContext* context);

 private:
  void VisitTypeReference(const CTypeReference& type) override;

  const CSchemaDescriptionPool* m_pool = nullptr;
  ZEB::IErrorContext* m_context = nullptr;
  bool m_passes = true;
};

enum class TValidateOption : uint32_t {
  eUnknownSchemas = 0x1,
  eUnknownProperties = 0x2,
  eDeprecatedAndUnknownFields = 0x4,
  // The syntax of URIs, rationals and points, no white space around numbers, fields that are required if strict.
  eStrictValues = 0x8,
};
using TValidateOptions = ZEB::CFlags<TValidateOption>;

inline constexpr TValidateOptions kValidateForPdfa = {TValidateOption::eUnknownSchemas,
                                                      TValidateOption::eUnknownProperties,
                                                      TValidateOption::eDeprecatedAndUnknownFields};

// Checks a tree against its schemas and reports each finding to the node concerned.
class CValidator : private CArrayVisitor {
 public:
  // Whether the tree passes; false without a pool. Missing fields are reported, but do not fail it.
  bool Validate(CMeta& meta, const CSchemaDescriptionPool* pool, TValidateOptions options,
                TExtensionSchemas extensions = TExtensionSchemas::eIgnore,
                TParentSchemas parentSchemas = TParentSchemas::eSealed);
  // Whether one value has the type, which the pool resolves; each finding is reported to the node concerned.
  bool ValidateValue(CNode& value, const CType& type, const CSchemaDescriptionPool& pool, TValidateOptions options);

 private:
  void VisitLiteral(CLiteral& literal) override;
  void VisitArray(CArray& array) override;
  void VisitStructure(CStructure& structure) override;
  void VisitMeta(CMeta& meta) override;

  void Check(CNode& node, const CType& type, TItemLanguage language = TItemLanguage::eOptional);
  void CheckProperty(CMeta& meta, const SProperty& property);
  bool CheckDeprecation(CMeta& meta, const SProperty& property, const SUseInstead& replacement);
  template <class Description>
  void CheckPrefix(CStructure& node, const XML::CUri* ns, const Description& description);
  void CheckCategory(CNode& category);
  void CheckFieldNamespace(CStructure& structure, const CStructTypeDescription& type);
  void CheckRequiredFields(CStructure& structure, const CStructTypeDescription& type);

  void Fail(CNode& node, uint32_t code, ZEB::TErrorProperties properties = {});
  void FailType(CNode& node, uint32_t code);

  ZEB::CObjectPtr<const CSchemaDescriptionPool> m_pool;
  TValidateOptions m_options;
  const CType* m_expected = nullptr;
  TItemLanguage m_language = TItemLanguage::eOptional;
  bool m_passes = true;
};

}  // namespace XMP
