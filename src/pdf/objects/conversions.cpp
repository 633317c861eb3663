// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/conversions.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/unicode.h"
#include "pdf/objects/text_string.h"

namespace PDF {

CRect ReadRect(const CObjectPtr& array) {
  return {array[0].GetRealValue(), array[1].GetRealValue(), array[2].GetRealValue(), array[3].GetRealValue()};
}

CTransformMatrix ReadMatrix(const CObjectPtr& array) {
  if (!array.IsArray() || array.GetSize() != 6) return {};
  return {array[0].GetRealValue(1), array[1].GetRealValue(), array[2].GetRealValue(),
          array[3].GetRealValue(1), array[4].GetRealValue(), array[5].GetRealValue()};
}

CObjectPtr CompleteNumberArray(const CObjectPtr& array, int count) {
  if (!array.IsArray()) return {};
  if (array.GetSize() >= count && std::ranges::all_of(array.Elements(), &CObjectPtr::IsNumber)) return {};
  std::vector<double> numbers(count);
  for (int index = 0; index < count && index < array.GetSize(); ++index) {
    if (array[index].IsNumber()) numbers[index] = array[index].GetRealValue();
  }
  return MakeRealArray(numbers);
}

ZEB::CDate ReadDate(const CObjectPtr& string) {
  if (!string.IsString()) return {};
  // ISO 32000-1, 7.9.4: a date is a text string, so it may be in Unicode.
  const CTextString text = string.GetStringValue();
  return text.IsUnicode() ? ReadDate(ZEB::WideToAnsi(text.GetUnicode())) : ReadDate(text.View());
}

ZEB::CDate ReadDate(std::string_view text) {
  constexpr size_t kMaxDateLength = 39;
  text = text.substr(0, kMaxDateLength);
  ZEB::CDate date;
  // Some producers part the day from the time, or the time from its zone, with blanks or a tab, "D:20240131 120304",
  // or give the hour of a 12-hour clock, "D:20240131 030405 PM". Read as the form asks, the date would lose the time.
  return date.ParseKeepingTimeA(text.substr(0, text.find('\0')), ZEB::TDateForm::Pdf) ? date : ZEB::CDate();
}

CObjectPtr MakeRectArray(const CRect& rect) { return MakeRealArray(std::array{rect.x1, rect.y1, rect.x2, rect.y2}); }

CObjectPtr MakeMatrixArray(const CTransformMatrix& matrix) {
  return MakeRealArray(std::array{matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f});
}

CObjectPtr MakeDateString(const ZEB::CDate& date) { return MakeString(date.FormatA(ZEB::TDateForm::Pdf)); }

}  // namespace PDF
