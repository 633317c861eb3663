// SPDX-License-Identifier: Apache-2.0
#include "platform/code_page.h"

#include <iconv.h>

#include <bit>
#include <memory>

namespace Platform {

// Lets iconv convert the bytes into a buffer that is large enough from the start, then cuts the
// buffer to what was written.
std::optional<std::u16string> DecodeCodePage(int codePage, std::string_view bytes) {
  // Naming the byte order matches char16_t in memory and keeps a byte order mark out of the text.
  constexpr const char* kNativeUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
  const iconv_t handle = iconv_open(kNativeUtf16, ("CP" + std::to_string(codePage)).c_str());
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the failure value of iconv_open
  if (handle == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const std::unique_ptr<void, int (*)(iconv_t)> closer(handle, iconv_close);

  std::string source(bytes);
  std::u16string text(bytes.size(), 0);  // No code page makes more than one unit of a byte.
  char* input = source.data();
  char* output = reinterpret_cast<char*>(text.data());
  size_t inputLeft = source.size();
  size_t outputLeft = text.size() * sizeof(char16_t);
  constexpr auto kFailed = static_cast<size_t>(-1);
  // The second call, without input, writes out any character that the converter still holds back.
  if (iconv(handle, &input, &inputLeft, &output, &outputLeft) == kFailed ||
      iconv(handle, nullptr, nullptr, &output, &outputLeft) == kFailed) {
    return std::nullopt;
  }
  // `outputLeft` counts bytes: one character from two bytes leaves 2, so the size becomes 2 - 1 =
  // 1.
  text.resize(text.size() - outputLeft / sizeof(char16_t));
  return text;
}

}  // namespace Platform
