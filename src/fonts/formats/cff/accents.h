// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>

#include "fonts/formats/cff/type2_parser.h"

namespace CFF {

// Tells accented glyphs, which are made of two others, from those that draw themselves.
class CType2SeacFinder final : public CType2Parser {
 public:
  using CType2Parser::CType2Parser;

  std::optional<Seac> Find(size_t glyph) {
    m_seac.reset();
    ParseGlyph(glyph);
    return m_seac;
  }

 private:
  void OnSeac(const Seac& seac) override { m_seac = seac; }

  std::optional<Seac> m_seac;
};

// Gives every accented glyph of a name-keyed font the outlines of its components. They are found by name, so this has
// to be done before the font loses its names.
void ExpandAccentedGlyphs(CDictionary& font);

}  // namespace CFF
