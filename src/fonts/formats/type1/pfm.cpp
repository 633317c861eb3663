// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/type1/pfm.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "base/byte_writer.h"
#include "streams/stream.h"

namespace PFM {
namespace {

// Writes the metrics of a printer font in the PFM layout of Windows: a header, an extension,
// extended metrics, three names and a width per character. The offsets in the header are worked
// out first, from fixed sizes and the lengths of the names, so the fields must then be written in
// just this order and size. The file is built in memory and handed to the output in one piece.
constexpr size_t kNoticeSize = 60;
constexpr size_t kMaxNameLength = 255;
constexpr std::string_view kDeviceName = "PostScript";

constexpr int32_t kExtensionSize = 30;
// The header takes 117 bytes and the extension 30. A field added to either moves this offset and
// those derived from it.
constexpr int32_t kExtendedMetricsOffset = 147;
constexpr int32_t kExtendedMetricsSize = 52;
constexpr int32_t kDeviceNameOffset = kExtendedMetricsOffset + kExtendedMetricsSize;
// 147 + 52 = 199 for the device name, and 10 letters and a zero later, 210.
constexpr int32_t kFaceNameOffset = kDeviceNameOffset + kDeviceName.size() + 1;

// Stands for the bitmaps, tables and kerning that we never write.
constexpr int32_t kAbsent = 0;

enum FieldSize { kByte = 1, kWord = 2, kLong = 4 };

void Put(ZEB::CByteWriter& file, FieldSize size, std::initializer_list<int32_t> values) {
  for (const int32_t value : values) file.WriteUInt(static_cast<uint32_t>(value), size);
}

// Writes exactly `size` bytes. A text that fills them gets no closing zero, which is why the names
// are passed with one byte more than their length.
void PutText(ZEB::CByteWriter& file, std::string_view text, size_t size) {
  text = text.substr(0, size);
  file.WriteText(text);
  file.WriteZeros(size - text.size());
}

// Going through c_str() ends the name at its first zero byte, where a reader of the file would end
// it, so that the offsets match.
std::string_view CutName(const std::string& name) { return std::string_view(name.c_str()).substr(0, kMaxNameLength); }

}  // namespace

bool CPFM::Write(ZEB::IByteStream& output) const {
  if (!output.Reset()) return false;

  const std::string_view faceName = CutName(m_faceName);
  const std::string_view driverInfo = CutName(m_driverInfo);
  const auto driverInfoOffset = static_cast<int32_t>(kFaceNameOffset + faceName.size() + 1);
  const auto extentsOffset = static_cast<int32_t>(driverInfoOffset + driverInfo.size() + 1);
  // With names of 9 and 12 letters the widths start at 210 + 10 + 13 = 233; characters 32 to 255
  // add 224 words, for 681 bytes. A last character before the first adds none, as in the loop
  // below.
  const int32_t fileSize = extentsOffset + kWord * std::max(m_lastChar - m_firstChar + 1, 0);

  ZEB::CByteWriter file(ZEB::TByteOrder::LittleEndian);
  Put(file, kWord, {m_version});
  Put(file, kLong, {fileSize});
  PutText(file, m_notice, kNoticeSize);
  Put(file, kWord, {m_type, m_pointSize, m_verticalResolution, m_horizontalResolution});
  Put(file, kWord, {m_ascent, m_internalLeading, m_externalLeading});
  Put(file, kByte, {m_italic, m_underline, m_strikeOut});
  Put(file, kWord, {m_weight});
  Put(file, kByte, {m_characterSet});
  Put(file, kWord, {m_pixelWidth, m_pixelHeight});
  Put(file, kByte, {m_pitchAndFamily});
  Put(file, kWord, {m_averageWidth, m_maxWidth});
  Put(file, kByte, {m_firstChar, m_lastChar, m_defaultChar, m_breakChar});
  Put(file, kWord, {kAbsent});
  Put(file, kLong, {kDeviceNameOffset, kFaceNameOffset, kAbsent, kAbsent});

  Put(file, kWord, {kExtensionSize});
  Put(file, kLong, {kExtendedMetricsOffset, extentsOffset, kAbsent, kAbsent, kAbsent, driverInfoOffset, kAbsent});

  Put(file, kWord, {kExtendedMetricsSize, m_extendedPointSize, m_orientation});
  Put(file, kWord, {m_masterHeight, m_minScale, m_maxScale, m_masterUnits});
  Put(file, kWord, {m_capHeight, m_xHeight, m_lowerCaseAscent, m_lowerCaseDescent, m_slant});
  Put(file, kWord, {m_superscriptOffset, m_subscriptOffset, m_superscriptSize, m_subscriptSize});
  Put(file, kWord, {m_underlineOffset, m_underlineWidth, m_doubleUpperUnderlineOffset, m_doubleLowerUnderlineOffset});
  Put(file, kWord, {m_doubleUpperUnderlineWidth, m_doubleLowerUnderlineWidth, m_strikeOutOffset, m_strikeOutWidth});
  Put(file, kWord, {kAbsent, kAbsent});

  for (const std::string_view name : {kDeviceName, faceName, driverInfo}) PutText(file, name, name.size() + 1);
  // The widths are indexed by character code, not by distance from the first. An int can pass 255
  // and end the loop, where a byte would wrap to 0.
  for (int code = m_firstChar; code <= m_lastChar; ++code) Put(file, kWord, {m_widths[code]});
  return output.WriteAll(file.GetData());
}

}  // namespace PFM
