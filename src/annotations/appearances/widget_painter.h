// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "annotations/appearances/canvas.h"
#include "annotations/widget_annotation.h"

namespace PDF {

// Draws one appearance of a widget: the frame, and within it what its kind of field shows.
class CWidgetPainter {
 public:
  CWidgetPainter(CWidgetAnnotation& widget, TAppearanceKind kind, TAppearanceState state, TAppearanceFonts fonts);

  // Stores the appearance unless the field is refused. False also if it may not look as it should.
  bool Paint();

 private:
  enum class TOutcome {
    Drawn,
    Faulty,    // Stored, and yet a failure.
    Refused,   // Nothing is stored.
    Needless,  // Nothing is stored, and nothing is amiss.
  };

  CObjectPtr GetInherited(std::string_view key) const {
    return m_widget.GetInheritedFieldValue(key, m_widget.GetAcroForm());
  }
  int GetObjectNumber() const { return m_widget.GetObject().GetObjNumber(); }
  bool IsUndrawableTextField() const;
  bool HasUnsupportedFeature() const;
  std::string ProvideDefaultAppearance() const;
  void DrawFrame();
  void DrawStyledBorder(const CBaseAnnotBorder& style);
  TOutcome DrawContent();
  TOutcome FitFieldText(std::u16string_view text);

  TOutcome DrawTextField();
  TOutcome DrawComboBox();
  TOutcome DrawListBox();

  // buttons.cpp
  TOutcome DrawPushButton();
  bool CanDrawState(std::string_view buttonName) const;
  TOutcome DrawCheckBox();
  char16_t GetCheckMark() const;
  TOutcome DrawRadioButton();
  void DrawRadioBevel(CPoint center, double radius);

  CWidgetAnnotation& m_widget;
  const CAppearanceCharacts* m_characteristics;
  const TAppearanceKind m_kind;
  const TAppearanceState m_state;
  const TFieldFlags m_flags;
  const int m_rotation;
  CCanvas m_canvas;
  const CRect m_box;
  CRect m_textBox;  // Where text, list rows and check marks are laid out: inside a border that is drawn.
  std::string m_defaultAppearance;
};

}  // namespace PDF
