// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>

#include "pdf/objects/object_ptr.h"

namespace PDF {

// The names that the content of a form, pattern or Type 3 font may look up in the resources it is drawn with: every
// name that its data write, and the Default colour spaces, which apply unnamed. None when the data cannot be read: then
// it may use any.
using TContentNames = std::optional<std::unordered_set<std::string>>;
TContentNames ReadContentNames(const CObjectPtr& holder);

// Whether two sets of resources give the content of those names the same things, as far as that shows without reading
// data: a stream is the same only as itself, any other value is the same as another that holds the same, and numbers
// are compared exactly. Where they give it something that takes its names from them in turn, they are compared whole.
bool SameResources(const CObjectPtr& a, const CObjectPtr& b, const TContentNames& names);
// Equal for resources that are the same for those names; it looks only a few levels deep, so that it costs little.
size_t HashResources(const CObjectPtr& resources, const TContentNames& names);
// Equal for objects that CValidator::EqualObjects takes as equal. Numbers count only by their sign, since that compares
// them with a tolerance; it looks only a few levels deep.
size_t HashEqualObjects(const CObjectPtr& object);

}  // namespace PDF
