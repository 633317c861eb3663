// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/fdf/merger.h"

#include <algorithm>

#include "pdf/document/fdf/fdf_file.h"

namespace FDF {
namespace {

using PDF::CObjectPtr;

// The annotations of one page. Only those that it had at first can be replaced.
class CAnnotationList {
 public:
  // Records where each named annotation stands in the page's own order, so that Merge can
  // overwrite it in place. The index is taken before the push, so it is the position that the
  // annotation then gets. If two share a name, try_emplace keeps the first position and the second
  // can't be replaced.
  explicit CAnnotationList(const CObjectPtr& annotations) {
    for (const CObjectPtr& annotation : annotations.Elements()) {
      const std::u16string name = annotation["NM"].GetText();
      if (!name.empty()) m_positions.try_emplace(name, m_own.size());
      m_own.push_back(annotation);
    }
  }

  // The pop-up of a replaced annotation goes with it.
  void Merge(const CObjectPtr& annotation) {
    // Names from the FDF file are not entered in the map, so two new annotations with the same
    // unknown name are both appended.
    const auto found = m_positions.find(annotation["NM"].GetText());
    CObjectPtr oldPopup;
    if (found == m_positions.end()) {
      m_added.push_back(annotation);
    } else {
      // The replacement takes over the slot, and with it the drawing order. The old annotation
      // comes back from the exchange because its pop-up still has to be found.
      oldPopup = std::exchange(m_own[found->second], annotation)["Popup"];
    }
    // With m_own holding [A, popup of A], a replacement B gives [B, popup of B]. If B has no
    // pop-up, the slot becomes null, and ToArray leaves it out. Where no old pop-up is found, the
    // new one is appended, null or not.
    const auto place = oldPopup ? std::ranges::find(m_own, oldPopup) : m_own.end();
    (place == m_own.end() ? m_added.emplace_back() : *place) = annotation["Popup"];
  }

  CObjectPtr ToArray() const {
    const CObjectPtr array = PDF::MakeArray();
    for (const auto* annotations : {&m_own, &m_added}) {
      for (const CObjectPtr& annotation : *annotations) {
        if (annotation) array.Add(annotation);
      }
    }
    return array;
  }

 private:
  std::vector<CObjectPtr> m_own;
  std::vector<CObjectPtr> m_added;
  std::unordered_map<std::u16string, size_t> m_positions;
};

// Page is the index by which an FDF file refers to a page. Once the annotation belongs to a page
// object, the reference P takes its place.
void PlaceOnPage(const CObjectPtr& annotation, const CObjectPtr& page) {
  annotation.DeleteEntry("Page");
  annotation.AddEntry("P", page);
}

}  // namespace

CMerger::CMerger(PDF::CDocument& input, PDF::CDocument& output, CFile& fdf)
    : CDocumentCopierT(&input, &output), m_fdf(fdf) {
  // Copies are held back because MergeAnnotations still changes their entries after copying them.
  m_fdfCopier.SetFlushAfterCopy(false);
  for (const CObjectPtr& annotation : fdf.GetFDF()["Annots"].Elements()) {
    // A pop-up comes along with its parent.
    if (!annotation.IsDictionary() || annotation["Subtype"].EqualsName("Popup")) continue;
    m_annotationsByPageIndex[annotation["Page"].GetIntegerValue()].push_back(annotation);
  }
}

bool CMerger::CopyPage(int number) {
  PrepareObjectMap();
  const PDF::CPage source(GetInput().GetPageTree()->GetPage(number));
  if (!source) return false;
  PDF::CBTree& pages = *GetOutput().GetPageTree();
  const CObjectPtr page = pages.CreatePage(source);
  // These may stand on a parent node of the source page tree. They are looked up there and set on
  // the page itself, which then no longer depends on its former parents.
  for (const std::string_view key : {"CropBox", "MediaBox", "Resources"}) {
    if (const CObjectPtr value = source.GetInheritedAttribute(key)) page.AddEntry(key, Traverse(value));
  }
  // A rotation of 0 is the default in PDF and needs no entry.
  if (const int rotation = source.GetRotate()) page.AddEntry("Rotate", PDF::MakeInteger(rotation));
  CopyOwnPageEntries(source, page);
  // Page numbers count from 1 and the FDF index from 0, so page 3 takes the annotations filed
  // under 2.
  const auto annotations = m_annotationsByPageIndex.find(number - 1);
  // The merge starts from the Annots of the output page, so it has to follow the copying of the
  // page's entries.
  if (annotations != m_annotationsByPageIndex.end()) MergeAnnotations(page, annotations->second);
  pages.CopyPage(page);
  source.Unload();
  return true;
}

// The page gets an array of its own, since it may share the one it has. The new objects are written with it.
void CMerger::MergeAnnotations(const CObjectPtr& page, const std::vector<CObjectPtr>& annotations) {
  m_fdfCopier.SetFiles(&m_fdf, GetOutput().GetFile());
  CAnnotationList list(page["Annots"]);
  for (const CObjectPtr& annotation : annotations) {
    const CObjectPtr copy = m_fdfCopier.Copy(annotation);
    PlaceOnPage(copy, page);
    // The pop-up was copied along with its parent, but it is an annotation too and needs its own
    // reference to the page.
    PlaceOnPage(copy["Popup"], page);
    list.Merge(copy);
  }
  page.AddEntry("Annots", list.ToArray());
}

}  // namespace FDF
