// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/truetype/truetype_collection.h"

#include <algorithm>

#include "base/trace.h"
#include "fonts/formats/truetype/sfnt_directory.h"
#include "fonts/formats/truetype/ttf.h"

namespace PDF {

// Lists the faces of a collection by loading just the name table of each, so that a face can be
// picked by name without reading its other tables. The list keeps the order of the offsets, and a
// face whose names cannot be read stays in it with empty names. GetFace searches this list and
// gives a pointer into it, which is valid only as long as the collection lives.
CTrueTypeCollection::CTrueTypeCollection(TTF::Stream& input) {
  for (const uint32_t offset : TTF::ReadFaceOffsets(input).value_or(std::vector<uint32_t>())) {
    TTF::CTTF font;
    TTF::CSfntDirectory::Read(input, offset).LoadTable(input, TTF::MakeTag("name"), font.name, font);
    m_faces.push_back({offset, m_faces.size(), font.name.GetFontNames().value_or(TTF::CFontNames())});
  }
}

const CTrueTypeCollection::CFace* CTrueTypeCollection::GetFace(std::u16string_view name,
                                                               const char* traceComponent) const {
  if (m_faces.empty()) return nullptr;
  if (name.empty()) return &m_faces.front();
  // The faces of a family share some of their other names, which must not hide the main name of a later face.
  auto face = std::ranges::find(m_faces, TTF::WithoutBlanks(name),
                                [](const CFace& candidate) { return TTF::WithoutBlanks(candidate.names.main); });
  // Other names count only after every main name has failed, so a later face with a matching main
  // name beats an earlier one with a matching alias.
  if (face == m_faces.end()) {
    face = std::ranges::find_if(m_faces, [name](const CFace& candidate) { return candidate.names.Matches(name); });
  }
  if (face != m_faces.end()) return &*face;
  ZEB::TraceInfo(traceComponent, "Font \"%S\" not found in collection.", name);
  return nullptr;
}

}  // namespace PDF
