// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "streams/filter.h"

struct z_stream_s;

namespace ZEB {

// RFC 1950 with its header and checksum, or the bare data of RFC 1951.
enum class FlateFormat { Zlib, Raw };
enum class FlateLevel { Default, Fast };
// Whether data that stop before their end mark, or are damaged, are what there is (as in a PDF stream) or a failure
// (as in a transfer coding, where that means the message was cut off).
enum class FlateIntegrity { Lenient, Whole };

// FlateDecode. Leniently, truncated data end silently and after damage decoding resumes at the next flush point if
// there is one. The state of zlib and the input buffer are taken at the first read and given back at the end mark, so
// that the thousands of parts of one page's content, opened together, hold memory only while each is read.
class CFlateDecodeFilter final : public CDecodeFilter {
 public:
  explicit CFlateDecodeFilter(CStreamPtr source, IErrorContext* errorContext = nullptr,
                              FlateFormat format = FlateFormat::Zlib,
                              FlateIntegrity integrity = FlateIntegrity::Lenient);
  ~CFlateDecodeFilter() override;

  bool IsValid() const override { return m_zlib && m_status >= 0; }
  bool Reset() override;
  size_t GetBlockSize() const override { return kDefaultBlockSize; }
  size_t OnRead(std::span<uint8_t> buffer) override { return ZeroIfFailed(ReadSome(buffer)); }
  size_t ReadSome(std::span<uint8_t> buffer) override;

  // The position in the source behind the last encoded byte that was used.
  int64_t GetConsumedSize() const;
  // Whether the data ended before their end mark, other than by lacking no more than the checksum that follows it.
  // Throws the memory allocation error where zlib gets no memory to find it out.
  bool IsCutShort() const;
  // The zlib result that tells of data cut short: no progress was possible, as the data ended.
  static int GetCutShortStatus();

 private:
  bool StartInflating();
  void StopInflating();
  size_t RefillInput();
  void Inflate();
  // Whether data that had to be whole ended, or broke off, before their end mark.
  bool IsIncomplete() const;
  // Whether the last `count` bytes of the data are the start of `checksum`, or white space.
  bool IsChecksumStart(std::span<const uint8_t> checksum, size_t count) const;

  std::unique_ptr<z_stream_s> m_zlib;
  std::vector<uint8_t> m_input;
  // The bytes of the input that the last read from the source gave.
  size_t m_filled = 0;
  FlateFormat m_format;
  FlateIntegrity m_integrity;
  int m_status = 0;
  bool m_outputPending = false;
  bool m_damaged = false;
  bool m_isInflating = false;
};

// Whether a Flate decoder in the chain of filters that ends in this stream has read its data to their end and found
// them cut short (CFlateDecodeFilter::IsCutShort).
bool HasFlateDataCutShort(const IByteStream* decoded);

class CFlateEncodeFilter final : public CEncodeFilter {
 public:
  explicit CFlateEncodeFilter(CStreamPtr target, IErrorContext* errorContext = nullptr,
                              FlateFormat format = FlateFormat::Zlib, FlateLevel level = FlateLevel::Default);
  ~CFlateEncodeFilter() override;

  bool IsValid() const override { return m_zlib && m_status >= 0; }
  size_t Write(std::span<const uint8_t> data) override;
  bool HasWriteFailed() const override { return m_writeFailed || CEncodeFilter::HasWriteFailed(); }

 private:
  bool OnFinish() override;
  bool Deflate(int flush);
  bool FlushOutput();

  std::unique_ptr<z_stream_s> m_zlib;
  std::vector<uint8_t> m_output;
  int m_status = 0;
  bool m_writeFailed = false;
};

}  // namespace ZEB
