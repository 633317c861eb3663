// SPDX-License-Identifier: Apache-2.0
#include "converter/objects/name_text.h"

#include "base/unicode.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/pdf_doc_encoding.h"
#include "pdf/objects/syntax/cut_names.h"

namespace PDF {
namespace {

// Never within a UTF-8 character.
std::string_view CutToLimit(std::string_view text) {
  return text.substr(0, ZEB::CutBeforeUtf8Character(text, Limits::kMaxNameLength));
}

std::string WinAnsiToUtf8(std::string_view text) {
  std::string utf8;
  for (const unsigned char code : text) ZEB::EncodeUtf8(utf8, kWinAnsiToUnicode[code] ? kWinAnsiToUnicode[code] : code);
  return utf8;
}

// A valid name as long as a cut of a repaired name may be stays apart from those cuts.
std::optional<std::string> KeepApartFromCuts(std::string_view text, CCutNames& cuts) {
  if (!CCutNames::MayBeACut(text.size(), Limits::kMaxNameLength)) return std::nullopt;
  const std::string& kept = cuts.Keep(text, Limits::kMaxNameLength);
  return kept == text ? std::nullopt : std::optional<std::string>(kept);
}

}  // namespace

std::optional<std::string> FixNameText(std::string_view text) {
  const std::string_view start = CutToLimit(text);
  if (!ZEB::IsWellFormedUtf8(start)) return std::string(CutToLimit(WinAnsiToUtf8(text)));
  if (start.size() < text.size()) return std::string(start);
  return std::nullopt;
}

std::optional<std::string> FixNameText(std::string_view text, CCutNames& cuts) {
  const std::optional<std::string> fixed = FixNameText(text);
  if (!fixed) return KeepApartFromCuts(text, cuts);
  // Where the repair cut the name, its whole repaired text stands for it.
  const std::string whole = ZEB::IsWellFormedUtf8(CutToLimit(text)) ? std::string(text) : WinAnsiToUtf8(text);
  if (whole.size() <= Limits::kMaxNameLength) return fixed;
  return cuts.Cut(whole, *fixed, Limits::kMaxNameLength);
}

std::optional<std::string> CutNameText(std::string_view text, CCutNames& cuts) {
  if (text.size() > Limits::kMaxNameLength) return cuts.Cut(text, Limits::kMaxNameLength, false);
  return KeepApartFromCuts(text, cuts);
}

}  // namespace PDF
