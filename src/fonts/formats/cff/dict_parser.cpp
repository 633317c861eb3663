// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/cff/dict_parser.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <type_traits>

#include "base/trace.h"
#include "fonts/formats/cff/operators.h"

namespace CFF {
namespace {

// Fills a CDictionary from the operators that the base class finds in a DICT. DoOperator picks the
// field, and the Take methods move the operands from the stack into it as numbers, arrays or
// running sums. An error such as too few operands ends the run, while a flaw only sets
// m_foundFlaws and the reading goes on. A field whose operator does not occur keeps the value it
// had before Parse.
constexpr size_t kMaxXUIDLength = 16;

}  // namespace

// The operator's operands are those on top; any below them stay for the next operator. Each operator should find only
// its own: readers refuse a DICT with operands to spare or take other values from it, so such a DICT is written anew.
std::span<const CDictParser::Operand> CDictParser::TakeTop(size_t count) {
  // With 10 20 30 on the stack, an operator of one operand gets 30, while 10 and 20 remain.
  if (GetDepth() > count) m_foundFlaws = true;
  return Pop(count);
}

// Takes as many operands as there are fields, bottom first, so the fields are listed in the order
// in which the DICT has their values.
template <class... Fields>
void CDictParser::Take(Fields&... fields) {
  const std::span<const Operand> operands = TakeTop(sizeof...(fields));
  // There is at least one field in each call, so an empty span means that Pop has failed and ended
  // the run.
  if (operands.empty()) return;
  const auto assign = []<class Field>(Field& field, Operand operand) {
    // Chosen by the type of the field: a floating-point field gets the exact value, others the
    // integer, where a nonzero number makes a bool true.
    if constexpr (std::is_floating_point_v<Field>) {
      field = operand.real;
    } else {
      field = static_cast<Field>(operand.integer);
    }
  };
  // The fold over the comma runs from left to right, which pairs the first field with the lowest
  // operand.
  size_t index = 0;
  (assign(fields, operands[index++]), ...);
}

void CDictParser::DoOperator(uint16_t code) {
  double ignored = 0;
  // A code without a case is possible, since the cast accepts any. Each case returns, so only such
  // codes get to SkipUnsupported; a new case has to return as well.
  switch (static_cast<DictOperator>(code)) {
      // clang-format off
    case DictOperator::Version:            return Take(m_font.m_version);
    case DictOperator::Notice:             return Take(m_font.m_notice);
    case DictOperator::Copyright:          return Take(m_font.m_copyright);
    case DictOperator::FullName:           return Take(m_font.m_fullName);
    case DictOperator::FamilyName:         return Take(m_font.m_familyName);
    case DictOperator::Weight:             return Take(m_font.m_weight);
    case DictOperator::FontName:           return Take(m_font.m_fontName);
    case DictOperator::BaseFontName:       return Take(m_font.m_baseFontName);
    case DictOperator::PostScript:         return Take(m_font.m_postScript);
    case DictOperator::IsFixedPitch:       return Take(m_font.m_isFixedPitch);
    case DictOperator::ItalicAngle:        return Take(m_font.m_italicAngle);
    case DictOperator::UnderlinePosition:  return Take(m_font.m_underlinePosition);
    case DictOperator::UnderlineThickness: return Take(m_font.m_underlineThickness);
    case DictOperator::PaintType:          return Take(m_font.m_paintType);
    case DictOperator::CharstringType:     return Take(m_font.m_charstringType);
    case DictOperator::StrokeWidth:        return Take(m_font.m_strokeWidth);
    case DictOperator::UniqueID:           return Take(m_font.m_uniqueID);
    case DictOperator::SyntheticBase:      return Take(m_font.m_syntheticBase);
    case DictOperator::FontBBox:           return TakeReals(m_font.m_fontBBox);
    // The order is that of WriteTopDict: registry, ordering, supplement.
    case DictOperator::ROS:                return Take(m_font.m_registry, m_font.m_ordering, m_font.m_cid.supplement);
    case DictOperator::CIDFontVersion:     return Take(m_font.m_cid.fontVersion);
    case DictOperator::CIDFontRevision:    return Take(m_font.m_cid.fontRevision);
    case DictOperator::CIDFontType:        return Take(m_font.m_cid.fontType);
    case DictOperator::CIDCount:           return Take(m_font.m_cid.count);
    case DictOperator::UIDBase:            return Take(m_font.m_uidBase);
    case DictOperator::Charset:            return Take(m_font.m_offsets.charset);
    case DictOperator::Encoding:           return Take(m_font.m_offsets.encoding);
    case DictOperator::CharStrings:        return Take(m_font.m_offsets.charStrings);
    case DictOperator::FDArray:            return Take(m_font.m_offsets.fdArray);
    case DictOperator::FDSelect:           return Take(m_font.m_offsets.fdSelect);
    // The size comes before the offset. Swapping the two fields would exchange them without any
    // error.
    case DictOperator::Private:            return Take(m_font.m_offsets.privateSize, m_font.m_offsets.privateDict);
    case DictOperator::Subrs:              return Take(m_font.m_offsets.subrs);
    case DictOperator::BlueValues:         return TakeZones(PFB::kBlueValues);
    case DictOperator::OtherBlues:         return TakeZones(PFB::kOtherBlues);
    case DictOperator::FamilyBlues:        return TakeZones(PFB::kFamilyBlues);
    case DictOperator::FamilyOtherBlues:   return TakeZones(PFB::kFamilyOtherBlues);
    case DictOperator::StemSnapH:          return TakeStems(PFB::kStemSnapH);
    case DictOperator::StemSnapV:          return TakeStems(PFB::kStemSnapV);
    case DictOperator::StdHW:              return Take(m_font.m_stdHW);
    case DictOperator::StdVW:              return Take(m_font.m_stdVW);
    case DictOperator::BlueScale:          return Take(m_font.m_blueScale);
    case DictOperator::BlueShift:          return Take(m_font.m_blueShift);
    case DictOperator::BlueFuzz:           return Take(m_font.m_blueFuzz);
    case DictOperator::ForceBold:          return Take(m_font.m_forceBold);
    case DictOperator::LanguageGroup:      return Take(m_font.m_languageGroup);
    case DictOperator::ExpansionFactor:    return Take(m_font.m_expansionFactor);
    case DictOperator::InitialRandomSeed:  return Take(m_font.m_initialRandomSeed);
    case DictOperator::DefaultWidthX:      return Take(m_font.m_defaultWidthX);
    case DictOperator::NominalWidthX:      return Take(m_font.m_nominalWidthX);
    // clang-format on
    case DictOperator::FontMatrix:
      // Remembers that the matrix was given, whatever its values; WriteTopDict writes it by this
      // flag and does not compare it with a default.
      m_font.m_hasFontMatrix = true;
      return TakeReals(m_font.m_fontMatrix);
    case DictOperator::XUID:
      m_font.m_xuid = TakeIntegers("XUID", kMaxXUIDLength);
      return;
    case DictOperator::BaseFontBlend: {
      std::vector<int32_t>& values = m_font.m_baseFontBlend = TakeIntegers("BaseFontBlend", kMaxOperands);
      // The operands are differences, so 5 3 2 becomes 5 8 10. Adding as unsigned makes a sum that
      // is too large wrap around, where signed overflow would be undefined.
      std::partial_sum(values.begin(), values.end(), values.begin(), std::plus<uint32_t>());
      return;
    }
    case DictOperator::ForceBoldThreshold:
      ZEB::TraceDebug(kTraceComponent, "Ignore deprecated private DICT operator ForceBoldThreshhold (12 15).");
      // The value is not kept, but it has to leave the stack, or it would count as a spare operand
      // of the next operator.
      return Take(ignored);
    case DictOperator::LenIV:
      ZEB::TraceDebug(kTraceComponent, "Ignore deprecated private DICT operator lenIV (12 16).");
      return Take(ignored);
  }
  SkipUnsupported(code);
}

void CDictParser::SkipUnsupported(uint16_t code) {
  // The cast leaves the second byte of an escaped operator; the 12 before it is part of the
  // message.
  ZEB::TraceInfo(
      kTraceComponent,
      code > UINT8_MAX ? "Dictionary operator not supported: 12 %8d" : "Dictionary operator not supported: %8d",
      static_cast<uint8_t>(code));
  // A reserved operator stays out of the program when it is written anew.
  if (code > kLastDictOperator && code <= UINT8_MAX) m_foundFlaws = true;
  // How many operands an unknown operator takes is not known, so all go. Otherwise they would stay
  // below those of the next operator and mark it as flawed.
  PopAll();
}

void CDictParser::TakeReals(std::span<double> values) {
  // The size of the target sets the number of operands. When there are too few, the span is empty,
  // nothing is copied and the old values stay.
  std::ranges::transform(TakeTop(values.size()), values.begin(), &Operand::real);
}

// An array has no count of its own: it is everything on the stack. The result points into the
// stack, so the callers copy it at once.
std::span<const CDictParser::Operand> CDictParser::TakeArray(const char* key, size_t capacity) {
  const std::span<const Operand> operands = PopAll();
  if (!operands.empty() && operands.size() <= capacity) return operands;
  ZEB::TraceInfo(kTraceComponent, operands.empty() ? "%s: Empty array." : "%s: Array overflow.", key);
  m_foundFlaws = true;
  // An array that is too long keeps its first values: of 20 numbers for XUID, 16 remain. An empty
  // one stays empty and is a flaw too.
  return operands.first(std::min(operands.size(), capacity));
}

void CDictParser::TakeStems(const PFB::HintArray& array) {
  std::vector<double>& values = m_font.*array.values;
  // The member pointer in the array's description selects the list, so one method serves the stems
  // and the zones.
  values.clear();
  double sum = 0;
  // Each operand is the distance from the value before it: 50 10 20 becomes 50 60 80. The list was
  // cleared first, so an operator that occurs twice replaces its values and does not add to them.
  for (const Operand& delta : TakeArray(array.key, array.capacity)) values.push_back(sum += delta.real);
}

// Unlike stems, zones may be empty, and have to come in pairs.
void CDictParser::TakeZones(const PFB::HintArray& array) {
  // Returns before TakeStems, which would report the empty array as a flaw. The list is then left
  // as it was.
  if (GetDepth() == 0) return;
  TakeStems(array);
  std::vector<double>& values = m_font.*array.values;
  // Counted after the array was cut to its capacity. The operands -10 10 700 give -10 0 700, and
  // the last value, an edge without a partner, goes.
  if (values.size() % 2 == 0) return;
  // Only the font's own zones are traced when they lose their last value.
  if (&array == &PFB::kBlueValues || &array == &PFB::kOtherBlues) {
    ZEB::TraceInfo(kTraceComponent, "Odd number of %s.", array.key);
  }
  values.pop_back();
  m_foundFlaws = true;
}

// Copies the integers as they stand; a caller whose operands are differences has to add them up
// itself.
std::vector<int32_t> CDictParser::TakeIntegers(const char* key, size_t capacity) {
  std::vector<int32_t> values;
  for (const Operand& operand : TakeArray(key, capacity)) values.push_back(operand.integer);
  return values;
}

}  // namespace CFF
