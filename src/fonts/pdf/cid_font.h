// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "fonts/formats/encodings/interval_map.h"
#include "fonts/pdf/font.h"

namespace PDF {

inline constexpr int64_t kLastCID = UINT16_MAX;

// The glyph indexes of a CIDToGIDMap stream, one for each CID from 0 on, as they stand (ISO 32000-1, table 117).
std::vector<uint16_t> ReadGlyphIndexes(const CObjectPtr& stream);

// The glyph indexes that the CIDToGIDMap stream of a CIDFontType2 stores (ISO 32000-1, 9.7.4.2). The font reads an
// index beyond the program as glyph 0, which counts as a glyph under PDF/A-1; but it names no glyph of the program (ISO
// 19005-1, 6.3.5). None for any other font; a stream that holds no index gives no CID a glyph.
std::optional<std::vector<uint16_t>> ReadStoredGlyphs(CFont& font, const CFontProgram* program);

// Calls add(first, last, values, position) for each entry of a W or W2 array (ISO 32000-1, 9.7.4.3). The entry's
// `valueCount` numbers are in the array `values`, from `position` on. A group with an element that is no number where
// one is due, or that the array's end cuts short, gives no CID its metrics, as the converter leaves it out of the copy.
template <class Add>
void ForEachMetricsEntry(const CObjectPtr& array, int valueCount, Add add) {
  const int size = array.IsArray() ? array.GetSize() : 0;
  for (int i = 0; i < size;) {
    int64_t cid = array[i].GetInteger64Value();
    const CObjectPtr second = array[i + 1];
    if (second.IsArray()) {
      const bool isGroup = array[i].IsNumber();
      for (int position = 0; isGroup && position < second.GetSize() && cid <= kLastCID; position += valueCount, ++cid) {
        add(cid, cid, second, position);
      }
      i += 2;
    } else {
      const int end = i + 2 + valueCount;
      bool isGroup = end <= size;
      for (int at = i; isGroup && at < end; ++at) isGroup = array[at].IsNumber();
      if (isGroup) add(cid, second.GetInteger64Value(), array, i + 2);
      i = end;
    }
  }
}

// The vy and w1y that a DW2 array gives (ISO 32000-1, table 117): 880 and -1000 where it is no array, and for each
// element that it lacks or that is no number, as readers that draw such a font take them.
CVerticalMetrics ReadDefaultVerticalMetrics(const CObjectPtr& defaults);

// The descendant of a Type 0 font: the metrics and glyphs of CIDs (ISO 32000-1, 9.7.4).
class CCIDFont : public CFont {
 public:
  CCIDFont(CFontStore& store, CObjectPtr dictionary) : CFont(store, std::move(dictionary)) {}

  bool IsComposite() const final { return true; }
  bool IsCIDFont() const final { return true; }

  double GetWidth(uint16_t cid) final;
  std::span<double> GetWidths() final;
  // DW, which is read along with the first width that is asked for; 1000 until then.
  double GetDefaultWidth() final { return m_defaultWidth; }
  double GetAverageWidth() final;
  double GetVerticalAdvance(uint16_t cid) final;
  std::optional<CVerticalMetrics> GetVerticalMetrics(uint16_t cid) final;
  // What the CID has where W2 does not list it: DW2, and the middle of its width.
  CVerticalMetrics GetDefaultVerticalMetrics(uint16_t cid);
  // Over what W2 gives the CID.
  void SetVerticalMetrics(uint16_t cid, const CVerticalMetrics& metrics);

  IToUnicode* GetToUnicode() final { return nullptr; }
  CToUnicode* GetOrCreateToUnicode() final { return nullptr; }
  CFontDescriptor* GetFontDescriptor() final { return ReadFontDescriptor(); }

  size_t GetCodeCount() final;
  std::span<const uint16_t> GetCodeToGIDMap() final;
  void SetCodeCount(size_t oldCount, size_t newCount) final;

 private:
  // Of ranges that overlap, the later one wins.
  void AddWidthRange(int64_t first, int64_t last, double width);
  void AddVerticalRange(int64_t first, int64_t last, const CVerticalMetrics& metrics);
  void ReadWidths();
  const CVerticalMetrics* FindVerticalMetrics(uint16_t cid);
  void ReadVerticalMetrics();
  void GrowWidthTable(size_t count);
  void ReadCIDToGIDMap();

  CIntervalMap<double> m_widthRanges;
  bool m_widthsRead = false;
  double m_defaultWidth = 1000;
  std::optional<std::vector<double>> m_widthTable;

  CIntervalMap<CVerticalMetrics> m_verticalRanges;
  bool m_verticalMetricsRead = false;
  CVerticalMetrics m_defaultVerticalMetrics = ReadDefaultVerticalMetrics({});

  std::optional<std::vector<uint16_t>> m_cidToGID;
  // The glyph count of a program whose glyphs a CIDToGIDMap stream selects directly; a CID beyond the stream selects
  // the glyph of its own number, as readers draw it. 0 where the map ends in glyph 0.
  int m_glyphsBeyondStream = 0;
};

// A CIDFontType0 whose program is Type 1 or missing.
class CCIDType0Font final : public CCIDFont {
 public:
  using CCIDFont::CCIDFont;
  FontFormat GetFontProgramFormat() override { return FontFormat::None; }
};

class CCIDType0CFont final : public CCIDFont {
 public:
  using CCIDFont::CCIDFont;
  FontFormat GetFontProgramFormat() override { return FontFormat::CFF; }
};

class CCIDType2Font final : public CCIDFont {
 public:
  using CCIDFont::CCIDFont;
  FontFormat GetFontProgramFormat() override { return FontFormat::TrueType; }
};

}  // namespace PDF
