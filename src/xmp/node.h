// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/date.h"
#include "base/error_context.h"
#include "base/object.h"
#include "xmp/xml/uri.h"

namespace XMP {

class CAlt;
class CBag;
class CLiteral;
class CMeta;
class CNode;
class CSeq;
class CStructure;

using CNodePtr = ZEB::CObjectPtr<CNode>;

inline constexpr std::u16string_view kDefaultLanguage = u"x-default";

enum class TArrayKind { eSeq, eBag, eAlt };

// "seq", "bag" or "alt".
std::u16string_view NameOf(TArrayKind kind);

// Nothing walks for a visitor: it calls Accept on the nodes that it wants to reach.
class IVisitor {
 public:
  virtual ~IVisitor() = default;
  virtual void VisitLiteral(CLiteral& literal) = 0;
  virtual void VisitAlt(CAlt& array) = 0;
  virtual void VisitBag(CBag& array) = 0;
  virtual void VisitSeq(CSeq& array) = 0;
  virtual void VisitStructure(CStructure& structure) = 0;
  virtual void VisitMeta(CMeta& meta) = 0;
};

// A property of a tree, a field of a structure or a qualifier. The name lives as long as the tree.
struct SProperty {
  const XML::CUri* ns;
  std::u16string_view name;
  CNodePtr node;
};

// A value in an XMP tree. It is created by its CMeta and must not be used once that is gone.
//
// Every node is an error context that adds its place in the tree to an error, as the property "XmpPath".
class CNode : public ZEB::CObject, public ZEB::CBasicErrorContext {
 public:
  CNode(const CNode&) = delete;
  CNode& operator=(const CNode&) = delete;
  ~CNode() override;

  bool IsValid() const override { return true; }
  virtual void Accept(IVisitor& visitor) = 0;

  CMeta& GetMeta() const { return m_meta; }

  // Only a literal has a value.
  virtual std::optional<std::u16string_view> GetText() const { return std::nullopt; }
  const XML::CUri* GetValueAsUri() const;
  std::optional<ZEB::CDate> GetDate() const;

  CNode* GetQualifier(const XML::CUri* ns, std::u16string_view name) const;
  CNode* SetQualifier(const XML::CUri* ns, std::u16string_view name, CNodePtr node);
  std::span<const SProperty> GetQualifiers() const;

  void OnAddContextInfo(ZEB::CContextError& error) override;

 protected:
  CNode(CMeta& meta, ZEB::IErrorContext* context);

  // A container tells its children where they stand, so that they need not search for their part of a path.
  void Adopt(CNode& child, size_t position);
  void Disown(CNode& child);
  // What goes in front of the path of an error that comes from the child at this position.
  virtual std::u16string GetPathSegment(size_t /*position*/) const { return {}; }

 private:
  CMeta& m_meta;
  ZEB::CObjectPtr<CStructure> m_qualifiers;
  CNode* m_container = nullptr;
  size_t m_position = 0;
};

// A simple value: a text with an optional language.
class CLiteral : public CNode {
 public:
  CLiteral(CMeta& meta, std::u16string_view value, std::u16string_view language);

  void Accept(IVisitor& visitor) override { visitor.VisitLiteral(*this); }
  std::optional<std::u16string_view> GetText() const override { return m_value; }

  std::u16string_view GetValue() const { return m_value; }
  // Empty when there is none.
  std::u16string_view GetLanguage() const { return m_language; }
  void SetLanguage(std::u16string_view language) { m_language = language; }

 private:
  std::u16string m_value;
  std::u16string m_language;
};

// Named values in the order in which they were first set. Namespaces may come from any pool.
class CStructure : public CNode {
 public:
  explicit CStructure(CMeta& meta);
  ~CStructure() override;

  void Accept(IVisitor& visitor) override { visitor.VisitStructure(*this); }

  std::span<const SProperty> GetProperties() const { return m_properties; }
  bool IsEmpty() const { return m_properties.empty(); }

  CNode* FindProperty(const XML::CUri* ns, std::u16string_view name) const;
  // The value of a property that is a literal.
  std::optional<std::u16string_view> FindText(const XML::CUri* ns, std::u16string_view name) const;

  // Returns the node, or null when no name can be composed of the namespace and the local name.
  CNode* SetProperty(const XML::CUri* ns, std::u16string_view name, CNodePtr node);
  CNodePtr RemoveProperty(const XML::CUri* ns, std::u16string_view name);

  bool SetSimpleProperty(const XML::CUri* ns, std::u16string_view name, std::u16string_view text);
  // An alternative with one item in the default language.
  bool SetLangAltProperty(const XML::CUri* ns, std::u16string_view name, std::u16string_view text);
  // A sequence of one item.
  bool SetSeqProperty(const XML::CUri* ns, std::u16string_view name, std::u16string_view text);

  // The namespace that all fields share. Once a field of another namespace has been stored there is none.
  const XML::CUri* GetFieldNamespace() const { return m_fieldNamespace; }
  // Moves every field into this namespace.
  void SetFieldNamespace(const XML::CUri* ns);

 protected:
  CStructure(CMeta& meta, ZEB::IErrorContext* context);
  std::u16string GetPathSegment(size_t position) const override;

 private:
  std::optional<size_t> FindPosition(const XML::CUri* ns, std::u16string_view name) const;

  std::vector<SProperty> m_properties;
  std::unordered_map<const XML::CUri*, size_t> m_positions;  // By composed name.
  const XML::CUri* m_fieldNamespace = nullptr;
};

// Items in order. A position may be empty.
class CArray : public CNode {
 public:
  ~CArray() override;

  TArrayKind GetKind() const { return m_kind; }

  std::span<const CNodePtr> GetItems() const { return m_items; }
  size_t GetSize() const { return m_items.size(); }
  // Null for an empty position and beyond the end.
  CNode* GetAt(size_t position) const;

  void Append(CNodePtr node);
  void InsertAt(size_t position, CNodePtr node);
  // Does nothing beyond the end.
  void SetAt(size_t position, CNodePtr node);
  // Drops items, or adds empty positions.
  void SetSize(size_t size);

  // The first literal with exactly this language.
  CLiteral* FindByLanguage(std::u16string_view language) const;
  std::optional<std::u16string_view> GetLangValue(std::u16string_view language) const;

 protected:
  CArray(CMeta& meta, TArrayKind kind);
  std::u16string GetPathSegment(size_t position) const override;

 private:
  TArrayKind m_kind;
  std::vector<CNodePtr> m_items;
};

// Alternatives (rdf:Alt).
class CAlt : public CArray {
 public:
  explicit CAlt(CMeta& meta) : CArray(meta, TArrayKind::eAlt) {}
  void Accept(IVisitor& visitor) override { visitor.VisitAlt(*this); }
};

// An unordered array (rdf:Bag).
class CBag : public CArray {
 public:
  explicit CBag(CMeta& meta) : CArray(meta, TArrayKind::eBag) {}
  void Accept(IVisitor& visitor) override { visitor.VisitBag(*this); }
};

// An ordered array (rdf:Seq).
class CSeq : public CArray {
 public:
  explicit CSeq(CMeta& meta) : CArray(meta, TArrayKind::eSeq) {}
  void Accept(IVisitor& visitor) override { visitor.VisitSeq(*this); }
};

// For the visitors that treat the three kinds of array alike.
class CArrayVisitor : public IVisitor {
 public:
  void VisitAlt(CAlt& array) override { VisitArray(array); }
  void VisitBag(CBag& array) override { VisitArray(array); }
  void VisitSeq(CSeq& array) override { VisitArray(array); }

 protected:
  virtual void VisitArray(CArray& array) = 0;
};

}  // namespace XMP
