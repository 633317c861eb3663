// SPDX-License-Identifier: Apache-2.0
#include <cstddef>
#include <cstdint>
#include <span>

#include "fonts/formats/type1/pfm.h"
#include "fonts/programs/type1c_program.h"
#include "streams/memory_stream.h"

// Loads the same bytes into two Type 1C programs, so that one stays whole while the other is cut
// down. The whole one is queried, gives up its outlines and is converted to Type 1. The other is
// subset, merged with the whole one, written, converted to CID-keyed form and written again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CFF::CData file(std::span(data, size));
  const auto output = ZEB::MakeObject<ZEB::CMemoryStream>();

  PDF::CFontProgramType1C whole;
  PDF::CFontProgramType1C subset;
  if (!whole.LoadFromData(file, PDF::FontLoad::Plain) || !subset.LoadFromData(file, PDF::FontLoad::Plain)) return 0;
  whole.GetWidths();
  whole.GetUnicodes();
  whole.GetCodeToGIDMapByNames(PDF::CFontProgram::kEncodingSize, PDF::CodeLookup::ByName, whole.GetEncoding());
  for (int glyph = 0; glyph < whole.GetNumGlyphs(); ++glyph) {
    whole.GetOutline(glyph, PDF::GlyphHints::With);
    // Marks glyphs 1, 3, 5 and so on, so that Subset has glyphs to drop as well as to keep.
    subset.GetGlyphUsage()[glyph] = glyph % 2;
  }

  PFB::CPFB type1;
  PFM::CPFM metrics;
  if (whole.GetCFF().GetFont().ConvertToType1(type1, metrics)) type1.Write(*output, PFB::Segments::With);

  subset.CompleteGlyphUsage();
  subset.Subset(0);
  subset.Merge(whole, PDF::FontUse::kBuiltInEncoding);
  subset.AddNotdefGlyph('A', {});
  subset.Write(*output);
  subset.ConvertToCIDKeyed();
  subset.Write(*output);
  return 0;
}
