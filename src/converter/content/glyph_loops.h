// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "base/walk_guards.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

class CDocument;
class CFont;

// Whether text shown in a Type 3 font leads back to a glyph procedure that is being drawn: through the glyphs that its
// codes select, and through whatever those draw in turn, glyphs of any Type 3 font, forms and tiling cells. Such a
// glyph never ends. A glyph that shows other glyphs of its own font, and none of them comes back, is drawn by readers.
class CGlyphLoopSearch {
 public:
  // `open` holds the object numbers of the glyph procedures being drawn.
  CGlyphLoopSearch(CDocument& document, const ZEB::CVisitedSet<int>& open) : m_document(document), m_open(open) {}

  // `resources` are those of the content that shows the text, which glyphs without resources of their own borrow.
  bool LeadsBack(CFont& font, std::string_view bytes, const CObjectPtr& resources);

 private:
  friend class CShownGlyphs;

  bool InGlyph(const CObjectPtr& procedure, const CObjectPtr& resources);
  bool InContent(const CObjectPtr& stream, const CObjectPtr& resources);

  CDocument& m_document;
  const ZEB::CVisitedSet<int>& m_open;
  // The procedures, forms and cells looked into already, which lead back nowhere, or are being looked into.
  ZEB::CVisitedSet<int> m_seen;
  int m_depth = 0;
};

}  // namespace PDF
