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

// In a lut16, L = 100 is 0xFF00, and a and b count in 256ths from -128 (ICC.1:2001-04, 6.5.7). The sRGB colours are
// adapted from D65 to this D50 white, so that paper is L 100 with no tint and white separates to no ink at all.
constexpr double kMaxWord = 0xFFFF;
constexpr double kLightnessScale = 0xFF00 / 100.0;
constexpr double kChromaScale = 256;
constexpr double kChromaOffset = 128;

// The input and output tables are straight lines, so that grid node i stands for the value i * 0xFFFF / 6.
class CLut16Writer {
 public:
  CLut16Writer(uint8_t inputs, uint8_t outputs)
      : m_bytes{'m', 'f', 't', '2', 0, 0, 0, 0, inputs, outputs, kGridPoints, 0}, m_outputs(outputs) {
    for (const TVector3& row : kIdentityMatrix) {
      for (const double wholePart : row) {
        AddWord(wholePart);
        AddWord(0);
      }
    }
    AddWord(kStraightLineEntries);
    AddWord(kStraightLineEntries);
    AddStraightLines(inputs);
  }

  void AddWord(double value) {
    const long word = std::lround(std::clamp(value, 0.0, kMaxWord));
    m_bytes.push_back(static_cast<uint8_t>(word >> 8));
    m_bytes.push_back(static_cast<uint8_t>(word));
  }

  std::vector<uint8_t> Finish() && {
    AddStraightLines(m_outputs);
    return std::move(m_bytes);
  }

 private:
  static constexpr int kStraightLineEntries = 2;

  void AddStraightLines(int count) {
    for (int i = 0; i < count; ++i) {
      AddWord(0);
      AddWord(kMaxWord);
    }
  }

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

}  // namespace

std::vector<uint8_t> BuildCMYKToLabTag(const TNeugebauerPrimaries& primaries) {
  CLut16Writer lut(4, 3);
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
  CLut16Writer lut(3, 4);
  const TMatrix3 toD65 = GetAdaptationMatrix(kWhiteD50, kWhiteD65);
  const auto chroma = [](double position) { return position * kMaxWord / kChromaScale - kChromaOffset; };
  for (int i = 0; i < kGridPoints * kGridPoints * kGridPoints; ++i) {
    const auto [l, a, b] = GetGridPoint<3>(i);
    const TVector3 xyz = Multiply(toD65, LabToXYZ({l * kMaxWord / kLightnessScale, chroma(a), chroma(b)}, kWhiteD50));
    for (const double ink : SeparateRGB(XYZToSRGB(xyz))) lut.AddWord(ink * kMaxWord);
  }
  return std::move(lut).Finish();
}

}  // namespace DOC
