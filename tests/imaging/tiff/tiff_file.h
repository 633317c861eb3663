// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_writer.h"
#include "base/bytes.h"
#include "imaging/tiff/tags.h"
#include "streams/memory_stream.h"

namespace TIFF::Testing {

// An entry as a file states it. The values of a RATIONAL come in pairs, numerator first; those of an ASCII are its
// characters.
struct CField {
  TTag tag;
  TFieldType type;
  std::vector<uint32_t> values;
};

CField Ascii(TTag tag, std::string_view text);

// The data as an encoder filter writes them: the strip of a compressed page.
template <class Encoder>
std::string Encode(std::string_view data) {
  const auto output = ZEB::MakeObject<ZEB::CMemoryStream>();
  const auto encoder = ZEB::MakeObject<Encoder>(output);
  if (!encoder->WriteAll(ZEB::AsBytes(data)) || !encoder->Finish()) return {};
  return std::string(ZEB::AsText(output->GetBytes()));
}

// TIFF files made by hand, with what no writer writes. A page is its strip, the values that do not fit into their
// entries and its directory, in that order.
class CTiffFile {
 public:
  enum class TOrder { eByTag, eAsGiven };

  explicit CTiffFile(ZEB::TByteOrder order = ZEB::TByteOrder::LittleEndian);

  // The strip comes first, on an even offset. StripOffsets and StripByteCounts are added for it, unless it is empty or
  // the fields have them.
  CTiffFile& AddPage(std::vector<CField> fields, std::string_view strip = {}, TOrder order = TOrder::eByTag);
  // Where the directories lie.
  const std::vector<uint32_t>& GetDirectories() const { return m_directories; }
  // Points the next-directory field of the last page somewhere else.
  CTiffFile& LinkLastPageTo(uint32_t offset);
  std::string GetBytes() const;

 private:
  ZEB::CByteWriter m_file;
  std::vector<uint32_t> m_directories;
  size_t m_link = 4;  // Where the offset of the next directory goes.
};

}  // namespace TIFF::Testing
