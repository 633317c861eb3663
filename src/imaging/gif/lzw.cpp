// SPDX-License-Identifier: Apache-2.0
#include "imaging/gif/lzw.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/byte_reader.h"

namespace GIF {
namespace {

constexpr unsigned kMaxWidth = 12;
constexpr unsigned kLastCode = (1 << kMaxWidth) - 1;

// The code width and the next free code, which both sides keep in step.
struct CCodeSpace {
  explicit CCodeSpace(unsigned minCodeSize)
      : clearCode(1u << minCodeSize), endCode(clearCode + 1), nextCode(clearCode + 2), width(minCodeSize + 1) {}

  bool HasRoom() const { return nextCode < 1u << width; }
  void Widen() { width += !HasRoom() && width < kMaxWidth; }

  unsigned clearCode;
  unsigned endCode;
  unsigned nextCode;
  unsigned width;
};

// Codes are packed from the least significant bit.
class CCodeReader {
 public:
  explicit CCodeReader(std::span<const uint8_t> data) : m_input(data) {}

  std::optional<unsigned> Read(unsigned width) {
    for (; m_count < width; m_count += 8) m_bits |= unsigned{m_input.ReadUInt8()} << m_count;
    if (m_input.HasFailed()) return std::nullopt;
    m_count -= width;
    return std::exchange(m_bits, m_bits >> width) & ((1u << width) - 1);
  }

 private:
  ZEB::CByteReader m_input;
  unsigned m_bits = 0;
  unsigned m_count = 0;
};

class CCodeWriter {
 public:
  void Write(unsigned code, unsigned width) {
    m_bits |= code << m_count;
    for (m_count += width; m_count >= 8; m_count -= 8, m_bits >>= 8) m_data.push_back(static_cast<uint8_t>(m_bits));
  }
  std::vector<uint8_t> TakeData() {
    Write(0, 7);
    return std::move(m_data);
  }

 private:
  std::vector<uint8_t> m_data;
  unsigned m_bits = 0;
  unsigned m_count = 0;
};

// The string of a code, as a stretch of the pixels decoded before.
struct CString {
  size_t start = 0;
  size_t size = 0;
};

}  // namespace

TStatus DecodeLZW(std::span<const uint8_t> data, unsigned minCodeSize, size_t limit, std::vector<uint8_t>& pixels) {
  if (minCodeSize < 1 || minCodeSize > kMaxColorBits) return TStatus::eDecodingError;
  CCodeReader input(data);
  CCodeSpace codes(minCodeSize);
  std::vector<CString> strings(kLastCode + 1);
  CString previous;

  TStatus status = TStatus::eSuccess;
  std::optional<unsigned> code = input.Read(codes.width);
  if (code && code != codes.clearCode) return TStatus::eDecodingError;
  for (; code && code != codes.endCode; code = input.Read(codes.width)) {
    if (code == codes.clearCode) {
      codes = CCodeSpace(minCodeSize);
      previous = {};
      continue;
    }
    // The new string ends with the first pixel of this code, which may be the very code being defined.
    if (previous.size != 0 && codes.HasRoom()) strings[codes.nextCode++] = {previous.start, previous.size + 1};
    const bool isLiteral = *code < codes.clearCode;
    CString source = isLiteral ? CString{} : strings[*code];
    if (*code >= codes.nextCode) {
      // An error, but decoding goes on: the code stands for the string before it and that string's first pixel.
      status = TStatus::eDecodingError;
      if (previous.size == 0) continue;
      source = {previous.start, previous.size + 1};
    }

    previous = {pixels.size(), isLiteral ? 1 : source.size};
    for (size_t i = 0; i < previous.size; ++i) {
      if (pixels.size() == limit) return TStatus::eDecodingError;
      pixels.push_back(isLiteral ? static_cast<uint8_t>(*code) : pixels[source.start + i]);
    }
    codes.Widen();
  }
  return code ? status : TStatus::eReadError;
}

std::vector<uint8_t> EncodeLZW(std::span<const uint8_t> pixels, unsigned minCodeSize) {
  CCodeWriter output;
  CCodeSpace codes(minCodeSize);
  std::unordered_map<unsigned, unsigned> extensions;  // By code and pixel.
  output.Write(codes.clearCode, codes.width);

  unsigned current = pixels.front();
  for (const uint8_t pixel : pixels.subspan(1)) {
    const auto [extension, isNew] = extensions.try_emplace(current << 8 | pixel, codes.nextCode);
    if (!isNew) {
      current = extension->second;
      continue;
    }
    output.Write(std::exchange(current, pixel), codes.width);
    codes.Widen();
    if (codes.nextCode++ == kLastCode) {
      output.Write(codes.clearCode, codes.width);
      codes = CCodeSpace(minCodeSize);
      extensions.clear();
    }
  }
  output.Write(current, codes.width);
  codes.Widen();
  output.Write(codes.endCode, codes.width);
  return output.TakeData();
}

}  // namespace GIF
