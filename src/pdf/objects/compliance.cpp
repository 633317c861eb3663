// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/compliance.h"

#include <algorithm>
#include <charconv>

#include "base/ascii.h"
#include "base/format.h"

namespace PDF {
namespace {

// Translates between compliance codes, their names, PDF versions and PDF/A parts and levels. One
// constant table holds these relations, and each lookup is a linear search that ends at an unknown
// row when nothing matches, so callers need no null check. CCompliance keeps the code with its
// part and level, and goes back to the table for names and versions.
struct Row {
  TPDFCompliance code;
  std::string_view name;
  std::u16string_view wideName;
  CVersion version;
  int part = 0;
  ConformanceLevel level = ConformanceLevel::None;
};

constexpr Row kUnknown = {ePDFUnk, "", u"", {0, 0}};

// Part 0 marks a plain version. For PDF/A rows the version is the one the part is based on, so
// several rows share 1.4 or 1.7.
constexpr Row kRows[] = {
    {ePDF10, "PDF 1.0", u"PDF 1.0", {1, 0}},
    {ePDF11, "PDF 1.1", u"PDF 1.1", {1, 1}},
    {ePDF12, "PDF 1.2", u"PDF 1.2", {1, 2}},
    {ePDF13, "PDF 1.3", u"PDF 1.3", {1, 3}},
    {ePDF14, "PDF 1.4", u"PDF 1.4", {1, 4}},
    {ePDF15, "PDF 1.5", u"PDF 1.5", {1, 5}},
    {ePDF16, "PDF 1.6", u"PDF 1.6", {1, 6}},
    {ePDF17, "PDF 1.7", u"PDF 1.7", {1, 7}},
    {ePDF20, "PDF 2.0", u"PDF 2.0", {2, 0}},
    {ePDFA1b, "PDF/A-1b", u"PDF/A-1b", {1, 4}, 1, ConformanceLevel::B},
    {ePDFA1a, "PDF/A-1a", u"PDF/A-1a", {1, 4}, 1, ConformanceLevel::A},
    {ePDFA2b, "PDF/A-2b", u"PDF/A-2b", {1, 7}, 2, ConformanceLevel::B},
    {ePDFA2u, "PDF/A-2u", u"PDF/A-2u", {1, 7}, 2, ConformanceLevel::U},
    {ePDFA2a, "PDF/A-2a", u"PDF/A-2a", {1, 7}, 2, ConformanceLevel::A},
    {ePDFA3b, "PDF/A-3b", u"PDF/A-3b", {1, 7}, 3, ConformanceLevel::B},
    {ePDFA3u, "PDF/A-3u", u"PDF/A-3u", {1, 7}, 3, ConformanceLevel::U},
    {ePDFA3a, "PDF/A-3a", u"PDF/A-3a", {1, 7}, 3, ConformanceLevel::A},
};

template <class Predicate>
const Row& FindRow(Predicate matches) {
  const Row* row = std::ranges::find_if(kRows, matches);
  return row == std::end(kRows) ? kUnknown : *row;
}

const Row& RowOf(TPDFCompliance code) {
  return FindRow([code](const Row& row) { return row.code == code; });
}

// Moves the text past the blanks and digits it reads. False if there is no digit or the number
// overflows.
bool ReadNumber(std::string_view& text, uint32_t& number) {
  text = ZEB::SkipBlanks(text);
  const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), number);
  text.remove_prefix(result.ptr - text.data());
  return result.ec == std::errc();
}

}  // namespace

// What follows the minor number is ignored. The parts are compared as whole numbers, so 1.10 is
// higher than 1.7.
std::optional<CVersion> CVersion::Parse(std::string_view text) {
  CVersion version;
  if (!ReadNumber(text, version.major) || !text.starts_with('.')) return std::nullopt;
  text.remove_prefix(1);
  if (!ReadNumber(text, version.minor)) return std::nullopt;
  return version;
}

std::string CVersion::ToText() const { return ZEB::FormatA("%u.%u", major, minor); }

CCompliance CCompliance::FromVersion(CVersion version) {
  return FindRow([version](const Row& row) { return row.part == 0 && row.version == version; }).code;
}

CCompliance CCompliance::FromPartLevel(int part, ConformanceLevel level) {
  // Without the test for 0, part 0 with level None would match the first plain version, PDF 1.0.
  return FindRow([=](const Row& row) { return part != 0 && row.part == part && row.level == level; }).code;
}

void CCompliance::SetCode(TPDFCompliance value) {
  const Row& row = RowOf(value);
  // The code is kept even when the table has no row for it; the other fields then say that it is
  // not PDF/A.
  code = value;
  isPdfA = row.part != 0;
  part = row.part;
  level = row.level;
}

std::string_view CCompliance::GetName() const { return RowOf(code).name; }

std::u16string_view CCompliance::GetNameW() const { return RowOf(code).wideName; }

CVersion CCompliance::GetVersion() const { return RowOf(code).version; }

void CCompliance::RaiseToVersion(CVersion version) {
  // This drops PDF/A: PDF/A-1b, based on 1.4, becomes plain PDF 1.7 when raised to 1.7, but stays
  // as it is for 1.4 or lower.
  if (version > GetVersion()) *this = FromVersion(version);
}

void CCompliance::Merge(const CCompliance& other) {
  if (other.code == ePDFUnk) return;
  if (code == ePDFUnk) {
    *this = other;
  } else if (isPdfA && other.isPdfA && GetVersion() == other.GetVersion()) {
    *this = FromPartLevel(std::max(part, other.part), std::min(level, other.level));
  } else {
    *this = FromVersion(std::max(GetVersion(), other.GetVersion()));
  }
}

}  // namespace PDF
