// SPDX-License-Identifier: Apache-2.0
// The exports that choose an OCR engine and ask for the recognised text.

#include "api/c/handles.h"

namespace API {
namespace {

// Selects an OCR engine, passes languages and parameters to it, and hands out plugin names and
// recognised text. An engine has to be in place before languages or parameters are accepted. Where
// the converter refuses an engine or a setting, its own OCR error text is reported under
// PDF_E_OCR, after older codes have been cleared, so the last error then belongs to that call.
bool ReportUnless(bool succeeded, TQuarnelConverter& self) {
  if (!succeeded) ZEB::ReportError(&self.errors, PDF_E_OCR, {{"msg", self.converter.GetOCRErrorText()}});
  return succeeded;
}

// A null text selects nothing and reports nothing.
template <class Char>
bool SetEngine(TQuarnelConverter* handle, const Char* text) {
  return Guarded(handle, [&](TQuarnelConverter& self) {
    // Tested before the codes are cleared, so a null text leaves an earlier error readable. An
    // empty text is not null and does reach the converter.
    if (!text) return false;
    self.errors.ClearCodes();
    return ReportUnless(self.converter.SetEngine(WidePath(text)), self);
  });
}

// The setter is a member of COCRProcessor and is called on the converter, so one body serves both
// languages and parameters. Wide texts are narrowed first, because the setters take a std::string.
template <class Char>
bool TellEngine(TQuarnelConverter* handle, bool (PDF::COCRProcessor::*setter)(const std::string&), const Char* text) {
  return Guarded(handle, [&](TQuarnelConverter& self) {
    // Without an engine there is nothing to tell, and the result is false with no new report. A
    // caller who sees 0 here may therefore still read the code of an earlier call.
    if (!text || !self.converter.HasEngine()) return false;
    self.errors.ClearCodes();
    return ReportUnless((self.converter.*setter)(Narrow(text)), self);
  });
}

template <class Char>
const Char* GetPluginName(TQuarnelConverter* handle, int32_t index) {
  return Guarded(handle, [&](TQuarnelConverter& self) {
    // The index goes to the plugin list as it came, with no check here. The name is kept in the
    // converter's text buffer, so a caller who lists several names must copy each before asking
    // for the next.
    return HandOut<Char>(self.text, self.converter.GetOCRPlugins().GetPluginName(index));
  });
}

template <class Char>
bool ExportText(TQuarnelConverter* handle, const Char* path) {
  // A null path arrives as an empty one, and the converter decides what that means. Codes from
  // earlier calls are not cleared here.
  return Guarded(handle, [&](TQuarnelConverter& self) { return self.converter.ExportText(WidePath(path)); });
}

}  // namespace
}  // namespace API

int32_t QuarnelGetOCRPluginCount(TQuarnelConverter* handle) {
  return API::Guarded(handle, [](TQuarnelConverter& self) {
    // Cleared first so that an error code read after the count does not stem from an earlier call.
    // An unusable handle also gives 0, the same as an empty list.
    self.errors.ClearCodes();
    return self.converter.GetOCRPlugins().GetPluginCount();
  });
}

const char* QuarnelGetOCRPluginNameA(TQuarnelConverter* handle, int32_t index) {
  return API::GetPluginName<char>(handle, index);
}
const char16_t* QuarnelGetOCRPluginNameW(TQuarnelConverter* handle, int32_t index) {
  return API::GetPluginName<char16_t>(handle, index);
}

int32_t QuarnelSetOCREngineA(TQuarnelConverter* handle, const char* engine) { return API::SetEngine(handle, engine); }
int32_t QuarnelSetOCREngineW(TQuarnelConverter* handle, const char16_t* engine) {
  return API::SetEngine(handle, engine);
}

int32_t QuarnelSetOCRLanguagesA(TQuarnelConverter* handle, const char* languages) {
  return API::TellEngine(handle, &PDF::COCRProcessor::SetOCRLanguages, languages);
}
int32_t QuarnelSetOCRLanguagesW(TQuarnelConverter* handle, const char16_t* languages) {
  return API::TellEngine(handle, &PDF::COCRProcessor::SetOCRLanguages, languages);
}

int32_t QuarnelSetOCRParamsA(TQuarnelConverter* handle, const char* parameters) {
  return API::TellEngine(handle, &PDF::COCRProcessor::SetOCRParams, parameters);
}
int32_t QuarnelSetOCRParamsW(TQuarnelConverter* handle, const char16_t* parameters) {
  return API::TellEngine(handle, &PDF::COCRProcessor::SetOCRParams, parameters);
}

int32_t QuarnelExportTextA(TQuarnelConverter* handle, const char* path) { return API::ExportText(handle, path); }
int32_t QuarnelExportTextW(TQuarnelConverter* handle, const char16_t* path) { return API::ExportText(handle, path); }
