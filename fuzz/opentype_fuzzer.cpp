// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fonts/programs/fingerprint.h"
#include "fonts/programs/opentype_program.h"
#include "streams/buffer_stream.h"

// Takes an OpenType font through what a conversion may do to it: it is read, merged with itself, subset and written,
// also as a program of its own. The last byte of the input makes the choices.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kGlyphsLookedAt = 300;
  if (size == 0) return 0;
  const uint32_t uses = data[size - 1];
  ZEB::CBufferStream input(std::vector<uint8_t>(data, data + size));
  PDF::CFontProgramOpenType program, whole;
  if (!whole.Load(input, u"Face", PDF::FontLoad::Plain)) return 0;
  if (!program.Load(input, {}, uses & 0x10 ? PDF::FontLoad::Checked : PDF::FontLoad::Plain)) return 0;

  program.RepairCMap();
  program.GetWidths();
  program.GetUnicodes();
  program.GetFontMatrix();
  for (int glyph = 0; glyph < std::min(program.GetNumGlyphs(), kGlyphsLookedAt); ++glyph) {
    PDF::CFingerprint fingerprint;
    program.WriteGlyphFingerprint(fingerprint, glyph, PDF::GlyphMetrics::With);
    program.GetOutline(glyph, PDF::GlyphHints::With);
    program.GetGlyphUsage()[glyph] = program.HasGlyphOutline(glyph) && glyph % 3 == 0;
  }

  ZEB::CBufferStream output;
  if (const auto standalone = program.CreateStandaloneProgram()) standalone->Write(output);
  program.Merge(whole, uses);
  program.CompleteGlyphUsage();
  program.Subset(uses);
  program.PrepareForEmbedding(uses);
  program.Write(output);
  return 0;
}
