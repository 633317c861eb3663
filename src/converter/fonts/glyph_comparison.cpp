// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/glyph_comparison.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <utility>

#include "base/walk_guards.h"
#include "fonts/programs/glyph_outline.h"

namespace PDF {
namespace {

// A point at -0 is not the point at 0 of another program: equal glyphs are copies, not look-alikes.
bool HaveSameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// Walks two outlines in step: the overload on glyph numbers fetches them and remembers the
// verdict, the one on outlines compares them and calls back for each pair of components.
class CGlyphComparison {
 public:
  CGlyphComparison(CFontProgram& a, CFontProgram& b) : m_a(a), m_b(b) {}

  // A pair counts as unequal while it is being compared, which ends a cycle of components.
  bool AreEqual(int glyphA, int glyphB) {
    const ZEB::CDepthGuard depth(m_depth, ZEB::kMaxWalkDepth);
    // The iterator outlasts the recursion below, which adds pairs: insertion into a std::map
    // invalidates none.
    const auto [verdict, isNew] = m_verdicts.try_emplace({glyphA, glyphB}, false);
    // Past the depth limit the pair keeps its false, so nesting that is too deep counts as
    // unequal.
    if (isNew && depth) verdict->second = AreEqual(m_a.GetOutline(glyphA), m_b.GetOutline(glyphB));
    return verdict->second;
  }

 private:
  bool AreEqual(const CFontProgram::COutline* a, const CFontProgram::COutline* b) {
    // Two absent outlines are equal; one absent is not.
    if (!a || !b) return a == b;
    if (a->AsPath() && b->AsPath()) {
      return std::ranges::equal(a->AsPath()->GetPoints(), b->AsPath()->GetPoints(), [](const auto& p, const auto& q) {
        return HaveSameBits(p.x, q.x) && HaveSameBits(p.y, q.y) && p.kind == q.kind &&
               p.closesContour == q.closesContour;
      });
    }
    return a->AsCompound() && b->AsCompound() &&
           std::ranges::equal(a->AsCompound()->GetComponents(), b->AsCompound()->GetComponents(),
                              [this](const auto& p, const auto& q) {
                                // The numbers may differ: component 5 here matches component 9
                                // there if their outlines are equal.
                                return p.matrix == q.matrix &&
                                       AreEqual(static_cast<int>(p.glyph), static_cast<int>(q.glyph));
                              });
  }

  CFontProgram& m_a;
  CFontProgram& m_b;
  std::map<std::pair<int, int>, bool> m_verdicts;
  int m_depth = 0;
};

}  // namespace

bool GlyphsEqual(CFontProgram& programA, int glyphA, CFontProgram& programB, int glyphB) {
  // Verdicts last for one call, so a later change to either program cannot make them stale.
  return CGlyphComparison(programA, programB).AreEqual(glyphA, glyphB);
}

}  // namespace PDF
