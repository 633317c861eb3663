// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "fonts/formats/postscript/parser.h"

namespace PFB {

// Runs the PostScript of a Type 1 font, whose eexec section has been decrypted.
class CParser final : public PS::CParser {
 public:
  using PS::CParser::CParser;

  // The dictionary that was last given to `definefont`, or null.
  const PDF::CObjectPtr& GetDefinedFont() const { return m_definedFont; }

 private:
  void Reset() override;
  // One for the whole program, as in PostScript: a font keeps the answer of its resolution test there.
  PDF::CObjectPtr UserDict() override;
  bool ExecuteOperator(PS::Token kind, std::string_view name) override;
  bool ExecuteArithmetic(PS::Token kind);
  bool ExecuteName(std::string_view name);
  bool ReadBinaryString();

  PDF::CObjectPtr m_fontDirectory;
  PDF::CObjectPtr m_definedFont;
  PDF::CObjectPtr m_userDict;
};

}  // namespace PFB
