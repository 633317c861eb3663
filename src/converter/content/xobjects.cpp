// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/scoped_value.h"
#include "color/images/image.h"
#include "converter/content/content_copier.h"
#include "converter/converter.h"
#include "pdf/objects/conversions.h"

namespace PDF {
namespace {

constexpr size_t kMaxFormNesting = 49;

bool IsImage(const CObjectPtr& xobject) {
  const CObjectPtr subtype = xobject["Subtype"];
  return subtype ? subtype.EqualsName("Image") : xobject["Width"].IsInteger();
}

}  // namespace

void CConverterContentCopier::DoXObject(std::string_view name) {
  const CObjectPtr xobject = GetResources().GetXObject(name);
  if (!xobject) return;
  if (const CObjectPtr membership = xobject["OC"];
      membership && !ShowsAllOptionalContent() && !GetDocument().IsOCMDVisible(membership)) {
    return;
  }

  const ZEB::CScopedValue role(m_converter.GetCopyState().role, RoleXObject);
  if (IsImage(xobject)) {
    DrawImage(name, xobject);
  } else if (IsSeeThrough(TPaintSide::Fill) && IsInvisible(TPaintSide::Fill) &&
             xobject["Group"]["S"].EqualsName("Transparency")) {
    WriteBoundsOf(xobject);
  } else {
    DrawForm(name, xobject);
  }
}

void CConverterContentCopier::DrawImage(std::string_view name, const CObjectPtr& image) {
  const bool isMask = CImage(image).IsImageMask();
  if (isMask) PrepareToPaint(TPaintSide::Fill);

  m_converter.ClearOCRFailed();
  const CObjectPtr drawn = ProcessImage(name);
  if (m_converter.HasOCRFailed()) {
    m_converter.Log(PDF_M_PDFA_OCRERROR, m_converter.GetOCRErrorText());
    throw ZEB::CError(PDF_E_OCR, {{"msg", m_converter.GetOCRErrorText()}});
  }
  if (!isMask) AddDefaultColorSpaces(drawn["ColorSpace"]);
}

// A path that paints nothing takes the place of the form.
void CConverterContentCopier::WriteBoundsOf(const CObjectPtr& form) {
  CContentGeneratorEx& generator = GetGenerator();
  const CTransformMatrix matrix = ReadMatrix(form["Matrix"]);
  const CRect box = ReadRect(form["BBox"]);
  if (!matrix.IsIdentity()) {
    generator.SaveGraphicsState();
    generator.ConcatMatrix(matrix);
  }
  const auto limit = [this](double value) { return ClampToLimits(value, m_limits); };
  generator.Rectangle(limit(box.x1), limit(box.y1), limit(box.GetWidth()), limit(box.GetHeight()));
  generator.EndPath();
  if (!matrix.IsIdentity()) generator.RestoreGraphicsState();
}

void CConverterContentCopier::DrawForm(std::string_view name, const CObjectPtr& form) {
  std::vector<CObjectPtr>& openForms = m_converter.GetCopyProgress().formXObjectStack;
  if (form == GetParserContext()->owner || std::ranges::count(openForms, form) > 0) {
    return m_converter.ReportError({TEventKind::Corrupt}, PDF_E_RECURXOBJ, {{"name", name}});
  }
  if (openForms.size() >= kMaxFormNesting) {
    return m_converter.AddMessage({TEventKind::Corrupt}, ZEB::CError(PDF_E_STOPPED).GetMessage());
  }
  openForms.push_back(form);
  const ZEB::CScopeExit close([&openForms] { openForms.pop_back(); });

  // The form inherits these.
  ApplyRequested(TPaintSide::Stroke);
  ApplyRequested(TPaintSide::Fill);
  FlushHorizontalScaling();

  const std::string outputName = ShortenLongName(name).value_or(std::string(name));
  if (!GetTargetResources().Lookup("XObject", outputName)) {
    const CObjectPtr copy = m_converter.CopyContentXObject(form);
    if (!copy) return;
    GetTargetResources().SetResource("XObject", outputName, copy);
  }
  CContentCopier::DoXObject(outputName);
}

}  // namespace PDF
