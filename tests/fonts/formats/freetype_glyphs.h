// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ft2build.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

namespace Support {

// The glyphs of a font file as FreeType reads them, unscaled and unhinted.
class CFreeTypeGlyphs {
 public:
  // The advance, then x, y and kind of every point. Contours are sorted, since their order does not matter.
  using Shape = std::vector<long>;

  explicit CFreeTypeGlyphs(std::string file) : m_file(std::move(file)) {
    FT_Init_FreeType(&m_library);
    if (FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte*>(m_file.data()), std::ssize(m_file), 0,
                           &m_face)) {
      FT_Done_FreeType(m_library);
      throw std::runtime_error("FreeType refuses the font");
    }
  }
  ~CFreeTypeGlyphs() { FT_Done_FreeType(m_library); }
  CFreeTypeGlyphs(const CFreeTypeGlyphs&) = delete;
  CFreeTypeGlyphs& operator=(const CFreeTypeGlyphs&) = delete;

  FT_Face GetFace() const { return m_face; }
  int GetCount() const { return static_cast<int>(m_face->num_glyphs); }

  std::string GetName(int glyph) const {
    char name[128] = "";
    FT_Get_Glyph_Name(m_face, glyph, name, sizeof name);
    return name;
  }

  // The name that the font's own encoding has for a code.
  std::string GetNameOfCode(int code) const {
    if (FT_Select_Charmap(m_face, FT_ENCODING_ADOBE_CUSTOM)) FT_Select_Charmap(m_face, FT_ENCODING_ADOBE_STANDARD);
    return GetName(static_cast<int>(FT_Get_Char_Index(m_face, code)));
  }

  // In a bare CID-keyed font, `glyph` is the CID.
  Shape GetShape(int glyph) const {
    if (FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE)) throw std::runtime_error("no glyph " + std::to_string(glyph));
    const FT_Outline& outline = m_face->glyph->outline;
    std::vector<Shape> contours(outline.n_contours);
    for (int i = 0, contour = 0; i < outline.n_points; contour += i++ == outline.contours[contour]) {
      const Shape point = {outline.points[i].x, outline.points[i].y, FT_CURVE_TAG(outline.tags[i])};
      contours[contour].insert(contours[contour].end(), point.begin(), point.end());
    }
    std::ranges::sort(contours);
    Shape shape = {m_face->glyph->metrics.horiAdvance};
    for (const Shape& contour : contours) shape.insert(shape.end(), contour.begin(), contour.end());
    return shape;
  }

  Shape GetShape(const std::string& name) const {
    const FT_UInt glyph = FT_Get_Name_Index(m_face, name.c_str());
    if (glyph == 0 && name != GetName(0)) throw std::runtime_error("no glyph " + name);
    return GetShape(static_cast<int>(glyph));
  }

  // Whether each of our glyphs is the glyph of that name in the other font.
  testing::AssertionResult AreAllIn(const CFreeTypeGlyphs& other) const {
    for (int glyph = 0; glyph < GetCount(); ++glyph) {
      if (GetShape(glyph) != other.GetShape(GetName(glyph))) {
        return testing::AssertionFailure() << GetName(glyph) << " differs: " << testing::PrintToString(GetShape(glyph))
                                           << " and " << testing::PrintToString(other.GetShape(GetName(glyph)));
      }
    }
    return testing::AssertionSuccess();
  }

 private:
  std::string m_file;
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

}  // namespace Support
