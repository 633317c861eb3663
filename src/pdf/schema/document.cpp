// SPDX-License-Identifier: Apache-2.0
// Streams, the catalog, pages, navigation, actions, files and logical structure.

#include "pdf/schema/notation.h"

namespace CTX {

// Streams (ISO 32000-1, 7.3.8).

constexpr TRecogniser kFilters = ByKind<CFilter, CFilterArray>;
// A lone dictionary and the elements of an array end up at the same recogniser, so one set of
// parameters is judged alike in both forms.
constexpr TRecogniser kDecodeParms = ByKind<DictionaryBy<ResolveDecodeParms>, CDecodeParmsArray>;

// FFilter and FDecodeParms take the same rules as Filter and DecodeParms because they play the
// same part for data kept in the external file F. Contexts built on CStream, such as CMetadata and
// CFontFile, get these entries through base.
DICT(CStream, CStmObj, {"Filter", kFilters}, {"DecodeParms", kDecodeParms}, {"F", kFileSpec}, {"FFilter", kFilters},
     {"FDecodeParms", kDecodeParms});
SAME(CFilter, CName);
REPEAT(CFilterArray, CFilter);
SAME(CDecodeParms, CDict);
DICT(CJBIG2DecodeParms, CDecodeParms, {"JBIG2Globals", CJBIG2Globals});
// Each element is judged by itself, so in a chain of filters one set of parameters can be
// CJBIG2DecodeParms while its neighbour is CDecodeParms.
REPEAT(CDecodeParmsArray, ResolveDecodeParms);
SAME(CJBIG2Globals, CStream);
DICT(CMetadata, CStream, {"Type", CName}, {"Subtype", CName});
SAME(CDocumentMetadata, CMetadata);
SAME(CContent, CStream);
REPEAT(CContents, CContent);
ARRAY(CRectangle, CReal, CReal, CReal, CReal);
ARRAY(CMatrix, CReal, CReal, CReal, CReal, CReal, CReal);

// The dictionary has no key that names its filter, so the presence of the globals stream decides.
// JBIG2 data without globals gets the general context.
const IContext* ResolveDecodeParms(const PDF::CObjectPtr& value) {
  return value["JBIG2Globals"].IsStream() ? &CJBIG2DecodeParms : &CDecodeParms;
}

// The catalog and the page tree (7.7).

DICT(CCatalog, CDict, {"Pages", CPages}, {"PageLabels", CPageLabels}, {"Names", CNames}, {"Dests", CDests},
     {"ViewerPreferences", CViewerPreferences}, {"Outlines", COutline}, {"Threads", ArrayOf<CThread>},
     {"OpenAction", ByKind<CAction, CNamedDestinationName, CNamedDestinationString, CDestinationArray>},
     {"AA", CAdditionalActions}, {"AcroForm", CAcroForm}, {"Metadata", CDocumentMetadata},
     {"StructTreeRoot", CStructTreeRoot}, {"MarkInfo", CMarkInfo}, {"SpiderInfo", CWebCaptureInfo},
     {"OutputIntents", ArrayOf<COutputIntent>}, {"PieceInfo", CCatalogPiece}, {"OCProperties", COCProperties},
     {"Perms", CPerms}, {"Collection", CCollection}, {"AF", CAssociatedFilesArray}, {"DSS", CDSS});
// What inner nodes and pages have in common. Parent is weak because the node was reached from that
// parent through Kids; a walk that followed it as a normal entry would climb back up the tree.
DICT(CPageNode, CDict, {"Parent", Weak<CPages>}, {"Resources", CResources}, {"MediaBox", CRectangle},
     {"CropBox", CRectangle});
DICT(CPages, CPageNode, {"Type", CName}, {"Kids", CPagesKids}, {"Count", CPageCount});
// The elements can be pages and inner nodes mixed, so the recogniser is asked for each one.
REPEAT(CPagesKids, ResolvePageNode);
SAME(CPageCount, CInteger);
// Contents can be one stream or an array of streams, and ByKind picks between the two by the kind
// of the value.
DICT(CPage, CPageNode, {"LastModified", Volatile<eModification, CString>}, {"BleedBox", CRectangle},
     {"TrimBox", CRectangle}, {"ArtBox", CRectangle}, {"BoxColorInfo", CBoxColorInfo},
     {"Contents", ByKind<CContent, CContents>}, {"Group", ResolveGroupAttrs}, {"Thumb", CThumbnail},
     {"B", ArrayOf<CBead>}, {"Trans", CTransition}, {"Annots", CAnnotArray}, {"AA", CAdditionalActions},
     {"Metadata", CMetadata}, {"PieceInfo", CPagePiece}, {"SeparationInfo", CSeparation}, {"AF", CAssociatedFilesArray},
     {"StructParent", CStructParent}, {"StructParents", CStructParents});

// The test for a missing value comes first, since without it a missing entry would fall through to
// CPage. An array in Kids makes the value CPages whatever its Type says; a dictionary without one
// is a page.
const IContext* ResolvePageNode(const PDF::CObjectPtr& value) {
  if (!value) return &CNull;
  return value["Kids"].IsArray() ? &CPages : &CPage;
}

// Navigation (12.2 to 12.4).

constexpr TRecogniser kDestinationLeaf = ByKind<CDestinationArray, CDestinationDict>;

DICT(CNames, CDict, {"Dests", CDestinationTree}, {"AP", CAppearanceTree}, {"Pages", CNamedPageTree},
     {"Templates", CNamedPageTree}, {"EmbeddedFiles", CEmbeddedFileTree});
// A leaf is either the destination array itself or a dictionary that holds the array under D,
// which is why CDestinationDict appears here and not in CDestination::Discriminate.
NAME_TREE(CDestinationTree, kDestinationLeaf);
NAME_TREE(CAppearanceTree, CAppearanceStream);
NAME_TREE(CNamedPageTree, CPage);
NAME_TREE(CEmbeddedFileTree, ResolveEmbeddedFileSpec);
SAME(CDests, CDict);
NUMBER_TREE(CPageLabelTree, CPageLabel);
SAME(CPageLabels, CPageLabelTree);
SAME(CPageLabel, CDict);
// Last is weak because the same item is reached through First and then the chain of Next.
DICT(COutline, CDict, {"Type", CName}, {"First", COutlineItem}, {"Last", Weak<COutlineItem>}, {"Count", CInteger});
// With items A, B and C under one parent, First leads to A, and Next leads from A to B and from B
// to C. Prev and Last only point at items on that path, so they are weak, and a walk that skips
// weak entries does not meet an item twice through them.
DICT(COutlineItem, CDict, {"Prev", Weak<COutlineItem>}, {"Next", COutlineItem}, {"First", COutlineItem},
     {"Last", Weak<COutlineItem>}, {"Dest", CDestination::Discriminate}, {"A", CAction}, {"SE", CStructElem});
DICT(CThread, CDict, {"F", CBead});
// N is the one strong link between beads. The beads of a thread form a ring through N, so leaving
// out the weak entries does not by itself end a walk; it also has to remember the objects it has
// seen.
DICT(CBead, CDict, {"T", Weak<CThread>}, {"N", CBead}, {"V", Weak<CBead>}, {"P", Weak<CPage>});
SAME(CViewerPreferences, CDict);
SAME(CMarkInfo, CDict);
SAME(CTransition, CDict);

// Actions and destinations (12.3.2, 12.6).

DICT(CAction, CDict, {"T", CTarget}, {"F", kFileSpec}, {"D", CDestination::Discriminate});
SAME(CURIAction, CAction);
// The keys are trigger events and the values are actions for all of them, so no key needs to be
// listed.
ANY_KEY(CAdditionalActions, CAction);
SAME(CTarget, CDict);
// The rules go by position, and shorter arrays use only the first of them: [page /Fit] takes CPage
// and CName, and [page /XYZ 0 792 0] takes three of the four CReal rules as well.
ARRAY(CDestinationArray, CPage, CName, CReal, CReal, CReal, CReal);
DICT(CDestinationDict, CDict, {"D", CDestinationArray});
SAME(CNamedDestinationName, CName);
SAME(CNamedDestinationString, CString);

// The kind alone decides: a name or a string is looked up elsewhere in the document, while an
// array is the destination itself.
const IContext* CDestination::Discriminate(const PDF::CObjectPtr& value) {
  return ByKind<CNamedDestinationName, CNamedDestinationString, CDestinationArray>(value);
}

// What the trailer points to, and data about the document (14.3 to 14.5, 14.10, 14.11).

constexpr CField kInfoFields[] = {
    {"Creator", Volatile<eCreation, CTextString>},
    {"Producer", Volatile<eModification, CTextString>},
    {"CreationDate", Volatile<eCreation, CDate>},
    {"ModDate", Volatile<eModification, CDate>},
    {"Trapped", CName},
};
// Written out because it needs a field table and a rule for other keys together. The listed keys
// keep their volatile classes, and a string under a key of the producer's own choice becomes
// CTextString.
constinit const IContext CInfo{.base = &CDict, .fields = kInfoFields, .anyKey = ByKind<CTextString>};
// Position carries the meaning: element 0 has the class eCreation and element 1 has eModification,
// so a rewrite of an existing document can keep the first and renew the second.
ARRAY(CIDs, CIDcreation, CIDmodification);
SAME(CIDcreation, Volatile<eCreation, CString>);
SAME(CIDmodification, Volatile<eModification, CString>);
SAME(CTrailerIndex, ArrayOf<CInteger>);
DICT(COutputIntent, CDict, {"DestOutputProfile", CICCProfile});
DICT(CCollection, CDict, {"Schema", CCollectionSchema}, {"Sort", CCollectionSort});
ANY_KEY(CCollectionSchema, CCollectionField);
SAME(CCollectionField, CDict);
SAME(CCollectionSort, CDict);
SAME(CWebCaptureInfo, CDict);
SAME(CBoxColorInfo, CDict);
SAME(CPagePiece, CDict);
DICT(CCatalogPiece, CDict, {"Norvane", CNorvanePieceInfo});
DICT(CNorvanePieceInfo, CDict, {"LastModified", Volatile<eModification, CDate>}, {"Private", CNorvanePrivate});
// Stamps is keyed by free names, hence AnyKey. Fonts shares CFontMap with the font resources, so
// its entries go through ResolveFont too.
DICT(CNorvanePrivate, CDict, {"Stamps", AnyKey<CNorvaneStamp>}, {"Fonts", CFontMap});
// The date has the class eMarkup, a bit apart from eModification and eCreation, so a mask can
// select it without touching the other dates of the document.
DICT(CNorvaneStamp, CDict, {"X", ResolveForm}, {"XObject", ResolveForm}, {"M", Volatile<eMarkup, CDate>});

// File specifications (7.11).

SAME(CFileSpecString, CString);
// F is a string here, but an embedded file in CEF and a list of related files in CRF. The same key
// gets its meaning from the context that is asked.
DICT(CFileSpecDict, CDict, {"F", CFileSpecString}, {"UF", CTextString}, {"EF", CEF}, {"RF", CRF});
SAME(CEmbeddedFileSpec, CFileSpecDict);
// Built on CEmbeddedFileSpec, so code that asks Is(CEmbeddedFileSpec) accepts an associated file
// as well.
DICT(CAssociatedFileSpec, CEmbeddedFileSpec, {"AFRelationship", CName});
// Gives its elements the context directly, without ResolveEmbeddedFileSpec, so an element without
// AFRelationship still counts as associated.
REPEAT(CAssociatedFilesArray, CAssociatedFileSpec);
DICT(CEF, CDict, {"F", CEmbeddedFile}, {"UF", CEmbeddedFile}, {"DOS", CEmbeddedFile}, {"Mac", CEmbeddedFile},
     {"Unix", CEmbeddedFile});
DICT(CRF, CDict, {"F", CRelatedFiles}, {"UF", CRelatedFiles}, {"DOS", CRelatedFiles}, {"Mac", CRelatedFiles},
     {"Unix", CRelatedFiles});
// Names and files alternate: in [(a.txt) 5 0 R (b.txt) 6 0 R], elements 0 and 2 are strings and
// elements 1 and 3 are files.
PAIRS(CRelatedFiles, CString, CEmbeddedFile);
DICT(CEmbeddedFile, CStream, {"Params", CEmbeddedFileParams});
// The checksum and the size depend on the bytes of the file, so they share the class of the
// modification date and not that of the creation date.
DICT(CEmbeddedFileParams, CDict, {"ModDate", Volatile<eModification, CDate>},
     {"CreationDate", Volatile<eCreation, CDate>}, {"CheckSum", Volatile<eModification, CString>},
     {"Size", Volatile<eModification, CInteger>});

// The EF dictionary separates a file that travels inside the document from a mere reference to
// one. Only the embedded kind is then examined for AFRelationship.
const IContext* ResolveFileSpec(const PDF::CObjectPtr& value) {
  return value.IsDictionary() && value["EF"].IsDictionary() ? ResolveEmbeddedFileSpec(value) : &CFileSpecDict;
}

const IContext* ResolveEmbeddedFileSpec(const PDF::CObjectPtr& value) {
  return value.IsDictionary() && value["AFRelationship"].IsName() ? &CAssociatedFileSpec : &CEmbeddedFileSpec;
}

// Logical structure (14.7).

constexpr IContext kStructElemKid{.kind = TKind::DictionaryOrInteger, .choose = ResolveStructKid};
// A leaf is one element for an object that has a StructParent key, or an array of elements for
// content that has StructParents.
constexpr TRecogniser kParentTreeLeaf = ByKind<CStructElem, CStructElemParents>;

// Kids of the root are structure elements only, so this K has no place for the integers and
// references that K in CStructElem accepts.
DICT(CStructTreeRoot, CDict, {"Type", CName}, {"K", ByKind<CStructElem, ArrayOf<CStructElem>>},
     {"IDTree", CStructIDTree}, {"ParentTree", CStructParentTree}, {"ParentTreeNextKey", CParentTreeNextKey},
     {"RoleMap", CRoleMap});
NAME_TREE(CStructIDTree, CStructElem);
NUMBER_TREE(CStructParentTree, kParentTreeLeaf);
// K holds one kid or an array of them. A single kid passes through kStructElemKid, which admits a
// dictionary or an integer and then lets ResolveStructKid answer in its place, so both forms give
// the same contexts.
DICT(CStructElem, CDict, {"P", ResolveStructElemP}, {"Pg", CPage}, {"Ref", ArrayOf<CStructElem>},
     {"K", ByKind<kStructElemKid, CStructElemKids>}, {"AF", CAssociatedFilesArray}, {"Metadata", CMetadata});
REPEAT(CStructElemKids, ResolveStructKid);
SAME(CStructElemParents, ArrayOf<CStructElem>);
DICT(CMCR, CDict, {"Pg", CPage}, {"Stm", ResolveForm}, {"StmOwn", ResolveType});
// The referenced object can be an annotation or an XObject, among others, so only its own Type and
// Subtype can tell the role.
DICT(COBJR, CDict, {"Pg", CPage}, {"Obj", ResolveType});
SAME(CRoleMap, CDict);
SAME(CMCID, CInteger);
SAME(CParentTreeNextKey, CInteger);
// The number is a key into the parent tree, so it has meaning only together with that tree and has
// to change when the tree is numbered anew.
SAME(CStructParent, Volatile<eModification, CInteger>);
SAME(CStructParents, Volatile<eModification, CInteger>);

// An integer kid is a marked-content number and is settled before any key is read. Type may be
// left out of a structure element but not out of the other two, so a dictionary without a Type
// name is taken as CStructElem. Thus 3 gives CMCID, a dictionary of Type MCR gives CMCR, and one
// of an unlisted Type gives null.
const IContext* ResolveStructKid(const PDF::CObjectPtr& value) {
  static constexpr CField kTypes[] = {{"StructElem", CStructElem}, {"MCR", CMCR}, {"OBJR", COBJR}};
  if (value.IsInteger()) return &CMCID;
  if (!value.IsDictionary()) return nullptr;
  return value["Type"].IsName() ? ChooseByName(kTypes, "Type", value) : &CStructElem;
}

// The parent is either another element or the root. Both are Weak because the walk came down
// through them, and a missing Type again means a structure element.
const IContext* ResolveStructElemP(const PDF::CObjectPtr& value) {
  static constexpr CField kTypes[] = {{"StructElem", Weak<CStructElem>}, {"StructTreeRoot", Weak<CStructTreeRoot>}};
  if (!value.IsDictionary()) return nullptr;
  return value["Type"] ? ChooseByName(kTypes, "Type", value) : &Weak<CStructElem>;
}

// Any dictionary that says what it is.

const IContext* ResolveType(const PDF::CObjectPtr& value) {
  // A name that covers several roles leads to a recogniser, which looks further into the value; a
  // name with one role leads straight to its context.
  static constexpr CField kTypes[] = {
      {"Catalog", CCatalog},
      {"Pages", CPages},
      {"Page", CPage},
      {"Filespec", ResolveFileSpec},
      {"EmbeddedFile", CEmbeddedFile},
      {"ExtGState", CExtGState},
      {"Pattern", ResolvePattern},
      {"XObject", ResolveXObject},
      {"Group", ResolveGroupAttrs},
      {"OCG", COCGroup},
      {"OCMD", COCMD},
      {"Font", ResolveFont},
      {"Encoding", CDifferenceEncoding},
      {"CMap", CEmbeddedCMap},
      {"FontDescriptor", CFontDescriptor},
      {"Mask", CSMaskDict},
      {"Outlines", COutline},
      {"Thread", CThread},
      {"Bead", CBead},
      {"Annot", ResolveAnnot},
      {"Border", CBorderStyle},
      {"Action", CAction},
      {"Sig", ResolveSigReference},
      {"DocTimeStamp", ResolveSigReference},
      {"SigRef", CSigRef},
      {"DSS", CDSS},
      {"Metadata", CMetadata},
      {"StructTreeRoot", CStructTreeRoot},
      {"StructElem", CStructElem},
      {"MCR", CMCR},
      {"OBJR", COBJR},
      {"OutputIntent", COutputIntent},
      {"OPI", COPI},
  };
  // Asked only when Type has no rule, since many of these objects may leave Type out.
  static constexpr CField kSubtypes[] = {
      {"Image", ResolveImage},
      {"Form", ResolveForm},
      {"Type1", CType1Font},
      {"Type3", CType3Font},
      {"CIDFontType0", ResolveCIDFont},
      {"CIDFontType2", ResolveCIDFont},
      {"Type0", CType0Font},
      {"Redact", ResolveAnnot},
      {"Projection", ResolveAnnot},
      {"XML", CMetadata},
  };
  // A rule that is found ends the search even if it answers null: a dictionary of Type Pattern
  // with PatternType 9 gives null, and its Subtype is not tried.
  if (const CRule* rule = FindRule(kTypes, value["Type"])) return rule->Apply(value);
  if (const CRule* rule = FindRule(kSubtypes, value["Subtype"])) return rule->Apply(value);
  // The strict recogniser comes last, because the lenient one would turn any unknown dictionary
  // into an annotation.
  return ResolveKnownAnnot(value);
}

}  // namespace CTX
