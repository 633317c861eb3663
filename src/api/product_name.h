// SPDX-License-Identifier: Apache-2.0
#pragma once

// The name by which the trace and the COM type library call the product, as narrow and as wide text.
#define QUARNEL_PRODUCT_NAME "Quarnel"
#define QUARNEL_PRODUCT_NAME_W u"" QUARNEL_PRODUCT_NAME
