// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

namespace PDF {

// Names the components that trace messages are reported under.
inline constexpr std::string_view kDocumentComponent = "PDF Document";
inline constexpr std::string_view kInvoiceComponent = "eInvoice";

}  // namespace PDF
