// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "quarnel/quarnel.h"

namespace API {

// Receives a document or a log from QuarnelConvertMem, and frees it.
struct COutputBuffer {
  COutputBuffer() = default;
  ~COutputBuffer() { QuarnelFreeMem(data); }
  COutputBuffer(const COutputBuffer&) = delete;
  COutputBuffer& operator=(const COutputBuffer&) = delete;

  void* data = nullptr;
  size_t size = 0;
};

}  // namespace API
