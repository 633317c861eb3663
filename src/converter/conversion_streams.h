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

// Whether the stream is over a file that may be deleted or replaced: not a device, a pipe or a link.
bool IsRegularFile(const ZEB::CStreamPtr& stream);

enum class TCollectionView : bool { Whole, InitialDocument };

// The PDF/A level that a document claims, or else its PDF version; ePDFUnk if it does not open. Nothing is reported.
CCompliance ReadClaimedCompliance(const ZEB::CStreamPtr& stream, const CTextString& password, TCollectionView view);

// Gives `output` the linearized form of `plain`. If both are the same regular file, that is replaced and opened anew.
bool Linearize(ZEB::CStreamPtr plain, ZEB::CStreamPtr& output);

}  // namespace PDF
