// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <quarnel/quarnel.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace Support {

// What a conversion from memory to memory gave, as a caller of the C interface sees it.
struct CMemoryConversion {
  bool succeeded = false;
  uint32_t code = 0;
  uint32_t conversionErrors = 0;
  std::string output;
  std::string log;
  // Equal means the same in all five fields, so the log and every byte of the output must match
  // too.
  bool operator==(const CMemoryConversion&) const = default;
};

inline CMemoryConversion ConvertToMemory(TQuarnelConverter* converter, std::string_view input,
                                         const char* password = nullptr) {
  // Null and zero at the start make a buffer that the call does not set come out as an empty
  // string.
  void* output = nullptr;
  void* log = nullptr;
  size_t outputSize = 0;
  size_t logSize = 0;
  CMemoryConversion result;
  result.succeeded =
      QuarnelConvertMemA(converter, input.data(), input.size(), password, &output, &outputSize, &log, &logSize);
  result.code = QuarnelGetErrorCode(converter);
  result.conversionErrors = QuarnelGetConversionErrors(converter);
  // The sizes delimit the copies, so zero bytes within the output are kept. The copies must be
  // made before the buffers are freed below.
  result.output.assign(static_cast<const char*>(output), outputSize);
  result.log.assign(static_cast<const char*>(log), logSize);
  QuarnelFreeMem(output);
  QuarnelFreeMem(log);
  return result;
}

}  // namespace Support
