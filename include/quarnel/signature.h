/* SPDX-License-Identifier: Apache-2.0 */
/* The description of a signature: the certificate to use, what the signature says, and how it looks. Attach it to a
 * converter with QuarnelAddSignature, and do not change it while that converts.
 *
 * Texts are unset at first, and their getters then return NULL. An empty text unsets one; NULL changes nothing. */

#ifndef QUARNEL_SIGNATURE_H
#define QUARNEL_SIGNATURE_H

#include <stddef.h>
#include <stdint.h>

#include "export.h"

typedef struct TQuarnelSignature TQuarnelSignature;

typedef struct TQuarnelBytes {
  const uint8_t* pData;
  size_t size;
} TQuarnelBytes;

/* A description with default values, or with those of another; NULL when memory has run out. */
QUARNEL_API TQuarnelSignature* QuarnelSignatureCreateObject(void);
QUARNEL_API TQuarnelSignature* QuarnelSignatureDupObject(TQuarnelSignature* signature);

/* Both give up the caller's reference. The description lives on while a converter holds it. */
QUARNEL_API void QuarnelSignatureDestroyObject(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureFreeObject(TQuarnelSignature* signature);

/* ---- The certificate. It is chosen by fingerprint, else by issuer and serial number, else by name. ---- */

/* Where the key is: unset or "System" for the certificate store, else the path of a PKCS#11 module. */
QUARNEL_API const char* QuarnelSignatureGetProviderA(TQuarnelSignature* signature);
QUARNEL_API const char16_t* QuarnelSignatureGetProviderW(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetProviderA(TQuarnelSignature* signature, const char* text);
QUARNEL_API void QuarnelSignatureSetProviderW(TQuarnelSignature* signature, const char16_t* text);

/* The name of the certificate store; "MY" if unset. */
QUARNEL_API const char* QuarnelSignatureGetStoreA(TQuarnelSignature* signature);
QUARNEL_API const char16_t* QuarnelSignatureGetStoreW(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetStoreA(TQuarnelSignature* signature, const char* text);
QUARNEL_API void QuarnelSignatureSetStoreW(TQuarnelSignature* signature, const char16_t* text);

/* 0 for the store of the machine; 1, as at first, for that of the user. */
QUARNEL_API uint32_t QuarnelSignatureGetStoreLocation(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetStoreLocation(TQuarnelSignature* signature, uint32_t location);

/* The SHA-1 digest of the certificate: 20 bytes, all zero if unset. Any other size unsets it. */
QUARNEL_API const TQuarnelBytes* QuarnelSignatureGetSignerFingerprint(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetSignerFingerprint(TQuarnelSignature* signature, const void* data, size_t size);

/* The same in hexadecimal digits, between which anything may stand. */
QUARNEL_API const char* QuarnelSignatureGetSignerFingerprintStrA(TQuarnelSignature* signature);
QUARNEL_API const char16_t* QuarnelSignatureGetSignerFingerprintStrW(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetSignerFingerprintStrA(TQuarnelSignature* signature, const char* text);
QUARNEL_API void QuarnelSignatureSetSignerFingerprintStrW(TQuarnelSignature* signature, const char16_t* text);

/* The common name of the issuer. */
QUARNEL_API const char* QuarnelSignatureGetIssuerA(TQuarnelSignature* signature);
QUARNEL_API const char16_t* QuarnelSignatureGetIssuerW(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetIssuerA(TQuarnelSignature* signature, const char* text);
QUARNEL_API void QuarnelSignatureSetIssuerW(TQuarnelSignature* signature, const char16_t* text);

/* The serial number, in hexadecimal digits. */
QUARNEL_API const char* QuarnelSignatureGetSerialNumberA(TQuarnelSignature* signature);
QUARNEL_API const char16_t* QuarnelSignatureGetSerialNumberW(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetSerialNumberA(TQuarnelSignature* signature, const char* text);
QUARNEL_API void QuarnelSignatureSetSerialNumberW(TQuarnelSignature* signature, const char16_t* text);

/* The name of the signer, which is the common name of the certificate. */
QUARNEL_API const char* QuarnelSignatureGetNameA(TQuarnelSignature* signature);
QUARNEL_API const char16_t* QuarnelSignatureGetNameW(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetNameA(TQuarnelSignature* signature, const char* text);
QUARNEL_API void QuarnelSignatureSetNameW(TQuarnelSignature* signature, const char16_t* text);

/* ---- The signature ---- */

/* The format: "adbe.pkcs7.detached" or "ETSI.CAdES.detached". NULL unsets it. */
QUARNEL_API const char* QuarnelSignatureGetSubFilterA(TQuarnelSignature* signature);
QUARNEL_API const char16_t* QuarnelSignatureGetSubFilterW(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetSubFilterA(TQuarnelSignature* signature, const char* text);
QUARNEL_API void QuarnelSignatureSetSubFilterW(TQuarnelSignature* signature, const char16_t* text);

/* Why the document is signed. */
QUARNEL_API const char* QuarnelSignatureGetReasonA(TQuarnelSignature* signature);
QUARNEL_API const char16_t* QuarnelSignatureGetReasonW(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetReasonA(TQuarnelSignature* signature, const char* text);
QUARNEL_API void QuarnelSignatureSetReasonW(TQuarnelSignature* signature, const char16_t* text);

/* Where it is signed. */
QUARNEL_API const char* QuarnelSignatureGetLocationA(TQuarnelSignature* signature);
QUARNEL_API const char16_t* QuarnelSignatureGetLocationW(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetLocationA(TQuarnelSignature* signature, const char* text);
QUARNEL_API void QuarnelSignatureSetLocationW(TQuarnelSignature* signature, const char16_t* text);

/* How to reach the signer. */
QUARNEL_API const char* QuarnelSignatureGetContactInfoA(TQuarnelSignature* signature);
QUARNEL_API const char16_t* QuarnelSignatureGetContactInfoW(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetContactInfoA(TQuarnelSignature* signature, const char* text);
QUARNEL_API void QuarnelSignatureSetContactInfoW(TQuarnelSignature* signature, const char16_t* text);

/* The RFC 3161 service that adds a time stamp. */
QUARNEL_API const char* QuarnelSignatureGetTimeStampURLA(TQuarnelSignature* signature);
QUARNEL_API const char16_t* QuarnelSignatureGetTimeStampURLW(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetTimeStampURLA(TQuarnelSignature* signature, const char* text);
QUARNEL_API void QuarnelSignatureSetTimeStampURLW(TQuarnelSignature* signature, const char16_t* text);

/* "user:password" for that service. */
QUARNEL_API const char* QuarnelSignatureGetTimeStampCredentialsA(TQuarnelSignature* signature);
QUARNEL_API const char16_t* QuarnelSignatureGetTimeStampCredentialsW(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetTimeStampCredentialsA(TQuarnelSignature* signature, const char* text);
QUARNEL_API void QuarnelSignatureSetTimeStampCredentialsW(TQuarnelSignature* signature, const char16_t* text);

/* Whether OCSP responses and revocation lists are embedded, as they are at first. */
QUARNEL_API int32_t QuarnelSignatureGetEmbedRevocationInfo(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetEmbedRevocationInfo(TQuarnelSignature* signature, int32_t on);

/* ---- Its appearance. Colours are 0x00BBGGRR, or 0xFFFFFFFF for none, which reads back as 0. ---- */

/* The page of the signature field, from 1; one below 1 or past the last page (-1, as at first) means the last. */
QUARNEL_API int32_t QuarnelSignatureGetPageNo(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetPageNo(TQuarnelSignature* signature, int32_t page);

/* Left, bottom, right and top on that page, in points. Zeros, as at first, or NULL make the signature invisible, as
 * does a rectangle of no width or no height. */
QUARNEL_API const float* QuarnelSignatureGetRect(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetRect(TQuarnelSignature* signature, const float* rect);

/* The colour of the frame; 0x804040 at first. */
QUARNEL_API uint32_t QuarnelSignatureGetStrokeColor(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetStrokeColor(TQuarnelSignature* signature, uint32_t color);

/* The colour of the background; 0xFFC0C0 at first. */
QUARNEL_API uint32_t QuarnelSignatureGetFillColor(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetFillColor(TQuarnelSignature* signature, uint32_t color);

/* The width of the frame; 2 at first. */
QUARNEL_API float QuarnelSignatureGetLineWidth(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetLineWidth(TQuarnelSignature* signature, float width);

/* An image that is shown behind the texts. */
QUARNEL_API const char* QuarnelSignatureGetImageFileNameA(TQuarnelSignature* signature);
QUARNEL_API const char16_t* QuarnelSignatureGetImageFileNameW(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetImageFileNameA(TQuarnelSignature* signature, const char* text);
QUARNEL_API void QuarnelSignatureSetImageFileNameW(TQuarnelSignature* signature, const char16_t* text);

/* The upper text; the name of the signer if unset. */
QUARNEL_API const char* QuarnelSignatureGetText1A(TQuarnelSignature* signature);
QUARNEL_API const char16_t* QuarnelSignatureGetText1W(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetText1A(TQuarnelSignature* signature, const char* text);
QUARNEL_API void QuarnelSignatureSetText1W(TQuarnelSignature* signature, const char16_t* text);

/* The font of Text1: the name of an installed font, or the path of a font file. */
QUARNEL_API const char* QuarnelSignatureGetFontName1A(TQuarnelSignature* signature);
QUARNEL_API const char16_t* QuarnelSignatureGetFontName1W(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetFontName1A(TQuarnelSignature* signature, const char* text);
QUARNEL_API void QuarnelSignatureSetFontName1W(TQuarnelSignature* signature, const char16_t* text);

/* A font program for Text1, which is copied and takes the place of the name. */
QUARNEL_API void QuarnelSignatureSetFont1Mem(TQuarnelSignature* signature, const void* data, size_t size);

/* The size of Text1; 16 at first. */
QUARNEL_API float QuarnelSignatureGetFontSize1(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetFontSize1(TQuarnelSignature* signature, float size);

/* The lower text; the details of the signature if unset. */
QUARNEL_API const char* QuarnelSignatureGetText2A(TQuarnelSignature* signature);
QUARNEL_API const char16_t* QuarnelSignatureGetText2W(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetText2A(TQuarnelSignature* signature, const char* text);
QUARNEL_API void QuarnelSignatureSetText2W(TQuarnelSignature* signature, const char16_t* text);

/* The font of Text2: the name of an installed font, or the path of a font file. */
QUARNEL_API const char* QuarnelSignatureGetFontName2A(TQuarnelSignature* signature);
QUARNEL_API const char16_t* QuarnelSignatureGetFontName2W(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetFontName2A(TQuarnelSignature* signature, const char* text);
QUARNEL_API void QuarnelSignatureSetFontName2W(TQuarnelSignature* signature, const char16_t* text);

/* A font program for Text2, which is copied and takes the place of the name. */
QUARNEL_API void QuarnelSignatureSetFont2Mem(TQuarnelSignature* signature, const void* data, size_t size);

/* The size of Text2; 8 at first. */
QUARNEL_API float QuarnelSignatureGetFontSize2(TQuarnelSignature* signature);
QUARNEL_API void QuarnelSignatureSetFontSize2(TQuarnelSignature* signature, float size);

#endif
