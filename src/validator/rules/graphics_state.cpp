// SPDX-License-Identifier: Apache-2.0
// Graphics state parameters, transparency groups, soft masks and rendering intents.
#include "pdf/content/graphics_state.h"

#include <cmath>

#include "validator/rules/blending_space.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

constexpr CKeyRule kExtGStateKeys[] = {
    {"Type", Name, Is("ExtGState")},
    {"LW", Number},
    {"LC", Integer},
    {"LJ", Integer},
    {"ML", Number},
    {"D", Array},
    {"RI", Name},
    {"OP", Boolean, Since(ePDF11)},
    {"op", Boolean},
    {"OPM", Integer, Since(ePDF13)},
    {"Font", Array},
    {"BG", Dictionary | Stream},
    {"BG2", Name | Dictionary | Stream, Since(ePDF13)},
    {"UCR", Dictionary | Stream, Since(ePDF14)},
    {"UCR2", Name | Dictionary | Stream, Since(ePDF15)},
    {"TR", Name | Dictionary | Array | Stream},
    {"TR2", Name | Dictionary | Array | Stream, Since(ePDF13)},
    {"HT", Name | Dictionary | Stream, Since(ePDF13)},
    {"FL", Number, Since(ePDF12)},
    {"SM", Number, Since(ePDF14)},
    {"SA", Boolean, Since(ePDF15)},
    {"BM", Name | Array, Since(ePDF15)},
    {"SMask", Name | Dictionary, Since(ePDF15)},
    {"CA", Number, Since(ePDF15)},
    {"ca", Number, Since(ePDF15)},
    {"AIS", Boolean, Since(ePDF15)},
    {"TK", Boolean, Since(ePDF15)},
};

constexpr CKeyRule kGroupKeys[] = {
    {"Type", Name, Is("Group")},
    {"S", Name | Required},
    {"I", Boolean},
    {"K", Boolean},
};

constexpr CKeyRule kSoftMaskKeys[] = {
    {"Type", Name, Is("Mask")},
    {"S", Name | Required},
    {"G", Stream | Required},
    {"BC", Numbers},
};

constexpr std::string_view kAllBlendModes =
    "Normal or Compatible or Multiply or Screen or Overlay or Darken or Lighten or ColorDodge or ColorBurn or "
    "HardLight or SoftLight or Difference or Exclusion or Hue or Saturation or Color or Luminosity";

constexpr double kAlphaTolerance = 1e-6;
constexpr int kSingleScreenHalftone = 1;
constexpr int kPerColorantHalftone = 5;

bool IsPrimaryColorant(std::string_view name) {
  for (const std::string_view primary : {"Cyan", "Magenta", "Yellow", "Black", "Red", "Green", "Blue", "Gray"}) {
    if (name == primary) return true;
  }
  return false;
}

bool IsStandardBlendMode(const CObjectPtr& mode) {
  return mode.EqualsAnyName({"Normal", "Compatible", "Multiply", "Screen", "Overlay", "Darken", "Lighten", "ColorDodge",
                             "ColorBurn", "HardLight", "SoftLight", "Difference", "Exclusion", "Hue", "Saturation",
                             "Color", "Luminosity"});
}

// Readers blend normally with Compatible and with an array whose first mode is Normal, but validators take for
// transparency every blend mode other than Normal, alone or as the one mode of an array (ISO 19005-2, 6.2.10, which
// leaves open what counts as transparency).
bool IsNormalBlendingForValidators(const CObjectPtr& modes) {
  return modes.IsNull() || modes.EqualsName("Normal") ||
         (modes.IsArray() && modes.GetSize() == 1 && modes[0].EqualsName("Normal"));
}

CObjectPtr GetSoftMask(const CObjectPtr& state) {
  const CObjectPtr mask = state["SMask"];
  return mask.IsNull() || mask.EqualsName("None") ? nullptr : mask;
}

}  // namespace

TKeyTable GetExtGStateKeys() { return kExtGStateKeys; }
TKeyTable GetGroupKeys() { return kGroupKeys; }
TKeyTable GetSoftMaskKeys() { return kSoftMaskKeys; }

bool CValidator::OnExtGState(const CObjectPtr& state) {
  const CObjectNumberGuard number(m_objectNumber, state);
  const CExtGStateContextDescription description(m_contexts);
  CheckOrRecall({TCheck::ExtGState, state}, [&] {
    CheckExtGStateEntries(state);
    CheckExtGStateTransparency(state);
    if (m_compliance.part >= 2) CheckExtGStateOfPart2(state);
    return true;
  });
  if (m_compliance.code >= ePDF14 && m_compliance.part != 1) {
    if (const CObjectPtr mask = GetSoftMask(state)) CheckSoftMask(mask);
  }
  return true;
}

void CValidator::CheckExtGStateEntries(const CObjectPtr& state) {
  CheckKeys(kExtGStateKeys, state);
  if (!m_compliance.isPdfA) return;
  ReportIfPresent(state, "TR", TIssue::RenderingHints);
  if (!state["TR2"].EqualsName("Default")) ReportIfPresent(state, "TR2", TIssue::RenderingHints);
  if (!state["HT"].IsNull()) Report(PDF_I_KEYIGNORED, TIssue::RenderingHints, {{"key", "HT"}});
  if (state["RI"].IsName()) OnRenderingIntent(state["RI"].GetName());
}

// ISO 19005-1, 6.4 forbids all of this.
void CValidator::CheckExtGStateTransparency(const CObjectPtr& state) {
  const auto reportInPart1 = [this](std::string_view key, const auto& found, std::string_view expected) {
    if (m_compliance.part != 1) return;
    m_results.upgradeHint = true;
    Report(PDF_W_VALREQ, TIssue::Transparency, {{"key", key}, {"v1", found}, {"v2", expected}});
  };

  const CObjectPtr modes = state["BM"];
  const CObjectPtr mode = modes.IsArray() ? modes[0] : modes;
  if (!mode.IsNull() && !mode.EqualsAnyName({"Normal", "Compatible"})) {
    reportInPart1("BM", mode.GetName(), "Normal or Compatible");
  } else if (modes.IsArray() && m_compliance.part == 1) {
    // The value itself must be one of the two names. Readers blend normally with the array, so the conversion drops it
    // and needs no later part.
    Report(PDF_W_VALREQ, TIssue::Transparency, {{"key", "BM"}, {"v1", "an array"}, {"v2", "Normal or Compatible"}});
  }
  m_transparencyUsed |= !IsNormalBlendingForValidators(modes);

  for (const std::string_view key : {"CA", "ca"}) {
    const CObjectPtr alpha = state[key];
    if (alpha.IsNull() || std::abs(alpha.GetRealValue() - 1) < kAlphaTolerance) continue;
    m_transparencyUsed = true;
    reportInPart1(key, alpha.GetRealValue(), "1.0");
  }

  if (const CObjectPtr mask = GetSoftMask(state)) {
    m_transparencyUsed |= mask.IsDictionary();
    reportInPart1("SMask", mask.IsName() ? mask.GetName() : "a dictionary", "None");
  }
}

// ISO 19005-2, 6.2.5 and 6.2.10.
void CValidator::CheckExtGStateOfPart2(const CObjectPtr& state) {
  ReportIfPresent(state, "HTP", TIssue::RenderingHints);
  const CObjectPtr halftone = state["HT"];
  if (halftone.IsDictionary()) CheckHalftone(halftone);
  // ISO 32000-1, table 58: the one name a halftone may be is Default, the device's own; readers and validators take
  // any other name as a halftone of no type.
  if (halftone.IsName() && !halftone.EqualsName("Default")) {
    Report(PDF_W_VALREQ, TIssue::RenderingHints, {{"key", "HT"}, {"v1", halftone.GetName()}, {"v2", "Default"}});
  }
  for (const std::string_view key : {"FL", "BG", "BG2", "UCR", "UCR2"}) {
    if (!state[key].IsNull()) Report(PDF_I_KEYIGNORED, TIssue::RenderingHints, {{"key", key}});
  }

  const CObjectPtr modes = state["BM"];
  if (modes.IsNull()) return;
  for (const CObjectPtr& mode : (modes.IsArray() ? modes : MakeArray({modes})).Elements()) {
    if (!IsStandardBlendMode(mode)) {
      Report(PDF_E_VALREQ, TIssue::Transparency, {{"key", "BM"}, {"v1", mode.GetName()}, {"v2", kAllBlendModes}});
    }
  }
}

void CValidator::CheckHalftone(const CObjectPtr& halftone, std::string_view colorant) {
  const int type = halftone["HalftoneType"].GetIntegerValue();
  if (type != kSingleScreenHalftone && type != kPerColorantHalftone) {
    Report(PDF_W_VALREQ, TIssue::RenderingHints, {{"key", "HalftoneType"}, {"v1", type}, {"v2", "1 or 5"}});
  }
  ReportIfPresent(halftone, "HalftoneName", TIssue::RenderingHints);

  // ISO 19005-2, 6.2.5, allows a transfer function in a halftone only where ISO 32000-1, Table 130, asks for one: in a
  // component of a type 5 halftone for a colorant that is not a primary one, and there it is required. The default
  // component may stand for either kind of colorant, so it may have one or not.
  if (type == kSingleScreenHalftone && colorant != "Default") {
    if (colorant.empty() || IsPrimaryColorant(colorant)) {
      ReportIfPresent(halftone, "TransferFunction", TIssue::RenderingHints);
    } else if (halftone["TransferFunction"].IsNull()) {
      Report(PDF_W_KEYREQ, TIssue::RenderingHints, {{"key", "TransferFunction"}});
    }
  }
  // The components are held to the same rules.
  if (type != kPerColorantHalftone || !colorant.empty()) return;
  for (const auto& [name, component] : halftone.Entries()) {
    if (component.IsDictionary() && name != "Type") CheckHalftone(component, name);
  }
}

bool CValidator::CheckSoftMask(const CObjectPtr& mask) {
  const CObjectNumberGuard number(m_objectNumber, mask);
  const CSMaskContextDescription description(m_contexts);
  CheckKeys(kSoftMaskKeys, mask);
  // Its transfer function is written into the file as any other function is.
  CheckCalculatorNumbers(mask["TR"]);

  const CObjectPtr form = mask["G"];
  if (mask["S"].EqualsName("Luminosity") && form["Group"]["CS"].IsNull()) {
    Report(PDF_E_KEYREQ, TIssue::PdfReference, form.GetObjNumber(), {{"key", "CS"}});
  }
  CheckUnlessOpen(form, FormatReference(form), &CValidator::OnFormXObject);
  return true;
}

bool CValidator::OnGroup(const CObjectPtr& group) {
  if (group.IsNull()) return true;
  const CObjectNumberGuard number(m_objectNumber, group);
  CheckKeys(kGroupKeys, group);
  if (!group["S"].EqualsName("Transparency")) {
    // The space that a group of another subtype names is one of the file's all the same, and is held to the same
    // rules of device colour as any other; only blending asks no more of it.
    CheckGroupSpace(group["CS"], TGroupKind::Other);
    return true;
  }

  m_transparencyUsed = true;
  if (m_compliance.part == 1) {
    Report(PDF_W_VALPROHIB, TIssue::Transparency, {{"key", "S"}, {"val", "Transparency"}});
    return true;
  }
  CheckGroupSpace(group["CS"], TGroupKind::Transparency);
  return true;
}

void CValidator::CheckGroupSpace(const CObjectPtr& value, TGroupKind kind) {
  if (m_compliance.code < ePDF14 || value.IsNull()) return;
  const CObjectNumberGuard spaceNumber(m_objectNumber, value);
  if (CColorSpace* space = CColorSpace::Create(GetDocument(), value)) {
    if (kind == TGroupKind::Transparency && !IsBlendingSpace(*space)) Report(PDF_E_BLENDCS, TIssue::PdfReference);
    CheckColorSpace(space);
  } else if (kind == TGroupKind::Transparency) {
    Report(PDF_E_INVCS, TIssue::PdfReference);
  }
}

bool CValidator::OnRenderingIntent(std::string_view name) {
  if (!name.data()) return false;
  if (m_compliance.isPdfA && !FindRenderingIntent(name)) {
    Report(PDF_E_VALREQ, TIssue::RenderingHints,
           {{"key", "RenderingIntent"},
            {"v1", name},
            {"v2", "RelativeColorimetric or AbsoluteColorimetric or Perceptual or Saturation"}});
  }
  return true;
}

}  // namespace PDF
