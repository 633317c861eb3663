// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string_view>

#include "linearizer/value.h"

// The linearizer copies streams as they are. It decodes only those that hold objects or cross-references, and
// compresses only those without a filter.
namespace PDL::PDStream {

// Applies one filter name or an array of them; nothing if one is not supported. Damaged Flate data gives no bytes.
std::optional<PDString> Decode(PDString data, const PDValue& filters);
// Undoes the predictor that the parameters name, if any.
PDString UndoPredictor(PDString data, const PDValue& parameters);

// Flate data and a line feed; empty on failure.
PDString Compress(std::string_view data);

}  // namespace PDL::PDStream
