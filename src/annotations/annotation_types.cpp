// SPDX-License-Identifier: Apache-2.0
#include "annotations/annotation_types.h"

#include "annotations/name_table.h"

namespace PDF {
namespace {

// Converts line ending names to TLineEnding and back through one table, whose names must stay in
// the order of the enumerators; an unknown name becomes None.
constexpr CNameTable<TLineEnding, 10> kLineEndings = {
    {"None", "OpenArrow", "ClosedArrow", "Square", "Circle", "Diamond", "Butt", "ROpenArrow", "RClosedArrow", "Slash"}};

}  // namespace

TLineEnding LineEndingFromName(std::string_view name) { return kLineEndings.Find(name).value_or(TLineEnding::None); }

std::string_view GetLineEndingName(TLineEnding ending) { return kLineEndings[ending]; }

}  // namespace PDF
