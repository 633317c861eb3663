#include "imaging/ocr/ocr_content_processor.h"

#include <optional>
#include <string>

#include "imaging/ocr/ocr_processor.h"

namespace PDF {

COCRContentProcessor::COCRContentProcessor(CDocument& source, const ZEB::CStreamPtr& content, const CRect& box,
                                           int rotation, CDocument& target, COCRProcessor& processor)
    : CContentCopier(source, content, box, rotation, target, processor), m_processor(processor) {}

bool COCRContentProcessor::CopyContent(CParserContext* source, CGeneratorContext& target, const ZEB::CStreamPtr& output,
                                       TCompatibility compatibility) {
  return Copy(source, target, output, compatibility);
}

void COCRContentProcessor::ProcessImage(std::string_view name) {
  const CObjectPtr copy = m_processor.CopyContentXObject(GetResources().GetXObject(name));
  if (!copy) return;
  const std::string targetName = ShortenLongName(name).value_or(std::string(name));
  GetTargetResources().SetResource("XObject", targetName, copy);
  CContentCopier::DoXObject(targetName);
}

}  // namespace PDF
