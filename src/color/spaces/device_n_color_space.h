// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/map.h"
#include "color/spaces/sample_table.h"
#include "color/spaces/separation_color_space.h"

namespace PDF {

// Whether the attributes of a DeviceN array have the subtype NChannel.
bool IsNChannel(const CObjectPtr& deviceNArray);

// 0 to 3 for Cyan, Magenta, Yellow and Black.
std::optional<int> GetCMYKColorantIndex(std::string_view name);

using TColorantMap = ZEB::CObjectMap<std::string, CSeparationColorSpace>;

// Hands out the Separation spaces of a colorant map, which must outlive it.
class CSpotColorantExtractor final : public DOC::ISpotColorantExtractor {
 public:
  explicit CSpotColorantExtractor(const TColorantMap& colorants) : m_colorants(colorants), m_next(colorants.begin()) {}

  bool IsValid() const override { return true; }
  void Reset() override { m_next = m_colorants.begin(); }
  ZEB::CObjectPtr<DOC::ISeparationColorSpace> Next() override;

 private:
  const TColorantMap& m_colorants;
  TColorantMap::const_iterator m_next;
};

// [/DeviceN names alternate tintTransform attributes]: what its two subtypes have in common.
class CMultiColorantColorSpace : public CTintColorSpace, public DOC::INChannelColorSpace {
 public:
  DOC::TColorSpaceFamily GetFamily() const override { return DOC::TColorSpaceFamily::eDeviceN; }

  ZEB::CObjectPtr<DOC::ISpotColorantExtractor> CreateSpotColorantExtractor() const override;
  void AddColorant(DOC::ISeparationColorSpace& colorant) override;

 protected:
  // Reads the names and the alternate space.
  CMultiColorantColorSpace(CColorSpaceStore& store, const CObjectPtr& array);

  CObjectPtr GetAttributes() const { return GetObject()[4]; }
  void ReadColorants();

  bool OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                        DOC::TColorFormat format) const override = 0;

 private:
  TColorantMap m_colorants;
};

class CDeviceNColorSpace final : public CMultiColorantColorSpace {
 public:
  CDeviceNColorSpace(CColorSpaceStore& store, const CObjectPtr& array);

 private:
  bool OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                        DOC::TColorFormat format) const override;
};

// Ignores the tint transform, and mixes what the colour spaces of its single colorants give.
class CNChannelColorSpace final : public CMultiColorantColorSpace {
 public:
  CNChannelColorSpace(CColorSpaceStore& store, const CObjectPtr& array);

  DOC::CColorSpace* GetProcessColorSpace() const override { return m_processSpace; }
  std::string_view GetProcessComponentName(int index) const override;

  // The Separation array for one component of a process colour space. Its tint transform is a new object of the file.
  CObjectPtr BuildProcessSeparation(std::string_view name, int component, const CObjectPtr& processSpace) const;

 private:
  enum class TBlankTints { eMix, eSkip };

  // A component that has a colour space of its own.
  struct CInk {
    int component;
    PDF::CColorSpace* space;
    mutable DOC::CSampleTables tables;  // That of eNone is to the space's base.
  };

  bool HasCMYKAlternate() const;
  void ReadInks();
  CObjectPtr FindProcessInk(std::string_view name);
  CObjectPtr FindSpotInk(std::string_view name);
  bool FillTables(DOC::TColorFormat format) const;

  bool MixCMYK(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count, TBlankTints blankTints) const;
  bool MixXYZ(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const;
  bool MixAdditively(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const;

  bool OnSamplesToBase(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const override;
  bool OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                        DOC::TColorFormat format) const override;
  std::optional<DOC::CColor> OnConvertColor(const DOC::CColor& color, DOC::TColorFormat format) const override;

  std::vector<CInk> m_inks;
  PDF::CColorSpace* m_processSpace = nullptr;
  // Whether some colorant is not simply a component of a CMYK alternate space.
  bool m_needsMixing = false;
};

}  // namespace PDF
