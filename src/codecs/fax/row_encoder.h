// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "codecs/fax/bit_io.h"
#include "codecs/fax/row.h"

namespace FAX {

// T.4, 4.1: the runs of a full row.
void EncodeRow1D(CBitWriter& writer, const CRow& row);
// T.4, 4.2: a full row in terms of the row above it.
void EncodeRow2D(CBitWriter& writer, const CRow& reference, const CRow& row);

}  // namespace FAX
