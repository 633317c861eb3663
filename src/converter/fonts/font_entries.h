// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pdf/objects/object_ptr.h"

// Values for the dictionaries of an output font, whether those are made anew or copied and repaired.
namespace PDF {

class CConverter;
class CEncoding;
class CFont;
class CFontDescRef;
class CFontProgram;
class CFontRef;

// A name, an encoding dictionary or a CMap stream.
CObjectPtr CreateEncoding(CConverter& converter, const CEncoding& encoding, CFont& font);
// Whether a Type 0 font's Encoding is neither a CMap name nor a CMap stream (ISO 32000-1, 9.7.6.1): none, a plain
// dictionary, or a reference that leads nowhere. The output then gets the CMap that the font was read with, as the
// entry cannot be written as it came.
bool LacksCMap(const CFont& font, const CObjectPtr& encoding);
// For a simple font that becomes a composite one. The name is in PDFDocEncoding.
CObjectPtr CreateIdentityCMap(CConverter& converter, std::string_view name, size_t codeCount);
// That of its CIDFont and that of its CMap (ISO 32000-1, 9.7.6.1). The encoding is a name or a CMap stream.
std::string MakeType0FontName(std::string_view cidFontName, const CObjectPtr& encoding);
// A direct dictionary. Both texts are the bytes of their strings.
CObjectPtr MakeCIDSystemInfo(std::string_view registry, std::string_view ordering, int supplement);

// Empty if the font has no map that can be written.
CObjectPtr CreateToUnicode(CConverter& converter, CFont& font);
// The names that the font loses tell the text of codes that the ToUnicode entry of the input leaves without, which
// readers took from the names; that entry is then written anew with it.
void KeepTextOfLostNames(const CConverter& converter, CFont& font, const CFontProgram* program);
// Whether the ToUnicode entry of the input is good enough for the output.
bool CanKeepToUnicode(const CConverter& converter, const CFont& font);
// Gives an output font without ToUnicode one, if the level needs it or its encoding does not say the same.
void AddToUnicodeIfUseful(CConverter& converter, const CObjectPtr& target, CFont& font, const CFontProgram* program);

// Writes the program of the record into the stream, and makes that the only font file of the descriptor.
void EmbedProgram(const CObjectPtr& descriptor, const CObjectPtr& stream, const CFontDescRef& shared, bool composite);
// The same for a program as it stands.
void EmbedProgram(const CObjectPtr& descriptor, const CObjectPtr& stream, CFontProgram& program, bool composite);
// How far the CIDToGIDMap of a TrueType font made anew reaches.
enum class TMapExtent {
  AllCIDs,         // Every CID of the font.
  ThroughLastUsed  // A subset's map ends at its last used CID.
};

// The CIDs that the CIDToGIDMap written for a TrueType font covers.
size_t CountMappedCIDs(const CFontRef& record, TMapExtent extent);
// The CIDs that the CIDSet written for fonts that share a descriptor covers: the most that the map of one of them does.
size_t CountSharedCIDs(std::span<CFont* const> fonts, TMapExtent extent);
// The CIDs that the program has glyphs for, in any of the fonts. Past the end of a CIDToGIDMap stream a CID has no
// glyph (ISO 19005-2, 6.2.11.4.2), so the set reaches no further than the maps written for the fonts over a TrueType
// program.
CObjectPtr CreateCIDSet(CConverter& converter, const CFontDescRef& shared, std::span<CFont* const> fonts,
                        TMapExtent extent);
// Empty for a program without glyph names.
CObjectPtr CreateCharSet(CFontProgram& program);
// Covers the first `count` CIDs.
CObjectPtr CreateCIDToGIDMap(CConverter& converter, const CFontRef& record, size_t count);
// A stream of these glyph indexes, kNoGlyph written as 0.
CObjectPtr CreateCIDToGIDMap(CConverter& converter, std::span<const uint16_t> glyphs);

// W2 entries for the first `count` CIDs whose vertical metrics in the font differ from those that its DW2 and the
// middle of the new width give (ISO 32000-1, 9.7.4.3), so that they keep their place. A CID without new width needs
// none.
CObjectPtr MakeVerticalMetrics(CFont& font, size_t count, const std::function<std::optional<int>(size_t cid)>& widthOf);
// True for a DW2 array of two numbers or more, as ISO 32000-1 (table 117) asks.
bool IsWholeDefaultVerticalMetrics(const CObjectPtr& defaults);
// A DW2 array that is not whole, made so with the values that the font takes for the elements that it lacks or that
// are no numbers.
CObjectPtr CompleteDefaultVerticalMetrics(const CObjectPtr& defaults);

// Sets FirstChar, LastChar and Widths from the program, for the codes that have a glyph.
void SetSimpleWidths(const CObjectPtr& target, const CFontRef& record);

}  // namespace PDF
