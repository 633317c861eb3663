// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/secret.h"
#include "pdf/objects/compliance.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

class CCryptAlgorithm;
class CFile;

// Encrypts and decrypts the strings and streams of one file (ISO 32000-1, 7.6).
class CSecurityHandler {
 public:
  struct ObjectId {
    uint32_t number = 0;
    uint32_t generation = 0;
  };

  CSecurityHandler(const CSecurityHandler&) = delete;
  CSecurityHandler& operator=(const CSecurityHandler&) = delete;
  virtual ~CSecurityHandler();

  virtual CObjectPtr CreateEncryptDictionary() const = 0;
  // Accepts the user or the owner password.
  virtual bool Authenticate(const CTextString& password) = 0;
  virtual bool IsValid() const;
  // Whether the file key is known.
  bool IsReady() const { return m_ready; }

  // The object whose strings are processed next.
  ObjectId GetCurrentObject() const { return m_current; }
  void SetCurrentObject(ObjectId id) { m_current = id; }
  void SetCurrentObject(const CObjectPtr& object);

  // Which method a stream's data takes.
  enum class TStreamCipher {
    Clear,
    Streams,
    EmbeddedFiles,
    // A stream without Type, which is an embedded file where a file specification refers to it as one.
    StreamsUnlessEmbeddedFile,
    // A crypt filter of the encryption dictionary that the stream names in its own Filter, whose method is neither that
    // of the streams nor that of the embedded files.
    OwnFilter,
    // Encrypted with a key that the password did not give.
    Unavailable,
  };

  CString DecryptString(std::string_view encrypted);
  CString EncryptString(std::string_view plain);
  // Null where the data is not available. The crypt filter names the filter of OwnFilter.
  ZEB::CStreamPtr DecryptStream(ZEB::CStreamPtr source, ObjectId id, TStreamCipher cipher = TStreamCipher::Streams,
                                std::string_view cryptFilter = {});
  // The data is complete once the result is released.
  ZEB::CStreamPtr EncryptStream(ZEB::CStreamPtr target, const CObjectPtr& object);
  int64_t GetEncryptedStreamLength(int64_t plainLength) const;
  // Clear for the streams that stay in the clear: cross-reference streams, those with the Identity crypt filter, and
  // metadata if the dictionary says so. Embedded files may take a method of their own (EFF).
  TStreamCipher GetStreamCipher(const CObjectPtr& stream) const;
  // Whether the decryption of a stream that names this crypt filter in its own Filter has been done by the cipher
  // that GetStreamCipher gave it, so that the filter itself passes the data through.
  bool DecryptsCryptFilter(std::string_view name) const { return m_namedFilters.contains(name); }
  bool EncryptsStream(const CObjectPtr& stream) const { return GetStreamCipher(stream) != TStreamCipher::Clear; }
  // ISO 32000-1, 7.11.4: a stream is an embedded file by the place that refers to it, since its Type is optional (table
  // 44). Its data is read as one from then on.
  void TakeAsEmbeddedFile(const CObjectPtr& stream);

  // 0.0 for an unknown algorithm.
  CVersion GetMinimumVersion() const;
  // In bytes.
  int GetKeyLength() const { return m_keyLength; }
  std::span<const uint8_t> GetFileKey() const { return m_fileKey; }
  // "V2", "AESV2" or "AESV3"; empty if that kind of data is not encrypted.
  std::string_view GetStringMethodName() const;
  std::string_view GetStreamMethodName() const;
  bool EncryptsMetadata() const { return m_encryptMetadata; }
  // -1 grants everything.
  int32_t GetPermissions() const { return m_permissions; }
  // Known only for output.
  const CString& GetUserPassword() const { return m_userPassword.Get(); }
  const CString& GetOwnerPassword() const { return m_ownerPassword.Get(); }

 protected:
  CSecurityHandler();

  ZEB::CSecretBytes m_fileKey;
  std::unique_ptr<CCryptAlgorithm> m_stringMethod;
  std::unique_ptr<CCryptAlgorithm> m_streamMethod;
  int m_algorithmVersion = 0;  // V
  int m_keyLength = 0;
  // Set where the encryption dictionary names the Identity crypt filter, which leaves that kind of data in the clear.
  bool m_stringsInClear = false;
  bool m_streamsInClear = false;
  // Set where embedded files take a crypt filter (EFF) that decrypts otherwise than the one of the other streams; that
  // filter's method, if it has one.
  bool m_embeddedFilesDiffer = false;
  std::unique_ptr<CCryptAlgorithm> m_embeddedFileMethod;
  bool m_embeddedFilesInClear = false;
  // ISO 32000-1, 7.4.10: the crypt filters of the encryption dictionary that a stream may name in its own Filter, with
  // the cipher that decrypts for each; Streams, EmbeddedFiles or OwnFilter, whose methods are kept apart.
  std::map<std::string, TStreamCipher, std::less<>> m_namedFilters;
  std::map<std::string, std::unique_ptr<CCryptAlgorithm>, std::less<>> m_ownFilterMethods;
  bool m_ready = false;
  bool m_encryptMetadata = true;
  int32_t m_permissions = -1;
  ZEB::CSecret<CString> m_userPassword;
  ZEB::CSecret<CString> m_ownerPassword;

 private:
  TStreamCipher GetEmbeddedFileCipher() const;

  ObjectId m_current;
  std::unordered_set<uint32_t> m_embeddedFileNumbers;
};

// For the stream that a file specification refers to, whatever its file.
void TakeAsEmbeddedFile(const CObjectPtr& stream);
// Whether the data of a stream of `file` that names the crypt filter `name`, other than Identity, in its own Filter is
// in the clear once the file's handler has read it: the handler has decrypted it by that filter, or the file has no
// encryption and so defines no crypt filter but Identity (ISO 32000-1, 7.6.5), whatever name its stream gives.
bool IsInTheClearUnderCryptFilter(const CFile* file, std::string_view name);
// The name of the crypt filter that a stream's own Crypt filter selects; Identity without one (ISO 32000-1, 7.4.10,
// table 14).
std::string_view CryptFilterNameOf(const CObjectPtr& stream);
// A copy of a stream in another file shares its data, which the handler of the stream's file decrypts, also by a crypt
// filter other than Identity that the stream names in its own Filter. The copy names no such filter: the file that it
// goes to defines none of that name, and encrypts by its own rules.
void DropCryptFilterOfCopy(const CObjectPtr& stream, const CObjectPtr& copy);

// The handler for the file's encryption dictionary. Null if it has none, or one that is not supported, which is
// reported.
std::unique_ptr<CSecurityHandler> CreateSecurityHandler(CFile& file);

}  // namespace PDF
