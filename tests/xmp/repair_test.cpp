// SPDX-License-Identifier: Apache-2.0
#include "xmp/repair.h"

#include "support/command.h"
#include "support/files.h"
#include "xmp/fixture.h"
#include "xmp/schema/validator.h"

namespace {

using Support::Array;
using Support::Describe;
using Support::TCodes;

// Feeds property markup through the XMP repair and compares the repaired tree, the message codes
// and the flag for lost data with what each test expects. Read turns markup into a tree, Repair
// makes a corrected tree from it, and Describe writes a tree as one line of text so that two trees
// compare as strings. The messages gather in a list that the fixture shares between reading,
// repairing and validating, so a test takes them before its next step. ExpectSettled then
// validates the result and repairs it once more; it uses the same m_repair, so WasDataRemoved has
// to be asked before it runs.
class XmpRepair : public Support::CXmpTest {
 protected:
  // Uses the PDF/A-2 set and reads the extension schemas that the tree itself holds; a test varies
  // just the rules. The corrected tree is the return value. Tests that repair one tree twice under
  // different rules rely on the input staying as it was read.
  ZEB::CObjectPtr<XMP::CMeta> Repair(XMP::CMeta& meta, XMP::TRepairRules rules = XMP::kRepairForPdfa) {
    return m_repair.Repair(meta, m_sets.Get(XMP::TSchemaSet::ePdfa2), rules, XMP::TExtensionSchemas::eRead);
  }

  // Validation has nothing to say about the tree, and another repair nothing to do.
  void ExpectSettled(XMP::CMeta& meta) {
    // Drops what the caller has left in the list, so that the check for an empty list below speaks
    // of this validation and this second repair alone.
    m_errors.Clear();
    // Strict values are asked for as well, so a repaired value must pass the checks that the plain
    // PDF/A validation leaves out.
    EXPECT_TRUE(XMP::CValidator().Validate(meta, m_sets.Get(XMP::TSchemaSet::ePdfa2),
                                           XMP::kValidateForPdfa | XMP::TValidateOption::eStrictValues,
                                           XMP::TExtensionSchemas::eRead));
    // Comparing the descriptions shows that the repair is stable: its own output, repaired again,
    // comes out the same.
    EXPECT_EQ(Describe(Repair(meta).Get()), Describe(&meta));
    // One check covers both steps above, because neither took the messages. A second repair that
    // reported a change without altering the description would fail here.
    EXPECT_THAT(TakeMessages(), testing::IsEmpty()) << Describe(&meta);
  }

  // A member rather than a temporary, since WasDataRemoved is asked after Repair has returned. The
  // flag speaks of the latest repair: in the loops below a value that is removed is followed by
  // one that must report no loss.
  XMP::CRepair m_repair;
};

// The content goes in as it is, without escaping, so it may be markup such as an array. The name
// is repeated in the end tag, so it can't carry attributes; cases that need them write their tags
// by hand.
std::string Element(const std::string& name, const std::string& content) {
  return '<' + name + '>' + content + "</" + name + '>';
}

TEST_F(XmpRepair, NormalizesValues) {
  // Marks values that the repair must drop. No value in the table is expected to become a lone
  // hyphen, so the mark can't be mistaken for a result.
  constexpr const char* kRemoved = "-";
  // Each property comes with pairs of the written and the repaired value. A value is rewritten
  // where its meaning is clear and dropped where it is not: as an integer \"12.000\" becomes 12
  // but \"12.5\" goes, and as a real \"2.00\" becomes 2 while \"1.50\" stays as written.
  const std::pair<std::string, std::vector<std::pair<std::string, std::string>>> properties[] = {
      {"xmpRights:Marked",
       {{"True", "True"}, {" FALSE x", "False"}, {"true", "True"}, {"truer", kRemoved}, {"yes", kRemoved}}},
      {"xmp:Rating", {{"4.5", "4.5"}, {"-1", "-1"}}},
      {"exif:PixelXDimension",
       {{"-3", "-3"}, {" +42 ", "42"}, {"12.000", "12"}, {"12.5", kRemoved}, {"1e3", kRemoved}, {".0", kRemoved}}},
      {"crs:Exposure",
       {{"1.50", "1.50"}, {"2.00", "2"}, {"+0.5", "0.5"}, {".5", "0.5"}, {"-.5", "-0.5"}, {".", kRemoved}}},
      {"exif:ExposureBiasValue",
       {{"-1/3", "-1/3"}, {"3", "3/1"}, {" 3 / 4 ", "3/4"}, {"3/", kRemoved}, {"1/-3", kRemoved}}},
      // A simple type of its own, which the repair neither rewrites nor keeps when it lacks its form.
      {"exif:GPSLatitude",
       {{"51,30,12N", "51,30,12N"}, {"51,30.5W", "51,30.5W"}, {"north", kRemoved}, {"51,30N", kRemoved}}},
      {"xmp:BaseURL", {{"s:x", "s:x"}, {"www.a", "http://www.a"}, {"ftp.a", "ftp://ftp.a"}, {"a/b:c", kRemoved}}},
      {"dc:format",
       {{"image/svg+xml", "image/svg+xml"},
        {" text/plain ", "text/plain"},
        {"x", kRemoved},
        {"text/", kRemoved},
        {"text/plain; charset=utf-8", kRemoved}}},
      {"xmp:CreateDate",
       {{"2024-01", "2024-01"},
        {"D:20240131120304Z", "2024-01-31T12:03:04Z"},
        {"soon", kRemoved},
        {" 2024-01-31T12:03:04Z ", "2024-01-31T12:03:04Z"},
        // The zone of an XMP date has its minutes.
        {"2024-01-31T12:03:04+05", "2024-01-31T12:03:04+05:00"},
        // A time after a blank is kept; a text that is no time is still dropped.
        {"2024-01-31 12:03:04Z", "2024-01-31T12:03:04Z"},
        {"2024-01-31 12:03:04.5+01:00", "2024-01-31T12:03:04.5+01:00"},
        {"2024-01-31 soon", "2024-01-31"},
        // The hour of a 12-hour clock is read; other text after such a time may change it, so the time is not
        // taken from it.
        {"2024-01-31 03:04:05 PM+01:00", "2024-01-31T15:04:05+01:00"},
        {"2024-01-31 03:04:05 PM soon", "2024-01-31"},
        {"2024-01-31 12:03:04Zjunk", "2024-01-31"},
        {"2024-01-31T12:03:04Z soon", "2024-01-31T12:03:04Z"}}},
  };
  for (const auto& [name, values] : properties) {
    for (const auto& [value, expected] : values) {
      // Names the property and the value in a failure, including one that is raised inside
      // ExpectSettled.
      SCOPED_TRACE(name + ' ' + value);
      const auto repaired = Repair(Read(Element(name, value)));
      const bool isRemoved = expected == kRemoved;
      // The tree holds a single property, so dropping its value leaves an empty tree, \"{}\", and
      // not a property with an empty value. A kept rating reads \"{xmp:Rating=4.5}\".
      EXPECT_EQ(Describe(repaired.Get()), isRemoved ? "{}" : '{' + name + '=' + expected + '}');
      // There are three outcomes: a removed value gives a warning, a value that was already right
      // gives no message, and a rewritten one gives an information. For xmpRights:Marked these are
      // \"yes\", \"True\" and \"true\".
      EXPECT_EQ(TakeCodes(), isRemoved           ? TCodes{XMP_W_SREP_RM}
                             : value == expected ? TCodes()
                                                 : TCodes{XMP_I_SREP_CHVAL});
      // Only the removal of the property counts as a loss here. Text cut off while a value is
      // rewritten does not: \" FALSE x\" becomes False and \"2024-01-31 soon\" becomes 2024-01-31,
      // both with the flag unset.
      EXPECT_EQ(m_repair.WasDataRemoved(), isRemoved);
      ExpectSettled(*repaired);
    }
  }
}

// An item that is no expression of XPath 1.0 goes; the others stay.
TEST_F(XmpRepair, RemovesWhatIsNoXPath) {
  // Two names side by side, as in \"a b\", have no operator between them, and \"/a[\" opens a
  // predicate that it doesn't close. The other two items are plain paths of one step.
  const auto repaired =
      Repair(Read(Element("xmp:Advisory", Array("Bag", {"xmp:CreateDate", "a b", "pdf:Producer", "/a["}))));
  EXPECT_EQ(Describe(repaired.Get()), "{xmp:Advisory=bag[xmp:CreateDate,pdf:Producer]}");
  // With parentheses this is the same code twice, one for each item that went; braces would make
  // the 2 an element of the list.
  EXPECT_EQ(TakeCodes(), TCodes(2, XMP_W_SREP_RM));
}

TEST_F(XmpRepair, KeepsInvalidValuesUnlessAskedToRemoveThem) {
  // Both repairs below start from this one tree, so the difference between their results comes
  // from the rules alone.
  XMP::CMeta& meta =
      Read(Element("dc:language", Array("Bag", {" de ", "x-default", "en_US", "en-", "ninechars"})) +
           Element("crs:ToneCurve", Array("Seq", {"( 1,2 )", "3, 4", "5"})) +
           Element("xmpMM:ManageTo", "01234567-89ab-CDEF-0123-456789abcdef") + Element("exif:GPSLongitude", "west"));
  // With just the rule for UUIDs, \"5\" stays though it is no pair of numbers, and so does
  // \"west\". Blanks and parentheses are tidied all the same: \"( 1,2 )\" becomes \"1, 2\".
  // Describe joins items with a comma and no blank, so \"1, 2,3, 4,5\" is three items.
  EXPECT_EQ(Describe(Repair(meta, XMP::TRepairRule::eUuidToUrn).Get()),
            "{dc:language=bag[de,x-default,en_US],crs:ToneCurve=seq[1, 2,3, 4,5],"
            "xmpMM:ManageTo=urn:uuid:01234567-89ab-CDEF-0123-456789abcdef,exif:GPSLongitude=west}");
  // The default rules drop \"en_US\", \"5\" and, with its only value, the whole of
  // exif:GPSLongitude. The UUID appears without urn:uuid: here, so the default rules don't include
  // that rewriting, and the first repair has not written into the tree.
  EXPECT_EQ(Describe(Repair(meta).Get()),
            "{dc:language=bag[de,x-default],crs:ToneCurve=seq[1, 2,3, 4],"
            "xmpMM:ManageTo=01234567-89ab-CDEF-0123-456789abcdef}");
}

TEST_F(XmpRepair, BringsPropertiesIntoShape) {
  // Appended to the cases in which dc:creator already has a value when a deprecated property is
  // about to move there.
  const std::string creator = Element("dc:creator", Array("Seq", {"A"}));
  // One case traced: pdf:Title with the text T gets the language x-default, is wrapped in a
  // generated array, and then takes the prefix and the name of dc:title, which gives four codes.
  // Where the target already exists, an equal value goes with an information and a different one
  // with a warning: with dc:creator holding A, pdf:Author A is the first kind and xmp:Author B the
  // second.
  const struct {
    std::string properties;
    // In this notation the word before the brackets is the kind of array, @ precedes an item's
    // language, parentheses hold qualifiers and braces hold the fields of a structure.
    std::string tree;
    // Compared as a sequence, so the order of the repair's steps is part of what a case fixes. The
    // size page case shows it: t:w is moved into stDim first, then t:h, which stDim:h already
    // covers, and the undefined stDim:d are dropped.
    TCodes codes;
  } cases[] = {
      {"<t:a/><dc:other/>", "{}", {XMP_W_SREP_RM, XMP_W_SREP_RM}},
      {Element("pdf:Title", "T"),
       "{dc:title=alt[T@x-default]}",
       {XMP_I_SREP_LANG, XMP_I_SREP_GENARR, XMP_I_SREP_CHPREFIX, XMP_I_SREP_MVPROP}},
      {Element("pdf:Author", "A") + Element("xmp:Author", "B") + creator,
       "{dc:creator=seq[A]}",
       {XMP_I_SREP_RM, XMP_W_SREP_RM}},
      // One that says what dc:creator says is dropped, and one alone moves there.
      {Element("tiff:Artist", "A") + creator, "{dc:creator=seq[A]}", {XMP_I_SREP_RM}},
      {Element("tiff:Artist", "B"), "{dc:creator=seq[B]}", {XMP_I_SREP_GENARR, XMP_I_SREP_CHPREFIX, XMP_I_SREP_MVPROP}},
      {Element("dc:creator", Array("Bag", {"A", "t:f=''>"})), "{dc:creator=seq[A]}", {XMP_I_SREP_CHARR, XMP_W_SREP_RM}},
      {Element("dc:format", Array("Bag", {"A"})), "{}", {XMP_W_SREP_RM}},
      {Element("dc:title", Array("Alt", {"xml:lang='de'>a", "xml:lang='x-default'>b", "b", "c"})),
       "{dc:title=alt[b@x-default,a@de]}",
       {XMP_I_SREP_CHORD, XMP_I_SREP_RM, XMP_W_SREP_RM}},
      // One item for each language.
      {Element("dc:title", Array("Alt", {"xml:lang='x-default'>a", "xml:lang='x-default'>b", "xml:lang='de'>c",
                                         "xml:lang='de'>c", "xml:lang='DE'>d"})),
       "{dc:title=alt[a@x-default,c@de,d@DE]}",
       {XMP_W_SREP_RM, XMP_I_SREP_RM}},
      {Element("dc:title", Array("Bag", {"rdf:value='a' q:n='1'>"})),
       "{dc:title=alt[a@x-default(q:n=1)]}",
       {XMP_I_SREP_CHARR, XMP_I_SREP_LANG}},
      {Element("tiff:YCbCrSubSampling", Array("Seq", {"2", "1"})), "{tiff:YCbCrSubSampling=seq[2,1]}", {}},
      {"<dc:subject rdf:parseType='Resource'>" + Element("rdf:value", Array("Bag", {"s"})) +
           "<q:n>1</q:n></dc:subject>",
       "{dc:subject=bag[s](q:n=1)}",
       {}},
      {"<xmpTPg:MaxPageSize t:w='1' stDim:h='2' t:h='3' stDim:d='4'/>",
       "{xmpTPg:MaxPageSize={stDim:w=1,stDim:h=2}}",
       {XMP_I_SREP_CHNS, XMP_W_SREP_RM, XMP_W_SREP_RM}},
      {"<id:part xmlns:id='http://www.aiim.org/pdfa/ns/id/'>2</id:part>", "{pdfaid:part=2}", {XMP_I_SREP_CHPREFIX}},
      {"<pdfaExtension:schemas pdfaSchema:schema='S' pdfaSchema:namespaceURI='urn:s#' pdfaSchema:prefix='s'/>",
       "{pdfaExtension:schemas=bag[{pdfaSchema:schema=S,pdfaSchema:namespaceURI=urn:s#,pdfaSchema:prefix=s,"
       "pdfaSchema:property=seq[],pdfaSchema:valueType=seq[]}]}",
       {XMP_I_SREP_GENARR}},
      // Once the descriptions that lack something are dropped, t:b is not defined any more.
      {"<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'><pdfaSchema:schema>T</pdfaSchema:schema>"
       "<pdfaSchema:namespaceURI>http://test.example/t/</pdfaSchema:namespaceURI>"
       "<pdfaSchema:prefix>t</pdfaSchema:prefix><pdfaSchema:property>" +
           Array("Seq", {"pdfaProperty:valueType='Text' pdfaProperty:category='internal' pdfaProperty:description=''>",
                         "pdfaProperty:name='a' pdfaProperty:valueType='Text' pdfaProperty:category='internal'"
                         " pdfaProperty:description=''>",
                         "pdfaProperty:name='b' pdfaProperty:valueType='Text' pdfaProperty:category='internal'>"}) +
           "</pdfaSchema:property></rdf:li></rdf:Bag></pdfaExtension:schemas><t:a>v</t:a><t:b>w</t:b>",
       "{pdfaExtension:schemas=bag[{pdfaSchema:schema=T,pdfaSchema:namespaceURI=http://test.example/t/,"
       "pdfaSchema:prefix=t,pdfaSchema:property=seq[{pdfaProperty:name=a,pdfaProperty:valueType=Text,"
       "pdfaProperty:category=internal,pdfaProperty:description=}],pdfaSchema:valueType=seq[]}],t:a=v}",
       {XMP_E_SPARS_PROPNONAME, XMP_W_SREP_RM, XMP_W_SREP_RM, XMP_W_SREP_RM}},
  };
  for (const auto& [properties, tree, codes] : cases) {
    const auto repaired = Repair(Read(properties));
    EXPECT_EQ(Describe(repaired.Get()), tree);
    // Has to come before ExpectSettled, which clears the list. The codes include those given while
    // the document's extension schemas are read, such as the one for a property without a name.
    EXPECT_EQ(TakeCodes(), codes) << properties;
    ExpectSettled(*repaired);
  }
}

// ISO 19005-2, 6.6.2.3.1: tiff:Artist and tiff:Software are deprecated but allowed, so values of their own are data
// that a repair keeps; validation only notes that they are deprecated.
TEST_F(XmpRepair, KeepsADeprecatedPropertyThatIsAllowedWhereItsReplacementSaysOtherwise) {
  // Both cases in one tree: the artist B differs from the creator A and stays, while the software
  // S repeats xmp:CreatorTool and goes with one information.
  const auto repaired =
      Repair(Read(Element("tiff:Artist", "B") + Element("tiff:Software", "S") +
                  Element("dc:creator", Array("Seq", {"A"})) + "<xmp:CreatorTool>S</xmp:CreatorTool>"));
  EXPECT_EQ(Describe(repaired.Get()), "{tiff:Artist=B,dc:creator=seq[A],xmp:CreatorTool=S}");
  EXPECT_EQ(TakeCodes(), TCodes{XMP_I_SREP_RM});
  EXPECT_FALSE(m_repair.WasDataRemoved());
  // ExpectSettled doesn't fit here, as it wants an empty list and the kept tiff:Artist draws a
  // note about being deprecated. Validation still has to succeed.
  EXPECT_TRUE(XMP::CValidator().Validate(*repaired, m_sets.Get(XMP::TSchemaSet::ePdfa2),
                                         XMP::kValidateForPdfa | XMP::TValidateOption::eStrictValues,
                                         XMP::TExtensionSchemas::eRead));
  EXPECT_EQ(TakeCodes(), TCodes{XMP_I_SVAL_PROPDEPR});
  // Stands in for the second half of ExpectSettled: the kept property must not move or vanish when
  // the result is repaired again.
  EXPECT_EQ(Describe(Repair(*repaired).Get()), Describe(repaired.Get()));
}

// Which of an allowed and a forbidden deprecated property of the same meaning comes first does not matter: the
// forbidden one moves to the replacement, and the allowed one keeps its value under its own name or, saying the same,
// goes without a loss.
TEST_F(XmpRepair, LetsAForbiddenPropertyMoveBeforeAnAllowedOneOfTheSameMeaning) {
  const std::string artist = Element("tiff:Artist", "B");
  const std::string author = Element("pdf:Author", "A");
  const std::string rights = Element("xmpRights:Copyright", Array("Alt", {"xml:lang='x-default'>A"}));
  const std::string copyright = Element("tiff:Copyright", Array("Alt", {"xml:lang='x-default'>B"}));
  // The first two cases hold the same properties in both orders. The value that moves keeps its
  // place in the tree, so dc:creator comes second in one result and first in the other. In the
  // third case tiff:Artist repeats the moved value and goes.
  const struct {
    std::string properties;
    std::string tree;
  } cases[] = {
      {artist + author, "{tiff:Artist=B,dc:creator=seq[A]}"},
      {author + artist, "{dc:creator=seq[A],tiff:Artist=B}"},
      {Element("tiff:Artist", "A") + author, "{dc:creator=seq[A]}"},
      {copyright + rights, "{tiff:Copyright=alt[B@x-default],dc:rights=alt[A@x-default]}"},
  };
  for (const auto& [properties, tree] : cases) {
    SCOPED_TRACE(properties);
    const auto repaired = Repair(Read(properties));
    EXPECT_EQ(Describe(repaired.Get()), tree);
    EXPECT_FALSE(m_repair.WasDataRemoved());
    // Asks for the move alone, because the other codes differ from case to case; a property that
    // is dropped as a repetition adds its own, for example.
    EXPECT_THAT(TakeCodes(), testing::Contains(XMP_I_SREP_MVPROP));
    // Compares trees without looking at messages, since a tiff property that is kept would still
    // be noted by a validation.
    EXPECT_EQ(Describe(Repair(*repaired).Get()), tree);
  }
}

// The schema is at fault, not the value.
TEST_F(XmpRepair, KeepsValuesOfUndefinedTypes) {
  // The type Unheard is named by the property but not defined, and the list of value types is
  // empty. There is then nothing to measure the array in t:a against, so the repair must leave it.
  XMP::CMeta& meta = Read(
      "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'><pdfaSchema:schema>T</pdfaSchema:schema>"
      "<pdfaSchema:prefix>t</pdfaSchema:prefix><pdfaSchema:namespaceURI>http://test.example/t/"
      "</pdfaSchema:namespaceURI><pdfaSchema:property>" +
      Array("Seq", {"pdfaProperty:name='a' pdfaProperty:valueType='Unheard' pdfaProperty:category='external'"
                    " pdfaProperty:description=''>"}) +
      "</pdfaSchema:property><pdfaSchema:valueType><rdf:Seq/></pdfaSchema:valueType></rdf:li></rdf:Bag>"
      "</pdfaExtension:schemas><t:a><rdf:Bag><rdf:li>x</rdf:li></rdf:Bag></t:a>");
  // Looks at the end of the description only, where the property follows the extension schema.
  EXPECT_THAT(Describe(Repair(meta).Get()), testing::EndsWith(",t:a=bag[x]}"));
  EXPECT_EQ(TakeCodes(), TCodes());
  EXPECT_FALSE(m_repair.WasDataRemoved());
}

// ISO 19005-2, 6.6.2.3.3: a category is internal or external; the schema reader takes any other for external.
TEST_F(XmpRepair, WritesACategoryAsTheSchemaReaderTakesIt) {
  // The comparison is exact: \"Internal\" with a capital is not the keyword, so it becomes
  // external just as \"sometimes\" does. The last two pairs show that valid words stay.
  const std::pair<std::string, std::string> cases[] = {
      {"sometimes", "external"}, {"Internal", "external"}, {"internal", "internal"}, {"external", "external"}};
  for (const auto& [written, repaired] : cases) {
    XMP::CMeta& meta = Read(
        "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'><pdfaSchema:schema>T</pdfaSchema:schema>"
        "<pdfaSchema:prefix>t</pdfaSchema:prefix><pdfaSchema:namespaceURI>http://test.example/t/"
        "</pdfaSchema:namespaceURI><pdfaSchema:property>" +
        Array("Seq", {"pdfaProperty:name='a' pdfaProperty:valueType='Text' pdfaProperty:category='" + written +
                      "' pdfaProperty:description=''>"}) +
        "</pdfaSchema:property></rdf:li></rdf:Bag></pdfaExtension:schemas><t:a>x</t:a>");
    const auto result = Repair(meta);
    // The comma belongs to the check. The description field follows the category, so the text
    // matches a complete value and not just the beginning of a longer one.
    EXPECT_THAT(Describe(result.Get()), testing::HasSubstr("pdfaProperty:category=" + repaired + ","));
    EXPECT_THAT(Describe(result.Get()), testing::EndsWith(",t:a=x}"));
    EXPECT_FALSE(m_repair.WasDataRemoved());
    ExpectSettled(*result);
  }
}

// A schema described twice is described by the first description, which the schema reader keeps; readers that take the
// last would find a property that only the first lists undescribed.
TEST_F(XmpRepair, KeepsTheFirstOfTwoDescriptionsOfASchema) {
  const auto schema = [](const std::string& ns, std::initializer_list<const char*> names) {
    std::string properties;
    // Each name is copied into a string, because a literal and a plain character pointer can't be
    // joined with +.
    for (const std::string name : names) {
      properties += "<rdf:li pdfaProperty:name='" + name +
                    "' pdfaProperty:valueType='Text' pdfaProperty:category='external' pdfaProperty:description=''/>";
    }
    return "<rdf:li rdf:parseType='Resource'><pdfaSchema:schema>" + ns + "</pdfaSchema:schema><pdfaSchema:prefix>" +
           ns + "</pdfaSchema:prefix><pdfaSchema:namespaceURI>http://test.example/" + ns + (ns == "q" ? "#" : "/") +
           "</pdfaSchema:namespaceURI><pdfaSchema:property><rdf:Seq>" + properties +
           "</rdf:Seq></pdfaSchema:property></rdf:li>";
  };
  // The second description of t lists b as well as a, and q stands between the two, so the repair
  // has to find the repetition by its namespace and not by its neighbour.
  XMP::CMeta& meta =
      Read("<pdfaExtension:schemas><rdf:Bag>" + schema("t", {"a"}) + schema("q", {"c"}) + schema("t", {"a", "b"}) +
           "</rdf:Bag></pdfaExtension:schemas><t:a>x</t:a><t:b>y</t:b><q:c>z</q:c>");
  const auto result = Repair(meta);
  const std::string repaired = Describe(result.Get());
  // With the first description in force t:b is undefined and its value y goes, while q:c keeps its
  // description and its value.
  EXPECT_THAT(repaired, testing::EndsWith(",t:a=x,q:c=z}"));
  EXPECT_THAT(repaired, testing::Not(testing::HasSubstr("pdfaProperty:name=b")));
  EXPECT_THAT(repaired, testing::HasSubstr("pdfaProperty:name=c"));
  // The first two codes also appear for the exact copy below. The warning is added here because
  // this time something is lost with the repetition.
  EXPECT_EQ(TakeCodes(), (TCodes{XMP_I_SPARS_MULTSCHEMURI, XMP_I_SREP_RM, XMP_W_SREP_RM}));
  EXPECT_TRUE(m_repair.WasDataRemoved());
  ExpectSettled(*result);

  // A copy of the first description loses nothing.
  XMP::CMeta& copied = Read("<pdfaExtension:schemas><rdf:Bag>" + schema("t", {"a"}) + schema("t", {"a"}) +
                            "</rdf:Bag></pdfaExtension:schemas><t:a>x</t:a>");
  const auto settled = Repair(copied);
  EXPECT_EQ(TakeCodes(), (TCodes{XMP_I_SPARS_MULTSCHEMURI, XMP_I_SREP_RM}));
  EXPECT_FALSE(m_repair.WasDataRemoved());
  ExpectSettled(*settled);
}

// An extension schema whose prefix is no name that XML can declare leaves the document's own prefix, where writing
// the packet with that text would give XML that no reader can parse.
TEST_F(XmpRepair, TakesThePrefixOfASchemaOnlyWhereItIsAName) {
  // The first entry spells out std::pair to give the list its element type; the braces after it
  // convert to that. The entries fail as names in different ways: a blank, a colon, a leading
  // digit or hyphen, an ampersand once the entity is read, and no text.
  for (const auto& [prefix, used] : {std::pair{"u", "u"},
                                     {"bad prefix", "t"},
                                     {"u:v", "t"},
                                     {"1a", "t"},
                                     {"-a", "t"},
                                     {"a&amp;b", "t"},
                                     {"", "t"}}) {
    XMP::CMeta& meta = Read(
        "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'><pdfaSchema:schema>T</pdfaSchema:schema>"
        "<pdfaSchema:namespaceURI>http://test.example/t/</pdfaSchema:namespaceURI><pdfaSchema:prefix>" +
        std::string(prefix) + "</pdfaSchema:prefix><pdfaSchema:property>" +
        Array("Seq", {"pdfaProperty:name='a' pdfaProperty:valueType='Text' pdfaProperty:category='internal'"
                      " pdfaProperty:description=''>"}) +
        "</pdfaSchema:property></rdf:li></rdf:Bag></pdfaExtension:schemas><t:a>v</t:a>");
    const auto repaired = Repair(meta);
    // When the prefix is usable, t:a is written as u:a; otherwise the property keeps the prefix
    // that the document gave it.
    EXPECT_THAT(Describe(repaired.Get()), testing::EndsWith(std::string(",") + used + ":a=v}")) << prefix;
    // The string is built so that the characters are compared and not two pointers. Keeping the
    // document's prefix is silent: there is no message for the prefix that was passed over.
    EXPECT_EQ(TakeCodes(), used == std::string("u") ? TCodes{XMP_I_SREP_CHPREFIX} : TCodes{}) << prefix;
  }
}

TEST_F(XmpRepair, OutsidePdfaUnknownPropertiesStay) {
  // Holds a property of an undescribed namespace and, under the prefix d, an undefined one of
  // Dublin Core. The PDF/A rules would remove both.
  XMP::CMeta& meta = Read("<t:a t:f='1'/><d:other xmlns:d='http://purl.org/dc/elements/1.1/'/>");
  EXPECT_EQ(Describe(Repair(meta, XMP::kRepairDescribed).Get()), "{t:a={t:f=1},dc:other=}");
  // The prefix dc is merely preferred for its namespace, so a repair limited to required prefixes
  // leaves d as it is.
  EXPECT_EQ(Describe(Repair(meta, XMP::TRepairRule::eRequiredPrefixes).Get()), "{t:a={t:f=1},d:other=}");
}

TEST_F(XmpRepair, PacketsOfOtherToolsSurvive) {
  // Holds the packet from exiftool and the copies that tagsOf writes, so it has to outlive the
  // whole comparison.
  const Support::CTempDir folder;
  const std::string path = folder.Path("in.xmp");
  // Needs exiftool on the machine, as the next steps need exempi. The values cover language
  // alternatives, lists, structures, dates and a signed rational. The # after a tag name hands
  // over the raw value without exiftool's conversion of printed text.
  Support::OutputOf(
      "exiftool -q -o " + path +
      " -XMP-dc:Title='Tür & <Tor>' -XMP-dc:Title-fr=Porte -XMP-dc:Creator=A -XMP-dc:Creator=B"
      " -XMP-dc:Subject=k -XMP-xmp:CreateDate='2024:01:31 12:03:04+01:00' -XMP-xmpRights:Marked=True"
      " -XMP-exif:ExposureCompensation=-1/3 -XMP-exif:ComponentsConfiguration=Y"
      " -XMP-exif:ComponentsConfiguration=Cb -XMP-tiff:YCbCrSubSampling#='2 1' -XMP-exif:Flash='{Fired=True}'"
      " -XMP-xmpMM:History='{Action=saved,SoftwareAgent=x}' -XMP-xmpMM:DerivedFrom='{DocumentID=d}'"
      " -XMP-xmpTPg:MaxPageSize='{W=1.5,H=2,Unit=mm}' -XMP-xmpTPg:Fonts='{FontName=F}'"
      " -XMP-xmpTPg:Colorants='{SwatchName=S}' -XMP-xmpBJ:JobRef='{Name=J}' -XMP-xmp:Thumbnails='{Width=1}'"
      " -XMP-xmpMM:Versions='{Version=1}' -XMP-photoshop:City=C -XMP-crs:Exposure=0.5 -XMP-aux:Lens=L"
      " -XMP-xmpDM:Album=M -XMP-pdf:Keywords=K -XMP-pdfaid:Part=2");
  // Lets exiftool read a packet back as sorted JSON, so that differences in layout or order don't
  // count. XMPToolkit is left out, since it tells which tool wrote the packet. Each call
  // overwrites seen.xmp, which is fine because the output is returned before the next call.
  const auto tagsOf = [&](const std::string& packet) {
    return Support::OutputOf("exiftool -j -struct -G1 -sort -XMP:all --XMPToolkit " + folder.Write("seen.xmp", packet));
  };
  const std::string byExiftool = Support::ReadFile(path);
  // The same properties as another library serializes them, which gives the repair a second style
  // of markup to cope with. The output is taken from its second line on.
  const std::string byExempi = Support::OutputOf("exempi -X -x -p " + path + " | tail -n +2");
  for (const std::string& source : {byExiftool, byExempi}) {
    const auto packet = ReadPacket(source, {}).packet;
    ASSERT_TRUE(packet);
    packet->SetMeta(Repair(*packet->GetMeta()));
    // The messages are taken only when this check fails, because the streamed part is not
    // evaluated otherwise. They then tell what was removed.
    EXPECT_FALSE(m_repair.WasDataRemoved()) << testing::PrintToString(TakeMessages());
    EXPECT_EQ(tagsOf(Support::Written(*packet)), tagsOf(source));
    // Guards the comparison above, which two empty outputs would also pass: the exposure value
    // must really have reached the source.
    EXPECT_THAT(tagsOf(source), testing::HasSubstr("-1/3"));
    ExpectSettled(*packet->GetMeta());
  }
}

}  // namespace
