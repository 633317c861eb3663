// SPDX-License-Identifier: Apache-2.0
// XObjects, the content of forms, and the Do operator (ISO 19005-1, 6.2.5 to 6.2.7; ISO 19005-2, 6.2.9).
#include "base/scoped_value.h"
#include "color/images/image.h"
#include "pdf/content/content_nesting.h"
#include "pdf/objects/conversions.h"
#include "validator/content_validator.h"
#include "validator/validator.h"

namespace PDF {
namespace {

using namespace Keys;

// Checks XObjects, whether reached as a resource, as an appearance stream or through the Do
// operator. An object is first sorted into form, image or neither; a form then has its dictionary
// checked and its content parsed, and a Do in that content leads back into the same checks. Two
// things bound this recursion: a depth counter, and a set of the forms now open, which the Do path
// consults before it descends. A parser context built for the form carries resources and graphics
// state to the checks beneath it.
constexpr CKeyRule kFormKeys[] = {
    {"Type", Name, Is("XObject")},
    {"Subtype", Name | Required, Is("Form")},
    {"FormType", Integer, Is(1)},
    {"BBox", Numbers | Required, AtLeast(4)},
    {"Matrix", Numbers, AtLeast(6)},
    {"Resources", Dictionary, Since(ePDF12)},
    {"Group", Dictionary, Since(ePDF14)},
    {"Ref", Dictionary, Since(ePDF14)},
    {"Metadata", Stream, Since(ePDF14)},
    {"PieceInfo", Dictionary, Since(ePDF13)},
    {"LastModified", String, Since(ePDF13)},
    {"StructParent", Integer, Since(ePDF13)},
    {"StructParents", Integer, Since(ePDF13)},
    {"OPI", Dictionary, Since(ePDF12)},
    {"OC", Dictionary, Since(ePDF15)},
    {"Name", Name},
};

enum class TXObjectKind { Other, Form, Image };

// A stated Form, Image or PS settles the kind; otherwise the keys decide. With no Subtype, a BBox
// array gives Form even beside a Width, and an integer Width without that array gives Image. PS
// must be ruled out before this guess, or a PS object with a BBox would pass for a form.
TXObjectKind GetKind(const CObjectPtr& xObject) {
  const CObjectPtr subtype = xObject["Subtype"];
  if (subtype.EqualsName("Form")) return TXObjectKind::Form;
  if (subtype.EqualsName("Image")) return TXObjectKind::Image;
  if (subtype.EqualsName("PS")) return TXObjectKind::Other;
  if (xObject["BBox"].IsArray()) return TXObjectKind::Form;
  return xObject["Width"].IsInteger() ? TXObjectKind::Image : TXObjectKind::Other;
}

}  // namespace

TKeyTable GetFormXObjectKeys() { return kFormKeys; }

bool CValidator::OnXObject(const CObjectPtr& xObject) { return CheckXObject(xObject, TXObjectPlace::Resource); }

bool CValidator::OnAppearanceStream(const CObjectPtr& stream) {
  return CheckXObject(stream, TXObjectPlace::Appearance);
}

bool CValidator::CheckXObject(const CObjectPtr& xObject, TXObjectPlace place) {
  const CObjectNumberGuard number(m_objectNumber, xObject);
  // Asked before MarkObject sets the flag below; asked afterwards, a first use would look like a
  // repeated one and the object would stay loaded.
  const bool isFirstUse = !TestObjectFlags(xObject.GetObjNumber(), TObjectMark::Examined);
  TXObjectKind kind = GetKind(xObject);
  if (kind == TXObjectKind::Other) {
    Report(PDF_E_VALREQ, TIssue::PdfReference,
           {{"key", "Subtype"}, {"v1", xObject["Subtype"].GetName()}, {"v2", "Form or Image"}});
    // An appearance of unknown kind is still checked as a form, so its content gets parsed. A PS
    // one stays Other and goes straight on to its metadata and associated files.
    if (place == TXObjectPlace::Appearance && !xObject["Subtype"].EqualsName("PS")) kind = TXObjectKind::Form;
  } else if (kind == TXObjectKind::Image && place == TXObjectPlace::Appearance) {
    // ISO 32000-1, 12.5.5: an appearance stream is a form XObject, and readers draw an image given as one as a form,
    // its samples read as content.
    Report(PDF_E_VALREQ, TIssue::PdfReference, {{"key", "Subtype"}, {"v1", "Image"}, {"v2", "Form"}});
    kind = TXObjectKind::Form;
  }
  if (kind != TXObjectKind::Other) {
    if (!(kind == TXObjectKind::Form ? OnFormXObject(xObject) : OnImage(xObject))) return false;
    MarkObject(xObject.GetObjNumber(), TObjectMark::Examined);
  }

  if (const CObjectPtr metadata = xObject["Metadata"]; !metadata.IsNull() && !OnMetadataStream(metadata)) return false;
  CheckAssociatedFiles(xObject["AF"]);
  // What is used twice is likely to be used again.
  if (isFirstUse) xObject.Unload();
  return true;
}

// A stream's group waits for CheckFormContent, which first installs the form's own context. A form
// that is not a stream gets no such context, so its group is checked here.
bool CValidator::OnFormXObject(const CObjectPtr& form) {
  const CFormContextDescription description(m_contexts);
  CheckKeys(kFormKeys, form);
  // The group's space is the form's own: the defaults of the form's resources stand in for a device space there,
  // not those of the content that draws it.
  if (!form.IsStream()) OnGroup(form["Group"]);
  if (m_compliance.isPdfA) CheckFormRestrictions(form);

  const ZEB::CDepthGuard depth(m_formDepth, CContentNesting::kMaxFormDepth);
  if (!depth) {
    Report(PDF_E_STOPPED, TIssue::FileFormat);
    return false;
  }
  // Keeps the form in the open set while its content is parsed, which is how CheckUnlessOpen
  // recognises a form that draws itself.
  const ZEB::CCycleGuard open(m_resourceChecks.openForms, form);
  return CheckFormContent(form);
}

void CValidator::CheckFormRestrictions(const CObjectPtr& form) {
  ReportIfPresent(form, "OPI", TIssue::ExternalContent);
  ReportIfPresent(form, "PS", TIssue::PostScript);
  // With both keys present the PS entry has been reported already, so Subtype2 counts only without
  // it.
  if (form["PS"].IsNull() && form["Subtype2"].EqualsName("PS")) {
    Report(PDF_W_KEYPROHIB, TIssue::PostScript, {{"key", "Subtype2 with PS"}});
  }
  ReportIfPresent(form, "Ref", TIssue::ExternalContent);
}

bool CValidator::CheckFormContent(const CObjectPtr& form) {
  CObjectPtr elements;
  CObjectPtr element;
  if (m_checkStructure) {
    // StructParents gives the entry for marked content inside the form, StructParent one element
    // for the form as a whole. The second is consulted only if the first is null, not if it has a
    // wrong type.
    if (const CObjectPtr key = form["StructParents"]; key.IsInteger()) {
      elements = GetParentTreeEntry(key.GetIntegerValue());
    } else if (key.IsNull() && form["StructParent"].IsInteger()) {
      element = GetParentTreeEntry(form["StructParent"].GetIntegerValue(), form);
    }
  }
  if (!form.IsStream()) return true;

  const CContentValidatorContext* outer = GetContentContext();
  // Any Resources entry that is not null counts as the form's own. Without one, the form takes
  // what the surrounding content passes on, and enclosing stays unset.
  const bool hasOwnResources = !form["Resources"].IsNull();
  CContentValidatorContext context(&GetDocument(),
                                   hasOwnResources || !outer ? form["Resources"] : outer->InheritedResources());
  context.owner = form;
  if (hasOwnResources) context.enclosing = outer;
  context.hasOwnResources = hasOwnResources;
  context.isWidgetText = outer && outer->isWidgetText;
  if (m_graphicsState) {
    context.initialState = *m_graphicsState;
    context.initialState.ctm.Concat(ReadMatrix(form["Matrix"]));
  }
  {
    const ZEB::CScopedValue own(m_parserContext, static_cast<CParserContext*>(&context));
    OnGroup(form["Group"]);
  }

  return CheckNestedContent(form, context, [&] {
    const ZEB::CStreamPtr data = form.GetDecodedStream();
    if (!data) return true;
    const auto content = CreateContentValidator(data, ReadRect(form["BBox"]));
    content->SetStructureContext({elements, m_currentPage, form, m_currentAnnotation});
    if (element) content->SetMarkedContentContext(element);
    const bool parsed = ParseContent(*content, context);
    // Has to follow the parsing, which shows what the content uses, and runs even if parsing
    // failed.
    MarkUnusedStructParents(*content, form);
    return parsed;
  });
}

// If form A draws B and B draws A, the second A is found in the open set, reported and not
// entered. The hook's result is dropped, so a failed check does not by itself stop the content
// that draws the object.
void CValidator::CheckUnlessOpen(const CObjectPtr& form, std::string_view name,
                                 bool (CValidator::*hook)(const CObjectPtr&)) {
  if (m_resourceChecks.openForms.Contains(form)) {
    Report(PDF_E_RECURXOBJ, TIssue::FileFormat, {{"name", name}});
  } else {
    (this->*hook)(form);
  }
}

void CContentValidator::DoXObject(std::string_view name) {
  const CObjectPtr xObject = UseResource("XObject", name);
  if (!xObject) {
    m_validator.Report(PDF_E_UNKXOBJ, TIssue::PdfReference, {{"name", name}});
    return;
  }
  if (const CObjectPtr optionalContent = xObject["OC"]; !optionalContent.IsNull()) {
    m_validator.MarkOptionalContent(optionalContent);
  }
  if (xObject["Subtype"].EqualsName("Image")) CheckImageColor(xObject);
  m_validator.CheckUnlessOpen(xObject, name, &CValidator::OnXObject);
}

void CContentValidator::CheckImageColor(const CObjectPtr& image) {
  const CPaint& fill = GetState().fill;
  // A mask has no colours of its own and is painted with the current fill, so the fill's space is
  // checked. For other images the space is read from the image, and only when the overprint test
  // calls for it.
  if (image["ImageMask"].GetBooleanValue()) {
    if (fill.colorSpace && !GetState().uncolored) m_validator.CheckColorSpace(fill.colorSpace);
    CheckOverprint(fill, fill.colorSpace);
  } else if (IsNonZeroOverprint(fill)) {
    CheckOverprint(fill, CImage(image).GetColorSpace());
  }
}

}  // namespace PDF
