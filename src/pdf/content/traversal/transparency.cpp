// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/traversal/transparency.h"

#include <algorithm>

#include "base/trace.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/traversal/structure_walk.h"
#include "pdf/document/page.h"

namespace PDF {
namespace {

// Searches depth-first for the first sign of transparency: a soft mask, an alpha below 1, a blend
// mode other than Normal, or a transparency group on a stream. The functions at the end each start
// a fresh search, except the image test, which reads two entries directly. Resources lead to
// states, patterns, forms and fonts; streams and glyph procedures lead back to resources. One walk
// object, shared by all steps of a search, stops loops and repeated work.
bool StateUsesTransparency(const CObjectPtr& state) {
  // SMask counts only as a dictionary, so the name None does not. The 1 is the value for a missing
  // alpha: ca 0.5 counts, no ca does not.
  if (state["SMask"].IsDictionary() || state["ca"].GetRealValue(1) < 1 || state["CA"].GetRealValue(1) < 1) return true;
  const CObjectPtr mode = state["BM"];
  if (mode.IsArray()) {
    // A reader blends with the first mode of the array that it knows (ISO 32000-1, 11.3.5).
    CGraphicsState probe;
    probe.SetBlendMode(mode);
    return probe.blendMode != TBlendMode::Normal;
  }
  // Any other name counts, even an unknown one; a missing BM does not.
  return mode.IsName() && !mode.EqualsAnyName({"Normal", "Compatible"});
}

// One search. What it has entered before has no transparency, or is still being examined further up.
class CTransparencySearch {
 public:
  bool InPage(const CObjectPtr& page) {
    // Held for the whole page, so that what the resources have visited stays remembered for the
    // annotations. Without it the set would be emptied whenever an inner level became the
    // outermost one.
    const CStructureWalk::CLevel level(m_walk);
    if (InResources(GetInheritedAttribute(page, "Resources"))) return true;
    const CObjectPtr annotations = page["Annots"];
    for (const CObjectPtr& annotation : annotations.Elements()) {
      if (InAnyValue(annotation["AP"], &CTransparencySearch::InAppearance)) return true;
    }
    return std::ranges::any_of(FindUnlistedPopups(annotations), [this](const CObjectPtr& popup) {
      return InAnyValue(popup["AP"], &CTransparencySearch::InAppearance);
    });
  }

  bool InResources(const CObjectPtr& resources) {
    const CStructureWalk::CLevel level(m_walk);
    // The depth is tested first, so an object that lies too deep is not marked as visited.
    if (!level || !m_walk.Visit(resources)) return false;
    return InAnyValue(resources["ExtGState"], &CTransparencySearch::InState) ||
           InAnyValue(resources["Pattern"], &CTransparencySearch::InPattern) ||
           InAnyValue(resources["XObject"], &CTransparencySearch::InXObject) ||
           InAnyValue(resources["Font"], &CTransparencySearch::InFont);
  }

  bool InStream(const CObjectPtr& stream) {
    const CStructureWalk::CLevel level(m_walk);
    if (!stream.IsStream() || !m_walk.Visit(stream)) return false;
    return InResources(stream["Resources"]) || stream["Group"]["S"].EqualsName("Transparency");
  }

  bool InFont(const CObjectPtr& font) {
    const CStructureWalk::CLevel level(m_walk);
    const CObjectPtr procedures = font["CharProcs"];
    // Fonts without CharProcs have no content to search and end here.
    if (!procedures.IsDictionary() || !m_walk.Visit(font)) return false;
    return InResources(font["Resources"]) || InAnyValue(procedures, &CTransparencySearch::InStream);
  }

 private:
  bool InAnyValue(const CObjectPtr& dictionary, bool (CTransparencySearch::*search)(const CObjectPtr&)) {
    if (!m_walk.Visit(dictionary)) return false;
    for (const auto& [name, value] : dictionary.Entries()) {
      if ((this->*search)(value)) return true;
    }
    return false;
  }

  bool InAppearance(const CObjectPtr& appearance) {
    // An entry of AP is one stream or a dictionary of streams by state, such as On and Off. Every
    // state counts, not just the selected one.
    return appearance.IsStream() ? InStream(appearance) : InAnyValue(appearance, &CTransparencySearch::InStream);
  }

  bool InState(const CObjectPtr& state) { return StateUsesTransparency(state); }

  // A shading pattern paints under a graphics state of its own (ISO 32000-1, table 76), whose alpha, blend mode or
  // soft mask is transparency of the page as much as one that the content selects.
  bool InPattern(const CObjectPtr& pattern) {
    constexpr int kTilingPattern = 1, kShadingPattern = 2;
    const int type = pattern["PatternType"].GetIntegerValue();
    if (type == kShadingPattern) return StateUsesTransparency(pattern["ExtGState"]);
    return type == kTilingPattern && InStream(pattern);
  }

  bool InXObject(const CObjectPtr& xObject) {
    const std::string_view subtype = xObject["Subtype"].GetName();
    if (subtype == "Form") return InStream(xObject);
    if (subtype == "Image") return ImageUsesTransparency(xObject);
    ZEB::TraceInfo("PDF/A Transparency Test", "Invalid XObject /Subtype %s.", subtype);
    return false;
  }

  CStructureWalk m_walk;
};

}  // namespace

bool PageUsesTransparency(const CObjectPtr& page) { return CTransparencySearch().InPage(page); }

bool ResourcesUseTransparency(const CObjectPtr& resources) { return CTransparencySearch().InResources(resources); }

bool StreamUsesTransparency(const CObjectPtr& stream) { return CTransparencySearch().InStream(stream); }

bool FontUsesTransparency(const CObjectPtr& font) { return CTransparencySearch().InFont(font); }

bool ImageUsesTransparency(const CObjectPtr& image) {
  const CObjectPtr inData = image["SMaskInData"];
  // SMaskInData of 1 or 2 counts, 0 does not.
  return image["SMask"].IsStream() || (inData.IsInteger() && inData.GetIntegerValue() > 0);
}

}  // namespace PDF
