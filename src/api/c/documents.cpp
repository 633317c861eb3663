// SPDX-License-Identifier: Apache-2.0
// The exports for what goes into every output: metadata, Unicode mappings and colour profiles.

#include "api/c/caller_stream.h"
#include "api/c/handles.h"
#include "base/scoped_value.h"
#include "converter/color/color_converter.h"
#include "pdf/document/metadata/info_entries.h"
#include "pdf/objects/limits.h"
#include "streams/buffer_stream.h"
#include "streams/file_stream.h"

namespace API {
namespace {

using DOC::TColorSpaceFamily;

// Has the converter read a file, with a clean slate of errors.
template <class Char>
bool Load(TQuarnelConverter* handle, bool (PDF::CConverter::*load)(std::u16string_view), const Char* path) {
  return Guarded(handle, [&](TQuarnelConverter& self) {
    self.errors.ClearCodes();
    const std::u16string widePath = WidePath(path);
    return !widePath.empty() && (self.converter.*load)(widePath);
  });
}

// A value that its entry cannot hold, such as a date that does not parse, the output could only leave out in silence.
template <class Char>
bool SetInfoEntry(TQuarnelConverter* handle, const Char* key, const Char* value) {
  return key && value && Guarded(handle, [&](TQuarnelConverter& self) {
           const std::u16string wideKey = Wide(key), wideValue = Wide(value);
           const std::string narrowKey = ZEB::WideToAnsi(wideKey);
           // ISO 19005-1, 6.1.12; ISO 19005-2, 6.1.13: the key becomes a name, of at most 127 bytes.
           if (narrowKey.size() > PDF::Limits::kMaxNameLength) {
             ZEB::ReportError(&self.errors, ZEB_E_INVARG, {{"argument", u"key '" + wideKey + u"'"}});
             return false;
           }
           if (!PDF::IsInfoValue(narrowKey, wideValue)) {
             ZEB::ReportError(&self.errors, ZEB_E_INVARG, {{"argument", u"'" + wideValue + u"' of " + wideKey}});
             return false;
           }
           self.converter.SetInfoEntry(wideKey, wideValue);
           return true;
         });
}

template <class Char>
const Char* GetInfoEntry(TQuarnelConverter* handle, const Char* key) {
  return Guarded(handle, [&](TQuarnelConverter& self) {
    const std::u16string* value = key ? self.converter.GetInfoEntry(Wide(key)) : nullptr;
    return value ? HandOut<Char>(self.text, value->c_str()) : nullptr;
  });
}

template <class Char>
void SetToUnicodeFile(TQuarnelConverter* handle, const Char* path) {
  if (!path) return;
  Guarded(handle, [&](TQuarnelConverter& self) {
    // An empty name would open standard input. Each conversion reads the file from its start, which a pipe gives once.
    self.converter.GetSettings().toUnicodeFile = *path ? ZEB::KeepBytesOfOneRead(ZEB::MakeObject<ZEB::CFileStream>(
                                                             std::u16string_view(WidePath(path)), ZEB::OpenMode::Read))
                                                       : nullptr;
  });
}

// The profile for the device colours that the output intent, while a conversion holds one, does not describe.
template <class Char>
const Char* GetColorSpaceProfile(TQuarnelConverter* handle) {
  return Guarded(handle, [](TQuarnelConverter& self) {
    const auto& profiles = self.converter.GetSettings().colorSpaceProfiles;
    const std::u16string& cmyk = profiles[TColorSpaceFamily::eDeviceCMYK];
    const std::u16string& rgb = profiles[TColorSpaceFamily::eDeviceRGB];
    const auto intent = self.converter.GetColors().GetOutputIntentFamily();
    const bool takesCMYK = intent ? *intent == TColorSpaceFamily::eDeviceRGB : !cmyk.empty();
    return HandOutPathUnlessEmpty<Char>(self.text, takesCMYK ? cmyk : rgb);
  });
}

// Only a conversion holds an output intent: between conversions there is none.
template <class Char>
const Char* GetOutputIntentProfile(TQuarnelConverter* handle) {
  return Guarded(handle, [](TQuarnelConverter& self) {
    const auto family = self.converter.GetColors().GetOutputIntentFamily();
    return family ? HandOutPathUnlessEmpty<Char>(self.text, self.converter.GetSettings().colorSpaceProfiles[*family])
                  : nullptr;
  });
}

}  // namespace
}  // namespace API

using namespace API;

int32_t QuarnelSetMetadataStream(TQuarnelConverter* handle, const TQuarnelStreamDescriptor* descriptor) {
  // Without a converter the caller's stream stays the caller's.
  if (!IsHandle(handle)) return false;
  CCallerStream stream(descriptor);
  return Guarded(handle, [&](TQuarnelConverter& self) {
    const ZEB::CScopedValue<bool> reading(self.isReadingCallerStream, true);
    return self.converter.SetMetadataStream(stream.Open());
  });
}

int32_t QuarnelSetMetadataA(TQuarnelConverter* handle, const char* path) {
  return Load(handle, &PDF::CConverter::SetMetadata, path);
}

int32_t QuarnelSetMetadataW(TQuarnelConverter* handle, const char16_t* path) {
  return Load(handle, &PDF::CConverter::SetMetadata, path);
}

int32_t QuarnelSetInfoEntryA(TQuarnelConverter* handle, const char* key, const char* value) {
  return SetInfoEntry(handle, key, value);
}

int32_t QuarnelSetInfoEntryW(TQuarnelConverter* handle, const char16_t* key, const char16_t* value) {
  return SetInfoEntry(handle, key, value);
}

const char* QuarnelGetInfoEntryA(TQuarnelConverter* handle, const char* key) { return GetInfoEntry(handle, key); }

const char16_t* QuarnelGetInfoEntryW(TQuarnelConverter* handle, const char16_t* key) {
  return GetInfoEntry(handle, key);
}

void QuarnelSetToUnicodeFileA(TQuarnelConverter* handle, const char* path) { SetToUnicodeFile(handle, path); }

void QuarnelSetToUnicodeFileW(TQuarnelConverter* handle, const char16_t* path) { SetToUnicodeFile(handle, path); }

int32_t QuarnelSetColorSpaceProfileA(TQuarnelConverter* handle, const char* path) {
  return Load(handle, &PDF::CConverter::SetColorSpaceProfile, path);
}

int32_t QuarnelSetColorSpaceProfileW(TQuarnelConverter* handle, const char16_t* path) {
  return Load(handle, &PDF::CConverter::SetColorSpaceProfile, path);
}

const char* QuarnelGetColorSpaceProfileA(TQuarnelConverter* handle) { return GetColorSpaceProfile<char>(handle); }

const char16_t* QuarnelGetColorSpaceProfileW(TQuarnelConverter* handle) {
  return GetColorSpaceProfile<char16_t>(handle);
}

int32_t QuarnelSetOutputIntentProfileA(TQuarnelConverter* handle, const char* path) {
  return Load(handle, &PDF::CConverter::SetOutputIntentProfile, path);
}

int32_t QuarnelSetOutputIntentProfileW(TQuarnelConverter* handle, const char16_t* path) {
  return Load(handle, &PDF::CConverter::SetOutputIntentProfile, path);
}

const char* QuarnelGetOutputIntentProfileA(TQuarnelConverter* handle) { return GetOutputIntentProfile<char>(handle); }

const char16_t* QuarnelGetOutputIntentProfileW(TQuarnelConverter* handle) {
  return GetOutputIntentProfile<char16_t>(handle);
}
