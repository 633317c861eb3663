// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

#include "base/secret.h"
#include "pdf/objects/crypt/security_handler.h"
#include "pdf/objects/crypt/standard_keys.h"

namespace PDF {

struct CEncryptionParameters {
  // The bytes of text strings. An empty owner password is replaced by the user password.
  ZEB::CSecret<CString> userPassword;
  ZEB::CSecret<CString> ownerPassword;
  int32_t permissions = -1;
  int keyLengthInBits = 128;
  // "V2", "RC4" or empty; "AESV2"; "AESV3".
  std::string stringMethod;
  std::string streamMethod;
};

// Password-based encryption, revisions 2 to 6.
class CStandardSecurityHandler final : public CSecurityHandler {
 public:
  // For reading the file.
  explicit CStandardSecurityHandler(CFile& file);
  // For writing it. Ready at once, unless the parameters make it invalid.
  CStandardSecurityHandler(CFile& file, const CEncryptionParameters& parameters);

  CObjectPtr CreateEncryptDictionary() const override;
  bool Authenticate(const CTextString& password) override;
  bool IsValid() const override;

  // The entries as they stand in the dictionary.
  const CStandardEncryption& GetEncryption() const { return m_encryption; }
  // Whether the crypt filters of such an encryption dictionary leave the data of streams in the clear, and encrypt
  // only strings.
  static bool LeavesStreamsInTheClear(const CObjectPtr& dictionary);

 private:
  bool TryPassword(std::string_view password);
  void ReadNamedFilters(const CObjectPtr& dictionary);
  void AddCryptFilters(const CObjectPtr& dictionary) const;

  CStandardEncryption m_encryption;
  // Set where nothing but the embedded files is encrypted, and they ask for the password only when opened.
  bool m_documentOpensFreely = false;
};

}  // namespace PDF
