// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>
#include <vector>

#include "signers/certificate.h"
#include "streams/file.h"

namespace SIG {

// Folders of PKCS#12 and PEM files, which the property "Password" opens.
std::unique_ptr<CSession> CreateStoreSession(CSessionProperties properties);
// The certificates of the stores "CA" and "ROOT", of the user and of the machine.
std::vector<CCertificate> LoadStoredAuthorities();
// The folders whose files signing with a key of the store reads: its own, where the name is one, and those of the
// authorities.
std::vector<ZEB::CFile> GetFoldersReadBySigning(std::u16string_view store, bool isUserStore);

// The token that the property "TokenLabel" names, or else the first, which the property "PIN" opens. Null if the file
// is no PKCS#11 module.
std::unique_ptr<CSession> CreateTokenSession(const std::string& modulePath, CSessionProperties properties);
void UnloadTokenModules();

}  // namespace SIG
