// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "base/dynamic_library.h"
#include "quarnel/ocr_plugin.h"

namespace TIFF {

// One plug-in file. If it fails a check it is unloaded and invalid, and keeps its name and the reason.
class COCRPlugin : public ZEB::CObject {
 public:
  explicit COCRPlugin(const std::string& path);

  bool IsValid() const override { return m_library.IsValid(); }
  const std::string& GetName() const { return m_name; }
  const std::string& GetPath() const { return m_path; }
  const std::u16string& GetErrorMessage() const { return m_errorText; }

  // Null on failure.
  IOCREngine* CreateEngine(const std::optional<std::u16string>& parameters);
  void DestroyEngine(IOCREngine* engine) { m_destroyEngine(engine); }

 private:
  // Empty if the plug-in can be used.
  std::u16string FindObjection(const std::string& path) const;
  IOCREngine* CreateValidEngine(const std::optional<std::u16string>& parameters);

  std::string m_path;
  ZEB::CDynamicLibrary m_library;
  decltype(&PdfOCRInitialize) m_initialize = nullptr;
  decltype(&PdfOCRGetEngineName) m_getEngineName = nullptr;
  decltype(&PdfOCRIsInstalled) m_isInstalled = nullptr;
  decltype(&PdfOCRGetVersion) m_getVersion = nullptr;
  decltype(&PdfOCRCreateEngine) m_createEngine = nullptr;
  decltype(&PdfOCRCreateEngineWithParams) m_createEngineWithParams = nullptr;
  decltype(&PdfOCRDestroyEngine) m_destroyEngine = nullptr;
  decltype(&PdfOCRGetErrorMessage) m_getErrorMessage = nullptr;
  std::string m_name;
  std::u16string m_errorText;
};

// The recognition of one image, whose results last as long as this object. Both steps set the thread's last error.
class COCREngine {
 public:
  explicit COCREngine(IOCREngine& engine) : m_engine(engine) {}
  COCREngine(const COCREngine&) = delete;
  COCREngine& operator=(const COCREngine&) = delete;
  ~COCREngine();

  bool Recognize(COCRImage& image);
  bool GetResult();

  IOcrElement* GetText() const { return m_engine.GetText(m_job); }
  const COCRImage* GetImage() const { return m_engine.GetImage(m_job); }

 private:
  bool NoteOutcome(bool succeeded) const;

  IOCREngine& m_engine;
  uint32_t m_job = 0;
};

}  // namespace TIFF
