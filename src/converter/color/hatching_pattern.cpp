// SPDX-License-Identifier: Apache-2.0
#include <string_view>

#include "base/bytes.h"
#include "base/format.h"
#include "converter/color/color_converter.h"
#include "converter/converter.h"
#include "pdf/objects/conversions.h"

namespace PDF {
namespace {

constexpr double kTileSize = 10;

// Diagonal hairlines that overshoot the tile, so that they join those of its neighbours.
constexpr std::string_view kHatching =
    "0 w "
    "-10.000000 -2.500000 m 5.000000 12.500000 l "
    "-7.500000 -2.500000 m 7.500000 12.500000 l "
    "-5.000000 -2.500000 m 10.000000 12.500000 l "
    "-2.500000 -2.500000 m 12.500000 12.500000 l "
    "0.000000 -2.500000 m 15.000000 12.500000 l "
    "2.500000 -2.500000 m 17.500000 12.500000 l "
    "5.000000 -2.500000 m 20.000000 12.500000 l "
    "s";

}  // namespace

CObjectPtr CColorConverter::CreateTilingPattern(const CTransformMatrix& matrix) {
  CObjectPtr& pattern =
      m_tilingPatterns[ZEB::FormatA("%4.4f %4.4f %4.4f %4.4f", matrix.a, matrix.b, matrix.c, matrix.d)];
  if (pattern) return pattern;

  pattern = m_converter.GetOutputFile().CreateIndirectObject(MakeDictionary({
      {"PatternType", MakeInteger(1)},
      {"PaintType", MakeInteger(2)},
      {"TilingType", MakeInteger(1)},
      {"BBox", MakeRectArray({0, 0, kTileSize, kTileSize})},
      {"XStep", MakeReal(kTileSize)},
      {"YStep", MakeReal(kTileSize)},
      {"Resources", MakeDictionary()},
  }));
  // The hatching looks the same on the page however the content is scaled or turned.
  CTransformMatrix toPage(matrix.a, matrix.b, matrix.c, matrix.d, 0, 0);
  toPage.Invert();
  if (!toPage.IsIdentity()) {
    // Under a content scaled down far enough the matrix outgrows the reals of PDF/A-1; it is held to the target's
    // limits as a copied value is.
    const CTransformMatrix& m = toPage;
    pattern.AddEntry("Matrix", MakeArray({m_converter.OnReal(MakeReal(m.a)), m_converter.OnReal(MakeReal(m.b)),
                                          m_converter.OnReal(MakeReal(m.c)), m_converter.OnReal(MakeReal(m.d)),
                                          m_converter.OnReal(MakeReal(m.e)), m_converter.OnReal(MakeReal(m.f))}));
  }
  pattern.Encode(ZEB::AsBytes(kHatching));
  return pattern;
}

}  // namespace PDF
