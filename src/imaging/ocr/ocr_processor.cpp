// SPDX-License-Identifier: Apache-2.0
#include "imaging/ocr/ocr_processor.h"

#include <utility>

#include "base/ascii.h"
#include "base/string.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "imaging/ocr/plugin.h"
#include "imaging/ocr/text_generator.h"
#include "pdf/document/page.h"
#include "streams/file_error.h"
#include "streams/file_stream.h"

namespace PDF {

// Manages the OCR engine, the text export and the state of a conversion. An engine is owned only
// while m_plugin is set; a borrowed one is just pointed to, so teardown leaves it alone.
// ExportText opens the table, Reset closes it at the end of a conversion, and DeliverTextExport
// then puts it in place, with IsTextExportWritten as the check in between.
COCRProcessor::~COCRProcessor() { DestroyEngine(); }

void COCRProcessor::DestroyEngine() {
  if (m_plugin && m_engine) m_plugin->DestroyEngine(m_engine);
  m_plugin = nullptr;
  m_engine = nullptr;
  m_engineParameters.clear();
}

bool COCRProcessor::SetEngine(std::u16string_view text) {
  const size_t separator = text.find(u'@');
  std::optional<std::u16string> parameters;
  // The first separator counts: "abc@x@y" selects abc with the parameters "x@y". No separator
  // leaves the parameters unset, whereas "abc@" passes an empty text.
  if (separator != text.npos) parameters = ZEB::PathToDisplay(text.substr(separator + 1));
  return SelectEngine(ZEB::WideToPath(text.substr(0, separator)), parameters);
}

bool COCRProcessor::SelectEngine(std::string_view pluginName, const std::optional<std::u16string>& parameters) {
  // Selecting the same engine again keeps it, along with the languages set on it since. Unset and
  // empty parameters count as equal here, and a borrowed engine never matches because m_plugin is
  // null.
  if (m_plugin && ZEB::EqualsIgnoreCase(std::string_view(m_plugin->GetName()), pluginName) &&
      parameters.value_or(u"") == m_engineParameters) {
    return true;
  }
  DestroyEngine();
  TIFF::COCRPlugin* plugin = m_plugins.FindPlugin(pluginName);
  if (plugin) m_engine = plugin->CreateEngine(parameters);
  // DestroyEngine has cleared m_engine, so this test covers an unknown plug-in as well as a failed
  // creation.
  if (!m_engine) {
    m_ocrErrorText = plugin ? plugin->GetErrorMessage() : m_plugins.GetErrorText();
    return false;
  }
  m_plugin = plugin;
  m_engineParameters = parameters.value_or(u"");
  return true;
}

void COCRProcessor::NoteEngineError() {
  if (m_engine) m_ocrErrorText = ZEB::ViewOf(m_engine->GetErrorMessage());
}

bool COCRProcessor::SetOCRLanguages(const std::string& languages) {
  if (m_engine && m_engine->SetLanguages(languages.c_str())) return true;
  NoteEngineError();
  return false;
}

bool COCRProcessor::SetOCRParams(const std::string& parameters) {
  if (m_engine && m_engine->SetParams(parameters.c_str())) return true;
  NoteEngineError();
  return false;
}

void COCRProcessor::BorrowOCR(const COCRProcessor& lender) {
  DestroyEngine();
  m_ocrSettings = lender.m_ocrSettings;
  // m_plugin stays null, which keeps DestroyEngine from destroying the lender's engine.
  // m_exportFile is not taken either, so a Reset here leaves finishing the table to the lender.
  m_engine = lender.m_engine;
  m_textExport = lender.m_textExport;
}

bool COCRProcessor::ExportText(std::u16string_view path) {
  if (path.empty()) return false;
  const ZEB::CObjectPtr<ZEB::CFileStream> file = ZEB::CreateOutputFile(path);
  if (!file->IsValid()) return false;
  m_exportFile = file;
  m_finishedExport = nullptr;
  m_textExport = ZEB::MakeObject<ZEB::CTextOutputStream>(file, ZEB::TextEncoding::Utf8, ZEB::ByteOrderMark::Write);
  return m_textExport->WriteText(kTextExportHeader);
}

void COCRProcessor::Reset() {
  m_processedImages.clear();
  m_imagesUnderText.clear();
  // A row that cannot be written leaves the file failed, which delivering it reports.
  if (m_exportFile) {
    // Flushing comes before the stream is let go, so that a write error is known when the file is
    // checked. Without an open export this block is passed over, and a table still awaiting
    // delivery stays.
    m_textExport->Flush();
    m_finishedExport = std::exchange(m_exportFile, nullptr);
  }
  m_textExport = nullptr;
  m_outputPage = {};
  m_pageCounter = 0;
  ResetStamps();
}

bool COCRProcessor::DeliverTextExport(ZEB::IErrorContext* errorContext) {
  const ZEB::CObjectPtr<ZEB::CFileStream> file = std::exchange(m_finishedExport, nullptr);
  return !file || ZEB::DeliverOutputFile(*file, errorContext);
}

bool COCRProcessor::IsTextExportWritten(ZEB::IErrorContext* errorContext) const {
  if (!m_finishedExport || !m_finishedExport->HasWriteFailed()) return true;
  ZEB::ReportError(errorContext, *ZEB::MakeCreateError(m_finishedExport->GetWriteError(), m_finishedExport->GetFile()));
  return false;
}

void COCRProcessor::BeginPage(const CObjectPtr& outputPage, int rotation) {
  ++m_pageCounter;
  m_outputPage = outputPage;
  m_pageRotation = rotation;
}

void COCRProcessor::TurnPage(int degrees) {
  // Starts from the input's rotation, not from the entry written so far: two images that each ask
  // for 90 on a page at 90 both give 180, not 270.
  if (const int rotation = NormalizeRotation(NormalizeRotation(m_pageRotation) + degrees); rotation != 0) {
    m_outputPage.AddEntry("Rotate", MakeInteger(rotation));
  } else {
    m_outputPage.DeleteEntry("Rotate");
  }
}

void COCRProcessor::FailImage(std::u16string_view reason) {
  m_ocrFailed = true;
  m_ocrErrorText = reason;
  ZEB::TraceError(kOCRComponent, "OCR failed: %S", reason);
}

}  // namespace PDF
