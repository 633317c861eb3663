// SPDX-License-Identifier: Apache-2.0
// Annotations, what they point to, and form fields.

#include "pdf/objects/inherited_value.h"
#include "pdf/schema/notation.h"

namespace CTX {

// Annotations (ISO 32000-1, 12.5).

DICT(CAnnot, CDict, {"Rect", CRectangle}, {"StructParent", CStructParent}, {"Contents", CTextString},
     {"P", Always<Weak<CPage>>}, {"M", Always<Volatile<eMarkup, CDate>>}, {"F", CAnnotFlags}, {"AP", CAppearance},
     {"OC", ResolveOC}, {"AF", Always<CAssociatedFilesArray>});
// Adds nothing to its base, but is a context of its own, so that IContext::Is can tell these flags
// from other integers.
SAME(CAnnotFlags, CInteger);
REPEAT(CAnnotArray, ResolveAnnot);

DICT(CMarkupAnnot, CAnnot, {"Popup", CPopupAnnot}, {"RC", kRichText}, {"CreationDate", Volatile<eMarkup, CDate>},
     {"IRT", ResolveAnnot});
// The common base of the four below, so that one call of Is recognises them all.
SAME(CTextMarkupAnnot, CMarkupAnnot);
SAME(CHighlightAnnot, CTextMarkupAnnot);
SAME(CUnderlineAnnot, CTextMarkupAnnot);
SAME(CSquigglyAnnot, CTextMarkupAnnot);
SAME(CStrikeOutAnnot, CTextMarkupAnnot);
SAME(CTextAnnot, CMarkupAnnot);
SAME(CStampAnnot, CMarkupAnnot);
SAME(CCaretAnnot, CMarkupAnnot);
DICT(CFreeTextAnnot, CMarkupAnnot, {"BE", CBorderEffect}, {"BS", CBorderStyle});
DICT(CLineAnnot, CMarkupAnnot, {"BS", CBorderStyle});
DICT(CInkAnnot, CMarkupAnnot, {"BS", CBorderStyle});
DICT(CRectAnnot, CMarkupAnnot, {"BS", CBorderStyle}, {"BE", CBorderEffect});
SAME(CSquareAnnot, CRectAnnot);
SAME(CCircleAnnot, CRectAnnot);
// PolyLine takes this as it stands; only Polygon adds a border effect.
DICT(CPolyAnnot, CMarkupAnnot, {"BS", CBorderStyle});
SAME(CPolyLineAnnot, CPolyAnnot);
DICT(CPolygonAnnot, CPolyAnnot, {"BE", CBorderEffect});
DICT(CFileAttachmentAnnot, CMarkupAnnot, {"FS", kFileSpec});
DICT(CSoundAnnot, CMarkupAnnot, {"Sound", CSound});

// Parent leads back to the annotation whose Popup entry leads here, so the two form a cycle; Weak
// marks the way back.
DICT(CPopupAnnot, CAnnot, {"Parent", Weak<CMarkupAnnot>});
DICT(CLinkAnnot, CAnnot, {"A", CAction}, {"Dest", CDestination::Discriminate}, {"PA", CURIAction});
// Here A holds a movie activation, while in links, screens and widgets it holds an action. The
// Subtype must therefore be known before the entries can be read.
DICT(CMovieAnnot, CAnnot, {"Movie", CMovie}, {"A", CMovieActivation});
DICT(CScreenAnnot, CAnnot, {"MK", CAppearanceCharacteristics}, {"A", CAction}, {"AA", CAdditionalActions});
DICT(CWidgetAnnot, CAnnot, {"MK", CAppearanceCharacteristics}, {"A", CAction}, {"AA", CAdditionalActions},
     {"Dest", CDestination::Discriminate}, {"BS", CBorderStyle},
     {"I", ByKind<StreamBy<ResolveForm>, ArrayOf<CInteger>>}, {"RI", ResolveForm}, {"IX", ResolveForm});
DICT(CWatermarkAnnot, CAnnot, {"FixedPrint", CFixedPrint});
DICT(CRichMediaAnnot, CAnnot, {"RichMediaContent", CRichMediaContent});
SAME(CPrinterMarkAnnot, CAnnot);
SAME(CTrapNetAnnot, CAnnot);
SAME(C3DAnnot, CAnnot);
// Annotations of other subtypes still have the entries common to all, such as AP and Rect.
SAME(CUnknownAnnot, CAnnot);

// ResolveAnnot takes a null result to mean that the Subtype is not in the table. The Widget row
// holds a function, as the context of a widget depends on more than its Subtype.
const IContext* ResolveKnownAnnot(const PDF::CObjectPtr& value) {
  static constexpr CField kSubtypes[] = {
      {"Text", CTextAnnot},
      {"Link", CLinkAnnot},
      {"FreeText", CFreeTextAnnot},
      {"Line", CLineAnnot},
      {"Square", CSquareAnnot},
      {"Circle", CCircleAnnot},
      {"Polygon", CPolygonAnnot},
      {"PolyLine", CPolyLineAnnot},
      {"Highlight", CHighlightAnnot},
      {"Underline", CUnderlineAnnot},
      {"Squiggly", CSquigglyAnnot},
      {"StrikeOut", CStrikeOutAnnot},
      {"Stamp", CStampAnnot},
      {"Caret", CCaretAnnot},
      {"Ink", CInkAnnot},
      {"Popup", CPopupAnnot},
      {"FileAttachment", CFileAttachmentAnnot},
      {"Sound", CSoundAnnot},
      {"Movie", CMovieAnnot},
      {"Widget", ResolveWidget},
      {"Screen", CScreenAnnot},
      {"PrinterMark", CPrinterMarkAnnot},
      {"TrapNet", CTrapNetAnnot},
      {"Watermark", CWatermarkAnnot},
      {"3D", C3DAnnot},
      {"RichMedia", CRichMediaAnnot},
  };
  return ChooseByName(kSubtypes, "Subtype", value);
}

// Never gives null: an empty value is CNull, and an unlisted Subtype ends at CUnknownAnnot. Midget
// is treated as Widget.
const IContext* ResolveAnnot(const PDF::CObjectPtr& value) {
  if (!value) return &CNull;
  if (const IContext* known = ResolveKnownAnnot(value)) return known;
  return value["Subtype"].EqualsName("Midget") ? ResolveWidget(value) : &CUnknownAnnot;
}

// Appearances, borders and media (12.5.4, 12.5.5, 13.3, 13.4).

constexpr TRecogniser kAppearanceState = ByKind<CAppearanceStream, CAppearanceSubdictionary>;

DICT(CAppearance, CDict, {"N", kAppearanceState}, {"R", kAppearanceState}, {"D", kAppearanceState});
// The keys are names of appearance states, which each file chooses, so any key leads to an
// appearance stream.
ANY_KEY(CAppearanceSubdictionary, CAppearanceStream);
SAME(CAppearanceStream, CForm);
DICT(CAppearanceCharacteristics, CDict, {"I", ResolveForm}, {"RI", ResolveForm}, {"IX", ResolveForm});
SAME(CBorderStyle, CDict);
SAME(CBorderEffect, CDict);
SAME(CFixedPrint, CDict);
DICT(CMovie, CDict, {"F", kFileSpec}, {"Poster", ByKind<CBoolean, StreamBy<ResolveImage>>});
SAME(CMovieActivation, CDict);
SAME(CSound, CStream);
DICT(CRichMediaContent, CDict, {"Assets", CEmbeddedFileTree});
SAME(CRichTextStream, CStream);
SAME(CRichTextString, CTextString);

// Interactive forms (12.7).

constexpr TRecogniser kFieldValue = ByKind<CTextString, CName, CStream, ArrayOf<CTextString>>;

DICT(CAcroForm, CDict, {"Fields", CFormFields}, {"CO", CFormFields}, {"DR", CResources},
     {"XFA", ByKind<CXFA, ArrayOf<CXFA>>});
SAME(CXFA, CStream);
DICT(CFormField, CDict, {"Parent", Always<Weak<CFormField>>}, {"Kids", CFormFields}, {"T", CTextString},
     {"Ff", CFieldFlags}, {"V", kFieldValue}, {"DV", kFieldValue}, {"AA", CAdditionalActions}, {"DA", CString},
     {"RV", kRichText});
// The Kids of a terminal field are its widgets. This row is found before that of CFormField, which
// would take them for fields.
DICT(CTerminalFormField, CFormField, {"Kids", CWidgets});
// Kids keeps the rule of CFormField here; ResolveFormField passes the widgets among them on to
// ResolveWidget.
DICT(CSignatureFormField, CFormField, {"V", ResolveSigReference});
// For one dictionary that is both a field and its widget: Is holds for both roles, and keys such
// as T and MK are both found.
MERGE(CFormFieldWidgetAnnot, CTerminalFormField, CWidgetAnnot);
MERGE(CSigFieldWidgetAnnot, CSignatureFormField, CWidgetAnnot);
REPEAT(CFormFields, ResolveFormField);
REPEAT(CWidgets, ResolveWidget);
SAME(CFieldFlags, CInteger);

// The order matters: a field merged with its widget must go to ResolveWidget before its FT or Kids
// are looked at. Otherwise one kid with a T makes this an inner field; without Kids, or with only
// kids that have no T, it is terminal.
const IContext* ResolveFormField(const PDF::CObjectPtr& value) {
  if (value["Subtype"].EqualsName("Widget")) return ResolveWidget(value);
  if (value["FT"].EqualsName("Sig")) return &CSignatureFormField;
  for (const PDF::CObjectPtr& kid : value["Kids"].Elements()) {
    if (kid["T"].IsString()) return &CFormField;
  }
  return &CTerminalFormField;
}

const IContext* ResolveWidget(const PDF::CObjectPtr& value) {
  // FT may stand on a field above, so a bare widget below a signature field is recognised too.
  if (PDF::GetInheritedFieldValue(value, "FT").EqualsName("Sig")) return &CSigFieldWidgetAnnot;
  // Parent alone is enough: CWidgetAnnot has no rule for that key, and only the merged context
  // follows it to the field.
  const bool isField = value["T"].IsString() || value["FT"].IsName() || value["Parent"].IsDictionary();
  return isField ? &CFormFieldWidgetAnnot : &CWidgetAnnot;
}

}  // namespace CTX
