// SPDX-License-Identifier: Apache-2.0
#include "imaging/gif/format.h"

#include <numeric>
#include <string>

#include "platform/process.h"

namespace GIF {

// Turns status codes into the text that PrintError writes to standard error, and works out the
// order in which the rows of an image are stored. A value outside the enumeration passes the
// switch and gives the unknown error text.
std::string_view GetStatusText(TStatus status) {
  switch (status) {
    case TStatus::eSuccess:
      return "Success";
    case TStatus::eInvalidHeader:
      return "Invalid header";
    case TStatus::eOutOfMemory:
      return "Out of memory";
    case TStatus::eInvalidHandle:
      return "Invalid handle";
    case TStatus::eInvalidTag:
      return "Invalid tag read";
    case TStatus::eInvalidDescriptor:
      return "Invalid image descriptor";
    case TStatus::eReadError:
      return "Error during reading from file or reading beyond end of file";
    case TStatus::eWriteError:
      return "Error during writing to file";
    case TStatus::eDecodingError:
      return "Error during decoding";
    case TStatus::eEncodingError:
      return "Error during encoding";
  }
  return "Unknown error";
}

void PrintError(TStatus status) {
  const std::string_view text = GetStatusText(status);
  Platform::WriteToStandardError("GIF Error: " + std::string(text) + "\n");
}

// The result maps stored position to row number. Interlaced, a height of 5 gives 0, 4, 2, 1, 3; a
// height of 0 gives an empty list.
std::vector<size_t> ListRows(size_t height, TRowOrder order) {
  struct CPass {
    size_t first;
    size_t step;
  };
  constexpr CPass kPasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

  std::vector<size_t> rows(height);
  if (order == TRowOrder::eSequential) {
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
  }
  auto next = rows.begin();
  for (const auto& [first, step] : kPasses) {
    // The four passes together meet each row exactly once, so next ends at rows.end() and never
    // passes it. Passes that start beyond a small height add nothing.
    for (size_t row = first; row < height; row += step) *next++ = row;
  }
  return rows;
}

}  // namespace GIF
