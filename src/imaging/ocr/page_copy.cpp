// SPDX-License-Identifier: Apache-2.0
// How the OCR layer copies pages and forms where no layer above it does.

#include <algorithm>

#include "base/scoped_value.h"
#include "base/walk_guards.h"
#include "imaging/ocr/ocr_content_processor.h"
#include "imaging/ocr/ocr_processor.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/file.h"
#include "streams/filter.h"

namespace PDF {
namespace {

// Rebuilds pages and forms in the output by running their content through a COCRContentProcessor
// and traversing their other entries. CopyPage and CopyContentXObject both hand the content to
// RewriteContent, and a form that the content draws comes back to CopyContentXObject, so copying
// recurses. The nesting is tracked in m_inheritedResources and m_formDepth, which scope guards
// look after.
constexpr int kMaxFormDepth = 49;
constexpr std::string_view kPageGeometry[] = {"CropBox", "MediaBox", "Rotate"};
// Left out of the general loop in CopyPage: contents and resources are made anew, the geometry is
// copied beforehand, and following Parent would pull in the input's page tree.
constexpr std::string_view kOwnPageKeys[] = {"Contents", "MediaBox", "Resources", "CropBox",
                                             "Rotate",   "Parent",   "Type"};
// Apart from Resources, which is made anew, these describe the input's encoded bytes, while the
// rewritten content is encoded with Flate.
constexpr std::string_view kOwnFormKeys[] = {"Resources", "Length", "Filter", "DecodeParms", "DL"};

}  // namespace

// The holder gets new resources, and the stream the content.
bool COCRProcessor::RewriteContent(const ZEB::CStreamPtr& content, const CObjectPtr& resources, const CRect& box,
                                   int rotation, const CObjectPtr& holder, const CObjectPtr& stream) {
  // A form without resources looks its names up in those of the content that draws it. The old
  // value returns at the end of the scope, so the rest of the outer content is not affected.
  const ZEB::CScopedValue inherited(m_inheritedResources, resources ? resources : m_inheritedResources);
  holder.AddEntry("Resources", MakeDictionary());
  CParserContext source(&GetInput(), m_inheritedResources);
  CGeneratorContext target(holder["Resources"]);
  COCRContentProcessor processor(GetInput(), content, box, rotation, GetOutput(), *this);
  processor.SetShowAllOptionalContent(true);
  if (holder == stream) processor.SetFlag();
  const ZEB::CStreamPtr encoder = stream.GetEncodeFilter("FlateDecode");
  return processor.CopyContent(&source, target, encoder) && ZEB::FinishEncoding(encoder);
}

bool COCRProcessor::CopyPage(int number) {
  PrepareObjectMap();
  const CPage source(GetInput().GetPageTree()->GetPage(number));
  if (!source) return false;
  const CObjectLockGuard sourceLock(source.GetObject());
  CBTree& pages = *GetOutput().GetPageTree();
  const CObjectPtr target = pages.CreatePage(source);
  BeginPage(target, source.GetRotate());

  // This must precede RewriteContent: recognition may turn the page through TurnPage, and a Rotate
  // copied afterwards would undo that.
  for (const std::string_view key : kPageGeometry) {
    if (const CObjectPtr value = source.GetInheritedAttribute(key)) target.AddEntry(key, Traverse(value));
  }
  const CObjectPtr contents = GetOutput().GetFile()->CreateIndirectObject(MakeDictionary());
  if (!RewriteContent(GetPageContentWithoutLegacyStamps(source.GetContentsObject()), source.GetResources(),
                      source.GetMediaBox(), source.GetRotate(), target, contents)) {
    return false;
  }
  target.AddEntry("Contents", contents);
  for (const auto& [key, value] : source.Entries()) {
    if (std::ranges::count(kOwnPageKeys, key) != 0) continue;
    target.AddEntry(key, key == "Annots" ? CopyAsIndirectAnnotations(value) : Traverse(value));
  }
  StampPage(number, target);
  pages.CopyPage(target);
  return true;
}

CObjectPtr COCRProcessor::CopyAsIndirectAnnotations(const CObjectPtr& annotations) {
  const CObjectPtr copies = MakeArray();
  for (const CObjectPtr& annotation : annotations.Elements()) {
    const CObjectPtr copy = Traverse(annotation);
    if (!copy) continue;
    // A direct dictionary has no object number and gets one here; a copy that is already indirect
    // is added as it is.
    const bool isDirect = copy.IsDictionary() && copy.GetObjNumber() <= 0;
    copies.Add(isDirect ? GetOutput().GetFile()->CreateIndirectObject(copy) : copy);
  }
  return copies;
}

CObjectPtr COCRProcessor::CopyContentXObject(const CObjectPtr& xobject) {
  const ZEB::CDepthGuard depth(m_formDepth, kMaxFormDepth);
  if (!depth || !xobject["Subtype"].EqualsName("Form")) return Traverse(xobject);
  // The mapping exists before the content is rewritten. A form drawn on three pages is therefore
  // rewritten once, and one that draws itself gets the mapped object back instead of recursing.
  const auto [form, isNew] = GetOutput().GetFile()->MapObject(GetInput().GetFile(), xobject.GetObjNumber());
  if (!isNew) return form;

  const CObjectLockGuard sourceLock(xobject), targetLock(form);
  for (const auto& [key, value] : xobject.Entries()) {
    if (std::ranges::count(kOwnFormKeys, key) == 0) form.AddEntry(key, Traverse(value));
  }
  const bool copied =
      RewriteContent(xobject.GetDecodedStream(), xobject["Resources"], ReadRect(xobject["BBox"]), 0, form, form);
  // On a null result DrawCopy draws nothing for this form, and the content around it is still
  // copied.
  return copied ? form : nullptr;
}

}  // namespace PDF
