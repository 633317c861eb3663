// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_descriptor.h"
#include "fonts/pdf/font_file.h"
#include "fonts/pdf/font_store.h"
#include "pdf/document/document.h"

namespace PDF {

// Passes requests for the font, descriptor or font file of a PDF object on to the document's own
// font store; nothing is created or kept here, so what the store returns reaches the caller
// unchanged.
CFont* CFont::Create(CDocument& document, const CObjectPtr& dictionary) {
  return document.GetFontStore().GetFont(dictionary);
}

CFontDescriptor* CFontDescriptor::GetOrCreate(CDocument& document, CFont* font, const CObjectPtr& dictionary) {
  return document.GetFontStore().GetDescriptor(font, dictionary);
}

CFontFile* CFontFile::GetOrCreate(CDocument& document, CFont* font, const CObjectPtr& stream) {
  return document.GetFontStore().GetFontFile(font, stream);
}

}  // namespace PDF
