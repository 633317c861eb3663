// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>

#include "color/cms/cms.h"

// The formulas of colour science that the built-in system converts by and the generated CMYK profile is built from.
namespace DOC {

using TMatrix3 = std::array<TVector3, 3>;  // Rows.
using TInks = std::array<double, 4>;       // Cyan, magenta, yellow and black, each 0 to 1.

inline constexpr TVector3 kWhiteD65 = {0.9505, 1.0, 1.089};
inline constexpr TMatrix3 kIdentityMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
inline constexpr TMatrix3 kLinearSRGBToXYZ = {
    {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}}};
inline constexpr TMatrix3 kXYZToLinearSRGB = {
    {{3.241, -1.5374, -0.4986}, {-0.9692, 1.876, 0.0416}, {0.0556, -0.204, 1.057}}};

// Limits a value to 0..1; NaN gives 0.
constexpr double ClampToUnit(double value) { return value > 0 ? (value < 1 ? value : 1) : 0; }

TVector3 Multiply(const TMatrix3& matrix, const TVector3& column);

// The Bradford transform of XYZ values seen under one white to those that look the same under another.
TMatrix3 GetAdaptationMatrix(const TVector3& sourceWhite, const TVector3& destinationWhite);

double DecodeSRGB(double value);
double EncodeSRGB(double linear);

// XYZ is relative to D65. Colours that sRGB cannot show are clipped.
TVector3 SRGBToXYZ(const TVector3& rgb);
TVector3 XYZToSRGB(const TVector3& xyz);

TVector3 LabToXYZ(const TVector3& lab, const TVector3& white);
// L is limited to 0..100, a and b to -128..127.
TVector3 XYZToLab(const TVector3& xyz, const TVector3& white);

// Puts all the gray of a colour into the black ink.
TInks SeparateRGB(const TVector3& rgb);

// The sRGB colour that these inks print, by the Neugebauer model.
TVector3 MixInks(const TInks& inks, const TNeugebauerPrimaries& primaries);

// Offset inks on coated paper.
const TNeugebauerPrimaries& GetBuiltInPrimaries();

}  // namespace DOC
