// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

#include "base/map.h"
#include "base/object.h"
#include "xmp/node.h"

namespace XMP {

class CArrayType;
class CBuiltinTypeDescription;
class CChoiceType;
class CFieldDescription;
class CPropertyDescription;
class CSchemaDescription;
class CSimpleTypeDescription;
class CStructTypeDescription;
class CTypeReference;

// Descriptions by name, in the order in which they were first added.
template <class T>
using CDescriptionMap = ZEB::CObjectMap<std::u16string, const T>;

class ISchemaConstVisitor {
 public:
  virtual ~ISchemaConstVisitor() = default;
  virtual void VisitField(const CFieldDescription& field) = 0;
  virtual void VisitTypeReference(const CTypeReference& type) = 0;
  virtual void VisitStructType(const CStructTypeDescription& type) = 0;
  virtual void VisitChoiceType(const CChoiceType& type) = 0;
  virtual void VisitArrayType(const CArrayType& type) = 0;
  virtual void VisitSimpleType(const CSimpleTypeDescription& type) = 0;
  virtual void VisitBuiltinType(const CBuiltinTypeDescription& type) = 0;
  virtual void VisitProperty(const CPropertyDescription& property) = 0;
  virtual void VisitSchema(const CSchemaDescription& schema) = 0;
};

// A value type: either defined under a name (CTypeDescription) or composed where it is used (CAdHocType). Those of the
// built-in schema sets are shared by all threads, so references are counted for many threads.
class CType : public ZEB::CThreadSafeObject {
 public:
  bool IsValid() const override { return true; }
  virtual std::u16string_view GetName() const = 0;
  virtual void Accept(ISchemaConstVisitor& visitor) const = 0;
};

class CAdHocType : public CType {
 public:
  // The type as pdfaProperty:valueType spells it, for instance "bag open choice of Text".
  virtual void AppendTypeText(std::u16string& text) const = 0;
  std::u16string GetTypeText() const;
};

// Stands for the type that a pool defines under this name.
class CTypeReference : public CAdHocType {
 public:
  explicit CTypeReference(std::u16string_view name) : m_name(name) {}

  std::u16string_view GetName() const override { return m_name; }
  void Accept(ISchemaConstVisitor& visitor) const override { visitor.VisitTypeReference(*this); }
  void AppendTypeText(std::u16string& text) const override { text += m_name; }

 private:
  std::u16string m_name;
};

class CContainerType : public CAdHocType {
 public:
  const CAdHocType& GetItemType() const { return *m_item; }
  void AppendTypeText(std::u16string& text) const override { AppendTypeText(text, GetName(), *m_item); }
  // The text of a container of this name over this item.
  static void AppendTypeText(std::u16string& text, std::u16string_view name, const CAdHocType& item);

 protected:
  explicit CContainerType(const CAdHocType& item) : m_item(&item) {}

 private:
  ZEB::CObjectPtr<const CAdHocType> m_item;
};

enum class TItemLanguage { eOptional, eRequired };

class CArrayType : public CContainerType {
 public:
  CArrayType(TArrayKind kind, TItemLanguage language, const CAdHocType& item)
      : CContainerType(item), m_kind(kind), m_language(language) {}

  static std::u16string_view NameOf(TArrayKind kind, TItemLanguage language) {
    return kind == TArrayKind::eAlt && language == TItemLanguage::eRequired ? u"lang alt" : XMP::NameOf(kind);
  }

  std::u16string_view GetName() const override { return NameOf(m_kind, m_language); }
  void Accept(ISchemaConstVisitor& visitor) const override { visitor.VisitArrayType(*this); }
  void AppendTypeText(std::u16string& text) const override { AppendTypeText(text, m_kind, m_language, GetItemType()); }
  // The text of such an array; a language alternative is spelt without its item.
  static void AppendTypeText(std::u16string& text, TArrayKind kind, TItemLanguage language, const CAdHocType& item);

  TArrayKind GetArrayKind() const { return m_kind; }
  bool IsLangAlt() const { return m_kind == TArrayKind::eAlt && m_language == TItemLanguage::eRequired; }

 private:
  TArrayKind m_kind;
  TItemLanguage m_language;
};

enum class TChoice { eClosed, eOpen };

// The values on offer are not recorded: a choice is checked as its item type.
class CChoiceType : public CContainerType {
 public:
  CChoiceType(TChoice choice, const CAdHocType& item) : CContainerType(item), m_choice(choice) {}

  static std::u16string_view NameOf(TChoice choice) {
    return choice == TChoice::eOpen ? u"open choice of" : u"closed choice of";
  }

  std::u16string_view GetName() const override { return NameOf(m_choice); }
  void Accept(ISchemaConstVisitor& visitor) const override { visitor.VisitChoiceType(*this); }

  bool IsOpen() const { return m_choice == TChoice::eOpen; }

 private:
  TChoice m_choice;
};

enum class TRequired { eNo, eYes, eIfStrict };

// What the descriptions of fields and of properties have in common. Counted for many threads, as CType is.
class IFieldDescription : public ZEB::CThreadSafeObject {
 public:
  bool IsValid() const override { return true; }
  virtual std::u16string_view GetName() const = 0;
  virtual std::u16string_view GetDescription() const = 0;
  virtual const CAdHocType& GetType() const = 0;
  virtual TRequired GetRequired() const = 0;
};

// Implements IFieldDescription, or an interface derived from it, with stored values.
template <class Interface>
class CFieldDescriptionT : public Interface {
 public:
  CFieldDescriptionT(std::u16string_view name, const CAdHocType& type, std::u16string_view description,
                     TRequired required)
      : m_name(name), m_description(description), m_type(&type), m_required(required) {}

  std::u16string_view GetName() const override { return m_name; }
  std::u16string_view GetDescription() const override { return m_description; }
  const CAdHocType& GetType() const override { return *m_type; }
  TRequired GetRequired() const override { return m_required; }

 private:
  std::u16string m_name;
  std::u16string m_description;
  ZEB::CObjectPtr<const CAdHocType> m_type;
  TRequired m_required;
};

class CFieldDescription : public CFieldDescriptionT<IFieldDescription> {
 public:
  using CFieldDescriptionT::CFieldDescriptionT;
  void Accept(ISchemaConstVisitor& visitor) const { visitor.VisitField(*this); }
};

class CTypeDescription : public CType {
 public:
  std::u16string_view GetName() const override { return m_name; }
  std::u16string_view GetDescription() const { return m_description; }

 protected:
  CTypeDescription(std::u16string_view name, std::u16string_view description)
      : m_name(name), m_description(description) {}

 private:
  std::u16string m_name;
  std::u16string m_description;
};

enum class TBuiltinKind {
  eBoolean,
  eDate,
  eInteger,
  eLocale,
  eReal,
  eMimeType,
  eProperName,
  eText,
  eUri,
  eUrl,
  eXPath,
  eUnnamed,
  eRational,
  ePoint,
};

// A simple type whose syntax the library knows.
class CBuiltinTypeDescription : public CTypeDescription {
 public:
  explicit CBuiltinTypeDescription(TBuiltinKind kind);
  void Accept(ISchemaConstVisitor& visitor) const override { visitor.VisitBuiltinType(*this); }

  TBuiltinKind GetKind() const { return m_kind; }

 private:
  TBuiltinKind m_kind;
};

// A simple type that takes any text.
class CSimpleTypeDescription : public CTypeDescription {
 public:
  CSimpleTypeDescription(std::u16string_view name, std::u16string_view description)
      : CTypeDescription(name, description) {}
  void Accept(ISchemaConstVisitor& visitor) const override { visitor.VisitSimpleType(*this); }
};

enum class TPrefixUse { ePreferred, eRequired };

class CStructTypeDescription : public CTypeDescription {
 public:
  CStructTypeDescription(std::u16string_view name, std::u16string_view description, const XML::CUri* ns,
                         std::u16string_view prefix, TPrefixUse prefixUse)
      : CTypeDescription(name, description), m_namespace(ns), m_prefix(prefix), m_prefixUse(prefixUse) {}
  void Accept(ISchemaConstVisitor& visitor) const override { visitor.VisitStructType(*this); }

  // The namespace of the fields; may be null.
  const XML::CUri* GetNamespace() const { return m_namespace.Get(); }
  std::u16string_view GetPrefix() const { return m_prefix; }
  bool IsPrefixRequired() const { return m_prefixUse == TPrefixUse::eRequired; }

  void AddField(std::u16string_view name, const CAdHocType& type, std::u16string_view description, TRequired required);
  const CFieldDescription* FindField(std::u16string_view name) const { return m_fields.Lookup(name).Get(); }
  const CDescriptionMap<CFieldDescription>& GetFields() const { return m_fields; }

 private:
  ZEB::CObjectPtr<const XML::CUri> m_namespace;
  std::u16string m_prefix;
  TPrefixUse m_prefixUse;
  CDescriptionMap<CFieldDescription> m_fields;
};

}  // namespace XMP
