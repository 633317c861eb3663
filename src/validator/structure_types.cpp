// SPDX-License-Identifier: Apache-2.0
#include "validator/structure_types.h"

#include <algorithm>
#include <array>

namespace PDF {
namespace {

// Keeps the standard structure types in a table built and sorted by name at compile time, which
// FindStandardStructureType searches by halving. The rows can therefore be written in any order,
// but a name must appear only once to be found reliably.
constexpr auto kStandardTypes = [] {
  // clang-format off
  auto types = std::to_array<CStandardStructureType>({
      {"Document"}, {"Part"}, {"Art"}, {"Sect"}, {"Div"}, {"BlockQuote"}, {"Caption"}, {"TOC"}, {"TOCI"}, {"Index"},
      {"NonStruct"}, {"Private"},
      {"P"}, {"H"}, {"H1"}, {"H2"}, {"H3"}, {"H4"}, {"H5"}, {"H6"},
      {"L"}, {"LI"}, {"Lbl"}, {"LBody"},
      {"Table"}, {"TR"}, {"TH"}, {"TD"},
      {"THead", ePDF15, "TR"}, {"TBody", ePDF15, "TR"}, {"TFoot", ePDF15, "TR"},
      {"Span"}, {"Quote"}, {"Note"}, {"Reference"}, {"BibEntry"}, {"Code"}, {"Link"},
      {"Annot", ePDF15, "Span"},
      {"Ruby", ePDF15, "Span"}, {"RB", ePDF15, "Span"}, {"RT", ePDF15, "Span"}, {"RP", ePDF15, "Span"},
      {"Warichu", ePDF15, "Span"}, {"WT", ePDF15, "Span"}, {"WP", ePDF15, "Span"},
      {"Figure"}, {"Formula"}, {"Form"},
  });
  // clang-format on
  std::ranges::sort(types, {}, &CStandardStructureType::name);
  return types;
}();

}  // namespace

const CStandardStructureType* FindStandardStructureType(std::string_view name) {
  const auto found = std::ranges::lower_bound(kStandardTypes, name, {}, &CStandardStructureType::name);
  // The search stops at the first name not less than the one sought, so the name must be compared
  // too: "H7" stops at "Index", and "Z" at the end, which must not be read.
  return found != kStandardTypes.end() && found->name == name ? &*found : nullptr;
}

}  // namespace PDF
