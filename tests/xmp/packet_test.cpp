// SPDX-License-Identifier: Apache-2.0
#include "base/library.h"
#include "base/unicode.h"
#include "streams/file_stream.h"
#include "xmp/fixture.h"

namespace {

using Support::About;
using Support::Array;
using Support::Describe;
using Support::Packet;
using Support::Rdf;
using Support::TCodes;

using XmpPacket = Support::CXmpTest;

TEST_F(XmpPacket, IsWrittenInOneForm) {
  // The input departs from the written form on purpose: its header has another id and an extra
  // attribute, the trailer says 'r', t:a is an attribute, and dc:title stands between the two t:
  // properties.
  const auto packet =
      ReadPacket("<?xpacket begin='' id='x' bytes='1'?>" +
                 Rdf("<rdf:Description rdf:about='urn:doc' t:a='é'><dc:title>" +
                     Array("Alt", {"xml:lang='x-default'>T"}) + "</dc:title><t:b q:f='1'/></rdf:Description>") +
                 "<?xpacket end='r'?>")
          .packet;
  EXPECT_EQ(packet->FindHeaderAttribute(u"bytes"), u"1");
  const std::string written = Support::Written(*packet);
  // The writer groups properties by schema, so t:b moves up beside t:a, and each group gets a
  // description that repeats rdf:about and declares just the namespaces it uses. The bytes
  // attribute can be looked up in the packet but is not written, and the header and trailer are
  // the standard ones. The library version is inserted at run time, so a new version does not
  // break the comparison.
  EXPECT_EQ(written, std::string(Support::kHeader) + R"(
<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="Velmora(TM) XMP Library )" +
                         std::string(ZEB::CLibrary::GetVersion()) +
                         R"xml( (http://www.norvane.example)">
  <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
    <rdf:Description xmlns:t="http://test.example/t/" xmlns:q="http://test.example/q#" rdf:about="urn:doc">
      <t:a>é</t:a>
      <t:b rdf:parseType="Resource">
        <q:f>1</q:f>
      </t:b>
    </rdf:Description>
    <rdf:Description xmlns:dc="http://purl.org/dc/elements/1.1/" rdf:about="urn:doc">
      <dc:title>
        <rdf:Alt>
          <rdf:li xml:lang="x-default">T</rdf:li>
        </rdf:Alt>
      </dc:title>
    </rdf:Description>
  </rdf:RDF>
</x:xmpmeta>
<?xpacket end='w'?>
)xml");
  // Drops the findings of the first read, whose header is not the standard one, so that the check
  // below sees those of the second read alone. That read is strict by default, so the writer's
  // output has to satisfy the strict rules.
  TakeCodes();
  EXPECT_FALSE(ReadPacket(written).failed);
  EXPECT_EQ(TakeCodes(), TCodes());
}

TEST_F(XmpPacket, WithoutATreeWritesNothing) {
  XMP::CPacket packet(m_uris.Get(), &m_errors);
  // A new packet comes with a tree, so the tree has to be taken away explicitly.
  packet.SetMeta(nullptr);
  const auto stream = ZEB::MakeObject<ZEB::CMemoryStream>();
  EXPECT_FALSE(packet.Write(stream));
  // Not even the header may reach the stream: Write has to notice that there is no tree before it
  // puts out the first byte.
  EXPECT_TRUE(stream->GetBytes().empty());
}

// A packet that its stream could not take is not reported as written.
TEST_F(XmpPacket, FailsWithItsStream) {
  const auto packet = ReadPacket(Packet(Rdf(About("<dc:format>application/pdf</dc:format>"))));
  ASSERT_TRUE(packet.packet);
  // On Linux, writing to /dev/full fails as if the disk had no space left, so this needs no full
  // disk. The second Write then shows that a failed one leaves the packet usable.
  EXPECT_FALSE(packet.packet->Write(ZEB::MakeObject<ZEB::CFileStream>("/dev/full", ZEB::OpenMode::Append)));
  EXPECT_TRUE(packet.packet->Write(ZEB::MakeObject<ZEB::CMemoryStream>()));
}

TEST_F(XmpPacket, APrefixNeverHidesAnother) {
  XMP::CPacket packet(m_uris.Get(), &m_errors);
  XMP::CMeta& meta = *packet.GetMeta();
  // Asks for the prefix that the writer itself needs for rdf:RDF and rdf:Seq. The value is an
  // array, so elements of both namespaces stand inside each other and a shared prefix would change
  // their meaning. The writer has to rename one, and the re-read tree shows rdf_0 for urn:x#.
  meta.SetPrefix(meta.GetNamespace(u"urn:x#"), u"rdf");
  meta.SetSeqProperty(meta.GetNamespace(u"urn:x#"), u"a", u"v");
  meta.SetSimpleProperty(meta.GetNamespace(XMP::NS::kXml), u"b", u"w");
  const std::string written = Support::Written(packet);
  EXPECT_NE(written.find("<xml:b>w</xml:b>"), std::string::npos) << written;
  // XML reserves its namespace, and readers of XMP refuse such an element: reading leaves it out.
  EXPECT_EQ(Describe(ReadPacket(written).packet->GetMeta()), "{rdf_0:a=seq[v]}");
}

TEST_F(XmpPacket, IsReadInEveryUnicodeEncoding) {
  // Both non-ASCII characters lie in the Basic Multilingual Plane, so each UTF-16 unit is a whole
  // code point and can be widened to four bytes below without handling surrogates.
  const std::u16string text =
      ZEB::AnsiToWide("<?xml version='1.0' encoding='UTF-16'?>" + Packet(Rdf(About("<t:a>é€</t:a>"))));
  for (const size_t unitSize : {2, 4}) {
    for (const bool isBigEndian : {false, true}) {
      // The text goes in once without and once with a byte order mark. Without it, the reader has
      // to find the unit size and byte order from the first bytes of the data.
      for (const std::u16string& marked : {text, u'\uFEFF' + text}) {
        std::string data;
        for (const char32_t unit : marked) {
          // Emits the bytes of one unit in the chosen order. For the euro sign, U+20AC, four
          // big-endian bytes use the shifts 24, 16, 8 and 0 and give 00 00 20 AC; two
          // little-endian bytes use 0 and 8 and give AC 20.
          for (size_t i = 0; i < unitSize; ++i)
            data += static_cast<char>(unit >> 8 * (isBigEndian ? unitSize - 1 - i : i));
        }
        const auto packet = ReadPacket(data).packet;
        ASSERT_TRUE(packet);
        EXPECT_EQ(Describe(packet->GetMeta()), "{t:a=é€}");
      }
    }
  }
  // Covers all eight reads at once, as nothing has emptied the collector since the test began. The
  // XML declaration says UTF-16 even where the units have four bytes, and that must not be
  // reported.
  EXPECT_EQ(TakeCodes(), TCodes());
  // Here the caller names the encoding in the options, which a strict read answers with a warning.
  ReadPacket(Packet(Rdf("")), {.encoding = ZEB::kSystemEncoding, .strict = true});
  EXPECT_EQ(TakeCodes(), TCodes{XMP_W_PACKET_ENC});
}

TEST_F(XmpPacket, ChecksItsFrameOnlyWhenStrict) {
  const std::string begin = "begin='\uFEFF'";
  const std::string id = "id='W5M0MpCehiHzreSzNTczkc9d'";
  const std::string rdf = Rdf(About("<t:a>" + Array("Bag", {"v"}) + "</t:a>"));
  // Puts rdf:RDF straight between header and trailer, without x:xmpmeta. The first case expects no
  // codes from this, so even a strict read does not ask for that element.
  const auto framed = [&](const std::string& header, const std::string& trailer = "end=\"r\"") {
    return "<?xpacket " + header + "?>" + rdf + "<?xpacket " + trailer + "?>";
  };
  const std::string header(Support::kHeader), trailer(Support::kTrailer);
  // The codes must match in number and order. One tab between the attributes is accepted, but two
  // spaces are reported. An empty begin is merely an information, while a wrong one is a warning.
  // With begin and id swapped, the order is reported twice. A space before the equals sign makes
  // the trailer's end attribute count as absent.
  const std::pair<std::string, TCodes> cases[] = {
      {framed(begin + '\t' + id), {}},
      {framed("begin='' " + id), {XMP_I_PACKET_ATTRCONT}},
      {framed("begin='x' id='y'"), {XMP_W_PACKET_ATTRCONT, XMP_W_PACKET_ATTRCONT}},
      {framed(id + ' ' + begin), {XMP_W_PACKET_ATTRORD, XMP_W_PACKET_ATTRORD}},
      {framed(begin + "  " + id), {XMP_W_PACKET_ATTRSPACE}},
      {framed(begin + ' ' + id + ' ' + id), {XMP_I_PACKET_ATTRDUP, XMP_W_PACKET_ATTRORD}},
      {framed(begin + ' ' + id + " encoding='a' encoding='b'"), {XMP_I_PACKET_ATTRDUP, XMP_I_PACKET_ATTR}},
      {framed("begin='\" " + id), {XMP_W_PACKET_ATTRMISS, XMP_W_PACKET_ATTRMISS}},
      {framed(begin + ' ' + id, "a='b' end='x'"), {XMP_W_PACKET_ATTRORD, XMP_W_PACKET_ATTRCONT}},
      {framed(begin + ' ' + id, "end ='w'"), {XMP_W_PACKET_ATTRMISS}},
      {header + rdf, {XMP_W_PACKET_NOTRAIL}},
      {rdf, {XMP_W_PACKET_NOHEAD, XMP_W_PACKET_NOTRAIL}},
      {header + "<xapmeta xmlns='adobe:ns:meta/'>" + rdf + "<more/></xapmeta>" + trailer,
       {XMP_I_META_XAPMETA, XMP_E_META_ADDCONT}},
      {Packet("<rdf:RDF xmlns:rdf='urn:wrong#' xmlns:t='urn:t#'>" + About("<t:a>" + Array("Bag", {"v"}) + "</t:a>") +
              "</rdf:RDF>"),
       {XMP_W_META_INVRDFNS}},
      {Packet(Rdf(About("<t:a>" + Array("Bag", {"v"}) + "</t:a><u:b/>"))), {XML_W_GENERAL, RDF_I_NONS}},
  };
  for (const auto& [data, codes] : cases) {
    // Both reads must give the same tree and succeed, so flaws in the frame are a matter of
    // reporting alone. Only the strict read may name them.
    for (const bool strict : {true, false}) {
      const auto [packet, failed] = ReadPacket(data, {.strict = strict});
      EXPECT_FALSE(failed);
      EXPECT_EQ(Describe(packet->GetMeta()), "{t:a=bag[v]}");
      EXPECT_EQ(TakeCodes(), strict ? codes : TCodes()) << data;
    }
  }
}

TEST_F(XmpPacket, FailsWithoutXmlOrRdf) {
  // The braces pass default options, which read leniently. That is not the same as leaving the
  // argument out, since the fixture's default argument is strict.
  const XMP::SReadResult garbage = ReadPacket("not XML", {});
  // The two failures differ: text that is no XML yields no packet at all, while XML without RDF
  // yields a packet with an empty tree. Callers must test the packet before they use it.
  EXPECT_TRUE(garbage.failed && !garbage.packet);
  const XMP::SReadResult other = ReadPacket("<html/>", {});
  EXPECT_TRUE(other.failed && other.packet->GetMeta()->IsEmpty());
  // One code from each read, in order. Both are reported although the reads are lenient.
  EXPECT_EQ(TakeCodes(), (TCodes{PDF_W_XMPINVALID, XMP_W_META_NORDFELEM}));
}

// Readers that only want the metadata find rdf:RDF where another XML document holds it; the validator still
// wants it at the top or in x:xmpmeta.
TEST_F(XmpPacket, FindsRdfBelowOtherElementsUnlessStrict) {
  const std::string rdf = Rdf(About("<t:a>" + Array("Bag", {"v"}) + "</t:a>"));
  const std::string cases[] = {
      Packet("<doc><head/><body>" + rdf + "</body></doc>"),
      Packet("<x:xmpmeta xmlns:x='adobe:ns:meta/'><wrap>" + rdf + "</wrap></x:xmpmeta>"),
      "<meta><x:xmpmeta xmlns:x='adobe:ns:meta/'>" + rdf + "</x:xmpmeta></meta>",
  };
  for (const std::string& data : cases) {
    SCOPED_TRACE(data);
    const auto [packet, failed] = ReadPacket(data, {.strict = false});
    EXPECT_FALSE(failed);
    EXPECT_EQ(Describe(packet->GetMeta()), "{t:a=bag[v]}");
    EXPECT_EQ(TakeCodes(), TCodes());
    const auto strict = ReadPacket(data, {.strict = true});
    EXPECT_TRUE(strict.failed && strict.packet->GetMeta()->IsEmpty());
    // Other codes may come along, depending on the wrapping elements, so the check asks just for
    // the presence of this one.
    EXPECT_TRUE(std::ranges::count(TakeCodes(), XMP_W_META_NORDFELEM));
  }
  // Another element before rdf:RDF in x:xmpmeta is told lost, and the metadata is kept.
  const auto after = ReadPacket(Packet("<head/>" + rdf), {.strict = false});
  EXPECT_FALSE(after.failed);
  EXPECT_EQ(Describe(after.packet->GetMeta()), "{t:a=bag[v]}");
  EXPECT_EQ(TakeCodes(), TCodes());
  // The lenient read above stayed silent about the element it skipped. The packet remembers it,
  // and this call reports it afterwards.
  after.packet->ReportReadLosses();
  EXPECT_EQ(TakeCodes(), TCodes{XMP_E_META_ADDCONT});
  // Nor does an element of another namespace that only has the name stand for it.
  const auto other = ReadPacket(Packet("<doc><o:RDF xmlns:o='urn:o#'/></doc>"), {.strict = false});
  EXPECT_TRUE(other.failed);
  EXPECT_EQ(TakeCodes(), TCodes{XMP_W_META_NORDFELEM});
}

TEST_F(XmpPacket, AppliesTheRestrictionsOfXmp) {
  // Some outcomes worth knowing: a repeated property with an equal value is only a warning, but
  // with 1 and then 2 the last value wins and the read fails. rdf:_3 alone gives seq[-,-,c], and
  // rdf:_0 is dropped without a report. Member numbers such as 4000000000 are refused rather than
  // allocated. An empty rdf:resource refers to the document itself, so t:b receives a copy of t:a
  // and the loop is cut there. Sixty nested rdf:value elements collapse to their innermost value.
  const struct {
    std::string descriptions;
    std::string tree;
    TCodes codes;
    // Marks findings that are more than a matter of strictness: the strict read fails, and the
    // lenient read further down must report the same codes. Where it is false, the lenient read
    // must report nothing.
    bool failed = false;
  } cases[] = {
      {About("<t:a/>") + About("<t:b rdf:resource='s://h/x'/>"), "{t:a=,t:b=s://h/x}", {}},
      {"<rdf:Description rdf:about='a' t:a=''/><rdf:Description rdf:about='b' t:b=''/>",
       "{t:a=,t:b=}",
       {XMP_W_META_MULTRES},
       true},
      {"<rdf:Description t:a=''/>", "{t:a=}", {XMP_W_META_ANONRES}},
      {"<t:Doc rdf:about='' t:a=''/>", "{t:a=}", {XMP_W_META_MAINTYPED}},
      {About("<u:a xmlns:u='urn:u'/>"), "{u:a=}", {XMP_I_META_INVNSURI}},
      {About("<t:a><rdf:Statement t:f='v'/></t:a>"), "{t:a={t:f=v}}", {XMP_W_META_INVTYPE}, true},
      {About("<t:a rdf:datatype='urn:i'>1</t:a>"), "{t:a=1}", {XMP_W_META_DATATYPE}, true},
      {About("<t:a>1</t:a><t:a>1</t:a>"), "{t:a=1}", {XMP_W_META_MULTPROP}},
      {About("<t:a>1</t:a><t:a>2</t:a>"), "{t:a=2}", {XMP_W_META_MULTPROP}, true},
      {About("<t:a><rdf:Seq rdf:_3='c' rdf:_0='z'/></t:a>"), "{t:a=seq[-,-,c]}", {}},
      {About("<t:a><rdf:Bag dc:type='x'/></t:a>"), "{t:a=bag[]}", {XMP_E_META_INVARRELEM}, true},
      {About("<t:a><rdf:Bag rdf:_4000000000='x' rdf:_99999999999999999999999='y'/></t:a>"),
       "{t:a=bag[]}",
       {XMP_E_META_INVARRELEM, XMP_E_META_INVARRELEM},
       true},
      {About("<t:a>1</t:a><t:b rdf:resource=''/>"), "{t:a=1,t:b={t:a=1}}", {XMP_E_META_LOOP}, true},
      {About("<t:a>" + Array("Seq", {"1"}) + Array("Seq", {"2"}) + "</t:a>"), "{t:a=seq[1]}", {RDF_W_FEATNALLOW}},
      {About("<t:a rdf:parseType='Resource' q:f='v'><q:g>w</q:g></t:a>"), "{t:a={q:f=v,q:g=w}}", {RDF_W_FEATNALLOW}},
      {"<?pi a?>" + About("<t:a>1</t:a>"), "{t:a=1}", {RDF_W_FEATNALLOW}},
      // XMP knows xml:lang alone of the attributes of XML, and only on property elements; the values stay.
      {"<rdf:Description rdf:about='' xml:base='s://h/' t:a='1'/>", "{t:a=1}", {RDF_W_FEATNALLOW}},
      {"<rdf:Description rdf:about='' xml:lang='en' t:a='1'/>", "{t:a=1@en}", {RDF_W_FEATNALLOW}},
      {About("<t:a><rdf:Description xml:lang='en'><t:b>1</t:b></rdf:Description></t:a><t:c><rdf:Bag><rdf:li "
             "xml:lang='en'>2</rdf:li></rdf:Bag></t:c>"),
       "{t:a={t:b=1@en},t:c=bag[2@en]}",
       {RDF_W_FEATNALLOW}},
      // Readers pass by what the container of an array carries, and take xml:lang for a qualifier on a description
      // that stands for a value.
      {About("<t:c><rdf:Seq xml:lang='en' xml:space='preserve'><rdf:li><rdf:Description xml:lang='fr'>"
             "<rdf:value>2</rdf:value></rdf:Description></rdf:li></rdf:Seq></t:c>"),
       "{t:c=seq[2@fr]}",
       {}},
      {"<rdf:Description rdf:about='' xml:lang='en'><rdf:value>1</rdf:value></rdf:Description>",
       "{rdf:value=1@en}",
       {RDF_W_FEATNALLOW}},
      {About("<t:a xml:space='preserve'>1</t:a><t:b rdf:parseType='Resource' xml:id='i'><t:c "
             "xml:lang='en'>2</t:c></t:b>"),
       "{t:a=1,t:b={t:c=2@en}}",
       {RDF_W_FEATNALLOW, RDF_W_FEATNALLOW}},
      {About(Support::Repeated("<rdf:value rdf:parseType='Resource'>", 60) + "<rdf:value>v</rdf:value>" +
             Support::Repeated("</rdf:value>", 60)),
       "{rdf:value=v}",
       {}},
  };
  for (const auto& [descriptions, tree, codes, failed] : cases) {
    const XMP::SReadResult result = ReadPacket(Packet(Rdf(descriptions)));
    EXPECT_EQ(Describe(result.packet->GetMeta()), tree);
    EXPECT_EQ(TakeCodes(), codes) << descriptions;
    EXPECT_EQ(result.failed, failed) << descriptions;
    // Reads the same descriptions again with lenient options. The collector was emptied just
    // before, so these codes are not mixed with those of the strict read.
    ReadPacket(Packet(Rdf(descriptions)), {});
    EXPECT_EQ(TakeCodes(), failed ? codes : TCodes()) << descriptions;
  }
  // The level decides how severe a finding is: this namespace URI gives an information in the
  // table above, but a warning at this level.
  ReadPacket(Packet(Rdf(About("<u:a xmlns:u='urn:u'/>"))), {.level = XMP::kLevelXmp2005, .strict = true});
  EXPECT_EQ(TakeCodes(), TCodes{XMP_W_META_INVNSURI});
}

// The finding names the type of the described resource however it is written: as the element, or as a URI that
// rdf:type gives in an attribute or an element, with the prefix of a declared namespace where one matches.
TEST_F(XmpPacket, NamesTheTypeOfATypedDescription) {
  const struct {
    std::string description;
    std::string message;
  } cases[] = {
      {"<t:Doc rdf:about='' t:a=''/>", "Toplevel typed nodes are not allowed in XMP (t:Doc)."},
      {"<rdf:Description rdf:about='' rdf:type='http://test.example/t/Thing' t:a=''/>",
       "Toplevel typed nodes are not allowed in XMP (t:Thing)."},
      {About("<rdf:type rdf:resource='urn:x:y#Kind'/><t:a/>"), "Toplevel typed nodes are not allowed in XMP (:Kind)."},
  };
  for (const auto& [description, message] : cases) {
    const XMP::SReadResult result = ReadPacket(Packet(Rdf(description)));
    // rdf:type is used up as the type of the description and does not show as a property in the
    // tree.
    EXPECT_EQ(Describe(result.packet->GetMeta()), "{t:a=}");
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{message}) << description;
  }
}

// A lenient read reports nothing of the RDF, but the packet keeps what the tree lacks for whoever writes it anew.
TEST_F(XmpPacket, KeepsWhatALenientReadLeftOut) {
  const struct {
    std::string rdf;
    std::string tree;
    // What ReportReadLosses must give after a lenient read. An empty list with a full tree means
    // that the construct is irregular but nothing went missing. In the case with q:f='v' beside
    // text, the attribute is kept and the text is lost, hence t:a={q:f=v} and one code for it.
    TCodes losses;
  } cases[] = {
      {Rdf(About("<t:a rdf:parseType='Literal'><b>x</b></t:a><t:b>k</t:b>")), "{t:b=k}", {RDF_E_FEATNIMPL}},
      {Rdf(About("<t:a rdf:parseType='Collection'><t:c/></t:a>")), "{}", {RDF_E_FEATNIMPL}},
      {Rdf(About("<t:a rdf:parseType='Other'/>")), "{}", {RDF_E_PARSETYPE}},
      {Rdf(About("<t:a rdf:nodeID='n'/><t:b>k</t:b>") + "<rdf:Description rdf:nodeID='n' t:c='v'/>"),
       "{t:b=k}",
       {RDF_E_FEATNIMPL, RDF_E_FEATNIMPL}},
      {Rdf(About("<t:a rdf:datatype='int'>1</t:a>")), "{}", {RDF_E_URI}},
      {Rdf(About("<rdf:Description/><t:a>1</t:a>")), "{t:a=1}", {RDF_E_KEYWORD}},
      {Rdf("<rdf:Description rdf:about='' rdf:ID='x' t:a='1'/>"), "{}", {RDF_W_MULTID}},
      {Rdf(About("<t:a>1</t:a>")) + Rdf(About("<t:b>2</t:b>")), "{t:a=1}", {XMP_E_META_ADDCONT}},
      {Rdf(About("<dc:title>" + Array("Alt", {"xml:lang='x-default'>T"}) + Array("Alt", {"xml:lang='x-default'>O"}) +
                 "</dc:title>")),
       "{dc:title=alt[T@x-default]}",
       {RDF_W_FEATNALLOW}},
      {Rdf(About("<t:a q:f='v'>lost</t:a><t:b>x" + Array("Bag", {"k"}) + "</t:b>")),
       "{t:a={q:f=v},t:b=bag[k]}",
       {RDF_W_FEATNALLOW, RDF_W_FEATNALLOW}},
      {Rdf("lost" + About("<t:a>1</t:a>")), "{t:a=1}", {RDF_W_FEATNALLOW}},
      // What is read in spite of its report is not lost.
      {Rdf(About("<t:a rdf:parseType='Resource' q:f='v'><q:g>w</q:g></t:a>")), "{t:a={q:f=v,q:g=w}}", {}},
      {Rdf("<?pi a?>" + About("<t:a>1<?pi b?></t:a>")), "{t:a=1}", {}},
      {Rdf(About("<t:a rdf:ID='x'>1</t:a><t:a>1</t:a><t:b rdf:bagID='y'>2</t:b>")), "{t:a=1,t:b=2}", {}},
  };
  for (const auto& [rdf, tree, losses] : cases) {
    const XMP::SReadResult strict = ReadPacket(Packet(rdf));
    // A strict read has already reported its findings, so they are dropped here and
    // ReportReadLosses must not repeat them.
    TakeCodes();
    strict.packet->ReportReadLosses();
    EXPECT_EQ(TakeCodes(), TCodes()) << rdf;

    const XMP::SReadResult lenient = ReadPacket(Packet(rdf), {});
    EXPECT_EQ(Describe(lenient.packet->GetMeta()), tree) << rdf;
    // Clears whatever the lenient read did report, so that the comparison below covers the losses
    // alone.
    TakeCodes();
    lenient.packet->ReportReadLosses();
    EXPECT_EQ(TakeCodes(), losses) << rdf;
  }
}

// An empty rdf:about stands for the document, as does any other.
TEST_F(XmpPacket, AnEmptyAboutAgreesWithAnother) {
  const std::string other = "<rdf:Description rdf:about='urn:b' t:b=''/>";
  // Both orders are tried, because the description with the empty rdf:about may come first or
  // last. The tree keeps the order of the document, and the URI that is not empty becomes that of
  // the whole in either case. Two different URIs that are not empty are another matter: the table
  // of restrictions expects XMP_W_META_MULTRES for them.
  const std::pair<std::string, std::string> cases[] = {
      {About("<t:a/>") + other, "{t:a=,t:b=}"},
      {other + About("<t:a/>"), "{t:b=,t:a=}"},
  };
  for (const auto& [descriptions, tree] : cases) {
    const XMP::SReadResult result = ReadPacket(Packet(Rdf(descriptions)));
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(TakeCodes(), TCodes());
    EXPECT_EQ(Describe(result.packet->GetMeta()), tree);
    EXPECT_EQ(result.packet->GetMeta()->GetAbout()->GetText(), u"urn:b");
  }
}

TEST_F(XmpPacket, SharedResourcesCannotBlowUp) {
  // Builds descriptions n0, n1 and so on, each of which refers to the next one through t:a and,
  // with forks, through t:b as well. The last holds the literal. With length 2 and forks, n0
  // reaches n1 twice and n1 reaches n2 twice, so a tree that copies shared resources would hold n2
  // four times.
  const auto chain = [](int length, bool forks, const std::string& last) {
    std::string text;
    for (int i = 0; i < length; ++i) {
      const std::string next = " rdf:resource='n" + std::to_string(i + 1) + "'/>";
      text += "<rdf:Description rdf:about='n" + std::to_string(i) + "'><t:a" + next + (forks ? "<t:b" + next : "") +
              "</rdf:Description>";
    }
    return text + "<rdf:Description rdf:about='n" + std::to_string(length) + "' t:c='" + last + "'/>";
  };
  // Each chain strains another limit. Sixty forks would mean 2^60 copies of the last resource. The
  // chain of 5000 has a single path, but a very deep one. Fourteen forks give just 16384 copies,
  // but each carries a text of 1 MiB, together 16 GiB.
  for (const std::string& descriptions :
       {chain(60, true, ""), chain(5000, false, ""), chain(14, true, std::string(1 << 20, 'x'))}) {
    // None of the chains is circular, yet they are stopped with the code for loops, even in a
    // lenient read.
    EXPECT_TRUE(ReadPacket(Packet(Rdf(descriptions)), {}).failed);
    EXPECT_THAT(TakeCodes(), testing::Contains(XMP_E_META_LOOP));
  }
}

}  // namespace
