// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

// Paths whose separator is "/" on every system: those of URLs and of PDF file specifications.

namespace ZEB {

enum class TrailingSlash { No, Yes };

// Appends one component, each "/" in it turned into `replacement`. Without a replacement such a component is refused.
bool AppendPathComponent(std::string& path, std::string_view component, TrailingSlash trailingSlash = TrailingSlash::No,
                         char replacement = '\0');

// Resolves "." and "..". A relative path keeps leading ".." segments; one that cancels out becomes "./".
std::string RemoveDotSegments(std::string_view path);
std::u16string RemoveDotSegments(std::u16string_view path);

// The path that `relative` names when it is seen from the file `base`, without dot segments.
std::string ResolveRelativePath(std::string_view relative, std::string_view base);
std::u16string ResolveRelativePath(std::u16string_view relative, std::u16string_view base);

}  // namespace ZEB
