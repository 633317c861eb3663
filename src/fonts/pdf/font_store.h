// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "fonts/pdf/font_factory.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

class CDocument;
class CFont;
class CFontDescriptor;
class CFontFile;
class CFontProgram;
class CInstalledFont;

// The indirect object that holds the value where a reference leads to it through others whose values are no more than
// the next reference, as the file reads it; else `object` itself. A font, descriptor or program is the same however it
// is reached.
CObjectPtr GetValueHolder(const CObjectPtr& object);

// Owns the fonts, descriptors and font files of one document, and makes each of them once. Clear it before the
// document's file is closed.
class CFontStore {
 public:
  // Without a document, the glyphs of Type 3 fonts cannot be measured.
  explicit CFontStore(CDocument* document = nullptr);
  ~CFontStore();
  CFontStore(const CFontStore&) = delete;
  CFontStore& operator=(const CFontStore&) = delete;

  CDocument* GetDocument() const { return m_document; }

  // What CFont::Create and the two GetOrCreate forward to.
  CFont* GetFont(const CObjectPtr& dictionary, FontPlace place = FontPlace::Any);
  CFontDescriptor* GetDescriptor(CFont* font, const CObjectPtr& dictionary);
  // After a change to the content of a direct font dictionary, so that this dictionary is still found as this font.
  // Its new content may be that of another font's dictionary, which keeps its own font.
  void Reenter(CFont& font);
  CFontFile* GetFontFile(CFont* font, const CObjectPtr& stream);

  // In the order of their creation. Asking a Type 0 font for its descendant adds one, so walk this by index.
  size_t GetFontCount() const { return m_fonts.size(); }
  CFont* GetFontAt(size_t index) const { return m_fonts[index].get(); }

  // An installed face, read once for all fonts that only want to look at it. Null if it cannot be read.
  CFontProgram* GetInstalledProgram(const CInstalledFont& face);

  void Clear();

 private:
  friend class CType3Font;

  CDocument* m_document;
  int m_measuringDepth = 0;  // How many Type 3 fonts are being measured, one for the sake of the other.
  std::vector<std::unique_ptr<CFont>> m_fonts;
  std::unordered_map<std::string, CFont*> m_directFonts;
  std::unordered_map<CObjectPtr, CFont*> m_changedFonts;  // Direct dictionaries changed in place, by identity.
  std::unordered_map<std::string, std::unique_ptr<CFontDescriptor>> m_descriptors;
  std::unordered_map<std::string, std::unique_ptr<CFontFile>> m_fontFiles;
  std::unordered_map<const CInstalledFont*, std::unique_ptr<CFontProgram>> m_installedPrograms;
};

}  // namespace PDF
