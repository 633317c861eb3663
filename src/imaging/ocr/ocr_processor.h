// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "color/spaces/color.h"
#include "imaging/ocr/plugin_manager.h"
#include "stamps/stamper.h"
#include "streams/file_stream.h"
#include "streams/text_output_stream.h"

namespace TIFF {
class IOCREngine;
}

namespace PDF {

// Which images are recognised, and what becomes of the text that is there. The API stores any number.
enum class TOCRMode : int32_t { ImagesWithoutText = 1, ReplaceText = 2, RemoveText = 3, DocumentsWithoutText = 4 };

struct COCRSettings {
  TOCRMode mode = TOCRMode::ImagesWithoutText;
  // Without components the recognised text is invisible.
  DOC::CColor textColor;
  // Of every image that the chain encodes with loss, recognised or not.
  int32_t imageQuality = 80;
  double resolutionDPI = 300;
  // Images are downsampled from this resolution on; never if it is negative.
  double thresholdDPI = 400;
  bool reembedImages = false;
  bool bitonalRecognition = false;
  bool deskewImage = false;
  bool rotatePage = false;
  bool embedBarcodes = false;
};

// The layer of the copier chain that adds recognised text to scanned images. It holds the settings and the engine;
// COCRContentProcessor does the work on each content stream.
class COCRProcessor : public CStamper {
 public:
  using CStamper::CStamper;
  ~COCRProcessor() override;

  COCRSettings& GetOCRSettings() { return m_ocrSettings; }
  const COCRSettings& GetOCRSettings() const { return m_ocrSettings; }
  TIFF::COCRPluginManager& GetOCRPlugins() { return m_plugins; }

  // "plugin" or "plugin@parameters". The plug-in's name is the bytes that a narrow caller gave, kept as a file name is
  // (PathToWide), so that the name that the plug-in gives selects it; its parameters are text. A failure leaves no
  // engine, and its reason as the error text.
  bool SetEngine(std::u16string_view text);
  bool SelectEngine(std::string_view pluginName, const std::optional<std::u16string>& parameters);
  bool HasEngine() const { return m_engine != nullptr; }
  // Both are false without an engine. If the engine refuses, its reason becomes the error text.
  bool SetOCRLanguages(const std::string& languages);
  bool SetOCRParams(const std::string& parameters);
  // For a nested conversion, which must end before the lender does: takes its settings and uses its engine.
  void BorrowOCR(const COCRProcessor& lender);

  // Creates the file that receives a table of the text which the next conversion recognises.
  bool ExportText(std::u16string_view path);
  // The table of a conversion that has ended takes the place of the file at its path, once it delivers an output: it
  // describes the text of that output. True when there is none; otherwise whether it could, reported where not.
  bool DeliverTextExport(ZEB::IErrorContext* errorContext);
  // Whether the table of a conversion that has ended was written whole, so far as it is written before it is delivered;
  // reported where not. True when there is none. Asked before the output takes its place, which a table that cannot
  // come with it leaves as it was.
  bool IsTextExportWritten(ZEB::IErrorContext* errorContext) const;
  // A conversion that delivers no output leaves the file at the export's path as it was.
  void DropTextExport() { m_finishedExport = nullptr; }
  // Where the text export of the next conversion goes, or null.
  const ZEB::CFileStream* GetTextExportFile() const { return m_exportFile.Get(); }

  // Whether recognising an image has failed since the flag was cleared.
  bool HasOCRFailed() const { return m_ocrFailed; }
  void ClearOCRFailed() { m_ocrFailed = false; }
  const std::u16string& GetOCRErrorText() const { return m_ocrErrorText; }

  // The number of pages begun, and the Rotate of the last of them.
  int GetPageCounter() const { return m_pageCounter; }
  int GetPageRotation() const { return m_pageRotation; }

  // How a content copier has an XObject, or any other object that the content names, copied.
  virtual CObjectPtr CopyContentXObject(const CObjectPtr& xobject);
  virtual CObjectPtr CopyContentObject(const CObjectPtr& object) { return Traverse(object); }
  // How the optional-content membership of an image that the layer draws anew is copied.
  virtual CObjectPtr CopyMembership(const CObjectPtr& membership) { return Traverse(membership); }

  // At the end of every conversion.
  void Reset();

 protected:
  bool CopyPage(int number) override;
  void BeginPage(const CObjectPtr& outputPage, int rotation);
  void SetDocumentHasText(bool hasText) { m_documentHasText = hasText; }

 private:
  friend class COCRContentProcessor;

  void DestroyEngine();
  void NoteEngineError();
  void FailImage(std::u16string_view reason);
  // Clockwise from the input page's rotation, however many images of the page ask for it.
  void TurnPage(int degrees);
  bool RewriteContent(const ZEB::CStreamPtr& content, const CObjectPtr& resources, const CRect& box, int rotation,
                      const CObjectPtr& holder, const CObjectPtr& stream);
  CObjectPtr CopyAsIndirectAnnotations(const CObjectPtr& annotations);

  COCRSettings m_ocrSettings;
  TIFF::COCRPluginManager m_plugins;
  TIFF::COCRPlugin* m_plugin = nullptr;  // Null if the engine is borrowed.
  TIFF::IOCREngine* m_engine = nullptr;
  std::u16string m_engineParameters;
  std::unordered_set<int> m_processedImages;
  std::unordered_set<int> m_imagesUnderText;  // Drawn by forms under text of the stream that draws the form.
  ZEB::CObjectPtr<ZEB::CTextOutputStream> m_textExport;
  // What the export fills, which takes the place of the file at its path once the output is delivered; none for an
  // export that is borrowed.
  ZEB::CObjectPtr<ZEB::CFileStream> m_exportFile;
  // That of the conversion that has ended, until the output is delivered or not.
  ZEB::CObjectPtr<ZEB::CFileStream> m_finishedExport;
  CObjectPtr m_outputPage;
  CObjectPtr m_inheritedResources;  // For forms that have none.
  int m_formDepth = 0;
  int m_pageCounter = 0;
  int m_pageRotation = 0;
  bool m_documentHasText = false;
  bool m_ocrFailed = false;
  std::u16string m_ocrErrorText;
};

}  // namespace PDF
