// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <utility>

#include "codecs/callbacks.h"
#include "streams/stream.h"

// A stream as the JBIG2 and JPEG 2000 coders reach it.
namespace PDF {

inline ZEB::TReadCallback ReadFrom(ZEB::CStreamPtr stream) {
  return [stream = std::move(stream)](std::span<uint8_t> buffer, uint64_t offset) {
    return stream->Seek(static_cast<int64_t>(offset)) ? stream->ReadBlock(buffer) : 0;
  };
}

inline ZEB::TWriteCallback WriteTo(ZEB::CStreamPtr stream) {
  return [stream = std::move(stream)](std::span<const uint8_t> data, uint64_t offset) {
    const auto position = static_cast<int64_t>(offset);
    return (stream->Tell() == position || stream->Seek(position)) && stream->WriteAll(data) ? data.size() : 0;
  };
}

}  // namespace PDF
