// SPDX-License-Identifier: Apache-2.0
#include "converter/color/color_space_name.h"

#include <span>

#include "base/ascii.h"
#include "base/bytes.h"
#include "color/spaces/color_space.h"
#include "streams/hash.h"

namespace PDF {

// Names a colour space by the first four bytes of the MD5 digest of its key, in lowercase
// hexadecimal, so that equal keys give equal names. A space without a key within the capacity of
// 128 gets none.
std::optional<std::string> MakeColorSpaceName(const CObjectPtr& colorSpace) {
  constexpr size_t kKeyCapacity = 128;
  constexpr size_t kDigestBytes = 4;
  const std::optional<std::string> key = CColorSpace::GetKey(colorSpace, kKeyCapacity);
  if (!key) return std::nullopt;
  const ZEB::CHashMD5::Digest digest = ZEB::CHashMD5::Of(ZEB::AsBytes(*key));
  return ZEB::ToLower(ZEB::ToHex(std::span(digest).first(kDigestBytes)));
}

}  // namespace PDF
