// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "quarnel/stream.h"
#include "streams/capi_stream_adapter.h"

namespace API {

// A stream that the caller has handed to an export. It is released exactly once, however early the export gives up.
class CCallerStream {
 public:
  explicit CCallerStream(const TQuarnelStreamDescriptor* descriptor) noexcept : m_descriptor(descriptor) {}
  CCallerStream(const CCallerStream&) = delete;
  CCallerStream& operator=(const CCallerStream&) = delete;
  ~CCallerStream() {
    if (m_descriptor && m_descriptor->pfRelease) m_descriptor->pfRelease(m_descriptor->pHandle);
  }

  // From here on the release is the adapter's duty.
  ZEB::CObjectPtr<ZEB::CCAPIStreamAdapter> Open() {
    auto adapter = ZEB::MakeObject<ZEB::CCAPIStreamAdapter>(m_descriptor);
    m_descriptor = nullptr;
    return adapter;
  }

 private:
  const TQuarnelStreamDescriptor* m_descriptor;
};

}  // namespace API
