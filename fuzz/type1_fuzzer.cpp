// SPDX-License-Identifier: Apache-2.0
#include <cstddef>
#include <cstdint>
#include <span>

#include "fonts/formats/cff/multiple_master.h"
#include "fonts/programs/type1_program.h"
#include "fonts/programs/type1c_program.h"
#include "streams/memory_stream.h"

// Takes one input through loading, widths, outlines, conversion, subsetting and writing as a Type
// 1 font. The same stream is then read as a multiple master font, and an instance made from it
// goes to the same output.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto input = ZEB::MakeObject<ZEB::CMemoryStream>(std::span(data, size));
  const auto output = ZEB::MakeObject<ZEB::CMemoryStream>();

  // The font is kept even when its charstrings fail their check.
  PDF::CFontProgramType1 program;
  program.Load(*input, {}, PDF::FontLoad::Checked);
  program.GetWidths();
  for (int glyph = 0; glyph < program.GetNumGlyphs(); ++glyph) {
    program.GetOutline(glyph, PDF::GlyphHints::With);
    // Of four glyphs, 1 and 3 are marked and 0 and 2 are not; this has to precede the completion
    // of the usage and the subsetting.
    program.GetGlyphUsage()[glyph] = glyph % 2;
  }
  if (const auto converted = PDF::CFontProgramType1C::CreateFromType1(program.GetType1())) converted->Write(*output);
  program.CompleteGlyphUsage();
  program.Subset(0);
  program.Write(*output);

  CFF::CPFB_MM masters;
  CFF::CCFF instance;
  const double widths[] = {500, 0, 700};
  if (masters.Read(*input, PFB::CharStringCheck::Skip) && masters.CreateInstance(instance, {400, 600, -12}, widths)) {
    instance.Write(*output);
  }
  return 0;
}
