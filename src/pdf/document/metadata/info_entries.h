// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <span>
#include <string_view>

#include "base/date.h"
#include "pdf/objects/object_ptr.h"
#include "xmp/meta.h"

// The entries of the Info dictionary and their counterparts in XMP (ISO 19005-1, 6.7.3).
namespace PDF {

enum class TInfoKind { Text, LanguageAlternative, Date, OrderedArray };

struct CInfoMapping {
  std::string_view key;
  XMP::TWellKnownNamespace schema;
  std::u16string_view property;
  TInfoKind kind;
  // Where older producers put the value, in the basic and in the PDF schema. Empty if nowhere.
  std::u16string_view basicAlias{};
  std::u16string_view pdfAlias{};
};

// Title, Author, Subject, Creator, CreationDate, Keywords, ModDate and Producer.
std::span<const CInfoMapping> GetInfoMappings();
// Null for another key.
const CInfoMapping* FindInfoMapping(std::string_view key);

// The namespace of the Dublin Core, basic or PDF schema, which gets its usual prefix if the tree has none for it.
const XML::CUri* UseSchema(XMP::CMeta& meta, XMP::TWellKnownNamespace schema);

struct CInfoCheckOptions {
  // As in PDF/A-1: a finding is an error, and dc:creator must have exactly one item.
  bool part1 = false;
  // Equal dates must also state the same fields.
  bool strictDates = false;
};

// Reports an Info string that the tree, which may be null, lacks or contradicts. True if there is nothing to report.
bool CheckInfoEntry(ZEB::IErrorContext* context, const CObjectPtr& info, const CInfoMapping& mapping,
                    const XMP::CMeta* meta, const CInfoCheckOptions& options);

// Appends one literal of the tree for each keyword.
void SplitKeywords(std::u16string_view text, XMP::CMeta& meta, XMP::CArray& keywords);

// Whether the entry under the key can hold the text: a date entry a date (ISO 32000-1, 7.9.4), Trapped True, False or
// Unknown (table 317); any text another key.
bool IsInfoValue(std::string_view key, std::u16string_view value);

// The empty date if the text does not parse.
ZEB::CDate ParseDateOrClear(std::u16string_view text, ZEB::TDateForm form);

}  // namespace PDF
