// SPDX-License-Identifier: Apache-2.0
// Generates the Top DICT and the Private DICT of a CDictionary.

#include <algorithm>
#include <cmath>
#include <utility>

#include "fonts/formats/cff/charstring_generator.h"
#include "fonts/formats/cff/dictionary.h"
#include "fonts/formats/cff/operators.h"

namespace CFF {
namespace {

using Op = DictOperator;

// Writes the fields of a CDictionary as DICT bytes, which CDictParser can read back. Both methods
// go through the fields in a fixed order, and most entries are left out when they have their
// default. Sizes and offsets are written as they stand in m_offsets, so they have to be set before
// the call. Their encoded length depends on their value, so a changed offset can change the size
// of the DICT and move what follows it.
bool IsNoticeable(double difference) { return std::abs(difference) > 1e-7; }

class CDictWriter {
 public:
  CData Finish() const { return CData(m_generator.GetBytes()); }

  // A double holds every 32-bit integer exactly, and the generator writes whole numbers in integer
  // form, so the cast loses nothing for them.
  template <class... Values>
  void Put(Op op, Values... values) {
    m_generator.Put({static_cast<double>(values)...}, op);
  }

  // Compares exactly, so even a difference of 0.00000005 is written, which PutUnlessNear would
  // drop.
  void PutUnless(Op op, double value, double byDefault) {
    if (value != byDefault) Put(op, value);
  }

  void PutUnlessNear(Op op, double value, double byDefault) {
    if (IsNoticeable(value - byDefault)) Put(op, value);
  }

  void PutArray(Op op, std::span<const double> values) {
    for (const double value : values) m_generator.PutOpnd(value);
    // Adds just the operator, as the operands have been written already.
    Put(op);
  }

  void PutDeltas(Op op, std::span<const double> values) {
    double previous = 0;
    // The exchange gives the value before and stores this one: 50 60 80 is written as 50 10 20,
    // which TakeStems adds up again.
    for (const double value : values) m_generator.PutOpnd(value - std::exchange(previous, value));
    // Without values the operator is left out as well, since CDictParser counts an empty stem
    // array as a flaw.
    if (!values.empty()) Put(op);
  }

 private:
  CCharStringGenerator m_generator{CCharStringGenerator::Mode::Dict};
};

}  // namespace

CData CDictionary::WriteTopDict() const {
  CDictWriter dict;
  if (IsCIDKeyed()) {
    // ROS has to be the first operator of the Top DICT: readers tell a CID-keyed font by it.
    dict.Put(Op::ROS, m_registry, m_ordering, m_cid.supplement);
  } else {
    dict.PutUnless(Op::SyntheticBase, m_syntheticBase, 0);
  }
  dict.PutUnless(Op::Version, m_version, 0);
  dict.PutUnless(Op::Notice, m_notice, 0);
  dict.PutUnless(Op::Copyright, m_copyright, 0);
  dict.PutUnless(Op::FullName, m_fullName, 0);
  dict.PutUnless(Op::FamilyName, m_familyName, 0);
  dict.PutUnless(Op::Weight, m_weight, 0);
  dict.PutUnless(Op::IsFixedPitch, m_isFixedPitch, false);
  dict.PutUnlessNear(Op::ItalicAngle, m_italicAngle, 0);
  dict.PutUnlessNear(Op::UnderlinePosition, m_underlinePosition, kDefaultUnderlinePosition);
  dict.PutUnlessNear(Op::UnderlineThickness, m_underlineThickness, kDefaultUnderlineThickness);
  dict.PutUnless(Op::PaintType, m_paintType, 0);
  dict.PutUnless(Op::CharstringType, m_charstringType, kDefaultCharstringType);
  if (m_hasFontMatrix) dict.PutArray(Op::FontMatrix, m_fontMatrix);
  dict.PutUnless(Op::UniqueID, m_uniqueID, 0);
  // One coordinate other than zero is enough to write all four, as the operator takes them
  // together.
  if (std::ranges::any_of(m_fontBBox, IsNoticeable)) dict.PutArray(Op::FontBBox, m_fontBBox);
  dict.PutUnlessNear(Op::StrokeWidth, m_strokeWidth, 0);
  // Zero is the default of both and stands for a predefined table, the ISOAdobe charset and the
  // standard encoding, not for a place in the data.
  dict.PutUnless(Op::Charset, m_offsets.charset, 0);
  dict.PutUnless(Op::Encoding, m_offsets.encoding, 0);
  dict.PutUnless(Op::CharStrings, m_offsets.charStrings, 0);
  // A CID-keyed font has its Private DICTs in the Font DICTs of FDArray, so its Top DICT names
  // none.
  if (!IsCIDKeyed()) dict.Put(Op::Private, m_offsets.privateSize, m_offsets.privateDict);
  dict.PutUnless(Op::PostScript, m_postScript, 0);
  if (IsCIDKeyed()) {
    dict.PutUnless(Op::CIDFontVersion, m_cid.fontVersion, 0);
    dict.PutUnless(Op::CIDFontRevision, m_cid.fontRevision, 0);
    dict.PutUnless(Op::CIDFontType, m_cid.fontType, 0);
    dict.PutUnless(Op::CIDCount, m_cid.count, PFB::CIDValues::kDefaultCount);
    dict.PutUnless(Op::UIDBase, m_uidBase, 0);
    dict.Put(Op::FDArray, m_offsets.fdArray);
    dict.Put(Op::FDSelect, m_offsets.fdSelect);
  } else {
    dict.Put(Op::FontName, m_fontName);
  }
  return dict.Finish();
}

CData CDictionary::WritePrivateDict() const {
  CDictWriter dict;
  dict.PutDeltas(Op::BlueValues, m_blueValues);
  dict.PutDeltas(Op::OtherBlues, m_otherBlues);
  dict.PutDeltas(Op::FamilyBlues, m_familyBlues);
  dict.PutDeltas(Op::FamilyOtherBlues, m_familyOtherBlues);
  dict.PutUnless(Op::BlueScale, m_blueScale, kDefaultBlueScale);
  dict.PutUnless(Op::BlueShift, m_blueShift, kDefaultBlueShift);
  dict.PutUnless(Op::BlueFuzz, m_blueFuzz, kDefaultBlueFuzz);
  dict.PutUnless(Op::StdHW, m_stdHW, 0);
  dict.PutUnless(Op::StdVW, m_stdVW, 0);
  dict.PutDeltas(Op::StemSnapH, m_stemSnapH);
  dict.PutDeltas(Op::StemSnapV, m_stemSnapV);
  dict.PutUnless(Op::ForceBold, m_forceBold, false);
  dict.PutUnless(Op::LanguageGroup, m_languageGroup, 0);
  dict.PutUnless(Op::ExpansionFactor, m_expansionFactor, kDefaultExpansionFactor);
  dict.PutUnless(Op::InitialRandomSeed, m_initialRandomSeed, 0);
  // Counted from the start of the Private DICT, unlike the offsets in the Top DICT.
  dict.PutUnless(Op::Subrs, m_offsets.subrs, 0);
  // Charstrings rely on these two: a glyph without a width has the default one, and a width that
  // is given is the difference from the nominal one.
  dict.PutUnless(Op::DefaultWidthX, m_defaultWidthX, 0);
  dict.PutUnless(Op::NominalWidthX, m_nominalWidthX, 0);
  return dict.Finish();
}

}  // namespace CFF
