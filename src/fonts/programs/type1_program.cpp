// SPDX-License-Identifier: Apache-2.0
#include "fonts/programs/type1_program.h"

#include <algorithm>
#include <cmath>

#include "fonts/formats/cff/charstring_generator.h"
#include "fonts/formats/cff/multiple_master.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/formats/type1/charstring_parser.h"
#include "fonts/formats/type1/pfm.h"
#include "fonts/pdf/font.h"
#include "fonts/programs/charstring_visitors.h"
#include "fonts/programs/fingerprint.h"
#include "fonts/programs/type1c_program.h"
#include "streams/stream.h"

namespace PDF {
namespace {

using PFB::CPFB;
using PFB::kNotdef;
using PFB::NamesGlyph;
using PFB::Truncate;

// What subsetters leave of a glyph whose name they keep.
bool IsPlaceholder(const PFB::CharString& charString) {
  // An empty charstring is no placeholder: the size test comes first, so front() is read only when
  // there is exactly one byte.
  return charString.size() == 1 && charString.front() == static_cast<uint8_t>(PFB::Type1Operator::EndChar);
}

// Decides whether glyphs can move between the two programs byte for byte. Charstrings call
// subroutines by index, so equal bytes draw the same outline only if m_subrs is identical, while
// the matrix and the blue zones may differ by rounding.
bool AreOfOneFont(const CPFB& a, const CPFB& b) {
  constexpr double kMatrixTolerance = 1e-6;
  constexpr double kZoneTolerance = 0.01;

  return !a.IsCIDKeyed() && !b.IsCIDKeyed() && AreClose(a.m_fontMatrix, b.m_fontMatrix, kMatrixTolerance) &&
         AreClose(a.m_blueValues, b.m_blueValues, kZoneTolerance) &&
         AreClose(a.m_otherBlues, b.m_otherBlues, kZoneTolerance) && a.m_subrs == b.m_subrs &&
         a.m_blend.weightVector == b.m_blend.weightVector;
}

// What merging `other` into `font` would come to.
MergeResult CompareGlyphs(const CPFB& font, const CPFB& other) {
  // Equal glyphs in both fonts are the evidence that they belong together. With A alike in both
  // and C only in the other, matched and adds are both set and the result is Merged; with no glyph
  // in common it is Impossible, however many could be added.
  bool matched = false;
  bool adds = false;
  for (const CPFB::Glyph& theirs : other.GetGlyphs()) {
    if (theirs.name.empty()) continue;
    const std::optional<size_t> index = font.FindGlyph(theirs.name);
    if (!index) {
      adds = true;
    } else if (const PFB::CharString& ours = font.GetGlyphs()[*index].charString; IsPlaceholder(ours)) {
      // The other's outline can fill a placeholder of ours, which counts as an addition. Two
      // placeholders of one name prove nothing and add nothing, and .notdef is never filled this
      // way; TakeGlyphs applies the same exception.
      adds |= theirs.name != kNotdef && !IsPlaceholder(theirs.charString);
    } else if (ours == theirs.charString) {
      matched = true;
    } else {
      return MergeResult::Impossible;
    }
  }
  return !matched ? MergeResult::Impossible : adds ? MergeResult::Merged : MergeResult::NothingToAdd;
}

// Whether this font has the other's glyph as it is, not only a placeholder of its name.
bool HasEqualGlyph(const CPFB& font, const CPFB::Glyph& theirs) {
  const std::optional<size_t> index = font.FindGlyph(theirs.name);
  if (!index) return false;
  const PFB::CharString& ours = font.GetGlyphs()[*index].charString;
  return !IsPlaceholder(ours) && ours == theirs.charString;
}

// Every code keeps the glyph that either font gives it. A code that the other font leaves on a glyph this font lacks
// refuses the merge as well when this font shows another glyph there: the merged font would show that one.
MergeResult CompareEncodings(const CPFB& font, const CPFB& other) {
  MergeResult result = MergeResult::NothingToAdd;
  for (size_t code = 0; code < PFB::kEncodingSize; ++code) {
    const std::string_view theirs = other.m_encoding[code];
    const std::string_view ours = font.m_encoding[code];
    const std::optional<size_t> glyph = other.FindGlyph(theirs);
    // A name without a glyph in the other font shows nothing there, so the code sets no condition
    // on the merge.
    if (!glyph || theirs == ours) continue;
    if (theirs == kNotdef && !HasEqualGlyph(font, other.GetGlyphs()[*glyph])) continue;
    if (NamesGlyph(ours)) return MergeResult::Impossible;
    // This font names no glyph for the code, so MergeGlyphs can fill it in. That alone makes the
    // merge worthwhile, even if no glyph is added.
    result = MergeResult::Merged;
  }
  return result;
}

}  // namespace

bool CFontProgramType1::Load(Stream& stream, std::u16string_view, FontLoad) {
  Reset();
  // The glyph limit is tested after reading, so a false result can leave m_font filled.
  return m_font.Read(stream, PFB::CharStringCheck::Run) && GetNumGlyphs() <= kMaxGlyphCount;
}

bool CFontProgramType1::WriteType1(Stream& stream, PFB::Segments segments) {
  // The written font has no weights, so it cannot blend.
  if (!m_font.m_blend.weightVector.empty() && !CFF::FlattenBlends(m_font)) return false;
  // Writing can itself add glyphs to m_font. The count is compared afterwards, even if the write
  // failed, so that the state kept per glyph follows.
  const int glyphCount = GetNumGlyphs();
  const bool written = m_font.Write(stream, segments);
  if (GetNumGlyphs() != glyphCount) OnGlyphsAdded();
  return written;
}

// The extension of the target name picks the format: TrueType and OpenType have their own writers,
// no name writes the program as it stands, and any other name gives a Type 1 file adapted to the
// PDF font's encoding.
bool CFontProgramType1::WriteAs(Stream& stream, CFont& font, const FontWriteOptions& options) {
  const PFB::Segments segments = options.adjustCMap ? PFB::Segments::With : PFB::Segments::Without;
  // This comes before the choice of format, so the weight is cleared for each of them.
  if (options.adjustCMap) m_font.m_weight = {};
  if (options.targetName.empty()) return WriteType1(stream, segments);
  if (HasExtension(options, ".ttf")) return WriteAsTrueType(stream, font, options);
  if (HasExtension(options, ".otf")) {
    const std::unique_ptr<CFontProgramType1C> converted = CFontProgramType1C::CreateFromType1(m_font);
    if (!converted) return false;
    converted->GetCFF().SetName(0, m_font.m_fontName.empty() ? "NONAME" : m_font.m_fontName);
    return converted->WriteAsOpenType(stream, font, options);
  }

  AdoptEncoding(font);
  RepairFontBBox(m_font);
  // Renaming makes the lists kept by GetGlyphNames and GetUnicodes stale, so the caches go before
  // anything reads them again.
  if (options.rebuildCMap) {
    NameGlyphsByUnicode(m_font, font);
    DropCaches();
  }
  if (!WriteType1(stream, segments)) return false;
  // The metrics file goes beside a named file. A stream without a file name has no place for one,
  // and the font alone counts as success.
  return !options.adjustCMap || stream.GetFileName().empty() || WriteMetricsFile(stream, MakeMetrics(font));
}

PFM::CPFM CFontProgramType1::MakeMetrics(CFont& font) {
  PFM::CPFM metrics;
  metrics.m_faceName = metrics.m_driverInfo = EncodeName(GetFontName());
  metrics.m_ascent = Truncate(GetAscent());
  metrics.m_internalLeading = metrics.m_externalLeading = 0;
  metrics.m_capHeight = metrics.m_xHeight = 0;
  metrics.m_slant = Truncate(GetItalicAngle());
  // Taken from the truncated slant: an angle that truncates to 0 counts as upright.
  metrics.m_italic = metrics.m_slant != 0;
  metrics.m_averageWidth = Truncate(GetAverageWidth());
  metrics.m_maxWidth = Truncate(GetMaxWidth());
  metrics.m_firstChar = static_cast<uint8_t>(GetFirstChar());
  metrics.m_lastChar = static_cast<uint8_t>(GetLastChar());

  const std::vector<uint16_t> glyphs = GetCodeToGIDMapByNames(font.GetCodeCount(), CodeLookup::ByName, GetEncoding());
  // The counter is wider than the uint8_t bounds on purpose: with m_lastChar at 255, an 8-bit
  // counter would wrap to 0 and the loop would not end.
  for (size_t code = metrics.m_firstChar; code <= metrics.m_lastChar; ++code) {
    // The map is empty when the font has no encoding names, hence the size check. Codes without a
    // glyph take the width of glyph 0.
    const int glyph = code < glyphs.size() && glyphs[code] != kNoGlyph ? glyphs[code] : 0;
    // Adding a half makes the truncation round: 499.6 becomes 500.1 and then 500.
    metrics.m_widths[code] = Truncate(GetGlyphWidth(glyph) + 0.5);
  }
  return metrics;
}

bool CFontProgramType1::GetFontBBox(FontBBox& box) {
  box = m_font.m_fontBBox;
  return false;
}

// Turns the advance from charstring units into thousandths of text space through the horizontal
// scale of the font matrix: 1200 units at a scale of 0.0005 give 600. GiveAdvance does the
// reverse.
double CFontProgramType1::MeasureGlyph(size_t glyph) {
  return PFB::CType1CharWidthParser(m_font).MeasureAdvance(GetCharString(glyph)) * kThousandths *
         m_font.m_fontMatrix[0];
}

// Replaces an advance that was only assumed, such as the one AddNotdefGlyph puts in front of a
// copied glyph. Metrics that came with the glyph are left alone, and false is returned.
bool CFontProgramType1::GiveAdvance(int glyph, double width) {
  if (!IsGlyph(glyph)) return false;
  const CPFB::Glyph& entry = m_font.GetGlyphs()[glyph];
  const std::span<const uint8_t> assumed = CPFB::kAssumedMetrics;
  const double advance = width / (kThousandths * m_font.m_fontMatrix[0]);
  // The recorded name is not enough, as the charstring may have been replaced since: it must still
  // begin with the assumed bytes, which are cut off below. The finite check catches a matrix whose
  // horizontal scale is 0.
  if (!m_font.m_glyphsGivenMetrics.contains(entry.name) || entry.charString.size() < assumed.size() ||
      !std::ranges::equal(std::span(entry.charString).first(assumed.size()), assumed) || !std::isfinite(advance)) {
    return false;
  }
  CFF::CCharStringGenerator metrics(CFF::CCharStringGenerator::Mode::Type1);
  metrics.Put({0, advance}, PFB::Type1Operator::Hsbw);
  if (metrics.HasFailed()) return false;
  // The new charstring is complete before SetCharString runs, because entry refers to the very
  // glyph that is being replaced.
  PFB::CharString charString(metrics.GetBytes().begin(), metrics.GetBytes().end());
  charString.insert(charString.end(), entry.charString.begin() + std::ssize(assumed), entry.charString.end());
  m_font.SetCharString(glyph, std::move(charString));
  DropCaches();
  return true;
}

std::unique_ptr<CFontProgram::COutline> CFontProgramType1::BuildOutline(size_t glyph, GlyphHints hints) {
  return CType1CharstringToOutlineConverter(m_font, hints).Convert(GetCharString(glyph));
}

GlyphNames CFontProgramType1::GetGlyphNames() {
  // Filled on first use, one name for each glyph in glyph order. Whatever adds, drops or renames
  // glyphs has to clear the list, or indices and names drift apart.
  if (m_glyphNames.empty()) {
    for (const CPFB::Glyph& glyph : m_font.GetGlyphs()) m_glyphNames.push_back(glyph.name);
  }
  return m_glyphNames;
}

std::span<const char16_t> CFontProgramType1::GetUnicodes() {
  if (m_unicodes.empty()) {
    for (const CPFB::Glyph& glyph : m_font.GetGlyphs()) m_unicodes.push_back(CGlyphList::GetUnicode(glyph.name));
  }
  return m_unicodes;
}

// The lookup mode is ignored: a code is resolved by name only. No names give an empty map rather
// than one full of kNoGlyph. With a count of 3, names {.notdef, A} and A at glyph 5, the result is
// 0, 5, kNoGlyph.
std::vector<uint16_t> CFontProgramType1::GetCodeToGIDMapByNames(size_t count, CodeLookup, GlyphNames names) {
  if (names.empty()) return {};
  std::vector<uint16_t> glyphs(count, kNoGlyph);
  for (size_t code = 0; code < std::min(count, names.size()); ++code) {
    glyphs[code] = names[code] == kNotdef ? 0 : static_cast<uint16_t>(m_font.FindGlyph(names[code]).value_or(kNoGlyph));
  }
  return glyphs;
}

bool CFontProgramType1::SetFontName(std::u16string_view name) {
  const std::string encoded = EncodeName(name);
  m_font.SetNames({}, encoded);
  return true;
}

bool CFontProgramType1::SetEncoding(GlyphNames names) {
  for (size_t code = 0; code < kEncodingSize; ++code) {
    // m_encoding holds views, so each name is interned in m_font to outlive the caller's list.
    // Codes past the end of a short list are cleared, not left as they were.
    m_font.m_encoding[code] = code < names.size() ? m_font.InternGlyphName(names[code]) : std::string_view();
  }
  return true;
}

bool CFontProgramType1::SetWeight(int weight) {
  // Other weights leave m_weight as it is and still report success.
  if (weight == kBoldWeight) m_font.m_weight = kBoldName;
  return true;
}

int CFontProgramType1::AddNotdefGlyph(int code, std::string_view name) {
  const int glyph = GetNumGlyphs();
  // The result 0 means failure, which is unambiguous because a new glyph never gets index 0. An
  // empty font has no glyph to copy, and the built-in encoding has room for codes 0 to 255 only.
  if (glyph == 0 || glyph >= kMaxGlyphCount || !std::in_range<uint8_t>(code) || name.empty()) return 0;
  // Other fonts over the program may show the glyph that the code names through this encoding.
  if (!NamesGlyph(m_font.m_encoding[code])) m_font.m_encoding[code] = m_font.InternGlyphName(name);
  // The copy is shown, and validators find no glyph in a charstring without metrics; a .notdef may have none.
  PFB::CharString charString = GetCharString(0);
  PFB::CType1MetricsCheck check(m_font);
  // A charstring that does not parse is copied unchanged, since nothing is known about its
  // metrics.
  const bool takesMetrics = check.Parse(charString) && !check.GivesMetrics();
  if (takesMetrics) charString.insert(charString.begin(), CPFB::kAssumedMetrics.begin(), CPFB::kAssumedMetrics.end());
  const size_t added = m_font.AddGlyph(name, std::move(charString));
  // The record lets GiveAdvance recognise the assumed metrics later and put a real width in their
  // place.
  if (takesMetrics) m_font.m_glyphsGivenMetrics.insert(m_font.GetGlyphs()[added].name);
  OnGlyphsAdded();
  return glyph;
}

bool CFontProgramType1::CompleteGlyphUsage() {
  if (!HasGlyphUsage()) return false;
  const std::span<uint8_t> usage = GetGlyphUsage();
  if (UsesEveryGlyph()) return true;
  // An accented glyph made with seac draws on two other glyphs. The checker gets the usage array
  // itself, so that those can be marked while the glyph is parsed.
  CType1SeacChecker checker(m_font, usage);
  for (int glyph = 0; glyph < GetNumGlyphs(); ++glyph) {
    if (usage[glyph]) {
      checker.Parse(GetCharString(glyph));
    } else if (m_font.GetGlyphs()[glyph].name == kNotdef) {
      // Found by name, so it is kept wherever it stands in the font.
      usage[glyph] = 1;
    }
  }
  return true;
}

bool CFontProgramType1::Subset(uint32_t) {
  // False also when every glyph is used, as there is nothing to drop. CompleteGlyphUsage has to
  // run first, or the parts of accented glyphs would be lost.
  if (!HasGlyphUsage() || std::ranges::count(GetGlyphUsage(), 0) == 0) return false;
  m_font.KeepGlyphs(m_glyphUsage);
  OnSubset();
  return true;
}

MergeResult CFontProgramType1::MergeGlyphs(CFontProgram& other, uint32_t uses) {
  const auto* source = dynamic_cast<const CFontProgramType1*>(&other);
  if (!source || !AreOfOneFont(m_font, source->m_font)) return MergeResult::Impossible;

  // Both comparisons and the count of new glyphs come before the first change, so a refused merge
  // leaves this font as it was.
  const MergeResult glyphs = CompareGlyphs(m_font, source->m_font);
  const MergeResult codes =
      uses & FontUse::kBuiltInEncoding ? CompareEncodings(m_font, source->m_font) : MergeResult::NothingToAdd;
  if (glyphs == MergeResult::Impossible || codes == MergeResult::Impossible) return MergeResult::Impossible;
  if (glyphs == MergeResult::NothingToAdd && codes == MergeResult::NothingToAdd) return MergeResult::NothingToAdd;

  const auto isNew = [&](const CPFB::Glyph& glyph) { return !m_font.FindGlyph(glyph.name); };
  if (GetNumGlyphs() + std::ranges::count_if(source->m_font.GetGlyphs(), isNew) > kMaxGlyphCount) {
    return MergeResult::Impossible;
  }
  TakeGlyphs(*source);
  for (size_t code = 0; code < kEncodingSize; ++code) {
    const std::string_view theirs = source->m_font.m_encoding[code];
    // Only codes that name no glyph here are filled, so existing ones keep their meaning. The name
    // is interned because the other font may be gone before this one.
    if (!NamesGlyph(m_font.m_encoding[code]) && NamesGlyph(theirs))
      m_font.m_encoding[code] = m_font.InternString(theirs);
  }
  m_font.UnionFontBBox(source->m_font.m_fontBBox);
  OnGlyphsAdded();
  return MergeResult::Merged;
}

void CFontProgramType1::TakeGlyphs(const CFontProgramType1& other) {
  for (int source = 0; source < other.GetNumGlyphs(); ++source) {
    const CPFB::Glyph& theirs = other.m_font.GetGlyphs()[source];
    if (theirs.name.empty()) continue;
    std::optional<size_t> glyph = m_font.FindGlyph(theirs.name);
    if (!glyph) {
      glyph = m_font.AddGlyph(theirs.name, theirs.charString);
    } else if (theirs.name != kNotdef && IsPlaceholder(GetCharString(*glyph))) {
      m_font.SetCharString(*glyph, theirs.charString);
    }
    // The usage mark moves from the other font's index to the index the glyph has here, which
    // usually differs. Without it, a later Subset could drop a glyph that the other font's text
    // needs.
    if (HasGlyphUsage() && source < std::ssize(other.m_glyphUsage) && other.m_glyphUsage[source]) {
      GetGlyphUsage()[*glyph] = 1;
    }
  }
}

void CFontProgramType1::AddDictionary(CFingerprint& fingerprint, const CPFB& font) {
  AddScaled(fingerprint, font.m_fontMatrix, kMatrixFactor);
  AddScaled(fingerprint, font.m_blueValues, kHintFactor);
  AddScaled(fingerprint, font.m_otherBlues, kHintFactor);
  // The count goes in ahead of the subroutines, so that the list is delimited from whatever is
  // added after it.
  fingerprint.Add(static_cast<uint32_t>(font.m_subrs.size()));
  for (const PFB::CharString& subr : font.m_subrs) AddCharString(fingerprint, subr);
}

void CFontProgramType1::WriteFingerprint(CFingerprint& fingerprint) {
  fingerprint.Add(IsCIDKeyed());
  AddDictionary(fingerprint, m_font);
  // In a CID-keyed font the font dictionaries carry matrices, zones and subroutines of their own,
  // so each one contributes.
  if (!IsCIDKeyed()) return;
  fingerprint.Add(static_cast<uint32_t>(m_font.m_fdFonts.size()));
  for (const CPFB& fontDict : m_font.m_fdFonts) AddDictionary(fingerprint, fontDict);
}

void CFontProgramType1::WriteGlyphFingerprint(CFingerprint& fingerprint, int glyph, GlyphMetrics) {
  if (IsGlyph(glyph)) AddCharString(fingerprint, GetCharString(glyph));
}

}  // namespace PDF
