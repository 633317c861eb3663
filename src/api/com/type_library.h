// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/com/dispatch.h"

namespace COM {

// Shares the library description and dispatch tables with the COM classes.
extern const TTypeLibrary kTypeLibrary;
extern CTypeInfo g_signatureInfo;
extern CTypeInfo g_converterInfo;

}  // namespace COM
