// SPDX-License-Identifier: Apache-2.0
#include "xmp/fixture.h"

#include "base/unicode.h"
#include "support/files.h"

namespace Support {
namespace {

using ZEB::WideToAnsi;

// Rdf declares each of these on the rdf:RDF element, so tests can use the prefixes without an
// xmlns of their own. A prefix that is absent here, such as u:, has to be declared by the element
// that uses it.
constexpr std::pair<std::string_view, std::u16string_view> kPrefixes[] = {
    {"rdf", XMP::NS::kRdf},
    {"dc", XMP::NS::kDublinCore},
    {"xmp", XMP::NS::kBasic},
    {"xmpMM", XMP::NS::kMediaManagement},
    {"xmpRights", XMP::NS::kRights},
    {"xmpTPg", XMP::NS::kPagedText},
    {"stDim", XMP::NS::kDimensions},
    {"pdf", XMP::NS::kPdf},
    {"crs", XMP::NS::kCameraRaw},
    {"exif", XMP::NS::kExif},
    {"tiff", XMP::NS::kTiff},
    {"pdfaid", XMP::NS::kPdfaId},
    {"pdfaExtension", XMP::NS::kPdfaExtension},
    {"pdfaSchema", XMP::NS::kPdfaSchema},
    {"pdfaProperty", XMP::NS::kPdfaProperty},
    {"pdfaType", XMP::NS::kPdfaType},
    {"pdfaField", XMP::NS::kPdfaField},
    {"custom", XMP::NS::kSchemaCustom},
    {"t", u"http://test.example/t/"},
    {"q", u"http://test.example/q#"},
};

// Calls Describe for each value, and Describe calls back for fields and qualifiers, so nested
// values end up on one line. Prefixes come from the tree that owns the node, not from kPrefixes,
// which lets a test see a renamed one such as rdf_0. The node must not be null here, as it is
// asked for its tree first.
std::string DescribeAll(std::span<const XMP::SProperty> properties) {
  std::string text;
  for (const auto& [ns, name, node] : properties) {
    if (!text.empty()) text += ',';
    text += WideToAnsi(node->GetMeta().GetPrefix(ns)) + ':' + WideToAnsi(name) + '=' + Describe(node.Get());
  }
  return text;
}

}  // namespace

ZEB::CStreamPtr StreamOf(std::string_view data) { return ZEB::MakeObject<ZEB::CMemoryStream>(data); }

std::string Repeated(std::string_view text, int count) {
  std::string result;
  while (count-- > 0) result += text;
  return result;
}

std::string Rdf(std::string_view descriptions) {
  std::string text = "<rdf:RDF";
  for (const auto& [prefix, ns] : kPrefixes) text += " xmlns:" + std::string(prefix) + "='" + WideToAnsi(ns) + "'";
  return text.append(">").append(descriptions).append("</rdf:RDF>");
}

std::string About(std::string_view properties) {
  return std::string("<rdf:Description rdf:about=''>").append(properties).append("</rdf:Description>");
}

std::string Packet(std::string_view rdf) {
  return std::string(kHeader) + "<x:xmpmeta xmlns:x='adobe:ns:meta/'>" + std::string(rdf) + "</x:xmpmeta>" +
         std::string(kTrailer);
}

std::string Array(std::string_view kind, std::initializer_list<std::string_view> items) {
  std::string text = "<rdf:" + std::string(kind) + ">";
  for (const std::string_view item : items) {
    // A '>' anywhere in the item means that it begins inside the start tag: "xml:lang='fr'>e"
    // gives an rdf:li with that attribute and the text e, while "v" gives a bare rdf:li around v.
    // Plain text must therefore not contain '>'.
    text.append(item.find('>') == std::string_view::npos ? "<rdf:li>" : "<rdf:li ").append(item).append("</rdf:li>");
  }
  return text.append("</rdf:").append(kind).append(">");
}

std::string Describe(const XMP::CNode* node) {
  if (!node) return "-";
  std::string text;
  if (const auto* literal = dynamic_cast<const XMP::CLiteral*>(node)) {
    text = WideToAnsi(literal->GetValue());
    if (!literal->GetLanguage().empty()) text += '@' + WideToAnsi(literal->GetLanguage());
  } else if (const auto* array = dynamic_cast<const XMP::CArray*>(node)) {
    text = WideToAnsi(XMP::NameOf(array->GetKind())) + '[';
    // A gap in an array is a null element, which Describe turns into "-".
    for (size_t i = 0; i < array->GetSize(); ++i) text += (i ? "," : "") + Describe(array->GetAt(i));
    text += ']';
  } else {
    // What is neither literal nor array is taken for a structure without a check, so a further
    // kind of node needs a branch of its own above.
    text = '{' + DescribeAll(static_cast<const XMP::CStructure*>(node)->GetProperties()) + '}';
  }
  return node->GetQualifiers().empty() ? text : text + '(' + DescribeAll(node->GetQualifiers()) + ')';
}

std::string Written(const XMP::CPacket& packet) {
  const auto stream = ZEB::MakeObject<ZEB::CMemoryStream>();
  // ASSERT_TRUE needs a function that returns void, so a failed write is only recorded and the
  // bytes written so far are still returned.
  EXPECT_TRUE(packet.Write(stream));
  return Text(stream->GetBytes());
}

XMP::SReadResult CXmpTest::ReadPacket(std::string_view data, const XMP::SReadOptions& options) {
  return XMP::CPacket::Read(StreamOf(data), options, m_uris.Get(), &m_errors);
}

XMP::CMeta& CXmpTest::Read(std::string_view properties) {
  // The packet is stored before the reference is handed out, which keeps the tree alive. The
  // vector holds pointers, so its growth on a later Read does not move earlier trees. The failed
  // flag is dropped: a tree that was read with errors is returned too.
  m_packets.push_back(ReadPacket(Packet(Rdf(About(properties)))).packet);
  if (!m_packets.back()) throw std::runtime_error("not XML: " + std::string(properties));
  return *m_packets.back()->GetMeta();
}

TCodes CXmpTest::TakeCodes() {
  // Both Take methods empty the same collector, so a test gets either the codes or the messages of
  // a read, not both.
  TCodes codes = m_errors.Codes();
  m_errors.Clear();
  return codes;
}

std::vector<std::string> CXmpTest::TakeMessages() {
  std::vector<std::string> messages;
  for (const auto& error : m_errors.Errors()) messages.push_back(WideToAnsi(error->GetMessage()));
  m_errors.Clear();
  return messages;
}

}  // namespace Support
