// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <array>
#include <bit>

#include "base/error_context.h"
#include "streams/charset_reader.h"

namespace ZEB {
namespace {

// Turns bytes into 16- or 32-bit units of a given byte order and back, in filters that pull from a
// source when they are read. Decoding reads bytes straight into the caller's units and swaps them
// there; encoding reads units into a store of its own, swaps them and hands out their bytes. A
// read may stop in the middle of a unit, so both readers keep leftover bytes between reads, and
// positions and resets take them into account.
template <typename T>
constexpr int64_t kUnitSize = sizeof(T);

// Between the machine's order and the given one.
template <typename T>
void ConvertByteOrder(std::span<uint8_t> bytes, SEncoding::Order order) {
  // Any order but BigEndian counts as little-endian here; the factories turn unspecified ones away
  // beforehand.
  if ((order == SEncoding::Order::BigEndian) == (std::endian::native == std::endian::big)) return;
  for (size_t i = 0; i < bytes.size(); i += sizeof(T)) std::ranges::reverse(bytes.subspan(i, sizeof(T)));
}

template <typename T>
std::span<uint8_t> BytesOf(std::span<T> units) {
  return {reinterpret_cast<uint8_t*>(units.data()), units.size_bytes()};
}

bool IsSpecified(SEncoding::Order order) {
  return order == SEncoding::Order::LittleEndian || order == SEncoding::Order::BigEndian;
}

template <typename T>
class CByteOrderDecodeReader final : public CBasicFilter<T, uint8_t> {
  using Base = CBasicFilter<T, uint8_t>;
  using Base::m_source;

 public:
  CByteOrderDecodeReader(SEncoding::Order order, CStreamPtr source, IErrorContext* errorContext)
      : Base(std::move(source), errorContext), m_order(order) {}

  int64_t GetLength() const override { return m_source ? InUnits(m_source->GetLength()) : 0; }
  bool IsSeekable() const override { return m_source && m_source->IsSeekable(); }
  // Carried bytes vanish in the division: after 7 bytes read as char32_t the result is 1, the unit
  // whose first 3 bytes are carried.
  int64_t Tell() const override { return m_source ? InUnits(m_source->Tell()) : kUnknownLength; }
  size_t GetBlockSize() const override {
    return std::max<size_t>(m_source ? m_source->GetBlockSize() / sizeof(T) : 0, 1);
  }

  bool Reset() override {
    m_carriedCount = 0;
    return Base::Reset();
  }

  bool Skip(int64_t count) override {
    if (!m_source || count > kMaxUnits) return false;
    if (count == 0) return true;
    const auto carried = static_cast<int64_t>(std::exchange(m_carriedCount, 0));
    // The source is already ahead by the carried bytes: with one byte carried, skipping 3 char16_t
    // units moves it by 3 * 2 - 1 = 5 bytes.
    return m_source->Skip(count < 0 ? kToEnd : count * kUnitSize<T> - carried);
  }

  bool Seek(int64_t position) override {
    if (!m_source || position > kMaxUnits) return false;
    m_carriedCount = 0;
    return m_source->Seek(position < 0 ? kToEnd : position * kUnitSize<T>);
  }

  size_t OnRead(std::span<T> buffer) override {
    if (buffer.empty()) return 0;
    const std::span<uint8_t> bytes = BytesOf(buffer);
    std::copy_n(m_carried.begin(), m_carriedCount, bytes.begin());
    size_t size = m_carriedCount;
    // A source may give less than a unit at a time, so it is asked until one is whole; returning 0
    // earlier would look like the end of the data.
    while (size < sizeof(T)) {
      const size_t read = this->ReadSource(bytes.subspan(size));
      if (read == 0) break;
      size += read;
    }

    const size_t count = size / sizeof(T);
    m_carriedCount = size % sizeof(T);
    // If 7 bytes came in for char32_t, one unit is returned and 3 bytes wait for the next read.
    std::ranges::copy(bytes.subspan(size - m_carriedCount, m_carriedCount), m_carried.begin());
    if (count == 0 && m_carriedCount != 0) ReportError(this->m_errorContext, ZEB_E_STREAM_LENGTH);
    ConvertByteOrder<T>(BytesOf(buffer.first(count)), m_order);
    return count;
  }

 private:
  // Keeps a count multiplied by the unit size from exceeding kCopyAll.
  static constexpr int64_t kMaxUnits = kCopyAll / kUnitSize<T>;

  // Dividing a negative value such as -1 would give 0, which looks like a known length.
  static int64_t InUnits(int64_t bytes) { return bytes < 0 ? kUnknownLength : bytes / kUnitSize<T>; }

  SEncoding::Order m_order;
  std::array<uint8_t, sizeof(T)> m_carried{};  // The start of a unit that the last read cut.
  size_t m_carriedCount = 0;
};

template <typename T>
class CByteOrderEncodeReader final : public CBasicFilter<uint8_t, T> {
  using Base = CBasicFilter<uint8_t, T>;
  using Base::m_source;

 public:
  CByteOrderEncodeReader(SEncoding::Order order, CObjectPtr<IBasicStream<T>> source, IErrorContext* errorContext)
      : Base(std::move(source), errorContext), m_order(order) {}

  int64_t GetLength() const override { return m_source ? InBytes(m_source->GetLength()) : 0; }
  bool IsSeekable() const override { return false; }
  bool Skip(int64_t) override { return false; }
  bool Seek(int64_t) override { return false; }
  size_t GetBlockSize() const override { return (m_source ? m_source->GetBlockSize() : 1) * sizeof(T); }

  int64_t Tell() const override {
    const int64_t position = m_source ? InBytes(m_source->Tell()) : kUnknownLength;
    // Bytes fetched but not yet handed out are taken off: 2 char32_t units read with 3 bytes left
    // give 8 - 3 = 5.
    return position == kUnknownLength ? position : position - std::ssize(m_undelivered);
  }

  bool Reset() override {
    m_undelivered = {};
    return Base::Reset();
  }

  size_t OnRead(std::span<uint8_t> buffer) override {
    // m_undelivered points into m_units, so the units may be resized and overwritten only once
    // nothing is left of them.
    if (m_undelivered.empty()) {
      // Rounded up: a request for 5 bytes fetches up to 2 char32_t units, and the 3 bytes beyond
      // it stay for the next call.
      m_units.resize((buffer.size() + sizeof(T) - 1) / sizeof(T));
      m_undelivered = BytesOf(std::span(m_units).first(this->ReadSource(m_units)));
      ConvertByteOrder<T>(m_undelivered, m_order);
    }
    const size_t count = std::min(buffer.size(), m_undelivered.size());
    std::ranges::copy(m_undelivered.first(count), buffer.begin());
    m_undelivered = m_undelivered.subspan(count);
    return count;
  }

 private:
  static int64_t InBytes(int64_t units) { return units < 0 ? kUnknownLength : units * kUnitSize<T>; }

  SEncoding::Order m_order;
  std::vector<T> m_units;
  std::span<uint8_t> m_undelivered;  // The tail of m_units.
};

}  // namespace

template <typename T>
CObjectPtr<IBasicStream<T>> CreateByteOrderDecodeReader(SEncoding::Order order, CStreamPtr source,
                                                        IErrorContext* errorContext) {
  return IsSpecified(order) ? MakeObject<CByteOrderDecodeReader<T>>(order, std::move(source), errorContext) : nullptr;
}

template <typename T>
CStreamPtr CreateByteOrderEncodeReader(SEncoding::Order order, CObjectPtr<IBasicStream<T>> source,
                                       IErrorContext* errorContext) {
  return IsSpecified(order) ? MakeObject<CByteOrderEncodeReader<T>>(order, std::move(source), errorContext) : nullptr;
}

// The templates are defined in this source file, so a further unit type needs its own
// instantiations here.
template CObjectPtr<IBasicStream<char16_t>> CreateByteOrderDecodeReader(SEncoding::Order, CStreamPtr, IErrorContext*);
template CObjectPtr<IBasicStream<char32_t>> CreateByteOrderDecodeReader(SEncoding::Order, CStreamPtr, IErrorContext*);
template CStreamPtr CreateByteOrderEncodeReader(SEncoding::Order, CObjectPtr<IBasicStream<char16_t>>, IErrorContext*);
template CStreamPtr CreateByteOrderEncodeReader(SEncoding::Order, CObjectPtr<IBasicStream<char32_t>>, IErrorContext*);

}  // namespace ZEB
