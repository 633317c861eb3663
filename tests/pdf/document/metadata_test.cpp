// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/metadata/metadata.h"

#include "base/unicode.h"
#include "document_fixture.h"
#include "pdf/document/metadata/identification.h"
#include "pdf/document/metadata/info_entries.h"
#include "pdf/document/metadata/xmp_environment.h"
#include "streams/capi_stream_adapter.h"
#include "support/cut_row.h"

namespace PDF {
namespace {

CPdfBuilder WithMetadata(const std::string& info, const std::optional<std::string>& properties,
                         std::string_view version = "1.7") {
  CPdfBuilder pdf = OnePage(version);
  pdf.AddToTrailer("/Info " + pdf.Add("<<" + info + ">>"));
  if (properties) pdf.AddToCatalog("/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML", XmpPacket(*properties)));
  return pdf;
}

std::string Describe(const CObjectPtr& info) {
  std::string text;
  for (const auto& [key, value] : info.Entries()) {
    text.append(key)
        .append("=")
        .append(value.IsName() ? value.GetName() : ZEB::WideToAnsi(value.GetText()))
        .append("|");
  }
  return text;
}

// The values of these XMP properties, a line each.
std::string ReadXmp(const std::string& properties, std::string_view pdf) {
  return RunOn("exiftool -s3 -f " + properties, pdf);
}

const std::string kTwoAuthors = "<dc:creator><rdf:Seq><rdf:li>A</rdf:li><rdf:li>B</rdf:li></rdf:Seq></dc:creator>";

TEST(Metadata, BringsInfoInStepWithXmp) {
  const struct {
    std::string info, xmp, version, expected;
    int removals = 0;  // Values that neither side can keep.
  } cases[] = {
      {"/Title(a\\fb\\tc)/Subject()/CreationDate(never)/Own(x)", "", "1.7", "Own=x|Title=a b\tc|", 1},
      // Nor can it carry a lone surrogate or U+FFFF; a pair stands for its character.
      {"/Title<FEFF0041D8000042FFFFD83DDE00>", "", "1.7", "Title=A B \xF0\x9F\x98\x80|"},
      {"/Title(old)", "<dc:title><rdf:Alt><rdf:li xml:lang='en'>new</rdf:li></rdf:Alt></dc:title>", "1.7",
       "Title=new|"},
      // Where XMP holds only empty texts, Info has the one value there is.
      {"/Title(t)/Author(a)/Creator(c)/Subject(s)",
       "<dc:title><rdf:Alt/></dc:title><dc:creator><rdf:Seq><rdf:li></rdf:li></rdf:Seq></dc:creator>"
       "<xmp:CreatorTool></xmp:CreatorTool><dc:description><rdf:Alt><rdf:li xml:lang='x-default'/></rdf:Alt>"
       "</dc:description>",
       "1.7", "Title=t|Author=a|Subject=s|Creator=c|"},
      {"", "<dc:title><rdf:Alt/></dc:title>", "1.7", ""},
      // Blanks and line ends say no more, also in an alternative of another language.
      {"/Title(t)/Creator(c)/Subject(s)/Keywords(k)",
       "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'> \n\t</rdf:li></rdf:Alt></dc:title>"
       "<xmp:CreatorTool>  </xmp:CreatorTool><pdf:Keywords>\r\n</pdf:Keywords>"
       "<dc:description><rdf:Alt><rdf:li xml:lang='en'> </rdf:li></rdf:Alt></dc:description>",
       "1.7", "Title=t|Subject=s|Creator=c|Keywords=k|"},
      {"", "<xmp:CreatorTool>  </xmp:CreatorTool>", "1.7", "Creator=  |"},
      {"/CreationDate(D:20200102030405Z)/ModDate(D:2021)", "<xmp:CreateDate/><xmp:ModifyDate> </xmp:ModifyDate>", "1.7",
       "CreationDate=D:20200102030405Z|ModDate=D:2021|"},
      {"", kTwoAuthors + "<pdf:Trapped>True</pdf:Trapped>", "1.7", "Author=A|Trapped=True|"},
      {"/ModDate(later)", "<xmp:ModifyDate>soon</xmp:ModifyDate>", "1.7", "", 1},
      // A month that no calendar has would give XMP a date that readers refuse (ISO 19005-1, 6.7.3).
      {"/Title(t)/CreationDate(D:20201301)", "", "1.7", "Title=t|", 1},
      // So would a day that its month lacks.
      {"/Title(t)/CreationDate(D:20210229120000Z)", "", "1.7", "Title=t|", 1},
      // A blank between the day and the time, or the time and the zone: both are kept, where the date ended there.
      {"/CreationDate(D:20200102 030405+01'00')/ModDate(D:20200102 03:04)", "", "1.7",
       "CreationDate=D:20200102030405+01'00'|ModDate=D:20200102030400Z|"},
      {"/CreationDate(D:20200102030405 -05'30')", "", "1.7", "CreationDate=D:20200102030405-05'30'|"},
      // So are those after two blanks or a tab, and the hour of a 12-hour clock.
      {"/CreationDate(D:20200102\t030405  -05'30')/ModDate(D:20200102  03:04 PM)", "", "1.7",
       "CreationDate=D:20200102030405-05'30'|ModDate=D:20200102150400Z|"},
      // A date that a producer wrote as ISO 8601 does keeps its month, its day and its time.
      {"/CreationDate(D:2006-06-29T14:31:44+02:00)/ModDate(2006-06-30)", "", "1.7",
       "CreationDate=D:20060629143144+02'00'|ModDate=D:20060630|"},
      // Parted by a typographic apostrophe (PDFDocEncoding 0x90), the zone keeps its minutes.
      {"/CreationDate(D:20200102030405+05\\22030\\220)", "", "1.7", "CreationDate=D:20200102030405+05'30'|"},
      {"/Title(a)/ModDate(D:20200102030405+01'00')/Trapped/True", "", "2.0", "ModDate=D:20200102030405+01'00'|"},
      // Also at the levels u and a the title moves into XMP rather than being lost.
      {"/Title(t)", "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>U</pdfaid:conformance>", "1.7", "Title=t|"},
      // A language escape names the language of the text and is none of it; an escape that names none is a blank.
      {"/Title<FEFF001B0065006E001B00480069>/Subject<FEFF0041001B0066007200430048001B00210042>/Author<FEFF001B0041>",
       "", "1.7", "Title=Hi|Author= A|Subject=A!B|"},
      {"/Title<FEFF0041001B00780079007A001B0042>", "", "1.7", "Title=A xyz B|"},
      // As ISO 32000-1 writes it, each code is two bytes of ASCII, one unit of UTF-16.
      {"/Title<FEFF001B6465001B00480069>/Subject<FEFF0041001B64654348001B0042>", "", "1.7", "Title=Hi|Subject=AB|"},
      // UTF-8 with a broken sequence keeps the rest of its text.
      {"/Title<EFBBBFFFFE206F6B>/Author<EFBBBF43C3A9C3>", "", "1.7",
       "Title=\xEF\xBF\xBD\xEF\xBF\xBD ok|Author=C\xC3\xA9\xEF\xBF\xBD|"},
      // UTF-16 that lacks its byte-order mark.
      {"/Title<0047007200FC00DF0065>/Author<41006E006E00>", "", "1.7", "Title=Grüße|Author=Ann|"},
      // A date is a text string too (ISO 32000-1, 7.9.4).
      {"/Title(t)/CreationDate<FEFF0044003A00320030003200300030003100300032003000330030003400300035005A>", "", "1.7",
       "Title=t|CreationDate=D:20200102030405Z|"},
  };
  for (const auto& test : cases) {
    COpenDocument document(WithMetadata(test.info, test.xmp, test.version));
    document.GetMetadata().SyncInfoAndXMP();
    EXPECT_EQ(Describe(document.GetMetadata().GetInfo()), test.expected);
    EXPECT_EQ(std::ranges::count(document.Codes(), XMP_W_SREP_RM), test.removals) << test.info << test.xmp;
  }
}

// An XMP date that cannot be read gives way to the Info date beside it, which both sides then hold; the change of
// the XMP value is told, and no value is lost.
TEST(Metadata, TakesTheInfoDateWhereTheXmpDateCannotBeRead) {
  const struct {
    std::string info, xmp, version, expected;
  } cases[] = {
      {"/CreationDate(D:20200506070809Z)", "<xmp:CreateDate>yesterday at noon</xmp:CreateDate>", "1.7",
       "CreationDate=D:20200506070809Z|"},
      {"/ModDate(D:2020)", "<xmp:ModifyDate>2020-13-45T99:99</xmp:ModifyDate>", "1.7", "ModDate=D:2020|"},
      {"/CreationDate(D:20200506070809+02'00')", "<xmp:CreateDate>soon</xmp:CreateDate>", "1.4",
       "CreationDate=D:20200506070809+02'00'|"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.xmp);
    COpenDocument document(WithMetadata(test.info, test.xmp, test.version));
    CMetadata& metadata = document.GetMetadata();
    metadata.SyncInfoAndXMP();
    EXPECT_EQ(Describe(metadata.GetInfo()), test.expected);
    EXPECT_TRUE(test.info.find("Creation") != test.info.npos ? metadata.GetCreationDate() : metadata.GetModDate());
    EXPECT_EQ(std::ranges::count(document.Codes(), XMP_W_SREP_RM), 0);
    EXPECT_EQ(std::ranges::count(document.Codes(), XMP_I_SREP_CHVAL), 1);
  }
}

// A packet is read up to a margin past its trailer, so that a cut predictor row that claims 2 GB costs only that
// margin; one without a trailer is read whole.
TEST(Metadata, ReadsAPacketUpToAMarginPastItsTrailer) {
  const std::string packet = XmpPacket("<xmp:CreateDate>2020-05-06T07:08:09Z</xmp:CreateDate>");
  const size_t trailerEnd = packet.rfind("<?xpacket end=") + std::string_view("<?xpacket end=").size();
  CPdfBuilder pdf = OnePage();
  pdf.AddToCatalog("/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML" + std::string(Support::kHugeRowEntries),
                                                Support::EncodedCutRowAfter(packet)));
  const std::string bare = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  const std::string bareStream = pdf.AddStream("/Type/Metadata/Subtype/XML", bare);
  pdf.AddToCatalog("/Other " + bareStream);

  COpenDocument document(pdf);
  const std::optional<std::vector<uint8_t>> read = ReadMetadataBytes(document.GetCatalog()["Metadata"]);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), trailerEnd + ZEB::kKeptPastDeclaredSize);
  EXPECT_EQ(Support::Text(*read).substr(0, packet.size()), packet);
  EXPECT_TRUE(document.GetMetadata().GetCreationDate());
  EXPECT_EQ(ReadMetadataBytes(document.GetCatalog()["Other"]), std::vector<uint8_t>(bare.begin(), bare.end()));
}

// ISO 32000-1, 14.3.3: an entry that is no text string, or a date entry that is no date, is lost to both sides, and
// the loss is told as that of a value. Where XMP has the value, or the entry is null or empty, nothing is lost.
TEST(Metadata, ReportsAnInfoEntryOfAnotherKindThanTextAsLost) {
  const std::string removed = " :: Value removed because the Info entry ";
  const struct {
    std::string info, xmp, expected, lost;
  } cases[] = {
      {"/Title/Annual#20Report/Author(a)", "", "Author=a|", "dc:title" + removed + "Title is not text"},
      {"/Author 42", "", "", "dc:creator" + removed + "Author is not text"},
      {"/Subject[(a)(b)]", "", "", "dc:description" + removed + "Subject is not text"},
      {"/Keywords<</K(v)>>", "", "", "pdf:Keywords" + removed + "Keywords is not text"},
      {"/Creator true", "<pdf:Producer>p</pdf:Producer>", "Producer=p|",
       "xmp:CreatorTool" + removed + "Creator is not text"},
      {"/Title/T", "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>x</rdf:li></rdf:Alt></dc:title>", "Title=x|", ""},
      {"/Title null/Subject(s)", "", "Subject=s|", ""},
      {"/CreationDate(Jan 5, 2020)/Title(t)", "", "Title=t|",
       "xmp:CreateDate" + removed + "CreationDate is not a date"},
      {"/CreationDate(D:20201231235960Z)", "", "", "xmp:CreateDate" + removed + "CreationDate is not a date"},
      {"/ModDate 20200101", "", "", "xmp:ModifyDate" + removed + "ModDate is not a date"},
      {"/CreationDate()/ModDate<FEFF>", "", "", ""},
      {"/CreationDate(never)", "<xmp:CreateDate>2020-01-01</xmp:CreateDate>", "CreationDate=D:20200101|", ""},
      // A blank text says nothing either, nor does a date of its prefix alone.
      {"/CreationDate(  )/ModDate<FEFF0020>", "", "", ""},
      {"/CreationDate(D:)/ModDate<FEFF0044003A0020>", "", "", ""},
      {"/CreationDate( D:  )/Title(t)", "", "Title=t|", ""},
      {"/CreationDate(D:Z)", "", "", "xmp:CreateDate" + removed + "CreationDate is not a date"},
      // XMP keeps the value under its old name, which the repair of the output's metadata brings back.
      {"/CreationDate(never)", "<pdf:CreationDate>2020-01-01</pdf:CreationDate>", "", ""},
      {"/Title 7", "<pdf:Title>t</pdf:Title>", "", ""},
      // An old name that holds a blank text keeps nothing.
      {"/Title 7", "<pdf:Title> </pdf:Title>", "", "dc:title" + removed + "Title is not text"},
      {"/Author 7", "<xmp:Author/>", "", "dc:creator" + removed + "Author is not text"},
      // An XMP date that says nothing is removed as invalid, and that one report tells the loss of both sides.
      {"/CreationDate(never)", "<xmp:CreateDate/>", "", "xmp:CreateDate :: Value removed because it is invalid"},
      {"/CreationDate false", "<xmp:CreateDate> </xmp:CreateDate>", "",
       "xmp:CreateDate :: Value removed because it is invalid"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.info);
    COpenDocument document(WithMetadata(test.info, test.xmp));
    document.GetMetadata().SyncInfoAndXMP();
    EXPECT_EQ(Describe(document.GetMetadata().GetInfo()), test.expected);
    std::vector<std::string> removals;
    for (const auto& error : document.Errors()) {
      if (error->GetCode() == XMP_W_SREP_RM) removals.push_back(ZEB::WideToAnsi(error->GetMessage()));
    }
    if (test.lost.empty()) {
      EXPECT_TRUE(removals.empty()) << removals.front();
    } else {
      // Not an assertion, which would hide the rows after the one that fails.
      EXPECT_EQ(removals.size(), 1u);
      if (!removals.empty()) {
        EXPECT_EQ(removals[0], test.lost + ".");
      }
    }
    // A second synchronisation finds nothing more to lose.
    document.Clear();
    document.GetMetadata().SyncInfoAndXMP();
    EXPECT_EQ(std::ranges::count(document.Codes(), XMP_W_SREP_RM), 0);
  }
}

// Written back from XMP, such text gets the form that every reader takes.
TEST(Metadata, RewritesInfoTextThatLacksItsByteOrderMark) {
  COpenDocument document(WithMetadata("/Title<004B00F6006C006E>", ""));
  document.GetMetadata().SyncInfoAndXMP();
  EXPECT_EQ(document.GetMetadata().GetInfo()["Title"].GetStringValue(), CString("K\xF6ln"));
  const auto* title = dynamic_cast<const XMP::CAlt*>(document.GetMetadata().GetXMP()->GetMeta()->FindProperty(
      document.GetMetadata().GetXMP()->GetMeta()->GetWellKnownNamespace(XMP::TWellKnownNamespace::eDublinCore),
      u"title"));
  ASSERT_TRUE(title);
  EXPECT_TRUE(title->GetLangValue(XMP::kDefaultLanguage) == u"Köln");
}

// A zero at the end of a string is a terminator; one inside it is not, and the text after it is kept on both sides,
// the zero a blank, as readers show the text whole.
TEST(Metadata, KeepsInfoTextThatGoesOnAfterAZero) {
  for (const auto& [info, expected] : {std::pair{"/Title(ab\\000cd\\000)/Subject(st\\000)", u"ab cd|st"},
                                       {"/Title<FEFF00610062000000630064>/Subject<FEFF007300740000>", u"ab cd|st"}}) {
    SCOPED_TRACE(info);
    COpenDocument document(WithMetadata(info, ""));
    CMetadata& metadata = document.GetMetadata();
    metadata.SyncInfoAndXMP();
    EXPECT_TRUE(metadata.GetInfo()["Title"].GetText() + u"|" + metadata.GetInfo()["Subject"].GetText() == expected);
    const XMP::CMeta& meta = *metadata.GetXMP()->GetMeta();
    const auto* title = dynamic_cast<const XMP::CAlt*>(
        meta.FindProperty(meta.GetWellKnownNamespace(XMP::TWellKnownNamespace::eDublinCore), u"title"));
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->GetLangValue(XMP::kDefaultLanguage) == u"ab cd");
    for (const CInfoMapping& mapping : GetInfoMappings()) {
      EXPECT_TRUE(CheckInfoEntry(&document, metadata.GetInfo(), mapping, &meta, {true, true})) << mapping.key;
    }
  }
}

// A default alternative that says nothing takes the Info text; the texts of the other languages stay. Where Info has
// no such text, or its text is not kept in Info (PDF 2.0), no default is made that was not there.
TEST(Metadata, GivesABlankDefaultAlternativeTheInfoText) {
  const struct {
    std::string info, items, version, expected;
    std::optional<std::u16string_view> shown;
    std::u16string_view language, kept;
  } cases[] = {
      {"/Title(t)", "<rdf:li xml:lang='x-default'/><rdf:li xml:lang='en'>English</rdf:li>", "1.7", "Title=t|", u"t",
       u"en", u"English"},
      {"/Title(t)", "<rdf:li xml:lang='en'> </rdf:li><rdf:li xml:lang='de'>Deutsch</rdf:li>", "1.7", "Title=t|", u"t",
       u"de", u"Deutsch"},
      {"/Title(t)", "<rdf:li xml:lang='x-default'/><rdf:li xml:lang='en'>English</rdf:li>", "2.0", "", u"t", u"en",
       u"English"},
      {"/Title(t)", "<rdf:li xml:lang='en'>English</rdf:li>", "2.0", "", std::nullopt, u"en", u"English"},
      {"", "<rdf:li xml:lang='en'> </rdf:li><rdf:li xml:lang='de'>Deutsch</rdf:li>", "2.0", "", std::nullopt, u"de",
       u"Deutsch"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.info + test.items + test.version);
    COpenDocument document(
        WithMetadata(test.info, "<dc:title><rdf:Alt>" + test.items + "</rdf:Alt></dc:title>", test.version));
    document.GetMetadata().SyncInfoAndXMP();
    EXPECT_EQ(Describe(document.GetMetadata().GetInfo()), test.expected);
    const XMP::CMeta& meta = *document.GetMetadata().GetXMP()->GetMeta();
    const auto* title = dynamic_cast<const XMP::CAlt*>(
        meta.FindProperty(meta.GetWellKnownNamespace(XMP::TWellKnownNamespace::eDublinCore), u"title"));
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->GetLangValue(XMP::kDefaultLanguage) == test.shown);
    EXPECT_TRUE(title->GetLangValue(test.language) == test.kept);
  }
}

TEST(Metadata, SetsEntriesOnBothSides) {
  const std::string copy =
      CopyAs(WithMetadata("/Trapped/True", "<pdf:Title>alias</pdf:Title>").Build(), ePDF20, [](CDocument& output) {
        CMetadata& metadata = output.GetMetadata();
        EXPECT_FALSE(metadata.SetInfoEntry(u"CreationDate", u"never") || metadata.SetInfoEntry(u"Trapped", u"true"));
        EXPECT_EQ(metadata.GetTrapped(), true);
        for (const auto& [key, value] : {std::pair{u"Title", u"T"},
                                         {u"Author", u"A"},
                                         {u"Trapped", u"Unknown"},
                                         {u"Keywords", u"a, b c ;\"d,e\",f  g"},
                                         {u"CreationDate", u"D:20200102 030405 +01'00'"},
                                         {u"Öwn", u"x"}}) {
          EXPECT_TRUE(metadata.SetInfoEntry(key, value));
        }
        // A blank before the time or the zone ends neither.
        EXPECT_EQ(Describe(metadata.GetInfo()),
                  "Title=T|Keywords=a, b c ;\"d,e\",f  g|CreationDate=D:20200102030405+01'00'|Öwn=x|");
        EXPECT_EQ(metadata.GetCreationDate().value_or(ZEB::CDate()).FormatA(ZEB::TDateForm::Xmp),
                  "2020-01-02T03:04:05+01:00");
      });
  EXPECT_EQ(ReadXmp("-sep '|' -XMP-dc:Title -XMP-pdf:Title -XMP-dc:Creator -XMP-dc:Subject -XMP-pdf:Trapped", copy),
            "T\n-\nA\na|b c|d,e|f|g\n-\n");
}

// XML cannot carry them, so a packet that held them could not be written.
TEST(Metadata, SetsControlCharactersAsBlanksOnBothSides) {
  const std::string copy = CopyAs(WithMetadata("", "").Build(), ePDFA2b, [](CDocument& output) {
    EXPECT_TRUE(output.GetMetadata().SetInfoEntry(u"Title", u"a\fb\tc\u0001d"));
    EXPECT_EQ(output.GetMetadata().GetInfo()["Title"].GetText(), u"a b\tc d");
  });
  EXPECT_EQ(RunOn("exiftool -b -XMP-dc:Title", copy), "a b\tc d");
}

TEST(Metadata, CarriesInfoIntoEveryLevelOfPdfA) {
  const std::string input =
      WithMetadata("/Title<FEFF041F04400438043C043504400020D83DDE00>/Author(J\\366rg)/Producer(Old)/ModDate(D:1999)",
                   {})
          .Build();
  for (const auto& [compliance, claim] : {std::pair{ePDFA1b, "1\nB\n1.4\n"}, {ePDFA2u, "2\nU\n1.7\n"}}) {
    const std::string copy = CopyAs(input, compliance);
    EXPECT_EQ(
        ReadXmp("-XMP-dc:Title -XMP-dc:Creator -XMP-pdfaid:Part -XMP-pdfaid:Conformance -XMP-pdf:PDFVersion", copy),
        std::string("Пример 😀\nJörg\n") + claim);
    EXPECT_THAT(RunOn("pdfinfo -isodates", copy), testing::AllOf(HasSubstr("Пример 😀"), HasSubstr("Jörg"),
                                                                 HasSubstr("PDF Producer "), Not(HasSubstr("1999"))));
    EXPECT_THAT(RunOn("exempi -x", copy), HasSubstr("Пример"));

    COpenDocument reopened(copy);
    CMetadata& metadata = reopened.GetMetadata();
    for (const CInfoMapping& mapping : GetInfoMappings()) {
      EXPECT_TRUE(CheckInfoEntry(&reopened, metadata.GetInfo(), mapping, metadata.GetXMP()->GetMeta(), {true, true}));
    }
  }
}

// At PDF/A-1 both sides must hold the same date (ISO 19005-1, 6.7.3). A PDF date has no fraction of a second, and
// one without month or day means the first of them, where an XMP date says only the year or the month. Info writes
// a time with its seconds, which XMP then states too.
TEST(Metadata, MakesAnXmpDateThatInfoCanHoldForPdfA1Only) {
  const struct {
    std::string info, xmp, atPart1, atPart2;
    bool inStepAtPart2;
  } cases[] = {
      {"/CreationDate(D:20190505100000Z)", "<xmp:CreateDate>2019-05-05T10:00:00.25Z</xmp:CreateDate>",
       "2019:05:05 10:00:00Z\n", "2019:05:05 10:00:00.25Z\n", false},
      {"/CreationDate(D:2019)", "", "2019:01:01\n", "2019\n", true},
      {"/CreationDate(D:201905)", "<xmp:CreateDate>2019-05</xmp:CreateDate>", "2019:05:01\n", "2019:05\n", true},
      // Info says the seconds of a time.
      {"/CreationDate(D:20091207215100Z)", "<xmp:CreateDate>2009-12-07T21:51Z</xmp:CreateDate>",
       "2009:12:07 21:51:00Z\n", "2009:12:07 21:51Z\n", false},
      {"", "<xmp:CreateDate>2009-12-07T21:51+01:00</xmp:CreateDate>", "2009:12:07 21:51:00+01:00\n",
       "2009:12:07 21:51+01:00\n", false},
  };
  for (const auto& test : cases) {
    const std::string input = WithMetadata(test.info, test.xmp).Build();
    for (const auto& [compliance, created] : {std::pair{ePDFA1b, test.atPart1}, {ePDFA2b, test.atPart2}}) {
      const std::string copy = CopyAs(input, compliance);
      EXPECT_EQ(ReadXmp("-XMP-xmp:CreateDate", copy), created) << compliance << test.info;
      COpenDocument reopened(copy);
      CMetadata& metadata = reopened.GetMetadata();
      EXPECT_EQ(CheckInfoEntry(&reopened, metadata.GetInfo(), *FindInfoMapping("CreationDate"),
                               metadata.GetXMP()->GetMeta(), {compliance == ePDFA1b, true}),
                compliance == ePDFA1b || test.inStepAtPart2)
          << compliance << test.info;
    }
  }
}

TEST(Metadata, MakesNoPacketForAPlainDocument) {
  COpenDocument copy(Copy(OnePage()));
  EXPECT_FALSE(copy.GetCatalog().Has("Metadata"));
  EXPECT_TRUE(copy.GetFile()->GetInfo().GetValueObject().GetType() == ObjectType::Dictionary);
  EXPECT_TRUE(copy.GetMetadata().GetModDate() && copy.GetMetadata().GetProducer());
}

// A packet is made for PDF/A and from PDF 2.0 on, and never when the metadata is not to be updated.
TEST(Metadata, MakesAPacketWhereTheVersionNeedsOne) {
  const struct {
    TPDFCompliance compliance;
    bool updateMetadata;
    bool hasPacket;
  } cases[] = {
      {ePDF17, true, false},
      {ePDF20, true, true},
      {ePDFA2b, true, true},
      {ePDF20, false, false},
  };
  for (const auto& test : cases) {
    const std::string copy = CopyAs(OnePage().Build(), test.compliance,
                                    [&](CDocument& output) { output.SetUpdateMetadata(test.updateMetadata); });
    EXPECT_EQ(COpenDocument(copy).GetCatalog().Has("Metadata"), test.hasPacket)
        << test.compliance << ' ' << test.updateMetadata;
  }
}

TEST(Metadata, WritesEachHistoryEventOnce) {
  const std::string copy = CopyAs(OnePage().Build(), ePDFA2b, [](CDocument& output) {
    output.GetMetadata().AddPendingHistoryEvent(u"signed");
    output.GetMetadata().AddHistoryEvent(u"converted", u"to PDF/A");
    EXPECT_TRUE(output.Save());
    output.GetMetadata().AddHistoryEvent(u"stamped", u"twice");
    output.SetModified();
  });
  EXPECT_TRUE(Support::PassesQpdfCheck(copy));
  EXPECT_EQ(ReadXmp("-HistoryAction -HistoryParameters", copy),
            "converted, signed, stamped\nto PDF/A, No additional information provided, twice\n");
  EXPECT_THAT(ReadXmp("-HistoryInstanceID", copy), testing::EndsWith(", " + ReadXmp("-InstanceID", copy)));
}

TEST(Metadata, RecordsTheLinearizing) {
  CDocumentCopierT copier;
  copier.SetLinearize(true);
  const ZEB::CStreamPtr target = StreamOf({});
  ASSERT_TRUE(copier.OpenInput(StreamOf(OnePage().Build())));
  copier.GetOutput().SetCompliance(ePDFA2b);
  ASSERT_TRUE(copier.CopyDocument(target));
  EXPECT_EQ(ReadXmp("-HistoryAction -HistoryParameters", TextOf(target)),
            "linearized\nNo additional information provided\n");
}

// A packet without content stands for one that cannot be written.
TEST(Metadata, FailsAPdfASaveWhosePacketCannotBeWritten) {
  for (const TPDFCompliance compliance : {ePDFA2b, ePDF17}) {
    Support::CErrorCollector errors;
    CDocumentCopierT copier(&errors);
    const ZEB::CStreamPtr target = StreamOf({});
    ASSERT_TRUE(copier.OpenInput(StreamOf(WithMetadata("/Title(t)", "<dc:format>x</dc:format>").Build())));
    copier.GetOutput().SetCompliance(compliance);
    ASSERT_TRUE(copier.GetOutput().Create(target));
    ASSERT_TRUE(copier.CopyDocumentMetadata() && copier.CopyPages(1, 0) && copier.CopyDocumentCatalog());
    copier.GetOutput().GetMetadata().GetXMP()->SetMeta(nullptr);
    EXPECT_EQ(copier.GetOutput().Close(), compliance != ePDFA2b);
    EXPECT_THAT(errors.Codes(), Contains(PDF_W_XMPINVALID));
    EXPECT_FALSE(COpenDocument(TextOf(target)).GetCatalog().Has("Metadata"));
  }
}

TEST(Metadata, RepairsXmpForPdfAOnly) {
  const std::string input = WithMetadata("", kTwoAuthors +
                                                 "<pdfuaid:part>1</pdfuaid:part><other:Value>x</other:Value>"
                                                 "<pdfaid:amd>2005</pdfaid:amd>")
                                .Build();
  const std::string properties = "-PDF:Author -XMP-pdfuaid:Part -SchemasPrefix -Value -XMP-pdfaid:Amd";
  EXPECT_EQ(ReadXmp(properties, CopyAs(input, ePDFA2b)), "A, B\n1\npdfuaid\n-\n-\n");
  EXPECT_EQ(ReadXmp(properties, CopyAs(input, ePDF17)), "A\n1\n-\nx\n-\n");
}

// An invoice's announcement whose schema the metadata does not declare gets the declaration where PDF/A keeps the
// invoice, and goes with the invoice before part 3.
TEST(Metadata, DeclaresTheSchemaOfAnInvoiceAnnouncement) {
  const struct {
    std::string ns, prefix;
  } schemas[] = {
      {"urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#", "fx"},
      {"urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#", "zf"},
      {"urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#", "zf"},
      {"urn:ferd:pdfa:invoice:rc#", "zf"},
  };
  for (const auto& [ns, prefix] : schemas) {
    SCOPED_TRACE(ns);
    const std::string announcement = "<rdf:Description rdf:about='' xmlns:" + prefix + "='" + ns + "'><" + prefix +
                                     ":DocumentType>INVOICE</" + prefix + ":DocumentType><" + prefix +
                                     ":Version>1.0</" + prefix + ":Version></rdf:Description>";
    CPdfBuilder pdf = OnePage();
    std::string packet = XmpPacket("");
    packet.insert(packet.find("</rdf:RDF>"), announcement);
    pdf.AddToCatalog("/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML", packet));
    const std::string properties = "-XMP-" + prefix + ":DocumentType -XMP-" + prefix + ":Version -SchemasPrefix";
    EXPECT_EQ(ReadXmp(properties, CopyAs(pdf.Build(), ePDFA3b)), "INVOICE\n1.0\n" + prefix + "\n");
    EXPECT_EQ(ReadXmp(properties, CopyAs(pdf.Build(), ePDFA2b)), "-\n-\n-\n");
  }
}

// An XMP text property of another form than its own, which the repair removes with its report, gives way to the
// readable Info text beside it, which both sides of the PDF/A output then hold rather than losing it.
TEST(Metadata, TakesTheInfoTextWhereTheXmpPropertyHasAnotherForm) {
  const struct {
    std::string xmp, property;  // the one removed
  } cases[] = {
      {"<dc:title rdf:parseType='Resource'><dc:format>x</dc:format></dc:title>", "dc:title"},
      {"<dc:creator rdf:parseType='Resource'><dc:format>x</dc:format></dc:creator>", "dc:creator"},
      {"<dc:description rdf:parseType='Resource'><dc:format>x</dc:format></dc:description>", "dc:description"},
      {"<xmp:CreatorTool><rdf:Bag><rdf:li>x</rdf:li></rdf:Bag></xmp:CreatorTool>", "xmp:CreatorTool"},
      {"<pdf:Keywords><rdf:Bag><rdf:li>x</rdf:li></rdf:Bag></pdf:Keywords>", "pdf:Keywords"},
  };
  for (const auto& test : cases) {
    const std::string input =
        WithMetadata("/Title(Info title)/Author(Info author)/Subject(Info subject)/Creator(Info tool)/Keywords(k1, k2)",
                     test.xmp)
            .Build();
    for (const TPDFCompliance compliance : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(testing::Message() << test.xmp << ' ' << compliance);
      Support::CErrorCollector errors;
      const std::string copy = CopyAs(input, compliance, {}, &errors);
      EXPECT_EQ(
          ReadXmp("-XMP-dc:Title -XMP-dc:Creator -XMP-dc:Description -XMP-xmp:CreatorTool -XMP-pdf:Keywords", copy),
          "Info title\nInfo author\nInfo subject\nInfo tool\nk1, k2\n");
      EXPECT_EQ(ReadXmp("-PDF:Title -PDF:Author -PDF:Subject -PDF:Creator -PDF:Keywords", copy),
                "Info title\nInfo author\nInfo subject\nInfo tool\nk1, k2\n");
      std::vector<std::string> removals;
      for (const auto& error : errors.Errors()) {
        if (error->GetCode() == XMP_W_SREP_RM) removals.push_back(ZEB::WideToAnsi(error->GetMessage()));
      }
      EXPECT_EQ(removals, std::vector<std::string>{test.property + " :: Value removed because it cannot be repaired."});
      EXPECT_EQ(std::ranges::count(errors.Codes(), PDF_W_XMPINVALID), 0);
      COpenDocument reopened(copy);
      CMetadata& metadata = reopened.GetMetadata();
      for (const CInfoMapping& mapping : GetInfoMappings()) {
        EXPECT_TRUE(CheckInfoEntry(&reopened, metadata.GetInfo(), mapping, metadata.GetXMP()->GetMeta(), {true, true}));
      }
    }
  }
}

// The output's identification replaces that of the input, a PDF/A-4 claim with its revision or a PDF/A-1 claim with a
// corrigendum included, and nothing of it is told lost.
TEST(Metadata, ReplacesTheIdentificationOfTheInput) {
  for (const std::string_view claim : {"<pdfaid:part>4</pdfaid:part><pdfaid:rev>2020</pdfaid:rev>",
                                       "<pdfaid:part>1</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>"
                                       "<pdfaid:corr>1</pdfaid:corr>"}) {
    const std::string input = WithMetadata("/Title(t)", std::string(claim)).Build();
    for (const TPDFCompliance compliance : {ePDFA1b, ePDFA2b, ePDFA3u}) {
      SCOPED_TRACE(testing::Message() << claim << ' ' << compliance);
      Support::CErrorCollector errors;
      const std::string output = CopyAs(input, compliance, {}, &errors);
      EXPECT_THAT(errors.Codes(), Not(Contains(XMP_W_SREP_RM)));
      COpenDocument copy(output);
      const XMP::CMeta& meta = *copy.GetMetadata().GetXMP()->GetMeta();
      const XML::CUri* ns = meta.GetWellKnownNamespace(XMP::TWellKnownNamespace::ePdfaId);
      EXPECT_FALSE(meta.FindProperty(ns, u"rev"));
      EXPECT_FALSE(meta.FindProperty(ns, u"corr"));
      EXPECT_EQ(meta.FindText(ns, u"part"), compliance == ePDFA1b ? u"1" : compliance == ePDFA2b ? u"2" : u"3");
      EXPECT_EQ(ReadXmp("-Title", output), "t\n");
    }
  }
}

// The schemas of PDF/A have no pdf:Trapped. Its "Unknown" is the state of no value and goes without a word; a value
// of no state goes with its report.
TEST(Metadata, LeavesAnUnknownTrappingOutOfPdfAXmpWithoutReportingItsLoss) {
  const struct {
    std::string info, trapped;
    int removals;
    std::string infoTrapped;
  } cases[] = {
      {"/Trapped/Unknown", "Unknown", 0, "Unknown"},
      {"", "Unknown", 0, ""},
      {"/Trapped/True", "Unknown", 0, "True"},
      {"", "maybe", 1, ""},
  };
  for (const auto& test : cases) {
    const std::string input =
        WithMetadata("/Title(t)" + test.info, "<pdf:Trapped>" + test.trapped + "</pdf:Trapped>").Build();
    for (const TPDFCompliance compliance : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(testing::Message() << test.info << ' ' << test.trapped << ' ' << compliance);
      Support::CErrorCollector errors;
      const std::string copy = CopyAs(input, compliance, {}, &errors);
      EXPECT_EQ(std::ranges::count(errors.Codes(), XMP_W_SREP_RM), test.removals);
      EXPECT_EQ(ReadXmp("-XMP-pdf:Trapped", copy), "-\n");
      COpenDocument reopened(copy);
      const CObjectPtr trapped = reopened.GetMetadata().GetInfo()["Trapped"];
      EXPECT_EQ(trapped ? trapped.GetName() : "", test.infoTrapped);
    }
  }
}

// Saving gives the output the time of its metadata, so the input's, readable or not, is no loss.
TEST(Metadata, ReplacesTheTimeOfTheMetadataWithoutReportingItsLoss) {
  for (const std::string time : {"2021-02-29T10:00:00Z", "2021-13-01", "2020-05-01T10:00:00Z"}) {
    const std::string input = WithMetadata("/Title(t)", "<xmp:MetadataDate>" + time + "</xmp:MetadataDate>").Build();
    for (const TPDFCompliance compliance : {ePDFA1b, ePDFA2b, ePDF17}) {
      SCOPED_TRACE(testing::Message() << time << ' ' << compliance);
      Support::CErrorCollector errors;
      const std::string copy = CopyAs(input, compliance, {}, &errors);
      EXPECT_EQ(std::ranges::count(errors.Codes(), XMP_W_SREP_RM), 0);
      const std::string written = ReadXmp("-XMP-xmp:MetadataDate -XMP-xmp:ModifyDate", copy);
      const size_t lineEnd = written.find('\n');
      ASSERT_NE(lineEnd, written.npos);
      EXPECT_EQ(written.substr(0, lineEnd + 1), written.substr(lineEnd + 1));
    }
  }
}

// tiff:DateTime, which PDF/A allows beside xmp:ModifyDate, keeps its value under its own name and does not become the
// time of the output, with or without the input's own modification date beside it. pdf:ModDate, which PDF/A forbids,
// is the input's modification date, which the output's replaces.
TEST(Metadata, GivesTheOutputItsOwnModificationDateAndKeepsAnImageDate) {
  const std::string imageDate =
      "<tiff:DateTime xmlns:tiff='http://ns.adobe.com/tiff/1.0/'>2019-05-05T08:00:00Z</tiff:DateTime>";
  const std::string pdfDate = "<pdf:ModDate>2021-03-03T09:00:00Z</pdf:ModDate>";
  // The repair writes this one as the other.
  const std::string blankDate =
      "<tiff:DateTime xmlns:tiff='http://ns.adobe.com/tiff/1.0/'>2019-05-05 08:00:00Z</tiff:DateTime>";
  for (const std::string& properties : {imageDate, imageDate + "<xmp:ModifyDate>2020-01-01T10:00:00Z</xmp:ModifyDate>",
                                        imageDate + pdfDate, pdfDate + imageDate, blankDate}) {
    const std::string input = WithMetadata("/ModDate(D:20200101100000Z)", properties).Build();
    for (const TPDFCompliance compliance : {ePDFA1b, ePDFA2b, ePDF17}) {
      SCOPED_TRACE(testing::Message() << properties << ' ' << compliance);
      const std::string copy = CopyAs(input, compliance);
      const std::string written = ReadXmp("-XMP-xmp:MetadataDate -XMP-xmp:ModifyDate -XMP-tiff:DateTime", copy);
      const size_t lineEnd = written.find('\n');
      ASSERT_NE(lineEnd, written.npos);
      EXPECT_EQ(written.substr(0, lineEnd + 1), written.substr(lineEnd + 1, lineEnd + 1)) << written;
      EXPECT_THAT(written, testing::EndsWith("\n2019:05:05 08:00:00Z\n"));
      EXPECT_THAT(written, testing::Not(testing::HasSubstr("2020")));
      EXPECT_THAT(written, testing::Not(testing::HasSubstr("2021")));
    }
  }
}

// A property of a type that nothing defines loses its description and its value, with a report, and the rest of the
// metadata stays. A field of such a type inside a defined structure type still fails validation, and the XMP goes.
TEST(Metadata, DropsPdfAXmpThatRepairCannotMend) {
  const auto declaring = [](std::string_view propertyType, std::string_view valueTypes) {
    return "<pdfaExtension:schemas xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'"
           " xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#' "
           "xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#' "
           "xmlns:pdfaType='http://www.aiim.org/pdfa/ns/type#'"
           " xmlns:pdfaField='http://www.aiim.org/pdfa/ns/field#'>"
           "<rdf:Bag><rdf:li rdf:parseType='Resource' pdfaSchema:schema='Other' pdfaSchema:prefix='other'"
           " pdfaSchema:namespaceURI='http://example.org/other/'><pdfaSchema:property><rdf:Seq><rdf:li"
           " pdfaProperty:name='Value' pdfaProperty:valueType='" +
           std::string(propertyType) +
           "' pdfaProperty:category='external'"
           " pdfaProperty:description=''/></rdf:Seq></pdfaSchema:property>" +
           std::string(valueTypes) +
           "</rdf:li></rdf:Bag></pdfaExtension:schemas>"
           "<other:Value>x</other:Value>";
  };
  const std::string undefinedField =
      "<pdfaSchema:valueType><rdf:Seq><rdf:li rdf:parseType='Resource' pdfaType:type='Point'"
      " pdfaType:namespaceURI='http://example.org/point/' pdfaType:prefix='pt' pdfaType:description=''>"
      "<pdfaType:field><rdf:Seq><rdf:li pdfaField:name='X' pdfaField:valueType='Unheard' pdfaField:description=''/>"
      "</rdf:Seq></pdfaType:field></rdf:li></rdf:Seq></pdfaSchema:valueType>";
  const struct {
    std::string xmp;
    bool isDropped;
  } kCases[] = {{declaring("Unheard", ""), false},
                {declaring("bag Unheard", ""), false},
                {declaring("Point", undefinedField), true}};
  for (const auto& [xmp, isDropped] : kCases) {
    const std::string input = WithMetadata("/Title(Kept)", xmp).Build();
    for (const TPDFCompliance compliance : {ePDFA1b, ePDFA2b, ePDF17}) {
      SCOPED_TRACE(testing::Message() << xmp << ' ' << compliance);
      const bool isPdfA = compliance != ePDF17;
      Support::CErrorCollector errors;
      const std::string copy = CopyAs(input, compliance, {}, &errors);
      const std::string part = !isPdfA ? "-" : compliance == ePDFA1b ? "1" : "2";
      const std::string value = isPdfA || isDropped ? "-" : "x";
      EXPECT_EQ(ReadXmp("-XMP-dc:Title -XMP-pdfaid:Part -XMP-other:Value", copy),
                "Kept\n" + part + "\n" + value + "\n");
      EXPECT_EQ(std::ranges::count(errors.Codes(), PDF_W_XMPINVALID), isPdfA && isDropped);
      if (!isDropped) {
        EXPECT_EQ(std::ranges::count(errors.Codes(), XMP_W_SREP_RM), isPdfA);
      }
    }
  }
}

// A declaration that lacks a property's description goes with the values it describes, and the rest of the metadata
// stays. One that lacks only the schema's own description, which readers of every part ask for, is described by its
// namespace and keeps its values.
TEST(Metadata, KeepsPdfAXmpWhenItDropsABrokenDeclaration) {
  const auto declaring = [](std::string_view schema, std::string_view description) {
    return "<pdfaExtension:schemas xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'"
           " xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#' "
           "xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#'>"
           "<rdf:Bag><rdf:li rdf:parseType='Resource' " +
           std::string(schema) +
           " pdfaSchema:prefix='other'"
           " pdfaSchema:namespaceURI='http://example.org/other/'><pdfaSchema:property><rdf:Seq><rdf:li"
           " pdfaProperty:name='Value' pdfaProperty:valueType='Text' pdfaProperty:category='external' " +
           std::string(description) +
           "/></rdf:Seq></pdfaSchema:property></rdf:li></rdf:Bag></pdfaExtension:schemas><other:Value>x</other:Value>";
  };
  const struct {
    std::string declaration;
    std::string_view value;
  } cases[] = {
      {declaring("pdfaSchema:schema='Other'", ""), "-"},
      {declaring("", "pdfaProperty:description='d'"), "x"},
  };
  for (const auto& [declaration, value] : cases) {
    for (const TPDFCompliance compliance : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(testing::Message() << declaration << ' ' << compliance);
      Support::CErrorCollector errors;
      const std::string copy = CopyAs(WithMetadata("/Title(Kept)", declaration).Build(), compliance, {}, &errors);
      EXPECT_EQ(ReadXmp("-XMP-dc:Title -XMP-pdfaid:Part -XMP-other:Value", copy),
                std::string("Kept\n") + (compliance == ePDFA1b ? "1" : "2") + "\n" + std::string(value) + "\n");
      EXPECT_THAT(errors.Codes(), Not(Contains(PDF_W_XMPINVALID)));
      if (value == "-") {
        EXPECT_THAT(errors.Codes(), Contains(XMP_W_SREP_RM));
      } else {
        EXPECT_THAT(errors.Codes(), Not(Contains(XMP_W_SREP_RM)));
        EXPECT_THAT(copy, testing::HasSubstr("<pdfaSchema:schema>http://example.org/other/</pdfaSchema:schema>"));
      }
    }
  }
}

// A predefined property that an extension schema describes anew keeps its value and its predefined type; the other
// description goes, while a new property of that namespace stays described. A value that only the other description
// fits, such as a list for a predefined Text, keeps that description; a value that neither fits, such as a text for an
// Integer over a predefined Lang Alt, is repaired to the predefined type.
TEST(Metadata, KeepsThePredefinedTypeOfAPropertyDescribedAnew) {
  const auto property = [](std::string_view name, std::string_view type) {
    return "<rdf:li rdf:parseType='Resource'><pdfaProperty:name>" + std::string(name) +
           "</pdfaProperty:name><pdfaProperty:valueType>" + std::string(type) +
           "</pdfaProperty:valueType><pdfaProperty:category>external</pdfaProperty:category>"
           "<pdfaProperty:description>d</pdfaProperty:description></rdf:li>";
  };
  const std::string xmp =
      "<pdfaExtension:schemas xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'"
      " xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#' "
      "xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#'>"
      "<rdf:Bag><rdf:li rdf:parseType='Resource'><pdfaSchema:schema>Titles</pdfaSchema:schema>"
      "<pdfaSchema:namespaceURI>http://purl.org/dc/elements/1.1/</pdfaSchema:namespaceURI>"
      "<pdfaSchema:prefix>dc</pdfaSchema:prefix><pdfaSchema:property><rdf:Seq>" +
      property("title", "Text") + property("shelf", "Text") + property("rights", "Integer") +
      "</rdf:Seq></pdfaSchema:property></rdf:li><rdf:li rdf:parseType='Resource'><pdfaSchema:schema>Labels"
      "</pdfaSchema:schema><pdfaSchema:namespaceURI>http://ns.adobe.com/xap/1.0/</pdfaSchema:namespaceURI>"
      "<pdfaSchema:prefix>xmp</pdfaSchema:prefix><pdfaSchema:property><rdf:Seq>" +
      property("Label", "Seq Text") +
      "</rdf:Seq></pdfaSchema:property></rdf:li></rdf:Bag></pdfaExtension:schemas>"
      "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Mine</rdf:li></rdf:Alt></dc:title><dc:shelf>3</dc:shelf>"
      "<dc:rights>Free</dc:rights><xmp:Label><rdf:Seq><rdf:li>a</rdf:li><rdf:li>b</rdf:li></rdf:Seq></xmp:Label>";
  const std::string input = WithMetadata("/Title(Mine)", xmp).Build();
  for (const TPDFCompliance compliance : {ePDFA1b, ePDFA2b, ePDFA3b}) {
    SCOPED_TRACE(compliance);
    Support::CErrorCollector errors;
    const std::string copy = CopyAs(input, compliance, {}, &errors);
    EXPECT_EQ(ReadXmp("-XMP-dc:Title -XMP-dc:Shelf -XMP-dc:Rights", copy), "Mine\n3\nFree\n");
    EXPECT_THAT(copy, Not(testing::HasSubstr("<pdfaProperty:name>title</pdfaProperty:name>")));
    EXPECT_THAT(copy, Not(testing::HasSubstr("<pdfaProperty:name>rights</pdfaProperty:name>")));
    EXPECT_THAT(copy, testing::HasSubstr("<pdfaProperty:name>shelf</pdfaProperty:name>"));
    EXPECT_THAT(copy, testing::HasSubstr("<pdfaProperty:name>Label</pdfaProperty:name>"));
    EXPECT_THAT(copy, testing::ContainsRegex("<xmp:Label>\\s*<rdf:Seq>\\s*<rdf:li>a</rdf:li>\\s*<rdf:li>b</rdf:li>"));
    EXPECT_THAT(errors.Codes(), Contains(XMP_I_SREP_RM));
    EXPECT_THAT(errors.Codes(), Not(Contains(XMP_W_SREP_RM)));
    EXPECT_THAT(errors.Codes(), Not(Contains(PDF_W_XMPINVALID)));
    EXPECT_THAT(errors.Codes(), Not(Contains(XMP_W_SVAL_TYPE)));
  }
}

// What the document's extension schemas describe, the metadata of its pages may use, except in PDF/A-1, where the
// copier keeps them only for levels u and a.
TEST(Metadata, KeepsTheExtensionSchemasForTheMetadataOfObjects) {
  struct CCopier : CDocumentCopierT {
    using CDocumentCopierT::GetDocumentSchemaPool;
  };
  const std::string schema =
      "<pdfaExtension:schemas xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'"
      " xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#' "
      "xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#'>"
      "<rdf:Bag><rdf:li rdf:parseType='Resource'><pdfaSchema:schema>Other</pdfaSchema:schema>"
      "<pdfaSchema:prefix>other</pdfaSchema:prefix><pdfaSchema:namespaceURI>http://example.org/other/"
      "</pdfaSchema:namespaceURI><pdfaSchema:property><rdf:Seq><rdf:li rdf:parseType='Resource'>"
      "<pdfaProperty:name>Value</pdfaProperty:name><pdfaProperty:valueType>Text</pdfaProperty:valueType>"
      "<pdfaProperty:category>external</pdfaProperty:category><pdfaProperty:description>V</pdfaProperty:description>"
      "</rdf:li></rdf:Seq></pdfaSchema:property></rdf:li></rdf:Bag></pdfaExtension:schemas>"
      "<other:Value>x</other:Value>";
  const std::string input = WithMetadata("", schema).Build();
  for (const auto& [compliance, kept] : {std::pair{ePDFA1b, false},
                                         {ePDFA1a, true},
                                         {ePDFA2b, true},
                                         {ePDFA2u, true},
                                         {ePDFA3b, true},
                                         {ePDF17, false}}) {
    CCopier copier;
    ASSERT_TRUE(copier.OpenInput(StreamOf(input)));
    copier.GetOutput().SetCompliance(compliance);
    ASSERT_TRUE(copier.GetOutput().Create(StreamOf({})));
    ASSERT_TRUE(copier.CopyDocumentMetadata());
    const XMP::CSchemaDescriptionPool* pool = copier.GetDocumentSchemaPool();
    ASSERT_EQ(pool != nullptr, kept) << compliance;
    if (!pool) continue;
    EXPECT_TRUE(std::ranges::any_of(pool->GetSchemaMap(), [](const auto& entry) {
      return entry.first->GetText() == u"http://example.org/other/";
    })) << compliance;
  }
}

TEST(Metadata, ReportsOnlyAStreamThatCannotBeDecoded) {
  for (const std::string entries : {"", "/Filter/Unknown"}) {
    CPdfBuilder pdf = OnePage();
    pdf.AddToCatalog("/Metadata " + pdf.AddStream(entries, ""));
    COpenDocument document(pdf);
    EXPECT_EQ(document.GetMetadata().GetXMP(), nullptr);
    EXPECT_EQ(std::ranges::count(document.Codes(), PDF_W_XMPINVALID), !entries.empty());
  }
}

TEST(Metadata, TakesTheCallersPacketAndEntriesForEveryCopy) {
  CDocumentCopierT copier;
  EXPECT_FALSE(copier.SetMetadataStream(StreamOf("no XML")));
  ASSERT_TRUE(copier.SetMetadataStream(StreamOf(XmpPacket("<xmp:Label>mine</xmp:Label>"))));
  EXPECT_FALSE(copier.SetMetadataStream(StreamOf("")));
  // A stream of unknown length that turns out empty holds no packet, and clears the caller's.
  CDocumentCopierT cleared;
  ASSERT_TRUE(cleared.SetMetadataStream(StreamOf(XmpPacket("<xmp:Label>mine</xmp:Label>"))));
  const TQuarnelStreamDescriptor empty{.pfRead = [](void*, void*, size_t) -> size_t { return 0; }};
  EXPECT_FALSE(cleared.SetMetadataStream(ZEB::MakeObject<ZEB::CCAPIStreamAdapter>(&empty)));
  EXPECT_FALSE(cleared.HasReplacementMetadata());
  copier.SetInfoEntry(u"Subject", u"first");
  copier.SetInfoEntry(u"Subject", u"second");
  for (const std::string title : {"one", "two"}) {
    const ZEB::CStreamPtr target = StreamOf({});
    ASSERT_TRUE(
        copier.OpenInput(StreamOf(WithMetadata("/Title(" + title + ")", "<xmp:Label>theirs</xmp:Label>").Build())));
    ASSERT_TRUE(copier.CopyDocument(target));
    EXPECT_EQ(ReadXmp("-Label -XMP-dc:Title -XMP-dc:Description", TextOf(target)), "mine\n" + title + "\nsecond\n");
  }
}

// An XMP date with an hour gives a zone, so a date set without one is said in Info as XMP holds it, and both sides
// agree at PDF/A-1 (ISO 19005-1, 6.7.3).
TEST(Metadata, SetsADateOnBothSidesAsXmpHoldsIt) {
  for (const auto& [given, info] : {std::pair{u"D:2020031512", u"D:20200315120000Z"},
                                    {u"D:20200315123045", u"D:20200315123045Z"},
                                    {u"D:20200315+01'00'", u"D:20200315"},
                                    {u"D:20200315123045-08'30'", u"D:20200315123045-08'30'"}}) {
    const std::string copy = CopyAs(WithMetadata("", "").Build(), ePDFA1b, [&](CDocument& output) {
      EXPECT_TRUE(output.GetMetadata().SetInfoEntry(u"CreationDate", given));
      EXPECT_EQ(output.GetMetadata().GetInfo()["CreationDate"].GetText(), info);
    });
    COpenDocument reopened(copy);
    CMetadata& metadata = reopened.GetMetadata();
    EXPECT_TRUE(CheckInfoEntry(&reopened, metadata.GetInfo(), *FindInfoMapping("CreationDate"),
                               metadata.GetXMP()->GetMeta(), {true, true}))
        << ZEB::WideToAnsi(given);
  }
}

// A date that the caller sets is made to agree on both sides as the one the input brings.
TEST(Metadata, SetsADateThatInfoCanHoldForPdfA1) {
  for (const auto& [compliance, created] : {std::pair{ePDFA1b, "2020:03:01\n"}, {ePDFA2b, "2020:03\n"}}) {
    const std::string copy = CopyAs(WithMetadata("", "").Build(), compliance, [](CDocument& output) {
      EXPECT_TRUE(output.GetMetadata().SetInfoEntry(u"CreationDate", u"D:202003"));
    });
    EXPECT_EQ(ReadXmp("-XMP-xmp:CreateDate", copy), created) << compliance;
    COpenDocument reopened(copy);
    CMetadata& metadata = reopened.GetMetadata();
    EXPECT_TRUE(CheckInfoEntry(&reopened, metadata.GetInfo(), *FindInfoMapping("CreationDate"),
                               metadata.GetXMP()->GetMeta(), {compliance == ePDFA1b, true}))
        << compliance;
  }
}

std::string Utf16Hex(std::u16string_view text) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string hex = "<FEFF";
  for (const char16_t unit : text) {
    for (const int shift : {12, 8, 4, 0}) hex += kDigits[(unit >> shift) & 0xF];
  }
  return hex + ">";
}

// A string of PDF/A-1 holds 65535 bytes, of the later parts 32767 (ISO 19005-1, 6.1.12; ISO 19005-2, 6.1.13). XMP
// keeps the whole text; Info a beginning of it from part 2 on, and nothing at part 1, where the two must agree. A
// text that the caller sets is held to the same limit as one that the input brings.
TEST(Metadata, KeepsInfoTextWithinTheStringLimit) {
  const std::u16string letters(40000, u'A');
  const std::u16string cyrillic(20000, u'\u0416');
  // The cut falls inside a surrogate pair, which goes as a whole.
  const std::u16string pair = std::u16string(16381, u'\u0416') + u"\U0001F600" + std::u16string(100, u'\u0416');
  // The letters before the first character that PDFDocEncoding lacks are more than UTF-16 holds.
  const std::u16string mixed = letters.substr(0, 20000) + cyrillic;
  const struct {
    std::u16string title;
    TPDFCompliance compliance;
    size_t kept;  // characters; 0 for no Info entry
  } cases[] = {
      {letters, ePDFA2b, 32767},  {letters, ePDFA3b, 32767}, {letters, ePDFA1b, 40000}, {letters + letters, ePDFA1b, 0},
      {cyrillic, ePDFA2b, 16382}, {pair, ePDFA2b, 16381},    {mixed, ePDFA2b, 20000},
  };
  for (const auto& test : cases)
    for (const bool isSet : {false, true}) {
      const std::string input = WithMetadata(isSet ? "" : "/Title" + Utf16Hex(test.title), "").Build();
      COpenDocument reopened(isSet ? CopyAs(input, test.compliance,
                                            [&](CDocument& output) {
                                              EXPECT_TRUE(output.GetMetadata().SetInfoEntry(u"Title", test.title));
                                            })
                                   : CopyAs(input, test.compliance));
      CMetadata& metadata = reopened.GetMetadata();
      const CObjectPtr title = metadata.GetInfo()["Title"];
      // Compared by length, and by content without printing it.
      EXPECT_EQ(title.GetText().size(), test.kept) << test.compliance << " " << test.title.size() << " " << isSet;
      EXPECT_TRUE(test.title.starts_with(title.GetText())) << test.compliance << " " << test.title.size();
      EXPECT_LE(title.GetStringValue().size(), test.compliance == ePDFA1b ? 65535 : 32767);
      const XMP::CMeta& meta = *metadata.GetXMP()->GetMeta();
      const auto* alternatives = dynamic_cast<const XMP::CAlt*>(
          meta.FindProperty(meta.GetWellKnownNamespace(XMP::TWellKnownNamespace::eDublinCore), u"title"));
      ASSERT_TRUE(alternatives);
      EXPECT_TRUE(alternatives->GetLangValue(XMP::kDefaultLanguage) == test.title);
      if (test.compliance == ePDFA1b) {
        EXPECT_TRUE(CheckInfoEntry(&reopened, metadata.GetInfo(), *FindInfoMapping("Title"), &meta, {true, true}));
      }
    }
}

TEST(MetadataChecks, CompareInfoWithXmp) {
  const std::string noon = "/CreationDate(D:20200101120000+01'00')";
  const auto created = [](const std::string& date) { return "<xmp:CreateDate>" + date + "</xmp:CreateDate>"; };
  const auto modified = [](const std::string& date) { return "<xmp:ModifyDate>" + date + "</xmp:ModifyDate>"; };
  const struct {
    std::string info, xmp;
    CInfoCheckOptions options;
    std::vector<uint32_t> codes;
  } cases[] = {
      {"/Title(a)", "", {true}, {PDF_E_INFOXMPMISS}},
      {"/Title(a)", "", {false}, {PDF_I_INFOXMPMISS}},
      {"/Title/Name", "", {true}, {}},
      {"/Author(A)", kTwoAuthors, {true}, {PDF_E_INFOXMPNSYNC}},
      {"/Author(A)", kTwoAuthors, {false}, {}},
      {noon, created("2020-01-01T11:00:00Z"), {true, true}, {}},
      {noon, created("2020-01-01T11:00:00"), {false}, {PDF_I_INFOXMPNSYNC}},
      {noon, created("2020-01-01T11:00Z"), {true, false}, {}},
      {noon, created("2020-01-01T11:00Z"), {true, true}, {SVAL_E_INFOXMPNSYNC}},
      // A zone only after the seconds; others read "+01" as the seconds.
      {"/CreationDate(D:202001011200+01'00')", created("2020-01-01T12:00+01:00"), {true}, {PDF_E_INFOXMPNSYNC}},
      // Without month or day a PDF date means the first of them; an XMP date of a year or a month does not.
      {"/CreationDate(D:2020)", created("2020"), {true}, {PDF_E_INFOXMPNSYNC}},
      {"/CreationDate(D:202003)", created("2020-03"), {false, true}, {}},
      {"/CreationDate(D:2020)", created("2020-01-01"), {true}, {}},
      // A date in the form of XMP is no PDF date, even where it names the same time.
      {"/CreationDate(2020-01-01T12:00:00+01:00)", created("2020-01-01T12:00:00+01:00"), {true}, {PDF_E_INFOXMPNSYNC}},
      {"/CreationDate(D:2020-01-01T12:00:00+01:00)",
       created("2020-01-01T12:00:00+01:00"),
       {false},
       {PDF_I_INFOXMPNSYNC}},
      // So is one that goes on as a PDF date, with a zone of apostrophes or a time without colons.
      {"/CreationDate(D:2020-01-01T12:00:00+01'00')",
       created("2020-01-01T12:00:00+01:00"),
       {true},
       {PDF_E_INFOXMPNSYNC}},
      {"/CreationDate( 2020-01-01T120000+01'00')", created("2020-01-01T12:00:00+01:00"), {true}, {PDF_E_INFOXMPNSYNC}},
      // Nor is one without the prefix, with a zone without its apostrophe, or with more after it, though a
      // conversion reads the time from each of them.
      {"/CreationDate(20200101120000Z)", created("2020-01-01T12:00:00Z"), {true}, {PDF_E_INFOXMPNSYNC}},
      {"/CreationDate(D:20200101120000+0100)", created("2020-01-01T11:00:00Z"), {true}, {PDF_E_INFOXMPNSYNC}},
      {"/CreationDate(D:20200101120000Zjunk)", created("2020-01-01T12:00:00Z"), {true}, {PDF_E_INFOXMPNSYNC}},
      {"/CreationDate(D:20200101120000+01'00'x)", created("2020-01-01T11:00:00Z"), {true}, {PDF_E_INFOXMPNSYNC}},
      // Nor one with an apostrophe where no hours or minutes go before it.
      {"/CreationDate(D:20200101120000Z'00')", created("2020-01-01T12:00:00Z"), {true}, {PDF_E_INFOXMPNSYNC}},
      {"/CreationDate(D:20200101120000Z'')", created("2020-01-01T12:00:00Z"), {true}, {PDF_E_INFOXMPNSYNC}},
      {"/ModDate(D:20200101120000+01'')", modified("2020-01-01T11:00:00Z"), {true}, {PDF_E_INFOXMPNSYNC}},
      {"/ModDate(D:20200101120000Z')", modified("2020-01-01T12:00:00Z"), {true}, {}},
      // A date that a string holds up to a zero, the terminator that some producers store, is no PDF date to others.
      {"/CreationDate<FEFF0044003A0032003000320030>", created("2020-01-01"), {true}, {}},
      {"/CreationDate<FEFF0044003A0032003000320030000000>", created("2020-01-01"), {true}, {PDF_E_INFOXMPNSYNC}},
      {"/CreationDate(D:20200101120000Z\\000)", created("2020-01-01T12:00:00Z"), {true}, {PDF_E_INFOXMPNSYNC}},
      // A text goes on after a zero inside it, where XMP cannot; a zero at its end is a terminator.
      {"/Title(a\\000b)",
       "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>a</rdf:li></rdf:Alt></dc:title>",
       {true},
       {PDF_E_INFOXMPNSYNC}},
      {"/Title<FEFF006100000062>",
       "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>a</rdf:li></rdf:Alt></dc:title>",
       {false},
       {PDF_I_INFOXMPNSYNC}},
      {"/Title(ab\\000)/Author<FEFF00410000>",
       "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>ab</rdf:li></rdf:Alt></dc:title>"
       "<dc:creator><rdf:Seq><rdf:li>A</rdf:li></rdf:Seq></dc:creator>",
       {true},
       {}},
      // The last apostrophe may be left out, and Z may be followed by a zone of its own.
      {"/CreationDate(D:20200101120000+01'00)", created("2020-01-01T11:00:00Z"), {true}, {}},
      {"/CreationDate(D:20200101120000Z00'00')", created("2020-01-01T12:00:00Z"), {true}, {}},
      {"/CreationDate(D:20200101120000-05'30')", created("2020-01-01T17:30:00Z"), {true}, {}},
      // Each form of a PDF date is equivalent where it names the XMP time, a zone of hours alone too; only the strict
      // comparison asks for the same fields.
      {"/CreationDate(D:20200101120000Z)/ModDate(D:202003)",
       created("2020-01-01T12:00:00Z") + modified("2020-03-01"),
       {true},
       {}},
      {"/CreationDate(D:20200101120000+01')/ModDate(D:20200101120000-05)",
       created("2020-01-01T11:00:00Z") + modified("2020-01-01T17:00:00Z"),
       {true},
       {}},
      {"/CreationDate(D:20200101120000+01)", created("2020-01-01T12:00:00+01:00"), {true}, {}},
      {"/ModDate(D:20200101120000+01')", modified("2020-01-01T11:00:00Z"), {true, true}, {SVAL_E_INFOXMPNSYNC}},
      {"/ModDate(D:20200101120000+01')", modified("2020-01-01T11:00:00"), {true}, {PDF_E_INFOXMPNSYNC}},
      // Readers take either of two default titles.
      {"/Title(a)",
       "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>a</rdf:li><rdf:li xml:lang='x-default'>b</rdf:li></rdf:Alt>"
       "</dc:title>",
       {true},
       {PDF_E_INFOXMPNSYNC}},
      // Others read text without a byte-order mark, or little-endian, as PDFDocEncoding.
      {"/Title<00410042>/Author<FFFE4100>",
       "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>AB</rdf:li></rdf:Alt></dc:title>"
       "<dc:creator><rdf:Seq><rdf:li>A</rdf:li></rdf:Seq></dc:creator>",
       {true},
       {PDF_E_INFOXMPNSYNC, PDF_E_INFOXMPNSYNC}},
  };
  for (const auto& test : cases) {
    COpenDocument document(WithMetadata(test.info, test.xmp));
    CMetadata& metadata = document.GetMetadata();
    for (const CInfoMapping& mapping : GetInfoMappings()) {
      CheckInfoEntry(&document, metadata.GetInfo(), mapping, metadata.GetXMP()->GetMeta(), test.options);
    }
    EXPECT_EQ(document.Codes(), test.codes) << test.info << test.xmp;
  }
}

// Without a tree there is no prefix to ask for, and the message names the property by its usual one.
TEST(MetadataChecks, NameTheMissingPropertyWithoutATree) {
  COpenDocument document(WithMetadata("/Title(a)", std::nullopt));
  EXPECT_FALSE(CheckInfoEntry(&document, document.GetMetadata().GetInfo(), *FindInfoMapping("Title"), nullptr, {true}));
  ASSERT_EQ(document.Errors().size(), 1);
  EXPECT_EQ(document.Errors()[0]->GetMessage(),
            u"The required XMP property 'dc:title' for the document information entry 'Title' is missing.");
}

// The claim comes from the compliance alone; a plain document gets a packet only from PDF 2.0 on.
TEST(Metadata, WritesTheIdentificationOfItsCompliance) {
  using XMP::TWellKnownNamespace;
  const std::string claim =
      "<pdfaid:part>1</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>"
      "<pdfaid:amd>2005</pdfaid:amd><pdfaid:corr>1</pdfaid:corr>";
  const struct {
    TPDFCompliance code;
    bool hasXmp;
    std::string expected;  // part, conformance, amd, corr, PDFVersion, format; "-" for none.
  } cases[] = {
      {ePDFA2u, true, "2 U - - 1.7 application/pdf"},
      {ePDFA1a, true, "1 A - - 1.4 application/pdf"},
      {ePDFA3b, false, "3 B - - 1.7 application/pdf"},
      {ePDF15, true, "- - - - 1.5 application/pdf"},
      {ePDFUnk, true, "- - - - - application/pdf"},
      {ePDF20, false, "- - - - 2.0 application/pdf"},
      {ePDF15, false, "no packet"},
  };
  for (const auto& test : cases) {
    COpenDocument document(WithMetadata("", test.hasXmp ? std::optional(claim) : std::nullopt));
    document.SetCompliance(test.code);
    CMetadata& metadata = document.GetMetadata();
    metadata.WritePDFAIdentification();
    const XMP::CPacket* packet = metadata.GetXMP();
    std::string found = packet ? "" : "no packet";
    const auto add = [&](TWellKnownNamespace ns, std::u16string_view name) {
      const XMP::CMeta& meta = *packet->GetMeta();
      const std::optional<std::u16string_view> value = meta.FindText(meta.GetWellKnownNamespace(ns), name);
      found += (found.empty() ? "" : " ") + (value ? ZEB::WideToAnsi(*value) : "-");
    };
    if (packet) {
      for (const std::u16string_view name : {u"part", u"conformance", u"amd", u"corr"}) {
        add(TWellKnownNamespace::ePdfaId, name);
      }
      add(TWellKnownNamespace::ePdf, u"PDFVersion");
      add(TWellKnownNamespace::eDublinCore, u"format");
    }
    EXPECT_EQ(found, test.expected) << test.code;
  }
}

TEST(MetadataChecks, ReportAWrongIdentification) {
  Support::CErrorCollector errors;
  constexpr std::u16string_view kLevels[] = {u"A", u"U", u"B"};
  EXPECT_TRUE(CheckPDFAIdPart(&errors, u"2", u"2") && CheckPDFAIdConformance(&errors, u"U", kLevels) &&
              CheckPDFAIdAmd(&errors, {}) && CheckPDFAIdCorr(&errors, {}));
  EXPECT_FALSE(CheckPDFAIdConformance(&errors, u"a", kLevels) || CheckPDFAIdPart(&errors, {}, u"2") ||
               CheckPDFAIdAmd(&errors, u"") || CheckPDFAIdCorr(&errors, u"1"));
  ASSERT_THAT(errors.Codes(), ElementsAre(PDF_E_XMPVALREQ, PDF_E_XMPPROPREQ, SVAL_E_XMPVALREQ, PDF_E_XMPVALREQ));
  EXPECT_EQ(errors.Errors()[0]->GetMessage(),
            u"The XMP property 'pdfaid:conformance' has the invalid value 'a'. Required is 'A or U or B'.");
}

TEST(XMPErrorContext, ForbidsDeprecatedAttributesWhenStrict) {
  Support::CErrorCollector errors;
  CXMPErrorContext context(&errors);
  context.ReportError(XMP_I_PACKET_ATTR);
  EXPECT_TRUE(context.IsClean());
  context.SetStrict(true);
  context.ReportError(XMP_I_PACKET_ATTR, {{"packet", "header"}, {"attr", "bytes"}});
  EXPECT_FALSE(context.IsClean());
  EXPECT_EQ(errors.Errors().back()->GetMessage(), u"XMP packet header attribute 'bytes' is forbidden.");
}

TEST(XMPErrorContext, TakesAnyBeginValueOfAHeaderForInformation) {
  Support::CErrorCollector errors;
  CXMPErrorContext context(&errors);
  context.SetStrict(true);
  context.ReportError(XMP_W_PACKET_ATTRCONT, {{"packet", "header"}, {"attr", "begin"}, {"content", "x"}});
  EXPECT_TRUE(context.IsClean());
  context.ReportError(XMP_W_PACKET_ATTRCONT, {{"packet", "header"}, {"attr", "id"}, {"content", "x"}});
  context.ReportError(XMP_W_PACKET_ATTRCONT, {{"packet", "trailer"}, {"attr", "end"}, {"content", "x"}});
  EXPECT_FALSE(context.IsClean());
  ASSERT_THAT(errors.Codes(), ElementsAre(XMP_I_PACKET_ATTRCONT, XMP_W_PACKET_ATTRCONT, XMP_W_PACKET_ATTRCONT));
  EXPECT_EQ(errors.Errors()[0]->GetMessage(), u"Deprecated content of XMP packet header attribute 'begin': 'x'.");
}

}  // namespace
}  // namespace PDF
