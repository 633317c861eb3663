// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "xmp/schema/types.h"

namespace XMP {

enum class TCategory { eInternal, eExternal };

// The property that replaces a deprecated one. All empty for a property that is not deprecated.
struct SUseInstead {
  const XML::CUri* ns = nullptr;
  std::u16string name;
  // A strict validator forbids the deprecated property.
  bool isRequired = true;
};

class IPropertyDescription : public IFieldDescription {
 public:
  virtual TCategory GetCategory() const = 0;
  virtual const SUseInstead& GetUseInstead() const = 0;
};

class CPropertyDescription : public CFieldDescriptionT<IPropertyDescription> {
 public:
  CPropertyDescription(std::u16string_view name, const CAdHocType& type, TCategory category,
                       std::u16string_view description, TRequired required, SUseInstead useInstead)
      : CFieldDescriptionT(name, type, description, required),
        m_category(category),
        m_useInstead(std::move(useInstead)) {}

  void Accept(ISchemaConstVisitor& visitor) const { visitor.VisitProperty(*this); }
  TCategory GetCategory() const override { return m_category; }
  const SUseInstead& GetUseInstead() const override { return m_useInstead; }

 private:
  TCategory m_category;
  SUseInstead m_useInstead;
};

using CPropertyDescriptionPtr = ZEB::CObjectPtr<const IPropertyDescription>;

// What is known about the properties of one namespace. Counted for many threads, as CType is.
class ISchemaDescription : public ZEB::CThreadSafeObject {
 public:
  bool IsValid() const override { return true; }
  virtual const XML::CUri* GetNamespace() const = 0;
  virtual std::u16string_view GetPrefix() const = 0;
  virtual bool IsPrefixRequired() const = 0;
  virtual std::u16string_view GetDescription() const = 0;
  virtual CPropertyDescriptionPtr FindProperty(std::u16string_view name) const = 0;
  virtual const CTypeDescription* FindType(std::u16string_view name) const = 0;
};

using CSchemaDescriptionPtr = ZEB::CObjectPtr<const ISchemaDescription>;

// One schema: its properties, and the value types that it defines and composes. What is added under a name that is
// taken replaces the earlier entry.
class CSchemaDescription : public ISchemaDescription {
 public:
  CSchemaDescription(std::u16string_view description, const XML::CUri* ns, std::u16string_view prefix,
                     TPrefixUse prefixUse)
      : m_description(description), m_namespace(ns), m_prefix(prefix), m_prefixUse(prefixUse) {}

  void Accept(ISchemaConstVisitor& visitor) const { visitor.VisitSchema(*this); }

  const XML::CUri* GetNamespace() const override { return m_namespace.Get(); }
  std::u16string_view GetPrefix() const override { return m_prefix; }
  bool IsPrefixRequired() const override { return m_prefixUse == TPrefixUse::eRequired; }
  std::u16string_view GetDescription() const override { return m_description; }
  CPropertyDescriptionPtr FindProperty(std::u16string_view name) const override { return m_properties.Lookup(name); }
  const CTypeDescription* FindType(std::u16string_view name) const override { return m_types.Lookup(name).Get(); }

  const CDescriptionMap<CPropertyDescription>& GetProperties() const { return m_properties; }
  const CDescriptionMap<CTypeDescription>& GetTypes() const { return m_types; }

  const CPropertyDescription& AddProperty(std::u16string_view name, const CAdHocType& type, TCategory category,
                                          std::u16string_view description = {}, TRequired required = TRequired::eNo,
                                          SUseInstead useInstead = {});
  void RemoveProperty(std::u16string_view name) { m_properties.RemoveKey(name); }

  void AddBuiltinType(TBuiltinKind kind);
  const CSimpleTypeDescription& AddSimpleType(std::u16string_view name, std::u16string_view description);
  CStructTypeDescription& AddStructType(std::u16string_view name, std::u16string_view description, const XML::CUri* ns,
                                        std::u16string_view prefix, TPrefixUse prefixUse);

  // Within one schema, equal type texts give the same object.
  const CTypeReference& GetTypeReference(std::u16string_view name);
  const CArrayType& GetArrayType(TArrayKind kind, TItemLanguage language, const CAdHocType& item);
  const CChoiceType& GetChoiceType(TChoice choice, const CAdHocType& item);
  // Reads a text such as "Lang Alt" or "bag of open choice Text". What follows the keywords is a type name.
  const CAdHocType& ParseValueType(std::u16string_view text) { return ParseValueType(text, 0); }

 private:
  const CAdHocType& ParseValueType(std::u16string_view text, int depth);

  std::u16string m_description;
  ZEB::CObjectPtr<const XML::CUri> m_namespace;
  std::u16string m_prefix;
  TPrefixUse m_prefixUse;
  CDescriptionMap<CPropertyDescription> m_properties;
  CDescriptionMap<CTypeDescription> m_types;
  CDescriptionMap<CArrayType> m_arrayTypes;
  CDescriptionMap<CChoiceType> m_choiceTypes;
  CDescriptionMap<CTypeReference> m_references;
};

// Walks a schema: its properties, then its defined types, down to the type references.
class CSchemaConstTraverser : public ISchemaConstVisitor {
 public:
  void VisitSchema(const CSchemaDescription& schema) override;
  void VisitProperty(const CPropertyDescription& property) override { property.GetType().Accept(*this); }
  void VisitField(const CFieldDescription& field) override { field.GetType().Accept(*this); }
  void VisitStructType(const CStructTypeDescription& type) override;
  void VisitArrayType(const CArrayType& type) override { type.GetItemType().Accept(*this); }
  void VisitChoiceType(const CChoiceType& type) override { type.GetItemType().Accept(*this); }
  void VisitTypeReference(const CTypeReference&) override {}
  void VisitSimpleType(const CSimpleTypeDescription&) override {}
  void VisitBuiltinType(const CBuiltinTypeDescription&) override {}
};

}  // namespace XMP
