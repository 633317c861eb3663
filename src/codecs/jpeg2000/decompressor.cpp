// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>

#include "base/checked_size.h"
#include "codecs/jpeg2000/boxes.h"

namespace JPX {

struct CDecompressor {
  std::vector<uint8_t> data;
  std::span<const uint8_t> codeStream;
  // The code stream with its tile-parts cut to the bytes that follow them, when one claims more; it is the one decoded.
  std::vector<uint8_t> boundedCodeStream;
  TFileFormat format = eCodeStream;
  CFileHeader header;
  CImageLayout layout;
  std::vector<CChannelDefinition> channels;
  std::vector<uint32_t> componentOfChannel;
  // The column of a palette that holds opacity, and its definition.
  std::optional<CPalette::CChannel> paletteOpacity;
  CChannelDefinition paletteOpacityDefinition;
  std::optional<TStatus> decodingStatus;
  std::optional<CDecodedImage> image;
};

void CEnd::operator()(CDecompressor* decompressor) const { std::default_delete<CDecompressor>()(decompressor); }

namespace {

// Readers take for YCbCr only chroma subsampled as in JPEG's 4:2:0 or 4:2:2 against luma of the full grid, as
// OpenJPEG's own decoder converts; they show other subsampled components as they are.
bool IsSubsampledChroma(std::span<const CSampleFormat> components) {
  const CSampleFormat& luma = components[0];
  const CSampleFormat& blue = components[1];
  const CSampleFormat& red = components[2];
  return luma.columnStep == 1 && luma.rowStep == 1 && blue.columnStep == 2 &&
         (blue.rowStep == 1 || blue.rowStep == 2) && red.columnStep == blue.columnStep && red.rowStep == blue.rowStep;
}

// The colours of palette data are the palette's columns; those of other data are the components that are no opacity.
size_t CountColours(const CDecompressor& decompressor) {
  if (decompressor.header.palette) return decompressor.header.palette->channels.size();
  return std::ranges::count_if(decompressor.channels, [](const CChannelDefinition& channel) {
    return channel.type != TChannelType::Opacity && channel.type != TChannelType::PremultipliedOpacity;
  });
}

TColorSpace GuessColorSpace(const CDecompressor& decompressor) {
  const size_t colors = CountColours(decompressor);
  if (colors < 3) return eGray;
  if (colors > 3) return eCMYK;
  return !decompressor.header.palette && IsSubsampledChroma(decompressor.layout.components) ? eYCbCr : eRGB;
}

// The colours of an enumerated space; a profile's are its own.
std::optional<size_t> CountColours(TColorSpace space) {
  switch (space) {
    case eGray:
      return 1;
    case eRGB:
    case eYCbCr:
    case eLab:
      return 3;
    case eCMYK:
      return 4;
    default:
      return std::nullopt;
  }
}

// Whether readers show the data in the space. Components past those of the space are allowed where no definitions
// say what they are (T.800, I.5.3.6), but readers show data of three or more colours in colour all the same.
bool Fits(TColorSpace space, size_t colors) {
  const std::optional<size_t> needed = CountColours(space);
  return space != eUnknown && (!needed || (*needed <= colors && (space != eGray || colors < 3)));
}

// Of several `colr` boxes, a PDF/A reader uses only the one whose APPROX field calls it accurate, where exactly one
// does (ISO 19005-2, 6.2.8.3). Otherwise, of those that a reader understands, the one of the highest precedence holds
// (T.801, M.11.7.2), the first of them where several share it, as JP2 readers take the first (T.800, I.5.3.3). None
// holds where the reader understands none, as where there is none, or where the space does not fit the data.
const CColorSpecification* FindHeldSpecification(const CDecompressor& decompressor) {
  constexpr uint32_t kAccurate = 1;
  const auto& specifications = decompressor.header.colorSpecifications;
  if (specifications.empty()) return nullptr;
  const auto isAccurate = [&](const CColorSpecification& one) { return one.approximation == kAccurate; };
  const auto accurate = std::ranges::find_if(specifications, isAccurate);
  const CColorSpecification* chosen = nullptr;
  if (specifications.size() > 1 && std::ranges::count_if(specifications, isAccurate) == 1 &&
      accurate->colorSpace != eUnknown) {
    chosen = &*accurate;
  } else {
    const auto rank = [](const CColorSpecification& one) {
      return std::pair(one.colorSpace != eUnknown, one.precedence);
    };
    chosen = &*std::ranges::max_element(specifications, {}, rank);
  }
  return Fits(chosen->colorSpace, CountColours(decompressor)) ? chosen : nullptr;
}

// Where no `colr` box holds, readers take the space from the colours of the data.
TColorSpace ChooseColorSpace(const CDecompressor& decompressor) {
  const CColorSpecification* held = FindHeldSpecification(decompressor);
  return held ? held->colorSpace : GuessColorSpace(decompressor);
}

// For each place, the channel that it takes: colours which the file stores in another order (T.800, I.5.3.6) swap
// places, with their definitions, and the other channels keep theirs.
std::vector<uint32_t> SortColours(std::span<const CFileHeader::CChannel> definitions,
                                  std::vector<CChannelDefinition>& channels) {
  for (const auto& [index, definition] : definitions) {
    if (index < channels.size()) channels[index] = definition;
  }
  std::vector<uint32_t> order(channels.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<uint32_t> places;
  std::ranges::copy_if(order, std::back_inserter(places),
                       [&](uint32_t i) { return channels[i].type == TChannelType::Color; });
  std::vector<uint32_t> sorted = places;
  std::ranges::stable_sort(sorted, {}, [&](uint32_t i) { return channels[i].association; });
  const std::vector<CChannelDefinition> stored = channels;
  for (size_t i = 0; i < places.size(); ++i) {
    order[places[i]] = sorted[i];
    channels[places[i]] = stored[sorted[i]];
  }
  return order;
}

// Components keep their order, except that colours swap places as the definitions say. Those of palette data are the
// definitions of the palette's columns, whose colours then swap places in the palette, as readers show them. A column
// of opacity is left out of the palette, whose entries are colours of the image's colour space, and kept beside it.
void DefineChannels(CDecompressor& decompressor) {
  std::vector<CChannelDefinition>& channels = decompressor.channels;
  std::vector<uint32_t>& components = decompressor.componentOfChannel;
  channels.resize(decompressor.layout.components.size());
  components.resize(channels.size());
  std::iota(components.begin(), components.end(), 0);
  if (std::optional<CPalette>& palette = decompressor.header.palette) {
    std::vector<CChannelDefinition> columns(palette->channels.size());
    const std::vector<CPalette::CChannel> stored = palette->channels;
    const std::vector<uint32_t> order = SortColours(decompressor.header.channels, columns);
    std::vector<CPalette::CChannel> colours;
    for (size_t i = 0; i < order.size(); ++i) {
      const TChannelType type = columns[i].type;
      if (type != TChannelType::Opacity && type != TChannelType::PremultipliedOpacity) {
        colours.push_back(stored[order[i]]);
      } else if (!decompressor.paletteOpacity) {
        decompressor.paletteOpacity = stored[order[i]];
        decompressor.paletteOpacityDefinition = columns[i];
      }
    }
    if (colours.empty()) decompressor.paletteOpacity.reset();
    if (!colours.empty()) palette->channels = std::move(colours);
    return;
  }
  components = SortColours(decompressor.header.channels, channels);
}

TStatus Decode(CDecompressor& decompressor) {
  if (!decompressor.layout.FitsInMemory()) return kTooLarge;
  try {
    decompressor.image = CDecodedImage::Decode(decompressor.codeStream, decompressor.layout);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return decompressor.image ? kOk : kFatal;
}

// T.800, I.5.3.1: the image header of a file gives the number of components of its code stream and their depth, or
// 0xFF where each has its own. Validators judge the channels by the header (ISO 19005-2, 6.2.8.3: 1, 3 or 4 of them,
// of one depth from 1 to 38), readers decode the code stream. So a header stands for its code stream where it gives
// the components and their sign, and one depth in that range while they share one: another depth there changes
// neither what is shown nor what is judged.
bool HeaderAgrees(const CFileHeader& header, const CImageLayout& layout) {
  constexpr uint32_t kMaxDepth = 38;
  if (header.declaredComponents != layout.components.size()) return false;
  if (header.declaredDepth == kDepthsVary) return true;
  const CSampleFormat declared = CSampleFormat::FromCode(header.declaredDepth);
  if (declared.depth > kMaxDepth) return false;
  return std::ranges::all_of(layout.components, [&](const CSampleFormat& component) {
    return component.isSigned == declared.isSigned && component.depth == layout.components.front().depth;
  });
}

}  // namespace
}  // namespace JPX

using namespace JPX;

TStatus JPX_Decompress_Start(TDecompressorHandle& decompressor, const TReadCallback& read) {
  decompressor.reset();
  std::optional<std::vector<uint8_t>> data;
  try {
    data = ZEB::ReadThrough(read);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  if (!data) return kTooLarge;
  auto opened = std::make_unique<CDecompressor>();
  opened->codeStream = opened->data = std::move(*data);

  if (!IsCodeStream(opened->data)) {
    const auto codeStream = ReadBoxes(opened->data, opened->header);
    if (!codeStream) return kInvalidBox;
    opened->codeStream = *codeStream;
    opened->format = eFile;
  }
  std::optional<CImageLayout> layout = ReadLayout(opened->codeStream);
  if (!layout) return kInvalidMarker;
  if (std::optional<std::vector<uint8_t>> bounded = BoundTileParts(opened->codeStream)) {
    opened->boundedCodeStream = std::move(*bounded);
    opened->codeStream = opened->boundedCodeStream;
  }
  opened->layout = std::move(*layout);
  DefineChannels(*opened);
  decompressor.reset(opened.release());
  return kOk;
}

TStatus JPX_Decompress_Get_Property(const CDecompressor& decompressor, TProperty property, uint32_t& value,
                                    uint32_t component) {
  const CImageLayout& layout = decompressor.layout;
  if (component >= layout.components.size()) return kInvalidProperty;
  switch (property) {
    case TProperty::Width:
      value = layout.width;
      return kOk;
    case TProperty::Height:
      value = layout.height;
      return kOk;
    case TProperty::Components:
      value = static_cast<uint32_t>(layout.components.size());
      return kOk;
    case TProperty::Depth:
      value = layout.components[decompressor.componentOfChannel[component]].depth;
      return kOk;
    case TProperty::RowsPerCall:
      value = 0;
      return kOk;
    case TProperty::FileFormat:
      value = decompressor.format;
      return kOk;
    case TProperty::ComponentDepths:
      value = decompressor.header.hasComponentDepths;
      return kOk;
    case TProperty::CutShort:
      value = !decompressor.boundedCodeStream.empty();
      return kOk;
    case TProperty::HeaderDisagrees:
      value = decompressor.format == eFile && !HeaderAgrees(decompressor.header, layout);
      return kOk;
    case TProperty::ColorSpace:
      value = ChooseColorSpace(decompressor) + (decompressor.header.palette ? kWithPalette : 0);
      return kOk;
    default:
      return kInvalidProperty;
  }
}

const CPalette* JPX_Decompress_Get_Palette(const CDecompressor& decompressor) {
  return decompressor.header.palette ? &*decompressor.header.palette : nullptr;
}

const CPalette::CChannel* JPX_Decompress_Get_Palette_Opacity(const CDecompressor& decompressor,
                                                             CChannelDefinition& definition) {
  if (!decompressor.paletteOpacity || !decompressor.header.palette) return nullptr;
  definition = decompressor.paletteOpacityDefinition;
  return &*decompressor.paletteOpacity;
}

std::span<const CColorSpecification> JPX_Decompress_Get_Color_Specifications(const CDecompressor& decompressor) {
  return decompressor.header.colorSpecifications;
}

const CColorSpecification* JPX_Decompress_Get_Held_Color_Specification(const CDecompressor& decompressor) {
  return FindHeldSpecification(decompressor);
}

std::span<const CChannelDefinition> JPX_Decompress_Get_Channel_Definitions(const CDecompressor& decompressor) {
  return decompressor.channels;
}

TStatus JPX_Decompress_Get_ICC(const CDecompressor& decompressor, std::span<const uint8_t>& profile) {
  const CColorSpecification* held = FindHeldSpecification(decompressor);
  if (!held || held->colorSpace != eICC) return kNoProfile;
  profile = held->profile;
  return kOk;
}

std::optional<TLabParameters> JPX_Decompress_Get_Lab_Parameters(const CDecompressor& decompressor) {
  const CColorSpecification* held = FindHeldSpecification(decompressor);
  return held && held->colorSpace == eLab ? held->labParameters : std::nullopt;
}

CResolution JPX_Decompress_Get_Resolution(const CDecompressor& decompressor, TResolutionUnit unit,
                                          TResolutionKind kind) {
  constexpr double kUnitsPerMetre[] = {kInchesPerMetre, 100, 1};
  const CFileHeader& header = decompressor.header;
  const CDotsPerMetre& dots = kind == TResolutionKind::Capture ? header.captureResolution : header.displayResolution;
  const auto convert = [&](double perMetre) {
    return ZEB::SaturatingCast<uint32_t>(std::round(perMetre / kUnitsPerMetre[static_cast<size_t>(unit)]));
  };
  return {convert(dots.vertical), convert(dots.horizontal)};
}

TStatus JPX_Decompress_Region(CDecompressor& decompressor, const CRegion& region, const TRowCallback& row) {
  const CImageLayout& layout = decompressor.layout;
  if (region.x0 > region.x1 || region.x1 > layout.width || region.y1 > layout.height) return kInvalidProperty;
  if (!decompressor.decodingStatus) decompressor.decodingStatus = Decode(decompressor);
  if (!decompressor.image) return *decompressor.decodingStatus;

  std::vector<uint16_t> samples(region.x1 - region.x0);
  for (uint32_t y = region.y0; y < region.y1; ++y) {
    for (uint32_t channel = 0; channel < layout.components.size(); ++channel) {
      try {
        if (!decompressor.image->GetRow(decompressor.componentOfChannel[channel], region.x0, y, samples)) return kFatal;
      } catch (const std::bad_alloc&) {
        return kOutOfMemory;
      }
      row(samples, channel, y - region.y0);
    }
  }
  return kOk;
}

TStatus JPX_Decompress(CDecompressor& decompressor, const TRowCallback& row) {
  return JPX_Decompress_Region(decompressor, {0, decompressor.layout.width, 0, decompressor.layout.height}, row);
}

void JPX_Decompress_End(TDecompressorHandle& decompressor) { decompressor.reset(); }
