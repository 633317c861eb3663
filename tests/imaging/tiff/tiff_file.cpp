// SPDX-License-Identifier: Apache-2.0
#include "imaging/tiff/tiff_file.h"

#include <algorithm>

namespace TIFF::Testing {
namespace {

constexpr size_t kValueSize = 4;

// The table is indexed by the number of the type; a type past eDouble counts as one byte.
size_t SizeOf(TFieldType type) {
  constexpr uint8_t kSizes[] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type <= TFieldType::eDouble ? kSizes[static_cast<size_t>(type)] : 1;
}

bool IsFraction(TFieldType type) { return type == TFieldType::eRational || type == TFieldType::eSignedRational; }

// A fraction takes two elements, so {72, 1} counts as one value.
uint32_t CountOf(const CField& field) {
  return static_cast<uint32_t>(field.values.size() / (IsFraction(field.type) ? 2 : 1));
}

// A fraction goes out as two 4-byte numbers, since the byte order applies to each half by itself.
void WriteValues(ZEB::CByteWriter& output, const CField& field) {
  const size_t size = IsFraction(field.type) ? 4 : SizeOf(field.type);
  for (const uint32_t value : field.values) output.WriteUInt(value, size);
}

}  // namespace

// The closing NUL is counted: "abc" gives four values, which still fit into the entry.
CField Ascii(TTag tag, std::string_view text) {
  CField field{tag, TFieldType::eASCII, {text.begin(), text.end()}};
  field.values.push_back(0);
  return field;
}

CTiffFile::CTiffFile(ZEB::TByteOrder order) : m_file(order) {
  m_file.WriteText(order == ZEB::TByteOrder::LittleEndian ? "II" : "MM");
  m_file.WriteUInt16(kVersion);
  // Holds the place at offset 4, where m_link starts, until AddPage patches in the offset of the
  // first directory.
  m_file.WriteUInt32(0);
}

CTiffFile& CTiffFile::AddPage(std::vector<CField> fields, std::string_view strip, TOrder order) {
  const auto has = [&](TTag tag) { return std::ranges::count(fields, tag, &CField::tag) != 0; };
  m_file.AlignTo(2);
  if (!strip.empty() && !has(TTag::eStripOffsets)) {
    fields.push_back({TTag::eStripOffsets, TFieldType::eLong, {static_cast<uint32_t>(m_file.GetSize())}});
    fields.push_back({TTag::eStripByteCounts, TFieldType::eLong, {static_cast<uint32_t>(strip.size())}});
  }
  m_file.WriteText(strip);
  // Sorting has to come before the loops below, because offsets[i] belongs to fields[i]. Being
  // stable, it keeps repeated tags in the order given.
  if (order == TOrder::eByTag) std::ranges::stable_sort(fields, {}, &CField::tag);

  std::vector<uint32_t> offsets;
  for (const CField& field : fields) {
    m_file.AlignTo(2);
    offsets.push_back(static_cast<uint32_t>(m_file.GetSize()));
    if (CountOf(field) * SizeOf(field.type) > kValueSize) WriteValues(m_file, field);
  }
  m_file.AlignTo(2);
  m_directories.push_back(static_cast<uint32_t>(m_file.GetSize()));
  m_file.PatchUInt32(m_link, m_directories.back());
  m_file.WriteUInt16(static_cast<uint16_t>(fields.size()));
  for (size_t i = 0; i < fields.size(); ++i) {
    const CField& field = fields[i];
    m_file.WriteUInt16(static_cast<uint16_t>(field.tag));
    m_file.WriteUInt16(static_cast<uint16_t>(field.type));
    m_file.WriteUInt32(CountOf(field));
    if (CountOf(field) * SizeOf(field.type) > kValueSize) {
      m_file.WriteUInt32(offsets[i]);
    } else {
      const size_t start = m_file.GetSize();
      WriteValues(m_file, field);
      // Short values stand at the start of the four bytes: a single 2-byte value is followed by
      // two zeros.
      m_file.WriteZeros(kValueSize - (m_file.GetSize() - start));
    }
  }
  // The zero written here ends the chain until the next AddPage or LinkLastPageTo patches it.
  m_link = m_file.GetSize();
  m_file.WriteUInt32(0);
  return *this;
}

// m_link stays where it is, so a later AddPage overwrites this offset. Before the first page, the
// field changed is the one in the header.
CTiffFile& CTiffFile::LinkLastPageTo(uint32_t offset) {
  m_file.PatchUInt32(m_link, offset);
  return *this;
}

std::string CTiffFile::GetBytes() const { return std::string(ZEB::AsText(m_file.GetData())); }

}  // namespace TIFF::Testing
