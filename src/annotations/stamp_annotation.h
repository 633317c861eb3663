// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "annotations/markup_annotation.h"
#include "annotations/standard_stamps.h"

namespace PDF {

// A rubber stamp (ISO 32000-1, 12.5.6.12).
class CStampAnnotation final : public CMarkupAnnotation {
 public:
  CStampAnnotation() : CMarkupAnnotation("Stamp", TAnnotationSubtype::Stamp) {}

  bool IsStamp() const override { return true; }
  bool CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts fonts) override;

  TStandardStamp GetStandardStamp() const { return m_standardStamp; }
  // The name as it was loaded, or that of a custom stamp; else empty.
  const std::string& GetIconName() const { return m_iconName; }
  void SetStampName(std::string_view name);
  int32_t GetRotation() const { return m_rotation; }

  // What CreateAppearance draws. None of it is saved.
  const std::u16string& GetDisplayText() const { return m_displayText; }
  TStampColorScheme GetColorScheme() const { return m_colorScheme; }
  void SetDisplayText(std::u16string_view text, TStampColorScheme scheme);
  // That of an image XObject, or 0.
  int32_t GetImageObjectNumber() const { return m_imageObjectNumber; }
  void SetImageObjectNumber(int32_t number) { m_imageObjectNumber = number; }

 private:
  void LoadEntries() override;
  void SaveEntries() override;

  TStandardStamp m_standardStamp = TStandardStamp::Custom;
  std::string m_iconName;
  int32_t m_rotation = 0;
  std::u16string m_displayText;
  TStampColorScheme m_colorScheme = TStampColorScheme::Green;
  int32_t m_imageObjectNumber = 0;
};

}  // namespace PDF
