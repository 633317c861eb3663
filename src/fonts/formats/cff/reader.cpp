// SPDX-License-Identifier: Apache-2.0
// Reads a font set.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/byte_reader.h"
#include "base/trace.h"
#include "fonts/formats/cff/charstring_converters.h"
#include "fonts/formats/cff/charstring_generator.h"
#include "fonts/formats/cff/dict_parser.h"
#include "fonts/formats/cff/file_format.h"
#include "fonts/formats/cff/font_set.h"
#include "fonts/formats/cff/standard_tables.h"
#include "fonts/formats/cff/type2_parser.h"
#include "streams/lazy_file_bytes.h"
#include "streams/stream.h"

namespace CFF {
namespace {

template <class... Args>
bool Refuse(const char* format, const Args&... args) {
  ZEB::TraceError(kTraceComponent, format, args...);
  return false;
}

// The four bytes of the header that are read: the version, the header's size and the offset size.
constexpr size_t kHeaderFieldCount = 4;
// The format and ranges of up to 255 codes, then a count and up to 255 supplements.
constexpr size_t kMaxEncodingLength = 2 + 255 * 2 + 1 + 255 * 3;

// The format and, for each glyph but .notdef, at most one range of a SID and a count of two bytes.
size_t MaxCharsetLength(size_t glyphCount) { return 1 + 4 * glyphCount; }
// The format and a byte for each glyph, or the format, a count, up to 65535 ranges and the sentinel.
size_t MaxFDSelectLength(size_t glyphCount) { return std::max<size_t>(1 + glyphCount, 1 + 2 + 3 * 65535 + 2); }

// A format byte beyond the end of the file is none of the known ones.
uint8_t ReadFormat(ZEB::CByteReader& table) { return table.IsAtEnd() ? UINT8_MAX : table.ReadUInt8(); }

bool ReadCharsetTable(ZEB::CByteReader table, std::span<uint16_t> charset) {
  const uint8_t format = ReadFormat(table);
  if (format > kWordRangeFormat) return Refuse("Charset format not supported: %8d", format);

  // The format is also the size of the count that follows each SID.
  size_t glyph = 1;
  while (glyph < charset.size() && !table.IsAtEnd()) {
    const uint16_t first = table.ReadUInt16();
    const size_t end = std::min<size_t>(glyph + 1 + table.ReadUInt(format), charset.size());
    // A SID or CID has two bytes: a range that would give a glyph one past 65535 names none, and readers refuse it.
    if (end - glyph > size_t{UINT16_MAX} - first + 1)
      return Refuse("Charset range from %d runs past 65535.", static_cast<int>(first));
    for (uint16_t id = first; glyph < end; ++id) charset[glyph++] = id;
  }
  // Readers cannot read a font whose charset ends with the file before it names every glyph; the glyphs beyond would
  // have no name, and the text that shows them nothing to show.
  if (glyph < charset.size() || table.HasFailed())
    return Refuse("Charset ends before glyph %d.", static_cast<int>(glyph));
  return true;
}

bool ReadEncodingTable(ZEB::CByteReader table, CDictionary& font) {
  const uint8_t formatByte = ReadFormat(table);
  const uint8_t format = formatByte & ~kHasSupplements;
  if (format > kByteRangeFormat) return Refuse("Encoding format not supported: %8d", format);

  size_t glyph = 1;
  int ranges = table.ReadUInt8();
  for (; ranges > 0 && !table.IsAtEnd(); --ranges) {
    const size_t first = table.ReadUInt8();
    const size_t last = first + table.ReadUInt(format);
    for (size_t code = first; code <= last; ++code, ++glyph) {
      if (code < font.m_encoding.size() && glyph < font.m_charset.size()) font.m_encoding[code] = font.m_charset[glyph];
    }
  }
  int supplements = formatByte & kHasSupplements ? table.ReadUInt8() : 0;
  for (; supplements > 0 && !table.IsAtEnd(); --supplements) {
    const uint8_t code = table.ReadUInt8();
    font.m_encoding[code] = table.ReadUInt16();
  }
  // As with the charset, readers cannot read a font whose encoding ends with the file, and the codes beyond would
  // show nothing.
  if (ranges > 0 || supplements > 0 || table.HasFailed()) return Refuse("Encoding ends before its last code.");
  return true;
}

// False when the ranges do not ascend, or the format is unknown, or the table runs past the end of the font: readers
// then disagree on which font dictionary a glyph has, or cannot read the font at all.
bool ReadFDSelectTable(ZEB::CByteReader table, std::span<uint8_t> fdSelect) {
  const uint8_t format = ReadFormat(table);
  bool readable = true;
  if (format == kListFormat) {
    // A missing entry names no font dictionary, so that the check of the entries reports it.
    for (uint8_t& index : fdSelect) index = table.IsAtEnd() ? UINT8_MAX : table.ReadUInt8();
  } else if (format == kFDRangeFormat) {
    int ranges = table.ReadUInt16();
    for (size_t glyph = table.ReadUInt16(); ranges > 0; --ranges) {
      const uint8_t index = table.ReadUInt8();
      const size_t next = table.ReadUInt16();
      readable = readable && next >= glyph;
      const size_t end = std::min(next, fdSelect.size());
      while (glyph < end) fdSelect[glyph++] = index;
    }
  } else {
    ZEB::TraceInfo(kTraceComponent, "Unknown FDSelect format %8d.", format);
    readable = false;
  }
  return readable && !table.HasFailed();
}

// A glyph that keeps its width and has no outline.
CData MakeEmptyGlyph(const CDictionary& fontDict, double width) {
  CCharStringGenerator generator(CCharStringGenerator::Mode::Type2);
  if (width != fontDict.m_defaultWidthX) generator.PutOpnd(width - fontDict.m_nominalWidthX);
  generator.PutByte(static_cast<uint8_t>(Type2Operator::EndChar));
  return CData(generator.GetBytes());
}

// Technical Note 5177, appendix A: one-byte operators that the format reserves.
bool IsReservedOperator(uint8_t byte) {
  constexpr uint8_t kReserved[] = {0, 2, 9, 13, 15, 16, 17};
  return std::ranges::find(kReserved, byte) != std::end(kReserved);
}

// The lines and curves, which draw nothing without operands.
bool IsPathOperator(uint8_t byte) {
  using enum Type2Operator;
  constexpr Type2Operator kPath[] = {RLineTo,    HLineTo,   VLineTo,   RRCurveTo, RCurveLine,
                                     RLineCurve, VVCurveTo, HHCurveTo, VHCurveTo, HVCurveTo};
  return std::ranges::find(kPath, static_cast<Type2Operator>(byte)) != std::end(kPath);
}

// The two-byte operators that are read as doing nothing, with the operands they drop: all but the flexes.
bool IsIdleEscapedOperator(uint16_t code) {
  using enum Type2Operator;
  constexpr Type2Operator kFlexes[] = {HFlex, Flex, HFlex1, Flex1};
  return (code >> 8) == PFB::kEscapeByte &&
         std::ranges::find(kFlexes, static_cast<Type2Operator>(code)) == std::end(kFlexes);
}

// The bytes at the start of a charstring that do nothing here: reserved operators and those that are read as idle,
// with the operands they drop, and lines or curves without operands. Readers part on whether such an operator settles
// the glyph's width, as the first stack-clearing operator does, or is passed over; without them the glyph means to
// every reader what it means here.
size_t MeasureIdleLead(std::span<const uint8_t> charString) {
  namespace SmallInteger = PFB::SmallInteger;
  constexpr size_t kShortIntegerLength = 3, kTwoByteLength = 2, kFixedLength = 5;
  size_t lead = 0;
  for (size_t at = 0; at < charString.size();) {
    const uint8_t byte = charString[at];
    const bool isEscaped = byte == PFB::kEscapeByte && at + 1 < charString.size();
    const uint16_t code = isEscaped ? PFB::Escaped(charString[at + 1]) : byte;
    if (IsReservedOperator(byte) || IsIdleEscapedOperator(code) || (!isEscaped && IsPathOperator(byte) && at == lead)) {
      at += isEscaped ? 2 : 1;
      lead = at;
    } else if (byte == kShortIntegerByte) {
      at += kShortIntegerLength;
    } else if (byte >= SmallInteger::kFirstOneByte && byte < SmallInteger::kFirstPositive) {
      ++at;
    } else if (byte >= SmallInteger::kFirstPositive && byte < SmallInteger::kFourBytes) {
      at += kTwoByteLength;
    } else if (byte == SmallInteger::kFourBytes) {
      at += kFixedLength;
    } else {
      break;
    }
  }
  return lead;
}

// Puts a move to the origin that carries the width before the charstring, where the current point already is.
CData PrefixWidth(std::span<const uint8_t> charString, double difference) {
  CCharStringGenerator generator(CCharStringGenerator::Mode::Type2);
  generator.PutOpnd(difference);
  generator.PutOpnd(0);
  generator.PutByte(static_cast<uint8_t>(Type2Operator::HMoveTo));
  std::vector<uint8_t> bytes(generator.GetBytes().begin(), generator.GetBytes().end());
  bytes.insert(bytes.end(), charString.begin(), charString.end());
  return CData(std::move(bytes));
}

// How the glyphs call each subroutine: whether some call comes while the width is due, and whether some call leaves
// operands on the stack. Also the glyphs that leave operands on the stack for a subroutine that begins with operators
// that do nothing, while the width is due: those operators clear the operands, and readers part on whether they settle
// the width.
class CSubrCallSurvey final : public CType2Parser {
 public:
  struct Calls {
    bool beforeWidth = false;
    bool withOperands = false;
  };

  explicit CSubrCallSurvey(const CDictionary& font)
      : CType2Parser(font), m_global(&m_calls[&font.GetOwner().GetGlobalSubrs()]) {}

  // False if a glyph fails, so that some call may have been missed.
  bool Survey() {
    for (size_t glyph = 0; glyph < m_font.GetGlyphCount(); ++glyph) {
      if (!SurveyGlyph(glyph)) return false;
    }
    return true;
  }
  // The glyphs are surveyed in order, each once. False if the glyph fails.
  bool SurveyGlyph(size_t glyph) {
    m_glyph = glyph;
    m_local = &m_calls[&m_font.GetFontDictOf(m_glyph).m_localSubrs];
    return ParseGlyph(m_glyph);
  }
  // None for subroutines that no glyph calls.
  const std::vector<Calls>* Find(const CIndex& subrs) const {
    const auto found = m_calls.find(&subrs);
    return found == m_calls.end() ? nullptr : &found->second;
  }
  const std::vector<size_t>& GetClearingGlyphs() const { return m_clearing; }

 private:
  void OnCallGSubr(size_t index) override { Note(*m_global, m_font.GetOwner().GetGlobalSubrs(), index); }
  void OnCallSubr(size_t index) override { Note(*m_local, m_font.GetFontDictOf(m_glyph).m_localSubrs, index); }
  void Note(std::vector<Calls>& calls, const CIndex& subrs, size_t index);

  std::unordered_map<const CIndex*, std::vector<Calls>> m_calls;
  std::vector<Calls>* m_global;
  std::vector<Calls>* m_local = nullptr;
  size_t m_glyph = 0;
  std::vector<size_t> m_clearing;
};

void CSubrCallSurvey::Note(std::vector<Calls>& calls, const CIndex& subrs, size_t index) {
  if (calls.size() <= index) calls.resize(index + 1);
  const bool withOperands = GetDepth() > 0;
  calls[index].beforeWidth |= IsWidthDue();
  calls[index].withOperands |= withOperands;
  if (IsWidthDue() && withOperands && MeasureIdleLead(subrs[index].GetBytes()) > 0 &&
      (m_clearing.empty() || m_clearing.back() != m_glyph)) {
    m_clearing.push_back(m_glyph);
  }
}

// Whether some subroutine of the INDEX begins with operators that do nothing.
bool HasIdleLead(const CIndex& subrs) {
  for (size_t index = 0; index < subrs.GetCount(); ++index) {
    if (MeasureIdleLead(subrs[index].GetBytes()) > 0) return true;
  }
  return false;
}

// Whether a subroutine that the font may change begins with operators that do nothing.
bool HasIdleSubrLead(const CDictionary& font, const CIndex& globalSubrs, bool isOnlyFont) {
  return (isOnlyFont && HasIdleLead(globalSubrs)) || HasIdleLead(font.m_localSubrs) ||
         std::ranges::any_of(font.m_fdArray,
                             [](const CDictionary& fontDict) { return HasIdleLead(fontDict.m_localSubrs); });
}

// A subroutine that begins with operators that do nothing, called before the width, lets readers part on the width as
// a glyph that begins so does. They are left out where every call comes with an empty stack, which they would clear:
// there they mean nothing to any caller. True when a subroutine changed.
bool TrimIdleSubrLeads(const CSubrCallSurvey& survey, CIndex& subrs) {
  const std::vector<CSubrCallSurvey::Calls>* calls = survey.Find(subrs);
  if (!calls) return false;
  bool changed = false;
  for (size_t index = 0; index < calls->size(); ++index) {
    if (!(*calls)[index].beforeWidth || (*calls)[index].withOperands) continue;
    const std::span<const uint8_t> subr = subrs[index].GetBytes();
    if (const size_t lead = MeasureIdleLead(subr); lead > 0) {
      ZEB::TraceInfo(kTraceComponent, "Subroutine %d begins with operators that do nothing, which are left out.",
                     static_cast<int>(index));
      // Some readers refuse an empty subroutine.
      constexpr uint8_t kReturn[] = {static_cast<uint8_t>(Type2Operator::Return)};
      subrs[index] = CData(lead < subr.size() ? subr.subspan(lead) : std::span<const uint8_t>(kReturn));
      changed = true;
    }
  }
  return changed;
}

// Makes the width of each glyph the one that its first stack-clearing operator carries, as every reader takes it,
// where the glyph or the subroutine it calls first begins with operators that do nothing, or the glyph draws before
// the width. The global subroutines are changed only where no other font of the set calls them. True when a glyph or
// subroutine changed. `survey`, when given, has run every glyph of the font as it is now, and none failed.
bool SettleWidthsFirst(CDictionary& font, CIndex& globalSubrs, bool isOnlyFont,
                       std::unique_ptr<CSubrCallSurvey> survey) {
  bool changed = false;
  for (size_t glyph = 0; glyph < font.GetGlyphCount(); ++glyph) {
    const std::span<const uint8_t> charString = font.m_charStrings[glyph].GetBytes();
    if (const size_t lead = MeasureIdleLead(charString); lead > 0) {
      ZEB::TraceInfo(kTraceComponent, "Glyph %d begins with operators that do nothing, which are left out.",
                     static_cast<int>(glyph));
      font.m_charStrings[glyph] = CData(charString.subspan(lead));
      changed = true;
    }
  }
  if (changed || !survey) {
    survey = std::make_unique<CSubrCallSurvey>(font);
    if (!HasIdleSubrLead(font, globalSubrs, isOnlyFont) || !survey->Survey()) survey.reset();
  }
  if (survey) {
    if (isOnlyFont) changed |= TrimIdleSubrLeads(*survey, globalSubrs);
    changed |= TrimIdleSubrLeads(*survey, font.m_localSubrs);
    for (CDictionary& fontDict : font.m_fdArray) changed |= TrimIdleSubrLeads(*survey, fontDict.m_localSubrs);
    // A caller's operands keep such a subroutine as it is; the caller is written without subroutines instead, as it is
    // read here. One that cannot be written so keeps its reading.
    CType2Rewriter rewriter(font);
    for (const size_t glyph : survey->GetClearingGlyphs()) {
      if (std::optional<CData> rewritten = rewriter.Rewrite(glyph)) {
        ZEB::TraceInfo(kTraceComponent, "Glyph %d calls a subroutine that clears its operands, and is written anew.",
                       static_cast<int>(glyph));
        font.m_charStrings[glyph] = std::move(*rewritten);
        changed = true;
      }
    }
  }
  CType2WidthParser parser(font);
  for (size_t glyph = 0; glyph < font.GetGlyphCount(); ++glyph) {
    parser.MeasureAdvance(glyph);
    if (const std::optional<double> width = parser.GetLateWidth()) {
      ZEB::TraceInfo(kTraceComponent, "Glyph %d draws before its width, which is moved first.",
                     static_cast<int>(glyph));
      font.m_charStrings[glyph] = PrefixWidth(font.m_charStrings[glyph].GetBytes(), *width);
      changed = true;
    }
  }
  return changed;
}

// Readers draw nothing for a glyph whose charstring fails, and the other glyphs as they are; so the glyph is emptied.
// A font of which no glyph can be drawn is not read. With `survey`, the glyphs are run through it, and it is kept
// where no glyph fails: one run of the glyphs serves both.
bool CheckCharStrings(CDictionary& font, bool& repaired, std::unique_ptr<CSubrCallSurvey>& survey) {
  CType2Parser parser(font);
  std::vector<size_t> broken;
  for (size_t glyph = 0; glyph < font.GetGlyphCount(); ++glyph) {
    if (!(survey ? survey->SurveyGlyph(glyph) : parser.ParseGlyph(glyph))) broken.push_back(glyph);
  }
  if (broken.empty()) return true;
  survey.reset();
  if (broken.size() == font.GetGlyphCount()) return false;
  for (const size_t glyph : broken) {
    ZEB::TraceInfo(kTraceComponent, "Glyph %d cannot be drawn and is emptied.", static_cast<int>(glyph));
    parser.ParseGlyph(glyph);
    font.m_charStrings[glyph] = MakeEmptyGlyph(font.GetFontDictOf(glyph), parser.GetWidth());
  }
  repaired = true;
  return true;
}

}  // namespace

// How far the bytes of an INDEX at `offset` go, as far as `file` shows: past its offsets until they are all there.
uint64_t EndOfIndex(std::span<const uint8_t> file, int64_t offset) {
  constexpr uint64_t kCountLength = 2, kHeaderLength = 3;
  constexpr uint8_t kMaxOffsetSize = 4;
  const auto start = static_cast<uint64_t>(std::max<int64_t>(offset, 0));
  ZEB::CByteReader index(file);
  if (!index.Seek(start)) return start + kHeaderLength;
  const uint16_t count = index.ReadUInt16();
  if (count == 0) return start + kCountLength;
  const uint8_t offsetSize = index.ReadUInt8();
  if (offsetSize == 0 || offsetSize > kMaxOffsetSize) return start + kHeaderLength;
  const uint64_t offsetsEnd = start + kHeaderLength + (uint64_t{count} + 1) * offsetSize;
  index.Skip(uint64_t{count} * offsetSize);
  const uint64_t last = index.ReadUInt(offsetSize);
  return index.HasFailed() ? offsetsEnd : offsetsEnd + std::max<uint64_t>(last, 1) - 1;
}

uint64_t OffsetPlus(int32_t offset, uint64_t length) {
  return offset < 0 ? 0 : uint64_t{static_cast<uint32_t>(offset)} + length;
}

// The tables whose length follows from their first bytes ask for those first, so that the next pass knows it.
constexpr uint64_t kFormatAndCountLength = 3;

// How far the charset at `offset` goes for `glyphs` glyphs, as the reader walks it; where the bytes held end first,
// as far as the glyphs left may take.
uint64_t EndOfCharset(std::span<const uint8_t> file, int32_t offset, size_t glyphs) {
  ZEB::CByteReader table(file);
  if (offset < 0 || !table.Seek(static_cast<uint64_t>(offset)) || table.IsAtEnd()) {
    return OffsetPlus(offset, kFormatAndCountLength);
  }
  // The format is also the size of the count that follows each SID.
  const uint8_t format = ReadFormat(table);
  if (format > kWordRangeFormat) return table.GetPosition();
  size_t glyph = 1;
  while (glyph < glyphs && !table.IsAtEnd()) {
    table.ReadUInt16();
    glyph += 1 + table.ReadUInt(format);
  }
  const size_t left = glyph < glyphs ? glyphs - glyph : 0;
  return table.GetPosition() + left * (sizeof(uint16_t) + format);
}

// How far the FDSelect at `offset` goes: a byte for each glyph, or its ranges and sentinel.
uint64_t EndOfFDSelect(std::span<const uint8_t> file, int32_t offset, size_t glyphs) {
  ZEB::CByteReader table(file);
  if (offset < 0 || !table.Seek(static_cast<uint64_t>(offset))) return OffsetPlus(offset, kFormatAndCountLength);
  const uint8_t format = table.ReadUInt8();
  const uint16_t ranges = table.ReadUInt16();
  if (format == kListFormat) return OffsetPlus(offset, 1 + glyphs);
  if (format != kFDRangeFormat) return OffsetPlus(offset, 1);
  if (table.HasFailed()) return OffsetPlus(offset, kFormatAndCountLength);
  return OffsetPlus(offset, kFormatAndCountLength + 3 * size_t{ranges} + sizeof(uint16_t));
}

// How far the Private DICT of `fontDict` and its subroutines go.
uint64_t EndOfPrivate(const CData& file, CDictionary fontDict) {
  const CDictionary::Offsets& offsets = fontDict.m_offsets;
  const uint64_t end = OffsetPlus(offsets.privateDict, std::max(offsets.privateSize, 0));
  CData dict;
  if (offsets.privateSize <= 0 || !dict.Read(file, offsets.privateDict, offsets.privateSize)) return end;
  fontDict.m_offsets.subrs = 0;
  CDictParser(fontDict).Parse(dict);
  const int32_t subrs = fontDict.m_offsets.subrs;
  return subrs == 0 ? end : std::max(end, EndOfIndex(file.GetBytes(), int64_t{offsets.privateDict} + subrs));
}

// How far the tables of one font go, at most as far as the reader looks at them.
uint64_t EndOfFont(const CData& file, CCFF& owner, const CData& topDict) {
  CDictionary font(owner);
  CDictParser(font).Parse(topDict);
  const CDictionary::Offsets& offsets = font.m_offsets;
  const std::span<const uint8_t> bytes = file.GetBytes();
  uint64_t end = 0;
  size_t glyphs = 0;
  if (offsets.charStrings > 0) {
    end = EndOfIndex(bytes, offsets.charStrings);
    ZEB::CByteReader count(bytes);
    if (count.Seek(static_cast<uint64_t>(offsets.charStrings))) glyphs = count.ReadUInt16();
  }
  if (offsets.charset >= kPredefinedCharsetCount) end = std::max(end, EndOfCharset(bytes, offsets.charset, glyphs));
  if (!font.IsCIDKeyed()) {
    if (offsets.encoding > kExpertEncodingID) end = std::max(end, OffsetPlus(offsets.encoding, kMaxEncodingLength));
    return std::max(end, EndOfPrivate(file, font));
  }
  end = std::max({end, EndOfFDSelect(bytes, offsets.fdSelect, glyphs), EndOfIndex(bytes, offsets.fdArray)});
  CIndex fontDicts;
  int64_t position = offsets.fdArray;
  if (!fontDicts.Read(file, position)) return end;
  for (const CData& dict : fontDicts) {
    CDictionary fontDict(owner);
    CDictParser(fontDict).Parse(dict);
    end = std::max(end, EndOfPrivate(file, fontDict));
  }
  return end;
}

// How far the bytes of `file` say that the font set goes: past its header and its four INDEXes, and past every table
// of its fonts as far as the reader looks.
uint64_t MeasureFontSet(const CData& file) {
  ZEB::CByteReader header(file.GetBytes());
  header.Skip(2);  // version
  const uint8_t headerSize = header.ReadUInt8();
  uint64_t end = std::max<uint64_t>(kHeaderFieldCount, headerSize);
  for (int index = 0; index < 4 && end <= file.GetSize(); ++index) end = EndOfIndex(file.GetBytes(), end);
  if (end > file.GetSize()) return end;

  CCFF owner;
  CIndex names, topDicts;
  int64_t position = headerSize;
  if (!names.Read(file, position) || !topDicts.Read(file, position)) return end;
  for (size_t font = 0; font < std::min(names.GetCount(), topDicts.GetCount()); ++font) {
    end = std::max(end, EndOfFont(file, owner, topDicts[font]));
  }
  return end;
}

// The font set that `input` holds, as far as its tables reach and kKeptPastDeclaredSize beyond: a decoded stream may
// claim far more bytes than its data hold. Where the stream fails, what arrived before.
std::vector<uint8_t> ReadFontSet(CCFF::Stream& input) {
  std::vector<uint8_t> file;
  // Each pass reads what the last one found, which may point further: the Top DICT, the Private DICTs.
  uint64_t extent = kHeaderFieldCount;
  for (;;) {
    if (!input.ReadOn(file, extent) || file.size() < extent) return file;
    const CData held(std::shared_ptr<const uint8_t>(std::shared_ptr<void>(), file.data()), file.size());
    const uint64_t next = MeasureFontSet(held);
    if (next <= extent) break;
    extent = next;
  }
  input.ReadOn(file, extent + ZEB::kKeptPastDeclaredSize);
  return file;
}

class CCFF::CReader {
 public:
  CReader(CCFF& set, CData file) : m_set(set), m_file(std::move(file)), m_budget(GetBudget(m_file.GetSize())) {}

  bool Read();
  // Whether the first font's FDSelect ran past the end of the file or named font dictionaries that it does not have.
  bool HasDamagedFDSelect() const { return m_damagedFDSelect; }

 private:
  // Fonts and font dictionaries may share an INDEX, but each gets a copy of it when the set is written.
  static size_t GetBudget(size_t fileSize) { return 4 * fileSize + (size_t{4} << 20); }

  // What the table at `offset` may take at most; the file may end before.
  ZEB::CByteReader At(int32_t offset, size_t maxLength) const {
    return ZEB::CByteReader(offset < 0 ? std::span<const uint8_t>() : m_file.GetBytes(offset, maxLength));
  }
  bool ReadIndexAt(int64_t offset, CIndex& index);
  bool ParseDict(const CData& dict, CDictionary& target);

  bool ReadFont(const CData& topDict, CDictionary& font);
  bool ReadCharset(CDictionary& font) const;
  bool ReadEncoding(CDictionary& font) const;
  bool ReadFDArray(CDictionary& font);
  bool CheckFDSelect(CDictionary& font) const;
  bool ReadPrivate(CDictionary& fontDict, std::optional<size_t> fdIndex);

  CCFF& m_set;
  const CData m_file;
  size_t m_budget;
  bool m_damagedFDSelect = false;
};

bool CCFF::CReader::Read() {
  ZEB::CByteReader header = At(0, kHeaderFieldCount);
  m_set.m_header.major = header.ReadUInt8();
  m_set.m_header.minor = header.ReadUInt8();
  const uint8_t headerSize = header.ReadUInt8();
  m_set.m_header.offsetSize = header.ReadUInt8();
  if (!IsValidHeader(m_set.m_header.major, headerSize, m_set.m_header.offsetSize)) return false;

  int64_t position = headerSize;
  CIndex names;
  if (!names.Read(m_file, position)) return Refuse("Invalid Names Index");
  if (names.IsEmpty()) return Refuse("Empty Names Index");
  if (names.GetCount() > kMaxFonts) return Refuse("Too many fonts: %d", names.GetCount());
  ZEB::TraceInfo(kTraceComponent, "Reading CFF font \"%s\"...", names[0].IsEmpty() ? "(null)" : names[0].GetText());

  CIndex topDicts;
  if (!topDicts.Read(m_file, position)) return Refuse("Invalid TopDict Index");
  if (!m_set.m_strings.Read(m_file, position)) return Refuse("Invalid Strings Index");
  if (!m_set.m_globalSubrs.Read(m_file, position)) return Refuse("Invalid Global Subrs Index");
  if (topDicts.GetCount() < names.GetCount()) return Refuse("TopDict Count < NameIndex Count");
  m_set.IndexStrings();

  for (size_t index = 0; index < names.GetCount(); ++index) {
    const std::string_view name = names[index].GetText();
    if (name.empty()) {
      ZEB::TraceError(kTraceComponent, "Invalid Name INDEX entry.");
    } else if (!ReadFont(topDicts[index], m_set.AddFont(name))) {
      return false;
    }
  }
  return m_set.GetFontCount() > 0 || Refuse("Invalid FontSet");
}

bool CCFF::CReader::ReadIndexAt(int64_t offset, CIndex& index) {
  if (!index.Read(m_file, offset) || index.GetSize() > m_budget) return false;
  m_budget -= index.GetSize();
  return true;
}

bool CCFF::CReader::ParseDict(const CData& dict, CDictionary& target) {
  CDictParser parser(target);
  const bool parsed = parser.Parse(dict);
  m_set.m_hasDictErrors |= parser.FoundFlaws();
  return parsed;
}

bool CCFF::CReader::ReadFont(const CData& topDict, CDictionary& font) {
  if (!ParseDict(topDict, font)) return false;
  if (font.m_offsets.charStrings == 0) return Refuse("No charstrings.");
  if (!ReadIndexAt(font.m_offsets.charStrings, font.m_charStrings)) return Refuse("Invalid CharStrings Index");
  font.SetGlyphCount(font.m_charStrings.GetCount());
  if (!ReadCharset(font)) return false;
  if (!font.IsCIDKeyed()) return ReadEncoding(font) && ReadPrivate(font, std::nullopt);

  // A damaged FDSelect counts as a flawed dictionary, so that the program is written anew with the one it was read as.
  const bool readable =
      ReadFDSelectTable(At(font.m_offsets.fdSelect, MaxFDSelectLength(font.m_fdSelect.size())), font.m_fdSelect);
  if (!ReadFDArray(font)) return false;
  if (!CheckFDSelect(font) || !readable) {
    m_set.m_hasDictErrors = true;
    m_damagedFDSelect |= &font == &m_set.GetFont();
  }
  return true;
}

bool CCFF::CReader::ReadCharset(CDictionary& font) const {
  const int32_t offset = font.m_offsets.charset;
  if (offset < 0 || offset >= kPredefinedCharsetCount) {
    return ReadCharsetTable(At(offset, MaxCharsetLength(font.m_charset.size())), font.m_charset);
  }

  // Predefined charsets name SIDs. A CID-keyed font that asks for one means the identity.
  if (font.IsCIDKeyed()) {
    std::iota(font.m_charset.begin(), font.m_charset.end(), 0);
  } else {
    const std::span<const SID> charset = GetPredefinedCharset(offset);
    std::copy_n(charset.begin(), std::min(charset.size(), font.m_charset.size()), font.m_charset.begin());
  }
  return true;
}

bool CCFF::CReader::ReadEncoding(CDictionary& font) const {
  const int32_t offset = font.m_offsets.encoding;
  if (offset != kStandardEncodingID && offset != kExpertEncodingID) {
    return ReadEncodingTable(At(offset, kMaxEncodingLength), font);
  }
  font.m_encoding = offset == kStandardEncodingID ? GetStandardEncoding() : GetExpertEncoding();
  return true;
}

bool CCFF::CReader::ReadFDArray(CDictionary& font) {
  CIndex fontDicts;
  // Without a font dictionary the glyphs would have no Private DICT. FDSelect reaches only the first 256.
  if (!ReadIndexAt(font.m_offsets.fdArray, fontDicts) || fontDicts.IsEmpty()) {
    ZEB::TraceInfo(kTraceComponent, "Invalid Font DICT INDEX.");
    return false;
  }
  for (size_t index = 0; index < fontDicts.GetCount(); ++index) {
    CDictionary& fontDict = font.m_fdArray.emplace_back(m_set);
    if (!ParseDict(fontDicts[index], fontDict) || !ReadPrivate(fontDict, index)) return false;
  }
  return true;
}

bool CCFF::CReader::CheckFDSelect(CDictionary& font) const {
  bool valid = true;
  for (uint8_t& index : font.m_fdSelect) {
    if (index < font.m_fdArray.size()) continue;
    ZEB::TraceError(kTraceComponent, "Invalid FDSelect entry %d (max %d).", index, font.m_fdArray.size() - 1);
    index = 0;
    valid = false;
  }
  return valid;
}

bool CCFF::CReader::ReadPrivate(CDictionary& fontDict, std::optional<size_t> fdIndex) {
  const int64_t offset = fontDict.m_offsets.privateDict;
  // An offset names a place within the font: an empty Private DICT outside it is a flawed entry, and written anew it
  // lies within.
  if (fontDict.m_offsets.privateSize == 0 && (offset < 0 || static_cast<uint64_t>(offset) > m_file.GetSize())) {
    m_set.m_hasDictErrors = true;
  }
  CData dict;
  if (fontDict.m_offsets.privateSize != 0 && !dict.Read(m_file, offset, fontDict.m_offsets.privateSize)) {
    if (!fdIndex) return Refuse("Invalid Private DICT");
    ZEB::TraceInfo(kTraceComponent, "Invalid Private DICT in Font %d.", *fdIndex);
    return false;
  }
  if (!ParseDict(dict, fontDict)) return false;
  // A stray ROS operator must not make this a CID-keyed font without an FDArray.
  fontDict.m_registry = 0;

  const int32_t subrs = fontDict.m_offsets.subrs;
  if (dict.IsEmpty() || subrs == 0 || ReadIndexAt(offset + subrs, fontDict.m_localSubrs)) return true;
  return fdIndex ? Refuse("Invalid Subrs Index in Font %d", *fdIndex) : Refuse("Invalid Subrs Index");
}

bool CCFF::Read(Stream& input, CharStringCheck check) {
  // A damaged stream may still have delivered all that matters.
  return Read(CData(input.Reset() ? ReadFontSet(input) : std::vector<uint8_t>()), check);
}

bool CCFF::Read(const CData& file, CharStringCheck check) {
  Clear();
  m_lazySource = file.ShareLazyBytes();
  CReader reader(*this, file);
  if (!reader.Read()) {
    Clear();
    return false;
  }
  const bool isOnlyFont = GetFontCount() == 1;
  std::unique_ptr<CSubrCallSurvey> survey;
  if (check == CharStringCheck::Run && HasIdleSubrLead(GetFont(), m_globalSubrs, isOnlyFont))
    survey = std::make_unique<CSubrCallSurvey>(GetFont());
  if (check == CharStringCheck::Skip || CheckCharStrings(GetFont(), m_hasBrokenGlyphs, survey)) {
    // Such glyphs call the subroutines of a font dictionary that is lost: readers do not read the font, and the glyphs
    // written with the one they were read as would be empty.
    if (!m_hasBrokenGlyphs || !reader.HasDamagedFDSelect()) {
      if (check == CharStringCheck::Run && SettleWidthsFirst(GetFont(), m_globalSubrs, isOnlyFont, std::move(survey)))
        m_hasBrokenGlyphs = true;
      return true;
    }
    Refuse("Glyphs of a font whose FDSelect is damaged cannot be drawn.");
  }
  Clear();
  return false;
}

}  // namespace CFF
