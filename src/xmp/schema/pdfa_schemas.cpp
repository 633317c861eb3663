// SPDX-License-Identifier: Apache-2.0
// The schemas that ISO 19005 adds to those of XMP.

#include "xmp/namespaces.h"
#include "xmp/schema/schema_table.h"

namespace XMP::Table {
namespace {

using enum TCategory;
using enum TEdition;
using enum TRequired;

// The columns are name, type, category and edition. `corr` is the one row bound to an edition; the
// others leave it at the default.
constexpr SPropertyRow kIdentification[] = {
    {u"part", u"open choice of Integer", eInternal},
    {u"amd", u"open choice of Text", eInternal},
    {u"corr", u"open choice of Text", eInternal, e2005},
    {u"conformance", u"closed choice of Text", eInternal},
};

// Starts a chain of type names that kContainerTypes resolves: Schema holds Property and ValueType,
// and ValueType holds Field.
constexpr SPropertyRow kContainer[] = {{u"schemas", u"bag Schema", eInternal}};

// Readers of PDF/A-1 files ask for the description of a schema as those of later parts do (ISO 19005-1, 6.7.8).
constexpr SFieldRow kSchemaFields[] = {
    {u"schema", u"Text", eYes},
    {u"namespaceURI", u"URI", eYes},
    {u"prefix", u"Text", eYes},
    {u"property", u"seq Property", eIfStrict},
    {u"valueType", u"seq ValueType", eIfStrict},
};

// These are the four fields that CSchemaXMPGenerator::VisitProperty writes, so a change on one
// side has to be matched on the other.
constexpr SFieldRow kPropertyFields[] = {
    {u"name", u"Text", eYes},
    {u"valueType", u"open choice of Text", eYes},
    {u"category", u"closed choice of Text", eYes},
    {u"description", u"Text", eYes},
};

// `field` has one row per edition: optional under e2004 and required of strict validation under
// e2005. A change to its type concerns both rows.
constexpr SFieldRow kValueTypeFields[] = {
    {u"description", u"Text", eYes}, {u"field", u"seq Field", eNo, e2004}, {u"field", u"seq Field", eIfStrict, e2005},
    {u"namespaceURI", u"URI", eYes}, {u"prefix", u"Text", eYes},           {u"type", u"Text", eYes},
};

constexpr SFieldRow kFieldFields[] = {
    {u"description", u"Text", eYes},
    {u"name", u"Text", eYes},
    {u"valueType", u"open choice of Text", eYes},
};

// The names in the first column must match those used in the type texts above, such as `seq
// Property`.
constexpr SStructRow kContainerTypes[] = {
    {u"Schema", NS::kPdfaSchema, u"pdfaSchema", kSchemaFields},
    {u"Property", NS::kPdfaProperty, u"pdfaProperty", kPropertyFields},
    {u"ValueType", NS::kPdfaType, u"pdfaType", kValueTypeFields},
    {u"Field", NS::kPdfaField, u"pdfaField", kFieldFields},
};

// PDF/A-1 asks for this property, which XMP only defines in its 2005 edition.
constexpr SPropertyRow kMediaManagement[] = {{u"InstanceID", u"Text", eInternal}};

// Members are named because the rows set late columns, such as prefixUse and edition, and skip
// others. The required prefix is what keeps a file's own description from substituting another in
// CSchemaDescriptionChain.
constexpr SSchemaRow kSchemas[] = {
    {.description = u"PDF/A Identification Schema",
     .ns = NS::kPdfaId,
     .prefix = u"pdfaid",
     .properties = kIdentification,
     .prefixUse = TPrefixUse::eRequired},
    {.description = u"PDF/A Extension Schema Container Schema",
     .ns = NS::kPdfaExtension,
     .prefix = u"pdfaExtension",
     .properties = kContainer,
     .structTypes = kContainerTypes,
     .prefixUse = TPrefixUse::eRequired},
    {.description = u"XMP Media Management Schema",
     .ns = NS::kMediaManagement,
     .prefix = u"xmpMM",
     .properties = kMediaManagement,
     .edition = e2004},
};

constexpr auto kTables = CompileSchemas<kSchemas>();

}  // namespace

// Returns the whole set, unlike GetExtensionSchema, which picks a single row.
CSchemaTables GetPdfaSchemas() { return ViewOf<kTables>(); }

}  // namespace XMP::Table
