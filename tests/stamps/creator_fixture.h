// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "pdf/content/generator/content_generator_ex.h"
#include "stamps/creator.h"
#include "streams/memory_stream.h"
#include "support/error_collector.h"

namespace PDF {

// One directory entry. MakeTiff writes entries in the order given, and TIFF wants them sorted by
// ascending tag.
struct CTiffEntry {
  uint16_t tag;
  uint32_t value;  // Or the offset of the values, when there are several.
  uint32_t count = 1;
};

// A little-endian TIFF of one strip: its samples after the header, then the directory (LONG values for the strip's
// offset and size, SHORT ones for the rest), then the SHORT values that the directory points to.
inline std::string MakeTiff(std::string_view samples, std::span<const CTiffEntry> entries,
                            std::span<const uint16_t> values = {}) {
  std::string tiff = "II*";
  const auto add = [&tiff](uint32_t value, size_t size) {
    // The lowest byte goes first: 273 in two bytes becomes 11 01.
    for (size_t i = 0; i < size; ++i) tiff += static_cast<char>(value >> (8 * i) & 0xFF);
  };
  // Completes the 16-bit magic number, whose low byte is the asterisk.
  add(0, 1);
  // The directory follows the 8 bytes of the header and the samples, so 8 bytes of samples put it
  // at 16.
  add(8 + samples.size(), 4);
  tiff += samples;
  add(entries.size(), 2);
  for (const auto& [tag, value, count] : entries) {
    constexpr uint16_t kStripOffsets = 273;
    constexpr uint16_t kStripByteCounts = 279;
    constexpr uint16_t kShort = 3;
    constexpr uint16_t kLong = 4;
    add(tag, 2);
    add(tag == kStripOffsets || tag == kStripByteCounts ? kLong : kShort, 2);
    add(count, 4);
    // A single SHORT may be written as four bytes, since in little-endian order its two bytes come
    // first.
    add(value, 4);
  }
  add(0, 4);
  // Callers work out this offset themselves: with 8 bytes of samples and 10 entries it is 8 + 8 +
  // 2 + 10 * 12 + 4 = 142.
  for (const uint16_t value : values) add(value, 2);
  return tiff;
}

// A new document in memory.
class CCreatedDocument {
 public:
  explicit CCreatedDocument(TPDFCompliance compliance) {
    creator.SetCompliance(compliance);
    EXPECT_TRUE(creator.Create(m_output));
  }

  void AddPage(const std::function<void(CContentGeneratorEx&)>& paint) {
    const CObjectPtr resources = MakeDictionary();
    const auto content = ZEB::MakeObject<ZEB::CMemoryStream>();
    CContentGeneratorEx generator(&creator, resources, content);
    paint(generator);
    // The generator must finish before its content is encoded below, or the page could lack the
    // end of it.
    EXPECT_TRUE(generator.Finish());

    CFile& file = *creator.GetFile();
    const CObjectPtr contents = file.CreateIndirectObject();
    contents.Encode(content->GetBytes());
    creator.GetPageTree()->CopyPage(
        file.CreateIndirectObject(MakeDictionary({{"Type", MakeName("Page")},
                                                  {"MediaBox", MakeRealArray(std::array{0.0, 0.0, 200.0, 100.0})},
                                                  {"Resources", resources},
                                                  {"Contents", contents}})));
  }

  void AddText(CFont* font, std::u16string_view text) {
    // A null font fails the test and returns from this function only, so the document gets no page
    // and the test goes on.
    ASSERT_TRUE(font);
    AddPage([&](CContentGeneratorEx& generator) {
      generator.SetFont(font);
      generator.SetFontSize(20);
      generator.SetTextMatrix({1, 0, 0, 1, 10, 40});
      EXPECT_TRUE(generator.ShowTextUnicode(text));
    });
  }

  std::string Close() {
    creator.SetModified();
    EXPECT_TRUE(creator.Close());
    return std::string(ZEB::AsText(m_output->GetBytes()));
  }

  // Declared before the creator, which keeps its address, so that it is built first and destroyed
  // last.
  Support::CErrorCollector errors;
  CCreator creator{&errors};

 private:
  ZEB::CObjectPtr<ZEB::CMemoryStream> m_output = ZEB::MakeObject<ZEB::CMemoryStream>();
};

}  // namespace PDF
