// SPDX-License-Identifier: Apache-2.0
// Reads a CPFB from the PFA or the PFB form.

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/ascii.h"
#include "base/byte_reader.h"
#include "base/bytes.h"
#include "base/trace.h"
#include "fonts/formats/postscript/scanner.h"
#include "fonts/formats/type1/charstring_parser.h"
#include "fonts/formats/type1/eexec.h"
#include "fonts/formats/type1/font_parser.h"
#include "fonts/formats/type1/segments.h"
#include "fonts/formats/type1/type1_font.h"
#include "streams/filters/ascii_hex.h"
#include "streams/memory_stream.h"

namespace PFB {
namespace {

struct Sections {
  std::string_view clearText;
  std::string encrypted;
  int64_t trailerLength = 0;
  bool isPFB = false;
  bool isHex = false;
};

// The data of the next segment, if it is of that type. One that is cut short gives what there is.
std::optional<std::string_view> TakeSegment(ZEB::CByteReader& file, SegmentType type) {
  ZEB::CByteReader ahead = file;
  if (ahead.ReadUInt8() != kSegmentMarker || ahead.ReadUInt8() != static_cast<uint8_t>(type)) return std::nullopt;
  const size_t length = ahead.ReadUInt32();
  file = ahead;
  return file.ReadText(std::min(length, file.GetRemaining()));
}

bool MayBeInHexSection(uint8_t byte) { return byte <= ' ' || ZEB::IsHexDigit(byte); }

// Takes the encrypted section from the start of `rest`: all before the white space and the zeros of the trailer.
void ScanEncryptedSection(std::string_view rest, Sections& sections) {
  constexpr size_t kZerosOfTrailer = 30;

  size_t zeros = 0;
  size_t blanks = 0;
  size_t end = 0;
  sections.isHex = true;
  for (; end < rest.size() && !(rest[end] == '0' && zeros == kZerosOfTrailer); ++end) {
    const char c = rest[end];
    if (!MayBeInHexSection(c)) sections.isHex = false;
    zeros = c == '0' ? zeros + 1 : 0;
    if (c != '0') blanks = c == ' ' || c == '\r' || c == '\n' ? blanks + 1 : 0;
  }
  sections.encrypted = rest.substr(0, end - zeros - blanks);
  sections.trailerLength = std::ssize(rest) - std::ssize(sections.encrypted);
}

std::optional<Sections> SplitPFB(std::span<const uint8_t> data) {
  ZEB::CByteReader file(data, ZEB::TByteOrder::LittleEndian);
  const std::optional<std::string_view> clearText = TakeSegment(file, SegmentType::Text);
  if (!clearText) return std::nullopt;

  Sections sections;
  sections.isPFB = true;
  sections.clearText = *clearText;
  while (const auto segment = TakeSegment(file, SegmentType::Binary)) sections.encrypted += *segment;
  if (!sections.encrypted.empty()) {
    const std::optional<std::string_view> trailer = TakeSegment(file, SegmentType::Text);
    sections.trailerLength = trailer ? std::ssize(*trailer) : static_cast<int64_t>(file.GetRemaining());
    return sections;
  }

  std::string rest;
  while (const auto segment = TakeSegment(file, SegmentType::Text)) rest += *segment;
  ScanEncryptedSection(rest.empty() ? ZEB::AsText(file.GetRest()) : rest, sections);
  return sections;
}

std::optional<Sections> SplitPFA(std::string_view file) {
  constexpr std::string_view kEexec = "eexec";

  size_t keyword = file.find(kEexec);
  while (keyword != std::string_view::npos && keyword > 0 && file[keyword - 1] == 'e') {
    keyword = file.find(kEexec, keyword + 1);
  }
  if (keyword == std::string_view::npos) return std::nullopt;

  Sections sections;
  sections.clearText = file.substr(0, file.find_first_not_of(" \t\r\n", keyword + kEexec.size()));
  ScanEncryptedSection(file.substr(sections.clearText.size()), sections);
  return sections;
}

std::vector<uint8_t> AssembleProgram(const Sections& sections) {
  ZEB::CStreamPtr source = ZEB::MakeObject<ZEB::CMemoryStream>(std::string_view(sections.encrypted));
  if (sections.isHex) source = ZEB::MakeObject<ZEB::CASCIIHexDecodeFilter>(source);
  std::vector<uint8_t> decrypted;
  ZEB::MakeObject<CPFBDecryptFilter>(source, CCipher::kEexecKey, CCipher::kEexecLeadingBytes)->ReadToEnd(decrypted);

  std::vector<uint8_t> program(sections.clearText.begin(), sections.clearText.end());
  // A segment may end right after "eexec"; the line break keeps it apart from the decrypted text.
  program.push_back('\n');
  program.insert(program.end(), decrypted.begin(), decrypted.end());
  return program;
}

constexpr std::string_view kCloseFile = "closefile";

// Where the program ends in the bytes held, once its decrypted text reaches closefile, past which the parser reads
// nothing. The trailer follows within the margin that is kept.
std::optional<size_t> FindEndOfProgram(std::span<const uint8_t> file, size_t /*from*/, bool isWhole) {
  // All there is has arrived: nothing to stop.
  if (isWhole) return std::nullopt;
  std::optional<Sections> sections = SplitPFB(file);
  if (!sections) sections = SplitPFA(ZEB::AsText(file));
  if (!sections) return std::nullopt;
  const std::vector<uint8_t> program = AssembleProgram(*sections);
  const bool isComplete = ZEB::AsText(program).find(kCloseFile, sections->clearText.size()) != std::string_view::npos;
  return isComplete ? std::optional(file.size()) : std::nullopt;
}

// The Type 1 format is read by interpreters of PostScript level 1, whose dictionaries do not grow: a definition beyond
// the size given to `dict` stops them (dictfull). Validators read as many charstrings as the size says and no more.
bool HasOverfullCharStrings(const CParser& parser, const PDF::CObjectPtr& font) {
  const PDF::CObjectPtr charStrings = font["CharStrings"];
  const std::optional<int64_t> size = parser.GetDeclaredSize(charStrings);
  return size && charStrings.GetSize() > *size;
}

struct EncodingEntry {
  int64_t code = 0;
  std::string name;
};

// The entries `dup code /name put` of the Encoding array that the clear text sets up, read pair by pair as readers of
// font programs read them, up to the definition that ends the array; none when it sets up no such array. A put that
// went astray (a name that swallowed its `put`) leaves the stack out of step, so that the program never defines the
// array; the entries before and after it are still there to be read.
std::optional<std::vector<EncodingEntry>> ReadEncodingEntries(std::string_view clearText) {
  PS::CScanner scanner(ZEB::AsBytes(clearText));
  const auto next = [&] { return scanner.NextToken(); };
  while (next()) {
    if (scanner.GetKind() != PS::Token::LiteralName || scanner.GetName() != "Encoding") continue;
    if (!next() || scanner.GetKind() != PS::Token::Integer) continue;
    const int64_t size = std::min<int64_t>(scanner.GetInteger(), kEncodingSize);
    if (!next() || scanner.GetKind() != PS::Operator("array")) continue;

    std::vector<EncodingEntry> entries;
    int nesting = 0;
    std::optional<int64_t> code;
    while (next() && !(nesting == 0 && scanner.GetKind() == PS::Operator("def"))) {
      const PS::Token kind = scanner.GetKind();
      if (kind == PS::Token::ProcedureBegin) ++nesting;
      if (kind == PS::Token::ProcedureEnd && nesting > 0) --nesting;
      if (nesting == 0 && kind == PS::Token::LiteralName && code && *code >= 0 && *code < size) {
        entries.push_back({*code, std::string(scanner.GetName())});
      }
      code = nesting == 0 && kind == PS::Token::Integer ? std::optional(scanner.GetInteger()) : std::nullopt;
    }
    return entries;
  }
  return std::nullopt;
}

}  // namespace

bool CPFB::Read(Stream& input, CharStringCheck check) {
  if (!input.Reset()) return false;
  // A damaged stream may still have delivered all that matters. A decoded stream may claim far more bytes than its data
  // hold: the read stops once the program is whole.
  std::vector<uint8_t> file;
  ZEB::ReadToEndOfData(input, file, FindEndOfProgram);

  std::optional<Sections> sections = SplitPFB(file);
  if (!sections) sections = SplitPFA(ZEB::AsText(file));
  if (!sections) {
    ZEB::TraceError(kTraceComponent, "EOF encountered.");
    return false;
  }

  const std::vector<uint8_t> program = AssembleProgram(*sections);
  CParser parser(program);
  const bool isRun = parser.Parse();
  const PDF::CObjectPtr foundByKeys = isRun ? parser.GetFontFoundByKeys() : PDF::CObjectPtr();
  if (!isRun || (!parser.GetDefinedFont() && !foundByKeys)) {
    ZEB::TraceError(kTraceComponent, "Error while parsing PostScript.");
    return false;
  }
  const PDF::CObjectPtr& font = foundByKeys ? foundByKeys : parser.GetDefinedFont();
  ParseFontDictionary(font);
  // A clear text that sets up an Encoding array which its PostScript never defines went astray on the way, also where
  // nothing stopped it: the last entry's name that swallowed its `put` only defines a key that is no name.
  const std::optional<std::vector<EncodingEntry>> strayEncoding =
      font["Encoding"].IsArray() ? std::nullopt : ReadEncodingEntries(sections->clearText);
  if (strayEncoding) {
    for (const auto& [code, name] : *strayEncoding) m_encoding[code] = InternGlyphName(name);
  }
  // Every font has its .notdef glyph; a program in which none is found cannot show anything, and its text would be
  // lost.
  if (m_glyphs.empty()) {
    ZEB::TraceError(kTraceComponent, "No charstrings.");
    return false;
  }
  m_isPFB = sections->isPFB;
  m_isHexEncrypted = sections->isHex;
  m_hasFailedOperation = parser.HasFailedOperation() || HasOverfullCharStrings(parser, font) ||
                         parser.HasRepeatedGlyph() || strayEncoding.has_value() || foundByKeys;
  m_glyphsGivenMetrics.clear();
  m_length1 = std::ssize(sections->clearText);
  m_length2 = std::ssize(sections->encrypted);
  m_length3 = sections->trailerLength;
  ZEB::TraceInfo(kTraceComponent, "Reading Type1 font \"%s\"...", m_fullName);

  if (check == CharStringCheck::Skip) return true;
  CType1MetricsCheck interpreter(*this);
  for (Glyph& glyph : m_glyphs) {
    // An encrypted charstring holds its leading bytes and at least an operator; FreeType and validators refuse a font
    // with one that is no longer than its leading bytes.
    if (glyph.charString.empty() && m_lenIV >= 0) {
      ZEB::TraceError(kTraceComponent, "Empty charstring of glyph %s", glyph.name);
      return false;
    }
    if (!interpreter.Parse(glyph.charString)) return false;
    // Validators look only at the glyphs that text shows, which .notdef is not: a code without a glyph is given a copy
    // of it, which gets metrics of its own. Glyph 0 made for a font without one stays as it is.
    if (interpreter.GivesMetrics() || glyph.name == kNotdef) continue;
    glyph.charString.insert(glyph.charString.begin(), kAssumedMetrics.begin(), kAssumedMetrics.end());
    m_glyphsGivenMetrics.insert(glyph.name);
  }
  return true;
}

}  // namespace PFB
