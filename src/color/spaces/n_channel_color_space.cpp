// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <array>
#include <cstring>

#include "color/spaces/color_space_store.h"
#include "color/spaces/device_n_color_space.h"
#include "color/spaces/sample_range.h"
#include "pdf/objects/file.h"

namespace PDF {
namespace {

using DOC::TColorFormat;
using DOC::TColorSpaceFamily;

// Converts colours of several colorants by working out each ink alone and then combining the
// results. The constructor looks for a one-component space for each colorant, and the search also
// decides through m_needsMixing whether base samples can simply be added. Sample conversions first
// fill a table per ink and format, then combine its entries pixel by pixel, as a product of light
// in CMYK or XYZ or as a sum. Const methods write to the tables and to m_intermediateSamples, so
// two threads must not convert through one object at the same time.
constexpr size_t kInkCount = 4;
// Bounds the array of sums in MixAdditively; FillTables refuses inks whose base has more channels.
constexpr size_t kMaxAdditiveChannels = 4;
// Fixed point: 0x8000 is 1.0, so the largest 16-bit value is just under 2.
constexpr uint32_t kXYZOne = 0x8000;
constexpr uint32_t kXYZMax = 0xFFFF;

// Turns pixels of TColorFormat::eLab into samples of a space with those ranges.
void ScaleChromaToRanges(std::span<uint8_t> pixels, std::span<const double> ranges) {
  // Byte 128 stands for 0 here. In a space whose range is -100 to 100, that value becomes 127.5,
  // cut to 127.
  constexpr DOC::CSampleRange kLabChroma = {-128, 127};
  // Component 0, the lightness, keeps its byte.
  for (const size_t component : {1, 2}) {
    const DOC::CSampleRange range = DOC::CSampleRange::At(ranges, component);
    for (size_t i = component; i < pixels.size(); i += 3) pixels[i] = range.ToSample(kLabChroma.ToValue(pixels[i]));
  }
}

}  // namespace

CNChannelColorSpace::CNChannelColorSpace(CColorSpaceStore& store, const CObjectPtr& array)
    : DOC::CColorSpace(store.GetCMS()), CMultiColorantColorSpace(store, array) {
  if (GetComponentCount() <= DOC::kMaxComponents) ReadInks();
  m_processSpace = store.Create(GetAttributes()["Process"]["ColorSpace"]);
  ReadColorants();
}

bool CNChannelColorSpace::HasCMYKAlternate() const {
  const auto isCMYK = [](const PDF::CColorSpace* space) {
    return space && space->GetFamily() == TColorSpaceFamily::eDeviceCMYK;
  };
  // An alternate that has DeviceCMYK as its own alternate counts as well.
  return m_alternate && (isCMYK(m_alternate) || isCMYK(m_alternate->GetAlternateColorSpace()));
}

void CNChannelColorSpace::ReadInks() {
  std::vector<PDF::CColorSpace*> spaces(m_colorantNames.size());
  // The Process dictionary is asked first, so it wins for a colorant that both describe. The
  // second pass only fills the places still empty.
  for (const auto find : {&CNChannelColorSpace::FindProcessInk, &CNChannelColorSpace::FindSpotInk}) {
    for (size_t i = 0; i < spaces.size(); ++i) {
      if (!spaces[i]) spaces[i] = CreatePart((this->*find)(m_colorantNames[i]));
    }
  }
  for (int i = 0; i < std::ssize(spaces); ++i) {
    // Colorants without a space are left out, so each ink keeps its position in the pixel. If only
    // the first and third have one, m_inks holds components 0 and 2, and the second tint has no
    // effect.
    if (spaces[i]) m_inks.push_back({i, spaces[i]});
  }
}

// The colour space that the Process dictionary gives a colorant, if any.
CObjectPtr CNChannelColorSpace::FindProcessInk(std::string_view name) {
  const CObjectPtr process = GetAttributes()["Process"];
  if (!process.IsDictionary()) return {};
  // Without a ColorSpace entry, the alternate of the DeviceN array serves as the process space.
  const CObjectPtr processSpace = process["ColorSpace"] ? process["ColorSpace"] : GetObject()[2];
  // A CMYK colorant over a CMYK alternate is placed by its name, whatever the order of Components,
  // and does not set m_needsMixing.
  if (const std::optional<int> index = GetCMYKColorantIndex(name); index && HasCMYKAlternate()) {
    return BuildProcessSeparation(name, *index, processSpace);
  }
  int index = 0;
  // Elsewhere the position in Components selects the component of the process space.
  for (const CObjectPtr& component : process["Components"].Elements()) {
    if (component.EqualsName(name)) {
      m_needsMixing = true;
      return BuildProcessSeparation(name, index, processSpace);
    }
    ++index;
  }
  return {};
}

// The colour space that the Colorants dictionary gives a colorant, if any.
CObjectPtr CNChannelColorSpace::FindSpotInk(std::string_view name) {
  const CObjectPtr entry = GetAttributes()["Colorants"][name];
  // An entry equal to this space would make the space an ink of itself.
  if (!entry || entry == GetObject()) return {};
  if (const std::optional<int> index = GetCMYKColorantIndex(name)) {
    // The entry only shows that the colorant is present; its space is built anew from the CMYK
    // component.
    return BuildProcessSeparation(name, *index, HasCMYKAlternate() ? GetObject()[2] : MakeName("DeviceCMYK"));
  }
  m_needsMixing = true;
  return entry;
}

CObjectPtr CNChannelColorSpace::BuildProcessSeparation(std::string_view name, int component,
                                                       const CObjectPtr& processSpace) const {
  const PDF::CColorSpace* space = GetStore().Create(processSpace);
  const int count = space ? std::min(space->GetComponentCount(), DOC::kMaxComponents) : 0;
  // Four components are blank at 0, as inks are; other counts are blank at 1, as light is. For
  // component 2, the tint runs from 0,0,0,0 to 0,0,1,0 with four components, and from 1,1,1 to
  // 0,0,1 with three.
  const std::vector<double> blank(count, count == kInkCount ? 0 : 1);
  std::vector<double> solid(count, 0);
  if (component >= 0 && component < count) solid[component] = 1;

  // With N at 1 the function is a straight line from C0 to C1.
  CObjectPtr tint = MakeDictionary({{"Type", MakeName("Function")},
                                    {"FunctionType", MakeInteger(2)},
                                    {"Domain", MakeRealArray(std::array{0.0, 1.0})},
                                    {"C0", MakeRealArray(blank)},
                                    {"C1", MakeRealArray(solid)},
                                    {"N", MakeInteger(1)}});
  if (CFile* file = GetStore().GetFile()) {
    // The direct dictionary stays in use if no indirect object results.
    if (CObjectPtr reference = file->CreateIndirectObject(tint)) tint = std::move(reference);
  }
  return MakeArray({MakeName("Separation"), MakeName(name), processSpace, tint});
}

std::string_view CNChannelColorSpace::GetProcessComponentName(int index) const {
  return GetAttributes()["Process"]["Components"][index].GetName();
}

bool CNChannelColorSpace::FillTables(TColorFormat format) const {
  return std::ranges::all_of(m_inks, [format](const CInk& ink) {
    // eNone is the key of the tables that hold samples of the ink's base instead of a converted
    // format.
    const bool toBase = format == TColorFormat::eNone;
    const size_t entrySize = toBase ? ink.space->GetBaseComponentCount() : GetPixelSize(format);
    // Size 0 must be refused before Fill, which takes it to mean that the table has not been
    // tried.
    if (entrySize == 0 || (toBase && entrySize > kMaxAdditiveChannels)) return false;
    return ink.tables[format].Fill(entrySize, [&](auto tints, auto results, size_t count) {
      return toBase ? ink.space->SamplesToBase(tints, results, count)
                    : ink.space->ConvertSamples(tints, results, count, format);
    });
  });
}

// Each ink lets a share of the light through that the others have left.
bool CNChannelColorSpace::MixCMYK(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                                  TBlankTints blankTints) const {
  if (!FillTables(TColorFormat::eCMYK)) return false;
  for (size_t pixel = 0; pixel < count; ++pixel) {
    std::array<int, kInkCount> light = {255, 255, 255, 255};
    for (const CInk& ink : m_inks) {
      const uint8_t tint = input[pixel * m_colorantNames.size() + ink.component];
      // With eMix, the table entry for tint 0 is applied too, so an ink that is not blank at 0
      // still counts.
      if (tint == 0 && blankTints == TBlankTints::eSkip) continue;
      const std::span<const uint8_t> cmyk = ink.tables[TColorFormat::eCMYK][tint];
      // Two inks that each give cyan 128 let 127 through, then 127 * 127 / 255 = 63, and the
      // output is 192.
      for (size_t i = 0; i < kInkCount; ++i) light[i] = (255 - cmyk[i]) * light[i] / 255;
    }
    for (size_t i = 0; i < kInkCount; ++i) output[pixel * kInkCount + i] = static_cast<uint8_t>(255 - light[i]);
  }
  return true;
}

// Writes pixels of TColorFormat::eXYZ.
bool CNChannelColorSpace::MixXYZ(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const {
  if (!FillTables(TColorFormat::eXYZ)) return false;
  for (size_t pixel = 0; pixel < count; ++pixel) {
    uint16_t mixed[3] = {kXYZOne, kXYZOne, kXYZOne};
    for (const CInk& ink : m_inks) {
      const uint8_t tint = input[pixel * m_colorantNames.size() + ink.component];
      // A pixel without any ink thus keeps 0x8000 in all three values.
      if (tint == 0) continue;
      uint16_t xyz[3];
      // Copied because the table holds bytes, which need not be aligned for 16-bit reads.
      std::memcpy(xyz, ink.tables[TColorFormat::eXYZ][tint].data(), sizeof xyz);
      // The product of two 16-bit values fits in 32 bits, but the quotient can exceed 16 bits and
      // is capped. Two factors of 0x4000 give 0x2000.
      for (size_t i = 0; i < 3; ++i) mixed[i] = std::min(uint32_t{mixed[i]} * xyz[i] / kXYZOne, kXYZMax);
    }
    std::memcpy(&output[pixel * sizeof mixed], mixed, sizeof mixed);
  }
  return true;
}

bool CNChannelColorSpace::MixAdditively(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count) const {
  const size_t channels = GetBaseComponentCount();
  if (channels > kMaxAdditiveChannels || !FillTables(TColorFormat::eNone)) return false;
  for (size_t pixel = 0; pixel < count; ++pixel) {
    std::array<int, kMaxAdditiveChannels> sums{};
    for (const CInk& ink : m_inks) {
      const auto base = ink.tables[TColorFormat::eNone][input[pixel * m_colorantNames.size() + ink.component]];
      for (size_t i = 0; i < base.size(); ++i) sums[i] += base[i];
    }
    // Overlapping inks are capped: 200 and 100 give 255.
    for (size_t i = 0; i < channels; ++i) output[pixel * channels + i] = static_cast<uint8_t>(std::min(sums[i], 255));
  }
  return true;
}

bool CNChannelColorSpace::OnSamplesToBase(std::span<const uint8_t> input, std::span<uint8_t> output,
                                          size_t count) const {
  // The inks are then CMYK colorants with a channel each: over a CMYK base, cyan 100 and magenta
  // 50 add up to 100, 50, 0, 0.
  if (!m_needsMixing) return MixAdditively(input, output, count);
  if (HasCMYKAlternate() && GetBaseComponentCount() == kInkCount) {
    return MixCMYK(input, output, count, TBlankTints::eSkip);
  }

  DOC::CCMS& cms = GetCMS();
  const DOC::CColorTransform* fromXYZ = cms.GetSharedTransform(cms.GetXYZProfile(), m_alternate->GetProfile(),
                                                               TColorFormat::eXYZ, TColorFormat::eProfile);
  // Without a transform to the alternate's profile, a plain sum takes the place of the mix.
  if (!fromXYZ) return MixAdditively(input, output, count);
  m_intermediateSamples.resize(count * GetPixelSize(TColorFormat::eXYZ));
  if (!MixXYZ(input, m_intermediateSamples, count) || !fromXYZ->Transform(m_intermediateSamples, output, count)) {
    return false;
  }
  // The transform writes chroma for -128 to 127, while the alternate reads the bytes by its own
  // ranges.
  if (m_alternate->HasLabRanges()) ScaleChromaToRanges(output, m_alternate->GetRange());
  return true;
}

bool CNChannelColorSpace::OnConvertSamples(std::span<const uint8_t> input, std::span<uint8_t> output, size_t count,
                                           TColorFormat format) const {
  if (format == TColorFormat::eXYZ) return false;
  m_intermediateSamples.resize(count * kInkCount);
  // Always mixes in CMYK, whatever the alternate is, and lets DeviceCMYK make the target format.
  return MixCMYK(input, m_intermediateSamples, count, TBlankTints::eMix) &&
         GetStore()
             .GetDeviceColorSpace(TColorSpaceFamily::eDeviceCMYK)
             ->ConvertSamples(m_intermediateSamples, output, count, format);
}

std::optional<DOC::CColor> CNChannelColorSpace::OnConvertColor(const DOC::CColor& color, TColorFormat format) const {
  // The same product as in MixCMYK, with fractions and with blank inks included: two inks of 0.5
  // leave 0.25 of the light, so the result is 0.75.
  DOC::CColor mixed = {1, 1, 1, 1};
  for (const CInk& ink : m_inks) {
    const std::optional<DOC::CColor> cmyk = ink.space->ColorToCMYK({color[ink.component]});
    if (!cmyk) return std::nullopt;
    for (size_t i = 0; i < kInkCount; ++i) mixed[i] *= 1 - (*cmyk)[i];
  }
  for (double& light : mixed.GetComponents()) light = 1 - light;
  return GetStore().GetDeviceColorSpace(TColorSpaceFamily::eDeviceCMYK)->ConvertColor(mixed, format);
}

}  // namespace PDF
