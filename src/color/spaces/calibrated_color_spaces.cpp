// SPDX-License-Identifier: Apache-2.0
#include "color/spaces/calibrated_color_spaces.h"

#include "color/spaces/color_space_store.h"

namespace PDF {
namespace {

// Any entry replaces all the defaults; what it does not give is 0.
void ReadEntry(const CObjectPtr& entry, std::span<double> values) {
  // A null entry leaves the defaults alone. A Range of [-50 50] gives -50, 50, 0, 0.
  for (int i = 0; entry && i < std::ssize(values); ++i) values[i] = entry[i].GetRealValue();
}

void ReadArray(const CObjectPtr& entry, std::span<double> values) {
  // Unlike ReadEntry, this keeps the defaults if the entry is something other than an array.
  if (entry.IsArray()) ReadEntry(entry, values);
}

}  // namespace

bool CCalibratedColorSpace::LacksParameters(const CObjectPtr& space) {
  const CObjectPtr array = space.Resolve();
  // An array that ends after the family name lacks its parameters too.
  return array.IsArray() && array[0].EqualsAnyName({"CalGray", "CalRGB", "Lab"}) && !array[1].IsDictionary();
}

CCalGrayColorSpace::CCalGrayColorSpace(CColorSpaceStore& store, const CObjectPtr& array)
    : DOC::CColorSpace(store.GetCMS()), CCalibratedColorSpace(store, array) {
  const CObjectPtr parameters = array[1];
  ReadArray(parameters["WhitePoint"], m_whitePoint);
  ReadArray(parameters["BlackPoint"], m_blackPoint);
  if (const CObjectPtr gamma = parameters["Gamma"]; gamma.IsNumber()) m_gamma = gamma.GetRealValue();
  // The maker reads the members when it first runs, long after this constructor, so they must not
  // change once they are set here.
  SetProfileMaker([this] { return GetCMS().CreateCalGray(m_whitePoint, m_gamma); }, DOC::TColorFormat::eGray);
}

CCalRGBColorSpace::CCalRGBColorSpace(CColorSpaceStore& store, const CObjectPtr& array)
    : DOC::CColorSpace(store.GetCMS()), CCalibratedColorSpace(store, array) {
  const CObjectPtr parameters = array[1];
  ReadArray(parameters["WhitePoint"], m_whitePoint);
  ReadArray(parameters["BlackPoint"], m_blackPoint);
  ReadArray(parameters["Gamma"], m_gamma);
  ReadArray(parameters["Matrix"], m_matrix);
  SetProfileMaker([this] { return GetCMS().CreateCalRGB(m_whitePoint, m_matrix, m_gamma); }, DOC::TColorFormat::eRGB);
}

CLabColorSpace::CLabColorSpace(CColorSpaceStore& store, const CObjectPtr& array)
    : DOC::CColorSpace(store.GetCMS()), CCalibratedColorSpace(store, array) {
  const CObjectPtr parameters = array[1];
  // Lab uses ReadEntry directly, so even a WhitePoint that is no array replaces the default of 1,
  // 1, 1 with zeros.
  ReadEntry(parameters["WhitePoint"], m_whitePoint);
  ReadEntry(parameters["BlackPoint"], m_blackPoint);
  // Range covers a* and b* only; the first pair, for L*, stays 0 to 100.
  ReadEntry(parameters["Range"], std::span(m_range).last<4>());
  SetProfileMaker([this] { return GetCMS().CreateLab(m_whitePoint); }, DOC::TColorFormat::eLab);
}

}  // namespace PDF
