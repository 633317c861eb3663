// SPDX-License-Identifier: Apache-2.0
// The exports of the signature description.

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "api/c/handles.h"

namespace API {
namespace {

using TData = TQuarnelSignatureData;

// The local reference ends on return, so without the extra count the object would be destroyed
// before the caller saw it. That count is the one QuarnelSignatureDestroyObject gives back.
TQuarnelSignature* CreateSignature(const TData& data) {
  const auto signature = ZEB::MakeObject<TQuarnelSignature>();
  signature->data = data;
  signature->AddRef();  // The caller's.
  return signature.Get();
}

// The texts that may name a file: the image, a font (or an installed face), the provider (a PKCS#11 module, or a word)
// and the certificate store (a folder). They keep a narrow caller's bytes, as file names do, and read as text where
// they are a word.
template <class Text>
bool IsPath(Text TData::*field) {
  // A pointer to a member of another text type cannot be compared with these fields, so the
  // comparison is compiled only for std::u16string. A field newly used as a path must be added
  // here, as both GetText and SetText ask this function.
  if constexpr (std::is_same_v<Text, std::u16string>)
    return field == &TData::imageFileName || field == &TData::fontName1 || field == &TData::fontName2 ||
           field == &TData::provider || field == &TData::store;
  else
    return false;
}

// Char is chosen by the export, Text by the field. All text getters of a handle share its one
// self.text, so a caller should copy a result before asking for the next.
template <class Char, class Text>
const Char* GetText(TQuarnelSignature* handle, Text TData::*field) {
  return Guarded(handle, [&](TQuarnelSignature& self) {
    if constexpr (std::is_same_v<Text, std::u16string>) {
      // Which field it is shows only at run time, but the enclosing if constexpr must stay: it
      // keeps the path variant from being compiled for the other text types.
      if (IsPath(field)) return HandOutPathUnlessEmpty<Char>(self.text, self.data.*field);
    }
    return HandOutUnlessEmpty<Char>(self.text, self.data.*field);
  });
}

template <class Char, class Text>
void SetText(TQuarnelSignature* handle, Text TData::*field, const Char* text) {
  // A null text leaves the field as it was, whereas an empty string goes on to be converted and
  // stored.
  if (!text) return;
  Guarded(handle, [&](TQuarnelSignature& self) {
    // The secret is assigned from narrow text just as a plain std::string is. The wide fields
    // choose between WidePath and Wide by the same IsPath test as GetText, so that a value is read
    // back the way it was stored.
    if constexpr (std::is_same_v<Text, std::string> || std::is_same_v<Text, ZEB::CSecret<std::string>>)
      self.data.*field = Narrow(text);
    else
      self.data.*field = IsPath(field) ? WidePath(text) : Wide(text);
  });
}

// QUARNEL_SIGNATURE_OWN_TEXT forms this function's name from Get, the property name and Text, so
// it cannot be renamed alone. The field is a PDF name rather than a string, hence the detour
// through a string_view instead of GetText.
template <class Char>
const Char* GetSubFilterText(TQuarnelSignature* handle) {
  return Guarded(handle, [](TQuarnelSignature& self) {
    return HandOutUnlessEmpty<Char>(self.text, std::string(std::string_view(self.data.subFilter)));
  });
}

template <class Char>
void SetSubFilterText(TQuarnelSignature* handle, const Char* text) {
  Guarded(handle, [&](TQuarnelSignature& self) {
    // The filter is rewritten with each new subfilter, so a filter set earlier by other means does
    // not survive this call.
    self.data.filter = PDF::CName("Adobe.PPKLite");
    self.data.subFilter = PDF::CName(Narrow(text));
  });
}

template <class Char>
const Char* GetSignerFingerprintStrText(TQuarnelSignature* handle) {
  return Guarded(handle, [](TQuarnelSignature& self) {
    // HandOut replaces the usual HandOutUnlessEmpty because HasFingerprint already decides when
    // there is nothing to return.
    return self.data.HasFingerprint() ? HandOut<Char>(self.text, GetSignerFingerprintStr(self.data).c_str()) : nullptr;
  });
}

template <class Char>
void SetSignerFingerprintStrText(TQuarnelSignature* handle, const Char* text) {
  if (!text) return;
  // Both exports, narrow and wide, end in the same hexadecimal parser, which is why the text is
  // widened first.
  Guarded(handle,
          [&](TQuarnelSignature& self) { PDF::SetSignerFingerprintFromHex(self.data.signerFingerprint, Wide(text)); });
}

// The bytes are copied, so the caller may free its buffer after the call. The copy is const
// because holders of the pointer may share it; a new program replaces the pointer and never alters
// the old bytes.
void SetFontProgram(TQuarnelSignature* handle, TData::TFontProgram TData::*field, const void* data, size_t size) {
  // Null keeps the program set before. A pointer that is not null with a size of 0 stores an empty
  // program instead.
  if (!data) return;
  Guarded(handle, [&](TQuarnelSignature& self) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    self.data.*field = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + size);
  });
}

}  // namespace
}  // namespace API

using namespace API;

TQuarnelSignature* QuarnelSignatureCreateObject() {
  return Guarded([] { return CreateSignature({}); });
}

// Only the data is copied. The new object has its own reference count and its own buffers for
// handed out results, so pointers got from one handle do not depend on the other.
TQuarnelSignature* QuarnelSignatureDupObject(TQuarnelSignature* handle) {
  return Guarded(handle, [](TQuarnelSignature& self) { return CreateSignature(self.data); });
}

// Drops one reference rather than deleting outright, so any other holder keeps the object. What is
// not a handle, such as null, is ignored.
void QuarnelSignatureDestroyObject(TQuarnelSignature* handle) {
  if (IsHandle(handle)) handle->Release();
}

// A second name for the same release: calling both for one object would give up two references.
void QuarnelSignatureFreeObject(TQuarnelSignature* handle) { QuarnelSignatureDestroyObject(handle); }

int32_t QuarnelAddSignature(TQuarnelConverter* handle, TQuarnelSignature* signature) {
  // Anything that is not a signature handle, null included, removes the signature set before. The
  // result speaks only of the converter: a valid converter with a null signature still returns 1.
  if (IsHandle(handle)) handle->signature = IsHandle(signature) ? signature : nullptr;
  return IsHandle(handle);
}

// The four exports of a text, from function templates that take the handle and the further arguments given.
#define QUARNEL_TEXT_EXPORTS(Name, Get, Set, ...)                                      \
  const char* QuarnelSignatureGet##Name##A(TQuarnelSignature* handle) {                \
    return Get<char>(handle __VA_OPT__(, ) __VA_ARGS__);                               \
  }                                                                                    \
  const char16_t* QuarnelSignatureGet##Name##W(TQuarnelSignature* handle) {            \
    return Get<char16_t>(handle __VA_OPT__(, ) __VA_ARGS__);                           \
  }                                                                                    \
  void QuarnelSignatureSet##Name##A(TQuarnelSignature* handle, const char* text) {     \
    Set(handle, __VA_ARGS__ __VA_OPT__(, ) text);                                      \
  }                                                                                    \
  void QuarnelSignatureSet##Name##W(TQuarnelSignature* handle, const char16_t* text) { \
    Set(handle, __VA_ARGS__ __VA_OPT__(, ) text);                                      \
  }

// The Kind given in the property list is pasted onto this prefix. A new Kind needs a type here and
// another under QUARNEL_COM_TYPE_ in the COM class, where the widths may differ: Short is uint32_t
// here and int16_t there.
#define QUARNEL_C_TYPE_Switch int32_t
#define QUARNEL_C_TYPE_Signed int32_t
#define QUARNEL_C_TYPE_Short uint32_t
#define QUARNEL_C_TYPE_Real float

// The address of a member inherited from a base class has the base's pointer type, from which Text
// TData::* could not be deduced. The cast makes it a member of TData in either case.
#define QUARNEL_SIGNATURE_TEXT(Name, field) \
  QUARNEL_TEXT_EXPORTS(Name, GetText, SetText, static_cast<decltype(TData::field) TData::*>(&TData::field))
// Get<name>Text and Set<name>Text do more.
#define QUARNEL_SIGNATURE_OWN_TEXT(Name) QUARNEL_TEXT_EXPORTS(Name, Get##Name##Text, Set##Name##Text)
// The same as an own text here; the two differ in the COM class, which refuses a null name.
#define QUARNEL_SIGNATURE_NAME(Name) QUARNEL_SIGNATURE_OWN_TEXT(Name)

// A bad handle reads as 0, which a caller cannot tell from a stored 0. Setting through a bad
// handle does nothing.
#define QUARNEL_SIGNATURE_NUMBER(Name, Kind, field)                                        \
  QUARNEL_C_TYPE_##Kind QuarnelSignatureGet##Name(TQuarnelSignature* handle) {             \
    return IsHandle(handle) ? static_cast<QUARNEL_C_TYPE_##Kind>(handle->data.field) : 0;  \
  }                                                                                        \
  void QuarnelSignatureSet##Name(TQuarnelSignature* handle, QUARNEL_C_TYPE_##Kind value) { \
    if (IsHandle(handle)) handle->data.field = value;                                      \
  }

// A bad handle reads as kNone rather than 0, since 0 would pass for a color.
#define QUARNEL_SIGNATURE_COLOR(Name, field)                                    \
  uint32_t QuarnelSignatureGet##Name(TQuarnelSignature* handle) {               \
    return IsHandle(handle) ? handle->data.field.GetRGB() : DOC::CColor::kNone; \
  }                                                                             \
  void QuarnelSignatureSet##Name(TQuarnelSignature* handle, uint32_t color) {   \
    if (IsHandle(handle)) handle->data.field.SetRGB(color);                     \
  }

#include "api/signature_properties.def"

const TQuarnelBytes* QuarnelSignatureGetSignerFingerprint(TQuarnelSignature* handle) {
  if (!IsHandle(handle)) return nullptr;
  // The result points into this copy inside the handle, not at the live data. A later set
  // therefore leaves it unchanged until the next call here, which overwrites it. Nothing is
  // allocated for the caller to free.
  handle->fingerprint = handle->data.signerFingerprint;
  handle->fingerprintBytes = {handle->fingerprint.data(), handle->fingerprint.size()};
  return &handle->fingerprintBytes;
}

void QuarnelSignatureSetSignerFingerprint(TQuarnelSignature* handle, const void* data, size_t size) {
  if (!IsHandle(handle)) return;
  PDF::TSignerFingerprint& fingerprint = handle->data.signerFingerprint;
  // Cleared before the check, so null data or a wrong size removes the old fingerprint instead of
  // keeping it.
  fingerprint = {};
  if (data && size == fingerprint.size()) std::copy_n(static_cast<const uint8_t*>(data), size, fingerprint.begin());
}

const float* QuarnelSignatureGetRect(TQuarnelSignature* handle) {
  if (!IsHandle(handle)) return nullptr;
  const auto [left, bottom, right, top] = handle->data.rect;
  // The four floats live in the handle: the pointer needs no freeing, and the next call overwrites
  // them.
  handle->rect = {static_cast<float>(left), static_cast<float>(bottom), static_cast<float>(right),
                  static_cast<float>(top)};
  return handle->rect.data();
}

void QuarnelSignatureSetRect(TQuarnelSignature* handle, const float* rect) {
  if (!IsHandle(handle)) return;
  // The corners are kept in the caller's order, which the constructor of a rectangle would not do.
  auto& [left, bottom, right, top] = handle->data.rect = PDF::CRect();
  // The names are bound to the field itself, so this writes straight into it. For 200, 300, 100,
  // 50 the left stays 200 and the right 100, unsorted. A null rect leaves the default rectangle
  // assigned above.
  if (rect) std::tie(left, bottom, right, top) = std::tie(rect[0], rect[1], rect[2], rect[3]);
}

void QuarnelSignatureSetFont1Mem(TQuarnelSignature* handle, const void* data, size_t size) {
  SetFontProgram(handle, &TData::font1, data, size);
}

void QuarnelSignatureSetFont2Mem(TQuarnelSignature* handle, const void* data, size_t size) {
  SetFontProgram(handle, &TData::font2, data, size);
}
