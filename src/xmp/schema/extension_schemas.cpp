// SPDX-License-Identifier: Apache-2.0
// The schemas that the library writes itself, and therefore declares as PDF/A extension schemas.

#include "xmp/namespaces.h"
#include "xmp/schema/schema_table.h"

namespace XMP::Table {
namespace {

using enum TCategory;

// Names the members it sets, because a row has further columns, such as the edition, between the
// category and the description. Those stay at their defaults.
constexpr SPropertyRow Property(std::u16string_view name, std::u16string_view type, TCategory category,
                                std::u16string_view description) {
  return {.name = name, .type = type, .category = category, .description = description};
}

// Leaves the columns for required and edition at their defaults, which the positional rows for the
// PDF/A schemas fill in.
constexpr SFieldRow Field(std::u16string_view name, std::u16string_view type, std::u16string_view description) {
  return {.name = name, .type = type, .description = description};
}

// The first three tables describe the same four property names under different namespaces. They
// are kept apart because the descriptions, which are written into the metadata, and some of the
// types differ.
constexpr SPropertyRow kZugferdRcProperties[] = {
    Property(u"DocumentFileName", u"Text", eExternal, u"name of the embedded XML invoice file"),
    Property(u"DocumentType", u"Text", eExternal, u"INVOICE"),
    Property(u"Version", u"Text", eExternal, u"The actual version of the ZUGFeRD data"),
    Property(u"ConformanceLevel", u"Text", eExternal, u"The conformance level of the ZUGFeRD data"),
};

// Matches the table above in names and types, but not in the wording of the descriptions.
constexpr SPropertyRow kZugferd1Properties[] = {
    Property(u"DocumentFileName", u"Text", eExternal, u"name of the embedded xml invoice file"),
    Property(u"DocumentType", u"Text", eExternal, u"INVOICE"),
    Property(u"Version", u"Text", eExternal, u"The actual version of the ZUGFeRD XML schema"),
    Property(u"ConformanceLevel", u"Text", eExternal, u"The conformance level of the embedded ZUGFeRD data"),
};

// Here ConformanceLevel is a closed choice rather than plain Text. Adjacent literals join into one
// description, and the `\n` in them are line breaks within that text.
constexpr SPropertyRow kZugferd2Properties[] = {
    Property(u"DocumentType", u"Text", eExternal, u"Der Dokumententyp, enthält bei ZUGFeRD-Rechnungen immer INVOICE"),
    Property(u"DocumentFileName", u"Text", eExternal,
             u"Der Dateiname des eingebetteten Rechnungsdatendokuments;\n"
             u"muss identisch sein mit dem Wert des /F Eintrags im File Specification Dictionary.\n"
             u"Bei ZUGFeRD ist dieser Wert fix zugferd-invoice.xml"),
    Property(u"Version", u"Text", eExternal, u"Die Version des XML-Schemas der Rechnungsdaten"),
    Property(u"ConformanceLevel", u"closed choice of Text", eExternal,
             u"Das Profil der XML-Rechnungsdaten entsprechend den Vorgaben von ZUGFeRD\n"
             u"(erlaubte Werte: MINIMUM, BASIC WL, BASIC, EN 16931, EXTENDED)"),
};

// The same four names and types as for ZUGFeRD 2, but tied to a namespace and a prefix of their
// own.
constexpr SPropertyRow kFacturXProperties[] = {
    Property(u"DocumentType", u"Text", eExternal, u"For Factur-X invoices, the document type always contains INVOICE."),
    Property(u"DocumentFileName", u"Text", eExternal,
             u"The file name of the embedded invoice data document;\n"
             u"must be identical to the value of the F tag in the file specification dictionary.\n"
             u"In the Factur-X standard, this value is fixed as factur-x.xml."),
    Property(u"Version", u"Text", eExternal, u"The version of the XML schema for the invoice data."),
    Property(u"ConformanceLevel", u"closed choice of Text", eExternal,
             u"The XML invoice data profile in accordance with ZUGFeRD requirements\n"
             u"(permitted values MINIMUM, BASIC WL, BASIC, EN 16931, EXTENDED)"),
};

// The `Barcode` in the type text is the name of a structure in kOcrStructures, not the property
// itself. Renaming the structure means changing this text too.
constexpr SPropertyRow kOcrProperties[] = {Property(u"Barcode", u"bag Barcode", eInternal, u"Recognized Barcode")};

// `Position` refers to the second row of kOcrStructures, and `Dimensions` to a structure type that
// XMP itself defines. The values listed for `type` are examples of an open choice, so other texts
// are allowed as well.
constexpr SFieldRow kBarcodeFields[] = {
    Field(u"value", u"Text", u"The textual value of the barcode."),
    Field(u"type", u"open choice of Text",
          u"The type of the barcode, possible values are:\n"
          u"Code11, Code39, Code93, Code128, Codabar, Inter2of5, PatchCode, EAN8, UPCE, EAN13,\n"
          u"UPCA, Plus2, Plus5, PDF417, DataMatrix, QRCode, Postnet, Planet, RM4SCC"),
    Field(u"page", u"Integer", u"The page containing the barcode."),
    Field(u"position", u"Position", u"The position of the barcode on the page."),
    Field(u"size", u"Dimensions", u"The size of the barcode."),
};

// `unit` is an open choice, so the units named in the description do not limit it.
constexpr SFieldRow kPositionFields[] = {
    Field(u"x", u"Real", u"Horizontal position"),
    Field(u"y", u"Real", u"Vertical position"),
    Field(u"unit", u"open choice of Text", u"Unit. For example: inch, mm, pixel, pica, point"),
};

// The columns are name, namespace, prefix, fields, edition and description. The edition is spelled
// out because the description comes after it.
constexpr SStructRow kOcrStructures[] = {
    {u"Barcode", NS::kBarcode, u"bc", kBarcodeFields, TEdition::eBoth, u"A structure describing a barcode on a page."},
    {u"Position", NS::kPosition, u"stPos", kPositionFields, TEdition::eBoth,
     u"A structure containing the position for a drawn object."},
};

// Each type is an open choice, so values other than the known ones still fit the type, provided
// that they are an Integer for `part`.
constexpr SPropertyRow kPdfuaProperties[] = {
    Property(u"part", u"open choice of Integer", eInternal, u"Required PDF/UA version identifier"),
    Property(u"amd", u"open choice of Text", eInternal, u"Optional PDF/UA amendment identifier"),
    Property(u"corr", u"open choice of Text", eInternal, u"Optional PDF/UA corrigenda identifier"),
};

// Property and structure share the name `Control` without a clash, as a schema keeps its
// properties and its types in separate maps.
constexpr SPropertyRow kControlProperties[] = {Property(u"Control", u"bag Control", eInternal, u"Control Data")};

constexpr SFieldRow kControlFields[] = {
    Field(u"value", u"Text", u"Value of the control data pair"),
    Field(u"key", u"Text", u"Key of the control data pair"),
};

// Defines the item type that `bag Control` above refers to. The prefix `cd` is that of the
// structure's fields, while the property itself uses the schema's `prn`.
constexpr SStructRow kControlStructures[] = {
    {u"Control", NS::kControlData, u"cd", kControlFields, TEdition::eBoth, u"A control data key value pair"},
};

// In the order of TSchemaSet.
constexpr SSchemaRow kSchemas[] = {
    {u"ZUGFeRD PDFA Extension Schema", NS::kZugferdRc, u"zf", kZugferdRcProperties},
    {u"ZUGFeRD PDFA Extension Schema", NS::kZugferd1, u"zf", kZugferd1Properties},
    {u"ZUGFeRD PDFA Extension Schema", NS::kZugferd2, u"zf", kZugferd2Properties},
    {u"FACTUR-X PDFA Extension Schema", NS::kFacturX, u"fx", kFacturXProperties},
    {u"Optical Character Recognition Schema", NS::kOcr, u"ocr", kOcrProperties, {}, {}, kOcrStructures},
    {u"PDF/UA Identification Schema", NS::kPdfuaId, u"pdfuaid", kPdfuaProperties},
    {u"Producer Control Data Schema", NS::kProducerControl, u"prn", kControlProperties, {}, {}, kControlStructures},
};

// Evaluated at compile time, so each row and everything it points to has to be a constant
// expression.
constexpr auto kTables = CompileSchemas<kSchemas>();

}  // namespace

// Gives the tables cut down to the one schema that `set` names, so a caller declares just the
// schema it writes.
CSchemaTables GetExtensionSchema(TSchemaSet set) {
  CSchemaTables tables = ViewOf<kTables>();
  // The row number is the distance from eZugferdRc: that value gives row 0, and the one two places
  // after it gives row 2, the schema of ZUGFeRD 2. `set` must lie within the seven rows; a value
  // before eZugferdRc would wrap around to a huge offset. A new row therefore needs its enumerator
  // at the same place.
  tables.schemas = tables.schemas.subspan(static_cast<size_t>(set) - static_cast<size_t>(TSchemaSet::eZugferdRc), 1);
  return tables;
}

}  // namespace XMP::Table
