// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "color/spaces/color.h"
#include "pdf/objects/semantic_object.h"

namespace PDF {

// The appearance characteristics of a widget, MK (ISO 32000-1, table 189). Entries that it does not hold stay in the
// dictionary.
class CAppearanceCharacts final : public CSemanticObject {
 public:
  bool Load(const CObjectPtr& dictionary) override;
  CObjectPtr Save(CDocument* document = nullptr) override;

  // 0, 90, 180 or 270.
  int GetRotation() const { return m_rotation; }
  const CTextString& GetCaption() const { return m_caption; }
  const CObjectPtr& GetNormalIcon() const { return m_icon; }
  uint32_t GetTextPosition() const { return m_textPosition; }

  // Null if there is none.
  const DOC::CColor* GetBackgroundColor() const { return m_backgroundColor.IsSet() ? &m_backgroundColor : nullptr; }
  const DOC::CColor* GetBorderColor() const { return m_borderColor.IsSet() ? &m_borderColor : nullptr; }
  void SetBackgroundColor(const DOC::CColor& color);
  void SetBorderColor(const DOC::CColor& color);

 private:
  int m_rotation = 0;
  CTextString m_caption;
  CObjectPtr m_icon;
  uint32_t m_textPosition = 0;
  DOC::CColor m_backgroundColor;
  DOC::CColor m_borderColor;
};

}  // namespace PDF
