// SPDX-License-Identifier: Apache-2.0
#include "annotations/border.h"

#include <algorithm>

#include "annotations/annotation.h"
#include "annotations/entries.h"
#include "annotations/name_table.h"

namespace PDF {
namespace {

// Reads an annotation's border from either of two PDF forms, the Border array or the border style
// dictionary, and writes it back as a new object. The constructors that take an object run Load,
// which fills the width and dashes kept in the base class; the array form clears both when its
// Load reports failure. Later edits of the dashes go through SetDashArray, which tells the owning
// annotation. Save leaves out of the dictionary what its absence would already say.
constexpr double kDefaultWidth = 1;
constexpr double kDefaultDashes[] = {3};

constexpr int kWidthIndex = 2;
constexpr int kDashIndex = 3;

// In the order of TBorderStyle, because Save finds the name by the enum value: Beveled gives "B".
constexpr CNameTable<TBorderStyle, 5> kStyles = {{"S", "D", "B", "I", "U"}};

}  // namespace

bool PaintsDashes(std::span<const double> dashes) {
  // {0, 3} paints nothing, since 3 is a gap. {0, 3, 0} paints, since in its second round 3 falls
  // on a dash.
  const auto isDash = [&](size_t i) { return dashes.size() % 2 == 1 || i % 2 == 0; };
  bool paints = false;
  for (size_t i = 0; i < dashes.size(); ++i) {
    if (dashes[i] < 0) return false;
    if (isDash(i) && dashes[i] > 0) paints = true;
  }
  return paints;
}

bool CBaseAnnotBorder::IsDefault() const { return m_width == kDefaultWidth && m_dashes.empty(); }

void CBaseAnnotBorder::SetDashArray(std::span<const double> dashes) {
  // The minimum is needed because first() must not be asked for more values than there are.
  dashes = dashes.first(std::min(dashes.size(), kMaxDashCount));
  // The copy is complete before m_dashes is replaced, so a span from GetDashArray may be passed
  // in.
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
  // Only the constructor clears a refused border. After a direct call of Load that returns false,
  // the refused values are still in place.
  if (Load(array)) return;
  m_width = 0;
  m_dashes.clear();
}

bool CAnnotBorder::Load(const CObjectPtr& array) {
  m_width = array[kWidthIndex].GetRealValue(kDefaultWidth);
  // Dashes are taken only from an array of exactly four elements; one with three describes a solid
  // line.
  const CObjectPtr dashes = array.GetSize() == kDashIndex + 1 ? array[kDashIndex] : CObjectPtr();
  ReadDashes(dashes);
  // A gap or a dash of no length among others is a pattern of the format, which readers draw, so only dashes that
  // paint nothing, a negative length or a value that is no number leave the border undrawn.
  bool areNumbers = true;
  // m_dashes holds plain doubles by now, so the types have to be checked in the source array,
  // whose order ReadDashes keeps.
  for (size_t i = 0; i < m_dashes.size(); ++i) areNumbers = areNumbers && dashes[static_cast<int>(i)].IsNumber();
  // No dashes at all means a solid line, which is valid, although PaintsDashes is false for an
  // empty pattern.
  return m_dashes.empty() || (areNumbers && PaintsDashes(m_dashes));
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
  // An unknown name keeps the style set before, which is Solid in a new object; a missing S
  // selects Solid outright.
  m_style = style.IsName() ? kStyles.Find(style.GetName()).value_or(m_style) : TBorderStyle::Solid;

  const CObjectPtr dashes = dictionary["D"];
  ReadDashes(dashes);
  // Only a missing D gets the default. An empty array stays empty, and IsDashed is then false
  // although the style is Dashed.
  if (dashes.IsNull() && m_style == TBorderStyle::Dashed) {
    m_dashes.assign(std::begin(kDefaultDashes), std::end(kDefaultDashes));
  }
  return true;
}

CObjectPtr CAnnotBorderStyle::Save() const {
  // Dashed with {3} is saved without D, as Load restores that pattern. An empty pattern is
  // written, or it would come back as {3}.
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
