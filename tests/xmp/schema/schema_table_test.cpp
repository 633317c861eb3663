// SPDX-License-Identifier: Apache-2.0
#include "xmp/schema/schema_table.h"

#include <gtest/gtest.h>

#include <string>

namespace XMP::Table {
namespace {

using enum TCategory;
using enum TEdition;

// Compiles two small schemas into flat tables at compile time and reads them back to show that
// rows, order, defaults and cross references survive. The rows nest, fields inside structures
// inside schemas, while the compiled form keeps one table per kind and gives each schema a range
// into it. Of cuts out such a range and Text turns a text index back into characters.
constexpr SPropertyRow kFirstProperties[] = {
    {u"name", u"Text", eExternal},
    {u"old", u"Text", eInternal, e2004, {u"urn:a", u"name", false}, u"Deprecated."},
};
constexpr SPropertyRow kSecondProperties[] = {{u"when", u"Date", eInternal, e2005}};
constexpr SFieldRow kFields[] = {{u"x", u"Real", TRequired::eYes}, {u"name", u"Text", TRequired::eNo, e2005}};
constexpr SStructRow kStructs[] = {{u"Point", u"urn:p", u"pt", kFields, eBoth, u"A point."}};
constexpr TBuiltinKind kBuiltins[] = {TBuiltinKind::eDate, TBuiltinKind::eText};
constexpr std::u16string_view kSimpleTypes[] = {u"Text"};
constexpr SSchemaRow kRows[] = {
    {.description = u"First", .ns = u"urn:a", .prefix = u"a", .properties = kFirstProperties},
    {.description = u"Second",
     .ns = u"urn:b",
     .prefix = u"b",
     .properties = kSecondProperties,
     .builtinTypes = kBuiltins,
     .simpleTypes = kSimpleTypes,
     .structTypes = kStructs,
     .edition = e2005,
     .prefixUse = TPrefixUse::eRequired},
};
// The rows are a template argument, so they have to be constants of static storage; that is why
// they stand at namespace scope and not in the test.
constexpr auto kCompiled = CompileSchemas<kRows>();

TEST(SchemaTable, KeepsEveryRowInItsOrder) {
  const CSchemaTables tables = ViewOf<kCompiled>();
  ASSERT_EQ(tables.schemas.size(), 2u);
  // Copies the text into a string, since the pieces below are joined with +.
  const auto text = [&](TText index) { return std::u16string(tables.Text(index)); };
  std::u16string seen;
  for (const SSchema& schema : tables.schemas) {
    seen += text(schema.description) + u"(" + text(schema.ns) + u" " + text(schema.prefix) + u":";
    for (const SProperty& property : tables.Of(tables.properties, schema.properties)) {
      seen += u" " + text(property.name) + u"=" + text(property.type);
      seen += u"[" + text(property.description) + u"]";
      // An empty name means that the property has no replacement; of the three properties just
      // \"old\" has one.
      if (!tables.Text(property.useInsteadName).empty()) {
        seen += u"->" + text(property.useInsteadNs) + u"#" + text(property.useInsteadName);
      }
    }
    for (const TText name : tables.Of(tables.simpleTypes, schema.simpleTypes)) seen += u" simple " + text(name);
    for (const SStruct& type : tables.Of(tables.structs, schema.structTypes)) {
      seen += u" struct " + text(type.name) + u" " + text(type.ns) + u" " + text(type.prefix) + u" [" +
              text(type.description) + u"]";
      for (const SField& field : tables.Of(tables.fields, type.fields)) {
        seen += u" " + text(field.name) + u"=" + text(field.type);
      }
    }
    seen += u")";
  }
  EXPECT_EQ(seen,
            u"First(urn:a a: name=Text[] old=Text[Deprecated.]->urn:a#name)"
            u"Second(urn:b b: when=Date[] simple Text struct Point urn:p pt [A point.] x=Real name=Text)");

  // Properties of all schemas share one table in row order: \"name\" is 0, \"old\" is 1 and
  // \"when\" is 2.
  const SProperty& old = tables.properties[1];
  EXPECT_EQ(old.category, eInternal);
  EXPECT_EQ(old.edition, e2004);
  EXPECT_FALSE(old.useInsteadIsRequired);
  // The row for \"name\" gives no replacement, so this is the default of the flag, which \"old\"
  // overrides with false.
  EXPECT_TRUE(tables.properties[0].useInsteadIsRequired);
  EXPECT_EQ(tables.fields[0].required, TRequired::eYes);
  EXPECT_EQ(tables.fields[1].edition, e2005);
  EXPECT_EQ(tables.schemas[1].edition, e2005);
  EXPECT_EQ(tables.schemas[1].prefixUse, TPrefixUse::eRequired);
  const auto builtins = tables.Of(tables.builtinTypes, tables.schemas[1].builtinTypes);
  ASSERT_EQ(builtins.size(), 2u);
  EXPECT_EQ(builtins[1], TBuiltinKind::eText);
  // A schema without such rows has an empty range and doesn't reach into its neighbour's.
  EXPECT_TRUE(tables.Of(tables.builtinTypes, tables.schemas[0].builtinTypes).empty());
  // A text that the rows spell again is kept once.
  EXPECT_EQ(tables.properties[0].type, tables.fields[1].type);
  // Compares indices, not characters: the property \"name\" and the second field of Point refer to
  // the same stored text.
  EXPECT_EQ(tables.properties[0].name, tables.fields[1].name);
}

}  // namespace
}  // namespace XMP::Table
