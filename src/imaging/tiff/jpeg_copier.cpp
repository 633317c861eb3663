// SPDX-License-Identifier: Apache-2.0
#include "imaging/tiff/jpeg_copier.h"

#include <algorithm>
#include <optional>

#include "imaging/jpeg_syntax.h"
#include "streams/buffer_stream.h"

namespace TIFF {
namespace {

// Copies JPEG data segment by segment while leaving out metadata, and notes where the tables and
// the entropy-coded runs end up in the output. Copy writes each kept segment to memory and then
// passes its contents to RecordFrame or Record. The frame has to come before the scans, because
// RecordScan looks up components that RecordFrame created.
struct CNibbles {
  explicit CNibbles(uint8_t byte) : high(byte >> 4), low(byte & 0xF) {}

  uint32_t high;
  uint32_t low;
};

}  // namespace

bool CJPEGCopier::Copy(ZEB::IByteStream& output, const ZEB::CStreamPtr& source) {
  *this = {};
  const std::optional<std::vector<uint8_t>> bytes = ZEB::ReadAll(source);
  if (!bytes) return false;
  ZEB::CByteReader input(*bytes);
  ZEB::CByteWriter copy;
  // Positions count from where the output stood at the start, although the bytes are gathered in
  // memory. The output is written once at the end, so data that are refused leave it untouched.
  const auto position = [&, start = output.Tell()] { return static_cast<uint32_t>(start + copy.GetSize()); };

  while (const std::optional<JPEG::CSegment> segment = JPEG::ReadSegment(input)) {
    // Read before the metadata check, since the segments that tell the colour transform are
    // themselves dropped from the copy.
    colorTransform = segment->IsJFIF() ? 1 : segment->GetAdobeTransform().value_or(colorTransform);
    if (segment->IsMetadata()) continue;
    if (segment->marker == JPEG::eSOI) whole.offset = position();
    segment->WriteTo(copy);
    const ZEB::CByteReader data(segment->data);
    // The segment has just been written, so the current position less the size of its contents is
    // where those contents begin.
    if (!(segment->IsHuffmanFrame() ? RecordFrame(data) : Record(segment->marker, data, position() - data.GetSize()))) {
      return false;
    }
  }
  JPEG::CSegment{JPEG::eEOI}.WriteTo(copy);
  whole.size = position() - whole.offset;
  return output.WriteAll(copy.GetData());
}

ZEB::CStreamPtr CJPEGCopier::CopyToMemory(const ZEB::CStreamPtr& source) {
  const ZEB::CStreamPtr copy = ZEB::MakeObject<ZEB::CBufferStream>();
  return Copy(*copy, source) && copy->Reset() ? copy : nullptr;
}

bool CJPEGCopier::Record(uint8_t marker, ZEB::CByteReader data, uint32_t position) {
  if (marker == JPEG::eSOS) return RecordScan(data);
  if (marker == JPEG::eDQT || marker == JPEG::eDHT) return RecordTables(marker, data, position);
  if (marker == JPEG::eDRI) restartInterval = data.ReadUInt16();
  if (marker == JPEG::eEntropyCoded) strips.push_back({position, static_cast<uint32_t>(data.GetSize())});
  return true;
}

bool CJPEGCopier::RecordFrame(ZEB::CByteReader data) {
  precision = data.ReadUInt8();
  height = data.ReadUInt16();
  width = data.ReadUInt16();
  components.assign(data.ReadUInt8(), {});
  for (CComponent& component : components) {
    component.identifier = data.ReadUInt8();
    const CNibbles factors(data.ReadUInt8());
    // A byte of 0x21 means a horizontal factor of 2 and a vertical factor of 1.
    component.sampling = {factors.high, factors.low};
    component.quantizationTable = data.ReadUInt8();
    if (component.quantizationTable >= kMaxTables) return false;
  }
  return components.size() <= kMaxComponents;
}

bool CJPEGCopier::RecordScan(ZEB::CByteReader data) {
  for (int left = data.ReadUInt8(); left > 0; --left) {
    const auto component = std::ranges::find(components, data.ReadUInt8(), &CComponent::identifier);
    const CNibbles tables(data.ReadUInt8());
    if (tables.high >= kMaxTables || tables.low >= kMaxTables) return false;
    // A component that the frame does not name is passed over, but its table numbers have been
    // checked all the same.
    if (component == components.end()) continue;
    component->dcTable = tables.high;
    component->acTable = tables.low;
  }
  return true;
}

// One segment may hold several tables. Each recorded position lies just after the byte with kind
// and number, so for contents at 100 the first table is at 101.
bool CJPEGCopier::RecordTables(uint8_t marker, ZEB::CByteReader data, uint32_t position) {
  while (!data.IsAtEnd()) {
    const auto [kind, number] = CNibbles(data.ReadUInt8());
    if (number >= kMaxTables) return false;
    TPositions& huffmanTables = kind == 0 ? dcTables : acTables;
    (marker == JPEG::eDQT ? quantizationTables : huffmanTables)[number] = position + data.GetPosition();
    if (marker == JPEG::eDQT) {
      // A kind other than 0 means entries of two bytes, which doubles the size.
      data.Skip(JPEG::kQuantizationTableSize * (kind == 0 ? 1 : 2));
    } else {
      data.Skip(JPEG::GetHuffmanTableSize(data.Slice(data.GetPosition(), JPEG::kHuffmanCountsSize).GetData()));
    }
  }
  return true;
}

}  // namespace TIFF
