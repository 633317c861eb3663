// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "xmp/xml/document.h"

struct _xmlDoc;

namespace XML {

// Runs libxml2's parser and reports its messages to `context`. The caller owns the tree; null when there is none.
_xmlDoc* ParseTree(ZEB::IByteStream& stream, const SParseOptions& options, ZEB::IErrorContext& context);

}  // namespace XML
