// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "annotations/markup_annotation.h"

namespace PDF {

// The window that shows the text of a markup annotation (ISO 32000-1, 12.5.6.14).
class CPopupAnnotation final : public CAnnotation {
 public:
  CPopupAnnotation() : CAnnotation("Popup", TAnnotationSubtype::Popup) {}
  // Saves a pop-up that still has a parent, so that the parent can go on naming it.
  ~CPopupAnnotation() override;

  bool IsPopup() const override { return true; }
  void DetachFromDocument() override;

  CMarkupAnnotation* GetParent() const { return m_parent.Get(); }
  void SetParent(ZEB::CObjectPtr<CMarkupAnnotation> parent);
  bool IsOpen() const { return m_open; }
  void SetOpen(bool open);

 private:
  void LoadEntries() override;
  void SaveEntries() override;
  void ReleaseParent();

  ZEB::CObjectPtr<CMarkupAnnotation> m_parent;
  // Parent names something that was not loaded. The entry stays as it is.
  bool m_parentUnresolved = false;
  bool m_open = false;
};

}  // namespace PDF
