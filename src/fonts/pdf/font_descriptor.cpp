// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/font_descriptor.h"

#include <utility>

#include "base/trace.h"
#include "fonts/pdf/font_file.h"
#include "fonts/pdf/font_store.h"
#include "pdf/objects/conversions.h"

namespace PDF {

// Ties a descriptor dictionary to its wrapper and reaches the embedded program through the font
// file that the store supplies. An indirect dictionary without user data gets the wrapper as such,
// and the destructor clears it only if it is still this wrapper.
CFontDescriptor::CFontDescriptor(CFontStore& store, CObjectPtr dictionary) : CFontBase(store, std::move(dictionary)) {
  if (IsIndirect() && !HasUserData()) SetUserData<CFontDescriptor>(this);
}

CFontDescriptor::~CFontDescriptor() {
  if (GetUserData<CFontDescriptor>() == this) ClearUserData();
}

CRect CFontDescriptor::GetFontBBox() const { return ReadRect((*this)["FontBBox"]); }

CFontFile* CFontDescriptor::GetFontFile(CFont* font) {
  for (const std::string_view key : {"FontFile", "FontFile2", "FontFile3"}) {
    // The first key that yields a font file wins and is kept; without one, the next call searches
    // again.
    if (m_fontFile) break;
    if (const CObjectPtr stream = (*this)[key]; stream.IsIndirect()) m_fontFile = GetStore().GetFontFile(font, stream);
  }
  return m_fontFile;
}

CFontProgram* CFontDescriptor::GetFontProgram(CFont* font) {
  CFontFile* file = GetFontFile(font);
  if (!file) return nullptr;
  CFontProgram* program = file->GetProgram();
  if (!program) ZEB::TraceError("PDF Font", "Couldn't read font program for font %s.", (*this)["FontName"].GetName());
  return program;
}

}  // namespace PDF
