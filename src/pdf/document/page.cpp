// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/page.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "base/walk_guards.h"
#include "pdf/document/document.h"
#include "pdf/objects/conversions.h"
#include "streams/compound_stream.h"

namespace PDF {
namespace {

// Answers what a page holds and where it lies: boxes and other attributes inherited along Parent,
// content as one stream, and rectangles taken between stored and displayed coordinates. CPage
// reads from its dictionary on demand and holds on to the content stream. CPage_new ties a
// dictionary to its document through the document's cache and the dictionary's user data; Load
// sets up both, and the destructor undoes them unless DetachFromDocument has cut the tie before.
constexpr int kRectSize = 4;

CRect Translate(const CRect& rect, double dx, double dy) {
  return {rect.x1 + dx, rect.y1 + dy, rect.x2 + dx, rect.y2 + dy};
}

// Walks a Contents value depth first and appends each stream in the order met. The visited arrays
// and the depth are state of one walk, so each Join needs a joiner of its own.
class CContentJoiner {
 public:
  ZEB::CStreamPtr Join(const CObjectPtr& contents) {
    Append(contents);
    return m_joined;
  }

 private:
  void Append(const CObjectPtr& contents) {
    if (contents.IsStream()) m_joined->Append(contents.GetDecodedStream());
    if (!contents.IsArray()) return;
    const ZEB::CDepthGuard depth(m_depth, ZEB::kMaxWalkDepth);
    // Only arrays are remembered: a stream listed twice is appended twice, while an array that
    // holds itself is not entered again.
    if (!depth || !m_visited.Visit(contents)) return;
    for (const CObjectPtr& element : contents.Elements()) Append(element);
  }

  ZEB::CObjectPtr<ZEB::CCompoundStream> m_joined = ZEB::MakeObject<ZEB::CCompoundStream>(kContentPartSeparator);
  ZEB::CVisitedSet<CObjectPtr> m_visited;
  int m_depth = 0;
};

}  // namespace

std::optional<CRect> ReadPageBox(const CObjectPtr& box) {
  if (!box.IsArray() || box.GetSize() != kRectSize || !std::ranges::all_of(box.Elements(), &CObjectPtr::IsNumber)) {
    return std::nullopt;
  }
  return ReadRect(box);
}

// A page inherits from every node above it, however deep the tree. A Parent chain that loops back ends once a second
// walk at half the pace meets it, by which time every node of the loop has been looked at. Nodes below the depth of
// real trees are kept, where a walk keeps them, with the node that a climb from them reaches first: that does not
// depend on where the climb began.
CObjectPtr GetInheritedAttribute(const CObjectPtr& page, std::string_view key) {
  constexpr int kUnkeptDepth = 16;

  CInheritedPageAttributes* const known = CInheritedPageAttributes::GetCurrent();
  std::vector<CObjectPtr> climbed;
  CObjectPtr holder;
  CObjectPtr slow = page;
  bool movesSlow = false;
  int depth = 0;
  for (CObjectPtr node = page; node.IsDictionary(); ++depth) {
    // The page itself is depth 0, so depths 0 to 15 neither ask the store nor fill it.
    const bool isKept = depth >= kUnkeptDepth && known && known->Holds(node);
    // A null pointer means that nothing is kept for this key yet. A kept null object means that no
    // node from here up has the key, which ends the climb as well.
    if (const CObjectPtr* kept = isKept ? known->Find(node, key) : nullptr) {
      holder = *kept;
      break;
    }
    if (!node[key].IsNull()) {
      holder = node;
      break;
    }
    if (isKept) climbed.push_back(node);
    node = node["Parent"];
    // The exchange yields the old flag, so slow moves at every second step. With two nodes A and B
    // that are each other's Parent, a climb from A has node at B, A, B and slow at A, B, B: they
    // meet at the third step.
    if (std::exchange(movesSlow, !movesSlow)) slow = slow["Parent"];
    if (node == slow) break;
  }
  // An empty holder is kept too, so that a key found nowhere is not climbed for again from these
  // nodes.
  for (const CObjectPtr& node : climbed) known->Keep(node, key, holder);
  return holder ? holder[key] : CObjectPtr();
}

ZEB::CStreamPtr GetPageContentStream(const CObjectPtr& contents) {
  if (contents.IsArray()) return CContentJoiner().Join(contents);
  return contents.IsStream() ? contents.GetDecodedStream() : nullptr;
}

std::vector<CObjectPtr> FindUnlistedPopups(const CObjectPtr& annotations) {
  std::unordered_set<const CObject*> listed;
  // All of Annots is gathered before any Popup is judged, since a pop-up may be listed after its
  // parent. Resolving makes a reference and its object count as one.
  for (const CObjectPtr& annotation : annotations.Elements()) listed.insert(annotation.Resolve().Get());
  std::vector<CObjectPtr> popups;
  for (const CObjectPtr& annotation : annotations.Elements()) {
    const CObjectPtr popup = annotation["Popup"];
    // The insert fails for a pop-up that is listed or already found, so two annotations that share
    // one yield it once.
    if (popup.IsDictionary() && listed.insert(popup.Resolve().Get()).second) popups.push_back(popup);
  }
  return popups;
}

CRect CPage::GetMediaBox() const {
  return ReadPageBox(GetInheritedAttribute("MediaBox")).value_or(GetDefaultMediaBox());
}

CRect CPage::GetCropBox() const {
  CRect box = GetMediaBox();
  if (const std::optional<CRect> crop = ReadPageBox(GetInheritedAttribute("CropBox"))) {
    // The intersection of both boxes: media 0 0 612 792 with crop -10 10 600 800 gives 0 10 600
    // 792.
    box.x1 = std::max(box.x1, crop->x1);
    box.y1 = std::max(box.y1, crop->y1);
    box.x2 = std::min(box.x2, crop->x2);
    box.y2 = std::min(box.y2, crop->y2);
  }
  return box;
}

const ZEB::CStreamPtr& CPage::GetContents() const {
  // Once set, the stream stays, so a later change of Contents does not show here. A null result is
  // looked up again at the next call.
  if (!m_contents) m_contents = GetPageContentStream(GetContentsObject());
  return m_contents;
}

// The dictionary may outlive the document, as when it belongs to a file that the document was only given.
CPage_new::~CPage_new() {
  if (!m_document) return;
  const int number = m_object.GetObjNumber();
  // Another object may have taken this number in the cache since, and that one has to stay. The
  // user data below is checked for the same reason.
  if (m_document->FindCachedObject(number) == this) m_document->UncacheObject(number);
  if (m_object.GetUserData<CDocument>() == m_document) m_object.ClearUserData();
}

bool CPage_new::Load(const CObjectPtr& dictionary, CDocument* document) {
  if (!CDocumentObject::Load(dictionary)) return false;
  if (document) m_document = document;
  if (m_document) m_document->CacheObject(dictionary.GetObjNumber(), this);
  m_annotationArray = dictionary["Annots"];
  m_annotations.clear();
  // Makes the next request for annotations build the list anew from this dictionary's Annots.
  m_annotationsLoaded = false;
  dictionary.SetUserData<CDocument>(document);
  SetModified(false);
  return true;
}

CObjectPtr CPage_new::Save(CDocument* document) {
  // An unmodified page returns before the document is taken over, so the argument has no effect
  // then.
  if (m_object && !IsModified()) return m_object;
  if (document) m_document = document;
  if (m_annotationArray.IsArray() && m_annotationArray.GetSize() > 0) {
    m_object.AddEntry("Annots", m_annotationArray);
  } else {
    m_object.DeleteEntry("Annots");
  }
  SetModified(false);
  return m_object;
}

void CPage_new::DetachFromDocument() {
  // With no document the destructor returns at once, and so does not reach for one that may be
  // gone.
  m_document = nullptr;
  if (m_object.GetUserData<CDocument>()) m_object.ClearUserData();
}

std::optional<CRect> RotateRect(const CRect& frame, const CRect& rect, int degrees) {
  // Only the frame's upper right corner is used, so its lower left has to be the origin. In a
  // frame of 612 by 792, turning 10 20 110 70 by 90 gives 20 502 70 602; the corners are picked so
  // that x1 and y1 stay the smaller ones.
  switch (NormalizeRotation(degrees)) {
    case 0:
      return CRect(rect.x1, rect.y1, rect.x2, rect.y2);
    case 90:
      return CRect(rect.y1, frame.x2 - rect.x2, rect.y2, frame.x2 - rect.x1);
    case 180:
      return CRect(frame.x2 - rect.x2, frame.y2 - rect.y2, frame.x2 - rect.x1, frame.y2 - rect.y1);
    case 270:
      return CRect(frame.y2 - rect.y2, rect.x1, frame.y2 - rect.y1, rect.x2);
    default:
      return std::nullopt;
  }
}

std::optional<CRect> TransformRect(const CPage& page, const CRect& rect, TPageSpace target,
                                   const std::optional<CRect>& box, int extraRotation) {
  const CRect bounds = box ? *box : page.GetCropBox();
  const double width = bounds.GetWidth();
  const double height = bounds.GetHeight();
  // The sum may pass 359, as 270 + 180 = 450 does; RotateRect reduces it to 90.
  const int rotation = NormalizeRotation(page.GetRotate()) + NormalizeRotation(extraRotation);
  if (target == TPageSpace::Displayed) {
    // Shifted first, because RotateRect measures from the origin and the box may start elsewhere.
    return RotateRect({0, 0, width, height}, Translate(rect, -bounds.x1, -bounds.y1), rotation);
  }
  // The way back starts from the turned page, whose sides are swapped at 90 and 270: 612 by 792 is
  // displayed as 792 by 612. Turning 20 502 70 602 by -90 in that frame gives 10 20 110 70 again.
  const CRect displayedFrame = rotation % 180 == 0 ? CRect(0, 0, width, height) : CRect(0, 0, height, width);
  const std::optional<CRect> upright = RotateRect(displayedFrame, rect, -rotation);
  if (!upright) return std::nullopt;
  return Translate(*upright, bounds.x1, bounds.y1);
}

}  // namespace PDF
