// SPDX-License-Identifier: Apache-2.0
// Signatures and encryption.

#include "pdf/schema/notation.h"

namespace CTX {

// Signatures, permissions and the security store (ISO 32000-2, 12.8).

DICT(CSig, CDict, {"Reference", ArrayOf<CSigRef>}, {"Contents", CSigContents}, {"M", CSigM},
     {"Prop_Build", CSigPropBuild}, {"ByteRange", CSigByteRange});
// The three roles add no keys of their own. They differ only in identity, so that
// ResolveSigReference and CPerms can say what a signature is for.
SAME(CDocumentSig, CSig);
SAME(CDocMDP, CSig);
SAME(CUR, CSig);
DICT(CSigRef, CDict, {"Data", ResolveType});
REPEAT(CSigByteRange, Volatile<eCreation, CInteger>);
SAME(CSigContents, Volatile<eCreation, CString>);
SAME(CSigM, Volatile<eCreation, CDate>);
DICT(CSigPropBuild, CDict, {"App", CSigPropBuildApp});
DICT(CSigPropBuildApp, CDict, {"REx", Volatile<eCreation, CTextString>});
// Both keys lead to the one role CUR, the same that ResolveSigReference gives for the method of
// that name.
DICT(CPerms, CDict, {"DocMDP", CDocMDP}, {"UR", CUR}, {"UR3", CUR});
DICT(CDSS, CDict, {"Certs", ArrayOf<CCert>}, {"CRLs", ArrayOf<CCRL>}, {"OCSPs", ArrayOf<COCSP>});
SAME(CCert, CStream);
SAME(CCRL, CStream);
SAME(COCSP, CStream);

// Takes the role from the first reference whose TransformMethod has a row in `kMethods`. A method
// without a row, such as FieldMDP, yields null, and the search goes on with the next reference. A
// value with no match is an ordinary CDocumentSig, and a missing one is CNull.
const IContext* ResolveSigReference(const PDF::CObjectPtr& value) {
  static constexpr CField kMethods[] = {{"DocMDP", CDocMDP}, {"UR", CUR}};
  for (const PDF::CObjectPtr& reference : value["Reference"].Elements()) {
    if (const IContext* role = ChooseByName(kMethods, "TransformMethod", reference)) return role;
  }
  return value ? &CDocumentSig : &CNull;
}

// Encryption (ISO 32000-2, 7.6).

constexpr const IContext& kPasswordHash = Volatile<eModification, CString>;

DICT(CEncrypt, CDict, {"V", CEncryptionV}, {"Length", CEncryptionLength}, {"CF", AnyKey<CEncryptionCF>},
     {"StmF", CEncryptionF}, {"StrF", CEncryptionF});
// CEncrypt is the base, so V, Length, CF, StmF and StrF need no rows here.
DICT(CEncryptStandard, CEncrypt, {"R", CEncryptionR}, {"O", kPasswordHash}, {"U", kPasswordHash}, {"OE", kPasswordHash},
     {"UE", kPasswordHash}, {"P", CEncryptionP}, {"Perms", Volatile<eCreation, CString>});
SAME(CEncryptionCF, CDict);
SAME(CEncryptionF, CName);
SAME(CEncryptionLength, CInteger);
SAME(CEncryptionP, CInteger);
SAME(CEncryptionR, CInteger);
SAME(CEncryptionV, CInteger);

}  // namespace CTX
