// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/secret.h"

// The password and key algorithms of the standard security handler, over plain bytes (ISO 32000-1, 7.6.3; ISO 32000-2,
// 7.6.4). Passwords are in PDFDocEncoding up to revision 4 and in UTF-8 from revision 5.
namespace PDF {

using CKey = ZEB::CSecretBytes;

// The entries of an encryption dictionary, and the first part of the file identifier.
struct CStandardEncryption {
  int revision = 0;
  int keyLength = 0;  // In bytes.
  int32_t p = 0;
  bool encryptMetadata = true;
  std::string fileId;
  std::string o;
  std::string u;
  std::string oe;
  std::string ue;
  std::string perms;
};

// How much of U a user password check compares at revision 2: the first 16 bytes, as at revisions 3 and 4, or all 32
// (ISO 32000-1, Algorithm 6).
enum class TRevision2Check { First16Bytes, All32Bytes };

// The file key, if the password is the right one.
std::optional<CKey> CheckUserPassword(const CStandardEncryption& encryption, std::string_view password,
                                      TRevision2Check check = TRevision2Check::First16Bytes);
std::optional<CKey> CheckOwnerPassword(const CStandardEncryption& encryption, std::string_view password,
                                       TRevision2Check check = TRevision2Check::First16Bytes);

// Computes O and U, and from revision 5 OE, UE and Perms, from the other fields. Returns the file key.
CKey SetPasswords(CStandardEncryption& encryption, std::string_view userPassword, std::string_view ownerPassword);

enum class CryptMethod { RC4, AESV2, AESV3 };

// The key for the strings and streams of one object.
CKey ComputeObjectKey(CryptMethod method, std::span<const uint8_t> fileKey, uint32_t number, uint32_t generation);

}  // namespace PDF
