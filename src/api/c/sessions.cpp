// SPDX-License-Identifier: Apache-2.0
// The exports of signing sessions.

#include "api/c/handles.h"
#include "base/secret.h"

namespace API {
namespace {

// Passes named properties to a converter and begins, tests and ends its signing session.
// Properties come as text or as raw bytes, and the narrow and wide exports share one template for
// each kind. No order of calls is enforced here: the converter judges each request, and its answer
// becomes the result. An unusable handle gives 0, and so does an exception, which is also recorded
// as the converter's last error.
template <class Char>
bool SetText(TQuarnelConverter* handle, const Char* name, const Char* value) {
  return Guarded(handle, [&](TQuarnelConverter& self) {
    // The value is held as a secret while it is passed on, unlike the name, which is ordinary
    // text. A null value becomes an empty text, not an error.
    const ZEB::CSecret<std::u16string> text(Wide(value));
    self.converter.SetSessionPropertyString(Wide(name), text.Get());
    return true;
  });
}

template <class Char>
bool SetBytes(TQuarnelConverter* handle, const Char* name, const void* data, size_t size) {
  return Guarded(handle, [&](TQuarnelConverter& self) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A null pointer counts as no bytes whatever the size says: null with size 16 gives an empty
    // span, so nothing is read through it. Otherwise the caller must own at least size readable
    // bytes.
    self.converter.SetSessionPropertyBytes(Wide(name), std::span(bytes, data ? size : 0));
    return true;
  });
}

template <class Char>
bool BeginSession(TQuarnelConverter* handle, const Char* provider) {
  // The provider is converted as a path, not as plain text, so a narrow caller passes it in the
  // system's bytes.
  return Guarded(handle, [&](TQuarnelConverter& self) { return self.converter.BeginSession(WidePath(provider)); });
}

}  // namespace
}  // namespace API

using namespace API;

// Takes no converter, so it is not tied to one session. The guard keeps exceptions from crossing
// into C code.
void QuarnelTerminate() { Guarded(PDF::CSigner::Terminate); }

int32_t QuarnelSetSessionPropertyStringA(TQuarnelConverter* handle, const char* name, const char* value) {
  return SetText(handle, name, value);
}

int32_t QuarnelSetSessionPropertyStringW(TQuarnelConverter* handle, const char16_t* name, const char16_t* value) {
  return SetText(handle, name, value);
}

int32_t QuarnelSetSessionPropertyBytesA(TQuarnelConverter* handle, const char* name, const void* data, size_t size) {
  return SetBytes(handle, name, data, size);
}

int32_t QuarnelSetSessionPropertyBytesW(TQuarnelConverter* handle, const char16_t* name, const void* data,
                                        size_t size) {
  return SetBytes(handle, name, data, size);
}

int32_t QuarnelBeginSessionA(TQuarnelConverter* handle, const char* provider) { return BeginSession(handle, provider); }
int32_t QuarnelBeginSessionW(TQuarnelConverter* handle, const char16_t* provider) {
  return BeginSession(handle, provider);
}

int32_t QuarnelTestSession(TQuarnelConverter* handle) {
  return Guarded(handle, [](TQuarnelConverter& self) { return self.converter.TestSession(); });
}

int32_t QuarnelEndSession(TQuarnelConverter* handle) {
  return Guarded(handle, [](TQuarnelConverter& self) { return self.converter.EndSession(); });
}
