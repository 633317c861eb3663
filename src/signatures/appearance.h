// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>

#include "signatures/signature_data.h"
#include "stamps/creator.h"

namespace PDF {

// The normal appearance of a signature's widget, which is empty where none is needed. Nothing, after a report, if a
// font or the image cannot be had.
std::optional<CObjectPtr> CreateSignatureAppearance(CCreator& creator, const CPage& page,
                                                    const TQuarnelSignatureData& description);

}  // namespace PDF
