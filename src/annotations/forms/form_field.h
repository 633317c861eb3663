// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "annotations/forms/field_types.h"
#include "pdf/objects/inherited_value.h"
#include "pdf/objects/semantic_object.h"

namespace PDF {

class CFormFieldRoot;
class CSubForm;

enum class TFieldKind {
  AcroForm,
  SubForm,
  GeneralText,
  CombText,
  PushButton,
  CheckBox,
  RadioButton,
  ListBox,
  ComboBox,
  Other,  // A signature field, or one without a type.
};

// A DA string.
class CDefaultAppearance final : public ZEB::CObject {
 public:
  explicit CDefaultAppearance(CString string) : m_string(std::move(string)) {}

  bool IsValid() const override { return true; }
  const CString& GetString() const { return m_string; }

 private:
  CString m_string;
};

// A node of the tree of a document's interactive form (ISO 32000-1, 12.7.3). Get the tree from
// CDocument::LoadFormFields.
class CFormField : public CSemanticObject {
 public:
  // The value of an inheritable key: from the dictionary, else from its Parent chain, else from `acroForm`.
  static CObjectPtr GetInheritedValue(const CObjectPtr& dictionary, std::string_view key,
                                      const CObjectPtr& acroForm = {}) {
    return GetInheritedFieldValue(dictionary, key, acroForm);
  }

  static TFieldKind Classify(const CObjectPtr& dictionary);
  // Loads the field as a kid of `parent`. Empty if it is of no kind that has a class, or cannot be loaded.
  static ZEB::CObjectPtr<CFormField> CreateField(CSubForm* parent, const CObjectPtr& dictionary);

  virtual TFieldKind GetFieldKind() const = 0;
  virtual bool IsTerminal() const { return false; }

  virtual bool LoadField();
  // Writes the field into its dictionary and returns that; empty on failure.
  virtual CObjectPtr StoreField();
  // Stores the field with all below it, and flushes them to the file.
  virtual CObjectPtr SaveField();

  const std::u16string& GetName() const { return m_name; }
  const std::u16string& GetAlternateName() const { return m_alternateName; }
  const std::u16string& GetMappingName() const { return m_mappingName; }

  CSubForm* GetParent() const { return m_parent; }
  CDocument* GetDocument() const { return m_document; }
  CFormFieldRoot* GetRoot() const;
  // False if the field has another parent, the name is empty or has a period in it, or a sibling has it.
  bool SetParentAndName(std::u16string_view name, CSubForm* parent);
  // Takes the field out of its parent's kids, which may destroy it.
  void Detach();

  TFieldFlags GetFlags() const { return m_flags; }
  bool IsFlagSet(TFieldFlags flags) const { return m_flags.HasAny(flags); }
  bool IsFlagClear(TFieldFlags flags) const { return !IsFlagSet(flags); }
  // Does nothing if any of them is set.
  virtual void AddFlags(TFieldFlags flags);
  virtual void RemoveFlags(TFieldFlags flags);
  virtual void SetFlags(TFieldFlags flags);

  // From the dictionary of this field or of the nearest one above it, the AcroForm included.
  CObjectPtr GetOwnOrAncestorValue(std::string_view key) const;
  virtual const CString& GetDefaultAppearance();

 protected:
  CFormField(CSubForm* parent, const CObjectPtr& dictionary);

  // Marks the field, and those above it so that saving finds it.
  void MarkChanged();
  void MarkAncestorsChanged();
  CObjectPtr FlushDictionary() const;

  CDocument* m_document = nullptr;
  ZEB::CObjectPtr<CDefaultAppearance> m_defaultAppearance;

 private:
  friend class CSubForm;

  // The dictionary for Parent to name; empty at the top level.
  CObjectPtr GetParentDictionary() const;

  CSubForm* m_parent;
  std::u16string m_name;
  std::u16string m_alternateName;
  std::u16string m_mappingName;
  TFieldFlags m_flags;
};

}  // namespace PDF
