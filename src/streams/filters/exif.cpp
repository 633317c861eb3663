// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/exif.h"

#include <string_view>

#include "base/byte_reader.h"

namespace ZEB {
namespace {

using namespace std::string_view_literals;

// Finds the orientation and resolution in an Exif block. ReadExif checks the signature and the
// TIFF header, then ReadDirectory walks the entries of the first directory and converts the
// resolution to dots per inch. A wrong header or an implausible entry count gives nothing, while
// an absent entry leaves its field at 0.
constexpr std::string_view kSignature = "Exif\0\0"sv;

// The rest of the block is a TIFF structure (TIFF 6.0, section 2).
constexpr uint16_t kTiffVersion = 42;
constexpr uint16_t kMaxEntries = 500;
constexpr size_t kValueSize = 4;
constexpr uint32_t kCentimeterUnit = 3;

enum class Tag : uint16_t { Orientation = 274, XResolution = 282, YResolution = 283, ResolutionUnit = 296 };
enum class FieldType : uint16_t { Byte = 1, Short = 3, Long = 4, Rational = 5 };

// Short values sit at the front of the four-byte field: big-endian 00 06 00 00 is 6 as a Short,
// but would be 393216 as a Long.
uint32_t ReadInteger(FieldType type, CByteReader value) {
  if (type == FieldType::Byte) return value.ReadUInt8();
  return type == FieldType::Short ? value.ReadUInt16() : value.ReadUInt32();
}

// A rational does not fit in the entry, so the field holds the offset of its numerator and
// denominator.
double ReadRational(FieldType type, CByteReader value, const CByteReader& tiff) {
  CByteReader fraction = tiff.Slice(value.ReadUInt32());
  const double numerator = fraction.ReadUInt32();
  const double denominator = fraction.ReadUInt32();
  return type == FieldType::Rational && denominator != 0 ? numerator / denominator : 0;
}

std::optional<SExifInfo> ReadDirectory(CByteReader directory, const CByteReader& tiff) {
  const uint16_t entryCount = directory.ReadUInt16();
  if (entryCount == 0 || entryCount > kMaxEntries) return std::nullopt;

  SExifInfo info;
  double scale = 1;
  for (uint16_t i = 0; i < entryCount; ++i) {
    const auto tag = static_cast<Tag>(directory.ReadUInt16());
    const auto type = static_cast<FieldType>(directory.ReadUInt16());
    const uint32_t count = directory.ReadUInt32();
    const CByteReader value(directory.ReadBytes(kValueSize), tiff.GetByteOrder());
    // Skipped only after all 12 bytes are read, so that the next entry starts in the right place.
    if (count != 1) continue;
    if (tag == Tag::Orientation) info.orientation = ReadInteger(type, value);
    if (tag == Tag::XResolution) info.xResolution = ReadRational(type, value, tiff);
    if (tag == Tag::YResolution) info.yResolution = ReadRational(type, value, tiff);
    if (tag == Tag::ResolutionUnit && ReadInteger(type, value) == kCentimeterUnit) scale = kCentimetersPerInch;
  }
  // Scaled after the loop because the unit may follow the resolutions: 100 per centimeter becomes
  // 254 per inch.
  info.xResolution *= scale;
  info.yResolution *= scale;
  return info;
}

}  // namespace

std::optional<SExifInfo> ReadExif(std::span<const uint8_t> segment) {
  if (!AsText(segment).starts_with(kSignature)) return std::nullopt;
  CByteReader tiff(segment.subspan(kSignature.size()));
  const std::string_view order = tiff.ReadText(2);
  if (order != "II" && order != "MM") return std::nullopt;
  // The order must be known before the version is read: 2A 00 is 42 only in little-endian order.
  tiff.SetByteOrder(order == "II" ? TByteOrder::LittleEndian : TByteOrder::BigEndian);
  if (tiff.ReadUInt16() != kTiffVersion) return std::nullopt;
  const uint32_t offset = tiff.ReadUInt32();
  return offset == 0 ? std::nullopt : ReadDirectory(tiff.Slice(offset), tiff);
}

}  // namespace ZEB
