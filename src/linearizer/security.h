// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/secret.h"
#include "linearizer/value.h"
#include "pdf/objects/crypt/standard_keys.h"

namespace PDL {

// The standard security handler of one file. Until a password has established the key, data passes unchanged.
// Passwords are in PDFDocEncoding, or in UTF-16BE with a byte-order mark.
class CSecurity {
 public:
  bool AreKeysReady() const { return m_key.has_value(); }
  bool UsesAes() const { return m_method != PDF::CryptMethod::RC4; }

  // For reading.
  // False when its crypt filters ask for what this handler cannot do.
  bool ReadEncryptDict(const PDValue& dictionary, std::string_view fileId);
  bool Authenticate(std::string_view password);
  void Decrypt(PDObj& object) const;

  // For writing. The passwords come last, and it is they that switch encryption on.
  void SetPermissions(uint32_t bits);
  void SetEncryptionLevel(int level);
  void SetUserPassword(std::string_view password, std::string_view fileId);
  void SetOwnerPassword(std::string_view password, std::string_view fileId);
  PDValue CreateEncryptDict() const;
  // `object` has its number in the output.
  void Encrypt(PDObj& object) const;

 private:
  enum class TDirection { Decrypt, Encrypt };
  // The one crypt filter of what this handler writes.
  static constexpr std::string_view kOwnFilter = "/StdCF";

  ZEB::CSecret<PDString> PreparePassword(std::string_view password) const;
  void EstablishKey(std::string_view fileId);
  bool IsStreamEncrypted(const PDValue& dictionary, TDirection direction) const;
  void Transform(PDObj& object, TDirection direction) const;
  void NameOwnFilter(PDValue& stream) const;
  // Whether the encryption dictionary that this handler writes has crypt filters.
  bool DefinesCryptFilters() const;
  PDString Transform(std::string_view data, const PDF::CKey& objectKey, TDirection direction) const;

  int m_version = 0;
  PDF::CStandardEncryption m_encryption{.p = -4};
  PDF::CryptMethod m_method = PDF::CryptMethod::RC4;
  bool m_encryptsStrings = true;
  bool m_encryptsStreams = true;
  bool m_encryptsEmbeddedFiles = true;
  // The crypt filters that decrypt with the method, which a stream may name in its own Filter.
  std::vector<PDString> m_encryptingFilters{PDString(kOwnFilter)};
  ZEB::CSecret<PDString> m_userPassword;
  ZEB::CSecret<PDString> m_ownerPassword;
  std::optional<PDF::CKey> m_key;
};

}  // namespace PDL
