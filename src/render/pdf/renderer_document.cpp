// SPDX-License-Identifier: Apache-2.0
#include "render/pdf/renderer_document.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "base/error_codes.h"
#include "base/error_context.h"
#include "pdf/document/document.h"
#include "render/ren/color_transform.h"

namespace PDF {

// Ties the FreeType library and the font caches to one attached document: attaching refuses a
// document that cannot be drawn, and clearing drops the fonts while the faces last until
// destruction.
CImageRendererDocument::CImageRendererDocument(const CImageRendererParams& params)
    : m_params(params), m_colorTransforms(std::make_unique<REN::CColorTransformCache>()) {
  // Without the library the object still works, but no face can be opened.
  if (FT_Init_FreeType(&m_freeType) != 0) m_freeType = nullptr;
}

CImageRendererDocument::~CImageRendererDocument() {
  // Fonts release their own memory faces when destroyed, so they must go before FT_Done_FreeType,
  // which frees any face still open.
  Clear();
  for (const auto& [key, face] : m_faces) FT_Done_Face(face);
  if (m_freeType) FT_Done_FreeType(m_freeType);
}

bool CImageRendererDocument::Attach(CDocument& document) {
  uint32_t refusal = 0;
  if (document.NeedsRendering()) {
    refusal = PDF_E_XFANEEDSRENDERING;
  } else if (!m_allowCollections && document.IsPortableCollection()) {
    refusal = PDF_E_COLLECTION;
  }
  if (refusal != 0) {
    ZEB::ReportError(document.GetErrorContext(), refusal);
    return false;
  }
  if ((m_params.flags & CImageRendererParams::kKeepOptionalContent) == 0) document.LoadOptionalContent();
  m_document = &document;
  return true;
}

// The permission for collections is withdrawn too, so it must be given again before the next
// Attach.
void CImageRendererDocument::Clear() {
  m_createdFonts.clear();
  m_fonts.clear();
  m_allowCollections = false;
  m_document = nullptr;
}

}  // namespace PDF
