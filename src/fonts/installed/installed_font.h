// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/object.h"
#include "fonts/installed/font_characteristics.h"

namespace ZEB {
template <typename T>
class IBasicStream;
class CByteReader;
class CByteWriter;
class IErrorContext;
}  // namespace ZEB

namespace TTF {
struct CSfntDirectory;
}

namespace PDF {

inline constexpr std::string_view kFontCollectionTrace = "Font Collection";

// One face that can be embedded: its names, its looks, and where its data is. It never changes once it is read.
class CInstalledFont : public CFontCharacteristics {
 public:
  using Stream = ZEB::IBasicStream<uint8_t>;

  CInstalledFont() = default;
  // Reads the face whose table directory lies at `faceOffset`, or a font of another format. See IsAccepted.
  CInstalledFont(Stream& stream, uint64_t faceOffset);
  // A face without names, generated in memory.
  explicit CInstalledFont(std::vector<uint8_t> fontData) : m_generated(true), m_fontData(std::move(fontData)) {}

  bool IsAccepted() const { return !m_filePath.empty() || !m_fontData.empty(); }
  // A multiple-master instance.
  bool IsGenerated() const { return m_generated; }

  // Without blanks. Pass it to CFontProgram::Create, to select the face within a collection.
  const std::u16string& GetName() const { return m_fontName; }
  const std::vector<std::u16string>& GetOtherNames() const { return m_otherNames; }
  const std::u16string& GetFamilyName() const { return m_familyName; }
  const std::u16string& GetStyleName() const { return m_styleName; }
  // A face has either a path or data in memory.
  const std::u16string& GetFilePath() const { return m_filePath; }
  const std::vector<uint8_t>& GetFontData() const { return m_fontData; }

  // The whole font file; null when it cannot be opened, which is reported to `errors`.
  ZEB::CObjectPtr<Stream> OpenStream(ZEB::IErrorContext* errors = nullptr) const;

  bool ReadCacheRecord(ZEB::CByteReader& in);
  void WriteCacheRecord(ZEB::CByteWriter& out) const;

 private:
  void ReadSfnt(Stream& stream, const TTF::CSfntDirectory& directory);
  void ReadProgram(Stream& stream);
  void KeepSource(Stream& stream);

  bool m_generated = false;
  std::u16string m_filePath;
  std::u16string m_familyName;
  std::u16string m_styleName;
  std::u16string m_fontName;
  std::vector<std::u16string> m_otherNames;
  std::vector<uint8_t> m_fontData;
};

// The stream's file name for a message.
std::u16string_view DescribeFontStream(const CInstalledFont::Stream& stream);

}  // namespace PDF
