// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fonts/formats/cff/charstring_generator.h"
#include "fonts/formats/cff/font_set.h"
#include "fonts/formats/type1/eexec.h"
#include "fonts/formats/type1/type1_font.h"
#include "streams/memory_stream.h"
#include "support/files.h"

// Small Type 1 and CFF fonts, from charstrings written as text: "50 600 hsbw endchar". A word like #A0 is a raw byte.
namespace Support {

using GlyphTexts = std::vector<std::pair<std::string, std::string>>;

inline std::vector<uint8_t> Assemble(const std::string& text, CFF::CCharStringGenerator::Mode mode) {
  static const std::map<std::string, std::vector<uint8_t>> kOperators = {
      {"hstem", {1}},      {"vstem", {3}},     {"vmoveto", {4}},     {"rlineto", {5}},
      {"hlineto", {6}},    {"vlineto", {7}},   {"rrcurveto", {8}},   {"closepath", {9}},
      {"callsubr", {10}},  {"return", {11}},   {"hsbw", {13}},       {"endchar", {14}},
      {"hintmask", {19}},  {"rmoveto", {21}},  {"hmoveto", {22}},    {"vstem3", {12, 1}},
      {"seac", {12, 6}},   {"div", {12, 12}},  {"pop", {12, 17}},    {"callothersubr", {12, 16}},
      {"hflex", {12, 34}}, {"flex", {12, 35}}, {"hflex1", {12, 36}}, {"setcurrentpoint", {12, 33}},
      {"flex1", {12, 37}},
  };
  CFF::CCharStringGenerator output(mode);
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    if (kOperators.contains(word)) {
      for (const uint8_t byte : kOperators.at(word)) output.PutByte(byte);
    } else if (word.front() == '#') {
      output.PutByte(static_cast<uint8_t>(std::stoi(word.substr(1), nullptr, 16)));
    } else {
      output.PutOpnd(std::stod(word));
    }
  }
  return {output.GetBytes().begin(), output.GetBytes().end()};
}

inline PFB::CharString Type1Code(const std::string& text) {
  return Assemble(text, CFF::CCharStringGenerator::Mode::Type1);
}

inline CFF::CData Type2Code(const std::string& text) {
  return CFF::CData(Assemble(text, CFF::CCharStringGenerator::Mode::Type2));
}

inline std::string Repeated(std::string_view text, int count) {
  std::string result;
  while (count-- > 0) result += text;
  return result;
}

inline ZEB::CObjectPtr<ZEB::CMemoryStream> StreamOf(std::string_view bytes) {
  return ZEB::MakeObject<ZEB::CMemoryStream>(bytes);
}

// What `writable.Write(stream, args...)` writes; nothing if it fails.
template <class Writable, class... Args>
std::string BytesOf(Writable& writable, Args... args) {
  const auto stream = ZEB::MakeObject<ZEB::CMemoryStream>();
  return writable.Write(*stream, args...) ? Text(stream->GetBytes()) : "";
}

// Both fonts get a .notdef before the given glyphs.
inline PFB::CPFB MakeType1(const GlyphTexts& glyphs, const std::vector<std::string>& subrs = {}) {
  PFB::CPFB font;
  font.SetNames("Test", "Test");
  font.AddGlyph(".notdef", Type1Code("0 250 hsbw endchar"));
  for (const auto& [name, text] : glyphs) font.AddGlyph(name, Type1Code(text));
  for (const std::string& text : subrs) font.m_subrs.push_back(Type1Code(text));
  return font;
}

inline CFF::CDictionary& AddCFFFont(CFF::CCFF& set, const GlyphTexts& glyphs,
                                    const std::vector<std::string>& subrs = {}) {
  CFF::CDictionary& font = set.AddFont("Test");
  font.m_charStrings.Add(Type2Code("endchar"));
  font.m_charset.push_back(0);
  for (const auto& [name, text] : glyphs) {
    font.m_charStrings.Add(Type2Code(text));
    font.m_charset.push_back(set.GetSID(name));
  }
  for (const std::string& text : subrs) font.m_localSubrs.Add(Type2Code(text));
  return font;
}

// A font program in the PFA form: the entries of the font dictionary in the clear text, then `secret` encrypted.
inline std::string Type1ProgramOf(const std::string& fontEntries, const std::string& secret) {
  std::vector<uint8_t> encrypted(secret.begin(), secret.end());
  PFB::CCipher(PFB::CCipher::kEexecKey).Encrypt(encrypted);
  return "%!PS-AdobeFont-1.0: Test\n20 dict begin /FontName /Test def /FontType 1 def /Encoding StandardEncoding def\n"
         "/FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox {0 0 1000 1000} def\n" +
         fontEntries + "\ncurrentdict end currentfile eexec\n" + Text(encrypted) + "\n" +
         Repeated(std::string(64, '0') + "\n", 8) + "cleartomark\n";
}

// A binary string of a charstring that is not encrypted, as `RD` (or the name given) reads it.
inline std::string CharStringEntry(const std::string& text, const std::string& reader = "RD") {
  const std::string code = Text(Type1Code(text));
  return std::to_string(code.size()) + " " + reader + " " + code;
}

// A font program in the PFA form whose charstrings are not encrypted. The texts go into the font dictionary and into
// the Private dictionary.
inline std::string MakeType1Program(const GlyphTexts& glyphs, const std::string& fontEntries = "",
                                    const std::string& privateEntries = "") {
  std::string secret =
      "\x80\x80\x80\x80"
      "dup /Private 9 dict dup begin /lenIV -1 def\n" +
      privateEntries + "\n2 index /CharStrings " + std::to_string(glyphs.size()) + " dict dup begin\n";
  for (const auto& [name, text] : glyphs) secret += "/" + name + " " + CharStringEntry(text) + " ND\n";
  secret += "end end readonly put noaccess put dup /FontName get exch definefont pop mark currentfile closefile\n";
  return Type1ProgramOf(fontEntries, secret);
}

// A program in the PFA form, whose eexec section is the `length2` bytes after the first `length1`, with `from` replaced
// by `to` in the decrypted text of that section. Empty when the text does not hold `from`.
inline std::string WithEexecTextReplaced(const std::string& program, int64_t length1, int64_t length2,
                                         std::string_view from, std::string_view to) {
  std::vector<uint8_t> text(program.begin() + length1, program.begin() + length1 + length2);
  PFB::CCipher(PFB::CCipher::kEexecKey).Decrypt(text);
  std::string plain = Text(text);
  const size_t at = plain.find(from);
  if (at == std::string::npos) return {};
  plain.replace(at, from.size(), to);
  std::vector<uint8_t> encrypted(plain.begin(), plain.end());
  PFB::CCipher(PFB::CCipher::kEexecKey).Encrypt(encrypted);
  return program.substr(0, length1) + Text(encrypted) + program.substr(length1 + length2);
}

// The Type 1 program of the file at `path` written anew with its charstrings as plain bytes (lenIV -1), and the
// entries of a FontFile stream that give the lengths of its sections. Empty when the file cannot be read.
struct PlainType1Program {
  std::string program, lengths;
};
inline PlainType1Program WithPlainCharStrings(const std::string& path) {
  ZEB::CMemoryStream input(ReadFile(path));
  PFB::CPFB font;
  if (!font.Read(input, PFB::CharStringCheck::Run)) return {};
  font.m_lenIV = -1;
  ZEB::CMemoryStream output;
  if (!font.Write(output, PFB::Segments::Without)) return {};
  return {Text(output.GetBytes()), "/Length1 " + std::to_string(font.m_length1) + "/Length2 " +
                                       std::to_string(font.m_length2) + "/Length3 " + std::to_string(font.m_length3)};
}

}  // namespace Support
