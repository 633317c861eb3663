// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "base/trace.h"

namespace PDF {

// The component under which the converter traces.
inline constexpr std::string_view kConverterComponent = "CNV";

}  // namespace PDF
