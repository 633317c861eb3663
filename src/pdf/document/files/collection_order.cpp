// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/files/collection_order.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "pdf/document/files/file_spec.h"
#include "pdf/objects/conversions.h"

namespace PDF {
namespace {

// Sorts the file specifications of a PDF collection by the first field in its Sort dictionary. The
// schema subtype of that field selects a row of kFieldTypes, which tells both where the value is
// stored and how it compares. GetSortValue fetches the value from there, and MakeEntry turns it
// into an entry that can be compared without further access to the objects. SortCollection then
// sorts the entries, reverses them for descending order and writes them to a new array.
enum class TValueKind { Text, Date, Number };
enum class TValueSource { CollectionItem, FileName, FileSpec, StreamParameters };

// ISO 32000-1, table 157. Where the value comes from the file, its key is the subtype.
struct CFieldType {
  std::string_view subtype;
  TValueSource source;
  TValueKind kind;
};

// The fallback of GetFieldType where the collection names no sort field, or one whose subtype is
// not in the table.
constexpr CFieldType kFileNameField = {"F", TValueSource::FileName, TValueKind::Text};
constexpr CFieldType kFieldTypes[] = {
    {"S", TValueSource::CollectionItem, TValueKind::Text},
    {"D", TValueSource::CollectionItem, TValueKind::Date},
    {"N", TValueSource::CollectionItem, TValueKind::Number},
    {"Desc", TValueSource::FileSpec, TValueKind::Text},
    {"ModDate", TValueSource::StreamParameters, TValueKind::Date},
    {"CreationDate", TValueSource::StreamParameters, TValueKind::Date},
    {"Size", TValueSource::StreamParameters, TValueKind::Number},
};

// One of the three values is filled; the others are equal in all entries.
struct CCollectionSortEntry {
  // The members are compared from left to right, so the file name decides only between equal
  // values. An entry without a text sorts before one with an empty text. The key holds references
  // into the entry.
  auto GetSortKey() const { return std::tie(text, date, number, fileName); }

  std::optional<std::u16string> text;
  ZEB::TFileTime date = 0;
  double number = 0;
  std::u16string fileName;
  CObjectPtr fileSpec;
};

// Both S and A may be a single value or an array with one value for each sort field.
CObjectPtr FirstOf(const CObjectPtr& value) { return value.IsArray() ? value[0] : value; }

// Serves the file specification and its EF dictionary alike, since both use these keys.
CObjectPtr GetUnicodeOrPlain(const CObjectPtr& dictionary) { return dictionary[dictionary["UF"] ? "UF" : "F"]; }

const CFieldType& GetFieldType(const CObjectPtr& collection, const CObjectPtr& key) {
  if (!key.IsName()) return kFileNameField;
  const std::string_view subtype = collection["Schema"][key.GetName()]["Subtype"].GetName();
  const auto found = std::ranges::find(kFieldTypes, subtype, &CFieldType::subtype);
  return found == std::end(kFieldTypes) ? kFileNameField : *found;
}

CObjectPtr GetSortValue(const CObjectPtr& fileSpec, const CFieldType& type, const CObjectPtr& key) {
  switch (type.source) {
    case TValueSource::CollectionItem:
      // Here the key is the field's own name in the schema, not the subtype. It is sure to be a
      // name, since GetFieldType answers anything else with the file name field.
      return fileSpec["CI"][key.GetName()];
    case TValueSource::FileName:
      return GetUnicodeOrPlain(fileSpec);
    case TValueSource::FileSpec:
      return fileSpec[type.subtype];
    case TValueSource::StreamParameters:
      return GetUnicodeOrPlain(fileSpec["EF"])["Params"][type.subtype];
  }
  return {};
}

// A text field whose value is no string stays without text and so comes first in ascending order.
// Dates become file times, which compare as plain numbers.
CCollectionSortEntry MakeEntry(const CObjectPtr& fileSpec, TValueKind kind, const CObjectPtr& value) {
  CCollectionSortEntry entry;
  if (kind == TValueKind::Text && value.IsString()) entry.text = value.GetText();
  if (kind == TValueKind::Date) entry.date = ReadDate(value).ToFileTime();
  if (kind == TValueKind::Number) entry.number = value.GetRealValue();
  entry.fileName = CFileSpec(fileSpec).ResolveFileName().value_or(u"");
  entry.fileSpec = fileSpec;
  return entry;
}

}  // namespace

CObjectPtr SortCollection(const CObjectPtr& collection, const CObjectPtr& fileSpecs) {
  const CObjectPtr key = FirstOf(collection["Sort"]["S"]);
  const CFieldType& type = GetFieldType(collection, key);
  std::vector<CCollectionSortEntry> entries;
  for (const CObjectPtr& fileSpec : fileSpecs.Elements()) {
    entries.push_back(MakeEntry(fileSpec, type.kind, GetSortValue(fileSpec, type, key)));
  }
  // Entries with equal keys keep the order in which they came in.
  std::ranges::stable_sort(entries, {}, &CCollectionSortEntry::GetSortKey);
  const CObjectPtr ascending = FirstOf(collection["Sort"]["A"]);
  // Only an explicit false means descending. The reversal also turns round the order by file name:
  // a and b with value 1 and c with value 2 become c, b, a.
  if (ascending.IsBoolean() && !ascending.GetBooleanValue()) std::ranges::reverse(entries);

  const CObjectPtr sorted = MakeArray();
  CObjectPtr previous;
  for (const CCollectionSortEntry& entry : entries) {
    // The exchange stores the current object and hands back the one before it, so X, X, Y gives X,
    // Y. Equal objects with another between them are both kept.
    if (std::exchange(previous, entry.fileSpec) != entry.fileSpec) sorted.Add(entry.fileSpec);
  }
  return sorted;
}

}  // namespace PDF
