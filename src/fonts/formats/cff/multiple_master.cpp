// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/cff/multiple_master.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/scoped_value.h"
#include "fonts/formats/cff/charstring_converters.h"

namespace CFF {
namespace {

using Master = PFB::MultipleMasterData::Master;

// Index into the design vector, whose order is weight, then width.
constexpr size_t kWidthAxis = 1;

// A width of zero, or nearly so, means that none was asked for.
bool IsRequested(double width) { return std::abs(width) > 1e-7; }

// Converts the glyphs of an instance. Each is centred in the width that was asked for, so an accented one cannot refer
// to its components, and gets their outlines.
class CBlender final : public CType1ToType2Converter {
 public:
  using CType1ToType2Converter::CType1ToType2Converter;

  // The width has to be set before Convert, which calls OnSbw. A glyph that fails to convert still
  // yields a charstring, so that charstrings and charset stay in step.
  CData Blend(size_t glyph, double targetWidth) {
    m_targetWidth = targetWidth;
    return Convert(glyph).value_or(*CType2Builder(m_target).Finish());
  }

 private:
  enum class Part { Whole, Base, Accent };

  // Only the glyph itself sets the width and the centring; a component must not replace them with
  // its own. For a glyph 500 wide and a target of 600, the origin moves by 50.
  void OnSbw() override {
    if (m_part == Part::Whole) {
      const double width = IsRequested(m_targetWidth) ? m_targetWidth : m_width.x;
      m_origin = {(width - m_width.x) / 2, 0};
      m_builder.SetWidth(width);
    }
    m_current = m_sideBearing += m_origin;
  }

  void OnHStem(Stem stem) override {
    // Type 2 takes stem hints ahead of the outline, and the base is already drawn when the accent
    // runs.
    if (m_part != Part::Accent) CType1ToType2Converter::OnHStem(stem);
  }

  void OnVStem(Stem stem) override {
    if (m_part != Part::Accent) CType1ToType2Converter::OnVStem(stem);
  }

  void OnSeac(const Seac& seac) override {
    // Taken before the base runs, whose own OnSbw changes m_sideBearing and m_current.
    const Point accentOrigin = GetAccentOrigin(seac);
    // Puts m_part back at the end of the scope, so the next glyph starts as Whole again.
    const ZEB::CScopedValue part(m_part, Part::Base);
    RunComponent(seac.baseCode);
    m_builder.ClosePath();
    m_part = Part::Accent;
    m_origin = accentOrigin;
    RunComponent(seac.accentCode);
  }

  double m_targetWidth = 0;
  Point m_origin;
  Part m_part = Part::Whole;
};

}  // namespace

bool CPFB_MM::CreateInstance(CCFF& target, const Design& design, std::span<const double> glyphWidths) {
  // The count of an INDEX has two bytes. Nothing has been added to the target yet at this point.
  if (m_blend.masters.empty() || GetGlyphs().size() > CIndex::kMaxCount) return false;
  ComputeWeightVector(std::array{design.weight, design.width});

  const std::string name =
      ZEB::FormatA("%s_%dwt_%dwd", m_fontName, PFB::Truncate(design.weight), PFB::Truncate(design.width));
  CDictionary& instance = target.AddFont(name);
  for (size_t code = 0; code < PFB::kEncodingSize; ++code) instance.m_encoding[code] = target.GetSID(m_encoding[code]);
  for (const Glyph& glyph : GetGlyphs()) instance.m_charset.push_back(target.GetSID(glyph.name));
  // Has to come before the glyph loop, where FitWeightVector changes the weights that these values
  // are blended with.
  CopyValues(instance, design);
  instance.m_fullName = instance.m_familyName = target.GetSID(name);

  CBlender blender(*this, instance);
  for (size_t glyph = 0; glyph < GetGlyphs().size(); ++glyph) {
    const double advance = glyph < glyphWidths.size() ? glyphWidths[glyph] : 0;
    if (!glyphWidths.empty()) FitWeightVector(glyph, design.weight, advance);
    instance.m_charStrings.Add(blender.Blend(glyph, advance));
  }
  return true;
}

void CPFB_MM::CopyValues(CDictionary& instance, const Design& design) const {
  constexpr double kRadiansPerDegree = 3.14159 / 180;

  static_cast<CFontValues&>(instance) = *this;
  // Overwrites the values just copied, and must precede the italic angle, which it sets as well.
  BlendValues(instance);
  instance.m_hasFontMatrix = true;
  if (design.italicAngle != 0) {
    instance.m_italicAngle = design.italicAngle;
    // A negative angle leans to the right and gives a positive shear: -12 degrees at a scale of
    // 0.001 gives about 0.00021.
    instance.m_fontMatrix[2] = std::sin(-design.italicAngle * kRadiansPerDegree) * m_fontMatrix[0];
  }
  instance.m_forceBold = m_blend.forceBoldThreshold != 0 && design.weight > m_blend.forceBoldThreshold;
  // Type 2 charstrings state their widths relative to these, so they are set before any glyph is
  // converted.
  instance.m_defaultWidthX = instance.m_nominalWidthX = m_blend.designVector[kWidthAxis];

  CCFF& set = instance.GetOwner();
  instance.m_version = set.GetSID(m_version);
  instance.m_notice = set.GetSID(m_notice);
  instance.m_copyright = set.GetSID(m_copyright);
  instance.m_weight = set.GetSID(m_weight);
}

// Collects one value per master, in the order of the masters, and combines them by the current
// weight vector: 80 and 120 at weights 0.25 and 0.75 give 110.
void CPFB_MM::BlendValues(CDictionary& instance) const {
  const auto blend = [this](const auto& valueOf) {
    std::vector<double> values;
    for (const Master& master : m_blend.masters) values.push_back(valueOf(master));
    return Blend(values);
  };

  for (double CFontValues::*field :
       {&CFontValues::m_italicAngle, &CFontValues::m_underlinePosition, &CFontValues::m_underlineThickness,
        &CFontValues::m_blueScale, &CFontValues::m_stdHW, &CFontValues::m_stdVW}) {
    instance.*field = blend([&](const Master& master) { return master.*field; });
  }
  for (const PFB::HintArray& array : PFB::kHintArrays) {
    std::vector<double>& values = instance.*array.values;
    for (size_t i = 0; i < values.size(); ++i) {
      values[i] = blend([&](const Master& master) {
        // The font's own array sets the length; a master whose array is shorter contributes the
        // font's value instead.
        return i < (master.*array.values).size() ? (master.*array.values)[i] : values[i];
      });
    }
  }
}

// Takes the advance to be linear along the width axis.
void CPFB_MM::FitWeightVector(size_t glyph, double weight, double advance) {
  constexpr double kSampleDistance = 100;

  const auto measureAt = [&](double width) {
    ComputeWeightVector(std::array{weight, width});
    return PFB::CType1CharWidthParser(*this).MeasureAdvance(GetGlyphs()[glyph].charString);
  };
  double width = m_blend.designVector[kWidthAxis];
  if (IsRequested(advance)) {
    const double here = measureAt(width);
    const double slope = (measureAt(width + kSampleDistance) - here) / kSampleDistance;
    // If the advance hardly changes with the width, the division is skipped and the width stays;
    // OnSbw then centres the glyph. Otherwise, advances of 480 at width 500 and 560 at 600 give a
    // slope of 0.8, so an advance of 520 leads to width 550.
    if (std::abs(slope) > 1e-9) width += (advance - here) / slope;
  }
  // Needed even when the width is unchanged, because measuring leaves the weights at the sample
  // width.
  ComputeWeightVector(std::array{weight, width});
}

// Converts each glyph to Type 2 and back, which leaves charstrings without blending or subroutine
// calls.
bool FlattenBlends(PFB::CPFB& font) {
  CCFF set;
  CDictionary& flat = set.AddFont({});
  flat.SetGlyphCount(font.GetGlyphs().size());
  CType1ToType2Converter toType2(font, flat);
  CType2ToType1Converter toType1(flat);

  std::vector<PFB::CharString> charStrings;
  for (size_t glyph = 0; glyph < flat.GetGlyphCount(); ++glyph) {
    const std::optional<CData> type2 = toType2.Convert(glyph);
    if (!type2) return false;
    flat.m_charStrings[glyph] = *type2;
    std::optional<PFB::CharString> type1 = toType1.Convert(glyph);
    if (!type1) return false;
    charStrings.push_back(std::move(*type1));
  }

  // The font is changed only once every glyph has converted, so a failure leaves it as it was. The
  // conversion also needs the old subroutines and blend data until then.
  for (size_t glyph = 0; glyph < charStrings.size(); ++glyph) font.SetCharString(glyph, std::move(charStrings[glyph]));
  font.m_subrs.clear();
  font.m_blend = {};
  return true;
}

}  // namespace CFF
