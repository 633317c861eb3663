// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>

#include "annotations/markup_annotation.h"

namespace PDF {

struct CLineSegment {
  bool operator==(const CLineSegment&) const = default;

  CPoint start;
  CPoint end;
};

// What a line annotation draws, in page coordinates.
struct CLineGeometry {
  // Shortened to make room for its endings, and moved along the leader lines.
  CLineSegment mainLine;
  // They exist unless the leader length is 0.
  std::array<CLineSegment, 2> leaders;
  // In radians, from each end towards the other.
  double startDirection = 0;
  double endDirection = 0;
};

// ISO 32000-1, 12.5.6.7.
class CLineAnnotation final : public CMarkupAnnotation {
 public:
  CLineAnnotation();

  bool IsLine() const override { return true; }
  // A line can be moved, but not resized.
  bool Transform(const CRect& rect) override;
  bool CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts fonts) override;

  const CLineSegment& GetLine() const { return m_line; }
  void SetLine(const CLineSegment& line);
  const CLineEndings& GetLineEndings() const { return m_endings; }
  const DOC::CColor& GetInteriorColor() const { return m_interiorColor; }

  double GetLeaderLength() const { return m_leaderLength; }
  double GetLeaderExtension() const { return m_leaderExtension; }
  double GetLeaderOffset() const { return m_leaderOffset; }

  bool HasCaption() const { return m_hasCaption; }
  const std::string& GetCaptionPosition() const { return m_captionPosition; }
  CPoint GetCaptionOffset() const { return m_captionOffset; }

  // Also makes the annotation's rectangle enclose it.
  CLineGeometry ComputeGeometry();

 private:
  void LoadEntries() override;
  void SaveEntries() override;

  CLineSegment m_line;
  CLineEndings m_endings;
  DOC::CColor m_interiorColor;
  double m_leaderLength = 0;
  double m_leaderExtension = 0;
  double m_leaderOffset = 0;
  bool m_hasCaption = false;
  std::string m_captionPosition;
  CPoint m_captionOffset;
};

}  // namespace PDF
