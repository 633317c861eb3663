// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/graphics_state.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/bytes.h"
#include "base/trace.h"
#include "color/spaces/color_space.h"
#include "fonts/pdf/font.h"
#include "pdf/document/document.h"

namespace PDF {
namespace {

using DOC::TColorSpaceFamily;

constexpr std::string_view kRenderingIntentNames[] = {"AbsoluteColorimetric", "RelativeColorimetric", "Saturation",
                                                      "Perceptual"};
constexpr std::string_view kBlendModeNames[] = {
    "Normal",    "Multiply",  "Screen",     "Overlay",   "Darken", "Lighten",    "ColorDodge", "ColorBurn",
    "HardLight", "SoftLight", "Difference", "Exclusion", "Hue",    "Saturation", "Color",      "Luminosity"};
constexpr std::string_view kDeviceFunctionKeys[] = {"BG", "BG2", "UCR", "UCR2", "TR", "TR2", "HT"};

// The widths of CIDs and the numbers of TJ are in thousandths of text space.
constexpr double kThousandth = 0.001;

struct CParameter {
  std::string_view key;
  void (*apply)(CGraphicsState& state, const CObjectPtr& value);
};

// Values of another kind leave the state as it was, as readers take them.
template <auto Member>
void SetNumber(CGraphicsState& state, const CObjectPtr& value) {
  if (value.IsNumber()) state.*Member = value.GetRealValue();
}

template <auto Member>
void SetInteger(CGraphicsState& state, const CObjectPtr& value) {
  if (value.IsNumber()) state.*Member = value.GetIntegerValue();
}

// Readers leave the style of caps or joins as it was where a real stands for it (ISO 32000-1, table 58).
template <auto Member>
void SetStyle(CGraphicsState& state, const CObjectPtr& value) {
  if (value.IsInteger()) state.*Member = value.GetIntegerValue();
}

template <auto Member>
void SetBoolean(CGraphicsState& state, const CObjectPtr& value) {
  if (value.IsBoolean()) state.*Member = value.GetBooleanValue();
}

constexpr CParameter kParameters[] = {
    {"CA",
     [](CGraphicsState& s, const CObjectPtr& v) { s.stroke.alpha = v.IsNumber() ? v.GetRealValue() : s.stroke.alpha; }},
    {"ca",
     [](CGraphicsState& s, const CObjectPtr& v) { s.fill.alpha = v.IsNumber() ? v.GetRealValue() : s.fill.alpha; }},
    {"BM", [](CGraphicsState& s, const CObjectPtr& v) { s.SetBlendMode(v); }},
    {"AIS", SetBoolean<&CGraphicsState::alphaIsShape>},
    {"OP", [](CGraphicsState& s,
              const CObjectPtr& v) { s.stroke.overprint = v.IsBoolean() ? v.GetBooleanValue() : s.stroke.overprint; }},
    {"op", [](CGraphicsState& s,
              const CObjectPtr& v) { s.fill.overprint = v.IsBoolean() ? v.GetBooleanValue() : s.fill.overprint; }},
    {"OPM", SetInteger<&CGraphicsState::overprintMode>},
    {"SA", SetBoolean<&CGraphicsState::strokeAdjustment>},
    {"SM", SetNumber<&CGraphicsState::smoothness>},
    {"TK", SetBoolean<&CGraphicsState::textKnockout>},
    {"LW", SetNumber<&CGraphicsState::lineWidth>},
    {"LC", SetStyle<&CGraphicsState::lineCap>},
    {"LJ", SetStyle<&CGraphicsState::lineJoin>},
    {"ML", SetNumber<&CGraphicsState::miterLimit>},
    {"D", [](CGraphicsState& s, const CObjectPtr& v) { s.dash = CDashPattern::FromEntry(v).value_or(s.dash); }},
    {"RI",
     [](CGraphicsState& s, const CObjectPtr& v) {
       if (v.IsName()) s.SetRenderingIntent(v.GetName());
     }},
    {"FL", SetNumber<&CGraphicsState::flatness>},
};

std::optional<int> IndexOf(std::span<const std::string_view> names, std::string_view name) {
  const auto found = std::ranges::find(names, name);
  if (found == names.end()) return std::nullopt;
  return static_cast<int>(found - names.begin());
}

bool AreNearlyEqual(const CTransformMatrix& m, const CTransformMatrix& n) {
  constexpr double kTolerance = 0.00001;
  const double differences[] = {m.a - n.a, m.b - n.b, m.c - n.c, m.d - n.d, m.e - n.e, m.f - n.f};
  return std::ranges::all_of(differences, [](double difference) { return std::abs(difference) < kTolerance; });
}

bool AreEquivalent(const CColorSpace* first, const CColorSpace* second) {
  if (first == second) return true;
  if (!first || !second || first->GetFamily() != second->GetFamily()) return false;
  if (first->GetFamily() != TColorSpaceFamily::ePattern) return DOC::IsDeviceFamily(first->GetFamily());
  return AreEquivalent(first->GetBaseColorSpace(), second->GetBaseColorSpace());
}

bool AreEquivalent(const CPaint& first, const CPaint& second) {
  return AreEquivalent(first.colorSpace, second.colorSpace) && first.color == second.color &&
         first.pattern == second.pattern && first.alpha == second.alpha && first.overprint == second.overprint;
}

auto TieExactParameters(const CGraphicsState& s) {
  return std::tie(s.charSpacing, s.wordSpacing, s.horizontalScaling, s.leading, s.font, s.fontSize, s.textRenderingMode,
                  s.textRise, s.textKnockout, s.textMatrix, s.textLineMatrix, s.lineWidth, s.lineCap, s.lineJoin,
                  s.miterLimit, s.dash, s.renderingIntent, s.overprintMode, s.deviceFunctions, s.flatness, s.smoothness,
                  s.strokeAdjustment, s.blendMode, s.softMask, s.alphaIsShape, s.glyphScale, s.averageGlyphWidth,
                  s.spaceWidth, s.compositeFont, s.verticalWriting, s.uncolored);
}

struct CCompositeCode {
  uint16_t cid = 0;
  size_t length = 0;
  bool isWordSpace = false;
};

// The code that starts at `at`, as a composite font reads it: a byte that the CMap maps alone or that begins no longer
// code, a longer code of the CMap, or else two bytes.
CCompositeCode ReadCompositeCode(const CEncoding& encoding, std::string_view bytes, size_t at) {
  const auto first = static_cast<uint8_t>(bytes[at]);
  uint32_t found = encoding.GetCID1(first);
  size_t length = 1;
  const bool isWordSpace = first == ' ' && IsMappedCID(found);
  if (const auto longer = IsMappedCID(found) || !encoding.HasLongCodes()
                              ? std::nullopt
                              : encoding.ReadLongCharacter(ZEB::AsBytes(bytes.substr(at)))) {
    found = longer->cid;
    length = longer->code.length;
  } else if (!IsMappedCID(found) && encoding.BeginsLongerCodes(first)) {
    const uint8_t second = at + 1 < bytes.size() ? static_cast<uint8_t>(bytes[at + 1]) : 0;
    length = std::min<size_t>(2, bytes.size() - at);
    found = encoding.GetCID2(static_cast<uint16_t>(first << 8 | second));
  }
  return {static_cast<uint16_t>(IsMappedCID(found) ? found : 0), length, isWordSpace};
}

double GetCompositeAdvance(const CGraphicsState& state, std::string_view bytes) {
  CFont& font = *state.font;
  const CEncoding* encoding = font.GetEncoding();
  if (!encoding) return 0;

  double total = 0;
  for (size_t i = 0; i < bytes.size();) {
    const CCompositeCode code = ReadCompositeCode(*encoding, bytes, i);
    i += code.length;
    total += state.GetAdvance(state.verticalWriting ? font.GetVerticalAdvance(code.cid) : font.GetWidth(code.cid),
                              code.isWordSpace);
  }
  return total;
}

}  // namespace

std::string_view GetRenderingIntentName(TRenderingIntent intent) {
  return intent == TRenderingIntent::Undefined ? "" : kRenderingIntentNames[static_cast<size_t>(intent)];
}

std::string_view GetBlendModeName(TBlendMode mode) {
  return mode == TBlendMode::Undefined ? "" : kBlendModeNames[static_cast<size_t>(mode)];
}

std::optional<TRenderingIntent> FindRenderingIntent(std::string_view name) {
  const std::optional<int> index = IndexOf(kRenderingIntentNames, name);
  if (!index) return std::nullopt;
  return static_cast<TRenderingIntent>(*index);
}

DOC::CColor GetInitialColor(const CColorSpace& space) {
  DOC::CColor color;
  const TColorSpaceFamily family = space.GetFamily();
  if (family == TColorSpaceFamily::ePattern) return color;

  color.SetCount(space.GetComponentCount());
  const std::span<double> components = color.GetComponents();
  if (family == TColorSpaceFamily::eDeviceCMYK) {
    components.back() = 1;
  } else if (family == TColorSpaceFamily::eSeparation || family == TColorSpaceFamily::eDeviceN) {
    std::ranges::fill(components, 1);
  } else if (family == TColorSpaceFamily::eLab || family == TColorSpaceFamily::eICCBased) {
    const std::span<const double> range = space.GetRange();
    for (size_t i = 0; i < components.size() && 2 * i + 1 < range.size(); ++i) {
      components[i] = std::min(std::max(0.0, range[2 * i]), range[2 * i + 1]);
    }
  }
  return color;
}

CDashPattern::CDashPattern(std::span<const double> newLengths, double newPhase)
    : count(static_cast<int>(std::min<size_t>(newLengths.size(), kMaxCount))), phase(newPhase) {
  std::copy_n(newLengths.begin(), count, lengths.begin());
}

std::optional<CDashPattern> CDashPattern::FromEntry(const CObjectPtr& entry) {
  if (!entry.IsArray() || entry.GetSize() != 2 || !entry[0].IsArray() || !entry[1].IsNumber()) return std::nullopt;
  CDashPattern dash;
  dash.phase = entry[1].GetRealValue();
  for (const CObjectPtr& length : entry[0].Elements()) {
    if (dash.count == kMaxCount) break;
    dash.lengths[dash.count++] = length.GetRealValue();
  }
  return dash;
}

bool CDashPattern::operator==(const CDashPattern& other) const {
  return count == other.count && phase == other.phase && std::ranges::equal(GetLengths(), other.GetLengths());
}

CGraphicsState::CGraphicsState(CDocument* owner) : document(owner) {
  if (document) stroke.colorSpace = fill.colorSpace = document->GetDeviceGray();
}

void CGraphicsState::RestoreKeepingTextObject(CGraphicsState saved) {
  saved.textObjectCount = textObjectCount;
  saved.textMatrix = textMatrix;
  saved.textLineMatrix = textLineMatrix;
  *this = std::move(saved);
}

void CGraphicsState::SetUndefined(TKeepTransparency keepTransparency) {
  // Where negative values are legal, an unlikely one that is too small to show in a computed position.
  constexpr double kUnlikely = 3.141e-10;

  for (CPaint* paint : {&stroke, &fill}) *paint = {nullptr, {}, {}, paint->alpha, false};
  charSpacing = wordSpacing = leading = textRise = kUnlikely;
  horizontalScaling = 1 + kUnlikely;
  font = nullptr;
  fontSize = 1;
  textKnockout = true;
  textRenderingMode = lineCap = lineJoin = dash.count = overprintMode = kUndefined;
  lineWidth = miterLimit = dash.phase = flatness = smoothness = kUndefined;
  renderingIntent = TRenderingIntent::Undefined;
  deviceFunctions = {};
  strokeAdjustment = false;
  if (keepTransparency == TKeepTransparency::Yes) return;

  blendMode = TBlendMode::Undefined;
  softMask.Release();
  stroke.alpha = fill.alpha = kUndefined;
  alphaIsShape = false;
}

bool CGraphicsState::operator==(const CGraphicsState& other) const {
  return AreNearlyEqual(ctm, other.ctm) && AreEquivalent(stroke, other.stroke) && AreEquivalent(fill, other.fill) &&
         TieExactParameters(*this) == TieExactParameters(other);
}

void CGraphicsState::SetRenderingIntent(std::string_view name) {
  renderingIntent = FindRenderingIntent(name).value_or(TRenderingIntent::RelativeColorimetric);
}

bool CGraphicsState::SetBlendModeName(std::string_view name) {
  const std::optional<int> index = IndexOf(kBlendModeNames, name);
  blendMode = index ? static_cast<TBlendMode>(*index) : TBlendMode::Normal;
  return index || name == "Compatible";
}

void CGraphicsState::SetBlendMode(const CObjectPtr& value) {
  SetBlendModeName(value.GetName());
  for (const CObjectPtr& element : value.Elements()) {
    if (SetBlendModeName(element.GetName())) break;
  }
}

void CGraphicsState::SetFont(CFont& newFont) {
  // Only the CMap of a composite font writes vertically. A simple font's encoding, which can take reading its program,
  // is left to whoever shows text with it.
  const bool isComposite = newFont.IsComposite();
  const CEncoding* encoding = isComposite ? newFont.GetEncoding() : nullptr;
  font = &newFont;
  compositeFont = isComposite;
  verticalWriting = encoding && encoding->IsVertical();
  glyphScale = newFont.GetUnitsScale();
}

void CGraphicsState::SetParameter(std::string_view key, const CObjectPtr& value, std::string_view traceComponent) {
  if (const auto parameter = std::ranges::find(kParameters, key, &CParameter::key);
      parameter != std::end(kParameters)) {
    parameter->apply(*this, value);
  } else if (const std::optional<int> index = IndexOf(kDeviceFunctionKeys, key)) {
    deviceFunctions[*index] = value;
  } else if (key == "SMask" && value.IsDictionary()) {
    softMask = value;
  } else if (key == "SMask" && value.IsName()) {
    softMask.Release();
    if (!value.EqualsName("None")) ZEB::TraceError(traceComponent, "GS: Soft mask %s.", value.GetName());
  }
}

// ISO 32000-1, table 58: TR and TR2 are two forms of one parameter, the transfer function.
void CGraphicsState::ClearTransferFunctions() {
  for (const std::string_view key : {"TR", "TR2"}) deviceFunctions[*IndexOf(kDeviceFunctionKeys, key)].Release();
}

// ISO 32000-1, 9.4.4.
double CGraphicsState::GetAdvance(double glyphWidth, bool isWordSpace) const {
  const double advance = glyphWidth * (compositeFont ? kThousandth : glyphScale) * fontSize + charSpacing +
                         (isWordSpace ? wordSpacing : 0);
  return verticalWriting ? advance : advance * horizontalScaling;
}

double CGraphicsState::GetStringAdvance(std::string_view bytes) const {
  if (compositeFont) return GetCompositeAdvance(*this, bytes);

  const std::span<const double> widths = font->GetWidths();
  double total = 0;
  for (const uint8_t code : bytes) total += GetAdvance(code < widths.size() ? widths[code] : 0, code == ' ');
  return total;
}

size_t CGraphicsState::CutBetweenCodes(std::string_view bytes, size_t limit) const {
  if (bytes.size() <= limit) return bytes.size();
  const CEncoding* encoding = compositeFont && font ? font->GetEncoding() : nullptr;
  if (!encoding) return limit;
  size_t end = 0;
  for (size_t next = 0; next <= limit; next += ReadCompositeCode(*encoding, bytes, next).length) end = next;
  return end;
}

double CGraphicsState::GetAdjustmentAdvance(double adjustment) const {
  const double advance = -adjustment * kThousandth * fontSize;
  return verticalWriting ? advance : advance * horizontalScaling;
}

void CGraphicsState::AdvanceText(double distance) {
  textMatrix.e += distance * (verticalWriting ? textMatrix.c : textMatrix.a);
  textMatrix.f += distance * (verticalWriting ? textMatrix.d : textMatrix.b);
}

}  // namespace PDF
