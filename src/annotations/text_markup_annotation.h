// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "annotations/markup_annotation.h"

namespace PDF {

// A mark on the text that lies in its quadrilaterals (ISO 32000-1, 12.5.6.10).
class CTextMarkupAnnotation : public CMarkupAnnotation {
 public:
  // Of no subtype: it draws nothing.
  CTextMarkupAnnotation() : CMarkupAnnotation({}, TAnnotationSubtype::Unknown) {}

  bool IsTextMarkup() const final { return true; }
  bool Transform(const CRect& rect) final { return ScaleTo(rect, {&m_coordinates, 1}); }
  bool CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts fonts) final;

 protected:
  using CMarkupAnnotation::CMarkupAnnotation;

 private:
  void LoadEntries() final;
  void SaveEntries() final;
};

class CHighlightAnnotation final : public CTextMarkupAnnotation {
 public:
  CHighlightAnnotation() : CTextMarkupAnnotation("Highlight", TAnnotationSubtype::Highlight) {}
};

class CUnderlineAnnotation final : public CTextMarkupAnnotation {
 public:
  CUnderlineAnnotation() : CTextMarkupAnnotation("Underline", TAnnotationSubtype::Underline) {}
};

class CSquigglyAnnotation final : public CTextMarkupAnnotation {
 public:
  CSquigglyAnnotation() : CTextMarkupAnnotation("Squiggly", TAnnotationSubtype::Squiggly) {}
};

class CStrikeOutAnnotation final : public CTextMarkupAnnotation {
 public:
  CStrikeOutAnnotation() : CTextMarkupAnnotation("StrikeOut", TAnnotationSubtype::StrikeOut) {}
};

}  // namespace PDF
