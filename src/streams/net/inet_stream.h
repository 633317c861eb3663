// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "streams/stream.h"

namespace ZEB {

// The entry points of a URL plug-in. A handle stands for one opened URL; null is none.
struct CInetEntryPoints {
  using THandle = void*;
  static constexpr int32_t kLength = 2;
  static constexpr int64_t kUnknown = -1;
  enum TOrigin : int32_t { kFromStart = 0, kFromCurrent = 1 };

  THandle (*open)(const char16_t* url);
  void (*close)(THandle handle);
  // With kLength, the length of the resource, or kUnknown.
  int64_t (*getFilePointer)(THandle handle, int32_t what);
  // The position after the move; an offset of 0 from the current position asks for it.
  int64_t (*setFilePointer)(THandle handle, int64_t offset, TOrigin origin);
  // 0 at the end, negative on failure.
  int32_t (*read)(THandle handle, void* buffer, uint32_t count);
};

// The library's own plug-in: it reads "https:" URLs through the HTTP client, into a temporary file that fills block by
// block where the server allows ranges. Other URLs do not open. A failure leaves its reason as the thread's last error.
const CInetEntryPoints& GetBuiltInInetPlugin();

// A URL read through a plug-in. It is closed, and not valid, when the plug-in does not open the URL.
class CInetStream final : public IByteStream {
 public:
  // The name is what GetFileName gives.
  CInetStream(std::u16string_view url, std::u16string_view name,
              const CInetEntryPoints& plugin = GetBuiltInInetPlugin());
  ~CInetStream() override;

  bool IsValid() const override { return m_handle != nullptr; }
  int64_t GetLength() const override;
  bool IsSeekable() const override { return true; }
  bool Reset() override { return Seek(0); }
  bool Skip(int64_t count) override;
  int64_t Tell() const override;
  bool Seek(int64_t position) override;
  size_t OnRead(std::span<uint8_t> buffer) override { return ZeroIfFailed(ReadSome(buffer)); }
  size_t ReadSome(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t>) override { return 0; }
  std::u16string_view GetFileName() const override { return m_name; }

 private:
  const CInetEntryPoints& m_plugin;
  CInetEntryPoints::THandle m_handle = nullptr;
  std::u16string m_name;
};

}  // namespace ZEB
