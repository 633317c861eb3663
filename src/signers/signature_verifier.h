// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string_view>

#include "signers/session.h"
#include "validator/signature_verifier.h"

namespace SIG {

// The validator's signature check over a session of the provider. When no session can be made, the verifier is not
// valid and its error text says why.
std::unique_ptr<PDF::ISignatureVerifier> CreateSignatureVerifier(std::u16string_view provider = {},
                                                                 CSessionProperties properties = {});

}  // namespace SIG
