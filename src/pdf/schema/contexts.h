// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/schema/context.h"

// Every context and recogniser of the schema. What each describes is in the file that the comment above it names.
namespace CTX {

// context.cpp. CNull is the context of a missing value.
extern const IContext CNull, CBoolean, CReal, CInteger, CString, CName, CArray, CDict, CStmObj, CTextString, CDate;

// document.cpp
extern const IContext CStream, CFilter, CFilterArray, CDecodeParms, CJBIG2DecodeParms, CDecodeParmsArray, CJBIG2Globals,
    CMetadata, CDocumentMetadata, CContent, CContents, CRectangle, CMatrix, CCatalog, CPageNode, CPages, CPagesKids,
    CPageCount, CPage, CNames, CDestinationTree, CAppearanceTree, CNamedPageTree, CEmbeddedFileTree, CDests,
    CPageLabelTree, CPageLabels, CPageLabel, COutline, COutlineItem, CThread, CBead, CViewerPreferences, CMarkInfo,
    CTransition, CAction, CURIAction, CAdditionalActions, CTarget, CDestinationArray, CDestinationDict,
    CNamedDestinationName, CNamedDestinationString, CInfo, CIDs, CIDcreation, CIDmodification, CTrailerIndex,
    COutputIntent, CCollection, CCollectionSchema, CCollectionField, CCollectionSort, CWebCaptureInfo, CBoxColorInfo,
    CPagePiece, CCatalogPiece, CNorvanePieceInfo, CNorvanePrivate, CNorvaneStamp, CFileSpecString, CFileSpecDict,
    CEmbeddedFileSpec, CAssociatedFileSpec, CAssociatedFilesArray, CEF, CRF, CRelatedFiles, CEmbeddedFile,
    CEmbeddedFileParams, CStructTreeRoot, CStructIDTree, CStructParentTree, CStructElem, CStructElemKids,
    CStructElemParents, CMCR, COBJR, CRoleMap, CMCID, CParentTreeNextKey, CStructParent, CStructParents;

// Tells by content alone and does not answer null: without a JBIG2Globals entry that is a stream,
// the answer is CDecodeParms.
const IContext* ResolveDecodeParms(const PDF::CObjectPtr& value);
// A missing value gives CNull here, not a page; otherwise the Kids entry decides, and Type is not
// read.
const IContext* ResolvePageNode(const PDF::CObjectPtr& value);
// Passes a dictionary that has an EF dictionary on to ResolveEmbeddedFileSpec. The rest gets
// CFileSpecDict with no test of its kind, so a caller that may hold a string has to sort that out
// first.
const IContext* ResolveFileSpec(const PDF::CObjectPtr& value);
const IContext* ResolveEmbeddedFileSpec(const PDF::CObjectPtr& value);
// Null for a value that is neither an integer nor a dictionary, and for a Type name that is not
// one of the three kinds of kid.
const IContext* ResolveStructKid(const PDF::CObjectPtr& value);
// The contexts that it gives are Weak ones, with addresses of their own. Ask Is(CStructElem) of
// the result; a comparison with &CStructElem would fail.
const IContext* ResolveStructElemP(const PDF::CObjectPtr& value);
// For entries that can hold many sorts of object, such as Obj in COBJR. It asks Type, then
// Subtype, then the annotation recogniser, and null means that none of them knew the value.
const IContext* ResolveType(const PDF::CObjectPtr& value);
// Only a scope for a static recogniser, which converts to TRecogniser like the free functions and
// so can stand directly in a field table.
struct CDestination {
  static const IContext* Discriminate(const PDF::CObjectPtr& value);
};

// annotations.cpp
extern const IContext CAnnot, CAnnotFlags, CAnnotArray, CMarkupAnnot, CTextMarkupAnnot, CHighlightAnnot,
    CUnderlineAnnot, CSquigglyAnnot, CStrikeOutAnnot, CTextAnnot, CStampAnnot, CCaretAnnot, CFreeTextAnnot, CLineAnnot,
    CInkAnnot, CRectAnnot, CSquareAnnot, CCircleAnnot, CPolyAnnot, CPolyLineAnnot, CPolygonAnnot, CFileAttachmentAnnot,
    CSoundAnnot, CPopupAnnot, CLinkAnnot, CMovieAnnot, CScreenAnnot, CWidgetAnnot, CWatermarkAnnot, CRichMediaAnnot,
    CPrinterMarkAnnot, CTrapNetAnnot, C3DAnnot, CUnknownAnnot, CAppearance, CAppearanceSubdictionary, CAppearanceStream,
    CAppearanceCharacteristics, CBorderStyle, CBorderEffect, CFixedPrint, CMovie, CMovieActivation, CSound,
    CRichMediaContent, CRichTextStream, CRichTextString, CAcroForm, CXFA, CFormField, CTerminalFormField,
    CSignatureFormField, CFormFieldWidgetAnnot, CSigFieldWidgetAnnot, CFormFields, CWidgets, CFieldFlags;

const IContext* ResolveKnownAnnot(const PDF::CObjectPtr& value);  // Null where ResolveAnnot is lenient.
// ResolveType calls this one when the Type or Subtype already points to an annotation, and
// ResolveKnownAnnot when nothing has matched yet.
const IContext* ResolveAnnot(const PDF::CObjectPtr& value);
const IContext* ResolveFormField(const PDF::CObjectPtr& value);
const IContext* ResolveWidget(const PDF::CObjectPtr& value);

// fonts.cpp
extern const IContext CFont, CSimpleFont, CType1Font, CTrueTypeFont, CType3Font, CType0Font, CDescendantFonts, CCIDFont,
    CCIDFontType0, CCIDFontType2, CWidths, CCIDWidthsSlice, CCIDWidths, CCIDSystemInfo, CCIDToGIDMap, CFontAndSize,
    CFontMap, CSimpleFontDescriptor, CCIDFontDescriptor, CMergedFontDescriptor, CFontDescriptor, CFontFile, CFontName,
    CFontBBox, CFontDescFlags, CCharSet, CStyle, CFontDictionary, CCIDSet, CDifferenceEncoding, CDifferences,
    CPredefinedEncoding, CEmbeddedCMap, CPredefinedCMap, CUCSCMap, CCharProcs, CCharProc;

const IContext* ResolveFont(const PDF::CObjectPtr& value);
const IContext* ResolveSimpleFont(const PDF::CObjectPtr& value);
// Falls back to CDict for a value with another Subtype and to CNull for a missing one, whereas
// ResolveSimpleFont has no such fallback.
const IContext* ResolveCIDFont(const PDF::CObjectPtr& value);

// graphics.cpp
extern const IContext CResources, CExtGStateResources, CColorSpaceResources, CPatternResources, CShadingResources,
    CXObjectResources, CFontResources, CPropertiesResources, CProcSet, CProcSetName, CExtGState, CXObject, CForm,
    CGroup, CTransparencyGroup, CGroupAttrs, CTransparencyGroupAttrs, COPI, CReference, CImageBase, CImage, CThumbnail,
    CMaskImage, CSMaskImage, CColorKeyMask, CAlternate, CSMaskDict, COCProperties, COCConf, CDefaultOCConf, COCGOrder,
    COCGroup, COCMD, COC, CProperties, CColorSpace, CDeviceColorSpace, CColoredPatternColorSpace, CABCBasedColorSpace,
    CICCBasedColorSpace, CIndexedColorSpace, CSeparationColorSpace, CDeviceNColorSpace, CUncoloredPatternColorSpace,
    CICCProfile, CLookupStream, CDeviceNAttrs, CSeparation, CFunction, CSampledFunction, CType0Function, CType2Function,
    CType3Function, CType4Function, CTransferFunctions, CShading, CShadingWithFunction, CType1Shading, CType2Shading,
    CType3Shading, CType4Shading, CType5Shading, CType6Shading, CType7Shading, CTilingPattern, CShadingPattern;

const IContext* ResolveForm(const PDF::CObjectPtr& value);
// ResolveForm compares this answer by address with &CTransparencyGroupAttrs, so it has to stay the
// plain context and not a wrapper around it.
const IContext* ResolveGroupAttrs(const PDF::CObjectPtr& value);
const IContext* ResolveImage(const PDF::CObjectPtr& value);
const IContext* ResolveXObject(const PDF::CObjectPtr& value);
// Has COC as its fallback, so an entry without a known Type still gets a context.
const IContext* ResolveOC(const PDF::CObjectPtr& value);
const IContext* ResolveProperties(const PDF::CObjectPtr& value);
const IContext* ResolveColorSpace(const PDF::CObjectPtr& value);
const IContext* ResolveFunction(const PDF::CObjectPtr& value);
const IContext* ResolveShading(const PDF::CObjectPtr& value);
const IContext* ResolvePattern(const PDF::CObjectPtr& value);
struct CTransferFunction {
  static const IContext* Discriminate(const PDF::CObjectPtr& value);
};

// security.cpp
extern const IContext CSig, CDocumentSig, CDocMDP, CUR, CSigRef, CSigByteRange, CSigContents, CSigM, CSigPropBuild,
    CSigPropBuildApp, CPerms, CDSS, CCert, CCRL, COCSP, CEncrypt, CEncryptStandard, CEncryptionCF, CEncryptionF,
    CEncryptionLength, CEncryptionP, CEncryptionR, CEncryptionV;

const IContext* ResolveSigReference(const PDF::CObjectPtr& value);

// Contexts without a name of their own: there is one for each list of arguments.

template <const IContext& kTarget>
inline constexpr IContext Weak{.base = &kTarget, .isWeak = true};
// The wrapper keeps the role of the value through base and adds only the class bit:
// Volatile<eModification, CDate> has base &CDate and volatileClass 1. As an inline variable it has
// one address in the whole program for each pair of arguments. The designated initialisers here
// must follow the order in which IContext declares its members.
template <TVolatileClass kClass, const IContext& kValue>
inline constexpr IContext Volatile{.base = &kValue, .volatileClass = kClass};
// The elements list stays empty, so anyIndex serves index 0 as well as later ones. The argument
// has to be a context, not a recogniser; where the elements must be told apart, the .cpp files use
// REPEAT with a recogniser.
template <const IContext& kElement>
inline constexpr IContext ArrayOf{.base = &CArray, .anyIndex = kElement};
// For dictionaries whose keys are free names, where a field table could not list them.
template <const IContext& kValue>
inline constexpr IContext AnyKey{.base = &CDict, .anyKey = kValue};

// IContext holds its elements as a span, which does not own them. The rules therefore need an
// array with static storage that lasts as long as the context itself.
template <const IContext& kKey>
inline constexpr CRule kLimitRules[2] = {kKey, kKey};
// Describes the two positions, 0 and 1, with the same key context. There is neither repeats nor
// anyIndex here, so an index of 2 is left to the base, CArray.
template <const IContext& kKey>
inline constexpr IContext LimitsOf{.base = &CArray, .elements = kLimitRules<kKey>};

}  // namespace CTX
