// SPDX-License-Identifier: Apache-2.0
#include <sstream>

#include "base/tls_error.h"
#include "base/trace_capture.h"
#include "base/unicode.h"
#include "document_fixture.h"
#include "pdf/document/files/embedded_file.h"
#include "pdf/document/files/file_spec.h"
#include "pdf/document/files/invoice.h"

namespace PDF {
namespace {

// Checks how files get into a PDF and out again: the notation of their paths, embedding and
// association under a PDF/A level, the order of a collection, and XML invoices with their XMP
// announcement. FileOf() wraps bytes as an embedded file, which CopyAs() callbacks add to the
// output while a one-page PDF is converted. The copy is then read by pikepdf, pdfdetach or the
// library itself, so a test sees what was really written. The invoice tests build their XML with
// two helpers, one for each root element that is recognised.
ZEB::CObjectPtr<CEmbeddedFile> FileOf(std::string_view data, const CEmbeddedFileAttributes& attributes = {}) {
  return CEmbeddedFile::CreateFromStream(StreamOf(data), attributes);
}

TEST(FileSpec, ConvertsPathsBothWays) {
  // Each row holds the given name, the stored one and the resolved one. A single letter in front
  // is a drive, so /C/Data becomes C:\Data, while /tmp only loses its leading slash. A URL passes
  // unchanged both ways.
  const std::tuple<std::u16string, std::u16string, std::u16string> cases[] = {
      {uR"(C:\Data\Invoice 1.pdf)", u"/C/Data/Invoice 1.pdf", uR"(C:\Data\Invoice 1.pdf)"},
      {uR"(dir\a.txt)", u"dir/a.txt", uR"(dir\a.txt)"},
      {u"/tmp/a.txt", u"/tmp/a.txt", uR"(tmp\a.txt)"},
      {u"https://example.org/ы", u"https://example.org/ы", u"https://example.org/ы"},
  };
  for (const auto& [given, stored, resolved] : cases) {
    EXPECT_EQ(CFileSpec(given).GetFileName("Mac"), stored);
    EXPECT_EQ(CFileSpec(given).ResolveFileName(), resolved);
  }
  EXPECT_EQ(WindowsPathToFileSpec(uR"(\\host\a)"), u"///host/a");
  // F cannot hold the Cyrillic letter and gets a question mark, whereas the lookup with "Mac"
  // above returns it intact.
  EXPECT_EQ(CFileSpec(u"ы.txt").GetFileName("F"), u"?.txt");
  EXPECT_FALSE(CFileSpec(u"a", "Mac"));
  EXPECT_FALSE(CFileSpec(MakeDictionary({{"FS", MakeName("Other")}, {"F", MakeString("a")}})).ResolveFileName());
}

TEST(FileSpec, ResolvesRelativeNamesAgainstABase) {
  const CFileSpec base(u"/C/docs/main.fdf");
  // The base counts without its file name: from /C/docs, ".." leads to /C and the result is
  // /C/pdf/a.pdf. A name that is already absolute keeps its own drive.
  for (const auto& [name, expected] : {std::pair{u"../pdf/a.pdf", u"/C/pdf/a.pdf"}, {u"/D/ы.pdf", u"/D/ы.pdf"}}) {
    const CFileSpec fileSpec(name);
    fileSpec.ResolveAllAgainstBase(base);
    EXPECT_EQ(fileSpec.GetFileName(), expected);
    EXPECT_FALSE(fileSpec.IsRelative());
  }
}

TEST(EmbeddedFile, IsAssociatedAsFarAsTheComplianceAllows) {
  const auto file = FileOf("data", {.fileName = u"a.txt", .relationship = u"Source"});
  const std::string script =
      "s = pdf.attachments['a.txt']\n"
      "print(s.get_file().read_bytes(), s.obj.get('/AFRelationship'), '/AF' in pdf.Root, '/AF' in pdf.pages[0].obj)";
  // The expected text gives the relationship, then whether the catalog and the first page have AF.
  // Under PDF/A-3 a file without a page is associated with the document, and 1 means the first
  // page, counted from 1. In the PDF/A-2 and PDF 2.0 rows the file is still embedded, but neither
  // AF nor AFRelationship is written.
  const std::tuple<TPDFCompliance, int, std::string> cases[] = {
      {ePDFA3b, kAssociateNone, "/Source True False"},
      {ePDFA3b, 1, "/Source False True"},
      {ePDFA2b, 1, "None False False"},
      {ePDF20, kAssociateNone, "None False False"},
  };
  for (const auto& [compliance, associate, expected] : cases) {
    file->SetAssociate(associate);
    const std::string copy = CopyAs(OnePage().Build(), compliance, [&](CDocument& output) {
      // Adding the same file object again must succeed as well.
      EXPECT_TRUE(output.AddAssociatedFile(file.Get()) && output.AddAssociatedFile(file.Get()));
    });
    EXPECT_TRUE(Support::PassesQpdfCheck(copy));
    EXPECT_EQ(RunPikepdf(script, copy), "b'data' " + expected + '\n');
  }
}

TEST(EmbeddedFile, JoinsTheFilesThatAreThereUnderUniqueNames) {
  const std::string first = CopyAs(OnePage().Build(), ePDFA3b, [](CDocument& output) {
    EXPECT_TRUE(output.AddAssociatedFile(FileOf("0", {.fileName = u"old"}).Get()));
  });
  const std::string second = CopyAs(first, ePDFA3b, [](CDocument& output) {
    // The first file keeps its name, the second would collide and becomes "new (0)", and number 3
    // is put in front as "<3>new".
    for (const int nameNumber : {0, 0, 3}) {
      EXPECT_TRUE(output.AddAssociatedFile(FileOf("1", {.fileName = u"new"}).Get(), nameNumber));
    }
    // The output has one page, so a file for page 2 is refused. It must leave no trace: the check
    // below finds neither its name nor a fifth entry.
    EXPECT_FALSE(output.AddAssociatedFile(FileOf("2", {.fileName = u"lost", .associate = 2}).Get()));
  });
  // The names come in the byte order that a name tree needs, where "<" sorts before the letters.
  // AF has 4 entries, since the file from the first conversion stays associated next to the three
  // new ones.
  EXPECT_EQ(RunPikepdf("print(*pdf.attachments, len(pdf.Root.AF), sep='|')", second), "<3>new|new|new (0)|old|4\n");
}

// A Names entry that is no dictionary could hold no tree: the file would be lost.
TEST(EmbeddedFile, TakesThePlaceOfNamesThatAreNoDictionary) {
  const std::string copy = CopyAs(OnePage().Build(), ePDFA3b, [](CDocument& output) {
    output.GetCatalog().AddEntry("Names", MakeInteger(5));
    EXPECT_TRUE(output.AddAssociatedFile(FileOf("0", {.fileName = u"kept"}).Get()));
  });
  EXPECT_EQ(RunPikepdf("print(*pdf.attachments)", copy), "kept\n");
}

TEST(EmbeddedFile, ComesFromAFileAndIsReadBack) {
  const Support::CTempDir folder;
  const std::string path = folder.Write("notes.txt", "some notes");
  Support::OutputOf("touch -d '2020-06-15 12:00' " + path);
  EXPECT_FALSE(CEmbeddedFile::CreateFromFile(ZEB::AnsiToWide(folder.Path("none")), nullptr));
  // No file name is given, so the last part of the path, notes.txt, becomes the name under which
  // the file is looked up below.
  const auto file = CEmbeddedFile::CreateFromFile(ZEB::AnsiToWide(path), nullptr,
                                                  {.associate = 1, .mimeType = u"text/plain", .description = u"Notes"});
  COpenDocument copy(
      CopyAs(OnePage().Build(), ePDFA3b, [&](CDocument& output) { output.AddAssociatedFile(file.Get()); }));

  const auto loaded = ZEB::MakeObject<CEmbeddedFile>();
  ASSERT_TRUE(loaded->Load(copy.GetEmbeddedFileByName(MakeString("notes.txt")), &copy));
  EXPECT_EQ(TextOf(loaded->GetData()), "some notes");
  // Sixteen characters reach as far as the minutes, which leaves out the seconds and any time
  // zone.
  EXPECT_EQ(loaded->GetModDate().FormatA(ZEB::TDateForm::Iso).substr(0, 16), "2020-06-15T12:00");
  EXPECT_EQ(loaded->GetAssociate(), 1);
  EXPECT_EQ(loaded->GetSubtype(), "text/plain");
  EXPECT_EQ(loaded->GetDescription(), u"Notes");
}

TEST(Collection, ListsItsFilesInTheOrderItAsksFor) {
  // Sizes are compared as numbers: descending, 20 comes before 3, where text would put b first.
  // The files a and c tie at 20 and keep their tree order, c before a. In the third row c has no
  // Firm and goes first, then y and z follow. In the last row the dates run 2001, 2002, 2003, and
  // A is given as an array instead of a plain boolean.
  const std::pair<std::string, std::u16string> cases[] = {
      {"", u"abc"},
      {"/Sort<</S/Bytes/A false>>/Schema<</Bytes<</Subtype/Size>>>>", u"cab"},
      {"/Sort<</S[/Firm/Day]>>/Schema<</Firm<</Subtype/S>>>>", u"cba"},
      {"/Sort<</S/Day/A[true]>>/Schema<</Day<</Subtype/D>>>>", u"acb"},
  };
  for (const auto& [collection, expected] : cases) {
    CPdfBuilder pdf;
    const std::string tree = pdf.Reserve();
    const auto add = [&](const std::string& name, const std::string& size, const std::string& item) {
      const std::string stream = pdf.AddStream("/Params<</Size " + size + ">>", "");
      return pdf.Add("<</F(" + name + ")/EF<</F " + stream + ">>/CI<<" + item + ">>>>");
    };
    const std::string a = add("a", "20", "/Firm(z)/Day(D:2001)");
    const std::string b = add("b", "3", "/Firm(y)/Day(D:2003)");
    const std::string c = add("c", "20", "/Day(D:2002)");
    // The tree lists itself among its own kids, so a walk that does not remember visited nodes
    // would never end.
    pdf.Set(tree, "<</Kids[<</Names[(1)" + c + "(2)" + a + "]>>" + tree + "]>>");
    // Only this page leads to b. The file a is reached a second time but counts once, and
    // "outside" has no embedded data and does not count, which makes 3.
    pdf.AddPage({}, {}, "/Annots[<</FS " + b + ">><</FS " + a + ">><</FS<</F(outside)>>>>]");
    pdf.AddToCatalog("/Names<</EmbeddedFiles " + tree + ">>/Collection<<" + collection + ">>");
    COpenDocument document(pdf);
    EXPECT_EQ(document.CollectEmbeddedFiles(), 3);
    std::u16string names;
    for (const CObjectPtr& fileSpec : document.GetEmbeddedFileList().Elements()) names += fileSpec["F"].GetText();
    EXPECT_EQ(names, expected);
  }
}

// The id goes into the XML unescaped, so it must not contain markup characters.
std::string CrossIndustryInvoice(const std::string& id) {
  return "<rsm:CrossIndustryInvoice xmlns:rsm='urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100'"
         " xmlns:ram='urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100'>"
         "<rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>" +
         id +
         "</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>"
         "</rsm:CrossIndustryInvoice>";
}

// The element Test stands before the parameter, and the parameter is in a foreign namespace.
// Recognition must cope with both: for this root the namespace of the inner elements does not
// matter.
std::string Zugferd1Invoice(const std::string& id) {
  return "<Document xmlns='urn:ferd:CrossIndustryDocument:invoice:1p0'><SpecifiedExchangedDocumentContext><Test/>"
         "<GuidelineSpecifiedDocumentContextParameter xmlns='urn:other'><ID>" +
         id + "</ID></GuidelineSpecifiedDocumentContextParameter></SpecifiedExchangedDocumentContext></Document>";
}

const std::string kEN16931 = "urn:cen.eu:en16931:2017";
// Built from the constant above, which must stay first: within one source file such objects are
// initialised in the order of their definition.
const std::string kXRechnung = kEN16931 + "#compliant#urn:xoev-de:kosit:standard:xrechnung_2.3#more";
constexpr uint32_t kAnyInvoice = ePDFInvoiceZugferd | ePDFInvoiceFacturX;

TEST(Invoice, IsAttachedAndAnnounced) {
  // The allowed kinds decide how the same XML is announced: the plain EN 16931 guideline becomes
  // Factur-X 1.0 when both families are allowed, but ZUGFeRD 2.0 with the prefix zf when only that
  // kind is. The version 2.3 of the XRechnung row is taken from its guideline. The line breaks
  // around the last id must be ignored.
  const std::tuple<std::string, uint32_t, std::string> cases[] = {
      {CrossIndustryInvoice("urn:factur-x.eu:1p0:minimum"), ePDFInvoiceZugferd,
       "factur-x.xml|ZUGFeRD 2.1 Rechnung|/Data|fx|1.0|MINIMUM"},
      {CrossIndustryInvoice(kEN16931), kAnyInvoice, "factur-x.xml|Factur-X 1.0 Invoice|/Alternative|fx|1.0|EN 16931"},
      {CrossIndustryInvoice(kEN16931), ePDFInvoiceZugferd2p0EN16931,
       "zugferd-invoice.xml|ZUGFeRD 2.0 Rechnung|/Alternative|zf|2p0|EN 16931"},
      {CrossIndustryInvoice(kXRechnung), kAnyInvoice, "xrechnung.xml|XRechnung Rechnung|/Source|fx|2.3|XRECHNUNG"},
      {Zugferd1Invoice("\n urn:ferd:CrossIndustryDocument:invoice:1p0:comfort\n"), kAnyInvoice,
       "ZUGFeRD-invoice.xml|ZUGFeRD 1.0 Rechnung|/Alternative|zf|1.0|COMFORT"},
  };
  // The one-element unpackings are checks too: they fail unless there is exactly one schema
  // description and one file associated with the document. So embedding the invoice twice must
  // leave one, and notes.bin, which belongs to page 1, must not appear in the catalog's AF.
  const std::string script = R"(
import xml.etree.ElementTree as tree
xmp = tree.fromstring(pdf.Root.Metadata.read_bytes())
(ns,), (prefix,) = xmp.findall('.//{*}namespaceURI'), xmp.findall('.//{*}prefix')
value = lambda name: pdf.open_metadata()['{%s}%s' % (ns.text, name)]
(spec,) = pdf.Root.AF
assert value('DocumentType') == 'INVOICE' and value('DocumentFileName') == spec.UF and spec.EF.F.Subtype == '/text/xml'
print(spec.F, spec.Desc, spec.AFRelationship, prefix.text, value('Version'), value('ConformanceLevel'), sep='|')
)";
  // The length is given because the leading zero byte would otherwise end the string: 1 + 1 + 5 +
  // 2 = 9 bytes. The literal is split since the b of "bytes" is a hex digit and would be read as
  // part of the escape \xFF.
  const std::string attachment(
      "\0\xFF"
      "bytes\r\n",
      9);
  for (const auto& [xml, allowed, expected] : cases) {
    const auto file = FileOf(xml);
    const std::string copy = CopyAs(OnePage().Build(), ePDFA3b, [&, allowed = allowed](CDocument& output) {
      EXPECT_TRUE(output.EmbedInvoice(allowed, file.Get()) && output.EmbedInvoice(allowed, file.Get()));
      EXPECT_TRUE(output.AddAssociatedFile(FileOf(attachment, {.fileName = u"notes.bin", .associate = 1}).Get()));
    });
    EXPECT_EQ(RunPikepdf(script, copy), expected + '\n');
    const Support::CTempDir folder;
    RunOn("pdfdetach -saveall -o " + folder.Path(), copy);
    // The expected text starts with the file name, up to the first bar. Both files must come out
    // byte for byte, including the zero byte and the CR LF of notes.bin.
    EXPECT_EQ(folder.Read(expected.substr(0, expected.find('|'))), xml);
    EXPECT_EQ(folder.Read("notes.bin"), attachment);
  }
}

// A writer's description of the Factur-X schema with these of its properties, each "name" or "name:valueType".
std::string FacturXSchema(const std::string& properties) {
  std::string items;
  std::istringstream words(properties);
  for (std::string word; words >> word;) {
    // "Version:Integer" gives the name Version with the type Integer. Without a colon, npos makes
    // substr() take the whole word as the name, and the type is Text.
    const size_t colon = word.find(':');
    const std::string type = colon == std::string::npos ? "Text" : word.substr(colon + 1);
    items += "<rdf:li rdf:parseType='Resource'><pdfaProperty:name>" + word.substr(0, colon) +
             "</pdfaProperty:name><pdfaProperty:valueType>" + type +
             "</pdfaProperty:valueType>"
             "<pdfaProperty:category>external</pdfaProperty:category>"
             "<pdfaProperty:description>Own</pdfaProperty:description></rdf:li>";
  }
  // The prefix rdf is used but not declared here, so this fragment only parses inside a packet
  // that declares it. Without properties the property element is left out altogether, rather than
  // written with an empty list.
  return "<pdfaExtension:schemas xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'"
         " xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#'"
         " xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#'><rdf:Bag><rdf:li rdf:parseType='Resource'>"
         "<pdfaSchema:schema>Factur-X PDFA Extension Schema</pdfaSchema:schema>"
         "<pdfaSchema:namespaceURI>urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#</pdfaSchema:namespaceURI>"
         "<pdfaSchema:prefix>fx</pdfaSchema:prefix>" +
         (properties.empty() ? "" : "<pdfaSchema:property><rdf:Seq>" + items + "</rdf:Seq></pdfaSchema:property>") +
         "</rdf:li></rdf:Bag></pdfaExtension:schemas>";
}

// A writer's description of the invoice schema that leaves out a property gets it, and one that gives a property a
// type that cannot hold its value gets the schema's type, or PDF/A forbids the value. Text, which holds them all,
// stays.
TEST(Invoice, CompletesTheDescriptionOfItsSchemaThatTheInputHolds) {
  // RDF may write a simple property as a child element or as an attribute, so field() accepts
  // either form. The list is sorted but keeps duplicates: a property described twice would be
  // printed twice.
  const std::string script = R"(
import xml.etree.ElementTree as tree
S, P = 'http://www.aiim.org/pdfa/ns/schema#', 'http://www.aiim.org/pdfa/ns/property#'
def field(node, ns, name):
    child = node.find('{%s}%s' % (ns, name))
    return node.get('{%s}%s' % (ns, name), child.text if child is not None else None)
xmp = tree.fromstring(pdf.Root.Metadata.read_bytes())
for schema in xmp.iter():
    if field(schema, S, 'namespaceURI') == 'urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#':
        print(*sorted(field(p, P, 'name') + '=' + field(p, P, 'valueType') for p in schema.iter()
                      if field(p, P, 'name') and field(p, P, 'valueType')), sep=', ')
)";
  const std::string choice = "ConformanceLevel=closed choice of Text, ";
  const std::string texts = "DocumentFileName=Text, DocumentType=Text, Version=Text\n";
  // In the first row only Version is missing and ConformanceLevel stays Text. In the last row
  // Integer is corrected to Text for Version, and Boolean to the closed choice for
  // ConformanceLevel. Rows in which ConformanceLevel is missing get the closed choice as well.
  const std::pair<std::string, std::string> kCases[] = {
      {"DocumentType DocumentFileName ConformanceLevel", "ConformanceLevel=Text, " + texts},
      {"DocumentType", choice + texts},
      {"", choice + texts},
      {"DocumentType Version:Integer DocumentFileName:Text ConformanceLevel:Boolean", choice + texts},
  };
  for (const auto& [properties, expected] : kCases) {
    CPdfBuilder pdf = OnePage();
    pdf.AddToCatalog("/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML", XmpPacket(FacturXSchema(properties))));
    const auto file = FileOf(CrossIndustryInvoice("urn:factur-x.eu:1p0:minimum"));
    const std::string copy = CopyAs(pdf.Build(), ePDFA3b, [&](CDocument& output) {
      // The second call finds the description already completed and must not add to it again.
      EXPECT_TRUE(output.EmbedInvoice(ePDFInvoiceFacturX, file.Get()) &&
                  output.EmbedInvoice(ePDFInvoiceFacturX, file.Get()));
    });
    EXPECT_EQ(RunPikepdf(script, copy), expected) << properties;
  }
}

// An invoice of another family that the input announces, but whose file the conversion has removed, is announced no
// more; one whose file the output keeps stays announced, also under a name in the tree that is not its file name.
TEST(Invoice, WithdrawsTheAnnouncementOfAnInvoiceThatIsNoLongerThere) {
  const std::string announcement =
      "<rdf:Description rdf:about='' xmlns:fx='urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#'>"
      "<fx:DocumentType>INVOICE</fx:DocumentType><fx:DocumentFileName>factur-x.xml</fx:DocumentFileName>"
      "<fx:Version>1.0</fx:Version><fx:ConformanceLevel>MINIMUM</fx:ConformanceLevel></rdf:Description>";
  const std::string script = R"(
import re
print(*sorted(set(re.findall(r'<(fx|zf):DocumentFileName>([^<]*)<', pdf.Root.Metadata.read_bytes().decode()))))
)";
  // The name also says whether the input has the file at all. In the last row the tree knows it as
  // Rechnung.xml, while its F and UF still say factur-x.xml, the name that is announced.
  for (const std::string treeName : {"", "factur-x.xml", "Rechnung.xml"}) {
    const bool kept = !treeName.empty();
    CPdfBuilder pdf = OnePage();
    // The packet puts this text inside a description of its own. The closing tag ends that one,
    // the announcement follows as a sibling, and the opened tag at the end pairs with the packet's
    // closing tag.
    pdf.AddToCatalog("/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML",
                                                  XmpPacket(FacturXSchema("DocumentFileName") + "</rdf:Description>" +
                                                            announcement + "<rdf:Description rdf:about=''>")));
    if (kept) {
      const std::string stream = pdf.AddStream("/Type/EmbeddedFile", "<x/>");
      pdf.AddToCatalog("/Names<</EmbeddedFiles<</Names[(" + treeName + ")" +
                       pdf.Add("<</Type/Filespec/F(factur-x.xml)/UF(factur-x.xml)/EF<</F " + stream + ">>>>") +
                       "]>>>>");
    }
    const auto file = FileOf(CrossIndustryInvoice(kEN16931));
    const std::string copy = CopyAs(pdf.Build(), ePDFA3b, [&](CDocument& output) {
      // The new invoice is of the zf family, so it does not replace the fx announcement by writing
      // the same properties. That one has to be withdrawn separately, or kept when its file is
      // there.
      EXPECT_TRUE(output.EmbedInvoice(ePDFInvoiceZugferd2p0EN16931, file.Get()));
    });
    EXPECT_EQ(RunPikepdf(script, copy),
              kept ? "('fx', 'factur-x.xml') ('zf', 'zugferd-invoice.xml')\n" : "('zf', 'zugferd-invoice.xml')\n")
        << treeName;
  }
}

TEST(Invoice, IsRecognisedByItsGuideline) {
  const std::string kZugferd1 = "urn:ferd:CrossIndustryDocument:invoice:1p0";
  // A result with several bits means that the guideline fits several kinds: plain EN 16931 gives
  // 0x10840, which is 0x10000, 0x800 and 0x40. If the root is known but the guideline is not, as
  // with " x" appended or an XRechnung version without its minor part, the result is bits 3 to 18,
  // together 0x7fff8. For the older root an unknown profile gives 0x7, its three kinds, but a
  // missing profile gives 0. So do a wrong root name and, for CrossIndustryInvoice, inner elements
  // in the wrong namespace.
  const std::pair<std::string, uint32_t> cases[] = {
      {CrossIndustryInvoice("urn:factur-x.eu:1p0:minimum"), 0x2100},
      {CrossIndustryInvoice("urn:zugferd.de:2p0:minimum"), 0x8},
      {CrossIndustryInvoice("urn:factur-x.eu:1p0:basicwl"), 0x4200},
      {CrossIndustryInvoice("urn:zugferd.de:2p0:basicwl"), 0x10},
      {CrossIndustryInvoice(kEN16931 + "#compliant#urn:factur-x.eu:1p0:basic"), 0x8400},
      {CrossIndustryInvoice(kEN16931 + ":compliant:factur-x.eu:1p0:basic"), 0x8400},
      {CrossIndustryInvoice(kEN16931 + ":compliant:urn:factur-x.eu:1p0:basic"), 0x8400},
      {CrossIndustryInvoice(kEN16931 + "#compliant#urn:zugferd.de:2p0:basic"), 0x20},
      {CrossIndustryInvoice(kEN16931), 0x10840},
      {CrossIndustryInvoice(kEN16931 + "#conformant#urn:factur-x.eu:1p0:extended"), 0x21000},
      {CrossIndustryInvoice(kEN16931 + ":conformant:factur-x.eu:1p0:extended"), 0x21000},
      {CrossIndustryInvoice(kEN16931 + ":conformant:urn:factur-x.eu:1p0:extended"), 0x21000},
      {CrossIndustryInvoice(kEN16931 + "#conformant#urn:zugferd.de:2p0:extended"), 0x80},
      {CrossIndustryInvoice(kXRechnung), 0x40000},
      {CrossIndustryInvoice(kEN16931 + "#compliant#urn:xoev-de:kosit:standard:xrechnung_2"), 0x7fff8},
      {CrossIndustryInvoice("\n    " + kEN16931 + "\n  "), 0x10840},
      {CrossIndustryInvoice("\n" + kXRechnung + " "), 0x40000},
      {CrossIndustryInvoice(kEN16931 + " x"), 0x7fff8},
      {Zugferd1Invoice(kZugferd1 + ":basic"), 0x1},
      {Zugferd1Invoice(kZugferd1 + ":comfort:more"), 0x2},
      {Zugferd1Invoice(kZugferd1 + ":extended"), 0x4},
      {Zugferd1Invoice(kZugferd1 + ":other"), 0x7},
      {Zugferd1Invoice(kZugferd1), 0},
      {Zugferd1Invoice("urn:ferd:CrossIndustryDocument:invoice:2p0:basic"), 0},
      {"<rsm:Invoice xmlns:rsm='urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100'/>", 0},
      {"<rsm:CrossIndustryInvoice xmlns:rsm='urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100'>"
       "<rsm:ExchangedDocumentContext><rsm:GuidelineSpecifiedDocumentContextParameter><rsm:ID>" +
           kEN16931 +
           "</rsm:ID></rsm:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>"
           "</rsm:CrossIndustryInvoice>",
       0},
      {"<Invoice xmlns='urn:other'/>", 0},
  };
  CDocument document;
  for (const auto& [xml, kinds] : cases) {
    EXPECT_EQ(DetectInvoiceKind(*FileOf(xml), document.GetXMPEnvironment(), nullptr).kinds, kinds) << xml;
  }
}

TEST(Invoice, TracesTheNamespaceOfARootItCannotRead) {
  CDocument document;
  const auto withoutData = FileOf("<Invoice xmlns='urn:other'/>");
  withoutData->SetData({});
  const std::pair<ZEB::CObjectPtr<CEmbeddedFile>, std::string> cases[] = {
      {FileOf("<Invoice xmlns='urn:other'/>"), "Unknown namespace \"\"urn:other\"\"."},
      {FileOf("no XML"), "Unknown namespace \"\"\"\"."},
      {withoutData, "Unknown namespace \"\"\"\"."},
  };
  for (const auto& [file, message] : cases) {
    // A new capture for each case matters, as the last two expect the same message and one could
    // otherwise pass on the trace of the other. The doubled quotes are how the trace shows a
    // quoted value.
    const Support::CTraceCapture trace;
    EXPECT_EQ(DetectInvoiceKind(*file, document.GetXMPEnvironment(), nullptr).kinds, 0u);
    EXPECT_THAT(trace.Read(), HasSubstr(message)) << message;
  }
}

TEST(Invoice, IsRefusedWithAReason) {
  // Apart from the first row, PDF/A-3 is set and the fault lies in the XML or the choice. A
  // guideline without a profile is no valid invoice, while "urn:unknown" is one whose kind stays
  // open among several allowed. The XRechnung is recognised, but Factur-X alone is allowed. A
  // reason may be just the start of the message.
  const std::tuple<TPDFCompliance, std::string, uint32_t, std::string> cases[] = {
      {ePDFA2b, CrossIndustryInvoice(kEN16931), kAnyInvoice, "XML invoices are only supported with PDF/A-3"},
      {ePDFA3b, "no XML", kAnyInvoice, "The XML is not a valid invoice"},
      {ePDFA3b, Zugferd1Invoice("urn:ferd:CrossIndustryDocument:invoice:1p0"), kAnyInvoice, "The XML is not a valid"},
      {ePDFA3b, CrossIndustryInvoice(kXRechnung), ePDFInvoiceFacturX,
       "The chosen invoice type and/or profile conflicts"},
      {ePDFA3b, CrossIndustryInvoice("urn:unknown"), kAnyInvoice, "Unable to determine the XML invoice type"},
  };
  for (const auto& [compliance, xml, allowed, reason] : cases) {
    CDocument document;
    document.SetCompliance(compliance);
    ASSERT_TRUE(document.Create(StreamOf({})));
    EXPECT_FALSE(document.EmbedInvoice(allowed, FileOf(xml).Get()));
    EXPECT_THAT(ZEB::WideToAnsi(ZEB::CTLSError::Get().GetMessage()),
                HasSubstr("Failed to add invoice file: " + reason));
    // A refused invoice must not leave an association behind in the catalog.
    EXPECT_FALSE(document.GetCatalog().Has("AF"));
  }
}

}  // namespace
}  // namespace PDF
