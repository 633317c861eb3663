// SPDX-License-Identifier: Apache-2.0
#include "fonts/programs/opentype_program.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "base/scoped_value.h"
#include "base/trace.h"
#include "fonts/programs/cff_merger.h"
#include "streams/buffer_stream.h"

namespace PDF {
namespace {

// Joins two inner programs into one font: the sfnt tables answer for names, metrics and Unicode
// values, the CFF program for glyphs and outlines. The CFF program is the working copy of the
// outlines, so StoreOutlines must put it back into its table before the tables are written. Glyph
// usage is kept in the outer program and handed to an inner one for the length of an operation.
// Subsetting and merging have to change both parts alike, or glyph indices would no longer agree.
constexpr TTF::TTag kCFFTag = TTF::MakeTag("CFF ");
constexpr TTF::TTag kGlyphTag = TTF::MakeTag("glyf");
constexpr TTF::TTag kVerticalOriginsTag = TTF::MakeTag("VORG");

MergeResult Abort(const char* reason) {
  ZEB::TraceDebug(CFontProgram::kTraceComponent, "Aborting OTF merge because of %s.", reason);
  return MergeResult::Impossible;
}

}  // namespace

// An inner program has the usage flags of the outer one for a scope.
class CFontProgramOpenType::CUsageLoan {
 public:
  CUsageLoan(CFontProgram& lender, CFontProgram& borrower) : m_lender(lender), m_borrower(borrower) { Swap(); }
  ~CUsageLoan() { Swap(); }
  CUsageLoan(const CUsageLoan&) = delete;
  CUsageLoan& operator=(const CUsageLoan&) = delete;

 private:
  // Swapping avoids a copy and also returns whatever the borrower changed in the flags. While the
  // loan lasts, the lender holds the borrower's former flags, so its own must not be consulted.
  void Swap() { m_lender.m_glyphUsage.swap(m_borrower.m_glyphUsage); }

  CFontProgram& m_lender;
  CFontProgram& m_borrower;
};

void CFontProgramOpenType::DropCaches() {
  CFontProgram::DropCaches();
  m_tables.DropCaches();
  m_cff.DropCaches();
}

bool CFontProgramOpenType::Load(Stream& stream, std::u16string_view faceName, FontLoad mode) {
  Reset();
  // Cleared before anything can fail, so that a second Load does not keep the outlines of the
  // first font.
  m_hasCFF = false;
  m_cff.GetCFF().Clear();
  if (!m_tables.LoadFromStream(stream, faceName, mode)) return false;
  m_hasGlyphTable = m_tables.GetTTF().FindTable(kGlyphTag) != nullptr;

  TTF::CTable* table = m_tables.GetTTF().FindTable(kCFFTag);
  // An empty table counts as no CFF outlines, and loading then succeeds on the tables alone.
  m_hasCFF = table && table->GetLength() != 0;
  return !m_hasCFF ||
         m_cff.LoadFromData(CFF::CData(table->ShareData(), table->GetLength(), table->GetLazyBytes()), mode);
}

bool CFontProgramOpenType::StoreOutlines() {
  m_tables.GetTTF().versionToWrite = TTF::kSfntOpenType;
  if (!m_hasCFF) return true;
  TTF::CTable* table = m_tables.GetTTF().FindTable(kCFFTag);
  const auto outlines = ZEB::MakeObject<ZEB::CBufferStream>();
  // The table is replaced after the CFF program has been written in full; a failure leaves its old
  // data in place.
  if (!table || !m_cff.WriteToSink(*outlines)) return false;
  table->SetData(std::move(outlines->GetBuffer()));
  return true;
}

bool CFontProgramOpenType::WriteAs(Stream& stream, CFont& font, const FontWriteOptions& options) {
  const auto wants = [&](std::string_view extension) {
    // The extension may stand anywhere in the target name, not just at its end.
    return options.targetName.find(extension) != std::string::npos;
  };

  if (wants(".cff")) return m_cff.WriteAsToSink(stream, font, {options.targetName, false, options.rebuildCMap});
  if (wants(".ttf") && m_hasCFF) {
    TTF::CTTF target;
    // The conversion goes to a separate font, and the check for lost bytes precedes the write, so
    // a failure in either puts nothing into the stream.
    return CFontProgramTrueType::BuildFromOutlines(*this, target, font, options.rebuildCMap) &&
           IsFileWhole(m_tables.GetTTF().HasLostBytesOfItsFile() || m_cff.GetCFF().HasLostBytesOfItsFile()) &&
           target.Write(stream);
  }
  // Without a cmap to adjust, the sfnt wrapper is left out and the CFF program is written by
  // itself.
  if (!options.adjustCMap) return m_cff.WriteAsToSink(stream, font, options);
  return StoreOutlines() && m_tables.WriteAsToSink(stream, font, options);
}

std::unique_ptr<CFontProgram> CFontProgramOpenType::CreateStandaloneProgram() {
  std::unique_ptr<CFontProgram> program;
  if (m_hasCFF) {
    auto outlines = std::make_unique<CFontProgramType1C>();
    outlines->GetCFF().CopyFrom(m_cff.GetCFF());
    program = std::move(outlines);
  } else {
    program = CreateStandaloneTrueType();
  }
  if (program && HasGlyphUsage()) {
    const std::span<uint8_t> usage = program->GetGlyphUsage();
    // The two programs may count their glyphs differently, so the copy stops at the shorter list.
    std::copy_n(m_glyphUsage.begin(), std::min(m_glyphUsage.size(), usage.size()), usage.begin());
  }
  return program;
}

std::unique_ptr<CFontProgram> CFontProgramOpenType::CreateStandaloneTrueType() {
  // StoreOutlines sets the OpenType version in the same field, so the TrueType version is set here
  // for the time of the write. Reading the file back from memory yields the separate program.
  const ZEB::CScopedValue version(m_tables.GetTTF().versionToWrite, TTF::kSfntTrueType);
  const auto file = ZEB::MakeObject<ZEB::CBufferStream>();
  return m_tables.WriteToSink(*file) ? Create(*file) : nullptr;
}

// The tables' cmap is repaired as that of a TrueType font, since the Unicode values of the glyphs come from it.
bool CFontProgramOpenType::RepairCMap() {
  m_tables.RepairCMap();
  if (m_cff.IsCIDKeyed()) {
    std::vector<uint16_t>& charset = m_cff.GetCFF().GetFont().m_charset;
    // Glyph 5 gets CID 5, and so on. What was cached from the old charset is then out of date,
    // hence the DropCaches.
    std::iota(charset.begin(), charset.end(), 0);
    m_cff.DropCaches();
  }
  return true;
}

std::optional<FontMatrix> CFontProgramOpenType::GetFontMatrix() {
  const std::optional<FontMatrix> matrix = m_tables.GetFontMatrix();
  return matrix ? matrix : m_cff.GetFontMatrix();
}

// A reader that draws CFF outlines advances by the widths of their charstrings, which a damaged hmtx table can
// contradict: declared widths must agree with those.
std::span<const double> CFontProgramOpenType::GetWidths() {
  if (m_hasCFF) {
    const std::span<const double> fromOutlines = m_cff.GetWidths();
    // A list shorter than the glyph count is passed over, as callers index the widths by glyph.
    if (std::ssize(fromOutlines) >= GetNumGlyphs()) return fromOutlines;
  }
  const std::span<const double> fromTables = m_tables.GetWidths();
  if (std::ssize(fromTables) >= GetNumGlyphs()) return fromTables;
  if (m_widths.empty()) {
    m_widths.assign(fromTables.begin(), fromTables.end());
    // With 100 glyphs and 90 widths in the tables, the last 10 are measured from the charstrings.
    // The result stays in m_widths, so later calls skip this.
    for (int glyph = std::ssize(fromTables); glyph < GetNumGlyphs(); ++glyph) {
      m_widths.push_back(m_cff.GetGlyphWidth(glyph));
    }
  }
  return m_widths;
}

bool CFontProgramOpenType::HasVerticalOrigins() const {
  return m_tables.GetTTF().FindTable(kVerticalOriginsTag) != nullptr;
}

bool CFontProgramOpenType::CompleteGlyphUsage() {
  if (!HasGlyphUsage() || HasVerticalOrigins()) return false;
  // The CFF program adds the glyphs that the used ones depend on, and the end of the loan brings
  // the completed flags back here.
  const CUsageLoan loan(*this, m_cff);
  m_cff.CompleteGlyphUsage();
  return true;
}

bool CFontProgramOpenType::Subset(uint32_t uses) {
  // The tables must not lose glyphs that the outlines keep.
  if (!HasGlyphUsage() || !m_cff.CanSubset(uses)) return false;
  {
    // The tables work on a copy, fitted to their own glyph count, because the CFF program still
    // needs the original flags afterwards.
    std::vector<uint8_t> usage = m_glyphUsage;
    usage.resize(m_tables.GetNumGlyphs());
    const ZEB::CScopedValue loan(static_cast<CFontProgram&>(m_tables).m_glyphUsage, std::move(usage));
    m_tables.Subset(uses);
  }
  DropCaches();
  // Lent after the tables are done; the flags as the CFF program leaves them become those of the
  // outer font.
  const CUsageLoan loan(*this, m_cff);
  return m_cff.Subset(uses);
}

MergeResult CFontProgramOpenType::MergeGlyphs(CFontProgram& other, uint32_t uses) {
  auto* source = dynamic_cast<CFontProgramOpenType*>(&other);
  if (!source) return MergeResult::Impossible;
  if (m_hasCFF != source->m_hasCFF) return Abort("different outline types");
  if (HasVerticalOrigins() || source->HasVerticalOrigins()) return Abort("VORG table");
  if (m_hasCFF) return MergeOutlines(*source, uses);

  // Both fonts lend their flags, since the merge has to know the used glyphs of each; both get
  // them back on return.
  const CUsageLoan ourLoan(*this, m_tables);
  const CUsageLoan theirLoan(*source, source->m_tables);
  return m_tables.MergeGlyphs(source->m_tables, uses);
}

// The outlines decide the order of the glyphs, but change last: the tables may still refuse.
MergeResult CFontProgramOpenType::MergeOutlines(CFontProgramOpenType& other, uint32_t uses) {
  // CID-keyed fonts select glyphs by CID and have no encoding of their own, so they cannot serve
  // uses that go by simple character codes.
  if ((IsCIDKeyed() || other.IsCIDKeyed()) && (uses & (FontUse::kNonSymbolic | FontUse::kSymbolic))) {
    return Abort("CFF font with CID extensions");
  }
  // Constructing the merger settles the result and the glyph map; the fonts stay as they are until
  // ApplyMerge. Any result but Merged can thus be returned at once.
  const CFontMergerCFF merger(m_cff.GetCFF().GetFont(), other.m_cff.GetCFF().GetFont(), uses);
  if (merger.GetResult() != MergeResult::Merged) return merger.GetResult();
  // The tables follow the glyph map of the merger, which keeps their glyph indices in step with
  // the outlines.
  if (m_tables.MergeTrueType(other.m_tables, uses, merger.GetGlyphMap()) == MergeResult::Impossible) {
    return MergeResult::Impossible;
  }

  const CUsageLoan ourLoan(*this, m_cff);
  const CUsageLoan theirLoan(other, other.m_cff);
  m_cff.ApplyMerge(merger, other.m_cff);
  DropCaches();
  return MergeResult::Merged;
}

void CFontProgramOpenType::WriteFingerprint(CFingerprint& fingerprint) {
  // Fonts with equal tables can still differ in their outlines, so both parts are added.
  if (m_hasCFF) m_cff.WriteFingerprint(fingerprint);
  m_tables.WriteFingerprint(fingerprint);
}

void CFontProgramOpenType::WriteGlyphFingerprint(CFingerprint& fingerprint, int glyph, GlyphMetrics metrics) {
  if (m_hasCFF) m_cff.WriteGlyphFingerprint(fingerprint, glyph, metrics);
  m_tables.WriteGlyphFingerprint(fingerprint, glyph, metrics);
}

}  // namespace PDF
