// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/geometry/rect.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

class CDocument;

enum class TSignatureKind { None, Approval, Certification, UsageRights, DocumentTimeStamp };

// The entries of a catalog's Perms that hold a signature dictionary (ISO 32000-1, 12.8.4), with UR, the usage rights
// signature of the files before UR3.
struct CPermissionSignature {
  std::string_view key;
  TSignatureKind kind;
};
inline constexpr CPermissionSignature kPermissionSignatures[] = {
    {"DocMDP", TSignatureKind::Certification},
    {"UR", TSignatureKind::UsageRights},
    {"UR3", TSignatureKind::UsageRights},
};

// What a signature field and its signature dictionary say. The description of a new signature extends this.
struct CSignatureFieldInfo {
  TSignatureKind kind = TSignatureKind::None;
  // The byte range leaves out the start or the end of the file.
  bool notWholeFile = true;
  bool isSigned = false;
  int fieldObjectNumber = 0;
  int pageNumber = -1;
  // The index of the file revision that the signature covers.
  int revision = 0;
  int docMdpPermissions = 0;
  // Four values, or none.
  std::vector<int64_t> byteRange;
  // In displayed coordinates.
  CRect rect;
  ZEB::CDate date;
  CName filter;
  CName subFilter;
  std::u16string fieldName;
  std::u16string name;
  std::u16string reason;
  std::u16string contactInfo;
  std::u16string location;
  std::vector<uint8_t> signatureValue;
};

// Never fails: what is missing keeps its default. The covered revision is made to end where the byte range does.
CSignatureFieldInfo LoadSignatureField(CDocument& document, const CObjectPtr& field);

// The bytes of the hexadecimal string between the two signed ranges; none of them if all are zero, as in a placeholder.
// Nothing if the file holds no such string there.
std::optional<std::vector<uint8_t>> ReadSignatureContents(const CSignatureFieldInfo& field, CFile& file);

// The SHA-1 digest of a certificate.
using TSignerFingerprint = std::array<uint8_t, 20>;

// Skips what is no hexadecimal digit. Missing digits count as zero.
void SetSignerFingerprintFromHex(TSignerFingerprint& fingerprint, std::u16string_view text);

}  // namespace PDF
