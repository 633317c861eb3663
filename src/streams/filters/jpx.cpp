// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/jpx.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/bit_reader.h"
#include "base/checked_size.h"
#include "base/error.h"
#include "base/error_context.h"
#include "base/trace.h"

namespace ZEB {
namespace {

using JPX::TChannelType;
using JPX::TProperty;

// Decodes JPEG 2000 data to packed rows, and encodes packed rows to JPEG 2000, on top of the JPX
// codec. The decoder's constructor starts the codec and calls ReadHeader, which settles the depth,
// colour space, palette handling and checks that DecodeRow relies on. A row goes from the codec
// through Interleave into m_samples, through ConvertYCbCrToRGB where needed, and then through
// ApplyPalette or Pack into the output. The encoder gathers bytes in its own m_samples up to the
// image size and compresses them in one go when it is finished, after Configure has described the
// image to the codec.
constexpr char kComponent[] = "JPX Filter";
// The depth of the palette's colours as CopyPalette gives them.
constexpr uint32_t kPaletteDepth = 8;
constexpr size_t kMostIndexedEntries = 256;

// By TJPXColorSpace.
constexpr JPX::TColorSpace kCodecSpaces[] = {JPX::eGray, JPX::eRGB, JPX::eCMYK, JPX::eYCbCr, JPX::eLab, JPX::eICC};

// Puts the low 15 bits of the status under a fixed prefix, so that a status of -2 becomes
// 0x8A057FFE.
uint32_t ToErrorCode(JPX::TStatus status) {
  constexpr uint32_t kCodecErrors = 0x8A050000;
  constexpr uint32_t kNumberMask = 0x7FFF;
  return kCodecErrors | (static_cast<uint32_t>(status) & kNumberMask);
}

// Memory that the codec could not get is no fault of the data.
void ThrowIfMemoryRanOut(JPX::TStatus status) {
  if (status == JPX::kOutOfMemory) GetOutOfMemoryError().Throw();
}

// The status is not passed on: the result is 0 unless the codec sets a value, so a caller cannot
// tell a property that was not set from a true 0.
uint32_t GetProperty(const JPX::CDecompressor& decompressor, TProperty property, uint32_t component = 0) {
  uint32_t value = 0;
  JPX_Decompress_Get_Property(decompressor, property, value, component);
  return value;
}

// The depth must stay below 32, from where on the shift is undefined. A depth of 8 gives 255.
constexpr uint32_t MaxSample(uint32_t depth) { return (1u << depth) - 1; }

// T.800, I.5.3.3: the enumerated sRGB, greyscale (of the sRGB tone curve) and sYCC define their colours.
bool IsColorimetric(const JPX::CColorSpecification* held) {
  constexpr uint32_t kEnumeratedMethod = 1;
  constexpr uint32_t kColorimetricSpaces[] = {16, 17, 18};
  return held && held->method == kEnumeratedMethod &&
         std::ranges::find(kColorimetricSpaces, held->enumerated) != std::end(kColorimetricSpaces);
}

// Signed values are first moved up by half their range, so that the lowest becomes 0: at 8 bits,
// -128 gives 0 and 127 gives 255. The result is then stretched to 8 bits, rounding down: an
// unsigned 7 of 4 bits gives 7 * 255 / 15 = 119.
uint8_t ScalePaletteValue(const JPX::CPalette::CChannel& channel, size_t entry) {
  const int64_t value = channel.values[entry] + (channel.isSigned ? int64_t{1} << (channel.depth - 1) : 0);
  return static_cast<uint8_t>(value * 255 / MaxSample(channel.depth));
}

// Stores the palette entry by entry, so that channel c of entry e lies at e * paletteChannels + c.
// ApplyPalette and DescribePalette depend on this order.
void CopyPalette(const JPX::CPalette& palette, CJPXParameters& parameters) {
  parameters.paletteChannels = static_cast<uint32_t>(palette.channels.size());
  parameters.palette.clear();
  for (size_t entry = 0; entry < palette.GetEntryCount(); ++entry) {
    for (const auto& channel : palette.channels) parameters.palette.push_back(ScalePaletteValue(channel, entry));
  }
}

// ISO 19005-2, 6.2.8.3.
void CheckColorSpecifications(std::span<const JPX::CColorSpecification> specifications, TJPXChecks& checks) {
  constexpr uint32_t kAccurate = 1;
  constexpr uint32_t kPoor = 4;
  constexpr int32_t kLowestPrecedence = -128;
  constexpr uint32_t kLastMethod = 3;
  constexpr uint32_t kCIEJab = 19;

  const bool hasChoice = specifications.size() > 1;
  // Where there is a choice, exactly one specification must be marked accurate; none fails the
  // check just as two do. A single specification is exempt.
  if (hasChoice && std::ranges::count(specifications, kAccurate, &JPX::CColorSpecification::approximation) != 1) {
    checks.Clear(TJPXCheck::OneBestColorSpecification);
  }
  for (const JPX::CColorSpecification& one : specifications) {
    // This test has to come before the skip below, which would pass over the specification because
    // its approximation is not kAccurate.
    if (hasChoice && one.colorSpace == JPX::eGray && one.precedence == kLowestPrecedence &&
        one.approximation == kPoor) {
      checks.Set(TJPXCheck::DataError);
    }
    if (hasChoice && one.approximation != kAccurate) continue;  // A reader uses only the best.
    if (one.method == 0 || one.method > kLastMethod) checks.Clear(TJPXCheck::ValidMethod);
    if (one.enumerated == kCIEJab) checks.Clear(TJPXCheck::NoCIEJab);
  }
}

// Returns the depths of the colour channels.
std::vector<uint32_t> SortOutChannels(std::span<const JPX::CChannelDefinition> channels,
                                      std::span<const uint32_t> depths, CJPXParameters& parameters) {
  std::vector<uint32_t> colorDepths;
  // Channel i is paired with depths[i], so `depths` must have at least as many entries as there
  // are channel definitions.
  for (size_t i = 0; i < channels.size(); ++i) {
    switch (channels[i].type) {
      case TChannelType::Unspecified:
        parameters.checks.Set(TJPXCheck::DataWarning);
        [[fallthrough]];
      case TChannelType::Color:
        colorDepths.push_back(depths[i]);
        break;
      case TChannelType::Opacity:
      case TChannelType::PremultipliedOpacity:
        TraceError(kComponent, "JPEG2000 opacity channels not supported.");
        // A second opacity channel fails the check, and so does one whose association is not 0,
        // the value that stands for the whole image. The index kept is that of the last opacity
        // channel met.
        if (parameters.opacityChannel != CJPXParameters::kNoOpacity || channels[i].association != 0) {
          parameters.checks.Clear(TJPXCheck::ValidOpacity);
        }
        parameters.opacityChannel = static_cast<int32_t>(i);
        parameters.isOpacityPremultiplied = channels[i].type == TChannelType::PremultipliedOpacity;
        break;
      default:
        parameters.checks.Set(TJPXCheck::DataError);
    }
  }
  return colorDepths;
}

void CheckChannels(const JPX::CDecompressor& decompressor, std::span<const uint32_t> depths,
                   CJPXParameters& parameters) {
  constexpr uint32_t kMaxDepth = 38;
  std::vector<uint32_t> colorDepths =
      SortOutChannels(JPX_Decompress_Get_Channel_Definitions(decompressor), depths, parameters);
  // Counted before the palette replaces the depths below, so with palette data this is the number
  // of coded colour channels and not of palette columns. GetLabEncoding therefore counts the
  // columns itself.
  parameters.colorChannels = static_cast<uint32_t>(colorDepths.size());
  if (const JPX::CPalette* palette = JPX_Decompress_Get_Palette(decompressor)) {
    // The palette is looked up with one index per pixel, so a second colour channel beside it
    // contradicts the data.
    if (colorDepths.size() > 1) parameters.checks.Set(TJPXCheck::DataError);
    colorDepths.clear();
    for (const auto& channel : palette->channels) colorDepths.push_back(channel.depth);
  }
  if (GetProperty(decompressor, TProperty::ComponentDepths) != 0) parameters.checks.Clear(TJPXCheck::OneDepth);
  // Looks for the first two neighbours that differ; if there are none, all depths are equal. 8, 8,
  // 8 passes, 8, 8, 4 does not.
  if (std::ranges::adjacent_find(colorDepths, std::not_equal_to()) != colorDepths.end()) {
    parameters.checks.Clear(TJPXCheck::EqualColorDepths);
    TraceError(kComponent, "JPEG2000 feature not supported.");
  }
  if (std::ranges::max(depths) > kMaxDepth) {
    parameters.checks.Clear(TJPXCheck::DepthsInRange);
    parameters.checks.Set(TJPXCheck::DataError);
  }
}

// T.800, G.3.2.
void ConvertYCbCrToRGB(std::span<uint16_t> samples, uint32_t components, uint32_t depth) {
  const float max = static_cast<float>(MaxSample(depth));
  // The chroma value that stands for no colour, 128 at 8 bits. There y = 128, cb = 128 and cr =
  // 228 give red 268.2, clamped to 255, green 57 and blue 128.
  const float neutral = (max + 1) / 2;
  // Clamps before the cast, because converting a float outside the range of uint16_t is undefined.
  // Adding 0.5 turns the cast's truncation into rounding.
  const auto toSample = [max](float value) { return static_cast<uint16_t>(std::clamp(value, 0.0f, max) + 0.5f); };
  // Steps by whole pixels and changes the first three components, so that a fourth, such as
  // opacity, passes through. There must be at least three, which m_isYCbCr ensures.
  for (size_t i = 0; i < samples.size(); i += components) {
    const float y = samples[i];
    const float cb = static_cast<float>(samples[i + 1]) - neutral;
    const float cr = static_cast<float>(samples[i + 2]) - neutral;
    samples[i] = toSample(y + 1.402f * cr);
    samples[i + 1] = toSample(y - 0.344136f * cb - 0.714136f * cr);
    samples[i + 2] = toSample(y + 1.772f * cb);
  }
}

void Pack(std::span<const uint16_t> samples, uint32_t depth, std::span<uint8_t> row) {
  if (depth == 8) {
    std::ranges::transform(samples, row.begin(), [](uint16_t sample) { return static_cast<uint8_t>(sample); });
  } else if (depth == 16) {
    for (size_t i = 0; i < samples.size(); ++i) {
      row[2 * i] = static_cast<uint8_t>(samples[i] >> 8);
      row[2 * i + 1] = static_cast<uint8_t>(samples[i]);
    }
  } else {
    // The samples are merged with |=, so bits left from an earlier row would show through without
    // this.
    std::ranges::fill(row, 0);
    // The depth is 1, 2 or 4 here, because ReadHeader rounds it to a power of two, so no sample
    // crosses a byte boundary. The first sample takes the highest bits: at depth 4, sample 3 falls
    // into byte 12 / 8 = 1 with a shift of 8 - 4 - 4 = 0, the low half.
    for (size_t i = 0; i < samples.size(); ++i) row[i * depth / 8] |= samples[i] << (8 - depth - i * depth % 8);
  }
}

// Gives range and offset for L, a and b in turn and then the illuminant, the layout that
// GetLabEncoding reads back. The offset is the sample value that stands for 0: at 8 bits, limits
// of -128 and 127 give range 255 and offset 255 - 127 * 255 / 255 = 128.
JPX::TLabParameters DescribeLab(const CJPXParameters& parameters) {
  constexpr uint32_t kIlluminantD65 = 0x00443635;
  const int64_t max = MaxSample(parameters.bitsPerComponent);
  JPX::TLabParameters lab;
  auto next = lab.begin();
  for (const auto& [low, high] : {parameters.lRange, parameters.aRange, parameters.bRange}) {
    // Taken in 64 bits, so that neither the difference nor the product below wraps. Equal limits
    // give a range of 0, which must not become the divisor.
    const int64_t range = int64_t{high} - low;
    *next++ = static_cast<uint32_t>(range);
    *next++ = static_cast<uint32_t>(range == 0 ? 0 : max - high * max / range);
  }
  *next = kIlluminantD65;
  return lab;
}

// The reverse of CopyPalette: deals the flat list out into columns of unsigned 8-bit values. With
// 3 channels, value 4 is channel 1 of entry 1.
JPX::CPalette DescribePalette(const CJPXParameters& parameters) {
  JPX::CPalette palette{std::vector(parameters.paletteChannels, JPX::CPalette::CChannel{8, false})};
  for (size_t i = 0; i < parameters.GetPaletteEntries() * parameters.paletteChannels; ++i) {
    palette.channels[i % parameters.paletteChannels].values.push_back(parameters.palette[i]);
  }
  return palette;
}

JPX::TStatus Configure(JPX::CCompressor& compressor, const CJPXParameters& parameters) {
  const bool hasPalette = parameters.GetPaletteEntries() != 0;
  std::vector<std::pair<TProperty, uint32_t>> properties = {
      {TProperty::Width, parameters.width},
      {TProperty::Height, parameters.height},
      {TProperty::ColorSpace,
       kCodecSpaces[static_cast<size_t>(parameters.colorSpace)] + (hasPalette ? JPX::kWithPalette : 0)},
      {TProperty::Depth, parameters.bitsPerComponent},
      {TProperty::FileFormat, JPX::eFile},
  };
  // At kLossless or above neither property is set and the codec keeps its own defaults. A negative
  // quality is taken as 0.
  if (parameters.quality < CJPXParameters::kLossless) {
    properties.emplace_back(TProperty::Wavelet, JPX::eIrreversible);
    properties.emplace_back(TProperty::Quality, std::max(parameters.quality, 0));
  }
  for (const auto& [property, value] : properties) {
    if (const JPX::TStatus status = JPX_Compress_Set_Property(compressor, property, value)) return status;
  }

  if (parameters.colorSpace == TJPXColorSpace::Lab) JPX_Compress_Set_Color_Params(compressor, DescribeLab(parameters));
  if (hasPalette) JPX_Compress_Set_Palette(compressor, DescribePalette(parameters));
  JPX_Compress_Set_Resolution(
      compressor, {SaturatingCast<uint32_t>(parameters.yResolution), SaturatingCast<uint32_t>(parameters.xResolution)});
  return JPX::kOk;
}

}  // namespace

CJPXDecodeFilter::CJPXDecodeFilter(CStreamPtr source, CJPXParameters parameters, IErrorContext* errorContext)
    : CRowDecodeFilter(std::move(source), errorContext), m_parameters(std::move(parameters)) {
  // Reads on from where m_input stands, whatever the codec passes as the second argument.
  const auto read = [&](std::span<uint8_t> buffer, uint64_t) { return m_input->ReadBlock(buffer); };
  if (const JPX::TStatus status = JPX_Decompress_Start(m_decompressor, read); status < 0) {
    ThrowIfMemoryRanOut(status);
    ReportError(ToErrorCode(status));
    return;
  }
  ReadHeader();
  // Has to follow ReadHeader, which changes the component count when it expands a palette: a
  // single index component can become three colours and opacity, and the size is then checked for
  // four.
  if (!CheckedAllocationSize(m_parameters.width, m_parameters.height, m_parameters.components, sizeof(int32_t))) {
    ReportError(ToErrorCode(JPX::kTooLarge));
    JPX_Decompress_End(m_decompressor);
    return;
  }
  SetRowSize(*CheckedRowBytes(m_parameters.width, m_parameters.components, m_parameters.bitsPerComponent));
}

void CJPXDecodeFilter::ReadHeader() {
  const JPX::CDecompressor& decompressor = *m_decompressor;
  m_parameters.width = GetProperty(decompressor, TProperty::Width);
  m_parameters.height = GetProperty(decompressor, TProperty::Height);
  m_parameters.components = GetProperty(decompressor, TProperty::Components);
  for (uint32_t i = 0; i < m_parameters.components; ++i)
    m_depths.push_back(GetProperty(decompressor, TProperty::Depth, i));
  // One depth serves all components: the largest, rounded up to a power of two as Pack needs it.
  // Depths of 5, 6 and 5 give 8, and Interleave scales the samples up to it.
  m_parameters.bitsPerComponent = std::bit_ceil(std::min(std::ranges::max(m_depths), JPX::kMaxSampleDepth));

  // Without the palette bit, an image with a palette compares equal to its base colour space.
  const uint32_t codecSpace = GetProperty(decompressor, TProperty::ColorSpace) & ~JPX::kWithPalette;
  // The position in kCodecSpaces is the TJPXColorSpace. YCbCr is given as RGB, which DecodeRow
  // makes of it where there are at least three components. An unknown space leaves colorSpace as
  // the caller set it.
  if (const auto* known = std::ranges::find(kCodecSpaces, codecSpace); known != std::end(kCodecSpaces)) {
    m_parameters.colorSpace =
        codecSpace == JPX::eYCbCr ? TJPXColorSpace::RGB : static_cast<TJPXColorSpace>(known - kCodecSpaces);
  } else {
    TraceError(kComponent, "JPEG2000 data: Unsupported color space.");
  }
  m_isYCbCr = codecSpace == JPX::eYCbCr && m_parameters.components >= 3;
  m_parameters.isColorimetric = IsColorimetric(JPX_Decompress_Get_Held_Color_Specification(decompressor));

  // Keeps the number of coded components, by which m_samples is laid out; m_parameters.components
  // may become the number of expanded channels below.
  m_dataComponents = m_parameters.components;
  JPX::CChannelDefinition opacityDefinition;
  if (const JPX::CPalette* palette = JPX_Decompress_Get_Palette(decompressor)) {
    CopyPalette(*palette, m_parameters);
    // ISO 32000-1, 8.6.6.3: an indexed space has no more than 256 entries, so that the indices of a larger palette
    // can only stand for themselves where the image's own indexed space gives their colours.
    const bool exceedsIndexedSpace = m_parameters.GetPaletteEntries() > kMostIndexedEntries;
    // Must be read before the next line overwrites samplesAreIndices, which up to here holds the
    // caller's word. A palette of 300 entries is therefore expanded unless the caller has said
    // that the samples are indices.
    const bool appliesPalette = m_parameters.appliesPalette || (exceedsIndexedSpace && !m_parameters.samplesAreIndices);
    m_parameters.samplesAreIndices = true;
    const JPX::CPalette::CChannel* opacity = JPX_Decompress_Get_Palette_Opacity(decompressor, opacityDefinition);
    // Records that the palette has opacity even if the caller does not want it kept and the next
    // line drops it.
    m_holdsPaletteOpacity = opacity != nullptr;
    if (!m_parameters.keepsPaletteOpacity) opacity = nullptr;
    // Opacity that is to be kept forces the expansion, since bare indices cannot carry it.
    // ApplyPalette takes each sample as an index, hence the single component, and subtracts 1 from
    // the entry count, hence the test for an empty palette.
    m_expandsPalette = (appliesPalette || opacity) && m_dataComponents == 1 && m_parameters.GetPaletteEntries() != 0;
    if (m_expandsPalette && opacity) {
      for (size_t entry = 0; entry < m_parameters.GetPaletteEntries(); ++entry)
        m_paletteOpacity.push_back(ScalePaletteValue(*opacity, entry));
    }
  }
  if (m_expandsPalette) {
    // From here on the parameters describe the expanded output: three columns with opacity make
    // four components of 8 bits. The constructor derives the row size from these values.
    m_parameters.components = m_parameters.paletteChannels + (m_paletteOpacity.empty() ? 0 : 1);
    m_parameters.bitsPerComponent = kPaletteDepth;
  }
  // Any check set on entry means that the caller wants them. This is noted first because the calls
  // below change the same flags. They run in either case, since CheckChannels also fills in the
  // colour and opacity channels; unwanted flags are cleared at the end.
  const bool wantsChecks = m_parameters.checks != TJPXChecks();
  CheckColorSpecifications(JPX_Decompress_Get_Color_Specifications(decompressor), m_parameters.checks);
  CheckChannels(decompressor, m_depths, m_parameters);
  // Comes after CheckChannels, whose opacity channel refers to the coded components. In the
  // expanded row opacity follows the colours, so three columns put it at index 3.
  if (!m_paletteOpacity.empty()) {
    m_parameters.opacityChannel = static_cast<int32_t>(m_parameters.paletteChannels);
    m_parameters.isOpacityPremultiplied = opacityDefinition.type == TChannelType::PremultipliedOpacity;
    if (opacityDefinition.association != 0) m_parameters.checks.Clear(TJPXCheck::ValidOpacity);
  }
  if (GetProperty(decompressor, TProperty::FileFormat) != JPX::eFile) m_parameters.checks.Clear(TJPXCheck::FileFormat);
  // The samples that follow are what the data hold; readers that go by the lengths show nothing.
  if (GetProperty(decompressor, TProperty::CutShort) != 0) m_parameters.checks.Set(TJPXCheck::DataError);
  // Validators take the channels and their depth from the image header, readers from the code stream.
  if (GetProperty(decompressor, TProperty::HeaderDisagrees) != 0) m_parameters.checks.Set(TJPXCheck::DataError);
  if (!wantsChecks) m_parameters.checks = {};
}

std::span<const uint8_t> CJPXDecodeFilter::GetProfile() const {
  std::span<const uint8_t> profile;
  if (!m_decompressor || JPX_Decompress_Get_ICC(*m_decompressor, profile) < 0) return {};
  return profile;
}

// ITU-T T.801, the CIELab colour space of JPX: a sample s of depth d stands for (s - offset) * range / (2^d - 1).
// Data of fewer than 3 bits, for which the defaults are not defined, get none.
std::optional<CJPXDecodeFilter::CLabEncoding> CJPXDecodeFilter::GetLabEncoding() const {
  constexpr uint32_t kIlluminantD50 = 0x00443530;
  constexpr uint32_t kIlluminantD65 = 0x00443635;
  constexpr size_t kLabComponents = 3;
  if (!m_decompressor || m_parameters.colorSpace != TJPXColorSpace::Lab) return std::nullopt;
  // The colours of palette data are those of the palette's columns, whose depths the parameters then refer to.
  std::vector<uint32_t> depths = m_depths;
  size_t colors = m_parameters.colorChannels;
  if (const JPX::CPalette* palette = JPX_Decompress_Get_Palette(*m_decompressor)) {
    depths.clear();
    for (const auto& channel : palette->channels) depths.push_back(channel.depth);
    colors = depths.size();
  }
  // There may be more depths than colours, for instance with an opacity channel; the first three
  // are taken as L, a and b.
  if (colors != kLabComponents || depths.size() < kLabComponents) return std::nullopt;
  // With fewer bits, the shift by depth - 3 in the defaults below would be negative.
  constexpr uint32_t kMinDepth = 3;
  const auto depthOf = [&](size_t component) { return std::min(depths[component], JPX::kMaxSampleDepth); };
  if (std::min({depthOf(0), depthOf(1), depthOf(2)}) < kMinDepth) return std::nullopt;
  // Without parameters in the data the defaults depend on the depth. At 8 bits the offsets are 0,
  // 128 and 64 + 32 = 96, so that a runs from about -85.3 to 84.7 and b from about -75.3 to 124.7.
  const JPX::TLabParameters lab =
      JPX_Decompress_Get_Lab_Parameters(*m_decompressor)
          .value_or(JPX::TLabParameters{100, 0, 170, 1u << (depthOf(1) - 1), 200,
                                        (1u << (depthOf(2) - 2)) + (1u << (depthOf(2) - 3)), kIlluminantD50});
  CLabEncoding encoding;
  if (lab[6] == kIlluminantD50) {
    encoding.whitePoint = {0.9642, 1, 0.8249};
  } else if (lab[6] == kIlluminantD65) {
    encoding.whitePoint = {0.9505, 1, 1.089};
  } else {
    return std::nullopt;
  }
  for (size_t i = 0; i < kLabComponents; ++i) {
    const double range = lab[2 * i];
    // This is what sample 0 stands for, and the largest sample stands for low + range. The offset
    // is made a double before it is negated, because negating the unsigned value would wrap. Range
    // 255 and offset 128 at 8 bits give back -128 and 127.
    const double low = -static_cast<double>(lab[2 * i + 1]) * range / MaxSample(depthOf(i));
    encoding.ranges[i] = {low, low + range};
  }
  return encoding;
}

// DecodeRow asks the codec for its row by number, so this class has only the counter to set back,
// and the header is not read again.
bool CJPXDecodeFilter::Reset() {
  m_nextRow = 0;
  return CRowDecodeFilter::Reset();
}

bool CJPXDecodeFilter::DecodeRow(std::span<uint8_t> row) {
  // The end of the image gives false without a report, unlike a failure of the codec below.
  if (m_nextRow == m_parameters.height) return false;
  m_samples.resize(size_t{m_parameters.width} * m_dataComponents);
  // Asks for a region of full width and one row. The codec hands over the samples by component,
  // and Interleave puts them into their places in m_samples.
  const JPX::TStatus status =
      JPX_Decompress_Region(*m_decompressor, {0, m_parameters.width, m_nextRow, m_nextRow + 1},
                            [this](auto samples, uint32_t component, uint32_t) { Interleave(samples, component); });
  if (status < 0) {
    ThrowIfMemoryRanOut(status);
    ReportError(ToErrorCode(status));
    return false;
  }
  // This never meets palette expansion: m_isYCbCr needs at least three coded components, the
  // expansion exactly one.
  if (m_isYCbCr) ConvertYCbCrToRGB(m_samples, m_parameters.components, m_parameters.bitsPerComponent);
  if (m_expandsPalette) {
    ApplyPalette(row);
  } else {
    Pack(m_samples, m_parameters.bitsPerComponent, row);
  }
  // Reached on success only, so after a failure the same row is still the next.
  ++m_nextRow;
  return true;
}

void CJPXDecodeFilter::Interleave(std::span<const uint16_t> samples, uint32_t component) {
  const uint32_t from = MaxSample(std::min(m_depths[component], JPX::kMaxSampleDepth));
  const uint32_t to = MaxSample(m_parameters.bitsPerComponent);
  // Indices must keep their value: scaled from 4 to 8 bits, index 5 would become 85 and pick
  // another colour.
  const bool scales = from != to && !(m_parameters.samplesAreIndices && component == 0);
  size_t index = component;
  for (const uint32_t sample : samples) {
    // Adding half the divisor rounds to the nearest value: 16 of 5 bits gives (16 * 255 + 15) / 31
    // = 132 at 8 bits.
    m_samples[index] = static_cast<uint16_t>(scales ? (sample * to + from / 2) / from : sample);
    index += m_dataComponents;
  }
}

// An index past the palette takes its last entry.
void CJPXDecodeFilter::ApplyPalette(std::span<uint8_t> row) const {
  const size_t channels = m_parameters.paletteChannels;
  const size_t lastEntry = m_parameters.GetPaletteEntries() - 1;
  auto target = row.begin();
  for (const uint16_t index : m_samples) {
    const size_t entry = std::min<size_t>(index, lastEntry);
    // With three channels, index 2 copies palette values 6 to 8; with opacity each index fills
    // four bytes of the row.
    target = std::copy_n(m_parameters.palette.begin() + entry * channels, channels, target);
    if (!m_paletteOpacity.empty()) *target++ = m_paletteOpacity[entry];
  }
}

// A size that cannot be represented becomes 0, and Write then takes no bytes. m_imageSize is
// computed from m_rowSize, so m_rowSize must be declared first in the class.
CJPXEncodeFilter::CJPXEncodeFilter(CStreamPtr target, CJPXParameters parameters, IErrorContext* errorContext)
    : CBufferedEncodeFilter(std::move(target), errorContext),
      m_parameters(std::move(parameters)),
      m_rowSize(
          CheckedRowBytes(m_parameters.width, m_parameters.components, m_parameters.bitsPerComponent).value_or(0)),
      m_imageSize(CheckedAllocationSize(m_rowSize, m_parameters.height).value_or(0)) {
  // The samples are compressed when the filter is finished, where nothing may throw.
  JPX_Load();
}

size_t CJPXEncodeFilter::Write(std::span<const uint8_t> data) {
  if (!CanWrite()) return 0;
  // Bytes beyond the image are not taken. Because of this cut m_samples never outgrows
  // m_imageSize, and the subtraction cannot wrap.
  data = data.first(std::min(data.size(), m_imageSize - m_samples.size()));
  m_samples.insert(m_samples.end(), data.begin(), data.end());
  return Consumed(data.size());
}

bool CJPXEncodeFilter::OnFinish() {
  const JPX::TStatus status = Compress();
  ThrowIfMemoryRanOut(status);
  if (status < 0) ReportError(ToErrorCode(status));
  return status >= 0;
}

JPX::TStatus CJPXEncodeFilter::Compress() {
  JPX::TCompressorHandle compressor;
  if (const JPX::TStatus status = JPX_Compress_Start(compressor, m_parameters.components)) return status;
  if (const JPX::TStatus status = Configure(*compressor, m_parameters)) return status;

  // Samples that were never written are 0.
  const auto getSamples = [&](std::span<uint16_t> samples, uint32_t component, uint32_t row) {
    const uint64_t depth = m_parameters.bitsPerComponent;
    CBitReader reader(m_samples);
    // Rows start on whole bytes, the samples within them need not. With 10 pixels of three 8-bit
    // components a row has 30 bytes, so component 1 of row 2 starts at bit 2 * 30 * 8 + 8 = 488,
    // and each step below moves on by 24 bits to the same component of the next pixel.
    reader.SeekBit(row * m_rowSize * 8 + component * depth);
    for (uint16_t& sample : samples) {
      sample = static_cast<uint16_t>(reader.PeekBits(m_parameters.bitsPerComponent));
      reader.SkipBits(m_parameters.components * depth);
    }
  };
  const auto write = [&](std::span<const uint8_t> data, uint64_t) {
    // The codec learns of a failed write by a count of 0, even if a part of the data has gone out.
    return m_output->WriteAll(data) ? data.size() : 0;
  };
  return JPX_Compress(*compressor, getSamples, write);
}

}  // namespace ZEB
