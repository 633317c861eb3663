// SPDX-License-Identifier: Apache-2.0
#include "fonts/programs/type1c_program.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/ascii.h"
#include "base/format.h"
#include "base/geometry/transform_matrix.h"
#include "base/trace.h"
#include "fonts/formats/cff/type2_builder.h"
#include "fonts/formats/cff/type2_parser.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/formats/truetype/otf.h"
#include "fonts/formats/type1/pfm.h"
#include "fonts/programs/cff_merger.h"
#include "fonts/programs/charstring_visitors.h"
#include "fonts/programs/fingerprint.h"
#include "fonts/programs/truetype_program.h"
#include "streams/stream.h"

namespace PDF {
namespace {

using CFF::CDictionary;

// Where the codes go in the cmap of a font that is made of this one.
constexpr int kCIDCodeBase = 0x8000;
// Used for name-keyed fonts, where a code is a single byte: code 0x41 goes to 0xF041, inside the
// private use area of Unicode.
constexpr int kByteCodeBase = 0xF000;

// The value of the up to four hexadecimal digits after a leading "uni"; what follows them does not matter. 0 unless
// there is at least one digit.
char16_t ParseUniPrefix(std::string_view name) {
  constexpr std::string_view kPrefix = "uni";
  constexpr size_t kMaxDigits = 4;
  if (!name.starts_with(kPrefix)) return 0;
  char16_t value = 0;
  // At most four digits are taken, so the value fits its 16 bits: "uni20AC" runs through 2, 0x20
  // and 0x20A to 0x20AC. A name such as "union" stops at once and gives 0.
  for (const char digit : name.substr(kPrefix.size(), kMaxDigits)) {
    if (!ZEB::IsHexDigit(digit)) break;
    value = static_cast<char16_t>(value * 16 + ZEB::HexDigitValue(digit));
  }
  return value;
}

CFF::CharStringCheck GetCheck(FontLoad mode) {
  return mode == FontLoad::Checked ? CFF::CharStringCheck::Run : CFF::CharStringCheck::Skip;
}

CTransformMatrix ToTransform(const FontMatrix& m) { return {m[0], m[1], m[2], m[3], m[4], m[5]}; }

// Also empties the font dictionaries that no glyph is left for.
void KeepGlyphs(CDictionary& font, std::span<const uint8_t> flags) {
  // The glyphs are compacted in place. `kept` never runs ahead of `glyph`, so no entry is
  // overwritten before it is read: flags 1, 0, 1, 1 move glyph 2 to 1 and glyph 3 to 2. There must
  // be a flag for each glyph.
  size_t kept = 0;
  for (size_t glyph = 0; glyph < font.GetGlyphCount(); ++glyph) {
    if (!flags[glyph]) continue;
    font.m_charStrings[kept] = font.m_charStrings[glyph];
    font.m_charset[kept] = font.m_charset[glyph];
    if (font.IsCIDKeyed()) font.m_fdSelect[kept] = font.m_fdSelect[glyph];
    ++kept;
  }
  // The count is cut before the search below, as the tail still selects the font dictionaries of
  // dropped glyphs and would keep them filled.
  font.SetGlyphCount(kept);
  for (size_t index = 0; index < font.m_fdArray.size(); ++index) {
    // An unused dictionary is cleared but stays in the array. Erasing it would shift the later
    // ones, and the indices in m_fdSelect would point at the wrong dictionaries.
    if (std::ranges::find(font.m_fdSelect, index) == font.m_fdSelect.end()) font.m_fdArray[index].Clear();
  }
}

}  // namespace

std::unique_ptr<CFontProgramType1C> CFontProgramType1C::CreateFromType1(const PFB::CPFB& font) {
  auto program = std::make_unique<CFontProgramType1C>();
  return program->m_set.CreateFromType1(font) ? std::move(program) : nullptr;
}

// The lookup by name holds glyph indices and views of names, and the standard glyphs were built
// from the font as it was. Both have to go when glyphs or names change.
void CFontProgramType1C::DropCaches() {
  CFontProgram::DropCaches();
  m_glyphsByName.clear();
  m_standardGlyphs.reset();
}

// The face name is ignored. A set that was read well still fails to load if its charstrings are of
// another type than 2.
bool CFontProgramType1C::Load(Stream& stream, std::u16string_view, FontLoad mode) {
  Reset();
  return m_set.Read(stream, GetCheck(mode)) && HasType2Charstrings();
}

bool CFontProgramType1C::LoadFromData(const CFF::CData& data, FontLoad mode) {
  Reset();
  return m_set.Read(data, GetCheck(mode)) && HasType2Charstrings();
}

// Readers take the charstrings of a font set as the type that its Top DICT declares, while its glyphs are checked,
// measured and subset as Type 2 charstrings: a font of another type would be kept as what it is not.
bool CFontProgramType1C::HasType2Charstrings() const {
  const int32_t type = GetFont().m_charstringType;
  if (type == CDictionary::kDefaultCharstringType) return true;
  ZEB::TraceError(kTraceComponent, "Charstring type %d is not supported.", type);
  return false;
}

bool CFontProgramType1C::WriteAs(Stream& stream, CFont& font, const FontWriteOptions& options) {
  if (HasExtension(options, ".pfb")) return WriteAsType1(stream, font, options);
  if (HasExtension(options, ".otf")) return WriteAsOpenType(stream, font, options);
  if (HasExtension(options, ".ttf")) return WriteAsTrueType(stream, font, options);
  // Reached when the options have none of the three extensions: a request to adjust the cmap then
  // needs the OpenType wrapper, as bare CFF has no cmap table.
  return options.adjustCMap ? WriteAsOpenType(stream, font, options) : Write(stream);
}

bool CFontProgramType1C::WriteAsOpenType(Stream& stream, CFont& font, const FontWriteOptions& options) {
  OTF::COTF target;
  // The order matters: nothing is written to the stream until the temporary font has been made and
  // the check for lost bytes has passed.
  return CFontProgramTrueType::CreateTemporaryFont(*this, target, font, options.rebuildCMap) &&
         IsFileWhole(m_set.HasLostBytesOfItsFile()) && target.Write(stream);
}

bool CFontProgramType1C::WriteAsType1(Stream& stream, CFont& font, const FontWriteOptions& options) {
  AdoptEncoding(font);
  PFB::CPFB type1;
  PFM::CPFM metrics;
  if (!GetFont().ConvertToType1(type1, metrics) || !IsFileWhole(m_set.HasLostBytesOfItsFile())) return false;
  // The renaming is applied to the converted font, not to this program, and has to precede the
  // write for the names to reach the file.
  if (options.rebuildCMap) NameGlyphsByUnicode(type1, font);
  if (!type1.Write(stream, PFB::Segments::With)) return false;
  // The font itself is written by now, so a stream without a file name still counts as success and
  // merely gets no metrics file.
  if (!options.adjustCMap || stream.GetFileName().empty()) return true;
  RepairFontBBox(type1);
  return WriteMetricsFile(stream, metrics);
}

void CFontProgramType1C::ConvertToCIDKeyed() {
  // Returning early keeps the CIDs of a font that is CID-keyed already, and makes repeated calls
  // harmless.
  if (IsCIDKeyed()) return;
  m_set.ConvertToCIDKeyed();
  DropCaches();
}

FontMatrix CFontProgramType1C::GetGlyphMatrix(int glyph) const {
  const CDictionary& top = GetFont();
  // GetFontMatrix passes -1, which is no glyph, and so gets the matrix of the first font
  // dictionary where there is one.
  const CDictionary& fontDict = IsGlyph(glyph) || top.m_fdArray.empty() ? top.GetFontDictOf(glyph) : top.m_fdArray[0];
  if (&fontDict == &top || !fontDict.m_hasFontMatrix) return top.m_fontMatrix;
  // A Top DICT without a matrix of its own must not take part in the product. Its default scale of
  // 0.001 on top of a dictionary's 0.001 would shrink the glyphs to 0.000001.
  if (!top.m_hasFontMatrix) return fontDict.m_fontMatrix;
  // Both matrices were given, so they are combined: a top scale of 0.001 and a dictionary scale of
  // 1 give 0.001.
  const CTransformMatrix m = ToTransform(top.m_fontMatrix) * ToTransform(fontDict.m_fontMatrix);
  return {m.a, m.b, m.c, m.d, m.e, m.f};
}

uint32_t CFontProgramType1C::GetFlags() {
  const uint32_t flags = CFontProgramPostScript::GetFlags();
  // The two flags exclude each other, so one is cleared as the other is set. A CID-keyed font has
  // no glyph names or encoding by which it could count as nonsymbolic.
  return IsCIDKeyed() ? (flags & ~FontFlag::kNonsymbolic) | FontFlag::kSymbolic : flags;
}

bool CFontProgramType1C::GetFontBBox(FontBBox& box) {
  box = GetFont().m_fontBBox;
  return true;
}

double CFontProgramType1C::MeasureGlyph(size_t glyph) {
  const double advance = CFF::CType2WidthParser(GetFont()).MeasureAdvance(glyph);
  // The matrix is that of the glyph, since the font dictionaries of a CID-keyed font may differ in
  // scale. An advance of 1200 units at a scale of 0.0005 comes to 600 thousandths of text space.
  return advance * kThousandths * GetGlyphMatrix(static_cast<int>(glyph))[0];
}

std::unique_ptr<CFontProgram::COutline> CFontProgramType1C::BuildOutline(size_t glyph, GlyphHints hints) {
  // Built for the first outline and reused by later ones until DropCaches clears it.
  if (!m_standardGlyphs) m_standardGlyphs.emplace(GetFont());
  return CType2CharstringToOutlineConverter(GetFont(), *m_standardGlyphs, hints).Convert(glyph);
}

bool CFontProgramType1C::HasGlyphOutline(int glyph) {
  // The charstring is examined for drawing rather than for length: a glyph from AddEmptyGlyph has
  // a charstring, which sets its advance, but no outline.
  return IsGlyph(glyph) && !CType2CharstringChecker(GetFont()).DrawsNothing(glyph);
}

std::string_view CFontProgramType1C::GetGlyphName(size_t glyph) const {
  const std::string_view name = m_set.GetString(GetFont().m_charset[glyph]);
  return name.empty() ? PFB::kNotdef : name;
}

GlyphNames CFontProgramType1C::GetGlyphNames() {
  // The charset of a CID-keyed font holds CIDs, not string identifiers, so there are no names to
  // look up. Otherwise the cached list is extended from its current end up to the glyph count.
  if (IsCIDKeyed()) return {};
  while (std::ssize(m_glyphNames) < GetNumGlyphs()) m_glyphNames.push_back(GetGlyphName(m_glyphNames.size()));
  return m_glyphNames;
}

std::span<const char16_t> CFontProgramType1C::GetUnicodes() {
  if (m_unicodes.empty()) {
    for (const std::string_view name : GetGlyphNames()) {
      const int index = CGlyphList::Find(name);
      // The glyph list takes precedence, and the "uni" form is tried for names that it lacks. A
      // glyph that neither explains gets 0.
      m_unicodes.push_back(index == CGlyphList::kNotFound ? ParseUniPrefix(name) : CGlyphList::GetUnicode(index));
    }
    // A CID-keyed font gave no names above, so this makes one zero for each of its glyphs and
    // keeps the result as long as the glyph count.
    m_unicodes.resize(GetNumGlyphs());
  }
  return m_unicodes;
}

std::span<const uint16_t> CFontProgramType1C::GetGlyphCodes() {
  if (m_glyphCodes.empty() && IsCIDKeyed()) m_glyphCodes = GetFont().m_charset;
  return m_glyphCodes;
}

void CFontProgramType1C::FillEncodingTable() {
  m_encoding.resize(kEncodingSize);
  for (size_t code = 0; code < kEncodingSize; ++code) m_encoding[code] = m_set.GetString(GetFont().m_encoding[code]);
  // Code 0 alone gets a name in place of an empty one.
  if (m_encoding.front().empty()) m_encoding.front() = PFB::kNotdef;
}

GlyphNames CFontProgramType1C::GetEncoding() {
  if (IsCIDKeyed()) return {};
  if (m_encoding.empty()) FillEncodingTable();
  return m_encoding;
}

// Where a damaged charset gives two glyphs one CID, readers draw the first of them, and so does the map.
std::vector<uint16_t> CFontProgramType1C::GetCodeToGIDMap(size_t count, std::span<const char16_t>) {
  std::vector<uint16_t> glyphs(count, kNoGlyph);
  for (int glyph = 0; glyph < GetNumGlyphs(); ++glyph) {
    // In a CID-keyed font the code is the CID; otherwise it is the glyph index itself. With a
    // count of 6, the charset 0, 5, 5 maps code 0 to glyph 0 and code 5 to glyph 1, and leaves the
    // rest at kNoGlyph.
    const size_t code = IsCIDKeyed() ? GetFont().m_charset[glyph] : static_cast<size_t>(glyph);
    if (code < count && glyphs[code] == kNoGlyph) glyphs[code] = static_cast<uint16_t>(glyph);
  }
  return glyphs;
}

std::vector<uint16_t> CFontProgramType1C::GetCodeToGIDMapByNames(size_t count, CodeLookup, GlyphNames names) {
  if (names.empty()) return GetCodeToGIDMap(count);
  if (m_glyphsByName.empty()) {
    for (int glyph = 0; glyph < GetNumGlyphs(); ++glyph) {
      const auto index = static_cast<uint16_t>(glyph);
      // emplace does not replace an entry, so the first of several glyphs with one name is found,
      // as in GetCodeToGIDMap.
      m_glyphsByName.emplace(GetGlyphName(index), index);
    }
  }
  std::vector<uint16_t> glyphs(count, kNoGlyph);
  // Codes beyond the end of the names, and names that the font lacks, stay at kNoGlyph.
  for (size_t code = 0; code < std::min(count, names.size()); ++code) {
    if (const auto found = m_glyphsByName.find(names[code]); found != m_glyphsByName.end())
      glyphs[code] = found->second;
  }
  return glyphs;
}

int CFontProgramType1C::GetCodeCount(CodeSpace space) {
  if (space == CodeSpace::Bytes) return kEncodingSize;
  if (!IsCIDKeyed()) return GetNumGlyphs();
  // CIDs may have gaps, so the highest one counts and not the number of glyphs: the charset 0, 3,
  // 120 gives 121. An empty charset is handled apart because it has no maximum.
  return GetFont().m_charset.empty() ? 1 : std::ranges::max(GetFont().m_charset) + 1;
}

int CFontProgramType1C::GetCodeBase() const { return IsCIDKeyed() ? kCIDCodeBase : kByteCodeBase; }

bool CFontProgramType1C::SetFontName(std::u16string_view name) {
  if (name.empty()) return false;
  const std::string encoded = EncodeName(name);
  m_set.SetName(0, encoded);
  const CFF::SID sid = m_set.GetSID(encoded);
  GetFont().m_fullName = GetFont().m_familyName = sid;
  // The font dictionaries carry names of their own, which are changed too so that they agree with
  // the name of the set.
  for (CDictionary& fontDict : GetFont().m_fdArray) fontDict.m_fontName = sid;
  return true;
}

bool CFontProgramType1C::SetGlyphNames(GlyphNames names) {
  if (IsCIDKeyed()) return false;
  std::vector<uint16_t>& charset = GetFont().m_charset;
  // Glyphs beyond the end of a shorter list keep the names they have.
  for (size_t glyph = 0; glyph < std::min(charset.size(), names.size()); ++glyph) {
    charset[glyph] = m_set.GetSID(names[glyph]);
  }
  // The cached names, the Unicode values derived from them and the lookup by name would otherwise
  // still show the old names.
  if (!names.empty()) DropCaches();
  return true;
}

bool CFontProgramType1C::SetEncoding(GlyphNames names) {
  if (IsCIDKeyed()) return false;
  for (size_t code = 0; code < kEncodingSize; ++code) {
    // Codes without a name are reset to string identifier 0, which is .notdef, so nothing of the
    // previous encoding remains.
    GetFont().m_encoding[code] = code < names.size() ? m_set.GetSID(names[code]) : 0;
  }
  // GetEncoding fills the table only when it is empty, so a table from before the change has to be
  // refilled here.
  FillEncodingTable();
  return true;
}

bool CFontProgramType1C::SetWeight(int weight) {
  // Other weights leave the font as it is, and the call still succeeds.
  if (weight == kBoldWeight) GetFont().m_weight = m_set.GetSID(kBoldName);
  return true;
}

CFF::SID CFontProgramType1C::MakeUnusedName() {
  for (int number = 0;; ++number) {
    const std::string name = ZEB::FormatA("notdef.dup%d", number);
    // FindSID comes first because GetSID also accepts a name that is already known. If
    // "notdef.dup0" and "notdef.dup1" exist, the result is "notdef.dup2".
    if (!m_set.FindSID(name)) return m_set.GetSID(name);
  }
}

int CFontProgramType1C::AddNotdefGlyph(int code, std::string_view name) {
  const int glyph = GetNumGlyphs();
  // CID 0 is .notdef, but code 0 of a simple font may show any glyph.
  const int firstCode = IsCIDKeyed() ? 1 : 0;
  const int lastCode = IsCIDKeyed() ? UINT16_MAX : UINT8_MAX;
  // Without glyph 0 there is nothing to copy. A result of 0 means that no glyph was added, as a
  // new glyph cannot have index 0.
  if (glyph == 0 || glyph >= kMaxGlyphCount || code < firstCode || code > lastCode) return 0;

  CDictionary& font = GetFont();
  // The arrays must have grown before the new entries are written below.
  font.SetGlyphCount(glyph + 1);
  font.m_charStrings[glyph] = font.m_charStrings[0];
  if (IsCIDKeyed()) {
    font.m_charset[glyph] = static_cast<uint16_t>(code);
    // The copy stays under the dictionary of the original, because a charstring depends on the
    // local subroutines and the width defaults of its dictionary.
    font.m_fdSelect[glyph] = font.m_fdSelect[0];
    // The CID count has to exceed the highest CID: adding 500 to a font with a count of 400 raises
    // it to 501.
    font.m_cid.count = std::max(font.m_cid.count, code + 1);
  } else {
    font.m_charset[glyph] = name.empty() ? MakeUnusedName() : m_set.GetSID(name);
    // Other fonts over the program may show the glyph that the code names through this encoding.
    constexpr CFF::SID kNotdefSID = 0;
    // A code that shows a glyph already is left alone.
    if (font.m_encoding[code] == kNotdefSID) font.m_encoding[code] = font.m_charset[glyph];
  }
  OnGlyphsAdded();
  return glyph;
}

int CFontProgramType1C::AddCopyOfGlyph(int cid, int glyph) {
  if (glyph <= 0 || glyph >= GetNumGlyphs()) return 0;
  // The charstring is passed by value, so it does not refer into the array that AppendCIDGlyph
  // enlarges.
  return AppendCIDGlyph(cid, glyph, GetFont().m_charStrings[glyph]);
}

int CFontProgramType1C::AddEmptyGlyph(int cid, int glyph) {
  if (glyph < 0 || glyph >= GetNumGlyphs()) return 0;
  const CDictionary& font = GetFont();
  // The builder gets the dictionary that AppendCIDGlyph will select for the new glyph, as a Type 2
  // width is stored relative to the values of its dictionary.
  CFF::CType2Builder empty(font.GetFontDictOf(static_cast<size_t>(glyph)));
  empty.SetWidth(CFF::CType2WidthParser(font).MeasureAdvance(static_cast<size_t>(glyph)));
  std::optional<CFF::CData> charString = empty.Finish();
  return charString ? AppendCIDGlyph(cid, glyph, std::move(*charString)) : 0;
}

int CFontProgramType1C::AppendCIDGlyph(int cid, int glyph, CFF::CData charString) {
  const int added = GetNumGlyphs();
  // CID 0 is refused because it belongs to .notdef.
  if (!IsCIDKeyed() || added >= kMaxGlyphCount || cid <= 0 || cid > UINT16_MAX) return 0;
  CDictionary& font = GetFont();
  font.SetGlyphCount(added + 1);
  font.m_charStrings[added] = std::move(charString);
  font.m_charset[added] = static_cast<uint16_t>(cid);
  font.m_fdSelect[added] = font.m_fdSelect[glyph];
  font.m_cid.count = std::max(font.m_cid.count, cid + 1);
  OnGlyphsAdded();
  return added;
}

bool CFontProgramType1C::CompleteGlyphUsage() {
  if (!HasGlyphUsage()) return false;
  const std::span<uint8_t> usage = GetGlyphUsage();
  CType2SeacChecker checker(GetFont(), usage);
  // Glyph 0 of a CID-keyed font is .notdef and has to survive subsetting even if no text shows it.
  if (IsCIDKeyed() && !usage.empty()) usage[0] = 1;
  if (UsesEveryGlyph()) return true;
  for (int glyph = 0; glyph < GetNumGlyphs(); ++glyph) {
    if (usage[glyph]) {
      // A Type 2 charstring can build an accented glyph from two others. The checker shares the
      // usage flags, so those components can be marked as used before Subset drops the rest.
      checker.ParseGlyph(glyph);
    } else if (GetFont().m_charset[glyph] == 0) {
      usage[glyph] = 1;
    }
  }
  return true;
}

// Glyph indices survive subsetting only as CIDs, and a CID-keyed font is of no use to a simple font.
bool CFontProgramType1C::CanSubset(uint32_t uses) const {
  // A name-keyed font is refused only when it is used by glyph index and also by a simple font;
  // used by index alone, it can be converted by Subset.
  return IsCIDKeyed() || !(uses & FontUse::kByGlyphIndex) || !(uses & (FontUse::kNonSymbolic | FontUse::kSymbolic));
}

bool CFontProgramType1C::Subset(uint32_t uses) {
  if (!HasGlyphUsage() || !CanSubset(uses)) return false;
  // The conversion must precede the removal, as it turns the present indices into CIDs. If glyph 7
  // then moves to index 2, it is still found as CID 7.
  if (uses & FontUse::kByGlyphIndex) ConvertToCIDKeyed();
  // False means that no glyph was dropped, yet the font may have become CID-keyed just above.
  if (std::ranges::count(GetGlyphUsage(), 0) == 0) return false;
  KeepGlyphs(GetFont(), m_glyphUsage);
  OnSubset();
  return true;
}

MergeResult CFontProgramType1C::MergeGlyphs(CFontProgram& other, uint32_t uses) {
  const auto* source = dynamic_cast<const CFontProgramType1C*>(&other);
  if (!source) return MergeResult::Impossible;
  const CFontMergerCFF merger(GetFont(), source->GetFont(), uses);
  // For any other result this font stays unchanged, and the caller learns the reason from the
  // value returned.
  if (merger.GetResult() == MergeResult::Merged) ApplyMerge(merger, *source);
  return merger.GetResult();
}

void CFontProgramType1C::ApplyMerge(const CFontMergerCFF& merger, const CFontProgramType1C& other) {
  merger.Apply(GetFont());
  // This comes before the loop, which runs over the usage flags and has to reach the new glyphs.
  OnGlyphsAdded();
  const std::span<const MergedGlyph> glyphs = merger.GetGlyphMap();
  for (size_t glyph = 0; glyph < m_glyphUsage.size(); ++glyph) {
    const auto [fromOther, source] = glyphs[glyph];
    // Flags are only ever set here, so glyphs that this font used already stay used. If the other
    // program has no usage flags, its glyphs add none.
    if (fromOther && source < other.m_glyphUsage.size() && other.m_glyphUsage[source]) m_glyphUsage[glyph] = 1;
  }
}

void CFontProgramType1C::AddSubrs(CFingerprint& fingerprint, const CFF::CIndex& subrs) {
  // The count marks where one list ends: local subroutines A and B with no global ones must not
  // look like local A and global B.
  fingerprint.Add(static_cast<uint32_t>(subrs.GetCount()));
  for (const CFF::CData& subr : subrs) AddCharString(fingerprint, subr.GetBytes());
}

void CFontProgramType1C::AddDictionary(CFingerprint& fingerprint, const CDictionary& fontDict) {
  // The flag is added even without a matrix, so that a dictionary with an explicit matrix differs
  // from one that relies on the default. Names and weight are not added, so fonts that differ in
  // those alone still match.
  fingerprint.Add(fontDict.m_hasFontMatrix);
  if (fontDict.m_hasFontMatrix) AddScaled(fingerprint, fontDict.m_fontMatrix, kMatrixFactor);
  AddScaled(fingerprint, fontDict.m_fontBBox, kMatrixFactor);
  fingerprint.Add(fontDict.m_charstringType);
  AddScaled(fingerprint, fontDict.m_blueValues, kHintFactor);
  AddScaled(fingerprint, fontDict.m_otherBlues, kHintFactor);
  fingerprint.Add(fontDict.m_stdHW);
  fingerprint.Add(fontDict.m_stdVW);
  AddScaled(fingerprint, fontDict.m_stemSnapH, kHintFactor);
  AddScaled(fingerprint, fontDict.m_stemSnapV, kHintFactor);
  AddSubrs(fingerprint, fontDict.m_localSubrs);
}

void CFontProgramType1C::WriteFingerprint(CFingerprint& fingerprint) {
  fingerprint.Add(IsCIDKeyed());
  AddDictionary(fingerprint, GetFont());
  AddSubrs(fingerprint, m_set.GetGlobalSubrs());
}

void CFontProgramType1C::WriteGlyphFingerprint(CFingerprint& fingerprint, int glyph, GlyphMetrics) {
  if (!IsGlyph(glyph)) return;
  const CDictionary& font = GetFont();
  // The selected index is checked against the array before use. The contents of the dictionary are
  // added rather than its index, so the numbering of the dictionaries does not affect the
  // fingerprint.
  if (IsCIDKeyed() && glyph < std::ssize(font.m_fdSelect) && font.m_fdSelect[glyph] < font.m_fdArray.size()) {
    AddDictionary(fingerprint, font.m_fdArray[font.m_fdSelect[glyph]]);
  }
  AddCharString(fingerprint, font.m_charStrings[glyph].GetBytes());
}

}  // namespace PDF
