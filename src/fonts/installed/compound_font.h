#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/object.h"
#include "fonts/formats/encodings/code_range_map.h"
#include "pdf/objects/compliance.h"
#include "streams/stream.h"

namespace PDF {

class CFont;
class CFontProgram;

// One font program behind a family of PDF fonts, one for each code page that new text needs. Its members keep it alive.
class CCompoundFont : public ZEB::CObject {
 public:
  // Makes the family and enters the base font into it. `ownedProgram` is `program` itself if the family is to own it.
  static ZEB::CObjectPtr<CCompoundFont> Create(CFont& baseFont, int codePage, ZEB::CStreamPtr fontSource,
                                               std::u16string_view name, CFontProgram& program,
                                               std::unique_ptr<CFontProgram> ownedProgram);

  ~CCompoundFont() override;

  // A Windows code page, kSymbolSetCodePage or kNoCodePage. Null if no such font can be made.
  CFont* GetFontForCodePage(int codePage);
  // Completes and writes the simple members that were held open.
  void Finish();

  // A PDF/A-1 document gets Identity-H for all East Asian text.
  bool MakesOnlyIdentityFonts() const;
  // The TCodePageBit bits of the program; all of them if it cannot tell.
  uint32_t GetCodePageBits() const { return m_codePageRanges[0]; }

 private:
  std::map<int, CFont*> m_variants;
  ZEB::CStreamPtr m_fontSource;
  std::u16string m_name;
  CFont* m_baseFont = nullptr;
  CFontProgram* m_program = nullptr;
  std::unique_ptr<CFontProgram> m_ownedProgram;
  CCodeRangeMap m_glyphsByUnicode;
  CCompliance m_compliance;
  std::array<uint32_t, 2> m_codePageRanges{};
};

}  // namespace PDF
