// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <span>
#include <string>
#include <string_view>

// The parameters of a calibrated space as profile descriptions and colour-space keys show them: with three decimals.
namespace DOC {

std::string FormatParameter(double value);
std::string FormatParameters(std::span<const double> values, std::string_view separator = {});

}  // namespace DOC
