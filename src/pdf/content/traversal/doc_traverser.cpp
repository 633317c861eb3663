// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/traversal/doc_traverser.h"

#include <algorithm>
#include <span>
#include <utility>

#include "base/error_handler.h"
#include "base/scoped_value.h"
#include "pdf/content/parser/form_findings.h"
#include "pdf/content/traversal/content_traverser.h"
#include "pdf/document/document.h"
#include "pdf/document/page.h"
#include "pdf/objects/conversions.h"
#include "pdf/objects/error.h"
#include "streams/compound_stream.h"

namespace PDF {
namespace {

using THook = bool (CDocTraverser::*)(const CObjectPtr&);

// Walks a document from its catalog through output intents, the page tree and then the other
// entries, calling one hook per kind of object. Tables of CEntryHook pair a key with the hook for
// its value. A hook that returns false refuses, and its caller either stops, as WalkUntilRefused
// does, or goes on, as WalkAll does. Page content runs through a CContentTraverser, which calls
// back into the hooks for fonts, color spaces, patterns and XObjects. The structure walks and
// m_contentNesting keep cyclic references from being followed without end, and m_parserContext
// holds the context of the page being walked.
struct CEntryHook {
  std::string_view key;
  THook hook;
};

// Walked in this order once the pages are done; the first refusal leaves the entries after it
// unwalked.
constexpr CEntryHook kCatalogEntriesAfterPages[] = {
    {"PageLabels", &CDocTraverser::OnPageLabels},
    {"Names", &CDocTraverser::OnNames},
    {"Dests", &CDocTraverser::OnDests},
    {"ViewerPreferences", &CDocTraverser::OnViewerPreferences},
    {"Outlines", &CDocTraverser::OnOutlines},
    {"Threads", &CDocTraverser::OnThreads},
    {"OpenAction", &CDocTraverser::OnOpenAction},
    {"AA", &CDocTraverser::OnAdditionalActions},
    {"URI", &CDocTraverser::OnAction},
    {"AcroForm", &CDocTraverser::OnAcroForm},
    {"StructTreeRoot", &CDocTraverser::OnStructTreeRoot},
    {"MarkInfo", &CDocTraverser::OnMarkInfo},
    {"SpiderInfo", &CDocTraverser::OnSpiderInfo},
};
constexpr CEntryHook kPageEntries[] = {
    {"BoxColorInfo", &CDocTraverser::OnBoxColorInfo},
    {"Group", &CDocTraverser::OnGroup},
    {"Thumb", &CDocTraverser::OnImage},
    {"B", &CDocTraverser::OnBeads},
    {"AA", &CDocTraverser::OnAdditionalActions},
    {"SeparationInfo", &CDocTraverser::OnSeparationInfo},
};
constexpr CEntryHook kTargetEntries[] = {{"Dest", &CDocTraverser::OnDestination}, {"A", &CDocTraverser::OnAction}};
constexpr CEntryHook kFontFileEntries[] = {
    {"FontFile", &CDocTraverser::OnFontFile},
    {"FontFile2", &CDocTraverser::OnFontFile2},
    {"FontFile3", &CDocTraverser::OnFontFile3},
};
constexpr CEntryHook kImageEntries[] = {
    {"Mask", &CDocTraverser::OnMask},
    {"SMask", &CDocTraverser::OnMask},
    {"ColorSpace", &CDocTraverser::OnColorSpace},
};
constexpr CEntryHook kShadingEntries[] = {{"ColorSpace", &CDocTraverser::OnColorSpace},
                                          {"Function", &CDocTraverser::OnFunction}};
constexpr CEntryHook kShadingPatternEntries[] = {{"Shading", &CDocTraverser::OnShading},
                                                 {"ExtGState", &CDocTraverser::OnExtGState}};

// One list serves annotations, pages, form fields and the catalog; a trigger that a dictionary
// lacks is skipped by Walk.
constexpr std::string_view kActionTriggers[] = {"E", "X", "D", "U",  "Fo", "Bl", "O",  "C",
                                                "K", "F", "V", "DC", "WS", "DS", "WP", "DP"};

struct CDestinationType {
  std::string_view name;
  int operandCount;
};

// ISO 32000-1, Table 151.
constexpr CDestinationType kDestinationTypes[] = {{"XYZ", 3},  {"Fit", 0},  {"FitH", 1},  {"FitV", 1},
                                                  {"FitR", 4}, {"FitB", 0}, {"FitBH", 1}, {"FitBV", 1}};

constexpr int kTilingPattern = 1;
constexpr int kShadingPattern = 2;

// An absent value counts as accepted, so hooks called through here need not test for it.
bool Walk(CDocTraverser& traverser, THook hook, const CObjectPtr& value) { return !value || (traverser.*hook)(value); }

bool WalkUntilRefused(CDocTraverser& traverser, const CObjectPtr& dictionary, std::span<const CEntryHook> entries) {
  return std::ranges::all_of(
      entries, [&](const CEntryHook& entry) { return Walk(traverser, entry.hook, dictionary[entry.key]); });
}

void WalkAll(CDocTraverser& traverser, const CObjectPtr& dictionary, std::span<const CEntryHook> entries) {
  for (const CEntryHook& entry : entries) Walk(traverser, entry.hook, dictionary[entry.key]);
}

bool WalkElements(CDocTraverser& traverser, THook hook, const CObjectPtr& array) {
  for (const CObjectPtr& element : array.Elements()) {
    if (!(traverser.*hook)(element)) return false;
  }
  return true;
}

// The finding about all but the page of an explicit destination; 0 for none.
uint32_t CheckDestinationView(const CObjectPtr& destination) {
  constexpr int kFirstOperand = 2;
  const auto type = std::ranges::find(kDestinationTypes, destination[1].GetName(), &CDestinationType::name);
  if (type == std::end(kDestinationTypes)) return PDF_E_DESTTYPE;
  // With the page and the name in front, XYZ needs 2 + 3 = 5 elements and Fit needs 2.
  if (destination.GetSize() != kFirstOperand + type->operandCount) return PDF_E_DESTOPNDS;
  for (int i = kFirstOperand; i < destination.GetSize(); ++i) {
    // A null operand is accepted; it leaves that coordinate or zoom as the viewer has it.
    if (destination[i] && !destination[i].IsNumber()) return PDF_E_DESTOPNDS;
  }
  return 0;
}

// Subtype decides where it is known. Otherwise DescendantFonts marks a composite font, and a
// descriptor with FontFile2 but no FontFile marks a TrueType one; what remains is taken as Type1,
// so there is a kind for any dictionary.
TFontKind GetFontKind(const CObjectPtr& font) {
  const std::string_view subtype = font["Subtype"].GetName();
  if (subtype == "Type1" || subtype == "MMType1") return TFontKind::Type1;
  if (subtype == "TrueType") return TFontKind::TrueType;
  if (subtype == "Type3") return TFontKind::Type3;
  if (subtype == "Type0" || font["DescendantFonts"]) return TFontKind::Composite;
  const CObjectPtr descriptor = font["FontDescriptor"];
  return !descriptor["FontFile"] && descriptor["FontFile2"] ? TFontKind::TrueType : TFontKind::Type1;
}

std::string DescribeReference(const CObjectPtr& object) {
  return ZEB::FormatA("%d %d R", object.GetObjNumber(), object.GetGenNumber());
}

}  // namespace

CDocTraverser::CDocTraverser(CDocument& document)
    : CBasicErrorContext(document.GetFile()), m_document(document), m_formFindings(std::make_shared<CFormFindings>()) {}

CDocTraverser::~CDocTraverser() = default;

void CDocTraverser::OnAddContextInfo(ZEB::CContextError& error) {
  if (m_pageNumber != 0) error.AddProperty(kPageNumberProperty, m_pageNumber);
}

CObjectPtr CDocTraverser::GetInheritedEntry(const CObjectPtr& dictionary, std::string_view key) {
  return GetInheritedAttribute(dictionary, key);
}

std::unique_ptr<CContentTraverser> CDocTraverser::CreateContentTraverser(const ZEB::CStreamPtr& content,
                                                                         const CRect& box, int rotation) {
  return std::make_unique<CContentTraverser>(*this, content, box, rotation);
}

bool CDocTraverser::OnCatalog(const CObjectPtr& catalog) {
  if (!Walk(*this, &CDocTraverser::OnOutputIntents, catalog["OutputIntents"])) return false;
  if (const CObjectPtr pages = catalog["Pages"]) {
    // The guard ends with this block, before the entries after the pages are walked, as
    // m_pageNumber keeps the number of the last page.
    const ZEB::CDynamicContextGuard addPageNumbers(this);
    int pageCount = 0;
    if (!OnPageTreeNode(pages, {}, pageCount)) return false;
  }
  return WalkUntilRefused(*this, catalog, kCatalogEntriesAfterPages);
}

bool CDocTraverser::OnOutputIntents(const CObjectPtr& intents) {
  return WalkElements(*this, &CDocTraverser::OnOutputIntent, intents);
}

// A node without a Kids array is taken as a page, whatever its Type says. pageCount returns the
// leaves below the node: kids that are a page and a node of two pages give 1 + 2 = 3.
bool CDocTraverser::OnPageTreeNode(const CObjectPtr& node, const CObjectPtr& parent, int& pageCount) {
  const CObjectPtr kids = node["Kids"];
  if (!kids.IsArray()) {
    ++m_pageNumber;
    pageCount = 1;
    return OnPage(node, parent);
  }

  pageCount = 0;
  const CStructureWalk::CLevel level(m_pageTreeWalk);
  // Node and Kids are recorded apart, as two nodes can refer to one array. A repeated one counts
  // no pages and returns true, so the walk goes on with its siblings.
  if (!level || !m_pageTreeWalk.Visit(node) || !m_pageTreeWalk.Visit(kids)) return true;
  for (const CObjectPtr& kid : kids.Elements()) {
    int kidCount = 0;
    if (!OnPageTreeNode(kid, node, kidCount)) return false;
    pageCount += kidCount;
  }
  return true;
}

bool CDocTraverser::OnPage(const CObjectPtr& page, const CObjectPtr& /*parent*/) {
  CParserContext context(&m_document, GetInheritedEntry(page, "Resources"));
  // Hooks reach the page's resources through this pointer to a local; the scoped value puts the
  // former pointer back before context is destroyed.
  const ZEB::CScopedValue current(m_parserContext, &context);
  m_contentNesting.RenewBudget();

  // Refused content ends the walk of the document; results from annotations and the other entries
  // do not.
  if (const CObjectPtr contents = page["Contents"]; contents && !WalkPageContent(page, contents)) return false;
  for (const CObjectPtr& annotation : page["Annots"].Elements()) OnAnnotation(annotation);
  WalkAll(*this, page, kPageEntries);
  return true;
}

bool CDocTraverser::WalkPageContent(const CObjectPtr& page, const CObjectPtr& contents) {
  const std::optional<ZEB::CStreamPtr> content = GetContentStream(contents);
  // No value means refused, while an empty pointer means that there is nothing to read and is no
  // refusal.
  if (!content) return false;
  const CRect mediaBox = ReadRect(GetInheritedEntry(page, "MediaBox"));
  const int rotation = GetInheritedEntry(page, "Rotate").GetIntegerValue();
  return CreateContentTraverser(*content, mediaBox, rotation)->Parse(m_parserContext);
}

// An array may hold further arrays, which are flattened by recursion into one stream, with
// kContentPartSeparator between the parts. One refused part refuses the whole, while an unusable
// one is left out.
std::optional<ZEB::CStreamPtr> CDocTraverser::GetContentStream(const CObjectPtr& contents) {
  if (!contents.IsArray()) return GetStreamContent(contents);
  const CStructureWalk::CLevel level(m_contentsWalk);
  if (!level || !m_contentsWalk.Visit(contents)) return ZEB::CStreamPtr();

  const auto joined = ZEB::MakeObject<ZEB::CCompoundStream>(kContentPartSeparator);
  for (const CObjectPtr& element : contents.Elements()) {
    const std::optional<ZEB::CStreamPtr> part = GetContentStream(element);
    if (!part) return std::nullopt;
    if (ZEB::IsUsable(*part)) joined->Append(*part);
  }
  return joined;
}

std::optional<ZEB::CStreamPtr> CDocTraverser::GetStreamContent(const CObjectPtr& stream) {
  return stream.IsStream() ? stream.GetDecodedStream() : ZEB::CStreamPtr();
}

bool CDocTraverser::OnAnnotation(const CObjectPtr& annotation) {
  ReportIfBothTargets(annotation);
  WalkAll(*this, annotation, kTargetEntries);

  // A form in a widget's appearance without its own Resources finds its names in the DR of the
  // AcroForm. The swap must be in place before WalkAppearances, as OnFormXObject takes them from
  // m_parserContext, and it ends with this function.
  std::optional<ZEB::CScopedValue<CResources>> formResources;
  if (m_parserContext && annotation["Subtype"].EqualsName("Widget")) {
    formResources.emplace(m_parserContext->resources, CResources(m_document.GetAcroForm()["DR"]));
  }
  WalkAppearances(annotation);
  return true;
}

// An entry of AP is either a stream or a dictionary with a stream for each state; the second kind
// is what needs AS to choose one.
void CDocTraverser::WalkAppearances(const CObjectPtr& annotation) {
  bool lacksState = !annotation["AS"];
  for (const auto& [kind, appearance] : annotation["AP"].Entries()) {
    if (appearance.IsStream()) {
      OnXObject(appearance);
      continue;
    }
    // The exchange clears the flag, so an annotation whose N and D both have states but which
    // lacks AS gets one error, not two.
    if (std::exchange(lacksState, false)) ReportError(CError(PDF_E_KEYREQ, {{"key", "AS"}}));
    for (const auto& [state, stream] : appearance.Entries()) OnXObject(stream);
  }
}

void CDocTraverser::ReportIfBothTargets(const CObjectPtr& dictionary) {
  if (dictionary["Dest"] && dictionary["A"])
    ReportError(CError(PDF_W_INCONSISTENCY, {{"key1", "Dest"}, {"key2", "A"}}));
}

bool CDocTraverser::OnOutlines(const CObjectPtr& root) {
  const CStructureWalk::CLevel level(m_outlineWalk);
  for (CObjectPtr item = root["First"]; item && m_outlineWalk.Visit(item); item = item["Next"]) {
    if (!OnOutlineItem(item, root)) return false;
  }
  return true;
}

// Checks the links as well as the target. For children a, b and c, Prev has to be absent, a and b
// in turn, and Last of the item has to be c; without children, Last has to be absent.
bool CDocTraverser::OnOutlineItem(const CObjectPtr& item, const CObjectPtr& expectedParent) {
  const CStructureWalk::CLevel level(m_outlineWalk);
  if (!level) return true;
  CheckOutlineLink(item, "Parent", expectedParent);
  ReportIfBothTargets(item);
  if (!WalkUntilRefused(*this, item, kTargetEntries)) return false;

  CObjectPtr previous;
  for (CObjectPtr child = item["First"]; child && m_outlineWalk.Visit(child); child = child["Next"]) {
    OnOutlineItem(child, item);
    CheckOutlineLink(child, "Prev", previous);
    previous = child;
  }
  CheckOutlineLink(item, "Last", previous);
  return true;
}

void CDocTraverser::CheckOutlineLink(const CObjectPtr& item, std::string_view key, const CObjectPtr& expected) {
  const CObjectPtr actual = item[key];
  if (actual == expected) return;
  ReportError(
      CError(PDF_E_VALREQ, {{"key", key}, {"v1", DescribeReference(actual)}, {"v2", DescribeReference(expected)}}));
}

bool CDocTraverser::OnOpenAction(const CObjectPtr& value) {
  if (value.IsArray()) return OnDestination(value);
  return !value.IsDictionary() || OnAction(value);
}

bool CDocTraverser::OnAction(const CObjectPtr& action) {
  const CStructureWalk::CLevel level(m_actionWalk);
  // Next can lead back to an action already walked; such a one is accepted and not walked again.
  if (!level || !m_actionWalk.Visit(action)) return true;
  if (action["S"].EqualsAnyName({"GoTo", "GoToR"}) && !Walk(*this, &CDocTraverser::OnDestination, action["D"])) {
    return false;
  }
  const CObjectPtr next = action["Next"];
  if (next.IsArray()) return !m_actionWalk.Visit(next) || WalkElements(*this, &CDocTraverser::OnAction, next);
  return !next.IsDictionary() || OnAction(next);
}

bool CDocTraverser::OnAdditionalActions(const CObjectPtr& actions) {
  return std::ranges::all_of(kActionTriggers,
                             [&](std::string_view key) { return Walk(*this, &CDocTraverser::OnAction, actions[key]); });
}

// Names and strings, which stand for named destinations, are accepted without a look-up. The page
// and the view are checked apart, so one array can bring two errors; neither refuses it.
bool CDocTraverser::OnDestination(const CObjectPtr& destination) {
  if (!destination.IsArray()) return true;
  const CObjectPtr page = destination[0];
  if (!page.IsIndirect() || !page["Type"].EqualsName("Page")) ReportError(CError(PDF_E_DESTPAGE));
  if (const uint32_t code = CheckDestinationView(destination)) ReportError(CError(code));
  return true;
}

// The kind is worked out once and goes to OnEncoding as well as to the choice of hook. A refused
// encoding keeps the font's descriptor from being walked.
bool CDocTraverser::OnFont(const CObjectPtr& font) {
  const TFontKind kind = GetFontKind(font);
  if (const CObjectPtr encoding = font["Encoding"]; encoding && !OnEncoding(encoding, kind)) return false;
  switch (kind) {
    case TFontKind::Composite:
      return OnType0Font(font);
    case TFontKind::TrueType:
      return OnTrueTypeFont(font);
    case TFontKind::Type3:
      return OnType3Font(font);
    default:
      return OnType1Font(font);
  }
}

bool CDocTraverser::OnType1Font(const CObjectPtr& font) {
  return WalkFontDescriptor(font, TCIDKeyed::No, TFontKind::Type1);
}

bool CDocTraverser::OnTrueTypeFont(const CObjectPtr& font) {
  return WalkFontDescriptor(font, TCIDKeyed::No, TFontKind::TrueType);
}

bool CDocTraverser::OnType3Font(const CObjectPtr& font) {
  return WalkFontDescriptor(font, TCIDKeyed::No, TFontKind::Type3);
}

// A composite font has one descendant, hence the index 0. A descendant of another Subtype is
// accepted unwalked.
bool CDocTraverser::OnType0Font(const CObjectPtr& font) {
  const CObjectPtr descendant = font["DescendantFonts"][0];
  if (descendant["Subtype"].EqualsName("CIDFontType0")) return OnCIDFontType0(descendant);
  return !descendant["Subtype"].EqualsName("CIDFontType2") || OnCIDFontType2(descendant);
}

bool CDocTraverser::OnCIDFontType0(const CObjectPtr& font) {
  return WalkFontDescriptor(font, TCIDKeyed::Yes, TFontKind::Composite);
}

bool CDocTraverser::OnCIDFontType2(const CObjectPtr& font) {
  return WalkFontDescriptor(font, TCIDKeyed::Yes, TFontKind::TrueType);
}

bool CDocTraverser::WalkFontDescriptor(const CObjectPtr& font, TCIDKeyed cidKeyed, TFontKind kind) {
  const CObjectPtr descriptor = font["FontDescriptor"];
  return !descriptor || OnFontDescriptor(descriptor, cidKeyed, kind);
}

bool CDocTraverser::OnFontDescriptor(const CObjectPtr& descriptor, TCIDKeyed /*cidKeyed*/, TFontKind /*kind*/) {
  for (const CEntryHook& entry : kFontFileEntries) {
    // The first key present decides, in the order of kFontFileEntries; a second font file would
    // not be walked.
    if (const CObjectPtr file = descriptor[entry.key]) return (this->*entry.hook)(file);
  }
  return true;
}

bool CDocTraverser::OnPattern(const CObjectPtr& pattern) {
  const int type = pattern["PatternType"].GetIntegerValue();
  // A tiling pattern is drawn by content of its own, which can bring errors but no refusal, as
  // WalkNestedContent returns nothing.
  if (type == kTilingPattern) WalkNestedContent(pattern, pattern["Resources"]);
  return type != kShadingPattern || WalkUntilRefused(*this, pattern, kShadingPatternEntries);
}

bool CDocTraverser::OnShading(const CObjectPtr& shading) { return WalkUntilRefused(*this, shading, kShadingEntries); }

bool CDocTraverser::OnXObject(const CObjectPtr& xObject) {
  const CObjectPtr subtype = xObject["Subtype"];
  if (subtype.EqualsName("Form")) return OnFormXObject(xObject);
  return !subtype.EqualsName("Image") || OnImage(xObject);
}

// The group comes first, and refusing it leaves the content unparsed. A form without Resources
// takes those in m_parserContext, which a widget annotation replaces for its time; without a
// current context there are none to take.
bool CDocTraverser::OnFormXObject(const CObjectPtr& form) {
  if (!Walk(*this, &CDocTraverser::OnGroup, form["Group"])) return false;
  const CObjectPtr resources = form["Resources"];
  WalkNestedContent(form, resources || !m_parserContext ? resources : m_parserContext->resources.GetObject());
  return true;
}

// The guard stops a form or pattern that contains itself and lasts until the parse ends.
// m_parserContext stays as it is, since the new context goes to Parse alone.
void CDocTraverser::WalkNestedContent(const CObjectPtr& owner, const CObjectPtr& resources) {
  const CNestingGuard nesting(m_contentNesting, owner);
  if (!nesting) return;
  const ZEB::CStreamPtr content = owner.GetDecodedStream();
  if (!ZEB::IsUsable(content)) return;
  CParserContext context(&m_document, resources);
  CreateContentTraverser(content, ReadRect(owner["BBox"]), 0)->Parse(&context);
}

// A soft mask is an image too and comes back here through OnMask, so images are recorded to end a
// cycle.
bool CDocTraverser::OnImage(const CObjectPtr& image) {
  const CStructureWalk::CLevel level(m_imageWalk);
  if (!level || !m_imageWalk.Visit(image)) return true;
  if (!WalkUntilRefused(*this, image, kImageEntries)) return false;

  const CObjectPtr alternates = image["Alternates"];
  if (!m_imageWalk.Visit(alternates)) return true;
  for (const CObjectPtr& alternate : alternates.Elements()) {
    if (m_imageWalk.Visit(alternate) && !OnAlternateImage(alternate)) return false;
  }
  return true;
}

bool CDocTraverser::OnAlternateImage(const CObjectPtr& alternate) {
  return Walk(*this, &CDocTraverser::OnImage, alternate["Image"]);
}

// Mask can also be an array of color key ranges, which has nothing to walk.
bool CDocTraverser::OnMask(const CObjectPtr& mask) { return !mask.IsStream() || OnImage(mask); }

}  // namespace PDF
