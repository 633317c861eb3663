// SPDX-License-Identifier: Apache-2.0
#include "color/spaces/device_n_color_space.h"

#include <algorithm>
#include <iterator>

#include "color/functions/function.h"
#include "color/spaces/color_space_store.h"

namespace PDF {

// Implements what DeviceN spaces share, and the plain DeviceN subtype. The array holds the names
// at index 1, the alternate space at 2, the tint transform at 3 and optional attributes at 4. The
// base constructor reads names and alternate, then the subtype adds its transform and calls
// ReadColorants, which creates the Separation spaces through the store. m_colorants holds those
// spaces for CSpotColorantExtractor to walk, and AddColorant changes it along with the dictionary
// in the array.
bool IsNChannel(const CObjectPtr& deviceNArray) { return deviceNArray[4]["Subtype"].EqualsName("NChannel"); }

std::optional<int> GetCMYKColorantIndex(std::string_view name) {
  static constexpr std::string_view kNames[] = {"Cyan", "Magenta", "Yellow", "Black"};
  const std::string_view* found = std::ranges::find(kNames, name);
  // The position in kNames is the index, so Yellow gives 2. The comparison is exact, and a spot
  // name or "yellow" gives no index.
  return found != std::end(kNames) ? std::optional<int>(found - kNames) : std::nullopt;
}

ZEB::CObjectPtr<DOC::ISeparationColorSpace> CSpotColorantExtractor::Next() {
  if (m_next == m_colorants.end()) return nullptr;
  const ZEB::CObjectPtr<CSeparationColorSpace> colorant = (*m_next).second;
  ++m_next;
  return colorant;
}

CMultiColorantColorSpace::CMultiColorantColorSpace(CColorSpaceStore& store, const CObjectPtr& array)
    : CTintColorSpace(store, array) {
  // The order of the names is the order of the components.
  for (const CObjectPtr& name : array[1].Elements()) m_colorantNames.emplace_back(name.GetName());
  m_alternate = CreatePart(array[2]);
}

void CMultiColorantColorSpace::ReadColorants() {
  for (const auto& [name, value] : GetAttributes()["Colorants"].Entries()) {
    // Create may return null or a space of another family. The cast gives null for both, and the
    // entry is left out.
    if (auto* separation = dynamic_cast<CSeparationColorSpace*>(GetStore().Create(value))) {
      m_colorants.Insert(name, separation);
    }
  }
}

ZEB::CObjectPtr<DOC::ISpotColorantExtractor> CMultiColorantColorSpace::CreateSpotColorantExtractor() const {
  return ZEB::MakeObject<CSpotColorantExtractor>(m_colorants);
}

void CMultiColorantColorSpace::AddColorant(DOC::ISeparationColorSpace& colorant) {
  auto* separation = dynamic_cast<CSeparationColorSpace*>(&colorant);
  // Without a PDF object behind it the colorant could not be written to the dictionary, so neither
  // the map nor the array is changed.
  if (!separation) return;
  m_colorants.Insert(colorant.GetColorantName(), separation);

  const CObjectPtr& array = GetObject();
  const CObjectLockGuard arrayLock(array);
  if (!GetAttributes().IsDictionary()) {
    // The attributes are the optional fifth element, so an array of four must grow before index 4
    // can be set.
    array.SetSize(5);
    array.SetAt(4, MakeDictionary({{"Subtype", MakeName("DeviceN")}}));
  }
  // Read again, since the block above may just have put a new dictionary there.
  const CObjectPtr attributes = GetAttributes();
  const CObjectLockGuard attributesLock(attributes);
  if (!attributes["Colorants"].IsDictionary()) attributes.AddEntry("Colorants", MakeDictionary());
  attributes["Colorants"].AddEntry(colorant.GetColorantName(), separation->GetObject());
  for (const CObjectPtr& holder : {array, attributes}) {
    // Only indirect objects are marked as changed; a direct attributes dictionary is part of the
    // array that holds it.
    if (holder.IsIndirect()) holder.SetDirty();
  }
}

CDeviceNColorSpace::CDeviceNColorSpace(CColorSpaceStore& store, const CObjectPtr& array)
    : DOC::CColorSpace(store.GetCMS()), CMultiColorantColorSpace(store, array) {
  m_tintTransform = CFunction::Create(array[3]);
  ReadColorants();
}

bool CDeviceNColorSpace::OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                                          DOC::TColorFormat format) const {
  // CMultiColorantColorSpace leaves the conversion to its subtypes.
  return format != DOC::TColorFormat::eXYZ && CTintColorSpace::OnConvertSamples(input, output, count, format);
}

}  // namespace PDF
