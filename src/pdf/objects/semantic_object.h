// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>
#include <utility>

#include "pdf/objects/object_ptr.h"

namespace PDF {

class CDocument;

// The base of shared wrappers that read their state from a PDF object and write it back.
class CSemanticObject : public ZEB::CObject {
 public:
  bool IsValid() const override { return true; }

  // Binds the wrapper to the object and marks it as modified.
  virtual bool Load(const CObjectPtr& object);
  // Returns the object that stands for the wrapper in the file, if there is one. This one only clears the mark.
  virtual CObjectPtr Save(CDocument* document = nullptr);

  const CObjectPtr& GetObject() const { return m_object; }
  bool IsModified() const { return m_modified; }
  void SetModified(bool modified = true) { m_modified = modified; }

 protected:
  CObjectPtr m_object;

 private:
  bool m_modified = false;
};

// The base of wrappers that are themselves a pointer to their object.
class CPtrSemanticObject : public CObjectPtr {
 public:
  CPtrSemanticObject() = default;
  explicit CPtrSemanticObject(CObjectPtr object) : CObjectPtr(std::move(object)) {}
  virtual ~CPtrSemanticObject() = default;

  const CObjectPtr& GetObject() const { return *this; }
};

class CTypedObject : public CPtrSemanticObject {
 public:
  using CPtrSemanticObject::CPtrSemanticObject;

  bool IsSubtype(std::string_view subtype) const { return (*this)["Subtype"].EqualsName(subtype); }
};

}  // namespace PDF
