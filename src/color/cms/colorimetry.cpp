// SPDX-License-Identifier: Apache-2.0
#include "color/cms/colorimetry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace DOC {
namespace {

// Far below what any sample or table entry resolves.
constexpr double kBlackTolerance = 1e-4;

constexpr TMatrix3 kBradford = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};

// Divides the transposed cofactors by the determinant, so the matrix must not be singular. Being
// constexpr, it lets kInverseBradford be computed from kBradford, and the two cannot drift apart.
constexpr TMatrix3 Invert(const TMatrix3& m) {
  const auto cofactor = [&m](size_t row, size_t column) {
    // Taking the next two rows and columns cyclically gives each cofactor its sign without a
    // separate (-1)^(row + column). For row 0, column 1 this is m[1][2] * m[2][0] - m[1][0] *
    // m[2][2].
    const size_t r1 = (row + 1) % 3, r2 = (row + 2) % 3, c1 = (column + 1) % 3, c2 = (column + 2) % 3;
    return m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
  };
  const double determinant = m[0][0] * cofactor(0, 0) + m[0][1] * cofactor(0, 1) + m[0][2] * cofactor(0, 2);
  TMatrix3 inverse{};
  for (size_t row = 0; row < 3; ++row) {
    // The indices are swapped on the left because the inverse needs the transpose of the cofactor
    // matrix.
    for (size_t column = 0; column < 3; ++column) inverse[column][row] = cofactor(row, column) / determinant;
  }
  return inverse;
}

constexpr TMatrix3 kInverseBradford = Invert(kBradford);

// The function f of CIE 1976 L*a*b*, and its inverse.
double CompressLab(double t) { return t >= 0.008856451679035631 ? std::cbrt(t) : 7.787037037037037 * t + 16.0 / 116; }
// The cube and the straight line meet at u = 6/29, whose cube is the 0.008856 at which CompressLab
// changes branch. The slope 0.1284 is 3 * (6/29)^2.
double ExpandLab(double u) { return u >= 6.0 / 29 ? u * u * u : (u - 4.0 / 29) * 0.12841854934601665; }

// NaN comes out as `high`, because std::min keeps its first argument when the comparison fails.
double Limit(double value, double low, double high) { return std::max(low, std::min(high, value)); }

// Bit i stands for element i of TInks; MixInks relies on this when it shifts by the ink's index.
enum InkBit : uint8_t { kC = 1, kM = 2, kY = 4, kK = 8 };

// Follows the order of TNeugebauerPrimaries, so entry 7 (CK) is 1 | 8 = 9. Reordering one without
// the other would pair coverages with the wrong colours.
constexpr uint8_t kInksOfPrimary[] = {
    0,       kC,      kM,      kY,           kK,           kC | kM,      kC | kY,      kC | kK,
    kM | kY, kM | kK, kY | kK, kC | kM | kY, kC | kM | kK, kC | kY | kK, kM | kY | kK, kC | kM | kY | kK,
};

// An 8-bit level as a file of primaries would give it: six decimals, read in single precision.
constexpr double Level(int level) { return static_cast<float>(static_cast<int>(level / 255.0 * 1e6 + 0.5) / 1e6); }
constexpr TVector3 Levels(int red, int green, int blue) { return {Level(red), Level(green), Level(blue)}; }

constexpr TNeugebauerPrimaries kBuiltInPrimaries = {
    Levels(255, 255, 255), Levels(0, 174, 239), Levels(236, 0, 140), Levels(255, 242, 0),
    Levels(35, 31, 32),    Levels(46, 48, 146), Levels(0, 166, 80),  Levels(0, 14, 35),
    Levels(237, 28, 36),   Levels(35, 0, 0),    Levels(27, 25, 0),   Levels(54, 54, 57),
    Levels(0, 0, 1),       Levels(0, 18, 0),    Levels(34, 0, 0),    Levels(0, 0, 0),
};

}  // namespace

TVector3 Multiply(const TMatrix3& matrix, const TVector3& column) {
  const auto dot = [&column](const TVector3& row) {
    return row[0] * column[0] + row[1] * column[1] + row[2] * column[2];
  };
  return {dot(matrix[0]), dot(matrix[1]), dot(matrix[2])};
}

TMatrix3 GetAdaptationMatrix(const TVector3& sourceWhite, const TVector3& destinationWhite) {
  // Equal whites give an exact identity, free of the rounding that multiplying by kBradford and
  // its rounded inverse would leave.
  if (sourceWhite == destinationWhite) return kIdentityMatrix;
  const TVector3 sourceCones = Multiply(kBradford, sourceWhite);
  const TVector3 destinationCones = Multiply(kBradford, destinationWhite);
  TMatrix3 result{};
  for (size_t row = 0; row < 3; ++row) {
    for (size_t column = 0; column < 3; ++column) {
      for (size_t cone = 0; cone < 3; ++cone) {
        // Each cone response is scaled on its own, so that the source white lands on the
        // destination white.
        const double gain = destinationCones[cone] / sourceCones[cone];
        result[row][column] += kInverseBradford[row][cone] * gain * kBradford[cone][column];
      }
    }
  }
  return result;
}

double DecodeSRGB(double value) { return value < 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); }

double EncodeSRGB(double linear) {
  // The formula gives a hair less than 1 for 1, which would truncate to level 254.
  if (linear >= 1) return 1;
  return linear <= 0.00304 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

TVector3 SRGBToXYZ(const TVector3& rgb) {
  return Multiply(kLinearSRGBToXYZ, {DecodeSRGB(rgb[0]), DecodeSRGB(rgb[1]), DecodeSRGB(rgb[2])});
}

TVector3 XYZToSRGB(const TVector3& xyz) {
  TVector3 rgb = Multiply(kXYZToLinearSRGB, xyz);
  // Clamping comes first because a colour outside sRGB has negative linear channels, which
  // EncodeSRGB would pass on as negative values. SeparateRGB needs 0 to 1.
  for (double& channel : rgb) channel = EncodeSRGB(ClampToUnit(channel));
  return rgb;
}

TVector3 LabToXYZ(const TVector3& lab, const TVector3& white) {
  const double fy = (lab[0] + 16) / 116;
  return {ExpandLab(fy + lab[1] / 500) * white[0], ExpandLab(fy) * white[1], ExpandLab(fy - lab[2] / 200) * white[2]};
}

TVector3 XYZToLab(const TVector3& xyz, const TVector3& white) {
  const double fx = CompressLab(xyz[0] / white[0]);
  const double fy = CompressLab(xyz[1] / white[1]);
  const double fz = CompressLab(xyz[2] / white[2]);
  // WritePixel casts Lab values to bytes without clamping them, so these limits are what keeps the
  // casts in range.
  return {Limit(116 * fy - 16, 0, 100), Limit(500 * (fx - fy), -128, 127), Limit(200 * (fy - fz), -128, 127)};
}

TInks SeparateRGB(const TVector3& rgb) {
  const double cyan = 1 - rgb[0], magenta = 1 - rgb[1], yellow = 1 - rgb[2];
  const double black = std::min({cyan, magenta, yellow});
  // Near black, dividing by 1 - K would turn rounding noise into full inks.
  if (black >= 1 - kBlackTolerance) return {0, 0, 0, black};
  // For RGB (0.2, 0.5, 0.8) the complements are 0.8, 0.5 and 0.2. Black is 0.2, and the inks
  // become 0.6 / 0.8 = 0.75, 0.3 / 0.8 = 0.375 and 0.
  return {(cyan - black) / (1 - black), (magenta - black) / (1 - black), (yellow - black) / (1 - black), black};
}

TVector3 MixInks(const TInks& inks, const TNeugebauerPrimaries& primaries) {
  TVector3 rgb{};
  for (size_t primary = 0; primary < primaries.size(); ++primary) {
    double coverage = 1;
    for (size_t ink = 0; ink < inks.size(); ++ink) {
      // An ink that belongs to the primary contributes its amount, any other the part it leaves
      // bare. The 16 coverages add up to 1: with cyan 0.5 alone, paper and cyan get 0.5 each and
      // the rest get 0.
      coverage *= (kInksOfPrimary[primary] >> ink) & 1 ? inks[ink] : 1 - inks[ink];
    }
    for (size_t channel = 0; channel < rgb.size(); ++channel) rgb[channel] += coverage * primaries[primary][channel];
  }
  for (double& channel : rgb) channel = ClampToUnit(channel);
  return rgb;
}

const TNeugebauerPrimaries& GetBuiltInPrimaries() { return kBuiltInPrimaries; }

}  // namespace DOC
