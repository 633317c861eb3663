// SPDX-License-Identifier: Apache-2.0
#include "base/bytes.h"
#include "validator/organisation_profile.h"
#include "validator_fixture.h"

namespace PDF::Test {
namespace {

// Findings: the same one in objects 6 and 7, then one of another category.
const CSample kFaulty = {.catalog = "/OpenAction 6 0 R/PageMode 1",
                         .objects = {"<</S/Hide/Next 7 0 R>>", "<</S/Hide>>"}};

TEST(Validator, TakesTheComplianceFromTheFile) {
  CValidation claiming;
  // ePDFUnk leaves the choice to the metadata of the file, where Build has written the claim.
  EXPECT_TRUE(claiming.Run(Build({.compliance = ePDFA2u}), ePDFUnk));
  EXPECT_EQ(claiming.validator.GetCompliance().code, ePDFA2u);

  CValidation silent;
  // For a plain PDF version the packet carries no identification, so there is nothing to take the
  // compliance from and opening already fails.
  EXPECT_FALSE(silent.Open(Build({.compliance = ePDF17}), ePDFUnk));
  EXPECT_EQ(silent.handler.GetLastCode(), PDF_E_INVCOMPLIANCE);
}

TEST(Validator, GivesTheHandlerBackAsItWas) {
  // One run that succeeds and one that fails at opening: the handler has to be restored on both
  // ways out.
  for (const std::string& pdf : {Build({}), std::string("no PDF")}) {
    CValidation validation;
    validation.handler.SetThreshold(ZEB::TReportThreshold::Nothing);
    EXPECT_EQ(validation.Run(pdf, ePDFA2b), pdf.starts_with("%PDF"));
    // The validator still exists at this point, so the observer must be gone by the end of the run
    // and not just with the destructor.
    EXPECT_EQ(validation.handler.GetObserver(), nullptr);
    EXPECT_EQ(validation.handler.GetThreshold(), ZEB::TReportThreshold::Nothing);
  }
}

TEST(Validator, NothingConformsWithoutAHandler) {
  // No handler is passed here, unlike in CValidation. Opening still works; it is the result of
  // Complete that must be false.
  CDocument document;
  CValidator validator(document);
  ASSERT_TRUE(validator.Analyze(ZEB::MakeObject<ZEB::CMemoryStream>(Build(kFaulty)), {}, ePDFA2b));
  EXPECT_FALSE(validator.Complete());
}

TEST(Validator, WritesDetailsAndThenTheSummary) {
  CValidation validation;
  validation.validator.SetReportDetails(true);
  validation.validator.SetReportSummary(true);
  // Has to be set before the run, since the name opens each line of the details.
  validation.document.GetFile()->SetFileName(u"a.pdf");
  validation.Run(kFaulty);
  // The third field is the object: 1 for the catalog, 6 for the action, 0 for the verdict on the
  // whole. The last one is the count: Hide occurs in objects 6 and 7, but gives one line with the
  // first object and a 2. The summary then has a sentence for each of the two categories.
  EXPECT_EQ(validation.handler.log,
            "\"a.pdf\", 0, 1, 0x8041060D, \"The value of the key PageMode must not be of type integer.\", 1\n"
            "\"a.pdf\", 0, 6, 0x00418609, \"The key S has a value Hide which is prohibited.\", 2\n"
            "\"a.pdf\", 0, 0, 0x83410612, \"The document does not conform to the requested standard.\", 1\n"
            "The document doesn't conform to the PDF reference (missing required entries, wrong value types, etc.).\n"
            "The document contains actions types other than for navigation (Launch, JavaScript, ResetForm, etc.).\n");
  // Index 1 is the action, as Findings sorts by arrival and PageMode was found first.
  EXPECT_EQ(validation.Findings()[1]->contextDescription, u"action of catalog");
}

TEST(Validator, StopsAtTheFirstFindingIfAsked) {
  CValidation validation;
  ASSERT_TRUE(validation.Open(Build(kFaulty), ePDFA2b));
  // Set between opening and completing, which is why this test does not use Run. Compare the next
  // test, where the switch is set earlier.
  validation.validator.SetStopOnFirstFinding(true);
  EXPECT_FALSE(validation.validator.Complete());
  ExpectFindings(validation, {{PDF_E_VALNTYPE}, {PDF_E_STOPPED}});
}

TEST(Validator, SwitchesAndListeningAtOpening) {
  CValidation early;
  early.validator.SetStopOnFirstFinding(true);
  EXPECT_FALSE(early.Run(kFaulty));
  // Both findings and no PDF_E_STOPPED: opening a file resets the switch, so setting it beforehand
  // has no effect.
  ExpectFindings(early, {{PDF_E_VALNTYPE}, {PDF_W_VALPROHIB}});

  CValidation quiet;
  // Unlike the switch above, this one outlasts the opening. It silences the recorder as well as
  // the handler, and only the return value still tells of the faults.
  quiet.validator.SetReportDetails(false);
  EXPECT_FALSE(quiet.Run(kFaulty));
  EXPECT_TRUE(quiet.Findings().empty());
  EXPECT_TRUE(quiet.handler.log.empty());

  // Only a PDF/A analysis listens to the file, which tells it of the objects loaded.
  for (const TPDFCompliance compliance : {ePDFA2b, ePDF16}) {
    CValidation validation;
    EXPECT_TRUE(validation.Run(Build({.compliance = compliance}), compliance));
    // Object 1 is the catalog, which a run has to load in any case, so a missing mark shows that
    // nobody was listening.
    EXPECT_EQ(validation.validator.TakeObjectFlags().Has(1, TObjectMark::Loaded), compliance == ePDFA2b);
  }
}

TEST(Validator, ASecondRunFindsTheSame) {
  // A flaw of the syntax, and a tree that is descended into only once in a run.
  for (const CSample& sample : {CSample{.catalog = "/OpenAction 6 0 R", .objects = {"<</S/URI/URI<414>>>"}},
                                CSample{.catalog = "/AcroForm<</Fields[6 0 R]>>", .objects = {"<</Kids[<<>>]>>"}}}) {
    CValidation validation;
    EXPECT_FALSE(validation.Run(sample));
    // Completes once more on the same open document.
    EXPECT_FALSE(validation.validator.Complete());
    // One occurrence from each run. If the second run took the tree for already visited, or missed
    // the flaw because the object was loaded before, the count would stay at 1.
    EXPECT_EQ(validation.Findings().at(0)->count, 2);
  }
}

TEST(Validator, Categories) {
  EXPECT_EQ(GetDefaultIssueCategory(PDF_W_HEXODD), TIssue::FileFormat);
  EXPECT_EQ(GetDefaultIssueCategory(PDF_W_LINEARID), TIssue::PdfReference);
  EXPECT_EQ(GetDefaultIssueCategory(0x8A080001), TIssue::Metadata);
  // The verdict only sums up other findings, so it has no category of its own.
  EXPECT_TRUE(GetDefaultIssueCategory(PDF_E_CONFORMANCE).IsEmpty());
  // Three categories go in, but 0x82 has only two bits set (0x80 and 0x02), so the public set is
  // coarser than the internal one.
  EXPECT_EQ(ToPublicIssues({TIssue::EmbeddedContent, TIssue::InternalReference, TIssue::Profile}).GetBits(), 0x82u);
}

TEST(Validator, MarksStreamsThatCannotBeDecodedForTheConverter) {
  CValidation validation;
  validation.validator.SetStreamErrorTracking(true);
  // The x is no hexadecimal digit, so the filter fails. Nothing refers to object 6, and still the
  // run has to decode it. Tracking is switched on beforehand for the mark to be left.
  EXPECT_FALSE(validation.Run({.objects = {Stream("/Filter/ASCIIHexDecode", "4x>")}}));
  EXPECT_TRUE(validation.validator.TestObjectFlags(6, TObjectMark::StreamError));
}

TEST(KeyCheck, RuleHoldsItsNames) {
  using namespace Keys;
  // Being constexpr, the table also proves that rules can be built at compile time. The rules
  // differ in what they carry: a name expected, an integer expected, neither, or an empty key.
  constexpr CKeyRule kRules[] = {
      {"OutputConditionIdentifier", String | Required},
      {"Type", Name, Is("CollectionSchema"), Since(ePDF17)},
      {"Version", Integer, Is(2)},
      {"", Name},
  };
  EXPECT_EQ(kRules[0].Key(), "OutputConditionIdentifier");
  EXPECT_EQ(kRules[0].ExpectedName(), "");
  EXPECT_EQ(kRules[1].Key(), "Type");
  EXPECT_EQ(kRules[1].ExpectedName(), "CollectionSchema");
  EXPECT_EQ(kRules[1].since, ePDF17);
  EXPECT_EQ(kRules[2].Key(), "Version");
  // An expected integer must not show up as a name.
  EXPECT_EQ(kRules[2].ExpectedName(), "");
  EXPECT_EQ(kRules[2].expectedInteger, 2);
  EXPECT_EQ(kRules[3].Key(), "");
  // The result points into the table itself, not to a copy.
  EXPECT_EQ(FindKeyRule(kRules, "Type"), &kRules[1]);
  // The whole key has to match; the beginning of one is not enough.
  EXPECT_EQ(FindKeyRule(kRules, "Typ"), nullptr);
}

TEST(KeyCheck, Rules) {
  using namespace Keys;
  struct Case {
    CKeyRule rule;
    std::string entries;
    std::vector<CExpectedFinding> findings = {};
    TPDFCompliance compliance = ePDFA1b;
  };
  // A reference to an object that does not exist, 99 0 R, counts as a missing key. Inherited keys
  // are sought through any number of Parents, but 6 0 R is the dictionary itself, and the search
  // has to end there. A key that is newer than the compliance is not checked, so K may be 1
  // although a name is due. A single Integer lets 3.5 pass, while Integers refuses 1.5. The value
  // 2147483648 is one more than 32 bits with a sign can hold.
  const Case cases[] = {
      {{"K", Name | Required}, "/K 99 0 R", {{PDF_E_KEYREQ}}},
      {{"K", Name | Required | Inheritable}, "/Parent<</Parent<</K/N>>>>"},
      {{"K", Name | Required | Inheritable}, "/Parent 6 0 R", {{PDF_E_KEYREQ}}},
      {{"K", Name, Since(ePDF15)}, "/K 1"},
      {{"K", Name}, "/K 1.5", {{PDF_E_VALNTYPE, "real"}}},
      {{"K", Dictionary}, "/K 4 0 R", {{PDF_E_VALNTYPE, "stream"}}},
      {{"K", Integer}, "/K 3.5"},
      {{"K", Integer}, "/K 2147483648", {{PDF_W_INTEGERVAL}}},
      {{"K", Integer, Is(1)}, "/K 2", {{PDF_E_VALREQ, "is 2 but must be 1"}}},
      {{"K", Name, Is("A")}, "/K/B", {{PDF_E_VALREQ, "is B but must be A"}}},
      {{"K", Numbers, AtLeast(2)}, "/K[1 2 3]"},
      {{"K", Numbers, AtLeast(3)},
       "/K[1/N]",
       {{PDF_E_VALTYPE, "K[1] must be of type number"}, {PDF_E_ARRAYSIZE, "K array has 2 but must have 3 elements"}}},
      {{"K", Integers}, "/K[1.5]", {{PDF_E_VALTYPE, "integer"}}},
      {{"K", Dictionary | Indirect}, "/K<<>>", {{PDF_E_VALIND}}},
      {{"K", Dictionary | Direct}, "/K 5 0 R", {{PDF_E_VALDIR}}},
      // PDF/A-1 holds reals to 32767, integers only to 32 bits.
      {{"K", Number}, "/K 40000"},
      {{"K", Number}, "/K 40000.5", {{PDF_W_NUMBERVAL}}},
      {{"K", Number}, "/K 3000000000", {{PDF_W_INTEGERVAL}}},
      {{"K", TolerantNumber}, "/K 40000"},
      {{"K", TolerantNumber}, "/K 40000.5", {{PDF_W_NUMBERVAL}}},
      {{"K", Number}, "/K 40000", {}, ePDFA2b},
      // Later parts hold integers to 32 bits and reals only to +-3.403e38 (ISO 19005-2, 6.1.13).
      {{"K", Number}, "/K 3000000000", {{PDF_W_NUMBERVAL2}}, ePDFA2b},
      {{"K", Number}, "/K 3000000000.0", {}, ePDFA2b},
      {{"K", Numbers}, "/K[1 -5000000000.5 340200000000000000000000000000000000000.0]", {}, ePDFA2b},
      {{"K", Numbers}, "/K[1 -340500000000000000000000000000000000000.0]", {{PDF_W_NUMBERVAL2}}, ePDFA2b},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.entries);
    CValidation validation;
    ASSERT_TRUE(validation.Open(Build({.objects = {"<<" + test.entries + ">>"}}), test.compliance));
    const CObjectPtr dictionary = validation.document.GetFile()->GetObject(6);
    // Loads the object now, so that whatever loading reports falls to the Clear below.
    dictionary.Load();
    // Drops what opening and loading have found; from here on only CheckKeys adds findings.
    validation.validator.GetRecorder().Clear();
    validation.validator.CheckKeys({&test.rule, 1}, dictionary);
    ExpectFindings(validation, test.findings);
  }
}

TEST(EqualObjects, ComparesContent) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  // Numbers compare with a tolerance: 0.005 off is equal, 0.05 is not. The order of keys does not
  // count. Streams compare by their decoded data, so 41 in hexadecimal equals a plain A in spite
  // of the Filter entry. An empty stream is still no dictionary. In the last case each array
  // refers to itself, and the comparison must come to an end.
  const Case cases[] = {
      {"3", "3.0", true},
      {"100", "100.005", true},
      {"100", "100.05", false},
      {"<</A 1/B[(x)/n]>>", "<</B[(x)/n]/A 1>>", true},
      {"<</A 1>>", "<</A 1/B 2>>", false},
      {Stream("", "A"), Stream("/Filter/ASCIIHexDecode", "41>"), true},
      {Stream("", "A"), Stream("", "B"), false},
      {Stream("", ""), "<<>>", false},
      {"[6 0 R]", "[7 0 R]", false},
  };
  for (const Case& test : cases) {
    CValidation validation;
    ASSERT_TRUE(validation.Open(Build({.objects = {test.a, test.b}}), ePDFA2b));
    CFile& file = *validation.document.GetFile();
    EXPECT_EQ(CValidator::EqualObjects(file.GetObject(6), file.GetObject(7)), test.equal) << test.a << test.b;
  }
}

TEST(ContextDescriptions, NameTheirPlaceByLookingOutward) {
  CContextStack stack;
  // Each description stands on the stack for as long as its variable lives. They have to be named
  // variables, as a temporary would be gone by the end of its statement.
  const CPageContextDescription page(stack, 3);
  {
    const CContentContextDescription content(stack);
    EXPECT_EQ(stack.GetText(), u"content of page");
    const CFormContextDescription form(stack);
    const CContentContextDescription inner(stack);
    // Content directly in a form is described as the form, while content of the page is named as
    // such.
    EXPECT_EQ(stack.GetText(), u"form on page");
    const CExtGStateContextDescription state(stack);
    EXPECT_EQ(stack.GetText(), u"graphics state of form on page");
    const CSMaskContextDescription mask(stack);
    const CFormContextDescription group(stack);
    const CMetadataContextDescription metadata(stack);
    // The search outward stops at the soft mask, the nearest thing that tells where the form
    // belongs; graphics state and page are no longer mentioned.
    EXPECT_EQ(stack.GetText(), u"metadata of form of soft mask");
  }
  const CAnnotContextDescription link(stack, MakeDictionary({{"Subtype", MakeName("Link")}}));
  const CActionContextDescription action(stack);
  const CActionContextDescription next(stack);
  // An action that follows another is not named twice: both belong to the link.
  EXPECT_EQ(stack.GetText(), u"action of link");
}

TEST(ContextDescriptions, NameFontsAndTheirParts) {
  CContextStack stack;
  // Without a font object there is no name to show, and the text is plainly "font".
  const CFontContextDescription font(stack, nullptr);
  {
    const CFontDescriptorContextDescription descriptor(stack);
    EXPECT_EQ(stack.GetText(), u"font descriptor of font");
    const CFontFileContextDescription file(stack);
    EXPECT_EQ(stack.GetText(), u"font file of font");
    const CMetadataContextDescription metadata(stack);
    // Metadata names its direct owner and that one's owner, but leaves out the descriptor in
    // between.
    EXPECT_EQ(stack.GetText(), u"metadata of font file of font");
  }
  const CCharProcContextDescription glyph(stack);
  const CContentContextDescription content(stack);
  // The descriptor and its parts have left the stack with the block above, so the glyph finds the
  // font directly.
  EXPECT_EQ(stack.GetText(), u"char proc of font");
}

TEST(ContextDescriptions, NameImagesAndPatterns) {
  // An empty dictionary is enough, as the role alone decides the text.
  const CObjectPtr image = MakeDictionary({});
  for (const auto& [role, text] : {std::pair{TImageRole::Image, u"image"},
                                   {TImageRole::SoftMask, u"soft mask image"},
                                   {TImageRole::Thumbnail, u"thumbnail image"}}) {
    CContextStack stack;
    const CImageContextDescription description(stack, image, role);
    EXPECT_EQ(stack.GetText(), text);
  }

  CContextStack stack;
  const CPageContextDescription page(stack, 1);
  const CTilingPatternContextDescription pattern(stack);
  const CContentContextDescription content(stack);
  // Unlike a form, a pattern does not say which page it is on.
  EXPECT_EQ(stack.GetText(), u"tiling pattern");
  const CCharProcContextDescription orphan(stack);
  // There is no font further out, so the text ends after "of ".
  EXPECT_EQ(stack.GetText(), u"char proc of ");
}

TEST(ContextDescriptions, NameWidgetsByTheirField) {
  struct Case {
    std::string_view type;
    int flags;
    std::u16string_view text;
  };
  // The flags count only together with the type: 0x20000 turns a list box into a combo box, but
  // leaves a text field as it is. 0x18000 contains the 0x8000 of the radio button, so the
  // push-button has to be tested first.
  constexpr Case kCases[] = {
      {"Btn", 0, u"widget of check box field"},   {"Btn", 0x8000, u"widget of radio button field"},
      {"Btn", 0x18000, u"widget of push-button"}, {"Tx", 0x20000, u"widget of text field"},
      {"Ch", 0, u"widget of list box field"},     {"Ch", 0x20000, u"widget of combo box field"},
      {"Sig", 0, u"widget of signature field"},   {"", 0, u"widget"},
  };
  for (const Case& test : kCases) {
    // Type and flags stand in the parent only, so the widget has to inherit both.
    const CObjectPtr parent = MakeDictionary({{"Ff", MakeInteger(test.flags)}});
    if (!test.type.empty()) parent.AddEntry("FT", MakeName(test.type));
    CContextStack stack;
    const CAnnotContextDescription widget(stack, MakeDictionary({{"Subtype", MakeName("Widget")}, {"Parent", parent}}));
    EXPECT_EQ(stack.GetText(), test.text) << test.type << " " << test.flags;
  }

  CContextStack stack;
  const CAnnotContextDescription unknown(stack, MakeDictionary({{"Subtype", MakeName("Sketch")}}));
  EXPECT_EQ(stack.GetText(), u"annotation");
}

TEST(OrganisationProfile, ForbidsFilters) {
  // Declared before the validator, which is given only its address, and so destroyed after it.
  const COrganisationProfile profile = {.forbiddenFilters = {u"*Other", u"ASCII*"}};
  CValidation validation;
  validation.validator.SetOrganisationProfile(&profile);
  // The metadata is the usual packet written as hexadecimal digits, with > as the end mark. Only
  // the second pattern, ASCII*, fits its filter.
  EXPECT_FALSE(validation.Run({.metadata = Stream("/Type/Metadata/Subtype/XML/Filter[/ASCIIHexDecode]",
                                                  ZEB::ToHex(ZEB::AsBytes(Packet(ePDFA2b))) + ">")}));
  ExpectFindings(validation, {{CHK_E_FILTER, "ASCIIHexDecode"}});
  // The file breaks a rule of the organisation and not of the standard: the run fails, yet no
  // category is set.
  EXPECT_TRUE(validation.validator.GetIssueCategories().IsEmpty());
}

TEST(OrganisationProfile, ComparesSizes) {
  // A tolerance of 0.05 acts as a share: 5 of 100 are allowed, and both sides are off by 4. The 3
  // in the next lines is an absolute amount, which 4 exceeds.
  EXPECT_EQ(CompareSizes({104, 96}, {100, 100}, 0.05), 0);
  // One side is too large and the other too small; too large wins.
  EXPECT_EQ(CompareSizes({104, 96}, {100, 100}, 3), 1);
  EXPECT_EQ(CompareSizes({100, 96}, {100, 100}, 3), -1);
}

}  // namespace
}  // namespace PDF::Test
