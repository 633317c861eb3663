// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/signature_placeholders.h"

#include <limits>

namespace PDF {
namespace {

// Its ten digits are the room that each real value will have.
CObjectPtr MakeWideNumber() { return MakeInteger(std::numeric_limits<int32_t>::max()); }

}  // namespace

CContentsObject::CContentsObject(size_t reservedSize)
    : CStringObject(std::string(reservedSize, '\0')), m_extent{.length = 2 * static_cast<int64_t>(reservedSize) + 2} {}

CByteRangeObject::CByteRangeObject(ZEB::CObjectPtr<CContentsObject> contents)
    : CArrayObject({MakeInteger(0), MakeWideNumber(), MakeWideNumber(), MakeWideNumber()}),
      m_contents(std::move(contents)) {}

}  // namespace PDF
