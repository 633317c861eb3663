// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "streams/stream.h"

namespace PDF {

// What a file needs of the linearizer, which reads and writes PDF by itself. One object serves one job, and the calls
// come in this order.
class ILinearizingWriter {
 public:
  virtual ~ILinearizingWriter() = default;

  virtual bool Open(std::string_view path, std::string_view password) = 0;
  virtual bool OpenMemory(std::span<const uint8_t> data, std::string_view password) = 0;
  virtual bool OpenStream(const ZEB::CStreamPtr& stream, std::string_view password) = 0;
  virtual int GetPageCount() = 0;
  virtual bool IsEncrypted() = 0;
  virtual bool Authenticate(std::string_view password) = 0;

  virtual bool Create(std::string_view path) = 0;
  virtual bool CreateMemory() = 0;
  virtual bool CreateStream(const ZEB::CStreamPtr& stream) = 0;
  virtual void SetPermissions(int32_t permissions) = 0;
  virtual void SetEncryptionLevel(int keyLengthInBits) = 0;
  virtual void SetUserPassword(std::string_view password) = 0;
  virtual void SetOwnerPassword(std::string_view password) = 0;

  // Also closes the output. `openedWithEmptyPassword` holds only for an encrypted input.
  virtual bool WriteLinearized(bool openedWithEmptyPassword) = 0;
  // The output of CreateMemory.
  virtual std::span<const uint8_t> GetMemory() = 0;
};

std::unique_ptr<ILinearizingWriter> CreateLinearizingWriter();

}  // namespace PDF
