// SPDX-License-Identifier: Apache-2.0
#include "stamps/page_stamper.h"

#include <algorithm>

#include "base/error.h"
#include "base/format.h"
#include "pdf/content/generator/content_generator_ex.h"
#include "pdf/content/save_restore_checker.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/limits.h"
#include "stamps/content.h"
#include "stamps/layout.h"
#include "stamps/stamper.h"
#include "streams/filter.h"

namespace PDF {

// A new content stream that is being written.
struct CPageStamper::CLayer {
  CLayer(CDocument& document, CObjectPtr object, const CObjectPtr& resources)
      : stream(std::move(object)),
        encoder(stream.GetEncodeFilter("FlateDecode")),
        writer(&document, resources, encoder) {
    writer.SetPrecision(kStampPrecision);
  }

  // Leaves the matrix and the alpha changed. A caller that paints several stamps into one layer
  // has to save and restore the graphics state around each call.
  void Paint(const CXOStamp& stamp, const CTransformMatrix& placement, bool isArtifact) {
    // In a tagged document, content outside the structure is marked as an artifact.
    if (isArtifact) writer.BeginMarkedContent("Artifact");
    if (stamp.opacity < 1) {
      writer.SetFillAlpha(stamp.opacity);
      writer.SetStrokeAlpha(stamp.opacity);
    }
    writer.ConcatMatrix(placement);
    writer.DoXObject(stamp.form);
    if (isArtifact) writer.EndMarkedContent();
  }

  void Finish() {
    // The order counts: the writer passes its last output to the encoder, the encoder completes
    // the compressed data, and only then is the stream flushed. Nothing may be painted afterwards.
    if (!writer.Finish() || !ZEB::FinishEncoding(encoder)) {
      throw ZEB::CError(PDF_STMP_E_PS, {{"msg", "Unable to generate stamp content."}});
    }
    stream.Flush();
  }

  // Members are initialized in this order, and each is built from the one before, so the order
  // must stay.
  CObjectPtr stream;
  ZEB::CStreamPtr encoder;
  CContentGeneratorEx writer;
};

// Only the array is new; the elements are added as they are, not cloned.
CObjectPtr CopyElements(const CObjectPtr& array) {
  const CObjectPtr copy = MakeArray();
  for (const CObjectPtr& element : array.Elements()) copy.Add(element);
  return copy;
}

namespace {

// Such a link is named after its stamp and its number.
bool IsLinkOf(const CObjectPtr& annotation, const CXOStamp& stamp) {
  // For the stamp "draft", "draft-12" matches, but "draft-" and "draft-2-0" do not. The latter
  // belongs to a stamp named "draft-2".
  const std::u16string name = annotation["NM"].GetText();
  const std::u16string prefix = stamp.name + u'-';
  return annotation["Subtype"].EqualsName("Link") && name.size() > prefix.size() && name.starts_with(prefix) &&
         name.find_first_not_of(u"0123456789", prefix.size()) == std::u16string::npos;
}

CObjectPtr MakeQuadPoints(const CStampLink& link, const CTransformMatrix& placement) {
  if (link.quadPoints.empty()) return {};
  const CObjectPtr array = MakeArray();
  for (const CPoint& point : link.quadPoints) {
    // Links are kept in the space of the stamp, while annotations need page coordinates. Four
    // points become eight numbers.
    const auto [x, y] = placement.Map(point);
    array.Add(MakeReal(x));
    array.Add(MakeReal(y));
  }
  return array;
}

// The crop box, or the media box where the crop box is all zero or missing; their intersection where both are set.
CRect GetStampArea(const CPage& page) {
  const CRect crop = ReadRect(page.GetInheritedAttribute("CropBox"));
  const CRect media = ReadRect(page.GetInheritedAttribute("MediaBox"));
  if (crop == CRect()) return media;
  if (media == CRect()) return crop;
  CRect area;
  area.x1 = std::max(crop.x1, media.x1);
  area.y1 = std::max(crop.y1, media.y1);
  // The outer maximum keeps boxes that do not meet from giving a negative width: 0 to 100 and 200
  // to 300 give 200 to 200.
  area.x2 = std::max(area.x1, std::min(crop.x2, media.x2));
  area.y2 = std::max(area.y1, std::min(crop.y2, media.y2));
  return area;
}

}  // namespace

// An indirect array may be shared with other pages, so the page gets its own copy before anything
// is changed. Returns an empty object if there is no array.
CObjectPtr GetWritableAnnots(const CObjectPtr& page) {
  const CObjectPtr annots = page["Annots"];
  if (!annots.IsArray()) return {};
  if (annots.IsIndirect()) page.AddEntry("Annots", CopyElements(annots));
  return page["Annots"];
}

// Also replaces an entry that is not an array.
CObjectPtr GetOrCreateAnnots(const CObjectPtr& page) {
  if (!GetWritableAnnots(page)) page.AddEntry("Annots", MakeArray());
  return page["Annots"];
}

// Holds references to the stamper and its output file, so both must outlive this object.
CPageStamper::CPageStamper(CStamper& stamper, const CObjectPtr& page)
    : m_stamper(stamper), m_file(*stamper.GetOutput().GetFile()), m_page(page) {}

// Defined here because CLayer is complete only in this file, and the layers' unique_ptr must be
// able to delete it.
CPageStamper::~CPageStamper() = default;

// Called once for each stamp on the page, before Finish. Links of the same stamp name are removed
// before the new ones are added, or they would pile up.
void CPageStamper::Place(const CXOStamp& stamp) {
  // Collected over all stamps and acted upon in Finish.
  m_needsTransparency |= stamp.needsTransparency;
  if (!stamp.name.empty()) RemoveLinksOf(stamp);
  const CTransformMatrix placement = GetPlacementMatrix(stamp, GetStampArea(m_page), m_page.GetRotate());

  // The earlier placements of an existing stamp show its new form.
  if (!stamp.isExisting && stamp.type == CXOStamp::TType::Annotation) {
    AddAnnotation(stamp, placement);
  } else if (!stamp.isExisting) {
    CLayer& layer = GetLayer(stamp.type);
    // The layer is shared with later stamps, which would otherwise inherit this one's matrix and
    // alpha.
    layer.writer.SaveGraphicsState();
    layer.Paint(stamp, placement, m_stamper.IsTaggedInput());
    layer.writer.RestoreGraphicsState();
  }
  AddLinks(stamp, placement);
  m_page.SetDirty();
}

// Completes the page after the last Place: the layers stay open until here, so that more stamps
// can be added to them.
void CPageStamper::Finish() {
  // A transparency group that the page already has is kept, and a new one is added only if it
  // names a color space.
  if (m_needsTransparency && !m_page["Group"]["S"].EqualsName("Transparency")) {
    if (const CObjectPtr group = m_stamper.MakeTransparencyGroup(); group.Has("CS")) m_page.AddEntry("Group", group);
  }
  if (!m_foreground && !m_background) return;

  for (CLayer* layer : {m_foreground.get(), m_background.get()}) {
    if (layer) layer->Finish();
  }
  const CObjectPtr resources = m_page["Resources"];
  // Painting adds entries to these dictionaries. An indirect one is an object of its own, which
  // marking the page as changed does not cover.
  for (const CObjectPtr& changed : {resources["XObject"], resources["ExtGState"], resources}) {
    if (!changed.IsIndirect()) continue;
    changed.SetDirty();
    changed.Flush();
  }
}

void CPageStamper::RemoveLinksOf(const CXOStamp& stamp) {
  const CObjectPtr annots = GetWritableAnnots(m_page);
  // Backwards, because deleting an element moves up those behind it.
  for (int i = annots.GetSize(); i-- > 0;) {
    if (IsLinkOf(annots[i], stamp)) annots.Delete(i);
  }
}

// The rectangle of an annotation is always upright, so for a turned stamp the quad points carry
// the exact shape of the link. An unnamed stamp gives its links no name, and they are not found
// again by name.
void CPageStamper::AddLinks(const CXOStamp& stamp, const CTransformMatrix& placement) {
  for (size_t index = 0; index < stamp.links.size(); ++index) {
    const CStampLink& link = stamp.links[index];
    const std::u16string name = ZEB::FormatW(u"%s-%d", stamp.name, index);
    GetOrCreateAnnots(m_page).Add(m_file.CreateIndirectObject(MakeDictionary({
        {"Subtype", MakeName("Link")},
        {"F", MakeInteger(CXOStamp::kPrint | CXOStamp::kLocked)},
        {"Rect", MakeRectArray(placement.TransformRect(link.area))},
        {"Border", MakeArray({MakeInteger(0), MakeInteger(0), MakeInteger(0)})},
        {"QuadPoints", MakeQuadPoints(link, placement)},
        {"A", MakeDictionary({{"S", MakeName("URI")}, {"URI", MakeString(link.uri)}})},
        {"NM", !stamp.name.empty() && name.size() <= Limits::kMaxNameLength ? MakeTextString(name) : CObjectPtr()},
    })));
  }
}

// The annotation's rectangle and the box of a wrapping appearance are the same, so a viewer shows
// the appearance without moving or stretching it. A stamp without a name is named after the object
// number of its form in hexadecimal: 26 gives "stamp-1A".
void CPageStamper::AddAnnotation(const CXOStamp& stamp, const CTransformMatrix& placement) {
  const CRect rect = placement.TransformRect(stamp.GetBox());
  const CObjectPtr appearance = CreateAppearance(stamp, placement, rect);
  const ZEB::CDate now = ZEB::CDate::Now();
  GetOrCreateAnnots(m_page).Add(m_file.CreateIndirectObject(MakeDictionary({
      {"Type", MakeName("Annot")},
      {"Subtype", MakeName("Stamp")},
      {"Rect", MakeRectArray(rect)},
      {"P", m_page.GetObject()},
      {"NM", MakeTextString(stamp.name.empty() ? ZEB::FormatW(u"stamp-%X", stamp.form.GetObjNumber()) : stamp.name)},
      {"M", stamp.record.Has("M") ? stamp.record["M"] : MakeDateString(now)},
      {"F", MakeInteger(stamp.annotationFlags)},
      {"AP", MakeDictionary({{"N", appearance}})},
      {"CreationDate", MakeDateString(now)},
  })));
}

CObjectPtr CPageStamper::CreateAppearance(const CXOStamp& stamp, const CTransformMatrix& placement, const CRect& rect) {
  // With full opacity, an identity placement and no artifact marks, a wrapping form would add
  // nothing, so the stamp's form serves directly.
  if (stamp.opacity >= 1 && placement.IsIdentity() && !m_stamper.IsTaggedInput()) return stamp.form;
  const CObjectPtr resources = MakeDictionary();
  const CObjectPtr form = m_file.CreateIndirectObject(
      MakeDictionary({{"Subtype", MakeName("Form")}, {"BBox", MakeRectArray(rect)}, {"Resources", resources}}));
  // The writer gets the same dictionary that the form refers to, so the names it registers are
  // found when the form is drawn.
  CLayer layer(m_stamper.GetOutput(), form, resources);
  layer.Paint(stamp, placement, m_stamper.IsTaggedInput());
  layer.Finish();
  return form;
}

// Creates the layer on first use; later stamps of the same type are appended to it. A page without
// such stamps keeps its contents as they are.
CPageStamper::CLayer& CPageStamper::GetLayer(CXOStamp::TType type) {
  const bool isForeground = type == CXOStamp::TType::Foreground;
  std::unique_ptr<CLayer>& layer = isForeground ? m_foreground : m_background;
  if (layer) return *layer;

  // Has to run before the new layer joins the contents, as it examines what the page draws so far.
  const bool isStateChanged =
      isForeground && CContentqQChecker::CheckPage(m_stamper.GetOutput(), CPage(m_page.GetObject()));
  // An indirect array may serve other pages too.
  const CObjectPtr old = m_page["Contents"];
  const CObjectPtr contents = old.IsStream() ? MakeArray({old}) : CopyElements(old);
  m_page.AddEntry("Contents", contents);

  layer = std::make_unique<CLayer>(m_stamper.GetOutput(), m_file.CreateIndirectObject(), GetResources());
  // Background stamps come first and are painted over by the page; foreground stamps come last and
  // cover it.
  contents.Insert(isForeground ? contents.GetSize() : 0, layer->stream);
  // Readers run a comment at the end of a stream of the Contents on into the next, up to a line end: the stamps after
  // the page's content begin with one.
  if (isForeground) layer->writer.WriteText("\n");
  if (isStateChanged) {
    // A save in front of the page's content and a restore at the start of the foreground layer
    // return to the initial state, so the stamps do not inherit a matrix or clipping left behind.
    // The line end above must precede the restore, or a trailing comment could swallow it.
    contents.Insert(0, m_stamper.GetSaveStateStream());
    // Calls the base class by name, since the matching save lies in another stream and not in this
    // writer.
    layer->writer.CContentGenerator::RestoreGraphicsState();
  }
  return *layer;
}

// Stores what it finds in the page's own entry, because Finish looks only there. Anything but a
// dictionary is replaced by an empty one.
CObjectPtr CPageStamper::GetResources() {
  const CObjectPtr resources = m_page.GetResources();
  m_page.AddEntry("Resources", resources.IsDictionary() ? resources : MakeDictionary());
  return m_page["Resources"];
}

}  // namespace PDF
