// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "annotations/forms/form_field.h"
#include "annotations/forms/unloaded_entries.h"
#include "base/walk_guards.h"

namespace PDF {

// A field whose kids are fields.
class CSubForm : public CFormField {
 public:
  using TFields = std::vector<ZEB::CObjectPtr<CFormField>>;

  CSubForm(CSubForm* parent, const CObjectPtr& dictionary) : CFormField(parent, dictionary) {}
  ~CSubForm() override;

  TFieldKind GetFieldKind() const final { return TFieldKind::SubForm; }
  virtual bool IsRoot() const { return false; }

  // A kid that does not load is left out of the tree, and stays in the file.
  bool LoadField() override;
  CObjectPtr StoreField() override;
  CObjectPtr SaveField() override;

  const TFields& GetKids() const { return m_kids; }
  // False if the name is taken or invalid, or the field has another parent.
  bool AddKid(std::u16string_view name, CFormField* field);
  void RemoveKid(const CFormField* field);

 protected:
  bool LoadKid(const CObjectPtr& dictionary);
  void StoreKids();
  // The dictionary of each kid; empty for one that failed.
  std::vector<CObjectPtr> SaveKids();

  CUnloadedEntries m_unloadedKids;

 private:
  friend class CFormField;

  // Whether the dictionary may become a kid: it is outside the tree so far, which is not too deep here.
  bool Admit(const CObjectPtr& dictionary);
  // False if another kid has the name.
  bool OnKidRenamed(const CFormField& kid, std::u16string_view name);

  TFields m_kids;
  std::unordered_map<std::u16string, const CFormField*> m_kidsByName;
  // Of the whole tree, in its topmost node.
  ZEB::CVisitedSet<CObjectPtr> m_admitted;
};

// The interactive form dictionary (ISO 32000-1, 12.7.2), as the parent of the top-level fields.
class CFormFieldRoot final : public CSubForm {
 public:
  explicit CFormFieldRoot(CDocument* document);

  bool IsRoot() const override { return true; }
  bool LoadField() override;
  CObjectPtr StoreField() override;
  // Empty, with nothing written, if there is no top-level field.
  CObjectPtr SaveField() override;
  // Saves the fields, and returns the AcroForm whether there were any or not.
  CObjectPtr Save(CDocument* document = nullptr) override;

  const TFields& GetFields() const { return GetKids(); }
  bool GetNeedAppearances() const { return m_object["NeedAppearances"].GetBooleanValue(); }
  // Gives a form without DA one, with the font that it names.
  const CString& GetDefaultAppearance() override;
  // The size that a DA string selects; 0 if it cannot be parsed.
  double GetFontSize(const CString& defaultAppearance);
  // Sets P in every annotation of every page, the first time it is called.
  void AssignPageEntries();

 private:
  void WriteDefaultAppearance();

  bool m_pageEntriesAssigned = false;
  std::map<std::string, double> m_fontSizes;
};

}  // namespace PDF
