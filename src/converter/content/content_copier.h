#pragma once

#include <utility>

#include "imaging/ocr/ocr_content_processor.h"

namespace PDF {

class CConverter;

// Rewrites one content stream for PDF/A, and has the converter copy the resources that it uses.
class CConverterContentCopier : public COCRContentProcessor {
 public:
  // Reads for the converter's input document and writes for its output document.
  CConverterContentCopier(CConverter& converter, const ZEB::CStreamPtr& content, const CRect& box, int rotation);
  ~CConverterContentCopier() override;

  bool Copy(CParserContext& source, CGeneratorContext& target, const ZEB::CStreamPtr& output);

  // Element i is the structure element of marked-content identifier i.
  void SetStructParentEntries(CObjectPtr entries) { m_structParentEntries = std::move(entries); }
  // For the content of a transparency group that is painted with transparency.
  void SetRemoveGroupTransparency(bool remove) { m_removeGroupTransparency = remove; }

 private:
  CConverter& m_converter;
  CObjectPtr m_structParentEntries;
  bool m_removeGroupTransparency = false;
};

}  // namespace PDF
