// SPDX-License-Identifier: Apache-2.0
#include "color/cms/neugebauer_tables.h"

#include <algorithm>
#include <cmath>

#include "color/cms/colorimetry.h"

namespace DOC {
namespace {

constexpr TVector3 kWhiteD50 = {0.9642, 1.0, 0.8249};
constexpr int kGridPoints = 7;
constexpr int kLastNode = kGridPoints - 1;

// In a lut16, L = 100 is 0xFF00, and a and b count in 256ths from -128.
constexpr double kMaxWord = 0xFFFF;
constexpr double kLightnessScale = 0xFF00 / 100.0;
constexpr double kChromaScale = 256;
constexpr double kChromaOffset = 128;

// A curve of this length has an entry at 0xFF00, so that it can put white exactly on the last node of the grid.
constexpr int kLabCurveEntries = 258;
constexpr int kStraightCurveEntries = 2;

// How far linear sRGB may leave 0..1 through rounding alone.
constexpr double kGamutTolerance = 0.001;

class CLut16Writer {
 public:
  CLut16Writer(uint8_t inputs, uint8_t outputs, int inputCurveEntries)
      : m_bytes{'m', 'f', 't', '2', 0, 0, 0, 0, inputs, outputs, kGridPoints, 0}, m_outputs(outputs) {
    for (const TVector3& row : kIdentityMatrix) {
      for (const double wholePart : row) {
        AddWord(wholePart);
        AddWord(0);
      }
    }
    AddWord(inputCurveEntries);
    AddWord(kStraightCurveEntries);
  }

  void AddWord(double value) {
    const long word = std::lround(std::clamp(value, 0.0, kMaxWord));
    m_bytes.push_back(static_cast<uint8_t>(word >> 8));
    m_bytes.push_back(static_cast<uint8_t>(word));
  }

  // A straight line that reaches its maximum at entry `top` and stays there.
  void AddCurve(int entries, int top) {
    for (int i = 0; i < entries; ++i) AddWord(kMaxWord * i / top);
  }

  void AddStraightCurves(int count) {
    for (int i = 0; i < count; ++i) AddCurve(kStraightCurveEntries, 1);
  }

  std::vector<uint8_t> Finish() && {
    AddStraightCurves(m_outputs);
    return std::move(m_bytes);
  }

 private:
  std::vector<uint8_t> m_bytes;
  int m_outputs;
};

// The coordinates, 0 to 1, of a point of a grid whose last dimension varies fastest.
template <size_t Dimensions>
std::array<double, Dimensions> GetGridPoint(int index) {
  std::array<double, Dimensions> point;
  for (size_t i = Dimensions; i-- > 0; index /= kGridPoints) point[i] = index % kGridPoints / double{kLastNode};
  return point;
}

// `addPoint` is given each grid point as XYZ relative to D65, and adds its outputs.
std::vector<uint8_t> BuildTagFromLab(uint8_t outputs, void (*addPoint)(CLut16Writer&, const TVector3&)) {
  CLut16Writer lut(3, outputs, kLabCurveEntries);
  lut.AddCurve(kLabCurveEntries, kLabCurveEntries - 2);
  lut.AddCurve(kLabCurveEntries, kLabCurveEntries - 1);
  lut.AddCurve(kLabCurveEntries, kLabCurveEntries - 1);

  const TMatrix3 toD65 = GetAdaptationMatrix(kWhiteD50, kWhiteD65);
  const auto chroma = [](double position) { return position * kMaxWord / kChromaScale - kChromaOffset; };
  for (int i = 0; i < kGridPoints * kGridPoints * kGridPoints; ++i) {
    const auto [l, a, b] = GetGridPoint<3>(i);
    addPoint(lut, Multiply(toD65, LabToXYZ({l * 100, chroma(a), chroma(b)}, kWhiteD50)));
  }
  return std::move(lut).Finish();
}

}  // namespace

std::vector<uint8_t> BuildCMYKToLabTag(const TNeugebauerPrimaries& primaries) {
  CLut16Writer lut(4, 3, kStraightCurveEntries);
  lut.AddStraightCurves(4);

  const TMatrix3 toD50 = GetAdaptationMatrix(kWhiteD65, kWhiteD50);
  for (int i = 0; i < kGridPoints * kGridPoints * kGridPoints * kGridPoints; ++i) {
    const auto [l, a, b] = XYZToLab(Multiply(toD50, SRGBToXYZ(MixInks(GetGridPoint<4>(i), primaries))), kWhiteD50);
    lut.AddWord(l * kLightnessScale);
    lut.AddWord((a + kChromaOffset) * kChromaScale);
    lut.AddWord((b + kChromaOffset) * kChromaScale);
  }
  return std::move(lut).Finish();
}

std::vector<uint8_t> BuildLabToCMYKTag() {
  return BuildTagFromLab(4, [](CLut16Writer& lut, const TVector3& xyz) {
    for (const double ink : SeparateRGB(XYZToSRGB(xyz))) lut.AddWord(ink * kMaxWord);
  });
}

// A colour is out of gamut where the separation has to clip it.
std::vector<uint8_t> BuildGamutTag() {
  return BuildTagFromLab(1, [](CLut16Writer& lut, const TVector3& xyz) {
    const auto [lowest, highest] = std::ranges::minmax(Multiply(kXYZToLinearSRGB, xyz));
    lut.AddWord(lowest < -kGamutTolerance || highest > 1 + kGamutTolerance ? kMaxWord : 0);
  });
}

}  // namespace DOC
