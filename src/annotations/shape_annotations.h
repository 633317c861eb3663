// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "annotations/markup_annotation.h"

namespace PDF {

// A shape that fills the annotation's rectangle (ISO 32000-1, 12.5.6.8).
class CInscribedShapeAnnotation : public CMarkupAnnotation {
 public:
  bool Transform(const CRect& rect) final { return RedrawIn(rect); }

  const DOC::CColor& GetInteriorColor() const { return m_interiorColor; }
  const CRectDifferences& GetRectDifferences() const { return m_differences; }

 protected:
  using CMarkupAnnotation::CMarkupAnnotation;

 private:
  void LoadEntries() final;
  void SaveEntries() final;

  DOC::CColor m_interiorColor;
  CRectDifferences m_differences;
};

class CSquareAnnotation final : public CInscribedShapeAnnotation {
 public:
  CSquareAnnotation() : CInscribedShapeAnnotation("Square", TAnnotationSubtype::Square) {}

  bool IsSquare() const override { return true; }
  bool CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts fonts) override;
};

class CCircleAnnotation final : public CInscribedShapeAnnotation {
 public:
  CCircleAnnotation() : CInscribedShapeAnnotation("Circle", TAnnotationSubtype::Circle) {}

  bool IsCircle() const override { return true; }
  bool CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts fonts) override;
};

// Straight lines from vertex to vertex (ISO 32000-1, 12.5.6.9).
class CPolybaseAnnotation : public CMarkupAnnotation {
 public:
  // Pairs of x and y.
  std::span<const double> GetVertices() const { return m_vertices; }
  const DOC::CColor& GetInteriorColor() const { return m_interiorColor; }
  // Appends a vertex after the last.
  void AddVertex(double x, double y);

 protected:
  CPolybaseAnnotation(std::string_view subtypeName, TAnnotationSubtype subtype);

  void LoadEntries() override;
  void SaveEntries() override;

  std::vector<double> m_vertices;

 private:
  DOC::CColor m_interiorColor;
};

class CPolygonAnnotation final : public CPolybaseAnnotation {
 public:
  CPolygonAnnotation() : CPolybaseAnnotation("Polygon", TAnnotationSubtype::Polygon) {}

  bool IsPolygon() const override { return true; }
  bool Transform(const CRect& rect) override { return ScaleTo(rect, {&m_vertices, 1}); }
  bool CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts fonts) override;
};

class CPolyLineAnnotation final : public CPolybaseAnnotation {
 public:
  CPolyLineAnnotation() : CPolybaseAnnotation("PolyLine", TAnnotationSubtype::PolyLine) {}

  bool IsPolyLine() const override { return true; }
  bool CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts fonts) override;

  const CLineEndings& GetLineEndings() const { return m_endings; }

 private:
  void LoadEntries() override;
  void SaveEntries() override;

  CLineEndings m_endings;
};

// Freehand strokes (ISO 32000-1, 12.5.6.13).
class CInkAnnotation final : public CMarkupAnnotation {
 public:
  CInkAnnotation();

  bool IsInk() const override { return true; }
  bool Transform(const CRect& rect) override { return ScaleTo(rect, m_inkList); }
  bool CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts fonts) override;

  // Each path is pairs of x and y, and may end in an x alone.
  const std::vector<std::vector<double>>& GetInkList() const { return m_inkList; }

 private:
  void LoadEntries() override;
  void SaveEntries() override;

  std::vector<std::vector<double>> m_inkList;
};

}  // namespace PDF
