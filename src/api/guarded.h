// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace API {

// Runs the body of an export. If it throws, the result is 0 or null.
template <class Body>
auto Guarded(Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return decltype(body())();
  }
}

}  // namespace API
