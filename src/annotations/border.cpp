// SPDX-License-Identifier: Apache-2.0
#include "annotations/border.h"

#include <algorithm>

#include "annotations/annotation.h"
#include "annotations/entries.h"
#include "annotations/name_table.h"

namespace PDF {
namespace {

constexpr double kDefaultWidth = 1;
constexpr double kDefaultDashes[] = {3};

constexpr int kWidthIndex = 2;
constexpr int kDashIndex = 3;

constexpr CNameTable<TBorderStyle, 5> kStyles = {{"S", "D", "B", "I", "U"}};

}  // namespace

bool CBaseAnnotBorder::IsDefault() const { return m_width == kDefaultWidth && m_dashes.empty(); }

void CBaseAnnotBorder::SetDashArray(std::span<const double> dashes) {
  dashes = dashes.first(std::min(dashes.size(), kMaxDashCount));
  m_dashes = std::vector(dashes.begin(), dashes.end());
  if (m_owner) m_owner->MarkChanged();
}

void CBaseAnnotBorder::ReadDashes(const CObjectPtr& array) {
  m_dashes.clear();
  for (const CObjectPtr& length : array.Elements()) {
    if (m_dashes.size() == kMaxDashCount) break;
    m_dashes.push_back(length.GetRealValue());
  }
}

CAnnotBorder::CAnnotBorder(CAnnotation* owner, const CObjectPtr& array) : CBaseAnnotBorder(owner) {
  if (Load(array)) return;
  m_width = 0;
  m_dashes.clear();
}

bool CAnnotBorder::Load(const CObjectPtr& array) {
  m_width = array[kWidthIndex].GetRealValue(kDefaultWidth);
  ReadDashes(array.GetSize() == kDashIndex + 1 ? array[kDashIndex] : CObjectPtr());
  return std::ranges::all_of(m_dashes, [](double length) { return length > 0; });
}

CObjectPtr CAnnotBorder::Save() const {
  const CObjectPtr array = MakeArray({MakeReal(0), MakeReal(0), MakeReal(m_width)});
  if (IsDashed()) array.Add(MakeRealArray(m_dashes));
  return array;
}

CAnnotBorderStyle::CAnnotBorderStyle(CAnnotation* owner, const CObjectPtr& dictionary) : CBaseAnnotBorder(owner) {
  Load(dictionary);
}

bool CAnnotBorderStyle::Load(const CObjectPtr& dictionary) {
  // Readers draw the default width where W is no number.
  const CObjectPtr width = dictionary["W"];
  m_width = width.IsNumber() ? width.GetRealValue() : kDefaultWidth;
  const CObjectPtr style = dictionary["S"];
  m_style = style.IsName() ? kStyles.Find(style.GetName()).value_or(m_style) : TBorderStyle::Solid;

  const CObjectPtr dashes = dictionary["D"];
  ReadDashes(dashes);
  if (dashes.IsNull() && m_style == TBorderStyle::Dashed) {
    m_dashes.assign(std::begin(kDefaultDashes), std::end(kDefaultDashes));
  }
  return true;
}

CObjectPtr CAnnotBorderStyle::Save() const {
  const bool hasOwnDashes = m_style == TBorderStyle::Dashed && !std::ranges::equal(m_dashes, kDefaultDashes);
  return MakeDictionary({
      {"W", OptionalReal(m_width, kDefaultWidth)},
      {"S", m_style == TBorderStyle::Solid ? CObjectPtr() : MakeName(kStyles[m_style])},
      {"D", hasOwnDashes ? MakeRealArray(m_dashes) : CObjectPtr()},
  });
}

bool CAnnotBorderStyle::IsDefault() const { return CBaseAnnotBorder::IsDefault() && m_style == TBorderStyle::Solid; }

void CAnnotBorderStyle::SetDashArray(std::span<const double> dashes) {
  m_style = TBorderStyle::Dashed;
  CBaseAnnotBorder::SetDashArray(dashes);
}

}  // namespace PDF
