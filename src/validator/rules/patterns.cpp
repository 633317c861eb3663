// SPDX-License-Identifier: Apache-2.0
// Patterns, shadings and functions (ISO 32000-1, 8.7 and 7.10).
#include <algorithm>

#include "base/scoped_value.h"
#include "color/functions/calculator_program.h"
#include "color/functions/function.h"
#include "color/functions/function_types.h"
#include "color/spaces/color_space.h"
#include "pdf/objects/conversions.h"
#include "validator/content_validator.h"
#include "validator/object_reading.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

constexpr int kTilingPattern = 1;
constexpr int kShadingPattern = 2;
constexpr int kUncoloredPaintType = 2;

constexpr CKeyRule kTilingPatternKeys[] = {
    {"Type", Name, Is("Pattern")},
    {"PatternType", Integer | Required},
    {"PaintType", Integer | Required},
    {"TilingType", Integer | Required},
    {"BBox", Numbers | Required, AtLeast(4)},
    {"XStep", Number | Required},
    {"YStep", Number | Required},
    {"Matrix", Numbers, AtLeast(6)},
    {"Resources", Dictionary | Required, Since(ePDF12)},
};

constexpr CKeyRule kShadingPatternKeys[] = {
    {"Type", Name, Is("Pattern")},   {"PatternType", Integer | Required}, {"Shading", Dictionary | Stream | Required},
    {"Matrix", Numbers, AtLeast(6)}, {"ExtGState", Dictionary},
};

constexpr uint32_t kFunctions = Dictionary | Array | Stream;

constexpr CKeyRule kShadingKeys[] = {
    {"ShadingType", Integer | Required},
    {"ColorSpace", Name | Array | Required},
    {"Background", Numbers},
    {"BBox", Numbers, AtLeast(4)},
};

constexpr CKeyRule kFunctionShadingKeys[] = {
    {"Domain", Numbers, AtLeast(4)},
    {"Matrix", Numbers, AtLeast(6)},
    {"Function", kFunctions | Required},
};

constexpr CKeyRule kAxialShadingKeys[] = {
    {"Coords", Numbers | Required, AtLeast(4)},
    {"Domain", Numbers, AtLeast(2)},
    {"Function", kFunctions | Required},
    {"Extend", Booleans, AtLeast(2)},
};

constexpr CKeyRule kRadialShadingKeys[] = {
    {"Coords", Numbers | Required, AtLeast(6)},
    {"Domain", Numbers, AtLeast(2)},
    {"Function", kFunctions | Required},
    {"Extend", Booleans, AtLeast(2)},
};

constexpr CKeyRule kMeshShadingKeys[] = {
    {"BitsPerCoordinate", Integer | Required},
    {"BitsPerComponent", Integer | Required},
    {"BitsPerFlag", Integer | Required},
    {"Decode", Numbers | Required},
    {"Function", kFunctions},
};

constexpr CKeyRule kLatticeShadingKeys[] = {
    {"BitsPerCoordinate", Integer | Required},
    {"BitsPerComponent", Integer | Required},
    {"VerticesPerRow", Integer | Required},
    {"Decode", Numbers | Required},
    {"Function", kFunctions},
};

struct CShadingKind {
  int type;
  TKeyTable keys;
  int functionInputs;
  bool isMesh;  // Its function is optional.
};

constexpr CShadingKind kShadingKinds[] = {
    {1, kFunctionShadingKeys, 2, false}, {2, kAxialShadingKeys, 1, false},  {3, kRadialShadingKeys, 1, false},
    {4, kMeshShadingKeys, 1, true},      {5, kLatticeShadingKeys, 1, true}, {6, kMeshShadingKeys, 1, true},
    {7, kMeshShadingKeys, 1, true},
};

// Null for a type that there is not.
const CShadingKind* FindShadingKind(int type) {
  const CShadingKind* kind = std::ranges::find(kShadingKinds, type, &CShadingKind::type);
  return kind != std::end(kShadingKinds) ? kind : nullptr;
}

enum TFunctionType { eSampled = 0, eExponential = 2, eStitching = 3, eCalculator = 4 };

constexpr CKeyRule kFunctionKeys[] = {
    {"FunctionType", Integer | Required},
    {"Domain", Numbers | Required},
};

constexpr CKeyRule kSampledFunctionKeys[] = {
    {"Range", Numbers | Required},
    {"Size", Integers | Required},
    {"BitsPerSample", Integer | Required},
    {"Order", Integer},
    {"Encode", Numbers},
    {"Decode", Numbers},
};

constexpr CKeyRule kExponentialFunctionKeys[] = {
    {"C0", Numbers},
    {"C1", Numbers},
    {"N", Number | Required},
};

constexpr CKeyRule kStitchingFunctionKeys[] = {
    {"Functions", Array | Required},
    {"Bounds", Numbers | Required},
    {"Encode", Numbers | Required},
};

constexpr CKeyRule kCalculatorFunctionKeys[] = {
    {"Range", Numbers | Required},
};

// A function that contains itself cannot be built, and is better reported as what it is.
bool ListsItself(const CObjectPtr& function) {
  ZEB::CVisitedSet<CObjectPtr> visited;
  std::vector<CObjectPtr> pending = {function};
  while (!pending.empty()) {
    const CObjectPtr next = std::move(pending.back());
    pending.pop_back();
    for (const CObjectPtr& part : (next.IsArray() ? next : next["Functions"]).Elements()) {
      if (part == function) return true;
      if (visited.Visit(part)) pending.push_back(part);
    }
  }
  return false;
}

}  // namespace

TKeyTable GetTilingPatternKeys() { return kTilingPatternKeys; }
TKeyTable GetShadingPatternKeys() { return kShadingPatternKeys; }
TKeyTable GetShadingKeys() { return kShadingKeys; }

TKeyTable GetShadingKeys(int type) {
  const CShadingKind* kind = FindShadingKind(type);
  return kind ? kind->keys : TKeyTable{};
}

TKeyTable GetFunctionKeys() { return kFunctionKeys; }

TKeyTable GetFunctionKeys(int type) {
  switch (type) {
    case eSampled:
      return kSampledFunctionKeys;
    case eExponential:
      return kExponentialFunctionKeys;
    case eStitching:
      return kStitchingFunctionKeys;
    case eCalculator:
      return kCalculatorFunctionKeys;
    default:
      return {};
  }
}

int GetShadingFunctionInputs(int type) {
  const CShadingKind* kind = FindShadingKind(type);
  return kind ? kind->functionInputs : 0;
}

bool CValidator::OnPattern(const CObjectPtr& pattern) {
  const CObjectNumberGuard number(m_objectNumber, pattern);
  const int type = pattern["PatternType"].GetIntegerValue();
  if (type == kShadingPattern) {
    const CStaticContextDescription description(m_contexts, "shading pattern");
    CheckKeys(kShadingPatternKeys, pattern);
    bool isValid = false;
    {
      // A shading pattern has no resources of its own and paints alike wherever it is selected, so the default spaces
      // of the content that selects it do not stand for the device space of its shading.
      const ZEB::CScopedValue noContext(m_parserContext, nullptr);
      isValid = OnShading(pattern["Shading"]);
    }
    return isValid && OnExtGState(pattern["ExtGState"]);
  }
  if (type == kTilingPattern) {
    CheckTilingPattern(pattern);
  } else {
    Report(PDF_E_VALREQ, TIssue::PdfReference, {{"key", "PatternType"}, {"v1", type}, {"v2", "1 or 2"}});
  }
  return true;
}

void CValidator::CheckTilingPattern(const CObjectPtr& pattern) {
  const CPathGuard onPath(*this, pattern, "Pattern");
  if (!onPath) return;
  const CTilingPatternContextDescription description(m_contexts);
  CheckKeys(kTilingPatternKeys, pattern);
  OnGroup(pattern["Group"]);

  // A cell without resources of its own is drawn, and converted, with those of the content that selects the pattern,
  // and for a name that they lack those further out, so its names are read there too: a font that it alone shows has
  // its glyphs counted as used.
  const CContentValidatorContext* outer = GetContentContext();
  const bool hasOwnResources = !pattern["Resources"].IsNull();
  CContentValidatorContext context(&GetDocument(),
                                   hasOwnResources || !outer ? pattern["Resources"] : outer->InheritedResources());
  if (hasOwnResources) context.enclosing = outer;
  context.hasOwnResources = hasOwnResources;
  if (m_parserContext) {
    CGraphicsState& state = context.initialState = m_parserContext->initialState;
    state.ctm.Concat(ReadMatrix(pattern["Matrix"]));
    // A form may have been entered with this very pattern selected; the cell does not paint with it.
    state.stroke.pattern = state.fill.pattern = nullptr;
  }
  // ISO 32000-1, 8.7.3.3: the colour of an uncoloured cell is given, and judged, where the pattern is selected.
  context.initialState.uncolored = pattern["PaintType"].GetIntegerValue() == kUncoloredPaintType;
  CheckNestedContent(pattern, context, [&] {
    return ParseContent(*CreateContentValidator(pattern.GetDecodedStream(), ReadRect(pattern["BBox"])), context);
  });
}

bool CValidator::OnShading(const CObjectPtr& shading) {
  const CObjectNumberGuard number(m_objectNumber, shading);
  const CStaticContextDescription description(m_contexts, "shading");
  return CheckOrRecall(MakeResourceKey(TCheck::Shading, shading), [&] {
    CheckShadingEntries(shading);
    return true;
  });
}

void CValidator::CheckShadingEntries(const CObjectPtr& shading) {
  CheckKeys(kShadingKeys, shading);
  CColorSpace* space = CColorSpace::Create(GetDocument(), shading["ColorSpace"]);
  if (!space) {
    Report(PDF_E_INVCS, TIssue::PdfReference);
    return;
  }
  CheckNotPatternSpace(shading["ColorSpace"]);
  CheckColorSpace(space);

  const int type = shading["ShadingType"].GetIntegerValue();
  const CShadingKind* kind = FindShadingKind(type);
  if (!kind) {
    Report(PDF_E_VALREQ, TIssue::PdfReference,
           {{"key", "ShadingType"}, {"v1", type}, {"v2", "in the range of 1 to 7"}});
    return;
  }
  CheckKeys(kind->keys, shading);
  // ISO 19005-2, 6.1.7.2: the filters of mesh data are judged as those of any stream, which only reading them does.
  if (shading.IsStream()) ReadAndDiscard(shading.GetDecodedStream());
  const CObjectPtr function = shading["Function"];
  if (kind->isMesh && function.IsNull()) return;
  const CObjectNumberGuard number(m_objectNumber, kind->isMesh ? function : shading);
  CheckFunctionUse(function, kind->functionInputs, space->GetComponentCount());
}

void CValidator::CheckFunctionUse(const CObjectPtr& function, std::optional<int> inputs, std::optional<int> outputs) {
  const std::optional<CFunctionShape> shape = GetFunctionShape(function);
  if (shape && (!inputs || shape->inputs == *inputs) && (!outputs || shape->outputs == *outputs)) {
    OnFunction(function);
    return;
  }
  if (ListsItself(function)) ReportCycle("Functions");
  Report(PDF_E_INVFUNC, TIssue::PdfReference);
}

std::optional<CFunctionShape> CValidator::GetFunctionShape(const CObjectPtr& function) {
  auto& known = m_resourceChecks.functionShapes;
  if (const auto found = known.find(function); found != known.end()) return found->second;
  const uint64_t findings = m_observer.GetFindingCount();
  std::optional<CFunctionShape> shape;
  if (const std::unique_ptr<CFunction> built = CFunction::Create(function)) {
    shape = CFunctionShape{built->GetInputCount(), built->GetOutputCount()};
    if (const auto* calculator = dynamic_cast<const CType4Function*>(built.get())) {
      shape->numbers = calculator->GetNumberLimits();
    }
  }
  // Reading a damaged table is a finding of the page where it is used, so such a function is made again at each use.
  if (function.IsIndirect() && m_observer.GetFindingCount() == findings) known.emplace(function, shape);
  return shape;
}

bool CValidator::OnFunction(const CObjectPtr& function) {
  const CPathGuard onPath(*this, function, "Functions");
  if (!onPath) return true;
  const CObjectNumberGuard number(m_objectNumber, function);
  return CheckOrRecall({TCheck::Function, function}, [&] {
    if (function.IsArray()) {
      CheckFunctionArray(function);
    } else {
      CheckFunctionEntries(function);
    }
    return true;
  });
}

void CValidator::CheckFunctionArray(const CObjectPtr& functions) {
  std::optional<int> inputs;
  if (const std::optional<CFunctionShape> first = GetFunctionShape(functions[0])) inputs = first->inputs;
  for (const CObjectPtr& function : functions.Elements()) CheckFunctionUse(function, inputs, 1);
}

void CValidator::CheckFunctionEntries(const CObjectPtr& function) {
  CheckKeys(kFunctionKeys, function);
  const int type = function["FunctionType"].GetIntegerValue(-1);
  if (const TKeyTable keys = GetFunctionKeys(type); !keys.empty()) CheckKeys(keys, function);
  switch (type) {
    case eSampled: {
      const int inputs = function["Domain"].GetSize() / 2;
      CheckArraySize(function["Size"], "Size", inputs);
      if (!function["Encode"].IsNull()) CheckArraySize(function["Encode"], "Encode", 2 * inputs);
      break;
    }
    case eExponential:
      break;
    case eStitching: {
      const int count = function["Functions"].GetSize();
      CheckArraySize(function["Bounds"], "Bounds", std::max(count - 1, 0));
      CheckArraySize(function["Encode"], "Encode", 2 * count);
      for (const CObjectPtr& part : function["Functions"].Elements()) CheckFunctionUse(part, 1, std::nullopt);
      break;
    }
    case eCalculator:
      CheckCalculatorNumbers(function);
      break;
    default:
      Report(PDF_E_VALREQ, TIssue::PdfReference, {{"key", "FunctionType"}, {"v1", type}, {"v2", "0, 2, 3 or 4"}});
  }
}

// ISO 19005-2, 6.1.13, and ISO 19005-1, 6.1.12: the limits on numbers hold for those of a calculator program too. The
// copy fits the numbers of a function that is marked so, and writes a number that runs on as the program reads it.
// Other kinds of function pass.
void CValidator::CheckCalculatorNumbers(const CObjectPtr& function) {
  if (function["FunctionType"].GetIntegerValue(-1) != eCalculator) return;
  const std::optional<CFunctionShape> shape = GetFunctionShape(function);
  if (!shape) return;
  const Calculator::CNumberLimits& numbers = shape->numbers;
  const bool realBeyond = m_compliance.code <= ePDFA1a ? numbers.realBeyondPart1 : numbers.realBeyondLaterParts;
  if (numbers.wideInteger) Report(PDF_W_INTEGERVAL, TIssue::PdfReference);
  if (realBeyond) Report(PDF_W_REALVAL2, TIssue::PdfReference);
  if (numbers.runOnNumber) Report(PDF_E_TOKEN, TIssue::PdfReference);
  if (numbers.wideInteger || realBeyond || numbers.runOnNumber) {
    MarkObject(function.GetObjNumber(), TObjectMark::NumbersBeyondLimits);
  }
}

}  // namespace PDF
