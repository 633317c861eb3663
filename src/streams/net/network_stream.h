// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"
#include "streams/stream.h"

// Throughout this folder, a failure leaves its reason as the thread's last error (CTLSError).
namespace ZEB {

// A connection.
class INetworkStream : public IByteStream {
 public:
  static constexpr int32_t kNoTimeout = -1;

  // For each read.
  virtual void SetTimeout(int32_t seconds) = 0;
  // The number under which the trace shows the connection.
  virtual uint32_t GetSocket() const = 0;
  // Whether the idle connection can carry another exchange: nothing is waiting on it, not even its end.
  virtual bool IsUsable() const = 0;
  virtual bool Close() = 0;
  // Whether the peer has closed it.
  virtual bool IsClosed() const = 0;

  int64_t GetLength() const final { return kUnknownLength; }
  bool IsSeekable() const final { return false; }
  bool Reset() final { return false; }
  bool Skip(int64_t) final { return false; }
  int64_t Tell() const final { return kUnknownLength; }
  bool Seek(int64_t) final { return false; }
  size_t OnRead(std::span<uint8_t> buffer) final { return ZeroIfFailed(ReadSome(buffer)); }
  size_t ReadSome(std::span<uint8_t> buffer) override = 0;
};

// An error whose code and text are those of another library: the resolver's, or OpenSSL's.
class CForeignError final : public CContextError {
 public:
  CForeignError(uint32_t code, std::string text) : CContextError(code, {}), m_text(std::move(text)) {}

  TSeverity GetSeverity() const override { return TSeverity::Error; }
  std::u16string GetMessage() const override;
  std::unique_ptr<CContextError> Clone() const override { return std::make_unique<CForeignError>(*this); }
  [[noreturn]] void Throw() const override { throw *this; }

 private:
  std::string m_text;
};

// Traces "[socket] <what> failed with error ..." for the thread's last error.
void TraceConnectionFailure(std::string_view component, uint32_t socket, std::string_view what);

// For failing a read: sets the thread's last error, and returns kReadFailed.
size_t FailRead(uint32_t code);

}  // namespace ZEB
