// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <optional>
#include <string_view>

#include "base/error_handler.h"
#include "base/trace.h"
#include "base/walk_guards.h"
#include "streams/charset_reader.h"
#include "xmp/packet.h"
#include "xmp/rdf/xml_parser.h"
#include "xmp/scanner.h"
#include "xmp/xml/document.h"

namespace XMP {
namespace {

constexpr std::string_view kComponent = "XMP Packet";
constexpr std::string_view kHeader = "header";
constexpr std::string_view kTrailer = "trailer";

// A pseudo-attribute of an xpacket processing instruction.
struct SAttribute {
  size_t position;
  size_t spaceBefore;
  std::u16string_view name;
  std::u16string_view value;
};

// The attributes up to the first one that is malformed.
std::vector<SAttribute> SplitAttributes(std::u16string_view data) {
  std::vector<SAttribute> attributes;
  for (CScanner scanner(data);;) {
    const size_t spaceBefore = scanner.TakeWhile(ZEB::IsSpace).size();
    if (scanner.AtEnd()) break;
    const std::u16string_view name = scanner.TakeUntil(u" \t\n\v\f\r='\"");
    const std::u16string_view quote = scanner.Take(u'=') ? scanner.TakeOneOf(u"'\"") : u"";
    if (quote.empty()) {
      ZEB::TraceError(kComponent, "Incorrect XMP packet attribute");
      break;
    }
    const std::u16string_view value = scanner.TakeUntil(u"='\"");
    if (!scanner.Take(quote.front())) {
      ZEB::TraceError(kComponent, "XMP packet attributes must be enclosed with single or double quotes");
      break;
    }
    attributes.push_back({attributes.size(), spaceBefore, name, value});
  }
  return attributes;
}

// Reports what is wrong with the attributes of a header or a trailer; silent without a context.
class CFrameCheck {
 public:
  CFrameCheck(ZEB::IErrorContext* context, std::string_view frame) : m_context(context), m_frame(frame) {}

  void CheckSpacing(const SAttribute& attribute) {
    if (attribute.position > 0 && attribute.spaceBefore != 1) Report(XMP_W_PACKET_ATTRSPACE, {{"attr", m_frame}});
  }

  // Whether an attribute that has a fixed position stands there.
  bool CheckPlace(const SAttribute& attribute, size_t position) {
    if (!m_seen.Visit(attribute.name)) ReportDuplicate(attribute);
    if (attribute.position != position) Report(XMP_W_PACKET_ATTRORD, {{"packet", m_frame}, {"attr", attribute.name}});
    return attribute.position == position;
  }

  void CheckPresent(std::u16string_view name) {
    if (!m_seen.Contains(name)) Report(XMP_W_PACKET_ATTRMISS, {{"attr", name}, {"packet", m_frame}});
  }

  void ReportDuplicate(const SAttribute& attribute) {
    Report(XMP_I_PACKET_ATTRDUP, {{"attr", attribute.name}, {"packet", m_frame}});
  }

  void ReportContent(uint32_t code, const SAttribute& attribute) {
    Report(code, {{"packet", m_frame}, {"attr", attribute.name}, {"content", attribute.value}});
  }

  void ReportDeprecated(std::u16string_view name) { Report(XMP_I_PACKET_ATTR, {{"packet", m_frame}, {"attr", name}}); }

 private:
  void Report(uint32_t code, ZEB::TErrorProperties properties) {
    if (m_context) m_context->ReportError(code, properties);
  }

  ZEB::IErrorContext* m_context;
  std::string_view m_frame;
  ZEB::CVisitedSet<std::u16string_view> m_seen;
};

// Keeps with the packet what a lenient read leaves out of the RDF, which it reports to nobody. What XMP does not
// allow of the RDF that was read is reported in every read.
class CLossRecorder : public ZEB::CBasicErrorContext {
 public:
  explicit CLossRecorder(CPacket& packet) : m_packet(packet) {}
  void OnReportError(ZEB::CContextError& error) override { m_packet.AddReadLoss(error); }

 private:
  CPacket& m_packet;
};

bool IsUnicode(ZEB::SEncoding encoding) {
  using enum ZEB::SEncoding::Kind;
  return encoding.kind == Utf8 || encoding.kind == Utf16 || encoding.kind == Utf32;
}

// One read of a packet.
class CPacketReader {
 public:
  CPacketReader(const SReadOptions& options, XML::CUriPool* uris, ZEB::IErrorContext* context)
      : m_options(options),
        m_context(context),
        m_packet(ZEB::MakeObject<CPacket>(uris, context)),
        m_losses(*m_packet) {}

  SReadResult Read(const ZEB::CStreamPtr& stream) {
    ParseXml(stream);
    if (!m_document->IsValid()) {
      m_document->ReportError(PDF_W_XMPINVALID);
      return {nullptr, true};
    }
    XML::CElement* content = ReadFrame();
    if (!content) return {m_packet, false};
    XML::CElement* rdf = Unwrap(*content);
    // The search starts above the element that the wrapper gave, which may be one that stands before rdf:RDF.
    if (!m_options.strict && rdf && !IsRdfElement(*rdf)) rdf = FindEmbeddedRdf(*content).value_or(rdf);
    return {m_packet, !ReadContent(rdf)};
  }

 private:
  void ReportIfStrict(uint32_t code, ZEB::TErrorProperties properties = {}) {
    if (m_options.strict) m_document->ReportError(code, properties);
  }

  // A strict read has reported everything already.
  ZEB::IErrorContext* GetLossRecorder() { return m_options.strict ? nullptr : &m_losses; }

  std::optional<ZEB::CErrorSuppressor> SuppressUnlessStrict() const {
    if (m_options.strict) return std::nullopt;
    return std::optional<ZEB::CErrorSuppressor>(std::in_place, m_context);
  }

  void ParseXml(const ZEB::CStreamPtr& stream) {
    ZEB::SEncoding encoding = m_options.encoding;
    if (encoding.kind == ZEB::SEncoding::Kind::Unknown) encoding = ZEB::DetectEncoding(stream);
    if (encoding.kind == ZEB::SEncoding::Kind::Unknown) encoding = ZEB::kUtf8Encoding;
    if (m_options.strict && !IsUnicode(encoding)) {
      ZEB::ReportError(m_context, XMP_W_PACKET_ENC,
                       {{"enc", ZEB::GetEncodingName(encoding)}, {"exp", "UTF-8, UTF-16 or UTF-32"}});
    }

    const auto suppressor = SuppressUnlessStrict();
    const XML::SParseOptions options{.baseUri = m_options.baseUri,
                                     .ignoreDeclaredEncoding = encoding != ZEB::kUtf8Encoding};
    m_document.emplace(ZEB::ConvertText(stream, ZEB::kUtf8Encoding, encoding, {}, m_context), options,
                       &m_packet->GetMeta()->GetUriPool(), m_context);
  }

  // Reads header and trailer, and returns the element that they frame.
  XML::CElement* ReadFrame() {
    std::vector<XML::CNode*> instructions;
    size_t instructionsBeforeElement = 0;
    for (XML::CNode* node = m_document->GetFirstChild(); node; node = node->GetNextSibling()) {
      if (node->GetNodeType() == XML::TNodeType::eElement) instructionsBeforeElement = instructions.size();
      if (node->GetNodeType() == XML::TNodeType::eProcessingInstruction && node->NameEquals(kPacketTarget)) {
        instructions.push_back(node);
      }
    }

    if (instructions.size() == 2) {
      ReadHeader(*instructions.front());
      ReadTrailer(*instructions.back());
      return instructionsBeforeElement == 1 ? m_document->GetDocumentElement() : nullptr;
    }
    if (instructions.size() == 1) {
      ReadHeader(*instructions.front());
    } else {
      ReportIfStrict(XMP_W_PACKET_NOHEAD);
    }
    ReportIfStrict(XMP_W_PACKET_NOTRAIL);
    return m_document->GetDocumentElement();
  }

  void ReadHeader(XML::CNode& instruction) {
    const std::u16string data = instruction.GetNodeValue();
    CFrameCheck check(m_options.strict ? &instruction : nullptr, kHeader);
    for (const SAttribute& attribute : SplitAttributes(data)) {
      check.CheckSpacing(attribute);
      if (attribute.name == u"begin") {
        // An empty value is the older form; any other value than the byte order mark is wrong.
        if (check.CheckPlace(attribute, 0) && attribute.value != kPacketBegin) {
          check.ReportContent(attribute.value.empty() ? XMP_I_PACKET_ATTRCONT : XMP_W_PACKET_ATTRCONT, attribute);
        }
      } else if (attribute.name == u"id") {
        if (check.CheckPlace(attribute, 1) && attribute.value != kPacketId) {
          check.ReportContent(XMP_W_PACKET_ATTRCONT, attribute);
        }
      } else if (m_packet->FindHeaderAttribute(attribute.name)) {
        check.ReportDuplicate(attribute);
      } else {
        m_packet->SetHeaderAttribute(attribute.name, attribute.value);
      }
    }
    check.CheckPresent(u"id");
    check.CheckPresent(u"begin");
    for (const std::u16string_view name : {u"bytes", u"encoding"}) {
      if (m_packet->FindHeaderAttribute(name)) check.ReportDeprecated(name);
    }
  }

  void ReadTrailer(XML::CNode& instruction) {
    const std::u16string data = instruction.GetNodeValue();
    CFrameCheck check(m_options.strict ? &instruction : nullptr, kTrailer);
    for (const SAttribute& attribute : SplitAttributes(data)) {
      check.CheckSpacing(attribute);
      if (attribute.name == u"end") {
        check.CheckPlace(attribute, 0);
        if (attribute.value != u"w" && attribute.value != u"r") check.ReportContent(XMP_W_PACKET_ATTRCONT, attribute);
      } else if (m_packet->FindTrailerAttribute(attribute.name)) {
        check.ReportDuplicate(attribute);
      } else {
        m_packet->SetTrailerAttribute(attribute.name, attribute.value);
      }
    }
    check.CheckPresent(u"end");
  }

  // What x:xmpmeta holds, or the element itself when it is no wrapper.
  XML::CElement* Unwrap(XML::CElement& element) {
    if (XML::TextOf(element.GetNamespace()) != NS::kWrapper) return &element;
    if (element.NameEquals(u"xapmeta")) {
      ReportIfStrict(XMP_I_META_XAPMETA);
    } else if (!element.NameEquals(u"xmpmeta")) {
      return &element;
    }
    XML::CElement* content = element.GetFirstChildElement();
    if (content && content->GetNextSiblingElement()) {
      if (m_options.strict) {
        m_document->ReportError(XMP_E_META_ADDCONT);
      } else {
        m_losses.ReportError(XMP_E_META_ADDCONT);
      }
    }
    return content;
  }

  static bool IsRdfElement(const XML::CElement& element) {
    return element.NameEquals(u"RDF") && XML::TextOf(element.GetNamespace()) == NS::kRdf;
  }

  // XMP that another XML document embeds keeps its rdf:RDF somewhere below that document's own elements, and readers
  // that only want the metadata look for it there. The first one in document order counts.
  static std::optional<XML::CElement*> FindEmbeddedRdf(XML::CElement& element, int depth = 0) {
    const ZEB::CDepthGuard guard(depth, ZEB::kMaxWalkDepth);
    if (!guard) return std::nullopt;
    for (XML::CElement* child = element.GetFirstChildElement(); child; child = child->GetNextSiblingElement()) {
      if (IsRdfElement(*child)) return child;
      if (const auto found = FindEmbeddedRdf(*child, depth)) return found;
    }
    return std::nullopt;
  }

  bool CheckRdfElement(const XML::CElement* element) {
    if (element && element->NameEquals(u"RDF")) {
      const std::u16string_view ns = XML::TextOf(element->GetNamespace());
      if (ns == NS::kRdf) return true;
      if (element->PrefixEquals(u"rdf")) {
        ReportIfStrict(XMP_W_META_INVRDFNS, {{"ns", ns}});
        return true;
      }
    }
    m_document->ReportError(XMP_W_META_NORDFELEM);
    return false;
  }

  std::unique_ptr<RDF::CGraph> ParseRdf(XML::CElement& element) {
    const auto suppressor = SuppressUnlessStrict();
    return RDF::CXmlParser().Parse(element, {RDF::TParseFlag::eAllowId, RDF::TParseFlag::eAllowNodeId},
                                   element.GetNamespace(), GetLossRecorder());
  }

  // Of the attributes that XML reserves, XMP knows xml:lang alone, and only on a property element: readers of XMP
  // refuse a packet with another, such as xml:base, which would also move a description away from the document, and
  // take xml:lang on a description for a property. Nothing is lost when they go, since the language moves onto the
  // values. The containers of arrays are node elements that readers pass by with what they carry, and a description
  // inside a property that holds rdf:value stands for a value with qualifiers, xml:lang among them. RDF/XML alternates
  // node and property elements, but for the properties of rdf:parseType 'Resource'; the content of rdf:parseType
  // 'Literal' is no RDF.
  enum class TElementRole { eTopNode, eNode, eProperty };
  static constexpr std::u16string_view kContainers[] = {u"Bag", u"Seq", u"Alt"};
  static bool IsContainer(const XML::CElement& element, const XML::CUri* rdf) {
    return element.HasNamespace(rdf) &&
           std::ranges::any_of(kContainers, [&](std::u16string_view name) { return element.NameEquals(name); });
  }
  static bool HoldsValue(const XML::CElement& element, const XML::CUri* rdf) {
    for (const XML::CElement* part = element.GetFirstChildElement(); part; part = part->GetNextSiblingElement()) {
      if (part->HasNamespace(rdf) && part->NameEquals(u"value")) return true;
    }
    return false;
  }

  void CheckXmlAttributes(const XML::CElement& parent, TElementRole role, const XML::CUri* xml, int depth = 0) {
    const ZEB::CDepthGuard guard(depth, ZEB::kMaxWalkDepth);
    if (!guard) return;
    const XML::CUri* rdf = m_document->GetNamespaceObject(NS::kRdf);
    for (XML::CElement* child = parent.GetFirstChildElement(); child; child = child->GetNextSiblingElement()) {
      std::optional<std::u16string> parseType;
      const bool isContainer = role == TElementRole::eNode && IsContainer(*child, rdf);
      const bool takesLanguage =
          role == TElementRole::eProperty || (role == TElementRole::eNode && HoldsValue(*child, rdf));
      for (XML::CAttr* attribute = child->GetFirstAttribute(); attribute; attribute = attribute->GetNextAttribute()) {
        if (attribute->HasNamespace(rdf) && attribute->NameEquals(u"parseType"))
          parseType = attribute->GetTextContent();
        if (attribute->HasNamespace(xml) && !isContainer && !(takesLanguage && attribute->NameEquals(u"lang"))) {
          attribute->ReportError(RDF_W_FEATNALLOW, {{"feature", u"xml:" + attribute->GetNodeName()}});
        }
      }
      if (parseType == u"Literal") continue;
      const bool holdsProperties = role != TElementRole::eProperty || parseType == u"Resource";
      CheckXmlAttributes(*child, holdsProperties ? TElementRole::eProperty : TElementRole::eNode, xml, depth);
    }
  }

  // Whether the element is RDF of the kind that XMP allows.
  bool ReadContent(XML::CElement* element) {
    if (!CheckRdfElement(element)) return false;
    if (m_options.strict)
      CheckXmlAttributes(*element, TElementRole::eTopNode, m_document->GetNamespaceObject(NS::kXml));
    const auto findings = m_options.strict ? CRdfParser::TFindings::eAll : CRdfParser::TFindings::eEssential;
    CRdfParser parser;
    m_packet->SetMeta(parser.Parse(*ParseRdf(*element), m_options.level, m_packet.Get(), findings));
    return !parser.HasConformanceError();
  }

  const SReadOptions& m_options;
  ZEB::IErrorContext* m_context;
  ZEB::CObjectPtr<CPacket> m_packet;
  std::optional<XML::CDocument> m_document;
  CLossRecorder m_losses;
};

}  // namespace

SReadResult CPacket::Read(const ZEB::CStreamPtr& stream, const SReadOptions& options, XML::CUriPool* uris,
                          ZEB::IErrorContext* context) {
  return CPacketReader(options, uris, context).Read(stream);
}

}  // namespace XMP
