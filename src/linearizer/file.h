// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>

#include "linearizer/security.h"

namespace PDL {

// What GetLastError gives, besides 0 and the numbers of the operating system.
enum TError : uint32_t {
  eWriteFailed = 29,  // As the operating system would say.
  eNoHeader = 1001,
  eBadCrossReference = 1002,
  eNoStartXRef = 1003,
  eInputUnreadable = 1004,
  eBadArgument = 1005,
  eBadObject = 1006,
  eWrittenTwice = 1007,
  eNothingToWrite = 1009,
  eBadPageTree = 1010,
  eUnknownSize = 1011,
  eVersionTooNew = 1020,
};

// What a file that is read and a file that is written have in common. Failure shows in results; nothing throws but
// exhausted memory.
class PDFile {
 public:
  PDFile(const PDFile&) = delete;
  PDFile& operator=(const PDFile&) = delete;

  uint32_t GetLastError() const { return m_lastError; }
  const std::array<PDString, 2>& GetFileId() const { return m_fileId; }
  const CSecurity& GetSecurity() const { return m_security; }
  // Object numbers; 0 when there is no such object.
  int32_t GetRoot() const { return m_root; }
  int32_t GetInfo() const { return m_info; }

 protected:
  PDFile() = default;
  ~PDFile() = default;

  bool Fail(uint32_t error) {
    m_lastError = error;
    return false;
  }

  PDString m_fileName;
  std::array<PDString, 2> m_fileId;
  CSecurity m_security;
  PDValue m_catalog;
  int32_t m_root = 0;
  int32_t m_info = 0;
  int32_t m_encrypt = 0;
  uint32_t m_lastError = 0;
};

}  // namespace PDL
