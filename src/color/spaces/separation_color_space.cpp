// SPDX-License-Identifier: Apache-2.0
#include "color/spaces/separation_color_space.h"

#include <array>

#include "color/functions/function.h"
#include "color/spaces/color_space_store.h"

namespace PDF {
namespace {

// From no ink to so much black.
CObjectPtr MakeBlackRamp(double black) {
  return MakeDictionary({{"Domain", MakeRealArray(std::array{0.0, 1.0})},
                         {"Range", MakeRealArray(std::array{0.0, 1.0})},
                         {"N", MakeInteger(1)},
                         {"C0", MakeRealArray(std::array{0.0, 0.0, 0.0, 0.0})},
                         {"C1", MakeRealArray(std::array{0.0, 0.0, 0.0, black})}});
}

}  // namespace

CSeparationColorSpace::CSeparationColorSpace(CColorSpaceStore& store, const CObjectPtr& array)
    : DOC::CColorSpace(store.GetCMS()), CTintColorSpace(store, array) {
  // The reference stays valid because no further name is added; the single name also makes the
  // component count 1.
  const std::string& name = m_colorantNames.emplace_back(array[1].GetName());
  if (name == "All" || name == "None") {
    m_alternate = store.GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceCMYK);
    m_tintTransform = CFunction::Create(MakeBlackRamp(name == "All" ? 1 : 0));
    // Returning here keeps the array's own alternate and tint transform from being read.
    return;
  }
  m_alternate = CreatePart(array[2]);
  m_tintTransform = CFunction::Create(array[3]);
  // Has to follow the creation of the function, whose output count picks the substitute: three
  // outputs ask the store for the device space with three components. Without a function the
  // alternate stays null.
  if (!m_alternate && m_tintTransform) m_alternate = store.GetDeviceColorSpaceWith(m_tintTransform->GetOutputCount());
}

}  // namespace PDF
