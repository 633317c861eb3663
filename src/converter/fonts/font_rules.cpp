// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/font_rules.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "converter/converter.h"
#include "converter/embedded_files.h"
#include "converter/fonts/copied_fonts.h"
#include "converter/fonts/font_converter.h"
#include "converter/fonts/font_entries.h"
#include "converter/fonts/font_facts.h"
#include "converter/fonts/rebuilt_fonts.h"
#include "converter/images/graphics_rules.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_descriptor.h"
#include "fonts/pdf/font_store.h"
#include "fonts/pdf/type3_font.h"
#include "pdf/objects/conversions.h"

namespace PDF {
namespace {

TEntryVerdict CopyIf(bool condition) { return condition ? TEntryVerdict::Copy : TEntryVerdict::Skip; }

// The font pass has given the font a program of another kind or another program, so its dictionaries are made anew.
bool IsMadeAnew(CFont& font) {
  const CFontRef* record = font.GetFontRef();
  return record && record->descRef && (record->toCIDFont || record->descRef->programChanged);
}

// The descriptor of a simple font, or of the descendant of a composite one.
CObjectPtr DescriptorOf(const CObjectPtr& font) {
  const CObjectPtr descriptor = font["FontDescriptor"];
  return descriptor ? descriptor : font["DescendantFonts"][0]["FontDescriptor"];
}

// A font made anew keeps none of the files that the old one, its descendant or its descriptor listed, and they are
// said to be lost. Those that a copy of the old dictionary carried over or reported are not reported again.
void ReportFilesLeftBehind(CConverter& converter, const CObjectPtr& source, const CObjectPtr& result) {
  const std::pair<CObjectPtr, CObjectPtr> kParts[] = {
      {source, result},
      {source["DescendantFonts"][0], result["DescendantFonts"][0]},
      {DescriptorOf(source), DescriptorOf(result)},
  };
  for (const auto& [old, made] : kParts) {
    if (old.IsDictionary() && !made["AF"]) converter.GetEmbeddedFiles().ReportLostFiles(old["AF"]);
  }
}

// Nor does it keep the metadata of the old one's dictionaries and program, unless it carried a stream over; what it
// kept is not reported when the copy is complete.
void DropMetadataLeftBehind(CConverter& converter, const CObjectPtr& source) {
  const CObjectPtr descriptor = DescriptorOf(source);
  for (const CObjectPtr& part : {source, source["DescendantFonts"][0], descriptor, descriptor["FontFile"],
                                 descriptor["FontFile2"], descriptor["FontFile3"]}) {
    converter.DropMetadata(part["Metadata"]);
  }
}

// Carries out what the font pass has decided.
CObjectPtr ConvertFontDictionary(CConverter& converter, const CObjectPtr& source, CFont& font) {
  const CFontContextDescription where(converter.GetContextStack(), &font);
  if (!IsMadeAnew(font)) return CopyAndRepairFont(converter, source, font);
  CFontRef* record = font.GetFontRef();
  const auto noFlush = converter.SuspendFlushing();
  CObjectPtr result =
      record->toCIDFont ? ConvertToCompositeFont(converter, source, *record) : RebuildFont(converter, source, *record);
  if (result) DropMetadataLeftBehind(converter, source);
  return result;
}

std::optional<CObjectPtr> HandleFont(CDictionaryCopy& copy) {
  copy.font = CFont::Create(copy.converter.GetInput(), copy.GetObjectOrSource());
  if (!copy.font || copy.converter.GetCopyState().cidConversionActive) return std::nullopt;
  std::optional<CObjectPtr> result = ConvertFontDictionary(copy.converter, copy.source, *copy.font);
  if (result) ReportFilesLeftBehind(copy.converter, copy.source, *result);
  return result;
}

// A Type1 font over a TrueType program is written as the TrueType font that it is.
bool IsWrittenAsTrueType(const CObjectPtr& source, CFont& font) {
  return source["Subtype"].EqualsName("TrueType") ||
         (!font.IsComposite() && font.GetFontProgramFormat() == FontFormat::TrueType);
}

TEntryVerdict FontKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  const CObjectPtr subtype = copy.source["Subtype"];
  if (key == "Encoding") {
    // A simple font's encoding is a name or a dictionary (ISO 32000-1, table 111); one of another type is read as
    // none, as readers read it, and left out with it. A Type 0 font's CMap is repaired apart, a Type 3 font's is
    // needed.
    if (!value.IsName() && !value.IsDictionary() && !subtype.EqualsAnyName({"Type0", "Type3"}) &&
        !copy.source.Has("DescendantFonts")) {
      return TEntryVerdict::Skip;
    }
    return CopyIf(!copy.font || !IsWrittenAsTrueType(copy.source, *copy.font) || !IsTreatedAsSymbolic(*copy.font));
  }
  if (key == "Name") return CopyIf(value.IsName() || !subtype.EqualsAnyName({"Type1", "Type3"}));
  // A reader takes the defaults for a DW2 that is no array, and for a DW or a W of another type.
  if (key == "DW2") return CopyIf(value.IsArray());
  if (subtype.EqualsAnyName({"CIDFontType0", "CIDFontType2"}) && IsOfATypeReadersIgnore(GetCIDFontKeys(), key, value)) {
    return TEntryVerdict::Skip;
  }
  if (key != "ToUnicode") return TEntryVerdict::Copy;

  if (copy.font && value.IsName() && value.GetName().starts_with("Identity")) {
    copy.font->SetFontFlag(FontFlagToUnicodeDefect);
  }
  return CopyIf(value.IsStream() && (!copy.font || CanKeepToUnicode(copy.converter, *copy.font)));
}

// ISO 32000-1, tables 111, 112, 117 and 121: every font dictionary, a CIDFont's too, is of Type Font.
void SettleFontType(CDictionaryCopy& copy) {
  if (!copy.target["Type"].EqualsName("Font")) copy.target.AddEntry("Type", MakeName("Font"));
}

// ISO 19005-2, 6.2.11.3.2.
void AddMissingCIDToGIDMap(CDictionaryCopy& copy) {
  const CObjectPtr descendant = copy.source["DescendantFonts"][0];
  if (!copy.source["Subtype"].EqualsName("Type0") || !descendant["Subtype"].EqualsName("CIDFontType2") ||
      descendant.Has("CIDToGIDMap") || !descendant["FontDescriptor"].Has("FontFile2")) {
    return;
  }
  const CObjectPtr descendants = copy.target["DescendantFonts"];
  if (descendants[0].Has("CIDToGIDMap")) return;
  descendants[0].AddEntry("CIDToGIDMap", MakeName("Identity"));
  descendants.SetDirty();
}

void CompleteFont(CDictionaryCopy& copy) {
  SettleFontType(copy);
  AddMissingCIDToGIDMap(copy);
}

// The glyphs and their resources are copied afterwards. Readers pass over a descriptor that is no dictionary.
TEntryVerdict Type3FontKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  if (key == "FontDescriptor") return CopyIf(value.IsDictionary());
  return key == "CharProcs" || key == "Resources" ? TEntryVerdict::Skip : FontKeyRule(copy, key, value);
}

// Six numbers, or more, whose first six readers take.
bool IsMatrix(const CObjectPtr& value) {
  constexpr int kMatrixSize = 6;
  return value.GetSize() >= kMatrixSize && std::ranges::all_of(value.Elements(), &CObjectPtr::IsNumber);
}

TEntryVerdict Type3FontValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  if (entry.key == "FontBBox") return RepairBox(entry);
  if (entry.key == "FontMatrix") {
    // The glyphs are drawn through it, as a form through its Matrix.
    if (IsMatrix(entry.value)) {
      ReportClippedNumbers(copy, entry);
    } else {
      entry.replacement = MakeMatrixArray(ReadType3FontMatrix(entry.value));
    }
  }
  return TEntryVerdict::Copy;
}

// FontMatrix and FontBBox are required; readers draw the glyphs of a font without one in the identity matrix, as it is
// written, and assume nothing of their size without the other, as of the box of four zeros (ISO 32000-1, table 112).
void CompleteType3Font(CDictionaryCopy& copy) {
  SettleFontType(copy);
  if (!copy.target["FontMatrix"].IsArray()) copy.target.AddEntry("FontMatrix", MakeMatrixArray(CTransformMatrix()));
  if (!copy.target["FontBBox"].IsArray()) copy.target.AddEntry("FontBBox", MakeRectArray(CRect()));
}

// The font that a descriptor is copied for, else the first font that has it; may be null.
CFont* FindFontOfDescriptor(CDictionaryCopy& copy) {
  CFontConverter& fonts = copy.converter.GetFonts();
  if (CFont* current = fonts.GetCopyState().font) return current;
  const std::span<CFont* const> users = fonts.GetFontsOfDictionary(copy.GetObjectOrSource());
  return users.empty() ? nullptr : users.front();
}

// A descriptor is copied once for all the fonts that have it. Whether a Type 3 font has it and no font reads its
// program from the copy: a Type 3 font draws with its procedures, and a font made anew gets a descriptor of its own.
bool IsProgramOfType3FontsOnly(CDictionaryCopy& copy) {
  const auto isType3 = [](CFont* font) { return IsType3(*font); };
  const std::span<CFont* const> users = copy.converter.GetFonts().GetFontsOfDictionary(copy.GetObjectOrSource());
  if (users.empty()) {
    CFont* font = FindFontOfDescriptor(copy);
    return font && isType3(font);
  }
  return std::ranges::any_of(users, isType3) &&
         std::ranges::all_of(users, [&](CFont* font) { return isType3(font) || IsMadeAnew(*font); });
}

TEntryVerdict DescriptorKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  constexpr int kMaxItalicAngle = 90;
  constexpr int kMaxStemWidth = 1000;
  constexpr int kBoxSize = 4;
  const auto isWithin = [&value](int low, int high) {
    return value.IsNumber() && value.GetIntegerValue() >= low && value.GetIntegerValue() <= high;
  };

  // Readers pass over a CharSet that is no string and a CIDSet that is no stream (ISO 32000-1, tables 122 and 124), so
  // that one of another type, such as a CharSet given as a name, is no list of the glyphs for PDF/A-1 to hold either.
  if (key == "CharSet") return CopyIf(copy.converter.IsPDFA1() && value.IsString());
  if (key == "CIDSet") return CopyIf(copy.converter.IsPDFA1() && value.IsStream());
  // Readers take no program from the descriptor of a Type 3 font, and one there does not suit the font's type
  // (ISO 19005-2, 6.2.11.4.1).
  const bool isProgram = key == "FontFile" || key == "FontFile2" || key == "FontFile3";
  if (isProgram && IsProgramOfType3FontsOnly(copy)) return TEntryVerdict::Skip;
  // ISO 32000-1, table 122: the box is four numbers. One that is not is built anew from the program once the copy is
  // complete, as readers take the program's own box.
  if (key == "FontBBox") return CopyIf(value.IsArray() && !CompleteNumberArray(value, kBoxSize));
  if (key == "ItalicAngle") return CopyIf(isWithin(-kMaxItalicAngle, kMaxItalicAngle));
  if (key == "StemV") return CopyIf(isWithin(0, kMaxStemWidth));
  // Readers pass over an entry of another type, such as an Ascent given as a string, a FontName given as a number or
  // the Style of a CIDFont given as an array. The completion takes what is required from the program, as for an entry
  // that is missing. A FontName given as a string is read for the name that it spells.
  // A program reached through a reference to a reference is the stream at the chain's end, as the font reads it.
  const CObjectPtr judged = isProgram ? GetValueHolder(value) : value;
  const CKeyRule* rule = FindKeyRule(GetFontDescriptorKeys(), key);
  if (!rule) rule = FindKeyRule(GetCIDFontDescriptorKeys(), key);
  return CopyIf(!rule || value.IsNull() || AllowsValue(*rule, judged) || (key == "FontName" && value.IsString()));
}

// Supplies the required entries that the copy of a descriptor lacks.
class CDescriptorCompletion {
 public:
  explicit CDescriptorCompletion(CDictionaryCopy& copy)
      : m_converter(copy.converter), m_target(copy.target), m_font(FindFontOfDescriptor(copy)) {
    const std::span<CFont* const> users = m_converter.GetFonts().GetFontsOfDictionary(copy.GetObjectOrSource());
    m_namesake = users.empty() ? m_font : users.front();
    if (m_font && m_font->GetFontRef()) m_record = m_font->GetFontRef()->descRef;
    if (m_font && !m_record && m_font->GetFontDescriptor()) m_record = m_font->GetFontDescriptor()->GetFontDescRef();
  }

  void Complete() {
    constexpr std::pair<std::string_view, double (CFontProgram::*)()> kMetrics[] = {
        {"StemV", &CFontProgram::GetStemV},
        {"ItalicAngle", &CFontProgram::GetItalicAngle},
        {"Ascent", &CFontProgram::GetAscent},
        {"Descent", &CFontProgram::GetDescent},
        {"CapHeight", &CFontProgram::GetCapHeight}};

    if (!m_target["Type"].EqualsName("FontDescriptor")) m_target.AddEntry("Type", MakeName("FontDescriptor"));
    if (!m_target.Has("FontName") && m_namesake) m_target.AddEntry("FontName", MakeFontName());
    if (!m_target.Has("FontBBox")) m_target.AddEntry("FontBBox", MakeBox());
    for (const auto& [key, measure] : kMetrics) {
      if (!m_target.Has(key)) m_target.AddEntry(key, MakeReal(GetProgram() ? (GetProgram()->*measure)() : 0));
    }
    SettleFlags();
  }

 private:
  CFontProgram* GetProgram() const {
    if (m_record && m_record->program) return m_record->program;
    return m_font ? GetEmbeddedProgram(*m_font) : nullptr;
  }

  CObjectPtr MakeFontName() const { return MakeName(m_converter.MakeValidName(GetNameWithoutCMap(*m_namesake))); }

  // All zeros stand for a box that is not known.
  CObjectPtr MakeBox() const {
    FontBBox box{};
    return MakeRealArray(GetProgram() && GetProgram()->GetFontBBox(box) ? box : FontBBox{});
  }

  void SettleFlags() {
    const auto flags = static_cast<uint32_t>(m_target["Flags"].GetIntegerValue());
    if (m_record && m_record->newFlags != 0) {
      m_target.AddEntry("Flags", MakeFlagsEntry(m_record->newFlags));
    } else if (!(flags & FontFlag::kSymbolic) == !(flags & FontFlag::kNonsymbolic)) {
      const bool symbolic = !GetProgram() || (GetProgram()->GetFlags() & FontFlag::kSymbolic);
      m_target.AddEntry("Flags", MakeFlagsEntry(WithSymbolicState(flags, symbolic)));
    }
  }

  CConverter& m_converter;
  const CObjectPtr& m_target;
  // The font that it is copied for, and the first font with this descriptor. Both may be null.
  CFont* m_font = nullptr;
  CFont* m_namesake = nullptr;
  const CFontDescRef* m_record = nullptr;
};

void CompleteDescriptor(CDictionaryCopy& copy) { CDescriptorCompletion(copy).Complete(); }

// ISO 32000-1, table 114: the base encoding is a name, and the differences are an array. Readers take a value of any
// other kind for none, and so does the output.
TEntryVerdict EncodingKeyRule(CDictionaryCopy&, std::string_view key, const CObjectPtr& value) {
  if (key == "Differences") return CopyIf(value.IsArray());
  return CopyIf(key != "BaseEncoding" || (value.IsName() && !value.EqualsName("StandardEncoding")));
}

bool IsCodeOrName(const CObjectPtr& element) { return element.IsInteger() || element.IsName(); }

// ISO 32000-1, table 114: the differences are codes and names. Readers pass over any other element, as the font's
// encoding does.
CObjectPtr KeepCodesAndNames(const CObjectPtr& differences) {
  const CObjectPtr kept = MakeArray();
  for (const CObjectPtr& element : differences.Elements()) {
    if (element.IsInteger()) kept.Add(MakeInteger(element.GetIntegerValue()));
    if (element.IsName()) kept.Add(MakeName(element.GetName()));
  }
  return kept;
}

TEntryVerdict EncodingValueRule(CDictionaryCopy&, CEntryCopy& entry) {
  if (entry.key == "Type") entry.replacement = MakeName("Encoding");
  if (entry.key == "Differences" && entry.value.IsArray() &&
      !std::ranges::all_of(entry.value.Elements(), IsCodeOrName)) {
    entry.replacement = KeepCodesAndNames(entry.value);
  }
  return TEntryVerdict::Copy;
}

// The text of a string without its null characters, which a text string would end at.
std::string ReadNameText(std::string_view bytes) {
  constexpr std::string_view kUtf16Mark = "\xFE\xFF";
  if (!bytes.starts_with(kUtf16Mark)) {
    std::string text(bytes);
    std::erase(text, '\0');
    return CTextString(CString(std::move(text))).GetMultiByte();
  }
  std::string units(kUtf16Mark);
  for (size_t at = kUtf16Mark.size(); at + 1 < bytes.size(); at += 2) {
    if (bytes[at] != '\0' || bytes[at + 1] != '\0') units.append(bytes.substr(at, 2));
  }
  return CTextString(CString(std::move(units))).GetMultiByte();
}

// ISO 32000-1, tables 111, 117 and 122: the names of a font are names. A string is read for the name it spells; a
// name holds no null characters (7.3.5).
TEntryVerdict FontNameValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  if ((entry.key == "BaseFont" || entry.key == "FontName") && entry.value.IsString()) {
    entry.replacement = MakeName(copy.converter.MakeValidName(ReadNameText(entry.value.GetStringValue())));
  }
  return TEntryVerdict::Copy;
}

// ISO 32000-1, table 123: the flags are 32 bits, which some producers write as an unsigned number beyond the integers
// that PDF/A allows. The copy keeps those bits, as the fonts read them, where the nearest integer would set them all.
TEntryVerdict DescriptorValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  if (entry.key == "Flags" && entry.value.IsInteger()) {
    entry.replacement = MakeFlagsEntry(static_cast<uint32_t>(entry.value.GetIntegerValue()));
  }
  return FontNameValueRule(copy, entry);
}

// ISO 32000-1, 9.7.4.3: the CIDs of the groups of W and W2 are integers. The font reads a real one truncated, and the
// copy writes it so; where that decides what text shows, the font pass reports the damage. Null where all are integers.
CObjectPtr WithIntegerCIDs(const CObjectPtr& array, int valuesPerRange) {
  const int size = array.IsArray() ? array.GetSize() : 0;
  std::vector<int> cidPositions;
  for (int i = 0; i < size;) {
    cidPositions.push_back(i);
    if (array[i + 1].IsArray()) {
      i += 2;
      continue;
    }
    cidPositions.push_back(i + 1);
    i += 2 + valuesPerRange;
  }
  if (std::ranges::none_of(cidPositions, [&](int i) { return array[i].IsReal(); })) return {};
  const CObjectPtr result = MakeArray();
  for (int i = 0; i < size; ++i) {
    const CObjectPtr element = array[i];
    const bool isCID = element.IsReal() && std::ranges::binary_search(cidPositions, i);
    result.Add(isCID ? MakeInteger(element.GetIntegerValue()) : element);
  }
  return result;
}

TEntryVerdict FontValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  if (entry.key == "DW2" && !IsWholeDefaultVerticalMetrics(entry.value))
    entry.replacement = CompleteDefaultVerticalMetrics(entry.value);
  if ((entry.key == "W" || entry.key == "W2") &&
      copy.source["Subtype"].EqualsAnyName({"CIDFontType0", "CIDFontType2"})) {
    if (const CObjectPtr metrics = WithIntegerCIDs(entry.value, entry.key == "W" ? 1 : 3)) entry.value = metrics;
  }
  return FontNameValueRule(copy, entry);
}

// Both are ASCII strings, not text strings (ISO 32000-1, 9.7.3).
TEntryVerdict CIDSystemInfoValueRule(CDictionaryCopy&, CEntryCopy& entry) {
  if ((entry.key == "Registry" || entry.key == "Ordering") && entry.value.IsString()) {
    entry.replacement = MakeString(CTextString(entry.value.GetStringValue()).GetMultiByte());
  }
  return TEntryVerdict::Copy;
}

}  // namespace

const CDictionaryRules kFontRules = {
    .earlyHandler = HandleFont, .keyRule = FontKeyRule, .valueRule = FontValueRule, .postStep = CompleteFont};
const CDictionaryRules kType3FontRules = {
    .keyRule = Type3FontKeyRule, .valueRule = Type3FontValueRule, .postStep = CompleteType3Font};
const CDictionaryRules kFontDescriptorRules = {
    .keyRule = DescriptorKeyRule, .valueRule = DescriptorValueRule, .postStep = CompleteDescriptor};
const CDictionaryRules kEncodingRules = {.keyRule = EncodingKeyRule, .valueRule = EncodingValueRule};
const CDictionaryRules kCIDSystemInfoRules = {.valueRule = CIDSystemInfoValueRule};

}  // namespace PDF
