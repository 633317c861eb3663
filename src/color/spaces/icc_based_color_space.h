// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "color/spaces/color_space.h"
#include "color/spaces/family_interfaces.h"

namespace PDF {

// [/ICCBased stream]. The profile decides the number of components; if it is unusable, the alternate space converts.
class CICCBasedColorSpace final : public CColorSpace, public DOC::IICCBasedColorSpace {
 public:
  CICCBasedColorSpace(CColorSpaceStore& store, const CObjectPtr& array);

  // True for an ICCBased array whose profile is neither a stream nor a dictionary, as one that leads to no object
  // (ISO 32000-1, 8.6.5.5). Readers cannot make it: they go on in the space selected before it, draw no image or
  // shading in it, and pass over it as a default colour space.
  static bool LacksProfile(const CObjectPtr& space);

  DOC::TColorSpaceFamily GetFamily() const override { return DOC::TColorSpaceFamily::eICCBased; }
  int GetComponentCount() const override { return m_components; }
  std::string_view GetComponentName(int index) const override;
  std::span<const double> GetRange() const override;
  const DOC::CColorProfile* GetProfile() const override;
  ZEB::CStreamPtr GetProfileStream() const override;
  PDF::CColorSpace* GetAlternateColorSpace() const override { return m_alternate; }
  std::optional<DOC::CColor> ColorFrom8Bit(std::span<const uint8_t> pixel) const override;
  // The device space of the stream's N when the space has another number of components, else null.
  CColorSpace* GetDeclaredDeviceSpace() const;

 private:
  void ReadAlternate(const CObjectPtr& stream);
  bool AdoptProfile(std::unique_ptr<DOC::CColorProfile> profile);
  DOC::TColorFormat ChoosePixelFormat(const DOC::CColorProfile& profile) const;

  bool OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                        DOC::TColorFormat format) const override;
  std::optional<DOC::CColor> OnConvertColor(const DOC::CColor& color, DOC::TColorFormat format) const override;
  const DOC::CColorTransform* FindTransform(DOC::TColorFormat format) const override;

  int m_components;
  PDF::CColorSpace* m_alternate = nullptr;
};

// That of an ICC-based space; null for a space of another family or none.
CColorSpace* GetDeclaredDeviceSpace(const CColorSpace* space);
// That of the space whose colours a paint in this space takes: the space itself, or the one under a Pattern space.
CColorSpace* GetDeclaredPaintDeviceSpace(const CColorSpace* space);

}  // namespace PDF
