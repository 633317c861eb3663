// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/rebuilt_fonts.h"

#include <algorithm>
#include <string>

#include "base/checked_size.h"
#include "converter/converter.h"
#include "converter/fonts/cid_metrics_limits.h"
#include "converter/fonts/cmap_text.h"
#include "converter/fonts/code_text.h"
#include "converter/fonts/font_converter.h"
#include "converter/fonts/font_entries.h"
#include "converter/fonts/font_facts.h"
#include "fonts/formats/encodings/cmap_syntax.h"
#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_builder.h"
#include "fonts/pdf/font_descriptor.h"
#include "fonts/programs/type1c_program.h"
#include "pdf/objects/file.h"

namespace PDF {
namespace {

// Builds the font dictionaries of the output from a finished font record: the two functions at the
// end either rebuild a font in its own kind or turn it into a composite one over an identity CMap.
// With a program, both go through a builder that makes the descriptor, cuts the program down, and
// then writes names, widths and glyph maps from what is left. The descriptor is kept in the
// descriptor record and the outcome of subsetting in the converter's copy state, so fonts that
// share either reuse them. The descriptor comes first, because subsetting changes the font name
// and may change the glyph of each code.
CObjectPtr MakeType0Font(const CObjectPtr& name, const CObjectPtr& descendant, const CObjectPtr& cmap) {
  return MakeDictionary({{"Type", MakeName("Font")},
                         {"Subtype", MakeName("Type0")},
                         {"BaseFont", name},
                         {"DescendantFonts", MakeArray({descendant})},
                         {"Encoding", cmap}});
}

// Serves one record for one call of CreateFont. It holds references, so the converter and the
// record must outlive it, and its results also land in the shared descriptor record, where the
// next font with that descriptor finds them.
class CFontBuilder {
 public:
  // The record must have a descriptor record with a program, since both are dereferenced here. The
  // program is bound once, so a program must be replaced before the builder is made.
  CFontBuilder(CConverter& converter, CFontRef& record)
      : m_converter(converter),
        m_record(record),
        m_font(record.font),
        m_shared(*record.descRef),
        m_program(*m_shared.program) {}

  // The encoding is a value of the output, and may be empty.
  CObjectPtr CreateFont(const CObjectPtr& encoding);

 private:
  bool IsTrueType() const { return m_program.GetFormat() == FontFormat::TrueType; }
  // Judged by the tag in the final name: "ABCDEF+Arial" is longer than "Arial", so it is a subset.
  // This also holds for a tag that came with the input on a program that was not cut here. The
  // answer means something only once CreateFont has set m_name.
  bool IsSubset() const { return WithoutSubsetTag<char>(m_name).size() != m_name.size(); }

  CObjectPtr CreateFontDescriptor();
  std::u16string ChooseName();
  bool Subset();
  CObjectPtr DescribeProgram(std::u16string_view name);

  CObjectPtr CreateSimpleFont(const CObjectPtr& encoding);
  CObjectPtr CreateCIDFont(const CObjectPtr& cmap);
  bool NeedsMetrics(size_t cid) const;
  void AddWidths(const CObjectPtr& cidFont);
  void AddVerticalMetrics(const CObjectPtr& cidFont);
  TMapExtent GetMapExtent() const;

  CConverter& m_converter;
  CFontRef& m_record;
  CFont& m_font;
  CFontDescRef& m_shared;
  CFontProgram& m_program;
  // Empty until CreateFont reads it back from the output descriptor, so that BaseFont and FontName
  // agree even where another font of the descriptor chose the name.
  std::string m_name;
};

CObjectPtr CFontBuilder::CreateFont(const CObjectPtr& encoding) {
  // The first font of a descriptor creates it and the later ones take it over, with the name,
  // flags and program chosen then.
  if (!m_shared.outputDescriptor) m_shared.outputDescriptor = CreateFontDescriptor();
  m_name = m_shared.outputDescriptor["FontName"].GetName();
  if (!m_record.IsWrittenAsComposite()) return CreateSimpleFont(encoding);

  // The Type0 name is derived from the descendant's name and the encoding, and so has to be made
  // valid once more; m_name already is.
  return MakeType0Font(MakeName(m_converter.MakeValidName(MakeType0FontName(m_name, encoding))),
                       CreateCIDFont(encoding), encoding);
}

CObjectPtr CFontBuilder::CreateFontDescriptor() {
  std::u16string name = ChooseName();
  if (Subset()) {
    // A tag from the input is removed before the new one is put in front, or the name would carry
    // two: with the new tag "GHIJKL", "ABCDEF+Arial" becomes "GHIJKL+Arial". Without subsetting
    // the name stays as it was, old tag included.
    name = m_program.GetSubsetTag() + u'+' + std::u16string(WithoutSubsetTag<char16_t>(name));
  }

  // The program's stream gets its object before the descriptor does, but is filled last, by
  // EmbedProgram, when the program has its final form.
  const CObjectPtr stream = m_converter.GetOutputFile().CreateIndirectObject(MakeDictionary());
  const CObjectPtr descriptor = m_converter.GetOutputFile().CreateIndirectObject(DescribeProgram(name));
  // Tests the local name, since m_name is not set yet. The sets list what the subset holds, so
  // they are made after Subset has run.
  if (HasSubsetTag(name) && m_converter.IsPDFA1()) {
    if (m_shared.writeCIDSet && m_program.GetFormat() != FontFormat::Type1) {
      descriptor.AddEntry("CIDSet", CreateCIDSet(m_converter, m_shared, m_shared.fonts, TMapExtent::ThroughLastUsed));
    }
    // CreateCharSet may give nothing, in which case the descriptor gets no CharSet.
    if (const CObjectPtr charSet = m_shared.writeCharSet ? CreateCharSet(m_program) : CObjectPtr()) {
      descriptor.AddEntry("CharSet", charSet);
    }
  }
  EmbedProgram(descriptor, stream, m_shared, m_record.IsWrittenAsComposite());
  return descriptor;
}

// A replaced program brings its own name, as the font's name would describe the old one. The
// font's name is still used where the program has none, and may itself be empty.
std::u16string CFontBuilder::ChooseName() {
  const std::u16string own = m_font.GetNameW();
  if (!m_shared.newProgram && !own.empty()) return own;
  const std::u16string name = m_program.GetFontName();
  return name.empty() ? own : name;
}

// Fonts with different descriptors may share a program, which is cut down once for all of them.
bool CFontBuilder::Subset() {
  CFontConverter& fonts = m_converter.GetFonts();
  // The entry starts as false and is overwritten below. A second descriptor with the same program
  // gets the stored answer, so it adds a tag exactly where the first one did.
  const auto [result, isFirst] = fonts.GetCopyState().subsetPrograms.try_emplace(&m_program);
  if (!isFirst) return result->second;

  fonts.DetachProgram(m_font, m_program);
  // If the usage cannot be completed, the program is neither cut nor stripped of subroutines, and
  // it does not count as a subset even where it is keyed by codes.
  const bool isUsageComplete = m_program.CompleteGlyphUsage();
  const bool isCut = isUsageComplete && m_program.Subset(m_shared.uses);
  // A program keyed by the codes of its font is a subset of its face (ISO 32000-1, 9.6.4), also where no glyph is left
  // for its subsetting to drop; not one that keeps every code of a font embedded whole, such as a form's font, which
  // keeps the widths of all its CIDs too.
  const bool isKeyedSubset = m_shared.isCutFromFace &&
                             !std::ranges::any_of(m_shared.fonts, [](CFont* font) { return font->IsFullyEmbedded(); });
  result->second = isCut || (isUsageComplete && isKeyedSubset);
  // Nothing will be merged into the program any more, which would need the subroutines as they were. One that keeps
  // every glyph may still have lost most of them where it was keyed by the codes of its font.
  auto* cff = dynamic_cast<CFontProgramType1C*>(&m_program);
  if (cff && isUsageComplete) cff->GetCFF().DropUnusedSubrs();
  // Past this point the glyphs of a program other than TrueType have been cut, so the maps made
  // before no longer fit. All records of the program are mapped anew here, those of other
  // descriptors too, because their own call returns early above. TrueType fonts go on using the
  // map they have.
  if (!isCut || IsTrueType()) return result->second;
  for (CFontRef* user : fonts.GetRecordsOfProgram(m_program)) {
    user->SetCodeToGlyph(user->IsWrittenAsComposite()
                             ? m_program.GetCodeToGIDMapByNames(user->codeCount, CodeLookup::ByName, {})
                             : user->MapCodesByName(m_program));
  }
  return true;
}

CObjectPtr CFontBuilder::DescribeProgram(std::u16string_view name) {
  // Of the input's flags ForceBold alone is carried over. The others come from the program, and
  // the symbolic state from the decision made for the record.
  const uint32_t forceBold = CFontDescriptor::GetFlags(m_font.GetFontDescriptor()) & FontFlag::kForceBold;
  const CObjectPtr descriptor = MakeFontDescriptor(m_program, name);
  descriptor.AddEntry("FontName", m_converter.MakeValidName(descriptor["FontName"]));
  descriptor.AddEntry("Flags", MakeFlagsEntry(WithSymbolicState(m_program.GetFlags() | forceBold, m_record.symbolic)));
  descriptor.AddEntry("StemH", MakeReal(m_program.GetStemH()));
  // The width of glyph 0 stands in for codes outside the Widths array. Composite fonts have DW for
  // this, and zero is the default of the entry, so neither case writes it.
  const int missingWidth = m_record.IsWrittenAsComposite() ? 0 : GetRoundedWidth(m_program, 0);
  if (missingWidth != 0) descriptor.AddEntry("MissingWidth", MakeInteger(missingWidth));
  return descriptor;
}

CObjectPtr CFontBuilder::CreateSimpleFont(const CObjectPtr& encoding) {
  // ISO 19005-2, 6.2.11.6: a TrueType font whose descriptor says symbolic has no Encoding. The descriptor may be
  // shared with a font of another decision.
  const auto flags = static_cast<uint32_t>(m_shared.outputDescriptor["Flags"].GetIntegerValue());
  const bool isSymbolicTrueType = IsTrueType() && (flags & FontFlag::kSymbolic) != 0;
  const CObjectPtr font = MakeDictionary({{"Type", MakeName("Font")},
                                          {"Subtype", MakeName(IsTrueType() ? "TrueType" : "Type1")},
                                          {"BaseFont", MakeName(m_name)},
                                          {"FontDescriptor", m_shared.outputDescriptor},
                                          {"Encoding", isSymbolicTrueType ? CObjectPtr() : encoding}});
  // Runs after the descriptor was made, so the widths belong to the program as it was cut.
  SetSimpleWidths(font, m_record);
  return font;
}

CObjectPtr CFontBuilder::CreateCIDFont(const CObjectPtr& cmap) {
  CFile& file = m_converter.GetOutputFile();
  // A CMap given by name has no dictionary to take the collection from; then the ordering of the
  // output encoding supplies it.
  CObjectPtr collection = cmap["CIDSystemInfo"];
  if (!collection.IsDictionary()) {
    collection =
        file.CreateIndirectObject(MakeCIDSystemInfo(kAdobeRegistry, GetOutputEncoding(m_font)->GetOrdering(), 0));
  }
  const CObjectPtr cidFont = MakeDictionary({{"Type", MakeName("Font")},
                                             {"Subtype", MakeName(IsTrueType() ? "CIDFontType2" : "CIDFontType0")},
                                             {"BaseFont", MakeName(m_name)},
                                             {"CIDSystemInfo", collection},
                                             {"FontDescriptor", m_shared.outputDescriptor}});
  AddWidths(cidFont);
  if (GetOutputEncoding(m_font)->IsVertical()) AddVerticalMetrics(cidFont);
  // Has to follow both kinds of metrics, since it works on the entries already in the dictionary.
  if (m_converter.IsPDFA1()) FitCIDMetricsToLimits(cidFont);
  if (IsTrueType()) {
    // The CIDSet that the fonts of the descriptor share holds for each of them (ISO 19005-1, 6.3.5) only where the map
    // of each reaches as far as the set does.
    size_t count = CountMappedCIDs(m_record, GetMapExtent());
    // For example, if this record's map would cover 41 CIDs and the shared set reaches 91, the map
    // is written for 91.
    if (m_shared.outputDescriptor.Has("CIDSet"))
      count = std::max(count, CountSharedCIDs(m_shared.fonts, TMapExtent::ThroughLastUsed));
    cidFont.AddEntry("CIDToGIDMap", CreateCIDToGIDMap(m_converter, m_record, count));
  }
  return file.CreateIndirectObject(cidFont);
}

// A subset describes only the CIDs that the content shows, and CID 0.
bool CFontBuilder::NeedsMetrics(size_t cid) const { return cid == 0 || m_record.IsUsed(cid) || !IsSubset(); }

void CFontBuilder::AddWidths(const CObjectPtr& cidFont) {
  // Glyph 0 gives the default, and a CID that needs no metrics reports that same value. With a
  // default of 1000, an unused CID of a subset yields 1000 and a used one with a glyph of 600
  // yields 600, so just the second differs from DW.
  const int defaultWidth = GetRoundedWidth(m_program, 0);
  const CObjectPtr widths = MakeCIDWidths(m_record.codeCount, defaultWidth, [&](size_t cid) {
    return NeedsMetrics(cid) ? GetRoundedWidth(m_program, m_record.GetGlyph(cid)) : defaultWidth;
  });
  cidFont.AddEntry("DW", MakeInteger(defaultWidth));
  if (widths.GetSize() != 0) cidFont.AddEntry("W", widths);
}

// Those of the input, where they are not what the defaults and the new widths give.
void CFontBuilder::AddVerticalMetrics(const CObjectPtr& cidFont) {
  // No value, unlike a width of 0, tells that the CID is not described at all.
  const CObjectPtr entries = MakeVerticalMetrics(m_font, m_record.codeCount, [&](size_t cid) -> std::optional<int> {
    if (!NeedsMetrics(cid)) return std::nullopt;
    return GetRoundedWidth(m_program, m_record.GetGlyph(cid));
  });
  // Without a DW2 array in the input none is written, and the defaults of the standard apply.
  if (const CObjectPtr defaults = m_font["DescendantFonts"][0]["DW2"]; defaults.IsArray()) {
    cidFont.AddEntry("DW2", !IsWholeDefaultVerticalMetrics(defaults)
                                ? CompleteDefaultVerticalMetrics(defaults)
                                : m_converter.TraverseUnderKey(defaults, RoleNumberArray));
  }
  if (entries.GetSize() != 0) cidFont.AddEntry("W2", entries);
}

// The map reaches as far as the metrics have to: a font that is not a subset describes all its
// CIDs, so its map must not end at the last used one.
TMapExtent CFontBuilder::GetMapExtent() const { return IsSubset() ? TMapExtent::ThroughLastUsed : TMapExtent::AllCIDs; }

// Gives nothing for a symbolic simple TrueType font, a value built from the output encoding where
// the input's cannot stand, and otherwise a copy of the input's entry. The record must have a
// program if it is a symbolic simple font.
CObjectPtr MakeEncodingValue(CConverter& converter, const CObjectPtr& source, const CFontRef& record) {
  CFont& font = record.font;
  if (!font.IsComposite() && record.symbolic && record.GetProgram()->GetFormat() == FontFormat::TrueType) return {};
  // A simple font's encoding is a name or a dictionary (ISO 32000-1, table 111): one that is a stream, whose dictionary
  // is read as the encoding's, is written as the dictionary of what was read.
  if (record.encoding || (!font.IsComposite() && source["Encoding"].IsStream()) ||
      (font.IsComposite() && font.HasFontFlag(FontFlagEncodingDefect)) || LacksCMap(font, source["Encoding"])) {
    return CreateEncoding(converter, *GetOutputEncoding(font), font);
  }
  return converter.TraverseUnderKey(source["Encoding"], font.IsComposite() ? RoleCMap : RoleEncoding);
}

// The codes are the CIDs here, so the widths of the simple font can be listed by code. They come
// from the font itself, as there is no program to measure. No CIDToGIDMap is written, which the
// standard allows only with an embedded program.
CObjectPtr CreateFontWithoutProgram(CConverter& converter, const CObjectPtr& source, const CFontRef& record,
                                    const CObjectPtr& cmap) {
  constexpr int32_t kDefaultWidth = 600;

  // A reference into the shared record, so the copied descriptor is stored there and further fonts
  // with it point to the same object.
  CObjectPtr& descriptor = record.descRef->outputDescriptor;
  if (!descriptor) descriptor = converter.TraverseUnderKey(source["FontDescriptor"], RoleFontDescriptor);
  const CObjectPtr widths = MakeCIDWidths(record.codeCount, kDefaultWidth, [&](size_t code) {
    // Codes that no text shows take the default width, and a width too large for an int is
    // clamped.
    return record.IsUsed(code) ? ZEB::SaturatingCast<int>(record.font.GetWidth(static_cast<uint16_t>(code)))
                               : kDefaultWidth;
  });
  const CObjectPtr name = converter.MakeValidName(MakeName(record.font.GetNameW()));
  const CObjectPtr cidFont = MakeDictionary({{"Type", MakeName("Font")},
                                             {"Subtype", MakeName("CIDFontType2")},
                                             {"BaseFont", name},
                                             {"CIDSystemInfo", cmap["CIDSystemInfo"]},
                                             {"FontDescriptor", descriptor},
                                             {"DW", MakeInteger(kDefaultWidth)},
                                             {"W", widths}});
  return MakeType0Font(name, converter.GetOutputFile().CreateIndirectObject(cidFont), cmap);
}

}  // namespace

// Needs a program, as the builder does. The encoding value is made before the program is cut, the
// text entries afterwards.
CObjectPtr RebuildFont(CConverter& converter, const CObjectPtr& source, CFontRef& record) {
  const CObjectPtr target = CFontBuilder(converter, record).CreateFont(MakeEncodingValue(converter, source, record));
  KeepTextOfLostNames(converter, record.font, record.GetProgram());
  // The input's map is copied if it is a stream that may be kept; in other cases a new one is made
  // from the output's own texts, if it is of use.
  if (const CObjectPtr map = source["ToUnicode"]; map.IsStream() && CanKeepToUnicode(converter, record.font)) {
    target.AddEntry("ToUnicode", converter.TraverseUnderKey(map, RoleNone));
  } else {
    AddToUnicodeIfUseful(converter, target, record.font, record.GetProgram());
  }
  return target;
}

// The record must already be marked as written composite if it has a program, or CreateFont would
// build a simple font with the CMap as its Encoding. Texts keep their codes, since each code
// becomes the CID of the same number.
CObjectPtr ConvertToCompositeFont(CConverter& converter, const CObjectPtr& source, CFontRef& record) {
  CFont& font = record.font;
  CFontProgram* program = record.GetProgram();
  // Filled in before the builder runs, because both the CMap's name here and the font name of a
  // new program are taken from the program.
  if (program && program->GetFontName().empty()) program->SetFontName(font.GetNameW());
  const std::u16string programName = program ? program->GetFontName() : std::u16string();
  const std::string name = ToCMapName(programName.empty() ? font.GetNameW() : programName);
  const CObjectPtr cmap = CreateIdentityCMap(converter, name, record.codeCount);

  const CObjectPtr target = program ? CFontBuilder(converter, record).CreateFont(cmap)
                                    : CreateFontWithoutProgram(converter, source, record, cmap);
  // Without a program the text is the one thing that tells a reader which characters to draw, so a
  // map is tried in any case. With one, it is made if the output requires it or if used codes have
  // text. No entry is added if no map results.
  if (!program || NeedsUnicode(converter) ||
      HasUnicodeMappings(GetOutputUnicodeMap(font), record.usedCodes, record.codeCount)) {
    if (const CObjectPtr map = CreateToUnicode(converter, font)) target.AddEntry("ToUnicode", map);
  }
  return target;
}

}  // namespace PDF
