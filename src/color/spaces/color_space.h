// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "color/spaces/basic_color_space.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

class CColorSpaceStore;
class CDocument;

// The colour space that a PDF name or array describes (ISO 32000-1, 8.6). Its document owns it, and the spaces that it
// refers to, until the document is closed. Parameters that cannot be read take their defaults.
class CColorSpace : public virtual DOC::CColorSpace {
 public:
  static constexpr size_t kKeyCapacity = 256;

  // One object, or one key, gives one space per document. Null for an object that describes none.
  static CColorSpace* Create(CDocument& document, const CObjectPtr& object);
  // The shared space for DeviceGray, DeviceRGB, DeviceCMYK, their abbreviations, or Pattern; null for other names.
  static CColorSpace* CreateDevice(CDocument& document, std::string_view name);

  // A text, shorter than `capacity`, that two objects of one file share only if they describe the same space.
  static std::optional<std::string> GetKey(const CObjectPtr& object, size_t capacity = kKeyCapacity);

  // What the space was made from; a direct name for the shared spaces.
  const CObjectPtr& GetObject() const { return m_object; }
  void Flush() override;

  // The base of an Indexed space, the underlying space of a Pattern space.
  virtual CColorSpace* GetBaseColorSpace() const { return nullptr; }
  virtual CColorSpace* GetAlternateColorSpace() const { return nullptr; }
  DOC::CColorSpace* GetBase() const final { return GetBaseColorSpace(); }
  DOC::CColorSpace* GetAlternate() const final { return GetAlternateColorSpace(); }

  // The validator's note that it has judged this space.
  bool IsChecked() const { return m_checked; }
  void SetChecked(bool checked = true) { m_checked = checked; }

 protected:
  CColorSpace(CColorSpaceStore& store, CObjectPtr object) : m_store(store), m_object(std::move(object)) {}

  CColorSpaceStore& GetStore() const { return m_store; }

  // A space that this one converts through. Null also if that would make conversions recurse too deep or too wide.
  CColorSpace* CreatePart(const CObjectPtr& object);

 private:
  CColorSpaceStore& m_store;
  CObjectPtr m_object;
  int m_partDepth = 0;
  int m_partCount = 0;  // With the parts of parts.
  bool m_checked = false;
};

}  // namespace PDF
