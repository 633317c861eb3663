// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/type1/type1_font.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "fonts/formats/encodings/encoding_tables.h"

namespace PFB {
namespace {

// Maps a design coordinate linearly between the axis's two points. With 200 to 0 and 800 to 1, a
// design of 500 gives 0.5, and 900 is first held to 800 and gives 1.
double Normalize(const MultipleMasterData::Axis& axis, double design) {
  const double span = axis.designTo - axis.designFrom;
  // An axis whose two design ends coincide would divide by zero below.
  if (span == 0) return axis.normalizedFrom;
  const double clamped = std::max(std::min(design, axis.designTo), axis.designFrom);
  return axis.normalizedFrom + (axis.normalizedTo - axis.normalizedFrom) * (clamped - axis.designFrom) / span;
}

}  // namespace

std::string_view CPFB::InternString(std::string_view text) {
  // The nodes of an unordered_set stay in place when it grows, so views handed out earlier remain
  // valid; equal texts share one string.
  return text.empty() ? std::string_view() : *m_namePool.emplace(text).first;
}

void CPFB::SetNames(std::string_view familyName, std::string_view fontName) {
  if (!fontName.empty()) {
    m_fontName = m_fullName = InternString(fontName);
    if (IsCIDKeyed()) m_cidFontName = m_fontName;
  }
  if (!familyName.empty()) m_familyName = InternString(familyName);
}

std::optional<size_t> CPFB::FindGlyph(std::string_view name) const {
  const auto found = m_glyphsByName.find(name);
  if (name.empty() || found == m_glyphsByName.end()) return std::nullopt;
  return found->second;
}

std::optional<size_t> CPFB::FindStandardGlyph(int code) const {
  // Tested before the cast, which would wrap 256 to 0 and find the wrong glyph.
  if (!std::in_range<uint8_t>(code)) return std::nullopt;
  return FindGlyph(PDF::GetPredefinedGlyphName(PDF::TPredefinedEncoding::Standard, static_cast<uint8_t>(code)));
}

size_t CPFB::AddGlyph(std::string_view name, CharString charString) {
  const size_t index = m_glyphs.size();
  m_glyphs.push_back({InternGlyphName(name), std::move(charString)});
  // The key is the interned name, since the caller's text may not live as long. emplace keeps an
  // existing entry, so the first glyph of a name stays the one found.
  m_glyphsByName.emplace(m_glyphs.back().name, index);
  return index;
}

void CPFB::RenameGlyph(std::string_view name, std::string_view newName) {
  for (Glyph& glyph : m_glyphs) {
    if (glyph.name == name) glyph.name = InternGlyphName(newName);
  }
  // Rebuilt in glyph order, so if the new name was already taken, the lower index wins.
  IndexGlyphs();
}

void CPFB::KeepGlyphs(std::span<const uint8_t> flags) {
  std::vector<Glyph> kept;
  // Glyphs beyond the end of `flags` are dropped too.
  for (size_t index = 0; index < std::min(m_glyphs.size(), flags.size()); ++index) {
    if (flags[index]) kept.push_back(std::move(m_glyphs[index]));
  }
  m_glyphs = std::move(kept);
  IndexGlyphs();
}

void CPFB::IndexGlyphs() {
  m_glyphsByName.clear();
  for (size_t index = 0; index < m_glyphs.size(); ++index) m_glyphsByName.emplace(m_glyphs[index].name, index);
}

void CPFB::ComputeWeightVector(std::span<const double> design) {
  // Each weight starts at 1 and is multiplied by one factor per axis, which falls with the
  // master's distance from the instance. On one axis from 0 to 1, position 0.25 gives masters at 0
  // and 1 the weights 0.75 and 0.25.
  m_blend.weightVector.assign(m_blend.masters.size(), 1);
  for (size_t i = 0; i < m_blend.axes.size(); ++i) {
    const MultipleMasterData::Axis& axis = m_blend.axes[i];
    const double span = axis.normalizedTo - axis.normalizedFrom;
    if (span == 0) continue;
    const double position = Normalize(axis, i < design.size() ? design[i] : m_blend.designVector[i]);
    for (size_t master = 0; master < m_blend.masters.size(); ++master) {
      m_blend.weightVector[master] *= 1 - std::abs(position - m_blend.masters[master].position[i]) / span;
    }
  }
}

double CPFB::Blend(std::span<const double> values) const {
  double sum = 0;
  for (size_t master = 0; master < std::min(values.size(), m_blend.weightVector.size()); ++master) {
    sum += m_blend.weightVector[master] * values[master];
  }
  return sum;
}

}  // namespace PFB
