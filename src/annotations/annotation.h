// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "annotations/annotation_types.h"
#include "annotations/appearance_store.h"
#include "annotations/border.h"
#include "annotations/forms/field_types.h"
#include "base/date.h"
#include "base/geometry/rect.h"
#include "base/geometry/transform_matrix.h"
#include "color/spaces/color.h"
#include "color/spaces/color_space_family.h"
#include "pdf/document/document_object.h"

namespace PDF {

class CColorSpace;
class CDocument;
class CPage_new;

// Where an appearance stream is painted: its content is mapped by formMatrix, then by appearanceMatrix, and its
// bounding box then covers targetRect.
struct CAppearancePlacement {
  CTransformMatrix formMatrix;
  CTransformMatrix appearanceMatrix;
  CRect targetRect;
};

// The form's Matrix, after the turn that keeps a NoRotate annotation upright. `turn` stands in for that otherwise.
CTransformMatrix ComputeFormMatrix(const CTransformMatrix& turn, const CObjectPtr& form, const CRect& rect,
                                   int pageRotation, TAnnotationFlags flags);

// What viewers do not show: what the Hidden and NoView flags hide, and an annotation of a type they do not know that
// is marked invisible. PDF/A forbids the flags, so such an annotation gets an empty appearance in whatever part. So
// does one in a layer that stays hidden for PDF/A-1, which has no layers, as the content of that layer is left out.
bool IsEmptiedForPDFA(const CObjectPtr& annotation, const CDocument& document, bool isPDFA1);

// An annotation (ISO 32000-1, 12.5), with one class for each subtype. It holds the entries of its dictionary as
// members: setters and CreateAppearance change only those, and Save writes them back.
class CAnnotation : public CDocumentObject {
 public:
  // The one object that the page's document has for the dictionary. Empty if the dictionary has no Subtype.
  static ZEB::CObjectPtr<CAnnotation> FromObject(const CObjectPtr& dictionary, CPage_new* page);
  // An object of the class for that Subtype, before loading.
  static ZEB::CObjectPtr<CAnnotation> NewBySubtype(std::string_view subtypeName);

  CAnnotation(const CAnnotation&) = delete;
  CAnnotation& operator=(const CAnnotation&) = delete;
  ~CAnnotation() override;

  // Malformed entries count as missing. The page may be null.
  bool LoadDictionary(const CObjectPtr& dictionary, CPage_new* page);
  // Rewrites the entries that the class knows, if the annotation is modified, and returns the dictionary. A new
  // annotation needs the document for that; without it the result is empty.
  CObjectPtr Save(CDocument* document = nullptr) final;
  void DetachFromDocument() override;

  // Classes.

  TAnnotationSubtype GetSubtype() const { return m_subtype; }
  std::string_view GetSubtypeName() const { return m_subtypeName; }
  virtual bool IsLink() const { return false; }
  virtual bool IsWidget() const { return false; }
  virtual bool IsPopup() const { return false; }
  virtual bool IsMarkup() const { return false; }
  virtual bool IsLine() const { return false; }
  virtual bool IsText() const { return false; }
  virtual bool IsPolygon() const { return false; }
  virtual bool IsPolyLine() const { return false; }
  virtual bool IsTextMarkup() const { return false; }
  virtual bool IsInk() const { return false; }
  virtual bool IsStamp() const { return false; }
  virtual bool IsFreeText() const { return false; }
  virtual bool IsCircle() const { return false; }
  virtual bool IsSquare() const { return false; }

  // Properties.

  // Null unless the annotation is on a page of an open document.
  CPage_new* GetPage() const;
  CDocument* GetDocument() const { return m_document; }
  // Dates a markup annotation that has changed, unless its date was set.
  void SetPage(CPage_new* page);

  const CRect& GetRect() const { return m_rect; }
  void SetRect(CRect rect);
  // Moves the annotation to a new rectangle, and its geometry with it. False if the class cannot take that rectangle,
  // or fails to draw itself anew.
  virtual bool Transform(const CRect& rect);

  TAnnotationFlags GetFlags() const { return m_flags; }
  void SetFlags(TAnnotationFlags flags);
  bool IsVisible(TOutputMedium medium = TOutputMedium::Screen) const;

  const CTextString& GetContents() const { return m_contents; }
  virtual void SetContents(const CTextString& contents);
  const CString& GetName() const { return m_name; }
  void SetName(CString name);
  const ZEB::CDate& GetModificationDate() const { return m_modificationDate; }
  // Ends automatic dating.
  void SetModificationDate(const ZEB::CDate& date);
  // -1 if there is none.
  int32_t GetStructParent() const { return m_structParent; }
  void SetStructParent(int32_t key);

  CBaseAnnotBorder& GetBorder() const { return *m_border; }
  const DOC::CColor& GetColor() const { return m_color; }
  virtual void SetColor(const DOC::CColor& color);
  // The space of the colour; null unless that has 1, 3 or 4 components.
  CColorSpace* GetColorSpace() const;
  // The space in which the document paints colours of that family.
  CColorSpace* GetDeviceColorSpace(DOC::TColorSpaceFamily family) const;

  // Of links and widgets.
  const CObjectPtr& GetAction() const { return m_action; }
  virtual void SetAction(CObjectPtr action);
  THighlightMode GetHighlightMode() const { return m_highlightMode; }
  // By its name in H; any other name means Invert.
  void SetHighlightMode(std::string_view name);

  // Of links and text markup: eight numbers for each quadrilateral.
  std::span<const double> GetCoordinates() const { return m_coordinates; }
  // The same, but an annotation without any takes the corners of its rectangle, and keeps them.
  std::span<const double> GetQuadPoints();

  // Appearances.

  // Good until the state is set again.
  TAppearanceState GetAppearanceState() const { return m_appearanceState; }
  void SetAppearanceState(TAppearanceState state);

  // A direct appearance wins over that of the state.
  CObjectPtr GetAppearance(TAppearanceKind kind, TAppearanceState state = {}) const {
    return m_appearances.Get(kind, state);
  }
  // Storing for a state drops the direct appearances, and the reverse. An empty stream removes the appearance.
  void SetAppearance(TAppearanceKind kind, TAppearanceState state, CObjectPtr stream);
  // The states that have an appearance of any kind, in the order in which they were stored.
  std::vector<std::string> GetAppearanceStateNames() const { return m_appearances.GetStateNames(); }
  bool HasAppearanceState(std::string_view state) const { return m_appearances.HasState(state); }
  void ClearDirectAppearances() { m_appearances.ClearDirect(); }
  void ClearStateAppearances() { m_appearances.ClearStates(); }

  // Draws the annotation and stores the result with SetAppearance. False if the class draws nothing, or met trouble;
  // it may have stored an appearance all the same.
  virtual bool CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts fonts);

  // ISO 32000-1, 12.5.5.
  static CAppearancePlacement ComputeAppearanceMatrix(const CObjectPtr& form, const CRect& rect, int pageRotation,
                                                      TAnnotationFlags flags);
  // The rectangle that the annotation covers once NoRotate has turned it about its upper left corner.
  static CRect GetNoRotateRect(const CRect& rect, int pageRotation, TAnnotationFlags flags);

  // The form field of a widget.

  TFieldType GetFieldType() const;
  TFieldFlags GetFieldFlags() const;
  bool IsTextOrChoiceWidget() const;
  // From the widget, or else from its parent if that has Kids.
  CObjectPtr GetFieldEntry(std::string_view key) const;
  // From the widget, the fields above it, or else from `acroForm`.
  CObjectPtr GetInheritedFieldValue(std::string_view key, const CObjectPtr& acroForm) const;
  // That of the document, if there is one.
  CObjectPtr GetAcroForm() const;

 protected:
  // Viewers draw a mark of points (quadrilaterals, vertices, ink) where its points are, whatever the rectangle says;
  // one without area is no place for an appearance, so it becomes the box around the points (x, y pairs), grown by
  // margin.
  void CoverPointsIfRectHasNoArea(std::span<const double> coordinates, double margin);
  CAnnotation(std::string_view subtypeName, TAnnotationSubtype subtype);

  // An override of either runs that of its base class first.
  virtual void LoadEntries();
  virtual void SaveEntries();

  // Notes a change that the modification date should follow.
  void MarkChanged();
  template <class T>
  void Change(T& member, const T& value) {
    if (member == value) return;
    member = value;
    MarkChanged();
  }

  // The annotation that IRT or Parent names. Empty if it is none, or the chain of such links would grow too long.
  ZEB::CObjectPtr<CAnnotation> LoadLinkedAnnotation(const CObjectPtr& dictionary);
  // Gives a new annotation a border style in place of a Border array.
  void UseBorderStyle();
  bool RegenerateAppearance() { return CreateAppearance(TAppearanceKind::Normal, {}, TAppearanceFonts::Standard); }
  // PDF/A-1 allows annotation colours only with an RGB output intent (ISO 19005-1, 6.5.3), so it gets none.
  void SaveColorUnlessPart1(std::string_view key, const DOC::CColor& color) const;
  void SaveHighlightMode() const;

  DOC::CColor m_color;
  std::vector<double> m_coordinates;

 private:
  friend class CBaseAnnotBorder;

  static ZEB::CObjectPtr<CAnnotation> FindOrLoad(const CObjectPtr& dictionary, CPage_new* page,
                                                 const CAnnotation* referrer);
  void LoadBorder();
  void LoadColor();
  void CreateDictionary();
  CPage_new* FindCachedPage() const;
  void Register();
  void Unregister();

  std::string m_subtypeName;
  TAnnotationSubtype m_subtype;
  // Not the CPage_new, which the document may release while a reply on another page keeps this annotation alive.
  CObjectPtr m_pageDictionary;
  CDocument* m_document = nullptr;

  CRect m_rect;
  CTextString m_contents;
  CString m_name;
  TAnnotationFlags m_flags = TAnnotationFlag::Print;
  int32_t m_structParent = -1;
  ZEB::CObjectPtr<CBaseAnnotBorder> m_border;
  CObjectPtr m_action;
  THighlightMode m_highlightMode = THighlightMode::Invert;
  CAppearanceStore m_appearances;
  std::optional<std::string> m_appearanceState;

  ZEB::CDate m_modificationDate;
  bool m_automaticDate = true;
  bool m_changed = true;

  // While loading: the annotation whose link led here.
  const CAnnotation* m_referrer = nullptr;
  // The number of links that can be followed from here.
  int m_chainLength = 0;
};

// An annotation of a subtype that has no class of its own, and is no markup.
class CGenericAnnotation final : public CAnnotation {
 public:
  CGenericAnnotation(std::string_view subtypeName, TAnnotationSubtype subtype) : CAnnotation(subtypeName, subtype) {}
};

}  // namespace PDF
