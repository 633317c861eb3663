// SPDX-License-Identifier: Apache-2.0
#include "codecs/jpeg2000/boxes.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace JPX {
namespace {

constexpr uint32_t kBoxHeaderSize = 8;
constexpr uint32_t kLengthToEnd = 0;
constexpr uint32_t kLengthFollows = 1;

constexpr uint32_t kEnumeratedMethod = 1;
constexpr uint32_t kRestrictedProfileMethod = 2;
constexpr uint32_t kAnyProfileMethod = 3;
constexpr uint32_t kMaxPaletteEntries = 1024;

struct CEnumeratedSpace {
  uint32_t code;
  TColorSpace colorSpace;
};

// T.801, Table M.25. The first row for a colour space is the one that is written.
constexpr CEnumeratedSpace kEnumeratedSpaces[] = {
    {17, eGray}, {16, eRGB}, {18, eYCbCr}, {12, eCMYK}, {14, eLab},  {0, eGray},   {15, eGray},
    {20, eRGB},  {21, eRGB}, {1, eYCbCr},  {3, eYCbCr}, {4, eYCbCr}, {24, eYCbCr},
};

// Calls `visit(type, content)` for each box until it answers false. A box that overruns the data is cut to fit.
template <class Visitor>
void ForEachBox(ZEB::CByteReader reader, Visitor visit) {
  while (reader.GetRemaining() >= kBoxHeaderSize) {
    const size_t start = reader.GetPosition();
    uint64_t length = reader.ReadUInt32();
    const std::string_view type = reader.ReadText(4);
    if (length == kLengthFollows) length = reader.ReadUInt64();
    const size_t headerSize = reader.GetPosition() - start;
    const uint64_t size = length < headerSize ? reader.GetRemaining() : length - headerSize;
    if (!visit(type, ZEB::CByteReader(reader.ReadBytes(std::min<uint64_t>(size, reader.GetRemaining()))))) return;
  }
}

void ReadColorSpecification(ZEB::CByteReader& box, CFileHeader& header) {
  CColorSpecification& specification = header.colorSpecifications.emplace_back();
  specification.method = box.ReadUInt8();
  specification.precedence = box.ReadInt8();  // NOLINT(bugprone-signed-char-misuse): a signed byte
  specification.approximation = box.ReadUInt8();
  if (specification.method == kEnumeratedMethod) {
    specification.enumerated = box.ReadUInt32();
    const auto* known = std::ranges::find(kEnumeratedSpaces, specification.enumerated, &CEnumeratedSpace::code);
    if (known != std::end(kEnumeratedSpaces)) specification.colorSpace = known->colorSpace;
    constexpr size_t kLabParametersSize = std::tuple_size_v<TLabParameters> * 4;
    if (specification.colorSpace == eLab && box.GetRemaining() >= kLabParametersSize) {
      TLabParameters& parameters = specification.labParameters.emplace();
      for (uint32_t& parameter : parameters) parameter = box.ReadUInt32();
    }
  } else if (specification.method == kRestrictedProfileMethod || specification.method == kAnyProfileMethod) {
    specification.colorSpace = eICC;
    specification.profile = box.GetRest();
  }
}

// Some writers store whole bytes under a smaller depth, and viewers show those bytes. An unsigned channel whose values
// overflow into the padding above its depth (T.800, I.5.3.4) takes the depth of its bytes.
void WidenOverflowingChannel(CPalette::CChannel& channel) {
  constexpr uint32_t kMaxWidenedDepth = 16;
  const uint32_t byteDepth = (channel.depth + 7) / 8 * 8;
  if (channel.isSigned || byteDepth > kMaxWidenedDepth) return;
  const auto overflows = [&](int32_t value) { return static_cast<uint32_t>(value) >> channel.depth != 0; };
  if (std::ranges::any_of(channel.values, overflows)) channel.depth = byteDepth;
}

std::optional<CPalette> ReadPalette(ZEB::CByteReader& box) {
  const uint32_t entryCount = box.ReadUInt16();
  CPalette palette{std::vector<CPalette::CChannel>(box.ReadUInt8())};
  if (entryCount == 0 || entryCount > kMaxPaletteEntries || palette.channels.empty()) return std::nullopt;

  for (CPalette::CChannel& channel : palette.channels) {
    const CSampleFormat format = CSampleFormat::FromCode(box.ReadUInt8());
    if (format.depth > 31) return std::nullopt;
    channel = {format.depth, format.isSigned};
  }
  for (uint32_t entry = 0; entry < entryCount; ++entry) {
    for (CPalette::CChannel& channel : palette.channels) {
      channel.values.push_back(static_cast<int32_t>(box.ReadUInt((channel.depth + 7) / 8)));
    }
  }
  for (CPalette::CChannel& channel : palette.channels) {
    WidenOverflowingChannel(channel);
    const uint32_t spare = 32 - channel.depth;
    for (int32_t& value : channel.values) {
      const uint32_t bits = static_cast<uint32_t>(value) << spare;
      value = channel.isSigned ? static_cast<int32_t>(bits) >> spare : static_cast<int32_t>(bits >> spare);
    }
  }
  return palette;
}

void ReadChannelDefinitions(ZEB::CByteReader& box, CFileHeader& header) {
  header.channels.clear();
  for (uint32_t count = box.ReadUInt16(); count > 0 && !box.HasFailed(); --count) {
    header.channels.push_back({box.ReadUInt16(), {static_cast<TChannelType>(box.ReadUInt16()), box.ReadUInt16()}});
  }
}

CDotsPerMetre ReadResolution(ZEB::CByteReader& box) {
  const auto readFraction = [&] {
    const double numerator = box.ReadUInt16();
    const double denominator = box.ReadUInt16();
    return denominator == 0 ? 0 : numerator / denominator;
  };
  CDotsPerMetre resolution{readFraction(), readFraction()};
  resolution.vertical *= std::pow(10.0, box.ReadInt8());
  resolution.horizontal *= std::pow(10.0, box.ReadInt8());
  return resolution;
}

// T.800, I.5.3.1: the image header gives the height, the width, the number of components and a depth byte, which
// 0xFF makes "each component has its own".
void ReadImageHeader(ZEB::CByteReader& box, CFileHeader& header) {
  constexpr size_t kSizeLength = 8;
  if (!box.Skip(kSizeLength)) return;
  const uint16_t components = box.ReadUInt16();
  const uint8_t depth = box.ReadUInt8();
  if (box.HasFailed()) return;
  header.declaredComponents = components;
  header.declaredDepth = depth;
  if (depth == kDepthsVary) header.hasComponentDepths = true;
}

bool ReadHeaderBoxes(const ZEB::CByteReader& content, CFileHeader& header) {
  bool isSound = true;
  bool mapsComponents = false;
  ForEachBox(content, [&](std::string_view type, ZEB::CByteReader box) {
    if (type == "ihdr") ReadImageHeader(box, header);
    if (type == "cmap") mapsComponents = true;
    if (type == "bpcc") header.hasComponentDepths = true;
    if (type == "colr") ReadColorSpecification(box, header);
    if (type == "cdef") ReadChannelDefinitions(box, header);
    if (type == "pclr") isSound = (header.palette = ReadPalette(box)).has_value();
    if (type == "res ") {
      ForEachBox(box, [&](std::string_view kind, ZEB::CByteReader resolution) {
        if (kind == "resc") header.captureResolution = ReadResolution(resolution);
        if (kind == "resd") header.displayResolution = ReadResolution(resolution);
        return true;
      });
    }
    return isSound = isSound && !box.HasFailed();
  });
  // T.800, I.5.3.5: a palette applies to the components that a component mapping box sends to it. Without one the
  // components are the colours, as readers show them.
  if (!mapsComponents) header.palette.reset();
  return isSound;
}

// Writes the header of a box, and its length at the end of the scope.
class CBoxScope {
 public:
  CBoxScope(ZEB::CByteWriter& writer, std::string_view type) : m_writer(writer), m_start(writer.GetSize()) {
    writer.WriteUInt32(0);
    writer.WriteText(type);
  }
  ~CBoxScope() { m_writer.PatchUInt(m_start, m_writer.GetSize() - m_start, 4); }

 private:
  ZEB::CByteWriter& m_writer;
  size_t m_start;
};

void WriteFileType(ZEB::CByteWriter& writer, TColorSpace colorSpace) {
  {
    const CBoxScope signature(writer, "jP  ");
    writer.WriteText("\r\n\x87\n");
  }
  const bool needsExtensions = colorSpace == eCMYK || colorSpace == eLab;
  const CBoxScope box(writer, "ftyp");
  writer.WriteText(needsExtensions ? "jpx " : "jp2 ");
  writer.WriteUInt32(0);
  writer.WriteText(needsExtensions ? "jpx jp2 jpxb" : "jp2 ");
}

void WriteImageHeader(ZEB::CByteWriter& writer, const CImageLayout& layout) {
  constexpr uint8_t kWaveletCompression = 7;
  const CBoxScope box(writer, "ihdr");
  writer.WriteUInt32(layout.height);
  writer.WriteUInt32(layout.width);
  writer.WriteUInt(layout.components.size(), 2);
  writer.WriteUInt8(layout.components.front().ToCode());
  writer.WriteUInt8(kWaveletCompression);
  writer.WriteZeros(2);  // The colour space is known; there is no rights box.
}

// Without a profile to embed, a space that has no code is written as the device space of its number of colours.
TColorSpace ChooseEnumerated(TColorSpace colorSpace, size_t colors) {
  const auto* known = std::ranges::find(kEnumeratedSpaces, colorSpace, &CEnumeratedSpace::colorSpace);
  if (known != std::end(kEnumeratedSpaces)) return colorSpace;
  return colors >= 4 ? eCMYK : colors == 3 ? eRGB : eGray;
}

void WriteColorSpecification(ZEB::CByteWriter& writer, TColorSpace colorSpace,
                             const std::optional<TLabParameters>& lab) {
  const auto* known = std::ranges::find(kEnumeratedSpaces, colorSpace, &CEnumeratedSpace::colorSpace);
  const CBoxScope box(writer, "colr");
  writer.WriteUInt8(kEnumeratedMethod);
  writer.WriteZeros(2);  // Precedence and approximation.
  writer.WriteUInt32(known->code);
  if (colorSpace != eLab || !lab) return;
  for (uint32_t parameter : *lab) writer.WriteUInt32(parameter);
}

void WritePalette(ZEB::CByteWriter& writer, const CPalette& palette) {
  const CBoxScope box(writer, "pclr");
  writer.WriteUInt(palette.GetEntryCount(), 2);
  writer.WriteUInt(palette.channels.size(), 1);
  for (const auto& channel : palette.channels)
    writer.WriteUInt8(CSampleFormat{channel.depth, channel.isSigned}.ToCode());
  for (size_t entry = 0; entry < palette.GetEntryCount(); ++entry) {
    for (const auto& channel : palette.channels) writer.WriteUInt(channel.values[entry], (channel.depth + 7) / 8);
  }
}

// Each channel is a column of the palette, looked up with component 0.
void WriteComponentMapping(ZEB::CByteWriter& writer, size_t channelCount) {
  constexpr uint8_t kThroughPalette = 1;
  const CBoxScope box(writer, "cmap");
  for (size_t column = 0; column < channelCount; ++column) {
    writer.WriteUInt16(0);
    writer.WriteUInt8(kThroughPalette);
    writer.WriteUInt(column, 1);
  }
}

void WriteCaptureResolution(ZEB::CByteWriter& writer, const CDotsPerMetre& resolution) {
  // Dots per inch over 254, times ten to the fourth, holds whole resolutions exactly.
  constexpr uint16_t kDenominator = 254;
  constexpr uint8_t kExponent = 4;
  const CBoxScope outer(writer, "res ");
  const CBoxScope inner(writer, "resc");
  for (double dots : {resolution.vertical, resolution.horizontal}) {
    writer.WriteUInt16(ZEB::SaturatingCast<uint16_t>(std::round(dots / kInchesPerMetre)));
    writer.WriteUInt16(kDenominator);
  }
  writer.WriteUInt8(kExponent);
  writer.WriteUInt8(kExponent);
}

}  // namespace

std::optional<std::span<const uint8_t>> ReadBoxes(std::span<const uint8_t> file, CFileHeader& header) {
  std::optional<std::span<const uint8_t>> codeStream;
  ForEachBox(ZEB::CByteReader(file), [&](std::string_view type, const ZEB::CByteReader& box) {
    if (type == "jp2h") return ReadHeaderBoxes(box, header);
    // The code stream marks its own end, and the length of its box is often wrong.
    if (type == "jp2c") codeStream = std::span(box.GetData().begin(), file.end());
    return !codeStream;
  });
  return codeStream;
}

std::vector<uint8_t> WriteBoxes(const CFileHeader& header, const CImageLayout& layout) {
  const size_t colors = header.palette ? header.palette->channels.size() : layout.components.size();
  const TColorSpace colorSpace = ChooseEnumerated(header.colorSpecifications.front().colorSpace, colors);
  ZEB::CByteWriter writer;
  WriteFileType(writer, colorSpace);
  {
    const CBoxScope box(writer, "jp2h");
    WriteImageHeader(writer, layout);
    WriteColorSpecification(writer, colorSpace, header.colorSpecifications.front().labParameters);
    if (header.palette) {
      WritePalette(writer, *header.palette);
      WriteComponentMapping(writer, header.palette->channels.size());
    }
    if (header.captureResolution.horizontal > 0) WriteCaptureResolution(writer, header.captureResolution);
  }
  writer.WriteUInt32(kLengthToEnd);
  writer.WriteText("jp2c");
  return writer.TakeData();
}

}  // namespace JPX
