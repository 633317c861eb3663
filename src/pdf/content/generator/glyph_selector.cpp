// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/generator/glyph_selector.h"

#include "base/trace.h"
#include "fonts/pdf/font.h"
#include "pdf/objects/pdf_doc_encoding.h"

namespace PDF {
namespace {

// Turns each character of new text into a code or CID of one font, and that into bytes. Select
// looks the character up, checks the glyph against the font program if one was loaded, and falls
// back on a substitute; whatever it returns has passed through MarkUsed. Encode expects a value
// that Select returned. Either one clears m_complete when something is replaced or lost, and
// nothing sets it again, so a selector serves for one run of text.
constexpr std::string_view kTraceComponent = "PDF Content Generator";
constexpr char16_t kBullet = 0x2022;
// From the private use area of byte codes down to that of CIDs.
constexpr char16_t kSymbolShift = kPrivateUseBaseOfBytes - kPrivateUseBaseOfCIDs;

}  // namespace

CGlyphSelector::CGlyphSelector(CFont& font, TTextKind kind, TPurpose purpose, bool avoidNotdef)
    : m_font(font),
      m_unicodeMap(font.GetToUnicode()),
      m_kind(kind),
      m_purpose(purpose),
      m_avoidNotdef(avoidNotdef),
      m_composite(font.IsComposite()) {
  // Measuring leaves the program null: HasGlyph then accepts every code, and no glyph is marked.
  if (purpose == TPurpose::Show) m_program = font.GetFontProgramFromDescriptor();
  if (m_program && !m_composite) {
    const CEncoding* encoding = font.GetEncoding();
    m_glyphs = m_program->GetCodeToGIDMapByNames(CFontProgram::kEncodingSize,
                                                 font.IsSymbolicCached() ? CodeLookup::ByCode : CodeLookup::ByName,
                                                 encoding ? encoding->GetGlyphNames() : GlyphNames());
    // GetGlyph indexes this table with any code below kEncodingSize without a check, so it must
    // have exactly that many entries.
    m_glyphs.resize(CFontProgram::kEncodingSize, kNoGlyph);
  }
}

uint16_t CGlyphSelector::Select(char32_t character) {
  const std::optional<uint16_t> found = LookUp(character);
  if (!found) {
    ZEB::TraceDebug(kTraceComponent,
                    m_composite ? "Font encoding does not contain Unicode U+%04X"
                                : "Font's encoding does not contain Unicode U+%04X",
                    character);
    return MarkUsed(Substitute());
  }
  // A 0 that the lookup did find is replaced as well, since code 0 stands for .notdef here.
  if (*found == 0 && m_avoidNotdef) return MarkUsed(Substitute());
  if (HasGlyph(*found)) return MarkUsed(*found);

  ZEB::TraceDebug(kTraceComponent, "Font program does not contain glyph for %s U+%04X",
                  m_kind == TTextKind::Unicode ? "Unicode" : "code", character);
  m_complete = false;
  // A composite font may show CID 0 for a missing glyph, unless .notdef is to be avoided; a simple
  // font takes a substitute in either case.
  return MarkUsed(m_composite && !m_avoidNotdef ? 0 : Substitute());
}

bool CGlyphSelector::IsCode(uint32_t code) const {
  return m_composite ? code != kNoCode : code < CFontProgram::kEncodingSize;
}

std::optional<uint16_t> CGlyphSelector::LookUp(char32_t character) const {
  uint32_t code = character;
  // Codes of a simple font come as the characters that PDFDocEncoding reads from them, which lie beyond Latin-1 for
  // some bytes: they are taken back to those bytes, so that a symbolic font gets the codes that the text held.
  if (m_kind == TTextKind::Codes && !m_composite && character > UINT8_MAX) {
    // For example, PDFDocEncoding reads byte 0x80 as U+2022, so U+2022 becomes code 0x80 again.
    if (const std::optional<uint8_t> byte = GetPDFDocCode(character)) code = *byte;
  }
  if (m_kind == TTextKind::Unicode) {
    if (!m_unicodeMap) return std::nullopt;
    code = character > UINT16_MAX ? m_unicodeMap->GetCodeOfCodePoint(character)
                                  : CEncoding::FindCode(*m_unicodeMap, static_cast<char16_t>(character));
    // A symbolic composite font may have its characters mapped in the CID area, so a character
    // that was not found is tried once more, moved there from the byte area.
    if (code == kNoCode && character <= UINT16_MAX && m_composite && m_font.IsSymbolicCached()) {
      code = CEncoding::FindCode(*m_unicodeMap, static_cast<char16_t>(character - kSymbolShift));
    }
  }
  if (!IsCode(code)) return std::nullopt;
  return static_cast<uint16_t>(code);
}

bool CGlyphSelector::HasGlyph(uint16_t code) const {
  if (!m_program) return true;
  const uint16_t glyph = GetGlyph(code);
  // Glyph 0 counts as present unless .notdef is to be avoided.
  return glyph < m_program->GetNumGlyphs() && !(glyph == 0 && m_avoidNotdef);
}

uint16_t CGlyphSelector::Substitute() {
  m_complete = false;
  if (!m_unicodeMap) return 0;
  for (const char16_t substitute : {kBullet, u' ', u'?'}) {
    const uint32_t code = m_unicodeMap->GetCode(substitute);
    // IsCode has to come first: it keeps the cast from cutting the code and HasGlyph from reading
    // beyond m_glyphs.
    if (IsCode(code) && (code != 0 || !m_avoidNotdef) && HasGlyph(static_cast<uint16_t>(code))) {
      return static_cast<uint16_t>(code);
    }
  }
  // The result can be 0 even when .notdef is to be avoided; WriteSpacedGlyphs then leaves the
  // glyph out.
  return 0;
}

// Returns 0 for a code that the tables have no room for.
uint16_t CGlyphSelector::MarkUsed(uint16_t code) {
  if (m_program) {
    const std::span<uint8_t> usage = m_program->GetGlyphUsage();
    if (const uint16_t glyph = GetGlyph(code); glyph < usage.size()) {
      usage[glyph] = 1;
    } else {
      code = 0;
    }
  }
  // A font that is held open is cut down to its marked codes when it is completed.
  if (m_purpose == TPurpose::Show && !m_composite && m_font.IsLocked()) {
    const std::span<uint8_t> used = m_font.GetUsedFlags();
    if (code >= used.size()) return 0;
    used[code] = 1;
  }
  return code;
}

CCharCode CGlyphSelector::Encode(uint16_t selected) {
  if (!m_composite) return {selected, 1};
  const CEncoding* encoding = m_font.GetEncoding();
  if (encoding && encoding->IsIdentity()) {
    return encoding->GetMaxCodeLength() == 2 ? CCharCode{selected, 2} : CCharCode{static_cast<uint8_t>(selected), 1};
  }
  const CCharCode code = encoding ? encoding->EncodeCode(selected) : CCharCode();
  // A code of length 0 adds no bytes to the shown string, and ShowTextRun counts no advance for
  // it.
  if (code.length == 0) {
    ZEB::TraceDebug(kTraceComponent, "No encoding found for cid 0x%04X", selected);
    m_complete = false;
  }
  return code;
}

}  // namespace PDF
