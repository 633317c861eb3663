// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "fonts/formats/cff/charstring_generator.h"
#include "fonts/formats/cff/dictionary.h"
#include "fonts/formats/cff/operators.h"

namespace CFF {

// Makes a well-formed Type 2 charstring of what another charstring draws: the width, then the hints in their order,
// then the path. Each segment comes with its absolute starting point, since the source may move without drawing.
class CType2Builder {
 public:
  // The dictionary has the default and the nominal width.
  explicit CType2Builder(const CDictionary& fontDict) : m_fontDict(&fontDict) {}

  void SetWidth(double width) { m_width = width; }
  // Stems that arrive once the path has begun would need hint masks, and are left out.
  void AddHStem(double edge, double width);
  void AddVStem(double edge, double width);

  void MoveTo(Point to);
  void Line(Point from, Point delta);
  void Curve(Point from, Point delta1, Point delta2, Point delta3);
  void Flex(Point from, std::array<Point, 6> deltas, double depth);
  void ClosePath() { m_contourOpen = false; }
  // Makes the glyph an accented one, in place of a path.
  void Seac(Point offset, int baseCode, int accentCode);

  // None when the glyph is too long, or has a number that is too large.
  std::optional<CData> Finish();

 private:
  struct Stem {
    double edge;
    double width;
    bool operator==(const Stem&) const = default;
  };

  static void PutStems(CCharStringGenerator& output, std::vector<Stem>& stems, Type2Operator op);
  // How far `from` lies from the end of what has been written.
  Point BeginSegment(Point from);

  const CDictionary* m_fontDict;
  std::optional<double> m_width;
  std::vector<Stem> m_hStems;
  std::vector<Stem> m_vStems;
  CCharStringGenerator m_path{CCharStringGenerator::Mode::Type2};
  Point m_end;
  bool m_contourOpen = false;
};

}  // namespace CFF
