// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/files/invoice.h"

#include <algorithm>
#include <optional>

#include "base/ascii.h"
#include "base/error_context.h"
#include "base/format.h"
#include "base/scan.h"
#include "base/trace.h"
#include "pdf/document/files/embedded_file.h"
#include "pdf/document/metadata/xmp_environment.h"
#include "pdf/document/trace_components.h"
#include "xmp/namespaces.h"
#include "xmp/xml/document.h"

namespace PDF {
namespace {

// Recognises electronic invoices in XML and supplies the texts with which a PDF has to describe
// them. DetectInvoiceKind parses the embedded file, picks the format by the namespace of the root
// element and turns the guideline ID into a set of bits, since one ID can stand for several kinds.
// SelectInvoiceKind narrows that set to a single bit. The getters look up this bit in kKinds,
// where each row joins a standard with a profile. They give empty results for 0 and for a
// combination of bits, so a detected set has to go through the selection first.
constexpr uint32_t kZugferd1Kinds =
    ePDFInvoiceZugferd1p0Basic | ePDFInvoiceZugferd1p0Comfort | ePDFInvoiceZugferd1p0Extended;
// SelectInvoiceKind prefers these to the other ZUGFeRD kinds when an ID fits both.
constexpr uint32_t kZugferd21Kinds = ePDFInvoiceZugferd2p1Minimum | ePDFInvoiceZugferd2p1BasicWL |
                                     ePDFInvoiceZugferd2p1Basic | ePDFInvoiceZugferd2p1EN16931 |
                                     ePDFInvoiceZugferd2p1Extended | ePDFInvoiceZugferd2p1XRechnung;
constexpr uint32_t kAllKinds = ePDFInvoiceZugferd | ePDFInvoiceFacturX;

// The XMP schema that describes the invoice in the metadata. The prefix doesn't identify it: both
// ZUGFeRD schemas use "zf" and differ in the namespace.
struct CSchema {
  std::u16string_view prefix;
  std::u16string_view ns;
  XMP::TSchemaSet set;
};

constexpr CSchema kZugferd1Schema = {u"zf", XMP::NS::kZugferd1, XMP::TSchemaSet::eZugferd1};
constexpr CSchema kZugferd2Schema = {u"zf", XMP::NS::kZugferd2, XMP::TSchemaSet::eZugferd2};
constexpr CSchema kFacturXSchema = {u"fx", XMP::NS::kFacturX, XMP::TSchemaSet::eFacturX};

// What depends on the standard alone. The profile is kept apart in CProfile, so that the rows of
// kKinds can combine the two freely.
struct CStandard {
  std::u16string_view fileName;
  std::u16string_view description;
  std::u16string_view version;
  CSchema schema;
};

// File names and versions are fixed strings of the standards and have to be kept to the letter.
// The first two names differ in case, and the version of the second is "2p0", not "2.0".
constexpr CStandard kZugferd1 = {u"ZUGFeRD-invoice.xml", u"ZUGFeRD 1.0 Rechnung", u"1.0", kZugferd1Schema};
constexpr CStandard kZugferd2 = {u"zugferd-invoice.xml", u"ZUGFeRD 2.0 Rechnung", u"2p0", kZugferd2Schema};
constexpr CStandard kFacturX = {u"factur-x.xml", u"Factur-X 1.0 Invoice", u"1.0", kFacturXSchema};
// Shares file name, version and schema with Factur-X and differs in the description.
constexpr CStandard kZugferd21 = {u"factur-x.xml", u"ZUGFeRD 2.1 Rechnung", u"1.0", kFacturXSchema};
// Its version stands in the guideline ID.
constexpr CStandard kXRechnung = {u"xrechnung.xml", u"XRechnung Rechnung", {}, kFacturXSchema};

// The conformance level goes with the XMP schema, and the relationship is a value for
// AFRelationship of the file specification.
struct CProfile {
  std::u16string_view conformanceLevel;
  std::string_view relationship;
};

// "Alternative" declares the XML to be another form of what the pages show. The two smallest
// profiles are marked "Data" instead.
constexpr CProfile kMinimum = {u"MINIMUM", "Data"};
constexpr CProfile kBasicWL = {u"BASIC WL", "Data"};
constexpr CProfile kBasic = {u"BASIC", "Alternative"};
constexpr CProfile kComfort = {u"COMFORT", "Alternative"};
constexpr CProfile kEN16931 = {u"EN 16931", "Alternative"};
constexpr CProfile kExtended = {u"EXTENDED", "Alternative"};

struct CKind {
  uint32_t bit;
  CStandard standard;
  CProfile profile;
};

// Each bit has one row, and FindKind compares for equality. A new kind needs a row here, an ID
// that leads to it in the guideline tables, and its bit in the masks above that should cover it.
constexpr CKind kKinds[] = {
    {ePDFInvoiceZugferd1p0Basic, kZugferd1, kBasic},
    {ePDFInvoiceZugferd1p0Comfort, kZugferd1, kComfort},
    {ePDFInvoiceZugferd1p0Extended, kZugferd1, kExtended},
    {ePDFInvoiceZugferd2p0Minimum, kZugferd2, kMinimum},
    {ePDFInvoiceZugferd2p0BasicWL, kZugferd2, kBasicWL},
    {ePDFInvoiceZugferd2p0Basic, kZugferd2, kBasic},
    {ePDFInvoiceZugferd2p0EN16931, kZugferd2, kEN16931},
    {ePDFInvoiceZugferd2p0Extended, kZugferd2, kExtended},
    {ePDFInvoiceFacturX1p0Minimum, kFacturX, kMinimum},
    {ePDFInvoiceFacturX1p0BasicWL, kFacturX, kBasicWL},
    {ePDFInvoiceFacturX1p0Basic, kFacturX, kBasic},
    {ePDFInvoiceFacturX1p0EN16931, kFacturX, kEN16931},
    {ePDFInvoiceFacturX1p0Extended, kFacturX, kExtended},
    {ePDFInvoiceZugferd2p1Minimum, kZugferd21, kMinimum},
    {ePDFInvoiceZugferd2p1BasicWL, kZugferd21, kBasicWL},
    {ePDFInvoiceZugferd2p1Basic, kZugferd21, kBasic},
    {ePDFInvoiceZugferd2p1EN16931, kZugferd21, kEN16931},
    {ePDFInvoiceZugferd2p1Extended, kZugferd21, kExtended},
    {ePDFInvoiceZugferd2p1XRechnung, kXRechnung, {u"XRECHNUNG", "Source"}},
};

// An ID with the bits of all kinds that use it.
struct CGuideline {
  std::u16string_view id;
  uint32_t kinds;
};

// These are just the last part of an ID, which ClassifyZugferd1 compares after cutting off the
// namespace. The IDs in kGuidelines are complete.
constexpr CGuideline kZugferd1Profiles[] = {
    {u"basic", ePDFInvoiceZugferd1p0Basic},
    {u"comfort", ePDFInvoiceZugferd1p0Comfort},
    {u"extended", ePDFInvoiceZugferd1p0Extended},
};

// Factur-X 1.0 and ZUGFeRD 2.1 use the same IDs, so an ID of this kind yields both bits and the
// choice is left to SelectInvoiceKind.
constexpr uint32_t kFacturXBasicKinds = ePDFInvoiceFacturX1p0Basic | ePDFInvoiceZugferd2p1Basic;
constexpr uint32_t kFacturXExtendedKinds = ePDFInvoiceFacturX1p0Extended | ePDFInvoiceZugferd2p1Extended;
// IDs are compared as a whole, so each accepted spelling has its own row, such as the three for
// the basic profile with "#" or ":" as separators. XRechnung is not listed because its ID contains
// a varying version; ReadXRechnungVersion recognises it by pattern.
constexpr CGuideline kGuidelines[] = {
    {u"urn:factur-x.eu:1p0:minimum", ePDFInvoiceFacturX1p0Minimum | ePDFInvoiceZugferd2p1Minimum},
    {u"urn:zugferd.de:2p0:minimum", ePDFInvoiceZugferd2p0Minimum},
    {u"urn:factur-x.eu:1p0:basicwl", ePDFInvoiceFacturX1p0BasicWL | ePDFInvoiceZugferd2p1BasicWL},
    {u"urn:zugferd.de:2p0:basicwl", ePDFInvoiceZugferd2p0BasicWL},
    {u"urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic", kFacturXBasicKinds},
    {u"urn:cen.eu:en16931:2017:compliant:factur-x.eu:1p0:basic", kFacturXBasicKinds},
    {u"urn:cen.eu:en16931:2017:compliant:urn:factur-x.eu:1p0:basic", kFacturXBasicKinds},
    {u"urn:cen.eu:en16931:2017#compliant#urn:zugferd.de:2p0:basic", ePDFInvoiceZugferd2p0Basic},
    {u"urn:cen.eu:en16931:2017",
     ePDFInvoiceZugferd2p0EN16931 | ePDFInvoiceFacturX1p0EN16931 | ePDFInvoiceZugferd2p1EN16931},
    {u"urn:cen.eu:en16931:2017#conformant#urn:factur-x.eu:1p0:extended", kFacturXExtendedKinds},
    {u"urn:cen.eu:en16931:2017:conformant:factur-x.eu:1p0:extended", kFacturXExtendedKinds},
    {u"urn:cen.eu:en16931:2017:conformant:urn:factur-x.eu:1p0:extended", kFacturXExtendedKinds},
    {u"urn:cen.eu:en16931:2017#conformant#urn:zugferd.de:2p0:extended", ePDFInvoiceZugferd2p0Extended},
};

// The namespace of the root element tells ZUGFeRD 1 from the later formats, which share the second
// one. DetectInvoiceKind branches on it.
constexpr std::u16string_view kZugferd1Namespace = u"urn:ferd:CrossIndustryDocument:invoice:1p0";
constexpr std::u16string_view kInvoiceNamespace = u"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
constexpr std::u16string_view kEntityNamespace =
    u"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100";
constexpr std::u16string_view kGuidelineElement = u"GuidelineSpecifiedDocumentContextParameter";

// All texts are empty for what is not a single kind.
CKind FindKind(uint32_t bit) {
  // A value of 0 or with several bits equals no row and gives a kind whose bit is 0. The texts are
  // views of literals, so the getters may return them although the CKind is a temporary copy.
  const auto found = std::ranges::find(kKinds, bit, &CKind::bit);
  return found == std::end(kKinds) ? CKind{} : *found;
}

std::optional<std::u16string> ReadXRechnungVersion(std::u16string_view guidelineId) {
  int32_t major = 0;
  int32_t minor = 0;
  constexpr std::u16string_view kPattern =
      u"urn:cen.eu:en16931:2017#compliant#urn:xoev-de:kosit:standard:xrechnung_%d.%d";
  // Both numbers must be read, otherwise the ID is not one of XRechnung. An ID ending in
  // "xrechnung_2.1" gives "2.1".
  if (ZEB::ScanW(guidelineId, kPattern, &major, &minor) != 2) return std::nullopt;
  return ZEB::FormatW(u"%d.%d", major, minor);
}

// A null namespace matches any.
XML::CElement* FindChild(const XML::CElement* parent, const XML::CUri* ns, std::u16string_view name) {
  // Passing on null lets calls be nested: if an outer element is missing, the innermost result is
  // null and one test at the end is enough.
  if (!parent) return nullptr;
  if (ns) return parent->GetFirstChildElement(ns, name);
  XML::CElement* child = parent->GetFirstChildElement();
  while (child && !child->NameEquals(name)) child = child->GetNextSiblingElement();
  return child;
}

// The ID is the namespace, a colon and the profile, which further fields may follow.
uint32_t ClassifyZugferd1(std::u16string_view text) {
  // "urn:ferd:CrossIndustryDocument:invoice:1p0:comfort" is cut to ":comfort" and then to
  // "comfort", which is found in the table. The untrimmed text is kept for the messages.
  std::u16string_view id = ZEB::Trim(text);
  const bool isKnown = id.starts_with(kZugferd1Namespace);
  if (isKnown) id.remove_prefix(kZugferd1Namespace.size());
  if (!isKnown || !id.starts_with(u':')) {
    ZEB::TraceError(isKnown && id.empty() ? kInvoiceComponent : "ZUGFeRD", "Unsuported ID \"%S\".", text);
    return 0;
  }
  id.remove_prefix(1);
  // Without a further colon, find gives npos and the rest is taken whole. "comfort:x" is looked up
  // as "comfort".
  const auto profile = std::ranges::find(kZugferd1Profiles, id.substr(0, id.find(u':')), &CGuideline::id);
  if (profile != std::end(kZugferd1Profiles)) return profile->kinds;
  ZEB::TraceError(kInvoiceComponent, "Unknown profile ID \"%S\".", text);
  // The namespace proves the version even if the profile is unknown, so all three kinds remain
  // possible. SelectInvoiceKind can't reduce them to one and gives 0 unless the caller narrows the
  // set first.
  return kZugferd1Kinds;
}

uint32_t ClassifyCrossIndustryInvoice(std::u16string_view id) {
  const auto guideline = std::ranges::find(kGuidelines, id, &CGuideline::id);
  if (guideline != std::end(kGuidelines)) return guideline->kinds;
  // Tried after the table, since the version makes a comparison with fixed IDs impossible. Any
  // version that fits the pattern is accepted.
  if (ReadXRechnungVersion(id)) return ePDFInvoiceZugferd2p1XRechnung;
  ZEB::TraceError(kInvoiceComponent, "Unknown profile ID \"%S\".", id);
  // The namespace of the root has already ruled out ZUGFeRD 1; all other kinds stay possible.
  return kAllKinds & ~kZugferd1Kinds;
}

// The context element must be in the namespace of the root, while the two below it are found by
// name in any namespace. A missing ID gives a result without kinds and without text.
CDetectedInvoice DetectZugferd1(const XML::CElement& root) {
  const XML::CElement* context = FindChild(&root, root.GetNamespace(), u"SpecifiedExchangedDocumentContext");
  const XML::CElement* id = FindChild(FindChild(context, nullptr, kGuidelineElement), nullptr, u"ID");
  if (!id) {
    ZEB::TraceError(kInvoiceComponent,
                    "ID not found at CrossIndustryDocument/SpecifiedExchangedDocumentContext/"
                    "GuidelineSpecifiedDocumentContextParameter/ID.");
    return {};
  }
  const std::u16string text = id->GetTextContent();
  return {ClassifyZugferd1(text), std::u16string(ZEB::Trim(text))};
}

// The parameter and its ID belong to a namespace other than that of the root. If entities is null,
// FindChild matches them by name alone.
CDetectedInvoice DetectCrossIndustryInvoice(const XML::CElement& root, const XML::CUri* entities) {
  if (!root.NameEquals(u"CrossIndustryInvoice")) {
    ZEB::TraceError(kInvoiceComponent, "Root element must be rsm:CrossIndustryInvoice");
    return {};
  }
  const XML::CElement* context = FindChild(&root, root.GetNamespace(), u"ExchangedDocumentContext");
  const XML::CElement* id = FindChild(FindChild(context, entities, kGuidelineElement), entities, u"ID");
  if (!id) {
    ZEB::TraceError(kInvoiceComponent,
                    "ID not found at rsm:CrossIndustryInvoice/rsm:ExchangedDocumentContext/"
                    "ram:GuidelineSpecifiedDocumentContextParameter/ram:ID.");
    return {};
  }
  // The ID is a token (xs:token), whose value leaves out the white space around it, as an indented file has it.
  const std::u16string text(ZEB::Trim(id->GetTextContent()));
  return {ClassifyCrossIndustryInvoice(text), text};
}

// The invoice is embedded byte for byte as given, so what the parser only warns about, such as a namespace that is
// no URI, changes nothing in the output and is no loss of the conversion. Only what keeps the XML from being read
// reaches the document, which then refuses the invoice.
class CInvoiceParseContext final : public ZEB::CBasicErrorContext {
 public:
  using CBasicErrorContext::CBasicErrorContext;

  void OnReportError(ZEB::CContextError& error) override {
    if (error.GetSeverity() == ZEB::TSeverity::Error) CBasicErrorContext::OnReportError(error);
  }
};

}  // namespace

CDetectedInvoice DetectInvoiceKind(const CEmbeddedFile& file, CXMPEnvironment& environment,
                                   ZEB::IErrorContext* context) {
  CInvoiceParseContext parseContext(context);
  std::optional<XML::CDocument> document;
  // The data may have been read before, so it is rewound for the parser. If that fails, no
  // document is created, and the function ends with the message about an unknown namespace.
  if (ZEB::IsUsable(file.GetData()) && file.GetData()->Reset())
    document.emplace(file.GetData(), XML::SParseOptions{}, &environment.GetUriPool(), &parseContext);
  const XML::CElement* root = document ? document->GetDocumentElement() : nullptr;
  const std::u16string_view ns = XML::TextOf(root ? root->GetNamespace() : nullptr);
  // The root is dereferenced only after its namespace has matched, which takes an existing root.
  if (ns == kZugferd1Namespace) return DetectZugferd1(*root);
  if (ns == kInvoiceNamespace) return DetectCrossIndustryInvoice(*root, document->GetNamespaceObject(kEntityNamespace));
  ZEB::TraceError(kInvoiceComponent, "Unknown namespace \"%S\".", ns);
  return {};
}

// Returns one bit, or 0 if the set is empty or still ambiguous. The ID "urn:cen.eu:en16931:2017"
// stands for ZUGFeRD 2.0, Factur-X 1.0 and ZUGFeRD 2.1, and the result is Factur-X.
uint32_t SelectInvoiceKind(uint32_t kinds) {
  if (kinds & ePDFInvoiceFacturX) kinds &= ~uint32_t{ePDFInvoiceZugferd};
  // This takes effect when no Factur-X bit is set, for instance if the caller has masked them out.
  // ZUGFeRD 2.0 and 2.1 together then become 2.1.
  if (kinds & kZugferd21Kinds) kinds &= ~(ePDFInvoiceZugferd & ~kZugferd21Kinds);
  return FindKind(kinds).bit;
}

std::u16string_view GetInvoiceFileName(uint32_t kind) { return FindKind(kind).standard.fileName; }
std::u16string_view GetInvoiceDescription(uint32_t kind) { return FindKind(kind).standard.description; }
std::u16string_view GetInvoiceConformanceLevel(uint32_t kind) { return FindKind(kind).profile.conformanceLevel; }
std::string_view GetInvoiceAFRelationship(uint32_t kind) { return FindKind(kind).profile.relationship; }
std::u16string_view GetInvoiceSchemaPrefix(uint32_t kind) { return FindKind(kind).standard.schema.prefix; }
std::u16string_view GetInvoiceSchemaNamespace(uint32_t kind) { return FindKind(kind).standard.schema.ns; }

const XMP::CSchemaDescriptionPool* GetInvoiceSchemaPool(uint32_t kind, CXMPEnvironment& environment) {
  const CKind found = FindKind(kind);
  // The bit has to be tested because the schema set of an empty kind is an enumerator with the
  // value 0 and can't be told from a real choice.
  return found.bit ? environment.GetBuiltinSchemaPool(found.standard.schema.set) : nullptr;
}

// For XRechnung the version is read from the ID that detection returned, and it is empty if the ID
// doesn't fit the pattern. For other kinds the ID is ignored and the version of the standard
// applies.
std::u16string GetInvoiceVersion(uint32_t kind, std::u16string_view guidelineId) {
  if (kind == ePDFInvoiceZugferd2p1XRechnung) return ReadXRechnungVersion(guidelineId).value_or(u"");
  return std::u16string(FindKind(kind).standard.version);
}

}  // namespace PDF
