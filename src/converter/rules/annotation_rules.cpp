// SPDX-License-Identifier: Apache-2.0
// ISO 19005-1, 6.5 and 6.9, and ISO 19005-2, 6.3 and 6.4: annotations and form fields.

#include <algorithm>
#include <string_view>

#include "annotations/annotation.h"
#include "annotations/annotation_types.h"
#include "base/scoped_value.h"
#include "converter/converter.h"
#include "converter/embedded_files.h"
#include "converter/images/graphics_rules.h"
#include "converter/objects/form_fields.h"
#include "converter/rules/action_rules.h"
#include "converter/rules/annotation_appearance.h"
#include "converter/rules/role_rules.h"
#include "pdf/content/alpha_limits.h"
#include "pdf/document/files/file_spec.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/inherited_value.h"
#include "streams/uuid.h"

namespace PDF {
namespace {

using enum TAnnotationFlag;
using enum TEntryVerdict;

constexpr std::string_view kAllowedSubtypes[] = {"Text",      "Link",      "FreeText",    "Line",   "Square", "Circle",
                                                 "Highlight", "Underline", "Squiggly",    "Stamp",  "Ink",    "Popup",
                                                 "Widget",    "StrikeOut", "PrinterMark", "TrapNet"};
constexpr std::string_view kSubtypesSincePDFA2[] = {"Polygon", "PolyLine", "Caret", "Watermark", "Redact"};
// AP is written anew. The others hold multimedia, 3D and private data.
constexpr std::string_view kDroppedKeys[] = {"AP",
                                             "Movie",
                                             "Sound",
                                             "3DD",
                                             "3DV",
                                             "3DA",
                                             "3DI",
                                             "3DB",
                                             "ExData",
                                             "RichMediaContent",
                                             "RichMediaSettings",
                                             "Resources",
                                             "StartResource",
                                             "AAPL:AKExtras"};

bool IsWidget(const CObjectPtr& annotation) { return annotation["Subtype"].EqualsName("Widget"); }

bool IsSignatureWidget(const CObjectPtr& annotation) {
  return IsWidget(annotation) && GetInheritedFieldValue(annotation, "FT").EqualsName("Sig");
}

// ISO 32000-1, table 184: a file attachment needs its file specification. Without one it attaches nothing, and one
// that names no file the copy leaves out.
bool KeepsAttachedFile(const CDictionaryCopy& copy) {
  const CObjectPtr fileSpec = copy.source["FS"];
  return copy.converter.IsPDFA2OrLater() && (fileSpec.IsString() || (fileSpec.IsDictionary() && NamesFile(fileSpec))) &&
         !copy.converter.GetEmbeddedFiles().IsEmbeddedFileRemoved(fileSpec);
}

// A rectangle has four numbers (ISO 32000-1, 7.9.5).
bool IsWholeRect(const CObjectPtr& rect) {
  constexpr int kCorners = 4;
  bool isWhole = rect.GetSize() >= kCorners;
  for (int i = 0; i < kCorners && isWhole; ++i) isWhole = rect[i].IsNumber();
  return isWhole;
}

// A rectangle that is shorter, or holds something else, is written as the four numbers that its appearance is placed
// by, what is missing or no number counting 0, as the boxes of a page are read.
CObjectPtr CopyRect(CConverter& converter, const CObjectPtr& rect) {
  return converter.TraverseUnderKey(IsWholeRect(rect) ? rect : MakeRectArray(ReadRect(rect)), RoleNumberArray);
}

// What viewers show of a widget: its normal appearance, or the state of it that AS names (ISO 32000-1, 12.5.5).
CObjectPtr GetShownNormalAppearance(const CObjectPtr& widget) {
  const CObjectPtr normal = widget["AP"]["N"];
  const CObjectPtr state = widget["AS"];
  return normal.IsStream() || !state.IsName() ? normal : normal[state.GetName()];
}

// Leaves the picture of a signature, without the field.
std::optional<CObjectPtr> FlattenSignature(CDictionaryCopy& copy) {
  CConverter& converter = copy.converter;
  const CObjectPtr& widget = copy.source;
  if (!converter.GetSettings().flattenSignatures || !IsSignatureWidget(widget)) return std::nullopt;
  const CObjectPtr signature = GetInheritedFieldValue(widget, "V");
  if (!signature.IsDictionary()) return std::nullopt;

  // What viewers hide leaves nothing, as it gets the empty appearance elsewhere: Hidden neither shows nor prints,
  // whatever Print says (ISO 32000-1, table 165), and NoView does not show.
  const CRect rect = ReadRect(widget["Rect"]);
  if (IsEmptiedForPDFA(widget, converter.GetInput(), converter.IsPDFA1()) || rect.GetWidth() == 0 ||
      rect.GetHeight() == 0) {
    return CObjectPtr();
  }
  const CObjectPtr appearance = CopyAppearance(converter, widget, GetShownNormalAppearance(widget));
  if (!appearance) return CObjectPtr();

  const bool keepsStructParent = widget["StructParent"].IsInteger() && !converter.GetAnalysis().structureRemoved;
  // The stamp keeps the size and the turn that viewers keep the widget at, whatever the zoom and the page's rotation.
  const TAnnotationFlags placement =
      TAnnotationFlags::FromBits(widget["F"].GetIntegerValue()) & TAnnotationFlags{NoZoom, NoRotate};
  return MakeDictionary({
      {"Type", MakeName("Annot")},
      {"Subtype", MakeName("Stamp")},
      {"Rect", CopyRect(converter, widget["Rect"])},
      {"NM",
       widget["NM"] ? converter.TraverseUnderKey(widget["NM"], RoleNone) : MakeTextString(ZEB::CreateUuidString())},
      {"P", converter.TraverseUnderKey(widget["P"], RolePage)},
      {"Subj", converter.TraverseUnderKey(signature["Name"], RoleNone)},
      {"F", MakeInteger((TAnnotationFlags{Print, Locked} | placement).GetBits())},
      {"StructParent", keepsStructParent ? MakeInteger(widget["StructParent"].GetIntegerValue()) : CObjectPtr()},
      // A signature in a layer stays in it, as other annotations do, lest a layer that is off shows it.
      {"OC", converter.TraverseUnderKey(widget["OC"], RoleNone)},
      {"AP", MakeDictionary({{"N", appearance}})},
  });
}

// An annotation of a forbidden type stays, as a stamp with the same appearance.
TEntryVerdict ConvertSubtype(CDictionaryCopy& copy, const CObjectPtr& value) {
  CConverter& converter = copy.converter;
  if (!value.IsName()) return Copy;
  const std::string_view subtype = value.GetName();
  if (std::ranges::count(kAllowedSubtypes, subtype)) return Copy;
  if (converter.IsPDFA2OrLater() && std::ranges::count(kSubtypesSincePDFA2, subtype)) return Copy;

  if (subtype == "FileAttachment") {
    if (KeepsAttachedFile(copy)) return Copy;
    converter.ReportEvent(PDF_M_PDFA_EVNT_ATTACHMENT2STAMP, {{"file", CFileSpec(copy.source["FS"]).GetDisplayName()}});
  } else {
    CEventType type = GetEventType(PDF_M_PDFA_EVNT_ANNOT2STAMP);
    if (value.EqualsAnyName({"Movie", "Sound"})) type.kind = TEventKind::Multimedia;
    converter.ReportError(type, PDF_M_PDFA_EVNT_ANNOT2STAMP, {{"type", subtype}});
  }
  // One that viewers hide gets an appearance that shows nothing, so the one that could not be made is no loss.
  const CObjectPtr& annotation = copy.GetObjectOrSource();
  if (converter.HasObjectMark(annotation, TObjectMark::AppearanceFailed) &&
      !IsEmptiedForPDFA(annotation, converter.GetInput(), converter.IsPDFA1())) {
    converter.ReportEvent(PDF_M_PDFA_EVNT_APGEN);
  }
  copy.target.AddEntry("Subtype", MakeName("Stamp"));
  return Skip;
}

TEntryVerdict RemoveTransparency(const CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  CConverter& converter = copy.converter;
  // Readers draw as opaque where the alpha is no number, which the analysis refuses, and blend normally where the mode
  // is no name, so that its removal from PDF/A-1 loses nothing.
  const bool isIgnored = !value.IsNull() && (key == "BM" ? !value.IsName() : !value.IsNumber());
  if (!converter.IsPDFA1()) return isIgnored && key != "BM" ? Skip : Copy;
  // A blend mode other than Normal is transparency, and so is an alpha that rounds to neither 0 nor 255 in eight bits.
  const bool isTransparent = key == "BM"
                                 ? !value.EqualsName("Normal")
                                 : value.GetRealValue() >= kInvisibleAlpha && value.GetRealValue() <= kOpaqueAlpha;
  if (isIgnored || !isTransparent) return Skip;
  // An annotation that viewers hide gets an appearance that shows nothing, so nothing is drawn opaque in its place;
  // nor where the appearance it keeps shows nothing of itself.
  const CObjectPtr& annotation = copy.GetObjectOrSource();
  if (IsEmptiedForPDFA(annotation, converter.GetInput(), /*isPDFA1=*/true) ||
      ShowsNothing(converter.GetInput(), annotation))
    return Skip;
  converter.ReportTransparencyLoss(key == "BM" ? PDF_M_PDFA_EVNT_TRANSPBM : PDF_M_PDFA_EVNT_TRANSPCA);
  return Skip;
}

// ISO 32000-1, tables 170 and 183: the Popup, the IRT and the Parent of an annotation that is no widget name other
// annotations. One that names a field, a page, a stream or another dictionary of no annotation is passed over by
// readers, and a copy of it as an annotation would be neither what it was nor an annotation of the output.
bool IsAnnotation(const CObjectPtr& value) {
  return value.IsDictionary() && !value.IsStream() && value["Subtype"].IsName();
}

TEntryVerdict AnnotationKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  if (key == "Subtype") return ConvertSubtype(copy, value);
  if (key == "Type") return value.EqualsName("Annot") ? Copy : Skip;
  if (key == "CA" || key == "ca" || key == "BM") return RemoveTransparency(copy, key, value);
  if (key == "Parent") return IsWidget(copy.source) || !IsAnnotation(value) ? Skip : Copy;
  if (key == "Popup" || key == "IRT") return IsAnnotation(value) ? Copy : Skip;
  if (key == "AA") {
    copy.converter.ReportEvent(PDF_M_PDFA_EVNT_AAREMOVED);
    copy.converter.GetEmbeddedFiles().ReportFilesOfRemovedHolder(value);
    return Skip;
  }
  if (key == "FS" && !KeepsAttachedFile(copy)) {
    CEmbeddedFileConverter& files = copy.converter.GetEmbeddedFiles();
    // A copy of the file specification of a removed file would stay in the output with nothing to refer to it, and
    // ISO 19005-3, 6.8 wants every file specification associated: its loss is reported as an AF entry's is.
    if (files.IsEmbeddedFileRemoved(value)) {
      files.ReportLostFiles(value);
    } else {
      copy.converter.TraverseUnderKey(value, RoleFileSpec);  // It reports the files that are lost.
    }
    return Skip;
  }
  if (!std::ranges::count(kDroppedKeys, key)) return Copy;
  // Movies and rich media may embed their files, and so may the appearances that the one written anew leaves out.
  copy.converter.GetEmbeddedFiles().ReportFilesOfRemovedHolder(value);
  return Skip;
}

void WriteAction(CDictionaryCopy& copy, const CObjectPtr& action) {
  const CConvertedAction converted = ConvertAction(copy.converter, action);
  if (!converted.value) return;
  if (converted.IsDestination() && IsWidget(copy.source)) {
    // A widget has no destination that readers follow (ISO 32000-1, table 188): the button goes nowhere now.
    ReportRemovedAction(copy.converter, action);
  } else if (!converted.IsDestination() && (IsWidget(copy.source) || copy.source.Has("Parent"))) {
    ReportRemovedActions(copy.converter, converted.value);
  } else {
    copy.target.AddEntry(converted.key, converted.value);
  }
}

// ISO 32000-1, table 173: Dest is not permitted beside A. The destination is what the link does, as the link
// annotation reads it, and the action stands only where the destination leads nowhere.
void SettleActionBesideDestination(CDictionaryCopy& copy) {
  const CObjectPtr action = copy.source["A"];
  if (!copy.target.Has("Dest")) return WriteAction(copy, action);
  ReportRemovedActions(copy.converter, action);
  copy.converter.GetEmbeddedFiles().ReportFilesOfRemovedHolder(action);
}

CObjectPtr ConvertFlags(const CDictionaryCopy& copy) {
  auto flags = TAnnotationFlags::FromBits(copy.source["F"].GetIntegerValue());
  flags.Clear({Invisible, Hidden, NoView});
  if (copy.converter.IsPDFA2OrLater()) flags.Clear(ToggleNoView);
  flags.Set(Print);
  if (copy.source["Subtype"].EqualsName("Text")) flags.Set({NoZoom, NoRotate});
  return MakeInteger(static_cast<int32_t>(flags.GetBits()));
}

// Readers pass over an entry of another type, such as a Border given as a number or a P given as an array or as a
// direct dictionary. The flags are written anew, the action is converted and the structure rules decide on
// StructParent.
bool IsOfATypeReadersIgnore(const CEntryCopy& entry) {
  return entry.key != "F" && entry.key != "A" && entry.key != "StructParent" &&
         IsOfATypeReadersIgnore(GetAnnotationKeys(), entry.key, entry.value);
}

TEntryVerdict AnnotationValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  CConverter& converter = copy.converter;
  const bool isField = IsWidget(copy.source);
  const TEntryHolder holder = isField ? TEntryHolder::Field : TEntryHolder::Annotation;
  if (IsEntryOfOtherKind(holder, entry.key, entry.value) || IsOfATypeReadersIgnore(entry)) return Skip;
  // The action beside a destination is written, or reported as removed, once the destination is copied.
  if (entry.key == "A") {
    if (!copy.source.Has("Dest")) WriteAction(copy, entry.value);
    return Skip;
  }
  // PA holds the action that a link had (ISO 32000-1, table 173): an action still, also where it went to a page.
  // Anything else in its place takes the path of any other value under an action's key.
  if (entry.key == "PA" && entry.value.IsDictionary()) {
    entry.replacement = ConvertStandingAction(converter, entry.value);
    return entry.replacement ? Copy : Skip;
  }
  if (entry.key == "C" || entry.key == "IC") {
    return DropsAnnotationColors(converter) ? Skip : Copy;
  }
  if (entry.key == "F") entry.replacement = ConvertFlags(copy);
  if (entry.key == "V" && converter.IsPDFA2OrLater() && IsSignatureWidget(copy.source)) entry.role = RoleSignature;
  // A field merged with its widget may be the parent of fields that have no widget of their own (ISO 32000-1,
  // 12.7.3.1). They are fields all the same: their actions go, and their widgets take them as their Parent.
  if (entry.key == "Kids" && isField) entry.role = RoleField;
  return Copy;
}

// A widget written into its page's Annots is no object that a field could list among its Kids, and its Parent is left
// out with the entries of its annotation: it stands alone, with what readers take from its parents.
void CompleteDirectWidget(CDictionaryCopy& copy) {
  const CObjectPtr& widget = copy.GetObjectOrSource();
  if (!IsWidget(copy.source) || IsSignatureWidget(copy.source) || widget.IsIndirect()) return;
  if (copy.source.Has("Parent") && !IsListedByParent(copy.source, widget)) {
    TakeOverFromAncestors(copy.converter, copy.source, copy.target);
  }
}

void CompleteAnnotation(CDictionaryCopy& copy) {
  if (!copy.target.Has("F")) copy.target.AddEntry("F", ConvertFlags(copy));
  CompleteDirectWidget(copy);
  if (copy.source.Has("Dest") && copy.source.Has("A")) SettleActionBesideDestination(copy);
  // Rect is required. Without one nothing was drawn, and a single point draws nothing either.
  if (!copy.target["Rect"].IsArray()) {
    copy.target.AddEntry("Rect", MakeRectArray({}));
  } else if (!IsWholeRect(copy.source["Rect"])) {
    copy.target.AddEntry("Rect", CopyRect(copy.converter, copy.source["Rect"]));
  }
  WriteAppearance(copy);
}

TEntryVerdict FieldKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  if (key == "A") ReportRemovedActions(copy.converter, value);
  if (key == "AA") copy.converter.ReportEvent(PDF_M_PDFA_EVNT_AAREMOVED);
  if (key == "A" || key == "AA") copy.converter.GetEmbeddedFiles().ReportFilesOfRemovedHolder(value);
  return key == "A" || key == "AA" ? Skip : Copy;
}

// A field's parent is a field too, with the rules of one, however a producer lists them: where it lists the field
// among its kids. What else a Parent entry names is no field of this one, and a field of the form's Fields names
// none (ISO 32000-1, 12.7.3.1); the field keeps what a reader would have taken from it.
TEntryVerdict FieldValueRule(CDictionaryCopy& copy, CEntryCopy& entry) {
  if (IsEntryOfOtherKind(TEntryHolder::Field, entry.key, entry.value)) return Skip;
  if (entry.key != "Parent") return Copy;
  const CObjectPtr& field = copy.GetObjectOrSource();
  if (!IsListedByParent(copy.source, field) || IsParentBelow(copy.converter, copy.source, field)) return Skip;
  entry.role = RoleField;
  return Copy;
}

// Only a root of the form stands alone. A field that another lists among its Kids is that field's kid, whatever its
// own Parent names (ISO 32000-1, 12.7.3.1), and keeps its own name and what it inherits from that field, also where
// the form lists it beside that field.
void CompleteField(CDictionaryCopy& copy) {
  const CObjectPtr& field = copy.GetObjectOrSource();
  if (copy.source.Has("Parent") && !IsListedByParent(copy.source, field) && !HasLoopingParents(field) &&
      IsRootOfForm(copy.converter, field)) {
    TakeOverFromAncestors(copy.converter, copy.source, copy.target);
  }
}

// The output draws nothing with the form's default resources: the content of each appearance copies the resources
// that it uses into its own, and says there what their copy removes. What the copy here removes shows nowhere, and a
// state that content reaches later has its loss said then.
void CopyDefaultResources(CDictionaryCopy& copy, const CObjectPtr& resources) {
  CCopyState& state = copy.converter.GetCopyState();
  const ZEB::CScopedValue quiet(state.quietTransparency, true);
  const ZEB::CScopedValue drawnNowhere(state.drawnNowhere, true);
  if (const CObjectPtr copied = copy.converter.TraverseUnderKey(resources, RoleResources)) {
    copy.target.AddEntry("DR", copied);
  }
}

TEntryVerdict AcroFormKeyRule(CDictionaryCopy& copy, std::string_view key, const CObjectPtr& value) {
  if (key == "XFA" && (value.IsStream() || value.IsArray())) copy.converter.ReportEvent(PDF_M_PDFA_EVNT_RMXFA);
  // ISO 32000-1, table 218: the default resources are a dictionary, the default appearance a string and the
  // alignment an integer; readers pass over a value of another kind, and a stream is no resources dictionary.
  if (key == "DR") {
    if (value.IsDictionary() && !value.IsStream()) CopyDefaultResources(copy, value);
    return Skip;
  }
  if (key == "DA" && !value.IsString()) return Skip;
  if (key == "Q" && !value.IsInteger()) return Skip;
  return key == "XFA" || key == "NeedAppearances" || key == "SigFlags" || key == "CO" ? Skip : Copy;
}

// ISO 32000-1, 12.7.2: Fields lists the root fields. Some producers list a kid there instead of its root.
TEntryVerdict AcroFormValueRule(CDictionaryCopy&, CEntryCopy& entry) {
  if (entry.key == "Fields" && entry.value.IsArray()) entry.value = ListRootFields(entry.value);
  return Copy;
}

void CompleteAcroForm(CDictionaryCopy& copy) {
  if (!copy.source["Fields"].IsArray() || !copy.target.Has("Fields")) copy.target.AddEntry("Fields", MakeArray());
}

}  // namespace

const CDictionaryRules kAnnotationRules = {.earlyHandler = FlattenSignature,
                                           .keyRule = AnnotationKeyRule,
                                           .valueRule = AnnotationValueRule,
                                           .postStep = CompleteAnnotation};
const CDictionaryRules kFieldRules = {.keyRule = FieldKeyRule, .valueRule = FieldValueRule, .postStep = CompleteField};
const CDictionaryRules kAcroFormRules = {
    .keyRule = AcroFormKeyRule, .valueRule = AcroFormValueRule, .postStep = CompleteAcroForm};

}  // namespace PDF
