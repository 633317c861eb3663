// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>

#include "color/spaces/color_space.h"
#include "color/spaces/family_interfaces.h"

// The CIE-based spaces that a dictionary of parameters describes (ISO 32000-1, 8.6.5).
namespace PDF {

class CCalibratedColorSpace : public CColorSpace, public virtual DOC::ICalibratedColorSpace {
 public:
  // The white point of a space whose parameters do not give one.
  static constexpr DOC::TVector3 kDefaultWhitePoint = {1, 1, 1};

  // True for a CalGray, CalRGB or Lab array whose parameters are no dictionary, which readers cannot read as that
  // space: they draw it in the device space of its components, and pass over it as a default colour space.
  static bool LacksParameters(const CObjectPtr& space);

  DOC::CColor GetWhitePoint() const override { return DOC::CColor(m_whitePoint); }
  DOC::CColor GetBlackPoint() const override { return DOC::CColor(m_blackPoint); }

 protected:
  CCalibratedColorSpace(CColorSpaceStore& store, const CObjectPtr& array) : PDF::CColorSpace(store, array) {}

  DOC::TVector3 m_whitePoint = kDefaultWhitePoint;
  DOC::TVector3 m_blackPoint = {0, 0, 0};
};

class CCalGrayColorSpace final : public CCalibratedColorSpace, public DOC::ICalGrayColorSpace {
 public:
  CCalGrayColorSpace(CColorSpaceStore& store, const CObjectPtr& array);

  DOC::TColorSpaceFamily GetFamily() const override { return DOC::TColorSpaceFamily::eCalGray; }
  int GetComponentCount() const override { return 1; }
  DOC::CColor GetGamma() const override { return {m_gamma}; }

 private:
  double m_gamma = 1;
};

class CCalRGBColorSpace final : public CCalibratedColorSpace, public DOC::ICalRGBColorSpace {
 public:
  static constexpr DOC::TVector3 kDefaultGamma = {1, 1, 1};
  static constexpr DOC::TCalRGBMatrix kDefaultMatrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};

  CCalRGBColorSpace(CColorSpaceStore& store, const CObjectPtr& array);

  DOC::TColorSpaceFamily GetFamily() const override { return DOC::TColorSpaceFamily::eCalRGB; }
  int GetComponentCount() const override { return 3; }
  DOC::CColor GetGamma() const override { return DOC::CColor(m_gamma); }
  DOC::TCalRGBMatrix GetMatrix() const override { return m_matrix; }

 private:
  DOC::TVector3 m_gamma = kDefaultGamma;
  DOC::TCalRGBMatrix m_matrix = kDefaultMatrix;
};

class CLabColorSpace final : public CCalibratedColorSpace, public DOC::ILabColorSpace {
 public:
  CLabColorSpace(CColorSpaceStore& store, const CObjectPtr& array);

  DOC::TColorSpaceFamily GetFamily() const override { return DOC::TColorSpaceFamily::eLab; }
  int GetComponentCount() const override { return 3; }
  std::span<const double> GetRange() const override { return m_range; }

 private:
  std::array<double, 6> m_range = {0, 100, -100, 100, -100, 100};
};

}  // namespace PDF
