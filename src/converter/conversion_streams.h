// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/objects/compliance.h"
#include "pdf/objects/text_string.h"
#include "streams/stream.h"

// What the driver does with the streams of a conversion, other than converting them.
namespace PDF {

// A temporary file, or memory if there can be none.
ZEB::CStreamPtr CreateScratchStream();
// The whole content in a scratch stream; empty if it cannot be read or stored.
ZEB::CStreamPtr CopyToScratchStream(const ZEB::CStreamPtr& source);

enum class TCollectionView : bool { Whole, InitialDocument };

// The PDF/A level that a document claims, or else its PDF version; ePDFUnk if it does not open. Nothing is reported;
// memory that runs out is thrown.
CCompliance ReadClaimedCompliance(const ZEB::CStreamPtr& stream, const CTextString& password, TCollectionView view);

// Writes the linearized form of `plain`, a stream of its own, into `output`.
bool Linearize(const ZEB::CStreamPtr& plain, const ZEB::CStreamPtr& output);

}  // namespace PDF
