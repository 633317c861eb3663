// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "annotations/annotation.h"
#include "pdf/document/page.h"

namespace PDF {

// ISO 32000-1, 12.5.6.5. A link has an action or a destination, never both.
class CLinkAnnotation final : public CAnnotation {
 public:
  CLinkAnnotation() : CAnnotation("Link", TAnnotationSubtype::Link) {}

  bool IsLink() const override { return true; }
  // Leaves out a border thinner than one unit.
  bool CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts fonts) override;
  // The border as viewers draw it beside the appearance, at any width above 0.
  bool CreateBorderAppearance(TAppearanceKind kind, TAppearanceState state);

  void SetAction(CObjectPtr action) override;
  const CDestination& GetDestination() const { return m_destination; }
  // A GoTo action takes the destination as its own; any other action gives way to it.
  void SetDestination(const CDestination& destination);
  const CObjectPtr& GetURIAction() const { return m_uriAction; }
  void SetURIAction(CObjectPtr action);

 private:
  void LoadEntries() override;
  void SaveEntries() override;

  CDestination m_destination;
  CObjectPtr m_uriAction;
};

}  // namespace PDF
