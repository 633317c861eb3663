// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

#include "color/spaces/color_space.h"
#include "color/spaces/family_interfaces.h"
#include "color/spaces/sample_table.h"

namespace PDF {

// [/Indexed base hival lookup]. The palette always has HiVal + 1 entries, and an index outside it takes the nearest.
class CIndexedColorSpace final : public CColorSpace, public DOC::IIndexedColorSpace {
 public:
  CIndexedColorSpace(CColorSpaceStore& store, const CObjectPtr& array);

  // True for an Indexed array whose lookup is neither a string nor a stream, as one that it lacks (ISO 32000-1,
  // 8.6.6.3: the lookup is required). Readers cannot make it: they go on in the space selected before it and draw no
  // image in it.
  static bool LacksLookup(const CObjectPtr& space);

  DOC::TColorSpaceFamily GetFamily() const override { return DOC::TColorSpaceFamily::eIndexed; }
  int GetComponentCount() const override { return 1; }
  int GetBaseComponentCount() const override { return m_entrySize; }
  // A palette of two entries counts as gray, whatever they are.
  bool IsGray() const override;
  bool IsColor() const override;
  std::span<const double> GetRange() const override;
  std::span<const uint8_t> GetLookup() const override { return m_lookup; }
  PDF::CColorSpace* GetBaseColorSpace() const override { return m_base; }

  int GetHiVal() const { return m_hiVal; }
  // Samples of the base.
  std::span<const uint8_t> GetEntry(int index) const;
  // Whether each entry has the same value in all components.
  bool HasUniformEntries() const;

 private:
  void ReadLookup(const CObjectPtr& lookup);
  bool HasRGBBase() const { return m_base->GetFamily() == DOC::TColorSpaceFamily::eDeviceRGB; }

  bool OnSamplesToBase(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const override;
  bool OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                        DOC::TColorFormat format) const override;
  std::optional<DOC::CColor> OnConvertColor(const DOC::CColor& color, DOC::TColorFormat format) const override;

  PDF::CColorSpace* m_base;
  int m_hiVal;
  int m_entrySize = 0;  // 0 without a base that can be converted.
  std::vector<uint8_t> m_lookup;
  mutable DOC::CSampleTables m_converted;
};

}  // namespace PDF
