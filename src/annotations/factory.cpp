// SPDX-License-Identifier: Apache-2.0
#include <algorithm>

#include "annotations/free_text_annotation.h"
#include "annotations/icon_annotations.h"
#include "annotations/line_annotation.h"
#include "annotations/link_annotation.h"
#include "annotations/popup_annotation.h"
#include "annotations/shape_annotations.h"
#include "annotations/stamp_annotation.h"
#include "annotations/text_markup_annotation.h"
#include "annotations/widget_annotation.h"
#include "base/scoped_value.h"
#include "base/trace.h"
#include "pdf/document/document.h"

namespace PDF {
namespace {

// Loading, saving and destroying an annotation all recurse along its IRT or Parent link.
constexpr int kMaxChainLength = 64;

// Gives each class a creating function of one and the same type, so that their addresses fit into
// a constant table.
template <class T>
ZEB::CObjectPtr<CAnnotation> New() {
  return ZEB::MakeObject<T>();
}

struct CAnnotationClass {
  std::string_view name;
  ZEB::CObjectPtr<CAnnotation> (*create)();
};

// Subtype names are compared exactly, including case. Nothing is created until the function of the
// found row is called, and each call makes a new object.
constexpr CAnnotationClass kClasses[] = {
    {"Widget", New<CWidgetAnnotation>},
    {"Link", New<CLinkAnnotation>},
    {"Popup", New<CPopupAnnotation>},
    {"Highlight", New<CHighlightAnnotation>},
    {"Text", New<CTextAnnotation>},
    {"Polygon", New<CPolygonAnnotation>},
    {"PolyLine", New<CPolyLineAnnotation>},
    {"FreeText", New<CFreeTextAnnotation>},
    {"FileAttachment", New<CFileAttachmentAnnotation>},
    {"Line", New<CLineAnnotation>},
    {"Square", New<CSquareAnnotation>},
    {"Circle", New<CCircleAnnotation>},
    {"Underline", New<CUnderlineAnnotation>},
    {"Squiggly", New<CSquigglyAnnotation>},
    {"StrikeOut", New<CStrikeOutAnnotation>},
    {"Stamp", New<CStampAnnotation>},
    {"Ink", New<CInkAnnotation>},
};

// Describes a subtype that has no class of its own; isMarkup chooses between the two generic
// classes.
struct CGenericSubtype {
  std::string_view name;
  TAnnotationSubtype subtype;
  bool isMarkup = false;
};

constexpr CGenericSubtype kGenericSubtypes[] = {
    {.name = "Caret", .subtype = TAnnotationSubtype::Caret, .isMarkup = true},
    {.name = "Sound", .subtype = TAnnotationSubtype::Sound, .isMarkup = true},
    {"Movie", TAnnotationSubtype::Movie},
    {"Screen", TAnnotationSubtype::Screen},
    {"PrinterMark", TAnnotationSubtype::PrinterMark},
    {"TrapNet", TAnnotationSubtype::TrapNet},
    {"Watermark", TAnnotationSubtype::Watermark},
    {"3D", TAnnotationSubtype::ThreeD},
};

// Never gives up on a name: one that is in neither table still becomes a generic annotation that
// is given its name, with the subtype Unknown.
ZEB::CObjectPtr<CAnnotation> NewGeneric(std::string_view name) {
  const auto known = std::ranges::find(kGenericSubtypes, name, &CGenericSubtype::name);
  if (known == std::end(kGenericSubtypes))
    return ZEB::MakeObject<CGenericAnnotation>(name, TAnnotationSubtype::Unknown);
  if (known->isMarkup) return ZEB::MakeObject<CGenericMarkupAnnotation>(name, known->subtype);
  return ZEB::MakeObject<CGenericAnnotation>(name, known->subtype);
}

}  // namespace

ZEB::CObjectPtr<CAnnotation> CAnnotation::NewBySubtype(std::string_view subtypeName) {
  const auto found = std::ranges::find(kClasses, subtypeName, &CAnnotationClass::name);
  if (found != std::end(kClasses)) return found->create();
  ZEB::TraceInfo(kAnnotationComponent, "Annotation type \"%s\".", subtypeName);
  return NewGeneric(subtypeName);
}

// Has no referrer, so this annotation is the start of a chain.
ZEB::CObjectPtr<CAnnotation> CAnnotation::FromObject(const CObjectPtr& dictionary, CPage_new* page) {
  return FindOrLoad(dictionary, page, nullptr);
}

// Gives the cached annotation if the document has one, and otherwise loads a new one. The result
// is empty for an object that is no dictionary or has no Subtype name, for one that closes a
// cycle, and for one that fails to load.
ZEB::CObjectPtr<CAnnotation> CAnnotation::FindOrLoad(const CObjectPtr& dictionary, CPage_new* page,
                                                     const CAnnotation* referrer) {
  if (!dictionary.IsDictionary()) return {};
  const CObjectPtr subtype = dictionary["Subtype"];
  if (!subtype.IsName()) return {};

  // Without a page there is no document to ask, and the annotation is loaded anew.
  if (const CDocument* document = page ? page->GetDocument() : nullptr) {
    if (CDocumentObject* cached = document->FindCachedObject(dictionary.GetObjNumber())) {
      // Empty if the number belongs to a cached object of another kind; no second object is then
      // loaded for it.
      return dynamic_cast<CAnnotation*>(cached);
    }
  }
  // No cache ends a cycle here, and no document would break it when it closes.
  for (const CAnnotation* loading = referrer; loading; loading = loading->m_referrer) {
    // If A refers to B and B back to A, the walk from B reaches A, whose dictionary is the one
    // asked for. B then gets no link instead of loading A again without end.
    if (loading->m_object == dictionary) return {};
  }

  const ZEB::CObjectPtr<CAnnotation> annotation = NewBySubtype(subtype.GetName());
  // Has to be set before LoadDictionary, since links met during loading are checked by following
  // m_referrer, both above and in LoadLinkedAnnotation.
  const ZEB::CScopedValue loading(annotation->m_referrer, referrer);
  return annotation->LoadDictionary(dictionary, page) ? annotation : nullptr;
}

// Keeps two limits: the number of annotations being loaded at once, and the length of the finished
// chain. Either one reached leaves this annotation without the link, while it can itself still be
// loaded.
ZEB::CObjectPtr<CAnnotation> CAnnotation::LoadLinkedAnnotation(const CObjectPtr& dictionary) {
  int depth = 0;
  // Counts the loads that are waiting for this one, which is how deep the recursion already is: 0
  // for an annotation loaded by FromObject.
  for (const CAnnotation* loading = m_referrer; loading; loading = loading->m_referrer) ++depth;
  if (depth >= kMaxChainLength) return {};

  // A chain also grows without any recursion, when each annotation names one that was loaded before it.
  ZEB::CObjectPtr<CAnnotation> linked = FindOrLoad(dictionary, GetPage(), this);
  // A linked annotation of length 63 is accepted and makes this one 64; the next that refers to
  // this one is refused.
  if (!linked || linked->m_chainLength >= kMaxChainLength) return {};
  // Has to follow FindOrLoad, as the linked annotation gets its own length only when it loads its
  // link.
  m_chainLength = linked->m_chainLength + 1;
  return linked;
}

}  // namespace PDF
