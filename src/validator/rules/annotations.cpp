// SPDX-License-Identifier: Apache-2.0
#include "annotations/annotation_types.h"
#include "color/spaces/color_space.h"
#include "pdf/objects/inherited_value.h"
#include "validator/object_reading.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

// Checks one annotation at a time, first against a table of keys and then, for PDF/A, against the
// rules on subtype, colours and flags. OnAnnotation drives the sequence and goes on to structure,
// widgets or file attachments, actions, appearance, associated files and optional content. A
// finding does not end the sequence, so one annotation can produce several. Besides reporting, the
// checks leave an upgrade hint and a note of signatures in m_results.
constexpr CKeyRule kAnnotationKeys[] = {
    {"Type", Name, Is("Annot")},
    {"Subtype", Name | Required},
    {"Contents", String},
    {"P", Dictionary | Indirect},
    {"Rect", Numbers | Required, AtLeast(4)},
    {"NM", String},
    {"M", String},
    {"F", Integer},
    {"BS", Dictionary},
    {"Border", Array},
    {"AP", Dictionary},
    {"AS", Name},
    {"C", Numbers},
    {"CA", Number},
    {"T", String},
    {"Popup", Dictionary},
    {"A", Dictionary},
    {"AA", Dictionary},
    {"StructParent", Integer},
};

// ISO 19005-1, 6.5.2 and ISO 19005-2, 6.3.1.
bool IsAllowedSubtype(const CObjectPtr& subtype, int part) {
  return subtype.EqualsAnyName({"Text", "Link", "FreeText", "Line", "Square", "Circle", "Highlight", "Underline",
                                "Squiggly", "Stamp", "Ink", "Popup", "Widget", "StrikeOut", "PrinterMark",
                                "TrapNet"}) ||
         (part >= 2 &&
          subtype.EqualsAnyName({"Polygon", "PolyLine", "Caret", "Watermark", "Redact", "FileAttachment"}));
}

TIssue GetProhibitionCategory(const CObjectPtr& subtype) {
  // Gets here only for part 1, since IsAllowedSubtype accepts file attachments from part 2 on.
  if (subtype.EqualsName("FileAttachment")) return TIssue::ExternalContent;
  return subtype.EqualsAnyName({"Movie", "Sound"}) ? TIssue::Multimedia : TIssue::UnknownAnnotations;
}

enum class Must : bool { BeClear, BeSet };

struct CFlagRule {
  TAnnotationFlag flag;
  std::string_view name;
  Must must;
  // The lowest part that the rule applies to; for lower parts CheckAnnotationFlags skips it.
  int fromPart = 1;
};

// ISO 19005-2, 6.3.2: an annotation prints and is never hidden.
constexpr CFlagRule kFlagRules[] = {
    {TAnnotationFlag::Invisible, "Invisible", Must::BeClear},
    {TAnnotationFlag::Hidden, "Hidden", Must::BeClear},
    {TAnnotationFlag::Print, "Print", Must::BeSet},
    {TAnnotationFlag::NoView, "NoView", Must::BeClear},
    {TAnnotationFlag::ToggleNoView, "ToggleNoView", Must::BeClear, 2},
};

// For "Print" this gives 'Print' if set and 'Not Print' if clear, so a report can show the actual
// and the required state in the same form.
std::string DescribeFlag(std::string_view name, bool isSet) { return ZEB::FormatA(isSet ? "'%s'" : "'Not %s'", name); }

}  // namespace

TKeyTable GetAnnotationKeys() { return kAnnotationKeys; }

bool CValidator::OnAnnotation(const CObjectPtr& annotation) {
  const CObjectNumberGuard guard(m_objectNumber, annotation);
  const CAnnotContextDescription context(m_contexts, annotation);
  CheckKeys(kAnnotationKeys, annotation);
  MarkObject(annotation.GetObjNumber(), TObjectMark::Examined);
  const CObjectPtr subtype = annotation["Subtype"];
  // Has to be read before any check can set the hint. Restoring it for a highlight then drops only
  // what this annotation added and keeps a hint from earlier objects.
  const bool hadUpgradeHint = m_results.upgradeHint;

  if (m_compliance.isPdfA) {
    CheckAnnotationSubtype(annotation);
    if (m_compliance.part == 1) CheckAnnotationColors(annotation);
    CheckAnnotationFlags(annotation);
    if (m_compliance.level == ConformanceLevel::A && !IsPresent(annotation["Contents"])) {
      Report(PDF_I_KEYRECOMM, TIssue::PdfReference, {{"key", "Contents"}});
    }
  }
  if (const CObjectPtr key = annotation["StructParent"]; m_checkStructure && IsPresent(key)) {
    // The result is not used; the lookup is made for its side effects.
    GetParentTreeEntry(key.GetIntegerValue(), {}, annotation);
  }

  if (subtype.EqualsName("Widget")) {
    // In part 1 a file attachment has already been reported for its subtype, so its FS entry is
    // not examined there.
    CheckWidget(annotation);
  } else if (subtype.EqualsName("FileAttachment") && m_compliance.code >= ePDF13 && m_compliance.part != 1) {
    if (!IsPresent(annotation["FS"])) Report(PDF_E_KEYREQ, TIssue::PdfReference, {{"key", "FS"}});
    CheckFileSpecification(annotation["FS"]);
  }
  // The actions that ISO 19005 forbids are as forbidden on a page opened or an annotation shown as anywhere else.
  CheckAdditionalActions(annotation["AA"]);
  CheckDestinationAndAction(annotation);
  CheckAnnotationAppearance(annotation);
  // Nearly every highlight is transparent, and the converter can do without that.
  if (subtype.EqualsName("Highlight")) m_results.upgradeHint = hadUpgradeHint;

  CheckAssociatedFiles(annotation["AF"]);
  MarkOptionalContent(annotation["OC"]);
  return true;
}

void CValidator::CheckAnnotationSubtype(const CObjectPtr& annotation) {
  const CObjectPtr subtype = annotation["Subtype"];
  if (IsAllowedSubtype(subtype, m_compliance.part)) return;
  Report(PDF_W_VALPROHIB, GetProhibitionCategory(subtype), {{"key", "Subtype"}, {"val", subtype.GetName()}});
}

// ISO 19005-1, 6.5.3.
void CValidator::CheckAnnotationColors(const CObjectPtr& annotation) {
  // A missing CA means opaque, so only a written value counts. A CA of 0.5 sets the hint and is
  // reported as 0.5 where 1.0 is required.
  if (const CObjectPtr opacity = annotation["CA"]; IsPresent(opacity) && opacity.GetRealValue() != 1) {
    m_results.upgradeHint = true;
    Report(PDF_W_VALREQ, TIssue::Transparency, {{"key", "CA"}, {"v1", opacity.GetRealValue()}, {"v2", "1.0"}});
  }
  // C and IC hold bare numbers without a colour space of their own, so they count as device colour
  // unless the output intent is RGB. There may be no output intent at all, hence the null test.
  const bool hasRgbIntent =
      m_outputIntentColorSpace && m_outputIntentColorSpace->GetFamily() == DOC::TColorSpaceFamily::eDeviceRGB;
  if (!hasRgbIntent && (IsPresent(annotation["C"]) || IsPresent(annotation["IC"]))) {
    Report(PDF_W_DEVCOLOR, TIssue::DeviceColor, {{"cs", "Annotation C or IC"}});
  }
}

void CValidator::CheckAnnotationFlags(const CObjectPtr& annotation) {
  const CObjectPtr value = annotation["F"];
  if (!value.IsInteger()) {
    // From part 2 on a popup may omit F, but an F that it does have goes through the rules below.
    const bool isExempt = m_compliance.part >= 2 && annotation["Subtype"].EqualsName("Popup");
    if (!isExempt) Report(PDF_W_KEYREQ, TIssue::HiddenAnnotations, {{"key", "F"}});
    return;
  }
  const auto flags = TAnnotationFlags::FromBits(value.GetIntegerValue());
  for (const CFlagRule& rule : kFlagRules) {
    const bool isSet = flags.Has(rule.flag);
    // An F of 4 sets Print alone and satisfies each rule. An F of 6 adds Hidden and is reported as
    // 'Hidden' where 'Not Hidden' is required, and an F of 0 fails for Print.
    if (m_compliance.part < rule.fromPart || isSet == (rule.must == Must::BeSet)) continue;
    Report(PDF_W_VALREQ, TIssue::HiddenAnnotations,
           {{"key", "F"}, {"v1", DescribeFlag(rule.name, isSet)}, {"v2", DescribeFlag(rule.name, !isSet)}});
  }
}

void CValidator::CheckWidget(const CObjectPtr& widget) {
  if (m_compliance.isPdfA) {
    // On a widget the mere presence of an action is a finding. OnAnnotation still checks the
    // actions themselves afterwards, so a forbidden type is reported in addition.
    ReportIfPresent(widget, "A", TIssue::Actions);
    ReportIfPresent(widget, "AA", TIssue::Actions);
  }
  NoteSignedField(widget);
}

void CValidator::NoteSignedField(const CObjectPtr& fieldOrWidget) {
  // FT and V may stand on a parent field, so both are looked up with inheritance. A signature
  // field without a dictionary as its value is still unsigned and leaves the flag alone.
  if (GetInheritedFieldValue(fieldOrWidget, "FT").EqualsName("Sig") &&
      GetInheritedFieldValue(fieldOrWidget, "V").IsDictionary()) {
    m_results.hasSignature = true;
  }
}

}  // namespace PDF
