// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "converter/color/color_converter.h"
#include "converter/color/device_families.h"
#include "converter/converter.h"
#include "converter/images/graphics_rules.h"
#include "pdf/content/number_limits.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/limits.h"

// The rules for shadings, tiling patterns and the functions of shadings.
namespace PDF {
namespace {

using enum TEntryVerdict;

// ISO 32000-1, 7.10.1: the types of functions.
constexpr int kSampledFunction = 0, kExponentialFunction = 2, kStitchingFunction = 3, kCalculatorFunction = 4;

// Both are empty for a value within the limits. A number beyond the reals of PDF/A-1 becomes the nearest integer, and
// one beyond the integers is clipped there; from PDF/A-2 on it stays a real, and only one beyond the reals is clipped.
// `clipped` says where either moves it.
CObjectPtr ClipBox(const CRect& box, TNumberLimits limits, bool& clipped) {
  const auto fit = [limits](double value) { return FitOperandToLimits(value, limits, nullptr); };
  const CRect fitted(fit(box.x1), fit(box.y1), fit(box.x2), fit(box.y2));
  clipped = fitted != box;
  return clipped ? MakeRectArray(fitted) : CObjectPtr();
}

// An integer beyond the integers that the step keeps is written as a real.
CObjectPtr ClipStep(const CObjectPtr& value, TNumberLimits limits, bool& clipped) {
  const double step = value.GetRealValue();
  const double fitted = FitOperandToLimits(step, limits, nullptr);
  clipped = fitted != step;
  const bool isLongInteger = value.IsInteger() && !IsWithinLimits(step, TNumberLimits::General);
  return clipped || isLongInteger ? MakeReal(fitted) : CObjectPtr();
}

TEntryVerdict TilingPatternKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  // They are collected anew as the content is copied.
  if (key == "Resources") return Skip;
  // ISO 32000-1, table 75: a tiling pattern has no group, and readers paint its cells as content of none. A copy of one
  // would be held to the rules of groups all the same, which one without S, of Transparency at PDF/A-1 or in a space
  // that no group blends in breaks.
  if (key == "Group") return Skip;

  const TNumberLimits limits = copy.converter.IsPDFA1() ? TNumberLimits::PdfA1 : TNumberLimits::General;
  CObjectPtr fitted;
  bool clipped = false;
  if (key == "BBox") fitted = ClipBox(ReadRect(value), limits, clipped);
  if (key == "XStep" || key == "YStep") fitted = ClipStep(value.Resolve(), limits, clipped);
  if (!fitted) return Copy;
  if (clipped) copy.converter.ReportEvent(PDF_M_PDFA_EVNT_CLIP);
  copy.target.AddEntry(key, fitted);
  return Skip;
}

// ISO 32000-1, 8.7.3.1: the cells repeat at every whole step of the pattern's space, so a translation moved by whole
// steps paints the same. At PDF/A-1 one beyond 32,767 is brought to the nearest cell of the origin; what stays beyond
// it is written in integers, and only cut beyond them.
void FitTilingTranslation(CDictionaryCopy& copy, CEntryCopy& entry) {
  constexpr double kLimit = Limits::kMaxRealOfPart1;
  const CTransformMatrix m = ReadMatrix(entry.value);
  const auto fits = [](double number) { return std::abs(number) <= kLimit; };
  if (fits(m.e) && fits(m.f)) return;
  const double stepX = copy.source["XStep"].GetRealValue(), stepY = copy.source["YStep"].GetRealValue();
  const double determinant = m.a * m.d - m.b * m.c;
  if (stepX != 0 && stepY != 0 && determinant != 0 && std::isfinite(determinant)) {
    // The translation as a point of the pattern's space, and the whole steps nearest to it.
    const double x = (m.e * m.d - m.f * m.c) / determinant, y = (m.f * m.a - m.e * m.b) / determinant;
    const double i = std::round(x / stepX) * stepX, j = std::round(y / stepY) * stepY;
    const double e = m.e - (i * m.a + j * m.c), f = m.f - (i * m.b + j * m.d);
    if (fits(e) && fits(f)) {
      entry.value = MakeMatrixArray({m.a, m.b, m.c, m.d, e, f});
      return;
    }
  }
  // The copy holds what is cut already.
  const CTransformMatrix given = ReadMatrix(copy.source["Matrix"]);
  if (!IsWithinLimits(given.e, TNumberLimits::General) || !IsWithinLimits(given.f, TNumberLimits::General)) {
    copy.converter.ReportEvent(PDF_M_PDFA_EVNT_CLIP);
  }
}

// ISO 32000-1, tables 75, 76 and 79: the Matrix of a pattern or of a function-based shading is six numbers, and the
// BBox of a tiling pattern four. MuPDF reads an element that is no number as 0, and a Matrix of fewer elements with 0
// for the rest, as the copy writes them. poppler reads such an element of a pattern's Matrix as that of the identity,
// which differs where it scales, and a pattern's Matrix of fewer elements as the identity; it paints no tiling pattern
// whose BBox holds other than four numbers, and no function-based shading whose Matrix holds other than six. Where the
// readings differ, the input is damaged.
void ReportUncertainArray(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& array, int count,
                          std::span<const int> uncertainElements) {
  if (!array.IsArray()) return;
  for (const int i : uncertainElements) {
    if (i >= array.GetSize() || array[i].IsNumber()) continue;
    copy.converter.ReportError({TEventKind::Corrupt}, PDF_E_VALTYPE,
                               {{"key", ZEB::FormatA("%s[%d]", std::string(key).c_str(), i)}, {"type", "number"}});
    return;
  }
  if (array.GetSize() < count) {
    copy.converter.ReportError({TEventKind::Corrupt}, PDF_E_ARRAYSIZE,
                               {{"name", std::string(key)}, {"n1", array.GetSize()}, {"n2", count}});
  }
}

constexpr int kMatrixSize = 6, kBoxSize = 4;
// The elements of a Matrix that scale, which are 1 in the identity.
constexpr int kMatrixScales[] = {0, 3};

// The same, where each of the first `checked` elements is to be a number.
void ReportUncertainElements(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& array, int count,
                             int checked) {
  std::vector<int> elements(std::max(checked, 0));
  std::iota(elements.begin(), elements.end(), 0);
  ReportUncertainArray(copy, key, array, count, elements);
}

// ISO 32000-1, table 75: the entries that a tiling pattern requires and that readers assume where they are missing.
constexpr std::string_view kAssumedTilingEntries[] = {"PaintType", "TilingType", "XStep", "YStep"};

TEntryVerdict TilingPatternValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  // Readers take one that is no number, such as a step given as a string, as missing; the post step completes it.
  if (std::ranges::find(kAssumedTilingEntries, entry.key) != std::end(kAssumedTilingEntries) &&
      !entry.value.IsNumber()) {
    return Skip;
  }
  if (entry.key == "Matrix") {
    ReportUncertainArray(copy, entry.key, entry.value, kMatrixSize, kMatrixScales);
    const TEntryVerdict verdict = RepairMatrix(entry);
    if (verdict == Copy) {
      if (copy.converter.IsPDFA1()) FitTilingTranslation(copy, entry);
      ReportClippedNumbers(copy, entry);
    }
    return verdict;
  }
  if (entry.key == "BBox") {
    ReportUncertainElements(copy, entry.key, entry.value, kBoxSize, entry.value.GetSize());
    return RepairBox(entry);
  }
  return IsOfATypeReadersIgnore(GetTilingPatternKeys(), entry.key, entry.value) ? Skip : Copy;
}

TEntryVerdict ShadingPatternValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  if (entry.key == "Matrix") {
    ReportUncertainArray(copy, entry.key, entry.value, kMatrixSize, kMatrixScales);
    const TEntryVerdict verdict = RepairMatrix(entry);
    if (verdict == Copy) ReportClippedNumbers(copy, entry);
    return verdict;
  }
  if (IsOfATypeReadersIgnore(GetShadingPatternKeys(), entry.key, entry.value)) return Skip;
  if (entry.key == "Shading") {
    const ZEB::CScopedValue inPattern(copy.converter.GetCopyState().inShadingPattern, true);
    entry.replacement = copy.converter.TraverseUnderKey(entry.value, entry.role);
    return entry.replacement ? Copy : Skip;
  }
  return Copy;
}

// ISO 32000-1, table 75, requires them. Readers paint a pattern that lacks one of them as coloured, with constant
// spacing, and with one tile next to the other, as poppler does; but MuPDF paints nothing with a pattern that lacks a
// step, so that one completed is reported as damage.
void TilingPatternPostStep(CDictionaryCopy& copy) {
  constexpr int kColored = 1, kConstantSpacing = 1;
  const CObjectPtr box = copy.target["BBox"];
  if (!box.IsArray() || box.GetSize() < 4) return;
  const CRect tile = ReadRect(box);
  for (const std::string_view step : {"XStep", "YStep"}) {
    const CObjectPtr given = copy.source[step];
    if (given.IsNumber()) continue;
    if (given.IsNull()) {
      copy.converter.ReportError({TEventKind::Corrupt}, PDF_E_KEYREQ, {{"key", std::string(step)}});
    } else {
      copy.converter.ReportError({TEventKind::Corrupt}, PDF_E_VALTYPE,
                                 {{"key", std::string(step)}, {"type", "number"}});
    }
  }
  // In the order of the entries that readers assume; a step is never 0. A tile without area paints nothing at any
  // step, and takes the step of 1 that the output requires.
  const auto step = [](double extent) { return extent != 0 ? MakeReal(extent) : MakeInteger(1); };
  const CObjectPtr defaults[] = {
      MakeInteger(kColored),
      MakeInteger(kConstantSpacing),
      step(tile.GetWidth()),
      step(tile.GetHeight()),
  };
  static_assert(std::size(defaults) == std::size(kAssumedTilingEntries));
  for (size_t i = 0; i < std::size(defaults); ++i) {
    const std::string_view key = kAssumedTilingEntries[i];
    if (!copy.target.Has(key)) copy.target.AddEntry(key, defaults[i]);
  }
}

// Readers take the default of an optional entry of another kind than its key takes, such as a C1 that is no array or an
// Order given as a string.
TEntryVerdict FunctionValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  const int type = copy.source["FunctionType"].GetIntegerValue(-1);
  const bool ignored = IsOfATypeReadersIgnore(GetFunctionKeys(), entry.key, entry.value) ||
                       IsOfATypeReadersIgnore(GetFunctionKeys(type), entry.key, entry.value);
  return ignored ? Skip : Copy;
}

// ISO 32000-1, 7.10.4: there is a bound between each two functions. Readers do not agree on more bounds: MuPDF reads
// those that it needs, which the copy keeps, and poppler paints nothing with the function. So the input is reported
// as corrupt.
void FitBounds(CDictionaryCopy& copy) {
  const CObjectPtr bounds = copy.target["Bounds"];
  if (copy.target["FunctionType"].GetIntegerValue() != kStitchingFunction || !bounds.IsArray()) return;
  const int count = std::max(copy.target["Functions"].GetSize() - 1, 0);
  const int given = bounds.GetSize();
  if (given == count) return;
  if (given > count) {
    copy.converter.ReportError({TEventKind::Corrupt}, PDF_E_ARRAYSIZE,
                               {{"name", "Bounds"}, {"n1", given}, {"n2", count}});
  }

  const double last = given > 0 ? bounds[given - 1].GetRealValue() : 0;
  const CObjectPtr repaired = MakeArray();
  for (int i = 0; i < count; ++i) repaired.Add(i < given ? bounds[i] : MakeReal(last));
  copy.target.AddEntry("Bounds", repaired);
}

// The first `count` elements of `array`, as a new array: the one copied may be shared.
CObjectPtr TakeFirstElements(const CObjectPtr& array, int count) {
  const CObjectPtr taken = MakeArray();
  for (int i = 0; i < std::min(count, array.GetSize()); ++i) taken.Add(array[i]);
  return taken;
}

// ISO 32000-1, 7.10.2: a sampled function that has an Encode has a pair of it for each input. Readers pass over what
// lies beyond, and give an input that has no pair the default (0, Size - 1), which the repaired Encode writes out.
// A Size or a stitching function's Encode of more elements than they need is not cut: poppler draws no such function.
void FitEncodeOfSampled(CDictionaryCopy& copy) {
  const CObjectPtr& function = copy.target;
  const CObjectPtr encode = function["Encode"], sizes = function["Size"];
  const int inputs = function["Domain"].GetSize() / 2;
  if (function["FunctionType"].GetIntegerValue(-1) != kSampledFunction || !encode.IsArray() || !sizes.IsArray() ||
      sizes.GetSize() < inputs || encode.GetSize() == 2 * inputs) {
    return;
  }
  const CObjectPtr repaired = TakeFirstElements(encode, 2 * std::min(encode.GetSize() / 2, inputs));
  for (int i = repaired.GetSize() / 2; i < inputs; ++i) {
    repaired.Add(MakeInteger(0));
    repaired.Add(MakeInteger(std::max(sizes[i].GetIntegerValue(), 1) - 1));
  }
  function.AddEntry("Encode", repaired);
}

// The components that the colours of a shading have: what its function gives, or what the pairs of Decode that follow
// those of the coordinates map.
int CountShadingComponents(const CObjectPtr& shading) {
  constexpr int kFirstMeshType = 4, kCoordinateValues = 4;
  if (const CObjectPtr function = shading["Function"]) return CountFunctionOutputs(function);
  const CObjectPtr decode = shading["Decode"];
  if (shading["ShadingType"].GetIntegerValue() < kFirstMeshType || !decode.IsArray()) return 0;
  return std::max(decode.GetSize() - kCoordinateValues, 0) / 2;
}

// ISO 32000-1, 8.6.4.1: readers take a component of a device space beyond 0 to 1 as the nearest of them. The space that
// the output paints a shading in instead may not: poppler paints a CalRGB colour with a negative component black.
// Where the resources give the space a Default space, the components are those of the Default space, which the output
// keeps.
// The device space that the copy writes a shading in: its ColorSpace where that is one, or the device space of the N of
// a profile stream whose profile has other components, where the colours have N components.
const CDeviceFamily* FindWrittenDevice(const CDictionaryCopy& copy) {
  const CObjectPtr space = copy.source["ColorSpace"];
  if (space.IsName()) return FindDeviceFamily(space.GetName());
  const CDeviceFamily* declared = FindDeclaredDevice(copy.converter, space);
  return declared && CountShadingComponents(copy.source) == declared->components ? declared : nullptr;
}

bool PaintsInDeviceComponents(const CDictionaryCopy& copy) {
  if (FindUnreadProfileDevice(copy.converter, copy.source["ColorSpace"])) return true;
  const CDeviceFamily* device = FindWrittenDevice(copy);
  const CCopyState& state = copy.converter.GetCopyState();
  return device && (state.inShadingPattern || !FindKeptDefaultSpace(copy.converter, state.sourceResources, *device));
}

// Which functions of such a shading the copy clips to 0 to 1: none where the output keeps the device space under an
// output intent. Readers take the outputs of the function of a shading of types 1 to 3 at each point; in a mesh they
// take them at the vertices and interpolate the colours, which clipping them first changes, and poppler shows only
// those of exponential functions alike when they are clipped.
TDeviceRangeFit FitsFunctionToDeviceRange(CDictionaryCopy& copy) {
  constexpr int kLastFunctionShading = 3;
  const CDeviceFamily* device = FindWrittenDevice(copy);
  if (!PaintsInDeviceComponents(copy) ||
      (device && copy.converter.GetColors().ConvertName(MakeName(device->name)).IsName())) {
    return TDeviceRangeFit::None;
  }
  return copy.source["ShadingType"].GetIntegerValue() <= kLastFunctionShading ? TDeviceRangeFit::Every
                                                                              : TDeviceRangeFit::Exponential;
}

bool IsOutsideDeviceRange(double component) { return component < 0 || component > 1; }

// Empty where nothing changes.
CObjectPtr FitDeviceBackground(const CObjectPtr& background) {
  if (!background.IsArray()) return {};
  std::vector<double> fitted;
  for (int i = 0; i < background.GetSize(); ++i) {
    if (!background[i].IsNumber()) return {};
    fitted.push_back(background[i].GetRealValue());
  }
  if (std::ranges::none_of(fitted, IsOutsideDeviceRange)) return {};
  for (double& component : fitted) component = std::clamp(component, 0.0, 1.0);
  return MakeRealArray(fitted);
}

// Whether an exponential function gives an output beyond 0 to 1 for an input in its Domain, which readers clip the
// input to. Its outputs lie between those at the ends of the Domain and at 0; one that readers cannot compute there is
// left as it is.
bool ReachesBeyondDeviceRange(const CObjectPtr& function, const std::vector<double>& c0,
                              const std::vector<double>& c1) {
  const CObjectPtr domain = function["Domain"];
  std::vector<double> inputs = {0, 1};
  if (domain.IsArray() && domain.GetSize() == 2 && domain[0].IsNumber() && domain[1].IsNumber()) {
    inputs = domain.GetRealValues();
    if (inputs[0] < 0 && inputs[1] > 0) inputs.push_back(0);
  }
  const double exponent = function["N"].GetRealValue(1);
  for (const double input : inputs) {
    const double power = std::pow(input, exponent);
    if (!std::isfinite(power)) return false;
    for (size_t i = 0; i < c0.size(); ++i) {
      if (IsOutsideDeviceRange(c0[i] + power * (c1[i] - c0[i]))) return true;
    }
  }
  return false;
}

// A Range of numbers, one pair an output; empty for one that readers cannot read.
std::vector<double> ReadRange(const CObjectPtr& range, int outputs) {
  const auto isNumber = [](const CObjectPtr& bound) { return bound.IsNumber(); };
  if (!range.IsArray() || range.GetSize() == 0 || (outputs > 0 && range.GetSize() != 2 * outputs) ||
      range.GetSize() % 2 != 0 || !std::ranges::all_of(range.Elements(), isNumber)) {
    return {};
  }
  return range.GetRealValues();
}

// The Range that clips the outputs of a function as readers clip those of a device space, which they clip to 0 to 1;
// empty where they lie within already, or the function is one whose outputs readers clip to no Range of its own. A
// Range of its own is narrowed to 0 to 1: readers clip to it first.
std::vector<double> FitRangeToDevice(const CObjectPtr& function, TDeviceRangeFit fit) {
  const int type = function["FunctionType"].GetIntegerValue(-1);
  std::vector<double> range;
  if (type == kExponentialFunction && fit != TDeviceRangeFit::None) {
    const CObjectPtr c0 = function["C0"], c1 = function["C1"];
    if (!c0.IsArray() || !c1.IsArray() || c0.GetSize() != c1.GetSize()) return {};
    if (!ReachesBeyondDeviceRange(function, c0.GetRealValues(), c1.GetRealValues())) return {};
    if (!function["Range"]) {
      for (int i = 0; i < c0.GetSize(); ++i) range.insert(range.end(), {0.0, 1.0});
      return range;
    }
    range = ReadRange(function["Range"], c0.GetSize());
  } else if ((type == kSampledFunction || type == kCalculatorFunction) && fit == TDeviceRangeFit::Every) {
    range = ReadRange(function["Range"], 0);
  }
  if (std::ranges::none_of(range, IsOutsideDeviceRange)) return {};
  for (double& bound : range) bound = std::clamp(bound, 0.0, 1.0);
  return range;
}

// Gives a function whose outputs may lie beyond 0 to 1 the Range that readers clip them to in a device space.
void FitOutputsToDevice(const CObjectPtr& function, TDeviceRangeFit fit) {
  const std::vector<double> range = FitRangeToDevice(function, fit);
  if (range.empty()) return;
  // The samples of a sampled function are decoded to its Range where it has no Decode.
  if (function["FunctionType"].GetIntegerValue(-1) == kSampledFunction && !function.Has("Decode")) {
    function.AddEntry("Decode", function["Range"]);
  }
  function.AddEntry("Range", MakeRealArray(range));
}

void FunctionPostStep(CDictionaryCopy& copy) {
  FitBounds(copy);
  FitEncodeOfSampled(copy);
  FitOutputsToDevice(copy.target, copy.converter.GetCopyState().deviceRangeFit);
}

TEntryVerdict ShadingValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  ReportClippedNumbers(copy, entry);
  constexpr int kFunctionBasedShading = 1;
  if (entry.key == "Matrix") {
    if (copy.source["ShadingType"].GetIntegerValue() == kFunctionBasedShading) {
      ReportUncertainElements(copy, entry.key, entry.value, kMatrixSize, kMatrixSize);
    }
    return RepairMatrix(entry);
  }
  if (entry.key == "Background" && PaintsInDeviceComponents(copy)) {
    if (const CObjectPtr fitted = FitDeviceBackground(entry.value)) entry.value = fitted;
  }
  // ISO 32000-1, table 78: the box is optional and only clips. Readers pass over one that is no array; one of fewer
  // numbers, or of others, poppler passes over too, where MuPDF clips everything away: it is left out, which loses
  // nothing.
  constexpr int kBoxSize = 4;
  if (entry.key == "BBox") return entry.value.IsArray() && !CompleteNumberArray(entry.value, kBoxSize) ? Copy : Skip;
  if (entry.key != "ColorSpace") {
    const int type = copy.source["ShadingType"].GetIntegerValue();
    const bool ignored = IsOfATypeReadersIgnore(GetShadingKeys(), entry.key, entry.value) ||
                         IsOfATypeReadersIgnore(GetShadingKeys(type), entry.key, entry.value);
    if (ignored) return Skip;
    if (entry.key == "Function") {
      const ZEB::CScopedValue fit(copy.converter.GetCopyState().deviceRangeFit, FitsFunctionToDeviceRange(copy));
      entry.replacement = copy.converter.TraverseUnderKey(entry.value, entry.role);
      return entry.replacement ? Copy : Skip;
    }
    return Copy;
  }
  // Colours that have the components that the N of the profile stream says stay in the device space of N.
  if (!FindDeclaredDevice(copy.converter, entry.value)) {
    ReportOverruledComponentCount(copy.converter, entry.value);
    return Copy;
  }
  if (const CDeviceFamily* device = FindWrittenDevice(copy)) {
    entry.value = MakeName(device->name);
  } else {
    ReportOverruledComponentCount(copy.converter, entry.value);
  }
  return Copy;
}

TDeviceRangeFit FindFitNeeded(const CObjectPtr& function, TDeviceRangeFit fit, int& depth) {
  constexpr int kMaxDepth = 16;
  const ZEB::CDepthGuard level(depth, kMaxDepth);
  const CObjectPtr value = function.Resolve();
  if (!level || (!value.IsArray() && !value.IsDictionary())) return TDeviceRangeFit::None;
  const int type = value["FunctionType"].GetIntegerValue(-1);
  if (value.IsDictionary() && type != kStitchingFunction) {
    if (FitRangeToDevice(value, fit).empty()) return TDeviceRangeFit::None;
    return type == kExponentialFunction ? TDeviceRangeFit::Exponential : TDeviceRangeFit::Every;
  }
  // No part needs more than `fit`.
  TDeviceRangeFit needed = TDeviceRangeFit::None;
  for (const CObjectPtr& part : (value.IsArray() ? value : value["Functions"]).Elements()) {
    needed = std::max(needed, FindFitNeeded(part, fit, depth));
    if (needed == fit) break;
  }
  return needed;
}

}  // namespace

TDeviceRangeFit FindDeviceRangeFitNeeded(const CObjectPtr& function, TDeviceRangeFit fit) {
  if (fit == TDeviceRangeFit::None) return fit;
  int depth = 0;
  return FindFitNeeded(function, fit, depth);
}

const CDictionaryRules kShadingRules = {.valueRule = ShadingValueRule};
const CDictionaryRules kTilingPatternRules = {
    .keyRule = TilingPatternKeyRule, .valueRule = TilingPatternValueRule, .postStep = TilingPatternPostStep};
const CDictionaryRules kShadingPatternRules = {.valueRule = ShadingPatternValueRule};
const CDictionaryRules kFunctionRules = {.valueRule = FunctionValueRule, .postStep = FunctionPostStep};

}  // namespace PDF
