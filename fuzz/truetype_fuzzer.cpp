// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fonts/formats/encodings/simple_encoding.h"
#include "fonts/programs/fingerprint.h"
#include "fonts/programs/truetype_program.h"
#include "streams/buffer_stream.h"

// Takes a font through all that a conversion may do to it. The last byte of the input makes the choices.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Bounds the work per font: glyphs from 300 on are neither fingerprinted nor outlined, and the
  // loop leaves their usage as it was.
  constexpr int kGlyphsLookedAt = 300;
  if (size == 0) return 0;
  // The byte is only read, not removed, so it is also part of the font data loaded below.
  const uint32_t uses = data[size - 1];
  const bool symbolic = uses & PDF::FontUse::kSymbolic;
  const PDF::GlyphNames names = PDF::CWinAnsiEncoding::Shared().GetGlyphNames();

  ZEB::CBufferStream input(std::vector<uint8_t>(data, data + size));
  PDF::CFontProgramTrueType program, whole;
  // A second copy of the same font is kept as loaded, to give Merge a full program after the other
  // has been subset.
  if (!whole.Load(input, u"Face", PDF::FontLoad::Plain)) return 0;
  if (!program.Load(input, {}, uses & 0x10 ? PDF::FontLoad::Checked : PDF::FontLoad::Plain)) return 0;

  PDF::CCodeRangeMap unicodeToGlyph, glyphToUnicode;
  program.RepairCMap();
  program.GetFontName();
  program.GetEncoding();
  program.GetUnicodes();
  program.GetGlyphCodes();
  program.GetUnicodeRanges(unicodeToGlyph, glyphToUnicode);
  for (int glyph = 0; glyph < std::min(program.GetNumGlyphs(), kGlyphsLookedAt); ++glyph) {
    PDF::CFingerprint fingerprint;
    program.WriteGlyphFingerprint(fingerprint, glyph, PDF::GlyphMetrics::With);
    program.GetOutline(glyph);
    // Marks glyphs 0, 3, 6 and so on, but only those that have an outline. This must come before
    // CompleteGlyphUsage and Subset, which work from these marks.
    program.GetGlyphUsage()[glyph] = program.HasGlyphOutline(glyph) && glyph % 3 == 0;
  }

  program.AddNotdefGlyph('A', symbolic ? "" : "A");
  program.CompleteGlyphUsage();
  program.Subset(uses);
  program.Merge(whole, uses);
  program.SetSymbolic(symbolic);
  // The widths are sized from names, so that each name has one, all of them 500.
  program.ApplyWidths(u"Name", names, std::vector<double>(names.size(), 500), {});
  program.PrepareForEmbedding(uses);
  program.GetTTF().Check(TTF::GlyphCheck::Decode);
  program.GetTTF().Complete({.composite = (uses & PDF::FontUse::kByGlyphIndex) != 0, .symbolic = symbolic});
  ZEB::CBufferStream output;
  program.Write(output);
  return 0;
}
