// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/truetype/sfnt_judges.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H

#include <stdexcept>
#include <utility>

#include "streams/memory_stream.h"
#include "support/command.h"
#include "support/files.h"

namespace Support {

std::string LiberationSans() { return ReadFile("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"); }

// Never returns null, so callers use the result unchecked.
std::unique_ptr<TTF::CTTF> ReadTTF(const std::string& bytes, TTF::GlyphCheck check, std::u16string_view face) {
  auto font = std::make_unique<TTF::CTTF>();
  ZEB::CMemoryStream input(bytes);
  if (!font->Read(input, face, check)) throw std::runtime_error("The font was refused.");
  return font;
}

std::string WriteTTF(TTF::CTTF& font) {
  ZEB::CMemoryStream output;
  if (!font.Write(output)) throw std::runtime_error("Writing the font failed.");
  return Text(output.GetBytes());
}

// The folder has to outlive the command, which reads the font from it. The tool's error text
// becomes the message of a failure.
testing::AssertionResult PassesSanitizer(const std::string& font) {
  const CTempDir folder;
  const CommandResult result = RunCommand("ots-sanitize " + folder.Write("font", font));
  return testing::AssertionResult(result.status == 0) << result.errors;
}

// FreeType does not copy a memory font, so the face reads from m_bytes for as long as it lives.
// The parameter is already moved from when the face is opened.
CSfntJudge::CSfntJudge(std::string bytes, int face) : m_bytes(std::move(bytes)) {
  FT_Init_FreeType(&m_library);
  if (FT_New_Memory_Face(m_library, Bytes(m_bytes).data(), std::ssize(m_bytes), face, &m_face) != 0) {
    // The destructor does not run when a constructor throws, so the library is released here.
    FT_Done_FreeType(m_library);
    throw std::runtime_error("FreeType refuses the font.");
  }
}

// Closes the face along with the library, while m_bytes still exists.
CSfntJudge::~CSfntJudge() { FT_Done_FreeType(m_library); }

int CSfntJudge::GetGlyphCount() const { return static_cast<int>(m_face->num_glyphs); }

// Loads into the face's one glyph slot, which the next load overwrites, so the numbers are copied
// out: three points give nine. FT_CURVE_TAG keeps the bits that tell on-curve from control points
// and drops the rest.
CSfntJudge::CShape CSfntJudge::GetShape(int glyph) const {
  if (FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE) != 0) {
    throw std::runtime_error("FreeType cannot load glyph " + std::to_string(glyph));
  }
  const FT_Outline& outline = m_face->glyph->outline;
  CShape shape{m_face->glyph->metrics.horiAdvance, {}};
  for (int i = 0; i < outline.n_points; ++i) {
    shape.points.insert(shape.points.end(), {outline.points[i].x, outline.points[i].y, FT_CURVE_TAG(outline.tags[i])});
  }
  return shape;
}

std::vector<double> CSfntJudge::Measure(int glyph) const {
  // Called for its effect: it fills the glyph slot that is measured below, or throws.
  GetShape(glyph);
  FT_BBox box;
  FT_Outline_Get_BBox(&m_face->glyph->outline, &box);
  const std::vector<long> edges{box.xMin, box.yMin, box.xMax, box.yMax};
  return {edges.begin(), edges.end()};
}

// Gives 0 for an unknown name as well as for the first glyph.
int CSfntJudge::FindGlyph(const char* name) const { return static_cast<int>(FT_Get_Name_Index(m_face, name)); }

// The selection stays in the face, and the walks and lookups of GetCMap and LookUp go through it.
bool CSfntJudge::SelectCMap(TTF::CEncodingID id) const {
  for (const FT_CharMap map : std::span(m_face->charmaps, m_face->num_charmaps)) {
    if (map->platform_id == id.platformID && map->encoding_id == id.encodingID) return FT_Set_Charmap(m_face, map) == 0;
  }
  return false;
}

std::map<uint32_t, int> CSfntJudge::GetCMap(TTF::CEncodingID id) const {
  std::map<uint32_t, int> glyphs;
  if (!SelectCMap(id)) return glyphs;
  FT_UInt glyph;
  // The end is told by glyph 0 and not by the code, since 0 can be a mapped code too.
  for (FT_ULong code = FT_Get_First_Char(m_face, &glyph); glyph != 0; code = FT_Get_Next_Char(m_face, code, &glyph)) {
    glyphs[static_cast<uint32_t>(code)] = static_cast<int>(glyph);
  }
  return glyphs;
}

// Both bounds are included, so `last` must be below UINT32_MAX: the counter would wrap to 0 and
// the loop not end.
std::map<uint32_t, int> CSfntJudge::LookUp(TTF::CEncodingID id, uint32_t first, uint32_t last) const {
  std::map<uint32_t, int> glyphs;
  if (!SelectCMap(id)) return glyphs;
  for (uint32_t code = first; code <= last; ++code) {
    if (const FT_UInt glyph = FT_Get_Char_Index(m_face, code); glyph != 0) glyphs[code] = static_cast<int>(glyph);
  }
  return glyphs;
}

testing::AssertionResult HaveEqualGlyphs(const CSfntJudge& a, const CSfntJudge& b) {
  // Compared first, since GetShape throws for a glyph that one of the fonts lacks.
  if (a.GetGlyphCount() != b.GetGlyphCount()) return testing::AssertionFailure() << "The glyph counts differ.";
  for (int glyph = 0; glyph < a.GetGlyphCount(); ++glyph) {
    if (a.GetShape(glyph) != b.GetShape(glyph)) return testing::AssertionFailure() << "Glyph " << glyph << " differs.";
  }
  return testing::AssertionSuccess();
}

}  // namespace Support
