// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/object.h"
#include "fonts/formats/encodings/encoding_tables.h"
#include "streams/stream.h"

namespace PDF {

class CDocument;
class CFont;
class CFontProgram;

// One font program behind a family of PDF fonts, one for each code page that new text needs. Its members keep it alive.
class CCompoundFont : public ZEB::CObject {
 public:
  // What a family needs of the document that it was made for.
  class IMaker {
   public:
    // A subset font. Of the CMaps, only Identity-H embeds it.
    virtual CFont* CreateCompositeMember(const ZEB::CStreamPtr& fontSource, std::u16string_view name,
                                         std::string_view cmapName) = 0;
    virtual bool CompleteSimpleFont(CFont& font) = 0;

   protected:
    ~IMaker() = default;
  };

  // Makes the family and enters the base font into it.
  static void Attach(CFont& baseFont, int codePage, CDocument& document, IMaker& maker, ZEB::CStreamPtr fontSource,
                     std::u16string_view name, std::unique_ptr<CFontProgram> program);

  CCompoundFont(CFont& baseFont, CDocument& document, IMaker& maker, ZEB::CStreamPtr fontSource,
                std::u16string_view name, std::unique_ptr<CFontProgram> program);
  ~CCompoundFont() override;

  // A Windows code page, kSymbolSetCodePage or kNoCodePage. Null if no such font can be made.
  CFont* GetFontForCodePage(int codePage);
  // Completes and writes the simple members that were held open.
  void Finish();

  // A PDF/A-1 document gets Identity-H for all East Asian text.
  bool MakesOnlyIdentityFonts() const;
  // The TCodePageBit bits of the code pages that the program covers; none for a program without cmap.
  uint32_t GetCodePageBits() const { return m_codePageBits; }

 private:
  CFont* Enter(CFont* member, int codePage);
  CFont* CreateSimpleMember(EncodingTable table);

  CFont& m_baseFont;
  CDocument& m_document;
  IMaker& m_maker;
  ZEB::CStreamPtr m_fontSource;
  std::u16string m_name;
  std::unique_ptr<CFontProgram> m_program;
  uint32_t m_codePageBits;
  std::map<int, CFont*> m_members;
};

}  // namespace PDF
