// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

// The names under which this folder's classes appear in the diagnostic trace.
namespace PDF {

inline constexpr std::string_view kObjectComponent = "PDF Object";
inline constexpr std::string_view kFileComponent = "PDF File";
inline constexpr std::string_view kGeneratorComponent = "PDF Generator";
inline constexpr std::string_view kFilterComponent = "PDF Filter";

}  // namespace PDF
