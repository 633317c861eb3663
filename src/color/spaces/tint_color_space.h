// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "color/spaces/color_space.h"
#include "color/spaces/family_interfaces.h"

namespace PDF {

class CFunction;

// The base of the spaces whose components are the tints of named colorants (ISO 32000-1, 8.6.6.4 and 8.6.6.5). It
// converts through the tint transform and the alternate space.
class CTintColorSpace : public CColorSpace, public virtual DOC::ITintColorSpace {
 public:
  ~CTintColorSpace() override;

  int GetComponentCount() const override { return static_cast<int>(m_colorantNames.size()); }
  int GetBaseComponentCount() const override { return m_alternate ? m_alternate->GetComponentCount() : 0; }
  std::string_view GetComponentName(int index) const override;
  bool IsGray() const override { return m_alternate && m_alternate->IsGray(); }
  bool IsColor() const override { return m_alternate && m_alternate->IsColor(); }
  PDF::CColorSpace* GetAlternateColorSpace() const override { return m_alternate; }
  const CFunction* GetTintTransform() const override;

  // True for a Separation or DeviceN array whose tint transform is missing, an array, or a function that lacks what
  // its type needs (CFunction::LacksWhatItsTypeNeeds), which readers cannot make: they go on in the space selected
  // before it, draw no image or shading in it, and pass over it as a default colour space.
  static bool LacksTintTransform(const CObjectPtr& space);
  // The same, or a Separation or DeviceN array whose alternate is an ICCBased space without a profile, which readers
  // cannot make either.
  static bool CannotBeMade(const CObjectPtr& space);

 protected:
  CTintColorSpace(CColorSpaceStore& store, const CObjectPtr& array);

  bool OnSamplesToBase(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const override;
  bool OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                        DOC::TColorFormat format) const override;
  std::optional<DOC::CColor> OnConvertColor(const DOC::CColor& color, DOC::TColorFormat format) const override;

  std::vector<std::string> m_colorantNames;
  PDF::CColorSpace* m_alternate = nullptr;
  std::unique_ptr<CFunction> m_tintTransform;
  // Between the two steps of a conversion.
  mutable std::vector<uint8_t> m_intermediateSamples;
};

}  // namespace PDF
