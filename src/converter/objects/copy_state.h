// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "annotations/appearance_resources.h"
#include "base/geometry/transform_matrix.h"
#include "base/scoped_value.h"
#include "base/walk_guards.h"
#include "converter/objects/roles.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

class CFont;
struct CGraphicsState;
class CParserContext;

// Which functions of a shading in a device space get a Range that clips their outputs to 0 to 1: none, exponential ones
// only, or those of every type that has a Range. Each fit makes more changes than the one before.
enum class TDeviceRangeFit { None, Exponential, Every };
inline constexpr size_t kDeviceRangeFits = static_cast<size_t>(TDeviceRangeFit::Every) + 1;

// The circumstances under which a value is being copied. Change a member only through ZEB::CScopedValue.
struct CCopyState {
  TRole role = RoleNone;
  // The indirect object whose value is about to be copied. The dictionary hook takes it away.
  CObjectPtr object;
  // The indirect object whose value is being copied, which holds the direct objects copied meanwhile: also the page,
  // the catalog or the outline item whose entries are.
  CObjectPtr holder;
  // The page that events name; 0 for none.
  int page = 0;

  // The resource dictionaries of the page or form whose content is being copied, in the input and in the output.
  CObjectPtr sourceResources;
  CObjectPtr targetResources;
  // The content being copied, whose resources are those source resources, with the content further out that a form
  // without resources of its own also finds names in.
  const CParserContext* sourceContext = nullptr;
  // Those of the input page being copied, with which readers draw an appearance that has none of its own.
  CObjectPtr pageResources;
  CInheritedAppearanceResources appearanceResources;
  // The state under which the object is drawn; null outside of content.
  const CGraphicsState* graphicsState = nullptr;
  // Within the cell of a tiling pattern, where that state starts from pattern space: what maps pattern space to the
  // page, the pattern's Matrix followed by the placement of the content that paints with the pattern, whose default
  // space the Matrix maps to (ISO 32000-1, 8.7.3.1).
  std::optional<CTransformMatrix> patternMatrix;
  // Within content: what maps the default space of that content to the page, from which a pattern it paints with
  // takes its place.
  std::optional<CTransformMatrix> contentSpace;
  // That state is the one in which readers draw an appearance, rather than one of content that draws the object.
  bool drawnByReaders = false;
  // That content paints in the colours of the place that shows it, as a glyph procedure does; so does a form it draws.
  bool inheritsColours = false;
  // That content is the cell of an uncoloured tiling pattern, or a form that it draws, whose colour operators readers
  // draw though they are to be ignored; a form that it draws leaves them out too, and says so.
  bool reportsIgnoredColours = false;

  // The output dictionary whose AF array collects associated files.
  CObjectPtr afHolder;

  // Somewhere within a colour-space array, where a string is binary data.
  bool inColorSpace = false;
  // Within the shading of a shading pattern, which no Default space of the resources reaches.
  bool inShadingPattern = false;
  // Within the function of a shading whose colours readers take in a device space, and so clip to 0 to 1, which the
  // space that replaces it in the output may not: the functions whose outputs the copy clips itself.
  TDeviceRangeFit deviceRangeFit = TDeviceRangeFit::None;
  // Within a luminosity soft mask without a backdrop colour, short of the resources of its form: the group of that
  // form needs a colour space, and readers take the luminosity of its content alike in any space that it may have.
  bool inLuminosityMask = false;
  // Transparency is removed without an event.
  bool quietTransparency = false;
  // What is being copied is drawn nowhere, so that not even the removal of a soft mask changes what readers show.
  bool drawnNowhere = false;
  // The numbers of the input objects whose copies are being made while it is, outermost first.
  std::vector<int> quietCopies;
  // Within a transparency group that is painted with transparency, for PDF/A-1.
  bool groupTransparency = false;
  // For PDF/A-1, the copy shows layers that the document uses and that the input hides.
  bool hiddenLayersShown = false;
  // The content of a page, form or pattern, or an embedded file, is being decoded, and a failure of its filters loses
  // what the output would hold.
  bool decodingContent = false;
  // Within a dictionary of a kind that the copy knows, whose entries the analysis may read by the rules of that kind.
  bool inKnownDictionary = false;
  // The font conversion is copying a font through the dictionary hook, which must not hand it back.
  bool cidConversionActive = false;
  // The object numbers of the tiling patterns whose content is being copied, each within the one before; changed
  // through ZEB::CCycleGuard.
  ZEB::CVisitedSet<int> openPatterns;
  // The object numbers of the forms whose content is being copied, soft mask groups among them, each within the one
  // before; changed through ZEB::CCycleGuard.
  ZEB::CVisitedSet<int> openForms;
  // The object numbers of the objects of another kind whose copies as actions of their own are being made, each within
  // the one before, as through a Next; changed through ZEB::CCycleGuard.
  ZEB::CVisitedSet<int> openActions;
  // The object numbers of the Type 3 glyph procedures whose content is being copied, each within the one before;
  // changed through ZEB::CCycleGuard.
  ZEB::CVisitedSet<int> openGlyphs;
  // While the glyphs of a Type 3 font are copied: the glyphs that were open before. The font's procedures are copied
  // all at once, not drawn from within those, so reaching one of them is no loop of their own.
  const ZEB::CVisitedSet<int>* glyphsOpenOutsideFont = nullptr;
  // The Type 3 fonts whose glyphs are being copied, each within the one before; changed through ZEB::CCycleGuard. A
  // font is known by its record, as a direct font has no object number.
  ZEB::CVisitedSet<const CFont*> openType3Fonts;
  // The object numbers of the Order arrays of a configuration whose elements are being copied, each within the one
  // before; changed through ZEB::CCycleGuard.
  ZEB::CVisitedSet<int> openOrderArrays;
  // The object numbers of the signed fields that widgets of the pages lead to, each looked at once for its report.
  ZEB::CVisitedSet<int> signedWidgetFields;
  // The object numbers of the signature dictionaries that a report of a removed signature named, each named once.
  ZEB::CVisitedSet<int> reportedSignatures;
};

// For its scope, names `source` among the objects whose copies remove transparency without an event, where the state
// says that they do.
class [[nodiscard]] CQuietCopyScope {
 public:
  CQuietCopyScope(CCopyState& state, const CObjectPtr& source) : m_saved(state.quietCopies) {
    if (state.quietTransparency) state.quietCopies.push_back(source.GetObjNumber());
  }

 private:
  ZEB::CScopedValue<std::vector<int>> m_saved;
};

}  // namespace PDF
