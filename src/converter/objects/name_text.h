// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace PDF {

class CCutNames;

// ISO 19005-2, 6.1.8 and 6.1.13: a name is valid UTF-8 of at most 127 bytes. Returns the repaired text, or nothing if
// there is nothing to repair.
std::optional<std::string> FixNameText(std::string_view text);
// The same, where a repair that cuts the text keeps apart the names that `cuts` has given before: two names of
// Windows-1252 bytes that begin alike grow as UTF-8, so that the cut drops what told them apart. A valid name that
// a cut of an earlier repair took is given one of its own.
std::optional<std::string> FixNameText(std::string_view text, CCutNames& cuts);
// ISO 19005-1, 6.1.12: a name is at most 127 bytes, of any kind. Cuts a longer text between two bytes and keeps the
// names apart as the repair above does.
std::optional<std::string> CutNameText(std::string_view text, CCutNames& cuts);

}  // namespace PDF
