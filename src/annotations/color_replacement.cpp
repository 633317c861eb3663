// SPDX-License-Identifier: Apache-2.0
#include "annotations/color_replacement.h"

#include "annotations/annotation_types.h"
#include "base/trace.h"
#include "pdf/objects/syntax/characters.h"
#include "pdf/objects/syntax/generator.h"

namespace PDF {
namespace {

// Appearances set their colour first; a later operation belongs to something else.
constexpr size_t kSearchedLength = 255;

// The cast keeps bytes above 127 from turning negative where char is signed.
bool IsTokenEnd(char c) { return !IsRegular(static_cast<uint8_t>(c)); }

// Whether the last token of the text is a number, and so one more operand of what follows.
bool EndsInNumber(std::string_view text) {
  while (!text.empty() && IsWhitespace(static_cast<uint8_t>(text.back()))) text.remove_suffix(1);
  // Moves back to the first character of the last token: in "1 0 0" it stops at 4, after the
  // second space.
  size_t start = text.size();
  while (start > 0 && !IsTokenEnd(text[start - 1])) --start;
  // The slash is a delimiter, so the walk stops behind it, and the name /12 would otherwise pass
  // for the number 12.
  const bool isName = start > 0 && text[start - 1] == '/';
  // The first test covers empty text and text that ends in a delimiter such as "]". No character
  // is left to search then, which would look like a number.
  return start < text.size() && !isName && text.find_first_not_of("+-.0123456789", start) == std::string_view::npos;
}

// A match in the text may be only part of an operation. "0 0 0 scn" also occurs in "1 0 0 0 scn",
// where it is the tail of a colour with four components; the number before it gives that away.
bool IsWholeOperation(std::string_view content, size_t start, size_t length) {
  const size_t end = start + length;
  if (start > 0 && (!IsTokenEnd(content[start - 1]) || content[start - 1] == '/')) return false;
  // Without this, an operation ending in "sc" would match the beginning of one ending in "scn".
  if (end < content.size() && !IsTokenEnd(content[end])) return false;
  return !EndsInNumber(content.substr(0, start));
}

std::optional<size_t> FindOperation(std::string_view content, std::string_view operation) {
  std::string_view head = content.substr(0, kSearchedLength);
  // A zero byte ends the search; without one, find gives npos and the head stays as it is.
  head = head.substr(0, head.find('\0'));
  for (size_t at = head.find(operation); at != std::string_view::npos; at = head.find(operation, at + 1)) {
    // Checked against the whole content, since the character after the match may lie beyond the
    // head. A rejected match does not end the search, which goes on one character later.
    if (IsWholeOperation(content, at, operation.size())) return at;
  }
  return std::nullopt;
}

void AddColorReplacement(TColorReplacements& map, std::string_view oldOperator, const DOC::CColor& oldColor,
                         std::string_view newOperator, const DOC::CColor& newColor) {
  const std::optional<std::string> key = FormatColorOperator(oldOperator, oldColor);
  const std::optional<std::string> value = FormatColorOperator(newOperator, newColor);
  // If either colour has no device operator, the pair is left out, so the map may stay empty.
  if (key && value) map.Insert(*key, *value);
}

void AddColorReplacements(TColorReplacements& map, const DOC::CColor& oldColor, const DOC::CColor& newColor) {
  for (const std::string_view name : {"scn", "SCN", "sc", "SC"})
    AddColorReplacement(map, name, oldColor, name, newColor);
  // The device operator follows the number of components, so a change from gray to RGB also turns
  // "g" into "rg".
  for (const TPaintSide side : {TPaintSide::Stroke, TPaintSide::Fill}) {
    AddColorReplacement(map, GetColorOperator(oldColor, side), oldColor, GetColorOperator(newColor, side), newColor);
  }
}

}  // namespace

std::string_view GetColorOperator(const DOC::CColor& color, TPaintSide side) {
  const bool stroking = side == TPaintSide::Stroke;
  switch (color.GetCount()) {
    case 1:
      return stroking ? "G" : "g";
    case 3:
      return stroking ? "RG" : "rg";
    case 4:
      return stroking ? "K" : "k";
    default:
      return {};
  }
}

// The result serves as a search key that is compared character by character, so an operation is
// found only if the content writes its numbers and spaces just as this does.
std::optional<std::string> FormatColorOperator(std::string_view name, const DOC::CColor& color) {
  // Either side would do for this test, as both have operators for the same component counts.
  if (GetColorOperator(color, TPaintSide::Fill).empty()) return std::nullopt;
  std::string text;
  for (const double component : color.GetComponents()) text += CGenerator::Printf("%f ", component);
  return text.append(name);
}

TColorReplacements BuildColorReplacementMap(const DOC::CColor& oldColor, const DOC::CColor& newColor) {
  TColorReplacements map;
  AddColorReplacements(map, oldColor, newColor);
  // A gray given as RGB may be set by a gray operator in the content. For {0.5, 0.5, 0.5} the map
  // therefore also gets the operations for the single component 0.5.
  const bool isGrayInRGB = oldColor.GetCount() == 3 && oldColor[0] == oldColor[1] && oldColor[1] == oldColor[2];
  if (isGrayInRGB) AddColorReplacements(map, {oldColor[0]}, newColor);
  return map;
}

bool ReplaceColorOperator(std::string& content, const TColorReplacements& replacements) {
  // The order of the map, not the position in the content, decides which operation is tried first.
  // One replacement ends the loop, and the content is untouched if none is found.
  for (const auto& [oldOperation, newOperation] : replacements) {
    const std::optional<size_t> position = FindOperation(content, oldOperation);
    if (!position) continue;
    ZEB::TraceInfo(kAnnotationComponent, "Color operator replacement: %s -> %s", oldOperation, newOperation);
    content.replace(*position, oldOperation.size(), newOperation);
    return true;
  }
  return false;
}

}  // namespace PDF
