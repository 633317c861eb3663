// SPDX-License-Identifier: Apache-2.0
#include "imaging/ocr/plugin.h"

#include "base/error.h"
#include "base/format.h"
#include "base/library.h"
#include "base/string.h"
#include "base/tls_error.h"
#include "base/trace.h"

namespace TIFF {
namespace {

// Loads an OCR plug-in library, checks that it can be used, and wraps the engines and jobs it
// provides. The COCRPlugin constructor looks up the entry points, and an objection from
// FindObjection unloads the library, after which the stored function pointers must not be called.
// An engine from CreateEngine goes back through DestroyEngine. COCREngine borrows an engine, runs
// Recognize and then GetResult on one job, and releases that job when it is destroyed.
constexpr std::string_view kComponent = "OCR Plugin";
constexpr uint8_t kJobFlag = 1;

}  // namespace

COCRPlugin::COCRPlugin(const std::string& path) : m_path(path), m_library(path) {
  if (m_library.IsValid()) {
    const auto find = [this]<class Function>(Function*& entry, std::string_view name) {
      entry = m_library.GetFunction<Function>(name);
    };
    find(m_initialize, "PdfOCRInitialize");
    find(m_getEngineName, "PdfOCRGetEngineName");
    find(m_isInstalled, "PdfOCRIsInstalled");
    find(m_getVersion, "PdfOCRGetVersion");
    find(m_createEngine, "PdfOCRCreateEngine");
    find(m_createEngineWithParams, "PdfOCRCreateEngineWithParams");
    find(m_destroyEngine, "PdfOCRDestroyEngine");
    find(m_getErrorMessage, "PdfOCRGetErrorMessage");

    if (m_initialize) m_initialize();
    // The name is copied and FindObjection returns its own string, so both outlive the unloading
    // below.
    if (m_getEngineName) m_name = ZEB::ViewOf(m_getEngineName());
    m_errorText = FindObjection(path);
    if (m_errorText.empty()) return;
    m_library.Unload();
  } else {
    m_errorText = m_library.GetErrorText();
  }
  ZEB::TraceError(kComponent, "%S", m_errorText);
}

std::u16string COCRPlugin::FindObjection(const std::string& path) const {
  if (!m_getEngineName || !m_getVersion || !(m_createEngine || m_createEngineWithParams) || !m_destroyEngine ||
      !m_getErrorMessage) {
    return ZEB::FormatW(u"Entry points not found in plugin '%s'", path);
  }
  // This entry point is optional; without it the engine counts as installed.
  if (m_isInstalled && m_isInstalled() == 0) {
    const std::u16string reason(ZEB::ViewOf(m_getErrorMessage()));
    return reason.empty() ? ZEB::FormatW(u"OCR engine not installed for plugin '%s'", path) : reason;
  }
  const std::string_view version = ZEB::ViewOf(m_getVersion());
  // The versions must match exactly, as text.
  if (version == ZEB::CLibrary::GetVersion()) return {};
  return ZEB::FormatW(u"Version mismatch for plugin '%s'. Plugin version %S, Consumer version %s", path, version,
                      ZEB::CLibrary::GetVersion());
}

IOCREngine* COCRPlugin::CreateEngine(const std::optional<std::u16string>& parameters) {
  IOCREngine* engine = CreateValidEngine(parameters);
  if (!engine) {
    ZEB::TraceError(kComponent, "Failed to create OCR engine for plugin '%s'.", m_name);
    ZEB::TraceError(kComponent, "  Error '%S'.", m_errorText);
  }
  return engine;
}

IOCREngine* COCRPlugin::CreateValidEngine(const std::optional<std::u16string>& parameters) {
  if (parameters && !m_createEngineWithParams) {
    m_errorText = u"Construction parameters are not supported by the OCR plugin";
    return nullptr;
  }
  // The entry point with parameters is preferred even when none are given, and then gets null.
  IOCREngine* engine = m_createEngineWithParams ? m_createEngineWithParams(parameters ? parameters->c_str() : nullptr)
                                                : m_createEngine();
  if (engine && engine->IsValid()) return engine;
  // Without an engine, only the plug-in can be asked for the reason. An invalid engine is asked
  // itself, and its text is copied before the engine is destroyed.
  m_errorText = ZEB::ViewOf(engine ? engine->GetErrorMessage() : m_getErrorMessage());
  if (engine) DestroyEngine(engine);
  return nullptr;
}

COCREngine::~COCREngine() {
  // Job 0 means that none was started, so there is nothing to release.
  if (m_job != 0) m_engine.ReleaseResult(m_job);
}

bool COCREngine::Recognize(COCRImage& image) {
  m_job = m_engine.Recognize(&image, kJobFlag);
  return NoteOutcome(m_job != 0);
}

// Only a failed job sets the error; the caller treats any status but done as a failure.
bool COCREngine::GetResult() {
  const int32_t status = m_engine.GetStatus(m_job, kJobFlag);
  NoteOutcome(status != eOcrFailed);
  return status == eOcrDone;
}

bool COCREngine::NoteOutcome(bool succeeded) const {
  if (succeeded) {
    // Clears what an earlier step left, so that a caller who reads the last error after a success
    // does not find an old one.
    ZEB::CTLSError::SetCode(0);
  } else {
    ZEB::CTLSError::Set(ZEB::CError(PDF_E_OCR, {{"msg", ZEB::ViewOf(m_engine.GetErrorMessage())}}));
  }
  return succeeded;
}

}  // namespace TIFF
