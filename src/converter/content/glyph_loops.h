// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string_view>
#include <unordered_map>

#include "base/walk_guards.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

class CDocument;
class CFont;

// Follows text shown in a Type 3 font through the glyphs that its codes select, and through whatever those draw in
// turn, glyphs of any Type 3 font, forms and tiling cells: whether it leads back to a glyph procedure that is being
// drawn, as such a glyph never ends, and how deep the contents that it opens nest. A glyph that shows other glyphs of
// its own font, and none of them comes back, is drawn by readers.
class CGlyphLoopSearch {
 public:
  // `open` holds the object numbers of the glyph procedures being drawn, but for those in `outside`, when given, which
  // are open around the copy of the whole font and are not drawn by its glyphs.
  CGlyphLoopSearch(CDocument& document, const ZEB::CVisitedSet<int>& open, const ZEB::CVisitedSet<int>* outside)
      : m_document(document), m_open(open), m_outside(outside) {}

  // The levels of nested content that the text opens at most, its glyphs among them, or nothing where it leads back.
  // Beyond CContentNesting::kMaxDepth levels no more are counted. `resources` are those of the content that shows the
  // text, which glyphs without resources of their own borrow.
  std::optional<int> Follow(CFont& font, std::string_view bytes, const CObjectPtr& resources);

 private:
  friend class CShownGlyphs;

  bool IsOpen(int procedure) const {
    return m_open.Contains(procedure) && !(m_outside && m_outside->Contains(procedure));
  }
  int InGlyphs(CFont& font, std::string_view bytes, const CObjectPtr& resources);
  int InContent(const CObjectPtr& stream, const CObjectPtr& resources);

  CDocument& m_document;
  const ZEB::CVisitedSet<int>& m_open;
  const ZEB::CVisitedSet<int>* m_outside;
  // The levels that each procedure, form or cell looked into opens; 0 while it is being looked into.
  std::unordered_map<int, int> m_levels;
  bool m_leadsBack = false;
  int m_depth = 0;
};

}  // namespace PDF
