// SPDX-License-Identifier: Apache-2.0
#include <thread>
#include <vector>

#include "base/unicode.h"
#include "xmp/fixture.h"
#include "xmp/repair.h"
#include "xmp/schema/extension_generator.h"
#include "xmp/schema/extension_parser.h"
#include "xmp/schema/validator.h"

namespace {

using enum XMP::TSchemaSet;
using Support::Array;
using Support::TCodes;

// Tests the schema descriptions that validation and repair rest on: the built-in sets, the
// extension schemas that a document carries, and the verdicts of the validator. Extension and its
// helpers build the markup, Read makes a tree of it, and CSchemaParser lays the described schemas
// over a built-in set as a new pool. The generator goes the other way and writes a pool's schemas
// into a tree. Messages from parsing, validation and repair end up in one list of the fixture, so
// tests take them between steps.
constexpr XMP::TValidateOptions kStrict = XMP::kValidateForPdfa | XMP::TValidateOption::eStrictValues;

// Adds two shortcuts to the common fixture, one that asks a pool for the type of a property and
// one that validates with the usual arguments. Neither takes messages, so a test still finds them
// afterwards.
class XmpSchema : public Support::CXmpTest {
 protected:
  // Empty when the pool does not describe the property.
  std::u16string TypeOf(const XMP::CSchemaDescriptionPool* pool, std::u16string_view ns, std::u16string_view name) {
    // Schemas are looked up by the namespace object of the fixture's pool, not by its text. A
    // missing schema is handled here and a missing property in the line after, so callers can ask
    // about names that aren't described.
    const XMP::CSchemaDescriptionPtr schema = pool->GetSchema(m_uris->Get(ns));
    const XMP::CPropertyDescriptionPtr property = schema ? schema->FindProperty(name) : nullptr;
    return property ? property->GetType().GetTypeText() : u"";
  }

  // By default the values aren't checked strictly. The set is the base only: extension schemas
  // found in the tree are read as well, so a case can bring its own types.
  bool Validate(XMP::CMeta& meta, XMP::TValidateOptions options = XMP::kValidateForPdfa, XMP::TSchemaSet set = ePdfa2) {
    return XMP::CValidator().Validate(meta, m_sets.Get(set), options, XMP::TExtensionSchemas::eRead);
  }
};

// The extension schema of the namespace t:.
std::string Extension(const std::string& properties, const std::string& types = "") {
  // Both arguments are ready-made rdf:li items. Their lists are written even when they are empty,
  // so Extension(\"\") describes a schema without properties.
  return "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'><pdfaSchema:schema>T</pdfaSchema:schema>"
         "<pdfaSchema:prefix>t</pdfaSchema:prefix><pdfaSchema:namespaceURI>http://test.example/t/"
         "</pdfaSchema:namespaceURI><pdfaSchema:property><rdf:Seq>" +
         properties + "</rdf:Seq></pdfaSchema:property><pdfaSchema:valueType><rdf:Seq>" + types +
         "</rdf:Seq></pdfaSchema:valueType></rdf:li></rdf:Bag></pdfaExtension:schemas>";
}

// Starts with a blank so that it can follow a tag name directly, be it rdf:li or, where a property
// carries a qualifier, rdf:value.
std::string PropertyFields(const std::string& name, const std::string& type) {
  return " pdfaProperty:name='" + name + "' pdfaProperty:valueType='" + type +
         "' pdfaProperty:category='external' pdfaProperty:description=''";
}

// Changes the first occurrence only. The text must contain what is to be replaced: otherwise find
// returns npos and replace throws std::out_of_range.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  return text.replace(text.find(from), from.size(), to);
}

std::string Property(const std::string& name, const std::string& type) {
  return "<rdf:li" + PropertyFields(name, type) + "/>";
}

// Keywords in any case: the XMP Specification spells types "Lang Alt" and "Closed Choice of Text" too.
TEST_F(XmpSchema, ParsesValueTypes) {
  // Neither a namespace nor a prefix is needed, as the schema serves here just to parse types and
  // to own the results.
  XMP::CSchemaDescription schema({}, nullptr, {}, XMP::TPrefixUse::ePreferred);
  // Keywords lose their capitals and extra blanks, \"of\" is dropped after an array and added
  // after a choice, and what remains is the name, taken as it stands: \"Text \" keeps its final
  // blank. A keyword with nothing after it is itself a name, so \"Bag\" keeps its capital.
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u" Bag  of ProperName", u"bag ProperName"},
      {u"Lang Alt", u"lang alt"},
      {u"Closed Choice of Seq Integer", u"closed choice of seq Integer"},
      {u"alt open choice Text ", u"alt open choice of Text "},
      {u"Bag", u"Bag"},
      // Types that differ only in their kind of array or of choice stay apart.
      {u"seq Text", u"seq Text"},
      {u"bag Text", u"bag Text"},
      {u"open choice of Text", u"open choice of Text"},
      {u"closed choice of Text", u"closed choice of Text"},
  };
  for (const auto& [text, canonical] : cases) {
    EXPECT_EQ(schema.ParseValueType(text).GetTypeText(), canonical);
    // Compares addresses: two spellings of one type must give the same object, so that types can
    // be told apart by identity.
    EXPECT_EQ(&schema.ParseValueType(text), &schema.ParseValueType(canonical));
  }

  int depth = 0;
  // A text from a document could nest arrays as deeply as it likes. Of the many levels written
  // here the parser builds 32 and then stops, which bounds the depth for code that walks the type.
  const XMP::CType* type = &schema.ParseValueType(ZEB::AnsiToWide(Support::Repeated("bag ", 100'000)));
  // Steps from each array to the type of its items and counts; the cast gives null at the first
  // type that is no array, which ends the loop.
  for (; const auto* array = dynamic_cast<const XMP::CArrayType*>(type); ++depth) type = &array->GetItemType();
  EXPECT_EQ(depth, 32);
}

TEST_F(XmpSchema, AParentSealsItsProperties) {
  const XML::CUri* ns = m_uris->Get(XMP::NS::kPdf);
  for (const auto sealing : {XMP::TParentSchemas::eSealed, XMP::TParentSchemas::eUnsealed}) {
    // Describes a namespace that the built-in set already knows, with an empty prefix that it
    // declares as required, to see which side wins on each point.
    const auto schema = ZEB::MakeObject<XMP::CSchemaDescription>(u"", ns, u"", XMP::TPrefixUse::eRequired);
    for (const auto* name : {u"Title", u"mine"}) {
      // Both properties are Real. Title exists in the parent as Text, while \"mine\" is new, so
      // the two show a conflict and a plain addition.
      schema->AddProperty(name, schema->GetTypeReference(u"Real"), XMP::TCategory::eInternal);
    }
    XMP::CSchemaDescriptionPool pool(*m_sets.Get(ePdfa2), sealing, *m_uris);
    EXPECT_TRUE(pool.AddSchema(ns, *schema));
    // A pool takes one schema for a namespace; a second is refused even when it is the same
    // object.
    EXPECT_FALSE(pool.AddSchema(ns, *schema));
    EXPECT_EQ(TypeOf(&pool, XMP::NS::kPdf, u"mine"), u"Real");
    // Sealing decides this point alone: a sealed parent keeps its own type for Title, an unsealed
    // one gives way to the new description.
    EXPECT_EQ(TypeOf(&pool, XMP::NS::kPdf, u"Title"), sealing == XMP::TParentSchemas::eSealed ? u"Text" : u"Real");
    // The parent's advice to use dc:title survives in both modes, even where the type comes from
    // the new schema. So do its prefix and the rule that this prefix is not required, as the next
    // lines show.
    EXPECT_EQ(pool.GetSchema(ns)->FindProperty(u"Title")->GetUseInstead().name, u"title");
    EXPECT_EQ(pool.GetSchema(ns)->GetPrefix(), u"pdf");
    EXPECT_FALSE(pool.GetSchema(ns)->IsPrefixRequired());
  }
}

TEST_F(XmpSchema, ThePredefinedSetsAreComplete) {
  // Numbers of properties, one for each schema, in the order of the set's map. A schema or
  // property that is added or lost changes this list, which then has to be updated on purpose.
  const std::pair<XMP::TSchemaSet, std::vector<size_t>> cases[] = {
      {eXmp2004, {15, 12, 6, 15, 1, 2, 10, 17, 79, 25}},
      {eXmp2005, {15, 14, 6, 16, 1, 5, 57, 10, 17, 41, 78, 25, 2}},
      {ePdfa1, {3, 1, 1}},
      {ePdfa2, {4, 1}},
      {ePdfa3, {4, 1}},
  };
  for (const auto& [set, expected] : cases) {
    const XMP::CSchemaDescriptionPool& pool = *m_sets.Get(set);
    std::vector<size_t> counts;
    // The map holds the set's own schemas and not those it builds on: it has two for ePdfa2,
    // although that set also answers for pdf, Dublin Core and media management.
    for (const auto& [ns, schema] : pool.GetSchemaMap()) counts.push_back(schema->GetProperties().GetCount());
    EXPECT_EQ(counts, expected);
    // Checks the set against itself, so a property whose type is nowhere defined would be found
    // here.
    EXPECT_TRUE(XMP::CSchemaValidator().Validate(pool.GetSchemaMap(), pool, &m_errors));
  }
  // These lookups reach past the set's own map. They fix where the parts of PDF/A differ: the
  // supplemental categories are a single text in the first part and a bag in the third.
  EXPECT_EQ(TypeOf(m_sets.Get(ePdfa1), XMP::NS::kMediaManagement, u"InstanceID"), u"Text");
  EXPECT_EQ(TypeOf(m_sets.Get(ePdfa1), XMP::NS::kMediaManagement, u"History"), u"seq ResourceEvent");
  EXPECT_EQ(TypeOf(m_sets.Get(ePdfa1), XMP::NS::kPhotoshop, u"SupplementalCategories"), u"Text");
  EXPECT_EQ(TypeOf(m_sets.Get(ePdfa3), XMP::NS::kPhotoshop, u"SupplementalCategories"), u"bag Text");
  EXPECT_FALSE(m_sets.Get(ePdfa1)->FindType(u"Point") || m_sets.Get(ePdfa1)->FindType(u"Font"));
  // A number without a set behind it gives null and not some neighbouring set.
  EXPECT_EQ(m_sets.Get(static_cast<XMP::TSchemaSet>(12)), nullptr);
}

// The sets are made once and shared; each URI pool given to them names a built-in namespace by the sets' own object,
// so that trees over different pools compare namespaces with the sets as they do with their own pool.
TEST_F(XmpSchema, BuiltinSetsAreSharedAndTheirNamespacesAreThoseOfEveryPool) {
  const auto other = ZEB::MakeObject<XML::CUriPool>();
  const XMP::CBuiltinSchemaPools otherSets(*other);
  // The same address, so a second holder doesn't build the sets again but hands out the shared
  // ones.
  EXPECT_EQ(otherSets.Get(ePdfa2), m_sets.Get(ePdfa2));
  for (const std::u16string_view ns : {XMP::NS::kDublinCore, XMP::NS::kMediaManagement}) {
    const XMP::CSchemaDescriptionPtr schema = m_sets.Get(ePdfa2)->GetSchema(m_uris->Get(ns));
    ASSERT_TRUE(schema);
    // Find looks a namespace up without adding it, so this shows that the pool already had the
    // object. As the two pools give the same one, comparing pointers is enough.
    EXPECT_EQ(schema->GetNamespace(), m_uris->Find(ns));
    EXPECT_EQ(schema->GetNamespace(), other->Find(ns));
  }
  // A namespace that a document declares stays in its own pool.
  XMP::CMeta& meta = Read(Extension(""));
  // Parsing registers the document's namespace in the pool of its tree. The check after this makes
  // sure that it didn't leak into the other pool through the shared sets.
  EXPECT_TRUE(XMP::CSchemaParser::ParseOnto(*m_sets.Get(ePdfa2), XMP::TParentSchemas::eUnsealed, meta)
                  ->HasSchema(m_uris->Get(u"http://test.example/t/")));
  EXPECT_FALSE(other->Find(u"http://test.example/t/"));
}

// Threads that take and drop references to the shared descriptions at once leave their counts as they were.
TEST_F(XmpSchema, ThreadsShareTheBuiltinSetsWithoutLosingReferences) {
  const XMP::CSchemaDescriptionPool& pool = *m_sets.Get(ePdfa2);
  const XML::CUri* dublinCore = m_uris->Find(XMP::NS::kDublinCore);
  // Held for the whole test, so that the description stays alive and its count can be read before
  // and after.
  const XMP::CSchemaDescriptionPtr schema = pool.GetSchema(dublinCore);
  ASSERT_TRUE(schema);
  const int32_t before = schema->GetRefCount();
  std::vector<std::thread> threads;
  // Eight threads with 20000 rounds take and drop 160000 references. If the count weren't changed
  // atomically, some of these steps would overwrite one another and the final count would be off.
  for (int thread = 0; thread < 8; ++thread) {
    threads.emplace_back([&] {
      for (int round = 0; round < 20000; ++round) {
        const XMP::CSchemaDescriptionPtr found = pool.GetSchema(dublinCore);
        // The assertion returns from the lambda, so a failure ends this thread's work and not the
        // test.
        ASSERT_TRUE(found && found->FindProperty(u"title"));
      }
    });
  }
  // The count may be read only after this, when no thread holds a reference any more.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(schema->GetRefCount(), before);
}

// A schema description names its schema, in PDF/A-1 as later (veraPDF asks for it there too); its properties and
// value types, which ISO 19005-2 leaves optional, are asked for only when the validation is strict.
TEST_F(XmpSchema, ContainerFieldsAreRequiredAsThePartOfISO19005Asks) {
  using enum XMP::TRequired;
  // The cast is to a reference, so a type that is not a structure throws instead of being taken
  // for one without fields.
  const auto required = [&](XMP::TSchemaSet set, std::u16string_view type, std::u16string_view field) {
    return dynamic_cast<const XMP::CStructTypeDescription&>(*m_sets.Get(set)->FindType(type))
        .FindField(field)
        ->GetRequired();
  };
  // The third column is for PDF/A-1, the fourth for PDF/A-2 and PDF/A-3. The fields of a ValueType
  // are the one row where they differ: not asked for at first, later asked for when validation is
  // strict.
  const std::tuple<std::u16string_view, std::u16string_view, XMP::TRequired, XMP::TRequired> cases[] = {
      {u"Schema", u"schema", eYes, eYes},
      {u"Schema", u"namespaceURI", eYes, eYes},
      {u"Schema", u"property", eIfStrict, eIfStrict},
      {u"Schema", u"valueType", eIfStrict, eIfStrict},
      {u"ValueType", u"field", eNo, eIfStrict},
      {u"Field", u"valueType", eYes, eYes},
  };
  for (const auto& [type, field, first, later] : cases) {
    EXPECT_EQ(required(ePdfa1, type, field), first) << ZEB::WideToAnsi(field);
    for (const auto set : {ePdfa2, ePdfa3}) EXPECT_EQ(required(set, type, field), later) << ZEB::WideToAnsi(field);
  }
}

TEST_F(XmpSchema, OurOwnSchemasSurviveTheirDeclaration) {
  // Writes a pool's schemas as extension schemas into a fresh packet and returns its text, so that
  // two pools can be compared by what they declare.
  const auto declare = [&](const XMP::CSchemaDescriptionPool& pool) {
    XMP::CPacket packet(m_uris.Get(), &m_errors);
    XMP::CSchemaXMPGenerator().Generate(pool.GetSchemaMap(), *packet.GetMeta());
    return Support::Written(packet);
  };
  for (const auto set : {eZugferdRc, eZugferd1, eZugferd2, eFacturX, eOcr, ePdfua, eProducerControl}) {
    const std::string declaration = declare(*m_sets.Get(set));
    const auto packet = ReadPacket(declaration).packet;
    // A declaration has to pass strictly under the earliest and the latest part, whose rules for
    // the container differ.
    EXPECT_TRUE(Validate(*packet->GetMeta(), kStrict, ePdfa1) && Validate(*packet->GetMeta(), kStrict, ePdfa3));
    // The round trip: the declaration is read back onto PDF/A-3 and declared again. Equal texts
    // show that nothing was lost and that the schemas of the base set aren't written along. The
    // parsed pool is a temporary that lives until the comparison is done.
    EXPECT_EQ(declare(*XMP::CSchemaParser::ParseOnto(*m_sets.Get(ePdfa3), {}, *packet->GetMeta())), declaration);
    EXPECT_THAT(TakeMessages(), testing::IsEmpty());
  }
}

TEST_F(XmpSchema, DeclarationsAreAppendedToTheContainer) {
  // The container is a Seq with an item that is no description. The generator must neither replace
  // the list, change its kind nor touch that item.
  XMP::CMeta& meta = Read("<pdfaExtension:schemas>" + Array("Seq", {"old"}) + "</pdfaExtension:schemas>");
  XMP::CSchemaXMPGenerator().Generate(m_sets.Get(eProducerControl)->GetSchemaMap(), meta);
  // Fixes the order of the fields too. The property's type is written in its canonical form, \"bag
  // Control\", and the type it names is described in the same schema.
  EXPECT_EQ(Support::Describe(&meta),
            "{pdfaExtension:schemas=seq[old,{pdfaSchema:schema=Producer Control Data Schema,"
            "pdfaSchema:namespaceURI=http://ns.norvane.example/xmp/ns/prn/1#,pdfaSchema:prefix=prn,"
            "pdfaSchema:property=seq[{pdfaProperty:name=Control,pdfaProperty:valueType=bag Control,"
            "pdfaProperty:category=internal,pdfaProperty:description=Control Data}],"
            "pdfaSchema:valueType=seq[{pdfaType:type=Control,"
            "pdfaType:namespaceURI=http://ns.norvane.example/xmp/ns/prn/control/1#,pdfaType:prefix=cd,"
            "pdfaType:description=A control data key value pair,pdfaType:field=seq["
            "{pdfaField:name=value,pdfaField:valueType=Text,pdfaField:description=Value of the control data pair},"
            "{pdfaField:name=key,pdfaField:valueType=Text,pdfaField:description=Key of the control data pair}]}]}]}");
}

TEST_F(XmpSchema, SkipsIncompleteDescriptions) {
  // The properties lack a name or a type in turn, and b names the type Simple. Among the types one
  // has no name, Simple has no fields, and S has one field without a name and one without a type.
  XMP::CMeta& meta = Read(Extension(
      "<rdf:li pdfaProperty:valueType='Text'/><rdf:li pdfaProperty:name='a'/>" + Property("b", "Simple"),
      "<rdf:li pdfaType:prefix='p'/><rdf:li pdfaType:type='Simple'/><rdf:li rdf:parseType='Resource'>"
      "<pdfaType:type>S</pdfaType:type><pdfaType:field>" +
          Array("Seq", {"pdfaField:valueType='Text'>", "pdfaField:name='f'>"}) + "</pdfaType:field></rdf:li>"));
  const auto pool = XMP::CSchemaParser::ParseOnto(*m_sets.Get(ePdfa2), {}, meta);
  // The codes for types come before those for properties, although the properties come first in
  // the markup: the parser reads the types first, so that a property can refer to them.
  EXPECT_EQ(TakeCodes(), (TCodes{XMP_E_SPARS_TYPENONAME, XMP_E_SPARS_FDNONAME, XMP_W_SPARS_FDNOTYPE,
                                 XMP_E_SPARS_PROPNONAME, XMP_W_SPARS_PROPNOTYPE}));
  EXPECT_EQ(TypeOf(pool.Get(), u"http://test.example/t/", u"a"), u"");
  EXPECT_EQ(TypeOf(pool.Get(), u"http://test.example/t/", u"b"), u"Simple");
  // A type that has a name but no fields is taken as a simple type and not dropped, which lets b
  // use it.
  EXPECT_TRUE(dynamic_cast<const XMP::CSimpleTypeDescription*>(pool->FindType(u"Simple")));

  // The pool already has the namespace of t:, so the same schema parsed into it once more is
  // reported. The next one has no namespace and is reported for that.
  XMP::CSchemaParser().Parse(Read(Extension("")), *pool);
  XMP::CSchemaParser().Parse(Read("<pdfaExtension:schemas pdfaSchema:schema='S'/>"), *pool);
  EXPECT_EQ(TakeCodes(), (TCodes{XMP_I_SPARS_MULTSCHEMURI, XMP_E_SPARS_NOSCHEMURI}));
}

// A value type whose list holds no field description is a simple type, as one without a list, which is what readers
// take it for. The repair, which completes a type without a list with an empty one and empties a list of what is no
// field description, keeps the text of such a type.
TEST_F(XmpSchema, AValueTypeWithoutFieldsIsSimple) {
  // The item is left open on purpose; the loop adds a case's field list and then the end tag.
  const std::string type =
      "<rdf:li rdf:parseType='Resource'><pdfaType:type>S</pdfaType:type>"
      "<pdfaType:namespaceURI>http://test.example/s/</pdfaType:namespaceURI>"
      "<pdfaType:prefix>s</pdfaType:prefix><pdfaType:description>d</pdfaType:description>";
  const std::string field = "<rdf:li pdfaField:name='f' pdfaField:valueType='Text' pdfaField:description='d'/>";
  // The second flag is about the description itself: a list with a stray text still makes a simple
  // type, but the tree doesn't validate until it is repaired.
  const struct {
    std::string fields;
    bool isSimple;
    bool isValid;
  } cases[] = {{"", true, true},
               {"<pdfaType:field><rdf:Seq/></pdfaType:field>", true, true},
               {"<pdfaType:field><rdf:Seq><rdf:li>f</rdf:li></rdf:Seq></pdfaType:field>", true, false},
               {"<pdfaType:field>f</pdfaType:field>", true, false},
               {"<pdfaType:field><rdf:Seq>" + field + "</rdf:Seq></pdfaType:field>", false, true}};
  const XML::CUri* ns = m_uris->Get(u"http://test.example/t/");
  for (const auto& [fields, isSimple, isValid] : cases) {
    const std::string extension = Extension(Property("p", "S"), type + fields + "</rdf:li>");
    XMP::CMeta& text = Read(extension + "<t:p>text</t:p>");
    const auto pool = XMP::CSchemaParser::ParseOnto(*m_sets.Get(ePdfa2), {}, text);
    EXPECT_EQ(dynamic_cast<const XMP::CSimpleTypeDescription*>(pool->FindType(u"S")) != nullptr, isSimple) << fields;
    // Text fits a simple type only, and the description has to be valid as well, so the third and
    // fourth cases fail although the type is simple.
    EXPECT_EQ(Validate(text), isSimple && isValid) << fields;
    // The counterpart: an empty structure is accepted just where the type has fields, which in
    // these cases comes with a valid description.
    EXPECT_EQ(Validate(Read(extension + "<t:p rdf:parseType='Resource'/>")), !isSimple) << fields;
    // A structure type doesn't take the text v of this test's property, so there is no value for
    // the repair to keep.
    if (!isSimple) continue;
    const auto repaired =
        XMP::CRepair().Repair(text, m_sets.Get(ePdfa2), XMP::kRepairForPdfa, XMP::TExtensionSchemas::eRead);
    EXPECT_TRUE(Validate(*repaired)) << fields;
    // The repair may rewrite the description but must not turn the type into a structure, as the
    // text would then no longer fit and be removed.
    EXPECT_EQ(repaired->FindText(ns, u"p"), u"text") << fields;
  }
  // The messages vary with the cases and aren't compared; this empties the list.
  TakeCodes();
}

TEST_F(XmpSchema, UnderstandsOurQualifiers) {
  // Qualifiers under custom: add what the standard fields can't say: old is replaced by new
  // without that being required, new is checked as an Integer though declared as Text, and the
  // type's prefix and field have their own requirements.
  XMP::CMeta& meta =
      Read(Extension("<rdf:li rdf:parseType='Resource'><rdf:value" + PropertyFields("old", "Text") +
                         "/><custom:useInstead custom:schemaURI='http://test.example/t/' custom:name='new'"
                         " custom:required='False'/></rdf:li>"
                         "<rdf:li rdf:parseType='Resource'><pdfaProperty:name>new</pdfaProperty:name>"
                         "<pdfaProperty:valueType rdf:value='Text' custom:validateAs='Integer'/></rdf:li>",
                     "<rdf:li rdf:parseType='Resource'><pdfaType:type>S</pdfaType:type><pdfaType:prefix rdf:value='s' "
                     "custom:required='True'/>"
                     "<pdfaType:field rdf:parseType='Resource' custom:required='TrueIfStrict'>"
                     "<rdf:value pdfaField:name='f' pdfaField:valueType='Text'/></pdfaType:field></rdf:li>") +
           "<t:old>+1</t:old>");
  const auto pool = XMP::CSchemaParser::ParseOnto(*m_sets.Get(ePdfa2), {}, meta);
  const auto& type = dynamic_cast<const XMP::CStructTypeDescription&>(*pool->FindType(u"S"));
  EXPECT_TRUE(type.IsPrefixRequired());
  // The qualifier stands on the field list, not on the field, yet it sets the requirement of the
  // field f.
  EXPECT_EQ(type.FindField(u"f")->GetRequired(), XMP::TRequired::eIfStrict);

  const XML::CUri* ns = m_uris->Get(u"http://test.example/t/");
  EXPECT_FALSE(pool->GetSchema(ns)->FindProperty(u"old")->GetUseInstead().isRequired);
  // The value takes two steps: t:old moves to t:new, and there \"+1\" is written as 1, because the
  // qualifier has it treated as an Integer. A plain Text would keep the sign.
  EXPECT_EQ(XMP::CRepair().Repair(meta, pool.Get(), XMP::kRepairForPdfa)->FindText(ns, u"new"), u"1");
}

TEST_F(XmpSchema, ValidatesTrees) {
  // Gives nothing but the namespace. It therefore lacks two fields that are required and two more
  // that are asked for when validation is strict, which gives two codes in one case below and four
  // in the other.
  const std::string bareSchema =
      "<pdfaExtension:schemas>" + Array("Bag", {"pdfaSchema:namespaceURI='urn:s#'>"}) + "</pdfaExtension:schemas>";
  const struct {
    std::string properties;
    // Kept apart from the codes because one doesn't follow from the other: a missing field is a
    // warning that lets the tree pass, while a wrong type is a warning that fails it.
    bool passes;
    TCodes codes;
    // Cases that leave this out validate for PDF/A. Empty options accept unknown properties and
    // just note a deprecated one; kStrict adds the checks whose codes start with SVALXMP, such as
    // for exif:FNumber with the value 2, which is no fraction.
    XMP::TValidateOptions options = XMP::kValidateForPdfa;
  } cases[] = {
      {"<t:a/><dc:a/>", false, {XMP_W_SVAL_NOSCHEMA, XMP_W_SVAL_PROPNDEF}},
      {"<t:a/><dc:a/><pdf:Author/>", true, {XMP_I_SVAL_PROPDEPR}, {}},
      {"<pdf:ModDate>soon</pdf:ModDate>", false, {XMP_W_SVAL_PROPDEPR}},
      {"<tiff:DateTime>D:2024</tiff:DateTime>", false, {XMP_I_SVAL_PROPDEPR, XMP_W_SVAL_TYPE}},
      {"<d:source xmlns:d='http://purl.org/dc/elements/1.1/'/>", true, {XMP_I_SVAL_PREFIX}},
      {"<i:amd xmlns:i='http://www.aiim.org/pdfa/ns/id/'/>", false, {XMP_W_SVAL_PREFIX}},
      // A file's own schema of that namespace does not waive the prefix.
      {Replaced(Replaced(Extension(Property("part", "Integer")), "http://test.example/t/",
                         "http://www.aiim.org/pdfa/ns/id/"),
                ">t<", ">pdfaid<") +
           "<i:part xmlns:i='http://www.aiim.org/pdfa/ns/id/'>2</i:part>",
       false,
       {XMP_W_SVAL_PREFIX}},
      // A number has a digit, and no blanks around it, in any mode.
      {"<pdfaid:part> 2</pdfaid:part><crs:Exposure>.</crs:Exposure><xmp:BaseURL>a</xmp:BaseURL>", false,
       TCodes(2, XMP_W_SVAL_TYPE)},
      {"<crs:Exposure>+</crs:Exposure><crs:CropTop>-.</crs:CropTop><crs:CropLeft/><crs:Shadows>4\n</crs:Shadows>"
       "<crs:CropBottom>5.</crs:CropBottom><crs:CropRight>-.5</crs:CropRight>",
       false, TCodes(4, XMP_W_SVAL_TYPE)},
      {"<pdfaid:part> 2</pdfaid:part><exif:FNumber>2</exif:FNumber><xmp:BaseURL>a</xmp:BaseURL>",
       false,
       {XMP_W_SVAL_TYPE, SVALXMP_W_SVAL_TYPE, SVALXMP_W_SVAL_TYPE},
       kStrict},
      {"<pdfaid:part>2a</pdfaid:part><crs:Exposure>1e3</crs:Exposure><crs:HasCrop>true</crs:HasCrop>", false,
       TCodes(3, XMP_W_SVAL_TYPE)},
      // Exif's signed rationals, as the repair keeps them.
      {"<exif:ExposureBiasValue>-1/3</exif:ExposureBiasValue><exif:FNumber>+7/2</exif:FNumber>", true, {}, kStrict},
      {"<exif:ExposureBiasValue>1/-3</exif:ExposureBiasValue>", false, {SVALXMP_W_SVAL_TYPE}, kStrict},
      {"<dc:language>" + Array("Bag", {"en-US", "englishlanguage"}) + "</dc:language>", true, {}},
      {"<dc:language>" + Array("Bag", {"en-US", "http://x.example/"}) + "</dc:language>",
       false,
       {SVALXMP_W_SVAL_TYPE},
       kStrict},
      {"<xmp:Rating>1.5</xmp:Rating>", true, {}},
      // XMP, the EXIF schema: "DDD,MM,SSk" or "DDD,MM.mmk", in any mode.
      {"<exif:GPSLatitude>051,30,12N</exif:GPSLatitude><exif:GPSLongitude>5,1.123456W</exif:GPSLongitude>"
       "<exif:GPSDestLatitude>0,0,0S</exif:GPSDestLatitude>",
       true,
       {}},
      {"<exif:GPSLatitude>north</exif:GPSLatitude><exif:GPSLongitude>51,30E</exif:GPSLongitude>"
       "<exif:GPSDestLatitude>51,30,12.5N</exif:GPSDestLatitude><exif:GPSDestLongitude>1000,30.5e</"
       "exif:GPSDestLongitude>",
       false, TCodes(4, XMP_W_SVAL_TYPE)},
      {"<exif:GPSLatitude> 51,30.5N</exif:GPSLatitude><exif:GPSLongitude>51,30.E</exif:GPSLongitude>"
       "<exif:GPSDestLatitude>51,123.5N</exif:GPSDestLatitude><exif:GPSDestLongitude>51,30,1EE</exif:GPSDestLongitude>",
       false, TCodes(4, XMP_W_SVAL_TYPE)},
      // ISO 8601 has no blanks around a date.
      {"<xmp:CreateDate> 2024-01-31T12:03:04Z</xmp:CreateDate><xmp:ModifyDate>2024-01-31\n</xmp:ModifyDate>", false,
       TCodes(2, XMP_W_SVAL_TYPE)},
      // ISO 19005-2, 6.6.2.3.1: a MIMEType is a media type, in any mode.
      {"<dc:format>application/vnd.ms-excel</dc:format>", true, {}},
      {"<dc:format>x</dc:format>", false, {XMP_W_SVAL_TYPE}},
      {"<dc:format></dc:format>", false, {XMP_W_SVAL_TYPE}},
      {"<dc:subject/><dc:source t:f=''/><dc:format><rdf:Bag/></dc:format>", false, TCodes(3, XMP_W_SVAL_TYPE)},
      {"<xmpTPg:MaxPageSize t:w='x' t:d=''/>",
       false,
       {XMP_W_SVAL_FDNS, XMP_I_SVAL_PREFIX, XMP_W_SVAL_TYPE, XMP_W_SVAL_FDNDEF}},
      {bareSchema, true, TCodes(2, XMP_W_SVAL_FDMISS)},
      {bareSchema, true, {XMP_W_SVAL_FDMISS, XMP_W_SVAL_FDMISS, SVALXMP_W_SVAL_FDMISS, SVALXMP_W_SVAL_FDMISS}, kStrict},
      {Extension(Property("a", "Lang Alt")) + "<t:a>" + Array("Alt", {"xml:lang='en'>v"}) + "</t:a>", true, {}},
      {Extension(Property("a", "Unheard")) + "<t:a><rdf:Bag/></t:a>", false, {XMP_W_SVAL_TYPENDEF}},
      // An XPath is one expression of XPath 1.0.
      {Extension(Property("a", "Bag XPath")) + "<t:a>" +
           Array("Bag", {"xmp:CreateDate", "/", "//rdf:li[@xml:lang = 'x-default']", "count(a) &gt; 1 and b != -2.5",
                         "a | b/c", "ancestor-or-self :: node()", "processing-instruction('x')",
                         "$v + 2 * .5 div 3 mod 4", "p:*", "../@id", "p:f(1, 'x')[1]/t", "concat(a, 'b')"}) +
           "</t:a>",
       true,
       {}},
      {Extension(Property("a", "Bag XPath")) + "<t:a>" +
           Array("Bag", {"/a[", "a b", "1+", "", "a/b/", "(a", "nowhere::a", "a:", "'open", "text(1)", "f()"}) +
           "</t:a>",
       false, TCodes(11, XMP_W_SVAL_TYPE)},
      // The category is internal or external, nothing else.
      {Extension(Replaced(Property("a", "Text"), "'external'", "'public'")), false, {XMP_W_SVAL_TYPE}},
      {Extension(Replaced(Property("a", "Text"), "'external'", "'internal'")), true, {}},
  };
  for (const auto& [properties, passes, codes, options] : cases) {
    EXPECT_EQ(Validate(Read(properties), options), passes) << properties;
    // Takes the codes for each case, so that those of one don't show up in the next.
    EXPECT_EQ(TakeCodes(), codes) << properties;
  }

  // The verdict isn't looked at, as the cases above cover it; this is about the wording. A Bag
  // with a plain item stands where a language alternative belongs, and pdf:Author is deprecated.
  Validate(Read("<dc:title>" + Array("Bag", {"v"}) + "</dc:title><pdf:Author/>"));
  // The first two messages are about one property: the wrong kind of array doesn't stop the
  // validator from checking the items. Their paths count from zero, so the first item is [0].
  EXPECT_THAT(
      TakeMessages(),
      testing::ElementsAre("dc:title :: Wrong value type. Expected type 'lang alt'.",
                           "dc:title/*[0] :: Missing language qualifier.",
                           "The property 'pdf:Author' is deprecated and thus forbidden. Use 'dc:creator' instead."));
}

}  // namespace
