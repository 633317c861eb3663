// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "base/geometry/rect.h"
#include "fonts/pdf/font_base.h"

namespace PDF {

class CFont;
class CFontDescRef;
class CFontFile;
class CFontProgram;

// A font descriptor dictionary (ISO 32000-1, 9.8). An entry that is missing reads as 0.
class CFontDescriptor final : public CFontBase {
 public:
  // Fonts share the object if they agree in being composite and in their encoding. The font may be null.
  static CFontDescriptor* GetOrCreate(CDocument& document, CFont* font, const CObjectPtr& dictionary);

  CFontDescriptor(CFontStore& store, CObjectPtr dictionary);
  ~CFontDescriptor() override;

  // FontFlag bits; the static form takes a font that may have no descriptor.
  uint32_t GetFlags() const { return static_cast<uint32_t>((*this)["Flags"].GetIntegerValue()); }
  static uint32_t GetFlags(const CFontDescriptor* descriptor) { return descriptor ? descriptor->GetFlags() : 0; }

  double GetAscent() const { return (*this)["Ascent"].GetRealValue(); }
  double GetAvgWidth() const { return (*this)["AvgWidth"].GetRealValue(); }
  double GetCapHeight() const { return (*this)["CapHeight"].GetRealValue(); }
  double GetDescent() const { return (*this)["Descent"].GetRealValue(); }
  double GetFontWeight() const { return (*this)["FontWeight"].GetRealValue(); }
  double GetItalicAngle() const { return (*this)["ItalicAngle"].GetRealValue(); }
  double GetMissingWidth() const { return (*this)["MissingWidth"].GetRealValue(); }
  double GetXHeight() const { return (*this)["XHeight"].GetRealValue(); }
  CRect GetFontBBox() const;

  // Null if no program is embedded. The font may be null.
  CFontFile* GetFontFile(CFont* font);
  // Also null if it cannot be read. The font file owns it.
  CFontProgram* GetFontProgram(CFont* font);

  // The converter's record of the descriptor, which the converter owns.
  CFontDescRef* GetFontDescRef() const { return m_fontDescRef; }
  void SetFontDescRef(CFontDescRef* record) { m_fontDescRef = record; }

 private:
  CFontFile* m_fontFile = nullptr;
  CFontDescRef* m_fontDescRef = nullptr;
};

}  // namespace PDF
