// SPDX-License-Identifier: Apache-2.0
#include "render/ren/color_transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include "base/trace.h"
#include "color/cms/cms.h"
#include "color/spaces/basic_color_space.h"

namespace REN {

using DOC::TColorSpaceFamily;

// Converts rows of 8-bit colour samples from one colour space into pixels of another. The
// constructor settles on a mode through Build: a 256-entry table for Indexed and Separation
// sources, a two-stage path for DeviceN, and an ICC transform or the fixed formulas for others.
// Convert then dispatches on that mode. Target pixels start with two leading bytes, and CMYK
// pixels hold 255 minus the ink, whereas raw CMYK samples hold the ink itself. The row buffers are
// members reused between calls, so one transform must not run two conversions at once.
// CColorTransformCache keeps one transform per pair of spaces and sizes.
enum class CColorTransform::TMode : uint16_t {
  eCopy = 0,
  eGrayToGray = 0x11,
  eGrayToRGB = 0x13,
  eGrayToCMYK = 0x14,
  eRGBToGray = 0x31,
  eRGBToRGB = 0x33,
  eRGBToCMYK = 0x34,
  eCMYKToGray = 0x41,
  eCMYKToRGB = 0x43,
  eCMYKToCMYK = 0x44,
  eTable = 0xA0,  // + the target's component count.
  eTwoStage = 238,
  eProfile = 255,
};

namespace {

constexpr int kCMYK = 4;
// Bytes ahead of the colour in a pixel: taken over from a pixel source, or both set to the `alpha`
// argument for raw samples.
constexpr size_t kLeadingBytes = 2;
// Alternate spaces of alternate spaces: how far the search for a usable profile goes.
constexpr int kMaxProfileSteps = 8;
// Beyond this many distinct DeviceN samples the tint function converts without remembering.
constexpr size_t kMaxTintMemo = size_t{1} << 20;

// Truncating division by 255, exact for products of two bytes: 255 * 127 = 32385 gives (32385 + 1
// + 126) >> 8 = 127.
constexpr uint32_t Div255(uint32_t v) { return (v + 1 + (v >> 8)) >> 8; }
// The weights add up to 1023 and the 512 rounds to nearest, so white still reaches 255: (255 *
// 1023 + 512) >> 10.
constexpr uint8_t Luminance(uint32_t r, uint32_t g, uint32_t b) { return (306 * r + 601 * g + 116 * b + 512) >> 10; }

void TraceUnimplemented() { ZEB::TraceDebug("ColorTransform", "Unimplemented conversion"); }

// The device family that a space stands for: an ICCBased space with a default profile counts as that device.
int DeviceFamilyOf(const DOC::CColorSpace& space) {
  const TColorSpaceFamily family = space.GetFamily();
  if (family != TColorSpaceFamily::eICCBased) return static_cast<int>(family);
  const DOC::CColorProfile* profile = space.GetProfile();
  const DOC::CCMS& cms = space.GetCMS();
  if (!profile) return static_cast<int>(family);
  // A match lets BuildProfileOrDevice take the fixed formulas instead of creating an ICC
  // transform.
  if (profile->IsEqual(cms.GetDefaultGrayProfile())) return static_cast<int>(TColorSpaceFamily::eDeviceGray);
  if (profile->IsEqual(cms.GetDefaultRGBProfile())) return static_cast<int>(TColorSpaceFamily::eDeviceRGB);
  if (profile->IsEqual(cms.GetDefaultCMYKProfile())) return static_cast<int>(TColorSpaceFamily::eDeviceCMYK);
  return static_cast<int>(family);
}

// Relies on the device families standing before eCalGray in the enumeration.
bool IsDevice(int family) { return family < static_cast<int>(TColorSpaceFamily::eCalGray); }

// The format that the space's own conversion writes for a target of that many components.
std::optional<DOC::TColorFormat> DeviceFormatOf(int components) {
  switch (components) {
    case 1:
      return DOC::TColorFormat::eGray;
    case 3:
      return DOC::TColorFormat::eRGB;
    case kCMYK:
      return DOC::TColorFormat::eCMYK;
    default:
      return std::nullopt;
  }
}

bool CountsAsCMYK(const DOC::CColorSpace& space) {
  if (space.GetFamily() == TColorSpaceFamily::eDeviceCMYK) return true;
  const DOC::CColorSpace* alternate = space.GetAlternate();
  return space.GetFamily() == TColorSpaceFamily::eICCBased && alternate &&
         alternate->GetFamily() == TColorSpaceFamily::eDeviceCMYK;
}

// The process colorants of a DeviceN space as indices into its components, when it names nothing else and no colorant
// twice (ISO 32000-1, 8.6.6.5).
std::optional<std::array<int, 4>> FindProcessColorants(const DOC::CColorSpace& space) {
  constexpr std::string_view kInks[] = {"Cyan", "Magenta", "Yellow", "Black"};
  std::array<int, 4> indices = {CMapFunction::kNone, CMapFunction::kNone, CMapFunction::kNone, CMapFunction::kNone};
  for (int i = 0; i < space.GetComponentCount(); ++i) {
    const std::string_view name = space.GetComponentName(i);
    if (name == "None") continue;
    if (name == "All") {
      // All stands for every ink, so it is accepted only while no slot is taken; once it fills
      // them, a later ink name is refused as a duplicate.
      if (!std::ranges::all_of(indices, [](int index) { return index == CMapFunction::kNone; })) return std::nullopt;
      indices.fill(i);
      continue;
    }
    const auto ink = std::ranges::find(kInks, name);
    if (ink == std::end(kInks)) return std::nullopt;
    int& index = indices[ink - std::begin(kInks)];
    if (index != CMapFunction::kNone) return std::nullopt;
    index = i;
  }
  return indices;
}

}  // namespace

CMapFunction::CMapFunction(int sourceComponents, const int (&indices)[4]) : m_sourceComponents(sourceComponents) {
  std::ranges::copy(indices, m_indices);
}

// An ink that no component names gets 0. For the names Black and Cyan the indices are {1, kNone,
// kNone, 0}, and the sample (200, 50) becomes (50, 0, 0, 200). `target` needs four bytes for each
// sample.
void CMapFunction::MapSamples(const uint8_t* source, uint8_t* target, size_t count) {
  for (size_t i = 0; i < count; ++i, source += m_sourceComponents, target += kCMYK) {
    for (int ink = 0; ink < kCMYK; ++ink) target[ink] = m_indices[ink] == kNone ? 0 : source[m_indices[ink]];
  }
}

void CMapFunction::MapColor(std::span<const double> source, std::span<double, 4> target) const {
  for (int ink = 0; ink < kCMYK; ++ink) {
    const int index = m_indices[ink];
    target[ink] = index == kNone || static_cast<size_t>(index) >= source.size() ? 0.0 : source[index];
  }
}

// The outputs are capped because MapSamples packs one byte of each into a 64-bit memo value.
CTintFunction::CTintFunction(const DOC::CColorSpace& space)
    : m_space(space),
      m_sourceComponents(space.GetComponentCount()),
      m_outputComponents(std::min(space.GetBaseComponentCount(), kMaxOutputs)) {}

void CTintFunction::MapSamples(const uint8_t* source, uint8_t* target, size_t count) {
  const size_t outputs = m_outputComponents;
  for (size_t i = 0; i < count; ++i, source += m_sourceComponents, target += outputs) {
    const std::string_view key(reinterpret_cast<const char*>(source), m_sourceComponents);
    uint64_t packed = 0;
    if (const auto hit = m_memo.find(key); hit != m_memo.end()) {
      packed = hit->second;
    } else {
      std::array<uint8_t, DOC::kMaxComponents> converted{};
      m_space.SamplesToBase({source, static_cast<size_t>(m_sourceComponents)}, converted, 1);
      // The first output ends in the highest byte, so the unpacking below runs from the last: (10,
      // 20, 30) is packed as 0x0A141E and gives back 0x1E first.
      for (size_t k = 0; k < outputs; ++k) packed = packed << 8 | converted[k];
      // A full memo evicts nothing; further new samples are converted each time they occur.
      if (m_memo.size() < kMaxTintMemo) m_memo.emplace(key, packed);
    }
    for (size_t k = outputs; k-- > 0; packed >>= 8) target[k] = static_cast<uint8_t>(packed);
  }
}

CColorTransform::CColorTransform(const DOC::CColorSpace& source, const DOC::CColorSpace& target, size_t sourceSize,
                                 size_t targetSize)
    : m_sourceSize(sourceSize),
      m_targetSize(targetSize),
      m_sourceComponents(source.GetComponentCount()),
      m_targetComponents(target.GetComponentCount()),
      m_mode(TMode::eCopy),
      m_source(&source),
      m_target(&target) {
  // A target size other than the component count plus the two leading bytes is only traced; the
  // transform is built all the same.
  if (m_targetSize != static_cast<size_t>(m_targetComponents) + kLeadingBytes) {
    ZEB::TraceDebug("Transform", "n1 = %d, n2 = %d, s1 = %d, s2 = %d", m_sourceComponents, m_targetComponents,
                    m_sourceSize, m_targetSize);
  }
  // m_ranges stays empty when each pair is 0 to 1, which ConvertColor takes as its default.
  const std::span<const double> ranges = source.GetRange();
  for (size_t i = 0; i + 1 < ranges.size(); i += 2) {
    if (ranges[i] != 0.0 || ranges[i + 1] != 1.0) {
      m_ranges.assign(ranges.begin(), ranges.end());
      break;
    }
  }
  Build(source, target);
}

CColorTransform::~CColorTransform() = default;

void CColorTransform::Build(const DOC::CColorSpace& source, const DOC::CColorSpace& target) {
  switch (source.GetFamily()) {
    case TColorSpaceFamily::eIndexed:
    case TColorSpaceFamily::eSeparation:
      BuildTable(source, target);
      return;
    case TColorSpaceFamily::eDeviceN:
      BuildTwoStage(source, target);
      return;
    default:
      BuildProfileOrDevice(source, target);
  }
}

// Device spaces convert by the fixed formulas; spaces with other profiles through an ICC transform, falling back to
// the alternate spaces while no transform can be made.
void CColorTransform::BuildProfileOrDevice(const DOC::CColorSpace& source, const DOC::CColorSpace& target) {
  const DOC::CColorSpace* from = &source;
  const DOC::CColorSpace* to = &target;
  for (int step = 0;; ++step) {
    const int f1 = DeviceFamilyOf(*from);
    const int f2 = DeviceFamilyOf(*to);
    const DOC::CColorProfile* p1 = from->GetProfile();
    const DOC::CColorProfile* p2 = to->GetProfile();
    // Two device families, or the same profile on both sides, need no ICC transform; the code
    // after the loop picks a copy or a formula.
    if ((IsDevice(f1) && IsDevice(f2)) || (p1 && p1->IsEqual(p2))) break;
    // Lab samples have ranges of their own, which only the space's own conversion reads.
    if (from->GetFamily() == TColorSpaceFamily::eLab && IsDevice(f2) && DeviceFormatOf(m_targetComponents)) {
      m_mode = TMode::eTwoStage;
      return;
    }
    if (p1 && p2) {
      m_ownedProfileTransform =
          source.GetCMS().CreateTransform(p1, p2, DOC::TColorFormat::eProfile, DOC::TColorFormat::eProfile);
      // Getting no transform is not final: the step falls through to the alternates and tries
      // again with the next pair.
      if (m_ownedProfileTransform) {
        m_profileTransform = m_ownedProfileTransform.get();
        m_mode = TMode::eProfile;
        return;
      }
    }
    if (step == kMaxProfileSteps) break;
    // The source walks down its alternates first; the target moves only when the source has none
    // left.
    if (const DOC::CColorSpace* alternate = from->GetAlternate()) {
      from = alternate;
    } else if (const DOC::CColorSpace* targetAlternate = to->GetAlternate()) {
      to = targetAlternate;
    } else {
      // Neither space can be replaced: the source converts itself into the target's device format.
      m_mode = TMode::eTwoStage;
      return;
    }
  }
  // With the same layout on both sides whole pixels are copied, leading bytes included.
  if (m_sourceSize == m_targetSize && m_sourceComponents == m_targetComponents) {
    m_mode = TMode::eCopy;
    return;
  }
  // The source count is the high digit and the target count the low one: 3 to 4 gives 0x34,
  // eRGBToCMYK. The counts are those of the original spaces, not of the alternates reached above.
  // A pair for which ConvertDevice has no case is traced there and converts nothing.
  m_mode = static_cast<TMode>(m_sourceComponents * 16 + m_targetComponents);
  // Held without ownership, unlike m_ownedProfileTransform; ConvertDevice checks for null.
  if (m_mode == TMode::eRGBToCMYK) m_profileTransform = source.GetCMS().GetRGBToCMYKTransform();
  if (m_mode == TMode::eCMYKToRGB) m_profileTransform = source.GetCMS().GetCMYKToRGBTransform2();
}

// Indexed and Separation sources have one component: all 256 values are converted once into a table.
void CColorTransform::BuildTable(const DOC::CColorSpace& source, const DOC::CColorSpace& target) {
  const DOC::CColorSpace* base =
      source.GetFamily() == TColorSpaceFamily::eIndexed ? source.GetBase() : source.GetAlternate();
  if (!base) {
    m_mode = TMode::eTwoStage;
    return;
  }
  const size_t baseComponents = std::max(base->GetComponentCount(), 0);
  // The base samples come without leading bytes, so the source size is just the component count.
  // The base picks a mode of its own.
  CColorTransform baseTransform(*base, target, baseComponents, m_targetSize);
  std::vector<uint8_t> baseSample(std::max<size_t>(baseComponents, source.GetBaseComponentCount()));
  std::vector<uint8_t> pixel(m_targetSize);
  const size_t entry = m_targetComponents;
  m_table.assign(256 * entry, 0);
  for (int value = 0; value < 256; ++value) {
    const uint8_t sample = static_cast<uint8_t>(value);
    // A value that the space cannot convert keeps the zeros of its entry.
    if (!source.SamplesToBase({&sample, 1}, baseSample, 1)) continue;
    baseTransform.Convert(baseSample.data(), pixel.data(), 1, 255);
    // Entries are finished colour bytes without the leading two, CMYK already complemented. With
    // three target components, value 7 fills bytes 21 to 23.
    std::copy_n(pixel.begin() + kLeadingBytes, std::min(entry, pixel.size() - kLeadingBytes), &m_table[value * entry]);
  }
  m_mode = static_cast<TMode>(static_cast<int>(TMode::eTable) + m_targetComponents);
}

void CColorTransform::BuildTwoStage(const DOC::CColorSpace& source, const DOC::CColorSpace& target) {
  // Set first, so that each early return leaves m_nested empty and Convert then goes to
  // ConvertBySpace.
  m_mode = TMode::eTwoStage;
  const DOC::CColorSpace* alternate = source.GetAlternate();
  if (!alternate) return;
  std::optional<std::array<int, 4>> inks;
  // Only with a CMYK alternate can the components serve as ink amounts, which lets CMapFunction
  // reorder them without running the tint transform.
  if (CountsAsCMYK(*alternate)) inks = FindProcessColorants(source);
  // The nested transform has to begin at a device space, so an ICCBased alternate is replaced by
  // its own alternate.
  const DOC::CColorSpace* base =
      alternate->GetFamily() == TColorSpaceFamily::eICCBased ? alternate->GetAlternate() : alternate;
  if (!base || !DOC::IsDeviceFamily(base->GetFamily())) return;
  if (inks) {
    const int indices[4] = {(*inks)[0], (*inks)[1], (*inks)[2], (*inks)[3]};
    m_function = std::make_unique<CMapFunction>(m_sourceComponents, indices);
  } else if (source.GetBaseComponentCount() <= CTintFunction::kMaxOutputs) {
    m_function = std::make_unique<CTintFunction>(source);
  }
  // m_function may still be empty here, when the base has more than kMaxOutputs components;
  // ConvertTwoStage then asks the source space for the base samples.
  m_nested = std::make_unique<CColorTransform>(*base, target, base->GetComponentCount(), m_targetSize);
}

void CColorTransform::Convert(const uint8_t* source, uint8_t* target, size_t count, uint8_t alpha) {
  if (count == 0) return;
  switch (m_mode) {
    case TMode::eProfile:
      ConvertThroughProfile(source, target, count, alpha);
      return;
    case TMode::eTwoStage:
      if (m_nested) {
        ConvertTwoStage(source, target, count, alpha);
      } else {
        ConvertBySpace(source, target, count, alpha);
      }
      return;
    default:
      break;
  }
  // The low digit of a table mode is the target's component count, so only the high digit is
  // compared.
  if ((static_cast<int>(m_mode) & 0xF0) == static_cast<int>(TMode::eTable)) {
    ConvertThroughTable(source, target, count, alpha);
    return;
  }
  ConvertDevice(source, target, count, alpha);
}

void CColorTransform::CopyLeadingBytes(const uint8_t* source, uint8_t* target, size_t count, uint8_t alpha) const {
  const bool pixels = IsPixelSource();
  for (size_t i = 0; i < count; ++i, source += m_sourceSize, target += m_targetSize) {
    target[0] = pixels ? source[0] : alpha;
    target[1] = pixels ? source[1] : alpha;
  }
}

// The fixed formulas between the device spaces, one loop per mode.
void CColorTransform::ConvertDevice(const uint8_t* source, uint8_t* target, size_t count, uint8_t alpha) {
  const size_t ss = m_sourceSize;
  const size_t st = m_targetSize;
  const size_t offset = IsPixelSource() ? kLeadingBytes : 0;
  const uint8_t* in = source + offset;
  uint8_t* out = target + kLeadingBytes;
  switch (m_mode) {
    // The leading bytes travel with the pixel, so `alpha` plays no part and CopyLeadingBytes is
    // not needed.
    case TMode::eCopy:
      std::copy_n(source, count * st, target);
      return;
    case TMode::eGrayToGray:
    case TMode::eRGBToRGB:
      for (size_t i = 0; i < count; ++i) std::copy_n(in + i * ss, m_targetComponents, out + i * st);
      break;
    case TMode::eGrayToRGB:
      // One raw grey byte, or a pixel of two leading bytes and a grey; another size leaves the
      // target untouched.
      if (ss != 1 && ss != 3) return;
      for (size_t i = 0; i < count; ++i) std::fill_n(out + i * st, 3, in[i * ss]);
      break;
    case TMode::eGrayToCMYK:
      for (size_t i = 0; i < count; ++i) {
        uint8_t* pixel = out + i * st;
        // 255 is no ink in the complemented form. The black byte is the grey itself, since 255 -
        // (255 - grey) = grey: black 0 becomes (255, 255, 255, 0).
        std::fill_n(pixel, 3, 255);
        pixel[3] = in[i * ss];
      }
      break;
    case TMode::eRGBToGray:
      for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = in + i * ss;
        out[i * st] = Luminance(p[0], p[1], p[2]);
      }
      break;
    case TMode::eCMYKToGray:
      for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = in + i * ss;
        // Pixels hold 255 - ink already.
        const uint32_t flip = offset ? 0 : 255;
        // XOR with 255 is 255 - ink. Raw (0, 0, 0, 128) becomes (255, 255, 255, 127), and
        // luminance 255 times 127 over 255 gives grey 127.
        out[i * st] = Div255(Luminance(flip ^ p[0], flip ^ p[1], flip ^ p[2]) * (flip ^ p[3]));
      }
      break;
    case TMode::eCMYKToCMYK:
      for (size_t i = 0; i < count; ++i) {
        // Raw ink becomes the complemented form of pixels; sources laid out like the target have
        // taken eCopy.
        for (int k = 0; k < kCMYK; ++k) out[i * st + k] = 255 - in[i * ss + k];
      }
      break;
    case TMode::eRGBToCMYK:
    case TMode::eCMYKToRGB: {
      // Returning here also skips CopyLeadingBytes, so the target pixels stay wholly as they were.
      if (!m_profileTransform) {
        TraceUnimplemented();
        return;
      }
      // One call per span: gather the colour bytes, convert, and scatter them.
      const int ns = m_sourceComponents;
      const int nt = m_targetComponents;
      std::vector<uint8_t>& input = m_inputRow;
      std::vector<uint8_t>& output = m_outputRow;
      input.resize(count * ns);
      output.resize(count * nt);
      // The transform works on ink amounts, so complemented CMYK is turned back on the way in, and
      // CMYK output is complemented on the way out. RGB passes unflipped.
      const uint8_t flipIn = m_mode == TMode::eCMYKToRGB && offset ? 255 : 0;
      for (size_t i = 0; i < count; ++i) {
        for (int k = 0; k < ns; ++k) input[i * ns + k] = flipIn ^ in[i * ss + k];
      }
      m_profileTransform->Transform(input, output, count);
      const uint8_t flipOut = nt == kCMYK ? 255 : 0;
      for (size_t i = 0; i < count; ++i) {
        for (int k = 0; k < nt; ++k) out[i * st + k] = flipOut ^ output[i * nt + k];
      }
      break;
    }
    default:
      TraceUnimplemented();
      return;
  }
  CopyLeadingBytes(source, target, count, alpha);
}

void CColorTransform::ConvertThroughTable(const uint8_t* source, uint8_t* target, size_t count, uint8_t alpha) const {
  const size_t entry = m_targetComponents;
  if (entry != 1 && entry != 3 && entry != kCMYK) {
    TraceUnimplemented();
    return;
  }
  const size_t offset = IsPixelSource() ? kLeadingBytes : 0;
  for (size_t i = 0; i < count; ++i) {
    std::copy_n(&m_table[source[i * m_sourceSize + offset] * entry], entry, target + i * m_targetSize + kLeadingBytes);
  }
  CopyLeadingBytes(source, target, count, alpha);
}

void CColorTransform::ConvertThroughProfile(const uint8_t* source, uint8_t* target, size_t count, uint8_t alpha) {
  const size_t ns = m_sourceComponents;
  const size_t nt = m_targetComponents;
  const size_t offset = IsPixelSource() ? kLeadingBytes : 0;
  const uint8_t flipIn = ns == kCMYK && offset ? 255 : 0;
  const uint8_t flipOut = nt == kCMYK ? 255 : 0;
  m_inputRow.resize(count * ns);
  m_outputRow.resize(count * nt);
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < ns; ++k) m_inputRow[i * ns + k] = flipIn ^ source[i * m_sourceSize + offset + k];
  }
  // On failure nothing is written, the leading bytes included.
  if (!m_profileTransform->Transform(m_inputRow, m_outputRow, count)) return;
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < nt; ++k) target[i * m_targetSize + kLeadingBytes + k] = flipOut ^ m_outputRow[i * nt + k];
  }
  CopyLeadingBytes(source, target, count, alpha);
}

// DeviceN: the colorant function (or the space's tint transform) gives samples of the base space, which the nested
// transform carries into the target.
void CColorTransform::ConvertTwoStage(const uint8_t* source, uint8_t* target, size_t count, uint8_t alpha) {
  const size_t ns = m_sourceComponents;
  const size_t baseComponents = m_nested->GetSourceSize();
  // The space's base count and the source size of m_nested can differ, so the row has room for the
  // larger.
  m_outputRow.resize(count * std::max<size_t>(baseComponents, m_source->GetBaseComponentCount()));
  if (IsPixelSource()) {
    const uint8_t flip = m_targetComponents == kCMYK ? 255 : 0;
    m_inputRow.resize(count * ns);
    for (size_t i = 0; i < count; ++i) {
      for (size_t k = 0; k < ns; ++k) m_inputRow[i * ns + k] = flip ^ source[i * m_sourceSize + kLeadingBytes + k];
    }
    if (!m_source->SamplesToBase(m_inputRow, m_outputRow, count)) return;
  } else if (m_function) {
    // Raw samples lie ns bytes apart, which is the step that MapSamples takes; pixels took the
    // branch above, where they were gathered into m_inputRow.
    m_function->MapSamples(source, m_outputRow.data(), count);
  } else if (!m_source->SamplesToBase({source, count * ns}, m_outputRow, count)) {
    return;
  }
  m_nested->Convert(m_outputRow.data(), target, count, alpha);
  // m_nested sees raw samples and has written `alpha` into both leading bytes, so those of the
  // source pixels must be copied after it.
  if (IsPixelSource()) CopyLeadingBytes(source, target, count, alpha);
}

void CColorTransform::ConvertBySpace(const uint8_t* source, uint8_t* target, size_t count, uint8_t alpha) {
  const std::optional<DOC::TColorFormat> format = DeviceFormatOf(m_targetComponents);
  // A target of other than one, three or four components is traced and left unwritten.
  if (!format) {
    TraceUnimplemented();
    return;
  }
  const size_t ns = m_sourceComponents;
  const size_t nt = m_targetComponents;
  const size_t offset = IsPixelSource() ? kLeadingBytes : 0;
  m_inputRow.resize(count * ns);
  m_outputRow.resize(count * nt);
  for (size_t i = 0; i < count; ++i) std::copy_n(source + i * m_sourceSize + offset, ns, &m_inputRow[i * ns]);
  if (!m_source->ConvertSamples(m_inputRow, m_outputRow, count, *format)) return;
  const uint8_t flip = nt == kCMYK ? 255 : 0;
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < nt; ++k) target[i * m_targetSize + kLeadingBytes + k] = flip ^ m_outputRow[i * nt + k];
  }
  CopyLeadingBytes(source, target, count, alpha);
}

void CColorTransform::ConvertColor(std::span<const double> components, uint8_t* target) {
  // The two 255 bytes serve as the leading bytes of a pixel source; for raw samples the components
  // start at index 0 instead.
  std::array<uint8_t, DOC::kMaxComponents + kLeadingBytes> sample{255, 255};
  const size_t offset = IsPixelSource() ? kLeadingBytes : 0;
  const size_t count = std::min<size_t>(std::max(m_sourceComponents, 0), DOC::kMaxComponents);
  for (size_t i = 0; i < count; ++i) {
    const double value = i < components.size() ? components[i] : 0.0;
    double lo = 0.0;
    double hi = 1.0;
    if (2 * i + 1 < m_ranges.size()) {
      lo = m_ranges[2 * i];
      hi = m_ranges[2 * i + 1];
    }
    // Maps the component's own range to 0..1: in a range of -100 to 100, 50 becomes 0.75. A range
    // without width gives 0 instead of dividing by zero.
    sample[offset + i] = TruncateToByte(hi > lo ? (value - lo) / (hi - lo) : 0.0);
  }
  Convert(sample.data(), target, 1, 255);
}

size_t CColorTransformCache::TKeyHash::operator()(const TKey& key) const {
  size_t hash = std::hash<const void*>()(key.source);
  const auto mix = [&hash](size_t value) { hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2); };
  mix(std::hash<const void*>()(key.target));
  mix(key.sourceSize);
  mix(key.targetSize << 16);
  return hash;
}

CColorTransform* CColorTransformCache::GetTransform(const DOC::CColorSpace* source, const DOC::CColorSpace* target,
                                                    size_t sourceSize, size_t targetSize) {
  if (!source || !target) return nullptr;
  const TKey key{source, target, sourceSize, targetSize};
  // The key holds addresses and the transform keeps pointers to both spaces, so the spaces have to
  // outlive the entry; a new space at a reused address would be given the old transform. The cache
  // owns the result, and callers with the same key share it together with its row buffers.
  std::unique_ptr<CColorTransform>& slot = m_transforms[key];
  if (!slot) slot = std::make_unique<CColorTransform>(*source, *target, sourceSize, targetSize);
  return slot.get();
}

}  // namespace REN
