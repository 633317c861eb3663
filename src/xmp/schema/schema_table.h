// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <span>
#include <string_view>

#include "xmp/schema/builtin.h"

// The form in which the built-in schemas are written down. Types are given as value-type texts.
namespace XMP::Table {

// PDF/A-1 goes with the 2004 edition of XMP, the later parts with that of 2005.
enum class TEdition { eBoth, e2004, e2005 };

struct SReplacement {
  std::u16string_view ns;
  std::u16string_view name;
  bool isRequired = true;
};

struct SPropertyRow {
  std::u16string_view name;
  std::u16string_view type;
  TCategory category;
  TEdition edition = TEdition::eBoth;
  SReplacement useInstead;
  std::u16string_view description;
};

struct SFieldRow {
  std::u16string_view name;
  std::u16string_view type;
  TRequired required = TRequired::eNo;
  TEdition edition = TEdition::eBoth;
  std::u16string_view description;
};

struct SStructRow {
  std::u16string_view name;
  std::u16string_view ns;
  std::u16string_view prefix;
  std::span<const SFieldRow> fields;
  TEdition edition = TEdition::eBoth;
  std::u16string_view description;
};

struct SSchemaRow {
  std::u16string_view description;
  std::u16string_view ns;
  std::u16string_view prefix;
  std::span<const SPropertyRow> properties;
  std::span<const TBuiltinKind> builtinTypes;
  std::span<const std::u16string_view> simpleTypes;
  std::span<const SStructRow> structTypes;
  TEdition edition = TEdition::eBoth;
  TPrefixUse prefixUse = TPrefixUse::ePreferred;  // Also that of the structure types.
};

std::span<const SSchemaRow> GetPredefinedSchemas();
std::span<const SSchemaRow> GetPdfaSchemas();
// The one schema of a set from TSchemaSet::eZugferdRc on.
std::span<const SSchemaRow> GetExtensionSchema(TSchemaSet set);

}  // namespace XMP::Table
