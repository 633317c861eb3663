// SPDX-License-Identifier: Apache-2.0
#include "fonts/programs/font_program.h"

#include <algorithm>
#include <exception>
#include <numeric>

#include "base/byte_reader.h"
#include "base/error.h"
#include "base/trace.h"
#include "fonts/formats/cff/file_format.h"
#include "fonts/formats/encodings/code_pages.h"
#include "fonts/formats/encodings/code_range_map.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/formats/truetype/truetype_collection.h"
#include "fonts/formats/type1/segments.h"
#include "fonts/programs/glyph_outline.h"
#include "fonts/programs/opentype_program.h"
#include "fonts/programs/type1_program.h"
#include "streams/stream.h"

namespace PDF {
namespace {

using Signature = std::array<uint8_t, 4>;

// Zeros in place of the bytes that a shorter stream lacks, so that "%!" alone is still taken for Type 1.
Signature ReadSignature(CFontProgram::Stream& stream, int64_t offset) {
  Signature signature = {};
  const bool positioned = offset == 0 ? stream.Reset() : stream.Seek(offset);
  // A failed seek or read gives zeros throughout, not the bytes that may have arrived before the
  // failure.
  return positioned && stream.ReadFull(signature) != ZEB::kReadFailed ? signature : Signature();
}

uint32_t ReadTag(CFontProgram::Stream& stream, int64_t offset) {
  const Signature signature = ReadSignature(stream, offset);
  return ZEB::CByteReader(signature).ReadUInt32();
}

// Where the face that is read begins: the named one, or the first where none has the name, as the reader takes it. Its
// kind is that of the program, so that the faces of CFF outlines in a collection are not read as TrueType.
int64_t FindFace(CFontProgram::Stream& stream, std::u16string_view faceName) {
  if (!CFontProgram::IsTrueTypeCollection(stream)) return 0;
  const CTrueTypeCollection collection(stream);
  const CTrueTypeCollection::CFace* face = collection.GetFace(faceName);
  // Without this second lookup, a name that matches no face would leave the offset at 0, where the
  // collection header stands and not a face.
  if (!face) face = collection.GetFace({});
  return face ? static_cast<int64_t>(face->offset) : 0;
}

// The sfnt kinds are tested where the face begins, the others at the start of the stream, since
// only sfnt fonts come in collections. CFF is tried last because it has no signature, only header
// fields with plausible values.
std::unique_ptr<CFontProgram> CreateEmpty(CFontProgram::Stream& stream, std::u16string_view faceName) {
  const int64_t offset = FindFace(stream, faceName);
  if (CFontProgram::IsTrueType(stream, offset)) return std::make_unique<CFontProgramTrueType>();
  if (CFontProgram::IsOpenType(stream, offset)) return std::make_unique<CFontProgramOpenType>();
  if (CFontProgram::IsType1(stream)) return std::make_unique<CFontProgramType1>();
  if (CFontProgram::IsCFF(stream)) return std::make_unique<CFontProgramType1C>();
  return nullptr;
}

}  // namespace

bool CFontProgram::IsTrueTypeCollection(Stream& stream) { return ReadTag(stream, 0) == TTF::kSfntCollection; }

// The collection tag counts as TrueType too. A collection in which FindFace finds no face is
// tested at offset 0 and so becomes a TrueType program.
bool CFontProgram::IsTrueType(Stream& stream, int64_t offset) {
  const uint32_t tag = ReadTag(stream, offset);
  return tag == TTF::kSfntTrueType || tag == TTF::kSfntApple || tag == TTF::kSfntCollection;
}

bool CFontProgram::IsOpenType(Stream& stream, int64_t offset) { return ReadTag(stream, offset) == TTF::kSfntOpenType; }

bool CFontProgram::IsType1(Stream& stream) {
  const Signature start = ReadSignature(stream, 0);
  // Type 1 comes either as PFB, which opens with a segment marker and the type of a text segment,
  // or as plain PostScript text, which opens with "%!".
  return (start[0] == PFB::kSegmentMarker && start[1] == static_cast<uint8_t>(PFB::SegmentType::Text)) ||
         (start[0] == '%' && start[1] == '!');
}

bool CFontProgram::IsCFF(Stream& stream) {
  const Signature header = ReadSignature(stream, 0);
  // Byte 1, the minor version, is not passed on; the other three are the major version, the header
  // size and the offset size.
  return CFF::IsValidHeader(header[0], header[2], header[3]);
}

// An invalid stream, an unknown format and a load that returns false all give null in either mode.
// The mode matters for a thrown IError: Plain passes it on, while Checked turns it into null
// unless memory ran out.
std::unique_ptr<CFontProgram> CFontProgram::Create(Stream& stream, std::u16string_view faceName, FontLoad mode) {
  if (!stream.IsValid()) return nullptr;
  std::unique_ptr<CFontProgram> program = CreateEmpty(stream, faceName);
  if (!program) {
    ZEB::TraceError(kTraceComponent, "Font program is of unknown type.");
    return nullptr;
  }

  try {
    if (program->LoadFromStream(stream, faceName, mode)) return program;
    ZEB::TraceError(kTraceComponent, "Font program is invalid and could not be read.");
  } catch (const ZEB::IError& error) {
    ZEB::TraceError(kTraceComponent, "Exception 0x%08X thrown while reading font program.", error.GetCode());
    // Memory that runs out says nothing of the program: it is no reason to take it for unreadable.
    if (mode == FontLoad::Plain || error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE) throw;
  } catch (const std::bad_alloc&) {
    // std::bad_alloc is itself a std::exception, so this handler has to come before the next one,
    // which would turn it into null.
    throw;
  } catch (const std::exception&) {
    ZEB::TraceError(kTraceComponent, "Exception thrown while reading font program.");
  }
  return nullptr;
}

int CFontProgram::GetStandardGlyphIndex(std::string_view name) { return CGlyphList::Find(name); }

CFontProgram::CFontProgram() = default;

// Defined here, where glyph_outline.h is included: m_outlines owns objects of a class that the
// header only declares, and deleting them needs the full type.
CFontProgram::~CFontProgram() = default;

// Spans and outline pointers handed out earlier are invalid after this. The usage flags are left
// alone, since they come from marking glyphs and cannot be rebuilt from the font data.
void CFontProgram::DropCaches() {
  m_glyphNames.clear();
  m_encoding.clear();
  m_widths.clear();
  m_unicodes.clear();
  m_glyphCodes.clear();
  m_outlines.clear();
}

void CFontProgram::Reset() {
  DropCaches();
  m_glyphUsage.clear();
}

bool CFontProgram::LoadFromStream(Stream& stream, std::u16string_view faceName, FontLoad mode) {
  return stream.IsValid() && Load(stream, faceName, mode);
}

bool CFontProgram::IsFileWhole(bool lostBytes) {
  if (lostBytes) ZEB::TraceError(kTraceComponent, "The font file was cut while it was read; the font is refused.");
  return !lostBytes;
}

// The stream is asked for a lost write after Write has run, because a write can fail without Write
// itself returning false.
bool CFontProgram::WriteToSink(Stream& sink) { return sink.IsValid() && Write(sink) && !sink.HasWriteFailed(); }

bool CFontProgram::WriteAsToSink(Stream& sink, CFont& font, const FontWriteOptions& options) {
  return sink.IsValid() && WriteAs(sink, font, options) && !sink.HasWriteFailed();
}

bool CFontProgram::PrepareSetEncoding(GlyphNames names) {
  // Called only so that the encoding table gets built; the names it returns are not needed.
  GetEncoding();
  return SetEncoding(names);
}

double CFontProgram::GetGlyphWidth(int glyph) {
  const std::span<const double> widths = GetWidths();
  return glyph >= 0 && glyph < std::ssize(widths) ? widths[glyph] : 0;
}

double CFontProgram::GetAverageWidth() {
  const std::span<const double> widths = GetWidths();
  // The sum starts at 0.0 because an integer start would cut the fraction off at each step. The
  // test for an empty table also avoids a division by zero.
  return widths.empty() ? 0 : std::accumulate(widths.begin(), widths.end(), 0.0) / GetNumGlyphs();
}

double CFontProgram::GetMaxWidth() {
  double widest = 0;
  for (const double width : GetWidths()) widest = std::max(widest, width);
  return widest;
}

std::array<uint32_t, 2> CFontProgram::GetCodePageRanges() {
  CCodeRangeMap unicodeToGlyph;
  CCodeRangeMap glyphToUnicode;
  GetUnicodeRanges(unicodeToGlyph, glyphToUnicode);

  // The ranges of a damaged cmap may overlap without end; each character is looked up once.
  unicodeToGlyph.Sort();
  uint32_t mask = 0;
  uint32_t next = 0;
  for (const CCodeRange& range : unicodeToGlyph) {
    // `next` runs on from range to range, so overlaps are skipped: after 0x20 to 0x40, a range
    // from 0x30 to 0x50 starts at 0x41. It is 32 bits wide, so that a range ending at 0xFFFF
    // leaves it at 0x10000 instead of wrapping to 0.
    for (next = std::max<uint32_t>(next, range.first); next <= range.last; ++next) {
      mask |= GetCodePageMask(static_cast<char16_t>(next));
    }
  }
  return {mask, 0};
}

std::span<uint8_t> CFontProgram::GetGlyphUsage() {
  // New flags are 0 and earlier marks stay. Growing may move the storage, so a span taken before
  // the number of glyphs rose must be fetched again.
  if (std::ssize(m_glyphUsage) < GetNumGlyphs()) m_glyphUsage.resize(GetNumGlyphs());
  return m_glyphUsage;
}

bool CFontProgram::UsesEveryGlyph() const {
  // Fewer flags than glyphs means that some glyph was never marked, so the answer is false. Flags
  // beyond the last glyph are not looked at.
  const std::ptrdiff_t count = std::max(GetNumGlyphs(), 0);
  return std::ssize(m_glyphUsage) >= count &&
         std::all_of(m_glyphUsage.begin(), m_glyphUsage.begin() + count, [](uint8_t used) { return used != 0; });
}

std::u16string CFontProgram::GetSubsetTag() const {
  constexpr size_t kGlyphsPerGroup = 24;
  constexpr size_t kTagLength = 6;
  constexpr uint32_t kLetterCount = 26;

  if (!HasGlyphUsage()) return {};
  const size_t count = std::min<size_t>(GetNumGlyphs(), m_glyphUsage.size());
  uint32_t hash = 0;
  for (size_t first = 0; first < count; first += kGlyphsPerGroup) {
    uint32_t group = 0;
    for (size_t glyph = first; glyph < std::min(first + kGlyphsPerGroup, count); ++glyph) {
      // Each flag adds one bit, the first glyph of a group ending up highest. This relies on flags
      // being 0 or 1; a larger value would spill into the bits of its neighbours.
      group = group << 1 | m_glyphUsage[glyph];
    }
    hash ^= group;
  }

  std::u16string tag(kTagLength, u'A');
  // The hash is written in base 26 with the last letter lowest. Five glyphs flagged 1, 1, 0, 1, 1
  // give 27, which is 1 * 26 + 1, so the tag is AAAABB. Six letters hold any 24-bit hash, since 26
  // to the sixth is about 309 million.
  for (size_t position = kTagLength; position-- > 0; hash /= kLetterCount) tag[position] += hash % kLetterCount;
  return tag;
}

MergeResult CFontProgram::Merge(CFontProgram& other, uint32_t uses) {
  const MergeResult result = MergeGlyphs(other, uses);
  // Other results leave the program as it was, so its tables stay valid and are kept.
  if (result == MergeResult::Merged) DropCaches();
  return result;
}

}  // namespace PDF
