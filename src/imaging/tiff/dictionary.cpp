// SPDX-License-Identifier: Apache-2.0
#include "imaging/tiff/dictionary.h"

#include <algorithm>
#include <array>

#include "base/byte_reader.h"
#include "base/checked_size.h"
#include "base/error_context.h"

namespace TIFF {
namespace {

using enum TFieldType;

constexpr size_t kValueSize = 4;
constexpr uint8_t kMissingByte = 0xFF;

size_t SizeOf(TFieldType type) {
  constexpr uint8_t kSizes[] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type <= eDouble ? kSizes[static_cast<size_t>(type)] : 1;
}

bool IsInteger(TFieldType type) { return type >= eByte && type <= eSignedLong && type != eRational; }

// From the low bytes.
uint32_t Extend(uint64_t value, TFieldType type) {
  if (type == eSignedByte) return static_cast<int8_t>(value);
  if (type == eSignedShort) return static_cast<int16_t>(value);
  return static_cast<uint32_t>(value & ((uint64_t{1} << 8 * SizeOf(type)) - 1));
}

// Where a value lies among several that are packed into an entry.
size_t ShiftOf(size_t index, TFieldType type) { return 8 * (kValueSize - (index + 1) * SizeOf(type)); }

uint32_t Unpack(const CEntry& entry, size_t index) {
  return entry.count == 1 ? entry.value : Extend(entry.value >> ShiftOf(index, entry.type), entry.type);
}

uint32_t Pack(std::span<const uint32_t> values, TFieldType type) {
  if (values.size() == 1) return values.front();
  uint32_t packed = 0;
  for (size_t i = 0; i < values.size(); ++i) packed |= values[i] << ShiftOf(0, type) >> 8 * i * SizeOf(type);
  return packed;
}

void WriteValue(ZEB::CBufferedOutputStream& output, uint32_t value, size_t size) {
  if (size == 1) output.PutChar(static_cast<uint8_t>(value));
  if (size == 2) output.WriteUInt16(static_cast<uint16_t>(value));
  if (size == 4) output.WriteUInt32(value);
}

void WriteEntry(ZEB::CBufferedOutputStream& output, const CEntry& entry) {
  output.WriteUInt16(static_cast<uint16_t>(entry.tag));
  output.WriteUInt16(static_cast<uint16_t>(entry.type));
  output.WriteUInt32(entry.count);
  if (entry.IsIndirect() || entry.count == 0) return WriteValue(output, entry.value, kValueSize);
  const size_t size = SizeOf(entry.type);
  for (size_t i = 0; i < kValueSize / size; ++i) WriteValue(output, i < entry.count ? Unpack(entry, i) : 0, size);
}

// In decimal, with about seven significant digits.
void WriteRational(ZEB::CBufferedOutputStream& output, double value) {
  constexpr double kSmallestNumerator = 1e6;
  constexpr uint32_t kLargestDenominator = 1'000'000'000;
  uint32_t denominator = 1;
  for (; value > 0 && value < kSmallestNumerator && denominator < kLargestDenominator; denominator *= 10) value *= 10;
  output.WriteUInt32(ZEB::SaturatingCast<uint32_t>(value + 0.5));
  output.WriteUInt32(denominator);
}

// The bytes of the first values of an indirect entry.
std::vector<uint8_t> LoadValues(const CEntry& entry, ZEB::CBufferedInputStream& input, size_t limit) {
  if (!input.Seek(entry.value)) return {};
  const uint64_t room = std::min<uint64_t>(input.GetLength(), ZEB::kMaxAllocation) / SizeOf(entry.type);
  std::vector<uint8_t> bytes(std::min<uint64_t>({entry.count, limit, room}) * SizeOf(entry.type), kMissingByte);
  input.ReadBlock(bytes);
  return bytes;
}

}  // namespace

void AlignToWord(ZEB::CBufferedOutputStream& output) {
  if (output.Tell() % 2 != 0) output.PutChar(0);
}

bool CEntry::IsIndirect() const { return count * SizeOf(type) > kValueSize; }

bool CDictionary::Read(ZEB::CBufferedInputStream& input, uint32_t offset) {
  if (offset == 0 || !input.Seek(offset)) return false;
  m_offset = offset;
  const int count = input.ReadUInt16();
  if (count < 1 || count > kMaxEntries) return false;
  m_entries.resize(count);
  for (CEntry& entry : m_entries) entry = ReadEntry(input);
  std::ranges::stable_sort(m_entries, {}, &CEntry::tag);
  return true;
}

CEntry CDictionary::ReadEntry(ZEB::CBufferedInputStream& input) const {
  std::array<uint8_t, kEntrySize> bytes;
  bytes.fill(kMissingByte);
  input.ReadBlock(bytes);
  ZEB::CByteReader fields(bytes, input.GetByteOrder());
  CEntry entry{TTag{fields.ReadUInt16()}, TFieldType{fields.ReadUInt16()}, fields.ReadUInt32()};

  const size_t size = SizeOf(entry.type);
  if (entry.IsIndirect() || size > kValueSize) {
    entry.value = fields.ReadUInt32();
  } else if (entry.count > 1) {
    while (!fields.IsAtEnd()) entry.value = static_cast<uint32_t>(entry.value << 8 * size | fields.ReadUInt(size));
  } else if (IsInteger(entry.type)) {
    entry.value = Extend(fields.ReadUInt(size), entry.type);
  } else {
    ZEB::ReportError(m_errorContext, TIFF_E_ENTRYTYPE);
    entry.value = fields.ReadUInt32();
  }
  return entry;
}

bool CDictionary::Write(ZEB::CBufferedOutputStream& output) {
  AlignToWord(output);
  m_offset = output.Tell();
  output.WriteUInt16(static_cast<uint16_t>(m_entries.size()));
  for (const CEntry& entry : m_entries) WriteEntry(output, entry);
  return output.WriteUInt32(0) && !output.HasWriteFailed();
}

const CEntry* CDictionary::FindEntry(TTag tag) const {
  const auto found = std::ranges::lower_bound(m_entries, tag, {}, &CEntry::tag);
  return found != m_entries.end() && found->tag == tag ? &*found : nullptr;
}

void CDictionary::AddEntry(const CEntry& entry) {
  const auto [first, last] = std::ranges::equal_range(m_entries, entry.tag, {}, &CEntry::tag);
  m_entries.insert(m_entries.erase(first, last), entry);
}

std::vector<uint32_t> CDictionary::GetValues(TTag tag, ZEB::CBufferedInputStream& input, size_t limit) const {
  const CEntry* entry = FindEntry(tag);
  std::vector<uint32_t> values;
  if (!entry) return values;
  if (entry->count == 1) {
    if (limit != 0) values.push_back(entry->value);
  } else if (!entry->IsIndirect()) {
    // Packed values of a type that is no integer are not taken apart: their slots stay 0.
    for (size_t i = 0; i < std::min<size_t>(entry->count, limit); ++i) {
      values.push_back(IsInteger(entry->type) ? Unpack(*entry, i) : 0);
    }
  } else if (IsInteger(entry->type)) {
    const std::vector<uint8_t> bytes = LoadValues(*entry, input, limit);
    for (ZEB::CByteReader reader(bytes, input.GetByteOrder()); !reader.IsAtEnd();) {
      values.push_back(Extend(reader.ReadUInt(SizeOf(entry->type)), entry->type));
    }
  } else {
    ZEB::ReportError(m_errorContext, TIFF_E_ENTRYTYPE);
  }
  return values;
}

std::vector<double> CDictionary::GetRationals(TTag tag, ZEB::CBufferedInputStream& input, size_t limit) const {
  const CEntry* entry = FindEntry(tag);
  if (entry && entry->type != eRational) ZEB::ReportError(m_errorContext, TIFF_E_ENTRYTYPE);
  if (!entry || entry->type != eRational) return {};
  const std::vector<uint8_t> bytes = LoadValues(*entry, input, limit);
  std::vector<double> values;
  for (ZEB::CByteReader reader(bytes, input.GetByteOrder()); !reader.IsAtEnd();) {
    const double numerator = reader.ReadUInt32();
    const double denominator = reader.ReadUInt32();
    values.push_back(denominator == 0 ? 0 : numerator / denominator);
  }
  return values;
}

double CDictionary::GetRational(TTag tag, ZEB::CBufferedInputStream& input) const {
  const CEntry* entry = FindEntry(tag);
  if (!entry || entry->type != eRational) return 0;
  const std::vector<double> values = GetRationals(tag, input, 1);
  return values.empty() ? 0 : values.front();
}

void CDictionary::SetValues(TTag tag, TFieldType type, ZEB::CBufferedOutputStream& output,
                            std::span<const uint32_t> values) {
  CEntry entry{tag, type, static_cast<uint32_t>(values.size()), static_cast<uint32_t>(output.Tell())};
  if (entry.IsIndirect()) {
    for (const uint32_t value : values) WriteValue(output, value, SizeOf(type));
  } else {
    entry.value = Pack(values, type);
  }
  AddEntry(entry);
}

void CDictionary::SetRationals(TTag tag, ZEB::CBufferedOutputStream& output, std::span<const double> values) {
  AddEntry({tag, eRational, static_cast<uint32_t>(values.size()), static_cast<uint32_t>(output.Tell())});
  for (const double value : values) WriteRational(output, value);
}

void CDictionary::SetRational(TTag tag, ZEB::CBufferedOutputStream& output, double value) {
  AlignToWord(output);
  SetRationals(tag, output, {&value, 1});
}

}  // namespace TIFF
