// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/string_table.h"
#include "base/text_hash.h"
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

// The tables as the library keeps them, made from the rows at compile time: a text is its place in one table of texts
// and a list is a range of one array of its kind, so that nothing holds a pointer and loading the library relocates
// nothing. The rows themselves are only read by the compiler.
using TText = uint16_t;

struct SRange {
  uint16_t first = 0;
  uint16_t count = 0;
};

struct SProperty {
  TText name, type, description;
  TCategory category;
  TEdition edition;
  TText useInsteadNs, useInsteadName;
  bool useInsteadIsRequired;
};

struct SField {
  TText name, type, description;
  TRequired required;
  TEdition edition;
};

struct SStruct {
  TText name, ns, prefix, description;
  SRange fields;
  TEdition edition;
};

struct SSchema {
  TText description, ns, prefix;
  SRange properties, builtinTypes, simpleTypes, structTypes;
  TEdition edition;
  TPrefixUse prefixUse;
};

// A set of tables as a reader takes it, made when it is asked for.
struct CSchemaTables {
  std::span<const SSchema> schemas;
  std::span<const SProperty> properties;
  std::span<const SField> fields;
  std::span<const SStruct> structs;
  std::span<const TBuiltinKind> builtinTypes;
  std::span<const TText> simpleTypes;
  std::u16string_view (*text)(TText);

  std::u16string_view Text(TText index) const { return text(index); }
  template <class T>
  static std::span<const T> Of(std::span<const T> all, SRange range) {
    return all.subspan(range.first, range.count);
  }
};

namespace Compile {

// Calls `visit` with every text of the rows, in the order of the rows.
template <class Visit>
constexpr void ForEachText(std::span<const SSchemaRow> schemas, Visit&& visit) {
  for (const SSchemaRow& schema : schemas) {
    visit(schema.description), visit(schema.ns), visit(schema.prefix);
    for (const SPropertyRow& row : schema.properties) {
      visit(row.name), visit(row.type), visit(row.description), visit(row.useInstead.ns), visit(row.useInstead.name);
    }
    for (const std::u16string_view name : schema.simpleTypes) visit(name);
    for (const SStructRow& type : schema.structTypes) {
      visit(type.name), visit(type.ns), visit(type.prefix), visit(type.description);
      for (const SFieldRow& row : type.fields) visit(row.name), visit(row.type), visit(row.description);
    }
  }
}

template <const auto& kSchemas>
consteval size_t TextCount() {
  size_t count = 0;
  ForEachText(kSchemas, [&](std::u16string_view) { ++count; });
  return count;
}

// The texts of the rows, each once in the order in which they first come, with slots by hash that find the place of a
// text, so that compiling the rows takes time in proportion to their texts rather than to its square.
template <size_t kMaxCount>
struct CTextSet {
  static constexpr size_t kSlotCount = std::bit_ceil(2 * kMaxCount + 1);

  // Adds the text unless it is there already.
  constexpr void Add(std::u16string_view text) {
    uint16_t& slot = slots[SlotOf(text)];
    if (slot == 0) texts[count++] = text, slot = static_cast<uint16_t>(count);
  }
  // The place of a text that is there.
  constexpr size_t Find(std::u16string_view text) const { return slots[SlotOf(text)] - 1; }

  std::array<std::u16string_view, kMaxCount> texts{};
  std::array<uint16_t, kSlotCount> slots{};  // Place + 1, or 0 where free.
  size_t count = 0;

 private:
  // The slot of the text, or the free one where it would go.
  constexpr size_t SlotOf(std::u16string_view text) const {
    size_t slot = ZEB::HashText(text) % kSlotCount;
    while (slots[slot] != 0 && texts[slots[slot] - 1] != text) slot = (slot + 1) % kSlotCount;
    return slot;
  }
};

template <const auto& kSchemas>
inline constexpr auto kTextSetOf = [] {
  CTextSet<TextCount<kSchemas>()> set;
  ForEachText(kSchemas, [&](std::u16string_view text) { set.Add(text); });
  return set;
}();

template <const auto& kSchemas>
inline constexpr auto kTextsOf = [] {
  constexpr auto& set = kTextSetOf<kSchemas>;
  std::array<std::u16string_view, set.count> texts{};
  std::copy_n(set.texts.begin(), set.count, texts.begin());
  return texts;
}();

template <const auto& kSchemas>
consteval size_t CountOf(auto member) {
  size_t count = 0;
  for (const SSchemaRow& schema : kSchemas) count += std::size(schema.*member);
  return count;
}

template <const auto& kSchemas>
consteval size_t FieldCount() {
  size_t count = 0;
  for (const SSchemaRow& schema : kSchemas) {
    for (const SStructRow& type : schema.structTypes) count += type.fields.size();
  }
  return count;
}

template <const auto& kSchemas>
struct CCompiled {
  decltype(ZEB::MakeStringTable<kTextsOf<kSchemas>>()) texts;
  std::array<SSchema, std::size(kSchemas)> schemas;
  std::array<SProperty, CountOf<kSchemas>(&SSchemaRow::properties)> properties;
  std::array<SField, FieldCount<kSchemas>()> fields;
  std::array<SStruct, CountOf<kSchemas>(&SSchemaRow::structTypes)> structs;
  std::array<TBuiltinKind, CountOf<kSchemas>(&SSchemaRow::builtinTypes)> builtinTypes;
  std::array<TText, CountOf<kSchemas>(&SSchemaRow::simpleTypes)> simpleTypes;
};

template <const auto& kSchemas>
consteval TText IndexOf(std::u16string_view text) {
  return static_cast<TText>(kTextSetOf<kSchemas>.Find(text));
}

}  // namespace Compile

// The tables of the rows kSchemas.
template <const auto& kSchemas>
consteval auto CompileSchemas() {
  using namespace Compile;
  // Texts and ranges are counted in 16 bits.
  static_assert(kTextsOf<kSchemas>.size() <= UINT16_MAX && TextCount<kSchemas>() <= UINT16_MAX);
  CCompiled<kSchemas> out{.texts = ZEB::MakeStringTable<kTextsOf<kSchemas>>()};
  const auto text = [](std::u16string_view text) consteval { return IndexOf<kSchemas>(text); };
  const auto range = [](size_t first, size_t end) consteval {
    return SRange{static_cast<uint16_t>(first), static_cast<uint16_t>(end - first)};
  };
  size_t property = 0, field = 0, structure = 0, builtin = 0, simple = 0;
  for (size_t index = 0; index < std::size(kSchemas); ++index) {
    const SSchemaRow& row = kSchemas[index];
    SSchema& schema = out.schemas[index];
    schema = {.description = text(row.description),
              .ns = text(row.ns),
              .prefix = text(row.prefix),
              .edition = row.edition,
              .prefixUse = row.prefixUse};
    const size_t firstProperty = property;
    for (const SPropertyRow& p : row.properties) {
      out.properties[property++] = {
          text(p.name), text(p.type),          text(p.description),     p.category,
          p.edition,    text(p.useInstead.ns), text(p.useInstead.name), p.useInstead.isRequired};
    }
    schema.properties = range(firstProperty, property);
    const size_t firstBuiltin = builtin;
    for (const TBuiltinKind kind : row.builtinTypes) out.builtinTypes[builtin++] = kind;
    schema.builtinTypes = range(firstBuiltin, builtin);
    const size_t firstSimple = simple;
    for (const std::u16string_view name : row.simpleTypes) out.simpleTypes[simple++] = text(name);
    schema.simpleTypes = range(firstSimple, simple);
    const size_t firstStruct = structure;
    for (const SStructRow& t : row.structTypes) {
      const size_t firstField = field;
      for (const SFieldRow& f : t.fields) {
        out.fields[field++] = {text(f.name), text(f.type), text(f.description), f.required, f.edition};
      }
      out.structs[structure++] = {
          text(t.name), text(t.ns), text(t.prefix), text(t.description), range(firstField, field), t.edition};
    }
    schema.structTypes = range(firstStruct, structure);
  }
  return out;
}

template <const auto& kCompiled>
std::u16string_view TextOf(TText index) {
  return kCompiled.texts[index];
}

// The reader's view of tables that CompileSchemas made.
template <const auto& kCompiled>
CSchemaTables ViewOf() {
  return {kCompiled.schemas,      kCompiled.properties,  kCompiled.fields,  kCompiled.structs,
          kCompiled.builtinTypes, kCompiled.simpleTypes, &TextOf<kCompiled>};
}

CSchemaTables GetPredefinedSchemas();
CSchemaTables GetPdfaSchemas();
// The one schema of a set from TSchemaSet::eZugferdRc on.
CSchemaTables GetExtensionSchema(TSchemaSet set);

}  // namespace XMP::Table
