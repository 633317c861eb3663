// SPDX-License-Identifier: Apache-2.0
#include "fonts/programs/postscript_program.h"

#include <algorithm>
#include <cmath>

#include "base/format.h"
#include "fonts/formats/encodings/simple_encoding.h"
#include "fonts/formats/type1/pfm.h"
#include "fonts/formats/type1/type1_font.h"
#include "fonts/pdf/font.h"
#include "fonts/programs/charstring_visitors.h"
#include "fonts/programs/fingerprint.h"
#include "fonts/programs/truetype_program.h"
#include "streams/file_stream.h"

namespace PDF {
namespace {

using PFB::CFontValues;

// Applies in both directions: DecodeName counts bytes, EncodeName UTF-16 units. Longer names are
// cut.
constexpr size_t kMaxNameLength = 127;

}  // namespace

bool AreClose(std::span<const double> a, std::span<const double> b, double tolerance) {
  // Lists of different lengths are not close, whatever their values; a difference equal to the
  // tolerance still is.
  return std::ranges::equal(a, b, [=](double x, double y) { return std::abs(x - y) <= tolerance; });
}

int CFontProgramPostScript::GetFirstChar() {
  // The bound keeps the counter from wrapping round. If no code is encoded, this gives 255 and
  // GetLastChar gives 0, so the first exceeds the last.
  uint8_t code = 0;
  while (code < UINT8_MAX && !IsEncoded(code)) ++code;
  return code;
}

int CFontProgramPostScript::GetLastChar() {
  uint8_t code = UINT8_MAX;
  while (code > 0 && !IsEncoded(code)) --code;
  return code;
}

uint32_t CFontProgramPostScript::GetFlags() {
  const CFontValues& values = GetValues();
  // Italic follows from the angle rather than from a stored flag, which is why SetFlags leaves it
  // to SetItalicAngle.
  return FontFlag::kNonsymbolic | (values.m_isFixedPitch ? FontFlag::kFixedPitch : 0) |
         (values.m_italicAngle != 0 ? FontFlag::kItalic : 0) | (values.m_forceBold ? FontFlag::kForceBold : 0);
}

double CFontProgramPostScript::GetItalicAngle() { return GetValues().m_italicAngle; }

// The first zone of BlueValues is the baseline; the others, and all of OtherBlues, count by their lower edges.
double CFontProgramPostScript::GetAscent() {
  const CFontValues& values = GetValues();
  double ascent = std::max(values.m_fontBBox[CFontValues::kTop], 0.0);
  // The values come in pairs of lower and upper edge, and index 2 skips the baseline pair. For
  // -15, 0, 450, 460, 700, 715 and a box top of 690, the result is 700.
  for (size_t i = 2; i < values.m_blueValues.size(); i += 2) ascent = std::max(ascent, values.m_blueValues[i]);
  return ascent;
}

double CFontProgramPostScript::GetDescent() {
  const CFontValues& values = GetValues();
  double descent = std::min(values.m_fontBBox[CFontValues::kBottom], 0.0);
  // Here the first pair counts too: -220, -210 with a box bottom of -200 gives -220.
  for (size_t i = 0; i < values.m_otherBlues.size(); i += 2) descent = std::min(descent, values.m_otherBlues[i]);
  return descent;
}

double CFontProgramPostScript::GetStemV() { return GetValues().m_stdVW; }

double CFontProgramPostScript::GetStemH() { return GetValues().m_stdHW; }

std::span<const double> CFontProgramPostScript::GetWidths() {
  // Continues where the cache ends, so a partly filled list is completed and not measured again.
  for (size_t glyph = m_widths.size(); IsGlyph(static_cast<int>(glyph)); ++glyph)
    m_widths.push_back(MeasureGlyph(glyph));
  return m_widths;
}

double CFontProgramPostScript::GetGlyphWidth(int glyph) {
  if (!IsGlyph(glyph)) return 0;
  // A single measured width is not stored: m_widths has to stay an unbroken run from glyph 0, or
  // GetWidths would continue at the wrong place.
  return glyph < std::ssize(m_widths) ? m_widths[glyph] : MeasureGlyph(glyph);
}

const CFontProgram::COutline* CFontProgramPostScript::GetOutline(int glyph, GlyphHints hints) {
  if (!IsGlyph(glyph)) return nullptr;
  // Gives every present glyph a slot before the access below. The cache keeps ownership of the
  // outline, so the returned pointer is good only as long as its entry.
  m_outlines.resize(GetNumGlyphs());
  if (!m_outlines[glyph]) m_outlines[glyph] = BuildOutline(glyph, hints);
  return m_outlines[glyph].get();
}

bool CFontProgramPostScript::SetFlags(uint32_t flags) {
  // Flags can be switched on here but not off; a clear bit leaves the value as it was.
  if (flags & FontFlag::kFixedPitch) GetValues().m_isFixedPitch = true;
  if (flags & FontFlag::kForceBold) GetValues().m_forceBold = true;
  return true;
}

bool CFontProgramPostScript::UnionFontBBox(const FontBBox& box) {
  GetValues().UnionFontBBox(box);
  return true;
}

bool CFontProgramPostScript::SetItalicAngle(double degrees) {
  GetValues().m_italicAngle = degrees;
  return true;
}

bool CFontProgramPostScript::ExtendAscent(double ascent) {
  double& top = GetValues().m_fontBBox[CFontValues::kTop];
  // The box can only grow: a top of 700 stays when the ascent is 650. ExtendDescent does the same
  // downwards.
  top = std::max(top, ascent);
  return true;
}

bool CFontProgramPostScript::ExtendDescent(double descent) {
  double& bottom = GetValues().m_fontBBox[CFontValues::kBottom];
  bottom = std::min(bottom, descent);
  return true;
}

bool CFontProgramPostScript::SetStemV(double width) {
  GetValues().m_stdVW = width;
  return true;
}

bool CFontProgramPostScript::SetStemH(double width) {
  GetValues().m_stdHW = width;
  return true;
}

void CFontProgramPostScript::OnGlyphsAdded() {
  DropCaches();
  // New glyphs start as unused, and earlier flags keep their places. Without usage flags the list
  // stays empty.
  if (HasGlyphUsage()) m_glyphUsage.resize(GetNumGlyphs());
}

void CFontProgramPostScript::OnSubset() {
  DropCaches();
  // Whatever is left after subsetting was wanted, and the old flags no longer fit the new indices.
  m_glyphUsage.assign(GetNumGlyphs(), 1);
}

std::u16string CFontProgramPostScript::DecodeName(std::string_view name) {
  std::u16string text;
  // Taken as unsigned, since bytes above 127 could otherwise turn into negative codes.
  for (const uint8_t code : name.substr(0, kMaxNameLength)) {
    const char16_t unit = CPDFDocEncoding::Shared().GetSingleUnicode(code);
    // A code without a character ends the name; what was decoded before it is kept.
    if (unit == 0) break;
    text += unit;
  }
  return text;
}

std::string CFontProgramPostScript::EncodeName(std::u16string_view name) {
  std::string bytes;
  for (const char16_t unit : name.substr(0, kMaxNameLength)) {
    const uint32_t code = CPDFDocEncoding::Shared().FindCode(unit);
    // Characters outside PDFDocEncoding become question marks, a surrogate pair two of them. Code
    // 0 is replaced too, as a zero byte could end the name early.
    bytes += code == kNoCode || code == 0 ? '?' : static_cast<char>(code);
  }
  return bytes;
}

bool CFontProgramPostScript::HasExtension(const FontWriteOptions& options, std::string_view extension) {
  return options.targetName.find(extension) != std::string_view::npos;
}

bool CFontProgramPostScript::WriteAsTrueType(Stream& stream, CFont& font, const FontWriteOptions& options) {
  TTF::CTTF target;
  return CFontProgramTrueType::BuildFromOutlines(*this, target, font, options.rebuildCMap) &&
         IsFileWhole(HasLostBytesOfItsFile()) && target.Write(stream);
}

void CFontProgramPostScript::AdoptEncoding(CFont& font) {
  // Composite fonts map codes through CIDs, so there are no 256 glyph names to take over. An
  // encoding without names leaves that of the program in place.
  const CEncoding* encoding = font.IsComposite() ? nullptr : font.GetEncoding();
  if (encoding && !encoding->GetGlyphNames().empty()) PrepareSetEncoding(encoding->GetGlyphNames());
}

void CFontProgramPostScript::RepairFontBBox(const PFB::CPFB& type1) {
  FontBBox box = GetValues().m_fontBBox;
  const auto [left, bottom, right, top] = box;
  // A box with extent in both directions is kept. One such as 0, -200, 0, 800 has no width, so all
  // charstrings are run to measure it.
  if (left != right && bottom != top) return;
  CType1CharstringToBBoxConverter measurer(type1);
  for (const PFB::CPFB::Glyph& glyph : type1.GetGlyphs()) measurer.Run(glyph.charString, box);
  UnionFontBBox(box);
}

void CFontProgramPostScript::NameGlyphsByUnicode(PFB::CPFB& type1, CFont& font) {
  const CEncoding* encoding = font.GetEncoding();
  if (!encoding) return;
  const GlyphNames names = encoding->GetGlyphNames();
  for (size_t code = 0; code < std::min(names.size(), kEncodingSize); ++code) {
    if (GetStandardGlyphIndex(names[code]) >= 0) continue;
    const std::string_view oldName = type1.m_encoding[code];
    // A code for U+20AC gives "uni20AC". The formatted string is temporary, so the name is
    // interned before a view of it is kept.
    const std::string_view newName = type1.InternGlyphName(ZEB::FormatA("uni%04X", encoding->GetSingleUnicode(code)));
    // Of two glyphs with one name, one would be lost.
    if (!PFB::NamesGlyph(oldName) || type1.FindGlyph(newName)) continue;
    type1.RenameGlyph(oldName, newName);
    // Other codes may show the same glyph; they have to follow the rename or they would point to a
    // name that is gone.
    std::ranges::replace(type1.m_encoding, oldName, newName);
  }
}

bool CFontProgramPostScript::WriteMetricsFile(const Stream& fontFile, const PFM::CPFM& metrics) {
  std::u16string path(fontFile.GetFileName());
  // Only a dot after the last slash starts an extension: "a/body.pfb" becomes "a/body.pfm", while
  // "fonts.d/body" keeps its dot and becomes "fonts.d/body.pfm".
  if (const size_t dot = path.find_last_of(u"./"); dot != std::u16string::npos && path[dot] == u'.') path.resize(dot);
  const auto file = ZEB::MakeObject<ZEB::CStagedFileStream>(std::u16string_view(path += u".pfm"));
  // Published last, so a failed write does not put an incomplete file in place.
  return file->IsValid() && metrics.Write(*file) && file->Publish();
}

void CFontProgramPostScript::AddScaled(CFingerprint& fingerprint, std::span<const double> values, double factor) {
  // The count goes first, so that neighbouring lists cannot run together: 1 and 2, 3 differs from
  // 1, 2 and 3.
  fingerprint.Add(uint64_t{values.size()});
  // Rounding hides tiny differences: with a factor of 1000, both 0.0014 and 0.0012 count as 1, but
  // 0.0016 as 2.
  for (const double value : values) fingerprint.Add(PFB::Truncate(factor * value + 0.5));
}

void CFontProgramPostScript::AddCharString(CFingerprint& fingerprint, std::span<const uint8_t> bytes) {
  // The length separates one charstring from the next, as in AddScaled.
  fingerprint.Add(uint64_t{bytes.size()});
  fingerprint.AddBytes(bytes);
}

}  // namespace PDF
