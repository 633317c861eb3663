// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "fonts/pdf/font_base.h"

namespace PDF {

class CFont;
class CFontProgram;

enum class TFontFileUse { SimpleFont, CIDFont };

// The stream of an embedded font program (ISO 32000-1, 9.9), and that program once it has been read.
class CFontFile final : public CFontBase {
 public:
  // Fonts share the object if they agree in being composite and symbolic and in their encoding. The font may be null.
  static CFontFile* GetOrCreate(CDocument& document, CFont* font, const CObjectPtr& stream);

  // Writes a program into a stream object, through the named filter, and sets the entries that its format calls for.
  static bool Create(const CObjectPtr& stream, CFontProgram& program, TFontFileUse use, std::string_view filter);

  CFontFile(CFontStore& store, CObjectPtr stream);
  ~CFontFile() override;

  // Null if the stream holds no program that can be read.
  CFontProgram* GetProgram();
  // Hands the program over; the next request reads the stream again.
  std::unique_ptr<CFontProgram> DetachProgram();
  void SetProgram(std::unique_ptr<CFontProgram> program);

  // Prepares the program for these FontUse bits and writes it into this stream.
  bool Write(uint32_t uses, std::string_view filter);

 private:
  std::unique_ptr<CFontProgram> m_program;
  bool m_programRead = false;
};

}  // namespace PDF
