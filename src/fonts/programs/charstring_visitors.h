// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "fonts/formats/cff/type2_parser.h"
#include "fonts/formats/type1/charstring_parser.h"
#include "fonts/programs/glyph_outline.h"

// What the font programs want to know of charstrings: their outlines, their extent, and the glyphs they are made of.
namespace PDF {

// Collects what a charstring of either type draws. A faulty glyph gives what it drew before the fault.
class COutlineRecorder {
 public:
  using Point = PFB::Point;

  explicit COutlineRecorder(GlyphHints hints) : m_hints(hints) {}

  void MoveTo(Point to) { Add(to, CFontProgram::CPath::PointKind::Move); }
  void Line(Point from, Point delta);
  void Curve(Point from, Point delta1, Point delta2, Point delta3);
  void ClosePath() { m_path.CloseContour(); }
  // `direction` is Zone::kHorizontal or Zone::kVertical. Ghost stems are told by `nominalWidth`.
  void Stem(uint32_t direction, double edge, double width, double nominalWidth);
  void HintMask(std::span<const uint8_t> mask) { m_path.ApplyHintMask(mask); }
  // A component that the font lacks is shown as glyph 0.
  void Seac(std::optional<size_t> base, std::optional<size_t> accent, Point accentOrigin);

  // Null for a glyph without points. The recorder starts afresh.
  std::unique_ptr<CFontProgram::COutline> Take();

 private:
  void Add(Point point, CFontProgram::CPath::PointKind kind) { m_path.AddPoint(point.x, point.y, kind); }
  void OpenContour(Point at);

  GlyphHints m_hints;
  CFontProgram::CPath m_path;
  std::unique_ptr<CFontProgram::CCompound> m_compound;
};

class CType1CharstringToOutlineConverter final : public PFB::CType1CharStringParser {
 public:
  CType1CharstringToOutlineConverter(const PFB::CPFB& font, GlyphHints hints)
      : CType1CharStringParser(font), m_outline(hints) {}

  std::unique_ptr<CFontProgram::COutline> Convert(std::span<const uint8_t> charString);

 private:
  using Point = PFB::Point;

  void OnHStem(Stem stem) override;
  void OnVStem(Stem stem) override;
  void OnMoveTo(Point delta) override { m_outline.MoveTo(m_current + delta); }
  void OnLineTo(Point delta) override { m_outline.Line(m_current, delta); }
  void OnCurveTo(Point a, Point b, Point c) override { m_outline.Curve(m_current, a, b, c); }
  void OnClosePath() override { m_outline.ClosePath(); }
  void OnSeac(const Seac& seac) override;

  COutlineRecorder m_outline;
};

class CType2CharstringToOutlineConverter final : public CFF::CType2Parser {
 public:
  CType2CharstringToOutlineConverter(const CFF::CDictionary& font, const CFF::CStandardGlyphs& components,
                                     GlyphHints hints)
      : CType2Parser(font), m_components(components), m_outline(hints) {}

  std::unique_ptr<CFontProgram::COutline> Convert(size_t glyph);

 private:
  using Point = PFB::Point;

  void OnHStem(double edge, double width) override;
  void OnVStem(double edge, double width) override;
  void OnHintMask(std::span<const uint8_t> mask) override { m_outline.HintMask(mask); }
  void OnMoveTo(Point delta) override { m_outline.MoveTo(m_current + delta); }
  void OnLineTo(Point delta) override { m_outline.Line(m_current, delta); }
  void OnCurveTo(Point a, Point b, Point c) override { m_outline.Curve(m_current, a, b, c); }
  void OnClosePath() override { m_outline.ClosePath(); }
  void OnSeac(const Seac& seac) override;

  const CFF::CStandardGlyphs& m_components;
  COutlineRecorder m_outline;
};

class CType1CharstringToBBoxConverter final : public PFB::CType1CharStringParser {
 public:
  using CType1CharStringParser::CType1CharStringParser;

  // Widens the box to hold all points of the glyph, control points included. Accented glyphs add nothing.
  bool Run(std::span<const uint8_t> charString, FontBBox& box);

 private:
  using Point = PFB::Point;

  void OnMoveTo(Point delta) override { Include(m_current + delta); }
  void OnLineTo(Point delta) override { Include(m_current + delta); }
  void OnCurveTo(Point a, Point b, Point c) override;
  void OnSeac(const Seac&) override;
  void Include(Point point);

  FontBBox m_box = {};
};

class CType2CharstringChecker final : public CFF::CType2Parser {
 public:
  using CType2Parser::CType2Parser;

  // Moves and segments without length do not count as drawing.
  bool DrawsNothing(size_t glyph);

 private:
  using Point = PFB::Point;

  void OnLineTo(Point delta) override { NoteDrawing(delta != Point()); }
  void OnCurveTo(Point a, Point b, Point c) override { NoteDrawing(a != Point() || b != Point() || c != Point()); }
  void OnSeac(const Seac&) override { NoteDrawing(true); }
  void NoteDrawing(bool draws);

  bool m_draws = false;
};

// These two mark the components of the accented glyphs that they are given to parse.

class CType1SeacChecker final : public PFB::CType1CharStringParser {
 public:
  CType1SeacChecker(const PFB::CPFB& font, std::span<uint8_t> usage) : CType1CharStringParser(font), m_usage(usage) {}

 private:
  void OnSeac(const Seac& seac) override;

  std::span<uint8_t> m_usage;
};

class CType2SeacChecker final : public CFF::CType2Parser {
 public:
  CType2SeacChecker(const CFF::CDictionary& font, std::span<uint8_t> usage)
      : CType2Parser(font), m_components(font), m_usage(usage) {}

 private:
  void OnSeac(const Seac& seac) override;

  CFF::CStandardGlyphs m_components;
  std::span<uint8_t> m_usage;
};

}  // namespace PDF
