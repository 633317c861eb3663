// SPDX-License-Identifier: Apache-2.0
#include <map>
#include <set>
#include <sstream>

#include "base/unicode.h"
#include "support/command.h"
#include "support/files.h"
#include "xmp/fixture.h"
#include "xmp/rdf/xml_parser.h"
#include "xmp/xml/document.h"

namespace {

using Support::About;
using Support::Array;
using Support::Rdf;
using Support::TCodes;
using ZEB::WideToAnsi;

// Triples in N-Triples notation, by subject.
class CTriples {
 public:
  // Named resources and blank nodes are walked alike, so both can be found as subjects. Expand
  // relies on this when it looks up what a blank node contains.
  explicit CTriples(const RDF::CGraph& graph) {
    for (const auto* resources : {&graph.GetNamedResources(), &graph.GetBlankNodes()}) {
      for (const RDF::CResource& resource : *resources) {
        for (const RDF::CProperty& property : resource.GetProperties()) {
          m_triples.insert({Term(resource), {Term(*property.GetPredicate()), Term(property.GetObject())}});
        }
      }
    }
  }

  // What rapper reads.
  explicit CTriples(std::string_view rdfXml) {
    // Needs the rapper tool of the Raptor library. The base URI is the same as in Parse, so
    // relative references resolve alike on both sides. With scanForRDF, rapper also finds rdf:RDF
    // inside a packet.
    std::istringstream lines(Support::OutputOf("rapper -q -i rdfxml -o ntriples -f scanForRDF - s://h/doc", rdfXml));
    for (std::string subject, predicate, rest; lines >> subject >> predicate && std::getline(lines, rest);) {
      // An object may contain spaces, so the rest of the line is taken whole, less the leading
      // space and the closing " ." of N-Triples. For a rest of 9 characters such as ' "c"@de .',
      // substr(1, 6) leaves "c"@de.
      m_triples.insert({subject, {predicate, rest.substr(1, rest.size() - 3)}});
    }
  }

  // The triples of the named resources, with each blank node spelled out in place of its label.
  std::set<std::string> Normalized() const {
    std::set<std::string> result;
    for (const auto& [subject, property] : m_triples) {
      // Blank nodes are not listed as subjects but appear inside the object that leads to them. A
      // structure with three fields thus counts as one triple, and a blank node that no named
      // resource reaches is not counted.
      if (subject.starts_with('<')) result.insert(subject + property.first + Expand(property.second));
    }
    return result;
  }

 private:
  static std::string Term(const XML::CUri& uri) { return '<' + WideToAnsi(uri.GetText()) + '>'; }

  static std::string Term(const RDF::CNode& node) {
    if (const auto* resource = dynamic_cast<const RDF::CResource*>(&node)) {
      // The address serves as a label that is unique within the graph. It differs from run to run
      // and from rapper's labels, which is why comparisons go through Normalized.
      return resource->GetUri() ? Term(*resource->GetUri()) : "_:" + testing::PrintToString(resource);
    }
    // The text is not escaped, whereas N-Triples escapes quotes, backslashes and line breaks. Test
    // values that are compared with rapper's output should avoid these.
    const std::string text = '"' + WideToAnsi(static_cast<const RDF::CLiteral&>(node).GetText()) + '"';
    if (const auto* typed = dynamic_cast<const RDF::CTypedLiteral*>(&node))
      return text + "^^" + Term(typed->GetDatatype());
    const std::u16string_view language = static_cast<const RDF::CPlainLiteral&>(node).GetLanguage();
    return language.empty() ? text : text + '@' + WideToAnsi(language);
  }

  std::string Expand(const std::string& term) const {
    if (!term.starts_with("_:")) return term;
    std::multiset<std::string> properties;
    for (auto [i, end] = m_triples.equal_range(term); i != end; ++i) {
      properties.insert(i->second.first + Expand(i->second.second));
    }
    std::string text = "[";
    for (const std::string& property : properties) text += property + ';';
    return text + ']';
  }

  std::multimap<std::string, std::pair<std::string, std::string>> m_triples;
};

class RdfXml : public Support::CXmpTest {
 protected:
  std::unique_ptr<RDF::CGraph> Parse(std::string_view text, RDF::TParseFlags flags = {}) {
    // The document stays in the fixture after the call, and the next Parse destroys it, so a test
    // should be done with one graph before it parses the next. The text must be well-formed, since
    // its root element is used without a check.
    m_document.emplace(Support::StreamOf(text), XML::SParseOptions{m_uris->Get(u"s://h/doc")}, m_uris.Get(), &m_errors);
    return RDF::CXmlParser().Parse(*m_document->GetDocumentElement(), flags);
  }

  static std::string Generate(const RDF::CGraph& graph, RDF::TWriteFlags flags) {
    // The output document gets no error collector, so generating adds nothing to the codes that a
    // test takes.
    XML::CDocument document(nullptr, nullptr);
    const auto stream = ZEB::MakeObject<ZEB::CMemoryStream>();
    RDF::CXmlGenerator().Generate(graph, document, flags)->Save(stream);
    return Support::Text(stream->GetBytes());
  }

  std::optional<XML::CDocument> m_document;
};

// One property for each form a value can take. Among them, t:gaps numbers its members 1, 3, 2 and
// 7, out of order and with holes, t:struct binds the prefix t to a second namespace, and t:long
// has a field in a default namespace without prefix. A writer that renumbers members or mixes up
// prefixes would change the triples.
const std::string kValues =
    "<t:plain>a &amp; b</t:plain><t:german xml:lang='de'>c</t:german><q:empty/>"
    "<t:alt>" +
    Array("Alt", {"xml:lang='x-default'>d", "xml:lang='fr'>e"}) +
    "</t:alt>"
    "<t:gaps><rdf:Seq><rdf:_1>f</rdf:_1><rdf:_3>g</rdf:_3><rdf:_2>h</rdf:_2><rdf:_7>i</rdf:_7></rdf:Seq></t:gaps>"
    "<t:struct rdf:parseType='Resource'><q:f>j</q:f><t:f xmlns:t='urn:other#'>k</t:f><t:f>l</t:f></t:struct>"
    "<t:short q:f='m' q:g='n'/><t:long><rdf:Description q:f='o'><f "
    "xmlns='urn:default#'>p</f></rdf:Description></t:long>"
    "<t:qualified rdf:parseType='Resource'><rdf:value>" +
    Array("Bag", {"r"}) + "</rdf:value><q:note>s</q:note></t:qualified>";

TEST_F(RdfXml, ReadsAndWritesTheTriplesThatRapperSees) {
  const std::string source =
      Rdf(About(kValues + "<t:link rdf:resource='../other#x' q:title='t'/>") +
          "<t:Thing rdf:about='#thing' xml:lang='en' xml:base='s://g/b'>"
          "<t:count rdf:datatype='urn:int'>1</t:count><t:count xml:lang=''>2</t:count><t:count>3</t:count>"
          "<t:self rdf:resource='#thing'/></t:Thing>");
  // Without this flag the parser reports an rdf:about such as '#a', as the table in the last test
  // shows, and the check for no codes would not hold.
  const std::unique_ptr<RDF::CGraph> graph = Parse(source, RDF::TParseFlag::eAllowId);
  const std::set<std::string> triples = CTriples(*graph).Normalized();
  EXPECT_EQ(TakeCodes(), TCodes());
  // Nine properties come from kValues, t:link adds itself and the q:title of its target, and
  // t:Thing adds its type, three counts and t:self: 9 + 2 + 5 = 16. The three counts stay distinct
  // because one has a datatype, one has no language and one inherits "en".
  EXPECT_EQ(triples.size(), 16u);
  EXPECT_EQ(triples, CTriples(source).Normalized());

  // Each set of flags may change the layout but not the triples. The output is read back by rapper
  // rather than by the parser under test, so an error that reader and writer share cannot cancel
  // itself out.
  for (const uint32_t flags : {0x00, 0x01, 0x03, 0x0B, 0x1F, 0x2D, 0x4F, 0x85, 0xCD}) {
    const std::string written = Generate(*graph, RDF::TWriteFlags::FromBits(flags));
    EXPECT_EQ(CTriples(written).Normalized(), triples) << written;
  }
}

TEST_F(RdfXml, APacketKeepsItsTriples) {
  const std::string source = Support::Packet(Rdf(About(kValues)));
  // rapper reads both the source and the rewritten packet, so the comparison spans the whole way
  // from RDF through the XMP tree and back.
  EXPECT_EQ(CTriples(Support::Written(*ReadPacket(source).packet)).Normalized(), CTriples(source).Normalized());
}

TEST_F(RdfXml, WritesAttributesOnlyForSingleLiteralsOfOneLanguage) {
  const auto graph = Parse(Rdf(About("<t:a xml:lang='en'>1</t:a><t:b>2</t:b><t:c xml:lang='en'>3</t:c><t:c>4</t:c>")));
  // t:a becomes an attribute and its language that of the description. t:b has no language, so it
  // stays an element and must cancel the inherited one with xml:lang="". t:c has two values, which
  // XML cannot hold in attributes of one name; its value 3 stays an element and inherits "en"
  // without stating it.
  EXPECT_THAT(Generate(*graph, RDF::TWriteFlag::ePropertyAttributes),
              testing::HasSubstr("xml:lang=\"en\" t:a=\"1\">\n    <t:b xml:lang=\"\">2</t:b>\n    <t:c>3</t:c>"));

  // A nested description states the language of its attributes even where an ancestor has the same one, and takes
  // none from an ancestor when they have none.
  const auto nested =
      Parse(Rdf(About("<t:a xml:lang='en'>1</t:a><t:s><rdf:Description><t:x xml:lang='en'>2</t:x>"
                      "</rdf:Description></t:s><t:n><rdf:Description><t:y>3</t:y></rdf:Description>"
                      "</t:n>")));
  const std::string written = Generate(*nested, RDF::TWriteFlag::ePropertyAttributes);
  EXPECT_THAT(written, testing::HasSubstr("<Description xml:lang=\"en\" t:x=\"2\"/>")) << written;
  // The outer description has the language "en" from t:a, so t:y, which has none, needs the empty
  // xml:lang or it would be read back as English.
  EXPECT_THAT(written, testing::HasSubstr("<Description xml:lang=\"\" t:y=\"3\"/>")) << written;
}

TEST_F(RdfXml, ReportsAndSkipsWhatItDoesNotSupport) {
  const struct {
    std::string content;
    TCodes codes;
    // Counted after Normalized, so what hangs below a blank node adds nothing, while the
    // properties of a named target do: t:p with rdf:resource='urn:r' and a nested q:g counts 2. A
    // report does not always mean a loss: rdf:about='#a' is reported and still keeps its triple,
    // whereas rdf:about together with rdf:nodeID leaves none.
    size_t tripleCount;
  } cases[] = {
      {"<rdf:Description rdf:about='#a' t:p='v'/>", {RDF_W_FEATNALLOW}, 1},
      {"<rdf:Description rdf:ID='a' t:p='v'/>", {RDF_W_FEATNALLOW}, 1},
      {"<rdf:Description about='' t:p='v'/>", {RDF_I_UNQUAL}, 1},
      {"<rdf:Description rdf:about='' about='b' t:p='v'/>", {RDF_I_UNQUAL, RDF_W_MULTID}, 0},
      {"<rdf:Description rdf:about='' rdf:nodeID='a' t:p='v'/>", {RDF_W_FEATNALLOW}, 0},
      {"<rdf:Description rdf:about='' rdf:bagID='a' t:p='v'/>", {RDF_E_FEATREM}, 0},
      {"<rdf:Description rdf:about='' rdf:aboutEach='a' t:p='v'/>", {RDF_E_FEATREM}, 0},
      {"<rdf:li rdf:about='' t:p='v'/>", {RDF_E_KEYWORD}, 0},
      {"<rdf:Other rdf:about='' rdf:li='v' type='urn:x'/>", {RDF_I_RDFNS, RDF_E_ATTRLI}, 3},
      {About("<p>v</p><rdf:Description/><rdf:other/>"), {RDF_I_NONS, RDF_E_KEYWORD, RDF_I_RDFNS}, 1},
      {About("<t:p rdf:ID='a' rdf:bagID='b'>v</t:p>"), {RDF_E_FEATNIMPL, RDF_E_FEATREM}, 1},
      {About("<t:p rdf:nodeID='a'/><t:p rdf:parseType='Literal'/>"), {RDF_E_FEATNIMPL, RDF_E_FEATNIMPL}, 0},
      {About("<t:p parseType='Other'/><t:p rdf:datatype='#int'>1</t:p>"), {RDF_E_PARSETYPE, RDF_E_URI}, 0},
      {About("<t:" + std::string(200, 'n') + "/>"), {}, 1},
      // RDF/XML gives a property element one node element, or text, or attributes alone; the rest is left out.
      {About("<t:p><rdf:Alt/><rdf:Bag/></t:p>"), {RDF_W_FEATNALLOW}, 1},
      {About("<t:p>x<rdf:Description/></t:p>"), {RDF_W_FEATNALLOW}, 1},
      {About("<t:p q:f='v'><rdf:Description/></t:p>"), {RDF_W_FEATNALLOW}, 1},
      {About("<t:p rdf:type='urn:k'><rdf:Bag/></t:p><t:q rdf:datatype='urn:d'><rdf:Bag/></t:q>"),
       {RDF_W_FEATNALLOW, RDF_W_FEATNALLOW},
       2},
      {About("<t:p rdf:ID='a' xml:lang='en'><rdf:Description/></t:p>"), {RDF_E_FEATNIMPL}, 1},
      {About("<t:p rdf:parseType='Resource'><rdf:value>v</rdf:value><xml:lang>en</xml:lang></t:p>"),
       {RDF_W_FEATNALLOW},
       1},
      {About("<t:p rdf:resource='urn:r'>x</t:p>"), {RDF_W_FEATNALLOW}, 1},
      // Text may have rdf:ID and rdf:datatype beside it, and no other RDF attribute; the text is still read.
      {About("<t:p rdf:type='urn:k'>x</t:p><t:q rdf:about='urn:a'/>"), {RDF_W_FEATNALLOW, RDF_W_FEATNALLOW}, 2},
      {About("<t:p><rdf:Bag><rdf:li rdf:type='urn:k'>x</rdf:li></rdf:Bag></t:p>"), {RDF_W_FEATNALLOW}, 1},
      {About("<t:p rdf:datatype='urn:d'>x</t:p>"), {}, 1},
      {About("<t:p q:f='v'>x</t:p>"), {RDF_W_FEATNALLOW}, 1},
      {About("<t:p rdf:parseType='Resource'>x<q:f>v</q:f></t:p>"), {RDF_W_FEATNALLOW}, 1},
      {"<rdf:Description rdf:about=''><![CDATA[x]]><t:p>v</t:p></rdf:Description>", {RDF_W_FEATNALLOW}, 1},
      {"x" + About("<t:p>v</t:p>") + "<![CDATA[y]]>", {RDF_W_FEATNALLOW}, 1},
      // Nothing is lost by a processing instruction, but readers of XMP refuse it there.
      {"<?pi a?>" + About("<t:p>v</t:p>"), {RDF_W_FEATNALLOW}, 1},
      {About("<t:p>v<?pi a?></t:p><t:q rdf:parseType='Resource'><?pi b?><t:r>w</t:r></t:q>"),
       {RDF_W_FEATNALLOW, RDF_W_FEATNALLOW},
       2},
      // These lose nothing, but are not RDF/XML either.
      {About("<t:p rdf:parseType='Resource' q:f='v'><q:g>w</q:g></t:p>"), {RDF_W_FEATNALLOW}, 1},
      {About("<t:p rdf:parseType='Resource' rdf:about='urn:a'><q:g>w</q:g></t:p>"), {RDF_W_FEATNALLOW}, 1},
      {About("<t:p rdf:resource='urn:r'><q:g>w</q:g></t:p>"), {RDF_W_FEATNALLOW}, 2},
      {About("<t:p q:f='v' rdf:about='urn:a'/><t:q rdf:resource='urn:r' rdf:datatype='urn:d'/>"),
       {RDF_W_FEATNALLOW, RDF_W_FEATNALLOW, RDF_I_RDFNS},
       3},
      {About("<t:p q:f='v' rdf:type='urn:k'/>"), {}, 1},
      {About("<t:p>\n <rdf:Description q:f='v'/>\t\r\n</t:p><t:q rdf:resource='urn:r'> </t:q>"), {}, 2},
  };
  for (const auto& [content, codes, tripleCount] : cases) {
    // Parses with the default flags, so constructs that need eAllowId are reported. The codes are
    // taken in the next statement, after the parse, and none carry over to the following case.
    EXPECT_EQ(CTriples(*Parse(Rdf(content))).Normalized().size(), tripleCount) << content;
    EXPECT_EQ(TakeCodes(), codes) << content;
  }
}

}  // namespace
