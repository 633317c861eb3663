// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// What the reader and the writer of GIF files (GIF89a specification) have in common.
namespace GIF {

enum class TStatus {
  eSuccess = 1,
  eInvalidHeader = -1,
  eOutOfMemory = -2,
  eInvalidHandle = -3,
  eInvalidTag = -4,
  eInvalidDescriptor = -5,
  eReadError = -6,
  eWriteError = -7,
  eDecodingError = -8,
  eEncodingError = -9,
};

std::string_view GetStatusText(TStatus status);

// Is told of every failure. PrintError writes it to the standard error stream.
using TErrorCallback = std::function<void(TStatus)>;
void PrintError(TStatus status);

enum class TBlock : uint8_t { eExtension = '!', eImage = ',', eTrailer = ';' };
enum class TExtension : uint8_t { ePlainText = 0x01, eGraphicControl = 0xF9, eComment = 0xFE, eApplication = 0xFF };

inline constexpr std::string_view kSignature87 = "GIF87a";
inline constexpr std::string_view kSignature89 = "GIF89a";
inline constexpr std::string_view kLoopApplication = "NETSCAPE2.0";
inline constexpr uint8_t kLoopCountBlock = 1;

// Bits of the packed bytes of the screen and image descriptors, and of the graphic control extension.
inline constexpr uint8_t kHasColorTable = 0x80;
inline constexpr uint8_t kInterlaced = 0x40;
inline constexpr uint8_t kHasTransparency = 0x01;
inline constexpr uint8_t kThreeBits = 0x07;
inline constexpr int kColorResolutionShift = 4;
inline constexpr int kDisposalShift = 2;

inline constexpr uint8_t kRestoreBackground = 2;
inline constexpr size_t kColorSize = 3;
inline constexpr size_t kMaxTextSize = 4095;
inline constexpr unsigned kMaxColorBits = 8;

struct CGraphicControl {
  uint8_t disposal = 0;
  uint16_t delay = 0;
  std::optional<uint8_t> transparentIndex;
};

// The part of the screen that an image covers.
struct CArea {
  size_t left = 0;
  size_t top = 0;
  size_t width = 0;
  size_t height = 0;
};

enum class TRowOrder { eSequential, eInterlaced };

// The rows of an image in the order in which they are stored.
std::vector<size_t> ListRows(size_t height, TRowOrder order);

}  // namespace GIF
