// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "streams/stream.h"

namespace ZEB {

class IErrorContext;

// A stream that wraps another one. By default Skip and Seek only move the filter's own position.
class CFilter : public IByteStream {
 public:
  const CStreamPtr& GetWrappedStream() const { return m_stream; }
  // For an error context that is a shared object, and might otherwise die before the filter.
  void KeepAlive(CObjectPtr<CObject> contextOwner) { m_contextOwner = std::move(contextOwner); }

  bool IsValid() const override { return IsUsable(m_stream); }
  int64_t GetLength() const override { return m_length; }
  bool IsSeekable() const override { return m_stream && m_stream->IsSeekable(); }
  bool Reset() override;
  bool Skip(int64_t count) override;
  int64_t Tell() const override { return m_position; }
  bool Seek(int64_t position) override;
  size_t GetBlockSize() const override { return m_stream ? m_stream->GetBlockSize() : 1; }
  bool HasWriteFailed() const override { return m_stream && m_stream->HasWriteFailed(); }

 protected:
  // Both may be null. The error context must outlive the filter.
  explicit CFilter(CStreamPtr stream, IErrorContext* errorContext = nullptr);

  void ReportError(uint32_t code) const;
  // Counts `count` elements as read or written, and returns it.
  size_t AdvancePosition(size_t count) {
    m_position += static_cast<int64_t>(count);
    return count;
  }

  CStreamPtr m_stream;
  int64_t m_position = 0;
  int64_t m_length = 0;
  IErrorContext* m_errorContext;

 private:
  CObjectPtr<CObject> m_contextOwner;
};

// The base of filters that decode their source as they are read. A subclass implements OnRead, which advances the
// position, sets m_endOfData when the data end and returns 0 only when nothing more will come. If it keeps state it
// also overrides Reset. Seeking forward decodes and drops; seeking back starts over.
class CDecodeFilter : public CFilter {
 public:
  // Consumes the encoded data up to and including their end mark; false when there is none.
  virtual bool SkipToEnd() { return true; }
  bool IsEndOfData() const { return m_endOfData; }

  int64_t GetLength() const override { return kUnknownLength; }
  bool IsSeekable() const override { return true; }
  bool Reset() override;
  bool Skip(int64_t count) override;
  bool Seek(int64_t position) override;
  size_t Write(std::span<const uint8_t>) override { return RefuseWrite(); }

 protected:
  using CFilter::CFilter;

  bool m_endOfData = false;
};

// The base of filters that encode what is written to them. A subclass implements Write, which advances the position.
// If it has closing bytes to write, it overrides OnFinish and calls Finish in its destructor: the encoded data are
// complete when the last reference goes.
class CEncodeFilter : public CFilter {
 public:
  // Completes the data now, for callers that want to know whether all of it reached the target.
  bool Finish() noexcept;
  // Whether Finish failed since the system refused memory, which is no fault of the data: a caller that can throw
  // passes on the out-of-memory error.
  bool HasRunOutOfMemory() const { return m_hasRunOutOfMemory; }

  int64_t GetLength() const override { return m_position; }
  bool IsSeekable() const override { return false; }
  size_t OnRead(std::span<uint8_t>) override { return RefuseRead(); }

 protected:
  using CFilter::CFilter;

  // Runs at most once, and only on a valid filter.
  virtual bool OnFinish() { return true; }
  virtual bool FlushTarget() { return true; }
  bool CanWrite() const { return !m_finished && IsValid(); }

 private:
  bool m_finished = false;
  bool m_complete = false;
  bool m_hasRunOutOfMemory = false;
};

// Completes the data of a stream that may be an encoder, and says whether they all reached its target (true for a
// stream that is no encoder). An encoder that the system refused memory ends the work with the out-of-memory error,
// as memory that runs out anywhere does: the data would otherwise go out cut short, which would pass for an encoder's
// failure, or, where the encoder finishes only as it goes, for no failure at all.
bool FinishEncoding(const CStreamPtr& stream);

// An independent cursor over a shared stream, which it positions before every transfer.
class CDelegateFilter : public CFilter {
 public:
  explicit CDelegateFilter(CStreamPtr stream, std::u16string_view name = {});

  int64_t GetLength() const override { return m_stream ? m_stream->GetLength() : 0; }
  bool Skip(int64_t count) override;
  bool Seek(int64_t position) override;
  size_t OnRead(std::span<uint8_t> buffer) override { return ZeroIfFailed(CDelegateFilter::ReadSome(buffer)); }
  size_t ReadSome(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t> data) override;
  bool IsFile() const override { return m_stream && m_stream->IsFile(); }
  std::u16string_view GetFileName() const override;
  CStreamPtr Duplicate() override;

 private:
  std::u16string m_name;
};

}  // namespace ZEB
