// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

#include "annotations/forms/terminal_field.h"

namespace PDF {

// ISO 32000-1, 12.7.4.3.
class CTextField : public CTerminalFormField {
 public:
  static constexpr int32_t kNoMaxLength = -1;

  bool LoadField() final;
  CObjectPtr StoreField() final;

  const std::u16string& GetValue() const { return m_value; }
  void SetValue(std::u16string_view value);
  int32_t GetMaxLength() const { return m_maxLength; }
  void SetMaxLength(int32_t length);
  int32_t GetQuadding() const { return m_quadding; }
  // That of the default appearance; 0 means to fit the text.
  double GetFontSize() const { return m_fontSize; }

 protected:
  using CTerminalFormField::CTerminalFormField;

 private:
  void StoreQuadding() const;

  std::u16string m_value;
  bool m_valueChanged = false;
  int32_t m_maxLength = kNoMaxLength;
  int32_t m_quadding = 0;
  double m_fontSize = 0;
};

// Needs new appearances once it is switched between one line and several.
class CGeneralTextField final : public CTextField {
 public:
  CGeneralTextField(CSubForm* parent, const CObjectPtr& dictionary) : CTextField(parent, dictionary) {}

  TFieldKind GetFieldKind() const override { return TFieldKind::GeneralText; }
  void AddFlags(TFieldFlags flags) override;
  void RemoveFlags(TFieldFlags flags) override;
  void SetFlags(TFieldFlags flags) override;
};

// Shows each character in a cell of its own.
class CCombTextField final : public CTextField {
 public:
  CCombTextField(CSubForm* parent, const CObjectPtr& dictionary) : CTextField(parent, dictionary) {}

  TFieldKind GetFieldKind() const override { return TFieldKind::CombText; }
};

}  // namespace PDF
