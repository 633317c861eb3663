#pragma once

#include <string_view>

#include "pdf/content/copier/content_copier.h"

namespace PDF {

class COCRProcessor;

// A content copier that recognises the images it meets, and drops the text that a new text layer replaces.
class COCRContentProcessor : public CContentCopier {
 public:
  COCRContentProcessor(CDocument& source, const ZEB::CStreamPtr& content, const CRect& box, int rotation,
                       CDocument& target, COCRProcessor& processor);

  // Copy, after the analysis that the OCR mode asks for.
  bool CopyContent(CParserContext* source, CGeneratorContext& target, const ZEB::CStreamPtr& output,
                   TCompatibility compatibility = TCompatibility::Off);

 protected:
  // Whether a TJ with these elements is copied. If not, the parser's text position has been moved over them.
  bool KeepText(TOperands /*elements*/) { return true; }
  // Handles a Do: copies the XObject, enters it into the target's resources and draws it.
  void ProcessImage(std::string_view name);

 private:
  COCRProcessor& m_processor;
};

}  // namespace PDF
