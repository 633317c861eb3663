// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "imaging/ocr/recognized_image.h"
#include "imaging/ocr/result_tree.h"

namespace XMP {
class CBag;
}

namespace PDF {

class CDocument;

// Finds the barcodes of a result tree, and their places on the page.
class COcrBarcodeProcessor : private TIFF::COcrTraverser {
 public:
  void EmbedBarcodes(TIFF::IOcrElement& root, const CRecognizedImage& image);

 protected:
  virtual void OnBarcode(int pageNumber, const CRect& box, const TIFF::COcrBarcode& barcode) = 0;

 private:
  void VisitBarcode(TIFF::COcrBarcode& barcode) override;

  CRecognizedImage m_image{};
};

// Lists barcodes in the XMP property ocr:Barcode of a document.
class COcrBarcodeEmbedder final : public COcrBarcodeProcessor {
 public:
  explicit COcrBarcodeEmbedder(CDocument& document) : m_document(document) {}

 private:
  void OnBarcode(int pageNumber, const CRect& box, const TIFF::COcrBarcode& barcode) override;
  XMP::CBag* OpenBag();

  CDocument& m_document;
  XMP::CBag* m_bag = nullptr;
};

}  // namespace PDF
