// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// The flat boundary between the PDF side of signing and the signing sessions: plain records and plain functions, so
// that no object crosses it. Texts are zero-terminated, wide ones in UTF-16.
extern "C" {

struct TPfSessionState;

struct TPfPropertySource {
  int32_t (*begin)(void* context);
  int32_t (*end)(void* context);
  int32_t (*next)(void* context, int32_t position);
  const char16_t* (*name)(void* context, int32_t position);
  // 0 text, 1 bytes.
  int32_t (*kind)(void* context, const char16_t* name);
  const char16_t* (*text)(void* context, const char16_t* name);
  // The length of the value; with a null buffer only that, and -1 when the capacity is too small.
  int64_t (*bytes)(void* context, const char16_t* name, uint8_t* buffer, int64_t capacity);
  // Null for no properties.
  void* context;
};

struct TPfSession {
  const char16_t* provider;
  int32_t code;
  TPfSessionState* state;
  char16_t message[256];
  const TPfPropertySource* properties;
};

struct TPfDataReader {
  uint64_t (*length)(void* context);
  // 0 at the end.
  uint64_t (*read)(void* context, uint8_t* buffer, uint64_t capacity);
  void* context;
};

// Per array: the number of items; an item's length, and with a buffer of that length a copy of it; an addition,
// non-zero when it was taken (null where the store takes none).
struct TPdfDocumentSecurityStore {
  uint64_t (*certificateCount)(void* context);
  uint64_t (*certificateGet)(void* context, uint64_t index, uint8_t* buffer, uint64_t capacity);
  int32_t (*certificateAdd)(void* context, const uint8_t* data, uint64_t length);
  uint64_t (*ocspCount)(void* context);
  uint64_t (*ocspGet)(void* context, uint64_t index, uint8_t* buffer, uint64_t capacity);
  int32_t (*ocspAdd)(void* context, const uint8_t* data, uint64_t length);
  uint64_t (*crlCount)(void* context);
  uint64_t (*crlGet)(void* context, uint64_t index, uint8_t* buffer, uint64_t capacity);
  int32_t (*crlAdd)(void* context, const uint8_t* data, uint64_t length);
  void* context;
};

inline constexpr uint32_t kPfRequestVersion = 248;

// Zero-filled by the caller before it sets what it asks for.
struct TPfSignatureRequest {
  uint32_t version;
  const char* filter;
  const char* subFilter;
  const char16_t* name;
  const char16_t* email;
  const char16_t* issuer;
  const char16_t* serialNumber;
  const char16_t* store;
  // 0 the machine's stores, otherwise the user's.
  uint32_t storeLocation;
  char16_t signingTime[20];
  const char16_t* timeStampSigner;
  const char16_t* timeStampURL;
  const char* timeStampCredentials;
  const char16_t* proxy;
  const char* proxyCredentials;
  uint32_t embedRevocationInfo;
  uint8_t* signature;
  uint64_t signatureSize;
  TPfSession* session;
  uint8_t signerFingerprint[20];
  uint8_t timeStampFingerprint[20];
  uint32_t noCache;
  uint32_t timeStamp;
  const char16_t* appName;
  const char16_t* appREx;
};

struct TPfTable {
  int32_t (*pfCreateSession)(TPfSession* session);
  int32_t (*pfDestroySession)(TPfSession* session);
  int32_t (*pfTestSession)(TPfSession* session);
  uint64_t (*pfGetSignatureSize)(TPfSignatureRequest* request, const TPdfDocumentSecurityStore* dss);
  int32_t (*pfCreateSignature)(TPfSignatureRequest* request, const TPfDataReader* data,
                               const TPdfDocumentSecurityStore* dss);
  int32_t (*pfVerifySignature)(TPfSignatureRequest* request, const TPfDataReader* data,
                               const TPdfDocumentSecurityStore* dss);
  int32_t (*pfGetTimeStampTime)(TPfSignatureRequest* request);
  int32_t (*pfAddValidationInformation)(TPfSignatureRequest* request, const TPdfDocumentSecurityStore* dss);
  void (*pfFreeSignature)(TPfSignatureRequest* request);
  void (*pfTerminate)();
};
}

namespace SIG {

enum class TSignatureKind;

// The process's table, filled on first use.
const TPfTable& GetPluginTable();
TSignatureKind GetSubFilterKind(const char* subFilter);

}  // namespace SIG
