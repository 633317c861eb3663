// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/cmap_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <utility>
#include <vector>

#include "base/format.h"
#include "fonts/formats/encodings/cmap_syntax.h"
#include "fonts/formats/encodings/embedded_cmap_encoding.h"
#include "pdf/objects/name.h"

namespace PDF {
namespace {

constexpr size_t kMaxEntriesPerSection = 100;

constexpr std::string_view kOneByteRange = "  <%02X> <%02X>";
constexpr std::string_view kTwoByteRange = "  <%04X> <%04X>";

int HighByte(uint16_t code) { return code >> CHAR_BIT; }

std::string ToCommentText(std::string text) {
  std::ranges::replace_if(
      text, [](char byte) { return byte == '\r' || byte == '\n' || byte == '\f'; }, ' ');
  return EscapeCMapString(text);
}

// With all six decimals. One that is too long to be a version counts as 1.
std::string FormatVersion(double version) {
  constexpr int kDecimals = 6;
  std::array<char, 20> text;
  const auto [end, error] = std::to_chars(text.begin(), text.end(), version, std::chars_format::fixed, kDecimals);
  return error == std::errc() ? std::string(text.data(), end) : FormatVersion(1);
}

std::string ToNameSyntax(std::string_view name) { return WriteName(name, kMaxCMapNameLength + 1); }

// Every code that shares its first byte with a range.
CCodeRangeMap GetTwoByteSpans(CodeRanges ranges) {
  CCodeRangeMap spans;
  for (const CCodeRange& range : ranges) {
    const uint16_t first = range.first & ~UINT8_MAX;
    const uint16_t last = range.last | UINT8_MAX;
    if (spans.empty() || spans.back().last != last)
      spans.AddRange(first, last, first, CCodeRangeMap::TOverlaps::eResolve);
  }
  return spans;
}

// As few spans as keep clear of the first bytes of the two-byte codes. Each first byte that ends a span is passed
// by, so that the next span looks for its end beyond it.
CCodeRangeMap GetOneByteSpans(CodeRanges ranges, CodeRanges twoByteSpans) {
  CCodeRangeMap spans;
  auto obstacle = twoByteSpans.begin();
  for (auto range = ranges.begin(); range != ranges.end(); ++range) {
    const uint16_t first = range->first;
    obstacle = std::find_if(obstacle, twoByteSpans.end(),
                            [first](const CCodeRange& span) { return HighByte(span.first) > first; });
    const int limit = obstacle == twoByteSpans.end() ? UINT8_MAX + 1 : HighByte((obstacle++)->first);
    while (range + 1 != ranges.end() && range[1].last < limit) ++range;
    spans.AddRange(first, range->last, first, CCodeRangeMap::TOverlaps::eResolve);
  }
  return spans;
}

// The codes of a range may differ in their last byte only.
void AppendRows(std::vector<CCodeRange>& rows, const CCodeRange& range) {
  for (uint32_t first = range.first; first <= range.last; first = (first | UINT8_MAX) + 1) {
    const uint32_t last = std::min<uint32_t>(first | UINT8_MAX, range.last);
    rows.push_back({static_cast<uint16_t>(first), static_cast<uint16_t>(last), range.ValueAt(first)});
  }
}

class CCMapText {
 public:
  template <class... Args>
  void Print(std::string_view format, const Args&... args) {
    m_text += ZEB::FormatA(format, args...);
  }
  void Put(std::string_view text) { m_text += text; }

  void WriteHeader(const CCMapInfo& info, std::string_view version) {
    const std::string name = ToCommentText(info.name);
    Put("%!PS-Adobe-3.0 Resource-CMap\n"
        "%%DocumentNeededResources: ProcSet (CIDInit)\n"
        "%%IncludeResource: ProcSet (CIDInit)\n");
    Print("%%%%BeginResource: CMap (%s)\n", name);
    Print("%%%%Title: (%s %s %s %d)\n", name, ToCommentText(info.registry), ToCommentText(info.ordering),
          info.supplement);
    Print("%%%%Version: %s\n", version);
    Put("%%EndComments\n/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n");
    Put("/CIDSystemInfo 3 dict dup begin\n");
    Print("  /Registry (%s) def\n", EscapeCMapString(info.registry));
    Print("  /Ordering (%s) def\n", EscapeCMapString(info.ordering));
    Print("  /Supplement %d def\nend def\n", info.supplement);
    Print("/CMapName %s def\n/CMapVersion %s def\n", ToNameSyntax(info.name), version);
  }

  void WriteCodeSpace(CodeRanges oneByte, CodeRanges twoByte) {
    Print("%d begincodespacerange\n", oneByte.size() + twoByte.size());
    for (const CCodeRange& span : oneByte) Put(ZEB::FormatA(kOneByteRange, span.first, span.last) + '\n');
    for (const CCodeRange& span : twoByte) Put(ZEB::FormatA(kTwoByteRange, span.first, span.last) + '\n');
    Put("endcodespacerange\n");
  }

  // A CMap that maps no code and uses no other one still defines a code space (ISO 32000-1, 9.7.6.2), as one that
  // keeps the codes of no used character does: of two bytes where it has no notdef codes either. Where no CID range
  // has codes of a length, its notdef ranges give the space of that length, so that the codes they keep are read
  // with the same length as before.
  void WriteCodeSpaceOf(const CCMapRanges& ranges, bool usesOther) {
    constexpr CCodeRange kAllBytes[] = {{0, UINT8_MAX, 0}};
    constexpr CCodeRange kAllPairs[] = {{0, UINT16_MAX, 0}};
    const auto codesOf = [usesOther](CodeRanges cids, CodeRanges notdefs) {
      std::vector<CCodeRange> codes(cids.begin(), cids.end());
      if (codes.empty() && !usesOther) {
        codes.assign(notdefs.begin(), notdefs.end());
        std::ranges::sort(codes, {}, &CCodeRange::first);
      }
      return codes;
    };
    const std::vector<CCodeRange> oneByte = codesOf(ranges.oneByteCIDs, ranges.oneByteNotdefs);
    const std::vector<CCodeRange> twoByte = codesOf(ranges.twoByteCIDs, ranges.twoByteNotdefs);
    if (oneByte.empty()) {
      if (!twoByte.empty() || !usesOther) WriteCodeSpace({}, kAllPairs);
    } else if (twoByte.empty()) {
      WriteCodeSpace(kAllBytes, {});
    } else {
      const CCodeRangeMap twoByteSpans = GetTwoByteSpans(twoByte);
      WriteCodeSpace(GetOneByteSpans(oneByte, twoByteSpans), twoByteSpans);
    }
  }

  void WriteSections(std::string_view keyword, std::string_view format, CodeRanges ranges) {
    while (!ranges.empty()) {
      const size_t count = std::min(ranges.size(), kMaxEntriesPerSection);
      Print("%d begin%s\n", count, keyword);
      for (const CCodeRange& range : ranges.first(count)) {
        Print(format, range.first, range.last);
        Print(" %d\n", range.value);
      }
      Print("end%s\n", keyword);
      ranges = ranges.subspan(count);
    }
  }

  // A new section begins with each first byte.
  void WriteSectionsByFirstByte(std::string_view keyword, std::string_view format, CodeRanges ranges) {
    while (!ranges.empty()) {
      const int firstByte = HighByte(ranges.front().first);
      const auto end =
          std::ranges::find_if(ranges, [=](const CCodeRange& next) { return HighByte(next.first) != firstByte; });
      WriteSections(keyword, format, {ranges.begin(), end});
      ranges = {end, ranges.end()};
    }
  }

  // The rows of a range stay in one section if they can.
  void WriteTwoByteCIDs(CodeRanges ranges) {
    std::vector<CCodeRange> rows;
    for (const CCodeRange& range : ranges) {
      if (rows.size() + HighByte(range.last) - HighByte(range.first) >= kMaxEntriesPerSection) {
        WriteSections("cidrange", kTwoByteRange, std::exchange(rows, {}));
      }
      AppendRows(rows, range);
    }
    WriteSections("cidrange", kTwoByteRange, rows);
  }

  std::string Finish() {
    Put("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n%%EndResource\n%%EOF\n");
    return std::move(m_text);
  }

 private:
  std::string m_text;
};

}  // namespace

std::string MakeCMapText(const CCMapInfo& info, const CCMapRanges& ranges, int uniqueId) {
  CCMapText text;
  text.WriteHeader(info, FormatVersion(info.version));
  if (!info.useCMap.empty()) text.Print("%s usecmap\n", ToNameSyntax(info.useCMap));
  text.Print("/CMapType 1 def\n/XUID [ 99 10 %d] def\n", uniqueId);
  text.Print("/WMode %d def\n", info.writingMode == TWritingMode::Vertical ? 1 : 0);
  text.WriteCodeSpaceOf(ranges, !info.useCMap.empty());
  text.WriteSections("cidrange", kOneByteRange, ranges.oneByteCIDs);
  text.WriteTwoByteCIDs(ranges.twoByteCIDs);
  text.WriteSections("notdefrange", kOneByteRange, ranges.oneByteNotdefs);
  text.WriteSectionsByFirstByte("notdefrange", kTwoByteRange, ranges.twoByteNotdefs);
  return text.Finish();
}

std::string MakeIdentityCMapText(std::string_view name, size_t codeCount) {
  CCMapInfo info;
  info.name = info.ordering = name;
  info.registry = kAdobeRegistry;
  const CCodeRange codes[] = {{0, static_cast<uint16_t>(codeCount - 1), 0}};

  CCMapText text;
  text.WriteHeader(info, "1");
  text.Put("/CMapType 0 def\n/UIDOffset 0 def\n/XUID [ 1 10 25343] def\n/WMode 0 def\n");
  text.WriteCodeSpace(codes, {});
  text.WriteSections("cidrange", kOneByteRange, codes);
  return text.Finish();
}

}  // namespace PDF
