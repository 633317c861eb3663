// SPDX-License-Identifier: Apache-2.0
#include "annotations/entries.h"

#include <algorithm>
#include <array>
#include <ranges>
#include <utility>

#include "pdf/document/document.h"
#include "pdf/objects/limits.h"

namespace PDF {
namespace {

// Converts between PDF objects and the values that annotations and fields work with. The readers
// fall back to a default, to no colour or to no distances where an object has the wrong form, so
// callers need no error path. For writing, the Optional functions turn a value that needs no entry
// into an empty object, and WriteEntry answers that by deleting the key, so that an old entry does
// not outlive its value. No state is shared between the functions.
constexpr CVersion kFirstVersionWithTextStreams = {1, 5};

}  // namespace

CTextString ReadTextOrStream(const CObjectPtr& value) {
  if (!value.IsStream()) return value.GetStringValue();
  const std::optional<std::vector<uint8_t>> data = value.GetDecodedData();
  // A stream that cannot be decoded reads as empty text, with no sign of the failure to the
  // caller.
  return data ? CString(std::span<const uint8_t>(*data)) : CString();
}

CObjectPtr MakeTextOrStream(const CTextString& text, CDocument* document) {
  // All three conditions must hold for a stream; with no document there is no file to create it
  // in.
  if (text.size() > Limits::kMaxStringLength && document &&
      document->GetFile()->GetVersion() >= kFirstVersionWithTextStreams) {
    CObjectPtr stream = document->GetFile()->CreateIndirectObject();
    // If encoding fails, the text is still written as a string, however long it is.
    if (stream.Encode(text.Bytes(), "FlateDecode")) return stream;
  }
  return MakeString(text.View());
}

double ReadNumber(const CObjectPtr& value, double defaultValue) {
  return value.IsNumber() ? value.GetRealValue() : defaultValue;
}

std::optional<std::string_view> ReadName(const CObjectPtr& value) {
  if (!value.IsName()) return std::nullopt;
  return value.GetName();
}

DOC::CColor ReadColor(const CObjectPtr& array) {
  if (!array.IsArray()) return {};
  // ISO 32000-1, table 164, gives a colour at most four numbers; readers take the first four of a longer array, as
  // CMYK, so what they show is not lost.
  constexpr int kCMYK = 4;
  // Up to four numbers keep their count, which decides the colour space; only longer arrays are
  // cut below.
  if (array.GetSize() <= kCMYK) return DOC::CColor(array);
  std::array<double, kCMYK> components{};
  // {0, 0, 0, 1, 9} is read as 0 0 0 1, which is black in CMYK.
  for (int i = 0; i < kCMYK; ++i) components[i] = array[i].GetRealValue();
  return DOC::CColor(components);
}

DOC::CColor ReadMarkupColor(const CObjectPtr& array) {
  // Must come before ReadColor, which would pass on both numbers: [0.5 0.2] becomes gray 0.5.
  if (array.IsArray() && array.GetSize() == 2) return DOC::CColor{array[0].GetRealValue()};
  return ReadColor(array);
}

CLineEndings ReadLineEndings(const CObjectPtr& array) {
  return {LineEndingFromName(array[0].GetName()), LineEndingFromName(array[1].GetName())};
}

CRectDifferences ReadRectDifferences(const CObjectPtr& array, const CRect& rect) {
  constexpr int kSides = 4;
  // Limits the type check to the four sides, so a fifth element of another type does no harm.
  const auto sides = array.Elements() | std::views::take(kSides);
  if (!array.IsArray() || array.GetSize() < kSides || !std::ranges::all_of(sides, &CObjectPtr::IsNumber)) return {};
  const CRectDifferences differences{array[0].GetRealValue(), array[1].GetRealValue(), array[2].GetRealValue(),
                                     array[3].GetRealValue()};
  // The sums must be strictly smaller than the sides: in a rectangle 100 wide, 50 and 50 are
  // refused, 50 and 49 pass. One bad pair discards all four distances.
  const bool isInside = std::min({differences.left, differences.bottom, differences.right, differences.top}) >= 0 &&
                        differences.left + differences.right < rect.GetWidth() &&
                        differences.bottom + differences.top < rect.GetHeight();
  return isInside ? differences : CRectDifferences();
}

void WriteEntry(const CObjectPtr& dictionary, std::string_view key, CObjectPtr value) {
  if (value) {
    dictionary.AddEntry(key, std::move(value));
  } else {
    dictionary.DeleteEntry(key);
  }
}

CObjectPtr OptionalString(std::string_view bytes) { return bytes.empty() ? CObjectPtr() : MakeString(bytes); }

CObjectPtr OptionalName(std::string_view name) { return name.empty() ? CObjectPtr() : MakeName(name); }

CObjectPtr OptionalInteger(int64_t value, int64_t defaultValue) {
  return value == defaultValue ? CObjectPtr() : MakeInteger(value);
}

// The default has to be what a reader assumes for this key. The border width is passed with 1, so
// a width of 0 is written and not lost.
CObjectPtr OptionalReal(double value, double defaultValue) {
  return value == defaultValue ? CObjectPtr() : MakeReal(value);
}

CObjectPtr OptionalFlag(bool value) { return value ? MakeBoolean(true) : CObjectPtr(); }

CObjectPtr OptionalColor(const DOC::CColor& color) { return color.IsSet() ? color.ToArray() : CObjectPtr(); }

CObjectPtr OptionalLineEndings(const CLineEndings& endings) {
  if (!endings.IsSet()) return {};
  // Start comes first, the order in which ReadLineEndings takes the names.
  return MakeArray({MakeName(GetLineEndingName(endings.start)), MakeName(GetLineEndingName(endings.end))});
}

}  // namespace PDF
