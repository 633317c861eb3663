// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/font_entries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/checked_size.h"
#include "converter/converter.h"
#include "converter/fonts/cid_streams.h"
#include "converter/fonts/cmap_text.h"
#include "converter/fonts/code_text.h"
#include "converter/fonts/font_facts.h"
#include "converter/fonts/font_records.h"
#include "fonts/formats/encodings/difference_encoding.h"
#include "fonts/formats/encodings/embedded_cmap_encoding.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/formats/encodings/simple_encoding.h"
#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/cid_font.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_builder.h"
#include "fonts/pdf/font_file.h"
#include "pdf/objects/file.h"
#include "streams/filter.h"

namespace PDF {
namespace {

constexpr std::string_view kFilter = "FlateDecode";

constexpr std::pair<FontFileType, std::string_view> kFontFileKeys[] = {{FontFileType::FontFile, "FontFile"},
                                                                       {FontFileType::FontFile2, "FontFile2"},
                                                                       {FontFileType::FontFile3, "FontFile3"}};

CObjectPtr CreateStream(CConverter& converter, const ZEB::CStreamPtr& data) {
  const CObjectPtr stream = converter.GetOutputFile().CreateIndirectObject(MakeDictionary());
  if (const ZEB::CStreamPtr encoder = stream.GetEncodeFilter(kFilter); ZEB::IsUsable(encoder)) {
    encoder->CopyFrom(data);
    ZEB::FinishEncoding(encoder);
  }
  return stream;
}

CObjectPtr CreateCMapStream(CConverter& converter, const CCMapInfo& info) {
  return converter.GetOutputFile().CreateIndirectObject(MakeDictionary({
      {"Type", MakeName("CMap")},
      {"CMapName", MakeName(info.name)},
      {"CIDSystemInfo", MakeCIDSystemInfo(info.registry, info.ordering, info.supplement)},
      {"WMode", info.writingMode == TWritingMode::Vertical ? MakeInteger(1) : CObjectPtr()},
      // ISO 32000-1, Table 120: some readers take the CMap that this one uses from the dictionary alone.
      {"UseCMap", info.useCMap.empty() ? CObjectPtr() : MakeName(info.useCMap)},
  }));
}

CObjectPtr CreateEmbeddedCMap(CConverter& converter, const CEmbeddedCMapEncoding& cmap, CFont& font) {
  // ISO 19005-2, 6.2.11.3.1: the CMap and the CIDFont name the same character collection.
  CCMapInfo info = cmap.GetInfo();
  const CObjectPtr collection = font["DescendantFonts"][0]["CIDSystemInfo"];
  for (auto [key, text] : {std::pair("Registry", &info.registry), std::pair("Ordering", &info.ordering)}) {
    if (collection[key].IsString()) *text = CTextString(collection[key].GetStringValue()).GetMultiByte();
  }
  if (collection["Supplement"].IsInteger()) info.supplement = collection["Supplement"].GetIntegerValue();
  // ISO 19005-2, 6.2.11.3.3: a CMap uses no other than a predefined one. One that names a CMap nobody knows was read
  // without it, and is written so.
  if (!cmap.GetPredefinedParent()) info.useCMap.clear();

  const CObjectPtr stream = CreateCMapStream(converter, info);
  stream.Encode(ZEB::AsBytes(MakeCMapText(info, cmap.GetRanges(), stream.GetObjNumber())), kFilter);
  return stream;
}

CObjectPtr CreateDifferences(CConverter& converter, const CDifferenceEncoding& encoding, CFont& font) {
  const CEncoding* base = encoding.GetBaseEncoding();
  CDifferences entries;
  for (int code = 0; code <= UINT8_MAX; ++code) {
    const std::string_view name = encoding.GetGlyphName(static_cast<uint8_t>(code));
    if (name.empty() || (base && base->GetGlyphName(static_cast<uint8_t>(code)) == name)) continue;
    // The names of a Type 3 font are also keys of its CharProcs, and are repaired like those.
    entries.Add(code, IsType3(font) ? converter.MakeValidName(name) : std::string(name));
  }

  const CObjectPtr& differences = entries.GetArray();
  // A base that no name gives, such as the program's own encoding, is the one that an absent BaseEncoding implies.
  const bool namesBase = base && CEncoding::IsSimpleFontEncodingName(base->GetName());
  const CObjectPtr baseName = namesBase ? MakeName(base->GetName()) : CObjectPtr();
  if (baseName && differences.GetSize() == 0) return baseName;
  return converter.GetOutputFile().CreateIndirectObject(MakeDictionary({
      {"Type", MakeName("Encoding")},
      {"BaseEncoding", baseName},
      {"Differences", differences.GetSize() != 0 ? differences : CObjectPtr()},
  }));
}

}  // namespace

CObjectPtr CreateEncoding(CConverter& converter, const CEncoding& encoding, CFont& font) {
  if (const auto* differences = dynamic_cast<const CDifferenceEncoding*>(&encoding)) {
    return CreateDifferences(converter, *differences, font);
  }
  if (const auto* cmap = dynamic_cast<const CEmbeddedCMapEncoding*>(&encoding)) {
    return CreateEmbeddedCMap(converter, *cmap, font);
  }
  return MakeName(encoding.GetName());
}

bool LacksCMap(const CFont& font, const CObjectPtr& encoding) {
  return font.IsComposite() && !encoding.IsName() && !encoding.IsStream();
}

CObjectPtr CreateIdentityCMap(CConverter& converter, std::string_view name, size_t codeCount) {
  CCMapInfo info;
  info.name = info.ordering = name;
  info.registry = kAdobeRegistry;
  const CObjectPtr stream = CreateCMapStream(converter, info);
  stream.Encode(ZEB::AsBytes(MakeIdentityCMapText(name, codeCount)), kFilter);
  return stream;
}

std::string MakeType0FontName(std::string_view cidFontName, const CObjectPtr& encoding) {
  std::string name(cidFontName);
  name += '-';
  name += encoding.IsName() ? encoding.GetName() : encoding["CMapName"].GetName("CMAP");
  return name;
}

CObjectPtr MakeCIDSystemInfo(std::string_view registry, std::string_view ordering, int supplement) {
  return MakeDictionary({{"Registry", MakeString(registry)},
                         {"Ordering", MakeString(ordering)},
                         {"Supplement", MakeInteger(supplement)}});
}

CObjectPtr CreateToUnicode(CConverter& converter, CFont& font) {
  const CToUnicode* map = GetOutputToUnicode(font);
  if (!map || !map->WriteCMap({}, font.GetNameW())) return {};

  CCMapWriteOptions options;
  options.skipPrivateUse = converter.GetCompliance().level != ConformanceLevel::U;
  options.skipTextless = NeedsUnicode(converter);
  options.keepEmptyTexts = true;
  if (const CFontRef* record = font.GetFontRef()) {
    options.keyCount = record->codeCount;
    options.usedKeys = record->usedCodes;
  }
  const CObjectPtr stream = converter.GetOutputFile().CreateIndirectObject(MakeDictionary());
  const ZEB::CStreamPtr encoder = stream.GetEncodeFilter(kFilter);
  return encoder && map->WriteCMap(encoder, font.GetNameW(), options) && ZEB::FinishEncoding(encoder) ? stream
                                                                                                      : CObjectPtr();
}

bool CanKeepToUnicode(const CConverter& converter, const CFont& font) {
  return !font.HasFontFlag(FontFlagToUnicodeDefect) &&
         !(font.HasFontFlag(FontFlagUnicodeMissing) && NeedsUnicode(converter));
}

namespace {

// A symbolic TrueType font without program is written without its Encoding (ISO 19005-1, 6.3.7, and -2, 6.2.11.6),
// unless the font pass gave it one of its own. Readers took the text of the codes that the Encoding names by those
// names (ISO 32000-1, 9.10.2), and without it take each code as the built-in encoding of the standard font of its
// name reads it, or as WinAnsiEncoding does. Whether a used code has a name whose text they would lose so.
bool LosesTextOfEncodingWithoutProgram(CFont& font, const CFontRef* record) {
  if (!font.IsSubtype("TrueType") || !IsTreatedAsSymbolic(font) || (record && record->encoding)) return false;
  const CObjectPtr entry = font["Encoding"];
  if ((!entry.IsName() && !entry.IsDictionary()) || CEncoding::IsReadAsNone(entry)) return false;
  const std::span<const uint8_t> used = record ? std::span<const uint8_t>(record->usedCodes) : font.GetUsedFlags();
  for (size_t code = 0; code < used.size() && code <= UINT8_MAX; ++code) {
    if (!used[code] || (record && std::cmp_not_equal(record->GetRemap(code), code))) continue;
    const std::u16string named = GetGlyphNameText(font, code);
    if (IsUsableUnicode(named, code) && named != GetTextReadWithoutProgram(font, code)) return true;
  }
  return false;
}

// Readers find the text of a symbolic simple font in its encoding's glyph names, and that of a standard symbolic
// font (ZapfDingbats, Symbol) in its name, whose built-in encoding its codes have whatever its flags say. A TrueType
// program takes the encoding away, and an installed program written under its own name (D050000L for ZapfDingbats)
// takes the name.
bool LosesTextMeaning(CFont& font, const CFontRef* record, const CFontProgram* program) {
  if (font.IsComposite()) return false;
  if (!program) return !GetEmbeddedProgram(font) && LosesTextOfEncodingWithoutProgram(font, record);
  const CStandardFont* standard = FindStandardFontOf(font);
  if (!IsTreatedAsSymbolic(font) && !(standard && standard->HasSymbolicEncoding())) return false;
  CFontProgram* installed = record && record->descRef ? record->descRef->newProgram.get() : nullptr;
  const bool renamed =
      installed && WithoutSubsetTag<char16_t>(installed->GetFontName()) != WithoutSubsetTag<char16_t>(font.GetNameW());
  return program->GetFormat() == FontFormat::TrueType || renamed;
}

// Whether the encoding leaves the code to the font's program. A code with a glyph name does not get the guess that
// the program gives it, which readers do not make from a name of the font's own ("g0024").
bool IsUnnamedCode(CFont& font, size_t code) {
  const CEncoding* encoding = font.GetEncoding();
  const std::string_view name = encoding ? encoding->GetGlyphName(static_cast<uint8_t>(code)) : "";
  return name.empty() || name == CGlyphList::kNotdef;
}

// The names that the font loses also tell the text of codes that its encoding leaves without: by Adobe's glyph naming
// ("uni0416", "f_f_i"), or as listed names beside names of the font's own, which readers take all the same; readers
// take the codes without a name by the program, and those that the program gives no letter either for the letters of
// their codes, also where a ToUnicode map leaves them out. A name of the font's own ("g5") gives no text: the map
// leaves its code out, which readers then take for its letter, as they do without a map, once the name is lost.
// Whether it gave any code a text.
bool KeepTextOfGlyphNames(CFont& font) {
  const CFontRef* record = font.GetFontRef();
  const std::span<const uint8_t> used = record ? std::span<const uint8_t>(record->usedCodes) : font.GetUsedFlags();
  const IToUnicode* map = GetOutputUnicodeMap(font);
  std::vector<std::pair<uint16_t, std::u16string>> named;
  for (size_t code = 0; code < used.size() && code <= UINT8_MAX; ++code) {
    if (!used[code] || (record && std::cmp_not_equal(record->GetRemap(code), code))) continue;
    const std::u16string encoded = GetCodeText(map, code);
    if (!IsMissingUnicode(encoded, code) && !ReadsLigatureOfName(map, code, encoded)) continue;
    std::u16string text = GetGlyphNameText(font, code);
    if (text.empty() && IsUnnamedCode(font, code)) {
      text = GetCodeText(font.GetUnicodeMap(), code);
      if (IsMissingUnicode(text, code)) continue;
    }
    if (text.empty()) continue;
    named.emplace_back(static_cast<uint16_t>(code), std::move(text));
  }
  for (const auto& [code, text] : named) GetOutputToUnicode(font)->SetUnicodeString(code, text);
  return !named.empty();
}

// Readers know the names of the glyph list by themselves, but those of ZapfDingbats ("a10") only by the font's name.
bool IsReadWithoutFontName(std::string_view name, std::u16string_view text) {
  static const CZapfDingbatsEncoding dingbats;
  static const CStandardEncoding standard;
  const auto holds = [name](const CEncoding& encoding) {
    return std::ranges::find(encoding.GetGlyphNames(), name) != encoding.GetGlyphNames().end();
  };
  return (!holds(dingbats) || holds(standard)) && CGlyphList::GetTextOfName(name) == text;
}

// Readers take a code that a ToUnicode map leaves out by the font's encoding, which the font loses, so that a map
// copied as it stands turns the text of those codes into that of the codes. A program other than TrueType keeps the
// glyph names of an Encoding entry, and an installed standard font those of its built-in encoding, which still tell
// readers the text of the names that they know without the font's name ("alpha" of Symbol). Whether the map of the
// input leaves a shown code with a text of the encoding to it that readers would then lose.
bool LeavesTextToTheEncoding(CFont& font, const CFontProgram* program) {
  const auto* own = dynamic_cast<const CToUnicode*>(font.GetToUnicode());
  if (!own) return false;
  const CFontRef* record = font.GetFontRef();
  const std::span<const uint8_t> used = record ? std::span<const uint8_t>(record->usedCodes) : font.GetUsedFlags();
  const CEncoding* encoding = GetOutputEncoding(font);
  const bool namesEncoding = font.Has("Encoding") || (record && record->encoding) || FindStandardFontOf(font);
  const bool keepsNames = encoding && namesEncoding && program && program->GetFormat() != FontFormat::TrueType;
  std::array<char16_t, IToUnicode::kMaxTextLength> text;
  for (size_t code = 0; code < used.size() && code <= UINT8_MAX; ++code) {
    if (!used[code] || (record && std::cmp_not_equal(record->GetRemap(code), code))) continue;
    if (own->GetOwnUnicode(static_cast<uint16_t>(code), text) != 0) continue;
    const std::u16string encoded = GetCodeText(GetOutputUnicodeMap(font), code);
    if (!IsUsableUnicode(encoded, code)) continue;
    if (!keepsNames || !IsReadWithoutFontName(encoding->GetGlyphName(static_cast<uint8_t>(code)), encoded)) return true;
  }
  return false;
}

}  // namespace

void KeepTextOfLostNames(const CConverter& converter, CFont& font, const CFontProgram* program) {
  if (!font.Has("ToUnicode") ||
      (font.HasFontFlag(FontFlagNeedsToUnicode | FontFlagUnicodeMissing) && NeedsUnicode(converter))) {
    return;
  }
  if (!LosesTextMeaning(font, font.GetFontRef(), program)) return;
  const bool leavesTextToTheEncoding = LeavesTextToTheEncoding(font, program);
  if (KeepTextOfGlyphNames(font) || leavesTextToTheEncoding) font.SetFontFlag(FontFlagToUnicodeDefect);
}

void AddToUnicodeIfUseful(CConverter& converter, const CObjectPtr& target, CFont& font, const CFontProgram* program) {
  if (!font.HasFontFlag(FontFlagNeedsToUnicode | FontFlagUnicodeMissing) || !NeedsUnicode(converter)) {
    const CFontRef* record = font.GetFontRef();
    const bool losesTextMeaning = LosesTextMeaning(font, record, program);
    if (losesTextMeaning) KeepTextOfGlyphNames(font);
    const IToUnicode* map = GetOutputUnicodeMap(font);
    if (!dynamic_cast<const CToUnicode*>(map) && !losesTextMeaning) return;
    if (record ? !HasUnicodeMappings(map, record->usedCodes, record->codeCount)
               : !HasUnicodeMappings(map, font.GetUsedFlags(), font.GetCodeCount())) {
      return;
    }
  }
  if (const CObjectPtr map = CreateToUnicode(converter, font)) target.AddEntry("ToUnicode", map);
}

void EmbedProgram(const CObjectPtr& descriptor, const CObjectPtr& stream, const CFontDescRef& shared, bool composite) {
  if (shared.uses != 0) shared.program->PrepareForEmbedding(shared.uses);
  EmbedProgram(descriptor, stream, *shared.program, composite);
}

void EmbedProgram(const CObjectPtr& descriptor, const CObjectPtr& stream, CFontProgram& program, bool composite) {
  if (!CFontFile::Create(stream, program, composite ? TFontFileUse::CIDFont : TFontFileUse::SimpleFont, kFilter)) {
    StopAtCorruptFont();
  }
  for (const auto& [type, key] : kFontFileKeys) {
    if (type == program.GetFontFileType()) {
      descriptor.AddEntry(key, stream);
    } else {
      descriptor.DeleteEntry(key);
    }
  }
}

size_t CountMappedCIDs(const CFontRef& record, TMapExtent extent) {
  size_t count = record.codeCount;
  while (extent == TMapExtent::ThroughLastUsed && count > 0 && !record.IsUsed(count - 1)) --count;
  return count;
}

size_t CountSharedCIDs(std::span<CFont* const> fonts, TMapExtent extent) {
  size_t count = 0;
  for (const CFont* font : fonts) count = std::max(count, CountMappedCIDs(*font->GetFontRef(), extent));
  return count;
}

namespace {

bool IsIdentityMap(const CFontRef& record, size_t count) {
  for (size_t cid = 0; cid < count; ++cid) {
    if (record.GetGlyph(cid) != cid) return false;
  }
  return true;
}

}  // namespace

CObjectPtr CreateCIDSet(CConverter& converter, const CFontDescRef& shared, std::span<CFont* const> fonts,
                        TMapExtent extent) {
  const int glyphCount = shared.program->GetNumGlyphs();
  const bool isMapped = shared.program->GetFormat() == FontFormat::TrueType;
  // CID 0 at least, where no font shows a CID: every program holds its glyph .notdef, and a map that covers no CID is
  // the identity.
  std::vector<uint8_t> isInSet(1);
  for (const CFont* font : fonts) {
    const CFontRef& record = *font->GetFontRef();
    const size_t count = isMapped ? CountMappedCIDs(record, extent) : record.codeCount;
    // A CIDToGIDMap stream gives each CID it covers a glyph of the program, glyph 0 where the record has none.
    const bool isStored = isMapped && !IsIdentityMap(record, count);
    isInSet.resize(std::max(isInSet.size(), count));
    for (size_t cid = 0; cid < count; ++cid) {
      // Without a stored map, glyph 0 is .notdef, the glyph of CID 0 alone: another CID that leads there, as those
      // between the program's last CID and one added after it do, is none that the program holds.
      const uint16_t glyph = record.GetGlyph(cid);
      isInSet[cid] |= isStored || (glyph < glyphCount && (glyph != 0 || cid == 0));
    }
  }
  return CreateStream(converter, ZEB::MakeObject<CCIDSetStream>(isInSet));
}

CObjectPtr CreateCharSet(CFontProgram& program) {
  const GlyphNames names = program.GetGlyphNames();
  std::string text;
  for (const std::string_view name : names) {
    if (!name.empty() && name != CGlyphList::kNotdef) text += WriteName(name);
  }
  return names.empty() ? CObjectPtr() : MakeString(text);
}

CObjectPtr CreateCIDToGIDMap(CConverter& converter, const CFontRef& record, size_t count) {
  if (IsIdentityMap(record, count)) return MakeName("Identity");
  std::vector<uint16_t> glyphs(count);
  for (size_t cid = 0; cid < count; ++cid) {
    const uint16_t glyph = record.GetGlyph(cid);
    glyphs[cid] = glyph < record.GetProgram()->GetNumGlyphs() ? glyph : kNoGlyph;
  }
  return CreateCIDToGIDMap(converter, glyphs);
}

CObjectPtr CreateCIDToGIDMap(CConverter& converter, std::span<const uint16_t> glyphs) {
  return CreateStream(converter, ZEB::MakeObject<CCIDToGIDStream>(glyphs));
}

void SetSimpleWidths(const CObjectPtr& target, const CFontRef& record) {
  CFontProgram& program = *record.GetProgram();
  const auto hasGlyph = [&record](int code) { return record.GetGlyph(code) != kNoGlyph; };
  int first = 0;
  while (first < UINT8_MAX && !hasGlyph(first)) ++first;
  int last = UINT8_MAX;
  while (last > first && !hasGlyph(last)) --last;

  // A used code without a glyph shows .notdef, and takes its width; outside the range MissingWidth gives it.
  SetWidths(target, first, last, [&](int code) {
    const uint16_t glyph = record.GetGlyph(code);
    const bool isUsed = !record.usedCodes.empty() && record.IsUsed(code);
    const bool isKnown = glyph < program.GetNumGlyphs() || (glyph == kNoGlyph && isUsed);
    return isKnown ? GetRoundedWidth(program, glyph) : 0;
  });
}

bool IsWholeDefaultVerticalMetrics(const CObjectPtr& defaults) {
  if (!defaults.IsArray() || defaults.GetSize() < 2) return false;
  return std::ranges::all_of(defaults.Elements(), [](const CObjectPtr& element) { return element.IsNumber(); });
}

CObjectPtr CompleteDefaultVerticalMetrics(const CObjectPtr& defaults) {
  const CVerticalMetrics metrics = ReadDefaultVerticalMetrics(defaults);
  const double values[] = {metrics.vy, metrics.w1y};
  return MakeRealArray(values);
}

CObjectPtr MakeVerticalMetrics(CFont& font, size_t count,
                               const std::function<std::optional<int>(size_t cid)>& widthOf) {
  constexpr double kTolerance = 1;
  const CVerticalMetrics defaults = ReadDefaultVerticalMetrics(font["DescendantFonts"][0]["DW2"]);
  const double defaultOrigin = defaults.vy;
  const double defaultAdvance = defaults.w1y;
  const auto rounded = [](double value) { return MakeInteger(ZEB::SaturatingCast<int32_t>(std::round(value))); };

  const CObjectPtr entries = MakeArray();
  for (size_t cid = 0; cid < count; ++cid) {
    const std::optional<int> width = widthOf(cid);
    const auto metrics = width ? font.GetVerticalMetrics(static_cast<uint16_t>(cid)) : std::nullopt;
    if (!metrics) continue;
    if (std::abs(metrics->vx - *width / 2) > kTolerance || std::abs(metrics->vy - defaultOrigin) > kTolerance ||
        std::abs(metrics->w1y - defaultAdvance) > kTolerance) {
      entries.Add(MakeInteger(static_cast<int64_t>(cid)));
      entries.Add(MakeArray({rounded(metrics->w1y), rounded(metrics->vx), rounded(metrics->vy)}));
    }
  }
  return entries;
}

}  // namespace PDF
