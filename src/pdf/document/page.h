// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/geometry/rect.h"
#include "pdf/document/document_object.h"
#include "pdf/objects/inherited_value.h"

namespace PDF {

class CAnnotation;

// US Letter.
constexpr CRect GetDefaultMediaBox() { return {0, 0, 612, 792}; }

// A page boundary is a rectangle of four numbers (ISO 32000-1, 14.11.2); readers take a box of another size, or one
// that holds something else than a number, as no box at all, so this is empty for it, as for a value that is no array.
std::optional<CRect> ReadPageBox(const CObjectPtr& box);
// The entry of the page or else of its nearest ancestor (ISO 32000-1, 7.7.3.4).
CObjectPtr GetInheritedAttribute(const CObjectPtr& page, std::string_view key);
// While one lives, the page tree nodes far up a Parent chain keep the node that holds each key asked for, or none, so
// that the pages of a tree thousands of levels deep are not each climbed to the root. The entry is read from that node
// each time.
using CInheritedPageAttributes = CInheritedValues<CObjectPtr>;
// What stands between two streams of a Contents array once they are joined: one blank, so that a comment at the end of
// a stream runs on into the next up to its first line end, and the parts of a token cut between two streams stay apart
// as readers keep them.
inline constexpr std::string_view kContentPartSeparator = " ";
// The decoded data of a Contents value, a stream or an array of streams, as one stream. Empty for anything else.
ZEB::CStreamPtr GetPageContentStream(const CObjectPtr& contents);
// The pop-ups that only the Popup of an annotation in Annots names, each once. ISO 32000-1, table 30, asks Annots to
// hold every annotation of the page; such a pop-up is still its parent's, which readers show as one in Annots.
std::vector<CObjectPtr> FindUnlistedPopups(const CObjectPtr& annotations);

// A page dictionary, with the attributes that it inherits.
class CPage : public CTypedObject {
 public:
  using CTypedObject::CTypedObject;

  CObjectPtr GetInheritedAttribute(std::string_view key) const { return PDF::GetInheritedAttribute(*this, key); }
  CObjectPtr GetResources() const { return GetInheritedAttribute("Resources"); }
  CRect GetMediaBox() const;
  // Clipped to the media box, and inside out if it lies outside of that.
  CRect GetCropBox() const;
  // As it is stored: neither reduced nor known to be a multiple of 90.
  int GetRotate() const { return GetInheritedAttribute("Rotate").GetIntegerValue(); }

  // The same stream at every call. Empty if the page has no content.
  const ZEB::CStreamPtr& GetContents() const;
  CObjectPtr GetContentsObject() const { return (*this)["Contents"]; }

 private:
  mutable ZEB::CStreamPtr m_contents;
};

// The one object that a document keeps for each page that it has handed out. It holds the page's annotations.
class CPage_new final : public CDocumentObject {
 public:
  ~CPage_new() override;

  using CDocumentObject::Load;
  // Enters the page into the document's cache, and leaves the document as the dictionary's user data.
  bool Load(const CObjectPtr& dictionary, CDocument* document);
  CObjectPtr Save(CDocument* document = nullptr) override;
  void DetachFromDocument() override;

  CDocument* GetDocument() const { return m_document; }
  int GetPageNumber() const { return m_pageNumber; }
  void SetPageNumber(int number) { m_pageNumber = number; }
  int GetRotate() const { return GetInheritedAttribute(m_object, "Rotate").GetIntegerValue(); }

  // The first call of either removes from Annots what is no annotation, and notes each dictionary of it in the
  // document.
  int GetAnnotationCount();
  CAnnotation* GetAnnotation(int index);

 private:
  void LoadAnnotations();

  int m_pageNumber = 0;
  CDocument* m_document = nullptr;
  CObjectPtr m_annotationArray;
  std::vector<ZEB::CObjectPtr<CDocumentObject>> m_annotations;
  bool m_annotationsLoaded = false;
};

// A destination: an array, a name or a string.
class CDestination : public CObjectPtr {
 public:
  CDestination() = default;
  explicit CDestination(CObjectPtr object) : CObjectPtr(std::move(object)) {}
};

// Into the range from 0 to 359.
constexpr int NormalizeRotation(int degrees) { return (degrees % 360 + 360) % 360; }

// Where `rect` lies once `frame` is turned clockwise. Nothing unless the angle is a multiple of 90.
std::optional<CRect> RotateRect(const CRect& frame, const CRect& rect, int degrees);

// Displayed coordinates start at the lower left corner of the page as a viewer shows it.
enum class TPageSpace { Displayed, Default };

// Takes a rectangle from one of the page's spaces into the other. The box defaults to the crop box.
std::optional<CRect> TransformRect(const CPage& page, const CRect& rect, TPageSpace target,
                                   const std::optional<CRect>& box = {}, int extraRotation = 0);

}  // namespace PDF
