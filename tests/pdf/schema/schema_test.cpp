// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>

#include "pdf/objects/file.h"
#include "pdf/schema/contexts.h"
#include "streams/memory_stream.h"
#include "support/command.h"
#include "support/error_collector.h"
#include "support/judges.h"
#include "support/pdf_builder.h"

namespace CTX {
namespace {

// Runs PDF text through the real file reader, so that the recognisers under test see values as a
// loaded document gives them. A test may call Parse or Open many times, but the fixture keeps one
// file only: each call puts a new file in m_file and destroys the one before. Use a parsed value
// before the next call, as the tests below do.
class Schema : public testing::Test {
 protected:
  // The parse is checked with EXPECT_TRUE because the fatal ASSERT macros return without a value
  // and so cannot stand in a method that returns one. After a failed parse the test is marked as
  // failed and GetRoot is still called.
  PDF::CObjectPtr Open(std::string_view pdf) {
    m_file = std::make_unique<PDF::CFile>(&m_errors);
    EXPECT_TRUE(m_file->Parse(ZEB::MakeObject<ZEB::CMemoryStream>(pdf)));
    return m_file->GetRoot();
  }

  // The value as object 3 of a file.
  PDF::CObjectPtr Parse(std::string_view value) {
    // Add is called first and its result is written into the catalog entry, so the value reaches
    // the test through the catalog and not as a bare object. The object number matters: the row
    // with /Parent 3 0 R in the first test depends on it to make a widget its own parent.
    Support::CPdfBuilder pdf;
    pdf.AddToCatalog("/Value " + pdf.Add(value));
    return Open(pdf.Build())["Value"];
  }

  // Declared before m_file because the file is given its address: members are destroyed in reverse
  // order, so the collector outlives the file.
  Support::CErrorCollector m_errors;
  std::unique_ptr<PDF::CFile> m_file;
};

// T or Parent turns a plain widget annotation into a field merged with its widget, and an FT of
// Sig found on the parent selects the signature form of it. A field counts as terminal unless a
// kid has a T that is a string: in [<<>><</T(a)>>] the second kid decides, while the name in
// <</T/a>> does not count. The widget that is its own parent checks that the climb through Parent
// ends.
TEST_F(Schema, RecognisesEveryShapeOfField) {
  const std::pair<const char*, const IContext*> shapes[] = {
      {"<</Subtype/Widget/Parent<</FT/Sig>>>>", &CSigFieldWidgetAnnot},
      {"<</Subtype/Widget/T(a)>>", &CFormFieldWidgetAnnot},
      {"<</Subtype/Widget/Parent 3 0 R>>", &CFormFieldWidgetAnnot},
      {"<</Subtype/Widget>>", &CWidgetAnnot},
      {"<</FT/Sig/Kids[<</T(a)>>]>>", &CSignatureFormField},
      {"<</FT/Tx/Kids[<<>><</T(a)>>]>>", &CFormField},
      {"<</FT/Tx/Kids[<</T/a>>]>>", &CTerminalFormField},
      {"<</Parent<</FT/Sig>>>>", &CTerminalFormField},
  };
  // Contexts are compared by address here and in the other tests, so a row demands that very
  // object and not just one of a related kind.
  for (const auto& [text, expected] : shapes) EXPECT_EQ(ResolveFormField(Parse(text)), expected) << text;
  EXPECT_EQ(ResolveFormField({}), &CTerminalFormField);
  // A merged widget is both a field and an annotation, so Is has to hold for two contexts that are
  // separate roles. The signature variant below does not count as a terminal field.
  EXPECT_TRUE(CFormFieldWidgetAnnot.Is(CTerminalFormField) && CFormFieldWidgetAnnot.Is(CAnnot));
  EXPECT_FALSE(CSigFieldWidgetAnnot.Is(CTerminalFormField));
}

// GetChild has three kinds of answer: a context, CNull for some missing values, and nullptr where
// the schema has nothing to say. Often the key alone decides, so Pages answers CPages even for the
// integer 1; keys are case-sensitive, so pages answers nullptr. Other keys look at the value:
// Title takes (a) but not /a.
TEST_F(Schema, LooksUpKeys) {
  // A null text stands for an absent entry. The loop turns it into an empty CObjectPtr without
  // parsing a file, which differs from an empty dictionary or array.
  constexpr const char* kMissing = nullptr;
  // The streams are kept in named strings because the table stores only the pointers from c_str(),
  // which must stay valid until the loop has run.
  const std::string stream = Support::CPdfBuilder::Stream({}, {});
  const std::string function = Support::CPdfBuilder::Stream("/FunctionType 4/Domain[0 1]/Range[0 1]", "{}");
  const struct {
    const IContext& parent;
    const char* key;
    const char* value;
    const IContext* expected;
  } cases[] = {
      {CCatalog, "Pages", "1", &CPages},
      {CCatalog, "Pages", kMissing, &CNull},
      {CCatalog, "pages", "1", nullptr},
      {CCatalog, "OpenAction", kMissing, nullptr},
      {CCatalog, "OpenAction", "(a)", &CNamedDestinationString},
      {Weak<CPage>, "Parent", "1", &Weak<CPages>},
      {CLinkAnnot, "P", kMissing, &Weak<CPage>},
      {CInfo, "Title", "(a)", &CTextString},
      {CInfo, "Title", "/a", nullptr},
      {CFormFieldWidgetAnnot, "Kids", "[]", &CWidgets},
      {CFormFieldWidgetAnnot, "Rect", "[]", &CRectangle},
      {CAppearance, "N", stream.c_str(), &CAppearanceStream},
      {CType1Font, "Encoding", stream.c_str(), &CDifferenceEncoding},
      {CStructElem, "K", "<</Type/Annot>>", nullptr},
      {CImage, "ColorSpace", "[/Pattern]", &CColoredPatternColorSpace},
      {CImage, "ColorSpace", "[/Pattern 1]", &CUncoloredPatternColorSpace},
      {CImage, "ColorSpace", "[/G 1]", nullptr},
      {CType2Shading, "Function", "[]", &CType0Function},
      {CType2Shading, "Function", function.c_str(), &CType4Function},
      {CFormField, "Parent", kMissing, &Weak<CFormField>},
      {CFormField, "V", "<<>>", nullptr},
      {CFormField, "V", kMissing, nullptr},
      {CFormField, "RV", "/a", nullptr},
      {CFormField, "TU", "(a)", nullptr},
      {CTerminalFormField, "Kids", "[]", &CWidgets},
      {CSignatureFormField, "Kids", "[]", &CFormFields},
      {CSignatureFormField, "V", kMissing, &CNull},
      {CFormFieldWidgetAnnot, "Parent", kMissing, &Weak<CFormField>},
      {CFormFieldWidgetAnnot, "MK", "<<>>", &CAppearanceCharacteristics},
      {CAcroForm, "XFA", "(a)", nullptr},
  };
  for (const auto& [parent, key, value, expected] : cases) {
    EXPECT_EQ(parent.GetChild(key, value ? Parse(value) : PDF::CObjectPtr()), expected) << key;
  }
}

// Where the entries that a recogniser reads leave it, the order of its tests and its answer for no value decide.
TEST_F(Schema, RecognisesValuesByTheirOwnEntries) {
  constexpr const char* kMissing = nullptr;
  const std::string sampled = Support::CPdfBuilder::Stream("/FunctionType 0", "");
  const std::string metadata = Support::CPdfBuilder::Stream("/Type/Metadata/Subtype/XML", "");
  // Each row names its recogniser because the same value can get different answers:
  // <</Subtype/Midget>> is nullptr for ResolveType and CWidgetAnnot for ResolveAnnot. Kinds matter
  // too. In <</Type(Page)/Subtype/Form>> the Type is a string and does not count, so Subtype leads
  // to CForm; ImageMask 1 is not the boolean true, so the image stays a CImage.
  const struct {
    TRecogniser recognise;
    const char* value;
    const IContext* expected;
  } cases[] = {
      {ResolveType, kMissing, nullptr},
      {ResolveType, "<</Type/catalog>>", nullptr},
      {ResolveType, "<</Type(Page)/Subtype/Form>>", &CForm},
      {ResolveType, "<</Type/XRef/Subtype/XML>>", &CMetadata},
      {ResolveType, "<</Type/Font/Subtype/TrueType>>", &CTrueTypeFont},
      {ResolveType, "<</Subtype/TrueType>>", nullptr},
      {ResolveType, "<</Subtype/Redact>>", &CUnknownAnnot},
      {ResolveType, "<</Subtype/Midget>>", nullptr},
      {ResolveType, "<</Subtype/3d>>", nullptr},
      {ResolveAnnot, kMissing, &CNull},
      {ResolveAnnot, "<</Subtype/Midget>>", &CWidgetAnnot},
      {ResolveAnnot, "<</Subtype(Text)>>", &CUnknownAnnot},
      {ResolveColorSpace, "/RGB", &CDeviceColorSpace},
      {ResolveColorSpace, "/I", nullptr},
      {ResolveColorSpace, "[/I 1 2 3]", &CIndexedColorSpace},
      {ResolveColorSpace, "[/RGB 1]", nullptr},
      {ResolveColorSpace, "[[/DeviceRGB]]", nullptr},
      {ResolveFunction, kMissing, &CNull},
      {ResolveFunction, "<</FunctionType 2.7>>", &CType2Function},
      {ResolveFunction, "<</FunctionType 1>>", nullptr},
      {ResolveFunction, "/Identity", &CType0Function},
      {ResolveFunction, sampled.c_str(), &CType0Function},
      {ResolveShading, "<</ShadingType 0>>", nullptr},
      {ResolveShading, "<</ShadingType 7>>", &CType7Shading},
      {ResolvePattern, "<<>>", nullptr},
      {ResolveXObject, "<</Subtype/PS/BBox[0 0 1 1]>>", nullptr},
      {ResolveXObject, "<</Subtype(Form)/BBox[0 0 1 1]>>", &CForm},
      {ResolveXObject, "<</Width 100.5>>", nullptr},
      {ResolveXObject, "<</Width 100/ImageMask true>>", &CMaskImage},
      {ResolveForm, "<</Group<</S/transparency>>>>", &CGroup},
      {ResolveForm, "<</Group<</S/Transparency>>>>", &CTransparencyGroup},
      {ResolveImage, "<</ImageMask 1>>", &CImage},
      {ResolveOC, "<</Type(OCG)>>", &COC},
      {ResolveProperties, "<</Type/OCG/Subtype/XML>>", &COCGroup},
      {ResolveProperties, metadata.c_str(), &CMetadata},
      {ResolveSigReference, kMissing, &CNull},
      {ResolveSigReference, "<</Reference[<</TransformMethod/UR3>>]>>", &CDocumentSig},
      {ResolveSigReference, "<</Reference[<<>><</TransformMethod/UR>><</TransformMethod/DocMDP>>]>>", &CUR},
      {ResolveStructKid, "0.0", nullptr},
      {ResolveStructKid, "<</Type(MCR)>>", &CStructElem},
      {ResolveStructKid, "<</Type/Annot>>", nullptr},
      {ResolveStructElemP, "<</Type(StructElem)>>", nullptr},
      {ResolveStructElemP, "<</Type/StructTreeRoot>>", &Weak<CStructTreeRoot>},
      {ResolveFont, "<</Subtype/MMType1>>", &CType1Font},
      {ResolveCIDFont, "<</Subtype/Type0>>", &CDict},
      {ResolveFileSpec, "<</EF[]/AFRelationship/Data>>", &CFileSpecDict},
      {ResolveFileSpec, "<</EF<<>>/AFRelationship(Data)>>", &CEmbeddedFileSpec},
      {ResolveEmbeddedFileSpec, "<</AFRelationship/Data>>", &CAssociatedFileSpec},
      {CDestination::Discriminate, "<</D[]>>", nullptr},
  };
  for (const auto& [recognise, value, expected] : cases) {
    EXPECT_EQ(recognise(value ? Parse(value) : PDF::CObjectPtr()), expected) << (value ? value : "no value");
  }
}

TEST_F(Schema, LooksUpIndexes) {
  const PDF::CObjectPtr text = PDF::MakeString("a");
  // The index alone decides here, so a string still gets CReal. Index 3 is the last of four
  // entries and index 4 has no context.
  EXPECT_EQ(CFontBBox.GetChild(3, text), &CReal);
  EXPECT_EQ(CFontBBox.GetChild(4, text), nullptr);
  // An array whose elements share one context does not check the index, so even -1 gets an answer.
  EXPECT_EQ(CContents.GetChild(-1, text), &CContent);
  // The entries come in pairs, a string at even indexes and a file at odd ones, and -2 still
  // counts as even.
  EXPECT_EQ(CRelatedFiles.GetChild(-2, text), &CString);
  EXPECT_EQ(CRelatedFiles.GetChild(3, text), &CEmbeddedFile);
  // Although -1 is odd it has no context, which agrees with C++ remainders: -1 % 2 is -1, not 1.
  EXPECT_EQ(CRelatedFiles.GetChild(-1, text), nullptr);
  // Text has a context only as the first element, where it is the label of the group.
  EXPECT_EQ(COCGOrder.GetChild(0, text), &CTextString);
  EXPECT_EQ(COCGOrder.GetChild(1, text), nullptr);
  EXPECT_EQ(CCIDWidths.GetChild(0, PDF::MakeInteger(1)), nullptr);
}

// Only a name or a dictionary is a transfer function; a stream function keeps its stream entries apart.
TEST_F(Schema, DescribesFunctionsAndWhatUsesThem) {
  // The function belongs to the file in m_file, so it is used before the next Parse further down
  // replaces that file. The values from the Make calls come from no file.
  const PDF::CObjectPtr array = PDF::MakeArray(), function = Parse("<</FunctionType 2>>");
  const PDF::CObjectPtr name = PDF::MakeName("Identity"), text = PDF::MakeString("a");
  EXPECT_EQ(CTransferFunction::Discriminate(name), &CName);
  EXPECT_EQ(CTransferFunction::Discriminate(PDF::MakeInteger(1)), nullptr);
  EXPECT_EQ(CTransferFunction::Discriminate({}), nullptr);
  const IContext* four = CTransferFunction::Discriminate(array);
  // The fatal check ends the test on a wrong answer, because the lines below call through the
  // pointer.
  ASSERT_EQ(four, &CTransferFunctions);
  EXPECT_EQ(four->GetChild(0, name), &CName);
  EXPECT_EQ(four->GetChild(3, function), &CType2Function);
  EXPECT_EQ(four->GetChild(4, name), nullptr);
  EXPECT_EQ(four->GetChild(1, text), nullptr);
  // A missing element gives nullptr here, as Discriminate does for no value, whereas
  // ResolveFunction answers CNull.
  EXPECT_EQ(four->GetChild(2, {}), nullptr);

  // The two answers are compared with each other, so the check follows whatever context CStream
  // gives to Filter.
  EXPECT_EQ(CType0Function.GetChild("Filter", name), CStream.GetChild("Filter", name));
  EXPECT_EQ(CType0Function.GetChild("Decode", array)->GetChild(1, {}), &CNull);
  EXPECT_EQ(CType0Function.GetChild("Size", array), nullptr);
  EXPECT_EQ(CType4Function.GetChild("Encode", array), nullptr);
  EXPECT_EQ(CType4Function.GetChild("Range", {}), &CNull);
  EXPECT_EQ(CType2Function.GetChild("Domain", array), nullptr);
  // An array has no FunctionType, which counts as type 0, so a list of functions is described by
  // CType0Function.
  EXPECT_EQ(CType3Shading.GetChild("Function", array), &CType0Function);
  EXPECT_EQ(CType3Shading.GetChild("Function", Parse("<</FunctionType 1>>")), nullptr);
  EXPECT_EQ(CType3Shading.GetChild("Coords", array), nullptr);
  EXPECT_EQ(CShadingPattern.GetChild("Shading", Parse("<</ShadingType 2>>")), &CType2Shading);
  // The answer for a missing entry depends on the key: Shading gives nullptr, just as
  // ResolveShading does for no value, while ExtGState gives CNull.
  EXPECT_EQ(CShadingPattern.GetChild("Shading", {}), nullptr);
  EXPECT_EQ(CShadingPattern.GetChild("ExtGState", {}), &CNull);
  EXPECT_EQ(CTilingPattern.GetChild("Matrix", {}), &CNull);
  EXPECT_EQ(CTilingPattern.GetChild("PaintType", PDF::MakeInteger(1)), nullptr);
  EXPECT_EQ(ResolvePattern(Parse("<</PatternType 3>>")), nullptr);
  EXPECT_EQ(ResolveShading({}), nullptr);
}

// The type number picks the context: a real by its whole part, any other kind as 0; a stream by its dictionary.
TEST_F(Schema, RecognisesFunctionsShadingsAndPatternsByTheirTypeNumbers) {
  // Types 0, 2, 3 and 4 exist, so 1 is a gap, and 5 and -1 lie outside the range. A missing or
  // non-numeric type falls to 0, which is why <<>>, /Name and an array all end at CType0Function.
  const std::pair<const char*, const IContext*> functions[] = {
      {"<</FunctionType 0>>", &CType0Function},
      {"<</FunctionType 1>>", nullptr},
      {"<</FunctionType 2>>", &CType2Function},
      {"<</FunctionType 2.7>>", &CType2Function},
      {"<</FunctionType 3>>", &CType3Function},
      {"<</FunctionType 4>>", &CType4Function},
      {"<</FunctionType 5>>", nullptr},
      {"<</FunctionType -1>>", nullptr},
      {"<<>>", &CType0Function},
      {"<</FunctionType/Two>>", &CType0Function},
      {"/Name", &CType0Function},
      {"[<</FunctionType 2>>]", &CType0Function},
  };
  for (const auto& [text, expected] : functions) EXPECT_EQ(ResolveFunction(Parse(text)), expected) << text;
  // No value at all is kept apart from a value without a type number: the first gives CNull, the
  // second type 0.
  EXPECT_EQ(ResolveFunction({}), &CNull);
  const PDF::CObjectPtr sampled = Parse(Support::CPdfBuilder::Stream("/FunctionType 4", "{}"));
  EXPECT_EQ(CExtGState.GetChild("TR", sampled), &CType4Function);
  EXPECT_EQ(CExtGState.GetChild("TR", Parse(Support::CPdfBuilder::Stream("/FunctionType 0", {}))), &CType0Function);

  // The position in the array is the type number. The nullptr at each end stands for types 0 and
  // 8, so the loop tests just below and just above the valid range; its bound of 9 must match the
  // number of entries.
  const IContext* const shadings[] = {nullptr,        &CType1Shading, &CType2Shading, &CType3Shading, &CType4Shading,
                                      &CType5Shading, &CType6Shading, &CType7Shading, nullptr};
  for (int type = 0; type < 9; ++type) {
    EXPECT_EQ(ResolveShading(Parse("<</ShadingType " + std::to_string(type) + ">>")), shadings[type]) << type;
  }
  EXPECT_EQ(ResolveShading(Parse("<</ShadingType -1>>")), nullptr);
  // A missing type counts as 0 here too, but no shading has type 0, so the answer is nullptr where
  // a function would get CType0Function.
  EXPECT_EQ(ResolveShading(Parse("<<>>")), nullptr);
  EXPECT_EQ(CType5Shading.GetChild("ColorSpace", PDF::MakeName("DeviceCMYK")), &CDeviceColorSpace);
  EXPECT_EQ(CType5Shading.GetChild("ColorSpace", {}), nullptr);
  EXPECT_EQ(CType5Shading.GetChild("Function", {}), &CNull);

  EXPECT_EQ(ResolvePattern(Parse("<</PatternType 1>>")), &CTilingPattern);
  // The whole part of 2.5 is 2, the number of the shading pattern.
  EXPECT_EQ(ResolvePattern(Parse("<</PatternType 2.5>>")), &CShadingPattern);
  EXPECT_EQ(ResolvePattern(Parse("<</PatternType 0>>")), nullptr);
  EXPECT_EQ(ResolvePattern(Parse("<<>>")), nullptr);
  EXPECT_EQ(ResolvePattern({}), nullptr);
  EXPECT_EQ(CTilingPattern.GetChild("Resources", PDF::MakeDictionary()), &CResources);
}

// Every node of a tree answers as the tree; keys and values take turns in Names and Nums.
TEST_F(Schema, DescribesEveryNodeOfNameAndNumberTrees) {
  const PDF::CObjectPtr array = PDF::MakeArray(), dictionary = PDF::MakeDictionary();
  const PDF::CObjectPtr text = PDF::MakeString("a"), number = PDF::MakeInteger(1), name = PDF::MakeName("a");
  // Neither the index nor the kind of the kid is checked, so a number at index 9 still answers as
  // the tree. Only a missing kid differs, with CNull.
  EXPECT_EQ(CNamedPageTree.GetChild("Kids", array)->GetChild(9, number), &CNamedPageTree);
  EXPECT_EQ(CNamedPageTree.GetChild("Kids", array)->GetChild(0, {}), &CNull);
  EXPECT_EQ(CNamedPageTree.GetChild("Kids", {}), &CNull);
  // The two sorts of tree do not share their leaves: a name tree has no Nums and a number tree has
  // no Names.
  EXPECT_EQ(CNamedPageTree.GetChild("Nums", array), nullptr);
  EXPECT_EQ(CNamedPageTree.GetChild("Type", name), nullptr);
  EXPECT_EQ(CPageLabelTree.GetChild("Names", array), nullptr);

  const IContext* pages = CNamedPageTree.GetChild("Names", array);
  // Even indexes hold keys and odd ones values. The key context ignores the kind of the element,
  // so a number at index 0 still gets CString.
  EXPECT_EQ(pages->GetChild(0, number), &CString);
  EXPECT_EQ(pages->GetChild(1, dictionary), &CPage);
  EXPECT_EQ(pages->GetChild(2, text), &CString);
  EXPECT_EQ(pages->GetChild(3, {}), &CNull);

  const IContext* destinations = CDestinationTree.GetChild("Names", array);
  // The kind of the value picks the context here, an array or a dictionary, and a bare name gets
  // none.
  EXPECT_EQ(destinations->GetChild(1, array), &CDestinationArray);
  EXPECT_EQ(destinations->GetChild(1, dictionary), &CDestinationDict);
  EXPECT_EQ(destinations->GetChild(1, name), nullptr);
  // Index 5 is odd and so a value. Unlike the page tree above, this tree gives a missing value its
  // usual context and not CNull.
  EXPECT_EQ(CEmbeddedFileTree.GetChild("Names", array)->GetChild(5, {}), &CEmbeddedFileSpec);

  const IContext* parents = CStructParentTree.GetChild("Nums", array);
  // Keys of a number tree are integers. Its values may be one element or an array of them, each
  // with a context of its own, and a number as value has none.
  EXPECT_EQ(parents->GetChild(0, text), &CInteger);
  EXPECT_EQ(parents->GetChild(1, dictionary), &CStructElem);
  EXPECT_EQ(parents->GetChild(1, array), &CStructElemParents);
  EXPECT_EQ(parents->GetChild(1, number), nullptr);

  // Limits holds two keys of the same sort as the tree, strings for names and integers for
  // numbers, so index 2 is past its end.
  const IContext* limits = CNamedPageTree.GetChild("Limits", array);
  EXPECT_EQ(limits->GetChild(1, number), &CString);
  EXPECT_EQ(limits->GetChild(0, {}), &CNull);
  EXPECT_EQ(limits->GetChild(2, text), nullptr);
  EXPECT_EQ(CPageLabelTree.GetChild("Limits", array)->GetChild(0, text), &CInteger);

  // The root has its own context, CPageLabels, but its kids and their kids all answer
  // CPageLabelTree. The last check makes sure that the root and the nodes below it describe a
  // label with the same context.
  const IContext* kid = CPageLabels.GetChild("Kids", array)->GetChild(0, dictionary);
  EXPECT_EQ(kid, &CPageLabelTree);
  EXPECT_EQ(kid->GetChild("Kids", array)->GetChild(0, dictionary), &CPageLabelTree);
  EXPECT_EQ(CPageLabels.GetChild("Nums", array)->GetChild(1, dictionary),
            kid->GetChild("Nums", array)->GetChild(1, dictionary));
}

// The flags sit on the context that GetChild returns and not on its parent, so the same index of
// CIDs is volatile with a string and not volatile with no value. Likewise V and N of one bead
// differ in being weak, and CWalk would follow N but stop at V.
TEST_F(Schema, FlagsBelongToTheAnswer) {
  const IContext* id = CIDs.GetChild(0, PDF::MakeString("a"));
  EXPECT_TRUE(id->IsVolatile(eCreation | eModification));
  EXPECT_FALSE(id->IsVolatile(eModification | eMarkup));
  EXPECT_FALSE(CIDs.GetChild(0, {})->IsVolatile(eCreation));
  EXPECT_TRUE(CBead.GetChild("V", PDF::MakeDictionary())->IsWeakRef());
  EXPECT_FALSE(CBead.GetChild("N", PDF::MakeDictionary())->IsWeakRef());
}

// The hashes of the passwords change with every save and Perms with the key; the crypt filters hold no context.
TEST_F(Schema, DescribesTheEncryptionDictionary) {
  const PDF::CObjectPtr string = PDF::MakeString("a"), name = PDF::MakeName("StdCF");
  for (const char* key : {"O", "U", "OE", "UE"}) {
    const IContext* hash = CEncryptStandard.GetChild(key, string);
    // Fatal, because the next lines call through the pointer; a failure ends the whole test and
    // the later keys are not tried.
    ASSERT_NE(hash, nullptr) << key;
    EXPECT_TRUE(hash->IsVolatile(eModification)) << key;
    EXPECT_FALSE(hash->IsVolatile(eCreation)) << key;
    // These entries are known only to the standard dictionary; the general CEncrypt has no context
    // for them.
    EXPECT_EQ(CEncrypt.GetChild(key, string), nullptr) << key;
  }
  const IContext* perms = CEncryptStandard.GetChild("Perms", string);
  ASSERT_NE(perms, nullptr);
  EXPECT_TRUE(perms->IsVolatile(eCreation));
  EXPECT_FALSE(perms->IsVolatile(eModification));

  const PDF::CObjectPtr number = PDF::MakeInteger(4);
  EXPECT_EQ(CEncryptStandard.GetChild("V", number), &CEncryptionV);
  EXPECT_EQ(CEncryptStandard.GetChild("Length", number), &CEncryptionLength);
  EXPECT_EQ(CEncryptStandard.GetChild("R", number), &CEncryptionR);
  EXPECT_EQ(CEncryptStandard.GetChild("P", number), &CEncryptionP);
  EXPECT_EQ(CEncryptStandard.GetChild("Filter", name), nullptr);
  EXPECT_EQ(CEncryptStandard.GetChild("EncryptMetadata", PDF::MakeBoolean(false)), nullptr);
  // R is described only by the standard dictionary, so the general one gives nullptr for the same
  // number.
  EXPECT_EQ(CEncrypt.GetChild("R", number), nullptr);
  EXPECT_EQ(CEncrypt.GetChild("StmF", string), &CEncryptionF);
  EXPECT_EQ(CEncrypt.GetChild("StrF", {}), &CNull);

  const IContext* filters = CEncryptStandard.GetChild("CF", PDF::MakeDictionary());
  ASSERT_NE(filters, nullptr);
  // The name of a filter is free, so an arbitrary one must get the same context as StdCF.
  for (const char* filter : {"StdCF", "Other"})
    EXPECT_EQ(filters->GetChild(filter, PDF::MakeDictionary()), &CEncryptionCF);
  EXPECT_EQ(filters->GetChild("StdCF", {}), &CNull);
  EXPECT_EQ(CEncryptionCF.GetChild("CFM", name), nullptr);
}

// Follows the schema through a document and counts the objects of each role.
struct CWalk {
  void Visit(const PDF::CObjectPtr& value, const IContext* context) {
    // Stopping at weak references keeps the walk from climbing back through links such as Parent.
    // This test must come before the object is marked as visited: otherwise an object first met
    // through a weak link would be skipped when its strong link is reached, and would not be
    // counted.
    if (!context || context->IsWeakRef()) return;
    // Only indirect objects can be shared or form a cycle, so only they are remembered. The second
    // part of the insert result is false for a number already present, which ends the visit, so a
    // font used by ten pages counts once, in the role in which it was first reached.
    if (value.IsIndirect() && !visited.insert(value.GetObjNumber()).second) return;
    // The comparison adds 1 or 0. Is lets a context derived from a role count for that role.
    // Images are streams, so their count relies on IsDictionary holding for a stream as well.
    for (const IContext* role : {&CPage, &CFont, &CImageBase})
      counts[role] += value.IsDictionary() && context->Is(*role);

    // Compares what the object says of itself with the role by which the walk reached it.
    // ResolveType gives nullptr when the entries do not tell, and then there is nothing to
    // compare.
    const IContext* declared = value.IsDictionary() ? ResolveType(value) : nullptr;
    // An appearance stream is left out because its own entries may name it as a plain form, as
    // <</Subtype/Form>> resolves to CForm.
    if (declared && !context->Is(CAppearanceStream)) {
      // Either side may be the more specific one: the schema may expect a general kind where the
      // object names its exact one, or the reverse.
      EXPECT_TRUE(declared->Is(*context) || context->Is(*declared)) << "object " << value.GetObjNumber();
    }
    for (const auto& [key, entry] : value.Entries()) Visit(entry, context->GetChild(key, entry));
    // The array test comes first in the condition, so GetSize is not called on other kinds of
    // value.
    for (int i = 0; value.IsArray() && i < value.GetSize(); ++i) Visit(value[i], context->GetChild(i, value[i]));
  }

  // Object numbers are unique only within one file, so each document needs a new CWalk.
  std::unordered_set<int> visited;
  std::map<const IContext*, int> counts;
};

// Checks the schema against independent tools on whole documents: an entry with a wrong or missing
// context cuts off what lies below it and shows up as a lower count. The test needs the manuals, a
// shell and the PDF command-line tools on the machine.
TEST_F(Schema, FindsWhatPopplerFindsInRealManuals) {
  for (const std::string& pdf : {Support::LibtasnManual(), Support::MimeInfoManual(),
                                 Support::OutputOf("zcat /usr/share/doc/debian-policy/policy.pdf.gz")}) {
    const PDF::CObjectPtr catalog = Open(pdf);
    CWalk walk;
    // The catalog must be recognised by its own entries; with nullptr as context the walk would
    // end at once and every count would be 0.
    walk.Visit(catalog, ResolveType(catalog));
    // The document is handed to the command along with its text, and the dash in each command
    // makes the tool read standard input. stoi skips leading blanks, but it throws if the output
    // has no number, for example when a tool prints nothing.
    const auto count = [&](const std::string& command) { return std::stoi(Support::OutputOf(command, pdf)); };
    EXPECT_EQ(walk.counts[&CPage], count("pdfinfo - | sed -n 's/^Pages://p'"));
    // The listing starts with two heading lines, so tail begins at the third: five lines of output
    // mean three fonts. The image listing below is counted in the same way.
    EXPECT_EQ(walk.counts[&CFont], count("pdffonts - | tail -n +3 | wc -l"));
    EXPECT_EQ(walk.counts[&CImageBase], count("pdfimages -list - | tail -n +3 | wc -l"));
  }
}

}  // namespace
}  // namespace CTX
