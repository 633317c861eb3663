// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "annotations/annotation_types.h"
#include "base/geometry/rect.h"
#include "color/spaces/color.h"
#include "pdf/objects/object_ptr.h"

// The kinds of values that several annotation and field dictionaries have in common.
namespace PDF {

class CDocument;

// A text string, or the text in a stream (ISO 32000-1, 7.9.3).
CTextString ReadTextOrStream(const CObjectPtr& value);
// A string, or a stream if the text is too long for one and the document's version allows that.
CObjectPtr MakeTextOrStream(const CTextString& text, CDocument* document);

double ReadNumber(const CObjectPtr& value, double defaultValue);
std::optional<std::string_view> ReadName(const CObjectPtr& value);
// No colour unless it is an array; a longer one than CMYK counts by its first four numbers.
DOC::CColor ReadColor(const CObjectPtr& array);
// The colour C or the interior colour IC of a markup annotation, read as ReadColor reads it. ISO 32000-1, table 164,
// gives two numbers no colour space; readers draw the annotation all the same, by the first number as gray or in
// black, so such a colour counts by its first number, as gray, and the mark is not lost.
DOC::CColor ReadMarkupColor(const CObjectPtr& array);
CLineEndings ReadLineEndings(const CObjectPtr& array);
// ISO 32000-1, tables 174 and 180: RD holds four distances from the sides of Rect inwards, the first four of a longer
// array, whatever follows them. Readers draw as if there were none where those are fewer, or not all numbers, where
// one is negative, or where they leave no room between the sides, and so does this.
CRectDifferences ReadRectDifferences(const CObjectPtr& array, const CRect& rect);

// An empty value removes the entry.
void WriteEntry(const CObjectPtr& dictionary, std::string_view key, CObjectPtr value);

// The values for WriteEntry: each is empty if the entry would say what its absence says.
CObjectPtr OptionalString(std::string_view bytes);
CObjectPtr OptionalName(std::string_view name);
CObjectPtr OptionalInteger(int64_t value, int64_t defaultValue = 0);
CObjectPtr OptionalReal(double value, double defaultValue = 0);
CObjectPtr OptionalFlag(bool value);
CObjectPtr OptionalColor(const DOC::CColor& color);
CObjectPtr OptionalLineEndings(const CLineEndings& endings);

}  // namespace PDF
