// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "annotations/markup_annotation.h"

// The annotations that show as an icon of a fixed size.
namespace PDF {

// A sticky note (ISO 32000-1, 12.5.6.4).
class CTextAnnotation final : public CMarkupAnnotation {
 public:
  static constexpr std::string_view kDefaultIcon = "Note";

  CTextAnnotation();

  bool IsText() const override { return true; }
  // Hangs the icon from the upper left corner of the rectangle.
  bool Transform(const CRect& rect) override;
  bool CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts fonts) override;

  bool IsOpen() const { return m_open; }
  void SetOpen(bool open) { Change(m_open, open); }
  const std::string& GetIconName() const { return m_iconName; }
  // No name means the default.
  void SetIconName(std::optional<std::string_view> name);
  const CString& GetState() const { return m_state; }
  void SetState(const CString& state) { Change(m_state, state); }
  const CString& GetStateModel() const { return m_stateModel; }
  void SetStateModel(const CString& model) { Change(m_stateModel, model); }

 private:
  void LoadEntries() override;
  void SaveEntries() override;

  bool m_open = false;
  std::string m_iconName{kDefaultIcon};
  CString m_state;
  CString m_stateModel;
};

// ISO 32000-1, 12.5.6.15.
class CFileAttachmentAnnotation final : public CMarkupAnnotation {
 public:
  CFileAttachmentAnnotation();

  // Hangs the icon from the upper left corner of the rectangle.
  bool Transform(const CRect& rect) override;
  bool CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts fonts) override;

  const CObjectPtr& GetFileSpecification() const { return m_fileSpecification; }
  // Empty if a loaded annotation names none.
  const std::string& GetIconName() const { return m_iconName; }

 private:
  void LoadEntries() override;
  void SaveEntries() override;

  CObjectPtr m_fileSpecification;
  std::string m_iconName = "PushPin";
};

}  // namespace PDF
