// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "api/guarded.h"
#include "base/object.h"
#include "base/string.h"
#include "base/unicode.h"
#include "converter/file_converter.h"
#include "quarnel/quarnel.h"
#include "signatures/signature_data.h"
#include "streams/capi_string.h"
#include "streams/stream_error_handler.h"

struct TQuarnelSignature final : ZEB::CThreadSafeObject {
  TQuarnelSignatureData data;

  // What the getters hand out.
  ZEB::CCAPIString text;
  std::array<float, 4> rect{};
  PDF::TSignerFingerprint fingerprint{};
  TQuarnelBytes fingerprintBytes{};
};

struct TQuarnelConverter {
  ZEB::CAPIErrorHandler errors;
  PDF::CFileConverter converter{&errors};
  ZEB::CObjectPtr<TQuarnelSignature> signature;
  // What the getters hand out.
  ZEB::CCAPIString text;
  // While an export reads a caller's stream: a conversion, which reads the settings, files and signature as it goes and
  // clears them at its end, or the reading of a metadata stream, which stores what it has read.
  bool isReadingCallerStream = false;
};

// What all exports have in common. Most are written once, as a template over the character type of their texts.
namespace API {

// No object lives in the first page of memory, so a small number passed by mistake counts as null.
inline bool IsHandle(const void* handle) {
  constexpr uintptr_t kFirstAddress = 4096;
  return reinterpret_cast<uintptr_t>(handle) >= kFirstAddress;
}

// A converter that is reading a caller's stream, as when a stream callback calls back with its handle, counts as none:
// a setting, a file or a second conversion that came in midway would change what the running one reads, and destroying
// it would pull the converter from under it.
inline bool IsHandle(const TQuarnelConverter* handle) {
  return IsHandle(static_cast<const void*>(handle)) && !handle->isReadingCallerStream;
}

// A null text is empty.
inline std::u16string Wide(const char* text) { return ZEB::AnsiToWide(ZEB::ViewOf(text)); }
inline std::u16string Wide(const char16_t* text) { return std::u16string(ZEB::ViewOf(text)); }
// A null path is empty. A narrow path is the system's bytes, and a wide one text that the system sees as UTF-8.
inline std::u16string WidePath(const char* text) { return ZEB::PathToWide(ZEB::ViewOf(text)); }
inline std::u16string WidePath(const char16_t* text) { return ZEB::CallerPathToWide(ZEB::ViewOf(text)); }
inline std::string Narrow(const char* text) { return std::string(ZEB::ViewOf(text)); }
inline std::string Narrow(const char16_t* text) { return ZEB::WideToAnsi(ZEB::ViewOf(text)); }

// Keeps a text of either width, or null, in the holder and returns it in the width asked for.
template <class Char, class Source>
const Char* HandOut(ZEB::CCAPIString& holder, const Source* text) {
  holder = ZEB::CCAPIString(text);
  if constexpr (std::is_same_v<Char, char>)
    return holder.GetA();
  else
    return holder.GetW();
}

template <class Char, class Source>
const Char* HandOutUnlessEmpty(ZEB::CCAPIString& holder, const std::basic_string<Source>& text) {
  return text.empty() ? nullptr : HandOut<Char>(holder, text.c_str());
}

template <class Char, class Source>
const Char* HandOutUnlessEmpty(ZEB::CCAPIString& holder, const ZEB::CSecret<std::basic_string<Source>>& text) {
  return HandOutUnlessEmpty<Char>(holder, text.Get());
}

// A path goes to a narrow caller as the system's bytes, and to a wide one as text.
template <class Char>
const Char* HandOutPathUnlessEmpty(ZEB::CCAPIString& holder, const std::u16string& path) {
  if (path.empty()) return nullptr;
  if constexpr (std::is_same_v<Char, char>)
    return HandOut<Char>(holder, ZEB::WideToPath(path).c_str());
  else
    return HandOut<Char>(holder, ZEB::PathToDisplay(path).c_str());
}

// Makes the exception that is being handled the last error of a converter.
void ReportCurrentException(TQuarnelConverter& handle) noexcept;

// The same for a body that works on the object behind a handle. Without one, the result is 0 or null too.
template <class Handle, class Body>
auto Guarded(Handle* handle, Body body) noexcept {
  using Result = decltype(body(*handle));
  if (!IsHandle(handle)) return Result();
  try {
    return body(*handle);
  } catch (...) {
    if constexpr (std::is_same_v<Handle, TQuarnelConverter>) ReportCurrentException(*handle);
    return Result();
  }
}

}  // namespace API
