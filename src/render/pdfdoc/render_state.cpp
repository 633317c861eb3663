// SPDX-License-Identifier: Apache-2.0
#include "render/pdfdoc/render_state.h"

#include <algorithm>
#include <iterator>

#include "base/trace.h"
#include "color/spaces/color_space.h"
#include "pdf/document/document.h"

namespace PDFDOC {
namespace {

// Turns graphics-state operands into the stored record and moves chosen fields between records.
// Names of blend modes and rendering intents become their positions in the tables, and an unknown
// name is traced. The setters write a value and raise its bit in m_setMask; Reset and Merge both
// go through CopyFields, which moves the fields whose bits are in a mask. SetColor and SetDash
// work in two steps: they size storage inside the state and return a span over it, which the
// caller then fills.
constexpr std::string_view kTraceComponent = "cnv graphics state";

// ISO 32000-1, Tables 136 and 137, in the order of their indexes.
constexpr std::string_view kBlendModes[] = {
    "Normal",    "Multiply",  "Screen",     "Overlay",   "Darken", "Lighten",    "ColorDodge", "ColorBurn",
    "HardLight", "SoftLight", "Difference", "Exclusion", "Hue",    "Saturation", "Color",      "Luminosity",
};

// The positions are the stored values, so the order has to agree with kRelativeColorimetric, which
// is 1.
constexpr std::string_view kRenderingIntents[] = {"AbsoluteColorimetric", "RelativeColorimetric", "Saturation",
                                                  "Perceptual"};

template <size_t N>
std::optional<int32_t> IndexOf(const std::string_view (&names)[N], std::string_view name) {
  const auto found = std::ranges::find(names, name);
  if (found == std::end(names)) return std::nullopt;
  return static_cast<int32_t>(found - std::begin(names));
}

std::string_view NameOrNull(const PDF::CObjectPtr& value) { return value.IsName() ? value.GetName() : "(null)"; }

// A blend-mode name; false, traced, for one that is not known.
bool ReadBlendMode(const PDF::CObjectPtr& name, int32_t& mode) {
  // Compatible leaves `mode` as it came in, so it means Normal only because SetBlendMode stores 0
  // before it calls here.
  if (name.EqualsName("Compatible")) return true;
  const std::optional<int32_t> index = name.IsName() ? IndexOf(kBlendModes, name.GetName()) : std::nullopt;
  if (!index) {
    ZEB::TraceError(kTraceComponent, "Invalid blend mode '%s'", NameOrNull(name));
    return false;
  }
  mode = *index;
  return true;
}

}  // namespace

int CPaint::GetPatternType() const { return pattern["PatternType"].GetIntegerValue(); }

DOC::CColor GetInitialColor(const PDF::CColorSpace* space) {
  using enum DOC::TColorSpaceFamily;
  DOC::CColor color;
  // A Pattern space takes the colour of the space beneath it. If eight steps down still end in a
  // Pattern space, the colour is returned as constructed, which also ends a chain that loops back
  // on itself.
  for (int depth = 0; space && space->GetFamily() == ePattern; ++depth) {
    if (depth == 8) return color;
    space = space->GetBaseColorSpace();
  }
  if (!space) return color;

  switch (space->GetFamily()) {
    case eDeviceCMYK:
      return DOC::CColor{0, 0, 0, 1};
    case eIndexed:
      return DOC::CColor{0};
    case eSeparation:
    case eDeviceN:
      // In these two families 1.0 is the full tint; zeros would mean no colorant at all.
      color.SetCount(space->GetComponentCount());
      std::ranges::fill(color.GetComponents(), 1.0);
      return color;
    default:
      color.SetCount(space->GetComponentCount());
      return color;
  }
}

CGraphicsState::CGraphicsState(PDF::CDocument& document) : m_document(&document) { Reset(kAllStateFields); }

// The TUnset constructor keeps this from recursing, because the public one calls Reset itself.
// Space and colour have separate bits: a mask with kFillColor but without kFillColorSpace puts the
// DeviceGray colour beside the space already there. The fields count as set afterwards, so a later
// Merge from this state carries the defaults along.
void CGraphicsState::Reset(uint32_t mask) {
  // A fresh record holds every default; copying from it keeps the defaults in one place.
  CGraphicsState defaults(*m_document, TUnset());
  defaults.fill.colorSpace = defaults.stroke.colorSpace =
      m_document->GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceGray);
  defaults.fill.color = defaults.stroke.color = GetInitialColor(defaults.fill.colorSpace);
  CopyFields(defaults, mask);
  m_setMask |= mask;
}

void CGraphicsState::Merge(const CGraphicsState& source) {
  CopyFields(source, source.m_setMask);
  m_setMask |= source.m_setMask;
}

// Leaves m_setMask to the callers. A field without a line here would be passed over by Reset and
// Merge alike. Values that only make sense together share a bit: colour with pattern, dash with
// phase, soft mask with its matrix.
void CGraphicsState::CopyFields(const CGraphicsState& source, uint32_t mask) {
  const auto copy = [&](uint32_t field, auto member) {
    if (mask & field) this->*member = source.*member;
  };
  const auto copyPart = [&](uint32_t field, auto part, auto member) {
    if (mask & field) (this->*part).*member = (source.*part).*member;
  };
  using S = CGraphicsState;
  copy(kFlatness, &S::flatness);
  copyPart(kRenderingIntent, &S::compositing, &CCompositingState::renderingIntent);
  copyPart(kBlendMode, &S::compositing, &CCompositingState::blendMode);
  copy(kSmoothness, &S::smoothness);
  copyPart(kFillColorSpace, &S::fill, &CPaint::colorSpace);
  copyPart(kFillColor, &S::fill, &CPaint::color);
  copyPart(kFillColor, &S::fill, &CPaint::pattern);
  copyPart(kFillAlpha, &S::fill, &CPaint::alpha);
  copyPart(kFillOverprint, &S::fill, &CPaint::overprint);
  copyPart(kStrokeColorSpace, &S::stroke, &CPaint::colorSpace);
  copyPart(kStrokeColor, &S::stroke, &CPaint::color);
  copyPart(kStrokeColor, &S::stroke, &CPaint::pattern);
  copyPart(kStrokeAlpha, &S::stroke, &CPaint::alpha);
  copyPart(kStrokeOverprint, &S::stroke, &CPaint::overprint);
  copyPart(kLineWidth, &S::lineStyle, &CLineStyle::width);
  copyPart(kLineCap, &S::lineStyle, &CLineStyle::cap);
  copyPart(kLineJoin, &S::lineStyle, &CLineStyle::join);
  copyPart(kMiterLimit, &S::lineStyle, &CLineStyle::miterLimit);
  copyPart(kDash, &S::lineStyle, &CLineStyle::dash);
  copyPart(kDash, &S::lineStyle, &CLineStyle::dashPhase);
  copyPart(kStrokeAdjustment, &S::lineStyle, &CLineStyle::strokeAdjustment);
  copyPart(kCharSpacing, &S::text, &CTextState::charSpacing);
  copyPart(kWordSpacing, &S::text, &CTextState::wordSpacing);
  copyPart(kHorizontalScaling, &S::text, &CTextState::horizontalScaling);
  copy(kLeading, &S::leading);
  copyPart(kFont, &S::text, &CTextState::font);
  copyPart(kFontSize, &S::text, &CTextState::fontSize);
  copy(kTextRenderingMode, &S::textRenderingMode);
  copyPart(kTextRise, &S::text, &CTextState::rise);
  copy(kTextKnockout, &S::textKnockout);
  copyPart(kOverprintMode, &S::compositing, &CCompositingState::overprintMode);
  copyPart(kAlphaIsShape, &S::compositing, &CCompositingState::alphaIsShape);
  copyPart(kSoftMask, &S::compositing, &CCompositingState::softMask);
  copyPart(kSoftMask, &S::compositing, &CCompositingState::softMaskMatrix);
  copyPart(kTransferFunctions, &S::compositing, &CCompositingState::transferFunctions);
}

void CGraphicsState::SetRenderingIntent(const PDF::CObjectPtr& name) {
  m_setMask |= kRenderingIntent;
  // The fallback is stored before the lookup, so an unknown name ends as RelativeColorimetric,
  // whatever was there before, and the field still counts as set.
  compositing.renderingIntent = kRelativeColorimetric;
  const std::optional<int32_t> index = name.IsName() ? IndexOf(kRenderingIntents, name.GetName()) : std::nullopt;
  if (index) {
    compositing.renderingIntent = *index;
  } else {
    ZEB::TraceError(kTraceComponent, "Invalid rendering intent '%s'", NameOrNull(name));
  }
}

void CGraphicsState::SetBlendMode(const PDF::CObjectPtr& nameOrArray) {
  m_setMask |= kBlendMode;
  compositing.blendMode = 0;
  if (!nameOrArray.IsArray()) {
    ReadBlendMode(nameOrArray, compositing.blendMode);
    return;
  }
  // The first known name wins: for [Foo Multiply] Foo is traced and the mode becomes 1. An array
  // without a known name stays at the 0 stored above.
  for (const PDF::CObjectPtr& element : nameOrArray.Elements()) {
    if (ReadBlendMode(element, compositing.blendMode)) return;
  }
}

void CGraphicsState::SetOverprintMode(int32_t mode) {
  // The bit is raised before the check, so a refused mode such as 2 keeps the old value but still
  // marks the field for Merge.
  m_setMask |= kOverprintMode;
  if (mode == 0 || mode == 1) {
    compositing.overprintMode = mode;
  } else {
    ZEB::TraceError(kTraceComponent, "Invalid overprint mode '%d'", mode);
  }
}

void CGraphicsState::SetColorSpace(TPaintSide side, PDF::CColorSpace* space) {
  const bool isFill = side == TPaintSide::Fill;
  // Both bits go up because the components of the old colour need not fit the new space.
  m_setMask |= isFill ? kFillColorSpace | kFillColor : kStrokeColorSpace | kStrokeColor;
  CPaint& paint = GetPaint(side);
  paint.colorSpace = space;
  paint.color = GetInitialColor(space);
  paint.pattern.Release();
}

// The count comes from the space, so SetColorSpace has to run first. The span looks into the
// paint's own colour, and a call without a pattern drops the previous one.
std::span<double> CGraphicsState::SetColor(TPaintSide side, const PDF::CObjectPtr& pattern) {
  CPaint& paint = GetPaint(side);
  if (!paint.colorSpace) return {};
  m_setMask |= side == TPaintSide::Fill ? kFillColor : kStrokeColor;
  paint.pattern = pattern;
  paint.color.SetCount(paint.colorSpace->GetComponentCount());
  return paint.color.GetComponents();
}

void CGraphicsState::SetAlpha(TPaintSide side, double alpha) {
  Set(side == TPaintSide::Fill ? kFillAlpha : kStrokeAlpha, GetPaint(side).alpha, alpha);
}

void CGraphicsState::SetOverprint(TPaintSide side, bool overprint) {
  Set(side == TPaintSide::Fill ? kFillOverprint : kStrokeOverprint, GetPaint(side).overprint, overprint);
}

std::span<double> CGraphicsState::SetDash(double phase, size_t count) {
  m_setMask |= kDash;
  lineStyle.dashPhase = phase;
  // The entries are zero until the caller writes them, and the span lasts only until the vector is
  // next assigned. A count of 0 gives an empty array, which is a solid line.
  lineStyle.dash.assign(count, 0.0);
  return lineStyle.dash;
}

void CGraphicsState::SetFont(PDF::CFont* font, double size) {
  m_setMask |= kFont | kFontSize;
  text.font = font;
  text.fontSize = size;
}

void CGraphicsState::SetSoftMask(const PDF::CObjectPtr& softMask) {
  m_setMask |= kSoftMask;
  compositing.softMask = softMask;
  // A caller that needs a matrix for the mask has to write it after this call; kSoftMask already
  // covers it in CopyFields.
  compositing.softMaskMatrix = CTransformMatrix();
}

void CGraphicsState::SetTransferFunctions(const std::array<PDF::CObjectPtr, 4>& functions) {
  m_setMask |= kTransferFunctions;
  compositing.transferFunctions = functions;
}

}  // namespace PDFDOC
