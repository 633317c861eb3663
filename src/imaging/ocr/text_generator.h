// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "imaging/ocr/font_choice.h"
#include "imaging/ocr/recognized_image.h"
#include "imaging/ocr/result_tree.h"

namespace ZEB {
class CTextOutputStream;
}

namespace PDF {

class CContentGeneratorEx;

inline constexpr std::string_view kTextExportHeader =
    "Page\tImage\tFontSize\tFontName\tFontFamily\tFontStyles\tBaseline\tLeft\tTop\tRight\tBottom\tString\n";

// Writes the text and the barcode values of one image, each stretched over its box.
class COcrTextGenerator final : private TIFF::COcrTraverser {
 public:
  // The generator's user space is the unit square of the image. The export stream, if any, gets a row for each piece.
  COcrTextGenerator(CCreator& output, CContentGeneratorEx& generator, const CRecognizedImage& image,
                    ZEB::CTextOutputStream* exportStream)
      : m_helper(output), m_generator(generator), m_image(image), m_export(exportStream) {}

  void GenerateText(TIFF::IOcrElement& root) { root.Accept(*this); }

 private:
  // The image's unit square turned so that a fragment's text is upright, and its baseline's height there.
  struct CUprightFrame {
    CTransformMatrix toUpright;
    CTransformMatrix fromUpright;
    double baseline = 0;
  };

  void VisitTextFragment(TIFF::COcrTextFragment& fragment) override;
  void VisitBarcode(TIFF::COcrBarcode& barcode) override;
  void ShowFragment(const TIFF::COcrTextFragment& fragment, std::u16string_view text, const CRect& box);
  CUprightFrame GetUprightFrame(const TIFF::COcrTextFragment& fragment) const;
  double Measure(std::u16string_view run);
  void ExportRow(const TIFF::COcrTextFragment& fragment, std::u16string_view text, const CRect& box) const;

  COcrTextGeneratorHelper m_helper;
  CContentGeneratorEx& m_generator;
  CRecognizedImage m_image;
  ZEB::CTextOutputStream* m_export;
};

}  // namespace PDF
