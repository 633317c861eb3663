// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "fonts/formats/encodings/code_range_map.h"
#include "fonts/formats/truetype/platform.h"
#include "fonts/formats/truetype/table.h"

namespace TTF {

// A segment of a format 4 subtable.
struct CCMapSegment {
  bool operator==(const CCMapSegment&) const = default;

  uint16_t startCode = 0;
  uint16_t endCode = 0;
  uint16_t idDelta = 0;
  uint16_t idRangeOffset = 0;
};

constexpr CCMapSegment kFinalSegment{0xFFFF, 0xFFFF, 1, 0};

// A subheader of a format 2 subtable.
struct CCMapSubHeader {
  uint16_t firstCode = 0;
  uint16_t entryCount = 0;
  uint16_t idDelta = 0;
  uint16_t idRangeOffset = 0;
};

// One mapping of character codes to glyphs. Which arrays are in use depends on the format.
class CCMapSubtable {
 public:
  static constexpr uint16_t kFormatBytes = 0, kFormatHighByte = 2, kFormatSegments = 4, kFormatTrimmed = 6,
                            kFormatGroups = 12, kFormatManyToOne = 13, kLastFormat = 14;
  static constexpr size_t kByteCodeCount = 256;

  CCMapSubtable() = default;
  explicit CCMapSubtable(CEncodingID id) : platformID(id.platformID), encodingID(id.encodingID) {}

  CEncodingID GetID() const { return {platformID, encodingID}; }
  bool Is(CEncodingID id) const { return GetID() == id; }
  void Relabel(CEncodingID id) {
    platformID = id.platformID;
    encodingID = id.encodingID;
  }
  // The order of the records in a file.
  bool Precedes(const CCMapSubtable& other) const;
  // Whether its keys are Unicode values: the Unicode platform, (3,1) and (3,10).
  bool HasUnicodeKeys() const {
    return platformID == kPlatformUnicode || Is(kWindowsUnicode) || Is(kWindowsFullUnicode);
  }
  // Formats 0, 4 and 6: the ones that Lookup and ForEachCode serve.
  bool IsUsable() const { return format == kFormatBytes || format == kFormatSegments || format == kFormatTrimmed; }
  bool IsWritable() const { return IsUsable() || format == kFormatHighByte; }
  // Formats 12 and 13, which are read into `groups` and can be written only as converted.
  bool HasGroupFormat() const { return format == kFormatGroups || format == kFormatManyToOne; }

  // Clear drops the mappings; Reset also zeroes platform, encoding, format and language.
  void Clear();
  void Reset() { *this = {}; }

  // Format 4, from sorted ranges that do not overlap. False, with nothing changed, beyond the 65535 bytes of the
  // format.
  bool SetSegments(std::span<const PDF::CCodeRange> ranges);
  // The same, but the highest codes go if they have to.
  void SetLeadingSegments(std::span<const PDF::CCodeRange> ranges);
  // Format 4, with one segment for each of `starts`, all of which lead through the same glyphs.
  void SetGlyphArray(std::initializer_list<uint16_t> starts, std::vector<uint16_t> glyphs);

  // The segments of format 4 without the final one.
  std::span<const CCMapSegment> GetSegments() const {
    return std::span(segments).first(segments.empty() ? 0 : segments.size() - 1);
  }
  // The codes of each segment, in ascending order, as fonts are drawn: the segments are searched in the order of the
  // table, and the first one that starts above a code, or ends at or above it, decides it. So a segment maps only
  // what it covers beyond the reach of those before it; a table in ascending order without overlaps reads as it is.
  struct CRun {
    size_t segment;
    uint32_t first;
    uint32_t last;
  };
  std::vector<CRun> GetDisjointRuns() const;
  // Whether each segment starts after the end of the one before, so that every reading of it agrees.
  bool HasDisjointSegments() const;
  uint16_t LookupInSegment(size_t segment, uint16_t code) const;
  // Nothing for a code that the subtable does not cover; format 4 reads as GetDisjointRuns does.
  std::optional<uint16_t> Lookup(uint16_t code) const;
  // The first and the last code of a usable subtable that covers any.
  std::optional<std::pair<uint16_t, uint16_t>> GetCodeSpan() const;
  // Format 2: where the glyphs of a subheader begin in glyphIdArray. A damaged font may point outside it.
  int GetFirstEntry(size_t subHeader) const;

  // Calls visit(code, glyph) once for each code covered, in ascending order, even where the glyph is 0.
  template <class Visitor>
  void ForEachCode(Visitor visit) const;

  uint16_t platformID = 0;
  uint16_t encodingID = 0;
  uint16_t format = kFormatBytes;
  uint16_t language = 0;
  std::vector<uint16_t> glyphIdArray;      // Formats 0, 2, 4 and 6.
  std::vector<uint16_t> subHeaderKeys;     // Format 2.
  std::vector<CCMapSubHeader> subHeaders;  // Format 2.
  std::vector<CCMapSegment> segments;      // Format 4, the final segment included.
  uint16_t firstCode = 0;                  // Format 6; the entry count is the size of glyphIdArray.
  // Formats 12 and 13: the part within the Basic Multilingual Plane, each code of a group of format 13 on its own.
  PDF::CCodeRangeMap groups;
  // Format 12: the part beyond it, sorted by character, without overlaps.
  std::vector<PDF::CCodePointRange> supplementaryGroups;
};

template <class Visitor>
void CCMapSubtable::ForEachCode(Visitor visit) const {
  if (format == kFormatSegments) {
    for (const CRun& run : GetDisjointRuns()) {
      for (uint32_t code = run.first; code <= run.last; ++code) {
        visit(static_cast<uint16_t>(code), LookupInSegment(run.segment, static_cast<uint16_t>(code)));
      }
    }
  } else if (IsUsable()) {
    const size_t first = format == kFormatTrimmed ? firstCode : 0;
    const size_t count = std::min(glyphIdArray.size(), UINT16_MAX + 1 - first);
    for (size_t i = 0; i < count; ++i) visit(static_cast<uint16_t>(first + i), glyphIdArray[i]);
  }
}

// The character-to-glyph mapping table.
class CCMap : public CTable {
 public:
  bool Write(CTTF& font) override;
  bool Read(CTTF& font) override;

  // The first subtable with these IDs, whatever its format; null when there is none.
  CCMapSubtable* Find(CEncodingID id);
  const CCMapSubtable* Find(CEncodingID id) const;
  void ReplaceAllBy(CCMapSubtable subtable);

  uint16_t version = 0;
  std::vector<CCMapSubtable> subtables;
  // Records that the reading left out, since they lead outside the table.
  bool lostRecords = false;

 private:
  void ReadSubtable(CCMapSubtable& subtable);
  void ReadHighByteFormat(CCMapSubtable& subtable, uint32_t length);
  void ReadSegmentFormat(CCMapSubtable& subtable, uint32_t length);
  void ReadGroupFormat(CCMapSubtable& subtable);
  void WriteSubtable(const CCMapSubtable& subtable);
  void WriteByteFormat(const CCMapSubtable& subtable);
  void WriteSegments(std::span<const CCMapSegment> segments);
};

}  // namespace TTF
