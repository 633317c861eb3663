// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "streams/encoding.h"
#include "streams/stream.h"

// Text conversion as chains of read-only streams: bytes to code points, and code points to bytes. Invalid input is
// reported and becomes U+FFFD. A byte-order mark is converted like any other character.

namespace ZEB {

class IErrorContext;

using CCodePointStreamPtr = CObjectPtr<IBasicStream<char32_t>>;

// A read-only stream of TOut that pulls from a stream of TIn.
template <typename TOut, typename TIn>
class CBasicFilter : public IBasicStream<TOut> {
 public:
  explicit CBasicFilter(CObjectPtr<IBasicStream<TIn>> source, IErrorContext* errorContext = nullptr)
      : m_source(std::move(source)), m_errorContext(errorContext) {}

  bool IsValid() const override { return IsUsable(m_source); }
  bool Reset() override {
    m_sourceFailed = false;
    return m_source && m_source->Reset();
  }
  size_t ReadSome(std::span<TOut> buffer) override {
    const size_t count = this->OnRead(buffer);
    return count == 0 && m_sourceFailed ? kReadFailed : count;
  }
  size_t Write(std::span<const TOut>) override { return 0; }

 protected:
  // Returns 0 at the end, and on a failure, which ReadSome then passes on.
  size_t ReadSource(std::span<TIn> buffer) {
    const size_t count = m_source ? m_source->ReadSome(buffer) : 0;
    m_sourceFailed = count == kReadFailed;
    return ZeroIfFailed(count);
  }

  const CObjectPtr<IBasicStream<TIn>> m_source;
  IErrorContext* const m_errorContext;

 private:
  bool m_sourceFailed = false;
};

// A forward-only converter with a buffer of source units that are read and wait to be converted.
template <typename TOut, typename TIn>
class CCharsetReader : public CBasicFilter<TOut, TIn> {
 public:
  using CBasicFilter<TOut, TIn>::CBasicFilter;

  int64_t GetLength() const override { return kUnknownLength; }
  bool IsSeekable() const override { return false; }
  bool Reset() override {
    m_buffer.clear();
    m_consumed = 0;
    return CBasicFilter<TOut, TIn>::Reset();
  }
  bool Skip(int64_t) override { return false; }
  int64_t Tell() const override { return kUnknownLength; }
  bool Seek(int64_t) override { return false; }
  size_t GetBlockSize() const override { return this->m_source ? (this->m_source->GetBlockSize() + 1) / 2 : 0; }

 protected:
  std::span<const TIn> GetBuffered() const { return std::span(m_buffer).subspan(m_consumed); }
  void Consume(size_t count) { m_consumed += count; }
  // Reads a block behind the buffered units; false when the source has no more.
  bool Refill() {
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<ptrdiff_t>(std::exchange(m_consumed, 0)));
    const size_t kept = m_buffer.size();
    m_buffer.resize(kept + (this->m_source ? this->m_source->GetBlockSize() : 0));
    m_buffer.resize(kept + this->ReadSource(std::span(m_buffer).subspan(kept)));
    return m_buffer.size() > kept;
  }

 private:
  std::vector<TIn> m_buffer;
  size_t m_consumed = 0;
};

template <typename TIn>
using CCharsetDecodeReader = CCharsetReader<char32_t, TIn>;
template <typename TOut>
using CCharsetEncodeReader = CCharsetReader<TOut, char32_t>;

// UTF-8 bytes or UTF-16 units to code points.
template <typename TIn>
class CUtfDecodeReader final : public CCharsetDecodeReader<TIn> {
 public:
  using CCharsetDecodeReader<TIn>::CCharsetDecodeReader;
  size_t OnRead(std::span<char32_t> buffer) override;
};

// Code points to UTF-8 bytes or UTF-16 units.
template <typename TOut>
class CUtfEncodeReader final : public CCharsetEncodeReader<TOut> {
 public:
  using CCharsetEncodeReader<TOut>::CCharsetEncodeReader;
  bool Reset() override;
  size_t OnRead(std::span<TOut> buffer) override;

 private:
  size_t m_delivered = 0;  // Units of the first buffered code point that an earlier read took.
};

extern template class CUtfDecodeReader<uint8_t>;
extern template class CUtfDecodeReader<char16_t>;
extern template class CUtfEncodeReader<uint8_t>;
extern template class CUtfEncodeReader<char16_t>;

using CUtf8DecodeReader = CUtfDecodeReader<uint8_t>;
using CUtf16DecodeReader = CUtfDecodeReader<char16_t>;
using CUtf8EncodeReader = CUtfEncodeReader<uint8_t>;
using CUtf16EncodeReader = CUtfEncodeReader<char16_t>;

// Bytes of the system code page, which is also the console's, to UTF-16 units.
class CSystemCodePageDecodeReader final : public CCharsetReader<char16_t, uint8_t> {
 public:
  using CCharsetReader::CCharsetReader;
  bool Reset() override;
  size_t OnRead(std::span<char16_t> buffer) override;

 private:
  char16_t m_lowSurrogate = 0;
};

// Bytes to units of char16_t or char32_t, and back. Null when the order is unspecified.
template <typename T>
CObjectPtr<IBasicStream<T>> CreateByteOrderDecodeReader(SEncoding::Order order, CStreamPtr source,
                                                        IErrorContext* errorContext = nullptr);
template <typename T>
CStreamPtr CreateByteOrderEncodeReader(SEncoding::Order order, CObjectPtr<IBasicStream<T>> source,
                                       IErrorContext* errorContext = nullptr);

// An unknown encoding is detected, and `fallback` taken when that finds none. Null for an unsupported encoding.
CCodePointStreamPtr CreateDecodeReader(CStreamPtr source, SEncoding encoding, SEncoding fallback = {},
                                       IErrorContext* errorContext = nullptr);
// Null unless the encoding is UTF-8, or UTF-16 or UTF-32 with a byte order.
CStreamPtr CreateEncodeReader(CCodePointStreamPtr codePoints, SEncoding encoding,
                              IErrorContext* errorContext = nullptr);
// The whole of `source` in the target encoding: the source itself when it has that encoding already.
CStreamPtr ConvertText(CStreamPtr source, SEncoding target, SEncoding sourceEncoding = {}, SEncoding fallback = {},
                       IErrorContext* errorContext = nullptr);

}  // namespace ZEB
