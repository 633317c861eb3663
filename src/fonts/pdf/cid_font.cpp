// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/cid_font.h"

#include <algorithm>
#include <numeric>

#include "base/byte_reader.h"

namespace PDF {
namespace {

// Clips the range while it is still in 64 bits, since a cast of an outside value to uint16_t would
// wrap round to some other CID. A range from -5 to 3 becomes 0 to 3; one that is wholly outside or
// reversed assigns nothing.
template <class Value>
void AssignToCIDs(CIntervalMap<Value>& map, int64_t first, int64_t last, const Value& value) {
  first = std::max<int64_t>(first, 0);
  last = std::min(last, kLastCID);
  if (first <= last) map.Assign(static_cast<uint16_t>(first), static_cast<uint16_t>(last), value);
}

}  // namespace

// DW2 holds the vertical origin first and the advance second. Each falls back on its own when it
// is missing or not a number. The horizontal origin stays 0 here, and GetDefaultVerticalMetrics
// fills it in for each CID.
CVerticalMetrics ReadDefaultVerticalMetrics(const CObjectPtr& defaults) {
  constexpr double kOrigin = 880;
  constexpr double kAdvance = -1000;
  const auto element = [&](int index, double fallback) {
    const CObjectPtr value = defaults.IsArray() ? defaults[index] : CObjectPtr();
    return value.IsNumber() ? value.GetRealValue() : fallback;
  };
  return {.w1y = element(1, kAdvance), .vx = 0, .vy = element(0, kOrigin)};
}

std::vector<uint16_t> ReadGlyphIndexes(const CObjectPtr& stream) {
  const ZEB::CStreamPtr data = stream.GetDecodedStream();
  if (!ZEB::IsUsable(data)) return {};
  // Room for one glyph per CID; data beyond that is not read.
  std::vector<uint8_t> bytes((kLastCID + 1) * sizeof(uint16_t));
  data->Reset();
  size_t size = 0;
  // A read may deliver less than was asked for, so reading goes on until the buffer is full or
  // nothing more comes.
  while (size < bytes.size()) {
    const size_t count = data->OnRead(std::span(bytes).subspan(size));
    if (count == 0) break;
    size += count;
  }

  ZEB::CByteReader reader(bytes);
  // Rounds down, so an odd last byte is dropped: 5 bytes give 2 glyphs.
  std::vector<uint16_t> glyphs(size / sizeof(uint16_t));
  for (uint16_t& glyph : glyphs) glyph = reader.ReadUInt16();
  return glyphs;
}

// No value means that there is no map stream to consult; an empty list means that the stream gave
// no glyphs.
std::optional<std::vector<uint16_t>> ReadStoredGlyphs(CFont& font, const CFontProgram* program) {
  if (!font.IsComposite() || !program || font.GetFontProgramFormat() != FontFormat::TrueType) return std::nullopt;
  const CObjectPtr map = font["DescendantFonts"][0]["CIDToGIDMap"];
  if (!map.IsStream()) return std::nullopt;
  return ReadGlyphIndexes(map);
}

double CCIDFont::GetWidth(uint16_t cid) {
  // The table comes first because GetWidths hands it out for writing, and changed widths have to
  // show here.
  if (m_widthTable && cid < m_widthTable->size()) return (*m_widthTable)[cid];
  if (!m_widthsRead) ReadWidths();
  const double* width = m_widthRanges.Find(cid);
  return width ? *width : m_defaultWidth;
}

// The span is valid until the table grows, which SetCodeCount may cause.
std::span<double> CCIDFont::GetWidths() {
  if (!m_widthTable) {
    m_widthTable.emplace();
    GrowWidthTable(GetCodeCount());
  }
  return *m_widthTable;
}

void CCIDFont::GrowWidthTable(size_t count) {
  m_widthTable->reserve(count);
  for (size_t cid = m_widthTable->size(); cid < count; ++cid) {
    // This CID is not in the table yet, so GetWidth takes its value from the ranges or the
    // default.
    m_widthTable->push_back(GetWidth(static_cast<uint16_t>(cid)));
  }
}

void CCIDFont::ReadWidths() {
  // ISO 32000-1, table 117: readers take the default of 1000 for a DW that is no number, as for one that is missing.
  if (const CObjectPtr defaultWidth = (*this)["DW"]; defaultWidth.IsNumber()) {
    m_defaultWidth = defaultWidth.GetRealValue();
  }
  ForEachMetricsEntry((*this)["W"], 1, [this](int64_t first, int64_t last, const CObjectPtr& values, int position) {
    AddWidthRange(first, last, values[position].GetRealValue());
  });
  m_widthsRead = true;
}

void CCIDFont::AddWidthRange(int64_t first, int64_t last, double width) {
  AssignToCIDs(m_widthRanges, first, last, width);
}

// Weights each width by the number of its CIDs: 1 to 3 with 500 and 10 with 600 give 2,100 / 4 =
// 525. A reversed range counts as no CIDs.
double CCIDFont::GetAverageWidth() {
  double sum = 0;
  double count = 0;
  ForEachMetricsEntry((*this)["W"], 1, [&](int64_t first, int64_t last, const CObjectPtr& values, int position) {
    const auto cids = static_cast<double>(std::max<int64_t>(last - first + 1, 0));
    sum += cids * values[position].GetRealValue();
    count += cids;
  });
  // This also avoids dividing by zero when there are no entries.
  return sum != 0 ? sum / count : m_defaultWidth;
}

double CCIDFont::GetVerticalAdvance(uint16_t cid) {
  // Has to come before the default is used, as this call reads DW2 on first use.
  const CVerticalMetrics* metrics = FindVerticalMetrics(cid);
  return metrics ? metrics->w1y : m_defaultVerticalMetrics.w1y;
}

std::optional<CVerticalMetrics> CCIDFont::GetVerticalMetrics(uint16_t cid) {
  if (const CVerticalMetrics* metrics = FindVerticalMetrics(cid)) return *metrics;
  return GetDefaultVerticalMetrics(cid);
}

CVerticalMetrics CCIDFont::GetDefaultVerticalMetrics(uint16_t cid) {
  if (!m_verticalMetricsRead) ReadVerticalMetrics();
  // Without an entry in W2 the origin lies in the middle of the glyph: a width of 600 gives 300.
  return {.w1y = m_defaultVerticalMetrics.w1y, .vx = GetWidth(cid) / 2, .vy = m_defaultVerticalMetrics.vy};
}

void CCIDFont::SetVerticalMetrics(uint16_t cid, const CVerticalMetrics& metrics) {
  // The entries of the file must be in place first; read later, they would overwrite the value set
  // here.
  if (!m_verticalMetricsRead) ReadVerticalMetrics();
  AddVerticalRange(cid, cid, metrics);
}

const CVerticalMetrics* CCIDFont::FindVerticalMetrics(uint16_t cid) {
  if (!m_verticalMetricsRead) ReadVerticalMetrics();
  return m_verticalRanges.Find(cid);
}

void CCIDFont::ReadVerticalMetrics() {
  m_defaultVerticalMetrics = ReadDefaultVerticalMetrics((*this)["DW2"]);
  // Each entry has three values: the advance, then the horizontal and vertical position of the
  // origin.
  ForEachMetricsEntry((*this)["W2"], 3, [this](int64_t first, int64_t last, const CObjectPtr& values, int position) {
    const auto value = [&](int offset) { return values[position + offset].GetRealValue(); };
    AddVerticalRange(first, last, {.w1y = value(0), .vx = value(1), .vy = value(2)});
  });
  m_verticalMetricsRead = true;
}

void CCIDFont::AddVerticalRange(int64_t first, int64_t last, const CVerticalMetrics& metrics) {
  AssignToCIDs(m_verticalRanges, first, last, metrics);
}

size_t CCIDFont::GetCodeCount() {
  if (!m_codeCount) ReadCIDToGIDMap();
  return *m_codeCount;
}

// Empty when there is no map from CIDs to glyphs.
std::span<const uint16_t> CCIDFont::GetCodeToGIDMap() {
  if (!m_codeCount) ReadCIDToGIDMap();
  return m_cidToGID ? std::span<const uint16_t>(*m_cidToGID) : std::span<const uint16_t>();
}

// Settles the code count and the map together, once; m_codeCount having a value marks that as
// done. The map comes from the program, from the stream or from the stream followed by the
// program's.
void CCIDFont::ReadCIDToGIDMap() {
  CFontProgram* program = GetFontProgramFromDescriptor();
  const size_t programCount = program ? program->GetCodeCount(CodeSpace::Glyphs) : 0;
  // A CFF program has CIDs of its own, and CIDToGIDMap leads to those; but the map of a CIDFontType2 holds glyph
  // indexes, which readers take as they stand also where the program has CFF outlines.
  const CObjectPtr stream = (*this)["CIDToGIDMap"];
  const bool isTrueTypeKind = GetFontProgramFormat() == FontFormat::TrueType;
  if (program && program->GetFormat() == FontFormat::CFF && !isTrueTypeKind) {
    m_cidToGID = MapCodesToGlyphs(*program, programCount);
  } else if (program && program->GetFormat() == FontFormat::CFF && program->IsCIDKeyed() && !stream.IsStream()) {
    // Without a map, a CID that is no glyph index of a CID-keyed program is one of its own CIDs, and readers that
    // draw anything for it draw the glyph that its charset gives it.
    m_cidToGID = MapCodesToGlyphs(*program, programCount);
    const size_t glyphCount = std::min<size_t>(program->GetNumGlyphs(), m_cidToGID->size());
    // With 100 glyphs, CIDs 0 to 99 become their own glyph indexes, while CID 500 keeps the glyph
    // of the charset. The minimum above keeps this within the map.
    std::iota(m_cidToGID->begin(), m_cidToGID->begin() + glyphCount, uint16_t{0});
  }

  if (!stream.IsStream()) {
    m_codeCount = programCount;
    return;
  }
  const int glyphCount = program ? program->GetNumGlyphs() : CFontProgram::kMaxGlyphCount;
  // Kept for SetCodeCount, which continues the map past the end of the stream.
  if (program && !m_cidToGID) m_glyphsBeyondStream = glyphCount;
  std::vector<uint16_t> glyphs = ReadGlyphIndexes(stream);
  for (uint16_t& glyph : glyphs) {
    // Chains both maps: if the stream leads CID 5 to 12 and the program has glyph 7 for 12, the
    // result is 7.
    if (m_cidToGID && glyph < m_cidToGID->size()) glyph = (*m_cidToGID)[glyph];
    // A glyph that the program does not have becomes glyph 0.
    if (glyph >= glyphCount) glyph = 0;
  }
  m_codeCount = glyphs.size();
  m_cidToGID = std::move(glyphs);
}

void CCIDFont::SetCodeCount(size_t oldCount, size_t newCount) {
  // The map must have been read first, or there would be nothing to extend below.
  if (!m_codeCount) ReadCIDToGIDMap();
  if (newCount > oldCount) {
    if (m_widthTable) GrowWidthTable(newCount);
    if (m_cidToGID) {
      for (size_t cid = m_cidToGID->size(); cid < newCount; ++cid) {
        // If the stream has 100 entries, the program 150 glyphs and the count grows to 200, CIDs
        // 100 to 149 map to themselves and 150 to 199 to glyph 0.
        m_cidToGID->push_back(cid < static_cast<size_t>(m_glyphsBeyondStream) ? static_cast<uint16_t>(cid) : 0);
      }
    }
  }
  CFont::SetCodeCount(oldCount, newCount);
}

}  // namespace PDF
