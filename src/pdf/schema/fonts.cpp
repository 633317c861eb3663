// SPDX-License-Identifier: Apache-2.0
// Fonts, their descriptors and their encodings.

#include "pdf/schema/notation.h"

namespace CTX {

// Font dictionaries (ISO 32000-1, 9.6 and 9.7).

DICT(CFont, CDict, {"BaseFont", CFontName}, {"ToUnicode", CUCSCMap}, {"Name", Volatile<eModification, CName>});
// Encoding is described here and in CType0Font instead of in CFont, because its dictionary form is
// a list of differences in a simple font but a CMap stream in a composite one.
DICT(CSimpleFont, CFont, {"Encoding", ByKind<CDifferenceEncoding, CPredefinedEncoding>}, {"Widths", CWidths},
     {"FontDescriptor", CFontDescriptor});
SAME(CType1Font, CSimpleFont);
SAME(CTrueTypeFont, CSimpleFont);
DICT(CType3Font, CSimpleFont, {"FontBBox", CFontBBox}, {"FontMatrix", CMatrix}, {"CharProcs", CCharProcs},
     {"Resources", CResources});
DICT(CType0Font, CFont, {"Encoding", ByKind<CEmbeddedCMap, CPredefinedCMap>}, {"DescendantFonts", CDescendantFonts});
REPEAT(CDescendantFonts, ResolveCIDFont);
// Built on CDict and not on CFont, so Is(CFont) does not hold for a descendant font, and the
// entries ToUnicode and Name are not inherited.
DICT(CCIDFont, CDict, {"BaseFont", CFontName}, {"CIDSystemInfo", CCIDSystemInfo}, {"FontDescriptor", CFontDescriptor},
     {"W", CCIDWidths}, {"W2", CCIDWidths}, {"CIDToGIDMap", CCIDToGIDMap});
SAME(CCIDFontType0, CCIDFont);
SAME(CCIDFontType2, CCIDFont);
SAME(CWidths, CArray);
SAME(CCIDWidthsSlice, CWidths);
// Numbers and slices stand side by side: in [1 [500 600] 10 20 700], element 1 is a
// CCIDWidthsSlice and the other four are CReal. No position is fixed, so each element is told by
// its kind.
REPEAT(CCIDWidths, ByKind<CReal, CCIDWidthsSlice>);
SAME(CCIDSystemInfo, CDict);
SAME(CCIDToGIDMap, CStream);
ARRAY(CFontAndSize, ResolveFont, CReal);
ANY_KEY(CFontMap, ResolveFont);

// The composite names are tried first, and a null answer hands the value to ResolveSimpleFont. For
// TrueType, kComposite has no match and the second table gives CTrueTypeFont; a Subtype in neither
// table gives null.
const IContext* ResolveFont(const PDF::CObjectPtr& value) {
  static constexpr CField kComposite[] = {
      {"Type0", CType0Font}, {"CIDFontType0", ResolveCIDFont}, {"CIDFontType2", ResolveCIDFont}};
  const IContext* composite = ChooseByName(kComposite, "Subtype", value);
  return composite ? composite : ResolveSimpleFont(value);
}

// MMType1 shares CType1Font, so code that must tell multiple master fonts apart has to read the
// Subtype itself.
const IContext* ResolveSimpleFont(const PDF::CObjectPtr& value) {
  static constexpr CField kSubtypes[] = {
      {"Type1", CType1Font}, {"MMType1", CType1Font}, {"TrueType", CTrueTypeFont}, {"Type3", CType3Font}};
  return ChooseByName(kSubtypes, "Subtype", value);
}

// The fourth argument is the answer when the table has no match, so a descendant font of another
// Subtype is still treated as a dictionary.
const IContext* ResolveCIDFont(const PDF::CObjectPtr& value) {
  static constexpr CField kSubtypes[] = {{"CIDFontType0", CCIDFontType0}, {"CIDFontType2", CCIDFontType2}};
  return ChooseByName(kSubtypes, "Subtype", value, value ? &CDict : &CNull);
}

// Descriptors and programs (9.8, 9.9). One context serves the descriptors of both kinds of font.

DICT(CSimpleFontDescriptor, CDict, {"CharSet", CCharSet});
DICT(CCIDFontDescriptor, CDict, {"Style", CStyle}, {"Lang", CName}, {"FD", CFontDictionary}, {"CIDSet", CCIDSet});
// A descriptor does not say which kind of font it belongs to. Merging both sets lets one context
// describe CharSet as well as CIDSet.
MERGE(CMergedFontDescriptor, CSimpleFontDescriptor, CCIDFontDescriptor);
DICT(CFontDescriptor, CMergedFontDescriptor, {"Flags", CFontDescFlags}, {"FontName", CFontName},
     {"FontBBox", CFontBBox}, {"FontFile", CFontFile}, {"FontFile2", CFontFile}, {"FontFile3", CFontFile});
// The lengths measure parts of the font program, so they carry a volatile class and follow the
// program when it is written anew.
DICT(CFontFile, CStream, {"Metadata", CMetadata}, {"Length1", Volatile<eModification, CInteger>},
     {"Length2", Volatile<eModification, CInteger>});
SAME(CFontName, CName);
SAME(CFontBBox, CRectangle);
SAME(CFontDescFlags, CInteger);
SAME(CCharSet, CString);
SAME(CStyle, CDict);
SAME(CFontDictionary, CDict);
SAME(CCIDSet, CStream);

// Encodings, CMaps and glyph procedures (9.6.5, 9.6.6, 9.7.5, 9.10.3).

DICT(CDifferenceEncoding, CDict, {"BaseEncoding", CPredefinedEncoding}, {"Differences", CDifferences});
SAME(CDifferences, CArray);
SAME(CPredefinedEncoding, CName);
DICT(CEmbeddedCMap, CStream, {"CIDSystemInfo", CCIDSystemInfo});
SAME(CPredefinedCMap, CName);
SAME(CUCSCMap, CStream);
ANY_KEY(CCharProcs, CCharProc);
SAME(CCharProc, CDict);

}  // namespace CTX
