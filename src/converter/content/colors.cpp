// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/walk_guards.h"
#include "color/functions/function.h"
#include "color/spaces/color_space.h"
#include "color/spaces/icc_based_color_space.h"
#include "converter/color/color_converter.h"
#include "converter/color/device_families.h"
#include "converter/color/unmade_spaces.h"
#include "converter/content/content_copier.h"
#include "converter/content/default_color_spaces.h"
#include "converter/converter.h"
#include "pdf/content/content_nesting.h"
#include "pdf/content/parser/operator_table.h"
#include "pdf/document/resources.h"
#include "validator/key_rules.h"

// The colour operators, and the colours that stand in for those of the input while transparency is emulated.
namespace PDF {
namespace {

using enum TPaintSide;

constexpr std::string_view kHatchingName = "TTP010";
constexpr std::string_view kHatchingSpaceSuffix = "TTP";

// A resource that the input names but does not define changes nothing for any reader; named in the output, it would
// leave the output malformed.
bool IsDefined(const CObjectPtr& resource) { return resource.IsDictionary() || resource.IsStream(); }

constexpr int kTilingPattern = 1;
constexpr int kShadingPattern = 2;
constexpr int kFirstShadingType = 1;
constexpr int kLastShadingType = 7;

// ISO 32000-1, 7.10: readers refuse a function, and paint nothing with its shading, where an array of it, or of a
// function that it is made of, holds another value than the numbers or integers that its key takes, as a C0 with a
// name among its numbers. The copy could only leave the array out, which gives the function other outputs.
bool HoldsOthersThanItsKeysTake(const CObjectPtr& function) {
  ZEB::CVisitedSet<CObjectPtr> visited;
  std::vector<CObjectPtr> pending = {function};
  while (!pending.empty()) {
    const CObjectPtr next = std::move(pending.back());
    pending.pop_back();
    if (!visited.Visit(next)) continue;
    const CObjectPtr parts = next.IsArray() ? next : next["Functions"];
    for (const CObjectPtr& part : parts.Elements()) pending.push_back(part);
    if (next.IsArray()) continue;
    for (const TKeyTable table : {GetFunctionKeys(), GetFunctionKeys(next["FunctionType"].GetIntegerValue(-1))}) {
      for (const CKeyRule& rule : table) {
        const CObjectPtr entry = next[rule.Key()];
        if (entry.IsArray() && AllowsValueType(rule, entry) && !AllowsValue(rule, entry)) return true;
      }
    }
  }
  return false;
}

// ISO 32000-1, 8.7.4.5: an array of functions gives one colour component from each of its functions, which each take
// what the type of the shading takes. An element of more outputs is one that readers do not agree on, and poppler
// paints nothing with one of other inputs; copied, the array leaves the output malformed. An element that cannot be
// built is judged by what it lacks.
bool HasFittingElements(const CObjectPtr& function, int inputs) {
  const CObjectPtr array = function.Resolve();
  if (!array.IsArray()) return true;
  return std::ranges::all_of(array.Elements(), [inputs](const CObjectPtr& element) {
    const std::unique_ptr<CFunction> built = CFunction::CreateWithoutSamples(element);
    return !built || (built->GetOutputCount() == 1 && built->GetInputCount() == inputs);
  });
}

// ISO 32000-1, 8.7.4.5: a shading paints in a colour space that is no pattern space, and its function maps what its
// type takes to the components of that space. Readers paint nothing with a space that cannot be made, a pattern space,
// a function that lacks what its type needs or one whose counts do not fit, as with a shading of no known type. Colours
// that have the components of the N of a profile stream stay in the device space of N, which the copy writes in its
// place.
bool ReportUnfitSpaceOrFunction(CConverter& converter, const CObjectPtr& shading, int type) {
  const CObjectPtr spaceObject = shading["ColorSpace"];
  const CColorSpace* space = CColorSpace::Create(converter.GetInput(), spaceObject);
  if (!space) {
    converter.ReportError({TEventKind::Corrupt}, PDF_E_INVCS);
    return true;
  }
  if (space->GetFamily() == DOC::TColorSpaceFamily::ePattern) {
    converter.ReportError({TEventKind::Corrupt}, PDF_E_VALPROHIB, {{"key", "ColorSpace"}, {"val", "Pattern"}});
    return true;
  }
  if (ReportSpaceReadersCannotMake(converter, space)) return true;
  const CObjectPtr function = shading["Function"];
  if (function.IsNull()) return false;
  if (HoldsOthersThanItsKeysTake(function) || CFunction::LacksWhatItsTypeNeeds(function)) {
    converter.ReportError({TEventKind::Corrupt}, PDF_E_INVFUNC);
    return true;
  }
  if (!HasFittingElements(function, GetShadingFunctionInputs(type))) {
    converter.ReportError({TEventKind::Corrupt}, PDF_E_INVFUNC);
    return true;
  }
  // One that cannot be built for a reason that the checks above do not name is kept for the copy to repair, but not
  // one nested deeper, or made of more functions, than readers and the analysis go.
  const std::unique_ptr<CFunction> built = CFunction::CreateWithoutSamples(function);
  if (!built && !CFunction::IsBeyondReadLimits(function)) return false;
  const CDeviceFamily* declared = FindDeclaredDevice(converter, spaceObject);
  if (built && built->GetInputCount() == GetShadingFunctionInputs(type) &&
      (built->GetOutputCount() == space->GetComponentCount() ||
       (declared && built->GetOutputCount() == declared->components))) {
    return false;
  }
  converter.ReportError({TEventKind::Corrupt}, PDF_E_INVFUNC);
  return true;
}

// ISO 32000-1, 8.7.4: a shading of no known type or without an entry that its type requires, or a shading pattern
// without a shading, is one that readers paint nothing with. Reports it as corrupt.
bool ReportUnusableShading(CConverter& converter, const CObjectPtr& shading) {
  if (!IsDefined(shading)) {
    converter.ReportError({TEventKind::Corrupt}, PDF_E_KEYREQ, {{"key", "Shading"}});
    return true;
  }
  const CObjectPtr type = shading["ShadingType"];
  const int value = type.GetIntegerValue();
  if (!type.IsInteger() || value < kFirstShadingType || value > kLastShadingType) {
    converter.ReportError({TEventKind::Corrupt}, PDF_E_VALREQ,
                          {{"key", "ShadingType"}, {"v1", value}, {"v2", "in the range of 1 to 7"}});
    return true;
  }
  for (const TKeyTable table : {GetShadingKeys(), GetShadingKeys(value)}) {
    for (const CKeyRule& rule : table) {
      const CObjectPtr entry = shading[rule.Key()];
      if (!rule.HasAny(Keys::Required) || (!entry.IsNull() && AllowsValue(rule, entry))) continue;
      converter.ReportError({TEventKind::Corrupt}, PDF_E_KEYREQ, {{"key", rule.Key()}});
      return true;
    }
  }
  return ReportUnfitSpaceOrFunction(converter, shading, value);
}

// ISO 32000-1, 8.7.3: a pattern of no known type, or a tiling pattern without the stream of its cell or without the
// box that bounds the cell, is one that readers paint nothing with; kept, it would leave the output malformed. A box
// of other than four numbers is one that the copy repairs. Reports it as corrupt.
bool ReportUnusablePattern(CConverter& converter, const CObjectPtr& pattern, std::string_view name) {
  const int type = pattern["PatternType"].GetIntegerValue();
  if (type == kShadingPattern) return ReportUnusableShading(converter, pattern["Shading"]);
  if (type != kTilingPattern) {
    converter.ReportError({TEventKind::Corrupt}, PDF_E_VALREQ,
                          {{"key", "PatternType"}, {"v1", type}, {"v2", "1 or 2"}});
    return true;
  }
  if (!pattern.IsStream()) {
    converter.ReportError({TEventKind::Corrupt}, PDF_E_UNKPAT, {{"name", std::string(name)}});
    return true;
  }
  if (const CObjectPtr box = pattern["BBox"]; box.IsNull()) {
    converter.ReportError({TEventKind::Corrupt}, PDF_E_KEYREQ, {{"key", "BBox"}});
    return true;
  } else if (!box.IsArray()) {
    converter.ReportError({TEventKind::Corrupt}, PDF_E_VALTYPE, {{"key", "BBox"}, {"type", "array"}});
    return true;
  }
  return false;
}

}  // namespace

// Copied, such a space would leave the output malformed.
bool ReportSpaceReadersCannotMake(CConverter& converter, const CColorSpace* space) {
  const std::optional<uint32_t> unmade = FindPartReadersCannotMake(converter, space);
  if (!unmade) return false;
  converter.ReportError({TEventKind::Corrupt}, *unmade);
  return true;
}

void CConverterContentCopier::SetStrokeColorSpace(std::string_view name) {
  if (GetState().uncolored) return FollowUncoloredSpace(name, Stroke);
  if (KeepsSpaceInPlaceOf(name) || !SelectColorSpace(name, Stroke)) return;
  GetActual(Stroke).requestedSpaceName = std::string(name);
}

void CConverterContentCopier::SetFillColorSpace(std::string_view name) {
  if (GetState().uncolored) return FollowUncoloredSpace(name, Fill);
  if (KeepsSpaceInPlaceOf(name) || !SelectColorSpace(name, Fill)) return;
  GetActual(Fill).requestedSpaceName = std::string(name);
}

// ISO 32000-1, 8.7.3.3: the colour operators of an uncoloured tiling pattern are not permitted and are ignored, and
// the output leaves them out. Readers draw them all the same, so the cell shows in the colour of its use where they
// showed the cell's own colours: that is said once for each pattern, and once for each form that it draws.
size_t CConverterContentCopier::ExecuteOperator(Token op) {
  if (m_reportsIgnoredColours && !m_ignoredColoursReported && GetState().uncolored &&
      kOperators[static_cast<size_t>(op)].category == TOperatorCategory::Color) {
    m_ignoredColoursReported = true;
    m_converter.ReportError({TEventKind::VisualDiff}, PDF_E_GOBJSTATE,
                            {{"op", GetKeyword(op)}, {"obj", "uncolored tiling pattern"}});
  }
  return COCRContentProcessor::ExecuteOperator(op);
}

// ISO 32000-1, 9.6.5 and 8.7.3.3: uncoloured content paints in the colour of what uses it, and readers pass over the
// colour operators of a glyph, so none is written. The parser still takes a space that it can make, for the operands of
// the sc or scn that follow are those of that space; read against the initial gray they would seem too many.
void CConverterContentCopier::FollowUncoloredSpace(std::string_view name, TPaintSide side) {
  if (!GetResources().GetColorSpace(&GetDocument(), name)) return;
  side == Stroke ? CContentParser::SetStrokeColorSpace(name) : CContentParser::SetFillColorSpace(name);
}

void CConverterContentCopier::SetStrokeColor(const DOC::CColor& color, TPatternName pattern) {
  SelectColor(FitDeviceComponents(ClipComponents(color), Stroke), pattern, Stroke);
}

void CConverterContentCopier::SetFillColor(const DOC::CColor& color, TPatternName pattern) {
  SelectColor(FitDeviceComponents(ClipComponents(color), Fill), pattern, Fill);
}

// ISO 32000-1, 8.6.4.1: a component of a device space lies between 0 and 1, and readers take one beyond as the nearest
// of them. The space that the output paints in instead may not: poppler paints a CalRGB colour with a negative
// component black.
DOC::CColor CConverterContentCopier::FitDeviceComponents(DOC::CColor color, TPaintSide side) {
  if (!TakesDeviceComponents(side)) return color;
  for (double& component : color.GetComponents()) component = std::clamp(component, 0.0, 1.0);
  return color;
}

// Content that has selected no space paints in the gray that it starts with, or in the space that its caller had in
// force, which is the output's where the caller's copy selected it.
bool CConverterContentCopier::TakesDeviceComponents(TPaintSide side) {
  if (const std::optional<std::string>& name = GetActual(side).requestedSpaceName) {
    const auto known = m_spaces.find(*name);
    return known != m_spaces.end() && known->second.takesDeviceComponents;
  }
  return TakesDeviceComponents(GetState().GetPaint(side).colorSpace);
}

// ISO 32000-1, 8.6.5.6: where the resources give a device space a Default space, the components are those of the
// Default space, which the output keeps.
bool CConverterContentCopier::TakesDeviceComponents(const CColorSpace* space) {
  if (space && space->GetFamily() == DOC::TColorSpaceFamily::ePattern) space = space->GetBaseColorSpace();
  if (!space) return false;
  const CDeviceFamily* device = IsDeviceFamily(space->GetFamily())
                                    ? &GetDeviceFamily(space->GetFamily())
                                    : m_converter.GetColors().FindSubstitutedFamily(space->GetObject());
  return device && !FindKeptDefaultSpace(m_converter, GetResources(), *device);
}

const CColorSpace* CConverterContentCopier::GetDeclaredDeviceSpace(TPaintSide side) {
  const std::optional<std::string>& name = GetActual(side).requestedSpaceName;
  const auto known = name ? m_spaces.find(*name) : m_spaces.end();
  return known != m_spaces.end() ? known->second.declaredDevice : CContentCopier::GetDeclaredDeviceSpace(side);
}

void CConverterContentCopier::PaintShading(std::string_view name) {
  FlushHorizontalScaling();
  const CObjectPtr shading = GetResources().GetShading(name);
  if (!IsDefined(shading) || ReportUnusableShading(m_converter, shading)) return;
  // ISO 32000-1, 11.6.4.4: the non-stroking alpha applies to a shading, and what no reader shows stays unseen.
  if (IsSeeThrough(Fill) && IsInvisible(Fill)) return;
  CContentCopier::PaintShading(name);
}

bool CConverterContentCopier::KeepsSpaceInPlaceOf(std::string_view name) {
  return ReportSpaceReadersCannotMake(m_converter, GetResources().GetColorSpace(&GetDocument(), name));
}

// A name that the resources lack selects nothing for readers, who go on painting in the space and colour before it; the
// parser reports it.
bool CConverterContentCopier::SelectColorSpace(std::string_view name, TPaintSide side) {
  const CPaint before = GetState().GetPaint(side);
  side == Stroke ? CContentParser::SetStrokeColorSpace(name) : CContentParser::SetFillColorSpace(name);
  CColorSpace*& space = GetState().GetPaint(side).colorSpace;
  if (!space) {
    GetState().GetPaint(side) = before;
    return false;
  }
  const CNamedSpace& converted = ConvertNamedSpace(name, *space);
  space = converted.space;
  if (!space) return true;
  WriteSpace(*space, converted.name, side);
  GetActual(side).standIn.reset();
  return true;
}

auto CConverterContentCopier::ConvertNamedSpace(std::string_view name, const CColorSpace& space) -> const CNamedSpace& {
  if (const auto known = m_spaces.find(name); known != m_spaces.end()) return known->second;

  const CObjectPtr copy = CopyColorSpace(space.GetObject());
  AddDefaultColorSpaces(copy);
  CNamedSpace converted = {.space = CColorSpace::Create(GetTargetDocument(), copy),
                           .declaredDevice = PDF::GetDeclaredPaintDeviceSpace(&space),
                           .takesDeviceComponents = TakesDeviceComponents(&space)};
  // A colour of a profile stream whose N names a device space is reported as it is set, with its count.
  if (!converted.declaredDevice) ReportOverruledComponentCount(m_converter, space.GetObject());
  if (copy.IsName()) {
    converted.name = copy.GetName();
  } else if (converted.space) {
    converted.name =
        IsDeviceFamily(space.GetFamily()) ? NameSubstituteFor(GetDeviceFamily(space.GetFamily())) : std::string(name);
    GetTargetResources().SetResource("ColorSpace", converted.name, copy);
  }
  return m_spaces.emplace(name, std::move(converted)).first->second;
}

// The family's fixed name, unless the input's resources give it to a space of their own.
std::string CConverterContentCopier::NameSubstituteFor(const CDeviceFamily& family) {
  return NameUntakenByInput("ColorSpace", family.substituteName);
}

// The name, unless the input's resources give it to something of their own in the category, which the content may
// select too: then the name and the first number that makes one they do not give. A name that the number makes too
// long is shortened as other long resource names are.
std::string CConverterContentCopier::NameUntakenByInput(std::string_view category, std::string_view name) {
  const CObjectPtr taken = GetResources()[category].Resolve();
  const auto candidate = [name](int number) {
    const std::string text = number ? std::string(name) + std::to_string(number) : std::string(name);
    return ShortenLongName(text).value_or(text);
  };
  std::string untaken = candidate(0);
  for (int number = 1; taken.IsDictionary() && taken.Has(untaken); ++number) untaken = candidate(number);
  return untaken;
}

void CConverterContentCopier::AddDefaultColorSpaces(const CObjectPtr& convertedSpace) {
  PDF::AddDefaultColorSpaces(m_converter, GetResources(), GetTargetResources(), convertedSpace);
}

void CConverterContentCopier::SelectColor(const DOC::CColor& color, TPatternName pattern, TPaintSide side) {
  if (GetState().uncolored) return;
  const CPaint& paint = GetState().GetPaint(side);
  if (paint.colorSpace == GetDocument().GetDeviceGray()) {
    side == Stroke ? SetStrokeColorSpace("DeviceGray") : SetFillColorSpace("DeviceGray");
  }
  if (pattern && !IsDefined(GetResources().GetPattern(*pattern))) {
    // The parser reports it. The paint stays what a pattern space starts with, which paints nothing.
    side == Stroke ? CContentParser::SetStrokeColor(color, pattern) : CContentParser::SetFillColor(color, pattern);
    return;
  }
  if (pattern && m_converter.GetCopyState().openPatterns.Contains(GetResources().GetPattern(*pattern).GetObjNumber())) {
    // ISO 32000-1, 8.7.3.1: a cell that paints with its own pattern never ends. Readers give up on it or paint nothing
    // with it, as with a pattern that the resources lack.
    m_converter.ReportError({TEventKind::Corrupt}, PDF_E_VALPROHIB,
                            {{"key", "Pattern"}, {"val", "<cyclic reference>"}});
    return SelectNoPattern(color, side);
  }
  if (pattern && ReportUnusablePattern(m_converter, GetResources().GetPattern(*pattern), *pattern)) {
    return SelectNoPattern(color, side);
  }
  if (pattern && IsBeyondContentNesting()) {
    // The analysis of the output, as readers, stops at a cell nested deeper.
    m_converter.AddMessage({TEventKind::Corrupt}, ZEB::CError(PDF_E_STOPPED).GetMessage());
    return SelectNoPattern(color, side);
  }
  // A colour of as many numbers as N of the profile stream says is one of the device space of N, and one of any
  // other count is kept in the space.
  if (const CColorSpace* declared = GetDeclaredDeviceSpace(side); declared && color.GetCount() > 0) {
    ReportOverruledComponentCount(m_converter, declared->GetComponentCount(), color.GetCount());
  }
  CActualPaint& actual = GetActual(side);
  if (actual.standIn && paint.colorSpace) {
    if (actual.standIn->colorSpace != paint.colorSpace) WriteSpace(*paint.colorSpace, side);
    actual.standIn.reset();
  }
  side == Stroke ? CContentCopier::SetStrokeColor(color, pattern) : CContentCopier::SetFillColor(color, pattern);
  actual.patternName = pattern.value_or("");
}

// The patterns, forms and Type 3 glyphs whose content is being copied, within each other, are as many as the analysis
// follows nested contents.
bool CConverterContentCopier::IsBeyondContentNesting() const {
  return GetContentNesting() >= CContentNesting::kMaxDepth;
}

size_t CConverterContentCopier::GetContentNesting() const {
  const CCopyState& state = m_converter.GetCopyState();
  return state.openPatterns.GetCount() + state.openForms.GetCount() + state.openGlyphs.GetCount();
}

void CConverterContentCopier::SelectNoPattern(const DOC::CColor& color, TPaintSide side) {
  side == Stroke ? CContentParser::SetStrokeColor(color, {}) : CContentParser::SetFillColor(color, {});
}

bool CConverterContentCopier::HasRequestedPaint(TPaintSide side) {
  const CPaint& paint = GetState().GetPaint(side);
  return GetActual(side).requestedSpaceName && paint.colorSpace && (paint.color.IsSet() || paint.pattern);
}

void CConverterContentCopier::WriteSpace(const CColorSpace& space, std::string_view name, TPaintSide side) {
  if (IsDeviceFamily(space.GetFamily())) {
    GetGenerator().SelectDeviceColorSpace(space.GetFamily(), side);
  } else {
    GetGenerator().SetColorSpace(name, side);
  }
}

// A space that the content has inherited gets its name only now, one that the input's resources do not give to a space
// of their own, which the content may select later.
void CConverterContentCopier::WriteSpace(const CColorSpace& space, TPaintSide side) {
  const CObjectPtr& object = space.GetObject();
  if (object.IsName()) return WriteSpace(space, object.GetName(), side);
  const CObjectPtr reserved = GetResources()["ColorSpace"].Resolve();
  WriteSpace(space, GetTargetResources().AddColorSpace(&GetTargetDocument(), object, reserved), side);
}

// Makes the output paint one side with what the input has asked for on the same side, or on the other.
void CConverterContentCopier::WritePaintOf(TPaintSide owner, TPaintSide side) {
  const CPaint& wanted = GetState().GetPaint(owner);
  if (!wanted.colorSpace) return;
  const CPaint current = GetActual(side).standIn.value_or(GetState().GetPaint(side));
  const bool isNewSpace = current.colorSpace != wanted.colorSpace;
  if (isNewSpace) WriteSpace(*wanted.colorSpace, side);
  if (!isNewSpace && current.color == wanted.color && current.pattern == wanted.pattern) return;

  if (wanted.pattern) {
    std::string& name = GetActual(owner).patternName;
    // An inherited pattern, named as an inherited space is.
    if (name.empty()) {
      const CObjectPtr reserved = GetResources()["Pattern"].Resolve();
      name = GetTargetResources().AddPattern(&GetTargetDocument(), CopyPattern(wanted.pattern), reserved);
    }
    GetGenerator().SetColorN(wanted.color, name, side);
  } else if (IsDeviceFamily(wanted.colorSpace->GetFamily())) {
    GetGenerator().SetDeviceColor(wanted.colorSpace->GetFamily(), wanted.color, side);
  } else if (wanted.color.IsSet()) {
    GetGenerator().SetColorN(wanted.color, {}, side);
  }
}

// Ends a stand-in.
void CConverterContentCopier::ApplyRequested(TPaintSide side) {
  if (!GetActual(side).standIn) return;
  SelectImplicitDeviceGray(side);
  WritePaintOf(side, side);
  GetActual(side).standIn.reset();
}

// The gray that content starts with is a device colour too; so is the gray in which a side paints that has no space of
// its own while the output has selected none for it.
void CConverterContentCopier::SelectImplicitDeviceGray(TPaintSide side) {
  if (GetState().uncolored || m_inheritsColours) return;
  const CColorSpace* space = GetState().GetPaint(side).colorSpace;
  const CColorSpace* written = GetGenerator().GetState().GetPaint(side).colorSpace;
  const bool isInitialGray = !written || written == GetTargetDocument().GetDeviceGray();
  if (space == GetDocument().GetDeviceGray() || (!space && isInitialGray)) SelectColorSpace("DeviceGray", side);
}

void CConverterContentCopier::PrepareToPaint(TPaintSide side) {
  ApplyRequested(side);
  SelectImplicitDeviceGray(side);
}

void CConverterContentCopier::StrokeInFillColor() {
  m_takenStyle = m_takenStyle | TInheritedStyle::StandIn;
  WritePaintOf(Fill, Stroke);
  GetActual(Stroke).standIn = GetState().fill;
}

// Content that has selected no space paints in the gray that it starts with, which is the input's DeviceGray; one that
// paints in a space inherited from its caller has no name for it, and its hatching space is named by the suffix alone.
std::string_view CConverterContentCopier::GetRequestedSpaceName(TPaintSide side) {
  if (const std::optional<std::string>& name = GetActual(side).requestedSpaceName) return *name;
  const CColorSpace* space = GetState().GetPaint(side).colorSpace;
  const auto gray = m_spaces.find("DeviceGray");
  const bool isInitialGray =
      space == GetDocument().GetDeviceGray() || (gray != m_spaces.end() && gray->second.space == space);
  return isInitialGray ? "DeviceGray" : "";
}

// Fills with the hatching in the colour that the input asks for on the `owner` side.
void CConverterContentCopier::FillWithHatching(TPaintSide owner) {
  m_takenStyle = m_takenStyle | TInheritedStyle::StandIn;
  CResources& resources = GetTargetResources();
  // The output keeps the names of the input's resources, so the hatching takes none of them.
  const std::string patternName = NameUntakenByInput("Pattern", kHatchingName);
  if (!resources.GetPattern(patternName)) {
    resources.SetResource("Pattern", patternName,
                          m_converter.GetColors().CreateTilingPattern(GetParserContext()->initialState.ctm));
  }

  const CPaint& paint = GetState().GetPaint(owner);
  CActualPaint& actual = GetActual(Fill);
  const std::string spaceName =
      NameUntakenByInput("ColorSpace", std::string(GetRequestedSpaceName(owner)) + std::string(kHatchingSpaceSuffix));
  resources.SetResource("ColorSpace", spaceName, MakeArray({MakeName("Pattern"), paint.colorSpace->GetObject()}));
  const CPaint hatching = {.colorSpace = resources.GetColorSpace(&GetTargetDocument(), spaceName),
                           .color = paint.color,
                           .pattern = resources.GetPattern(patternName)};

  const bool isNewSpace = !actual.standIn || actual.standIn->colorSpace != hatching.colorSpace;
  if (isNewSpace) GetGenerator().SetFillColorSpace(spaceName);
  if (isNewSpace || actual.standIn->color != hatching.color) GetGenerator().SetFillColorN(paint.color, patternName);
  actual.standIn = hatching;
}

}  // namespace PDF
