// SPDX-License-Identifier: Apache-2.0
// The CMaps of composite fonts (ISO 19005-1, 6.3.3; ISO 19005-2, 6.2.11.3).
#include <algorithm>
#include <map>
#include <optional>
#include <ranges>

#include "base/format.h"
#include "base/string_table.h"
#include "fonts/formats/encodings/cjk_tables.h"
#include "fonts/formats/encodings/cmap_checkers.h"
#include "fonts/formats/encodings/cmap_syntax.h"
#include "fonts/pdf/font_flags.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;
using TRanges = CCMapParser::RangesByLength;

constexpr CKeyRule kCMapKeys[] = {
    {"Type", Name | Required, Is("CMap")},
    {"CMapName", Name | Required},
    {"CIDSystemInfo", Dictionary | Required},
    {"WMode", Integer},
    {"UseCMap", Name | Stream},
};

constexpr CKeyRule kSystemInfoKeys[] = {
    {"Registry", String | Required},
    {"Ordering", String | Required},
    {"Supplement", Integer | Required},
};

// ISO 32000-1, Table 118.
// clang-format off
constexpr std::string_view kPredefinedCMapList[] = {
    "Identity-H", "Identity-V",
    "GB-EUC-H", "GB-EUC-V", "GBpc-EUC-H", "GBpc-EUC-V", "GBK-EUC-H", "GBK-EUC-V", "GBKp-EUC-H", "GBKp-EUC-V",
    "GBK2K-H", "GBK2K-V", "UniGB-UCS2-H", "UniGB-UCS2-V", "UniGB-UTF16-H", "UniGB-UTF16-V",
    "B5pc-H", "B5pc-V", "HKscs-B5-H", "HKscs-B5-V", "ETen-B5-H", "ETen-B5-V", "ETenms-B5-H", "ETenms-B5-V",
    "CNS-EUC-H", "CNS-EUC-V", "UniCNS-UCS2-H", "UniCNS-UCS2-V", "UniCNS-UTF16-H", "UniCNS-UTF16-V",
    "83pv-RKSJ-H", "90ms-RKSJ-H", "90ms-RKSJ-V", "90msp-RKSJ-H", "90msp-RKSJ-V", "90pv-RKSJ-H", "Add-RKSJ-H",
    "Add-RKSJ-V", "EUC-H", "EUC-V", "Ext-RKSJ-H", "Ext-RKSJ-V", "H", "V", "UniJIS-UCS2-H", "UniJIS-UCS2-V",
    "UniJIS-UCS2-HW-H", "UniJIS-UCS2-HW-V", "UniJIS-UTF16-H", "UniJIS-UTF16-V",
    "KSC-EUC-H", "KSC-EUC-V", "KSCms-UHC-H", "KSCms-UHC-V", "KSCms-UHC-HW-H", "KSCms-UHC-HW-V", "KSCpc-EUC-H",
    "UniKS-UCS2-H", "UniKS-UCS2-V", "UniKS-UTF16-H", "UniKS-UTF16-V",
};
// clang-format on
constexpr auto kPredefinedCMaps = ZEB::MakeStringTable<kPredefinedCMapList>();

constexpr int kMaxParentCMaps = 8;

bool IsIdentityName(std::string_view name) { return name == "Identity-H" || name == "Identity-V"; }

bool IsPredefinedName(std::string_view name) {
  return std::ranges::find(kPredefinedCMaps, name) != kPredefinedCMaps.end();
}

// Answers questions about any number of ranges, which may overlap, in logarithmic time.
class CRangeSet {
 public:
  CRangeSet() = default;
  explicit CRangeSet(CodeRanges ranges) {
    for (const CCodeRange& range : ranges) Add(range);
  }

  void Add(const CCodeRange& range) {
    if (Contains(range)) return;
    auto next = std::next(m_lastByFirst.insert_or_assign(range.first, range.last).first);
    while (next != m_lastByFirst.end() && next->second <= range.last) next = m_lastByFirst.erase(next);
  }

  // Both are about a single member of the set.
  bool Contains(const CCodeRange& range) const { return Reaches(range.first, range.last); }
  bool Overlaps(uint16_t first, uint16_t last) const { return Reaches(last, first); }

 private:
  bool Reaches(uint16_t latestStart, uint16_t earliestEnd) const {
    const auto next = m_lastByFirst.upper_bound(latestStart);
    return next != m_lastByFirst.begin() && std::prev(next)->second >= earliestEnd;
  }

  // Without the ranges that lie inside another, so that the ends ascend with the starts.
  std::map<uint16_t, uint16_t> m_lastByFirst;
};

// How many ranges overlap a later one.
ptrdiff_t CountOverlaps(CodeRanges ranges) {
  CRangeSet later;
  ptrdiff_t count = 0;
  for (const CCodeRange& range : std::views::reverse(ranges)) {
    count += later.Overlaps(range.first, range.last);
    later.Add(range);
  }
  return count;
}

// How many two-byte ranges have a first byte that is a code by itself.
ptrdiff_t CountConflicts(const TRanges& codeSpaces) {
  const CRangeSet oneByte(codeSpaces.oneByte);
  return std::ranges::count_if(
      codeSpaces.twoByte, [&](const CCodeRange& range) { return oneByte.Overlaps(range.first >> 8, range.last >> 8); });
}

ptrdiff_t CountOutside(CodeRanges mappings, CodeRanges codeSpaces) {
  const CRangeSet allowed(codeSpaces);
  return std::ranges::count_if(mappings, [&](const CCodeRange& mapping) { return !allowed.Contains(mapping); });
}

// The code spaces of a CMap and of those that it uses; nothing if some of them are not known.
std::optional<TRanges> CollectCodeSpaces(const CObjectPtr& cmap, const CCMapParser& program, int depth = 0) {
  std::optional<TRanges> ranges;
  if (program.GetUseCMapName().empty()) {
    ranges.emplace();
  } else if (IsIdentityName(program.GetUseCMapName())) {
    ranges = TRanges{{}, {{0, UINT16_MAX, 0}}};
  } else if (const auto text = depth < kMaxParentCMaps ? ReadCMapProgram(cmap["UseCMap"]) : std::nullopt) {
    CCMapParser parent(*text);
    if (parent.Parse()) ranges = CollectCodeSpaces(cmap["UseCMap"], parent, depth + 1);
  }
  if (ranges) {
    std::ranges::copy(program.GetCodeSpaces().oneByte, std::back_inserter(ranges->oneByte));
    std::ranges::copy(program.GetCodeSpaces().twoByte, std::back_inserter(ranges->twoByte));
  }
  return ranges;
}

// The name of the CMap that a chain of embedded CMaps uses last: the one that the stream at its end uses, by its
// UseCMap entry or by its program. Empty when none is used, and where the chain goes deeper than it is followed.
std::string FindUnembeddedParent(const CObjectPtr& cmap, std::string_view nameInProgram) {
  CObjectPtr last = cmap;
  std::string name(nameInProgram);
  for (int depth = 0; last["UseCMap"].IsStream(); ++depth) {
    if (depth == kMaxParentCMaps) return {};
    last = last["UseCMap"];
    const std::vector<uint8_t> text = ReadCMapProgram(last).value_or(std::vector<uint8_t>());
    CCMapParser program(text);
    name = program.Parse() ? program.GetUseCMapName() : std::string_view();
  }
  return std::string(last["UseCMap"].GetName(name));
}

}  // namespace

void CValidator::CheckCMap(const CObjectPtr& cmap, const CObjectPtr& font) {
  if (cmap.IsName()) {
    CheckCMapName(cmap.GetName(), font);
  } else if (cmap.IsStream()) {
    CheckCMapStream(cmap, font);
  } else {
    Report(PDF_E_VALTYPE, TIssue::PdfReference, {{"key", "Encoding"}, {"type", "name or stream"}});
  }
}

void CValidator::CheckCMapName(std::string_view name, const CObjectPtr& font) {
  if (!m_compliance.isPdfA || IsIdentityName(name)) return;
  if (m_compliance.part == 1) {
    m_results.upgradeHint = true;
  } else if (IsPredefinedName(name)) {
    CheckPredefinedCMapCollection(name, font);
    return;
  }
  ReportEncodingDefect(font, PDF_E_CMAPEMB, TIssue::Fonts, {{"name", name}});
}

// ISO 19005-2, 6.2.11.3.1: a CIDFont under a predefined CMap other than Identity names the character collection of
// that CMap, in a supplement no later than the CMap's. The CMap is embedded with the collection of a CIDFont that names
// another collection, as any CMap that is not predefined; the conversion lowers a later supplement to the CMap's.
void CValidator::CheckPredefinedCMapCollection(std::string_view name, const CObjectPtr& font) {
  const CPredefinedCMap* cmap = CCJKTables::FindPredefinedCMap(name);
  const CObjectPtr descendant = font["DescendantFonts"][0];
  if (!cmap || !descendant.IsDictionary()) return;
  const CObjectPtr fontInfo = descendant["CIDSystemInfo"];
  const std::pair<std::string_view, std::string_view> expected[] = {{"Registry", "Adobe"},
                                                                    {"Ordering", cmap->ordering}};
  bool isSameCollection = true;
  for (const auto& [key, value] : expected) {
    const CString own = fontInfo[key].GetStringValue();
    if (std::string_view(own) == value) continue;
    isSameCollection = false;
    ReportEncodingDefect(font, PDF_E_VALREQ, TIssue::Fonts,
                         {{"key", key}, {"v1", value}, {"v2", fontInfo[key].GetText()}});
  }
  const int fontSupplement = fontInfo["Supplement"].GetIntegerValue();
  if (isSameCollection && fontSupplement > cmap->supplement) {
    Report(PDF_E_VALREQ, TIssue::Fonts,
           {{"key", "Supplement"}, {"v1", fontSupplement}, {"v2", ZEB::FormatA("at most %d", cmap->supplement)}});
  }
}

void CValidator::CheckCMapStream(const CObjectPtr& cmap, const CObjectPtr& font) {
  CheckKeys(kCMapKeys, cmap);
  const std::vector<uint8_t> text = ReadCMapProgram(cmap).value_or(std::vector<uint8_t>());
  CCMapParser program(text);
  if (!program.Parse() || !program.GetDefinedResource()) {
    ReportEncodingDefect(font, PDF_E_CMAPFORMAT, TIssue::PdfReference,
                         {{"msg", "CMap must be compliant to the Adobe CMap format."}});
    return;
  }
  CheckCMapRanges(cmap, program, font);
  CheckCMapChain(cmap, font);
  if (m_compliance.part >= 2) {
    CheckCMapParent(cmap, program.GetUseCMapName(), font);
  } else {
    // ISO 19005-1, 6.3.3.3: the CMap that another one uses is used too, and only an identity may stay unembedded.
    const std::string parent = FindUnembeddedParent(cmap, program.GetUseCMapName());
    if (!parent.empty()) CheckCMapName(parent, font);
  }

  // Compared whole: a mode beyond 32 bits differs from one of its low 32 bits, though readers write by those.
  const int64_t declaredMode = cmap["WMode"].GetInteger64Value();
  const int64_t mode = program.GetDefinedResource()["WMode"].GetInteger64Value();
  if (declaredMode != mode) {
    ReportEncodingDefect(font, PDF_E_VALREQ, TIssue::Fonts, {{"key", "WMode"}, {"v1", declaredMode}, {"v2", mode}});
  }
  CheckCMapSystemInfo(cmap, program.GetDefinedResource()["CIDSystemInfo"], font);
}

// A CMap builds on another one (ISO 32000-1, 9.7.5.2); not on itself.
void CValidator::CheckCMapChain(const CObjectPtr& cmap, const CObjectPtr& font) {
  if (!LeadsBackToItself(cmap)) return;
  ReportEncodingDefect(font, PDF_E_VALPROHIB, TIssue::PdfReference,
                       {{"key", "UseCMap"}, {"val", "<cyclic reference>"}});
}

// ISO 19005-2, 6.2.11.3.3: a CMap may build on a predefined one only.
void CValidator::CheckCMapParent(const CObjectPtr& cmap, std::string_view nameInProgram, const CObjectPtr& font) {
  const CObjectPtr parent = cmap["UseCMap"];
  if (parent.IsNull() && nameInProgram.empty()) return;
  const std::string_view name = (parent.IsStream() ? parent["CMapName"] : parent).GetName(nameInProgram);
  // Beside a name in the entry, readers that read the program take the CMap that the program uses.
  const std::string_view inProgram = parent.IsName() && !nameInProgram.empty() ? nameInProgram : name;
  for (const std::string_view used : {name, inProgram}) {
    if (IsPredefinedName(used)) continue;
    ReportEncodingDefect(font, PDF_W_VALPROHIB, TIssue::Fonts, {{"key", "UseCMap"}, {"val", used}});
    return;
  }
}

void CValidator::CheckCMapRanges(const CObjectPtr& cmap, const CCMapParser& program, const CObjectPtr& font) {
  const auto report = [&](ptrdiff_t times, std::string_view message) {
    if (times > 0) SetFontFlag(font, FontFlagEncodingDefect);
    for (ptrdiff_t i = 0; i < times; ++i) Report(PDF_E_CMAPFORMAT, TIssue::Fonts, {{"msg", message}});
  };

  const TRanges& own = program.GetCodeSpaces();
  if (own.oneByte.empty() && own.twoByte.empty() && program.GetUseCMapName().empty()) {
    report(1, "The CMap must define code space ranges.");
  }
  report(CountOverlaps(own.oneByte) + CountOverlaps(own.twoByte), "Code space ranges must not overlap.");
  report(CountConflicts(own), "Code space ranges must not be conflicting.");

  if (const std::optional<TRanges> codeSpaces = CollectCodeSpaces(cmap, program)) {
    const TRanges& mappings = program.GetMappings();
    report(CountOutside(mappings.oneByte, codeSpaces->oneByte) + CountOutside(mappings.twoByte, codeSpaces->twoByte),
           "Mappings in cidrange must be contained in the code space range.");
  }
}

void CValidator::CheckCMapSystemInfo(const CObjectPtr& cmap, const CObjectPtr& programInfo, const CObjectPtr& font) {
  const CObjectPtr entry = cmap["CIDSystemInfo"];
  const CObjectPtr info = entry.IsArray() ? entry[0] : entry;
  // The array of earlier versions of PDF is read by its first dictionary, but it is none (ISO 32000-1, table 120),
  // which the key check reports: the CMap is written anew with that dictionary.
  if (entry.IsArray()) SetFontFlag(font, FontFlagEncodingDefect);
  if (!info.IsDictionary()) {
    ReportEncodingDefect(font, PDF_E_VALTYPE, TIssue::PdfReference, {{"key", "CIDSystemInfo"}, {"type", "dictionary"}});
    return;
  }
  const CObjectNumberGuard number(m_objectNumber, info);
  CheckKeys(kSystemInfoKeys, info);

  const auto compareWith = [&](const CObjectPtr& other) {
    for (const std::string_view key : {"Registry", "Ordering"}) {
      if (info[key].GetStringValue() == other[key].GetStringValue()) continue;
      ReportEncodingDefect(font, PDF_E_VALREQ, TIssue::Fonts,
                           {{"key", key}, {"v1", info[key].GetText()}, {"v2", other[key].GetText()}});
    }
  };
  compareWith(programInfo);
  // The strings are the same in both (ISO 19005-2, 6.2.11.3.1), so a CIDFont that names no collection, or whose entry
  // is no dictionary, names another one.
  const CObjectPtr descendant = font["DescendantFonts"][0];
  const CObjectPtr fontInfo = descendant["CIDSystemInfo"];
  if (descendant.IsDictionary()) compareWith(fontInfo);

  const int supplement = info["Supplement"].GetIntegerValue();
  const int fontSupplement = fontInfo["Supplement"].GetIntegerValue();
  if (m_compliance.part >= 2 && fontSupplement > supplement) {
    ReportEncodingDefect(
        font, PDF_E_VALREQ, TIssue::Fonts,
        {{"key", "Supplement"}, {"v1", supplement}, {"v2", ZEB::FormatA("at least %d", fontSupplement)}});
  }
}

}  // namespace PDF
